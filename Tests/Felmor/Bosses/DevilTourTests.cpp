// The final boss's tour of the city (R2): its devil markers, the walk, the waits and the shows
// along the chain, the blows at the markers' destroy targets, the weapons it grabs and the space
// ship's beam.

#include "DevilTestSupport.h"

#include <functional>

using namespace felmortest;

namespace {

// The tests poll an entity once per tick and compare what they saw with the times and order the
// tour should keep. State and Anim are sampled between ticks, so a moment caught by polling can be
// about a tick of 0.05 s late, and the tolerances of 0.06 and 0.11 s allow for one or two such
// ticks. Chains are built from their last marker back, since Marker takes the next marker as its
// target.
class DevilTourTest : public DevilTest {
protected:
  // Gives the raw state number the tests compare with: 0 while the devil waits for its trigger, 1
  // during the tour, 2 once the tour has ended.
  static INDEX State(CDevil *pen) { return pen->m_dsDevilState; }
  // The time the first of the probe's events of that code came at, -1 when none.
  static FLOAT FirstTime(CProbe *pen, SLONG slEvent)
  {
    for (size_t i = 0; i < pen->pr_apeeEvents.size(); i++) {
      if (pen->pr_apeeEvents[i]->ee_slEvent == slEvent) {
        // The probe keeps events and times in two parallel arrays, so the index of an event is
        // also that of its time.
        return pen->pr_atmTimes[i];
      }
    }
    // Code that does sums with the result has to assert the event's count first, or the -1 would
    // pass as a time.
    return -1.0f;
  }
  // The distinct animations the devil shows over ct ticks, with the time each began.
  std::vector<std::pair<INDEX, FLOAT>> Animations(CDevil *pen, INDEX ct, const std::function<void(void)> &fnEachTick = nullptr)
  {
    std::vector<std::pair<INDEX, FLOAT>> aAnims;
    for (INDEX i = 0; i < ct; i++) {
      // Only a change from the last entry is recorded: 23, 23, 25, 23 over four ticks gives the
      // three entries 23, 25, 23. An animation that restarts itself therefore doesn't show, while
      // one that returns after another is listed again.
      if (aAnims.empty() || aAnims.back().first != Anim(pen)) {
        aAnims.push_back({Anim(pen), Now()});
      }
      // The callback runs after the sample and before the tick, so an event it sends can't affect
      // the animation just recorded, only later ones.
      if (fnEachTick) {
        fnEachTick();
      }
      Tick();
    }
    return aAnims;
  }
  static std::vector<INDEX> Indices(const std::vector<std::pair<INDEX, FLOAT>> &aAnims)
  {
    std::vector<INDEX> ai;
    for (const auto &a : aAnims) {
      ai.push_back(a.first);
    }
    return ai;
  }
  // Gives the earliest entry when an animation is listed more than once, and -1 when it isn't
  // there at all.
  static FLOAT StartOf(const std::vector<std::pair<INDEX, FLOAT>> &aAnims, INDEX iAnim)
  {
    for (const auto &a : aAnims) {
      if (a.first == iAnim) {
        return a.second;
      }
    }
    return -1.0f;
  }
};

TEST_F(DevilTourTest, MarkerSendsItsCommandOnATrigger)
{
  CProbe *penDevil = Probe();
  CDevilMarker *penNext = Marker(FLOAT3D(0, 0, -50), DAT_WAIT, NULL, "B");
  // Each row pairs a marker's action with the command it must send, and the flags say which of the
  // command's other fields get filled: the forced action with the marker itself or with its
  // target, or the radius and centre.
  const struct {
    INDEX iAction;
    INDEX iCommand;
    bool bMarkerItself, bNextMarker, bRadius;
  } aRows[] = {
    {DAT_NEXT_ACTION, DCT_FORCE_NEXT_ACTION, false, true, false},
    {DAT_GRAB_LOWER_WEAPONS, DCT_GRAB_LOWER_WEAPONS, false, false, false},
    {DAT_STOP_MOVING, DCT_STOP_MOVING, false, false, false},
    {DAT_JUMP_INTO_PYRAMID, DCT_JUMP_INTO_PYRAMID, true, false, false},
    {DAT_FORCE_ATTACK_RADIUS, DCT_FORCE_ATTACK_RADIUS, false, false, true},
    {DAT_TELEPORT_INTO_PYRAMID, DCT_TELEPORT_INTO_PYRAMID, true, false, false},
    {DAT_DECREASE_ATTACK_RADIUS, DCT_DECREASE_ATTACK_RADIUS, false, false, false},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iAction);
    CDevilMarker *pen = Marker(FLOAT3D(10, 0, 20), r.iAction, penNext);
    // Set in every row, though only the forced radius may carry it; the other rows must still send
    // 0.
    pen->m_fForcedAttackRadius = 250.0f;
    // without a devil it answers nothing
    EXPECT_FALSE(pen->HandleEvent(ETrigger()));
    pen->m_penDevil = penDevil;
    EXPECT_FALSE(pen->HandleEvent(EStart()));
    // The probe serves all rows, so what the earlier ones sent has to go before exactly one
    // command can be expected.
    penDevil->Forget();
    EXPECT_TRUE(pen->HandleEvent(ETrigger()));
    Tick();
    ASSERT_EQ(penDevil->Count(EVENTCODE_EDevilCommand), 1);
    const EDevilCommand *pedc = penDevil->Last<EDevilCommand>(EVENTCODE_EDevilCommand);
    EXPECT_EQ(pedc->dctType, r.iCommand);
    // "Next action" passes the marker it targets, the two pyramid actions pass the marker that was
    // triggered, and the rest pass none, although every marker in the table has a target.
    CEntity *penForced = r.bMarkerItself ? (CEntity *)pen : r.bNextMarker ? (CEntity *)penNext : NULL;
    EXPECT_EQ(pedc->penForcedAction, penForced);
    EXPECT_EQ(pedc->fAttackRadius, r.bRadius ? 250.0f : 0.0f);
    // The forced radius is centred on the marker's own position; the other commands keep (0, 1,
    // 0).
    EXPECT_EQ(pedc->vCenter, r.bRadius ? FLOAT3D(10, 0, 20) : FLOAT3D(0, 1, 0));
  }
  // "Next action" without a target, and the tour's own actions, answer nothing
  for (INDEX iAction : {(INDEX)DAT_NEXT_ACTION, (INDEX)DAT_WALK, (INDEX)DAT_NONE, (INDEX)DAT_PUNCH, (INDEX)DAT_STOP_DESTROYING}) {
    CDevilMarker *pen = Marker(FLOAT3D(0, 0, 0), iAction);
    pen->m_penDevil = penDevil;
    EXPECT_FALSE(pen->HandleEvent(ETrigger())) << iAction;
  }
}

