// What enemies sense and whom they take: distances and view cones, sight rays through walls,
// glass and bodies, the target rules, the alarms they raise, the fuss they join; and the
// watcher, which wakes its enemy and reports the players it sees or senses on a timer.

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Templates/StaticStackArray.cpp>
#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/Level/MusicHolder.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace sensestests {

using namespace felmortest;

namespace {

ULONG EB(INDEX n) { return (310UL << 8) + n; }
ULONG WT(INDEX n) { return (700UL << 8) + n; }
const ULONG TEST_ENEMY_CRUSH_HEALTH = (30000UL << 8) + 1;
const ULONG TEST_ENEMY_WATCH_LOG = (30000UL << 8) + 5;
const ULONG PLAYER_INVISIBLE = 0x1000;
const char *const BODY_MODEL = "Models\\Editor\\Axis.mdl";

// the enemy's values the watcher reads
const ULONG SENSE_RANGE = EB(0x11), VIEW_ANGLE = EB(0x1C), CLOSE_DISTANCE = EB(0x15), STOP_DISTANCE = EB(0x18),
            IGNORE_RANGE = EB(0x19), BLIND = EB(0x5B), ACTIVITY_RANGE = EB(0x5F);

CPlacement3D At(const FLOAT3D &v, FLOAT fHeading = 0.0f) { return CPlacement3D(v, ANGLE3D(fHeading, 0, 0)); }

// One line of the test enemy's log.
struct WatchLine {
  std::string strEvent;
  INDEX iSlot;
  double tm;
};

class SensesTest : public GameTest {
protected:
  std::vector<WatchLine> m_awl;   // the watch log so far

  void SetUp(void) override
  {
    GameTest::SetUp();
    m_ctTicks = 0;
    m_awl.clear();
    LayOutGameData();   // the player class precaches its sounds and models when it loads
    WriteEditorModel(BODY_MODEL);
    SetSessionWord(6, 0);
    SetSessionFloat(23, 1.0f);
  }

  void Dress(CEntity *pen) { GiveBody(pen, BODY_MODEL); }
  // The test enemy facing -z (heading 0), started; with bWatch it only makes its watcher and
  // logs what it sends.
  CEnemyBase *Enemy(const FLOAT3D &v = FLOAT3D(0, 0, 0), BOOL bWatch = FALSE, FLOAT fHeading = 0.0f)
  {
    CEnemyBase *pen = (CEnemyBase *)Create("Test\\TestEnemy", At(v, fHeading));
    pen->en_vGravityDir = FLOAT3D(0, -1, 0);
    Property<BOOL>(pen, TEST_ENEMY_WATCH_LOG) = bWatch;
    pen->Initialize(EVoid());
    Dress(pen);
    return pen;
  }
  // A living player, in that slot unless it is -1.
  CEntity *Player(INDEX iSlot, const FLOAT3D &v)
  {
    return StandingPlayer(v, BODY_MODEL, iSlot);
  }
  void Move(CEntity *pen, const FLOAT3D &v)
  {
    pen->SetPlacement(At(v));
    pen->FindSectorsAroundEntity();
  }
  // Two rooms side by side, x < 0 and x > 0, the wall between them at x = 0 with a glass window
  // at -2 < z < 2, from below the floor level (y = 0) of the bodies up to y = 4.
  void Rooms(void)
  {
    CEntity *penBase = Create("WorldBase");
    Property<BOOL>(penBase, 0x6402) = TRUE;   // "Zoning"
    penBase->Initialize(EVoid());
    CBrushMip *pbm = penBase->en_pbrBrush->GetFirstMip();
    CStaticStackArray<FLOATaabbox3D> aboxWindow;
    aboxWindow.Push() = FLOATaabbox3D(FLOAT3D(0, -2, -2), FLOAT3D(0, 4, 2));
    const FLOATaabbox3D aboxRooms[2] = {FLOATaabbox3D(FLOAT3D(-60, -4, -30), FLOAT3D(0, 8, 30)),
                                        FLOATaabbox3D(FLOAT3D(0, -4, -30), FLOAT3D(60, 8, 30))};
    for (const FLOATaabbox3D &box : aboxRooms) {
      CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
      bsc.bsc_pbmBrushMip = pbm;
      MakeRoomSector(bsc, box, aboxWindow);
      for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
        CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i];
        if (bpo.bpo_ulFlags & BPOF_PORTAL) {
          bpo.bpo_ulFlags |= BPOF_TRANSLUCENT;
        }
      }
      bsc.UpdateSector();
    }
    penBase->en_pbrBrush->CalculateBoundingBoxes();
    m_wo.wo_baBrushes->LinkPortalsAndSectors();
  }

  // Ticks for that long, the log read after each.
  void RunFor(FLOAT tm)
  {
    const INDEX ct = (INDEX)floor(tm / CTimer::TickQuantum + 0.5f);
    for (INDEX i = 0; i < ct; i++) {
      Tick();
      std::istringstream ss(Console());
      std::string strLine;
      while (std::getline(ss, strLine)) {
        char achEvent[16];
        INDEX iSlot;
        double tm;
        if (sscanf(strLine.c_str(), "WATCH %15s %d t=%lf", achEvent, &iSlot, &tm) == 3) {
          m_awl.push_back({achEvent, iSlot, tm});
        }
      }
    }
  }
  std::vector<WatchLine> Lines(const std::string &strEvent)
  {
    std::vector<WatchLine> awl;
    for (const WatchLine &wl : m_awl) {
      if (wl.strEvent == strEvent) {
        awl.push_back(wl);
      }
    }
    return awl;
  }
  INDEX Count(const std::string &strEvent) { return (INDEX)Lines(strEvent).size(); }
  // The times between successive reports of that event.
  std::vector<double> Intervals(const std::string &strEvent)
  {
    std::vector<WatchLine> awl = Lines(strEvent);
    std::vector<double> atm;
    for (size_t i = 1; i < awl.size(); i++) {
      atm.push_back(awl[i].tm - awl[i - 1].tm);
    }
    return atm;
  }
  CWatcher *Watcher(CEnemyBase *pen) { return (CWatcher *)&*pen->m_penWatcher; }
};

