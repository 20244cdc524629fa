// The game tick on the session's own world: player actions through the targets, the steps of
// the tick in their order, the synchronisation check, and worlds fed the same blocks.

#include "SessionTestSupport.h"

#include <Engine/Base/CRC.h>
#include <Engine/Base/Shell.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Server.h>
#include <Engine/Network/SessionState.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// The last message this machine's client queued for the server, or nothing.
std::vector<UBYTE> LastSent(void)
{
  CPacketBuffer &pb = cm_ciLocalClient.ci_pbOutputBuffer;
  if (pb.IsEmpty()) {
    return {};
  }
  const CPacket &pkt = PacketOfNode(pb.pb_lhPacketStorage.IterationTail());
  return std::vector<UBYTE>(pkt.GetPayload(), pkt.GetPayload() + pkt.GetPayloadSize());
}

using enttest::Create;
using enttest::Property;
using movertest::ZTestSymbol;
using streamtest::Fnm;

// The high-precision clock the latencies are measured on, at one megahertz.
SQUAD _llNow = 0;
SQUAD TestCounter(void) { return _llNow; }

FLOAT _tmSeenOnTick = -1.0f;

class GameTickTest : public sessiontest::SessionTest {
protected:
  void SetUp() override
  {
    StartSession("Classes/Player.ecl", "CZPlayer");
    _pShell->DeclareSymbol("user FLOAT tst_tmSeenOnTick;", &_tmSeenOnTick);
  }
  void TearDown() override
  {
    DeactivateTargets();
    for (INDEX i = 0; i < 4; i++) {
      _pNetwork->nl_aplsLocal[i].ps_iPlayer = -2;
    }
    MoverTest::TearDown();
    m_ses.ResetRND();
    m_ses.sst_iLastProcessedSequence = -1;
    m_ses.sst_tmLastProcessedTick = 0.0f;
    m_ses.sst_tmLastSyncCheck = 0.0f;
    m_ses.sst_tmSyncCheckFrequency = 0.0f;
    m_ses.sst_iExtensiveSyncCheck = 0;
    m_ses.sst_tmLastSimulatedTick = -2.0f;
    m_ses.sst_nsGameStream.Clear();
    _pNetwork->nl_bServing = FALSE;
    _pNetwork->nl_psrvServer->srv_aSyncChecks.Clear();
    _pNetwork->nl_angeGraph.Clear();
    _pNetwork->nl_iPendingLevelFlags = 0;
    _cmiComm.cci_bClientInitialized = FALSE;
    cm_ciLocalClient.Clear();
    _lphCurrent = 0;
    cli_bEmulateDesync = FALSE;
    cli_iPredictionFlushing = 1;
    cmd_cmdOnTick = "";
    cmd_tmTick = 0.0f;
    net_tmLatency = 0.0f;
    delete _pShell;
    _pShell = NULL;
  }

  // A started test player in a slot of the current network library, labelled with the slot.
  CPlayerEntity *Player(INDEX iSlot)
  {
    CEntity *pen = NULL;
    EXPECT_EQ(streamtest::Thrown([&] {
      pen = _pNetwork->nl_wldGame.CreateEntity_t(CPlacement3D(), Fnm("Classes/Player.ecl"));
    }), "");
    Property<INDEX>(pen, "Label") = iSlot;
    pen->Initialize(EVoid());
    CPlayerTarget &pt = _pNetwork->nl_psesState->sst_aptTargets[iSlot];
    pt.Activate();
    pt.AttachEntity((CPlayerEntity *)pen);
    return (CPlayerEntity *)pen;
  }
  std::string TakePlayerLog(CEntity *pen)
  {
    CTString *pstr = ZTestSymbol<CTString *(void)>(pen, "ZTest_PlayerLog")();
    const std::string str = pstr->str_String;
    *pstr = "";
    return str;
  }

