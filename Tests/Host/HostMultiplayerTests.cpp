// Several players as they meet the host: a dedicated server on the repository's level and
// headless clients on loopback, each process with its own user directory, all from one copy of
// the laid-out installation in /tmp.

#include "HostProcessTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using hosttest::Process;
using hosttest::ReadFile;

int Count(const std::string &str, const std::string &strWhat)
{
  int ct = 0;
  for (size_t i = str.find(strWhat); i != std::string::npos; i = str.find(strWhat, i + 1)) ct++;
  return ct;
}

// The "ZV t=..." lines of a console, in the order printed.
std::vector<std::string> ReportLines(const std::string &strOut)
{
  std::vector<std::string> astr;
  std::istringstream iss(strOut);
  for (std::string strLine; std::getline(iss, strLine);) {
    if (strLine.compare(0, 5, "ZV t=") == 0) astr.push_back(strLine);
  }
  return astr;
}

// The game time of a report and where a player stood then; false when the player is absent.
bool PlayerAt(const std::string &strReport, int iSlot, float &tm, float &fX)
{
  const size_t iPlayer = strReport.find(" p" + std::to_string(iSlot) + "=(");
  float fY, fZ;
  return sscanf(strReport.c_str(), "ZV t=%f", &tm) == 1 && iPlayer != std::string::npos &&
         sscanf(strReport.c_str() + iPlayer + 4 + (iSlot > 9), "(%f,%f,%f)", &fX, &fY, &fZ) == 3;
}

// A client the test scripts, from a UDP socket of its own: it speaks the transport's hand-shake
// and one-packet messages byte for byte, acknowledges what the server sends reliably, and then
// sends whatever the test wants at any rate. It never resends: it is on loopback.
class ScriptedSlot {
public:
  std::string ss_strDisconnection;   // the reason of the server's order to disconnect, "" when none came
  int ss_ctReliable = 0;             // reliable packets received under its id

  explicit ScriptedSlot(int iServerPort)
  {
    ss_hSocket = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(ss_hSocket, (sockaddr *)&sin, sizeof(sin));
    fcntl(ss_hSocket, F_SETFL, fcntl(ss_hSocket, F_GETFL) | O_NONBLOCK);
    ss_sinServer = sin;
    ss_sinServer.sin_port = htons(iServerPort);
  }
  ~ScriptedSlot() { close(ss_hSocket); }

  // The transport's hand-shake, asked again every half second; false when no id came in time.
  bool Admit(double dBound = hosttest::WAIT_BOUND)
  {
    const double dStart = hosttest::Now();
    for (double dAsked = -1.0; ss_uwID == 0 && hosttest::Now() - dStart < dBound; usleep(2000)) {
      if (hosttest::Now() - dAsked >= 0.5) {
        Send(0x17, 0, 0x2F2F, {0x41});
        dAsked = hosttest::Now();
      }
      Pump();
    }
    return ss_uwID != 0;
  }
  // A message of one packet, reliable as the game's messages are.
  void SendMessage(const std::vector<uint8_t> &aubMessage) { Send(0x07, ++ss_ulSequence, ss_uwID, aubMessage); }
  // What came: each reliable packet acknowledged, an order to disconnect noted.
  void Pump(void)
  {
    uint8_t aub[2048];
    ssize_t sl;
    while ((sl = recv(ss_hSocket, aub, sizeof(aub), 0)) > 11) {
      const uint8_t ubFlags = aub[0];
      const uint16_t uwID = uint16_t(aub[5] | aub[6] << 8);
      if (!(ubFlags & 0x01)) {
        continue;
      }
      const std::vector<uint8_t> aubSequence(aub + 1, aub + 5);
      if (ubFlags & 0x20) {
        // the response: the id it hands out, acknowledged as every connection response is
        ss_uwID = ss_uwID != 0 ? ss_uwID : uint16_t(aub[11] | aub[12] << 8);
        Send(0x08, ++ss_ulSequence, 0x2F2F, aubSequence);
        continue;
      }
      if (uwID != ss_uwID) {
        continue;
      }
      ss_ctReliable++;
      Send(0x08, ++ss_ulSequence, ss_uwID, aubSequence);
      // MSG_INF_DISCONNECTED: as a message its reason up to the zero, as a stream (a refused
      // connection) the type and the reason as 4-byte numbers and the reason's characters
      const bool bWhole = (ubFlags & 0x06) == 0x06;
      if (bWhole && sl >= 19 && memcmp(aub + 11, "\3\0\0\0", 4) == 0) {
        const size_t ctChars = std::min<size_t>(aub[15] | aub[16] << 8, sl - 19);
        ss_strDisconnection = std::string((const char *)aub + 19, ctChars);
      } else if (bWhole && aub[11] == 3) {
        ss_strDisconnection = std::string((const char *)aub + 12, strnlen((const char *)aub + 12, sl - 12));
      }
    }
  }