/*---------------------------------------------------------------------- geometry and sight */

// Distances and cones measure from the enemy's position along its forward axis; in the plane
// the part along gravity goes, and what has no direction there counts as straight ahead.
TEST_F(SensesTest, DistancesAndViewCones)
{
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0));
  CEntity *penPlayer = Player(-1, FLOAT3D(3, 4, 0));
  EXPECT_FLOAT_EQ(pen->CalcDist(penPlayer), 5.0f);
  EXPECT_FLOAT_EQ(pen->CalcPlaneDist(penPlayer), 3.0f);
  EXPECT_EQ(pen->CalcPlaneDelta(penPlayer), FLOAT3D(3, 0, 0));
  EXPECT_NEAR(pen->GetFrustumAngle(FLOAT3D(0, 0, -2)), 1.0f, 1e-6f);
  EXPECT_NEAR(pen->GetFrustumAngle(FLOAT3D(1, 0, -1)), 0.70710678f, 1e-6f);
  EXPECT_NEAR(pen->GetPlaneFrustumAngle(FLOAT3D(0, 5, -1)), 1.0f, 1e-6f);
  // along gravity: (0, 0, -1) against the forward axis, ahead of this enemy, across one turned
  EXPECT_NEAR(pen->GetPlaneFrustumAngle(FLOAT3D(0, -5, 0)), 1.0f, 1e-6f);
  CEnemyBase *penTurned = Enemy(FLOAT3D(0, 0, 0), FALSE, 90.0f);
  EXPECT_NEAR(penTurned->GetPlaneFrustumAngle(FLOAT3D(0, -5, 0)), 0.0f, 1e-6f);
  EXPECT_NEAR(penTurned->GetPlaneFrustumAngle(FLOAT3D(0, 1e-7f, -1e-7f)), 0.0f, 1e-6f);

  // a cone of 90 degrees (cosine 0.7071) takes what is ahead, not what is beside
  CEntity *penAhead = Player(-1, FLOAT3D(1, 0, -10));
  CEntity *penBeside = Player(-1, FLOAT3D(10, 0, -1));
  EXPECT_TRUE(pen->IsInFrustum(penAhead, 0.7071f));
  EXPECT_FALSE(pen->IsInFrustum(penBeside, 0.7071f));
  EXPECT_TRUE(pen->IsInPlaneFrustum(Player(-1, FLOAT3D(0, 30, -1)), 0.7071f));
  EXPECT_FALSE(pen->IsInFrustum(Player(-1, FLOAT3D(0, 30, -1)), 0.7071f));

  // nothing is out of reach
  EXPECT_EQ(pen->CalcDist(NULL), 3e38f);
  EXPECT_FALSE(pen->IsInFrustum(NULL, -1.0f));
  EXPECT_FALSE(pen->IsInPlaneFrustum(NULL, -1.0f));
  EXPECT_FALSE(pen->IsVisible(NULL));
  EXPECT_FALSE(pen->SeeEntity(NULL, -1.0f));
  EXPECT_FALSE(pen->CanAttackEnemy(NULL, -1.0f));
  EXPECT_EQ(pen->PlayerDestinationPos(), FLOAT3D(0, 0, 0));
}

