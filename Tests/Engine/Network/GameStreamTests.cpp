// The network library's main loop driving a session: the game stream processed in sequence
// with resend requests, the server's other messages, chat, pause, disconnection, sync dumps,
// demos, the timer pass, the queries and remote administration. The server is played by a
// client interface paired in memory with this machine's local client, on a hand-moved clock.

#include "NetworkTestSupport.h"
#include "TransportTestSupport.h"
#include "../Base/StreamTestSupport.h"
#include "../Entities/EntityTestSupport.h"

#include <Engine/Base/Shell.h>
#include <Engine/Base/Statistics.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/ServerDefences.h>
#include <Engine/Network/NetworkStream.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundLibrary.h>

#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace gamestreamtests {

using namespace nettest;

namespace {

typedef std::vector<UBYTE> Bytes;

// One received message with the time it reached the server.
struct Sent {
  Bytes aub;
  DOUBLE tm;
  UBYTE Type(void) const { return aub.empty() ? 0xFF : aub[0] & 0x3F; }
};

// An all-actions block of a tick (no player is active, so the time is all it holds).
CNetworkStreamBlock *AllActions(INDEX iSeq, FLOAT tmTick)
{
  CNetworkStreamBlock *pnsb = new CNetworkStreamBlock(MSG_SEQ_ALLACTIONS, iSeq);
  *pnsb << tmTick;
  return pnsb;
}

CNetworkStreamBlock *PauseBlock(INDEX iSeq, BOOL bPause, const char *strWho)
{
  CNetworkStreamBlock *pnsb = new CNetworkStreamBlock(MSG_SEQ_SETPAUSE, iSeq);
  *pnsb << SLONG(bPause) << CTString(strWho);
  return pnsb;
}

// Waits pass at once on the test's clock, and what the pair sent meanwhile arrives.
void SleepExchanging(ULONG ulMilliseconds)
{
  Advance(ulMilliseconds / 1000.0);
  cm_ciLocalClient.ExchangeBuffers();
}

CNetworkStreamBlock *PlayerBlock(NetworkMessageType type, INDEX iSeq, INDEX iPlayer, const CPlayerCharacter *ppc)
{
  CNetworkStreamBlock *pnsb = new CNetworkStreamBlock(type, iSeq);
  *pnsb << SLONG(iPlayer);
  if (ppc != NULL) {
    *pnsb << *ppc;
  }
  return pnsb;
}

class GameStream : public ::testing::Test {
protected:
  CTimer *gs_ptm = NULL;
  CClientInterface gs_ciServer;           // the server's end, paired with the local client
  CSessionState *gs_pses = NULL;

  void SetUp() override {
    Counter() = 0;
    gs_ptm = new CTimer(CTimerCounter{&ReadCounter, FREQUENCY, &SleepExchanging});
    streamtest::InstallDir();
    _pShell = new CShell;
    _pShell->Initialize();
    _pNetwork = new CNetworkLibrary;
    _pNetwork->Init("Test");
    gs_pses = _pNetwork->nl_psesState;
    enttest::StartEntityParts();
    restest::WriteInstallFile("Classes/Player.ecl", "Package: TFNM Bin\\ZTest.dll\nClass: CZPlayer\n");
    // the engine's start-up makes it; the demos mute it
    if (_pSound == NULL) {
      _pSound = new CSoundLibrary;
    }
    gs_pses->sst_sspParams.Update();
    net_bReportMiscErrors = 0;
    net_tmDisconnectTimeout = 300.0f;
    net_strAdminPassword = "";
    net_iExactTimer = 2;
    net_ctChatMessages = 0;
    cmd_cmdOnChat = "";
    cli_bDumpSync = 0;
    cli_bPrediction = 0;
    cli_bPredictIfServer = 0;
    dem_iRecordedNumber = 0;
    _bStartDemoRecordingNextTime = FALSE;
    _bStopDemoRecordingNextTime = FALSE;
    _lphCurrent = 0;
    _bPlayDemoActive = FALSE;
    _bPredictionActive = FALSE;
    Defence_Forget();
    cm_bNetworkInitialized = FALSE;
    // the client side stays in memory, as it does beside a server in the same process
    _cmiComm.cci_bServer = TRUE;
    _cmiComm.cci_bClientInitialized = TRUE;
    gs_ciServer.SetLocal(NULL);
    cm_ciLocalClient.SetLocal(&gs_ciServer);
    cm_ciBroadcast.Clear();
    CaptureConsole();
  }
  void TearDown() override {
    cm_ciLocalClient.Clear();
    cm_ciLocalClient.ci_pciOther = NULL;
    cm_ciLocalClient.ci_bClientLocal = FALSE;
    cm_ciBroadcast.Clear();
    _cmiComm.cci_bClientInitialized = FALSE;
    _cmiComm.cci_bServer = FALSE;
    _cmiComm.cci_bBound = FALSE;
    _cmiComm.cci_pbMasterOutput.Clear();
    _cmiComm.cci_pbMasterInput.Clear();
    cm_bNetworkInitialized = FALSE;
    _pNetwork->nl_wldGame.Clear();
    delete _pNetwork;
    _pNetwork = NULL;
    delete _pShell;
    _pShell = NULL;
    delete gs_ptm;
  }

