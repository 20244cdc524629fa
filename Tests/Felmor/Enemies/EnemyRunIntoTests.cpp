// The charging mover, driven through the werebull that stands on it: its record, the turn to the
// target in steps of a tenth of a second, the charge that ends near the target or when the target
// leaves the front half, the run-on after it, what walls, ramps, movable things and heavy bodies
// touched on the way do to a charge, and the speed factor of its turn.

#include "../Monsters/CreatureRig.h"

#include <Engine/Entities/EntityProperties.h>
#include <Felmor/Enemies/EnemyRunInto.h>
#include <Felmor/Monsters/Werebull.h>

#include <cmath>
#include <limits>

using namespace felmortest;

namespace {

const FLOAT TICK = 0.05f;

// Where in the charge an enemy is, read from the top of its state stack.
enum Phase { PH_TURN, PH_CHARGE, PH_RUNON, PH_OTHER };

class EnemyRunIntoTest : public UnwatchedCreatureTest {
protected:
  // A bull at the origin facing -z, started and settled, charging at a known speed and turn.
  CWerebull *Bull(FLOAT fRotateSpeed = 90.0f, const FLOAT3D &v = FLOAT3D(0, 0.05f, 0))
  {
    CWerebull *pen = (CWerebull *)Creature("Werebull", v);
    Ticks(3);
    pen->m_fAttackRunSpeed = 10.0f;
    pen->m_aRunIntoRotateSpeed = fRotateSpeed;
    return pen;
  }
  static Phase PhaseOf(CEntity *pen)
  {
    CStaticStackArray<SLONG> &asl = ((CRationalEntity *)pen)->en_stslStateStack;
    if (asl.Count() == 0) {
      return PH_OTHER;
    }
    const SLONG sl = asl[asl.Count() - 1];
    if (sl >= STATE_CEnemyRunInto_RotateToEnemy && sl < STATE_CEnemyRunInto_RunIntoEnemy) {
      return PH_TURN;
    }
    if (sl >= STATE_CEnemyRunInto_RunIntoEnemy && sl < STATE_CEnemyRunInto_RunAwayFromEnemy) {
      return PH_CHARGE;
    }
    if (sl >= STATE_CEnemyRunInto_RunAwayFromEnemy && sl <= STATE_CEnemyRunInto_PostRunAwayFromEnemy) {
      return PH_RUNON;
    }
    return PH_OTHER;
  }
  // The charge begins as the base's attack loop begins it.
  void Charge(CEnemyBase *pen, CEntity *penTarget)
  {
    pen->m_penEnemy = penTarget;
    Call(pen, STATE_CEnemyBase_Fire);
  }
  // Ticks until the phase is another, at most ct; how many ran.
  INDEX TicksWhile(CEntity *pen, Phase ph, INDEX ct)
  {
    INDEX i = 0;
    while (i < ct && PhaseOf(pen) == ph) {
      Tick();
      i++;
    }
    return i;
  }
  static FLOAT Heading(CEntity *pen) { return pen->GetPlacement().pl_aOrientation(1); }
};

TEST_F(EnemyRunIntoTest, Record)
{
  const CDLLEntityClass &dec = CEnemyRunInto_DLLClass;
  ExpectClassRecord({&dec, 312, 9, 1, 19, {}, "Enemy Base"});
  EXPECT_STREQ(dec.dec_strName, "Enemy Run Into");
  EXPECT_STREQ(dec.dec_strThumbnail, "");
  EXPECT_EQ(STATE_CEnemyRunInto_Fire, 0x1380000);
  EXPECT_EQ(STATE_CEnemyRunInto_Main, 1);

  CEntity *pen = Create("Werebull");
  using P = CEntityProperty;
  const PropertyRow aRows[] = {{1, P::EPT_ENTITYPTR, "", 0}, {2, P::EPT_FLOAT, "", 0}, {3, P::EPT_BOOL, "", 0},
                               {5, P::EPT_FLOAT, "", 0},     {7, P::EPT_FLOAT, "", 0}, {8, P::EPT_FLOAT, "", 0},
                               {9, P::EPT_FLOAT, "", 0},     {10, P::EPT_BOOL, "", 0}, {20, P::EPT_ANGLE, "", 0}};
  for (INDEX i = 0; i < 9; i++) {
    const CEntityProperty &epe = dec.dec_aepProperties[i];
    EXPECT_EQ(epe.ep_ulID, (312UL << 8) + aRows[i].n) << i;
    EXPECT_EQ(epe.ep_eptType, aRows[i].eptType) << i;
  }
  // the defaults a species keeps unless its Main sets its own
  EXPECT_EQ(Property<FLOAT>(pen, 0x13807), 1.3f);
  EXPECT_EQ(Property<FLOAT>(pen, 0x13808), 6.75f);
  EXPECT_EQ(Property<FLOAT>(pen, 0x13809), 15.0f);
  EXPECT_EQ(Property<BOOL>(pen, 0x1380A), FALSE);
  EXPECT_EQ(Property<FLOAT>(pen, 0x13814), 1.0f);
}

// Within 15 degrees the turn ends after its first step without turning; at 16 the enemy turns
// in steps of a tenth of a second until it is within (at 40 a second, 2 degrees by the first
// look); the charge that follows turns the rest of the way.
TEST_F(EnemyRunIntoTest, TurnsInStepsUntilTheTargetIsWithin15Degrees)
{
  const struct {
    FLOAT aOff;
    INDEX ctTurnTicks;   // ticks until the charge begins
    FLOAT aTurnedFirstTick;
  } aRows[] = {
      {14.0f, 2, 0.0f},
      {16.0f, 4, 2.0f},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.aOff);
    CWerebull *pen = Bull(40.0f);
    const FLOAT a = r.aOff * FLOAT(M_PI) / 180.0f;
    CEntity *penTarget = Target(FLOAT3D(-40.0f * std::sin(a), 0, -40.0f * std::cos(a)));
    const FLOAT aStart = Heading(pen);
    Charge(pen, penTarget);
    EXPECT_EQ(PhaseOf(pen), PH_TURN);
    Tick();
    EXPECT_NEAR(std::fabs(Heading(pen) - aStart), r.aTurnedFirstTick, 0.2f);
    EXPECT_EQ(TicksWhile(pen, PH_TURN, 20) + 1, r.ctTurnTicks);
    EXPECT_EQ(PhaseOf(pen), PH_CHARGE);
    pen->Destroy();
    penTarget->Destroy();
    Tick();
  }
}