// A wall stops every sight ray, the glass window none; of bodies only the living stop the rays
// that test models.
TEST_F(SensesTest, SightThroughGlassNotWallsNorCorpses)
{
  Rooms();
  CEnemyBase *pen = Enemy(FLOAT3D(-10, 0, 0), FALSE, -90.0f);   // facing +x, the wall
  ASSERT_NEAR(pen->GetFrustumAngle(FLOAT3D(1, 0, 0)), 1.0f, 1e-5f);
  CEntity *penBehindGlass = Player(-1, FLOAT3D(10, 0, 0));
  CEntity *penBehindWall = Player(-1, FLOAT3D(2, 0, 16));
  const FLOAT fCos = -1.0f;
  const struct {
    CEntity *pen;
    BOOL bSeen;
  } aCases[] = {{penBehindGlass, TRUE}, {penBehindWall, FALSE}};
  for (const auto &c : aCases) {
    EXPECT_EQ(pen->IsVisible(c.pen), c.bSeen);
    EXPECT_EQ(pen->IsVisibleCheckAll(c.pen), c.bSeen);
    EXPECT_EQ(pen->SeeEntity(c.pen, fCos), c.bSeen);
    EXPECT_EQ(pen->SeeEntityInPlane(c.pen, fCos), c.bSeen);
    EXPECT_EQ(pen->CanAttackEnemy(c.pen, fCos), c.bSeen);
    EXPECT_EQ(pen->CanHitEnemy(c.pen, fCos), c.bSeen);
  }

  // a body between them, in the room of the enemy
  CEntity *penTarget = Player(-1, FLOAT3D(-40, 0, 0));
  CEnemyBase *penBetween = Enemy(FLOAT3D(-25, 0, 0));
  EXPECT_FALSE(pen->CanAttackEnemy(penTarget, fCos));
  EXPECT_FALSE(pen->CanHitEnemy(penTarget, fCos));
  EXPECT_TRUE(pen->IsVisible(penTarget));   // brush rays pass every model
  penBetween->SetFlags(penBetween->GetFlags() | ENF_TRANSPARENTTORAYS);   // as the dead carry it
  EXPECT_TRUE(pen->CanAttackEnemy(penTarget, fCos));
  EXPECT_TRUE(pen->CanHitEnemy(penTarget, fCos));
  // facing away: the cone fails in space and in the plane
  EXPECT_FALSE(pen->CanAttackEnemy(penTarget, 0.0f));
  EXPECT_FALSE(pen->CanHitEnemy(penTarget, 0.0f));
}

// Path finding takes a marker when a brush ray from the enemy's eye reaches it: with its feet
// below the window's sill and its eye above it, the enemy takes a marker it sees through the
// glass; one behind the wall sends it where the target is, and the marker it followed before is
// no longer its current one.
TEST_F(SensesTest, PathMarkerSeenFromTheEye)
{
  Rooms();
  CEnemyBase *pen = Enemy(FLOAT3D(-10, -3.5f, 0), FALSE, -90.0f);
  CEntity *penTarget = Player(-1, FLOAT3D(20, -3.5f, 0));
  CEntity *penBefore = Create("NavigationMarker", At(FLOAT3D(-20, -3.5f, 0)));
  penBefore->Initialize(EVoid());
  const struct {
    const char *strCase;
    FLOAT fY;   // of the marker beyond the wall
    BOOL bTaken;
  } aRows[] = {
      {"through the glass", -1.0f, TRUE},
      {"behind the wall", -3.5f, FALSE},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CEntity *penMarker = Create("NavigationMarker", At(FLOAT3D(10, r.fY, 0)));
    penMarker->Initialize(EVoid());
    pen->m_penEnemy = penTarget;
    pen->m_dtDestination = DT_PATHSEEN;
    pen->m_penPathMarker = penBefore;
    pen->TakePathMarker(penMarker, penMarker->GetPlacement().pl_vPosition);
    if (r.bTaken) {
      EXPECT_EQ((CEntity *)pen->m_penPathMarker, penMarker);
      EXPECT_EQ(pen->m_vDesiredPosition, FLOAT3D(10, r.fY, 0));
      EXPECT_EQ(pen->m_dtDestination, DT_PATHSEEN);
    } else {
      EXPECT_EQ((CEntity *)pen->m_penPathMarker, nullptr);
      EXPECT_EQ(pen->m_dtDestination, DT_ENEMYSPOTTED);
      EXPECT_EQ(pen->m_vPlayerSpotted, FLOAT3D(20, -3.5f, 0));
      pen->m_dtDestination = DT_ENEMYCURRENT;
      EXPECT_FALSE(pen->CheckFallForPathFinding(EWouldFall()));
    }
  }
}

/*----------------------------------------------------------------------------------- targets */

