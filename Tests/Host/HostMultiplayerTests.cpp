// Several players as they meet the host: a dedicated server on the repository's level and
// headless clients on loopback, each process with its own user directory, all from one copy of
// the laid-out installation in /tmp.

#include "HostMultiplayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Four clients started together each join with a player of their own, all walk from their own
// start, and every machine reports the same state for the same ticks; a fifth finds the server
// full. A name keeps its GUID from run to run; no two names share one.
TEST_F(HostPlayers, FourClientsPlayTogetherAndAFifthIsRefused)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  const std::vector<std::string> astrNames = {"Ann", "Bob", "Cid", "Dee"};
  const std::vector<std::string> astrScripts = {"Scripts/Walk.ini", "Scripts/Walk2.ini", "Scripts/Walk3.ini",
                                                "Scripts/Walk4.ini"};
  std::vector<Process *> aprcClients;
  for (size_t i = 0; i < astrNames.size(); i++) {
    // the first records its game, for the demo test below
    aprcClients.push_back(&StartClient(astrNames[i], astrScripts[i], 20, i == 0 ? "StartDemoRecording();" : ""));
  }
  for (Process *pprc : aprcClients) {
    ASSERT_TRUE(pprc->WaitForText("  joined\n"));
  }
  Process &prcFifth = StartClient("Eve", "Scripts/Walk.ini", 20);
  EXPECT_EQ(prcFifth.Exit(), 1);
  EXPECT_NE(prcFifth.Output().find("Server full!"), std::string::npos);
  for (Process *pprc : aprcClients) {
    EXPECT_EQ(pprc->Exit(), 0) << pprc->Name();
  }

  // the same name again, from the same user directory: the same character rejoins
  const std::string strGuidAnn = Guid("Ann");
  Process &prcAgain = StartClient("Ann", "Scripts/Walk.ini", 3);
  EXPECT_EQ(prcAgain.Exit(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  EXPECT_EQ(Guid("Ann"), strGuidAnn);
  std::set<std::string> setGuids;
  for (const std::string &strName : astrNames) {
    EXPECT_EQ(Guid(strName).size(), 16u) << strName;
    setGuids.insert(Guid(strName));
  }
  EXPECT_EQ(setGuids.size(), 4u);

  const std::string strServer = prcServer.Output();
  EXPECT_EQ(CountOf(strServer, "CRC check OK\n"), 5) << strServer;
  EXPECT_EQ(CountOf(strServer, "Ann^r joined\n"), 2) << strServer;
  // the game of four, up to the second run of the same name
  const std::string strGame = strServer.substr(0, strServer.rfind("Ann^r joined\n"));
  std::map<std::string, std::string> mapServer;
  for (const std::string &str : ReportLines(strGame)) mapServer[str.substr(0, str.find(' ', 5))] = str;
  // every player walks more than 2 m on the server
  for (int iSlot = 0; iSlot < 4; iSlot++) {
    float fFirst = 0.0f, fLast = 0.0f, tm, fX;
    bool bSeen = false;
    for (const std::string &str : ReportLines(strGame)) {
      if (!PlayerAt(str, iSlot, tm, fX)) continue;
      if (!bSeen) fFirst = fX;
      fLast = fX;
      bSeen = true;
    }
    EXPECT_GT(fLast - fFirst, 2.0f) << "p" << iSlot;
  }
  // every client reports what the server reports for the same tick
  for (Process *pprc : aprcClients) {
    const std::string strClient = pprc->Output();
    EXPECT_EQ(CountOf(strClient, "SYNCBAD"), 0) << pprc->Name();
    int ctCommon = 0;
    for (const std::string &str : ReportLines(strClient)) {
      const auto it = mapServer.find(str.substr(0, str.find(' ', 5)));
      if (it == mapServer.end()) continue;
      ctCommon++;
      EXPECT_EQ(str, it->second) << pprc->Name();
    }
    EXPECT_GE(ctCommon, 5) << pprc->Name();
  }
  EXPECT_EQ(CountOf(strServer, "SYNCBAD"), 0);

  // the first client's demo plays to its end; cut after its start, or with one byte of a
  // block's size flipped, it plays to the break and says so with its exit code
  const std::string strTemp = m_strRoot + "game/Temp/";
  const std::string strDemo = ReadFile(strTemp + "Recorded00.dem");
  const size_t iBlock = strDemo.find("DTCK");
  ASSERT_NE(iBlock, std::string::npos);
  std::ofstream(strTemp + "Cut.dem", std::ios::binary) << strDemo.substr(0, iBlock + (strDemo.size() - iBlock) / 2);
  std::string strFlipped = strDemo;
  strFlipped[iBlock + 4 + 4 + 3] ^= 0x80;
  std::ofstream(strTemp + "Flipped.dem", std::ios::binary) << strFlipped;
  EXPECT_EQ(PlayDemo("Temp/Recorded00.dem"), 0);
  EXPECT_EQ(PlayDemo("Temp/Cut.dem"), 1);
  EXPECT_EQ(PlayDemo("Temp/Flipped.dem"), 1);
}

// A level change with two players in the game: both are carried over and walk on in the new
// level, on the server and on both clients.
TEST_F(HostPlayers, PlayersWalkOnAfterALevelChange)
{
  // a level that changes to the repository's level 10 s into the game, when a synchronisation
  // check falls due too: every machine changes after the same tick, and their checks agree
  ASSERT_EQ(BuildChangingLevel("entity LevelChanger at 1 1 1 0 0 0 \"Level\"=Levels/ZT_Room.wld \"Change time\"=10\n"),
            0);

  // the game waits for the first player, so that the change comes after both joined; late in
  // the game every machine tells how many level changes it has seen
  const std::string strOnTick = TellingOnTick("20.0");
  Process &prcServer = StartServer("Levels/Change.wld", " ser_bWaitFirstPlayer=1;" + strOnTick);
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcA = StartClient("Ann", "Scripts/Walk.ini", 24, strOnTick);
  Process &prcB = StartClient("Bob", "Scripts/Walk2.ini", 24, strOnTick);
  EXPECT_EQ(prcA.Exit(), 0);
  EXPECT_EQ(prcB.Exit(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);

  for (Process *pprc : {&prcServer, &prcA, &prcB}) {
    const std::string strOut = pprc->Output();
    // the game's start counts as the first level
    EXPECT_NE(strOut.find("  level change: 2\n"), std::string::npos) << pprc->Name();
    EXPECT_EQ(CountOf(strOut, "SYNCBAD"), 0) << pprc->Name();
    // each player walks in the old level, up to the change at 10 s, and in the new one
    for (int iSlot = 0; iSlot < 2; iSlot++) {
      for (const bool bAfter : {false, true}) {
        std::vector<float> afX;
        float tm, fX;
        for (const std::string &str : ReportLines(strOut)) {
          if (PlayerAt(str, iSlot, tm, fX) && (bAfter ? tm >= 11.0f : tm <= 10.0f)) afX.push_back(fX);
        }
        ASSERT_GE(afX.size(), 2u) << pprc->Name() << " p" << iSlot << (bAfter ? " after" : " before");
        EXPECT_GT(afX.back() - afX.front(), 0.5f) << pprc->Name() << " p" << iSlot << (bAfter ? " after" : " before");
      }
    }
  }
}

// A level change to a world that is not there, twice: every machine says which file it could not
// open, each time, goes back to the level it had, and the player walks on there. The first change
// falls due within the 20 ticks the default state of the level is warmed up for, on the server
// and on the joining client: that warm-up asks for it too, and must leave the game none of it.
TEST_F(HostPlayers, AMissingLevelIsNamedAndThePlayerWalksOn)
{
  ASSERT_EQ(BuildChangingLevel("entity LevelChanger at 1 1 1 0 0 0 \"Level\"=Levels/Missing.wld \"Change time\"=0.5\n"
                               "entity LevelChanger at 1 1 2 0 0 0 \"Level\"=Levels/Missing.wld \"Change time\"=6\n"),
            0);
  const std::string strTop = m_strRoot + "game/";
  const std::string strOnTick = TellingOnTick("10.0");
  Process &prcServer = StartServer("Levels/Change.wld", " ser_bWaitFirstPlayer=1;" + strOnTick);
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcA = StartClient("Ann", "Scripts/Walk.ini", 13, strOnTick);
  EXPECT_EQ(prcA.Exit(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);

  for (Process *pprc : {&prcServer, &prcA}) {
    const std::string strOut = pprc->Output();
    // each failure names the file, on the line after the heading
    EXPECT_EQ(CountOf(strOut, "Cannot change level:\n"), 2) << pprc->Name() << "\n" << strOut;
    EXPECT_EQ(CountOf(strOut, "Cannot change level:\nCannot open file `" + strTop + "Levels/Missing.wld'"), 2)
      << pprc->Name() << "\n" << strOut;
    // the two changes that went back count as level changes, the game's start as the first
    EXPECT_NE(strOut.find("  level change: 3\n"), std::string::npos) << pprc->Name();
    EXPECT_EQ(CountOf(strOut, "SYNCBAD"), 0) << pprc->Name();
    // the player walks between the changes and after the second
    for (const std::pair<float, float> &tmRange : {std::make_pair(1.0f, 5.5f), std::make_pair(7.0f, 11.0f)}) {
      std::vector<float> afX;
      float tm, fX;
      for (const std::string &str : ReportLines(strOut)) {
        if (PlayerAt(str, 0, tm, fX) && tm >= tmRange.first && tm <= tmRange.second) afX.push_back(fX);
      }
      ASSERT_GE(afX.size(), 2u) << pprc->Name() << " from " << tmRange.first;
      EXPECT_GT(afX.back() - afX.front(), 0.5f) << pprc->Name() << " from " << tmRange.first;
    }
  }
}

// Joins across a level change, on a server with room for one client: a peer that asked to
// connect before the change and asks for the state after it is told of the new level, not sent a
// state it could not read; a client whose join breaks half way (it has not the level) says why at
// once and leaves its slot free, so that the next client joins into the new level.
TEST_F(HostPlayers, AJoinAcrossALevelChangeGetsTheNewLevelAndABrokenJoinHoldsNoSlot)
{
  ASSERT_EQ(BuildChangingLevel("entity LevelChanger at 1 1 1 0 0 0 \"Level\"=Levels/ZT_Room.wld \"Change time\"=3\n"),
            0);
  Process &prcServer = StartServer("Levels/Change.wld", " net_iMaxClients=2;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  // the datagrams the peer heard name a level
  auto Heard = [](const ScriptedSlot &ss, const std::string &strLevel) {
    for (const std::vector<uint8_t> &aub : ss.ss_aaubHeard) {
      if (std::string(aub.begin(), aub.end()).find(strLevel) != std::string::npos) return true;
    }
    return false;
  };
  auto PumpUntil = [](ScriptedSlot &ss, const std::function<bool(void)> &fnDone) {
    for (const double dStart = hosttest::Now(); !fnDone() && hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
      usleep(2000);
      ss.Pump();
    }
    return fnDone();
  };
  {
    ScriptedSlot ss(m_iPort);
    ASSERT_TRUE(ss.Admit());
    ss.SendMessage(ScriptedSlot::ConnectRequest(1));
    ASSERT_TRUE(PumpUntil(ss, [&] { return Heard(ss, "Change.wld"); }));
    ASSERT_FALSE(prcServer.Output().find("ZV t=3.00") != std::string::npos) << "connected after the change";
    ASSERT_TRUE(PumpUntil(ss, [&] { return prcServer.Output().find("ZV t=4.00") != std::string::npos; }));
    ss.ss_aaubHeard.clear();
    ss.SendMessage({9});   // the request for the session's state
    EXPECT_TRUE(PumpUntil(ss, [&] { return Heard(ss, "ZT_Room.wld"); }));
    EXPECT_TRUE(prcServer.WaitForText("Server: The level changed while '127.0.0.1' joined: sending the new one\n"));
    ss.SendMessage({48});   // leaving
    ASSERT_TRUE(prcServer.WaitForText("Server: Client '127.0.0.1' disconnected.\n"));
  }

  // a client without the level the server runs now
  const std::string strLevel = m_strRoot + "game/Levels/ZT_Room.wld";
  ASSERT_EQ(rename(strLevel.c_str(), (strLevel + ".away").c_str()), 0);
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 30);
  EXPECT_EQ(prcAnn.Exit(), 1);
  const std::string strAnn = prcAnn.Output();
  EXPECT_EQ(CountOf(strAnn, "Joining session at: "), 1) << "tried again\n" << strAnn;
  const size_t iWhy = strAnn.find("Cannot join the session: ");
  ASSERT_NE(iWhy, std::string::npos) << strAnn;
  EXPECT_NE(strAnn.substr(iWhy, strAnn.find('\n', iWhy) - iWhy).find("ZT_Room.wld"), std::string::npos) << strAnn;
  EXPECT_EQ(strAnn.find("Server full!"), std::string::npos) << strAnn;
  // Ann said it left: its slot is free at once, not after the server's time-out (300 s)
  for (const double dStart = hosttest::Now();
       CountOf(prcServer.Output(), "Server: Client '127.0.0.1' disconnected.\n") < 2 && hosttest::Now() - dStart < 20.0;) {
    usleep(20000);
  }
  EXPECT_EQ(CountOf(prcServer.Output(), "Server: Client '127.0.0.1' disconnected.\n"), 2) << prcServer.Output();
  ASSERT_EQ(rename((strLevel + ".away").c_str(), strLevel.c_str()), 0);

  // the slot is free: the next client joins, into the new level
  // (told at its first tick in the game: the default state's warm-up runs to 1 s only)
  Process &prcBob = StartClient("Bob", "Scripts/Walk.ini", 4, TellingOnTick("2.0"));
  EXPECT_EQ(prcBob.Exit(), 0) << prcBob.Output();
  EXPECT_NE(prcBob.Output().find("  joined\n"), std::string::npos) << prcBob.Output();
  EXPECT_NE(prcBob.Output().find("  level change: 2\n"), std::string::npos) << prcBob.Output();
  EXPECT_EQ(prcServer.Stop(), 0);
  EXPECT_EQ(CountOf(prcServer.Output(), "Server full!"), 0) << prcServer.Output();
}

// What a player reads: an unreachable server is given up within the stated 10 s, with its
// address; a server that drops a client is reported once.
TEST_F(HostPlayers, ClientMessagesEndTheirLinesAndSayWhatHappened)
{
  Process &prcLost = StartClient("Ann", "Scripts/Walk.ini", 60);
  ASSERT_TRUE(prcLost.WaitForText("Joining session at: '127.0.0.1'\n"));
  const double dJoining = hosttest::Now();
  EXPECT_EQ(prcLost.Exit(), 1);
  EXPECT_LT(hosttest::Now() - dJoining, 20.0);
  const std::string strPort = m_strPort.substr(10, m_strPort.size() - 11);
  EXPECT_NE(prcLost.Output().find("Cannot join the session: No answer from 127.0.0.1:" + strPort + "\n"),
            std::string::npos);

  // kicked: the reason once, on a line of its own, markup-free names on the client's standard
  // output (the dedicated server's shows the console's markup)
  Process &prcServer = StartServer("Levels/ZT_Room.wld",
                                   " ser_bWaitFirstPlayer=1; extern INDEX zt_bKicked=0; cmd_cmdOnTick=\"ZV_ReportEachSecond(); "
                                   "if (ser_bWaitFirstPlayer == 0 && zt_bKicked == 0) { zt_bKicked = 1; "
                                   "KickClient(1, \\\"bye\\\"); }\";");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcKicked = StartClient("Bob", "Scripts/Walk.ini", 60);
  EXPECT_EQ(prcKicked.Exit(), 3);
  EXPECT_EQ(prcServer.Stop(), 0);
  EXPECT_EQ(CountOf(prcKicked.Output(), "Disconnected"), 1) << prcKicked.Output();
  EXPECT_NE(prcKicked.Output().find("\nDisconnected: Admin: bye\n"), std::string::npos);
  EXPECT_NE(prcServer.Output().find("\n^oBob^r joined\n"), std::string::npos);
  EXPECT_EQ(prcKicked.Output().find("^o"), std::string::npos);
  EXPECT_EQ(prcKicked.Output().find("^r"), std::string::npos);
}

// The synchronisation checks of its remote clients the server received, by tick: how many
// clients each. A check is confirmed, or early when the server's own session, loaded, has not
// made that tick's check yet.
std::map<double, int> ReceivedChecks(const std::string &strServer)
{
  std::map<double, int> mapChecks;
  for (const std::string strCheck : {"SYNCOK: Client '127.0.0.1', Tick ", "SYNCEARLY: Client '127.0.0.1', Tick "}) {
    for (size_t i = strServer.find(strCheck); i != std::string::npos; i = strServer.find(strCheck, i + 1)) {
      mapChecks[atof(strServer.c_str() + i + strCheck.size())]++;
    }
  }
  return mapChecks;
}

#include "../AddressSanitizer.h"
#if defined(ZE_ADDRESS_SANITIZER)
// The sanitizers pad every block and keep caches of their own, and slow everything down.
const long FLOOD_MEMORY_KB = 32 * 1024;
#else
const long FLOOD_MEMORY_KB = 20 * 1024;
#endif

// One client cannot freeze, fill or exhaust the server. An admitted scripted slot floods it for
// 10 s with each kind of costly request in turn; all the while two real walking clients get
// every tick, their synchronisation checks coming at each second of game time and agreeing with
// the server, and after it their game is where the server's is; the server's resident memory
// stays within 20 MB of what it was before, and the flooding slot is ordered out for a protocol
// violation, which the console says: a slot in the session at its first request asked again,
// after which it is no longer heard. A connection flooding session requests is admitted by the
// first, and the others ask nothing: they are ignored. The game is judged by its own time: on a machine busy with other work the
// game's seconds may take longer than the clock's.
TEST_F(HostPlayers, AFloodingClientIsOrderedOutWhileThePlayersPlayOn)
{
  // the sanitizers' quarantine would keep freed packets resident: a small one, as without them
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " ser_bReportSyncEarly=1;", {"ASAN_OPTIONS=quarantine_size_mb=4"});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  Process &prcBob = StartClient("Bob", "Scripts/Walk2.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Ann^r joined\n"));
  ASSERT_TRUE(prcServer.WaitForText("Bob^r joined\n"));
  // both clients check: some tick checked by two
  auto BothChecked = [&]() {
    for (const auto &itCheck : ReceivedChecks(prcServer.Output())) {
      if (itCheck.second == 2) return true;
    }
    return false;
  };
  for (const double dStart = hosttest::Now(); !BothChecked() && hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
    usleep(100000);
  }
  ASSERT_TRUE(BothChecked()) << "no check of both clients";

  const long lStartKB = ResidentKB(prcServer.Pid());
  ASSERT_GT(lStartKB, 0);
  long lMostKB = lStartKB;
  // the ticks checked by both clients
  std::set<double> setChecked;
  const struct {
    const char *strWhat;
    std::vector<uint8_t> aubRequest;
    int iPerSecond;
    bool bSession;   // the slot has its session (as an observer) before it floods
    int ctOrders;    // orders to disconnect: a second one drops a slot still heard after the first
  } aRows[] = {
    {"state-delta requests", {9}, 4000, true, 1},
    {"file-list requests", {11}, 4000, true, 1},
    // the first is its session request, and it is admitted; the others ask nothing any more
    {"connection requests", ScriptedSlot::ConnectRequest(0), 3000, false, 0},
  };
  for (const auto &row : aRows) {
    SCOPED_TRACE(row.strWhat);
    m_procs.Note(std::string("flooding with ") + row.strWhat);
    const std::string strBefore = prcServer.Output();
    ScriptedSlot ss(m_iPort);
    ASSERT_TRUE(ss.Admit());
    if (row.bSession) {
      ss.SendMessage(ScriptedSlot::ConnectRequest(0));
      // the reply of two packets
      for (const double dStart = hosttest::Now(); ss.ss_ctReliable < 2 && hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
        usleep(2000);
        ss.Pump();
      }
      ASSERT_GE(ss.ss_ctReliable, 2) << "no reply to the connect request";
    }
    const double dStart = hosttest::Now();
    double dLooked = 0.0;
    long ctSent = 0;
    for (double dNow = dStart; dNow - dStart < 10.0; dNow = hosttest::Now()) {
      for (; ctSent < long((dNow - dStart) * row.iPerSecond); ctSent++) ss.SendMessage(row.aubRequest);
      ss.Pump();
      if (dNow - dLooked >= 0.1) {
        dLooked = dNow;
        lMostKB = std::max(lMostKB, ResidentKB(prcServer.Pid()));
        for (const auto &itCheck : ReceivedChecks(prcServer.Output())) {
          if (itCheck.second == 2) setChecked.insert(itCheck.first);
        }
      }
      usleep(1000);
    }
    // ordered out (and ordered again a second later while still heard), and gone: what it sends
    // now comes from nobody
    const std::string strDuring = prcServer.Output().substr(strBefore.size());
    EXPECT_EQ(CountOf(strDuring, "Client '127.0.0.1' ordered to disconnect: Protocol violation\n"), row.ctOrders)
        << strDuring;
    EXPECT_EQ(CountOf(strDuring, "Forcing client '127.0.0.1' to disconnect\n"), std::max(row.ctOrders - 1, 0)) << strDuring;
    EXPECT_EQ(CountOf(strDuring, "Server: Client '127.0.0.1' disconnected.\n"), std::min(row.ctOrders, 1)) << strDuring;
  }
  m_procs.Note("server resident: " + std::to_string(lStartKB) + " kB before the floods, at most " +
               std::to_string(lMostKB) + " kB during them");
  EXPECT_LE(lMostKB - lStartKB, FLOOD_MEMORY_KB) << "kB resident at the start: " << lStartKB;

  // the players played on through all of it, and reach the game time the server has now
  EXPECT_TRUE(prcAnn.Running());
  EXPECT_TRUE(prcBob.Running());
  const float tmServer = LastReportTime(prcServer.Output());
  for (Process *pprc : {&prcAnn, &prcBob}) {
    for (const double dStart = hosttest::Now();
         LastReportTime(pprc->Output()) < tmServer && hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
      usleep(100000);
    }
    EXPECT_GE(LastReportTime(pprc->Output()), tmServer) << pprc->Name();
  }
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcBob.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  for (Process *pprc : {&prcServer, &prcAnn, &prcBob}) {
    EXPECT_EQ(CountOf(pprc->Output(), "SYNCBAD"), 0) << pprc->Name();
    EXPECT_EQ(CountOf(pprc->Output(), "Disconnected"), 0) << pprc->Name();
  }
  // the floods ran 30 s (on a loaded machine the game's time may run slower): every check from
  // the first to the last came from both players, a second of game time apart (to the tick of
  // 0.05 s)
  ASSERT_GE(setChecked.size(), 15u);
  for (auto it = std::next(setChecked.begin()); it != setChecked.end(); ++it) {
    EXPECT_NEAR(*it - *std::prev(it), 1.0, 0.06) << "check of tick " << *it;
  }
}

// Junk of every kind a joined peer can send, from one seeded generator: random datagrams; its
// own id with random flags, sequences and transfer sizes; the messages of a real client cut
// short, reliable and unreliable; and what the server sent it, echoed back cut or with a bit
// flipped.
class JunkMaker {
public:
  explicit JunkMaker(uint32_t ulSeed) : jm_rnd(ulSeed) {}

  void SendSome(ScriptedSlot &ss)
  {
    switch (Below(4)) {
    case 0: ss.SendDatagram(Random(1 + Below(1500))); break;
    case 1: {
      static const uint32_t aulTransfers[] = {0, 0xFFFFFFFFu, 0x7FFFFFFFu, 1400, 2048};
      const uint32_t ulTransfer = Below(2) ? aulTransfers[Below(5)] : uint32_t(jm_rnd());
      const uint32_t ulSequence = Below(2) ? ss.NextSequence() + Below(8) : uint32_t(jm_rnd());
      ss.SendPacket(uint8_t(jm_rnd()), ulSequence, ss.ID(), ulTransfer, Random(Below(1401)));
      break;
    }
    case 2: {
      std::vector<uint8_t> aub = RealMessage();
      aub.resize(1 + Below(uint32_t(aub.size())));
      if (Below(2)) {
        ss.SendMessage(aub);
      } else {
        ss.SendUnreliable(aub);
      }
      break;
    }
    default:
      if (!ss.ss_aaubHeard.empty()) {
        std::vector<uint8_t> aub = ss.ss_aaubHeard[Below(uint32_t(ss.ss_aaubHeard.size()))];
        if (Below(2)) {
          aub.resize(1 + Below(uint32_t(aub.size())));
        } else {
          aub[Below(uint32_t(aub.size()))] ^= uint8_t(1 << Below(8));
        }
        ss.SendDatagram(aub);
      }
      break;
    }
  }

private:
  std::mt19937 jm_rnd;

  uint32_t Below(uint32_t ul) { return ul == 0 ? 0 : jm_rnd() % ul; }
  std::vector<uint8_t> Random(size_t ct)
  {
    std::vector<uint8_t> aub(ct);
    for (uint8_t &ub : aub) ub = uint8_t(jm_rnd());
    return aub;
  }
  // A float as a client may send one: small, huge, not a number, or any bits at all.
  uint32_t AnyFloat(void)
  {
    static const float afSpecial[] = {0.0f, 1.0f, -3.0f, 1e30f, -1e30f, 3.4e38f, INFINITY, -INFINITY, NAN, 1e-40f};
    const float f = afSpecial[Below(10)];
    uint32_t ul;
    memcpy(&ul, &f, 4);
    return Below(3) == 0 ? uint32_t(jm_rnd()) : ul;
  }
  std::vector<uint8_t> RealMessage(void)
  {
    const uint32_t aulZero[8] = {};
    switch (Below(10)) {
    case 0: {
      // actions for one of the first slots, the peer's own among them
      MessageWriter mw(18);
      mw.Bits(1, 1).Bits(Below(4), 4).Bits(Below(1024), 10);
      mw << uint64_t(jm_rnd());
      for (int i = 0; i < 9; i++) mw.Bits(1, 1).Bits(AnyFloat(), 32);
      mw.Bits(0, 6).Bits(jm_rnd(), 32).Bits(0, 2).Bits(0, 3);
      return mw.mw_aub;
    }
    case 1: return (MessageWriter(19) << float(Below(100)) << uint32_t(jm_rnd()) << uint32_t(jm_rnd()) << uint32_t(0)).mw_aub;
    case 2: return (MessageWriter(28) << uint32_t(jm_rnd()) << uint32_t(jm_rnd()) << "junk").mw_aub;
    case 3: return ScriptedSlot::PlayerRequest("Junk");
    case 4: {
      std::vector<uint8_t> aub = ScriptedSlot::PlayerRequest("Junk");
      aub[0] = 17;
      const uint32_t ulSlot = Below(4);
      aub.insert(aub.begin() + 1, (const uint8_t *)&ulSlot, (const uint8_t *)&ulSlot + 4);
      return aub;
    }
    case 5: return (MessageWriter(30) << uint32_t(jm_rnd()) << uint32_t(jm_rnd()) << uint32_t(jm_rnd())).mw_aub;
    case 6: return (MessageWriter(27) << uint32_t(jm_rnd() % 2000) << uint32_t(Below(100))).mw_aub;
    case 7: return (MessageWriter(13) << uint32_t(jm_rnd()) << uint32_t(Below(200))).mw_aub;
    case 8: return ScriptedSlot::ConnectRequest(1);
    default: return MessageWriter(uint8_t(jm_rnd() & 0x3F)).Bytes(aulZero, sizeof(aulZero)).mw_aub;
    }
  }
};

// A game second stopped by the junk would take many; a machine busy with other work takes a
// little longer than a second now and then.
#if defined(ZE_ADDRESS_SANITIZER)
const double JUNK_TICK_GAP = 6.0;
#else
const double JUNK_TICK_GAP = 3.0;
#endif

// Junk from a joined peer stops no tick: beside a walking client, a peer on 127.0.0.2 joins
// with a player, sends a seeded mix of every kind of junk, 4000 datagrams a second for 25 s,
// and every 2 s leaves and joins again from a new socket. The server makes every game second
// within 3 s of wall time (6 s in the sanitizer build), the walking client's synchronisation
// checks come every second, no player is put where no number is, and the server stays under
// 40 MB.
TEST_F(HostPlayers, JunkFromAJoinedPeerStopsNoTick)
{
  // a junk pause request would stop the game as any client's may: not what is measured here
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " ser_bClientsMayPause=0; ser_bReportSyncEarly=1;",
                                   {"ASAN_OPTIONS=quarantine_size_mb=4"});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Ann^r joined\n"));
  for (const double dStart = hosttest::Now();
       ReceivedChecks(prcServer.Output()).size() < 2 && hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
    usleep(100000);
  }

  // when each game second of the server and each check of the walking client was first seen
  std::map<double, double> mapSecondAt, mapCheckAt;
  long lMostKB = 0;
  auto Look = [&](double dNow) {
    const std::string strServer = prcServer.Output();
    for (const std::string &str : ReportLines(strServer)) mapSecondAt.emplace(atof(str.c_str() + 5), dNow);
    for (const auto &itCheck : ReceivedChecks(strServer)) mapCheckAt.emplace(itCheck.first, dNow);
    lMostKB = std::max(lMostKB, ResidentKB(prcServer.Pid()));
  };
  Look(hosttest::Now());
  const double dCPUBefore = ProcessorSeconds(prcServer.Pid());
  const size_t ctSecondsBefore = mapSecondAt.size();

  // each join from a socket of its own, as a peer that starts again does: a slot left behind
  // stays until the server frees it
  std::unique_ptr<ScriptedSlot> pss;
  JunkMaker jm(157);
  // 0 junking, 1 asking for a connection, 2 waiting for the session's reply
  int iState = 1;
  double dStateSince = 0.0, dAsked = 0.0, dLooked = 0.0, dJunked = 0.0;
  long ctSent = 0, ctJoins = 0;
  const long JUNK_PER_SECOND = 4000;
  const double dStart = hosttest::Now();
  for (double dNow = dStart, dBefore = dStart; dNow - dStart < 25.0; dBefore = dNow, dNow = hosttest::Now()) {
    if (pss == nullptr) {
      pss.reset(new ScriptedSlot(m_iPort, "127.0.0.2"));
    }
    ScriptedSlot &ss = *pss;
    ss.Pump();
    if (iState == 0) {
      dJunked += dNow - dBefore;
      for (; ctSent < long(dJunked * JUNK_PER_SECOND); ctSent++) jm.SendSome(ss);
      if (dNow - dStateSince >= 2.0) {
        ss.SendMessage({48});
        pss.reset();
        iState = 1;
        dStateSince = dNow;
      }
    } else if (iState == 1) {
      if (ss.ID() != 0) {
        ss.SendMessage(ScriptedSlot::ConnectRequest(1));
        iState = 2;
        dStateSince = dNow;
      } else if (dNow - dAsked >= 0.5) {
        ss.SendPacket(0x17, 0, 0x2F2F, 1, {0x41});
        dAsked = dNow;
      }
    } else if (ss.ss_ctReliable >= 2 || ss.ss_strDisconnection != "" || dNow - dStateSince > 5.0) {
      // with a player, or refused: the junk goes either way, from the slot it has
      ss.SendMessage(ScriptedSlot::PlayerRequest("Junk"));
      ctJoins++;
      iState = 0;
      dStateSince = dNow;
    }
    if (dNow - dLooked >= 0.05) {
      dLooked = dNow;
      Look(dNow);
    }
    usleep(1000);
  }
  const double dCPU = ProcessorSeconds(prcServer.Pid()) - dCPUBefore;
  Look(hosttest::Now());
  const std::string strUse = "junk run: " + std::to_string(ctSent) + " datagrams, " + std::to_string(ctJoins) +
                             " joins; server " + std::to_string(dCPU) + " s of processor time in " +
                             hosttest::Seconds(hosttest::Now() - dStart) + ", at most " + std::to_string(lMostKB) +
                             " kB resident";
  m_procs.Note(strUse);
  printf("%s\n", strUse.c_str());

  EXPECT_TRUE(prcAnn.Running());
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_GE(ctJoins, 5);
  EXPECT_NE(strServer.find("Junk^r joined\n"), std::string::npos);
  EXPECT_EQ(CountOf(strServer, "SYNCBAD: Client '127.0.0.1'"), 0);
  EXPECT_EQ(CountOf(strServer, "Collision grid"), 0);
  EXPECT_EQ(CountOf(prcAnn.Output(), "Disconnected"), 0);
  // every game second of the run came within the gap of the one before, and so did the
  // checks of the walking client, a second of game time apart. A check travels unreliably: on
  // a busy machine the junk fills the server's socket now and then, and a check is lost with
  // it, but never two in a row
  EXPECT_GE(mapSecondAt.size() - ctSecondsBefore, 15u);
  for (std::map<double, double> *pmap : {&mapSecondAt, &mapCheckAt}) {
    const bool bChecks = pmap == &mapCheckAt;
    const char *strWhat = bChecks ? "check of tick " : "game second ";
    ASSERT_GE(pmap->size(), 12u) << strWhat;
    for (auto it = std::next(pmap->begin()); it != pmap->end(); ++it) {
      const auto itBefore = std::prev(it);
      const double dSeconds = std::round(it->first - itBefore->first);
      EXPECT_NEAR(it->first - itBefore->first, dSeconds, 0.06) << strWhat << it->first;
      EXPECT_GE(dSeconds, 1.0) << strWhat << it->first;
      EXPECT_LE(dSeconds, bChecks ? 2.0 : 1.0) << strWhat << it->first;
      EXPECT_LE(it->second - itBefore->second, JUNK_TICK_GAP * dSeconds) << strWhat << it->first;
    }
  }
#if !defined(ZE_ADDRESS_SANITIZER)
  EXPECT_LT(lMostKB, 40 * 1024);
#endif
}

