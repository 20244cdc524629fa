// Prediction on the session's own world: passes of predicted ticks fed with the local players'
// buffered actions and the remote players' last ones, the synchronised state left as it was,
// the flushing modes, the register of events a tick already caused, and the lerp factors.

#include "SessionTestSupport.h"

#include <Engine/Base/Shell.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/SessionState.h>

#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace predictiontests {

namespace {

using enttest::Property;
using movertest::ZTestSymbol;
using streamtest::Fnm;

class PredictionTest : public sessiontest::SessionTest {
protected:
  INDEX m_ctLocal = 0;

  void SetUp() override
  {
    StartSession("Classes/Walker.ecl", "CZWalker");
    m_ses.sst_tmLastProcessedTick = 10.0f;
    m_ses.sst_tmPredictedUntil = -1.0f;
    cli_bPredictLocalPlayers = 1;
    cli_bPredictRemotePlayers = 1;
    Rooms({{FLOATaabbox3D(FLOAT3D(-100, 0, -100), FLOAT3D(100, 20, 100)), 0, 0}});
    *WalkerLog() = "";
  }
  void TearDown() override
  {
    DeactivateTargets();
    for (INDEX i = 0; i < 4; i++) {
      _pNetwork->nl_aplsLocal[i].ps_iPlayer = -2;
    }
    m_wo.DeletePredictors();
    MoverTest::TearDown();
    m_ses.ResetRND();
    m_ses.sst_iLastProcessedSequence = -1;
    m_ses.sst_tmLastProcessedTick = 0.0f;
    m_ses.sst_tmLastSimulatedTick = -2.0f;
    m_ses.sst_tmPredictedUntil = -200.0f;
    m_ses.sst_tmLerpBase = 0.0f;
    m_ses.sst_tmLerpBase2 = 0.0f;
    m_ses.sst_nsGameStream.Clear();
    m_ses.sst_apeEvents.PopAll();
    _pNetwork->nl_fGameSpeed = 1.0f;
    cli_bPredictRemotePlayers = 0;
    cli_iMaxPredictionSteps = 10;
    cli_iPredictionFlushing = 1;
    cli_bLerpActions = 0;
    net_bLerping = 1;
    _pTimer->DisableLerp();
    *WalkerLog() = "";
    delete _pShell;
    _pShell = NULL;
  }

  CTString *WalkerLog(void)
  {
    static CTString *pstrLog = NULL;
    if (pstrLog == NULL) {
      CEntity *pen = m_wo.CreateEntity_t(CPlacement3D(), Fnm("Classes/Walker.ecl"));
      pstrLog = ZTestSymbol<CTString *(void)>(pen, "ZTest_WalkerLog")();
      pen->Destroy();
    }
    return pstrLog;
  }
  std::string TakeWalkerLog(void)
  {
    const std::string str = WalkerLog()->str_String;
    *WalkerLog() = "";
    return str;
  }

  // A started walker in a player slot, labelled with the slot; a local one gets the next of
  // this machine's player sources.
  CPlayerEntity *Walker(INDEX iSlot, BOOL bLocal)
  {
    CEntity *pen = NULL;
    EXPECT_EQ(streamtest::Thrown([&] {
      pen = m_wo.CreateEntity_t(CPlacement3D(FLOAT3D(FLOAT(iSlot) * 10, 1, 0), ANGLE3D(0, 0, 0)),
                                Fnm("Classes/Walker.ecl"));
    }), "");
    Property<INDEX>(pen, "Label") = iSlot;
    pen->Initialize(EVoid());
    physicstest::SetModelBox(pen, Fnm("Models/Body.mdl"), FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f)));
    pen->FindSectorsAroundEntity();
    CPlayerTarget &pt = m_ses.sst_aptTargets[iSlot];
    pt.Activate();
    pt.AttachEntity((CPlayerEntity *)pen);
    if (bLocal) {
      _pNetwork->nl_aplsLocal[m_ctLocal++].ps_iPlayer = iSlot;
    }
    return (CPlayerEntity *)pen;
  }

  // One frame as the main loop runs it with prediction on: the entities marked, the given
  // all-actions blocks processed (one difference per active slot each), the answered actions
  // flushed, then the prediction pass.
  void Frame(const std::vector<std::vector<CPlayerAction>> &aapaBlocks = {})
  {
    for (const std::vector<CPlayerAction> &apaDeltas : aapaBlocks) {
      const INDEX iSequence = m_ses.sst_iLastProcessedSequence + 1 + m_ses.sst_nsGameStream.GetUsedBlocks();
      CNetworkStreamBlock nsb(MSG_SEQ_ALLACTIONS, iSequence);
      nsb << FLOAT(m_ses.sst_tmLastProcessedTick + CTimer::TickQuantum * (1 + m_ses.sst_nsGameStream.GetUsedBlocks()));
      for (const CPlayerAction &pa : apaDeltas) {
        nsb << pa;
      }
      nsb.Rewind();
      m_ses.sst_nsGameStream.AddBlock(nsb);
    }
    m_wo.MarkForPrediction();
    m_ses.ProcessGameStream();
    m_ses.FlushProcessedPredictions();
    m_ses.ProcessPrediction();
  }
};