// The charge ends once the target is nearer than the stop distance (checked every tenth of a
// second), or once it is behind; then the bull runs on for its run-on time, keeping its heading.
TEST_F(EnemyRunIntoTest, ChargeEndsNearOrWhenTheTargetIsBehindThenRunsOn)
{
  const struct {
    const char *strCase;
    bool bTargetBehind;
  } aRows[] = {{"near", false}, {"behind", true}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CWerebull *pen = Bull();
    pen->m_fRunIntoStopDistance = 20.0f;   // the run-on of 13 m stays short of the target
    CEntity *penTarget = Target(FLOAT3D(0, 0, -40));
    Charge(pen, penTarget);
    Ticks(4);
    ASSERT_EQ(PhaseOf(pen), PH_CHARGE);
    if (r.bTargetBehind) {
      penTarget->SetPlacement(At(FLOAT3D(0, 0, 30)));
      EXPECT_LE(TicksWhile(pen, PH_CHARGE, 2), 2);
      EXPECT_GT(pen->CalcDist(penTarget), 20.0f);
    } else {
      TicksWhile(pen, PH_CHARGE, 100);
      const FLOAT fDist = pen->CalcDist(penTarget);
      EXPECT_LT(fDist, 20.0f);
      // checked every tenth of a second, and the run-on's first tick ran
      EXPECT_GT(fDist, 20.0f - 10.0f * 0.15f - 0.01f);
    }
    ASSERT_EQ(PhaseOf(pen), PH_RUNON);
    const FLOAT aHeading = Heading(pen);
    const FLOAT3D vFrom = pen->GetPlacement().pl_vPosition;
    const INDEX ctRunOn = TicksWhile(pen, PH_RUNON, 100);
    EXPECT_EQ(ctRunOn, 26) << "1.3 s";
    EXPECT_NEAR(Heading(pen), aHeading, 0.01f);
    EXPECT_GT((pen->GetPlacement().pl_vPosition - vFrom).Length(), 10.0f) << "it kept running";
    pen->Destroy();
    penTarget->Destroy();
    Tick();
  }
}