TEST_F(DevilTourTest, MarkerIsNamedByItsActionAndDescribesItsChain)
{
  CDevilMarker *penB = Marker(FLOAT3D(0, 0, 0), DAT_NONE, NULL, "B");
  CDevilMarker *pen = (CDevilMarker *)Held(Create("DevilMarker"));
  pen->m_strName = "Tower";
  pen->m_datAction = DAT_SMASH;
  // Initialize names the marker after its action, so the name "Tower" given by hand is lost.
  pen->Initialize(EVoid());
  EXPECT_EQ(pen->m_strName, CTString("Smash"));
  CDevilMarker *penWait = (CDevilMarker *)Held(Create("DevilMarker"));
  penWait->m_datAction = DAT_WAIT;
  penWait->m_penTarget = penB;
  penWait->Initialize(EVoid());
  EXPECT_EQ(penWait->GetDescription(), CTString("Wait (Wait)->B"));
  penWait->m_penTarget = NULL;
  EXPECT_EQ(penWait->GetDescription(), CTString("Wait (Wait)-><none>"));
  CTString strProperty;
  CTFileName fnmClass;
  // Both calls answer through their reference parameters, so the strings are checked after the
  // call that fills them.
  EXPECT_TRUE(penWait->MovesByTargetedRoute(strProperty));
  EXPECT_EQ(strProperty, CTString("Target"));
  EXPECT_TRUE(penWait->DropsMarker(fnmClass, strProperty));
  EXPECT_EQ(fnmClass, CTString(CTFileName::convertFromWin32("Classes\\DevilMarker.ecl")));
  // This and the next check read values the test never set: the defaults a new marker starts with.
  EXPECT_EQ(penWait->m_iWaitIdles, 2);
  EXPECT_EQ(Property<FLOAT>(penWait, DevilMarkerID(9)), 100.0f);
}

