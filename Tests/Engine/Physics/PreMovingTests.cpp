// Pre-moving and what it finds first: the contents and forces of the sectors around a mover,
// breathing and environment damage, and the tick's intended move in both movement versions.

#include "MoverTestSupport.h"

#include <Engine/Physics/PhysicsProfile.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

using enttest::Property;
using movertest::MoverTest;

// Rooms 10 high: water below y = 5 (content 1, force 0), air above (force as asked).
class Environment : public MoverTest {
protected:
  CEntity *WaterAndAir(INDEX iAirForce)
  {
    return Rooms({{FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(4, 5, 4)), 1, 0},
                  {FLOATaabbox3D(FLOAT3D(0, 5, 0), FLOAT3D(4, 10, 4)), 0, iAirForce}});
  }
  // Ticks from tmFrom to tmTo; the times at which the mover's log grew.
  std::vector<FLOAT> TicksWithEvents(CMovableEntity *pen, FLOAT tmFrom, FLOAT tmTo, const std::function<void()> &test)
  {
    std::vector<FLOAT> atm;
    for (INDEX i = 0; tmFrom + i * CTimer::TickQuantum <= tmTo; i++) {
      const FLOAT tm = tmFrom + i * CTimer::TickQuantum;
      _pTimer->SetCurrentTick(tm);
      const size_t ctBefore = strlen(Property<CTString>(pen, "Log").str_String);
      test();
      CEntity::HandleSentEvents();
      if (strlen(Property<CTString>(pen, "Log").str_String) != ctBefore) {
        atm.push_back(tm);
      }
    }
    return atm;
  }
};

TEST_F(Environment, FieldsOfTheSectorsAround)
{
  const struct {
    FLOAT fFeet;          // height of the mover's lowest point (it is 2 high)
    INDEX iAirForce;
    INDEX iUp, iDn;
    FLOAT fImmersion;
    INDEX ctForceQueries;
    FLOAT fForceAcceleration;
  } aCases[] = {
    {4.0f, 0, 0, 1, 0.5f, 1, 0.0f},      // half in water; one owner and force: one query
    {4.99f, 0, 0, 0, 1.0f, 1, 0.0f},     // a sliver of water is none
    {3.01f, 0, 1, 1, 1.0f, 1, 0.0f},     // nearly all water is all water
    {1.0f, 0, 1, 1, 1.0f, 1, 0.0f},      // under water
    {4.0f, 1, 0, 1, 0.5f, 2, 5.0f},      // half in a sideways field, weighted by the part in it
  };
  for (const auto &c : aCases) {
    WaterAndAir(c.iAirForce);
    CMovableEntity *pen = Mover(1, FLOAT3D(2, c.fFeet, 2));
    INDEX *pctQueries = movertest::ZTestSymbol<INDEX *(void)>(pen, "ZTest_ForceQueries")();
    const INDEX ctQueries = *pctQueries;
    INDEX iUp = -1, iDn = -1;
    FLOAT fImmersion = -1;
    pen->TestFields(iUp, iDn, fImmersion);
    EXPECT_EQ(iUp, c.iUp) << c.fFeet;
    EXPECT_EQ(iDn, c.iDn) << c.fFeet;
    EXPECT_NEAR(fImmersion, c.fImmersion, 1e-5f) << c.fFeet;
    EXPECT_EQ(*pctQueries - ctQueries, c.ctForceQueries) << c.fFeet;
    EXPECT_FLOAT_EQ(pen->en_fGravityAcceleration, 30.0f) << c.fFeet;
    EXPECT_FLOAT_EQ(pen->en_fGravityVelocity, 100.0f) << c.fFeet;
    EXPECT_FLOAT_EQ(pen->en_fForceAcceleration, c.fForceAcceleration) << c.fFeet;
    if (c.fForceAcceleration > 0) {
      EXPECT_EQ(pen->en_vForceDir, FLOAT3D(1, 0, 0));
      EXPECT_FLOAT_EQ(pen->en_fForceVelocity, 2.5f);
    }
    m_wo.Clear();
  }

  // in no sector nothing pulls, and gravity keeps its direction
  CMovableEntity *pen = Mover(1, FLOAT3D(50, 50, 50));
  pen->en_fGravityAcceleration = 30.0f;
  pen->en_vGravityDir = FLOAT3D(1, 0, 0);
  INDEX iUp, iDn;
  FLOAT fImmersion;
  pen->TestFields(iUp, iDn, fImmersion);
  EXPECT_EQ(pen->en_fGravityAcceleration, 0.0f);
  EXPECT_EQ(pen->en_vGravityDir, FLOAT3D(1, 0, 0));
}

