// Enemies that live: their state ids, how they turn intentions into motion and tactics, the choice
// between the close and the ranged attack, reflexes, wounds, death with its score and timeline,
// routes of enemy markers, templates and the charge. The test enemy logs "HIT", "FIRE", "SIGHT",
// "WOUND" and "WOUNDED" with the time, which the cases read.

#include "../Support/GameSession.h"
#include "../../Engine/Base/ResourceTestSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/Level/MusicHolder.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Weapons/Projectile.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace felmortest;

namespace {

const ULONG TEST_ENEMY_LIVE = (30000UL << 8) + 6;
const ULONG TEST_ENEMY_CAN_HIT = (30000UL << 8) + 7;
const ULONG TEST_ENEMY_DUST = (30000UL << 8) + 9;
const ULONG HOLDER_TYPE = 0xEB0A, HOLDER_P1 = 0xEB0B, HOLDER_ACTIVATION = 0xEB14;
const ULONG MARKER_WAIT = 0x12E01, MARKER_RANGE = 0x12E03, MARKER_PATROL_TIME = 0x12E0D, MARKER_RUN = 0x12E0E,
            MARKER_BLIND = 0x12E10, MARKER_START_TACTICS = 0x12E12, MARKER_TARGET = 0xCA02, MARKER_NAME = 0xCA01;
const ULONG EFFECT_TYPE = 0x25901, EFFECT_STRETCH = 0x25907;
const char *const BODY_MODEL = "Models\\Editor\\Axis.mdl";

CPlacement3D At(const FLOAT3D &v, FLOAT fHeading = 0.0f) { return CPlacement3D(v, ANGLE3D(fHeading, 0, 0)); }

// The times of the log lines that begin with that word ("HIT t=1.25").
std::vector<double> Times(const std::string &strLog, const std::string &strWord)
{
  std::vector<double> atm;
  std::istringstream strm(strLog);
  std::string strLine;
  const std::string strHead = strWord + " t=";
  while (std::getline(strm, strLine)) {
    if (strLine.compare(0, strHead.size(), strHead) == 0) {
      atm.push_back(std::stod(strLine.substr(strHead.size())));
    }
  }
  return atm;
}

class BehaviourTest : public GameTest {
protected:
  std::string m_strLog;   // the console since the test began

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();   // the player class precaches its sounds and models when it loads
    WriteEditorModel(BODY_MODEL);
    SetSessionWord(3, 1);
    SetSessionWord(6, 0);
    SetSessionFloat(23, 1.0f);
    Console();
    m_strLog.clear();
  }
  std::string &Log(void)
  {
    m_strLog += Console();
    return m_strLog;
  }
  FLOAT Now(void) { return _pTimer->CurrentTick(); }
  void Dress(CEntity *pen) { GiveBody(pen, BODY_MODEL); }
  // The test enemy facing -z at heading 0; bLive takes it into the enemy base's start-up, after
  // which the attack radius is 0 (it stands where it is) unless the test changes it. Its start
  // waits a tick.
  CEnemyBase *Enemy(const FLOAT3D &v, BOOL bLive, FLOAT fHeading = 0.0f,
                    const std::function<void(CEnemyBase *)> &fnBefore = nullptr)
  {
    CEnemyBase *pen = (CEnemyBase *)Create("Test\\TestEnemy", At(v, fHeading));
    pen->en_vGravityDir = FLOAT3D(0, -1, 0);
    Property<BOOL>(pen, TEST_ENEMY_LIVE) = bLive;
    if (fnBefore) {
      fnBefore(pen);
    }
    pen->Initialize(EVoid());
    Dress(pen);
    pen->m_fAttackRadius = 0.0f;
    return pen;
  }
  // A living player that stands still, in slot 0 unless iSlot says otherwise (-1: none).
  CEntity *Target(const FLOAT3D &v, INDEX iSlot = 0)
  {
    return StandingPlayer(v, BODY_MODEL, iSlot);
  }
  void Move(CEntity *pen, const FLOAT3D &v)
  {
    pen->SetPlacement(At(v));
    pen->FindSectorsAroundEntity();
  }
  // A tactics holder of that type and parameters, activated now.
  CEntity *Holder(INDEX iType, const std::vector<FLOAT> &afParams)
  {
    CEntity *pen = Create("TacticsHolder");
    pen->Initialize(EVoid());
    Property<INDEX>(pen, HOLDER_TYPE) = iType;
    for (size_t i = 0; i < afParams.size(); i++) {
      Property<FLOAT>(pen, HOLDER_P1 + (ULONG)i) = afParams[i];
    }
    Property<FLOAT>(pen, HOLDER_ACTIVATION) = Now();
    return pen;
  }
  // The state, or one of its continuations, is on the enemy's stack: they run up to the next
  // state's id.
  bool InStack(CEntity *pen, SLONG slState)
  {
    static const SLONG aslStates[] = {
        0x1360003, 0x1360008, 0x136000B, 0x1360012, 0x1360017, 0x1360018, 0x1360025, 0x1360029, 0x136002A,
        0x136002B, 0x1360034, 0x1360039, 0x1360042, 0x1360043, 0x1360044, 0x1360049, 0x136004F, 0x1360052,
        0x1360055, 0x136005F, 0x1360068, 0x136006B, 0x136006E, 0x136006F, 0x1360074, 0x1360077};
    SLONG slEnd = slState + 1;
    for (size_t i = 0; i + 1 < sizeof(aslStates) / sizeof(aslStates[0]); i++) {
      slEnd = aslStates[i] == slState ? aslStates[i + 1] : slEnd;
    }
    CRationalEntity *penRational = (CRationalEntity *)pen;
    for (INDEX i = 0; i < penRational->en_stslStateStack.Count(); i++) {
      const SLONG sl = penRational->en_stslStateStack[i];
      if (sl >= slState && sl < slEnd) {
        return true;
      }
    }
    return false;
  }
};

// The states a saved game names keep their ids; with their continuations they make 117 handlers.
TEST_F(BehaviourTest, StateIdsAndHandlers)
{
  const struct {
    SLONG slState;
    SLONG slExpected;
  } aRows[] = {
      {STATE_CEnemyBase_MoveToDestination, 0x1360003},  {STATE_CEnemyBase_MoveToRandomPatrolPosition, 0x1360008},
      {STATE_CEnemyBase_DoPatrolling, 0x136000B},       {STATE_CEnemyBase_BeIdle, 0x1360012},
      {STATE_CEnemyBase_ReturnToStartPosition, 0x1360017}, {STATE_CEnemyBase_MoveThroughMarkers, 0x1360018},
      {STATE_CEnemyBase_NewEnemySpotted, 0x1360025},    {STATE_CEnemyBase_StopAttack, 0x1360029},
      {STATE_CEnemyBase_InitializeAttack, 0x136002A},   {STATE_CEnemyBase_AttackEnemy, 0x136002B},
      {STATE_CEnemyBase_PerformAttack, 0x1360034},      {STATE_CEnemyBase_FireOrHit, 0x1360039},
      {STATE_CEnemyBase_Hit, 0x1360042},                {STATE_CEnemyBase_Fire, 0x1360043},
      {STATE_CEnemyBase_LockOnEnemy, 0x1360044},        {STATE_CEnemyBase_ChargeHitEnemy, 0x1360049},
      {STATE_CEnemyBase_BeWounded, 0x136004F},          {STATE_CEnemyBase_Die, 0x1360052},
      {STATE_CEnemyBase_Death, 0x1360055},              {STATE_CEnemyBase_DeathSequence, 0x136005F},
      {STATE_CEnemyBase_Active, 0x1360068},             {STATE_CEnemyBase_Inactive, 0x136006B},
      {STATE_CEnemyBase_PreMainLoop, 0x136006E},        {STATE_CEnemyBase_MainLoop, 0x136006F},
      {STATE_CEnemyBase_StandardBehavior, 0x1360074},
  };
  for (const auto &r : aRows) {
    EXPECT_EQ(r.slState, r.slExpected) << std::hex << r.slExpected;
  }
  EXPECT_EQ(CEnemyBase_DLLClass.dec_ctHandlers, 117);
}