// Hidden until triggered; then it walks to the first marker, roars and turns to the fight.
TEST_F(DevilTourTest, WalksRoarsAndStops)
{
  CDevilMarker *penStop = Marker(FLOAT3D(0, 0, -150), DAT_STOP_DESTROYING);
  CDevilMarker *penRoar = Marker(FLOAT3D(0, 0, -150), DAT_ROAR, penStop);
  CDevilMarker *penWalk = Marker(FLOAT3D(40, 0, -150), DAT_WALK, penRoar);
  CDevil *pen = Devil(FLOAT3D(40, 0, 100), penWalk);
  // A second without a trigger shows that the devil stays hidden and doesn't start the chain by
  // itself.
  Ticks(20);
  EXPECT_EQ(State(pen), 0);
  EXPECT_EQ(Anim(pen), 1);
  Send(pen, ETrigger());
  Tick();
  EXPECT_EQ(State(pen), 1);
  bool bRoared = false;
  bool bSound = false;
  const FLOAT3D vStart = pen->GetPlacement().pl_vPosition;
  ASSERT_TRUE(TickUntil(
    [&] {
      // The roar is either animation 3 or 4. The sound is sampled only while one of them shows, so
      // a sound from the walk can't satisfy the check.
      if (Anim(pen) == 3 || Anim(pen) == 4) {
        bRoared = true;
        bSound = bSound || pen->m_soSound.IsPlaying();
      }
      return State(pen) == 2;
    },
    600));
  EXPECT_TRUE(bRoared);
  EXPECT_TRUE(bSound);
  // The sound has to match the animation picked: 3 goes with 0x14C3C, the other with 0x14C3D.
  EXPECT_TRUE(pen->m_iAngerAnim == 3 ? pen->m_iAngerSound == 0x14C3C : pen->m_iAngerSound == 0x14C3D);
  const FLOAT3D vEnd = pen->GetPlacement().pl_vPosition;
  // The devil starts 250 from the walk marker, z 100 to -150, and a walk ends within 15 of it, so
  // the way covered stays below 250.
  EXPECT_LT((vEnd - vStart).Length(), 250.0f);
  const FLOAT3D vToMarker = penWalk->GetPlacement().pl_vPosition - vEnd;
  // Height is left out: only the horizontal distance counts for the arrival.
  EXPECT_LE(FLOAT3D(vToMarker(1), 0, vToMarker(3)).Length(), 15.0f + 0.01f);
  // The tour leaves the action pointer on the marker that ended it.
  EXPECT_EQ(pen->m_penAction, (CEntity *)penStop);
}

// A "Wait" stands its lengths of the standing animation; with none it only lets the current one end.
TEST_F(DevilTourTest, WaitsItsStandingLengths)
{
  for (INDEX ctIdles : {3, 0}) {
    SCOPED_TRACE(ctIdles);
    CDevilMarker *penStop = Marker(FLOAT3D(0, 0, 0), DAT_STOP_DESTROYING);
    CDevilMarker *penWait = Marker(FLOAT3D(0, 0, 0), DAT_WAIT, penStop);
    penWait->m_iWaitIdles = ctIdles;
    // With true as the last argument the devil goes on its tour without a trigger sent by the
    // test.
    CDevil *pen = Devil(FLOAT3D(0, 0, 0), penWait, true);
    const FLOAT tmBegin = Now();
    FLOAT tmStand = -1.0f;
    ASSERT_TRUE(TickUntil(
      [&] {
        if (tmStand < 0.0f && Anim(pen) == 23) {
          tmStand = Now();
        }
        return State(pen) == 2;
      },
      300));
    if (ctIdles == 3) {
      // Timed from the first sight of the standing animation, 23, so the end of the pose before it
      // doesn't count.
      EXPECT_NEAR(Now() - tmStand, 3 * DEVIL_STAND_LENGTH, 0.11f);
    } else {
      // the hidden pose of 1 s ends, and no standing follows
      EXPECT_LT(Now() - tmBegin, 1.0f);
      EXPECT_LE(Now() - tmStand, 0.11f);
    }
    pen->Destroy();
  }
}