TEST_F(Environment, DrowningAndTakingBreath)
{
  CMovableEntity *pen = Mover(1);
  pen->en_ulPhysicsFlags |= EPF_BREATHESAIR;
  pen->en_tmLastBreathed = 10.0f;
  CContentType ctWater, ctAir;
  ctWater.ct_ulFlags = 0;
  ctWater.ct_fDrowningDamageAmount = 7.0f;
  ctWater.ct_tmDrowningDamageDelay = 1.0f;
  ctAir.ct_ulFlags = 1;
  // the first hit after holding the breath 5 s, then one a second
  const std::vector<FLOAT> atmHits = TicksWithEvents(pen, 10.0f, 18.0f, [&] { pen->TestBreathing(ctWater); });
  ASSERT_EQ(atmHits.size(), 3u);
  EXPECT_NEAR(atmHits[0], 15.05f, 0.01f);
  EXPECT_NEAR(atmHits[1], 16.10f, 0.01f);
  EXPECT_NEAR(atmHits[2], 17.15f, 0.01f);
  EXPECT_EQ(std::string(Property<CTString>(pen, "Log").str_String).substr(0, 5), "D5:7 ");

  // surfacing breathes once; a breath within two ticks is no event
  Property<CTString>(pen, "Log") = "";
  const FLOAT tmLast = pen->en_tmLastBreathed;
  _pTimer->SetCurrentTick(tmLast + 2.5f);
  pen->TestBreathing(ctAir);
  _pTimer->SetCurrentTick(tmLast + 2.55f);
  pen->TestBreathing(ctAir);
  CEntity::HandleSentEvents();
  EXPECT_EQ(std::string(Property<CTString>(pen, "Log").str_String), "B0.5 ");

  // an entity that cannot hold its breath is always fully out of it
  Property<CTString>(pen, "Log") = "";
  pen->en_tmMaxHoldBreath = 0.0f;
  _pTimer->SetCurrentTick(tmLast + 5.0f);
  pen->TestBreathing(ctAir);
  CEntity::HandleSentEvents();
  EXPECT_EQ(std::string(Property<CTString>(pen, "Log").str_String), "B1 ");
}

