// The flying mover, on an eyeman as its flyer: its record, where each type starts, the air twins
// and the speed factor, the hovering point and the steering in the air, the take-off, the landing
// and what ends it, and what a wound in the air does.

#include "../Monsters/CreatureRig.h"

#include <Engine/Base/Stream.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/EntityProperties.h>
#include <Felmor/Enemies/EnemyFly.h>
#include <Felmor/Monsters/Eyeman.h>

#include <cmath>

using namespace felmortest;

namespace {

const ULONG FLY_IN_AIR = 0x13702;
// the physics bits the mover sets: the air's and the ground's
const ULONG FLY_PHYSICS_CHANGED = 0x60000207;

class EnemyFlyTest : public CreatureTest {
protected:
  CEyeman *Flyer(INDEX iType, const FLOAT3D &v = FLOAT3D(0, 0, 0))
  {
    return (CEyeman *)Creature("Eyeman", v, [&](CEnemyBase *pen) { ((CEnemyFly *)pen)->m_eftType = (EnemyFlyType)iType; });
  }
  // A living player that stands still in slot 0, whom the watcher sees.
  CEntity *PlayerInSlot(const FLOAT3D &v)
  {
    CEntity *pen = StandingPlayer(v, BODY_MODEL);
    ((CLiveEntity *)pen)->en_fHealth = 100.0f;
    return pen;
  }
  INDEX StackDepth(CEntity *pen) { return ((CRationalEntity *)pen)->en_stslStateStack.Count(); }
  BOOL InAir(CEntity *pen) { return Property<BOOL>(pen, FLY_IN_AIR); }
  // The flyer is touched by an entity that renders as that type.
  void TouchedBy(CEntity *pen, CEntity::RenderType rt)
  {
    CEntity *penGround = Probe();
    const CEntity::RenderType rtWas = penGround->en_RenderType;
    penGround->en_RenderType = rt;
    ETouch eTouch;
    eTouch.penOther = penGround;
    eTouch.plCollision = FLOATplane3D(FLOAT3D(0, 1, 0), 0.0f);
    pen->HandleEvent(eTouch);
    penGround->en_RenderType = rtWas;
    penGround->Destroy();
  }
};

TEST_F(EnemyFlyTest, Record)
{
  ExpectClassRecord({&CEnemyFly_DLLClass, 311, 23, 1, 36,
                     {0x1370000, 0x1370001, 0x1370006, 0x137000d, 0x1370012, 0x137001b, 0x137001c, 0x137001d,
                      0x137001e, 1, 0x137001f, 0x1370020, 0x1370021, 0x1370022}});
  EXPECT_STREQ(CEnemyFly_DLLClass.dec_strThumbnail, "");
  using P = CEntityProperty;
  CEntity *pen = Create("EnemyFly");
  ExpectPropertyTable(
      pen, {{0x01, P::EPT_ENUM, "Type", 'T'}, {0x02, P::EPT_BOOL, "", 0}, {0x03, P::EPT_BOOL, "", 0},
            {0x04, P::EPT_BOOL, "", 0}, {0x10, P::EPT_FLOAT, "", 0}, {0x11, P::EPT_FLOAT, "", 0},
            {0x12, P::EPT_FLOAT, "", 0}, {0x13, P::EPT_FLOAT, "", 0}, {0x1B, P::EPT_FLOAT, "", 0},
            {0x0A, P::EPT_FLOAT, "", 0}, {0x0B, P::EPT_ANGLE, "", 0}, {0x0C, P::EPT_FLOAT, "", 0},
            {0x0D, P::EPT_ANGLE, "", 0}, {0x0E, P::EPT_FLOAT, "", 0}, {0x0F, P::EPT_ANGLE, "", 0},
            {0x14, P::EPT_FLOAT, "", 0}, {0x15, P::EPT_FLOAT, "", 0}, {0x16, P::EPT_FLOAT, "", 0},
            {0x17, P::EPT_FLOAT, "", 0}, {0x18, P::EPT_FLOAT, "", 0}, {0x19, P::EPT_FLOAT, "", 0},
            {0x1A, P::EPT_FLOAT, "", 0}, {0x64, P::EPT_BOOL, "", 0}});
  // the defaults, before a species' Main
  CEnemyFly *penFly = (CEnemyFly *)pen;
  EXPECT_EQ(penFly->m_eftType, EFT_FLY_GROUND_AIR);
  EXPECT_EQ(penFly->m_fGroundToAirSpeed, 2.0f);
  EXPECT_EQ(penFly->m_fAirToGroundSpeed, 4.0f);
  EXPECT_EQ(penFly->m_fFlyAttackDistance, 50.0f);
  EXPECT_EQ(penFly->m_fFlyIgnoreRange, 200.0f);
  const char *astrTypes[] = {"Ground only", "Fly(ground) - ground attack", "Fly only", "Fly(ground) - air attack",
                             "Fly(air) - ground attack", "Fly(air) - air attack"};
  const INDEX aiTypes[] = {0, 2, 1, 3, 4, 5};
  for (INDEX i = 0; i < 6; i++) {
    EXPECT_STREQ(EnemyFlyType_enum.NameForValue(aiTypes[i]), astrTypes[i]);
  }
}

// Where each type starts, whether it attacks from the air, and its physics; a type beyond the six
// keeps the species' own.
TEST_F(EnemyFlyTest, StartUpByType)
{
  const struct {
    INDEX iType;
    BOOL bInAir, bAirAttack;
    ULONG ulPhysics;
  } aRows[] = {
      {0, FALSE, FALSE, 0x40000207}, {1, TRUE, TRUE, 0x20000205},   {2, FALSE, FALSE, 0x40000207},
      {3, FALSE, TRUE, 0x40000207},  {4, TRUE, FALSE, 0x20000205},  {5, TRUE, TRUE, 0x20000205},
      {6, FALSE, FALSE, 0x40000207},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iType);
    CEyeman *pen = Flyer(r.iType, FLOAT3D(0, 5, 0));
    EXPECT_EQ(pen->m_bInAir, r.bInAir);
    EXPECT_EQ(pen->m_bStartInAir, r.bInAir);
    EXPECT_EQ(pen->m_bInAirAtStart, r.bInAir);
    EXPECT_EQ(pen->m_bAirAttack, r.bAirAttack);
    EXPECT_EQ(pen->GetPhysicsFlags() & FLY_PHYSICS_CHANGED, r.ulPhysics);
    // the rest of the species' flags are kept
    EXPECT_EQ(pen->GetPhysicsFlags() & ~FLY_PHYSICS_CHANGED, 0x40000287UL & ~FLY_PHYSICS_CHANGED);
    pen->Destroy();
  }
}