// A "Jump" takes no time: the next marker's trigger fires in the tick the tour starts; a
// marker's trigger fires before its own action, the first marker's never.
TEST_F(DevilTourTest, TriggersFireBeforeTheirMarkersActions)
{
  CProbe *apenTrigger[3] = {Probe(), Probe(), Probe()};
  CDevilMarker *penStop = Marker(FLOAT3D(0, 0, 0), DAT_STOP_DESTROYING);
  CDevilMarker *penWait = Marker(FLOAT3D(0, 0, 0), DAT_WAIT, penStop);
  // One standing length separates the trigger of "Wait" from that of the stop marker, so the two
  // can be told apart by time.
  penWait->m_iWaitIdles = 1;
  CDevilMarker *penJump = Marker(FLOAT3D(0, 0, 0), DAT_JUMP, penWait);
  penJump->m_penTrigger = apenTrigger[0];
  penWait->m_penTrigger = apenTrigger[1];
  penStop->m_penTrigger = apenTrigger[2];
  CDevil *pen = Devil(FLOAT3D(0, 0, 0), penJump);
  Send(pen, ETrigger());
  Tick();
  ASSERT_EQ(State(pen), 1);
  const FLOAT tmTour = Now();
  ASSERT_TRUE(TickUntil([&] { return State(pen) == 2; }, 200));
  // The tour starts at this marker instead of arriving from another, so its trigger stays silent.
  EXPECT_EQ(apenTrigger[0]->Count(EVENTCODE_ETrigger), 0);
  ASSERT_EQ(apenTrigger[1]->Count(EVENTCODE_ETrigger), 1);
  ASSERT_EQ(apenTrigger[2]->Count(EVENTCODE_ETrigger), 1);
  EXPECT_NEAR(FirstTime(apenTrigger[1], EVENTCODE_ETrigger), tmTour, 0.01f);
  // The stop marker is reached only after the whole wait, so its trigger can't come sooner than
  // one standing length into the tour.
  EXPECT_GE(FirstTime(apenTrigger[2], EVENTCODE_ETrigger), tmTour + DEVIL_STAND_LENGTH);
  EXPECT_EQ(apenTrigger[1]->Last<ETrigger>(EVENTCODE_ETrigger)->penCaused, nullptr);
}

// A ring of "Jump" markers spins no more than 32 actions a tick.
TEST_F(DevilTourTest, ARingOfJumpsLetsTicksPass)
{
  CDevilMarker *penA = Marker(FLOAT3D(0, 0, 0), DAT_JUMP);
  CDevilMarker *penB = Marker(FLOAT3D(0, 0, 0), DAT_JUMP, penA);
  // The first marker is made before the second exists, so its target is filled in here to close
  // the ring.
  penA->m_penTarget = penB;
  CProbe *penTrigger = Probe();
  penB->m_penTrigger = penTrigger;
  CDevil *pen = Devil(FLOAT3D(0, 0, 0), penA, true);
  Ticks(4);
  const INDEX ct = penTrigger->Count(EVENTCODE_ETrigger);
  EXPECT_GT(ct, 0);
  // Half of the 32 actions in a tick are this marker's, which makes 16 triggers. Four ticks, one
  // more for the start and one trigger to spare allow 5 * 16 + 1 = 81.
  EXPECT_LE(ct, 5 * 16 + 1);
  EXPECT_EQ(State(pen), 1);
  // Cuts the ring at both markers, so neither is left pointing at the other when the test ends.
  penA->m_penTarget = NULL;
  penB->m_penTarget = NULL;
}

TEST_F(DevilTourTest, AWalkEndsNearTheMarkerOrWhenItsTimeIsUp)
{
  // already within 15: it starts walking but does not move
  CDevilMarker *penStop = Marker(FLOAT3D(0, 0, 0), DAT_STOP_DESTROYING);
  CDevilMarker *penNear = Marker(FLOAT3D(10, 0, 0), DAT_WALK, penStop);
  CDevil *pen = Devil(FLOAT3D(0, 0, 0), penNear, true);
  const FLOAT3D vStart = pen->GetPlacement().pl_vPosition;
  bool bStartedWalking = false;
  ASSERT_TRUE(TickUntil(
    [&] {
      // Animation 20 has to be caught while polling, as the walk is over almost at once and would
      // leave no other sign that it began.
      bStartedWalking = bStartedWalking || Anim(pen) == 20;
      return State(pen) == 2;
    },
    100));
  EXPECT_TRUE(bStartedWalking);
  EXPECT_LT((pen->GetPlacement().pl_vPosition - vStart).Length(), 0.5f);
  pen->Destroy();

  // a marker it cannot reach in time: it gives up after distance / 15 + 5 s
  CDevilMarker *penStop2 = Marker(FLOAT3D(0, 0, 0), DAT_STOP_DESTROYING);
  CDevilMarker *penFar = Marker(FLOAT3D(0, 0, -190), DAT_WALK, penStop2);
  CDevil *penWalker = Devil(FLOAT3D(0, 0, -100), penFar, true);
  FLOAT tmWalk = -1.0f;
  ASSERT_TRUE(TickUntil(
    [&] {
      // m_fMoveTime is the point in time at which the walk gives up, not a duration; a value above
      // zero shows that the walk has set it.
      if (tmWalk < 0.0f && penWalker->m_fMoveTime > 0.0f) {
        tmWalk = Now();
        // the way to it grows longer as it goes
        penWalker->m_vDesiredPosition = FLOAT3D(0, 0, -100000);
      }
      return State(penWalker) == 2;
    },
    600));
  // The limit comes from the distance at the start, from z -100 to -190: 90 / 15 + 5 = 11 s.
  // Moving the goal afterwards doesn't extend it.
  EXPECT_NEAR(penWalker->m_fMoveTime - tmWalk, 90.0f / 15.0f + 5.0f, 0.06f);
  EXPECT_GE(Now(), penWalker->m_fMoveTime);
  EXPECT_LE(Now(), penWalker->m_fMoveTime + 0.3f);
}

