// The teleport (who it sends, telefrag, the flash, its pause, its switches) and the bouncer (its
// set-up and the throw JumpFromBouncer gives, as a table of multipliers and limits).

#include "PassageTestSupport.h"

#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/Level/Bouncer.h>
#include <Felmor/Level/Teleport.h>

#include <cmath>

using namespace felmortest;

namespace {

// A property's id is its class number shifted up 8 bits plus its own number: TP(2) is 219 * 256 +
// 2 = 56066. The number must stay below 256, or it runs into the class part.
ULONG TP(INDEX n) { return (219UL << 8) + n; }
ULONG BO(INDEX n) { return (105UL << 8) + n; }
const ULONG EFFECT_TYPE = 0x25901;
const ULONG EFFECT_STRETCH = 0x25907;

// Compares with an absolute tolerance, because some expected vectors are scaled by a square root
// and need not match to the last bit. Components count from 1.
void ExpectNear(const FLOAT3D &v, const FLOAT3D &vExpected, const std::string &strCase)
{
  for (INDEX i = 1; i <= 3; i++) {
    EXPECT_NEAR(v(i), vExpected(i), 1e-4f) << strCase << " component " << i;
  }
}

class TeleportTest : public PassageTest {
protected:
  CProbe *m_penTarget = NULL;

  // A teleport at the origin sending to (10, 0, 0), heading 90, set up by fSet.
  template<class Setter>
  CEntity *Teleport(Setter fSet)
  {
    // Each call makes a new target, so m_penTarget belongs to the teleport made last.
    m_penTarget = Probe(CPlacement3D(FLOAT3D(10, 0, 0), ANGLE3D(90, 0, 0)));
    CEntity *pen = Create("Teleport");
    Property<CEntityPointer>(pen, TP(2)) = m_penTarget;
    // Runs after the target is set, so that a setter can clear it again, and before Initialize,
    // which adjusts the values it finds.
    fSet(pen);
    pen->Initialize(EVoid());
    Tick();
    return pen;
  }
  CEntity *Teleport(void)
  {
    return Teleport([](CEntity *) {});
  }
  // Compares the position only; the heading is checked separately where it matters.
  BOOL AtTarget(CEntity *pen) { return (Pos(pen) - FLOAT3D(10, 0, 0)).Length() < 1e-4f; }
};

TEST_F(TeleportTest, SetUpAndDescription)
{
  CEntity *pen = Teleport([this](CEntity *pen) {
    // A height of 1 is raised to 2, the width, in the property as well as in the model's stretch.
    Property<FLOAT>(pen, TP(5)) = 1.0f;   // lower than it is wide
  });
  EXPECT_EQ(pen->GetCollisionFlags(), 0x00200810UL);
  EXPECT_EQ(Property<FLOAT>(pen, TP(5)), 2.0f);
  EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(2, 2, 2));
  EXPECT_TRUE(pen->IsImportant());
  EXPECT_TRUE(pen->IsTargetable());
  EXPECT_EQ(pen->GetTarget(), m_penTarget);
  // This call replaces m_penTarget, so the check of GetTarget has to come before it. Untouched
  // settings give a model 2 wide and 3 high.
  EXPECT_EQ(Teleport()->en_pmoModelObject->mo_Stretch, FLOAT3D(2, 3, 2));

  CEntity *penNamed = Create("Teleport");
  Property<CTString>(penNamed, TP(1)) = "Exit";
  CEntity *penDescribed = Create("Teleport");
  EXPECT_EQ(penDescribed->GetDescription(), "-><none>");
  Property<CEntityPointer>(penDescribed, TP(2)) = penNamed;
  EXPECT_EQ(penDescribed->GetDescription(), "->Exit");
}

