// The rolling stone: its set-up, the pushes of triggers, the damage it does, the rolling rule of
// a solid ball with its degenerate contacts, its rolling and bounce sounds, and its smashing and
// death.

#include "../Support/GameSession.h"

#include <Engine/Math/Functions.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Cinematics/RollingStone.h>

#include <cmath>
#include <functional>

using namespace felmortest;

namespace {

ULONG RS(INDEX n) { return (604UL << 8) + n; }

// What the stone touches and damages: a probe that keeps its events.
class CTouchedProbe : public TProbe<CEntity> {};

class RollingStoneTest : public GameTest {
protected:
  std::vector<CEntityPointer> m_apenHeld;
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
  }
  void TearDown(void) override
  {
    m_apenHeld.clear();
    GameTest::TearDown();
  }
  // A stone set up by fSet before it starts, through its first 0.1 s.
  CRollingStone *Stone(const std::function<void(CEntity *)> &fSet = nullptr, const FLOAT3D &v = FLOAT3D(0, 10, 0))
  {
    CRollingStone *pen = (CRollingStone *)Create("RollingStone", CPlacement3D(v, ANGLE3D(30, 20, 10)));
    if (fSet) {
      fSet(pen);
    }
    m_apenHeld.push_back(pen);
    pen->Initialize(EVoid());
    Ticks(3);
    return pen;
  }
  // The stone's touch of that entity at its present speed, handled in the next tick.
  void Touch(CEntity *penStone, CEntity *penOther, const FLOAT3D &vSpeed, const FLOAT3D &vNormal)
  {
    ((CMovableEntity *)penStone)->en_vCurrentTranslation = vSpeed;
    ETouch eTouch;
    eTouch.penOther = penOther;
    eTouch.plCollision = FLOATplane3D(vNormal, 0.0f);
    Send(penStone, eTouch);
    Tick();
  }
  // A brush to bounce off: the world base of a hall so big that the stone, still moving after a
  // touch the test sends, meets none of its walls.
  CEntity *Brush(void) { return Hall(FLOATaabbox3D(FLOAT3D(-5000, -5000, -5000), FLOAT3D(5000, 5000, 5000))); }
  // A model to touch: a model holder's.
  CEntity *Model(void)
  {
    CEntity *pen = Create("ModelHolder2", CPlacement3D(FLOAT3D(0, 0, -20), ANGLE3D(0, 0, 0)));
    pen->Initialize(EVoid());
    return pen;
  }
  static bool Finite(const FLOAT3D &v) { return std::isfinite(v(1)) && std::isfinite(v(2)) && std::isfinite(v(3)); }
};

// The movable parameters, the flags and the model with its stone; angles 0 on the entity.
TEST_F(RollingStoneTest, SetUp)
{
  CRollingStone *pen = Stone([this](CEntity *pen) {
    Property<FLOAT>(pen, RS(1)) = 0.25f;
    Property<FLOAT>(pen, RS(2)) = 150.0f;
    Property<FLOAT>(pen, RS(5)) = 2.0f;
    Property<FLOAT>(pen, RS(6)) = 3.0f;
  });
  EXPECT_FLOAT_EQ(pen->en_fBounceDampNormal, 0.25f);
  EXPECT_FLOAT_EQ(pen->en_fBounceDampParallel, 0.25f);
  EXPECT_FLOAT_EQ(pen->en_fAcceleration, 3.0f);
  EXPECT_FLOAT_EQ(pen->en_fDeceleration, 3.0f);
  EXPECT_FLOAT_EQ(pen->en_fCollisionSpeedLimit, 45.0f);
  EXPECT_FLOAT_EQ(pen->en_fCollisionDamageFactor, 10.0f);
  EXPECT_FLOAT_EQ(pen->en_fHealth, 150.0f);
  EXPECT_EQ(pen->GetPhysicsFlags() & ~EPF_SWIMMING, 0x60000206UL);   // swimming is the physics' own state
  EXPECT_EQ(pen->GetCollisionFlags(), 0x37C02UL);
  EXPECT_EQ(pen->GetPlacement().pl_aOrientation, ANGLE3D(0, 0, 0));
  ASSERT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(2, 2, 2));
  ASSERT_NE(pen->en_pmoModelObject->GetAttachmentModel(0), nullptr);
  EXPECT_TRUE(pen->IsTargetable());
  // the visible stone takes the orientation; the mip is always the finest
  FLOAT fMip = 5.0f;
  pen->AdjustMipFactor(fMip);
  EXPECT_FLOAT_EQ(fMip, 0.0f);
}