// A tour whose marker is missing or of another class ends with one warning naming the last marker.
TEST_F(DevilTourTest, AMissingMarkerEndsTheTourWithAWarning)
{
  // A probe is an entity but not a devil marker, so it stands for a target of the wrong class.
  CProbe *penForeign = Probe();
  CDevilMarker *penLast = Marker(FLOAT3D(0, 0, 0), DAT_JUMP, penForeign, "Gate");
  Console();
  CDevil *pen = Devil(FLOAT3D(0, 0, 0), penLast, true);
  Tick();
  EXPECT_EQ(State(pen), 2);
  const std::string strLog = Console();
  const size_t iWarning = strLog.find("Devil: the city tour ends at marker Gate");
  EXPECT_NE(iWarning, std::string::npos) << strLog;
  // The second search starts 10 characters into the first warning. The phrase begins at its
  // seventh, after "Devil: ", so the same warning can't be found twice.
  EXPECT_EQ(strLog.find("the city tour ends", iWarning + 10), std::string::npos) << strLog;

  CDevil *penNone = Devil(FLOAT3D(100, 0, 0), NULL, true);
  Tick();
  EXPECT_EQ(State(penNone), 2);
  EXPECT_NE(Console().find("Devil: the city tour ends"), std::string::npos);
}

// The blows reach the destroy targets at their times after the blow starts, each with its direction.
TEST_F(DevilTourTest, PunchAndSmashWreckTheirTargetsInTime)
{
  // The second blow's time counts from the first: a punch lands at 0.85 and 0.85 + 1.7 = 2.55 s, a
  // smash at 0.75 and 0.75 + 1.8 = 2.55 s. The second blows differ in the sign of x.
  const struct {
    INDEX iAction, iAnim;
    FLOAT tmFirst, tmBetween, fSecondX;
  } aCases[] = {{DAT_PUNCH, 6, 0.85f, 1.7f, 0.125f}, {DAT_SMASH, 7, 0.75f, 1.8f, -0.125f}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.iAction);
    CProbe *penTarget1 = Probe();
    CProbe *penTarget2 = Probe();
    CDevilMarker *penStop = Marker(FLOAT3D(0, 0, 0), DAT_STOP_DESTROYING);
    CDevilMarker *penBlow = Marker(FLOAT3D(0, 0, 0), c.iAction, penStop);
    penBlow->m_penDestroyTarget1 = penTarget1;
    penBlow->m_penDestroyTarget2 = penTarget2;
    CDevil *pen = Devil(FLOAT3D(0, 0, 0), penBlow, true);
    FLOAT tmBlow = -1.0f;
    ASSERT_TRUE(TickUntil(
      [&] {
        if (tmBlow < 0.0f && Anim(pen) == c.iAnim) {
          // Takes the start time stored in the model, which doesn't depend on the tick at which
          // the polling noticed the animation.
          tmBlow = pen->en_pmoModelObject->ao_tmStart;
        }
        return State(pen) == 2;
      },
      200));
    // The counts are asserted before the times are read, as FirstTime gives -1 for an event that
    // never came.
    ASSERT_EQ(penTarget1->Count(EVENTCODE_EBrushDestroyedByDevil), 1);
    ASSERT_EQ(penTarget2->Count(EVENTCODE_EBrushDestroyedByDevil), 1);
    const FLOAT tm1 = FirstTime(penTarget1, EVENTCODE_EBrushDestroyedByDevil);
    const FLOAT tm2 = FirstTime(penTarget2, EVENTCODE_EBrushDestroyedByDevil);
    // the wait for the blow's start ends up to a tick after it
    EXPECT_GE(tm1 - tmBlow, c.tmFirst - 0.01f);
    EXPECT_LE(tm1 - tmBlow, c.tmFirst + 0.06f);
    EXPECT_NEAR(tm2 - tm1, c.tmBetween, 0.01f);
    EXPECT_EQ(penTarget1->Last<EBrushDestroyedByDevil>(EVENTCODE_EBrushDestroyedByDevil)->vDamageDir,
              FLOAT3D(-0.125f, 0, -0.5f));
    EXPECT_EQ(penTarget2->Last<EBrushDestroyedByDevil>(EVENTCODE_EBrushDestroyedByDevil)->vDamageDir,
              FLOAT3D(c.fSecondX, 0, -0.5f));
    pen->Destroy();

    // an empty first target is skipped; the second comes as late
    CProbe *penOnly = Probe();
    CDevilMarker *penStop2 = Marker(FLOAT3D(0, 0, 0), DAT_STOP_DESTROYING);
    CDevilMarker *penHalf = Marker(FLOAT3D(0, 0, 0), c.iAction, penStop2);
    penHalf->m_penDestroyTarget2 = penOnly;
    CDevil *penAgain = Devil(FLOAT3D(0, 0, 0), penHalf, true);
    // Has to go back to -1, or the guard in the loop would keep the first devil's start time.
    tmBlow = -1.0f;
    ASSERT_TRUE(TickUntil(
      [&] {
        if (tmBlow < 0.0f && Anim(penAgain) == c.iAnim) {
          tmBlow = penAgain->en_pmoModelObject->ao_tmStart;
        }
        return State(penAgain) == 2;
      },
      200));
    ASSERT_EQ(penOnly->Count(EVENTCODE_EBrushDestroyedByDevil), 1);
    const FLOAT tmOnly = FirstTime(penOnly, EVENTCODE_EBrushDestroyedByDevil);
    // With the first target empty, its delay still passes: the only event is due 2.55 s after the
    // start for both kinds of blow.
    EXPECT_GE(tmOnly - tmBlow, c.tmFirst + c.tmBetween - 0.01f);
    EXPECT_LE(tmOnly - tmBlow, c.tmFirst + c.tmBetween + 0.06f);
    penAgain->Destroy();
  }
}