// Which target a call takes over which, and what each accepted call resets.
TEST_F(SensesTest, TargetRules)
{
  CEnemyBase *pen = Enemy();
  CEntity *penA = Player(-1, FLOAT3D(0, 0, -10));
  CEntity *penB = Player(-1, FLOAT3D(0, 0, -20));
  CEntity *penDead = Player(-1, FLOAT3D(0, 0, -30));
  penDead->SetFlags(penDead->GetFlags() & ~ENF_ALIVE);
  CProbe *penProbe = Probe();
  enum Call { SOFT, HARD, FORCE };
  const struct {
    INDEX ttBefore;
    Call call;
    CEntity *penTarget;
    BOOL bResult;
    INDEX ttAfter;
  } aCases[] = {
    {TT_NONE, SOFT, penA, TRUE, TT_SOFT},       {TT_SOFT, SOFT, penB, FALSE, TT_SOFT},
    {TT_HARD, SOFT, penB, FALSE, TT_HARD},      {TT_NONE, SOFT, NULL, FALSE, TT_NONE},
    {TT_NONE, SOFT, penProbe, FALSE, TT_NONE},  {TT_NONE, SOFT, penDead, FALSE, TT_NONE},
    {TT_NONE, HARD, penA, TRUE, TT_HARD},       {TT_SOFT, HARD, penB, TRUE, TT_HARD},
    {TT_HARD, HARD, penB, FALSE, TT_HARD},      {TT_SOFT, HARD, penDead, FALSE, TT_SOFT},
    {TT_HARD, FORCE, penB, TRUE, TT_HARD},      {TT_HARD, FORCE, penProbe, FALSE, TT_HARD},
    {TT_SOFT, HARD, penA, FALSE, TT_HARD},      // the same player again: hard now, no change
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(testing::Message() << c.ttBefore << " call " << c.call);
    pen->m_ttTarget = (TargetType)c.ttBefore;
    pen->m_penEnemy = c.ttBefore == TT_NONE ? NULL : penA;
    pen->m_dtDestination = DT_PATHSEEN;
    const BOOL bResult = c.call == SOFT   ? pen->SetTargetSoft(c.penTarget)
                         : c.call == HARD ? pen->SetTargetHard(c.penTarget)
                                          : pen->SetTargetHardForce(c.penTarget);
    EXPECT_EQ(bResult, c.bResult);
    EXPECT_EQ(pen->m_ttTarget, c.ttAfter);
    const BOOL bTaken = c.ttAfter != c.ttBefore || bResult;
    EXPECT_EQ((CEntity *)pen->m_penEnemy, bTaken ? c.penTarget : (c.ttBefore == TT_NONE ? NULL : penA));
    EXPECT_EQ(pen->m_dtDestination, bTaken ? DT_ENEMYCURRENT : DT_PATHSEEN);
  }
  pen->m_dtDestination = DT_PATHSEEN;
  pen->SetTargetNone();
  EXPECT_EQ(pen->m_ttTarget, TT_NONE);
  EXPECT_EQ((CEntity *)pen->m_penEnemy, nullptr);
  EXPECT_EQ(pen->m_dtDestination, DT_ENEMYCURRENT);
}

// The attack ends without a living target, or once the give-up time passed since the last fight.
TEST_F(SensesTest, ShouldCeaseAttack)
{
  CEnemyBase *pen = Enemy();
  EXPECT_TRUE(pen->ShouldCeaseAttack());
  CEntity *penPlayer = Player(-1, FLOAT3D(0, 0, -10));
  pen->SetTargetHard(penPlayer);
  Ticks(20);   // now 1.0
  pen->m_tmLastFussTime = 0.5f;
  pen->m_tmGiveUp = 0.6f;
  EXPECT_FALSE(pen->ShouldCeaseAttack());
  pen->m_tmGiveUp = 0.4f;
  EXPECT_TRUE(pen->ShouldCeaseAttack());
  pen->m_tmGiveUp = 5.0f;
  penPlayer->SetFlags(penPlayer->GetFlags() & ~ENF_ALIVE);
  EXPECT_TRUE(pen->ShouldCeaseAttack());
}

// A breakable prop weaker than the crush health breaks: the enemy deals it that much.
TEST_F(SensesTest, IfTargetCrushed)
{
  CEnemyBase *pen = Enemy();
  Property<FLOAT>(pen, TEST_ENEMY_CRUSH_HEALTH) = 10.0f;
  CLiveEntity *penProp = (CLiveEntity *)Create("ModelHolder2", At(FLOAT3D(0, 0, -2)));
  const struct {
    FLOAT fHealth;
    BOOL bCrushed;
  } aCases[] = {{5.0f, TRUE}, {10.0f, FALSE}, {20.0f, FALSE}};
  for (const auto &c : aCases) {
    penProp->en_fHealth = c.fHealth;
    EXPECT_EQ(pen->IfTargetCrushed(penProp, FLOAT3D(0, 0, -1)), c.bCrushed) << c.fHealth;
  }
  EXPECT_FALSE(pen->IfTargetCrushed(Probe(), FLOAT3D(0, 0, -1)));
  EXPECT_FALSE(pen->IfTargetCrushed(NULL, FLOAT3D(0, 0, -1)));
}

/*------------------------------------------------------------------------------------ alarms */