  // The server sends blocks as one packed game-stream message (the blocks are freed).
  void ServerSendsBlocks(const std::vector<CNetworkStreamBlock *> &apnsb) {
    CNetworkMessage nmBlocks(MSG_GAMESTREAMBLOCKS);
    for (CNetworkStreamBlock *pnsb : apnsb) {
      pnsb->WriteToMessage(nmBlocks);
      delete pnsb;
    }
    CNetworkMessage nmPacked(MSG_GAMESTREAMBLOCKS);
    nmBlocks.PackDefault(nmPacked);
    ServerSends(nmPacked, FALSE);
  }
  void ServerSends(const CNetworkMessage &nm, BOOL bReliable) {
    gs_ciServer.Send(nm.nm_pBuffer, nm.nm_slUsed, bReliable);
  }
  // One frame of the host, a little later than the last.
  void Frame(DOUBLE tmStep = 0.01) {
    Advance(tmStep);
    cm_ciLocalClient.ExchangeBuffers();
    _pNetwork->MainLoop();
  }
  // What reached the server since the last call.
  std::vector<Sent> ServerReceives(void) {
    Advance(0.001);
    gs_ciServer.ExchangeBuffers();
    gs_ciServer.UpdateInputBuffers();
    std::vector<Sent> amsg;
    for (BOOL bReliable : {FALSE, TRUE}) {
      UBYTE aub[2048];
      SLONG slSize = sizeof(aub);
      while (gs_ciServer.Receive(aub, slSize, bReliable)) {
        amsg.push_back(Sent{Bytes(aub, aub + slSize), Seconds()});
        slSize = sizeof(aub);
      }
    }
    return amsg;
  }
  // The player entity of a slot.
  CPlayerEntity *Player(INDEX iPlayer) {
    return (CPlayerEntity *)gs_pses->sst_aptTargets[iPlayer].pt_penPlayerEntity;
  }
  // Players join in the given slots, by one block each, from the next sequence on.
  void Join(const std::vector<std::pair<INDEX, const CPlayerCharacter *>> &aPlayers) {
    std::vector<CNetworkStreamBlock *> apnsb;
    for (const auto &p : aPlayers) {
      apnsb.push_back(PlayerBlock(MSG_SEQ_ADDPLAYER, gs_pses->sst_iLastProcessedSequence + 1 + INDEX(apnsb.size()), p.first, p.second));
    }
    ServerSendsBlocks(apnsb);
    Frame();
  }
  std::vector<Sent> OfType(const std::vector<Sent> &amsg, UBYTE ubType) {
    std::vector<Sent> amsgOfType;
    for (const Sent &msg : amsg) {
      if (msg.Type() == ubType) amsgOfType.push_back(msg);
    }
    return amsgOfType;
  }
};

TEST_F(GameStream, BlocksRunInSequenceOrderAndLateCopiesChangeNothing)
{
  gs_pses->sst_iLastProcessedSequence = 4;
  gs_pses->sst_tmLastProcessedTick = 0.20f;
  ServerSendsBlocks({AllActions(5, 0.25f), AllActions(7, 0.35f)});
  Frame();
  EXPECT_EQ(gs_pses->sst_iLastProcessedSequence, 5);
  EXPECT_FLOAT_EQ(gs_pses->sst_tmLastProcessedTick, 0.25f);
  EXPECT_EQ(gs_pses->sst_nsGameStream.GetUsedBlocks(), 1);   // 7 waits

  ServerSendsBlocks({AllActions(6, 0.30f)});
  Frame();
  EXPECT_EQ(gs_pses->sst_iLastProcessedSequence, 7);
  EXPECT_FLOAT_EQ(gs_pses->sst_tmLastProcessedTick, 0.35f);

  ServerSendsBlocks({AllActions(5, 0.25f), AllActions(6, 0.30f)});
  Frame();
  EXPECT_EQ(gs_pses->sst_iLastProcessedSequence, 7);
  EXPECT_FLOAT_EQ(gs_pses->sst_tmLastProcessedTick, 0.35f);
  EXPECT_EQ(CountPrinted("Mistimed"), 0);
  EXPECT_EQ(CountPrinted("Unexpected"), 0);
}

static void SpendAMillisecond(void)
{
  Advance(0.001);
}

// The main loop's pass is timed for the statistics.
TEST_F(GameStream, TheMainLoopIsTimedForTheStatistics)
{
  _pShell->DeclareSymbol("user void SpendAMillisecond(void);", (void *)&SpendAMillisecond);
  cmd_cmdOnTick = "SpendAMillisecond();";
  const CStatTimer &stt = _sfStats.sfm_aTimers[CStatForm::STI_MAINLOOP];
  STAT_Enable(TRUE);
  STAT_Reset();
  gs_pses->sst_iLastProcessedSequence = 4;
  gs_pses->sst_tmLastProcessedTick = 0.20f;
  ServerSendsBlocks({AllActions(5, 0.25f), AllActions(6, 0.30f)});
  Frame();
  EXPECT_EQ(stt.stt_tvElapsed.tv_llValue, 2000);
  EXPECT_EQ(stt.stt_tvStarted.tv_llValue, -1);
  STAT_Enable(FALSE);
  cmd_cmdOnTick = "";
}

// A request asks for the sequences from the missing one up to the one before the oldest block
// held after it, again and again while the gap stays, each time after twice the wait before.
TEST_F(GameStream, AGapIsAskedForAgainWithADoublingTimeout)
{
  net_bReportMiscErrors = 1;
  struct {
    std::vector<INDEX> aiHeld;   // the blocks held after the missing 5
    INDEX ctAsked;
    const char *strReport;
  } aCases[] = {
    {{8}, 3, "Session State: Missing sequences 5-7(3) timeout 0.1\n"},
    {{6}, 1, "Session State: Missing sequences 5-5(1) timeout 0.1\n"},
    {{6, 9, 12}, 1, "Session State: Missing sequences 5-5(1) timeout 0.1\n"},
    {{100}, 95, "Session State: Missing sequences 5-99(95) timeout 0.1\n"},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.ctAsked);
    CaptureConsole();
    gs_pses->sst_nsGameStream.Clear();
    gs_pses->sst_iLastProcessedSequence = 4;
    gs_pses->sst_iMissingSequence = -1;
    std::vector<CNetworkStreamBlock *> apnsb;
    for (INDEX iHeld : c.aiHeld) apnsb.push_back(AllActions(iHeld, 1.0f));
    ServerSendsBlocks(apnsb);
    const DOUBLE tmGapFound = Seconds() + 0.02;
    std::vector<Sent> amsgResends;
    while (Seconds() < tmGapFound + 1.6) {
      Frame(0.02);
      for (const Sent &msg : OfType(ServerReceives(), MSG_REQUESTGAMESTREAMRESEND)) amsgResends.push_back(msg);
    }
    // after 0.1, 0.3, 0.7 and 1.5 s
    ASSERT_EQ(amsgResends.size(), 4u);
    const Bytes aubExpected = {MSG_REQUESTGAMESTREAMRESEND, 5, 0, 0, 0, UBYTE(c.ctAsked), 0, 0, 0};
    for (size_t i = 0; i < amsgResends.size(); i++) {
      const DOUBLE tmWaited = amsgResends[i].tm - (i == 0 ? tmGapFound : amsgResends[i - 1].tm);
      EXPECT_NEAR(tmWaited, 0.1 * (1 << i), 0.03) << i;
      EXPECT_EQ(amsgResends[i].aub, aubExpected) << i;
    }
    EXPECT_EQ(CountPrinted(c.strReport), 1);
    for (const char *strTimeout : {"timeout 0.2\n", "timeout 0.4\n", "timeout 0.8\n"}) {
      EXPECT_EQ(CountPrinted(strTimeout), 1) << strTimeout;
    }
    EXPECT_EQ(gs_pses->sst_iLastProcessedSequence, 4);
  }
}