TEST_F(Environment, HarmfulContents)
{
  CMovableEntity *pen = Mover(1);
  CContentType ctLava;
  ctLava.ct_iSwimDamageType = DMT_BURNING;
  ctLava.ct_fSwimDamageAmount = 10.0f;
  const struct {
    FLOAT tmDelay;
    FLOAT tmFrequency;
    std::vector<FLOAT> atmHits;
  } aCases[] = {
    {0.0f, 0.5f, {20.0f, 20.55f}},                  // at once, then by the frequency
    {0.32f, 0.12f, {20.45f, 20.6f, 20.75f, 20.9f}}, // after the delay
  };
  for (const auto &c : aCases) {
    ctLava.ct_tmSwimDamageDelay = c.tmDelay;
    ctLava.ct_tmSwimDamageFrequency = c.tmFrequency;
    pen->en_tmLastEnvironmentDamage = 0.0f;
    const std::vector<FLOAT> atmHits = TicksWithEvents(pen, 20.0f, 21.0f, [&] { pen->TestContentDamage(ctLava, 0.5f); });
    std::string strHits;
    for (FLOAT tm : atmHits) {
      strHits += std::to_string(tm) + " ";
    }
    ASSERT_EQ(atmHits.size(), c.atmHits.size()) << c.tmDelay << ": " << strHits;
    for (size_t i = 0; i < atmHits.size(); i++) {
      EXPECT_NEAR(atmHits[i], c.atmHits[i], 0.01f) << c.tmDelay;
    }
  }
  EXPECT_EQ(std::string(Property<CTString>(pen, "Log").str_String).substr(0, 5), "D8:5 ");

  // deep enough, the living die
  Property<CTString>(pen, "Log") = "";
  CContentType ctAbyss;
  ctAbyss.ct_fKillImmersion = 0.5f;
  ctAbyss.ct_iKillDamageType = DMT_ABYSS;
  pen->en_fHealth = 20.0f;
  pen->TestContentDamage(ctAbyss, 0.4f);
  pen->en_ulFlags |= ENF_ALIVE;
  pen->TestContentDamage(ctAbyss, 0.4f);
  pen->TestContentDamage(ctAbyss, 0.5f);
  CEntity::HandleSentEvents();
  EXPECT_EQ(std::string(Property<CTString>(pen, "Log").str_String), "D15:200 X ");
  EXPECT_EQ(pen->en_fHealth, -180.0f);

  // coming in after a pause only sets the clock: the tick ends there, the kill comes a tick later
  Property<CTString>(pen, "Log") = "";
  ctAbyss.ct_fSwimDamageAmount = 1.0f;
  ctAbyss.ct_tmSwimDamageDelay = 1.0f;
  ctAbyss.ct_tmSwimDamageFrequency = 0.5f;
  pen->en_fHealth = 20.0f;
  pen->en_tmLastEnvironmentDamage = 0.0f;
  _pTimer->SetCurrentTick(30.0f);
  pen->TestContentDamage(ctAbyss, 0.5f);
  CEntity::HandleSentEvents();
  EXPECT_EQ(std::string(Property<CTString>(pen, "Log").str_String), "");
  EXPECT_EQ(pen->en_tmLastEnvironmentDamage, 31.0f);
  _pTimer->SetCurrentTick(30.05f);
  pen->TestContentDamage(ctAbyss, 0.5f);
  CEntity::HandleSentEvents();
  EXPECT_EQ(std::string(Property<CTString>(pen, "Log").str_String), "D15:200 X ");
}

/*----------------------------------------------------------------- the tick's intended move */

// A mover whose fields are not tested (no model appearance), so that a case sets its gravity:
// strong enough not to swim in the default content, with no speed to give.
class PreMove : public MoverTest {
protected:
  CMovableEntity *Bare(void)
  {
    CMovableEntity *pen = Mover(1);
    pen->en_RenderType = CEntity::RT_VOID;
    pen->en_ulPhysicsFlags = EPF_ISMOVABLE | EPF_FOLLOWSGRAVITY;
    pen->en_fGravityAcceleration = 10.0f;
    pen->en_fGravityVelocity = 0.0f;
    return pen;
  }
  void PreMoveAt(CMovableEntity *pen, INDEX iVersion)
  {
    _pNetwork->nl_iGameVersion = iVersion;
    pen->ClearMovingTemp();
    pen->PreMoving();
  }
  void TearDown() override
  {
    for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
      CEntity &en = m_wo.wo_cenEntities[i];
      if (en.en_RenderType == CEntity::RT_VOID) {
        en.en_RenderType = CEntity::RT_MODEL;
      }
    }
    MoverTest::TearDown();
  }
};

TEST_F(PreMove, SpeedsAreClampedAndGravityHasATerminalSpeed)
{
  CMovableEntity *pen = Bare();
  pen->en_ulPhysicsFlags = EPF_ISMOVABLE;
  pen->en_vCurrentTranslation = FLOAT3D(500, -500, 20);
  PreMoveAt(pen, 10);
  EXPECT_EQ(pen->en_vCurrentTranslation, FLOAT3D(300, -300, 20));

  // a gravity step beyond the terminal speed
  const struct {
    INDEX iVersion;
    FLOAT3D vIntended;
  } aCases[] = {
    {2, FLOAT3D(0, -0.1f, 0)},    // the terminal speed at once, the speed across dropped
    {10, FLOAT3D(0.2f, 0, 0)},    // unchanged: no growth past the terminal speed
  };
  for (const auto &c : aCases) {
    CMovableEntity *pen = Bare();
    pen->en_vCurrentTranslation = FLOAT3D(4, 0, 0);
    pen->en_fGravityAcceleration = 1000.0f;
    pen->en_fGravityVelocity = 2.0f;
    const INDEX ctFalls = ppPhysicsProfile.pfm_aCounters[0].pcn_ctCount;
    PreMoveAt(pen, c.iVersion);
    EXPECT_EQ(ppPhysicsProfile.pfm_aCounters[0].pcn_ctCount, ctFalls + 1);
    EXPECT_NEAR((pen->en_vIntendedTranslation - c.vIntended).Length(), 0.0f, 1e-6f) << c.iVersion;
  }
}