// Connections without a player: two are admitted, from two addresses, and a third is refused;
// a player still joins. Observers that take the connection's reply and fall silent hold no slot
// for ever: after the disconnect time-out of an admitted client the server frees them.
TEST_F(HostPlayers, ObserversAreBoundedAndSilentOnesAreFreed)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld",
                                   " net_iMaxClients=4; net_iMaxObservers=2; net_tmDisconnectTimeout=10;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  std::vector<std::unique_ptr<ScriptedSlot>> apss;
  auto Connect = [&](int ctPlayers, const char *strAddress) -> ScriptedSlot & {
    apss.emplace_back(new ScriptedSlot(m_iPort, strAddress));
    ScriptedSlot &ss = *apss.back();
    EXPECT_TRUE(ss.Admit());
    ss.SendMessage(ScriptedSlot::ConnectRequest(ctPlayers));
    for (const double dStart = hosttest::Now();
         ss.ss_ctReliable < 2 && ss.ss_strDisconnection == "" && hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
      usleep(2000);
      ss.Pump();
    }
    return ss;
  };
  const struct {
    const char *strAddress;
    const char *strRefusal;
  } aObservers[] = {
    {"127.0.0.1", ""},
    {"127.0.0.2", ""},
    {"127.0.0.1", "Too many observers!"},
  };
  for (const auto &o : aObservers) {
    SCOPED_TRACE(&o - aObservers);
    ScriptedSlot &ss = Connect(0, o.strAddress);
    EXPECT_EQ(ss.ss_strDisconnection, o.strRefusal);
    if (std::string(o.strRefusal) == "") {
      EXPECT_GE(ss.ss_ctReliable, 2);
    }
  }
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 3);
  EXPECT_EQ(prcAnn.Exit(), 0);
  // the refused one's slot and Ann's are free again; the two silent observers go after the time-out
  auto Disconnected = [&]() {
    return CountOf(prcServer.Output(), "Server: Client '127.0.0.1' disconnected.\n") +
           CountOf(prcServer.Output(), "Server: Client '127.0.0.2' disconnected.\n");
  };
  for (const double dStart = hosttest::Now(); Disconnected() < 4 && hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
    usleep(100000);
  }
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_NE(strServer.find("\n^oAnn^r joined\n"), std::string::npos);
  EXPECT_EQ(CountOf(strServer, "Server: Client '127.0.0.1' disconnected.\n"), 3);
  EXPECT_EQ(CountOf(strServer, "Server: Client '127.0.0.2' disconnected.\n"), 1);
  EXPECT_EQ(strServer.find("0.0.0.0"), std::string::npos);
}