TEST_F(GameStream, AMistimedTickIsReportedAndRunAtItsTime)
{
  gs_pses->sst_iLastProcessedSequence = 0;
  gs_pses->sst_tmLastProcessedTick = 1.0f;
  ServerSendsBlocks({AllActions(1, 1.05f), AllActions(2, 1.15f)});
  Frame();
  EXPECT_EQ(CountPrinted("Session state: Mistimed MSG_ALLACTIONS: Last received tick 1.05, this tick 1.15\n"), 1);
  EXPECT_EQ(CountPrinted("Mistimed"), 1);
  EXPECT_EQ(gs_pses->sst_iLastProcessedSequence, 2);
  EXPECT_FLOAT_EQ(gs_pses->sst_tmLastProcessedTick, 1.15f);
  EXPECT_FLOAT_EQ(_pTimer->CurrentTick(), 1.15f);
}

TEST_F(GameStream, PauseBlocksPrintChangesByOthersAndAWishIsSentUntilGranted)
{
  struct {
    BOOL bPause;
    const char *strWho;
    const char *strPrinted;   // "" for nothing
  } aBlocks[] = {
    {TRUE, "Local machine", ""},
    {FALSE, "Alice", "Unpaused by 'Alice'\n"},
    {FALSE, "Alice", ""},
    {TRUE, "Bob", "Paused by 'Bob'\n"},
    {TRUE, "Bob", ""},
  };
  INDEX iSeq = 0;
  for (const auto &b : aBlocks) {
    SCOPED_TRACE(iSeq);
    CaptureConsole();
    ServerSendsBlocks({PauseBlock(iSeq++, b.bPause, b.strWho)});
    Frame();
    EXPECT_EQ(std::string(con_strCapture), b.strPrinted);
    EXPECT_EQ(gs_pses->sst_bPause, b.bPause);
    EXPECT_EQ(gs_pses->sst_bWantPause, b.bPause);
  }
  ServerReceives();

  _pNetwork->TogglePause();
  Frame();
  Frame();
  const std::vector<Sent> amsgWishes = OfType(ServerReceives(), MSG_REQ_SETPAUSE);
  ASSERT_EQ(amsgWishes.size(), 2u);
  EXPECT_EQ(amsgWishes[0].aub, (Bytes{MSG_REQ_SETPAUSE, 0, 0, 0, 0}));
  ServerSendsBlocks({PauseBlock(iSeq, FALSE, "Carol")});
  Frame();
  ServerReceives();
  Frame();
  EXPECT_TRUE(OfType(ServerReceives(), MSG_REQ_SETPAUSE).empty());
}

TEST_F(GameStream, PlayersJoinRejoinLeaveAndChangeCharacters)
{
  // a name is printed as the player shows it, in its decoration, without its first line feed
  // and carriage return; the control characters that stay show as codes
  const CPlayerCharacter pcAlice("Alice\r"), pcBob("B\nob\r\n");
  Join({{0, &pcAlice}, {2, &pcBob}});
  EXPECT_EQ(std::string(con_strCapture), "^oAlice^r joined\n^oBob\\x0A^r joined\n");
  ASSERT_NE(Player(0), nullptr);
  ASSERT_NE(Player(2), nullptr);
  EXPECT_TRUE(IsOfClass(Player(0), "ZPlayer"));
  EXPECT_EQ(std::string(Player(2)->en_pcCharacter.GetName()), "B\nob\r\n");
  EXPECT_EQ(gs_pses->GetPlayersCount(), 2);
  CEntityPointer penAlice = Player(0);

  // the same character again, in another slot: its entity, not a new one
  CaptureConsole();
  Join({{5, &pcAlice}});
  EXPECT_EQ(std::string(con_strCapture), "^oAlice^r rejoined\n");
  EXPECT_EQ(Player(5), (CEntity *)penAlice);

  // the test library's player destroys itself when it is disconnected
  CaptureConsole();
  ServerSendsBlocks({PlayerBlock(MSG_SEQ_REMPLAYER, 3, 5, NULL)});
  Frame();
  EXPECT_EQ(std::string(con_strCapture), "^oAlice^r left\n");
  EXPECT_TRUE(penAlice->en_ulFlags & ENF_DELETED);
  EXPECT_FALSE(gs_pses->sst_aptTargets[5].pt_bActive);
  EXPECT_EQ(Player(5), nullptr);

  CPlayerCharacter pcRobert = pcBob;
  pcRobert.SetName("Robert");
  CaptureConsole();
  ServerSendsBlocks({PlayerBlock(MSG_SEQ_NEWCHARACTER, 4, 2, &pcRobert), PlayerBlock(MSG_SEQ_REMPLAYER, 5, 16, NULL)});
  Frame();
  EXPECT_EQ(std::string(Player(2)->en_pcCharacter.GetName()), "Robert");
  EXPECT_EQ(std::string(con_strCapture), "Session state: Invalid player index 16 in the game stream\n");
  EXPECT_EQ(gs_pses->sst_iLastProcessedSequence, 5);
}

TEST_F(GameStream, LatenciesSetThePingsOfKnownPlayersAndSkipTheOthers)
{
  const CPlayerCharacter pcAlice("Alice"), pcBob("Bob");
  Join({{0, &pcAlice}, {2, &pcBob}});
  // slots 0, 1 (no player here) and 2 present, the rest absent
  CNetworkMessage nmLatencies(MSG_INF_LATENCIES);
  const UWORD auwPing[3] = {100, 1023, 50};
  for (INDEX iPlayer = 0; iPlayer < 16; iPlayer++) {
    UBYTE ubPresent = iPlayer < 3;
    nmLatencies.WriteBits(&ubPresent, 1);
    if (ubPresent) nmLatencies.WriteBits(&auwPing[iPlayer], 10);
  }
  ServerSends(nmLatencies, FALSE);
  Frame();
  EXPECT_FLOAT_EQ(Player(0)->en_tmPing, 0.1f);
  EXPECT_FLOAT_EQ(Player(2)->en_tmPing, 0.05f);
  EXPECT_EQ(CountPrinted("Unexpected"), 0);
}

TEST_F(GameStream, ChatFromPlayersNamesThemInSlotOrder)
{
  // the hook and the line see the names as the players show them; inside their decoration the
  // line cleans them as another machine's text
  const CPlayerCharacter pcA("A"), pcB("B\r"), pcC("C"), pcD("^cFF0000D\x01");
  Join({{0, &pcA}, {1, &pcC}, {2, &pcB}, {3, &pcD}});
  CaptureConsole();
  gs_pses->PrintChatMessage(0x5, "ignored", "hi");
  EXPECT_EQ(std::string(cmd_strChatSender), "^oA^r, ^oB^r");
  gs_pses->PrintChatMessage(0x8, "ignored", "hey");
  EXPECT_EQ(std::string(cmd_strChatSender), "^o^cFF0000D\x01^r");
  gs_pses->PrintChatMessage(0, "Server", "hello");
  EXPECT_EQ(std::string(cmd_strChatSender), "Server");
  EXPECT_EQ(std::string(con_strCapture),
            "^oA^r, ^oB^r: ^o^cFFFFFFhi^r\n^oD\\x01^r: ^o^cFFFFFFhey^r\nServer: ^o^cFFFFFFhello^r\n");
  // a sender the hook rewrites is shown as it made it, cleaned
  cmd_cmdOnChat = "cmd_strChatSender = \"^oZ^r\";";
  CaptureConsole();
  gs_pses->PrintChatMessage(0x1, "ignored", "hi");
  cmd_cmdOnChat = "";
  EXPECT_EQ(std::string(con_strCapture), "Z: ^o^cFFFFFFhi^r\n");
}