TEST_F(PreMove, SkeletalModelsTestTheirFieldsOnlyInTheCurrentForm)
{
  Rooms({{FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(4, 4, 4)), 0, 0}});
  for (INDEX iVersion : {5, 10}) {
    CMovableEntity *pen = Mover(1);
    pen->en_RenderType = CEntity::RT_SKAMODEL;
    PreMoveAt(pen, iVersion);
    EXPECT_EQ(pen->en_fGravityAcceleration, iVersion > 5 ? 30.0f : 0.0f) << iVersion;
    pen->en_RenderType = CEntity::RT_MODEL;
  }
}

// Standing on a 45-degree slope (falling along +x), wanting to go along x and z.
TEST_F(PreMove, SteepSlopesSteerOnlyAcrossAndJumpLate)
{
  CEntity *penRooms = Rooms({{FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(4, 4, 4)), 0, 0}});
  CSurfaceType &st = m_wo.wo_astSurfaceTypes[0];
  const struct {
    FLOAT fClimbSlopeCos;
    FLOAT3D vWanted;               // absolute, per second
    FLOAT tmLastVertical;
    BOOL bSliding;
    FLOAT3D vIntended;
    BOOL bJumped;
  } aCases[] = {
    {0.8f, FLOAT3D(10, 0, 10), 0.0f, TRUE, FLOAT3D(0, 0, 0.25f), FALSE},
    {0.5f, FLOAT3D(10, 0, 10), 0.0f, FALSE, FLOAT3D(0.1767767f, 0, 0.1767767f), FALSE},
    {0.8f, FLOAT3D(0, 10, 0), 9.9f, TRUE, FLOAT3D(0, 0, 0), FALSE},
    {0.8f, FLOAT3D(0, 10, 0), 9.7f, TRUE, FLOAT3D(0, 0.5f, 0), TRUE},
  };
  for (const auto &c : aCases) {
    st.st_fClimbSlopeCos = c.fClimbSlopeCos;
    st.st_fJumpSlopeCos = 0.8f;
    CMovableEntity *pen = Bare();
    pen->en_ulPhysicsFlags |= EPF_ABSOLUTEDESIREDTRANSLATION;
    pen->en_penReference = penRooms;
    pen->en_vReferencePlane = FLOAT3D(1, 1, 0) / sqrtf(2.0f);
    pen->en_vDesiredTranslation = c.vWanted;
    pen->en_tmLastVerticalMovement = c.tmLastVertical;
    PreMoveAt(pen, 10);
    EXPECT_EQ((pen->en_ulPhysicsFlags & EPF_SLIDINGONSLOPE) != 0, c.bSliding) << c.fClimbSlopeCos;
    EXPECT_NEAR((pen->en_vIntendedTranslation - c.vIntended).Length(), 0.0f, 1e-6f)
      << c.fClimbSlopeCos << " " << c.tmLastVertical;
    EXPECT_EQ(pen->en_tmJumped == 10.0f, c.bJumped) << c.tmLastVertical;
  }
  st = CSurfaceType();
}