// In the air every one of the thirteen numbers is read from its air twin, on the ground from
// itself; the speed factor scales the air's attack numbers and the take-off and landing, not the
// air walk, and a factor of 0 plays as 1.
TEST_F(EnemyFlyTest, AirTwinsAndSpeedFactor)
{
  CEyeman *pen = Flyer(5, FLOAT3D(0, 5, 0));
  FLOAT *apfGround[] = {&pen->m_fWalkSpeed, &pen->m_aWalkRotateSpeed, &pen->m_fAttackRunSpeed,
                        &pen->m_aAttackRotateSpeed, &pen->m_fCloseRunSpeed, &pen->m_aCloseRotateSpeed,
                        &pen->m_fAttackDistance, &pen->m_fCloseDistance, &pen->m_fAttackFireTime,
                        &pen->m_fCloseFireTime, &pen->m_fStopDistance, &pen->m_fIgnoreRange, &pen->m_fLockOnEnemyTime};
  FLOAT *apfAir[] = {&pen->m_fFlyWalkSpeed, &pen->m_aFlyWalkRotateSpeed, &pen->m_fFlyAttackRunSpeed,
                     &pen->m_aFlyAttackRotateSpeed, &pen->m_fFlyCloseRunSpeed, &pen->m_aFlyCloseRotateSpeed,
                     &pen->m_fFlyAttackDistance, &pen->m_fFlyCloseDistance, &pen->m_fFlyAttackFireTime,
                     &pen->m_fFlyCloseFireTime, &pen->m_fFlyStopDistance, &pen->m_fFlyIgnoreRange,
                     &pen->m_fFlyLockOnEnemyTime};
  for (INDEX i = 0; i < 13; i++) {
    EXPECT_EQ(&pen->GetProp(*apfGround[i]), apfAir[i]) << i;
  }
  EXPECT_EQ(&pen->GetProp(pen->m_fAttackRadius), &pen->m_fAttackRadius);
  pen->m_bInAir = FALSE;
  for (INDEX i = 0; i < 13; i++) {
    EXPECT_EQ(&pen->GetProp(*apfGround[i]), apfGround[i]) << i;
  }

  const struct {
    FLOAT fFactor, fExpected;
  } aRows[] = {{2.0f, 2.0f}, {0.0f, 1.0f}, {-1.0f, 1.0f}, {NAN, 1.0f}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.fFactor);
    SetSessionFloat(23, r.fFactor);
    for (INDEX i = 0; i < 13; i++) {
      *apfGround[i] = 1.0f;
      *apfAir[i] = 4.0f;
    }
    pen->m_fGroundToAirSpeed = 4.0f;
    pen->m_fAirToGroundSpeed = 4.0f;
    pen->AdjustDifficulty();
    const FLOAT f = r.fExpected;
    EXPECT_EQ(pen->m_fFlyAttackRunSpeed, 4.0f * f);
    EXPECT_EQ(pen->m_aFlyAttackRotateSpeed, 4.0f * f);
    EXPECT_EQ(pen->m_fFlyCloseRunSpeed, 4.0f * f);
    EXPECT_EQ(pen->m_aFlyCloseRotateSpeed, 4.0f * f);
    EXPECT_EQ(pen->m_fGroundToAirSpeed, 4.0f * f);
    EXPECT_EQ(pen->m_fAirToGroundSpeed, 4.0f * f);
    EXPECT_EQ(pen->m_fFlyAttackFireTime, 4.0f / f);
    EXPECT_EQ(pen->m_fFlyCloseFireTime, 4.0f / f);
    EXPECT_EQ(pen->m_fFlyLockOnEnemyTime, 4.0f / f);
    EXPECT_EQ(pen->m_fFlyWalkSpeed, 4.0f);
    EXPECT_EQ(pen->m_aFlyWalkRotateSpeed, 4.0f);
    // and the ground's, by the enemy base
    EXPECT_EQ(pen->m_fAttackRunSpeed, f);
    EXPECT_EQ(pen->m_fCloseFireTime, 1.0f / f);
    EXPECT_EQ(pen->m_fWalkSpeed, 1.0f);
  }
  SetSessionFloat(23, 1.0f);
  Console();
}