// Rotate speed 90 and a quarter-second interval: a turn the interval can finish is made in it;
// no direction at all is straight ahead. An interval of 0 counts as a tick.
TEST_F(BehaviourTest, DesiredHeadingSpeed)
{
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), FALSE);
  const struct {
    const char *strCase;
    FLOAT aHeading;     // of the desired position, seen from the enemy
    FLOAT fDistance;    // 0: the desired position is the enemy's own
    FLOAT fFrequency;
    FLOAT fSpeed;       // expected heading speed
    ULONG ulFlags;
  } aRows[] = {
      {"10 degrees", 10.0f, 10.0f, 0.25f, 40.0f, 2},
      {"30 degrees", 30.0f, 10.0f, 0.25f, 90.0f, 2},
      {"-30 degrees", -30.0f, 10.0f, 0.25f, -90.0f, 2},
      {"a fifth of a degree", 0.2f, 10.0f, 0.25f, 0.8f, 0},
      {"no offset", 0.0f, 0.0f, 0.25f, 0.0f, 0},
      {"interval 0, no offset", 0.0f, 0.0f, 0.0f, 0.0f, 0},
      {"interval 0, 2 degrees", 2.0f, 10.0f, 0.0f, 40.0f, 2},
      {"interval -1, 10 degrees", 10.0f, 10.0f, -1.0f, 90.0f, 2},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    FLOAT3D vDirection;
    pen->GetHeadingDirection(r.aHeading, vDirection);
    pen->m_vDesiredPosition = pen->GetPlacement().pl_vPosition + vDirection * r.fDistance;
    pen->m_dtDestination = DT_ENEMYSPOTTED;
    pen->m_aRotateSpeed = 90.0f;
    pen->m_fMoveFrequency = r.fFrequency;
    pen->m_fMoveSpeed = 0.0f;
    const ULONG ulFlags = pen->SetDesiredMovement();
    EXPECT_NEAR(pen->GetDesiredRotation()(1), r.fSpeed, 1e-3f);
    EXPECT_EQ(ulFlags, r.ulFlags);
    EXPECT_EQ(pen->GetDesiredTranslation(), FLOAT3D(0, 0, 0));
  }
  pen->m_fMoveSpeed = 3.0f;
  EXPECT_EQ(pen->SetDesiredMovement() & 1, 1u);
  EXPECT_EQ(pen->GetDesiredTranslation(), FLOAT3D(0, 0, -3));
}

// With attack radius 0 and no tactic the enemy never runs at its target: facing the desired
// position it stands; 20 degrees off it turns in place, at the close rotation speed inside the
// close distance and at the attack one outside.
TEST_F(BehaviourTest, NoAttackRadiusNeverRuns)
{
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), FALSE);
  pen->m_aAttackRotateSpeed = 180.0f;
  pen->m_aCloseRotateSpeed = 45.0f;
  pen->m_fCloseDistance = 10.0f;
  const struct {
    const char *strCase;
    FLOAT aOff;
    FLOAT fDistance;
    FLOAT aRotate;
  } aRows[] = {
      {"facing, far", 0.0f, 30.0f, 0.0f},
      {"facing, close", 0.0f, 5.0f, 0.0f},
      {"20 degrees off, far", 20.0f, 30.0f, 180.0f},
      {"20 degrees off, close", -20.0f, 5.0f, 45.0f},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    FLOAT3D vDirection;
    pen->GetHeadingDirection(r.aOff, vDirection);
    pen->m_penEnemy = Target(vDirection * r.fDistance, -1);
    const FLOAT3D vDelta = vDirection * r.fDistance;
    pen->SetSpeedsToDesiredPosition(vDelta, r.fDistance, TRUE);
    EXPECT_EQ(pen->m_fMoveSpeed, 0.0f);
    EXPECT_EQ(pen->m_aRotateSpeed, r.aRotate);
    pen->m_penEnemy->Destroy();
  }
}

// Parallel random distance, the line through the target and the tactic's start along z: on the
// band's edge the enemy runs parallel to it, nearer it steers away by P/max(1, d). A holder
// turned to "None" ends the tactic; a holder activated anew with another type switches every
// enemy of it on its next step.
TEST_F(BehaviourTest, ParallelTacticAndTheHolder)
{
  Ticks(2);
  CEntity *penTarget = Target(FLOAT3D(0, 0, -40), -1);
  CEntity *penHolder = Holder(2, {10, 10, 0, 5, 5});
  std::vector<CEnemyBase *> apen;
  for (INDEX i = 0; i < 2; i++) {
    CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), FALSE);
    pen->m_penEnemy = penTarget;
    pen->m_penTacticsHolder = penHolder;
    pen->m_bTacticActive = TRUE;
    pen->m_tmTacticsActivation = Now();
    pen->m_vTacticsStartPosition = FLOAT3D(0, 0, 0);
    pen->m_fTacticVar1 = 5.0f;    // lateral distance
    pen->m_fTacticVar2 = 4.0f;    // band width
    pen->m_fTacticVar4 = 30.0f;   // steering angle
    apen.push_back(pen);
  }
  CEnemyBase *pen = apen[0];
  const struct {
    const char *strCase;
    FLOAT fX;             // distance from the line
    FLOAT aTurn;          // of the direction, or NaN: it runs parallel
  } aRows[] = {
      {"on the edge", 5.0f, NAN},
      {"inside the band", 7.0f, NAN},
      {"nearer", 3.0f, 10.0f},
      {"on the line", 0.0f, 30.0f},
      {"beyond the band", 15.0f, -2.0f},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    pen->Teleport(At(FLOAT3D(r.fX, 0, 0)), FALSE);
    const FLOAT3D vToTarget = penTarget->GetPlacement().pl_vPosition - pen->GetPlacement().pl_vPosition;
    FLOAT3D vDir = vToTarget;
    pen->ApplyTactics(vDir);
    if (std::isnan(r.aTurn)) {
      // along the line from the tactic's start towards the target
      EXPECT_NEAR(vDir(1), 0.0f, 1e-5f);
      EXPECT_NEAR(vDir(3), -1.0f, 1e-5f);
    } else {
      EXPECT_NEAR(pen->GetRelativeHeading(vDir) - pen->GetRelativeHeading(vToTarget), r.aTurn, 1e-3f);
    }
    EXPECT_TRUE(pen->m_bTacticActive);
  }
  // a changer writes type 2 with new parameters and activates the holder: both enemies draw
  // their variables anew on their next step
  CEntity *penChanger = Create("TacticsChanger");
  Property<INDEX>(penChanger, 0xEC0A) = 2;
  const FLOAT afNew[5] = {20, 20, 0, 7, 7};
  for (ULONG i = 0; i < 5; i++) {
    Property<FLOAT>(penChanger, 0xEC0B + i) = afNew[i];
  }
  Property<CEntityPointer>(penChanger, 0xEC12) = penHolder;
  penChanger->Initialize(EVoid());
  Ticks(3);
  Send(penChanger, ETrigger());
  ASSERT_TRUE(TickUntil([&] { return Property<FLOAT>(penHolder, HOLDER_ACTIVATION) > pen->m_tmTacticsActivation; }, 10));
  for (CEnemyBase *penEnemy : apen) {
    penEnemy->Teleport(At(FLOAT3D(0, 0, 0)), FALSE);
    FLOAT3D vDir = FLOAT3D(0, 0, -1);
    penEnemy->ApplyTactics(vDir);
    EXPECT_TRUE(penEnemy->m_bTacticActive);
    EXPECT_EQ(penEnemy->m_tmTacticsActivation, Now());
    EXPECT_EQ(penEnemy->m_fTacticVar1, 7.0f);
    EXPECT_EQ(penEnemy->m_fTacticVar4, 20.0f);
    EXPECT_EQ(penEnemy->m_fTacticVar5, 40.0f);
  }
  // "None": the tactic ends on the next step, the direction as it was
  Property<INDEX>(penHolder, HOLDER_TYPE) = 0;
  FLOAT3D vDir = FLOAT3D(0, 0, -1);
  pen->ApplyTactics(vDir);
  EXPECT_FALSE(pen->m_bTacticActive);
  EXPECT_EQ(vDir, FLOAT3D(0, 0, -1));
}