// A face steeper than 50 degrees from the floor ends the charge at once, with no run-on; a ramp
// of 40 degrees, the floor and a movable thing that does not live are run over. A bull that has
// rammed more than 500 of other kinds' mass gives up at once, without a run-on; other bulls'
// mass does not count.
TEST_F(EnemyRunIntoTest, WhatATouchDoesToTheCharge)
{
  enum Touched { WALL, CRATE, DUMMY300, BULL };
  const FLOAT fCos60 = std::cos(60.0f * FLOAT(M_PI) / 180.0f);
  const FLOAT fSin60 = std::sin(60.0f * FLOAT(M_PI) / 180.0f);
  const FLOAT fCos40 = std::cos(40.0f * FLOAT(M_PI) / 180.0f);
  const FLOAT fSin40 = std::sin(40.0f * FLOAT(M_PI) / 180.0f);
  const struct {
    const char *strCase;
    std::vector<std::pair<Touched, FLOAT3D>> aTouches;   // each in a tick of its own
    Phase phAfter;
  } aRows[] = {
      {"face of 60 degrees", {{WALL, FLOAT3D(0, fCos60, fSin60)}}, PH_OTHER},
      {"upright wall", {{WALL, FLOAT3D(0, 0, 1)}}, PH_OTHER},
      {"ramp of 40 degrees", {{WALL, FLOAT3D(0, fCos40, fSin40)}}, PH_CHARGE},
      {"floor", {{WALL, FLOAT3D(0, 1, 0)}}, PH_CHARGE},
      {"movable crate", {{CRATE, FLOAT3D(0, 0, 1)}}, PH_CHARGE},
      {"300 of mass", {{DUMMY300, FLOAT3D(0, 0, 1)}}, PH_CHARGE},
      {"600 of mass", {{DUMMY300, FLOAT3D(0, 0, 1)}, {DUMMY300, FLOAT3D(0, 0, 1)}}, PH_OTHER},
      {"two bulls", {{BULL, FLOAT3D(0, 0, 1)}, {BULL, FLOAT3D(0, 0, 1)}}, PH_CHARGE},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CWerebull *pen = Bull();
    CEntity *penTarget = Target(FLOAT3D(0, 0, -90));
    // what is touched stands aside: only the touches the test sends reach the bull
    CEntity *penCrate = Create("Test\\TestEnemy", At(FLOAT3D(30, 0, 0)));
    penCrate->Initialize(EVoid());
    penCrate->SetPhysicsFlags(penCrate->GetPhysicsFlags() | EPF_ISMOVABLE);   // a crate one can push
    ASSERT_TRUE(penCrate->GetPhysicsFlags() & EPF_ISMOVABLE);
    ASSERT_FALSE(penCrate->GetFlags() & ENF_ALIVE);
    Charge(pen, penTarget);
    Ticks(6);
    ASSERT_EQ(PhaseOf(pen), PH_CHARGE);
    ASSERT_GT(pen->en_vCurrentTranslation.Length(), 5.0f);
    std::vector<CEntityPointer> apenMade = {penTarget, penCrate};
    for (const auto &touch : r.aTouches) {
      CEntity *penOther = m_penHall;
      if (touch.first == CRATE) {
        penOther = penCrate;
      } else if (touch.first == DUMMY300) {
        penOther = Dummy(FLOAT3D(-30, 0.05f, 0), 300.0f);
      } else if (touch.first == BULL) {
        penOther = Creature("Werebull", FLOAT3D(-30, 0.05f, 0));
      }
      apenMade.push_back(penOther);
      Send(pen, Touch(penOther, touch.second));
      Tick();
    }
    EXPECT_EQ(PhaseOf(pen), r.phAfter);
    if (r.phAfter == PH_CHARGE) {
      EXPECT_GT(pen->en_vCurrentTranslation.Length(), 9.0f) << "not slowed";
    }
    pen->Destroy();
    for (CEntityPointer &penMade : apenMade) {
      if (penMade != m_penHall && !(penMade->GetFlags() & ENF_DELETED)) {
        penMade->Destroy();
      }
    }
    Tick();
  }
}

// The mover's turn grows with the session's enemy speed factor; a factor that is not a positive
// number leaves it as it was.
TEST_F(EnemyRunIntoTest, SpeedFactorTurnsFaster)
{
  const struct {
    FLOAT f;
    FLOAT aExpected;
  } aRows[] = {
      {2.0f, 200.0f},
      {0.5f, 50.0f},
      {0.0f, 100.0f},
      {-1.0f, 100.0f},
      {std::numeric_limits<FLOAT>::quiet_NaN(), 100.0f},
      {std::numeric_limits<FLOAT>::infinity(), 100.0f},
  };
  CWerebull *pen = (CWerebull *)Creature("Werebull", FLOAT3D(0, 0.05f, 0));
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.f);
    SetSessionFloat(23, r.f);
    pen->m_aRunIntoRotateSpeed = 100.0f;
    pen->CEnemyRunInto::AdjustDifficulty();
    EXPECT_EQ(pen->m_aRunIntoRotateSpeed, r.aExpected);
  }
  Console();
}

// A turn twice as fast takes fewer steps: 40 degrees off at 100 a second turns 10 a step and is
// within 15 at the fourth look (0.3 s), at 200 a second 20 a step and within at the third
// (0.2 s); the charge begins a step after that.
TEST_F(EnemyRunIntoTest, TheFactorsTurnCountsInTheCharge)
{
  const struct {
    FLOAT f;
    INDEX ctTicks;
  } aRows[] = {{1.0f, 8}, {2.0f, 6}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.f);
    SetSessionFloat(23, r.f);
    CWerebull *pen = Bull(100.0f);
    pen->CEnemyRunInto::AdjustDifficulty();
    const FLOAT a = 40.0f * FLOAT(M_PI) / 180.0f;
    CEntity *penTarget = Target(FLOAT3D(-40.0f * std::sin(a), 0, -40.0f * std::cos(a)));
    Charge(pen, penTarget);
    EXPECT_EQ(TicksWhile(pen, PH_TURN, 40), r.ctTicks);
    pen->Destroy();
    penTarget->Destroy();
    Tick();
  }
}

}  // namespace