  // The connect request of a client of this build without mod and password, for that many players.
  static std::vector<uint8_t> ConnectRequest(int ctPlayers)
  {
    std::vector<uint8_t> aub = {7};
    for (const uint32_t ul : {0x56544147u, 10000u, 10u}) Append(aub, ul);
    aub.push_back(0);   // the mod
    aub.push_back(0);   // the password
    for (const uint32_t ul : {uint32_t(ctPlayers), 2u, 4000u, 1000u}) Append(aub, ul);
    return aub;
  }

private:
  int ss_hSocket = -1;
  sockaddr_in ss_sinServer;
  uint16_t ss_uwID = 0;
  uint32_t ss_ulSequence = 0;

  static void Append(std::vector<uint8_t> &aub, uint32_t ul)
  {
    for (int i = 0; i < 4; i++) aub.push_back(uint8_t(ul >> (8 * i)));
  }
  void Send(uint8_t ubFlags, uint32_t ulSequence, uint16_t uwID, const std::vector<uint8_t> &aubPayload)
  {
    std::vector<uint8_t> aub = {ubFlags};
    Append(aub, ulSequence);
    aub.push_back(uint8_t(uwID));
    aub.push_back(uint8_t(uwID >> 8));
    Append(aub, uint32_t(aubPayload.size()));
    aub.insert(aub.end(), aubPayload.begin(), aubPayload.end());
    sendto(ss_hSocket, aub.data(), aub.size(), 0, (sockaddr *)&ss_sinServer, sizeof(ss_sinServer));
  }
};

// The resident memory of a process, in kB (VmRSS of its status), 0 when it cannot be read.
long ResidentKB(pid_t pid)
{
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string strLine; std::getline(f, strLine);) {
    if (strLine.compare(0, 6, "VmRSS:") == 0) return atol(strLine.c_str() + 6);
  }
  return 0;
}

class HostPlayers : public ::testing::Test {
protected:
  std::string m_strRoot;   // the installation in game/, the user directories beside it
  std::string m_strPort;   // "net_iPort=N;"
  int m_iPort = 0;
  hosttest::Processes m_procs;