TEST_F(DevilTourTest, HitGroundShakesAndMakesOneEffectorWithoutDamage)
{
  // Stands about 14 from the devil in the horizontal plane, so its empty damage log at the end
  // shows that the slam hurts nothing that close.
  CTestBody *penNear = Body(BK_TARGET, FLOAT3D(10, 1, 10), 100.0f, false);
  CDevilMarker *penStop = Marker(FLOAT3D(0, 0, 0), DAT_STOP_DESTROYING);
  CDevilMarker *penHit = Marker(FLOAT3D(0, 0, 0), DAT_HIT_GROUND, penStop);
  CDevil *pen = Devil(FLOAT3D(0, 0, 0), penHit, true);
  FLOAT tmSlam = -1.0f;
  ASSERT_TRUE(TickUntil(
    [&] {
      if (tmSlam < 0.0f && Anim(pen) == 16) {
        tmSlam = Now();
      }
      return State(pen) == 2;
    },
    200));
  // The shake begins 1.44 s into animation 16, not at its start.
  EXPECT_NEAR(Controller()->m_tmShakeStarted - tmSlam, 1.44f, 0.06f);
  EXPECT_FLOAT_EQ(Controller()->m_fShakeIntensityY, 0.5f);
  EXPECT_FLOAT_EQ(Controller()->m_fShakeIntensityB, 12.5f);
  EXPECT_EQ(Controller()->m_fShakeFalloff, 400.0f);
  EXPECT_EQ(Controller()->m_fShakeFade, 3.0f);
  const std::vector<CEntity *> apenEffectors = Alive("Effector");
  ASSERT_EQ(apenEffectors.size(), 1u);
  CEffector *penEffector = (CEffector *)apenEffectors[0];
  EXPECT_EQ(penEffector->m_eetType, EET_HIT_GROUND);
  EXPECT_EQ(penEffector->m_vDamageDir, FLOAT3D(0, 2, 0));
  EXPECT_EQ(penEffector->m_tmLifeTime, 6.0f);
  EXPECT_EQ(penEffector->m_fSize, 1.0f);
  EXPECT_TRUE(penNear->tb_log.bl_atd.empty());
}

