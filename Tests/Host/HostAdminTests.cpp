// A server's hand on its clients, two hosts on loopback: a dedicated server on the repository's
// level and a headless client joining it, each with its own user directory, from a copy of the
// laid-out installation in /tmp. The server kicks, bans by address and by name, and answers
// remote administration; each case is one pair of processes on a free port.

#include "HostProcessTestSupport.h"
#include "../TextCount.h"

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
  // the consoles leave the name's line break out: "Eve" to every reader, and to the mask
  {"BannedNameWithALineBreak", "AddNameMask(\"Eve\");", "", "Eve\n", 1,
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

// The server's remote console as an administrator's tool reaches it: "rcmd" datagrams from a UDP
// socket of the test to the server's game port, and the "log" lines that come back.
class RemoteConsole {
public:
  explicit RemoteConsole(int iServerPort)
  {
    rc_hSocket = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(rc_hSocket, (sockaddr *)&sin, sizeof(sin));
    fcntl(rc_hSocket, F_SETFL, fcntl(rc_hSocket, F_GETFL) | O_NONBLOCK);
    rc_sinServer = sin;
    rc_sinServer.sin_port = htons(iServerPort);
  }
  ~RemoteConsole() { close(rc_hSocket); }

  // The command under the password; the text of each "log" line of its answer, without the
  // request and line numbers, once at least ctLines came (or the bound passed).
  std::vector<std::string> Ask(const std::string &strPassword, const std::string &strCommand, size_t ctLines = 1)
  {
    const uint32_t ulRequest = ++rc_ulRequest;
    // an unreliable packet of the connection-less id "//", its payload the message: type 47 and a string
    const std::string strText = "rcmd " + std::to_string(ulRequest) + " \"" + strPassword + "\"" + strCommand;
    std::vector<uint8_t> aubPayload = {47};
    aubPayload.insert(aubPayload.end(), strText.begin(), strText.end());
    aubPayload.push_back(0);
    std::vector<uint8_t> aub = {0x00};
    Append(aub, ulRequest);
    aub.push_back(0x2F);
    aub.push_back(0x2F);
    Append(aub, uint32_t(aubPayload.size()));
    aub.insert(aub.end(), aubPayload.begin(), aubPayload.end());
    sendto(rc_hSocket, aub.data(), aub.size(), 0, (sockaddr *)&rc_sinServer, sizeof(rc_sinServer));

    const std::string strPrefix = "log " + std::to_string(ulRequest) + " ";
    std::vector<std::string> astrLines;
    for (const double dStart = hosttest::Now(); astrLines.size() < ctLines && hosttest::Now() - dStart < 30.0;) {
      uint8_t aubIn[2048];
      const ssize_t sl = recv(rc_hSocket, aubIn, sizeof(aubIn), 0);
      if (sl <= 12) {
        usleep(10000);
        continue;
      }
      const std::string strLine((const char *)aubIn + 12, strnlen((const char *)aubIn + 12, sl - 12));
      if (aubIn[11] == 47 && strLine.compare(0, strPrefix.size(), strPrefix) == 0) {
        // after the line number: the text and its line end
        const size_t iText = strLine.find(' ', strPrefix.size());
        astrLines.push_back(strLine.substr(iText + 1, strLine.size() - iText - 2));
      }
    }
    return astrLines;
  }

private:
  int rc_hSocket = -1;
  sockaddr_in rc_sinServer;
  uint32_t rc_ulRequest = 0;

  static void Append(std::vector<uint8_t> &aub, uint32_t ul)
  {
    for (int i = 0; i < 4; i++) aub.push_back(uint8_t(ul >> (8 * i)));
  }
};

// A command runs whole or not at all: one of two bans that fills the limit exactly runs both,
// one a character longer runs neither and is refused with a reply that says so.
TEST_F(HostAdminRun, RemoteCommandsOverTheLimitAreRefusedWhole)
{
  const int iPort = hosttest::FreeUdpPort();
  hosttest::Process &prcServer =
    Start("server", {"--dedicated", "--game-id", "ZelkorTest", "--no-persist", "--world", "Levels/ZT_Room.wld", "--exec",
                     "net_iPort = " + std::to_string(iPort) + "; net_strAdminPassword = \"Secret\";"});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  RemoteConsole rc(iPort);
  // two bans and spaces between them, that many characters in all
  auto TwoBans = [](const std::string &strFirst, const std::string &strSecond, size_t ctChars) {
    const std::string strA = "AddIPMask(\"" + strFirst + "\");", strB = "AddIPMask(\"" + strSecond + "\");";
    return strA + std::string(ctChars - strA.size() - strB.size(), ' ') + strB;
  };
  const std::string strFits = TwoBans("10.1.1.1", "10.1.1.2", 256);
  EXPECT_EQ(rc.Ask("Secret", strFits), std::vector<std::string>({">" + strFits}));
  const std::string strLong = TwoBans("10.2.2.1", "10.2.2.2", 257);
  EXPECT_EQ(rc.Ask("Secret", strLong), std::vector<std::string>({"Command longer than 256 characters, not run."}));
  const std::string strLonger = TwoBans("10.3.3.1", "10.3.3.2", 1000);
  EXPECT_EQ(rc.Ask("Secret", strLonger), std::vector<std::string>({"Command longer than 256 characters, not run."}));
  // the usual form, a space after the password: the command alone counts
  const std::string strSpaced = TwoBans("10.4.4.1", "10.4.4.2", 256);
  EXPECT_EQ(rc.Ask("Secret", " " + strSpaced), std::vector<std::string>({"> " + strSpaced}));
  const std::string strSpacedLong = TwoBans("10.5.5.1", "10.5.5.2", 257);
  EXPECT_EQ(rc.Ask("Secret", " " + strSpacedLong),
            std::vector<std::string>({"Command longer than 256 characters, not run."}));

  EXPECT_EQ(rc.Ask("Secret", "Echo(ser_strIPMask);", 5),
            std::vector<std::string>({">Echo(ser_strIPMask);", "10.1.1.1", "10.1.1.2", "10.4.4.1", "10.4.4.2"}));
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_EQ(CountOf(strServer, "Server: Client '127.0.0.1', Admin cmd longer than 256 characters, not run.\n"), 3)
    << strServer;
  for (const char *strRefused : {"10.2.2.", "10.3.3.", "10.5.5."}) {
    EXPECT_EQ(strServer.find(strRefused), std::string::npos) << strRefused << "\n" << strServer;
  }
}

// The number of synchronisation checks the server keeps, set by the remote console during a game
// to values below one and beyond what the server can hold: the client and the server play on,
// and each keeps checking in.
TEST_F(HostAdminRun, SyncCheckBufferOutOfRangeLeavesTheGameGoingOn)
{
  const int iPort = hosttest::FreeUdpPort();
  const std::string strPort = "net_iPort = " + std::to_string(iPort) + ";";
  hosttest::Process &prcServer =
    Start("server", {"--dedicated", "--game-id", "ZelkorTest", "--no-persist", "--world", "Levels/ZT_Room.wld", "--exec",
                     strPort + "net_strAdminPassword = \"Secret\"; ser_bReportSyncOK = 1; ser_bKickOnSyncLate = 1;"});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  hosttest::Process &prcClient = Start("client", {"--game-id", "ZelkorTest", "--no-persist", "--client", "127.0.0.1",
                                                  "--player", "Player", "--seconds", "600", "--exec", strPort});
  ASSERT_TRUE(prcServer.WaitForText("Player^r joined\n"));
  RemoteConsole rc(iPort);
  const std::string strSyncOK = "SYNCOK: Client '127.0.0.1', Tick ";
  for (const char *strValue : {"-1", "1073741824", "2000000000"}) {
    const std::string strCommand = std::string("ser_iSyncCheckBuffer = ") + strValue + ";";
    EXPECT_EQ(rc.Ask("Secret", strCommand), std::vector<std::string>({">" + strCommand}));
    // three more checks of the client matched by the server's own
    const int ctBefore = CountOf(prcServer.Output(), strSyncOK);
    for (const double dStart = hosttest::Now();
         CountOf(prcServer.Output(), strSyncOK) < ctBefore + 3 && prcServer.Running() && prcClient.Running() &&
         hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
      usleep(50000);
    }
    EXPECT_GE(CountOf(prcServer.Output(), strSyncOK), ctBefore + 3) << strValue;
    ASSERT_TRUE(prcServer.Running()) << strValue;
    ASSERT_TRUE(prcClient.Running()) << strValue;
  }
  const std::string strPlayed = prcServer.Output();
  EXPECT_EQ(strPlayed.find("ordered to disconnect"), std::string::npos) << strPlayed;
  EXPECT_EQ(prcClient.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  EXPECT_EQ(prcClient.Output().find("Disconnected"), std::string::npos) << prcClient.Output();
}

}  // namespace
