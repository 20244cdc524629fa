// The animation changer and hub: what each model holder or light receives, and when.

#include "../Support/GameSession.h"
#include "../../TextCount.h"

#include <Felmor/Level/AnimationChanger.h>
#include <Felmor/Level/AnimationHub.h>
#include <Felmor/Level/ModelDestruction.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>

#include <memory>

using namespace felmortest;

namespace {

ULONG CH(INDEX n) { return (218UL << 8) + n; }
ULONG HUB(INDEX n) { return (228UL << 8) + n; }
ULONG LIGHT(INDEX n) { return (200UL << 8) + n; }
// The state at the bottom of its stack: a procedure's own or one of its inner states, which are
// numbered after it.
SLONG Procedure(CEntity *pen) { return ((CRationalEntity *)pen)->en_stslStateStack[0]; }
// Whether the class has a state of that id.
bool HasState(CEntity *pen, SLONG slState)
{
  const CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  for (INDEX i = 0; i < dec.dec_ctHandlers; i++) {
    if (dec.dec_aeheHandlers[i].ehe_slState == slState) {
      return true;
    }
  }
  return false;
}

// Probes of the model holder's and the light's class names: the changer and the hub take them
// for their targets, and they keep what they get.
CDLLEntityClass _decHolderProbe = {NULL, 0, NULL, 0, NULL, 0, "ModelHolder2", "", 32011, &CEntity_DLLClass,
                                   [](void) -> CEntity * { return new CProbe; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
CDLLEntityClass _decLightProbe = {NULL, 0, NULL, 0, NULL, 0, "Light", "", 32012, &CEntity_DLLClass,
                                  [](void) -> CEntity * { return new CProbe; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

class AnimationChangerTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();   // what lights load
    WriteEditorModel("Models\\Editor\\AnimationChanger.mdl");
    WriteTexture("Models\\Editor\\AnimationChanger.tex");
    WriteEditorModel("Models\\Editor\\AnimationHub.mdl");
    WriteTexture("Models\\Editor\\AnimationHub.tex");
  }
  CProbe *Holder(void) { return (CProbe *)CreateOfRecord(_decHolderProbe); }
  CProbe *LightProbe(void) { return (CProbe *)CreateOfRecord(_decLightProbe); }
  // A changer of a full set of distinct values, aimed at pen.
  CEntity *Changer(CEntity *penTarget)
  {
    CEntity *pen = Create("AnimationChanger");
    Property<CEntityPointer>(pen, CH(3)) = penTarget;
    for (INDEX n = 4; n <= 11; n++) {
      Property<INDEX>(pen, CH(n)) = (n % 2 == 0) ? n : TRUE;   // animations n, loops all TRUE
    }
    Property<COLOR>(pen, CH(12)) = 0x11223300;
    Property<COLOR>(pen, CH(13)) = 0x44556600;
    pen->Initialize(EVoid());
    return pen;
  }
  // A hub with these targets and delays (target K, delay K), "Delay each" tmEach.
  CEntity *Hub(const std::vector<CEntity *> &apenTargets, const std::vector<FLOAT> &atmDelays, FLOAT tmEach)
  {
    CEntity *pen = Create("AnimationHub");
    for (size_t i = 0; i < apenTargets.size(); i++) {
      Property<CEntityPointer>(pen, HUB(10 + (INDEX)i)) = apenTargets[i];
    }
    for (size_t i = 0; i < atmDelays.size(); i++) {
      Property<FLOAT>(pen, HUB(20 + (INDEX)i)) = atmDelays[i];
    }
    Property<FLOAT>(pen, HUB(3)) = tmEach;
    pen->Initialize(EVoid());
    return pen;
  }
  // The number of ticks until each probe has its first EChangeAnim (-1: none within ctMax).
  std::vector<INDEX> TicksToServe(const std::vector<CProbe *> &apen, INDEX ctMax)
  {
    std::vector<INDEX> aiTick(apen.size(), -1);
    for (INDEX iTick = 1; iTick <= ctMax; iTick++) {
      Tick();
      for (size_t i = 0; i < apen.size(); i++) {
        if (aiTick[i] < 0 && apen[i]->Count(EVENTCODE_EChangeAnim) > 0) {
          aiTick[i] = iTick;
        }
      }
    }
    return aiTick;
  }
};

// The two scenery events: their codes, a new EChangeAnim's values and a copy that keeps all ten.
TEST(SceneryEventsTest, CodesDefaultsAndCopy)
{
  EXPECT_EQ(EVENTCODE_EChangeAnim, 0x00DA0000);
  EXPECT_EQ(EVENTCODE_ERangeModelDestruction, 0x00D90000);
  EXPECT_EQ(sizeof(EChangeAnim) - sizeof(CEntityEvent), 10 * 4u);
  EChangeAnim e;
  EXPECT_EQ(e.ee_slEvent, EVENTCODE_EChangeAnim);
  for (INDEX i : {e.iModelAnim, e.bModelLoop, e.iTextureAnim, e.bTextureLoop, e.iDiffuseLightAnim,
                  e.iAmbientLightAnim, e.bDiffuseLightLoop, e.bAmbientLightLoop}) {
    EXPECT_EQ(i, 0);
  }
  EXPECT_EQ(e.colAmbientLight, 0xFFFFFFFFu);
  EXPECT_EQ(e.colDiffuseLight, 0xFFFFFFFFu);
  e.iModelAnim = 1;
  e.bModelLoop = 2;
  e.iTextureAnim = 3;
  e.bTextureLoop = 4;
  e.iDiffuseLightAnim = 5;
  e.iAmbientLightAnim = 6;
  e.bDiffuseLightLoop = 7;
  e.bAmbientLightLoop = 8;
  e.colAmbientLight = 9;
  e.colDiffuseLight = 10;
  std::unique_ptr<EChangeAnim> peCopy((EChangeAnim *)e.MakeCopy());
  EXPECT_EQ(peCopy->ee_slEvent, EVENTCODE_EChangeAnim);
  const INDEX aiCopy[10] = {peCopy->iModelAnim, peCopy->bModelLoop, peCopy->iTextureAnim, peCopy->bTextureLoop,
                            peCopy->iDiffuseLightAnim, peCopy->iAmbientLightAnim, peCopy->bDiffuseLightLoop,
                            peCopy->bAmbientLightLoop, (INDEX)peCopy->colAmbientLight, (INDEX)peCopy->colDiffuseLight};
  for (INDEX i = 0; i < 10; i++) {
    EXPECT_EQ(aiCopy[i], i + 1);
  }
  std::unique_ptr<CEntityEvent> peDestruction(ERangeModelDestruction().MakeCopy());
  EXPECT_EQ(peDestruction->ee_slEvent, EVENTCODE_ERangeModelDestruction);
}

TEST_F(AnimationChangerTest, StartSendsTheWholeSetTriggerNothing)
{
  EXPECT_EQ(EVENTCODE_EChangeAnim, 0x00DA0000);
  CProbe *penHolder = Holder();
  CEntity *pen = Changer(penHolder);
  EXPECT_EQ(std::string(pen->GetDescription().str_String), std::string("->") + penHolder->GetName().str_String);
  Send(pen, ETrigger());
  Ticks(3);
  EXPECT_EQ(penHolder->Count(EVENTCODE_EChangeAnim), 0);
  Send(pen, EStart());
  Ticks(3);
  ASSERT_EQ(penHolder->Count(EVENTCODE_EChangeAnim), 1);
  const EChangeAnim &e = *penHolder->Last<EChangeAnim>(EVENTCODE_EChangeAnim);
  EXPECT_EQ(e.iModelAnim, 4);
  EXPECT_EQ(e.bModelLoop, TRUE);
  EXPECT_EQ(e.iTextureAnim, 6);
  EXPECT_EQ(e.bTextureLoop, TRUE);
  EXPECT_EQ(e.iDiffuseLightAnim, 8);
  EXPECT_EQ(e.bDiffuseLightLoop, TRUE);
  EXPECT_EQ(e.iAmbientLightAnim, 10);
  EXPECT_EQ(e.bAmbientLightLoop, TRUE);
  EXPECT_EQ(e.colAmbientLight, 0x11223300u);
  EXPECT_EQ(e.colDiffuseLight, 0x44556600u);
  // it goes on waiting
  Send(pen, EStart());
  Ticks(2);
  EXPECT_EQ(penHolder->Count(EVENTCODE_EChangeAnim), 2);
}

TEST_F(AnimationChangerTest, ChangerDefaultsAndWrongTarget)
{
  CEntity *pen = Create("AnimationChanger");
  EXPECT_STREQ(Property<CTString>(pen, CH(1)).str_String, "Animation changer");
  EXPECT_EQ(Property<COLOR>(pen, CH(12)), 0x00007F00u);
  EXPECT_EQ(Property<COLOR>(pen, CH(13)), 0x7F7F7F00u);
  EXPECT_STREQ(pen->GetDescription().str_String, "-><none>");
  EXPECT_EQ(pen->GetAnimData(0), nullptr);
  EXPECT_EQ(PropertyForID(pen, CH(3))->ep_colColor, 0x00FF00FFu);

  CProbe *penOther = Probe();
  Console();
  CEntity *penWrong = Changer(penOther);
  EXPECT_NE(Console().find("Target must be AnimationHub ModelHolder2 or Light!"), std::string::npos);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(penWrong, CH(3)), nullptr);
  Send(penWrong, EStart());
  Ticks(2);
  EXPECT_EQ(penOther->Count(EVENTCODE_EChangeAnim), 0);
}

// A real light: its ambient animation loops as the changer says, and through a hub it is set to
// animation 0 without looping; the colours reach only a light without animation files.
TEST_F(AnimationChangerTest, ReachesARealLight)
{
  CAnimData ad;
  ad.CreateAnimations(4, "Light", 0, 0.1f);
  INDEX aiFrames[2] = {(INDEX)0xFFFFFF00, 0};
  for (INDEX i = 0; i < 4; i++) {
    ad.SetFrames(i, 2, aiFrames);
  }
  ad.Save_t(CTString("Animations/ChangerTest.ani"));
  CEntity *penAnimated = Create("Light");
  Property<CTFileName>(penAnimated, LIGHT(30)) = CTString("Animations/ChangerTest.ani");
  penAnimated->Initialize(EVoid());
  CEntity *penPlain = Create("Light");
  penPlain->Initialize(EVoid());

  CEntity *penChanger = Changer(penAnimated);
  Property<INDEX>(penChanger, CH(10)) = 2;
  Send(penChanger, EStart());
  Ticks(2);
  CAnimObject &ao = Property<CAnimObject>(penAnimated, LIGHT(32));
  EXPECT_EQ(ao.GetAnim(), 2);
  EXPECT_TRUE(ao.ao_ulPlayFlags & APF_LOOPING);
  EXPECT_EQ(Property<COLOR>(penAnimated, LIGHT(2)), 0x7F7F7F00u);
  // the editor lists the light's animations
  EXPECT_EQ(penChanger->GetAnimData(PropertyForID(penChanger, CH(10))->ep_slOffset), ao.GetData());

  CEntity *penHub = Hub({penAnimated, penPlain}, {}, 0.0f);
  CEntity *penViaHub = Changer(penHub);
  Send(penViaHub, EStart());
  Ticks(3);
  EXPECT_EQ(ao.GetAnim(), 0);
  EXPECT_FALSE(ao.ao_ulPlayFlags & APF_LOOPING);
  EXPECT_EQ(Property<COLOR>(penPlain, LIGHT(2)), 0x44556600u);
  EXPECT_EQ(Property<COLOR>(penPlain, LIGHT(9)), 0x11223300u);
  // through a hub the editor reads its first target
  EXPECT_EQ(penViaHub->GetAnimData(PropertyForID(penViaHub, CH(10))->ep_slOffset), ao.GetData());
  Property<CEntityPointer>(penHub, HUB(10)) = NULL;
  EXPECT_EQ(penViaHub->GetAnimData(PropertyForID(penViaHub, CH(10))->ep_slOffset), nullptr);
}

TEST_F(AnimationChangerTest, HubServesInSequence)
{
  struct Case {
    const char *strName;
    FLOAT tmEach;
    std::vector<FLOAT> atmDelays;
    std::vector<bool> abSet;          // which of targets 0, 1, 2 are set
    std::vector<INDEX> aiAfter;       // ticks after the all-at-once case; -1 none
  } aCases[] = {
      {"all at once", 0.0f, {}, {true, true, true}, {0, 0, 0}},
      {"delays add up", 0.5f, {0.0f, 1.0f}, {true, true, false}, {10, 40, -1}},
      {"an empty target ends it", 0.0f, {}, {true, false, true}, {0, -1, -1}},
      {"no delay below zero", -1.0f, {0.5f, 2.0f}, {true, true, false}, {0, 20, -1}},
      // target K after its own delay of K ticks: each of the ten targets and delays by its own
      {"all ten", 0.0f,
       {0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f},
       std::vector<bool>(10, true),
       {0, 1, 3, 6, 10, 15, 21, 28, 36, 45}},
  };
  INDEX iBase = -1;
  for (const Case &c : aCases) {
    std::vector<CProbe *> apenProbes;
    std::vector<CEntity *> apenTargets;
    for (bool bSet : c.abSet) {
      apenProbes.push_back(Holder());
      apenTargets.push_back(bSet ? apenProbes.back() : NULL);
    }
    CEntity *penHub = Hub(apenTargets, c.atmDelays, c.tmEach);
    Send(penHub, EChangeAnim());
    std::vector<INDEX> aiTick = TicksToServe(apenProbes, 60);
    if (iBase < 0) {
      iBase = aiTick[0];
    }
    for (size_t i = 0; i < aiTick.size(); i++) {
      EXPECT_EQ(aiTick[i], c.aiAfter[i] < 0 ? -1 : iBase + c.aiAfter[i]) << c.strName << " target " << i;
    }
  }
}

// A saved game may hold any number as the target the hub relays to next: outside 0 to 9 there is
// none, and the relay ends there, as at an empty target.
TEST_F(AnimationChangerTest, HubRelayIndexOutOfRangeEndsTheRelay)
{
  for (INDEX iNext : {-1, 10, -1000000, 0x40000001}) {
    SCOPED_TRACE(iNext);
    CProbe *penFirst = Holder();
    CProbe *penSecond = Holder();
    CEntity *penHub = Hub({penFirst, penSecond}, {0.0f, 1.0f}, 0.0f);
    Send(penHub, EChangeAnim());
    Ticks(2);
    ASSERT_EQ(penFirst->Count(EVENTCODE_EChangeAnim), 1);
    Property<INDEX>(penHub, HUB(110)) = iNext;
    ReadBack(penHub);
    Ticks(30);
    EXPECT_EQ(penSecond->Count(EVENTCODE_EChangeAnim), 0);
    EXPECT_GE(Procedure(penHub), 0x00E40006);
  }
}

TEST_F(AnimationChangerTest, HubRelaysStoredValuesAndLosesWhatComesMeanwhile)
{
  CProbe *penFirst = Holder();
  CProbe *penSecond = LightProbe();
  CEntity *penHub = Hub({penFirst, penSecond}, {0.0f, 1.0f}, 0.0f);
  EXPECT_EQ(std::string(penHub->GetDescription().str_String), std::string("->") + penFirst->GetName().str_String + "...");
  EXPECT_TRUE(HasState(penHub, 0x00E40000) && HasState(penHub, 0x00E40006));
  // waiting: in WaitChange, from 0x00E40006 on; relaying: in RelayEvents, below it
  EXPECT_GE(Procedure(penHub), 0x00E40006);
  EChangeAnim e;
  e.iModelAnim = 3;
  e.bModelLoop = TRUE;
  e.iTextureAnim = 4;
  e.iDiffuseLightAnim = 5;
  e.bDiffuseLightLoop = TRUE;
  e.iAmbientLightAnim = 6;
  e.bAmbientLightLoop = TRUE;
  e.colAmbientLight = 0x01020300;
  e.colDiffuseLight = 0x04050600;
  Send(penHub, e);
  Ticks(2);
  EXPECT_GE(Procedure(penHub), 0x00E40000);
  EXPECT_LT(Procedure(penHub), 0x00E40006);
  EXPECT_EQ(Property<INDEX>(penHub, HUB(110)), 1);
  // lost: the second target gets the first event only
  EChangeAnim eOther;
  eOther.iModelAnim = 9;
  Send(penHub, eOther);
  Ticks(30);
  ASSERT_EQ(penFirst->Count(EVENTCODE_EChangeAnim), 1);
  ASSERT_EQ(penSecond->Count(EVENTCODE_EChangeAnim), 1);
  for (CProbe *pen : {penFirst, penSecond}) {
    const EChangeAnim &eGot = *pen->Last<EChangeAnim>(EVENTCODE_EChangeAnim);
    EXPECT_EQ(eGot.iModelAnim, 3);
    EXPECT_EQ(eGot.bModelLoop, TRUE);
    EXPECT_EQ(eGot.iTextureAnim, 4);
    EXPECT_EQ(eGot.iDiffuseLightAnim, 5);
    EXPECT_EQ(eGot.bDiffuseLightLoop, TRUE);
    EXPECT_EQ(eGot.iAmbientLightAnim, 0);
    EXPECT_EQ(eGot.bAmbientLightLoop, FALSE);
    EXPECT_EQ(eGot.colAmbientLight, 0x01020300u);
    EXPECT_EQ(eGot.colDiffuseLight, 0x04050600u);
  }
  EXPECT_GE(Procedure(penHub), 0x00E40006);
}

TEST_F(AnimationChangerTest, HubClearsWrongTargetsOneWarningEach)
{
  CProbe *penHolder = Holder();
  Console();
  CEntity *penHub = Hub({Probe(), penHolder, Probe()}, {}, 0.0f);
  const std::string strConsole = Console();
  const std::string strWarning = "All targets must be ModelHolder2 or Light!";
  EXPECT_EQ(CountOf(strConsole, strWarning), 2) << strConsole;
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(penHub, HUB(10)), nullptr);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(penHub, HUB(11)), penHolder);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(penHub, HUB(12)), nullptr);
}

}  // namespace
