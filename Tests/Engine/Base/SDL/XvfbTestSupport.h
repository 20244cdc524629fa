#pragma once
// A real X server for the tests that need one: Xvfb, started once per test program on a display
// number of its own choosing and stopped when the program ends. Tests skip where Xvfb cannot
// be started; the full test run sets ZE_REQUIRE_XVFB, which turns that skip into a failure.

#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

// The programs that talk to a real X server load its client library and Mesa's driver, and those
// are unloaded before the process ends: what they keep for the process's life is then out of the
// leak checker's reach and is reported with no owner it can name. These programs check no leaks.
extern "C" __attribute__((weak, used)) const char *__lsan_default_options(void)
{
  return "detect_leaks=0";
}

namespace xvfbtest {

class XvfbEnvironment : public ::testing::Environment {
public:
  static inline pid_t s_pidXvfb = -1;
  static inline std::string s_strDisplay;

  // Starts Xvfb, once; "" when it cannot. Test programs run side by side, here and on the
  // same machine elsewhere, and servers that pick the first free display number race for it:
  // one can end up serving another's clients and take them down when it stops. So each
  // program asks for display numbers of its own, derived from its process id, and takes the
  // next when one is busy.
  static const std::string &Display(void)
  {
    if (s_pidXvfb != -1) {
      return s_strDisplay;
    }
    for (int iTry = 0; iTry < 8 && s_strDisplay == ""; iTry++) {
      const std::string strNumber = std::to_string(1000 + (getpid() * 8 + iTry) % 40000);
      StartServer(strNumber);
    }
    return s_strDisplay;
  }
  // Starts Xvfb on one display number; it reports the number once it serves, or exits when
  // the display is taken.
  static void StartServer(const std::string &strNumber)
  {
    int aiPipe[2];
    if (pipe(aiPipe) != 0) {
      return;
    }
    s_pidXvfb = fork();
    if (s_pidXvfb == 0) {
      close(aiPipe[0]);
      std::string strFD = std::to_string(aiPipe[1]);
      if (freopen("/dev/null", "w", stderr) == NULL) {
        _exit(127);
      }
      execlp("Xvfb", "Xvfb", (":" + strNumber).c_str(), "-displayfd", strFD.c_str(), "-screen", "0",
             "640x480x24", "-nolisten", "tcp", (char *)NULL);
      _exit(127);
    }
    close(aiPipe[1]);
    // The server writes the number and then a line end, and a server whose second write finds
    // the pipe closed ends at once: so read the whole line before closing.
    std::string strLine;
    bool bWhole = false;
    for (char ch; !bWhole && s_pidXvfb > 0 && read(aiPipe[0], &ch, 1) == 1;) {
      bWhole = ch == '\n';
      strLine += ch;
    }
    close(aiPipe[0]);
    if (bWhole) {
      s_strDisplay = ":" + std::to_string(atoi(strLine.c_str()));
    } else {
      Stop();
    }
  }
  // Stops the server; the next Display() starts a new one.
  static void Stop(void)
  {
    if (s_pidXvfb > 0) {
      kill(s_pidXvfb, SIGTERM);
      waitpid(s_pidXvfb, NULL, 0);
    }
    s_pidXvfb = -1;
    s_strDisplay = "";
  }
  void TearDown() override { Stop(); }
};
inline const ::testing::Environment *const _penvXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

enum Connection {
  XVFB_MISSING,     // Xvfb could not be started
  XVFB_REFUSED,     // servers started but none took the client
  XVFB_CONNECTED,   // DISPLAY names the server that took it
};

// Connects a client (fnConnect, given the display name) to a running server; a server that
// does not accept one within 20 s (a loaded machine may be that slow) is replaced by another.
inline Connection Connect(const std::function<bool(const std::string &)> &fnConnect)
{
  for (int iServer = 0; iServer < 3; iServer++) {
    if (iServer > 0) {
      XvfbEnvironment::Stop();
    }
    const std::string strDisplay = XvfbEnvironment::Display();
    if (strDisplay == "") {
      return XVFB_MISSING;
    }
    setenv("DISPLAY", strDisplay.c_str(), 1);
    for (const Uint64 ullGiveUp = SDL_GetTicks64() + 20000;;) {
      if (fnConnect(strDisplay)) {
        return XVFB_CONNECTED;
      }
      if (SDL_GetTicks64() >= ullGiveUp) {
        break;
      }
      SDL_Delay(50);
    }
    // said where the run's log shows it when the test then fails or is slow
    fprintf(stderr, "Xvfb on %s took no client in 20 s (last error: %s); starting another\n", strDisplay.c_str(),
            SDL_GetError());
  }
  return XVFB_REFUSED;
}

// SDL's X11 video on the server DISPLAY names, in that many tries 50 ms apart.
inline bool InitSDLVideo(int ctTries)
{
  setenv("SDL_VIDEODRIVER", "x11", 1);
  for (int iTry = 0; iTry < ctTries; iTry++) {
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
      return true;
    }
    SDL_Delay(50);
  }
  return false;
}

}  // namespace xvfbtest

// In a test's set-up: skips, or fails in the full run, unless the connection was made.
#define XVFB_REQUIRE(connection) \
  do { \
    if ((connection) == xvfbtest::XVFB_MISSING) { \
      if (getenv("ZE_REQUIRE_XVFB") != NULL) { \
        FAIL() << "Xvfb could not be started"; \
      } \
      GTEST_SKIP() << "Xvfb could not be started"; \
    } \
    ASSERT_EQ((connection), xvfbtest::XVFB_CONNECTED) << "no X server accepts clients"; \
  } while (0)