// Each random number of a tactic is a draw of its own: the side's first, and only when the signs
// of Parameters 1 and 2 leave the side open, then the variables in their order.
TEST_F(BehaviourTest, TacticVariablesDrawOneNumberEach)
{
  Ticks(2);
  CEntity *penTarget = Target(FLOAT3D(0, 0, -40), -1);
  CSessionState &ses = *_pNetwork->nl_psesState;
  const struct {
    const char *strCase;
    INDEX iType;
    std::vector<FLOAT> afParams;
    INDEX ctDraws;
  } aRows[] = {
      {"damp angle, both positive", 1, {10, 30, 0.5f, 2, 3}, 1},
      {"parallel, both negative", 2, {-10, -30, 0.5f, 4, 8}, 2},
      {"static V, signs differ", 3, {-10, 30, 1, 2, 0}, 3},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), FALSE);
    pen->m_penEnemy = penTarget;
    pen->m_penTacticsHolder = Holder(r.iType, r.afParams);
    ses.sst_ulRandomSeed = 0x2468ACE1UL;
    std::vector<FLOAT> afDraw;
    for (INDEX i = 0; i < r.ctDraws; i++) {
      afDraw.push_back(((ses.Rnd() >> 7) & 0xFFFFFF) / FLOAT(0xFFFFFF));
    }
    const ULONG ulSeedAfter = ses.sst_ulRandomSeed;
    ses.sst_ulRandomSeed = 0x2468ACE1UL;
    pen->InitializeTactics();
    EXPECT_EQ(ses.sst_ulRandomSeed, ulSeedAfter);
    const std::vector<FLOAT> &p = r.afParams;
    auto Lerp = [](FLOAT a, FLOAT b, FLOAT t) { return a + (b - a) * t; };
    if (r.iType == 1) {
      EXPECT_FLOAT_EQ(pen->m_fTacticVar1, Lerp(10, 30, afDraw[0]));
      EXPECT_EQ(pen->m_fTacticVar2, p[3]);
      EXPECT_EQ(pen->m_fTacticVar3, p[2]);
      EXPECT_FLOAT_EQ(pen->m_fTacticVar4, 40.0f);
      EXPECT_EQ(pen->m_fTacticVar5, p[4]);
    } else if (r.iType == 2) {
      EXPECT_FLOAT_EQ(pen->m_fTacticVar1, Lerp(4, 8, afDraw[0]));
      EXPECT_FLOAT_EQ(pen->m_fTacticVar4, -Lerp(10, 30, afDraw[1]));
    } else {
      const FLOAT fSide = afDraw[0] > 0.5f ? 1.0f : -1.0f;
      EXPECT_FLOAT_EQ(pen->m_fTacticVar1, fSide * Lerp(10, 30, afDraw[1]));
      EXPECT_FLOAT_EQ(pen->m_fTacticVar2, Lerp(1, 2, afDraw[2]));
    }
  }
}

// A draw of exactly 1 gives a tactic's second end exactly, also where a + (b - a) misses b
// (0.7 down to 0.1 lands on 0.10000002 that way).
TEST_F(BehaviourTest, ADrawOfOneGivesTheTacticsSecondEndExactly)
{
  Ticks(2);
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), FALSE);
  pen->m_penEnemy = Target(FLOAT3D(0, 0, -40), -1);
  pen->m_penTacticsHolder = Holder(3, {0.7f, 0.1f, 1, 2, 0});
  CSessionState &ses = *_pNetwork->nl_psesState;
  ses.sst_ulRandomSeed = 0x0E71552BUL;   // its next number holds 24 set bits: FRnd() is 1
  pen->InitializeTactics();
  EXPECT_EQ(pen->m_fTacticVar1, 0.1f);
}

// What would divide by zero: a move interval of 0, a parallel tactic of an enemy whose attack
// rotation speed is 0, a damp-angle tactic whose distance damping fraction is 1.
TEST_F(BehaviourTest, MendedDivisionsGiveAFiniteRotation)
{
  Ticks(2);
  CEntity *penTarget = Target(FLOAT3D(3, 0, -40), -1);
  const struct {
    const char *strCase;
    INDEX iType;
    std::vector<FLOAT> afParams;
    FLOAT aAttackRotate;
    FLOAT fFrequency;
  } aRows[] = {
      {"interval 0", 0, {}, 180.0f, 0.0f},
      {"parallel, attack rotation 0", 2, {10, 10, 0, 5, 5}, 0.0f, 0.25f},
      {"damp angle, P3 = 1", 1, {30, 30, 1, 0, 0}, 180.0f, 0.25f},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), FALSE);
    pen->m_penEnemy = penTarget;
    pen->m_aAttackRotateSpeed = r.aAttackRotate;
    if (r.iType != 0) {
      pen->m_penTacticsHolder = Holder(r.iType, r.afParams);
    }
    pen->m_vDesiredPosition = penTarget->GetPlacement().pl_vPosition;
    pen->m_dtDestination = DT_ENEMYCURRENT;
    pen->m_aRotateSpeed = 90.0f;
    pen->m_fMoveFrequency = r.fFrequency;
    pen->m_fMoveSpeed = 0.0f;
    pen->SetDesiredMovement();
    EXPECT_TRUE(std::isfinite(pen->GetDesiredRotation()(1))) << pen->GetDesiredRotation()(1);
    if (r.iType == 2) {
      // the band of a rotation speed of 0 is endless: it steers only towards the line
      EXPECT_TRUE(std::isinf(pen->m_fTacticVar2)) << pen->m_fTacticVar2;
    }
  }
}