// Each trigger adds a push of "Start Speed" along "Start Direction".
TEST_F(RollingStoneTest, TriggersPush)
{
  CRollingStone *pen = Stone([this](CEntity *pen) {
    Property<FLOAT>(pen, RS(7)) = 20.0f;
    Property<ANGLE3D>(pen, RS(8)) = ANGLE3D(90, 0, 0);
    Property<FLOAT>(pen, RS(6)) = 0.0f;
  });
  for (FLOAT fExpected : {20.0f, 40.0f}) {
    Send(pen, ETrigger());
    Tick();
    EXPECT_NEAR(pen->en_vCurrentTranslation(1), -fExpected, 1.0f);
    EXPECT_NEAR(pen->en_vCurrentTranslation(3), 0.0f, 1e-3f);
  }
}

// Damage by touch: speed / 10 × "Damage" as a cannon ball, or exactly "Damage" with "Fixed
// damage" unless the stone is quite still; nothing of 0.
TEST_F(RollingStoneTest, DamageOfATouch)
{
  struct Case {
    bool bFixed;
    FLOAT fDamage, fSpeed, fExpected;   // 0: no damage at all
  } aCases[] = {
      {false, 1000.0f, 50.0f, 5000.0f}, {false, 200.0f, 30.0f, 600.0f}, {false, 1000.0f, 0.0f, 0.0f},
      {true, 1000.0f, 0.0f, 0.0f},      {true, 1000.0f, 20.0f, 1000.0f}, {true, 300.0f, 0.5f, 300.0f},
  };
  for (const Case &c : aCases) {
    CRollingStone *pen = Stone([&](CEntity *pen) {
      Property<BOOL>(pen, RS(4)) = c.bFixed;
      Property<FLOAT>(pen, RS(3)) = c.fDamage;
    });
    CProbe *penProbe = Probe(CPlacement3D(FLOAT3D(0, 0, -20), ANGLE3D(0, 0, 0)));
    Touch(pen, penProbe, FLOAT3D(0, 0, -c.fSpeed), FLOAT3D(0, 0, 1));
    const EDamage *pe = penProbe->Last<EDamage>(EVENTCODE_EDamage);
    if (c.fExpected == 0.0f) {
      EXPECT_EQ(pe, nullptr) << c.bFixed << " " << c.fSpeed;
      continue;
    }
    ASSERT_NE(pe, nullptr) << c.bFixed << " " << c.fSpeed;
    EXPECT_FLOAT_EQ(pe->fAmount, c.fExpected);
    EXPECT_EQ(pe->dmtType, DMT_CANNONBALL);
    EXPECT_EQ((CEntity *)pe->penInflictor, pen);
  }
}

