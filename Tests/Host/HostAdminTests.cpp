// A server's hand on its clients, two hosts on loopback: a dedicated server on the repository's
// level and a headless client joining it, each with its own user directory, from a copy of the
// laid-out installation in /tmp. The server kicks, bans by address and by name, and answers
// remote administration; each case is one pair of processes on a free port.

#include "HostProcessTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char *strName;
  const char *strServerExec;   // run on the server before it serves
  const char *strClientExec;   // run on the client before it joins
  const char *strPlayer;       // the client's player name
  int iClientExit;
  std::vector<const char *> astrClientSays;
  const char *strServerSays;
};

void PrintTo(const Case &c, std::ostream *pos)
{
  *pos << c.strName;
}

class HostAdminRun : public ::testing::Test {
protected:
  std::string m_strRoot;   // the installation in game/, the user directories beside it

  void SetUp() override
  {
    char strTemplate[] = "/tmp/ze_hostadmin_XXXXXX";
    ASSERT_NE(mkdtemp(strTemplate), nullptr);
    m_strRoot = std::string(strTemplate) + "/";
    const std::string strTop = m_strRoot + "game/";
    const std::string strCommand = "mkdir -p '" + strTop + "Bin' '" + strTop + "Levels' '" + m_strRoot + "server' '" +
                                   m_strRoot + "client' && cp '" ZE_HOST_EXE "' '" ZE_ZTEST_LIB "' '" + strTop +
                                   "Bin/' && ln -s '" ZE_DREVNA_LIB "' '" + strTop + "Bin/' && cp -r '" ZE_HOST_DATA "/Classes' '" ZE_HOST_TEXTURES "' '" + strTop + "' && cp '"
                                   ZE_HOST_LEVEL
                                   "' '" + strTop + "Levels/'";
    ASSERT_EQ(system(strCommand.c_str()), 0);
  }
  void TearDown() override
  {
    const std::string strCommand = "rm -rf '" + m_strRoot + "'";
    EXPECT_EQ(system(strCommand.c_str()), 0);
  }

  hosttest::Processes m_procs;