  // An all-actions block after its tick time: one difference per given action.
  static CNetworkMessage Actions(const std::vector<CPlayerAction> &apaDeltas)
  {
    CNetworkMessage nm(MSG_SEQ_ALLACTIONS);
    for (const CPlayerAction &pa : apaDeltas) {
      nm << pa;
    }
    nm.Rewind();
    return nm;
  }
  // One tick of the current network library's session.
  void Tick(FLOAT tmTick, const std::vector<CPlayerAction> &apaDeltas = {})
  {
    CNetworkMessage nm = Actions(apaDeltas);
    _pNetwork->nl_psesState->sst_tmLastProcessedTick = tmTick;
    _pNetwork->nl_psesState->ProcessGameTick(nm, tmTick);
  }
  ULONG SyncCRC(INDEX iDepth)
  {
    ULONG ulCRC = 0xFFFFFFFFUL;
    _pNetwork->nl_psesState->ChecksumForSync(ulCRC, iDepth);
    return ~ulCRC;
  }
};

static CPlayerAction Moving(FLOAT fX, SQUAD llStamp = 0)
{
  CPlayerAction pa;
  pa.pa_vTranslation = FLOAT3D(fX, 0, 0);
  pa.pa_llTimeStamp = llStamp;
  return pa;
}

TEST(SessionStateTest, TheGeneratorFollowsItsSeed)
{
  CSessionState ses;
  EXPECT_EQ(ses.sst_ulRandomSeed, 0x05A6D1A1u);
  for (ULONG ul : {0x577874E3u, 0xD9F55EA9u, 0x08841BFBu}) {
    EXPECT_EQ(ses.Rnd(), ul);
  }
  ses.ResetRND();
  EXPECT_EQ(ses.Rnd(), 0x577874E3u);
  EXPECT_EQ(ses.sst_tmPredictedUntil, -200.0f);
  EXPECT_EQ(ses.sst_tmLastSimulatedTick, -2.0f);
  EXPECT_EQ(ses.sst_tmLastRealTick, -100.0f);
  EXPECT_EQ(ses.sst_tvResendTime.tv_llValue, -1);
  EXPECT_EQ(ses.sst_ctMaxPlayers, 1);
  EXPECT_EQ(ses.GetPlayersCount(), 0);
}

TEST_F(GameTickTest, ActiveSlotsReadOneActionEachInSlotOrder)
{
  CPlayerEntity *apen[3] = {Player(0), Player(2), Player(5)};
  TakePlayerLog(apen[0]);
  EXPECT_EQ(m_ses.GetPlayersCount(), 3);
  CNetworkMessage nm = Actions({Moving(10), Moving(12), Moving(15)});
  m_ses.ProcessGameTick(nm, 10.05f);
  EXPECT_TRUE(nm.EndOfMessage());
  EXPECT_EQ(TakePlayerLog(apen[0]), "A0:0 A2:0 A5:0 ");
  INDEX iPlayer = 0;
  for (INDEX iSlot : {0, 2, 5}) {
    EXPECT_EQ(m_ses.sst_aptTargets[iSlot].pt_paLastAction.pa_vTranslation, FLOAT3D(FLOAT(10 + iSlot), 0, 0)) << iSlot;
    EXPECT_EQ(Property<INDEX>(apen[iPlayer++], "Actions"), 1) << iSlot;
  }
  EXPECT_EQ(_pTimer->CurrentTick(), 10.05f);
  EXPECT_EQ(m_ses.sst_tmPredictedUntil, -1.0f);
  EXPECT_EQ(m_ses.sst_tmLastSimulatedTick, 10.05f);
}