// The rule of a solid ball at a floor: a rolling stone (|v_t| = ω R) keeps speed and spin; a
// sliding one keeps 5/7 of its speed and takes the spin of rolling; a spinning one 2/7 of the
// rim speed, also about an axis a hair off the normal; under 1 unit/s and 1 degree/s it stops
// dead; a spin about the normal and a stretch of 0 give no NaN.
TEST_F(RollingStoneTest, TheRollingRule)
{
  const FLOAT fDeg = 180.0f / 3.14159265f;
  struct Case {
    const char *strName;
    FLOAT fStretch;
    FLOAT3D vSpeed;
    FLOAT fSpin;              // degrees a second
    FLOAT3D vAxis;
    FLOAT3D vSpeedAfter;
    FLOAT fSpinAfter;         // < 0: only finite
  } aCases[] = {
      // R = 4: 2 units/s is 0.5 rad/s about x for a roll towards -z
      {"rolling", 1.0f, FLOAT3D(0, 0, -2), 0.5f * fDeg, FLOAT3D(1, 0, 0), FLOAT3D(0, 0, -2), 0.5f * fDeg},
      {"rolling, with a fall", 1.0f, FLOAT3D(0, -3, -2), 0.5f * fDeg, FLOAT3D(1, 0, 0), FLOAT3D(0, -3, -2), 0.5f * fDeg},
      {"sliding", 1.0f, FLOAT3D(0, 0, -7), 0.0f, FLOAT3D(0, 0, 1), FLOAT3D(0, 0, -5), 5.0f / 4.0f * fDeg},
      {"spinning", 1.0f, FLOAT3D(0, 0, 0), 3.5f * fDeg, FLOAT3D(1, 0, 0), FLOAT3D(0, 0, -4), 1.0f * fDeg},
      {"still", 1.0f, FLOAT3D(0, 0, -0.9f), 0.9f, FLOAT3D(1, 0, 0), FLOAT3D(0, 0, 0), 0.0f},
      {"spin about the normal", 1.0f, FLOAT3D(0, 0, -7), 100.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, -5), -1.0f},
      // n x a of length 5e-7 still has a direction: 2/7 of the rim speed goes along it
      {"spin a hair off the normal", 1.0f, FLOAT3D(0, 0, 0), 3.5f * fDeg, FLOAT3D(5e-7f, 1, 0), FLOAT3D(0, 0, -4), -1.0f},
      {"stretch 0", 0.0f, FLOAT3D(0, 0, -7), 100.0f, FLOAT3D(1, 0, 0), FLOAT3D(0, 0, 0), -1.0f},
  };
  for (const Case &c : aCases) {
    CRollingStone *pen = Stone([&](CEntity *pen) { Property<FLOAT>(pen, RS(5)) = c.fStretch; });
    pen->en_vCurrentTranslation = c.vSpeed;
    pen->m_fAngularSpeed = c.fSpin;
    pen->m_vRotationAxis = c.vAxis;
    pen->AdjustSpeeds(FLOAT3D(0, 1, 0));
    EXPECT_TRUE(Finite(pen->en_vCurrentTranslation)) << c.strName;
    EXPECT_TRUE(Finite(pen->m_vRotationAxis)) << c.strName;
    EXPECT_TRUE(std::isfinite(pen->m_fAngularSpeed)) << c.strName;
    if (c.fSpinAfter < 0.0f) {
      EXPECT_NEAR(pen->en_vCurrentTranslation(2), c.vSpeed(2), 1e-4f) << c.strName;
      if (c.fStretch > 0.0f) {
        EXPECT_NEAR((pen->en_vCurrentTranslation - c.vSpeedAfter).Length(), 0.0f, 1e-3f) << c.strName;
      }
      continue;
    }
    EXPECT_NEAR((pen->en_vCurrentTranslation - c.vSpeedAfter).Length(), 0.0f, 1e-3f) << c.strName;
    EXPECT_NEAR(pen->m_fAngularSpeed, c.fSpinAfter, 0.01f) << c.strName;
    if (c.fSpinAfter > 0.0f) {
      EXPECT_NEAR((pen->m_vRotationAxis - FLOAT3D(1, 0, 0)).Length(), 0.0f, 1e-3f) << c.strName;
    }
  }
}

// The rolling sound follows the rolling speed (volume s² / 20 up to 1, pitch 0.2 + 0.8 s² / 100)
// while the stone keeps to the surface; it stops below a volume of 0.1 and when the stone stops.
TEST_F(RollingStoneTest, TheRollingSound)
{
  CRollingStone *pen = Stone();
  CSoundObject &so = pen->m_soRoll;
  struct Step {
    FLOAT3D vSpeed;
    bool bPlaying;
    FLOAT fVolume, fPitch;
  } aSteps[] = {
      {FLOAT3D(0, 0, -3), true, 0.45f, 0.272f},
      {FLOAT3D(0, 0, -5), true, 1.0f, 0.4f},
      {FLOAT3D(0, 2, -5), false, 0, 0},          // leaving the surface
      {FLOAT3D(0, 0, -20), true, 1.0f, 1.0f},
      {FLOAT3D(0, 0, -1.2f), false, 0, 0},       // 0.072: too soft
      {FLOAT3D(0, 0, -3), true, 0.45f, 0.272f},
      {FLOAT3D(0, 0, -0.5f), false, 0, 0},       // stopped dead
  };
  for (const Step &s : aSteps) {
    pen->en_vCurrentTranslation = s.vSpeed;
    pen->m_fAngularSpeed = 0.0f;
    pen->AdjustSpeeds(FLOAT3D(0, 1, 0));
    EXPECT_EQ(so.IsPlaying(), s.bPlaying) << s.vSpeed(3);
    EXPECT_EQ(pen->m_bRollPlaying, (BOOL)s.bPlaying) << s.vSpeed(3);
    if (s.bPlaying) {
      EXPECT_NEAR(so.so_fMaxVolume, s.fVolume, 1e-4f) << s.vSpeed(3);
      EXPECT_NEAR(so.so_fPitch, s.fPitch, 1e-4f) << s.vSpeed(3);
      EXPECT_FLOAT_EQ(so.so_fFalloff, 200.0f);
      EXPECT_FLOAT_EQ(so.so_fHotSpot, 100.0f);
    }
  }
}

