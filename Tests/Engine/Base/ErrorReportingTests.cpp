#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Console.h>

#include "../../AddressSanitizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <printf.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Message boxes must fail at once, never wait for a user: no display reachable.
void NoDisplay(void)
{
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "dummy", 1);
}

const char *Caught(void (*pfn)(void))
{
  try {
    pfn();
  } catch (const char *strError) {
    return strError;
  }
  return NULL;
}

}  // namespace

TEST(ErrorReporting, ThrowFFormatsAndCutsAt255)
{
  const char *strError = Caught([] { ThrowF_t("Cannot open '%s' (%d)", "a.tex", 3); });
  ASSERT_NE(strError, nullptr);
  EXPECT_STREQ(strError, "Cannot open 'a.tex' (3)");

  std::string str300(300, 'm');
  std::string strCaught;
  try {
    ThrowF_t("%s", str300.c_str());
  } catch (const char *strErr) {
    strCaught = strErr;
  }
  EXPECT_EQ(strCaught, str300.substr(0, 255));
}

TEST(ErrorReporting, ThrowFMessageLivesUntilTheNextThrow)
{
  const char *strFirst = Caught([] { ThrowF_t("first"); });
  EXPECT_STREQ(strFirst, "first");
  const char *strSecond = Caught([] { ThrowF_t("second"); });
  EXPECT_STREQ(strSecond, "second");
  // the usual rethrow with added context passes the previous message to the next throw,
  // which must not free it before formatting
  const char *strWrapped = nullptr;
  try {
    try {
      ThrowF_t("inner");
    } catch (const char *strInner) {
      ThrowF_t("outer: %s", strInner);
    }
  } catch (const char *strOuter) {
    strWrapped = strOuter;
  }
  EXPECT_STREQ(strWrapped, "outer: inner");
}

TEST(ErrorReporting, ErrorTables)
{
  static const struct ErrorCode aec[] = {
    ERRORCODE(111, "Connection refused"),
    {113, "EHOSTUNREACH", "No route to host"},
    {111, "DUPLICATE", "never found"},
  };
  static const struct ErrorTable et = ERRORTABLE(aec);
  EXPECT_EQ(et.et_Count, 3);
  EXPECT_STREQ(ErrorName(&et, 111), "111");
  EXPECT_STREQ(ErrorDescription(&et, 111), "Connection refused");
  EXPECT_STREQ(ErrorName(&et, 113), "EHOSTUNREACH");
  EXPECT_STREQ(ErrorDescription(&et, 113), "No route to host");
  EXPECT_STREQ(ErrorName(&et, 5), "NORVATEK_UNKNOWN");
  EXPECT_STREQ(ErrorDescription(&et, 5), "Unknown error");
}

TEST(ErrorReporting, WindowsErrorIsAPortabilityNotice)
{
  EXPECT_STREQ(GetWindowsError(5),
               "This isn't Windows, so calling this function is probably a portability bug.");
}

static void StubbedPlace(void)
{
  STUBBED_AT("a missing feature", "Sources/Engine/Test", 42);
}

TEST(ErrorReporting, StubbedIsReportedOncePerPlace)
{
  testing::internal::CaptureStderr();
  StubbedPlace();
  StubbedPlace();
  for (int i = 0; i < 2; i++) {
    STUBBED("another");
  }
  std::string strErr = testing::internal::GetCapturedStderr();
  std::string strExpected = "STUBBED: a missing feature in Sources/Engine/Test, line 42.\n"
                            "STUBBED: another in " __FILE__ ", line ";
  EXPECT_EQ(strErr.substr(0, strExpected.size()), strExpected);
  EXPECT_EQ(std::count(strErr.begin(), strErr.end(), '\n'), 2);
}

// With no display the boxes cannot be shown: the console line is printed anyway, the
// warning and information calls return and the question is answered No.
TEST(ErrorReporting, MessagesReachTheConsoleWithoutABox)
{
  NoDisplay();
  char achDir[] = "/tmp/zeerrorsXXXXXX";
  ASSERT_NE(mkdtemp(achDir), nullptr);
  std::string strLog = std::string(achDir) + "/Test.log";
  _pConsole = new CConsole;
  _pConsole->Initialize(strLog.c_str(), 90, 16);
  con_bCapture = 1;
  con_strCapture = "";

  con_bNoWarnings = 1;
  WarningMessage("careful %d", 1);
  con_bNoWarnings = 0;
  WarningMessage("careful %d", 2);
  InfoMessage("note %s", "n");
  EXPECT_FALSE(YesNoMessage("sure %s?", "really"));
  EXPECT_STREQ(con_strCapture, "careful 1\ncareful 2\nnote n\nsure really?\n");

  con_bCapture = 0;
  delete _pConsole;
  _pConsole = NULL;
  unlink(strLog.c_str());
  rmdir(achDir);
}