// The hovering point rises with the distance beyond the close distance; on the ground it is the
// target itself. In the air there is no path finding: the enemy heads for the hovering point.
TEST_F(EnemyFlyTest, HoveringPointAboveTheTarget)
{
  const struct {
    FLOAT fDistance, fHeight;
  } aRows[] = {{30.0f, 8.0f}, {10.0f, 2.0f}, {5.0f, 2.0f}, {15.0f, 5.0f}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.fDistance);
    CEyeman *pen = Flyer(5, FLOAT3D(0, 1, 0));
    CEntity *penTarget = Target(FLOAT3D(0, 1, -r.fDistance));
    pen->m_penEnemy = penTarget;
    pen->m_fFlyHeight = 2.0f;
    pen->m_fFlyCloseDistance = 10.0f;
    const FLOAT3D vDestination = pen->PlayerDestinationPos();
    EXPECT_NEAR((vDestination - FLOAT3D(0, 1 + r.fHeight, -r.fDistance)).Length(), 0.0f, 1e-4f);
    pen->m_dtDestination = DT_ENEMYCURRENT;
    pen->StartPathFinding();
    EXPECT_EQ(pen->m_dtDestination, DT_ENEMYSPOTTED);
    EXPECT_NEAR((pen->m_vPlayerSpotted - vDestination).Length(), 0.0f, 1e-4f);
    pen->m_bInAir = FALSE;
    EXPECT_NEAR((pen->PlayerDestinationPos() - FLOAT3D(0, 1, -r.fDistance)).Length(), 0.0f, 1e-4f);
    pen->Destroy();
    penTarget->Destroy();
  }
}