// Seeing the target alarms a box of half-size 50, a wound one of 25, save for close blows and
// saws; no target, no alarm.
TEST_F(SensesTest, AlarmsReachTheirBoxes)
{
  GameTest::Hall(FLOATaabbox3D(FLOAT3D(-100, -10, -100), FLOAT3D(100, 20, 100)));
  CEnemyBase *pen = Enemy();
  CEntity *penPlayer = Player(-1, FLOAT3D(0, 0, -10));
  const FLOAT afDistances[] = {23, 27, 48, 52};
  std::vector<CProbe *> apenProbes;
  for (FLOAT f : afDistances) {
    apenProbes.push_back(Probe(At(FLOAT3D(f, 0, 0))));
    Dress(apenProbes.back());
  }
  // which probes hear: 23, 27, 48, 52
  auto Heard = [&](INDEX stType) {
    Tick();
    std::vector<bool> abHeard;
    for (CProbe *penProbe : apenProbes) {
      const ESound *pes = penProbe->Last<ESound>(EVENTCODE_ESound);
      abHeard.push_back(pes != nullptr && pes->stType == stType && (CEntity *)pes->penTarget == penPlayer);
      EXPECT_LE(penProbe->Count(EVENTCODE_ESound), 1);
      penProbe->Forget();
    }
    return abHeard;
  };
  EDamage eDamage;
  eDamage.dmtType = DMT_BULLET;
  pen->SeeNotify();
  pen->WoundedNotify(eDamage);
  EXPECT_EQ(Heard(ST_ENEMY_SPOTTED), std::vector<bool>({false, false, false, false}));

  pen->SetTargetSoft(penPlayer);
  pen->SeeNotify();
  EXPECT_EQ(Heard(ST_ENEMY_SPOTTED), std::vector<bool>({true, true, true, false}));
  pen->WoundedNotify(eDamage);
  EXPECT_EQ(Heard(ST_ENEMY_WOUNDED), std::vector<bool>({true, false, false, false}));
  for (DamageType dmt : {DMT_CLOSERANGE, DMT_CHAINSAW}) {
    eDamage.dmtType = dmt;
    pen->WoundedNotify(eDamage);
    EXPECT_EQ(Heard(ST_ENEMY_WOUNDED), std::vector<bool>({false, false, false, false})) << dmt;
  }
}

/*-------------------------------------------------------------------------------------- fuss */

// Two bosses join the fuss, the second becomes the level's boss; the first leaving finds
// another named and drops it with a warning.
TEST_F(SensesTest, FussAndBosses)
{
  CEnemyBase *penA = Enemy();
  CEnemyBase *penB = Enemy();
  Ticks(10);
  // no music holder: only the time
  penA->AddToFuss();
  EXPECT_FLOAT_EQ(penA->m_tmLastFussTime, _pTimer->CurrentTick());
  EXPECT_EQ((CEntity *)penA->m_penMainMusicHolder, nullptr);

  CMusicHolder *pmh = (CMusicHolder *)Create("MusicHolder");
  pmh->Initialize(EVoid());
  penA->m_bBoss = TRUE;
  penB->m_bBoss = TRUE;
  Ticks(10);
  penA->AddToFuss();
  EXPECT_EQ((CEntity *)pmh->m_penLevelBoss, penA);
  penB->AddToFuss();
  penB->AddToFuss();   // once in the list
  EXPECT_EQ((CEntity *)penB->m_penMainMusicHolder, pmh);
  EXPECT_EQ((CEntity *)pmh->m_penLevelBoss, penB);
  EXPECT_EQ(pmh->m_cenFightingEnemies.Count(), 2);
  EXPECT_FLOAT_EQ(penB->m_tmLastFussTime, _pTimer->CurrentTick());
  Console();

  penA->RemoveFromFuss();
  EXPECT_NE(Console().find("More than one boss active!\n"), std::string::npos);
  EXPECT_EQ((CEntity *)pmh->m_penLevelBoss, nullptr);
  EXPECT_EQ((CEntity *)penA->m_penMainMusicHolder, nullptr);
  EXPECT_EQ(pmh->m_cenFightingEnemies.Count(), 1);
  // the boss named leaves quietly, and stays named
  penB->AddToFuss();
  penB->RemoveFromFuss();
  EXPECT_EQ(Console().find("More than one boss"), std::string::npos);
  EXPECT_EQ((CEntity *)pmh->m_penLevelBoss, penB);
  EXPECT_EQ(pmh->m_cenFightingEnemies.Count(), 0);
  penB->RemoveFromFuss();   // not in the fuss: nothing

  // a prediction copy only keeps the time
  CEnemyBase *penC = Enemy();
  penC->SetFlags(penC->GetFlags() | ENF_PREDICTOR);
  Tick();
  penC->AddToFuss();
  EXPECT_FLOAT_EQ(penC->m_tmLastFussTime, _pTimer->CurrentTick());
  EXPECT_EQ((CEntity *)penC->m_penMainMusicHolder, nullptr);
  EXPECT_EQ(pmh->m_cenFightingEnemies.Count(), 0);
  penC->SetFlags(penC->GetFlags() & ~ENF_PREDICTOR);
}

/*----------------------------------------------------------------------------------- watcher */

