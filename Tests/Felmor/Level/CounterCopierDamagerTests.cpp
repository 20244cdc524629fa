// The counter (its count-down shown in base two on bit models, its clicks and its zero target),
// the copier (copies of its target at its place, with a flash) and the damager (damage at each
// trigger, the same victim at most once in a tenth of a second).

#include "../Support/GameInstall.h"
#include "../Support/GameSession.h"
#include "../Support/ScriptedHost.h"
#include "../../TextCount.h"

#include <Engine/Graphics/Texture.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Level/Copier.h>
#include <Felmor/Level/Counter.h>
#include <Felmor/Level/Damager.h>

#include <cmath>
#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace countercopierdamagertests {

using namespace felmortest;

namespace {

const ULONG TESTENEMY_MODEL = 0x753014;

ULONG CO(INDEX n) { return (232UL << 8) + n; }
ULONG CP(INDEX n) { return (225UL << 8) + n; }
ULONG DM(INDEX n) { return (229UL << 8) + n; }
const ULONG EFFECT_TYPE = 0x25901, EFFECT_STRETCH = 0x25907;

const char *BIT_TEXTURE = "Models/CounterTest/Bit.tex";

// Records the damage it takes.
class CDamageProbe : public TProbe<CEntity> {
public:
  struct Hit {
    CEntity *penInflictor;
    INDEX iType;
    FLOAT fAmount;
  };
  std::vector<Hit> dp_aHits;
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection) override
  {
    dp_aHits.push_back({penInflictor, (INDEX)dmtType, fDamageAmmount});
  }
};
CDLLEntityClass _decDamageProbe = {NULL, 0, NULL, 0, NULL, 0, "DamageProbe", "", 32145, &CEntity_DLLClass,
                                   [](void) -> CEntity * { return new CDamageProbe; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

class CounterTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    static bool bWritten = false;
    if (!bWritten) {
      WriteTexture(BIT_TEXTURE);
      bWritten = true;
    }
  }
  // An editor model whose texture has the two animations of a bit.
  CEntity *BitModel(void)
  {
    CEntity *pen = Create("MusicChanger");
    pen->Initialize(EVoid());
    // the texture (the test's own) gets two animations of its one frame: 0 and 1
    CTextureObject &to = pen->en_pmoModelObject->mo_toTexture;
    try {
      to.SetData_t(CTString(BIT_TEXTURE));
    } catch (const char *strError) {
      ADD_FAILURE() << strError;
    }
    if (to.GetData() != NULL && to.GetData()->GetAnimsCt() != 2) {
      to.GetData()->CreateAnimations(2, "None", 0, 0.02f);
    }
    return pen;
  }
  INDEX Shown(CEntity *pen) { return pen->en_pmoModelObject->mo_toTexture.GetAnim(); }
  FLOAT Number(CEntity *pen) { return Property<FLOAT>(pen, CO(3)); }
  CSoundObject &Click(CEntity *pen) { return Property<CSoundObject>(pen, CO(6)); }

  // A started counter past its start-up wait.
  CEntity *Counter(INDEX iStart, FLOAT fSpeed, const std::vector<CEntity *> &apenBits, CEntity *penZero)
  {
    CEntity *pen = Create("Counter");
    Property<INDEX>(pen, CO(7)) = iStart;
    Property<FLOAT>(pen, CO(1)) = fSpeed;
    Property<CEntityPointer>(pen, CO(2)) = penZero;
    for (size_t i = 0; i < apenBits.size(); i++) {
      Property<CEntityPointer>(pen, CO(10 + (INDEX)i)) = apenBits[i];
    }
    pen->Initialize(EVoid());
    Ticks(3);
    return pen;
  }
  // Triggered, and the ticks until it reaches zero (at most ctMax), with each tick's drop.
  INDEX RunToZero(CEntity *pen, INDEX ctMax, std::vector<FLOAT> *paDrops = NULL)
  {
    Send(pen, ETrigger());
    Tick();
    FLOAT fLast = Number(pen);
    for (INDEX i = 1; i <= ctMax; i++) {
      Tick();
      if (paDrops != NULL) {
        paDrops->push_back(fLast - Number(pen));
      }
      fLast = Number(pen);
      if (fLast == 0.0f) {
        return i;
      }
    }
    return -1;
  }
};