CPlayerAction Action(FLOAT fX, SQUAD llStamp = 0, ULONG ulButtons = 0)
{
  CPlayerAction pa;
  pa.pa_vTranslation = FLOAT3D(fX, 0, 0);
  pa.pa_llTimeStamp = llStamp;
  pa.pa_ulButtons = ulButtons;
  return pa;
}

// The difference that turns one applied action into the next, as the server sends it.
CPlayerAction Delta(const CPlayerAction &paOld, const CPlayerAction &paNew)
{
  CPlayerAction pa;
  pa.MakeDifference(paOld, paNew, TRUE);
  return pa;
}

TEST_F(PredictionTest, APassRunsOneTickPerBufferedActionUpToTheLimit)
{
  Walker(0, TRUE);
  Walker(3, FALSE);
  CPlayerTarget &ptRemote = m_ses.sst_aptTargets[3];
  ptRemote.pt_paPreLastAction = Action(0);
  ptRemote.pt_paLastAction = Action(3);
  for (SQUAD ll : {100, 200, 300}) {
    m_ses.sst_aptTargets[0].PrebufferActionPacket(Action(FLOAT(ll), ll));
  }
  EXPECT_EQ(m_ses.GetPredictionStepsCount(), 3);
  const struct {
    INDEX ctMaxSteps, bLerpActions;
    const char *strLog;
  } aCases[] = {
      // the remote player's lerp shows the factors 0, 1/3, 2/3
      {10, 1, "W0@10.05p:100 W3@10.05p:0 W0@10.1p:200 W3@10.1p:1 W0@10.15p:300 W3@10.15p:2 "},
      {10, 0, "W0@10.05p:100 W3@10.05p:3 W0@10.1p:200 W3@10.1p:3 W0@10.15p:300 W3@10.15p:3 "},
      {2, 1, "W0@10.05p:100 W3@10.05p:0 W0@10.1p:200 W3@10.1p:1.5 "},
      {0, 1, ""},
  };
  for (const auto &c : aCases) {
    cli_iMaxPredictionSteps = c.ctMaxSteps;
    cli_bLerpActions = c.bLerpActions;
    m_ses.sst_tmPredictedUntil = -1.0f;
    Frame();
    EXPECT_EQ(TakeWalkerLog(), c.strLog) << c.ctMaxSteps << " " << c.bLerpActions;
  }
  EXPECT_FLOAT_EQ(m_ses.sst_tmLastSimulatedTick, 10.15f);
  EXPECT_FALSE(m_ses.sst_bPredicting);
}

// An hour into the game adding the quantum to a tick's time already misses the next tick's: the
// predicted ticks run at the times the server gives the real ones, counted from the start.
TEST_F(PredictionTest, PredictedTicksHaveTheTimesOfTheRealTicks)
{
  Walker(0, TRUE);
  m_ses.sst_tmLastProcessedTick = FLOAT(72002 / 20.0);
  m_ses.sst_tmLastSimulatedTick = m_ses.sst_tmLastProcessedTick;
  ASSERT_NE(m_ses.sst_tmLastProcessedTick + CTimer::TickQuantum, FLOAT(72003 / 20.0));
  for (SQUAD ll : {100, 200, 300}) {
    m_ses.sst_aptTargets[0].PrebufferActionPacket(Action(FLOAT(ll), ll));
  }
  Frame();
  EXPECT_EQ(m_ses.sst_tmLastSimulatedTick, FLOAT(72005 / 20.0));
  EXPECT_EQ(m_ses.sst_tmPredictedUntil, FLOAT(72005 / 20.0));
}