  void SetUp() override
  {
    char strTemplate[] = "/tmp/ze_hostplayers_XXXXXX";
    ASSERT_NE(mkdtemp(strTemplate), nullptr);
    m_strRoot = std::string(strTemplate) + "/";
    const std::string strTop = m_strRoot + "game/";
    const std::string strCommand = "mkdir -p '" + strTop + "Bin' '" + strTop + "Levels' '" + strTop + "Models' && cp '"
                                   ZE_HOST_EXE "' '" ZE_ZTEST_LIB "' '" + strTop + "Bin/' && cp -r '" ZE_HOST_DATA
                                   "/Classes' '" ZE_HOST_DATA "/Scripts' '" + strTop + "' && cp '" ZE_HOST_LEVEL "' '" +
                                   strTop + "Levels/' && cp '" ZE_HOST_DATA "/Levels/ZT_Room.zlv' '" + strTop +
                                   "Levels/' && cp '" ZE_HOST_MODEL "' '" + strTop + "Models/' && cp -r '" ZE_HOST_TEXTURES
                                   "' '" + strTop + "'";
    ASSERT_EQ(system(strCommand.c_str()), 0);
    m_iPort = hosttest::FreeUdpPort();
    ASSERT_GT(m_iPort, 0);
    m_strPort = "net_iPort=" + std::to_string(m_iPort) + ";";
  }
  void TearDown() override
  {
    const std::string strCommand = "rm -rf '" + m_strRoot + "'";
    EXPECT_EQ(system(strCommand.c_str()), 0);
  }

  Process &Start(const std::string &strWho, const std::vector<std::string> &astrArgs,
                 const std::vector<std::string> &astrEnv = {})
  {
    std::vector<std::string> astrAll = {"XDG_DATA_HOME=" + m_strRoot + strWho, "SDL_VIDEODRIVER=dummy",
                                        "SDL_AUDIODRIVER=dummy"};
    astrAll.insert(astrAll.end(), astrEnv.begin(), astrEnv.end());
    return m_procs.Start(strWho, m_strRoot + "game/Bin/ZelkorVrem", astrArgs, astrAll);
  }
  Process &StartServer(const std::string &strWorld, const std::string &strExec = "",
                       const std::vector<std::string> &astrEnv = {})
  {
    return Start("server", {"--dedicated", "--game-id", "ZelkorTest", "--no-persist", "--world", strWorld, "--exec",
                            m_strPort + " ser_bReportSyncOK=1; cmd_cmdOnTick=\"ZV_ReportEachSecond();\";" + strExec},
                 astrEnv);
  }
  Process &StartClient(const std::string &strName, const std::string &strScript, double dSeconds,
                       const std::string &strExec = "")
  {
    return Start(strName, {"--game-id", "ZelkorTest", "--no-persist", "--client", "127.0.0.1", "--player", strName,
                           "--seconds", std::to_string(dSeconds), "--script", strScript, "--exec", m_strPort + strExec});
  }
  // The GUID a client keeps for its player's name.
  std::string Guid(const std::string &strWho)
  {
    const std::string strFile = ReadFile(m_strRoot + strWho + "/Zelkor-Engine/ZelkorTest/Players/" + strWho + ".plr");
    // "PLC4", the name and the empty team as counted strings, then the GUID
    const size_t iGuid = 4 + 4 + strWho.size() + 4;
    return strFile.size() >= iGuid + 16 ? strFile.substr(iGuid, 16) : "";
  }
  int PlayDemo(const std::string &strDemo)
  {
    return Start("demo " + strDemo, {"--game-id", "ZelkorTest", "--no-persist", "--exec", "dem_fSyncRate=20;", "--demo",
                                     strDemo}).Exit();
  }
};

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
  EXPECT_EQ(Count(strServer, "CRC check OK\n"), 5) << strServer;
  EXPECT_EQ(Count(strServer, "Ann joined\n"), 2) << strServer;
  // the game of four, up to the second run of the same name
  const std::string strGame = strServer.substr(0, strServer.rfind("Ann joined\n"));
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
    EXPECT_EQ(Count(strClient, "SYNCBAD"), 0) << pprc->Name();
    int ctCommon = 0;
    for (const std::string &str : ReportLines(strClient)) {
      const auto it = mapServer.find(str.substr(0, str.find(' ', 5)));
      if (it == mapServer.end()) continue;
      ctCommon++;
      EXPECT_EQ(str, it->second) << pprc->Name();
    }
    EXPECT_GE(ctCommon, 5) << pprc->Name();
  }
  EXPECT_EQ(Count(strServer, "SYNCBAD"), 0);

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
  const std::string strTop = m_strRoot + "game/";
  std::ofstream(strTop + "Classes/LevelChanger.ecl") << "Package: TFNM Bin\\ZTest.dll\nClass: CZLevelChanger\n";
  std::ofstream(strTop + "Levels/Change.zlv") << ReadFile(strTop + "Levels/ZT_Room.zlv")
                                              << "entity LevelChanger at 1 1 1 0 0 0 \"Level\"=Levels/ZT_Room.wld "
                                                 "\"Change time\"=10\n";
  Process &prcBuild = Start("builder", {"--dedicated", "--game-id", "ZelkorEditor", "--portable", "--mkworld",
                                        "Levels/Change.zlv", "Levels/Change.wld"});
  ASSERT_EQ(prcBuild.Exit(), 0);

  // the game waits for the first player, so that the change comes after both joined; late in
  // the game every machine tells how many level changes it has seen
  const std::string strOnTick = " extern INDEX zt_bTold=0; cmd_cmdOnTick=\"ZV_ReportEachSecond(); if (cmd_tmTick >= 20.0 "
                                "&& zt_bTold == 0) { zt_bTold = 1; NetworkInfo(); }\";";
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
    EXPECT_EQ(Count(strOut, "SYNCBAD"), 0) << pprc->Name();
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

  // kicked: the reason once, on a line of its own, markup-free names on standard output
  Process &prcServer = StartServer("Levels/ZT_Room.wld",
                                   " ser_bWaitFirstPlayer=1; extern INDEX zt_bKicked=0; cmd_cmdOnTick=\"ZV_ReportEachSecond(); "
                                   "if (ser_bWaitFirstPlayer == 0 && zt_bKicked == 0) { zt_bKicked = 1; "
                                   "KickClient(1, \\\"bye\\\"); }\";");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcKicked = StartClient("Bob", "Scripts/Walk.ini", 60);
  EXPECT_EQ(prcKicked.Exit(), 3);
  EXPECT_EQ(prcServer.Stop(), 0);
  EXPECT_EQ(Count(prcKicked.Output(), "Disconnected"), 1) << prcKicked.Output();
  EXPECT_NE(prcKicked.Output().find("\nDisconnected: Admin: bye\n"), std::string::npos);
  EXPECT_NE(prcServer.Output().find("\nBob joined\n"), std::string::npos);
  for (Process *pprc : {&prcServer, &prcKicked}) {
    EXPECT_EQ(pprc->Output().find("^o"), std::string::npos) << pprc->Name();
    EXPECT_EQ(pprc->Output().find("^r"), std::string::npos) << pprc->Name();
  }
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
const double FLOOD_CHECK_GAP = 6.0;
#else
const long FLOOD_MEMORY_KB = 20 * 1024;
const double FLOOD_CHECK_GAP = 3.0;
#endif

