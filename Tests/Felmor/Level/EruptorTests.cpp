// The eruptor: its corrections, its automatic fire between the environment's start and stop, and
// its aimed shots, straight or in an arc, at movable targets.

#include "../Support/GameSession.h"
#include "../../Engine/Base/ResourceTestSupport.h"

#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Level/Eruptor.h>

#include <cmath>

using namespace felmortest;

namespace {

ULONG ER(INDEX n) { return (213UL << 8) + n; }
ULONG PRJ(INDEX n) { return (501UL << 8) + n; }

// A movable target; what its gravity and speed are the test sets.
CDLLEntityClass _decTarget = {NULL, 0, NULL, 0, NULL, 0, "EruptorTarget", "", 32031, &CMovableEntity_DLLClass,
                              [](void) -> CEntity * { return new CMovableEntity; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

class EruptorTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
  }
  CEntity *Eruptor(const std::map<INDEX, FLOAT> &mapSet, const ANGLE3D &a = ANGLE3D(0, 0, 0))
  {
    CEntity *pen = Create("Eruptor", CPlacement3D(FLOAT3D(0, 0, 0), a));
    for (const auto &kv : mapSet) {
      if (kv.first == 15 || kv.first == 25 || kv.first == 26) {
        Property<INDEX>(pen, ER(kv.first)) = (INDEX)kv.second;
      } else {
        Property<FLOAT>(pen, ER(kv.first)) = kv.second;
      }
    }
    pen->Initialize(EVoid());
    Tick();
    return pen;
  }
  CMovableEntity *Target(const FLOAT3D &vPos, FLOAT fGravity = 10.0f, bool bMovable = true)
  {
    CMovableEntity *pen = (CMovableEntity *)CreateOfRecord(_decTarget, CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    pen->SetPhysicsFlags(bMovable ? EPF_ISMOVABLE : 0);
    pen->en_vGravityDir = FLOAT3D(0, -1, 0);
    pen->en_fGravityAcceleration = fGravity;
    return pen;
  }
  std::vector<CEntity *> Projectiles(void) { return OfClass("Projectile"); }
  // The eruptor's shot at that target (the shot made, or NULL), triggered by it.
  CEntity *ShotAt(CEntity *penEruptor, CEntity *penTarget)
  {
    const size_t ct = Projectiles().size();
    ETrigger eTrigger;
    eTrigger.penCaused = penTarget;
    Send(penEruptor, eTrigger);
    Tick();
    std::vector<CEntity *> apen = Projectiles();
    EXPECT_LE(apen.size(), ct + 1);
    return apen.size() > ct ? apen.back() : NULL;
  }
};

TEST_F(EruptorTest, CorrectsItsValues)
{
  struct Case {
    INDEX n;
    FLOAT fSet, fAfter;
  } aCases[] = {
      {23, 0.0f, 0.05f}, {23, -1.0f, 0.05f}, {20, -5.0f, 0.0f}, {11, 150.0f, 100.0f}, {12, -150.0f, -100.0f},
      {13, 0.001f, 0.01f}, {10, 0.0f, 0.01f}, {10, 200.0f, 100.0f}, {16, 1.5f, 1.0f}, {17, -0.5f, 0.0f}, {18, 1.5f, 1.0f},
  };
  for (const Case &c : aCases) {
    CEntity *pen = Eruptor({{c.n, c.fSet}});
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, ER(c.n)), c.fAfter) << c.n << " " << c.fSet;
  }
  CEntity *pen = Eruptor({{22, 30.0f}, {21, 20.0f}});
  EXPECT_FLOAT_EQ(Property<FLOAT>(pen, ER(21)), 30.0f);
  EXPECT_TRUE(pen->IsTargetable());
  const CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  std::vector<SLONG> aslStates;
  for (INDEX i = 0; i < dec.dec_ctHandlers; i++) {
    aslStates.push_back(dec.dec_aeheHandlers[i].ehe_slState);
  }
  for (SLONG sl : {0x00D50000, 0x00D50003, 0x00D50006, 0x00D5000E, 1}) {
    EXPECT_NE(std::find(aslStates.begin(), aslStates.end(), sl), aslStates.end()) << std::hex << sl;
  }
}

// Inactive until the environment starts it; then one shot per spawn time plus random wait, until
// the environment stops it. A second start changes nothing.
TEST_F(EruptorTest, FiresWhileTheEnvironmentRunsIt)
{
  struct Case {
    FLOAT fSpawn, fWait;
    INDEX ctTicks, ctShots;
  } aCases[] = {{0.0f, 0.0f, 20, 20}, {0.5f, 0.25f, 60, 4}};
  for (const Case &c : aCases) {
    CEntity *pen = Eruptor({{23, c.fSpawn}, {24, c.fWait}, {22, 30.0f}, {21, 20.0f}});
    Ticks(40);
    ASSERT_EQ(Projectiles().size(), 0u) << "starts inactive";
    Send(pen, EEnvironmentStart());
    Tick();
    Ticks(c.ctTicks / 2);
    Send(pen, EEnvironmentStart());
    Ticks(c.ctTicks - c.ctTicks / 2);
    std::vector<CEntity *> apen = Projectiles();
    EXPECT_EQ((INDEX)apen.size(), c.ctShots) << c.fSpawn;
    for (CEntity *penShot : apen) {
      EXPECT_FLOAT_EQ(Property<FLOAT>(penShot, PRJ(10)), 30.0f);
      EXPECT_EQ((CEntity *)Property<CEntityPointer>(penShot, PRJ(1)), pen);
      EXPECT_EQ(Property<INDEX>(penShot, PRJ(2)), PT_LAVA_COMET);
    }
    Send(pen, EEnvironmentStop());
    Tick();
    const size_t ct = Projectiles().size();
    Ticks(40);
    EXPECT_EQ(Projectiles().size(), ct) << c.fSpawn;
    for (CEntity *penShot : Projectiles()) {
      penShot->Destroy();
    }
  }
}