TEST_F(PredictionTest, APassRunsAgainOnlyForANewBlockOrANewAction)
{
  Walker(0, TRUE);
  CPlayerTarget &pt = m_ses.sst_aptTargets[0];
  pt.PrebufferActionPacket(Action(1, 100));
  pt.PrebufferActionPacket(Action(2, 200));
  Frame();
  EXPECT_EQ(TakeWalkerLog(), "W0@10.05p:1 W0@10.1p:2 ");
  Frame();
  EXPECT_EQ(TakeWalkerLog(), "");
  pt.PrebufferActionPacket(Action(3, 300));
  Frame();
  EXPECT_EQ(TakeWalkerLog(), "W0@10.05p:1 W0@10.1p:2 W0@10.15p:3 ");
  // the server answers the first: the real tick takes it, the pass replays the other two
  Frame({{Delta(CPlayerAction(), Action(1, 100))}});
  EXPECT_EQ(TakeWalkerLog(), "W0@10.05r:1 W0@10.1p:2 W0@10.15p:3 ");
  EXPECT_EQ(pt.GetNumberOfPredictions(), 2);
}

// Whatever the predictors draw and create, the synchronised state is as the real ticks left it.
TEST_F(PredictionTest, APassLeavesTheSynchronisedStateAsItWas)
{
  CPlayerEntity *penLocal = Walker(0, TRUE);
  Walker(1, FALSE);
  m_ses.sst_aptTargets[1].pt_paLastAction = Action(4, 0, 2);
  for (SQUAD ll : {100, 200, 300}) {
    m_ses.sst_aptTargets[0].PrebufferActionPacket(Action(5, ll, 2));
  }
  const ULONG ulSeed = m_ses.sst_ulRandomSeed;
  const ULONG ulNextID = m_wo.wo_ulNextEntityID;
  const INDEX ctEntities = m_wo.wo_cenEntities.Count();
  const FLOAT3D vLocal = penLocal->en_plPlacement.pl_vPosition;
  ULONG ulCRC = 0xFFFFFFFFUL;
  m_ses.ChecksumForSync(ulCRC, 3);

  Frame();
  EXPECT_EQ(TakeWalkerLog(), "W0@10.05p:5 W1@10.05p:4 W0@10.1p:5 W1@10.1p:4 W0@10.15p:5 W1@10.15p:4 ");
  EXPECT_EQ(m_wo.wo_cenPredictor.Count(), 2 + 6);   // two predictors, each dropping a walker a tick
  EXPECT_EQ(m_ses.sst_ulRandomSeed, ulSeed);
  EXPECT_EQ(m_wo.wo_ulNextEntityID, ulNextID);
  EXPECT_NE(penLocal->GetPredictor()->en_plPlacement.pl_vPosition, vLocal);

  // the predictors go where the player's went; the rest is as it was
  const FLOAT3D vPredictor = penLocal->GetPredictor()->en_plPlacement.pl_vPosition;
  m_wo.DeletePredictors();
  EXPECT_EQ(m_ses.GetPlayerPredictorPosition(0), vPredictor);
  EXPECT_EQ(m_wo.wo_cenEntities.Count(), ctEntities);
  EXPECT_EQ(penLocal->en_plPlacement.pl_vPosition, vLocal);
  ULONG ulCRCAfter = 0xFFFFFFFFUL;
  m_ses.ChecksumForSync(ulCRCAfter, 3);
  EXPECT_EQ(ulCRCAfter, ulCRC);
}

// An entity's error leaves the pass, and the real ticks find the session as they left it.
TEST_F(PredictionTest, AnErrorInAPredictedTickLeavesTheSynchronisedStateAsItWas)
{
  Walker(0, TRUE);
  CPlayerTarget &pt = m_ses.sst_aptTargets[0];
  pt.PrebufferActionPacket(Action(1, 100, 2));
  pt.PrebufferActionPacket(Action(1, 200, 4));
  const ULONG ulSeed = m_ses.sst_ulRandomSeed;
  const ULONG ulNextID = m_wo.wo_ulNextEntityID;
  EXPECT_EQ(streamtest::Thrown([&] { Frame(); }), "Walker 0 tripped");
  EXPECT_FALSE(m_ses.sst_bPredicting);
  EXPECT_EQ(m_ses.sst_ulRandomSeed, ulSeed);
  EXPECT_EQ(m_wo.wo_ulNextEntityID, ulNextID);
}

