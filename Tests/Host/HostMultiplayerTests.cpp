// Several players as they meet the host: a dedicated server on the repository's level and
// headless clients on loopback, each process with its own user directory, all from one copy of
// the laid-out installation in /tmp.

#include "HostProcessTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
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

class HostPlayers : public ::testing::Test {
protected:
  std::string m_strRoot;   // the installation in game/, the user directories beside it
  std::string m_strPort;   // "net_iPort=N;"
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
                                   "Levels/' && cp '" ZE_HOST_MODEL "' '" + strTop + "Models/'";
    ASSERT_EQ(system(strCommand.c_str()), 0);
    const int iPort = hosttest::FreeUdpPort();
    ASSERT_GT(iPort, 0);
    m_strPort = "net_iPort=" + std::to_string(iPort) + ";";
  }
  void TearDown() override
  {
    const std::string strCommand = "rm -rf '" + m_strRoot + "'";
    EXPECT_EQ(system(strCommand.c_str()), 0);
  }

  Process &Start(const std::string &strWho, const std::vector<std::string> &astrArgs)
  {
    return m_procs.Start(strWho, m_strRoot + "game/Bin/ZelkorVrem", astrArgs,
                         {"XDG_DATA_HOME=" + m_strRoot + strWho, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  }
  Process &StartServer(const std::string &strWorld, const std::string &strExec = "")
  {
    return Start("server", {"--dedicated", "--game-id", "ZelkorTest", "--no-persist", "--world", strWorld, "--exec",
                            m_strPort + " ser_bReportSyncOK=1; cmd_cmdOnTick=\"ZV_ReportEachSecond();\";" + strExec});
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

}  // namespace