// Path following: DT_PATHSEEN survives sight of the target, DT_PATHUNSEEN goes back to the chase
// at the first open ray; a marker of range below 0.1 counts as reached at once.
TEST_F(BehaviourTest, PathDestinations)
{
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), FALSE);
  pen->m_penEnemy = Target(FLOAT3D(0, 0, -30), -1);
  pen->m_fMoveFrequency = 0.1f;
  CEntity *penMarker = Create("NavigationMarker", At(FLOAT3D(0, 0, -20)));
  penMarker->Initialize(EVoid());
  for (FLOAT fRange : {0.05f, 5.0f}) {
    for (DestinationType dt : {DT_PATHSEEN, DT_PATHUNSEEN}) {
      SCOPED_TRACE(std::to_string(fRange) + " " + std::to_string((int)dt));
      Property<FLOAT>(penMarker, 0x2C002) = fRange;
      pen->m_dtDestination = dt;
      pen->m_penPathMarker = penMarker;
      pen->m_vDesiredPosition = penMarker->GetPlacement().pl_vPosition;
      pen->AttackMoveStep();
      if (dt == DT_PATHUNSEEN) {
        EXPECT_EQ(pen->m_dtDestination, DT_ENEMYCURRENT);
      } else if (fRange < 0.1f) {
        // reached: the next marker is looked for, and there is none to follow
        EXPECT_NE(pen->m_dtDestination, DT_PATHSEEN);
      } else {
        EXPECT_EQ(pen->m_dtDestination, DT_PATHSEEN);
        EXPECT_EQ(pen->m_penPathMarker, penMarker);
      }
    }
  }
}

}  // namespace

namespace {

// A fight of a live enemy against a player that stands still: it is triggered by the player and
// attacks it; the log of its attacks after ctTicks.
class FightTest : public BehaviourTest {
protected:
  CEnemyBase *m_pen = nullptr;
  CEntity *m_penPlayer = nullptr;

  CMusicHolder *m_pmh = nullptr;

  // a hall, so that sight rays find the bodies in its sector, and the level's music holder
  void SetUp(void) override
  {
    BehaviourTest::SetUp();
    Hall(FLOATaabbox3D(FLOAT3D(-300, -4, -300), FLOAT3D(300, 20, 300)));
    m_pmh = (CMusicHolder *)Create("MusicHolder");
    m_pmh->Initialize(EVoid());
  }

  void Start(FLOAT fDistance, INDEX iCanHit, FLOAT fDamageWounded = 0.0f)
  {
    m_penPlayer = Target(FLOAT3D(0, 0, -fDistance));
    m_pen = Enemy(FLOAT3D(0, 0, 0), TRUE, 0.0f, [&](CEnemyBase *pen) {
      Property<INDEX>(pen, TEST_ENEMY_CAN_HIT) = iCanHit;
      pen->m_fDamageWounded = fDamageWounded;
    });
    m_pen->m_fCloseDistance = 10.0f;
    m_pen->m_fAttackDistance = 50.0f;
    Tick();
    ETrigger eTrigger;
    eTrigger.penCaused = m_penPlayer;
    Send(m_pen, eTrigger);
  }
};

// With the default distances: within the close distance and in reach, the close attack; at the
// close distance, the ranged one while the target is within 50 and seen; else a look again in a
// quarter second.
TEST_F(FightTest, FireOrHit)
{
  const struct {
    FLOAT fDistance;
    INDEX iCanHit;
    const char *strAttack;   // "" none
  } aRows[] = {
      {9.9f, 1, "HIT"},
      {10.0f, 1, "FIRE"},
      {9.9f, 0, "FIRE"},
      {60.0f, 1, ""},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.fDistance);
    Start(r.fDistance, r.iCanHit);
    Ticks(40);
    const std::string strLog = Log();
    m_strLog.clear();
    EXPECT_EQ(m_pen->m_penEnemy, m_penPlayer);
    const INDEX ctHits = (INDEX)Times(strLog, "HIT").size();
    const INDEX ctFires = (INDEX)Times(strLog, "FIRE").size();
    // the attack joined the fuss
    EXPECT_TRUE(m_pmh->m_cenFightingEnemies.IsMember(m_pen));
    if (std::string(r.strAttack) == "HIT") {
      EXPECT_GE(ctHits, 1);
      EXPECT_EQ(ctFires, 0);
    } else if (std::string(r.strAttack) == "FIRE") {
      EXPECT_GE(ctFires, 1);
      EXPECT_EQ(ctHits, 0);
    } else {
      EXPECT_EQ(ctHits + ctFires, 0);
      EXPECT_TRUE(InStack(m_pen, STATE_CEnemyBase_PerformAttack));
      const FLOAT tmAhead = m_pen->m_fShootTime - Now();
      EXPECT_TRUE(tmAhead > 0.0f && tmAhead <= 0.25f + 1e-4f) << tmAhead;
    }
    m_pen->m_penWatcher->Destroy();
    m_pen->Destroy();
    m_penPlayer->Destroy();
  }
}

// A target beyond the attack distance gets no attack, and the step goes on to move: the enemy
// closes in until it may fire.
TEST_F(FightTest, ATargetBeyondReachIsApproached)
{
  Start(60.0f, 1);
  m_pen->m_fAttackRadius = 10000.0f;   // free to leave its place
  ASSERT_TRUE(TickUntil([&] { return InStack(m_pen, STATE_CEnemyBase_PerformAttack); }, 20));
  const FLOAT fStart = (m_penPlayer->GetPlacement().pl_vPosition - m_pen->GetPlacement().pl_vPosition).Length();
  Ticks(40);
  const FLOAT fAfter = (m_penPlayer->GetPlacement().pl_vPosition - m_pen->GetPlacement().pl_vPosition).Length();
  EXPECT_LT(fAfter, fStart - 1.0f);
  ASSERT_TRUE(TickUntil([&] { return !Times(Log(), "FIRE").empty(); }, 400));
}

// After a ranged attack the next decision waits (1 + r/3) times the attack fire time; a target
// that then comes within the close distance is attacked on the next step.
TEST_F(FightTest, NextDecisionAndComingClose)
{
  Start(20.0f, 1);
  ASSERT_TRUE(TickUntil([&] { return !Times(Log(), "FIRE").empty(); }, 60));
  const FLOAT tmFire = Now();
  const FLOAT tmAhead = m_pen->m_fShootTime - tmFire;
  EXPECT_TRUE(tmAhead >= 2.0f - 1e-4f && tmAhead <= 2.0f * (1.0f + 1.0f / 3.0f) + 1e-4f) << tmAhead;
  Move(m_penPlayer, FLOAT3D(0, 0, -5));
  ASSERT_TRUE(TickUntil([&] { return !Times(Log(), "HIT").empty(); }, 30));
  EXPECT_LT(Times(Log(), "HIT")[0], m_pen->m_fShootTime - tmAhead + tmAhead - 1.0f);
  EXPECT_LE(Times(Log(), "HIT")[0] - tmFire, 0.5f + 0.25f + 1e-3f);
}