// A local player short of actions gets cleared ones; a player that is not predicted gets none.
TEST_F(PredictionTest, EachPlayerGetsItsOwnActionsOrNone)
{
  Walker(0, TRUE);
  Walker(1, TRUE);
  Walker(2, FALSE);
  m_ses.sst_aptTargets[2].pt_paLastAction = Action(7);
  for (SQUAD ll : {100, 200, 300}) {
    m_ses.sst_aptTargets[0].PrebufferActionPacket(Action(FLOAT(ll), ll));
  }
  m_ses.sst_aptTargets[1].PrebufferActionPacket(Action(9, 100));
  cli_bPredictRemotePlayers = 0;
  Frame();
  EXPECT_EQ(TakeWalkerLog(), "W0@10.05p:100 W1@10.05p:9 W0@10.1p:200 W1@10.1p:0 W0@10.15p:300 W1@10.15p:0 ");
}

// A step sounds once a tick: the predictor that gets there first sounds it, the real entity
// and later passes over the same tick keep quiet.
TEST_F(PredictionTest, APredictorsSoundIsNotRepeatedByTheRealTick)
{
  CPlayerEntity *pen = Walker(0, TRUE);
  CPlayerTarget &pt = m_ses.sst_aptTargets[0];
  for (SQUAD ll : {100, 200}) {
    pt.PrebufferActionPacket(Action(1, ll, 1));
  }
  Frame();
  EXPECT_EQ(TakeWalkerLog(), "W0@10.05p:1+S W0@10.1p:1+S ");
  Frame({{Delta(CPlayerAction(), Action(1, 100, 1))}});
  EXPECT_EQ(TakeWalkerLog(), "W0@10.05r:1+s W0@10.1p:1+s ");
  pt.PrebufferActionPacket(Action(1, 300, 1));
  Frame({{Delta(Action(1, 100, 1), Action(1, 200, 1))}});
  EXPECT_EQ(TakeWalkerLog(), "W0@10.1r:1+s W0@10.15p:1+S ");
  EXPECT_EQ(Property<INDEX>(pen, "Steps"), 0);
}

TEST_F(PredictionTest, EachFlushingModeDropsWhatItShould)
{
  Walker(0, TRUE);
  CPlayerTarget &pt = m_ses.sst_aptTargets[0];
  const struct {
    INDEX iMode;
    const char *strAfterAnswer, *strAfterFlush;
  } aCases[] = {
      {0, "5 10 20 30 ", "5 10 20 30 "},
      {1, "5 10 20 30 ", "30 "},       // at or before the last applied stamp
      {2, "10 20 30 ", "10 20 30 "},   // the oldest, per answer
      {3, "10 20 30 ", "20 30 "},      // the oldest, then at or before the one applied before
  };
  auto Buffered = [&]() {
    std::string str;
    for (INDEX i = 0; i < pt.GetNumberOfPredictions(); i++) {
      CPlayerAction pa;
      pt.pt_abPrediction.GetActionByIndex(i, pa);
      str += std::to_string(pa.pa_llTimeStamp) + " ";
    }
    return str;
  };
  for (const auto &c : aCases) {
    cli_iPredictionFlushing = c.iMode;
    pt.pt_abPrediction.Clear();
    for (SQUAD ll : {5, 10, 20, 30}) {
      pt.PrebufferActionPacket(Action(0, ll));
    }
    pt.pt_paLastAction = Action(0, 10);
    pt.ApplyActionPacket(Delta(Action(0, 10), Action(0, 20)));
    EXPECT_EQ(Buffered(), c.strAfterAnswer) << c.iMode;
    m_ses.FlushProcessedPredictions();
    EXPECT_EQ(Buffered(), c.strAfterFlush) << c.iMode;
  }
}

