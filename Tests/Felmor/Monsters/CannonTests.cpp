// The two cannons (R2, with players joined in slots): their records and set-up, the damage they
// take, the rotating one's sweep, aim and shot, the static one's fixed plane and pace, and their
// deaths into debris and explosions.

#include "../Bosses/BossTestSupport.h"

#include <Engine/Base/Stream.h>
#include <Felmor/Monsters/CannonCommon.h>
#include <Felmor/Monsters/CannonRotating.h>
#include <Felmor/Monsters/CannonStatic.h>

#include <cmath>
#include <set>

using namespace felmortest;

namespace {

ULONG C(INDEX n) { return (345UL << 8) + n; }
const ULONG CANNON_HEALTH = C(0x01), CANNON_CLOSE = C(0x02), CANNON_FAR = C(0x03), CANNON_WAIT = C(0x04),
            CANNON_ACTIVE_STATIC = C(0x08), CANNON_SCAN_ANGLE = C(0x08), CANNON_ACTIVE_ROTATING = C(0x0A),
            CANNON_BARREL_SPEED = C(0x14), CANNON_DESIRED_PITCH = C(0x1A), CANNON_FIRING_POS = C(0x1C),
            CANNON_UNUSED = C(0x1B), CANNON_LAST_FIRE = C(0x1E), CANNON_BARREL = C(0x29), CANNON_MECHANISM = C(0x2B);
const ULONG ENEMY_HEALTH_MAX = 0x1368F, ENEMY_SCORE = 0x1368E, ENEMY_DEATH_TARGET = 0x13654;
const FLOAT RAD = 3.14159265f / 180.0f;

class CannonTest : public BossTest {
protected:
  void SetUp(void) override
  {
    BossTest::SetUp();
    LayOutGameData();   // the player class precaches its data when it loads
  }
  // A cannon of that class at the origin facing -z, its properties set by the caller before it
  // starts; started when asked.
  CEntity *Cannon(const char *strClass, const std::function<void(CEntity *)> &fnSet = nullptr, bool bStart = true)
  {
    CEntity *pen = Held(Create(strClass, CPlacement3D(FLOAT3D(0, 0.1f, 0), ANGLE3D(0, 0, 0))));
    if (fnSet) {
      fnSet(pen);
    }
    if (bStart) {
      pen->Initialize(EVoid());
    }
    return pen;
  }
  // A player joined in the slot and put there.
  CEntity *PlayerAt(INDEX iSlot, const FLOAT3D &v)
  {
    CEntity *pen = JoinPlayer(iSlot, iSlot == 0 ? "First" : "Second");
    pen->Teleport(CPlacement3D(v, ANGLE3D(0, 0, 0)), FALSE);
    return pen;
  }
  // The ticks (counted from now) at which a cannon ball appeared, over ct ticks; each is taken
  // out of the world as soon as it is seen (those there already at once), so no player is hurt.
  std::vector<INDEX> BallTicks(INDEX ct)
  {
    std::vector<INDEX> aiTicks;
    std::set<CEntity *> setSeen;
    for (CEntity *pen : OfClass("Cannon ball")) {
      setSeen.insert(pen);
      m_apenHeld.push_back(pen);
      pen->Destroy();
    }
    for (INDEX i = 1; i <= ct; i++) {
      Tick();
      for (CEntity *pen : OfClass("Cannon ball")) {
        if (setSeen.insert(pen).second) {
          m_apenHeld.push_back(pen);   // kept, so no later ball takes its address
          aiTicks.push_back(i);
          pen->Destroy();
        }
      }
    }
    return aiTicks;
  }
  INDEX Balls(void) { return (INDEX)OfClass("Cannon ball").size(); }
  FLOAT Health(CEntity *pen) { return ((CLiveEntity *)pen)->en_fHealth; }
};

// The ids saved worlds keep, the same numbers in both classes, each found through its own class.
TEST_F(CannonTest, Records)
{
  const struct {
    SLONG slState;
    SLONG slExpected;
  } aRows[] = {{STATE_CCannonRotating_MainLoop, 0x1590000},     {STATE_CCannonRotating_Scan, 0x1590003},
               {STATE_CCannonRotating_Die, 0x1590010},          {STATE_CCannonRotating_RotateMuzzle, 0x1590011},
               {STATE_CCannonRotating_FireCannon, 0x1590014},   {STATE_CCannonRotating_Inactive, 0x1590017},
               {STATE_CCannonRotating_Main, 1},                 {STATE_CCannonStatic_MainLoop, 0x1590000},
               {STATE_CCannonStatic_Die, 0x1590003},            {STATE_CCannonStatic_RotateMuzzle, 0x1590004},
               {STATE_CCannonStatic_FireCannon, 0x1590007},     {STATE_CCannonStatic_WatchPlayers, 0x159000A},
               {STATE_CCannonStatic_Inactive, 0x1590015},       {STATE_CCannonStatic_Main, 1}};
  for (const auto &r : aRows) {
    EXPECT_EQ(r.slState, r.slExpected) << std::hex << r.slExpected;
  }
  // one id, two meanings: a FLOAT scanning angle here, a BOOL there; an INDEX kept as written
  CEntity *penRotating =
    Cannon("CannonRotating", [&](CEntity *pen) { Property<FLOAT>(pen, CANNON_SCAN_ANGLE) = 90.0f; }, false);
  CEntity *penStatic = Cannon("CannonStatic", [&](CEntity *pen) {
    Property<BOOL>(pen, CANNON_ACTIVE_STATIC) = FALSE;
    Property<INDEX>(pen, CANNON_UNUSED) = 7;
    Property<FLOAT>(pen, CANNON_WAIT) = 2.5f;
  }, false);
  const CDLLEntityClass *pdecRotating = penRotating->GetClass()->ecl_pdecDLLClass;
  const CDLLEntityClass *pdecStatic = penStatic->GetClass()->ecl_pdecDLLClass;
  EXPECT_EQ(pdecRotating->dec_ctProperties, 22);
  EXPECT_EQ(pdecRotating->dec_ctComponents, 16);
  EXPECT_EQ(pdecStatic->dec_ctProperties, 16);
  EXPECT_EQ(pdecStatic->dec_ctComponents, 14);
  EXPECT_EQ(PropertyForID(penRotating, CANNON_SCAN_ANGLE)->ep_eptType, CEntityProperty::EPT_FLOAT);
  EXPECT_EQ(PropertyForID(penStatic, CANNON_ACTIVE_STATIC)->ep_eptType, CEntityProperty::EPT_BOOL);
  CTMemoryStream strm;
  penRotating->Write_t(&strm);
  penStatic->Write_t(&strm);
  strm.SetPos_t(0);
  CEntity *penRotatingLoaded = Held(Create("CannonRotating"));
  CEntity *penStaticLoaded = Held(Create("CannonStatic"));
  penRotatingLoaded->Read_t(&strm);
  penStaticLoaded->Read_t(&strm);
  EXPECT_EQ(Property<FLOAT>(penRotatingLoaded, CANNON_SCAN_ANGLE), 90.0f);
  EXPECT_EQ(Property<FLOAT>(penRotatingLoaded, CANNON_WAIT), 3.0f);
  EXPECT_EQ(Property<BOOL>(penStaticLoaded, CANNON_ACTIVE_STATIC), FALSE);
  EXPECT_EQ(Property<INDEX>(penStaticLoaded, CANNON_UNUSED), 7);
  EXPECT_EQ(Property<FLOAT>(penStaticLoaded, CANNON_WAIT), 2.5f);
}

// Health 0 means 1, a close range beyond the far one pushes the far one out, the score by class;
// heavy bullets do half.
TEST_F(CannonTest, SetUpAndDamage)
{
  for (const char *strClass : {"CannonRotating", "CannonStatic"}) {
    SCOPED_TRACE(strClass);
    CEntity *penWeak = Cannon(strClass, [&](CEntity *pen) {
      Property<FLOAT>(pen, CANNON_HEALTH) = 0.0f;
      Property<FLOAT>(pen, CANNON_CLOSE) = 200.0f;
      Property<FLOAT>(pen, CANNON_FAR) = 150.0f;
    });
    Tick();
    EXPECT_EQ(Health(penWeak), 1.0f);
    EXPECT_EQ(Property<FLOAT>(penWeak, CANNON_FAR), 201.0f);
    EXPECT_EQ(Property<FLOAT>(penWeak, ENEMY_SCORE), std::string(strClass) == "CannonRotating" ? 1000.0f : 750.0f);

    const struct {
      FLOAT fHit, fDone;
    } aHits[] = {{100.0f, 100.0f}, {101.0f, 50.5f}};
    for (const auto &h : aHits) {
      CEntity *pen = Cannon(strClass, [&](CEntity *pen) { Property<FLOAT>(pen, CANNON_HEALTH) = 1000.0f; });
      Tick();
      EXPECT_EQ(Property<FLOAT>(pen, ENEMY_HEALTH_MAX), 1000.0f);
      Damage(pen, NULL, DMT_BULLET, h.fHit);
      EXPECT_FLOAT_EQ(Health(pen), 1000.0f - h.fDone) << h.fHit;
    }
  }
}

// The pitch for a target: flat below the plane, straight plus 5 within the close range, beyond
// it growing towards the far range, 10 more for a steep aim, clamped by class.
TEST_F(CannonTest, PitchTable)
{
  const struct {
    BOOL bBelow;
    FLOAT fTheta, fDistance, fClamp, fPitch;
  } aRows[] = {
    {TRUE, 30.0f, 100.0f, 60.0f, 5.0f},    {FALSE, 3.0f, 50.0f, 60.0f, 8.0f},   {FALSE, 70.0f, 10.0f, 60.0f, 75.0f},
    {FALSE, 0.0f, 100.0f, 60.0f, 10.0f},   {FALSE, 0.0f, 51.0f, 60.0f, 1.0f},   {FALSE, 20.0f, 150.0f, 60.0f, 50.0f},
    {FALSE, 40.0f, 150.0f, 60.0f, 60.0f},  {FALSE, 40.0f, 150.0f, 80.0f, 70.0f}, {FALSE, 70.0f, 150.0f, 80.0f, 80.0f},
  };
  for (const auto &r : aRows) {
    EXPECT_FLOAT_EQ(CannonPitch(r.bBelow, r.fTheta, r.fDistance, 50.0f, 150.0f, 20.0f, r.fClamp), r.fPitch)
      << r.fTheta << " at " << r.fDistance;
  }
}

// The debris' push: the damage beyond the blow-up amount over its root; none from no damage or
// from exactly the amount.
TEST_F(CannonTest, BlowUpPush)
{
  const FLOAT3D vFar = CannonBlast(FLOAT3D(0, 0, -500), 100.0f);
  EXPECT_NEAR(vFar(3), -400.0f / 20.0f * 0.75f, 1e-3f);
  EXPECT_EQ(CannonBlast(FLOAT3D(0, 0, 0), 100.0f), FLOAT3D(0, 0, 0));
  EXPECT_EQ(CannonBlast(FLOAT3D(0, 100, 0), 100.0f), FLOAT3D(0, 0, 0));
  const FLOAT3D vShort = CannonBlast(FLOAT3D(0, 1, 0), 100.0f);
  EXPECT_TRUE(std::isfinite(vShort(2)));
}

// With no one around the mechanism sweeps its 60-degree arc a degree a tick and pauses half a
// second at each end; the angles advance every tick.
TEST_F(CannonTest, RotatingSweep)
{
  CEntity *pen = Cannon("CannonRotating");
  std::vector<FLOAT> afHeadings;
  for (INDEX i = 0; i < 200; i++) {
    Tick();
    afHeadings.push_back(Property<FLOAT3D>(pen, CANNON_MECHANISM)(1));
  }
  FLOAT fMax = -1000.0f, fMin = 1000.0f;
  INDEX ctStill = 0, ctLongestStill = 0, ctMoving = 0;
  for (size_t i = 1; i < afHeadings.size(); i++) {
    const FLOAT fStep = afHeadings[i] - afHeadings[i - 1];
    fMax = std::max(fMax, afHeadings[i]);
    fMin = std::min(fMin, afHeadings[i]);
    if (std::fabs(fStep) < 1e-4f) {
      ctLongestStill = std::max(ctLongestStill, ++ctStill);
    } else {
      EXPECT_NEAR(std::fabs(fStep), 20.0f * CTimer::TickQuantum, 1e-3f) << i;
      ctStill = 0;
      ctMoving++;
    }
  }
  EXPECT_GT(fMax, 30.0f);
  EXPECT_LE(fMax, 35.0f);
  EXPECT_LT(fMin, -30.0f);
  EXPECT_GE(ctLongestStill, 10);   // the pause at an end of the arc
  EXPECT_GT(ctMoving, 150);
}

// A player straight ahead within the close range: the mechanism stops, the barrel turns up at
// 45 degrees a second to θ + 5 and one ball leaves; none more before the wait after fire.
TEST_F(CannonTest, RotatingAcquiresAndFires)
{
  CEntity *penPlayer = PlayerAt(0, FLOAT3D(0, 0, -40));
  CEntity *pen = Cannon("CannonRotating");
  INDEX ctTurning = 0;
  INDEX iFirst = -1;
  for (INDEX i = 0; i < 80 && iFirst < 0; i++) {
    Tick();
    if (Property<FLOAT3D>(pen, CANNON_BARREL_SPEED)(2) == 45.0f) {
      ctTurning++;
    }
    if (Balls() > 0) {
      iFirst = i;
    }
  }
  ASSERT_GE(iFirst, 0);
  EXPECT_EQ(Property<CEntityPointer>(pen, ENEMY_TARGET), penPlayer);
  // θ from the muzzle offset the shot was aimed with
  const FLOAT3D vFiring = Property<FLOAT3D>(pen, CANNON_FIRING_POS);
  FLOAT3D d = penPlayer->GetPlacement().pl_vPosition - pen->GetPlacement().pl_vPosition + vFiring;
  d.Normalize();
  const FLOAT fTheta = std::acos(Clamp(-d(3), -1.0f, 1.0f)) / RAD;
  const FLOAT fPitch = Property<FLOAT>(pen, CANNON_DESIRED_PITCH);
  if (d(2) >= 0.0f) {
    EXPECT_NEAR(fPitch, fTheta + 5.0f, 1e-3f);
  } else {
    EXPECT_EQ(fPitch, 5.0f);
  }
  EXPECT_GT(ctTurning, 0);
  EXPECT_NEAR(Property<FLOAT3D>(pen, CANNON_BARREL)(2), fPitch, 45.0f * CTimer::TickQuantum);
  EXPECT_EQ(Property<FLOAT3D>(pen, CANNON_BARREL_SPEED), FLOAT3D(0, 0, 0));
  EXPECT_GT(Property<FLOAT>(pen, CANNON_LAST_FIRE), 0.0f);

  // the next ball only after the wait after fire (3 s); its aim is within 5 degrees of the
  // barrel, which does not turn for it
  const FLOAT3D aBarrel = Property<FLOAT3D>(pen, CANNON_BARREL);
  const std::vector<INDEX> aiBalls = BallTicks(80);
  ASSERT_FALSE(aiBalls.empty());
  EXPECT_GE(aiBalls[0], 3.0f / CTimer::TickQuantum - 10);
  EXPECT_EQ(aiBalls.size(), 1u);
  EXPECT_EQ(Property<FLOAT3D>(pen, CANNON_BARREL), aBarrel);
}

// A target that leaves the game while the barrel turns still has the ball lobbed at where it
// stood. Without a target at all, as only a damaged saved game leaves one, no ball flies. Either
// way the turn ends as it would and the shot's time is recorded.
TEST_F(CannonTest, TargetGoneWhileAiming)
{
  for (bool bDropped : {false, true}) {
    SCOPED_TRACE(bDropped ? "no target" : "left the game");
    CEntity *penPlayer = PlayerAt(0, FLOAT3D(0, 0, -40));
    CEntity *pen = Cannon("CannonRotating");
    INDEX i = 0;
    for (; i < 40 && Property<FLOAT3D>(pen, CANNON_BARREL_SPEED)(2) == 0.0f; i++) {
      Tick();
    }
    ASSERT_LT(i, 40);
    PlacePlayer(0, NULL);
    if (bDropped) {
      Property<CEntityPointer>(pen, ENEMY_TARGET) = NULL;
    }
    penPlayer->Destroy();
    for (i = 0; i < 40 && Property<FLOAT3D>(pen, CANNON_BARREL_SPEED)(2) != 0.0f; i++) {
      Tick();
    }
    ASSERT_LT(i, 40);
    Tick();
    EXPECT_EQ(Balls(), bDropped ? 0 : 1);
    EXPECT_NEAR(Property<FLOAT>(pen, CANNON_LAST_FIRE), _pTimer->CurrentTick() - CTimer::TickQuantum, 0.06f);
    for (CEntity *penBall : OfClass("Cannon ball")) {
      penBall->Destroy();
    }
    pen->Destroy();
    Tick();
  }
}

// The far range is strict; of two players both in its plane the lower slot is shot.
TEST_F(CannonTest, RotatingTargetChoice)
{
  const struct {
    FLOAT fDistance;
    bool bShot;
  } aRows[] = {{150.0f, false}, {149.0f, true}};
  for (const auto &r : aRows) {
    CEntity *penPlayer = PlayerAt(0, FLOAT3D(0, 0, -r.fDistance));
    CEntity *pen = Cannon("CannonRotating", [&](CEntity *pen) { Property<FLOAT>(pen, C(0x09)) = 0.0f; });
    Ticks(6);
    EXPECT_EQ(Property<CEntityPointer>(pen, ENEMY_TARGET) == penPlayer, r.bShot) << r.fDistance;
    pen->Destroy();
    penPlayer->Destroy();
  }

  CEntity *penFirst = PlayerAt(0, FLOAT3D(0, 0, -90));
  CEntity *penSecond = PlayerAt(1, FLOAT3D(0, 0, -30));
  CEntity *pen = Cannon("CannonRotating");
  Ticks(6);
  EXPECT_EQ(Property<CEntityPointer>(pen, ENEMY_TARGET), penFirst);
  (void)penSecond;
}

// Inactive, it shoots no one and lets every event but activation and death pass by; activated
// it scans and shoots.
TEST_F(CannonTest, InactiveUntilActivated)
{
  PlayerAt(0, FLOAT3D(0, 0, -40));
  for (const auto &c : {std::make_pair("CannonRotating", CANNON_ACTIVE_ROTATING),
                        std::make_pair("CannonStatic", CANNON_ACTIVE_STATIC)}) {
    SCOPED_TRACE(c.first);
    CEntity *pen = Cannon(c.first, [&](CEntity *pen) { Property<BOOL>(pen, c.second) = FALSE; });
    Send(pen, ETrigger());
    Send(pen, EStart());
    EXPECT_TRUE(BallTicks(60).empty());
    Send(pen, EActivate());
    EXPECT_FALSE(BallTicks(60).empty());
    Send(pen, EDeactivate());
    Send(pen, EDeath());
    Tick();
    EXPECT_TRUE(Gone(pen));
  }
}

// Killed by a player: the player is credited through the death target, six pieces and the two
// explosions are left, the cannon is gone. A death with no damage behind it blows up as well.
TEST_F(CannonTest, Deaths)
{
  CEntity *penPlayer = PlayerAt(0, FLOAT3D(0, 0, 40));   // behind it: never shot
  for (const char *strClass : {"CannonRotating", "CannonStatic"}) {
    SCOPED_TRACE(strClass);
    for (bool bHit : {true, false}) {
      CProbe *penProbe = Probe();
      CEntity *pen = Cannon(strClass, [&](CEntity *pen) { Property<CEntityPointer>(pen, ENEMY_DEATH_TARGET) = penProbe; });
      Tick();
      const size_t ctDebris = OfClass("Debris").size();
      const INDEX ctCannon = Effects(13), ctShockwave = Effects(16);
      if (bHit) {
        Damage(pen, penPlayer, DMT_BULLET, 300.0f);
      } else {
        Send(pen, EDeath());
      }
      Ticks(2);
      EXPECT_TRUE(Gone(pen));
      EXPECT_EQ(OfClass("Debris").size(), ctDebris + 6);
      EXPECT_EQ(Effects(13), ctCannon + 1);
      EXPECT_EQ(Effects(16), ctShockwave + 1);
      const ETrigger *pe = penProbe->Last<ETrigger>(EVENTCODE_ETrigger);
      ASSERT_NE(pe, nullptr);
      EXPECT_EQ((CEntity *)pe->penCaused, penPlayer);
    }
  }
}

// Killed by no player: the player it was aiming at is credited, else the nearest one.
TEST_F(CannonTest, DeathCreditFallsBackToItsTargetThenTheNearestPlayer)
{
  CEntity *penNear = PlayerAt(0, FLOAT3D(0, 0, 30));   // both behind it: never shot
  CEntity *penFar = PlayerAt(1, FLOAT3D(0, 0, 50));
  for (const char *strClass : {"CannonRotating", "CannonStatic"}) {
    for (bool bAiming : {true, false}) {
      SCOPED_TRACE(testing::Message() << strClass << " aiming " << bAiming);
      CProbe *penProbe = Probe();
      CEntity *pen = Cannon(strClass, [&](CEntity *pen) { Property<CEntityPointer>(pen, ENEMY_DEATH_TARGET) = penProbe; });
      Tick();
      Property<CEntityPointer>(pen, ENEMY_TARGET) = bAiming ? penFar : NULL;
      Damage(pen, penProbe, DMT_BULLET, 300.0f);
      Ticks(2);
      ASSERT_TRUE(Gone(pen));
      const ETrigger *pe = penProbe->Last<ETrigger>(EVENTCODE_ETrigger);
      ASSERT_NE(pe, nullptr);
      EXPECT_EQ((CEntity *)pe->penCaused, bAiming ? penFar : penNear);
    }
  }
}

// A rotating and a static cannon saved in one world and read back: each reads its own properties
// under the ids the two classes share, and goes on in the state it was saved in.
TEST_F(CannonTest, BothCannonsInOneSavedWorld)
{
  CEntity *penRotating = Create("CannonRotating", CPlacement3D(FLOAT3D(-20, 0.1f, 0), ANGLE3D(0, 0, 0)));
  Property<FLOAT>(penRotating, CANNON_SCAN_ANGLE) = 90.0f;
  Property<FLOAT>(penRotating, CANNON_WAIT) = 3.5f;
  penRotating->Initialize(EVoid());
  CEntity *penStatic = Create("CannonStatic", CPlacement3D(FLOAT3D(20, 0.1f, 0), ANGLE3D(0, 0, 0)));
  Property<BOOL>(penStatic, CANNON_ACTIVE_STATIC) = FALSE;
  Property<INDEX>(penStatic, CANNON_UNUSED) = 7;
  Property<FLOAT>(penStatic, CANNON_WAIT) = 2.5f;
  penStatic->Initialize(EVoid());
  Ticks(2);

  CTMemoryStream strm;
  m_wo.Write_t(&strm);
  strm.SetPos_t(0);
  m_wo.Read_t(&strm);

  const std::vector<CEntity *> apenRotating = OfClass("CannonRotating"), apenStatic = OfClass("CannonStatic");
  ASSERT_EQ(apenRotating.size(), 1u);
  ASSERT_EQ(apenStatic.size(), 1u);
  EXPECT_EQ(Property<FLOAT>(apenRotating[0], CANNON_SCAN_ANGLE), 90.0f);
  EXPECT_EQ(Property<FLOAT>(apenRotating[0], CANNON_WAIT), 3.5f);
  EXPECT_EQ(Property<BOOL>(apenStatic[0], CANNON_ACTIVE_STATIC), FALSE);
  EXPECT_EQ(Property<INDEX>(apenStatic[0], CANNON_UNUSED), 7);
  EXPECT_EQ(Property<FLOAT>(apenStatic[0], CANNON_WAIT), 2.5f);
  EXPECT_TRUE(StateOnStack(apenStatic[0], STATE_CCannonStatic_Inactive, STATE_CCannonStatic_Inactive + 0x10));
  EXPECT_TRUE(StateOnStack(apenRotating[0], STATE_CCannonRotating_MainLoop, STATE_CCannonRotating_Inactive));
}

// The static cannon's plane is fixed: a player beside it is never shot however close; one in
// front is, and after each acquisition it waits its shooting period and 0.2 s.
TEST_F(CannonTest, StaticPlaneAndPace)
{
  PlayerAt(0, FLOAT3D(3, 0, -1));
  CEntity *pen = Cannon("CannonStatic", [&](CEntity *pen) { Property<FLOAT>(pen, CANNON_WAIT) = 1.0f; });
  EXPECT_TRUE(BallTicks(100).empty());
  pen->Destroy();

  PlayerAt(1, FLOAT3D(0, 0, -40));
  pen = Cannon("CannonStatic", [&](CEntity *pen) { Property<FLOAT>(pen, CANNON_WAIT) = 1.0f; });
  const std::vector<INDEX> aiBalls = BallTicks(120);
  ASSERT_GE(aiBalls.size(), 3u);
  // the barrel is at its pitch after the first: each next shot 1.2 s after the one before
  EXPECT_EQ(aiBalls[2] - aiBalls[1], 24);
}

}  // namespace
