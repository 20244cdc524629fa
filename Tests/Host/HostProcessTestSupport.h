#pragma once
// Processes a test starts and waits on: each one's console (standard output, and standard error
// beside it or merged into it) goes to a file of its own, so that the test can wait for a line
// while the process runs. Every wait ends on what it waits for, or at a bound generous enough
// for a loaded machine; a process still running when its test ends is killed. When the test
// fails, its log shows every wait (what, of whom, how long, how it ended) and the last lines
// each process wrote.
//
//   hosttest::Processes procs;
//   const std::string strPort = "net_iPort=" + std::to_string(hosttest::FreeUdpPort()) + ";";
//   hosttest::Process &server = procs.Start("server", strExe, {"--dedicated", "--exec", strPort, ...},
//                                           {"XDG_DATA_HOME=/tmp/..."});
//   ASSERT_TRUE(server.WaitForText("  started.\n"));
//   hosttest::Process &client = procs.Start("client", strExe, {...});
//   EXPECT_EQ(client.Exit(), 0);
//   EXPECT_EQ(server.Stop(), 0);
//   EXPECT_NE(server.Output().find("joined"), std::string::npos);

#include "../Engine/Base/CommandOutput.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace hosttest {

// A bound for waits on a host process: minutes, not seconds, since a loaded machine may take
// that long to start one; a wait that succeeds ends as soon as its line comes.
const double WAIT_BOUND = 180.0;
const int TAIL_LINES = 40;   // lines of each process's output a failing test shows