// A brush rings the next of five channels by the speed into it (volume b / 20 up to 2, pitch
// 0.2 + 0.8 b / 100, silent below 0.1); a model never does.
TEST_F(RollingStoneTest, BounceSounds)
{
  CRollingStone *pen = Stone([this](CEntity *pen) { Property<FLOAT>(pen, RS(5)) = 0.5f; });
  CEntity *penBrush = Brush();
  CEntity *penModel = Model();
  struct Bounce {
    CEntity *penOther;
    FLOAT fInto;
    INDEX iChannel;           // -1: silent
    FLOAT fVolume, fPitch;
  } aBounces[] = {
      {penBrush, 1.0f, -1, 0, 0}, {penBrush, 2.0f, 0, 0.2f, 0.232f}, {penModel, 20.0f, -1, 0, 0},
      {penBrush, 7.0f, 1, 2.0f, 0.592f}, {penBrush, 20.0f, 2, 2.0f, 1.0f}, {penBrush, 3.0f, 3, 0.45f, 0.272f},
      {penBrush, 4.0f, 4, 0.8f, 0.328f}, {penBrush, 5.0f, 0, 1.25f, 0.4f},
  };
  for (const Bounce &b : aBounces) {
    const INDEX iNext = pen->m_iNextChannel;
    Touch(pen, b.penOther, FLOAT3D(0, -b.fInto, 0), FLOAT3D(0, 1, 0));
    if (b.iChannel < 0) {
      EXPECT_EQ(pen->m_iNextChannel, iNext) << b.fInto;
      continue;
    }
    EXPECT_EQ(iNext, b.iChannel) << b.fInto;
    EXPECT_EQ(pen->m_iNextChannel, (b.iChannel + 1) % 5) << b.fInto;
    CSoundObject &so = pen->BounceChannel(b.iChannel);
    EXPECT_TRUE(so.IsPlaying()) << b.fInto;
    EXPECT_NEAR(so.so_fMaxVolume, b.fVolume, 1e-4f) << b.fInto;
    EXPECT_NEAR(so.so_fPitch, b.fPitch, 1e-4f) << b.fInto;
    EXPECT_FLOAT_EQ(so.so_fFalloff, 100.0f);
    EXPECT_FLOAT_EQ(so.so_fHotSpot, 50.0f);
  }
}

// Faster than 1000 into a brush the stone smashes itself; into a model it does not. Its death
// triggers "Death target" for the inflictor and leaves 12 pieces of stone.
TEST_F(RollingStoneTest, SmashedAgainstABrush)
{
  CProbe *penTarget = Probe();
  CRollingStone *pen = Stone([&](CEntity *pen) { Property<CEntityPointer>(pen, RS(9)) = penTarget; });
  CEntity *penBrush = Brush();
  Touch(pen, Model(), FLOAT3D(0, 0, -1500), FLOAT3D(0, 0, 1));
  Touch(pen, penBrush, FLOAT3D(0, -900, 0), FLOAT3D(0, 1, 0));
  Tick();
  ASSERT_FALSE(pen->GetFlags() & ENF_DELETED);
  EXPECT_EQ(OfClass("Debris").size(), 0u);
  Touch(pen, penBrush, FLOAT3D(0, -1200, 0), FLOAT3D(0, 1, 0));
  Tick();
  EXPECT_TRUE(pen->GetFlags() & ENF_DELETED);
  EXPECT_EQ(OfClass("Debris").size(), 12u);
  const ETrigger *pe = penTarget->Last<ETrigger>(EVENTCODE_ETrigger);
  ASSERT_NE(pe, nullptr);
  EXPECT_EQ((CEntity *)pe->penCaused, penBrush);
}

// Rolling on a floor under gravity: it turns, keeps finite values, and comes to rest.
TEST_F(RollingStoneTest, RollsOnAFloor)
{
  Hall(FLOATaabbox3D(FLOAT3D(-100, 0, -100), FLOAT3D(100, 50, 100)));
  CRollingStone *pen = Stone([this](CEntity *pen) {
    Property<FLOAT>(pen, RS(7)) = 10.0f;
    Property<FLOAT>(pen, RS(6)) = 5.0f;
  }, FLOAT3D(0, 0, 0));
  pen->en_fGravityAcceleration = 30.0f;
  Send(pen, ETrigger());
  Ticks(20);
  EXPECT_TRUE(Finite(pen->en_vCurrentTranslation));
  EXPECT_TRUE(std::isfinite(pen->m_fAngularSpeed));
  EXPECT_LT(pen->GetPlacement().pl_vPosition(3), -1.0f);
  EXPECT_GT(pen->m_fAngularSpeed, 0.0f);
  EXPECT_NE(pen->m_qOrientation % FLOATquat3D(0, 1, 0, 0), 1.0f);
}

}  // namespace