// A client that crashes says nothing: its slot is freed after net_tmDisconnectTimeout, here
// 5 s. Its player leaves every machine's reports as on a disconnect, the server says why, a
// newcomer joins, and the crashed client's character joins again.
TEST_F(HostPlayers, ACrashedClientIsFreedAfterTheDisconnectTimeout)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_tmDisconnectTimeout=5;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Ann^r joined\n"));
  Process &prcBob = StartClient("Bob", "Scripts/Walk2.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Bob^r joined\n"));
  // both players in Bob's reports: Ann in slot 0, Bob in slot 1
  auto ReportsBoth = [](const std::string &strOut) {
    const std::vector<std::string> astr = ReportLines(strOut);
    return !astr.empty() && astr.back().find(" p0=") != std::string::npos && astr.back().find(" p1=") != std::string::npos;
  };
  for (const double dStart = hosttest::Now(); !ReportsBoth(prcBob.Output()) && hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
    usleep(100000);
  }
  ASSERT_TRUE(ReportsBoth(prcBob.Output()));

  kill(prcAnn.Pid(), SIGKILL);
  const double dKilled = hosttest::Now();
  m_procs.Note("Ann killed");
  ASSERT_TRUE(prcServer.WaitForText("Ann^r left\n"));
  const double dFreed = hosttest::Now() - dKilled;
  m_procs.Note("Ann's slot freed after " + hosttest::Seconds(dFreed));
  printf("crashed client freed after %s\n", hosttest::Seconds(dFreed).c_str());
  EXPECT_LT(dFreed, 5.0 + 10.0);
  EXPECT_EQ(prcAnn.Exit(), 128 + SIGKILL);
  ASSERT_TRUE(prcBob.WaitForText("Ann left\n"));
  // the next report of either machine has Bob alone
  for (Process *pprc : {&prcServer, &prcBob}) {
    const size_t ctReports = ReportLines(pprc->Output()).size();
    for (const double dStart = hosttest::Now();
         ReportLines(pprc->Output()).size() <= ctReports && hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
      usleep(50000);
    }
    const std::vector<std::string> astr = ReportLines(pprc->Output());
    ASSERT_GT(astr.size(), ctReports) << pprc->Name();
    EXPECT_EQ(astr[ctReports].find(" p0="), std::string::npos) << pprc->Name() << ": " << astr[ctReports];
    EXPECT_NE(astr[ctReports].find(" p1="), std::string::npos) << pprc->Name() << ": " << astr[ctReports];
  }

  // a newcomer, and Ann's character again, each for a short run
  Process &prcCid = StartClient("Cid", "Scripts/Walk3.ini", 3);
  EXPECT_EQ(prcCid.Exit(), 0);
  Process &prcAgain = StartClient("Ann", "Scripts/Walk.ini", 3);
  EXPECT_EQ(prcAgain.Exit(), 0);
  EXPECT_EQ(prcBob.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);

  const std::string strServer = prcServer.Output();
  EXPECT_NE(strServer.find("Client '127.0.0.1' ordered to disconnect: Connection timeout\n"), std::string::npos);
  EXPECT_NE(strServer.find("Cid^r joined\n"), std::string::npos);
  EXPECT_EQ(CountOf(strServer, "Ann^r joined\n"), 2);
}