TEST_F(GameStream, EntityAndPlayerQueries)
{
  const CPlayerCharacter pcTwin1("Twin"), pcTwin2("Twin"), pcSolo("Solo");
  Join({{3, &pcTwin1}, {1, &pcSolo}, {7, &pcTwin2}});
  CNetworkLibrary &nl = *_pNetwork;
  EXPECT_EQ(nl.GetNumberOfEntitiesWithName("Twin"), 2);
  EXPECT_EQ(nl.GetEntityWithName("Twin", 0), Player(3));
  EXPECT_EQ(nl.GetEntityWithName("Twin", 1), Player(7));
  EXPECT_EQ(nl.GetEntityWithName("Twin", 5), Player(7));
  EXPECT_EQ(nl.GetEntityWithName("Nobody", 0), nullptr);
  EXPECT_EQ(nl.GetPlayerEntityByName("twin"), Player(3));
  EXPECT_EQ(nl.GetPlayerEntityByName("Nobody"), nullptr);

  // local sources are scanned in order; an idle one matches nothing
  nl.nl_aplsLocal[2].ps_iPlayer = 7;
  nl.nl_aplsLocal[3].ps_iPlayer = 7;
  EXPECT_TRUE(nl.IsPlayerLocal(Player(7)));
  EXPECT_FALSE(nl.IsPlayerLocal(Player(3)));
  EXPECT_EQ(nl.GetPlayerSource(Player(7)), &nl.nl_aplsLocal[2]);
  EXPECT_EQ(nl.GetLocalPlayerEntity(&nl.nl_aplsLocal[3]), Player(7));
  EXPECT_EQ(nl.GetLocalPlayerEntity(&nl.nl_aplsLocal[0]), nullptr);

  // a local player's return is not announced
  CaptureConsole();
  ServerSendsBlocks({PlayerBlock(MSG_SEQ_ADDPLAYER, 3, 7, &pcTwin2)});
  Frame();
  EXPECT_EQ(std::string(con_strCapture), "");
  EXPECT_TRUE(_bMultiPlayer);
}

// A character that joins again in another slot takes its entity along: the slot it left holds
// none, so the entity's leaving leaves no slot pointing at it for the next block's predictors.
TEST_F(GameStream, AnEntityThatChangesSlotsIsLetGoByTheOldOne)
{
  CPlayerCharacter pcTwice("Twice");
  Join({{1, &pcTwice}});
  CEntity *penTwice = Player(1);
  const INDEX iSeq = gs_pses->sst_iLastProcessedSequence;
  ServerSendsBlocks({PlayerBlock(MSG_SEQ_ADDPLAYER, iSeq + 1, 2, &pcTwice)});
  Frame();
  EXPECT_EQ(Player(2), penTwice);
  EXPECT_EQ(gs_pses->sst_aptTargets[1].pt_penPlayerEntity, nullptr);
  ServerSendsBlocks({PlayerBlock(MSG_SEQ_REMPLAYER, iSeq + 2, 2, NULL),
                     AllActions(iSeq + 3, gs_pses->sst_tmLastProcessedTick + 0.05f)});
  Frame();
  EXPECT_EQ(gs_pses->sst_iLastProcessedSequence, iSeq + 3);
}

TEST_F(GameStream, ChatLinesPrintUnlessTheHookEmptiesThemAndAreCounted)
{
  CNetworkMessage nmChat(MSG_INF_CHATLINE);
  nmChat << ULONG(0) << CTString("Server") << CTString("hello");
  ServerSends(nmChat, FALSE);
  Frame();
  EXPECT_EQ(CountPrinted("Server: ^o^cFFFFFFhello^r\n"), 1);
  EXPECT_EQ(net_ctChatMessages, 1);

  _pShell->Execute("cmd_cmdOnChat = \"cmd_strChatMessage = \\\"\\\";\";");
  ServerSends(nmChat, FALSE);
  Frame();
  EXPECT_EQ(CountPrinted("hello"), 1);
  EXPECT_EQ(net_ctChatMessages, 2);
}

TEST_F(GameStream, TheServersOtherMessages)
{
  CNetworkMessage nmAdmin(MSG_REP_REMOTEADMIN);
  nmAdmin << CTString("output line");
  ServerSends(nmAdmin, TRUE);
  CNetworkMessage nmRefused(MSG_REP_REMOTEADMIN);
  nmRefused << CTString("Remote administration not allowed on this server.\n");
  ServerSends(nmRefused, TRUE);
  CNetworkMessage nmOdd(MSG_REQ_FILELIST);
  ServerSends(nmOdd, FALSE);
  CNetworkMessage nmHeartbeat(MSG_INF_HEARTBEAT);
  ServerSends(nmHeartbeat, FALSE);
  Frame();
  EXPECT_EQ(CountPrinted("|output line\n"), 1);
  EXPECT_EQ(CountPrinted("|Remote administration not allowed on this server.\n\n"), 1);
  EXPECT_EQ(CountPrinted("Session state: Unexpected message during game: "), 1);
  EXPECT_EQ(CountPrinted("(11)\n"), 1);
  EXPECT_EQ(gs_pses->sst_tvMessageReceived.tv_llValue, Counter());
}

TEST_F(GameStream, TheServersOrderDisconnectsAndIsAnswered)
{
  CNetworkMessage nmOrder(MSG_INF_DISCONNECTED);
  nmOrder << CTString("Kicked by admin");
  ServerSends(nmOrder, TRUE);
  Frame();
  EXPECT_EQ(CountPrinted("Disconnected: Kicked by admin\n"), 1);
  EXPECT_TRUE(_pNetwork->IsDisconnected());
  EXPECT_EQ(std::string(_pNetwork->WhyDisconnected()), "Kicked by admin");
  EXPECT_FALSE(_cmiComm.Client_IsConnected());
  // the answer left before the client closed
  EXPECT_EQ(OfType(ServerReceives(), MSG_INF_CLIENTLEAVES).size(), 1u);
}

// The reason is set, not printed: the host tells it as it sees fit.
TEST_F(GameStream, ALostLinkIsADisconnection)
{
  cm_ciLocalClient.Clear();
  Frame();
  EXPECT_EQ(std::string(_pNetwork->WhyDisconnected()), "Link or server is down");
  EXPECT_EQ(CountPrinted("Disconnected"), 0);
}