TEST_F(DevilTourTest, GrabsItsLowerOrAllItsWeapons)
{
  CDevilMarker *penStop = Marker(FLOAT3D(0, 0, 0), DAT_STOP_DESTROYING);
  CDevil *pen = Devil(FLOAT3D(0, 0, 0), penStop, true);
  Tick();
  ASSERT_EQ(State(pen), 2);
  // Sent with the values it is constructed with: the checks below expect the lower weapons from
  // it.
  EDevilCommand eGrab;
  Send(pen, eGrab);
  // the base's start-up restarted its standing, which the grab waits out
  Ticks(100);
  CModelObject *pmo = pen->en_pmoModelObject;
  EXPECT_NE(pmo->GetAttachmentModel(0), nullptr);
  EXPECT_NE(pmo->GetAttachmentModel(1), nullptr);
  // Attachments 0 and 1 are the lower weapons, 2 and 3 the upper ones, which must stay empty here
  // along with their flag.
  EXPECT_EQ(pmo->GetAttachmentModel(2), nullptr);
  EXPECT_EQ(pmo->GetAttachmentModel(3), nullptr);
  EXPECT_FALSE(pen->m_bHasUpperWeapons);
  EXPECT_EQ(pen->m_dapAttackPower, DAP_LOW_POWER);
  EXPECT_EQ(pmo->mo_Stretch, FLOAT3D(50, 50, 50));
  pen->Destroy();

  CDevil *penBoth = Devil(FLOAT3D(100, 0, 0), NULL, true);
  Tick();
  // Enters the state directly instead of sending a command, then allows time for both grabs before
  // all four attachments are checked.
  CallState(penBoth, STATE_CDevil_GrabBothWeapons);
  Ticks(120);
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_NE(penBoth->en_pmoModelObject->GetAttachmentModel(i), nullptr) << i;
  }
  EXPECT_TRUE(penBoth->m_bHasUpperWeapons);
}

// Commands 5 and 6 set and shrink the attack radius; command 1 runs the chain from its marker
// and leaves the devil's state as it was.
TEST_F(DevilTourTest, CommandsChangeTheAttackRadiusAndForceTheNextAction)
{
  CDevilMarker *penStop = Marker(FLOAT3D(0, 0, 0), DAT_STOP_DESTROYING);
  CDevil *pen = Devil(FLOAT3D(0, 0, 0), penStop, true);
  Tick();
  ASSERT_EQ(State(pen), 2);
  EDevilCommand eForce;
  eForce.dctType = DCT_FORCE_ATTACK_RADIUS;
  eForce.fAttackRadius = 60.0f;
  eForce.vCenter = FLOAT3D(5, 0, 7);
  Send(pen, eForce);
  Tick();
  EXPECT_EQ(pen->m_fAttackRadius, 60.0f);
  // The centre sent with the radius replaces the devil's start position.
  EXPECT_EQ(pen->m_vStartPosition, FLOAT3D(5, 0, 7));
  EDevilCommand eDecrease;
  eDecrease.dctType = DCT_DECREASE_ATTACK_RADIUS;
  // Each command takes 20 off: 60 becomes 40, then 20. The third leaves it at 20, the lower limit.
  for (FLOAT fRadius : {40.0f, 20.0f, 20.0f}) {
    Send(pen, eDecrease);
    Tick();
    EXPECT_EQ(pen->m_fAttackRadius, fRadius);
  }

  CDevilMarker *penStop2 = Marker(FLOAT3D(0, 0, 0), DAT_STOP_DESTROYING);
  CDevilMarker *penWait = Marker(FLOAT3D(0, 0, 0), DAT_WAIT, penStop2);
  penWait->m_iWaitIdles = 1;
  EDevilCommand eNext;
  eNext.dctType = DCT_FORCE_NEXT_ACTION;
  eNext.penForcedAction = penWait;
  Send(pen, eNext);
  Ticks(2);
  EXPECT_EQ(pen->m_penAction, (CEntity *)penWait);
  // The forced chain runs on past its first marker: after the one standing length of "Wait" the
  // action moves to the stop marker.
  ASSERT_TRUE(TickUntil([&] { return pen->m_penAction == penStop2; }, 200));
  EXPECT_EQ(State(pen), 2);
}