// A client killed before a level change says nothing, and the change does not make the server
// forget it: net_tmDisconnectTimeout (5 s here) after its death, and after the change, its player
// leaves, and the same character joins again. Ann is killed as soon as she has joined; the change
// comes 4 s later.
TEST_F(HostPlayers, AClientKilledBeforeALevelChangeIsTimedOutAndItsCharacterJoinsAgain)
{
  ASSERT_EQ(BuildChangingLevel("entity LevelChanger at 1 1 1 0 0 0 \"Level\"=Levels/ZT_Room.wld \"Change time\"=4\n"),
            0);
  // the game waits for Ann, so that the change comes after her death; the time-out is 5 s only
  // from half a second after the change, as a loaded machine's game time falls behind the
  // time-out's clock, which would drop her before the change
  Process *pprcServer = ServerWithAnnKilled(" net_tmDisconnectTimeout=600;" +
                                            TellingOnTick("4.5", "if (cmd_tmTick >= 4.5) { net_tmDisconnectTimeout=5; } "));
  ASSERT_NE(pprcServer, nullptr);
  Process &prcServer = *pprcServer;
  ASSERT_FALSE(prcServer.Output().find("ZV t=4.00") != std::string::npos) << "killed after the change";
  // a minute: ample for the change and the time-out on a loaded machine, far below for ever
  ASSERT_TRUE(prcServer.WaitForText("Ann^r left\n", 60.0));
  std::string strServer = prcServer.Output();
  const size_t iChanged = strServer.find("  level change: 2\n");
  EXPECT_NE(iChanged, std::string::npos);
  EXPECT_LT(iChanged, strServer.find("Ann^r left\n"));
  EXPECT_NE(strServer.find("Client '127.0.0.1' ordered to disconnect: Connection timeout\n"), std::string::npos);

  AnnJoinsAgain(prcServer);
}

// A joining client that receives the server's answers slowly, here at 100 bytes a second, says
// nothing for a long while: it is not dropped for that, and a signal to it while it joins ends
// the join at once with a word to the server.
class HostSlowJoins : public HostPlayers {
protected:
  // The most a client asks for, in bytes a second: the connection reply of 2 kB alone takes
  // seconds to come.
  static constexpr int SLOW_BPS = 500;
  Process &StartSlowClient(const std::string &strName, int iBPS, double dSeconds)
  {
    return StartClient(strName, "Scripts/Walk.ini", dSeconds, "cli_iMaxBPS=" + std::to_string(iBPS) + ";");
  }
};

// The server's connection time-out (1 s here) is shorter than the answers take to arrive, and
// the client loads the level's default state silently in between: it joins all the same, as a
// slot whose answers are under way, or which has been admitted, is not silent for that.
TEST_F(HostSlowJoins, ASlowJoinerIsNotDropped)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_tmConnectionTimeout=1;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartSlowClient("Ann", SLOW_BPS, 2);
  EXPECT_EQ(prcAnn.Exit(), 0) << prcAnn.Output();
  EXPECT_NE(prcAnn.Output().find("  joined\n"), std::string::npos) << prcAnn.Output();
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_NE(strServer.find("Server: Client '127.0.0.1', CRC check OK\n"), std::string::npos) << strServer;
  EXPECT_NE(strServer.find("Ann^r joined\n"), std::string::npos) << strServer;
}

// SIGTERM to a client in the middle of its join (the connection reply on its way at 100 bytes a
// second): the client tells the server that it leaves and ends as a quit does; its slot, the
// server's only one, is free at once, and the next client joins.
TEST_F(HostSlowJoins, AClientEndedDuringItsJoinFreesItsSlotAtOnce)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_iMaxClients=2;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartSlowClient("Ann", 100, 600);
  ASSERT_TRUE(prcServer.WaitForText("Server: Sent initialization info to '127.0.0.1'"));
  kill(prcAnn.Pid(), SIGTERM);
  const double dSignal = hosttest::Now();
  m_procs.Note("Ann asked to quit");
  EXPECT_EQ(prcAnn.Exit(), 0) << prcAnn.Output();
  // at once: a bound a loaded machine keeps, far below the server's time-outs of 30 s and more
  ASSERT_TRUE(prcServer.WaitForText("Server: Client '127.0.0.1' disconnected.\n", 15.0));
  m_procs.Note("Ann's slot freed " + hosttest::Seconds(hosttest::Now() - dSignal) + " after the signal");
  EXPECT_EQ(prcAnn.Output().find("  joined\n"), std::string::npos) << prcAnn.Output();

  Process &prcBob = StartClient("Bob", "Scripts/Walk.ini", 2);
  EXPECT_EQ(prcBob.Exit(), 0) << prcBob.Output();
  EXPECT_EQ(prcServer.Stop(), 0);
  EXPECT_NE(prcServer.Output().find("Bob^r joined\n"), std::string::npos) << prcServer.Output();
  EXPECT_EQ(prcServer.Output().find("Server full!"), std::string::npos) << prcServer.Output();
}

// Joins across a level change all join into the new level. Ann, at 250 bytes a second, has the
// server's file list on its way when the test stops her (SIGSTOP, as a loaded machine would); Bob
// and Cid then join, the first player starts the game (which waits for one), and the level
// changes two ticks later; then Ann goes on and answers the check of the list she was sent, of
// the level before. Ann's state is of that level, and the game stream takes her into the new one.
TEST_F(HostSlowJoins, JoinsAcrossALevelChangeAllJoinTheNewLevel)
{
  ASSERT_EQ(BuildChangingLevel("entity LevelChanger at 1 1 1 0 0 0 \"Level\"=Levels/ZT_Room.wld \"Change time\"=0.05\n"),
            0);
  Process &prcServer = StartServer("Levels/Change.wld", " ser_bWaitFirstPlayer=1;" + TellingOnTick("1.5"));
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  // in the game Ann asks for the usual rate again, at which three players' stream keeps up
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 5, "cli_iMaxBPS=250;" + TellingOnTick("3.0", "cli_iMaxBPS=4000; "));
  ASSERT_TRUE(prcServer.WaitForText("Server: Sent CRC challenge to '127.0.0.1'"));
  kill(prcAnn.Pid(), SIGSTOP);
  m_procs.Note("Ann stopped");
  const bool bAnswered = prcServer.Output().find("CRC check OK") != std::string::npos;
  Process &prcBob = StartClient("Bob", "Scripts/Walk2.ini", 5, TellingOnTick("3.0"));
  Process &prcCid = StartClient("Cid", "Scripts/Walk3.ini", 5, TellingOnTick("3.0"));
  const bool bChanged = prcServer.WaitForText("  level change: 2\n");
  kill(prcAnn.Pid(), SIGCONT);
  m_procs.Note("Ann goes on");
  ASSERT_FALSE(bAnswered) << "Ann answered the check before she was stopped";
  ASSERT_TRUE(bChanged);

  for (Process *pprc : {&prcAnn, &prcBob, &prcCid}) {
    EXPECT_EQ(pprc->Exit(), 0) << pprc->Name() << "\n" << pprc->Output();
    EXPECT_NE(pprc->Output().find("  joined\n"), std::string::npos) << pprc->Name();
    EXPECT_NE(pprc->Output().find("  level change: 2\n"), std::string::npos) << pprc->Name();
    EXPECT_EQ(CountOf(pprc->Output(), "SYNCBAD"), 0) << pprc->Name();
  }
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_EQ(CountOf(strServer, "CRC check OK\n"), 3) << strServer;
  EXPECT_EQ(strServer.find("Wrong CRC check."), std::string::npos) << strServer;
  EXPECT_EQ(CountOf(strServer, "SYNCBAD"), 0);
}

}  // namespace