// In the air the enemy climbs or sinks straight at its desired position and never backwards: a
// point behind and above gives a straight climb at the full speed, one level beside it none; on
// the ground it runs straight ahead.
TEST_F(EnemyFlyTest, SteeringInTheAir)
{
  const struct {
    BOOL bInAir;
    FLOAT3D vDesired;     // from the enemy, which faces -z
    FLOAT3D vExpected;    // the relative translation
  } aRows[] = {
      {TRUE, FLOAT3D(0, 10, 10), FLOAT3D(0, 5, 0)},
      {TRUE, FLOAT3D(0, 3, -4), FLOAT3D(0, 3, -4)},
      {TRUE, FLOAT3D(0, -6, -8), FLOAT3D(0, -3, -4)},
      {TRUE, FLOAT3D(7, 0, 0), FLOAT3D(0, 0, 0)},
      {TRUE, FLOAT3D(0, 0, 9), FLOAT3D(0, 0, 0)},
      {FALSE, FLOAT3D(0, 10, 10), FLOAT3D(0, 0, -5)},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.vDesired(1) * 100 + r.vDesired(2) * 10 + r.vDesired(3));
    CEyeman *pen = Flyer(5, FLOAT3D(0, 10, 0));
    pen->m_bInAir = r.bInAir;
    pen->m_vDesiredPosition = pen->GetPlacement().pl_vPosition + r.vDesired;
    pen->m_dtDestination = DT_ENEMYSPOTTED;
    pen->m_fMoveSpeed = 5.0f;
    pen->m_aRotateSpeed = 0.0f;
    pen->SetDesiredMovement();
    EXPECT_NEAR((pen->en_vDesiredTranslation - r.vExpected).Length(), 0.0f, 1e-4f);
    pen->Destroy();
  }
}

// The take-off: the flying physics and straight up at the climbing speed for the take-off
// animation and a drawn 1 to 2 s more, then a hover; only a death gets through meanwhile.
TEST_F(EnemyFlyTest, TakeOffClimbsForTheAnimationAndASecondOrTwo)
{
  CEyeman *pen = Flyer(3, FLOAT3D(0, 0.05f, 0));
  pen->m_fGroundToAirSpeed = 2.0f;
  pen->m_tmGroundToAirMin = 1.0f;
  pen->m_tmGroundToAirMax = 2.0f;
  Ticks(2);
  ASSERT_FALSE(InAir(pen));
  const FLOAT tmAnimation = pen->GetAnimLength(2);
  const INDEX ctStack = StackDepth(pen);
  const FLOAT tmStart = Now();
  Call(pen, STATE_CEnemyFly_GroundToAir);
  EXPECT_TRUE(InAir(pen));
  EXPECT_EQ(pen->GetPhysicsFlags() & FLY_PHYSICS_CHANGED, 0x20000205UL);
  EXPECT_EQ(pen->en_vDesiredTranslation, FLOAT3D(0, 2, 0));
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 2);
  Send(pen, EReconsiderBehavior());
  ASSERT_TRUE(TickUntil([&] { return StackDepth(pen) == ctStack; }, 80));
  const FLOAT tmClimb = Now() - tmStart;
  EXPECT_GE(tmClimb, tmAnimation + 1.0f - 0.06f);
  EXPECT_LE(tmClimb, tmAnimation + 2.0f + 0.11f);
  EXPECT_EQ(pen->en_vDesiredTranslation, FLOAT3D(0, 0, 0));
  EXPECT_NEAR(pen->GetPlacement().pl_vPosition(2), 0.05f + 2.0f * tmClimb, 0.25f);
  EXPECT_TRUE(InAir(pen));
}

// A "Fly(air) - ground attack" flyer lands at its first attack: it sinks until it touches the
// floor's brush, then fights on foot with the ground numbers.
TEST_F(EnemyFlyTest, AirGroundAttackLandsAtTheFirstAttack)
{
  CEntity *penPlayer = PlayerInSlot(FLOAT3D(0, 0.05f, -20));
  CEyeman *pen = Flyer(4, FLOAT3D(0, 4, 0));
  ASSERT_TRUE(InAir(pen));
  ASSERT_TRUE(TickUntil([&] { return pen->m_penEnemy == penPlayer; }, 60));
  FLOAT fHeight = 0.0f;
  ASSERT_TRUE(TickUntil([&] {
    fHeight = pen->GetPlacement().pl_vPosition(2);
    return !InAir(pen);
  }, 100));
  // it came down to the floor at the landing speed
  EXPECT_LT(fHeight, 0.2f);
  EXPECT_EQ(pen->GetPhysicsFlags() & FLY_PHYSICS_CHANGED, 0x40000207UL);
  EXPECT_EQ(&pen->GetProp(pen->m_fCloseDistance), &pen->m_fCloseDistance);
  Ticks(40);
  EXPECT_FALSE(InAir(pen));
}