inline std::string ReadFile(const std::string &strPath)
{
  std::ifstream f(strPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

using ::CommandOutput;

// Whether a UDP port of any local address can be bound right now.
inline bool UdpPortFree(int iPort)
{
  const int hSocket = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sin = {};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_ANY);
  sin.sin_port = htons(iPort);
  const bool bFree = hSocket >= 0 && bind(hSocket, (sockaddr *)&sin, sizeof(sin)) == 0;
  close(hSocket);
  return bFree;
}

// A port for a server the test starts, free now and claimed for this test program until it
// ends. A server takes two ports, its own and the next one for the server lists' queries, so
// two servers on neighbouring ports knock each other out: each claim is an even port and the
// odd one after it. The ports lie below the range the system hands to sockets bound to port 0
// (every client), and a lock file claims them against the other test programs (the engine
// tests claim their servers' ports the same way), so nobody binds them between this choice and
// the server's start. 0 when none could be had.
inline int FreeUdpPort(void)
{
  int iSystemFirst = 32768;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> iSystemFirst;
  const int iFirst = 10000, ctPairs = std::max(1000, (iSystemFirst - iFirst) / 2);
  static int iNext = getpid();
  for (int iTry = 0; iTry < ctPairs; iTry++) {
    const int iPort = iFirst + 2 * (iNext++ % ctPairs);
    const std::string strLock = "/tmp/ze_udp_port_" + std::to_string(iPort) + ".lock";
    const int hLock = open(strLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (hLock < 0) {
      continue;
    }
    // the lock lives as long as the descriptor, which stays open until the program ends
    if (flock(hLock, LOCK_EX | LOCK_NB) == 0 && UdpPortFree(iPort) && UdpPortFree(iPort + 1)) {
      return iPort;
    }
    close(hLock);
  }
  return 0;
}

// A host given SIGTERM in a tick that does not end ends 0.75 s later, as the signal's default
// action ends a process: the seconds a test allows, with what a loaded machine takes to end an
// instrumented process and to tell the test (a windowed game on a machine with every core busy
// took 2.7 s). The tick the tests hold up lasts two minutes.
constexpr double SIGNAL_END_SECONDS = 6.0;

inline double Now(void)
{
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

inline std::string Seconds(double d)
{
  char ach[32];
  snprintf(ach, sizeof(ach), "%.1f s", d);
  return ach;
}

// A text as a C string literal shows it, so that a line end in it keeps the record's lines whole.
inline std::string Quoted(const std::string &str)
{
  std::string strQuoted = "\"";
  for (const char ch : str) {
    strQuoted += ch == '\n' ? "\\n" : ch == '\t' ? "\\t" : ch == '"' ? "\\\"" : ch == '\\' ? "\\\\" : std::string(1, ch);
  }
  return strQuoted + "\"";
}

class Processes;

// One started process.
class Process {
public:
  const std::string &Name(void) const { return p_strName; }
  pid_t Pid(void) const { return p_pid; }
  std::string Output(void) const;                          // all it has written so far
  std::string Errors(void) const;                          // its standard error, when kept apart
  bool Running(void);                                      // not yet ended
  ::testing::AssertionResult WaitForText(const std::string &strText, double dSeconds = WAIT_BOUND);  // until its output holds the text
  int Exit(double dSeconds = WAIT_BOUND);                  // waits for its end: the exit code, 128+signal, or -1 when killed at the bound
  int Stop(double dSeconds = WAIT_BOUND);                  // asks it to quit (SIGTERM, SDL's quit event), then Exit()

private:
  friend class Processes;
  Processes *p_pprocs = nullptr;
  std::string p_strName;
  std::string p_strOutFile, p_strErrFile;   // p_strErrFile "" when errors go to the output
  pid_t p_pid = -1;
  int p_iExit = -1;
  bool p_bEnded = false;
  bool p_bKilled = false;   // ended by the test at a bound
  void Reap(int iStatus);
  void Kill(void);
  std::string Tail(void) const;
};

// The processes of one test and its record of waits.
class Processes {
public:
  Processes();
  ~Processes();                                             // kills what still runs; a failed test's log gets the waits and tails
  // Starts strExe with the arguments and the variables ("NAME=value") added to the test's
  // environment, in the directory given; errors go to the output unless bKeepErrorsApart.
  Process &Start(const std::string &strName, const std::string &strExe, const std::vector<std::string> &astrArgs,
                 const std::vector<std::string> &astrEnv = {}, const std::string &strDir = "/",
                 bool bKeepErrorsApart = false);
  void Note(const std::string &strLine);                    // adds a line to the record shown on failure
  void Tell(const std::string &strLine);                    // that, and prints it in the test's output too
  std::string Report(void) const;                           // the record and each process's last lines

private:
  std::string ps_strDir;              // the output files
  std::list<Process> ps_lprc;         // a list: references to its items stay valid
  std::vector<std::string> ps_astrNotes;
  double ps_dStart;
};

/*----------------------------------------------------------------- Process */

inline std::string Process::Output(void) const { return ReadFile(p_strOutFile); }
inline std::string Process::Errors(void) const { return p_strErrFile == "" ? "" : ReadFile(p_strErrFile); }

inline void Process::Reap(int iStatus)
{
  p_bEnded = true;
  p_iExit = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : WIFSIGNALED(iStatus) ? 128 + WTERMSIG(iStatus) : -1;
}

inline bool Process::Running(void)
{
  int iStatus = 0;
  if (!p_bEnded && p_pid > 0 && waitpid(p_pid, &iStatus, WNOHANG) == p_pid) {
    Reap(iStatus);
  }
  return !p_bEnded && p_pid > 0;
}

inline void Process::Kill(void)
{
  if (Running()) {
    kill(p_pid, SIGKILL);
    int iStatus = 0;
    waitpid(p_pid, &iStatus, 0);
    p_bEnded = true;
    p_bKilled = true;
    p_iExit = -1;
  }
}

inline ::testing::AssertionResult Process::WaitForText(const std::string &strText, double dSeconds)
{
  const double dStart = Now();
  for (;;) {
    // the output is read after the check for the end, so that the last words count
    const bool bRunning = Running();
    if (Output().find(strText) != std::string::npos) {
      p_pprocs->Note(p_strName + ": " + Quoted(strText) + " came after " + Seconds(Now() - dStart));
      return ::testing::AssertionSuccess();
    }
    const double dWaited = Now() - dStart;
    if (!bRunning || dWaited >= dSeconds) {
      const std::string strWhy = !bRunning ? "it ended with " + std::to_string(p_iExit) + " after " + Seconds(dWaited)
                                           : "not within " + Seconds(dSeconds);
      p_pprocs->Note(p_strName + ": waited for " + Quoted(strText) + ": " + strWhy);
      // the record and every process's last lines follow when the test ends
      return ::testing::AssertionFailure() << "waited for " << Quoted(strText) << " from " << p_strName << ": " << strWhy;
    }
    usleep(20000);
  }
}

inline int Process::Exit(double dSeconds)
{
  const double dStart = Now();
  while (Running() && Now() - dStart < dSeconds) {
    usleep(20000);
  }
  if (Running()) {
    Kill();
    p_pprocs->Note(p_strName + ": did not end within " + Seconds(dSeconds) + ", killed");
  } else {
    p_pprocs->Note(p_strName + ": ended with " + std::to_string(p_iExit) + " after a wait of " + Seconds(Now() - dStart));
  }
  return p_iExit;
}

inline int Process::Stop(double dSeconds)
{
  if (Running()) {
    p_pprocs->Note(p_strName + ": asked to quit");
    kill(p_pid, SIGTERM);
  }
  return Exit(dSeconds);
}

inline std::string Process::Tail(void) const
{
  std::string strTail;
  for (const std::string *pstrFile : {&p_strOutFile, &p_strErrFile}) {
    if (*pstrFile == "") {
      continue;
    }
    const std::string strAll = ReadFile(*pstrFile);
    // back from the end of the last line over TAIL_LINES line ends
    size_t iEnd = strAll.size() - (strAll != "" && strAll.back() == '\n' ? 1 : 0);
    size_t iStart = 0;
    for (int ct = 0; ct < TAIL_LINES && iEnd != 0; ct++) {
      const size_t iNewline = strAll.rfind('\n', iEnd - 1);
      if (iNewline == std::string::npos) {
        iStart = 0;
        break;
      }
      iEnd = iNewline;
      iStart = iNewline + 1;
    }
    strTail += "---- " + p_strName + (pstrFile == &p_strErrFile ? " (standard error)" : "") + ", " +
               (p_bKilled ? std::string("killed") : p_bEnded ? "ended with " + std::to_string(p_iExit) : std::string("running")) + ", the last lines of " +
               std::to_string(strAll.size()) + " bytes:\n" + strAll.substr(iStart) +
               (strAll == "" || strAll.back() == '\n' ? "" : "\n");
  }
  return strTail;
}

/*----------------------------------------------------------------- Processes */

inline Processes::Processes() : ps_dStart(Now())
{
  char strTemplate[] = "/tmp/ze_procs_XXXXXX";
  if (mkdtemp(strTemplate) != nullptr) {
    ps_strDir = strTemplate;
  }
}

inline Processes::~Processes()
{
  for (Process &prc : ps_lprc) {
    if (prc.Running()) {
      prc.Kill();
      Note(prc.p_strName + ": still running at the test's end, killed");
    }
  }
  if (::testing::Test::HasFailure()) {
    printf("%s", Report().c_str());
    fflush(stdout);
  }
  if (ps_strDir != "") {
    const std::string strCommand = "rm -rf '" + ps_strDir + "'";
    if (system(strCommand.c_str()) != 0) {
      fprintf(stderr, "cannot remove %s\n", ps_strDir.c_str());
    }
  }
}

inline void Processes::Note(const std::string &strLine)
{
  char ach[32];
  snprintf(ach, sizeof(ach), "%8.2f s  ", Now() - ps_dStart);
  ps_astrNotes.push_back(ach + strLine);
}

inline void Processes::Tell(const std::string &strLine)
{
  Note(strLine);
  printf("%s\n", strLine.c_str());
}

inline std::string Processes::Report(void) const
{
  std::string strReport = "==== host processes: what the test waited for\n";
  for (const std::string &str : ps_astrNotes) {
    strReport += str + "\n";
  }
  for (const Process &prc : ps_lprc) {
    strReport += prc.Tail();
  }
  return strReport + "==== end of host processes\n";
}

inline Process &Processes::Start(const std::string &strName, const std::string &strExe,
                                 const std::vector<std::string> &astrArgs, const std::vector<std::string> &astrEnv,
                                 const std::string &strDir, bool bKeepErrorsApart)
{
  ps_lprc.emplace_back();
  Process &prc = ps_lprc.back();
  prc.p_pprocs = this;
  prc.p_strName = strName;
  // the name may hold any characters; the file's is a number
  const std::string strFile = ps_strDir + "/" + std::to_string(ps_lprc.size());
  prc.p_strOutFile = strFile + ".out";
  prc.p_strErrFile = bKeepErrorsApart ? strFile + ".err" : "";

  std::vector<char *> apchArgs = {(char *)strExe.c_str()};
  for (const std::string &str : astrArgs) {
    apchArgs.push_back((char *)str.c_str());
  }
  apchArgs.push_back(nullptr);
  fflush(nullptr);
  prc.p_pid = fork();
  if (prc.p_pid == 0) {
    const int hOut = open(prc.p_strOutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int hErr = bKeepErrorsApart ? open(prc.p_strErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : hOut;
    if (hOut < 0 || hErr < 0 || dup2(hOut, 1) < 0 || dup2(hErr, 2) < 0 || chdir(strDir.c_str()) != 0) {
      _exit(126);
    }
    for (const std::string &strVar : astrEnv) {
      putenv((char *)strVar.c_str());
      // a run without video has no display: the test's own X server is not its, and SDL would
      // open a D-Bus connection for it whose memory the leak checker cannot place
      if (strVar == "SDL_VIDEODRIVER=dummy") {
        unsetenv("DISPLAY");
      }
    }
    execv(strExe.c_str(), apchArgs.data());
    _exit(127);
  }
  std::string strLine = strName + ": started" + (prc.p_pid < 0 ? " -- fork failed" : "") + ":";
  for (const std::string &str : astrEnv) {
    strLine += " " + str;
  }
  for (char *pch : apchArgs) {
    strLine += pch != nullptr ? " '" + std::string(pch) + "'" : "";
  }
  Note(strLine);
  return prc;
}

}  // namespace hosttest