TEST_F(SensesTest, WatcherClassRecordAndEvents)
{
  EXPECT_EQ(STATE_CWatcher_Main, 1);
  EXPECT_EQ(STATE_CWatcher_Active, 0x2bc0002);
  EXPECT_EQ(STATE_CWatcher_Inactive, 0x2bc0007);
  EXPECT_EQ(STATE_CWatcher_Dummy, 0x2bc000a);
  EXPECT_EQ(EVENTCODE_EWatcherInit, 0x2bc0000);
  EXPECT_EQ(EVENTCODE_EWatch, 0x2bc0001);
  CEntity *pen = Create("Watcher");
  CDLLEntityClass &dec = *pen->GetClass()->ecl_pdecDLLClass;
  EXPECT_EQ(dec.dec_iID, 700);
  EXPECT_STREQ(dec.dec_strName, "Watcher");
  EXPECT_STREQ(dec.dec_strThumbnail, "");
  EXPECT_EQ(dec.dec_pdecBase, &CRationalEntity_DLLClass);
  EXPECT_EQ(dec.dec_ctComponents, 0);
  EXPECT_EQ(dec.dec_ctHandlers, 14);
  using P = CEntityProperty;
  ExpectPropertyTable(pen, {{0x01, P::EPT_ENTITYPTR, "", 0}, {0x02, P::EPT_FLOAT, "", 0},
                            {0x14, P::EPT_FLOAT, "", 0}, {0x15, P::EPT_INDEX, "", 0},
                            {0xFF, P::EPT_ENTITYPTR, "", 0}});
  EXPECT_EQ(Property<FLOAT>(pen, WT(2)), 5.0f);
  EXPECT_EQ(Property<FLOAT>(pen, WT(0x14)), 3e38f);
  EXPECT_EQ(Property<INDEX>(pen, WT(0x15)), 0);

  // events hold their entity, copies too
  CProbe *penSeen = Probe();
  const INDEX ctBefore = penSeen->en_ctReferences;
  {
    EWatch eWatch;
    eWatch.penSeen = penSeen;
    EXPECT_EQ(penSeen->en_ctReferences, ctBefore + 1);
    CEntityEvent *peeCopy = eWatch.MakeCopy();
    EXPECT_EQ(peeCopy->ee_slEvent, EVENTCODE_EWatch);
    EXPECT_EQ((CEntity *)((EWatch *)peeCopy)->penSeen, penSeen);
    EXPECT_EQ(penSeen->en_ctReferences, ctBefore + 2);
    delete peeCopy;
    EXPECT_EQ(penSeen->en_ctReferences, ctBefore + 1);
    EWatcherInit eInit;
    eInit.penOwner = penSeen;
    EXPECT_EQ(penSeen->en_ctReferences, ctBefore + 2);
  }
  EXPECT_EQ(penSeen->en_ctReferences, ctBefore);
}

// The delay grows from a tick or two at the close distance to 5 s at the ignore range, in whole
// ticks: the times between the reports of one seen player.
TEST_F(SensesTest, WatcherDelayFollowsTheClosestPlayer)
{
  const struct {
    FLOAT fClose, fStop, fDistance;
    double tmDelay;
  } aCases[] = {
    {10, 0, 100, 2.55},   // floor((100 x 4.9 / 200 + 0.1) / 0.05) x 0.05
    {10, 0, 200, 5.0},
    {10, 10, 8, 0.1},
    {10, 0, 300, 7.45},   // no upper clamp
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.fDistance);
    SetUp();
    CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), TRUE);
    Property<FLOAT>(pen, CLOSE_DISTANCE) = c.fClose;
    Property<FLOAT>(pen, STOP_DISTANCE) = c.fStop;
    Property<FLOAT>(pen, ACTIVITY_RANGE) = 1000.0f;   // a wake-up at the first check only
    Property<FLOAT>(pen, SENSE_RANGE) = 1000.0f;      // sensed at every check, never seen
    Property<BOOL>(pen, BLIND) = TRUE;
    Player(0, FLOAT3D(0, 0, -c.fDistance));
    RunFor((FLOAT)(c.tmDelay * 3 + 0.1));
    // sensed at every check, woken at the first
    EXPECT_EQ(Count("EStart"), 1);
    const std::vector<double> atm = Intervals("EWatch");
    ASSERT_EQ(atm.size(), 3u);
    for (double tm : atm) {
      EXPECT_NEAR(tm, c.tmDelay, 1e-3);
    }
    EXPECT_EQ(Lines("EWatch")[0].tm, Lines("EStart")[0].tm);
    TearDown();
  }
}