// "Count start" 5 shows 101, falls ever faster and reaches zero at the 14th tick; the zero target
// is triggered once, and after zero nothing reacts.
TEST_F(CounterTest, CountsDownOnceAndTriggersAtZero)
{
  CProbe *penZero = Probe();
  std::vector<CEntity *> apenBits = {BitModel(), BitModel(), BitModel()};
  CEntity *pen = Counter(5, 1.0f, apenBits, penZero);
  EXPECT_EQ(Shown(apenBits[0]), 1);
  EXPECT_EQ(Shown(apenBits[1]), 0);
  EXPECT_EQ(Shown(apenBits[2]), 1);

  std::vector<FLOAT> aDrops;
  EXPECT_EQ(RunToZero(pen, 40, &aDrops), 14);
  ASSERT_GE(aDrops.size(), 3u);
  EXPECT_NEAR(aDrops[0], 0.05f, 1e-4f);
  EXPECT_NEAR(aDrops[1], 0.10f, 1e-4f);
  EXPECT_NEAR(aDrops[2], 0.15f, 1e-4f);
  for (CEntity *penBit : apenBits) {
    EXPECT_EQ(Shown(penBit), 0);
  }
  Ticks(2);
  EXPECT_EQ(penZero->Count(EVENTCODE_ETrigger), 1);

  Send(pen, ETrigger());
  Ticks(5);
  EXPECT_EQ(Number(pen), 0.0f);
  EXPECT_EQ(penZero->Count(EVENTCODE_ETrigger), 1);
}

// The defaults take 1143 ticks; a retrigger restarts from the start with the slow steps.
TEST_F(CounterTest, DefaultsAndRetrigger)
{
  CEntity *pen = Counter(1023, 12.0f, {BitModel()}, NULL);
  EXPECT_EQ(RunToZero(pen, 2000), 1143);

  CEntity *penAgain = Counter(5, 1.0f, {}, NULL);
  Send(penAgain, ETrigger());
  Ticks(6);
  EXPECT_LT(Number(penAgain), 5.0f);
  std::vector<FLOAT> aDrops;
  EXPECT_EQ(RunToZero(penAgain, 40, &aDrops), 14);
  EXPECT_NEAR(aDrops[0], 0.05f, 1e-4f);
}

// Bit 0 clicks as it changes, with a pitch rising to 3; without it the counter is silent. A
// start of 0 or below is shown as it is and reaches zero at the first step: at pitch 1 for 0,
// which has nothing to count, and at 3 for a start below 0, which the fall to 0 has passed.
TEST_F(CounterTest, ClicksAndEmptyStarts)
{
  CEntity *penLoud = Counter(5, 1.0f, {BitModel()}, NULL);
  RunToZero(penLoud, 40);
  EXPECT_TRUE(Click(penLoud).IsPlaying());
  EXPECT_EQ(Click(penLoud).so_fPitch, 3.0f);

  CEntity *penBit1 = BitModel();
  CEntity *penSilent = Counter(5, 1.0f, {NULL, penBit1}, NULL);
  RunToZero(penSilent, 40);
  EXPECT_EQ(Shown(penBit1), 0);
  EXPECT_FALSE(Click(penSilent).IsPlaying());

  const struct {
    INDEX iStart;
    INDEX iBit0;   // what bit 0 shows at the start
    FLOAT fPitch;  // at zero
  } aStarts[] = {{0, 0, 1.0f}, {-3, 1, 3.0f}};
  for (const auto &c : aStarts) {
    const INDEX iStart = c.iStart;
    CProbe *penZero = Probe();
    CEntity *penBit0 = BitModel();
    CEntity *penEmpty = Counter(iStart, 1.0f, {penBit0}, penZero);
    EXPECT_EQ(Number(penEmpty), (FLOAT)iStart) << iStart;
    EXPECT_EQ(Shown(penBit0), c.iBit0) << iStart;
    EXPECT_EQ(RunToZero(penEmpty, 5), 1) << iStart;
    EXPECT_EQ(Click(penEmpty).so_fPitch, c.fPitch) << iStart;
    Ticks(2);
    EXPECT_EQ(penZero->Count(EVENTCODE_ETrigger), 1) << iStart;
  }
}

class CopierTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
  }
  CEntity *Copier(CEntity *penTarget, const CPlacement3D &pl, BOOL bEffect = TRUE)
  {
    CEntity *pen = Create("Copier", pl);
    Property<CEntityPointer>(pen, CP(2)) = penTarget;
    Property<BOOL>(pen, CP(4)) = bEffect;
    pen->Initialize(EVoid());
    Tick();
    return pen;
  }
};

// The copy stands at the copier raised along its up axis, turned as it is, with a flash as big as
// the copy; two triggers in one tick make one copy.
TEST_F(CopierTest, CopiesItsTargetHere)
{
  CEntity *penTemplate = Create("Test\\TestEnemy", CPlacement3D(FLOAT3D(100, 0, 0), ANGLE3D(0, 0, 0)));
  penTemplate->Initialize(EVoid());
  const CPlacement3D plCopier(FLOAT3D(10, 2, 3), ANGLE3D(30, 0, 90));
  CEntity *pen = Copier(penTemplate, plCopier);
  EXPECT_EQ(pen->GetDescription(), CTString("->") + penTemplate->GetName());
  const size_t ctBefore = Alive("TestEnemy").size();
  Send(pen, ETrigger());
  Send(pen, ETrigger());
  Tick();
  std::vector<CEntity *> apen = Alive("TestEnemy");
  ASSERT_EQ(apen.size(), ctBefore + 1);
  CEntity *penCopy = apen.back();
  ASSERT_NE(penCopy, penTemplate);

  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  const FLOAT3D vExpected = plCopier.pl_vPosition + FLOAT3D(m(1, 2), m(2, 2), m(3, 2)) * 0.05f;
  const FLOAT3D vAt = penCopy->GetPlacement().pl_vPosition;
  for (INDEX i = 1; i <= 3; i++) {
    EXPECT_NEAR(vAt(i), vExpected(i), 1e-4f) << i;
    EXPECT_NEAR(penCopy->GetPlacement().pl_aOrientation(i), plCopier.pl_aOrientation(i), 1e-3f) << i;
  }
  // the up axis is tilted: the copy is raised sideways
  EXPECT_GT(std::fabs(vAt(1) - plCopier.pl_vPosition(1)) + std::fabs(vAt(3) - plCopier.pl_vPosition(3)), 0.04f);

  std::vector<CEntity *> apenFlash = Alive("BasicEffect");
  ASSERT_EQ(apenFlash.size(), 1u);
  EXPECT_EQ(Property<INDEX>(apenFlash[0], EFFECT_TYPE), 17);
  FLOATaabbox3D box;
  penCopy->GetBoundingBox(box);
  const FLOAT3D vSize = box.Size();
  const FLOAT fLargest = std::max(vSize(1), std::max(vSize(2), vSize(3)));
  EXPECT_FLOAT_EQ(Property<FLOAT3D>(apenFlash[0], EFFECT_STRETCH)(1), 2.0f * fLargest);

  // after the pause the next trigger copies again
  Ticks(3);
  Send(pen, ETrigger());
  Tick();
  EXPECT_EQ(Alive("TestEnemy").size(), ctBefore + 2);
}