TEST_F(PredictionTest, EventsAreRegisteredForEntitiesInPredictionAndKeptFiveSeconds)
{
  CEntity *pen = Walker(0, FALSE);
  _pTimer->SetCurrentTick(10.0f);
  EXPECT_FALSE(pen->CheckEventPrediction(1, 1));
  EXPECT_EQ(m_ses.sst_apeEvents.Count(), 0);
  EXPECT_FALSE(pen->CheckEventPrediction(1, 1));

  pen->AddToPrediction();
  EXPECT_FALSE(pen->CheckEventPrediction(1, 1));
  ASSERT_EQ(m_ses.sst_apeEvents.Count(), 1);
  EXPECT_EQ(m_ses.sst_apeEvents[0].pe_ulEntityID, pen->en_ulID);
  const struct {
    FLOAT tmLater;
    INDEX ctKept;
  } aCases[] = {{5.0f, 2}, {5.05f, 1}};
  for (const auto &c : aCases) {
    m_ses.sst_apeEvents.PopAll();
    _pTimer->SetCurrentTick(10.0f);
    EXPECT_FALSE(pen->CheckEventPrediction(1, 1));
    _pTimer->SetCurrentTick(10.0f + c.tmLater);
    EXPECT_FALSE(pen->CheckEventPrediction(1, 2));
    EXPECT_EQ(m_ses.sst_apeEvents.Count(), c.ctKept) << c.tmLater;
  }
}

TEST_F(PredictionTest, LerpFactorsFollowTheTicksAgainstRealTime)
{
  const SQUAD llSecond = _pTimer->tm_llCounterFrequency;
  auto Ms = [&](double dMs) { return CTimerValue(SQUAD(dMs * llSecond / 1000.0)); };

  // without lerping the factors are 1 and the current tick the last simulated one
  net_bLerping = 0;
  m_ses.sst_tmLastSimulatedTick = 20.0f;
  m_ses.SetLerpFactor(Ms(0));
  EXPECT_EQ(_pTimer->tm_fLerp, 1.0f);
  EXPECT_EQ(_pTimer->tm_fLerp2, 1.0f);
  EXPECT_EQ(_pTimer->CurrentTick(), 20.0f);

  net_bLerping = 1;
  m_ses.sst_tmLerpBase = -1.0f;   // as after joining
  m_ses.sst_tmLerpBase2 = -1.0f;
  m_ses.sst_tmLastProcessedTick = 19.9f;
  const struct {
    double dMs;
    FLOAT tmSimulated, tmProcessed;
    FLOAT fLerp, fLerp2;
  } aCases[] = {
      {1000, 20.0f, 19.9f, 1.0f, 1.0f},     // the first call sets the references
      {1000, 20.05f, 19.95f, 0.0f, 0.0f},   // a new tick starts from 0
      {1012.5, 20.05f, 19.95f, 0.25f, 0.25f},
      {1025, 20.05f, 19.95f, 0.5f, 0.5f},
      {1050, 20.05f, 19.95f, 1.0f, 1.0f},
      {1100, 20.05f, 19.95f, 1.0f, 1.0f},   // behind: the reference snaps to now
      {1100, 20.1f, 19.95f, 0.0f, 1.0f},
      {1100, 20.3f, 19.95f, 0.0f, 1.0f},    // ahead: it snaps to a tick before the last
      {1125, 20.3f, 19.95f, 0.5f, 1.0f},
  };
  for (const auto &c : aCases) {
    m_ses.sst_tmLastSimulatedTick = c.tmSimulated;
    m_ses.sst_tmLastProcessedTick = c.tmProcessed;
    m_ses.SetLerpFactor(Ms(c.dMs));
    EXPECT_NEAR(_pTimer->tm_fLerp, c.fLerp, 1e-3) << c.dMs << " " << c.tmSimulated;
    EXPECT_NEAR(_pTimer->tm_fLerp2, c.fLerp2, 1e-3) << c.dMs << " " << c.tmSimulated;
    EXPECT_EQ(_pTimer->CurrentTick(), c.tmSimulated);
  }

  // the game speeds scale real time
  _pNetwork->nl_fGameSpeed = 2.0f;
  m_ses.sst_tmLastSimulatedTick = 20.35f;
  m_ses.SetLerpFactor(Ms(1125));
  m_ses.SetLerpFactor(Ms(1137.5));
  EXPECT_NEAR(_pTimer->tm_fLerp, 0.5f, 1e-3);
}

}  // namespace

}  // namespace predictiontests