// The player lands on the target with telefrag and a flash of twice its largest extent; a second
// passer in the next 0.1 s stays.
TEST_F(TeleportTest, SendsThePlayerWithTelefragAndAFlash)
{
  // The hall encloses both the origin and the target, so the victim has sectors to be found in.
  Hall(FLOATaabbox3D(FLOAT3D(-20, -5, -20), FLOAT3D(20, 15, 20)));
  CEntity *pen = Teleport();
  // Stands exactly where the player will arrive, to be hit by the telefrag.
  CEnemyBase *penVictim = (CEnemyBase *)Create("Test\\TestEnemy", CPlacement3D(FLOAT3D(10, 0, 0), ANGLE3D(0, 0, 0)));
  penVictim->Initialize(EVoid());
  penVictim->SetModel(CTFileName("Models\\Editor\\Axis.mdl"));
  penVictim->SetCollisionFlags(PASSER_COLLISION);
  penVictim->FindSectorsAroundEntity();
  CPlayerPasser *penA = Player();
  CPlayerPasser *penB = Player(FLOAT3D(0, 0, 1));
  FLOATaabbox3D box;
  penA->GetBoundingBox(box);
  const FLOAT3D vSize = box.Size();
  const FLOAT fStretch = 2.0f * std::max(vSize(1), std::max(vSize(2), vSize(3)));

  Pass(pen, penA);
  Tick();
  // One tick, 0.05 s, after the first passer and so still within the pause.
  Pass(pen, penB);
  Tick();
  EXPECT_TRUE(AtTarget(penA));
  EXPECT_EQ(penA->GetPlacement().pl_aOrientation, ANGLE3D(90, 0, 0));
  EXPECT_EQ(penA->Count(EVENTCODE_ETeleport), 1);
  EXPECT_FALSE(AtTarget(penB));
  // These 0.25 s let the damage arrive and the 0.1 s pause run out.
  Ticks(5);
  EXPECT_LE(penVictim->en_fHealth, 0.0f);

  const std::vector<CEntity *> apenEffects = Alive("BasicEffect");
  // Just one flash: the passer that was refused left none. It is counted before the next one goes.
  ASSERT_EQ(apenEffects.size(), 1u);
  EXPECT_EQ(Property<INDEX>(apenEffects[0], EFFECT_TYPE), 17);
  EXPECT_EQ(Property<FLOAT3D>(apenEffects[0], EFFECT_STRETCH), FLOAT3D(fStretch, fStretch, fStretch));
  EXPECT_GT(fStretch, 0.0f);

  // after the pause the next one goes
  Pass(pen, penB);
  Tick();
  EXPECT_TRUE(AtTarget(penB));
}

// Each of the first three rows has one reason to refuse the passer. The last is the counterpart of
// the third: the same creature is sent once the players-only setting is off.
TEST_F(TeleportTest, WhenNothingHappens)
{
  const struct {
    const char *strCase;
    BOOL bTarget, bActive, bCreature, bPlayersOnly;
    BOOL bSent;
  } aCases[] = {
      {"no target", FALSE, TRUE, FALSE, TRUE, FALSE},
      {"inactive", TRUE, FALSE, FALSE, TRUE, FALSE},
      {"creature, players only", TRUE, TRUE, TRUE, TRUE, FALSE},
      {"creature", TRUE, TRUE, TRUE, FALSE, TRUE},
  };
  for (const auto &c : aCases) {
    CEntity *pen = Teleport([&](CEntity *pen) {
      Property<BOOL>(pen, TP(6)) = c.bActive;
      Property<BOOL>(pen, TP(7)) = c.bPlayersOnly;
      if (!c.bTarget) {
        Property<CEntityPointer>(pen, TP(2)) = NULL;
      }
    });
    CEntity *penPasser = c.bCreature ? (CEntity *)Creature() : (CEntity *)Player();
    Pass(pen, penPasser);
    Tick();
    EXPECT_EQ(AtTarget(penPasser), c.bSent) << c.strCase;
  }

  // switched on again it works
  CEntity *pen = Teleport([this](CEntity *pen) { Property<BOOL>(pen, TP(6)) = FALSE; });
  CPlayerPasser *penPlayer = Player();
  // The tick after it lets the teleport handle the event before the player passes.
  Send(pen, EActivate());
  Tick();
  Pass(pen, penPlayer);
  Tick();
  EXPECT_TRUE(AtTarget(penPlayer));
}

// A mover keeps the speed it has, turned with it, unless the teleport stops it.
TEST_F(TeleportTest, ForceStop)
{
  const BOOL abStop[] = {FALSE, TRUE};
  for (BOOL bStop : abStop) {
    CEntity *pen = Teleport([&](CEntity *pen) {
      Property<BOOL>(pen, TP(7)) = FALSE;
      Property<BOOL>(pen, TP(8)) = bStop;
    });
    CCreaturePasser *penMover = Creature();
    // Both speeds are set because a stop has to clear both, the current and the desired one.
    penMover->en_vCurrentTranslation = FLOAT3D(0, 0, -5);
    penMover->en_vDesiredTranslation = FLOAT3D(0, 0, -5);
    Pass(pen, penMover);
    Tick();
    // At a speed of 5 the mover may cover 5 * 0.05 = 0.25 in the tick of its arrival, which
    // AtTarget would not accept.
    EXPECT_LT((Pos(penMover) - FLOAT3D(10, 0, 0)).Length(), 0.3f) << bStop;
    EXPECT_EQ(penMover->en_vCurrentTranslation.Length() == 0.0f, bStop) << bStop;
    EXPECT_EQ(penMover->en_vDesiredTranslation.Length() == 0.0f, bStop) << bStop;
  }
}

class BouncerTest : public PassageTest {};