TEST_F(GameTickTest, AnAllZeroDifferenceRepeatsTheLastAction)
{
  CPlayerTarget &pt = m_ses.sst_aptTargets[1];
  CPlayerEntity *pen = Player(1);
  pt.ApplyActionPacket(Moving(3, 40));
  pt.ApplyActionPacket(CPlayerAction());
  EXPECT_EQ(pt.pt_paLastAction.pa_vTranslation, FLOAT3D(3, 0, 0));
  EXPECT_EQ(pt.pt_paLastAction.pa_llTimeStamp, 40);
  EXPECT_EQ(pt.pt_paPreLastAction.pa_vTranslation, FLOAT3D(3, 0, 0));
  EXPECT_EQ(pt.pt_paPreLastAction.pa_llTimeStamp, 40);
  EXPECT_EQ(TakePlayerLog(pen), "A1:0 A1:0 ");
}

// A local player's actions come back with this machine's stamps: how late they are goes to
// the net graph, and so do actions the server repeated or skipped.
TEST_F(GameTickTest, ALocalPlayersLatencyGoesToTheNetGraph)
{
  CTimer *ptmShared = _pTimer;
  {
    CTimer tmTest(CTimerCounter{&TestCounter, 1000000});
    CPlayerTarget &pt = m_ses.sst_aptTargets[2];
    CPlayerEntity *pen = Player(2);
    Player(3);
    _pNetwork->nl_aplsLocal[1].ps_iPlayer = 2;
    _llNow = 2000000;   // 2000 ms
    TakePlayerLog(pen);

    struct { SQUAD llStamp; std::vector<SQUAD> allBuffered; const char *strLog; std::vector<NetGraphEntryType> angetAdded; } aCases[] = {
      {1900, {}, "A2:0.1 ", {NGET_ACTION}},                      // a new stamp
      {1900, {}, "A2:0.1 ", {NGET_REPLICATEDACTION}},            // repeated by the server
      {1950, {1900}, "A2:0.05 ", {NGET_ACTION}},                 // the one before it was applied
      {2000, {1960, 1980}, "A2:0 ", {NGET_SKIPPEDACTION, NGET_ACTION}}, // 1980 never came
    };
    INDEX ctEntries = 0;
    for (auto &c : aCases) {
      for (SQUAD ll : c.allBuffered) {
        pt.pt_abPrediction.AddAction(Moving(0, ll));
      }
      CPlayerAction paDelta;
      paDelta.pa_llTimeStamp = c.llStamp - pt.pt_paLastAction.pa_llTimeStamp;
      pt.ApplyActionPacket(paDelta);
      EXPECT_EQ(TakePlayerLog(pen), c.strLog) << c.llStamp;
      for (size_t i = 0; i < c.angetAdded.size(); i++) {
        EXPECT_EQ(_pNetwork->nl_angeGraph[c.angetAdded.size() - 1 - i].nge_ngetType, c.angetAdded[i]) << c.llStamp;
      }
      ctEntries += (INDEX)c.angetAdded.size();
      pt.pt_abPrediction.Clear();
    }
    EXPECT_EQ(_pNetwork->nl_angeGraph[ctEntries].nge_ngetType, NGET_ACTION);
    EXPECT_EQ(_pNetwork->nl_angeGraph[ctEntries].nge_fLatency, 0.0f);
    EXPECT_FLOAT_EQ(_pNetwork->nl_angeGraph[1].nge_fLatency, 1.0f);
    EXPECT_EQ(net_tmLatency, 0.0f);

    // another player's actions measure nothing
    _pNetwork->nl_angeGraph.Clear();
    m_ses.sst_aptTargets[3].ApplyActionPacket(Moving(1, 500));
    EXPECT_EQ(_pNetwork->nl_angeGraph.Count(), 0);
  }
  _pTimer = ptmShared;
}

TEST_F(GameTickTest, ADeletedPlayerKeepsItsActionsButIsNotMoved)
{
  CPlayerEntity *pen = Player(4);
  CEntityPointer penHolder = pen;
  TakePlayerLog(pen);
  pen->Destroy();
  ASSERT_TRUE(pen->en_ulFlags & ENF_DELETED);
  m_ses.sst_aptTargets[4].ApplyActionPacket(Moving(2));
  EXPECT_EQ(TakePlayerLog(pen), "");
  EXPECT_EQ(m_ses.sst_aptTargets[4].pt_paLastAction.pa_vTranslation, FLOAT3D(2, 0, 0));
}