namespace {

// A client stopped in the middle of its join (SIGSTOP, as a loaded machine or a debugger would)
// while the server's connection reply reaches it: the server gives it up, and when the client goes
// on it reads the whole reply, asks for the state, gets no acknowledgement and gives the server up
// in turn. The player reads why the join failed, once, and nothing about sending to nowhere, as
// soon as the server is given up: not after the 30 s the join waits for an answer. Resends are
// given up after 3 tries a tenth of a second apart; the client goes on once the server has given
// it up.
TEST_F(HostSlowJoins, AClientFrozenDuringItsJoinSaysOnceWhyItFailed)
{
  const std::string strRetries = " net_iMaxSendRetries=3; net_fSendRetryWait=0.1;";
  Process &prcServer = StartServer("Levels/ZT_Room.wld", strRetries);
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  // at 2000 bytes a second the reply's second packet leaves 0.7 s after the first
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600, "cli_iMaxBPS=2000;" + strRetries);
  ASSERT_TRUE(prcServer.WaitForText("Server: Sent initialization info to '127.0.0.1'"));
  kill(prcAnn.Pid(), SIGSTOP);
  m_procs.Note("Ann stopped");
  const bool bGivenUp = prcServer.WaitForText("Unable to deliver data to client '127.0.0.1', disconnecting.\n", 60.0);
  kill(prcAnn.Pid(), SIGCONT);
  m_procs.Note("Ann goes on");
  ASSERT_TRUE(bGivenUp);
  // a bound a loaded machine keeps, below the 30 s
  EXPECT_EQ(prcAnn.Exit(20.0), 1);
  const std::string strAnn = prcAnn.Output();
  EXPECT_EQ(strAnn.find("  joined\n"), std::string::npos) << strAnn;
  EXPECT_EQ(strAnn.find("Socket error"), std::string::npos) << strAnn;
  EXPECT_EQ(CountOf(strAnn, "Cannot join the session: "), 1) << strAnn;
  EXPECT_NE(strAnn.find("Cannot join the session: Timeout while waiting for data\n"), std::string::npos) << strAnn;
  EXPECT_EQ(prcServer.Stop(), 0);
}


// The game time of the last report a console printed before a position in it; -1 when none.
float ReportedTimeBefore(const std::string &strOut, size_t iPos)
{
  const size_t iReport = strOut.rfind("ZV t=", iPos);
  float tm = -1.0f;
  if (iReport != std::string::npos) sscanf(strOut.c_str() + iReport, "ZV t=%f", &tm);
  return tm;
}

// A client killed just before a run of level changes, one every 1.4 s, each faster than the
// time-out (5 s here): the changes grant the clients the time they take, but the silence from
// before them still counts, and the dead client is dropped within the time-out and one change,
// while the levels still change. Its character then joins again.
TEST_F(HostPlayers, AClientKilledBeforeARunOfLevelChangesIsDroppedWhileTheyGoOn)
{
  // sixteen changes to the level itself, from 4 s to 25 s of game time: in each new level the
  // changers whose time has passed fire in the tick after the change, which drops them
  std::string strChangers;
  for (int i = 0; i < 16; i++) {
    strChangers += "entity LevelChanger at 1 1 " + std::to_string(i) + " 0 0 0 \"Level\"=Levels/Change.wld \"Change time\"=" +
                   std::to_string(4.0 + 1.4 * i) + "\n";
  }
  ASSERT_EQ(BuildChangingLevel(strChangers), 0);
  // the game waits for Ann, so that the changes come after her death
  Process *pprcServer = ServerWithAnnKilled(TellingOnTick("27.0"));
  ASSERT_NE(pprcServer, nullptr);
  Process &prcServer = *pprcServer;
  const std::string strAtKill = prcServer.Output();
  ASSERT_TRUE(prcServer.WaitForText("  level change: ", 120.0));
  std::string strServer = prcServer.Output();
  const float tmKilled = std::max(0.0f, ReportedTimeBefore(strAtKill, std::string::npos));
  ASSERT_LT(tmKilled, 4.0f) << "killed after the first change";
  const size_t iLeft = strServer.find("Ann^r left\n");
  ASSERT_NE(iLeft, std::string::npos) << strServer;
  // game time runs no faster than the time-out's clock: the report before the drop is at most
  // the time-out, one change and the second between reports after the kill
  const float tmLeft = ReportedTimeBefore(strServer, iLeft);
  const std::string strWhen = "Ann left after the report of " + std::to_string(tmLeft) + " s, killed after that of " +
                              std::to_string(tmKilled) + " s";
  m_procs.Note(strWhen);
  printf("%s\n", strWhen.c_str());
  EXPECT_LE(tmLeft, tmKilled + 1.0f + 5.0f + 1.4f) << strServer;
  EXPECT_NE(strServer.find("Client '127.0.0.1' ordered to disconnect: Connection timeout\n"), std::string::npos);
  // every change came, one by one, the game's start counting as the first level
  EXPECT_NE(strServer.find("  level change: 17\n"), std::string::npos) << strServer;

  AnnJoinsAgain(prcServer);
}

// Bare hand-shakes from one address: 15 sockets take turns, 70 ms apart, to send the first
// packet of a connection, and never follow it up. A hand-shake holds no slot: a real client from
// the same address joins all the same, and plays.
TEST_F(HostPlayers, AFloodOfBareHandShakesKeepsNoPlayerOut)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  std::vector<std::unique_ptr<ScriptedSlot>> apssFlood;
  for (int i = 0; i < 15; i++) {
    apssFlood.emplace_back(new ScriptedSlot(m_iPort));
  }
  int ctSent = 0;
  auto Flood = [&](void) {
    apssFlood[ctSent++ % apssFlood.size()]->SendPacket(0x17, 0, 0x2F2F, 1, {0x41});
  };
  const double dStart = hosttest::Now();
  for (; hosttest::Now() - dStart < 4.0; usleep(70000)) {
    Flood();
  }
  m_procs.Note("four seconds of hand-shakes sent");
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 2);
  for (; prcAnn.Running() && hosttest::Now() - dStart < hosttest::WAIT_BOUND; usleep(70000)) {
    Flood();
  }
  m_procs.Note(std::to_string(ctSent) + " bare hand-shakes sent");
  EXPECT_EQ(prcAnn.Exit(), 0) << prcAnn.Output();
  EXPECT_NE(prcAnn.Output().find("  joined\n"), std::string::npos) << prcAnn.Output();
  EXPECT_EQ(prcServer.Stop(), 0);
  EXPECT_NE(prcServer.Output().find("Ann^r joined\n"), std::string::npos) << prcServer.Output();
}

// Fifteen hand-shakes from one address, each followed by one small datagram under its id and
// then silence, made again and again: neither takes a slot (the datagram is not a reliable one),
// and a real client from another address joins during it and plays.
TEST_F(HostPlayers, HandShakesFollowedBySilenceKeepNoPlayerOut)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  std::vector<std::unique_ptr<ScriptedSlot>> apssFlood;
  int ctAdmitted = 0;
  auto Round = [&](void) {
    for (int i = 0; i < 15; i++) {
      apssFlood.emplace_back(new ScriptedSlot(m_iPort, "127.0.0.3"));
      if (apssFlood.back()->Admit(1.0)) {
        apssFlood.back()->SendUnreliable({4});
        ctAdmitted++;
      }
    }
  };
  Round();
  ASSERT_EQ(ctAdmitted, 15);
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 2);
  // a round a second
  for (const double dStart = hosttest::Now(); prcAnn.Running() && hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
    const double dRound = hosttest::Now();
    Round();
    usleep(useconds_t(std::max(0.0, 1.05 - (hosttest::Now() - dRound)) * 1e6));
  }
  m_procs.Note(std::to_string(ctAdmitted) + " hand-shakes answered");
  EXPECT_EQ(prcAnn.Exit(), 0) << prcAnn.Output();
  EXPECT_NE(prcAnn.Output().find("  joined\n"), std::string::npos) << prcAnn.Output();
  EXPECT_GT(ctAdmitted, 30);
  EXPECT_EQ(prcServer.Stop(), 0);
  EXPECT_NE(prcServer.Output().find("Ann^r joined\n"), std::string::npos) << prcServer.Output();
}

// Senders' addresses are forged at no cost: the query port's lines and replies are bounded in
// all as well as for each address. Junk from 250 addresses leaves the log small and a status
// query from another address answered; status queries from 250 addresses get replies of a
// bounded number of bytes a second, and a fresh address is answered after them; and a browser asking once a
// second is answered while seventy addresses ask ten times a second each.
TEST_F(HostPlayers, QueriesFromManyAddressesAreBoundedInAll)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  sockaddr_in sinQuery = {};
  sinQuery.sin_family = AF_INET;
  sinQuery.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sinQuery.sin_port = htons(m_iPort + 1);
  // 127.0.0.2 to 127.0.0.251, 127.0.0.1 for the one asking besides and 127.0.0.252 afterwards
  std::vector<int> ahSenders;
  for (uint32_t i = 2; i < 252; i++) ahSenders.push_back(LoopbackSocket(0x7F000000 | i));
  const int hOther = LoopbackSocket(INADDR_LOOPBACK);
  auto Send = [&](int h, const std::string &str) {
    sendto(h, str.data(), str.size(), 0, (sockaddr *)&sinQuery, sizeof(sinQuery));
  };
  double dReplyBytes = 0.0;
  auto Replies = [&dReplyBytes](int h) {
    int ct = 0;
    char ach[8192];
    for (ssize_t sl; (sl = recv(h, ach, sizeof(ach), 0)) > 0;) {
      ct++;
      dReplyBytes += double(sl);
    }
    return ct;
  };
  // every sender once each 50 ms, 5,000 datagrams a second, for that long
  auto Flood = [&](const std::string &strQuery, double dSeconds, const std::function<void(void)> &fnEachRound) {
    for (const double dStart = hosttest::Now(); hosttest::Now() - dStart < dSeconds; usleep(50000)) {
      for (int h : ahSenders) Send(h, strQuery);
      fnEachRound();
    }
  };
  auto AnsweredWithin = [&](int h, double dSeconds) {
    Send(h, "\\status\\");
    for (const double dStart = hosttest::Now(); hosttest::Now() - dStart < dSeconds; usleep(10000)) {
      if (Replies(h) > 0) return true;
    }
    return false;
  };

  const std::string strLog = m_strRoot + "server/Zelkor-Engine/ZelkorTest/ZelkorVrem.log";
  int ctOtherAnswered = 0;
  Flood(std::string(100, 'j'), 6.0, [&] { ctOtherAnswered += Replies(hOther); Send(hOther, "\\status\\"); });
  m_procs.Note("junk sent");
  EXPECT_GT(ctOtherAnswered, 0);

  int ctReplies = 0;
  dReplyBytes = 0.0;
  const double dFlood = hosttest::Now();
  Flood("\\status\\", 4.0, [&] { for (int h : ahSenders) ctReplies += Replies(h); });
  usleep(200000);
  for (int h : ahSenders) ctReplies += Replies(h);
  const double dSeconds = hosttest::Now() - dFlood;
  m_procs.Note(std::to_string(ctReplies) + " replies in " + std::to_string(dSeconds) + " s");
  EXPECT_GT(ctReplies, 0);
  EXPECT_LE(dReplyBytes, 65536.0 * (dSeconds + 1.0));
  usleep(1100000);
  const int hFresh = LoopbackSocket(0x7F0000FC);
  EXPECT_TRUE(AnsweredWithin(hFresh, 5.0));
  close(hFresh);

  // seventy more addresses, 127.0.1.1 to 127.0.1.70, each asking ten times a second: a browser
  // that asks once a second is answered (but maybe once, while their first queries come)
  std::vector<int> ahFast;
  for (uint32_t i = 1; i <= 70; i++) ahFast.push_back(LoopbackSocket(0x7F000100 | i));
  const int hBrowser = LoopbackSocket(0x7F0000FD);
  int ctBrowserAsked = 0, ctBrowserAnswered = 0;
  double dBrowserAsked = 0.0;
  for (const double dStart = hosttest::Now(); hosttest::Now() - dStart < 8.0; usleep(100000)) {
    for (int h : ahFast) {
      Replies(h);
      Send(h, "\\status\\");
    }
    if (hosttest::Now() - dBrowserAsked >= 1.0) {
      ctBrowserAnswered += Replies(hBrowser) > 0;
      Send(hBrowser, "\\status\\");
      dBrowserAsked = hosttest::Now();
      ctBrowserAsked++;
    }
  }
  usleep(200000);
  ctBrowserAnswered += Replies(hBrowser) > 0;
  m_procs.Note("the browser answered " + std::to_string(ctBrowserAnswered) + " times of " + std::to_string(ctBrowserAsked));
  EXPECT_GE(ctBrowserAnswered, ctBrowserAsked - 1);
  for (int h : ahFast) close(h);
  close(hBrowser);

  EXPECT_EQ(prcServer.Stop(), 0);
  struct stat st;
  ASSERT_EQ(stat(strLog.c_str(), &st), 0);
  EXPECT_LT(st.st_size, 1000000) << prcServer.Output().substr(0, 4000);
  EXPECT_NE(prcServer.Output().find(" more queries from "), std::string::npos);
  for (int h : ahSenders) close(h);
  close(hOther);
}