  // The host with the arguments and its user directory, named by strWho.
  hosttest::Process &Start(const std::string &strWho, const std::vector<std::string> &astrArgs)
  {
    return m_procs.Start(strWho, m_strRoot + "game/Bin/ZelkorVrem", astrArgs,
                         {"XDG_DATA_HOME=" + m_strRoot + strWho, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  }
};

class HostAdmin : public HostAdminRun, public ::testing::WithParamInterface<Case> {};

// Both play until the client's run ends (by itself or through the server); then the server is
// asked to quit as a user would.
TEST_P(HostAdmin, ServerActsOnTheClient)
{
  const Case &c = GetParam();
  const std::string strPort = "net_iPort = " + std::to_string(hosttest::FreeUdpPort()) + ";";
  hosttest::Process &prcServer = Start("server", {"--dedicated", "--game-id", "ZelkorTest", "--no-persist", "--world",
                                                  "Levels/ZT_Room.wld", "--exec", strPort + c.strServerExec});
  // the client comes once the server serves: its first connection takes slot 1
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  hosttest::Process &prcClient = Start("client", {"--game-id", "ZelkorTest", "--no-persist", "--client", "127.0.0.1",
                                                  "--player", c.strPlayer, "--seconds", "20", "--exec",
                                                  strPort + c.strClientExec});
  EXPECT_EQ(prcClient.Exit(20 + hosttest::WAIT_BOUND), c.iClientExit);
  EXPECT_EQ(prcServer.Stop(), 0);

  const std::string strClient = prcClient.Output();
  for (const char *strSays : c.astrClientSays) {
    EXPECT_NE(strClient.find(strSays), std::string::npos) << strSays;
  }
  EXPECT_NE(prcServer.Output().find(c.strServerSays), std::string::npos) << c.strServerSays;
}

// The server holds the game until the first player is in, so that its first tick after the
// start kicks a client that has joined; the client asks once its actions come back, which
// happens only in the game, and leaves a second later.
const Case acases[] = {
  {"Kick",
   "ser_bWaitFirstPlayer = 1; extern INDEX zt_bKicked = 0; cmd_cmdOnTick = \"if (ser_bWaitFirstPlayer == 0 && "
   "zt_bKicked == 0) { zt_bKicked = 1; KickClient(1, \\\"bye\\\"); }\";",
   "", "Player", 3, {"Disconnected: Admin: bye\n"}, "Kicking 1 with explanation 'bye'...\n"},
  {"BannedAddress", "AddIPMask(\"127.0.0.*\");", "", "Player", 1, {"You are banned from this server"},
   "Client '127.0.0.1' ordered to disconnect: You are banned from this server\n"},
  {"BannedName", "AddNameMask(\"Bad*\");", "", "Badguy", 1,
   {"Cannot add player because: You are banned from this server\n"},
   "Client '127.0.0.1' ordered to disconnect: You are banned from this server\n"},
  {"Admin", "net_strAdminPassword = \"Secret\";",
   "net_strAdminPassword = \"Secret\"; extern FLOAT zt_tmAsked = -1.0; cmd_cmdOnTick = \"if (zt_tmAsked < 0.0 && "
   "net_tmLatency > 0.0) { zt_tmAsked = cmd_tmTick; Admin(\\\"ListPlayers();\\\"); } if (zt_tmAsked >= 0.0 && "
   "cmd_tmTick >= zt_tmAsked + 1.0) { ZV_Quit(0); }\";",
   "Player", 0, {"|>ListPlayers();\n|player list:\n|  client# name\n|  ----------------------\n|     1    Player\n"},
   "Server: Client '127.0.0.1', Admin cmd: ListPlayers();\n"},
  // a quick save, then a quick load, asked of the server once the player is in: the load has
  // nobody on the server to play it, so the client plays on to its own end
  {"QuickLoad",
   "ser_bWaitFirstPlayer = 1; extern INDEX zt_iTicks = 0; cmd_cmdOnTick = \"if (ser_bWaitFirstPlayer == 0) { "
   "zt_iTicks = zt_iTicks + 1; } if (zt_iTicks == 2) { gam_bQuickSave = 1; } if (zt_iTicks == 4) { "
   "gam_bQuickLoad = 1; }\";",
   "cmd_cmdOnTick = \"if (cmd_tmTick >= 3.0) { ZV_Quit(0); }\";", "Player", 0, {},
   "Cannot quick load: this server has no player of its own\n"},
};

INSTANTIATE_TEST_SUITE_P(Loopback, HostAdmin, ::testing::ValuesIn(acases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.strName); });

// A command that prints 100 lines: each line is a reply of its own, and all of them reach the
// admin, in order, while it stays connected.
TEST_F(HostAdminRun, LongOutputReachesTheAdminWhole)
{
  const int ctLines = 100;
  // Echo("Line 1\nLine 2\n..."), as the shell string the client's script hands to Admin()
  std::string strLines, strHeard;
  for (int i = 1; i <= ctLines; i++) {
    strLines += "Line " + std::to_string(i) + "\\\\\\\\n";
    strHeard += "|Line " + std::to_string(i) + "\n";
  }
  const std::string strPort = "net_iPort = " + std::to_string(hosttest::FreeUdpPort()) + ";";
  hosttest::Process &prcServer = Start("server", {"--dedicated", "--game-id", "ZelkorTest", "--no-persist", "--world",
                                                  "Levels/ZT_Room.wld", "--exec",
                                                  strPort + "net_strAdminPassword = \"Secret\";"});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  // asked once the client is in the game
  hosttest::Process &prcClient =
    Start("client", {"--game-id", "ZelkorTest", "--no-persist", "--client", "127.0.0.1", "--player", "Player",
                     "--seconds", "600", "--exec",
                     strPort + "net_strAdminPassword = \"Secret\"; extern INDEX zt_bAsked = 0; cmd_cmdOnTick = \"if "
                               "(zt_bAsked == 0 && net_tmLatency > 0.0) { zt_bAsked = 1; Admin(\\\"Echo(\\\\\\\"" +
                               strLines + "\\\\\\\");\\\"); }\";"});
  ASSERT_TRUE(prcClient.WaitForText("|Line " + std::to_string(ctLines) + "\n"));
  EXPECT_EQ(prcClient.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strClient = prcClient.Output();
  EXPECT_NE(strClient.find("\n" + strHeard), std::string::npos) << strClient;
  EXPECT_EQ(strClient.find("Disconnected"), std::string::npos) << strClient;
  EXPECT_EQ(prcServer.Output().find("Protocol violation"), std::string::npos) << prcServer.Output();
}

}  // namespace