// No flash when asked for none; a deleted or missing target gives no copy.
TEST_F(CopierTest, WithoutEffectOrTarget)
{
  CEntity *penTemplate = Create("Test\\TestEnemy", CPlacement3D(FLOAT3D(100, 0, 0), ANGLE3D(0, 0, 0)));
  penTemplate->Initialize(EVoid());
  CEntity *pen = Copier(penTemplate, CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)), FALSE);
  Send(pen, ETrigger());
  Tick();
  EXPECT_EQ(Alive("TestEnemy").size(), 2u);
  EXPECT_EQ(Alive("BasicEffect").size(), 0u);

  CEntityPointer penGone = Create("Test\\TestEnemy", CPlacement3D(FLOAT3D(50, 0, 0), ANGLE3D(0, 0, 0)));
  penGone->Initialize(EVoid());
  CEntity *penDeleted = Copier(penGone, CPlacement3D(FLOAT3D(5, 0, 0), ANGLE3D(0, 0, 0)));
  penGone->Destroy();
  CEntity *penEmpty = Copier(NULL, CPlacement3D(FLOAT3D(8, 0, 0), ANGLE3D(0, 0, 0)));
  Send(penDeleted, ETrigger());
  Send(penEmpty, ETrigger());
  Ticks(3);
  EXPECT_EQ(Alive("TestEnemy").size(), 2u);
  EXPECT_EQ(Alive("BasicEffect").size(), 0u);
}

// The copy kills what stands in its place only with "Telefrag".
TEST_F(CopierTest, TelefragsOnlyWhenAsked)
{
  Hall(FLOATaabbox3D(FLOAT3D(-20, -5, -20), FLOAT3D(20, 15, 20)));
  auto Solid = [&](const FLOAT3D &v) {
    // the test enemy's body, which its copies get too
    CLiveEntity *pen = (CLiveEntity *)Create("Test\\TestEnemy", CPlacement3D(v, ANGLE3D(0, 0, 0)));
    Property<CTFileName>(pen, TESTENEMY_MODEL) = CTString("Models\\Editor\\Axis.mdl");
    pen->Initialize(EVoid());
    pen->FindSectorsAroundEntity();
    return pen;
  };
  CLiveEntity *penTemplate = Solid(FLOAT3D(15, 0, 0));
  for (BOOL bTelefrag : {TRUE, FALSE}) {
    const FLOAT3D vHere(bTelefrag ? -10.0f : 5.0f, 0, 0);
    CLiveEntity *penOccupant = Solid(vHere);
    const FLOAT fHealth = penOccupant->en_fHealth;
    CEntity *pen = Create("Copier", CPlacement3D(vHere, ANGLE3D(0, 0, 0)));
    Property<CEntityPointer>(pen, CP(2)) = penTemplate;
    Property<BOOL>(pen, CP(5)) = bTelefrag;
    pen->Initialize(EVoid());
    Tick();
    Send(pen, ETrigger());
    Ticks(5);
    if (bTelefrag) {
      EXPECT_LE(penOccupant->en_fHealth, 0.0f);
    } else {
      EXPECT_EQ(penOccupant->en_fHealth, fHealth);
    }
  }
}

