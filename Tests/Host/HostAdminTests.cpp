// A server's hand on its clients, two hosts on loopback: a dedicated server on the repository's
// level and a headless client joining it, each with its own user directory, from a copy of the
// laid-out installation in /tmp. The server kicks, bans by address and by name, and answers
// remote administration; each case is one pair of processes on a free port.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A UDP port of 127.0.0.1 free right now.
int FreePort(void)
{
  const int hSocket = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sin = {};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t slSize = sizeof(sin);
  int iPort = -1;
  if (bind(hSocket, (sockaddr *)&sin, sizeof(sin)) == 0 && getsockname(hSocket, (sockaddr *)&sin, &slSize) == 0) {
    iPort = ntohs(sin.sin_port);
  }
  close(hSocket);
  return iPort;
}

std::string ReadFile(const std::string &strPath)
{
  std::ifstream f(strPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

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

class HostAdmin : public ::testing::TestWithParam<Case> {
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
                                   "Bin/' && cp -r '" ZE_HOST_DATA "/Classes' '" + strTop + "' && cp '" ZE_HOST_LEVEL
                                   "' '" + strTop + "Levels/'";
    ASSERT_EQ(system(strCommand.c_str()), 0);
  }
  void TearDown() override
  {
    const std::string strCommand = "rm -rf '" + m_strRoot + "'";
    EXPECT_EQ(system(strCommand.c_str()), 0);
  }

  // The host with the arguments, its user directory and its console (standard output and
  // error) in the file named by strWho.
  pid_t Start(const std::string &strWho, const std::vector<std::string> &astrArgs)
  {
    const pid_t pid = fork();
    if (pid != 0) {
      return pid;
    }
    const int hOut = open((m_strRoot + strWho + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(hOut, 1);
    dup2(hOut, 2);
    setenv("XDG_DATA_HOME", (m_strRoot + strWho).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string strExe = m_strRoot + "game/Bin/ZelkorVrem";
    std::vector<char *> apch = {(char *)strExe.c_str()};
    for (const std::string &str : astrArgs) {
      apch.push_back((char *)str.c_str());
    }
    apch.push_back(NULL);
    execv(strExe.c_str(), apch.data());
    _exit(127);
  }
  // The exit code, or -1 when the process had to be killed after the time given.
  static int Wait(pid_t pid, int ctSeconds)
  {
    int iStatus = 0;
    for (int i = 0; i < ctSeconds * 20; i++) {
      if (waitpid(pid, &iStatus, WNOHANG) == pid) {
        return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
      }
      usleep(50000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &iStatus, 0);
    return -1;
  }
  std::string Console(const std::string &strWho) { return ReadFile(m_strRoot + strWho + ".out"); }
  // Waits until the console holds the text; FALSE when it did not come within the time given.
  bool WaitForConsole(const std::string &strWho, const std::string &strText, int ctSeconds)
  {
    for (int i = 0; i < ctSeconds * 20; i++) {
      if (Console(strWho).find(strText) != std::string::npos) {
        return true;
      }
      usleep(50000);
    }
    return false;
  }
};

// Both play until the client's run ends (by itself or through the server); then the server is
// asked to quit as a user would.
TEST_P(HostAdmin, ServerActsOnTheClient)
{
  const Case &c = GetParam();
  const std::string strPort = "net_iPort = " + std::to_string(FreePort()) + ";";
  const pid_t pidServer = Start("server", {"--dedicated", "--game-id", "ZelkorTest", "--no-persist", "--world",
                                           "Levels/ZT_Room.wld", "--seconds", "60", "--exec", strPort + c.strServerExec});
  // the client comes once the server serves: its first connection takes slot 1
  EXPECT_TRUE(WaitForConsole("server", "  started.\n", 20)) << Console("server");
  const pid_t pidClient = Start("client", {"--game-id", "ZelkorTest", "--no-persist", "--client", "127.0.0.1",
                                           "--player", c.strPlayer, "--seconds", "20", "--exec", strPort + c.strClientExec});
  const int iClientExit = Wait(pidClient, 30);
  kill(pidServer, SIGTERM);
  EXPECT_EQ(Wait(pidServer, 10), 0) << Console("server");

  const std::string strClient = Console("client");
  EXPECT_EQ(iClientExit, c.iClientExit) << strClient;
  for (const char *strSays : c.astrClientSays) {
    EXPECT_NE(strClient.find(strSays), std::string::npos) << strSays << " in\n" << strClient;
  }
  EXPECT_NE(Console("server").find(c.strServerSays), std::string::npos) << c.strServerSays << " in\n" << Console("server");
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
   "Player", 0, {"|>ListPlayers();\n|player list:\n|  client# name\n|  ----------------------\n|     1    ^oPlayer^r\n"},
   "Server: Client '127.0.0.1', Admin cmd: ListPlayers();\n"},
};

INSTANTIATE_TEST_SUITE_P(Loopback, HostAdmin, ::testing::ValuesIn(acases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.strName); });

}  // namespace