// The waking range is the larger of the activity range and 1.5 x the ignore range: crossing it
// wakes the enemy or puts it to sleep, once; a player dying leaves distance 10, in range.
TEST_F(SensesTest, WatcherWakesAndPutsToSleep)
{
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), TRUE);
  CWatcher *penWatcher = Watcher(pen);
  CEntity *penPlayer = Player(0, FLOAT3D(0, 0, -350));
  RunFor(1.0f);
  EXPECT_TRUE(m_awl.empty());
  EXPECT_FLOAT_EQ(penWatcher->m_fClosestPlayer, 350.0f);
  Move(penPlayer, FLOAT3D(0, 0, -290));
  Send(penWatcher, EStart());   // at once, as the enemy asks
  RunFor(20.0f);
  EXPECT_EQ(Count("EStart"), 1);
  EXPECT_EQ(Count("EStop"), 0);
  Move(penPlayer, FLOAT3D(0, 0, -310));
  RunFor(20.0f);
  EXPECT_EQ(Count("EStart"), 1);
  EXPECT_EQ(Count("EStop"), 1);
  EXPECT_EQ(Count("EWatch"), 0);   // beyond the ignore range nothing is looked at

  // the last player dies: no one, at distance 10, wakes the enemy
  penPlayer->SetFlags(penPlayer->GetFlags() & ~ENF_ALIVE);
  RunFor(10.0f);
  EXPECT_EQ(Count("EStart"), 2);
  EXPECT_FLOAT_EQ(penWatcher->m_fClosestPlayer, 10.0f);
  EXPECT_EQ(Count("EWatch"), 0);
}

// The sense range reports the closest player at every check, seen or not; the sight checks walk
// round the occupied slots; invisible players do not count; a blind enemy is only woken and
// sensed for.
TEST_F(SensesTest, WatcherReports)
{
  Rooms();
  {
    CEnemyBase *pen = Enemy(FLOAT3D(-10, 0, 0), TRUE);
    Player(0, FLOAT3D(2, 0, 16));   // 20 away, behind the wall
    RunFor(3.0f);
    EXPECT_EQ(Count("EWatch"), 0);
    EXPECT_EQ(Count("EStart"), 1);
    Property<FLOAT>(pen, SENSE_RANGE) = 30.0f;
    m_awl.clear();
    RunFor(3.0f);
    const FLOAT tmDelay = Watcher(pen)->m_tmDelay;
    EXPECT_GE(Count("EWatch"), (INDEX)(3.0f / tmDelay) - 1);
    for (double tm : Intervals("EWatch")) {
      EXPECT_NEAR(tm, tmDelay, 1e-3);
    }
  }
  SetUp();
  {
    CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), TRUE);
    Player(0, FLOAT3D(0, 0, -20));
    Player(3, FLOAT3D(20, 0, 0));
    m_awl.clear();
    RunFor(5.0f);
    // one sight check each time, none spent on the empty slots between
    const std::vector<WatchLine> awl = Lines("EWatch");
    ASSERT_GE(awl.size(), 4u);
    for (size_t i = 1; i < awl.size(); i++) {
      EXPECT_NE(awl[i].iSlot, awl[i - 1].iSlot);
      EXPECT_NEAR(awl[i].tm - awl[i - 1].tm, Watcher(pen)->m_tmDelay, 1e-3);
    }

    // blind: woken and sensed, never seen
    Property<BOOL>(pen, BLIND) = TRUE;
    m_awl.clear();
    RunFor(3.0f);
    EXPECT_EQ(Count("EWatch"), 0);
    Property<FLOAT>(pen, SENSE_RANGE) = 30.0f;
    RunFor(3.0f);
    EXPECT_GT(Count("EWatch"), 0);
    for (const WatchLine &wl : Lines("EWatch")) {
      EXPECT_EQ(wl.iSlot, 0);   // the closest, the lower slot of two as close
    }
    EXPECT_EQ(Watcher(pen)->CheckCloserPlayer(NULL, 100.0f), nullptr);
    EXPECT_EQ(Watcher(pen)->CheckAnotherPlayer(CEntity::GetPlayerEntity(0)), nullptr);
  }
  SetUp();
  {
    CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), TRUE);
    CEntity *penPlayer = Player(0, FLOAT3D(0, 0, -20));
    penPlayer->SetFlags(penPlayer->GetFlags() | PLAYER_INVISIBLE);
    Property<FLOAT>(pen, SENSE_RANGE) = 30.0f;
    RunFor(3.0f);
    EXPECT_EQ(Count("EWatch"), 0);
    EXPECT_FLOAT_EQ(Watcher(pen)->m_fClosestPlayer, 10.0f);
  }
}

// In game mode -1 the watcher is a dummy: it reports nothing and outlives its enemy's end; any
// other watcher ends with it.
TEST_F(SensesTest, WatcherDummyInGameModeMinusOne)
{
  for (INDEX iMode : {-1, 0}) {
    SCOPED_TRACE(iMode);
    SetUp();
    SetSessionWord(6, iMode);
    CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), TRUE);
    CEntity *penWatcher = pen->m_penWatcher;
    Player(0, FLOAT3D(0, 0, -20));
    Property<FLOAT>(pen, SENSE_RANGE) = 30.0f;
    RunFor(2.0f);
    EXPECT_EQ(m_awl.empty(), iMode == -1);
    Send(pen, EEnd());
    RunFor(0.2f);
    EXPECT_EQ((penWatcher->GetFlags() & ENF_DELETED) == 0, iMode == -1);
    TearDown();
  }
}