// The sight sound comes with the target change when the reflex is below a tick; a longer reflex
// pauses first.
TEST_F(BehaviourTest, Reflexes)
{
  const struct {
    FLOAT tmReflex;
    FLOAT tmDelay;
  } aRows[] = {{0.0f, 0.0f}, {0.04f, 0.0f}, {0.5f, 0.5f}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.tmReflex);
    CEntity *penPlayer = Target(FLOAT3D(0, 0, -20));
    CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), TRUE);
    pen->m_tmReflexMin = r.tmReflex;
    pen->m_tmReflexMax = r.tmReflex;
    ASSERT_TRUE(TickUntil([&] { return pen->m_penEnemy != NULL; }, 40));
    const FLOAT tmSpotted = Now();
    ASSERT_TRUE(TickUntil([&] { return !Times(Log(), "SIGHT").empty(); }, 20));
    EXPECT_NEAR(Times(Log(), "SIGHT")[0], tmSpotted + r.tmDelay, 1e-3f);
    m_strLog.clear();
    pen->m_penWatcher->Destroy();
    pen->Destroy();
    penPlayer->Destroy();
  }
}

// A kill in the reflex pause by a hit that does not wound is a death all the same.
TEST_F(BehaviourTest, AKillInTheReflexPauseIsADeath)
{
  CEntity *penPlayer = Target(FLOAT3D(0, 0, -20));
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), TRUE);
  pen->m_tmReflexMin = 2.0f;
  pen->m_tmReflexMax = 2.0f;
  pen->m_fDamageWounded = 1000.0f;
  ASSERT_TRUE(TickUntil([&] { return InStack(pen, STATE_CEnemyBase_NewEnemySpotted); }, 40));
  Ticks(2);
  ASSERT_TRUE(InStack(pen, STATE_CEnemyBase_NewEnemySpotted));
  pen->m_fDamageUntilWound = 1000.0f;
  pen->en_fHealth = 5.0f;
  penPlayer->InflictDirectDamage(pen, penPlayer, DMT_BULLET, 10.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  Tick();
  EXPECT_TRUE(InStack(pen, STATE_CEnemyBase_Die));
  EXPECT_FALSE(InStack(pen, STATE_CEnemyBase_NewEnemySpotted));
  EXPECT_TRUE(Times(Log(), "WOUNDED").empty());
}

// m_fDamageWounded 20 and hits of 10 in an attack: a wound on every second hit; with 0 on every
// hit. Awake before any attack, the first damage wounds whoever gave it; asleep, damage of
// anything but a live player neither wounds nor wakes, a player's wounds and then wakes.
TEST_F(FightTest, Wounds)
{
  for (FLOAT fWounded : {20.0f, 0.0f}) {
    SCOPED_TRACE(fWounded);
    Start(20.0f, 0, fWounded);
    ASSERT_TRUE(TickUntil([&] { return InStack(m_pen, STATE_CEnemyBase_PerformAttack); }, 20));
    Log();
    m_strLog.clear();
    std::vector<INDEX> actWounds;
    for (INDEX i = 0; i < 4; i++) {
      m_penPlayer->InflictDirectDamage(m_pen, m_penPlayer, DMT_BULLET, 10.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
      Ticks(20);   // past the wound and back in the attack
      ASSERT_TRUE(InStack(m_pen, STATE_CEnemyBase_PerformAttack));
      actWounds.push_back((INDEX)Times(Log(), "WOUNDED").size());
    }
    EXPECT_EQ(actWounds, fWounded > 0.0f ? std::vector<INDEX>({0, 1, 1, 2}) : std::vector<INDEX>({1, 2, 3, 4}));
    m_pen->m_penWatcher->Destroy();
    m_pen->Destroy();
    m_penPlayer->Destroy();
    m_strLog.clear();
  }
}

TEST_F(BehaviourTest, WoundsBeforeAnAttackAndAsleep)
{
  CEntity *penProbe = Probe();
  // awake without a target: it idles, and the first damage wounds it
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), TRUE);
  pen->m_fDamageWounded = 20.0f;
  Ticks(2);
  Send(pen, EStart());
  Ticks(2);
  ASSERT_TRUE(InStack(pen, STATE_CEnemyBase_BeIdle));
  penProbe->InflictDirectDamage(pen, penProbe, DMT_BULLET, 10.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  Ticks(2);
  EXPECT_EQ(Times(Log(), "WOUNDED").size(), 1u);
  EXPECT_EQ(pen->m_penEnemy, nullptr);

  // asleep: a probe's damage is taken without a wound, and the enemy sleeps on
  CEntity *penPlayer = Target(FLOAT3D(0, 0, -2000));
  CEnemyBase *penAsleep = Enemy(FLOAT3D(100, 0, 0), TRUE);
  Ticks(2);
  ASSERT_TRUE(InStack(penAsleep, STATE_CEnemyBase_Inactive));
  m_strLog.clear();
  penProbe->InflictDirectDamage(penAsleep, penProbe, DMT_BULLET, 10.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  Ticks(2);
  EXPECT_TRUE(Times(Log(), "WOUNDED").empty());
  EXPECT_TRUE(InStack(penAsleep, STATE_CEnemyBase_Inactive));
  // a live player's damage: the wound sound, the wound, then awake and attacking it
  penPlayer->InflictDirectDamage(penAsleep, penPlayer, DMT_BULLET, 10.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  Tick();
  EXPECT_EQ(Times(Log(), "WOUND").size(), 1u);
  EXPECT_EQ(Times(Log(), "WOUNDED").size(), 1u);
  EXPECT_TRUE(InStack(penAsleep, STATE_CEnemyBase_Inactive));
  Ticks(12);
  EXPECT_TRUE(InStack(penAsleep, STATE_CEnemyBase_Active));
  EXPECT_TRUE(InStack(penAsleep, STATE_CEnemyBase_AttackEnemy));
  EXPECT_EQ(penAsleep->m_penEnemy, penPlayer);
}

// A template stops in its start-up: no watcher, and no event reaches a state.
TEST_F(BehaviourTest, TemplateNeverActs)
{
  CEntity *penPlayer = Target(FLOAT3D(0, 0, -5));
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), TRUE, 0.0f, [](CEnemyBase *pen) { pen->m_bTemplate = TRUE; });
  Ticks(5);
  EXPECT_TRUE(OfClass("Watcher").empty());
  EXPECT_EQ(((CRationalEntity *)pen)->en_stslStateStack.Count(), 0);
  ETrigger eTrigger;
  eTrigger.penCaused = penPlayer;
  Send(pen, eTrigger);
  Send(pen, EStart());
  Ticks(5);
  EXPECT_EQ(pen->m_penEnemy, nullptr);
  EXPECT_EQ(Log().find("SIGHT"), std::string::npos);
}

// Every creature names its computer message as the game names files: with "/" between the
// folders, the name a player already holding the message compares with, and a file the
// installation holds.
TEST_F(BehaviourTest, EveryCreatureNamesItsMessageOneWay)
{
  const char *astrClasses[] = {"AirElemental", "ExotechLarva", "Summoner", "Werebull", "Woman", "GruntSka",
                               "Headman", "Fish", "CannonRotating", "Elemental", "Walker", "Guffy", "Demon",
                               "Scorpman", "Gizmo", "Eyeman", "ChainsawFreak", "Boneman", "CannonStatic", "Beast",
                               "Grunt"};
  for (const char *strClass : astrClasses) {
    SCOPED_TRACE(strClass);
    CEnemyBase *pen = (CEnemyBase *)Create(strClass);
    const CTFileName &fnm = pen->GetComputerMessageName();
    const std::string strName = fnm.str_String;
    EXPECT_EQ(strName.find('\\'), std::string::npos) << strName;
    EXPECT_TRUE(FileExists(fnm)) << strName;
    pen->Destroy();
  }
}