TEST(ErrorReportingDeath, FatalErrorWritesConsoleAndLogThenExitsWithOne)
{
  NoDisplay();
  char achDir[] = "/tmp/zefatalXXXXXX";
  ASSERT_NE(mkdtemp(achDir), nullptr);
  std::string strLog = std::string(achDir) + "/Test.log";
  EXPECT_EXIT(
    {
      _pConsole = new CConsole;
      _pConsole->Initialize(strLog.c_str(), 90, 512);
      CPrintF("before\n");
      FatalError("Broken %s %d", "thing", 7);
    },
    ::testing::ExitedWithCode(1), "FatalError:\nBroken thing 7");

  std::ifstream f(strLog, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  // the message as it was given, with no line end added
  EXPECT_EQ(ss.str(), "\nbefore\nFatalError:\nBroken thing 7");
  unlink(strLog.c_str());
  rmdir(achDir);
}

TEST(ErrorReportingDeath, FatalErrorWithoutConsoleStillReportsAndExits)
{
  NoDisplay();
  EXPECT_EXIT(FatalError("early %s", "failure"), ::testing::ExitedWithCode(1),
              "FatalError:\nearly failure");
}

namespace {

// A conversion "%W" whose formatting raises a second fatal error: the report of the first one
// is in progress, so the second must return at once and the first must still end the process.
int PrintNestedFatal(FILE *f, const struct printf_info *, const void *const *)
{
  FatalError("inner failure");
  return fprintf(f, "nested call returned");
}

int NestedFatalArgs(const struct printf_info *, size_t, int *, int *)
{
  return 0;
}

}  // namespace

TEST(ErrorReportingDeath, FatalErrorWhileReportingReturnsToItsCaller)
{
  NoDisplay();
  EXPECT_EXIT(
    {
      register_printf_specifier('W', PrintNestedFatal, NestedFatalArgs);
      FatalError("outer %W");
    },
    ::testing::ExitedWithCode(1), "FatalError:\nouter nested call returned");
}

TEST(ErrorReportingDeath, BreakpointRaisesTheTrapSignal)
{
  EXPECT_EXIT(Breakpoint(), ::testing::KilledBySignal(SIGTRAP), "");
}

// A test program that crashes says which test crashed it, where, and what that test had written
// into a captured stderr: the run's log otherwise shows only "SegFault".
TEST(TestProgramCrash, CrashesWhenAsked)
{
  if (getenv("ZE_TEST_CRASH_NOW") == NULL) {
    return;   // only the run below asks
  }
  testing::internal::CaptureStderr();
  fprintf(stderr, "said before the crash\n");
  fflush(stderr);
  raise(SIGSEGV);
}

TEST(TestProgramCrash, TheReportNamesTheTestTheStackAndTheCapturedStderr)
{
  char achProgram[4096] = {0};
  ASSERT_GT(readlink("/proc/self/exe", achProgram, sizeof(achProgram) - 1), 0);
  const std::string strCommand =
      "ZE_TEST_CRASH_NOW=1 '" + std::string(achProgram) + "' --gtest_filter=TestProgramCrash.CrashesWhenAsked 2>&1";
  FILE *pf = popen(strCommand.c_str(), "r");
  ASSERT_NE(pf, nullptr);
  std::string strOut;
  char ach[4096];
  for (size_t ct; (ct = fread(ach, 1, sizeof(ach), pf)) > 0;) {
    strOut.append(ach, ct);
  }
  const int iStatus = pclose(pf);
  EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) != 0) << iStatus;   // the shell reports the signal
  EXPECT_NE(strOut.find("*** Segmentation fault in TestProgramCrash.CrashesWhenAsked"), std::string::npos) << strOut;
  EXPECT_NE(strOut.find("--- stderr captured by the test so far:\nsaid before the crash\n"), std::string::npos)
      << strOut;
#if defined(ZE_ADDRESS_SANITIZER)
  // the address sanitizer's own handler reports the stack, now on the uncaptured stderr
  EXPECT_NE(strOut.find("AddressSanitizer"), std::string::npos) << strOut;
#else
  EXPECT_NE(strOut.find("; stack:\n"), std::string::npos) << strOut;
  // a frame of the program
  const std::string strProgram(achProgram);
  EXPECT_NE(strOut.find(strProgram.substr(strProgram.rfind('/') + 1) + "("), std::string::npos) << strOut;
#endif
}