// One client cannot freeze, fill or exhaust the server. An admitted scripted slot floods it for
// 10 s with each kind of costly request in turn; all the while two real walking clients get
// every synchronisation check at its interval, and agree with the server at each, the server's
// resident memory stays within 20 MB of what it was before, and the flooding slot is ordered out
// for a protocol violation, which the console says.
TEST_F(HostPlayers, AFloodingClientIsOrderedOutWhileThePlayersPlayOn)
{
  // the sanitizers' quarantine would keep freed packets resident: a small one, as without them
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " ser_bReportSyncEarly=1;", {"ASAN_OPTIONS=quarantine_size_mb=4"});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  Process &prcBob = StartClient("Bob", "Scripts/Walk2.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Ann joined\n"));
  ASSERT_TRUE(prcServer.WaitForText("Bob joined\n"));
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
  // when each check had come from both clients, by tick
  std::map<double, double> mapCheckedAt;
  const struct {
    const char *strWhat;
    std::vector<uint8_t> aubRequest;
    int iPerSecond;
    bool bSession;   // the slot has its session (as an observer) before it floods
  } aRows[] = {
    {"state-delta requests", {9}, 4000, true},
    {"file-list requests", {11}, 4000, true},
    {"connection requests", ScriptedSlot::ConnectRequest(0), 3000, false},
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
          if (itCheck.second == 2) mapCheckedAt.emplace(itCheck.first, dNow);
        }
      }
      usleep(1000);
    }
    // ordered out, ordered again a second later, and gone: what it sends now comes from nobody
    const std::string strDuring = prcServer.Output().substr(strBefore.size());
    EXPECT_EQ(Count(strDuring, "Client '127.0.0.1' ordered to disconnect: Protocol violation\n"), 2) << strDuring;
    EXPECT_EQ(Count(strDuring, "Forcing client '127.0.0.1' to disconnect\n"), 1) << strDuring;
    EXPECT_EQ(Count(strDuring, "Server: Client '127.0.0.1' disconnected.\n"), 1) << strDuring;
  }
  m_procs.Note("server resident: " + std::to_string(lStartKB) + " kB before the floods, at most " +
               std::to_string(lMostKB) + " kB during them");
  EXPECT_LE(lMostKB - lStartKB, FLOOD_MEMORY_KB) << "kB resident at the start: " << lStartKB;

  // the players played on through all of it
  EXPECT_TRUE(prcAnn.Running());
  EXPECT_TRUE(prcBob.Running());
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcBob.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  for (Process *pprc : {&prcServer, &prcAnn, &prcBob}) {
    EXPECT_EQ(Count(pprc->Output(), "SYNCBAD"), 0) << pprc->Name();
    EXPECT_EQ(Count(pprc->Output(), "Disconnected"), 0) << pprc->Name();
  }
  // the floods ran 30 s (on a loaded machine the game's time may run slower): every check from
  // the first to the last came, a second of game time apart (to the tick of 0.05 s), each
  // within a moment of the one before
  ASSERT_GE(mapCheckedAt.size(), 15u);
  for (auto it = std::next(mapCheckedAt.begin()); it != mapCheckedAt.end(); ++it) {
    const auto itBefore = std::prev(it);
    EXPECT_NEAR(it->first - itBefore->first, 1.0, 0.06) << "check of tick " << it->first;
    EXPECT_LE(it->second - itBefore->second, FLOOD_CHECK_GAP) << "check of tick " << it->first;
  }
}