TEST_F(PreMove, ReferencesAndBouncingRotation)
{
  CEntity *penRooms = Rooms({{FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(4, 4, 4)), 0, 0}});
  // off its polygon and at rest against a wall: the current form keeps the reference
  for (INDEX iVersion : {2, 10}) {
    CMovableEntity *pen = Bare();
    pen->en_penReference = penRooms;
    pen->en_vReferencePlane = FLOAT3D(1, 0, 0);
    PreMoveAt(pen, iVersion);
    EXPECT_EQ(pen->en_penReference == penRooms, iVersion == 10) << iVersion;
  }
  // on a floor a bouncing entity's slow wanted rotation stops
  const struct {
    ANGLE3D aWanted;
    ANGLE3D aAfter;
  } aCases[] = {
    {ANGLE3D(15, 0, 0), ANGLE3D(0, 0, 0)},
    {ANGLE3D(30, 0, 0), ANGLE3D(15, 0, 0)},
  };
  for (const auto &c : aCases) {
    CMovableEntity *pen = Bare();
    pen->en_ulPhysicsFlags |= EPF_BLOCKREACT_BOUNCE;
    pen->en_penReference = penRooms;
    pen->en_vReferencePlane = FLOAT3D(0, 1, 0);
    pen->en_aDesiredRotation = c.aWanted;
    PreMoveAt(pen, 10);
    EXPECT_EQ(pen->en_aDesiredRotation, c.aAfter) << c.aWanted(1);
  }
}

TEST_F(PreMove, TheMovingEstimateBoxGrowsAroundAndAhead)
{
  CMovableEntity *pen = Bare();
  pen->en_ulPhysicsFlags = EPF_ISMOVABLE | EPF_INSTANTSPEED | EPF_ABSOLUTEDESIREDTRANSLATION;
  pen->en_vDesiredTranslation = FLOAT3D(-2, 0, 4);
  PreMoveAt(pen, 10);
  FLOATaabbox3D box;
  pen->en_pciCollisionInfo->MakeBoxAtPlacement(FLOAT3D(0, 0, 0), pen->en_mRotation, box);
  const FLOAT3D vSize = box.maxvect - box.minvect;
  FLOATaabbox3D boxExpected(box.minvect - vSize * 0.5f + FLOAT3D(2, 1, 2), box.maxvect + vSize * 0.5f + FLOAT3D(2, 1, 2));
  boxExpected.minvect(1) -= 0.5f;     // 5 ticks of -0.1 along x
  boxExpected.maxvect(3) += 1.0f;     // and of 0.2 along z
  EXPECT_NEAR((pen->en_boxMovingEstimate.minvect - boxExpected.minvect).Length(), 0.0f, 1e-5f);
  EXPECT_NEAR((pen->en_boxMovingEstimate.maxvect - boxExpected.maxvect).Length(), 0.0f, 1e-5f);
}

// A light it carries widens the box to the cube of the light's range first; a lens flare
// alone does not.
TEST_F(PreMove, ACarriedLightWidensTheMovingEstimateBox)
{
  const struct {
    INDEX iFlags;
    FLOAT fHalf;   // half the box's side around the mover's position before the margin
  } aCases[] = {{0, 3.0f}, {0x40, 0.0f}};
  for (const auto &c : aCases) {
    CMovableEntity *pen = Bare();
    Property<FLOAT>(pen, "Light range") = 3.0f;
    Property<INDEX>(pen, "Light flags") = c.iFlags;
    pen->en_ulPhysicsFlags = EPF_ISMOVABLE;
    PreMoveAt(pen, 10);
    FLOATaabbox3D box;
    pen->en_pciCollisionInfo->MakeBoxAtPlacement(FLOAT3D(0, 0, 0), pen->en_mRotation, box);
    box |= FLOATaabbox3D(FLOAT3D(-c.fHalf, -c.fHalf, -c.fHalf), FLOAT3D(c.fHalf, c.fHalf, c.fHalf));
    const FLOAT3D vSize = box.maxvect - box.minvect;
    const FLOATaabbox3D boxExpected(box.minvect - vSize * 0.5f + FLOAT3D(2, 1, 2), box.maxvect + vSize * 0.5f + FLOAT3D(2, 1, 2));
    EXPECT_NEAR((pen->en_boxMovingEstimate.minvect - boxExpected.minvect).Length(), 0.0f, 1e-5f) << c.iFlags;
    EXPECT_NEAR((pen->en_boxMovingEstimate.maxvect - boxExpected.maxvect).Length(), 0.0f, 1e-5f) << c.iFlags;
  }
}

}  // namespace