// R1: a world damaged on disk, its bird's "Texture" naming a file that is there, so that the world
// loads, but is no texture, while the skin the bird wears is a texture. A copy of the bird fails
// at its start: the loader's message goes to the console, no part of the copy stays, and the game
// plays on with the copier, which still pauses after the trigger and copies again after it.
TEST(CopierLevel, ACopyThatCannotStartLeavesTheGameOn)
{
  ScriptedHost host;
  ASSERT_NO_FATAL_FAILURE(BuildWorldWithABirdThatCannotStart(host, "entity Copier at 0 0 0 0 0 0 \"Target\"=@bird\n"));

  // two triggers in one tick, the second lost in the pause; a third after it
  const ScriptRun run = host.Serve(
    "if (cmd_tmTick >= 0.98 && cmd_tmTick < 1.02) {\n"
    "  ZV_SendEvent(\"Copier\", \"ETrigger\");\n"
    "  ZV_SendEvent(\"Copier\", \"ETrigger\");\n"
    "}\n"
    "if (cmd_tmTick >= 1.48 && cmd_tmTick < 1.52) { ZV_SendEvent(\"Copier\", \"ETrigger\"); }\n"
    "if (cmd_tmTick >= 2.0) {\n"
    "  ZV_Expect(ZV_CountAlive(\"Environment Base\") == 1, \"only the bird\");\n"
    "  ZV_Quit(0);\n"
    "}");
  EXPECT_EQ(run.iExit, 0) << run.strOut;
  EXPECT_NE(run.strOut.find("1 passed, 0 failed"), std::string::npos) << run.strOut;
  // the texture loader's message, as it gives it, once for each copy
  const std::string strLine = "Expected ID \"TVER\" but found \"MDAT\"\n";
  EXPECT_EQ(CountOf(run.strOut, strLine), 2) << run.strOut;
}

class DamagerTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
  }
  CEntity *Damager(CEntity *penToDamage = NULL, BOOL bFromTriggerer = FALSE)
  {
    CEntity *pen = Create("Damager");
    Property<CEntityPointer>(pen, DM(5)) = penToDamage;
    Property<BOOL>(pen, DM(6)) = bFromTriggerer;
    pen->Initialize(EVoid());
    return pen;
  }
  void Trigger(CEntity *pen, CEntity *penCaused)
  {
    ETrigger e;
    e.penCaused = penCaused;
    Send(pen, e);
  }
};

// The defaults hurt the triggerer with 1000 abyss damage, at most once in a tenth of a second
// for the same victim; different victims are each hurt.
TEST_F(DamagerTest, HurtsWhoTriggers)
{
  CEntity *pen = Damager();
  EXPECT_EQ(pen->GetDescription(), CTString("Abyss:1000"));
  CDamageProbe *penA = (CDamageProbe *)CreateOfRecord(_decDamageProbe);
  CDamageProbe *penB = (CDamageProbe *)CreateOfRecord(_decDamageProbe);
  Trigger(pen, penA);
  Trigger(pen, penA);
  Tick();
  ASSERT_EQ(penA->dp_aHits.size(), 1u);
  EXPECT_EQ(penA->dp_aHits[0].penInflictor, pen);
  EXPECT_EQ(penA->dp_aHits[0].iType, 15);
  EXPECT_EQ(penA->dp_aHits[0].fAmount, 1000.0f);
  Trigger(pen, penA);
  Tick();
  EXPECT_EQ(penA->dp_aHits.size(), 1u);
  Ticks(3);
  Trigger(pen, penA);
  Tick();
  EXPECT_EQ(penA->dp_aHits.size(), 2u);

  Trigger(pen, penB);
  Trigger(pen, penA);
  Tick();
  EXPECT_EQ(penB->dp_aHits.size(), 1u);
  EXPECT_EQ(penA->dp_aHits.size(), 3u);

  // no victim, nothing
  Trigger(pen, NULL);
  Ticks(3);
  EXPECT_EQ(penA->dp_aHits.size(), 3u);
}

// A set victim is hurt whoever triggers; from the triggerer when asked.
TEST_F(DamagerTest, SetVictimAndTriggererAsInflictor)
{
  CDamageProbe *penVictim = (CDamageProbe *)CreateOfRecord(_decDamageProbe);
  CEntity *penTriggerer = Probe();
  CEntity *pen = Damager(penVictim, TRUE);
  Trigger(pen, penTriggerer);
  Tick();
  ASSERT_EQ(penVictim->dp_aHits.size(), 1u);
  EXPECT_EQ(penVictim->dp_aHits[0].penInflictor, penTriggerer);
}

}  // namespace

}  // namespace countercopierdamagertests