TEST_F(GameTickTest, FlushingTwoDropsOnePredictionPerAction)
{
  CPlayerTarget &pt = m_ses.sst_aptTargets[0];
  Player(0);
  for (SQUAD ll : {10, 20, 30}) {
    pt.pt_abPrediction.AddAction(Moving(0, ll));
  }
  cli_iPredictionFlushing = 1;
  pt.ApplyActionPacket(CPlayerAction());
  EXPECT_EQ(pt.pt_abPrediction.GetCount(), 3);
  cli_iPredictionFlushing = 2;
  pt.ApplyActionPacket(CPlayerAction());
  pt.ApplyActionPacket(CPlayerAction());
  ASSERT_EQ(pt.pt_abPrediction.GetCount(), 1);
  CPlayerAction pa;
  pt.pt_abPrediction.GetActionByIndex(0, pa);
  EXPECT_EQ(pa.pa_llTimeStamp, 30);
}

TEST_F(GameTickTest, ATargetIsStoredWithItsEntityIndex)
{
  CPlayerEntity *pen = Player(6);
  CPlayerTarget &pt = m_ses.sst_aptTargets[6];
  pt.ApplyActionPacket(Moving(1, 5));
  CPlayerAction paDelta;
  paDelta.MakeDifference(pt.pt_paLastAction, Moving(3, 10), TRUE);
  pt.ApplyActionPacket(paDelta);
  CTMemoryStream strm;
  pt.Write_t(strm);
  CPlayerTarget ptInactive;
  ptInactive.Write_t(strm);
  strm.SetPos_t(0);

  CPlayerTarget ptRead;
  ptRead.pt_abPrediction.AddAction(Moving(0, 1));
  ptRead.Read_t(strm);
  EXPECT_TRUE(ptRead.pt_bActive);
  EXPECT_EQ(ptRead.pt_penPlayerEntity, pen);
  EXPECT_EQ(ptRead.pt_paLastAction.pa_vTranslation, FLOAT3D(3, 0, 0));
  EXPECT_EQ(ptRead.pt_paLastAction.pa_llTimeStamp, 10);
  EXPECT_EQ(ptRead.pt_paPreLastAction.pa_vTranslation, FLOAT3D(1, 0, 0));

  // a stored inactive slot leaves the target as it was, but for its buffer
  ptRead.pt_abPrediction.AddAction(Moving(0, 1));
  ptRead.Read_t(strm);
  EXPECT_TRUE(ptRead.pt_bActive);
  EXPECT_EQ(ptRead.pt_penPlayerEntity, pen);
  EXPECT_EQ(ptRead.pt_abPrediction.GetCount(), 0);

  // an index that names no entity of the world is refused
  CTMemoryStream strmBad;
  strmBad << INDEX(1) << INDEX(m_wo.wo_cenAllEntities.Count()) << CPlayerAction() << CPlayerAction();
  strmBad.SetPos_t(0);
  CPlayerTarget ptBad;
  EXPECT_NE(streamtest::Thrown([&] { ptBad.Read_t(strmBad); }), "");
  EXPECT_EQ(ptBad.pt_penPlayerEntity, nullptr);
}

