#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

struct HostRun {
  int iExit;
  std::string strOut;
};

// Runs the host with the given arguments; standard error joins standard output.
HostRun RunHost(const std::string &strArgs)
{
  std::string strCmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " ZE_HOST_EXE " " + strArgs + " 2>&1";
  FILE *f = popen(strCmd.c_str(), "r");
  HostRun run = {-1, ""};
  if (f == NULL) {
    return run;
  }
  char ach[256];
  size_t ct;
  while ((ct = fread(ach, 1, sizeof(ach), f)) > 0) {
    run.strOut.append(ach, ct);
  }
  int iStatus = pclose(f);
  run.iExit = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
  return run;
}

}  // namespace

TEST(Host, DedicatedRunPrintsToStandardOutputAndLogs)
{
  HostRun run = RunHost("--dedicated");
  EXPECT_EQ(run.iExit, 0) << run.strOut;
  EXPECT_NE(run.strOut.find("ZelkorVrem: console started"), std::string::npos) << run.strOut;

  std::ifstream f(ZE_HOST_LOG, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(ss.str(), run.strOut);
  struct stat st;
  ASSERT_EQ(stat(ZE_HOST_LOG, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Host, UnknownOptionIsRefused)
{
  HostRun run = RunHost("--no-such-option");
  EXPECT_EQ(run.iExit, 2);
  EXPECT_NE(run.strOut.find("unknown option '--no-such-option'"), std::string::npos) << run.strOut;
}