TEST_F(GameStream, AServerThatStopsAcknowledgingStopsTheSessionWithTheReason)
{
  // a remote server, as far as the transport goes, that never answers
  cm_ciLocalClient.ci_pciOther = NULL;
  cm_ciLocalClient.ci_bClientLocal = FALSE;
  _cmiComm.cci_bServer = FALSE;
  gs_pses->sst_bPause = TRUE;
  _pNetwork->SendToServerReliable(CNetworkMessage(MSG_INF_HEARTBEAT));
  for (INDEX i = 0; i < 100 && !_pNetwork->IsDisconnected(); i++) {
    Frame(1.0);
  }
  EXPECT_TRUE(_pNetwork->IsDisconnected());
  EXPECT_EQ(std::string(_pNetwork->WhyDisconnected()), "Link or server is down");
  EXPECT_EQ(CountPrinted("Disconnected"), 0);
  // stopped: the session's flags are back to their start
  EXPECT_FALSE(gs_pses->sst_bPause);
  EXPECT_FALSE(_cmiComm.cci_bClientInitialized);
}

TEST_F(GameStream, SilenceBeyondTheTimeoutDisconnectsOnlyAClientThatExpectsTheServer)
{
  cm_bNetworkInitialized = TRUE;
  net_tmDisconnectTimeout = 10.0f;
  struct {
    BOOL bServing;
    BOOL bWaiting;
    BOOL bTimesOut;
  } aCases[] = {{FALSE, FALSE, TRUE}, {TRUE, FALSE, FALSE}, {FALSE, TRUE, FALSE}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.bServing * 2 + c.bWaiting);
    CaptureConsole();
    gs_pses->sst_strDisconnected = "";
    _pNetwork->nl_bServing = c.bServing;
    gs_pses->sst_bWaitingForServer = c.bWaiting;
    CNetworkMessage nmHeartbeat(MSG_INF_HEARTBEAT);
    ServerSends(nmHeartbeat, FALSE);
    Frame();
    Frame(9.9);
    EXPECT_FALSE(_pNetwork->IsDisconnected());
    Frame(0.2);
    EXPECT_EQ(CountPrinted("Disconnected: Connection timeout\n"), c.bTimesOut ? 1 : 0);
    EXPECT_EQ(std::string(_pNetwork->WhyDisconnected()), c.bTimesOut ? "Connection timeout" : "");
  }
}

TEST_F(GameStream, ChangedSocketParametersAreSentOnce)
{
  cli_iMaxBPS = 5000;
  Frame();
  Frame();
  const std::vector<Sent> amsg = OfType(ServerReceives(), MSG_INF_CLIENTLIMITS);
  ASSERT_EQ(amsg.size(), 1u);
  EXPECT_EQ(amsg[0].aub[5], UBYTE(5000 & 0xFF));
  cli_iMaxBPS = 4000;
}

TEST_F(GameStream, ASyncDumpStartsWithItsCRCLineAndClearsTheSetting)
{
  // a file where the directory should be
  const std::string strDir = streamtest::InstallDir() + "temp";
  streamtest::RemoveDir(strDir);
  streamtest::WriteFile(strDir, "");
  cli_bDumpSync = 1;
  Frame();
  EXPECT_EQ(cli_bDumpSync, 0);
  EXPECT_EQ(CountPrinted("Cannot dump sync data: "), 1);

  streamtest::RemoveDir(strDir);
  streamtest::MakeDirs(strDir);
  cli_bDumpSync = 1;
  Frame();
  EXPECT_EQ(cli_bDumpSync, 0);
  const std::string strDump = streamtest::ReadFile(strDir + "/syncdump.txt");
  ULONG ulCRC = 0xFFFFFFFF;
  gs_pses->ChecksumForSync(ulCRC, gs_pses->sst_iExtensiveSyncCheck);
  char strCRC[32];
  snprintf(strCRC, sizeof(strCRC), "CRC: 0x%08X", ~ulCRC);
  EXPECT_EQ(strDump.substr(0, 82), std::string(82, '_'));
  EXPECT_EQ(strDump.substr(82).find_first_not_of("\r"), 1u) << strDump;  // the newline
  EXPECT_NE(strDump.find(strCRC), std::string::npos) << strDump;
  EXPECT_EQ(CountPrinted("Sync data dumped to '"), 1);
  streamtest::RemoveDir(strDir);
}

// The chunk IDs of a recorded demo and the sequences of its blocks, after its state record.
struct DemoFile {
  std::string strHead;       // "DEMO" "MVER"
  INDEX iVersion;
  std::vector<INDEX> aiBlocks;
  bool bEnd;
};

// Where the blocks of a demo begin: after the head and the session state the recording began
// with, which is as long as the session's state written now.
size_t DemoBlocksStart(void)
{
  CTMemoryStream strmState;
  _pNetwork->nl_psesState->Write_t(&strmState);
  return 12 + size_t(strmState.GetStreamSize());
}

DemoFile ReadDemo(const std::string &strPath)
{
  const std::string str = streamtest::ReadFile(strPath);
  DemoFile df{str.substr(0, 8), 0, {}, false};
  memcpy(&df.iVersion, str.data() + 8, 4);
  size_t i = DemoBlocksStart();
  while (i + 4 <= str.size() && str.compare(i, 4, "DTCK") == 0) {
    INDEX iSeq, slSize;
    memcpy(&iSeq, str.data() + i + 4, 4);
    memcpy(&slSize, str.data() + i + 8, 4);
    df.aiBlocks.push_back(iSeq);
    i += 12 + slSize;
  }
  df.bEnd = str.compare(i, 4, "DEND") == 0 && i + 4 == str.size();
  return df;
}