// What ends a landing: a brush (or an editor model), terrain; not a field; meanwhile a
// reconsideration is swallowed.
TEST_F(EnemyFlyTest, WhatEndsALanding)
{
  const struct {
    CEntity::RenderType rt;
    bool bLands;
  } aRows[] = {{CEntity::RT_BRUSH, true}, {CEntity::RT_EDITORMODEL, true}, {CEntity::RT_TERRAIN, true},
               {CEntity::RT_FIELDBRUSH, false}, {CEntity::RT_MODEL, false}};
  for (const auto &r : aRows) {
    SCOPED_TRACE((INDEX)r.rt);
    CEyeman *pen = Flyer(5, FLOAT3D(0, 15, 0));
    Tick();
    const INDEX ctStack = StackDepth(pen);
    Call(pen, STATE_CEnemyFly_AirToGround);
    EXPECT_EQ(pen->en_vDesiredTranslation, FLOAT3D(0, -2.5f, 0));
    TouchedBy(pen, r.rt);
    Send(pen, EReconsiderBehavior());
    EXPECT_EQ(pen->en_vDesiredTranslation == FLOAT3D(0, 0, 0), r.bLands);
    EXPECT_EQ(!InAir(pen), r.bLands);
    Ticks(6);
    EXPECT_EQ(StackDepth(pen) == ctStack, r.bLands);
    pen->Destroy();
  }
}

// However high it begins, a landing sinks all the way to the floor: from 28 up at 2.5 a second
// it takes more than 11 s and ends on the floor's brush, not in mid-air.
TEST_F(EnemyFlyTest, ALandingFromHighUpSinksToTheFloor)
{
  CEyeman *pen = Flyer(5, FLOAT3D(0, 28, 0));
  Tick();
  const INDEX ctStack = StackDepth(pen);
  Call(pen, STATE_CEnemyFly_AirToGround);
  const FLOAT tmStart = Now();
  FLOAT fHeight = 0.0f;
  ASSERT_TRUE(TickUntil([&] {
    fHeight = pen->GetPlacement().pl_vPosition(2);
    return !InAir(pen);
  }, 280));
  EXPECT_LT(fHeight, 0.2f);
  EXPECT_NEAR(Now() - tmStart, 28.0f / 2.5f, 0.3f);
  ASSERT_TRUE(TickUntil([&] { return StackDepth(pen) == ctStack; }, 20));
}

// Where a landing could never end, it ends in the air: over nothing, once the flyer has sunk
// wholly below everything in the world (at the first look after that); a landing that cannot
// sink (a saved game's speed of 0 or less) at its first look, where it is.
TEST_F(EnemyFlyTest, ALandingThatCouldNeverEndEndsInTheAir)
{
  const FLOAT fLowest = m_penHall->en_pbrBrush->GetFirstMip()->bm_boxBoundingBox.Min()(2);
  const auto Top = [](CEntity *pen) {
    FLOATaabbox3D box;
    pen->GetBoundingBox(box);
    return box.Max()(2);
  };
  CEyeman *pen = Flyer(5, FLOAT3D(500, 4, 500));   // outside the hall: nothing to land on
  Tick();
  const INDEX ctStack = StackDepth(pen);
  Call(pen, STATE_CEnemyFly_AirToGround);
  FLOAT fTop = Top(pen);   // in the air, at the end of the last tick before the landing ended
  ASSERT_TRUE(TickUntil([&] {
    Send(pen, EReconsiderBehavior());
    if (!InAir(pen)) {
      return true;
    }
    fTop = Top(pen);
    return false;
  }, 100));
  EXPECT_LT(fTop, fLowest);
  EXPECT_GT(fTop, fLowest - 2.5f * 0.5f - 0.01f) << "at the first look below the hall";
  ASSERT_TRUE(TickUntil([&] { return StackDepth(pen) == ctStack; }, 20));
  pen->Destroy();

  for (FLOAT fSpeed : {0.0f, -1.0f}) {
    SCOPED_TRACE(fSpeed);
    CEyeman *penStill = Flyer(5, FLOAT3D(0, 15, 0));
    Tick();
    penStill->m_fAirToGroundSpeed = fSpeed;
    Call(penStill, STATE_CEnemyFly_AirToGround);
    const FLOAT tmStart = Now();
    ASSERT_TRUE(TickUntil([&] { return !InAir(penStill); }, 40));
    EXPECT_NEAR(Now() - tmStart, 0.5f, 0.01f);
    EXPECT_NEAR(penStill->GetPlacement().pl_vPosition(2), 15.0f, 0.6f);
    penStill->Destroy();
  }
}