TEST_F(EruptorTest, StraightShotsAtMovableTargetsInTheCone)
{
  CEntity *pen = Eruptor({{26, 0.0f}, {27, 2.5f}, {25, (FLOAT)PT_LAVA_COMET}});
  EXPECT_EQ(ShotAt(pen, NULL), nullptr);
  EXPECT_EQ(ShotAt(pen, Target(FLOAT3D(0, 0, -20), 10.0f, false)), nullptr);
  EXPECT_EQ(ShotAt(pen, Target(FLOAT3D(20, 0, 0))), nullptr);          // at the side: outside the cone
  CEntity *penShot = ShotAt(pen, Target(FLOAT3D(0, 0, -20)));
  ASSERT_NE(penShot, nullptr);
  EXPECT_FLOAT_EQ(Property<FLOAT>(penShot, PRJ(28)), 2.5f);
  EXPECT_NEAR(penShot->GetPlacement().pl_aOrientation(1), 0.0f, 0.3f);
  const FLOAT fSpeed = Property<FLOAT>(penShot, PRJ(10));
  EXPECT_GE(fSpeed, 10.0f);
  EXPECT_LE(fSpeed, 20.0f);
  // directly behind, in the mirrored cone
  penShot = ShotAt(pen, Target(FLOAT3D(0, 0, 20)));
  ASSERT_NE(penShot, nullptr);
  EXPECT_NEAR(std::fabs(penShot->GetPlacement().pl_aOrientation(1)), 180.0f, 0.3f);
  // EDeath leaves it standing and firing
  Send(pen, EDeath());
  Ticks(2);
  EXPECT_FALSE(pen->GetFlags() & ENF_DELETED);
  EXPECT_NE(ShotAt(pen, Target(FLOAT3D(0, 0, -20))), nullptr);
}

// Launched at the eruptor's pitch of 45 degrees: a still target 20 ahead is met in a flight of
// 2 s at 20·0.707108 / (sqrt(2)·cos 45) = 14.142; one too high, without gravity, or aside gets nothing.
TEST_F(EruptorTest, ArcShotsLeadTheirTarget)
{
  CEntity *pen = Eruptor({}, ANGLE3D(0, 45, 0));
  CEntity *penShot = ShotAt(pen, Target(FLOAT3D(0, 0, -20)));
  ASSERT_NE(penShot, nullptr);
  EXPECT_NEAR(Property<FLOAT>(penShot, PRJ(10)), 14.1421f, 1e-3f);
  EXPECT_NEAR(penShot->GetPlacement().pl_aOrientation(1), 0.0f, 0.3f);
  EXPECT_NEAR(penShot->GetPlacement().pl_aOrientation(2), 45.0f, 0.3f);
  // a target below is treated like one above: 30 above or below 20 ahead is out of reach
  EXPECT_EQ(ShotAt(pen, Target(FLOAT3D(0, 30, -20))), nullptr);
  EXPECT_EQ(ShotAt(pen, Target(FLOAT3D(0, -30, -20))), nullptr);
  EXPECT_EQ(ShotAt(pen, Target(FLOAT3D(0, 0, -20), 0.0f)), nullptr);
  EXPECT_EQ(ShotAt(pen, Target(FLOAT3D(-20, 0, 0))), nullptr);
  // a target running sideways is led: the second pass finds it 2.02 s on, 4.04 aside
  CMovableEntity *penRunner = Target(FLOAT3D(0, 0, -20));
  penRunner->en_vCurrentTranslation = FLOAT3D(-2, 0, 0);
  penShot = ShotAt(pen, penRunner);
  ASSERT_NE(penShot, nullptr);
  ANGLE3D aLed;
  DirectionVectorToAngles(FLOAT3D(-4.04f, 0, -20).SafeNormalize(), aLed);
  EXPECT_NEAR(penShot->GetPlacement().pl_aOrientation(1), aLed(1), 0.3f);
  EXPECT_GT(std::fabs(aLed(1)), 10.0f);
}

// The eruptor sets its model up as a model holder: model, texture and stretch.
TEST_F(EruptorTest, SetsUpItsModelAsAModelHolder)
{
  WriteData("Models\\Test\\Vent.mdl", restest::ModelBytes({}));
  WriteTexture("Models\\Test\\Vent.tex");
  CEntity *pen = Create("Eruptor");
  Property<CTFileName>(pen, 0xD201) = CTString(CTFileName::convertFromWin32("Models\\Test\\Vent.mdl"));   // "Model"
  Property<CTFileName>(pen, 0xD202) = CTString(CTFileName::convertFromWin32("Models\\Test\\Vent.tex"));   // "Texture"
  Property<FLOAT>(pen, 0xD203) = 2.0f;    // "StretchAll"
  Property<FLOAT>(pen, 0xD204) = -3.0f;   // "StretchX"
  pen->Initialize(EVoid());
  ASSERT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_STREQ(pen->en_pmoModelObject->GetName().str_String, CTFileName::convertFromWin32("Models\\Test\\Vent.mdl"));
  EXPECT_STREQ(pen->en_pmoModelObject->mo_toTexture.GetName().str_String, CTFileName::convertFromWin32("Models\\Test\\Vent.tex"));
  EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(-6.0f, 2.0f, 2.0f));
  EXPECT_STREQ(pen->GetDescription().str_String, "Vent,Vent undestroyable");
}

}  // namespace