// One hit: the stagger, the writhe for 0.1 s, the recovery and standing; hits every tick keep it
// writhing; hits while it staggers or recovers only stamp their time.
TEST_F(DevilTourTest, TheSpaceShipBeamMakesItWrithe)
{
  CDevilMarker *penWait = Marker(FLOAT3D(0, 0, 0), DAT_WAIT);
  // Fifty lengths keep the tour from ending by itself, so the state of 2 checked below is the
  // beam's doing.
  penWait->m_iWaitIdles = 50;
  CDevil *pen = Devil(FLOAT3D(0, 0, 0), penWait, true);
  Ticks(5);
  ASSERT_EQ(State(pen), 1);
  Send(pen, EHitBySpaceShipBeam());
  std::vector<std::pair<INDEX, FLOAT>> aAnims = Animations(pen, 80);
  ASSERT_GE(aAnims.size(), 4u);
  // What shows before the stagger depends on how far the start had got, so only the last four
  // entries are compared: stagger 25, writhe 26, recovery 27 and standing 23.
  aAnims.erase(aAnims.begin(), aAnims.end() - 4);
  EXPECT_EQ(Indices(aAnims), (std::vector<INDEX>{25, 26, 27, 23}));
  EXPECT_NEAR(StartOf(aAnims, 27) - StartOf(aAnims, 26), 0.1f, 0.06f);
  // the beam ended the tour
  EXPECT_EQ(State(pen), 2);

  // a hit every tick
  Send(pen, EHitBySpaceShipBeam());
  aAnims = Animations(pen, 80, [&] { Send(pen, EHitBySpaceShipBeam()); });
  EXPECT_EQ(aAnims.back().first, 26);
  // The last hit was sent just before the last tick, so its stamp is no more than about a tick
  // old.
  EXPECT_NEAR(pen->m_tmHitBySpaceShipBeam, Now() - 0.05f, 0.06f);
  // Once the hits stop, the list begins with the writhe still going and then shows the recovery
  // and the standing, without a new stagger.
  aAnims = Animations(pen, 60);
  EXPECT_EQ(Indices(aAnims), (std::vector<INDEX>{26, 27, 23}));

  // a hit while it staggers, and one while it recovers
  Send(pen, EHitBySpaceShipBeam());
  FLOAT tmStagger = -1.0f;
  FLOAT tmStaggerHit = -1.0f;
  aAnims = Animations(pen, 80, [&] {
    // Latches the first tick of the stagger. It must come before the test below, which measures
    // from it and sends one hit 0.4 s later.
    tmStagger = (tmStagger < 0.0f && Anim(pen) == 25) ? Now() : tmStagger;
    if (Anim(pen) == 25 && tmStaggerHit < 0.0f && Now() - tmStagger >= 0.4f) {
      tmStaggerHit = Now();
      Send(pen, EHitBySpaceShipBeam());
    }
  });
  EXPECT_EQ(Indices(aAnims), (std::vector<INDEX>{23, 25, 26, 27, 23}));
  EXPECT_NEAR(pen->m_tmHitBySpaceShipBeam, tmStaggerHit + 0.05f, 0.01f);
  // The hit at 0.4 s neither restarts nor shortens the stagger: the writhe still begins 0.9 s
  // after it started.
  EXPECT_NEAR(StartOf(aAnims, 26) - tmStagger, 0.9f, 0.06f);
  Send(pen, EHitBySpaceShipBeam());
  FLOAT tmRecoveryHit = -1.0f;
  aAnims = Animations(pen, 80, [&] {
    if (Anim(pen) == 27 && tmRecoveryHit < 0.0f) {
      tmRecoveryHit = Now();
      Send(pen, EHitBySpaceShipBeam());
    }
  });
  // The sequence runs through once: a hit at the first sight of the recovery doesn't send the
  // devil back to 25 or 26, yet its time is stamped one tick after it was sent.
  EXPECT_EQ(Indices(aAnims), (std::vector<INDEX>{23, 25, 26, 27, 23}));
  EXPECT_NEAR(pen->m_tmHitBySpaceShipBeam, tmRecoveryHit + 0.05f, 0.01f);
}

}  // namespace