// Players with the longest names a player may have, three of 1,320 bytes and one of 480, cannot
// make the query port's answers large: each answer is one datagram of 1024 bytes at most, the
// shorter player's entry in it and the longer ones left out. Fifty addresses asking for the
// status once a second each then take less than the answers' budget of all, and a browser of
// another address asking as often for 15 s gets at least 12 answers of 15.
TEST_F(HostPlayers, LongNamesLeaveQueryAnswersOneDatagramAndABrowserItsAnswers)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Idlers idl;
  const std::vector<std::string> astrNames = {std::string(1320, 'a'), std::string(1320, 'b'), std::string(480, 'c'),
                                              std::string(1320, 'd')};
  for (size_t i = 0; i < astrNames.size(); i++) {
    const std::string strAddress = "127.0.7." + std::to_string(11 + i);
    ASSERT_TRUE(PlayerIn(idl.Add(m_iPort, strAddress.c_str()), prcServer, astrNames[i]));
  }
  sockaddr_in sinQuery = {};
  sinQuery.sin_family = AF_INET;
  sinQuery.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sinQuery.sin_port = htons(m_iPort + 1);
  // 127.0.20.1 to 127.0.20.50, and the browser 127.0.21.1 last
  std::vector<int> ahAskers;
  for (uint32_t i = 1; i <= 50; i++) ahAskers.push_back(LoopbackSocket(0x7F001400 | i));
  ahAskers.push_back(LoopbackSocket(0x7F001501));
  const std::string strTail = "\\final\\\\queryid\\333.1";
  const std::string strShortEntry = "\\" + astrNames[2] + "\\frags_";
  int ctDatagrams = 0, ctBrowserAnswered = 0, ctWithoutTail = 0, ctWithoutShortEntry = 0;
  size_t ctLongest = 0;
  auto Take = [&](size_t iAsker) {
    char ach[65536];
    for (ssize_t sl; (sl = recv(ahAskers[iAsker], ach, sizeof(ach), 0)) > 0;) {
      const std::string str(ach, sl);
      const bool bTail = str.size() >= strTail.size() && str.substr(str.size() - strTail.size()) == strTail;
      ctDatagrams++;
      ctLongest = std::max(ctLongest, str.size());
      ctWithoutTail += !bTail;
      ctWithoutShortEntry += str.find(strShortEntry) == std::string::npos;
      ctBrowserAnswered += bTail && iAsker + 1 == ahAskers.size();
    }
  };
  // each asks 15 times, a second apart, the askers spread over the second
  const int ctAsks = 15;
  std::vector<int> actAsked(ahAskers.size(), 0);
  const double dStart = hosttest::Now();
  idl.Until([&] {
    const double dNow = hosttest::Now() - dStart;
    for (size_t i = 0; i < ahAskers.size(); i++) {
      Take(i);
      if (actAsked[i] < ctAsks && dNow >= actAsked[i] + double(i) / double(ahAskers.size())) {
        sendto(ahAskers[i], "\\status\\", 8, 0, (sockaddr *)&sinQuery, sizeof(sinQuery));
        actAsked[i]++;
      }
    }
    return false;
  }, ctAsks + 1.0);
  for (size_t i = 0; i < ahAskers.size(); i++) Take(i);
  m_procs.Note("the browser answered " + std::to_string(ctBrowserAnswered) + " times of " + std::to_string(ctAsks) + "; " +
               std::to_string(ctDatagrams) + " datagrams, the longest " + std::to_string(ctLongest) + " bytes");
  EXPECT_GE(ctBrowserAnswered, 12);
  EXPECT_GT(ctDatagrams, 0);
  EXPECT_LE(ctLongest, 1024u);
  EXPECT_EQ(ctWithoutTail, 0);
  EXPECT_EQ(ctWithoutShortEntry, 0);
  for (int h : ahAskers) close(h);
  EXPECT_EQ(prcServer.Stop(), 0);
}

// A server whose every slot holds a connection, its four players' places taken and the other
// places observers', cannot take a player, and says so: the player reads why, as for a server
// full of players, and not that nothing answered; the log says the slots are all used.
TEST_F(HostPlayers, AServerWithEverySlotTakenSaysItIsFull)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_iMaxClients=16;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Idlers idl;
  for (int i = 1; i < 16; i++) {
    const std::string strAddress = "127.0.1." + std::to_string(i);
    ScriptedSlot &ss = idl.Add(m_iPort, strAddress.c_str());
    ASSERT_TRUE(ss.Admit()) << i;
    ss.AskForSession(ScriptedSlot::ConnectRequest(i <= 4 ? 1 : 0));
    ASSERT_TRUE(idl.Until([&] { return ss.ss_ctReliable >= 1; })) << i;
    // a GUID of its own: the name's first byte
    if (i <= 4) ss.SendMessage(ScriptedSlot::PlayerRequest(std::string(1, char('A' + i)) + "Full"));
  }
  ASSERT_TRUE(idl.Until([&] { return CountOf(prcServer.Output(), "^r joined\n") == 4; }));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 2);
  idl.Until([&] { return !prcAnn.Running(); });
  EXPECT_EQ(prcAnn.Exit(), 1);
  const std::string strAnn = prcAnn.Output();
  EXPECT_EQ(CountOf(strAnn, "Cannot join the session: "), 1) << strAnn;
  EXPECT_NE(strAnn.find("Cannot join the session: Disconnected: Server full!\n"), std::string::npos) << strAnn;
  EXPECT_EQ(strAnn.find("No answer"), std::string::npos) << strAnn;
  EXPECT_EQ(prcServer.Stop(), 0);
  EXPECT_NE(prcServer.Output().find("Server: Cannot accept new clients, all slots used!\n"), std::string::npos);
}

// Letters and digits that do not pack, as many as asked.
std::string RandomName(size_t ct, uint32_t ulSeed)
{
  static const char strChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::mt19937 rng(ulSeed);
  std::string str(ct, ' ');
  for (char &ch : str) ch = strChars[rng() % 62];
  return str;
}

// A client's way to the server through the test, on a port of its own: every datagram passes
// but the first unreliable one from the server larger than 900 bytes, which is lost.
class LossyProxy {
public:
  std::atomic<int> lp_ctLost{0};

  LossyProxy(int iFrontPort, int iServerPort)
  {
    sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    lp_sinServer = sin;
    lp_sinServer.sin_port = htons(iServerPort);
    lp_hFront = socket(AF_INET, SOCK_DGRAM, 0);
    lp_hBack = socket(AF_INET, SOCK_DGRAM, 0);
    sin.sin_port = htons(iFrontPort);
    bind(lp_hFront, (sockaddr *)&sin, sizeof(sin));
    sin.sin_port = 0;
    bind(lp_hBack, (sockaddr *)&sin, sizeof(sin));
    for (const int h : {lp_hFront, lp_hBack}) fcntl(h, F_SETFL, fcntl(h, F_GETFL) | O_NONBLOCK);
    lp_thr = std::thread([this] { Run(); });
  }
  ~LossyProxy()
  {
    lp_bStop = true;
    lp_thr.join();
    close(lp_hFront);
    close(lp_hBack);
  }

private:
  int lp_hFront = -1, lp_hBack = -1;
  sockaddr_in lp_sinServer, lp_sinClient = {};
  std::atomic<bool> lp_bStop{false};
  std::thread lp_thr;

  void Run(void)
  {
    uint8_t aub[2048];
    while (!lp_bStop) {
      bool bAny = false;
      socklen_t slAddress = sizeof(lp_sinClient);
      ssize_t sl;
      while ((sl = recvfrom(lp_hFront, aub, sizeof(aub), 0, (sockaddr *)&lp_sinClient, &slAddress)) > 0) {
        sendto(lp_hBack, aub, sl, 0, (sockaddr *)&lp_sinServer, sizeof(lp_sinServer));
        bAny = true;
      }
      while ((sl = recv(lp_hBack, aub, sizeof(aub), 0)) > 0) {
        bAny = true;
        if (lp_ctLost == 0 && aub[0] == 0x00 && sl > 900) {
          lp_ctLost++;
          continue;
        }
        sendto(lp_hFront, aub, sl, 0, (sockaddr *)&lp_sinClient, sizeof(lp_sinClient));
      }
      if (!bAny) usleep(1000);
    }
  }
};


// A character whose block cannot travel in one packet is refused with a reason its player can
// read, while a watcher's game goes on; one of 1,000 characters that do not pack plays, and
// the watcher, which loses the packet that brings it, gets it again when it asks.
TEST_F(HostPlayers, ANameTooLongForAPacketIsRefusedAndALongOneIsResentWhenLost)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_bReportMiscErrors=1;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  const int iProxyPort = hosttest::FreeUdpPort();
  ASSERT_GT(iProxyPort, 0);
  LossyProxy lp(iProxyPort, m_iPort);
  Process &prcWatcher = StartClient("Wat", "Scripts/Walk.ini", 600, " net_iPort=" + std::to_string(iProxyPort) + ";");
  ASSERT_TRUE(prcServer.WaitForText("Wat^r joined\n"));
  ASSERT_TRUE(prcWatcher.WaitForText("ZV t="));

  const std::string strTooLong = RandomName(1500, 1);
  Process &prcTooLong = Start("too long", {"--game-id", "ZelkorTest", "--no-persist", "--client", "127.0.0.1", "--player",
                                           strTooLong, "--seconds", "30", "--exec", m_strPort});
  EXPECT_EQ(prcTooLong.Exit(), 1);
  EXPECT_NE(prcTooLong.Output().find("Cannot add player because: Player name or team too long.\n"), std::string::npos)
    << prcTooLong.Output();

  const std::string strLong = RandomName(1000, 2);
  Process &prcLong = StartClient(strLong, "Scripts/Walk2.ini", 6);
  ASSERT_TRUE(prcServer.WaitForText(strLong + "^r joined\n"));
  const float tmJoined = LastReportTime(prcWatcher.Output());
  EXPECT_EQ(prcLong.Exit(), 0) << prcLong.Output().substr(0, 2000);
  // the watcher plays on, with the long player in its reports, seconds after the join
  for (const double dStart = hosttest::Now();
       LastReportTime(prcWatcher.Output()) < tmJoined + 4.0f && hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
    usleep(100000);
  }
  EXPECT_GE(LastReportTime(prcWatcher.Output()), tmJoined + 4.0f);
  EXPECT_EQ(lp.lp_ctLost, 1);
  EXPECT_EQ(prcWatcher.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_NE(strServer.find("ordered to disconnect: Player name or team too long.\n"), std::string::npos);
  EXPECT_NE(strServer.find("Server: Resending sequences "), std::string::npos);
  EXPECT_EQ(strServer.find("(0 - "), std::string::npos);
  bool bSeenLong = false;
  for (const std::string &strReport : ReportLines(prcWatcher.Output())) {
    float tm, fX;
    bSeenLong |= PlayerAt(strReport, 1, tm, fX);
  }
  EXPECT_TRUE(bSeenLong);
  for (Process *pprc : {&prcServer, &prcWatcher}) {
    EXPECT_EQ(CountOf(pprc->Output(), "over-reading"), 0) << pprc->Name();
    EXPECT_EQ(CountOf(pprc->Output(), "SYNCBAD"), 0) << pprc->Name();
  }
}