// One tick: a due timer fires and a later one waits, the world base's hook runs once, the
// level-change phase moves on, and the tick's command sees the tick's time.
TEST_F(GameTickTest, TheTickRunsEachOfItsSteps)
{
  CPlayerEntity *pen = Player(0);
  pen->en_ulFlags |= ENF_NOTIFYLEVELCHANGE;
  CEntity *penWorldBase = Create(m_wo, "WorldBase");
  penWorldBase->Initialize(EVoid());
  INDEX &ctWorldTicks = *ZTestSymbol<INDEX *(void)>(penWorldBase, "ZTest_WorldTicks")();
  ctWorldTicks = 0;
  CRationalEntity *penDue = (CRationalEntity *)Create(m_wo, "Machine");
  CRationalEntity *penLater = (CRationalEntity *)Create(m_wo, "Machine");
  penDue->Initialize(EVoid());
  penLater->Initialize(EVoid());
  const FLOAT tmTick = 20.0f;
  penDue->SetTimerAt(tmTick + 0.00005f);
  penLater->SetTimerAt(tmTick + 0.0002f);
  const std::string strLaterLog = enttest::Log(penLater);
  cmd_cmdOnTick = "tst_tmSeenOnTick = cmd_tmTick;";
  _pNetwork->nl_iPendingLevelFlags = 7;
  TakePlayerLog(pen);

  struct { INDEX iPhaseBefore, iPhaseAfter; const char *strEvents; } aCases[] = {
    {1, 2, "L0:7 "}, {2, 2, ""}, {3, 0, "l0:7 "}, {0, 0, ""},
  };
  for (auto &c : aCases) {
    _lphCurrent = c.iPhaseBefore;
    Tick(tmTick, {CPlayerAction()});
    EXPECT_EQ(_lphCurrent, c.iPhaseAfter) << c.iPhaseBefore;
    EXPECT_EQ(TakePlayerLog(pen), std::string("A0:0 ") + c.strEvents) << c.iPhaseBefore;
  }
  EXPECT_EQ(ctWorldTicks, 4);
  EXPECT_NE(enttest::Log(penDue).find("timer "), std::string::npos);
  EXPECT_EQ(enttest::Log(penDue).find("timer "), enttest::Log(penDue).rfind("timer "));
  EXPECT_EQ(enttest::Log(penLater), strLaterLog);
  EXPECT_EQ(_tmSeenOnTick, tmTick);
  EXPECT_EQ(cmd_tmTick, tmTick);
}

// A check goes out in the first tick at or after the last one plus the interval, and only
// while the client side is open; a serving machine keeps its own first.
TEST_F(GameTickTest, TheSynchronisationCheckComesAtItsInterval)
{
  m_ses.sst_tmSyncCheckFrequency = 1.0f;
  m_ses.sst_iLevel = 2;
  FLOAT tmTick = 0.0f;
  for (INDEX i = 0; i < 19; i++) {
    tmTick += CTimer::TickQuantum;
    _cmiComm.cci_bClientInitialized = (i == 18) ? FALSE : TRUE;
    Tick(tmTick);
  }
  EXPECT_TRUE(LastSent().empty());

  // twenty steps of 0.05 overshoot 1.0 by one unit of the last place
  tmTick += CTimer::TickQuantum;
  _cmiComm.cci_bClientInitialized = FALSE;
  Tick(tmTick);
  EXPECT_TRUE(LastSent().empty());
  // open and connected: a client side whose server was given up sends nothing
  _cmiComm.cci_bClientInitialized = TRUE;
  cm_ciLocalClient.ci_bUsed = TRUE;
  _pNetwork->nl_bServing = TRUE;
  m_ses.sst_iLastProcessedSequence = 41;
  const ULONG ulExpected = SyncCRC(0);
  Tick(tmTick);
  const std::vector<UBYTE> aubSent = LastSent();
  ASSERT_EQ(aubSent.size(), 17u);
  const UBYTE *pub = aubSent.data();
  EXPECT_EQ(pub[0], MSG_INF_SYNCSTATE);
  CSyncCheck sc;
  memcpy(&sc, pub + 1, sizeof(sc));
  EXPECT_EQ(sc.sc_tmTick, tmTick);
  EXPECT_EQ(sc.sc_iSequence, 41);
  EXPECT_EQ(sc.sc_ulCRC, ulExpected);
  EXPECT_EQ(sc.sc_iLevel, 2);
  EXPECT_EQ(m_ses.sst_tmLastSyncCheck, tmTick);
  ASSERT_EQ(_pNetwork->nl_psrvServer->srv_aSyncChecks.Count(), 60);
  EXPECT_EQ(memcmp(&_pNetwork->nl_psrvServer->srv_aSyncChecks[0], &sc, sizeof(sc)), 0);

  // the next one is a whole interval later
  cm_ciLocalClient.Clear();
  cm_ciLocalClient.ci_bUsed = TRUE;
  Tick(tmTick + 0.95f);
  EXPECT_TRUE(LastSent().empty());
  // exactly on the interval is not too early
  Tick(tmTick + 1.0f);
  EXPECT_EQ(LastSent().size(), 17u);
  EXPECT_EQ(m_ses.sst_tmLastSyncCheck, tmTick + 1.0f);
}