TEST_F(BouncerTest, SetUp)
{
  CEntity *pen = Create("Bouncer");
  pen->Initialize(EVoid());
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_BRUSH);
  // The movable bit is masked out, so the check holds with or without it.
  EXPECT_EQ(pen->GetPhysicsFlags() & ~EPF_ISMOVABLE, 0x400UL);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x0002F801UL);
  EXPECT_EQ(pen->GetName(), "Bouncer");
  EXPECT_EQ(Property<FLOAT>(pen, BO(4)), 20.0f);
  // A pitch of 90 degrees points straight up, which is why the throws below add their 20 to the
  // second component.
  EXPECT_EQ(Property<ANGLE3D>(pen, BO(5)), ANGLE3D(0, 90, 0));
  EXPECT_EQ(Property<FLOAT>(pen, BO(6)), 5.0f);
  EXPECT_TRUE(Property<BOOL>(pen, BO(7)));
  EXPECT_EQ(Property<FLOAT>(pen, BO(10)), 200.0f);
  EXPECT_EQ(Property<FLOAT>(pen, BO(12)), 1.0f);
  EXPECT_EQ(Property<FLOAT>(pen, BO(13)), 0.0f);
}

// A player standing on the bouncer with speed v is thrown; the entity's speed afterwards.
TEST_F(BouncerTest, Throws)
{
  enum Stand { ON_IT, NOWHERE, NOT_A_MODEL };
  const struct {
    const char *strCase;
    FLOAT3D v;
    // The throw is scaled down to this length: (10, 20, 0) is about 22.36 long, so a limit of 15
    // gives about (6.71, 13.42, 0). A negative limit goes through the same scaling and turns the
    // throw round.
    FLOAT fMaxExit, fParallel;
    // Multiplies the speed along the throw direction, with its sign turned: -5 with 1 becomes +5,
    // and 5 + 20 = 25; with 0 it is lost.
    BOOL bMultiplierSet;
    Stand stand;
    FLOAT3D vThrown;
  } aCases[] = {
      {"defaults", FLOAT3D(10, 0, 0), 200, 0, TRUE, ON_IT, FLOAT3D(10, 20, 0)},
      {"along lost", FLOAT3D(10, -5, 0), 200, 0, TRUE, ON_IT, FLOAT3D(10, 20, 0)},
      {"max exit 15", FLOAT3D(10, 0, 0), 15, 0, TRUE, ON_IT, FLOAT3D(10, 20, 0) * (15.0f / sqrtf(500.0f))},
      {"reflected", FLOAT3D(10, -5, 0), 200, 1, TRUE, ON_IT, FLOAT3D(10, 25, 0)},
      {"normal multiplier unset", FLOAT3D(10, 0, 0), 200, 0, FALSE, ON_IT, FLOAT3D(0, 20, 0)},
      {"max exit -5", FLOAT3D(10, 0, 0), -5, 0, TRUE, ON_IT, FLOAT3D(10, 20, 0) * (-5.0f / sqrtf(500.0f))},
      {"not standing", FLOAT3D(10, 0, 0), 200, 0, TRUE, NOWHERE, FLOAT3D(10, 0, 0)},
      {"not a model", FLOAT3D(10, 0, 0), 200, 0, TRUE, NOT_A_MODEL, FLOAT3D(10, 0, 0)},
  };
  for (const auto &c : aCases) {
    CEntity *pen = Create("Bouncer");
    Property<FLOAT>(pen, BO(10)) = c.fMaxExit;
    Property<FLOAT>(pen, BO(13)) = c.fParallel;
    Property<BOOL>(pen, BO(7)) = c.bMultiplierSet;
    pen->Initialize(EVoid());
    // Initialize sets the flag even where the row cleared it. In that row the sideways speed is
    // lost, leaving (0, 20, 0).
    EXPECT_TRUE(Property<BOOL>(pen, BO(7))) << c.strCase;
    CPlayerPasser *penPlayer = Player();
    penPlayer->en_vCurrentTranslation = c.v;
    penPlayer->en_penReference = c.stand == NOWHERE ? NULL : pen;
    if (c.stand == NOT_A_MODEL) {
      penPlayer->en_RenderType = CEntity::RT_EDITORMODEL;
    }
    JumpFromBouncer(penPlayer, pen);
    ExpectNear(penPlayer->en_vCurrentTranslation, c.vThrown, c.strCase);
    // A throw clears the reference, and NOWHERE never had one. Only NOT_A_MODEL still refers to
    // the bouncer afterwards.
    EXPECT_EQ(penPlayer->en_penReference == NULL, c.stand == ON_IT || c.stand == NOWHERE) << c.strCase;
    if (c.stand == ON_IT) {
      // Puts the end of jump control, en_tmJumped plus en_tmMaxJumpControl, 5 s from now, whatever
      // the player's own maximum is.
      EXPECT_FLOAT_EQ(penPlayer->en_tmJumped, _pTimer->CurrentTick() - penPlayer->en_tmMaxJumpControl + 5.0f);
    }
    penPlayer->en_RenderType = CEntity::RT_MODEL;
  }

  // what does not move is not thrown
  CEntity *pen = Create("Bouncer");
  pen->Initialize(EVoid());
  CProbe *penStill = Probe();
  penStill->InitAsModel();
  JumpFromBouncer(penStill, pen);
  // The call must return and leave the probe as unmovable as it was.
  EXPECT_FALSE(penStill->GetPhysicsFlags() & EPF_ISMOVABLE);
}

}  // namespace