// A saved game whose enemy is its own watcher: woken by a player, it tells itself to stop and to
// start again without end (the attack stops the watcher, the sleep starts it). The chain is cut
// in the tick it starts in, with a line naming the enemy, and the game plays on.
TEST_F(BehaviourTest, AnEnemyWatchingItselfInASavedGameIsCutAndTheGamePlaysOn)
{
  Target(FLOAT3D(0, 0, -5), -1);
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), TRUE);
  Ticks(2);
  pen->m_penWatcher = pen;
  // the world as the saved game holds it, read back
  CTMemoryStream strm;
  m_wo.Write_t(&strm);
  strm.SetPos_t(0);
  m_wo.Read_t(&strm);
  const std::vector<CEntity *> apenEnemies = Alive("Enemy Base", true);
  const std::vector<CEntity *> apenPlayers = Alive("Player");
  ASSERT_EQ(apenEnemies.size(), 1u);
  ASSERT_EQ(apenPlayers.size(), 1u);
  CEnemyBase *penRead = (CEnemyBase *)apenEnemies[0];
  ASSERT_EQ((CEntity *)penRead->m_penWatcher, penRead);
  m_strLog.clear();
  Console();
  ETrigger eTrigger;
  eTrigger.penCaused = apenPlayers[0];
  Send(penRead, eTrigger);
  const FLOAT tmStart = Now();
  Ticks(20);
  EXPECT_NEAR(Now() - tmStart, 1.0f, 1e-3f);
  const std::string strLog = Log();
  const std::string strName = "TestEnemy '" + std::string(penRead->GetName().str_String) + "'";
  EXPECT_NE(strLog.find("Events cut after a chain of 4096 sends: " + strName + " -> " + strName + "\n"),
            std::string::npos) << strLog;
}

}  // namespace

namespace {

const ULONG TEST_ENEMY_MESSAGE = (30000UL << 8) + 10;

// A death in a hall: the enemy stands on its floor.
class DeathTest : public BehaviourTest {
protected:
  void SetUp(void) override
  {
    BehaviourTest::SetUp();
    Hall(FLOATaabbox3D(FLOAT3D(-100, 0, -100), FLOAT3D(100, 20, 100)));
  }
  void Kill(CEntity *pen, CEntity *penBy, FLOAT fAmount = 500.0f)
  {
    penBy->InflictDirectDamage(pen, penBy, DMT_BULLET, fAmount, pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, 1));
  }
};

// The killer player gets the score truncated and a kill; a computer message only with word 3 and
// a message named. The death target takes the enemy's death event, then the spawner its trigger.
TEST_F(DeathTest, ScoreKillsAndTargets)
{
  const struct {
    INDEX iWord3;
    const char *strMessage;
    INDEX ctMessages;
  } aRows[] = {{1, "Data\\Messages\\Enemies\\Test.txt", 1}, {0, "Data\\Messages\\Enemies\\Test.txt", 0}, {1, "", 0}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(std::to_string(r.iWord3) + " " + r.strMessage);
    SetSessionWord(3, r.iWord3);
    CPlayer *pplr = (CPlayer *)JoinPlayer(0, "Killer");
    const INDEX iScore = pplr->m_stLevel.ps_iScore, ctKills = pplr->m_stLevel.ps_iKills;
    const INDEX ctMessages = pplr->m_acmiMessages.Count();
    CProbe *penDeath = Probe();
    CProbe *penSpawner = Probe();
    CEnemyBase *pen = Enemy(FLOAT3D(30, 0.1f, 0), TRUE, 0.0f, [&](CEnemyBase *pen) {
      Property<CTFileName>(pen, TEST_ENEMY_MESSAGE) = CTFileName(CTString(r.strMessage));
    });
    pen->m_iScore = 250.75f;
    pen->m_penDeathTarget = penDeath;
    pen->m_eetDeathType = EET_START_EVENT;
    pen->m_penSpawnerTarget = penSpawner;
    Ticks(2);
    Kill(pen, pplr);
    Tick();
    EXPECT_FALSE(pen->GetFlags() & ENF_ALIVE);
    EXPECT_TRUE(InStack(pen, STATE_CEnemyBase_Die));
    Ticks(2);
    EXPECT_EQ(pplr->m_stLevel.ps_iScore, iScore + 250);
    EXPECT_EQ(pplr->m_stLevel.ps_iKills, ctKills + 1);
    EXPECT_EQ(pplr->m_acmiMessages.Count(), ctMessages + r.ctMessages);
    ASSERT_EQ(penDeath->pr_apeeEvents.size(), 1u);
    EXPECT_EQ(penDeath->pr_apeeEvents[0]->ee_slEvent, EVENTCODE_EStart);
    EXPECT_EQ(((EStart *)penDeath->pr_apeeEvents[0])->penCaused, pplr);
    ASSERT_EQ(penSpawner->pr_apeeEvents.size(), 1u);
    EXPECT_EQ(penSpawner->pr_apeeEvents[0]->ee_slEvent, EVENTCODE_ETrigger);
    EXPECT_EQ(((ETrigger *)penSpawner->pr_apeeEvents[0])->penCaused, pen);
    EXPECT_LT(penDeath->pr_aiDeliveries[0], penSpawner->pr_aiDeliveries[0]);
    // its watcher is told to end
    Ticks(2);
    EXPECT_TRUE(OfClass("Watcher").empty());
    pen->Destroy();
    pplr->Destroy();
  }
}

// A kill by a rocket of a player credits that player: projectiles inflict as their launcher.
TEST_F(DeathTest, RocketKillCreditsItsLauncher)
{
  CPlayer *pplr = (CPlayer *)JoinPlayer(0, "Gunner");
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0.1f, -8), TRUE);
  pen->m_iScore = 100.0f;
  pen->en_fHealth = 1.0f;
  Ticks(2);
  pplr->Teleport(At(FLOAT3D(0, 0.1f, 40)), FALSE);
  CEntity *penRocket = Create("Projectile", At(FLOAT3D(0, 1.0f, -4)));
  ELaunchProjectile eLaunch;
  eLaunch.penLauncher = pplr;
  eLaunch.prtType = PT_ROCKET;
  eLaunch.fSpeed = 0.0f;
  eLaunch.fStretch = 1.0f;
  penRocket->Initialize(eLaunch);
  const INDEX iScore = pplr->m_stLevel.ps_iScore;
  ASSERT_TRUE(TickUntil([&] { return !(pen->GetFlags() & ENF_ALIVE); }, 40));
  Ticks(2);
  EXPECT_EQ(pplr->m_stLevel.ps_iScore, iScore + 100);
  EXPECT_EQ(pplr->m_stLevel.ps_iKills, 1);
}