// What each depth of the check covers: a change shows in the CRC only from its depth on.
TEST_F(GameTickTest, EachDepthAddsItsPartOfTheState)
{
  Player(1);
  CMovableEntity *penMover = Mover(1);
  penMover->AddToMovers();
  CEntity *penMachine = Create(m_wo, "Machine");
  penMachine->Initialize(EVoid());

  struct { const char *strChange; std::function<void()> fnChange; INDEX iFirstDepth; } aCases[] = {
    {"sequence", [&] { m_ses.sst_iLastProcessedSequence++; }, 0},
    {"pause", [&] { m_ses.sst_bPause = !m_ses.sst_bPause; }, 0},
    {"player's action", [&] { m_ses.sst_aptTargets[1].pt_paLastAction.pa_vTranslation(1) += 1; }, 0},
    {"player's health", [&] { m_ses.sst_aptTargets[1].pt_penPlayerEntity->en_fHealth += 1; }, 0},
    {"finish", [&] { m_ses.sst_bGameFinished = !m_ses.sst_bGameFinished; }, 1},
    {"seed", [&] { m_ses.Rnd(); }, 1},
    {"mover", [&] { penMover->en_vDesiredTranslation(1) += 1; }, 1},
    {"other entity", [&] { ((CRationalEntity *)penMachine)->en_timeTimer += 1.0f; }, 2},
  };
  for (auto &c : aCases) {
    ULONG aulBefore[3];
    for (INDEX iDepth = 0; iDepth < 3; iDepth++) {
      aulBefore[iDepth] = SyncCRC(iDepth);
    }
    c.fnChange();
    for (INDEX iDepth = 0; iDepth < 3; iDepth++) {
      EXPECT_EQ(SyncCRC(iDepth) != aulBefore[iDepth], iDepth >= c.iFirstDepth) << c.strChange << " at " << iDepth;
    }
  }
  // depth 0 is the sequence, level and pause, most significant bytes first, then the players
  ULONG ulCRC = 0xFFFFFFFFUL;
  for (ULONG ul : {ULONG(m_ses.sst_iLastProcessedSequence), ULONG(m_ses.sst_iLevel), ULONG(m_ses.sst_bPause)}) {
    CRC_AddLONG(ulCRC, ul);
  }
  m_ses.sst_aptTargets[1].pt_paPreLastAction.ChecksumForSync(ulCRC);
  m_ses.sst_aptTargets[1].pt_paLastAction.ChecksumForSync(ulCRC);
  m_ses.sst_aptTargets[1].pt_penPlayerEntity->ChecksumForSync(ulCRC, 0);
  EXPECT_EQ(SyncCRC(0), ~ulCRC);
}

TEST_F(GameTickTest, EmulatedDesyncSpoilsThePlayersForOneTick)
{
  CPlayerEntity *apen[2] = {Player(0), Player(3)};
  cli_bEmulateDesync = TRUE;
  Tick(1.0f, {CPlayerAction(), CPlayerAction()});
  EXPECT_FALSE(cli_bEmulateDesync);
  for (CPlayerEntity *pen : apen) {
    EXPECT_EQ(pen->en_fHealth, 1.0f);
    pen->en_fHealth = 5.0f;
  }
  Tick(1.05f, {CPlayerAction(), CPlayerAction()});
  for (CPlayerEntity *pen : apen) {
    EXPECT_EQ(pen->en_fHealth, 5.0f);
  }
}