// The questions of a fight: a closer player the enemy sees, another player worth switching to.
TEST_F(SensesTest, WatcherCloserAndAnotherPlayer)
{
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), TRUE);
  CWatcher *penWatcher = Watcher(pen);
  CEntity *penCurrent = Player(0, FLOAT3D(0, 0, -20));
  CEntity *penNear = Player(1, FLOAT3D(0, 0, 12));
  CEntity *penNearer = Player(2, FLOAT3D(8, 0, 0));
  EXPECT_EQ(penWatcher->CheckCloserPlayer(penCurrent, 100.0f), penNearer);
  EXPECT_EQ(penWatcher->CheckCloserPlayer(penCurrent, 10.0f), penNearer);
  EXPECT_EQ(penWatcher->CheckCloserPlayer(penCurrent, 5.0f), nullptr);
  EXPECT_EQ(penWatcher->CheckCloserPlayer(penNearer, 100.0f), nullptr);   // never itself
  // within 1.5 x 20 others are seen; beyond, the current one stays
  const CEntity *penOther = penWatcher->CheckAnotherPlayer(penCurrent);
  EXPECT_TRUE(penOther == penNear || penOther == penNearer);
  EXPECT_EQ(penWatcher->CheckAnotherPlayer(NULL), nullptr);
  Move(penNear, FLOAT3D(0, 0, 40));
  Move(penNearer, FLOAT3D(31, 0, 0));
  EXPECT_EQ(penWatcher->CheckAnotherPlayer(penCurrent), penCurrent);
  Move(penNearer, FLOAT3D(29, 0, 0));

  // switching: never in single player, nor while the target is within the threat distance
  pen->SetTargetHard(penCurrent);
  const struct {
    INDEX iSinglePlayer;
    FLOAT fThreat;
    CEntity *penAfter;
  } aCases[] = {{1, 0, penCurrent}, {0, 25, penCurrent}, {0, 0, penNearer}};
  for (const auto &c : aCases) {
    SetSessionWord(4, c.iSinglePlayer);
    Property<FLOAT>(pen, CLOSE_DISTANCE) = c.fThreat;
    pen->m_penEnemy = penCurrent;
    pen->MaybeSwitchToAnotherPlayer();
    EXPECT_EQ((CEntity *)pen->m_penEnemy, c.penAfter) << c.iSinglePlayer << " " << c.fThreat;
    EXPECT_EQ(pen->m_ttTarget, TT_HARD);
  }
}

// Values a saved world or a level may hold: an ignore range within the close distance, a
// slot index below 0, an owner gone. Nothing breaks, every delay is finite, nothing is sent.
TEST_F(SensesTest, WatcherMends)
{
  CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 0), TRUE);
  CWatcher *penWatcher = Watcher(pen);
  Player(0, FLOAT3D(0, 0, -50));
  RunFor(0.1f);   // the first check made
  const struct {
    FLOAT fIgnore;
    FLOAT tmDelay;
  } aRanges[] = {{5, 5.0f}, {10, 5.0f}, {-100, 5.0f}};
  for (const auto &c : aRanges) {
    Property<FLOAT>(pen, CLOSE_DISTANCE) = 10.0f;
    Property<FLOAT>(pen, STOP_DISTANCE) = 10.0f;
    Property<FLOAT>(pen, IGNORE_RANGE) = c.fIgnore;
    penWatcher->m_fClosestPlayer = 50.0f;
    penWatcher->SetWatchDelays();
    EXPECT_EQ(penWatcher->m_tmDelay, c.tmDelay) << c.fIgnore;
  }
  Property<FLOAT>(pen, IGNORE_RANGE) = 200.0f;

  // a slot below 0: the next occupied one is looked at
  m_awl.clear();
  penWatcher->m_iPlayer = -5;
  penWatcher->CheckIfPlayerVisible();
  EXPECT_EQ(penWatcher->m_iPlayer, 0);
  RunFor(0.1f);
  EXPECT_EQ(Count("EWatch"), 1);

  // an owner gone
  for (CEntity *penOwner : {(CEntity *)NULL, (CEntity *)Probe()}) {
    penWatcher->m_penOwner = penOwner;
    penWatcher->m_tmDelay = 0.1f;
    penWatcher->Watch();
    EXPECT_EQ(penWatcher->m_tmDelay, 5.0f);
    EXPECT_EQ(penWatcher->FindClosestPlayer(), nullptr);
    EXPECT_EQ(penWatcher->CheckCloserPlayer(CEntity::GetPlayerEntity(0), 100.0f), nullptr);
    penWatcher->CheckIfPlayerVisible();
  }
  m_awl.clear();
  RunFor(0.5f);
  EXPECT_TRUE(m_awl.empty());
}

}  // namespace

}  // namespace sensestests