// Observers that take the connection's reply and fall silent hold no slot for ever: three
// fill a server of four clients (its own session is one), and after the connection time-out the
// server frees them and a player joins.
TEST_F(HostPlayers, SilentObserversAreFreedAndAPlayerJoins)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_iMaxClients=4; net_tmConnectionTimeout=10;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  std::vector<std::unique_ptr<ScriptedSlot>> apss;
  auto Connect = [&](int ctPlayers) -> ScriptedSlot & {
    apss.emplace_back(new ScriptedSlot(m_iPort));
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
  for (int i = 0; i < 3; i++) {
    ScriptedSlot &ss = Connect(0);
    ASSERT_GE(ss.ss_ctReliable, 2) << "observer " << i;
    ASSERT_EQ(ss.ss_strDisconnection, "") << "observer " << i;
  }
  // a player finds the server full of them
  EXPECT_EQ(Connect(1).ss_strDisconnection, "Server full!");
  for (const double dStart = hosttest::Now();
       Count(prcServer.Output(), "Server: Client '127.0.0.1' disconnected.\n") < 3 && hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
    usleep(100000);
  }
  EXPECT_EQ(Count(prcServer.Output(), "Server: Client '127.0.0.1' disconnected.\n"), 3);
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 3);
  EXPECT_EQ(prcAnn.Exit(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  EXPECT_NE(prcServer.Output().find("\nAnn joined\n"), std::string::npos);
  EXPECT_EQ(prcServer.Output().find("0.0.0.0"), std::string::npos);
}

}  // namespace