TEST_F(GameStream, DemosRecordTheProcessedBlocksAndPlayThemBackWithTheDemoClock)
{
  streamtest::MakeDirs(streamtest::InstallDir() + "Temp");
  const std::string strDemo = streamtest::InstallDir() + "Temp/Recorded07.dem";
  dem_iRecordedNumber = 7;
  _pShell->Execute("StartDemoRecording();");
  Frame();
  EXPECT_TRUE(_pNetwork->IsRecordingDemo());
  EXPECT_EQ(dem_iRecordedNumber, 8);
  _pShell->Execute("StartDemoRecording();");
  Frame();
  EXPECT_EQ(dem_iRecordedNumber, 8);
  EXPECT_FALSE(_bStartDemoRecordingNextTime);
  EXPECT_EQ(streamtest::Thrown([&] { _pNetwork->StartDemoRec_t(streamtest::Fnm("Temp/Other.dem")); }),
            "Already recording a demo!");

  gs_pses->sst_iLastProcessedSequence = -1;
  ServerSendsBlocks({AllActions(0, 0.05f), PauseBlock(1, FALSE, "Local machine"), AllActions(2, 0.10f),
                     AllActions(3, 0.15f)});
  Frame();
  _pShell->Execute("StopDemoRecording();");
  Frame();
  EXPECT_FALSE(_pNetwork->IsRecordingDemo());
  const DemoFile df = ReadDemo(strDemo);
  EXPECT_EQ(df.strHead, "DEMOMVER");
  EXPECT_EQ(df.iVersion, 10);
  EXPECT_EQ(df.aiBlocks, (std::vector<INDEX>{0, 1, 2, 3}));
  EXPECT_TRUE(df.bEnd);

  // played back at two passes per demo second: each pass runs the ticks of half a second
  // (here the demo holds three)
  CNetworkLibrary &nl = *_pNetwork;
  nl.nl_strmPlayback.Open_t(streamtest::Fnm("Temp/Recorded07.dem"));
  nl.nl_strmPlayback.ExpectID_t("DEMO");
  nl.nl_strmPlayback.ExpectID_t("MVER");
  nl.nl_strmPlayback.SetPos_t(SLONG(DemoBlocksStart()));
  nl.nl_bPlaying = TRUE;
  _bPlayDemoActive = TRUE;
  nl.nl_tmDemoClock = 0.0f;
  gs_pses->sst_iLastProcessedSequence = -1;
  gs_pses->sst_tmLastProcessedTick = 0.0f;
  gs_pses->sst_tmDemoTicks = -1.0f;
  // in real time the clock runs from the start of the playback
  nl.nl_fDemoSyncRate = 0.0f;
  nl.nl_tvLastLoop = _pTimer->GetHighPrecisionTimer();
  Frame(0.02);
  EXPECT_NEAR(nl.nl_tmDemoClock, 0.02f, 0.001f);
  nl.nl_tmDemoClock = 0.0f;
  gs_pses->sst_tmDemoTicks = -1.0f;
  nl.nl_fDemoSyncRate = -1.0f;
  Frame();
  EXPECT_EQ(gs_pses->sst_iLastProcessedSequence, -1);
  EXPECT_FLOAT_EQ(nl.nl_tmDemoClock, 0.0f);

  nl.nl_fDemoSyncRate = 2.0f;
  nl.nl_tmDemoClock = 0.05f;
  Frame();
  EXPECT_FLOAT_EQ(nl.nl_tmDemoClock, 0.55f);
  // the first tick brings the demo to its clock
  EXPECT_EQ(gs_pses->sst_iLastProcessedSequence, 0);
  EXPECT_FALSE(nl.IsDemoPlayFinished());
  Frame();
  EXPECT_EQ(gs_pses->sst_iLastProcessedSequence, 3);
  EXPECT_FLOAT_EQ(gs_pses->sst_tmLastProcessedTick, 0.15f);
  EXPECT_TRUE(nl.IsDemoPlayFinished());
  EXPECT_EQ(CountPrinted("Error while playing demo"), 0);
  nl.nl_strmPlayback.Close();

  // a demo cut off before its end plays what it holds, reports the error once and is finished
  const std::string strWhole = streamtest::ReadFile(strDemo);
  streamtest::WriteFile(strDemo, strWhole.substr(0, strWhole.size() - 6));
  nl.nl_strmPlayback.Open_t(streamtest::Fnm("Temp/Recorded07.dem"));
  nl.nl_strmPlayback.SetPos_t(SLONG(DemoBlocksStart()));
  nl.nl_bPlaybackDone = FALSE;
  nl.nl_tmDemoClock = 0.05f;
  gs_pses->sst_iLastProcessedSequence = -1;
  gs_pses->sst_tmLastProcessedTick = 0.0f;
  gs_pses->sst_tmDemoTicks = -1.0f;
  for (INDEX i = 0; i < 4; i++) {
    Frame();
  }
  EXPECT_TRUE(nl.IsDemoPlayFinished());
  EXPECT_TRUE(nl.nl_bPlaybackBroken);
  EXPECT_EQ(CountPrinted("Error while playing demo"), 1);
  // the error is printed as it was thrown, without a line end of its own
  const std::string strPrinted = con_strCapture.str_String;
  EXPECT_NE(strPrinted.back(), '\n') << strPrinted;
  nl.nl_strmPlayback.Close();
}

TEST_F(GameStream, TheLoopChangesLevelsAndChoosesPrediction)
{
  // the loop carries the change out (an empty level for this session's empty world)
  CWorld woEmpty;
  woEmpty.Save_t(streamtest::Fnm("Levels/Next.wld"));
  _pNetwork->nl_fnmPendingLevel = streamtest::Fnm("Levels/Next.wld");
  _lphCurrent = 2;
  Frame();
  EXPECT_EQ(_lphCurrent, 3);
  EXPECT_EQ(std::string(_pNetwork->nl_fnmLevel), "Levels/Next.wld");
  _lphCurrent = 0;

  struct {
    INDEX bPrediction, bPredictIfServer;
    BOOL bServing, bDemo;
    BOOL bPredicts;
  } aCases[] = {
    {0, 1, FALSE, FALSE, FALSE},
    {1, 0, FALSE, FALSE, TRUE},
    {1, 0, TRUE, FALSE, FALSE},
    {1, 1, TRUE, FALSE, TRUE},
    {1, 1, FALSE, TRUE, FALSE},
  };
  // an entity that asks for prediction until far ahead is marked whenever prediction is on
  CWorld &wo = _pNetwork->nl_wldGame;
  CEntity *pen = enttest::Create(wo, "Predictable");
  enttest::Property<FLOAT>(pen, "Prediction time") = 1e6f;
  pen->Initialize(EVoid());
  pen->SetPredictable(TRUE);
  for (const auto &c : aCases) {
    cli_bPrediction = c.bPrediction;
    cli_bPredictIfServer = c.bPredictIfServer;
    _pNetwork->nl_bServing = c.bServing;
    _bPlayDemoActive = c.bDemo;
    Frame();
    EXPECT_EQ(_bPredictionActive, c.bPredicts) << c.bPrediction << c.bPredictIfServer << c.bServing << c.bDemo;
    // the frame marks, predicts and clears its marks again: none is left for the next frame
    EXPECT_FALSE(pen->en_ulFlags & ENF_MARKEDFORPREDICTION);
    EXPECT_EQ(wo.wo_cenWillBePredicted.Count(), 0);
  }
  cli_bPrediction = 0;
  _pNetwork->nl_bServing = FALSE;
  _bPlayDemoActive = FALSE;

  // every block deletes the predictors before it acts on the world
  CPlayerCharacter pcNobody;
  pcNobody.pc_strName = "Nobody";
  for (NetworkMessageType type : {MSG_SEQ_ALLACTIONS, MSG_SEQ_ADDPLAYER, MSG_SEQ_REMPLAYER, MSG_SEQ_SETPAUSE,
                                  MSG_SEQ_NEWCHARACTER}) {
    pen->AddToPrediction();
    wo.CreatePredictors();
    ASSERT_EQ(wo.wo_cenPredictor.Count(), 1);
    const INDEX iSeq = gs_pses->sst_iLastProcessedSequence + 1;
    // slot 16 is no slot: the block changes nothing but is processed all the same
    ServerSendsBlocks({type == MSG_SEQ_ALLACTIONS ? AllActions(iSeq, gs_pses->sst_tmLastProcessedTick + 0.05f)
                       : type == MSG_SEQ_SETPAUSE ? PauseBlock(iSeq, FALSE, "Local machine")
                                                  : PlayerBlock(type, iSeq, 16, &pcNobody)});
    Frame();
    EXPECT_EQ(gs_pses->sst_iLastProcessedSequence, iSeq) << type;
    EXPECT_EQ(wo.wo_cenPredictor.Count(), 0) << type;
    EXPECT_FALSE(pen->en_ulFlags & ENF_PREDICTED) << type;
  }
  pen->SetPredictable(FALSE);
  wo.UnmarkForPrediction();
  pen->Destroy();
}

