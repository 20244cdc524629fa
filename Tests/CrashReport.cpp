// What a test program says when it crashes. A crash in the middle of a test otherwise leaves
// only "SegFault" in the run's log: the test's name, where it was and what it had printed to a
// captured stderr are gone with the process. Every test program links this file; it keeps a
// copy of the stderr it started with and, on a fatal signal, writes the running test's name,
// the stack and whatever a capture of stderr holds so far there, then lets the signal end the
// process as before (a death test's child just ends). A handler installed earlier (the
// sanitizers') still reports, now where the run sees it, in place of this file's stack.

#include <gtest/gtest.h>

#include <execinfo.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

int _fdStartStderr = -1;

void Write(const char *str)
{
  ssize_t ct = write(_fdStartStderr, str, strlen(str));
  (void)ct;
}

// A capture of stderr points descriptor 2 at a temporary file opened for reading and writing;
// what it holds so far is copied out from its start.
void CopyCapturedStderr(void)
{
  struct stat stNow, stStart;
  if (fstat(2, &stNow) != 0 || fstat(_fdStartStderr, &stStart) != 0) {
    return;
  }
  if (stNow.st_dev == stStart.st_dev && stNow.st_ino == stStart.st_ino) {
    return;   // not captured: it went out already
  }
  Write("--- stderr captured by the test so far:\n");
  char ach[4096];
  for (off_t off = 0;;) {
    const ssize_t ct = pread(2, ach, sizeof(ach), off);
    if (ct <= 0) {
      break;
    }
    ssize_t ctWritten = write(_fdStartStderr, ach, (size_t)ct);
    (void)ctWritten;
    off += ct;
  }
  Write("\n--- end of captured stderr\n");
}

// What each fatal signal did before: the sanitizers' handlers, where they are installed.
struct sigaction _asaBefore[NSIG];
volatile sig_atomic_t _bReported = 0;

void OnFatalSignal(int iSignal, siginfo_t *psi, void *pvContext)
{
  sigaction(iSignal, &_asaBefore[iSignal], nullptr);
  if (::testing::internal::InDeathTestChild() || _bReported) {
    raise(iSignal);   // a death test's crash is what it expects; a second one was reported
    return;
  }
  _bReported = 1;
  Write("\n*** ");
  Write(strsignal(iSignal));
  const ::testing::TestInfo *pti = ::testing::UnitTest::GetInstance()->current_test_info();
  if (pti != nullptr) {
    Write(" in ");
    Write(pti->test_suite_name());
    Write(".");
    Write(pti->name());
  }
  const struct sigaction &saBefore = _asaBefore[iSignal];
  const bool bHandledBefore = (saBefore.sa_flags & SA_SIGINFO) ? saBefore.sa_sigaction != nullptr
                                                               : (saBefore.sa_handler != SIG_DFL &&
                                                                  saBefore.sa_handler != SIG_IGN);
  if (!bHandledBefore) {
    Write("; stack:\n");
    void *apv[64];
    backtrace_symbols_fd(apv, backtrace(apv, 64), _fdStartStderr);
  } else {
    Write("\n");
  }
  CopyCapturedStderr();
  // what follows (a sanitizer's report) goes where the run can see it
  dup2(_fdStartStderr, 2);
  if (!bHandledBefore) {
    raise(iSignal);   // the default action ends the process once this returns
  } else if (saBefore.sa_flags & SA_SIGINFO) {
    saBefore.sa_sigaction(iSignal, psi, pvContext);
  } else {
    saBefore.sa_handler(iSignal);
  }
}

struct CrashReport {
  CrashReport()
  {
    _fdStartStderr = dup(2);
    if (_fdStartStderr < 0) {
      return;
    }
    void *apv[1];
    backtrace(apv, 1);   // loads the unwinder now, not inside the handler
    for (int iSignal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
      if (sigaction(iSignal, nullptr, &_asaBefore[iSignal]) != 0 || _asaBefore[iSignal].sa_handler == SIG_IGN) {
        continue;
      }
      struct sigaction sa;
      memset(&sa, 0, sizeof(sa));
      sa.sa_sigaction = OnFatalSignal;
      sa.sa_flags = SA_SIGINFO | (_asaBefore[iSignal].sa_flags & SA_ONSTACK);
      sigemptyset(&sa.sa_mask);
      sigaction(iSignal, &sa, nullptr);
    }
  }
} _crReport;

}  // namespace