// The corpse: its flags at once; with dust, one "Dust fall" raised 0.35 of the stretch's height and
// parented to it; a growing stain; after 2 s the fade and collision 0x420; destroyed 7 s later.
TEST_F(DeathTest, Timeline)
{
  CProbe *penProbe = Probe();
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0.5f, 0), TRUE, 0.0f,
                          [&](CEnemyBase *pen) { Property<FLOAT>(pen, TEST_ENEMY_DUST) = 0.0f; });
  pen->en_fGravityAcceleration = 30.0f;
  const CEntityPointer penKept = pen;   // readable once destroyed
  Ticks(2);
  const FLOAT tmAnimation = pen->GetCurrentAnimLength();
  pen->en_fHealth = 1.0f;
  Kill(pen, penProbe, 2.0f);   // a blow that hardly pushes
  ASSERT_TRUE(TickUntil([&] { return pen->GetCollisionFlags() == 0x3420; }, 4));
  const FLOAT tmDeath = Now();
  EXPECT_EQ(pen->GetPhysicsFlags(), 0x20000207u);
  EXPECT_TRUE(pen->GetFlags() & 0x40);
  ASSERT_TRUE(TickUntil([&] { return pen->m_bFadeOut; }, 80));
  const FLOAT tmFade = Now();
  EXPECT_NEAR(tmFade - tmDeath, tmAnimation + 2.0f, 0.15f);   // the model's death, then 2 s
  EXPECT_EQ(pen->GetCollisionFlags(), 0x420u);
  std::vector<CEntity *> apenDust, apenStains;
  for (CEntity *penEffect : OfClass("BasicEffect")) {
    const INDEX iType = Property<INDEX>(penEffect, EFFECT_TYPE);
    (iType == 53 ? apenDust : apenStains).push_back(penEffect);
    if (iType == 19) {
      apenStains.push_back(penEffect);
    }
  }
  ASSERT_EQ(apenDust.size(), 1u);
  EXPECT_EQ(apenDust[0]->GetParent(), pen);
  EXPECT_EQ(Property<FLOAT3D>(apenDust[0], EFFECT_STRETCH), FLOAT3D(2, 3, 2));
  EXPECT_NEAR(apenDust[0]->GetPlacement().pl_vPosition(2) - pen->GetPlacement().pl_vPosition(2), 0.35f * 3.0f,
              1e-3f);
  ASSERT_TRUE(TickUntil([&] { return (pen->GetFlags() & ENF_DELETED) != 0; }, 200));
  EXPECT_NEAR(Now() - tmFade, 7.0f, 0.15f);
}

// Without dust the corpse waits its death animation's length, one of no length until the next
// tick; the fade follows 2 s later. The rocket kills while things move, after the tick's timers.
TEST_F(DeathTest, DeathWaitsItsAnimation)
{
  const struct {
    const char *strModel;
    FLOAT fFrameTime;
    FLOAT tmFade;   // after the death
  } aRows[] = {{"Models\\Test\\DieAtOnce.mdl", 0.0f, 2.05f}, {"Models\\Test\\DieSlowly.mdl", 0.25f, 2.5f}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strModel);
    WriteData(r.strModel, restest::ModelBytes({{"Death", r.fFrameTime, {0, 0}}}));
    CEnemyBase *pen = Enemy(FLOAT3D(0, 0.1f, -8), TRUE);
    GiveBody(pen, r.strModel);
    pen->en_fHealth = 1.0f;
    Ticks(2);
    CEntity *penRocket = Create("Projectile", At(FLOAT3D(0, 1.0f, -4)));
    ELaunchProjectile eLaunch;
    eLaunch.penLauncher = Probe();
    eLaunch.prtType = PT_ROCKET;
    eLaunch.fSpeed = 0.0f;
    eLaunch.fStretch = 1.0f;
    penRocket->Initialize(eLaunch);
    ASSERT_TRUE(TickUntil([&] { return pen->GetCollisionFlags() == 0x3420; }, 40));
    const FLOAT tmDeath = Now();
    ASSERT_TRUE(TickUntil([&] { return pen->m_bFadeOut; }, 80));
    EXPECT_NEAR(Now() - tmDeath, r.tmFade, 1e-3f);
    pen->Destroy();
  }
}

// The route: start-up skips to the first marker's target; "Run to marker" True runs; a wait time
// stands; "Start Tactics" clears blindness; "Patrol Time" patrols until the reminder; an entity
// that is not an enemy marker ends the route quietly.
TEST_F(DeathTest, RouteOfMarkers)
{
  CEntity *apenMarkers[4];
  const FLOAT3D avAt[4] = {FLOAT3D(0, 0.1f, 0), FLOAT3D(0, 0.1f, -10), FLOAT3D(10, 0.1f, -10), FLOAT3D(10, 0.1f, 0)};
  for (INDEX i = 0; i < 4; i++) {
    apenMarkers[i] = Create("EnemyMarker", At(avAt[i]));
  }
  CProbe *penEnd = Probe(At(FLOAT3D(10, 0.1f, 10)));
  for (INDEX i = 0; i < 3; i++) {
    Property<CEntityPointer>(apenMarkers[i], MARKER_TARGET) = apenMarkers[i + 1];
  }
  Property<CEntityPointer>(apenMarkers[3], MARKER_TARGET) = penEnd;
  Property<INDEX>(apenMarkers[1], MARKER_RUN) = 0;           // True
  Property<FLOAT>(apenMarkers[1], MARKER_WAIT) = 1.0f;
  Property<INDEX>(apenMarkers[1], MARKER_BLIND) = 0;         // True
  Property<BOOL>(apenMarkers[2], MARKER_START_TACTICS) = TRUE;
  Property<FLOAT>(apenMarkers[3], MARKER_PATROL_TIME) = 3.0f;
  for (INDEX i = 0; i < 4; i++) {
    apenMarkers[i]->Initialize(EVoid());
  }
  EXPECT_EQ(Property<CTString>(apenMarkers[0], MARKER_NAME), "Enemy Marker");
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0.1f, 2), TRUE, 0.0f,
                          [&](CEnemyBase *pen) { pen->m_penMarker = apenMarkers[0]; });
  pen->SetPhysicsFlags(pen->GetPhysicsFlags() | EPF_ISMOVABLE);
  Tick();
  EXPECT_EQ(pen->m_penMarker, apenMarkers[1]);
  // no player: its watcher wakes it, and it follows the markers
  ASSERT_TRUE(TickUntil([&] { return InStack(pen, STATE_CEnemyBase_MoveThroughMarkers); }, 10));
  ASSERT_TRUE(TickUntil([&] { return InStack(pen, STATE_CEnemyBase_MoveToDestination); }, 10));
  EXPECT_EQ(pen->m_fMoveSpeed, 6.0f);   // run
  ASSERT_TRUE(TickUntil([&] { return pen->m_bBlind; }, 200));
  // the wait of a second at the marker, then a tick, then on to the next, walking
  const FLOAT tmReached = Now();
  ASSERT_TRUE(TickUntil([&] { return pen->m_penMarker == apenMarkers[2]; }, 60));
  EXPECT_NEAR(Now() - tmReached, 1.05f, 0.06f);
  ASSERT_TRUE(TickUntil([&] { return InStack(pen, STATE_CEnemyBase_MoveToDestination); }, 10));
  EXPECT_EQ(pen->m_fMoveSpeed, 2.0f);
  ASSERT_TRUE(TickUntil([&] { return !pen->m_bBlind; }, 400));
  EXPECT_EQ(pen->m_tmTacticsActivation, -1.0f);
  // patrolling around the last one until its reminder
  ASSERT_TRUE(TickUntil([&] { return InStack(pen, STATE_CEnemyBase_DoPatrolling); }, 400));
  const FLOAT tmPatrol = Now();
  EXPECT_EQ(OfClass("Reminder").size(), 1u);
  ASSERT_TRUE(TickUntil([&] { return !InStack(pen, STATE_CEnemyBase_DoPatrolling); }, 100));
  EXPECT_NEAR(Now() - tmPatrol, 3.0f, 0.15f);
  // the probe ends the route: the enemy idles, and the probe was never sent anything
  ASSERT_TRUE(TickUntil([&] { return InStack(pen, STATE_CEnemyBase_BeIdle); }, 10));
  EXPECT_EQ(pen->m_penMarker, penEnd);
  EXPECT_TRUE(penEnd->pr_apeeEvents.empty());
}