// Out over nothing but a body to come down on, the landing ends at the first look after the body
// holds it up.
TEST_F(EnemyFlyTest, ALandingOnABodyEndsAtTheNextLook)
{
  CEntity *penBody = StandingPlayer(FLOAT3D(500, 50, 500), BODY_MODEL, -1);
  CEyeman *pen = Flyer(5, FLOAT3D(500, 51, 500));
  Tick();
  Call(pen, STATE_CEnemyFly_AirToGround);
  const FLOAT tmStart = Now();
  ASSERT_TRUE(TickUntil([&] { return !InAir(pen); }, 240));
  EXPECT_LE(Now() - tmStart, 1.0f);
  EXPECT_GT(pen->GetPlacement().pl_vPosition(2), penBody->GetPlacement().pl_vPosition(2) + 0.2f) << "on top of it";
  EXPECT_NEAR(std::fmod(Now() - tmStart + 0.01f, 0.5f), 0.01f, 0.02f) << "at a look, every 0.5 s";
}

// A game saved in a landing over nothing: read back, the landing goes on down, past its first
// look, and ends only once the flyer is below the hall.
TEST_F(EnemyFlyTest, ALandingReadFromASavedGameGoesOn)
{
  const FLOAT fLowest = m_penHall->en_pbrBrush->GetFirstMip()->bm_boxBoundingBox.Min()(2);
  CEyeman *pen = Flyer(5, FLOAT3D(500, 10, 500));
  Tick();
  Call(pen, STATE_CEnemyFly_AirToGround);
  Ticks(20);
  CTMemoryStream strm;
  m_wo.Write_t(&strm);
  strm.SetPos_t(0);
  m_wo.Read_t(&strm);
  const std::vector<CEntity *> apen = Alive("Eyeman");
  ASSERT_EQ(apen.size(), 1u);
  CEntity *penRead = apen[0];
  ASSERT_TRUE(InAir(penRead));
  const FLOAT fHeight = penRead->GetPlacement().pl_vPosition(2);
  ASSERT_GT(fHeight, 7.0f);
  const FLOAT tmLoaded = Now();
  FLOAT fTop = fHeight;   // in the air, at the end of the last tick before the landing ended
  ASSERT_TRUE(TickUntil([&] {
    if (!InAir(penRead)) {
      return true;
    }
    FLOATaabbox3D box;
    penRead->GetBoundingBox(box);
    fTop = box.Max()(2);
    return false;
  }, 240));
  EXPECT_GT(Now() - tmLoaded, 3.0f);
  EXPECT_LT(fTop, fLowest);
}

// A wound in the air: a "Fly only" flyer and one on the ground always take the base wound; others
// land instead on one wound in four and stay on foot.
TEST_F(EnemyFlyTest, AWoundInTheAirMayBringItDown)
{
  const struct {
    INDEX iType;
    BOOL bInAir;
    bool bMayLand;
  } aRows[] = {{1, TRUE, false}, {5, FALSE, false}, {5, TRUE, true}, {4, TRUE, true}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iType * 10 + r.bInAir);
    INDEX ctLanded = 0;
    const INDEX ctWounds = 40;
    for (INDEX i = 0; i < ctWounds; i++) {
      CEyeman *pen = Flyer(r.iType, FLOAT3D(0, 15, 0));
      pen->m_bInAir = r.bInAir;
      Tick();
      EDamage eDamage;
      eDamage.fAmount = 1.0f;
      ((CRationalEntity *)pen)->Call(0, STATE_CEnemyBase_BeWounded, TRUE, eDamage);
      // a landing sinks, a wound stops
      if (pen->en_vDesiredTranslation(2) < 0.0f) {
        ctLanded++;
        EXPECT_FALSE(pen->m_bAirAttack);
        TouchedBy(pen, CEntity::RT_BRUSH);
        EXPECT_FALSE(InAir(pen));
      }
      pen->Destroy();
    }
    if (r.bMayLand) {
      EXPECT_GT(ctLanded, 2);
      EXPECT_LT(ctLanded, 20);
    } else {
      EXPECT_EQ(ctLanded, 0);
    }
  }
}

}  // namespace