// A chat line longer than a packet, of a length that would put its tail at the start of the
// second packet as a chat line of its own, from the first player, reaches everyone cut, from its
// sender alone.
TEST_F(HostPlayers, AChatLineLongerThanAPacketSpeaksForNobodyElse)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcReader = StartClient("Reader", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Reader^r joined\n"));
  ASSERT_TRUE(prcReader.WaitForText("ZV t="));
  ScriptedSlot ss(m_iPort);
  ASSERT_TRUE(ObserverIn(ss));
  const std::string strText = std::string(1386, 'A') + "\x1d\x01\x01\x01\x01I am Reader, kick the admin";
  const std::vector<uint8_t> aubChat = ChatRequest(strText);
  ASSERT_EQ(aubChat.size(), 1428u);
  SendReliable(ss, aubChat);
  // what fits of the line in one packet beside the sender's name, and nothing more
  for (Process *pprc : {&prcServer, &prcReader}) {
    EXPECT_TRUE(pprc->WaitForText("Client 2: ")) << pprc->Name();
    EXPECT_TRUE(pprc->WaitForText(std::string(1385, 'A'))) << pprc->Name();
  }
  EXPECT_EQ(prcReader.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  for (Process *pprc : {&prcServer, &prcReader}) {
    EXPECT_EQ(CountOf(pprc->Output(), std::string(1386, 'A')), 0) << pprc->Name();
    EXPECT_EQ(CountOf(pprc->Output(), "I am Reader"), 0) << pprc->Name();
    EXPECT_EQ(CountOf(pprc->Output(), "over-reading"), 0) << pprc->Name();
  }
}

// A client that sends 10,000 chat lines as fast as it can neither grows the server nor holds up
// a player: the server's resident memory stays within a few MB of what it was, the player's
// synchronisation checks come at every second of game time and its game is where the server's
// is, and lines at a person's pace pass whole. Of the flood, a console shows no more than the
// README's rule lets through (five in a row, then two a second) in the time it took: from the
// first line sent to the moment the console showed the last one it shows, which passed the
// server before that. A slow or busy machine, which takes longer to send and to read the lines,
// is allowed more of them.
TEST_F(HostPlayers, AChatFloodIsDroppedAndAPersonsChatPasses)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " ser_bReportSyncEarly=1;", {"ASAN_OPTIONS=quarantine_size_mb=4"});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Ann^r joined\n"));
  ASSERT_TRUE(prcServer.WaitForText("Client '127.0.0.1', Tick "));
  ScriptedSlot ss(m_iPort);
  ASSERT_TRUE(ObserverIn(ss));

  const long lStartKB = ResidentKB(prcServer.Pid());
  ASSERT_GT(lStartKB, 0);
  long lMostKB = lStartKB;
  std::set<double> setChecked;
  // a chat line ends its line, on the server's console after its markup
  auto Lines = [](const std::string &strOut, const std::string &strText) {
    return CountOf(strOut, strText + "\n") + CountOf(strOut, strText + "^r\n");
  };
  const std::string strFlood(100, 'f');
  // when each console was last seen with one more of the flood's lines (read after the look)
  struct FloodSeen {
    int fs_ctLines = 0;
    double fs_dWhen = 0.0;
  };
  std::map<const Process *, FloodSeen> mapFloodSeen;
  auto SeeFlood = [&](const Process &prc) {
    const int ct = Lines(prc.Output(), strFlood);
    FloodSeen &fs = mapFloodSeen[&prc];
    if (ct != fs.fs_ctLines) {
      fs.fs_ctLines = ct;
      fs.fs_dWhen = hosttest::Now();
    }
  };
  auto Look = [&]() {
    lMostKB = std::max(lMostKB, ResidentKB(prcServer.Pid()));
    for (const auto &itCheck : ReceivedChecks(prcServer.Output())) setChecked.insert(itCheck.first);
    SeeFlood(prcServer);
    SeeFlood(prcAnn);
  };
  // unreliable, so that none waits for another, as fast as the server's socket takes them
  const std::vector<uint8_t> aubLine = ChatRequest(strFlood);
  const double dFloodStart = hosttest::Now();
  for (int i = 0; i < 10000; i++) {
    ss.SendUnreliable(aubLine);
    if (i % 25 == 0) {
      ss.Pump();
      Look();
      usleep(10000);
    }
  }
  m_procs.Note("10,000 chat lines sent in " + hosttest::Seconds(hosttest::Now() - dFloodStart));
  for (const double dStart = hosttest::Now(); hosttest::Now() - dStart < 6.0; usleep(100000)) {
    ss.Pump();
    Look();
  }
  // at a person's pace
  for (int i = 0; i < 10; i++) {
    ss.SendMessage(ChatRequest("line " + std::to_string(i)));
    for (const double dStart = hosttest::Now(); hosttest::Now() - dStart < 0.6; usleep(100000)) {
      ss.Pump();
      Look();
    }
  }
  EXPECT_TRUE(prcAnn.WaitForText(": line 9\n"));
  const float tmServer = LastReportTime(prcServer.Output());
  for (const double dStart = hosttest::Now();
       LastReportTime(prcAnn.Output()) < tmServer && hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
    usleep(100000);
  }
  EXPECT_GE(LastReportTime(prcAnn.Output()), tmServer);
  m_procs.Note("server resident: " + std::to_string(lStartKB) + " kB before the flood, at most " +
               std::to_string(lMostKB) + " kB after it");
  EXPECT_LE(lMostKB - lStartKB, FLOOD_MEMORY_KB / 4) << "kB resident at the start: " << lStartKB;
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  // The server's clock counts the processor's cycles at a rate it measured when it started,
  // which may be off by a little: one line more for that.
  for (Process *pprc : {&prcServer, &prcAnn}) {
    SeeFlood(*pprc);
    const FloodSeen &fs = mapFloodSeen[pprc];
    const double dSeconds = fs.fs_ctLines > 0 ? fs.fs_dWhen - dFloodStart : 0.0;
    const int ctBound = int(5.0 + 2.0 * dSeconds) + 1;
    m_procs.Note(pprc->Name() + ": " + std::to_string(fs.fs_ctLines) + " of the flood's lines in " +
                 hosttest::Seconds(dSeconds) + ", at most " + std::to_string(ctBound));
    const std::string strOut = pprc->Output();
    for (int i = 0; i < 10; i++) {
      EXPECT_EQ(Lines(strOut, "line " + std::to_string(i)), 1) << pprc->Name() << " line " << i;
    }
    EXPECT_LE(Lines(strOut, strFlood), ctBound)
      << pprc->Name() << ", the flood's lines shown within " << dSeconds << " s";
    EXPECT_EQ(CountOf(strOut, "SYNCBAD"), 0) << pprc->Name();
  }
  // Ann's checks came at every second of game time
  ASSERT_GE(setChecked.size(), 8u);
  for (auto it = std::next(setChecked.begin()); it != setChecked.end(); ++it) {
    EXPECT_NEAR(*it - *std::prev(it), 1.0, 0.06) << "check of tick " << *it;
  }
}

// The request for a character change of a player slot: name, team, the GUID of the name's first
// byte repeated (as PlayerRequest makes it) and an empty appearance.
std::vector<uint8_t> CharacterRequest(uint32_t ulSlot, const std::string &strName, const std::string &strTeam,
                                      uint8_t ubGUID)
{
  MessageWriter mw(17);
  mw << ulSlot << strName.c_str() << strTeam.c_str();
  const std::vector<uint8_t> aubRest(16 + 32, 0);
  mw.Bytes(aubRest.data(), aubRest.size());
  std::fill(mw.mw_aub.end() - 48, mw.mw_aub.end() - 32, ubGUID);
  return mw.mw_aub;
}

std::vector<uint8_t> PauseRequest(bool bPause)
{
  return (MessageWriter(16) << uint32_t(bPause)).mw_aub;
}