TEST_F(GameStream, TheTimerPassRunsAsTheExactTimerSettingSays)
{
  struct {
    INDEX iExactTimer;
    INDEX ctPending;
    INDEX ctPasses;
  } aCases[] = {
    {1, -1, 0}, {1, 0, 1}, {1, 2, 3}, {0, -1, 1}, {2, -1, 1}, {2, 5, 1}, {3, 0, 0},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.iExactTimer * 10 + c.ctPending);
    net_iExactTimer = c.iExactTimer;
    _pNetwork->nl_ctPendingPasses = c.ctPending;
    ServerReceives();
    _pNetwork->TimerLoop();
    EXPECT_EQ(OfType(ServerReceives(), MSG_ACTION).size(), size_t(c.ctPasses));
  }
  // an action message of four idle sources: four zero bits
  net_iExactTimer = 2;
  _pNetwork->TimerLoop();
  const std::vector<Sent> amsg = OfType(ServerReceives(), MSG_ACTION);
  ASSERT_EQ(amsg.size(), 1u);
  EXPECT_EQ(amsg[0].aub, (Bytes{MSG_ACTION, 0}));
}

TEST_F(GameStream, LongChatLinesAreSentOnlyByTheServer)
{
  const CTString strLong(std::string(257, 'x').c_str());
  for (BOOL bServing : {FALSE, TRUE}) {
    _pNetwork->nl_bServing = bServing;
    _pNetwork->SendChat(1, 0xFFFFFFFF, strLong);
    _pNetwork->SendChat(1, 0xFFFFFFFF, "short");
    const std::vector<Sent> amsg = OfType(ServerReceives(), MSG_REQ_CHATLINE);
    ASSERT_EQ(amsg.size(), bServing ? 2u : 1u);
    EXPECT_EQ(amsg.back().aub, (Bytes{MSG_REQ_CHATLINE, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 's', 'h', 'o', 'r', 't', 0}));
  }
}

// Remote administration: the peer's datagrams arrive at the broadcast interface from
// 127.0.0.1:4000, and the replies leave through it.
class RemoteConsole : public GameStream {
protected:
  void SetUp() override {
    GameStream::SetUp();
    cm_bNetworkInitialized = TRUE;
    _pNetwork->nl_bServing = TRUE;
    net_strAdminPassword = "Secret";
    cm_ciBroadcast.SetLocal(NULL);
  }
  ULONG rc_ulSequence = 1;
  void Request(const std::string &strText, UBYTE ubType = MSG_INF_CONSOLELOG, ULONG ulFrom = 0x7F000001) {
    Bytes aub = {ubType};
    aub.insert(aub.end(), strText.begin(), strText.end());
    aub.push_back(0);
    CPacket *ppkt = MakePacket(0, rc_ulSequence++, BROADCAST_CLIENT_ID, aub);
    ppkt->pkt_adrAddress = CAddress{ulFrom, 4000, BROADCAST_CLIENT_ID};
    Deliver(cm_ciBroadcast, ppkt);
  }
  // The replies sent back to an address, as their strings; those to others wait for their call.
  std::vector<std::pair<ULONG, std::string>> rc_aReplies;
  std::vector<std::string> Replies(ULONG ulTo = 0x7F000001) {
    Advance(0.01);
    for (CPacket *ppkt : TakeOutput(cm_ciBroadcast, FALSE)) {
      if (ppkt->pkt_ubFlags == 0) {
        EXPECT_EQ(ppkt->pkt_adrAddress.adr_uwPort, 4000);
        EXPECT_EQ(ppkt->GetPayload()[0], MSG_INF_CONSOLELOG);
        rc_aReplies.push_back({ppkt->pkt_adrAddress.adr_ulAddress, (const char *)ppkt->GetPayload() + 1});
      }
      delete ppkt;
    }
    std::vector<std::string> astr;
    for (auto it = rc_aReplies.begin(); it != rc_aReplies.end();) {
      if (it->first == ulTo) {
        astr.push_back(it->second);
        it = rc_aReplies.erase(it);
      } else {
        ++it;
      }
    }
    return astr;
  }
};

TEST_F(RemoteConsole, ACommandWithThePasswordRunsAndItsOutputGoesBackLineByLine)
{
  Request("rcmd 7 \"sEcReT\"Echo(\"RCMD-OK\")");
  Frame();
  EXPECT_EQ(Replies(), (std::vector<std::string>{"log 7 0 >Echo(\"RCMD-OK\")\n", "log 7 1 RCMD-OK\n"}));

  Request("RCMD 8 \"Secret\"net_iPort = 25601");
  Frame();
  EXPECT_EQ(Replies(), (std::vector<std::string>{"log 8 0 >net_iPort = 25601\n"}));
  EXPECT_EQ(net_iPort, 25601);
  net_iPort = 25600;
}

TEST_F(RemoteConsole, OtherDatagramsAndMachinesThatDoNotServeAreIgnoredSilently)
{
  Request("rcmd 7 \"Secret\"Echo(\"A\")", MSG_INF_HEARTBEAT);
  Request("status");
  Frame();
  _pNetwork->nl_bServing = FALSE;
  Request("rcmd 7 \"Secret\"Echo(\"B\")");
  Frame();
  EXPECT_TRUE(Replies().empty());
  EXPECT_EQ(std::string(con_strCapture), "");
}