// Two machines: two fresh network libraries, each swapped in for its part of every tick.
TEST_F(GameTickTest, TwinWorldsFedTheSameBlocksStayInStepUntilOneDesyncs)
{
  CNetworkLibrary *pnlShared = _pNetwork;
  CNetworkLibrary *apnl[2] = {new CNetworkLibrary, new CNetworkLibrary};
  for (CNetworkLibrary *pnl : apnl) {
    _pNetwork = pnl;
    Player(0);
    Player(3);
  }
  std::vector<ULONG> aulSeeds[2], aulCRCs[2];
  FLOAT tmTick = 0.0f;
  for (INDEX iTick = 0; iTick < 30; iTick++) {
    tmTick += CTimer::TickQuantum;
    // the players turn and change speed now and then; both machines get the same differences
    CPlayerAction paDelta0, paDelta3;
    paDelta0.pa_vTranslation = FLOAT3D(iTick % 7 == 0 ? 1.0f : 0.0f, 0, 0);
    paDelta3.pa_aRotation = ANGLE3D(iTick % 5 == 0 ? 2.0f : 0.0f, 0, 0);
    paDelta3.pa_ulButtons = iTick % 3 == 0 ? 1 : 0;
    for (INDEX iMachine = 0; iMachine < 2; iMachine++) {
      _pNetwork = apnl[iMachine];
      _pNetwork->nl_psesState->sst_iLastProcessedSequence = iTick;
      cli_bEmulateDesync = (iMachine == 1 && iTick == 20);
      Tick(tmTick, {paDelta0, paDelta3});
      aulSeeds[iMachine].push_back(_pNetwork->nl_psesState->sst_ulRandomSeed);
      aulCRCs[iMachine].push_back(SyncCRC(2));
    }
  }
  for (INDEX iTick = 0; iTick < 30; iTick++) {
    EXPECT_EQ(aulSeeds[0][iTick], aulSeeds[1][iTick]) << iTick;
    EXPECT_EQ(aulCRCs[0][iTick] == aulCRCs[1][iTick], iTick < 20) << iTick;
  }
  // the players moved and drew random numbers all along
  EXPECT_NE(aulSeeds[0][29], aulSeeds[0][0]);
  for (CNetworkLibrary *pnl : apnl) {
    _pNetwork = pnl;
    delete pnl;
  }
  _pNetwork = pnlShared;
}

TEST_F(GameTickTest, WarmingUpRunsTwentyTicksWithoutPlayers)
{
  CEntity *penWorldBase = Create(m_wo, "WorldBase");
  penWorldBase->Initialize(EVoid());
  INDEX &ctWorldTicks = *ZTestSymbol<INDEX *(void)>(penWorldBase, "ZTest_WorldTicks")();
  ctWorldTicks = 0;
  m_ses.WarmUpWorld();
  EXPECT_EQ(m_ses.sst_iLastProcessedSequence, 19);
  ULONG ulTickBits;
  memcpy(&ulTickBits, &m_ses.sst_tmLastProcessedTick, 4);
  // twenty single-precision additions of 0.05 to 0.0: one unit in the last place above 1.0
  EXPECT_EQ(ulTickBits, 0x3F800001u);
  EXPECT_EQ(_pNetwork->nl_psrvServer->srv_iSequence, 19);
  EXPECT_EQ(_pNetwork->nl_psrvServer->srv_tmTickTime, m_ses.sst_tmLastProcessedTick);
  EXPECT_EQ(ctWorldTicks, 20);
  EXPECT_EQ(m_ses.sst_nsGameStream.GetUsedBlocks(), 0);
}

}  // namespace