// The enemy marker's settings, as worlds store them, with their defaults.
TEST_F(BehaviourTest, EnemyMarkerSettings)
{
  using P = CEntityProperty;
  CEntity *pen = Create("EnemyMarker");
  ExpectPropertyTable(pen, {{0x01, P::EPT_FLOAT, "", 0},
                            {0x03, P::EPT_RANGE, "Marker Range", 'M'},
                            {0x0B, P::EPT_RANGE, "Patrol Area Inner", 'R'},
                            {0x0C, P::EPT_RANGE, "Patrol Area Outer", 'E'},
                            {0x0D, P::EPT_FLOAT, "Patrol Time", 'P'},
                            {0x0E, P::EPT_ENUM, "Run to marker", 'O'},
                            {0x0F, P::EPT_ENUM, "Fly", 'F'},
                            {0x10, P::EPT_ENUM, "Blind", 'B'},
                            {0x11, P::EPT_ENUM, "Deaf", 'D'},
                            {0x12, P::EPT_BOOL, "Start Tactics", 0}});
  for (ULONG ulID : {0x12E0EUL, 0x12E0FUL, 0x12E10UL, 0x12E11UL}) {
    EXPECT_EQ(Property<INDEX>(pen, ulID), 2) << std::hex << ulID;   // "Ignore"
  }
  EXPECT_EQ(Property<FLOAT>(pen, MARKER_RANGE), 0.0f);
  EXPECT_EQ(Property<BOOL>(pen, MARKER_START_TACTICS), FALSE);
  Property<CTString>(pen, MARKER_NAME) = "Gate";
  pen->Initialize(EVoid());
  EXPECT_EQ(Property<CTString>(pen, MARKER_NAME), "Gate");
}

// A destination that cannot be reached is given up after 45 s.
TEST_F(BehaviourTest, MoveToDestinationGivesUp)
{
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), FALSE);
  pen->m_vDesiredPosition = FLOAT3D(0, 0, -100);
  pen->m_fMoveSpeed = 2.0f;
  pen->m_aRotateSpeed = 90.0f;
  pen->SetPhysicsFlags(0);
  CRationalEntity *penRational = pen;
  penRational->Call(0, STATE_CEnemyBase_MoveToDestination, FALSE, EVoid());
  const INDEX ctStack = penRational->en_stslStateStack.Count();
  ASSERT_TRUE(TickUntil([&] { return penRational->en_stslStateStack.Count() < ctStack; }, 1000));
  EXPECT_NEAR(Now(), 45.25f, 0.3f);
}

// The charge's blow: a touch within 60 degrees of the front takes the close-range damage once and
// the kick; one outside is not handled.
TEST_F(BehaviourTest, ChargeHitsOnceInFront)
{
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), FALSE);
  pen->m_fChargeHitDamage = 30.0f;
  pen->m_fChargeHitSpeed = 10.0f;
  pen->m_fChargeHitAngle = 0.0f;
  const struct {
    FLOAT aAt;
    bool bHit;
  } aRows[] = {{0.0f, true}, {59.0f, true}, {-59.0f, true}, {61.0f, false}, {180.0f, false}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.aAt);
    FLOAT3D vDirection;
    pen->GetHeadingDirection(r.aAt, vDirection);
    CEntity *penVictim = Target(vDirection * 2.0f, -1);
    CLiveEntity *penLive = (CLiveEntity *)penVictim;
    penLive->en_fHealth = 100.0f;
    CRationalEntity *penRational = pen;
    const INDEX ctStack = penRational->en_stslStateStack.Count();
    penRational->Call(0, STATE_CEnemyBase_ChargeHitEnemy, FALSE, EVoid());
    ETouch eTouch;
    eTouch.penOther = penVictim;
    eTouch.plCollision = FLOATplane3D(FLOAT3D(0, 0, 1), 0.0f);
    const INDEX ctCharging = penRational->en_stslStateStack.Count();
    pen->HandleEvent(eTouch);
    pen->HandleEvent(eTouch);
    EXPECT_EQ(penLive->en_fHealth < 100.0f, r.bHit);
    if (r.bHit) {
      EXPECT_EQ(penLive->en_fHealth, 100.0f - 30.0f * DamageStrength(EIBT_FLESH, DMT_CLOSERANGE));
    }
    EXPECT_EQ(penRational->en_stslStateStack.Count(), ctCharging);
    // the blow or the end of the animation's time ends the charge
    EXPECT_TRUE(TickUntil([&] { return penRational->en_stslStateStack.Count() == ctStack; }, 60));
    penVictim->Destroy();
  }
}

// A touch in the attack while a tactic runs is taken, and a brush met against the enemy's way
// ends the tactic; without a tactic the touch goes on.
TEST_F(BehaviourTest, TouchWhileATacticRuns)
{
  CEntity *penBrush = Hall(FLOATaabbox3D(FLOAT3D(-100, 0, -100), FLOAT3D(100, 20, 100)));
  CEntity *penModel = Probe();
  GiveBody(penModel, BODY_MODEL);
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0.1f, 0), FALSE);   // going ahead, along -z
  const struct {
    const char *strCase;
    BOOL bTactic;
    CEntity *penOther;
    FLOAT3D vNormal;
    BOOL bTaken, bTacticAfter;
  } aRows[] = {
      {"a wall against its way", TRUE, penBrush, FLOAT3D(0, 0, 1), TRUE, FALSE},
      {"the floor", TRUE, penBrush, FLOAT3D(0, 1, 0), TRUE, TRUE},
      {"a model", TRUE, penModel, FLOAT3D(0, 0, 1), TRUE, TRUE},
      {"a wall, no tactic", FALSE, penBrush, FLOAT3D(0, 0, 1), FALSE, FALSE},
      // a touch a script sends by its name, its fields at their defaults, names no other
      {"nothing", TRUE, NULL, FLOAT3D(0, 0, 1), TRUE, TRUE},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    pen->m_bTacticActive = r.bTactic;
    ETouch eTouch;
    eTouch.penOther = r.penOther;
    eTouch.plCollision = FLOATplane3D(r.vNormal, 0.0f);
    BOOL bPathFound = TRUE;
    EXPECT_EQ(pen->AttackTouch(eTouch, bPathFound), r.bTaken);
    EXPECT_FALSE(bPathFound);
    EXPECT_EQ(pen->m_bTacticActive, r.bTacticAfter);
  }
}

}  // namespace