TEST_F(RemoteConsole, AWrongPasswordRunsAndAnswersNothingAndIsNeverShown)
{
  struct {
    const char *strPassword;   // the setting
    const char *strRequest;
  } aCases[] = {
    {"Secret", "rcmd 7 \"Guess1\"Echo(\"X\")"},
    {"", "rcmd 7 \"\"Echo(\"X\")"},
    {"", "rcmd 7 \"Guess2\"Echo(\"X\")"},
    {"Secret", "rcmd seven \"Secret\"Echo(\"X\")"},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strRequest);
    Defence_Forget();
    CaptureConsole();
    net_strAdminPassword = c.strPassword;
    Request(c.strRequest);
    Frame();
    EXPECT_TRUE(Replies().empty());
    EXPECT_EQ(std::string(con_strCapture), "Server: Client '127.0.0.1', Wrong password for remote administration.\n");
  }
}

// The right password with no command, or only blanks, is a command like any other: logged,
// run (it does nothing) and answered with its echo; it is no wrong guess.
TEST_F(RemoteConsole, AnEmptyCommandRunsAsAnyOther)
{
  const struct {
    const char *strRequest;
    const char *strPrinted;
    const char *strReply;
  } aCases[] = {
    {"rcmd 7 \"Secret\"", "Server: Client '127.0.0.1', Admin cmd: \n", "log 7 0 >\n"},
    {"rcmd 7 \"Secret\"   ", "Server: Client '127.0.0.1', Admin cmd:    \n", "log 7 0 >   \n"},
    {"rcmd 7 \"Secret\"\t", "Server: Client '127.0.0.1', Admin cmd: \\x09\n", "log 7 0 >\t\n"},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strRequest);
    CaptureConsole();
    for (INDEX i = 0; i < 6; i++) {
      Request(c.strRequest);
    }
    Frame();
    EXPECT_EQ(Replies(), std::vector<std::string>(6, c.strReply));
    EXPECT_EQ(std::string(con_strCapture), [&] {
      std::string str;
      for (INDEX i = 0; i < 6; i++) str += c.strPrinted;
      return str;
    }());
  }
  Request("rcmd 8 \"Secret\"Echo(\"Z\")");
  Frame();
  EXPECT_EQ(Replies(), (std::vector<std::string>{"log 8 0 >Echo(\"Z\")\n", "log 8 1 Z\n"}));
}

TEST_F(RemoteConsole, AnAddressIsIgnoredForAMinuteAfterFiveWrongPasswords)
{
  for (INDEX i = 0; i < 8; i++) {
    Request("rcmd 7 \"Guess\"Echo(\"X\")");
  }
  Request("rcmd 7 \"Secret\"Echo(\"X\")");
  Frame();
  EXPECT_EQ(CountPrinted("Wrong password"), 5);
  EXPECT_EQ(CountPrinted("Server: Client '127.0.0.1', too many wrong passwords, ignored for a minute.\n"), 1);
  EXPECT_EQ(CountPrinted("Admin cmd"), 0);
  Request("rcmd 7 \"Secret\"Echo(\"X\")");
  Frame();
  EXPECT_EQ(CountPrinted("too many"), 1);
  EXPECT_EQ(CountPrinted("Admin cmd"), 0);
  Request("rcmd 7 \"Secret\"Echo(\"Other\")", MSG_INF_CONSOLELOG, 0x7F000002);
  Frame();
  EXPECT_TRUE(Replies().empty());
  EXPECT_EQ(Replies(0x7F000002), (std::vector<std::string>{"log 7 0 >Echo(\"Other\")\n", "log 7 1 Other\n"}));

  Frame(60.0);
  Request("rcmd 9 \"Secret\"Echo(\"Y\")");
  Frame();
  EXPECT_EQ(Replies(), (std::vector<std::string>{"log 9 0 >Echo(\"Y\")\n", "log 9 1 Y\n"}));
}

// Wrong "rcmd" passwords are counted for each address in a table of thousands: after its five
// guesses every further one of that address is ignored, right or not, while an address that never
// guessed is heard, however many addresses guessed before it. The lines about them take their
// bytes from the budgets of the lines about remote administration, 1 kB of an address and 8 kB of
// all in a row, then 32 and 1024 bytes a second, and those held back are told with the next line.
TEST_F(RemoteConsole, WrongPasswordsFromManyAddressesAreLoggedWithinABudget)
{
  CaptureConsole();
  for (ULONG ul = 0; ul < 300; ul++) {
    for (INDEX i = 0; i < 6; i++) {
      Request("rcmd 7 \"Guess\"Echo(\"X\")", MSG_INF_CONSOLELOG, 0x0A000000 + ul);
    }
  }
  Frame();
  const size_t ctBytes = strlen(con_strCapture.str_String);
  EXPECT_GT(ctBytes, 8192u - 200u);
  EXPECT_LE(ctBytes, 8192u);
  EXPECT_GE(CountPrinted("too many wrong passwords"), 1);
  Frame(1.0);
  Request("rcmd 7 \"Secret\"Echo(\"X\")", MSG_INF_CONSOLELOG, 0x0A000000);
  Frame();
  EXPECT_TRUE(Replies(0x0A000000).empty());
  EXPECT_EQ(CountPrinted("Admin cmd"), 0);
  Request("rcmd 7 \"Secret\"Echo(\"X\")", MSG_INF_CONSOLELOG, 0x0B000001);
  Frame();
  EXPECT_EQ(Replies(0x0B000001), std::vector<std::string>({"log 7 0 >Echo(\"X\")\n", "log 7 1 X\n"}));
  EXPECT_EQ(CountPrinted("Admin cmd"), 1);
  Frame(60.0);
  Request("rcmd 7 \"Guess\"Echo(\"X\")", MSG_INF_CONSOLELOG, 0x0B000002);
  Frame();
  const std::string strLog = con_strCapture.str_String;
  const std::string strTold = "Server: \xE2\x80\xA6 and ";
  const size_t iTold = strLog.rfind(strTold);
  ASSERT_NE(iTold, std::string::npos);
  int ctHeldBack = 0, ctAddresses = 0;
  ASSERT_EQ(sscanf(strLog.c_str() + iTold + strTold.size(), "%d more lines about remote administration from %d addresses",
                   &ctHeldBack, &ctAddresses), 2) << strLog.substr(iTold);
  EXPECT_GT(ctHeldBack, 1500);
  EXPECT_GT(ctAddresses, 250);
  EXPECT_NE(strLog.find("Server: Client '11.0.0.2', Wrong password for remote administration.\n", iTold), std::string::npos);
  Defence_Forget();
}

TEST_F(RemoteConsole, GameInactiveEmptiesTheBroadcastQueue)
{
  Request("rcmd 7 \"Secret\"Echo(\"X\")");
  _cmiComm.Client_Update();
  _pNetwork->GameInactive();
  Frame();
  EXPECT_TRUE(Replies().empty());
}

}  // namespace

}  // namespace gamestreamtests