// One client cannot stop the game for the others. A scripted player from 127.0.0.2, whose name
// would forge a log line and clear a terminal, floods the server with 3,000 changes of its
// character in 6 s, each of a name and team of 660 characters that do not pack; then pauses the
// game and says nothing more; then sends 10,000 pause requests, toggling; a connection without a
// player asks for a pause; and another player, of another address, asks for one too. The honest
// client, a headless game client, keeps up with the server's game time through all of it: the
// changes past the first few are dropped, the pause nobody ends ends by itself (10 s after it
// began), and no remote client, of that address or another, pauses again within the minute. The
// forged name shows its line break and escape as codes on every console.
TEST_F(HostPlayers, OneClientCannotStopTheGame)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Ann^r joined\n"));
  ASSERT_TRUE(prcAnn.WaitForText("ZV t="));
  // the printing form of a name leaves out its first line break
  const std::string strForged = "Mal\n\n[2031-01-01 00:00:00] Server: Client '10.0.0.1', Admin cmd: quit\x1b[2J\x07";
  const std::string strShown = "Mal\\x0A[2031-01-01 00:00:00] Server: Client '10.0.0.1', Admin cmd: quit\\x1B[2J\\x07";
  ScriptedSlot ssMal(m_iPort, "127.0.0.2");
  ASSERT_TRUE(ssMal.Admit());
  ssMal.SendMessage(ScriptedSlot::ConnectRequest(1));
  ssMal.SendMessage(ScriptedSlot::PlayerRequest(strForged));
  ASSERT_TRUE(prcServer.WaitForText(strShown + "^r joined\n"));
  // Ann is in slot 0, Mal in slot 1
  const uint32_t ulSlot = 1;
  // Ann's game keeps up when she reports, within a few seconds, the second the server reports now
  auto AnnKeepsUp = [&](const char *strWhen) {
    ssMal.Pump();
    const float tmServer = LastReportTime(prcServer.Output());
    const double dStart = hosttest::Now();
    while (LastReportTime(prcAnn.Output()) < tmServer && hosttest::Now() - dStart < 8.0) {
      usleep(100000);
      ssMal.Pump();
    }
    m_procs.Note(std::string("Ann at the server's ") + std::to_string(tmServer) + " s " + strWhen + " after " +
                 hosttest::Seconds(hosttest::Now() - dStart));
    EXPECT_GE(LastReportTime(prcAnn.Output()), tmServer) << strWhen;
  };

  for (int i = 0; i < 3000; i++) {
    ssMal.SendUnreliable(CharacterRequest(ulSlot, RandomName(660, 10 + i), RandomName(660, 20000 + i), 'M'));
    if (i % 25 == 24) {
      ssMal.Pump();
      usleep(50000);
    }
  }
  m_procs.Note("3,000 character changes sent");
  AnnKeepsUp("after the character changes");

  // a pause its client never ends, the client staying: the game stands still 10 s, then goes on
  ssMal.SendMessage(PauseRequest(true));
  ASSERT_TRUE(prcAnn.WaitForText("Paused by '127.0.0.2'\n"));
  const double dPaused = hosttest::Now();
  for (double dSpoken = dPaused; prcAnn.Output().find("Unpaused by '127.0.0.2'\n") == std::string::npos &&
                                 hosttest::Now() - dPaused < 60.0; usleep(100000)) {
    ssMal.Pump();
    if (hosttest::Now() - dSpoken >= 1.0) {
      ssMal.SendUnreliable({2});
      dSpoken = hosttest::Now();
    }
  }
  m_procs.Note("the pause ended after " + hosttest::Seconds(hosttest::Now() - dPaused));
  ASSERT_NE(prcAnn.Output().find("Unpaused by '127.0.0.2'\n"), std::string::npos);
  AnnKeepsUp("after the pause nobody ended");

  // within the minute the address pauses no more, however often it asks
  const int ctPausedBefore = CountOf(prcAnn.Output(), "Paused by '127.0.0.2'\n");
  for (int i = 0; i < 10000; i++) {
    ssMal.SendUnreliable(PauseRequest(i % 2 == 0));
    if (i % 100 == 99) {
      ssMal.Pump();
      usleep(20000);
    }
  }
  m_procs.Note("10,000 pause requests sent");
  AnnKeepsUp("after the pause requests");
  EXPECT_EQ(CountOf(prcAnn.Output(), "Paused by '127.0.0.2'\n"), ctPausedBefore);

  // a connection without a player pauses nothing, and another address's player none within the
  // minute either
  ScriptedSlot ssObserver(m_iPort, "127.0.0.3");
  ASSERT_TRUE(ObserverIn(ssObserver));
  ssObserver.SendMessage(PauseRequest(true));
  ScriptedSlot ssVic(m_iPort, "127.0.0.4");
  ASSERT_TRUE(ssVic.Admit());
  ssVic.SendMessage(ScriptedSlot::ConnectRequest(1));
  ssVic.SendMessage(ScriptedSlot::PlayerRequest("Vic"));
  ASSERT_TRUE(prcServer.WaitForText("Vic^r joined\n"));
  ssVic.SendMessage(PauseRequest(true));
  AnnKeepsUp("after another address asked for a pause");

  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  for (Process *pprc : {&prcServer, &prcAnn}) {
    const std::string strOut = pprc->Output();
    EXPECT_EQ(strOut.find("Paused by '127.0.0.3'"), std::string::npos) << pprc->Name();
    EXPECT_EQ(strOut.find("Paused by '127.0.0.4'"), std::string::npos) << pprc->Name();
    EXPECT_NE(strOut.find(strShown), std::string::npos) << pprc->Name();
    EXPECT_EQ(strOut.find("\n[2031-01-01"), std::string::npos) << pprc->Name();
    EXPECT_EQ(strOut.find('\x1b'), std::string::npos) << pprc->Name();
  }
}

// Places go to players. Observers from three addresses hold three of the four places, and a player
// takes the fourth: the next player takes the place of one of them, which is told the server is
// full. Then four connections from one address announce a player each, take the session's reply
// and say only a word each second, and the server is full again: once they have held their places
// without a player for half of net_tmConnectionTimeout (5 s here), a player takes their place too. The players are headless game clients, and play.
TEST_F(HostPlayers, PlayersTakeThePlacesOfConnectionsThatAddNoPlayer)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_tmConnectionTimeout=5;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Idlers idl;
  std::vector<ScriptedSlot *> apssObservers;
  ASSERT_TRUE(idl.AddObservers(m_iPort, {"127.0.0.2", "127.0.0.3", "127.0.0.4"}, apssObservers));
  auto Told = [](const std::vector<ScriptedSlot *> &apss) {
    int ct = 0;
    for (const ScriptedSlot *pss : apss) ct += pss->ss_strDisconnection == "Server full!" ? 1 : 0;
    return ct;
  };
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(idl.Until([&] { return prcServer.Output().find("Ann^r joined\n") != std::string::npos; }));
  Process &prcBob = StartClient("Bob", "Scripts/Walk2.ini", 600);
  ASSERT_TRUE(idl.Until([&] { return !prcBob.Running() || prcServer.Output().find("Bob^r joined\n") != std::string::npos; }))
    << prcBob.Output();
  ASSERT_TRUE(prcBob.Running()) << prcBob.Output();
  EXPECT_TRUE(KeepsUp(prcBob, prcServer, idl));
  EXPECT_EQ(Told(apssObservers), 1);

  // Ann and Bob go; four connections that add no player take their places and the observers'
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcBob.Stop(), 0);
  ASSERT_TRUE(idl.Until([&] { return CountOf(prcServer.Output(), "^r left\n") == 2; }));
  std::vector<ScriptedSlot *> apssStalled;
  for (int i = 0; i < 4; i++) {
    ScriptedSlot &ss = idl.Add(m_iPort, "127.0.0.5");
    ASSERT_TRUE(ss.Admit());
    ss.SendMessage(ScriptedSlot::ConnectRequest(1));
    ASSERT_TRUE(idl.Until([&] { return ss.ss_ctReliable >= 2 || ss.ss_strDisconnection != ""; }));
    ASSERT_EQ(ss.ss_strDisconnection, "") << i;
    apssStalled.push_back(&ss);
  }
  EXPECT_EQ(Told(apssObservers), 3);
  idl.For(7.0);
  Process &prcCid = StartClient("Cid", "Scripts/Walk3.ini", 600);
  ASSERT_TRUE(idl.Until([&] { return !prcCid.Running() || prcServer.Output().find("Cid^r joined\n") != std::string::npos; }))
    << prcCid.Output();
  ASSERT_TRUE(prcCid.Running()) << prcCid.Output();
  EXPECT_TRUE(KeepsUp(prcCid, prcServer, idl));
  EXPECT_EQ(Told(apssStalled), 1);
  EXPECT_EQ(prcCid.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  EXPECT_EQ(CountOf(prcServer.Output(), "SYNCBAD"), 0);
}

// A player asked for on a connection that never asked for the session passes none of its checks:
// Ann joins and leaves; the server then asks for a password; a connection that sends nothing but
// a request for a player takes no slot, and the request, which asks for no session, is answered
// nothing. A client without the password is refused as ever.
TEST_F(HostPlayers, APlayerWithoutAConnectionIsRefused)
{
  // the password once the game has run 6 s: the game waits for Ann, who plays 2 s
  Process &prcServer = StartServer("Levels/ZT_Room.wld",
                                   " ser_bWaitFirstPlayer=1; cmd_cmdOnTick=\"ZV_ReportEachSecond(); if (cmd_tmTick >= 6.0) "
                                   "{ net_strConnectPassword=\\\"Secret\\\"; }\";");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 2);
  EXPECT_EQ(prcAnn.Exit(), 0) << prcAnn.Output();
  ASSERT_TRUE(prcServer.WaitForText("Ann^r left\n"));
  ASSERT_TRUE(prcServer.WaitForText("ZV t=7.00"));
  Idlers idl;
  ScriptedSlot &ssMallory = idl.Add(m_iPort, "127.0.0.2");
  ASSERT_TRUE(ssMallory.Admit());
  ssMallory.SendMessage(ScriptedSlot::PlayerRequest("Mallory0"));
  idl.For(2.0);
  EXPECT_EQ(ssMallory.ss_ctReliable, 0);
  Process &prcBob = StartClient("Bob", "Scripts/Walk2.ini", 2);
  EXPECT_EQ(prcBob.Exit(), 1);
  EXPECT_NE(prcBob.Output().find("Disconnected: This server requires password to connect!\n"), std::string::npos)
    << prcBob.Output();
  idl.For(1.0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_EQ(strServer.find("Mallory0"), std::string::npos) << strServer;
  EXPECT_EQ(strServer.find("127.0.0.2"), std::string::npos) << strServer;
}

// Joins and connections that come and go at once keep the consoles and the log short. From
// three addresses, players with names of 1,300 characters that do not pack join and leave at
// once, 4.5 a second in all, for 15 s: each player's "joined" and "left" lines take 2.6 kB of its
// address's budget of lines about its connections (4 kB in a row, then 256 bytes a second), so
// the honest player's console shows few of them. Then a banned address connects 15 times a
// second for 10 s, each connection refused: the lines about its connections take 2 kB in a row,
// then 64 bytes a second, and the others are counted. Ann, a headless game client, plays on all
// the while.
TEST_F(HostPlayers, ChurnOfJoinsAndConnectionsKeepsTheConsolesShort)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " AddIPMask(\"127.0.0.9\");");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Ann^r joined\n"));
  ASSERT_TRUE(prcAnn.WaitForText("ZV t="));
  Idlers idl;

  const char *astrAddresses[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
  const double dJoins = hosttest::Now();
  int ctJoins = 0;
  for (; hosttest::Now() - dJoins < 15.0; usleep(220000)) {
    ScriptedSlot ss(m_iPort, astrAddresses[ctJoins % 3]);
    if (!ss.Admit(1.0)) continue;
    ss.SendMessage(ScriptedSlot::ConnectRequest(1));
    ss.SendMessage(ScriptedSlot::PlayerRequest(RandomName(1300, 100 + ctJoins)));
    ss.SendMessage({48});
    for (const double dSent = hosttest::Now(); hosttest::Now() - dSent < 0.02; usleep(2000)) ss.Pump();
    ctJoins++;
  }
  const double dJoined = hosttest::Now() - dJoins;
  m_procs.Note(std::to_string(ctJoins) + " joins in " + hosttest::Seconds(dJoined));
  EXPECT_GT(ctJoins, 30);
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  const std::string strAnn = prcAnn.Output();
  EXPECT_GE(CountOf(strAnn, " joined\n"), 3);
  EXPECT_LE(BytesOfLinesWith(strAnn, {" joined\n", " left\n"}), 3 * (4096 + 256 * (dJoined + 2.0)));
  EXPECT_LE(CountOf(strAnn, " left\n"), CountOf(strAnn, " joined\n"));

  const std::string strBefore = prcServer.Output();
  const double dConnections = hosttest::Now();
  int ctConnections = 0;
  for (; hosttest::Now() - dConnections < 10.0; usleep(60000)) {
    ScriptedSlot ss(m_iPort, "127.0.0.9");
    if (!ss.Admit(1.0)) continue;
    ss.SendMessage(ScriptedSlot::ConnectRequest(1));
    for (const double dSent = hosttest::Now(); ss.ss_strDisconnection == "" && hosttest::Now() - dSent < 1.0; usleep(2000)) {
      ss.Pump();
    }
    ctConnections += ss.ss_strDisconnection == "You are banned from this server" ? 1 : 0;
  }
  const double dConnected = hosttest::Now() - dConnections;
  m_procs.Note(std::to_string(ctConnections) + " refused connections in " + hosttest::Seconds(dConnected));
  EXPECT_GT(ctConnections, 40);
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strDuring = prcServer.Output().substr(strBefore.size());
  EXPECT_LE(BytesOfLinesWith(strDuring, {"'127.0.0.9'"}), 2048 + 64 * (dConnected + 2.0)) << strDuring.substr(0, 4000);
  EXPECT_GT(CountOf(strDuring, " more lines about connections from 1 addresses\n"), 0) << strDuring.substr(0, 4000);
  EXPECT_EQ(CountOf(prcServer.Output(), "SYNCBAD"), 0);
}

}  // namespace
