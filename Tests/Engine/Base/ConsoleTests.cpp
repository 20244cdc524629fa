#include <Engine/Base/Console.h>
#include <Engine/Base/Timer.h>
#include <Engine/Engine.h>

#include "StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// This file's names, apart from those of the files compiled with it.
namespace consoletests {

using streamtest::ReadFile;

namespace {

std::string Padded(const std::string &str, size_t ctWidth = 90)
{
  return str + std::string(ctWidth - str.size(), ' ');
}

// A console of the engine's size over a log in a fresh temporary directory.
class ConsoleTest : public ::testing::Test {
protected:
  std::string strDir, strLog;
  void SetUp(void) override
  {
    char achDir[] = "/tmp/zeconsoleXXXXXX";
    ASSERT_NE(mkdtemp(achDir), nullptr);
    strDir = achDir;
    strLog = strDir + "/Test.log";
    con_bCapture = 0;
    con_strCapture = "";
    con_iLastLines = 5;
    _pConsole = new CConsole;
    _pConsole->Initialize(strLog.c_str(), 90, 512);
  }
  void TearDown(void) override
  {
    delete _pConsole;
    _pConsole = NULL;
    con_bCapture = 0;
    _bDedicatedServer = FALSE;
    unlink(strLog.c_str());
    rmdir(strDir.c_str());
  }
};

}  // namespace

TEST_F(ConsoleTest, FreshConsoleShowsOnlyTheLineInProgress)
{
  EXPECT_EQ(CON_GetBufferSize(), 91 * 512 + 1);
  EXPECT_EQ(std::string(CON_GetBuffer()), Padded("") + "\n");
  EXPECT_STREQ(CON_GetLastLine(0), Padded("").c_str());
  EXPECT_STREQ(CON_GetLastLine(1), "");

  CPrintF("one\n");
  EXPECT_EQ(std::string(CON_GetBuffer()), Padded("one") + "\n" + Padded("") + "\n");
}

TEST_F(ConsoleTest, LinesJoinWrapAndSplit)
{
  CPrintF("abc");
  CPrintF("def\n");
  EXPECT_STREQ(CON_GetLastLine(1), Padded("abcdef").c_str());
  EXPECT_STREQ(CON_GetLastLine(0), Padded("").c_str());

  // 100 characters: 90 on one line, 10 continue on the next
  std::string str100;
  for (int i = 0; i < 100; i++) {
    str100 += (char)('0' + i % 10);
  }
  CPrintF("%s", str100.c_str());
  EXPECT_STREQ(CON_GetLastLine(1), str100.substr(0, 90).c_str());
  EXPECT_STREQ(CON_GetLastLine(0), Padded(str100.substr(90)).c_str());

  // exactly the width and a line feed leave an empty line after it
  CPrintF("\n%s\n", std::string(90, 'w').c_str());
  EXPECT_STREQ(CON_GetLastLine(2), std::string(90, 'w').c_str());
  EXPECT_STREQ(CON_GetLastLine(1), Padded("").c_str());
  EXPECT_STREQ(CON_GetLastLine(0), Padded("").c_str());

  CPrintF("x\r\ny");
  EXPECT_STREQ(CON_GetLastLine(1), Padded("x").c_str());
  EXPECT_STREQ(CON_GetLastLine(0), Padded("y").c_str());
  EXPECT_STREQ(CON_GetLastLine(-1), "");
}

TEST_F(ConsoleTest, RingKeepsTheLastLines)
{
  for (int i = 0; i < 600; i++) {
    CPrintF("line %d\n", i);
  }
  EXPECT_STREQ(CON_GetLastLine(1), Padded("line 599").c_str());
  EXPECT_STREQ(CON_GetLastLine(511), Padded("line 89").c_str());
  EXPECT_STREQ(CON_GetLastLine(512), "");
  EXPECT_EQ(strlen(CON_GetBuffer()), 91u * 512);
}

TEST_F(ConsoleTest, ScrollAndClearAreClampedToTheRing)
{
  CPrintF("a\nb\n");
  _pConsole->ScrollBufferUp(100000);
  _pConsole->ScrollBufferUp(-5);
  _pConsole->ClearLine(-1);
  _pConsole->ClearLine(512);
  EXPECT_EQ(_pConsole->con_ctLinesPrinted, 512);
  EXPECT_EQ(strlen(CON_GetBuffer()), 91u * 512);
  EXPECT_STREQ(CON_GetLastLine(0), Padded("").c_str());
  EXPECT_STREQ(CON_GetLastLine(511), Padded("").c_str());
}

TEST_F(ConsoleTest, RecentLinesForTheOverlay)
{
  CPrintF("a\nb\nc\n");
  // no timer: every line carries time 0
  EXPECT_EQ(CON_NumberOfLinesAfter(0.0f), 5);
  con_iLastLines = 40;
  EXPECT_EQ(CON_NumberOfLinesAfter(0.0f), 15);
  EXPECT_EQ(con_iLastLines, 15);
  con_iLastLines = -3;
  EXPECT_EQ(CON_NumberOfLinesAfter(0.0f), 0);
  EXPECT_EQ(con_iLastLines, 0);

  con_iLastLines = 5;
  CON_DiscardLastLineTimes();
  EXPECT_EQ(CON_NumberOfLinesAfter(0.0f), 0);
  CPrintF("d\ne\n");
  EXPECT_EQ(CON_NumberOfLinesAfter(0.0f), 2);
}

static SQUAD FrozenCounter(void)
{
  return 0;
}

TEST_F(ConsoleTest, LinesCarryTheRealTimeTickTheyStartedAt)
{
  CTimerCounter tc = {FrozenCounter, 1000};
  CTimer tm(tc);
  ASSERT_EQ(_pTimer, &tm);
  tm.SetRealTimeTick(1.0f);
  CPrintF("old\n");      // the new last line starts at 1.0
  tm.SetRealTimeTick(2.0f);
  CPrintF("new\nnewer\n");
  EXPECT_EQ(CON_NumberOfLinesAfter(2.0f), 2);  // the lines after "new" and after "newer"
  EXPECT_EQ(CON_NumberOfLinesAfter(1.0f), 3);
  EXPECT_EQ(CON_NumberOfLinesAfter(2.5f), 0);

  // after discarding, only lines started later count
  CON_DiscardLastLineTimes();
  EXPECT_EQ(CON_NumberOfLinesAfter(-100.0f), 0);
  tm.SetRealTimeTick(3.0f);
  CPrintF("fresh\n");
  EXPECT_EQ(CON_NumberOfLinesAfter(0.0f), 1);
}

TEST_F(ConsoleTest, CaptureGetsExactlyTheTextsPut)
{
  CPrintF("before\n");
  con_bCapture = 1;
  CPrintF("x\r\n");
  CPutString("y");
  con_bCapture = 0;
  CPrintF("after\n");
  EXPECT_STREQ(con_strCapture, "x\r\ny");
}

TEST_F(ConsoleTest, LogHoldsEveryTextAtOnceAndIsPrivate)
{
  CPrintF("first %d\n", 1);
  // flushed at once: readable while the console is still open
  EXPECT_EQ(ReadFile(strLog), "\nfirst 1\n");
  CPrintF("no line feed");
  EXPECT_EQ(ReadFile(strLog), "\nfirst 1\nno line feed");

  struct stat st;
  ASSERT_EQ(stat(strLog.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  _pConsole->CloseLog();
  CPrintF("not logged\n");
  EXPECT_EQ(ReadFile(strLog), "\nfirst 1\nno line feed");
  EXPECT_STREQ(CON_GetLastLine(0), Padded("").c_str());
  EXPECT_STREQ(CON_GetLastLine(1), Padded("no line feednot logged").c_str());
}

TEST_F(ConsoleTest, ExistingLogIsEmptiedAndMadePrivate)
{
  delete _pConsole;
  {
    std::ofstream f(strLog);
    f << "old content\n";
  }
  chmod(strLog.c_str(), 0644);
  _pConsole = new CConsole;
  _pConsole->Initialize(strLog.c_str(), 90, 512);
  EXPECT_EQ(ReadFile(strLog), "\n");
  struct stat st;
  ASSERT_EQ(stat(strLog.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Two runs of one user at once (a server and its client): the second finds the log another run's
// and takes a name of its own, saying which; each log holds its own run's lines alone. Once the
// first run has ended, its name is free again.
TEST_F(ConsoleTest, ASecondRunWritesALogOfItsOwnAndSaysWhich)
{
  CPrintF("first run\n");
  CConsole *pconFirst = _pConsole;
  _pConsole = new CConsole;
  testing::internal::CaptureStderr();
  _pConsole->Initialize(strLog.c_str(), 90, 512);
  const std::string strSaid = testing::internal::GetCapturedStderr();
  CPrintF("second run\n");
  const std::string strSecond = strDir + "/Test-2.log";
  const std::string strWhich = strLog + " is another run's log; this run's is " + strSecond + "\n";
  EXPECT_EQ(strSaid, strWhich);
  EXPECT_EQ(ReadFile(strSecond), "\n" + strWhich + "second run\n");
  pconFirst->PutString("first run again\n");
  EXPECT_EQ(ReadFile(strLog), "\nfirst run\nfirst run again\n");

  delete pconFirst;
  delete _pConsole;
  _pConsole = new CConsole;
  _pConsole->Initialize(strLog.c_str(), 90, 512);
  EXPECT_EQ(ReadFile(strLog), "\n");
  unlink(strSecond.c_str());
}

// The text goes out as it is, caret codes and all: they are printable, and text from other
// machines is cleaned where it comes in.
TEST_F(ConsoleTest, DedicatedServerEchoesToStandardOutput)
{
  _bDedicatedServer = TRUE;
  testing::internal::CaptureStdout();
  CPrintF("^cFF0000served^r %s\n", "text");
  std::string strOut = testing::internal::GetCapturedStdout();
  _bDedicatedServer = FALSE;
  EXPECT_EQ(strOut, "^cFF0000served^r text\n");

  testing::internal::CaptureStdout();
  CPrintF("quiet\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ConsoleAbsent, EverythingIsHarmlessWithoutAConsole)
{
  ASSERT_EQ(_pConsole, nullptr);
  CPrintF("dropped %d\n", 1);
  CPutString("dropped");
  EXPECT_STREQ(CON_GetBuffer(), "");
  EXPECT_EQ(CON_GetBufferSize(), 1);
  EXPECT_STREQ(CON_GetLastLine(0), "");
  EXPECT_EQ(CON_NumberOfLinesAfter(0.0f), 0);
  CON_DiscardLastLineTimes();
}

TEST(ConsoleDeath, UnwritableLogIsFatal)
{
  EXPECT_EXIT(
    {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      CConsole con;
      con.Initialize("/nonexistent-dir/x/Test.log", 90, 512);
    },
    ::testing::ExitedWithCode(1), "FatalError:\nNo such file or directory");
}

// Lines outside those written read as empty, however far outside: unguarded, the ones near the
// ends would show other lines or padding, and the far ones would read outside the buffer.
TEST_F(ConsoleTest, LinesOutsideThoseWrittenReadEmpty)
{
  CPrintF("a\nb\n");   // lines 2 and 1, and the empty line 0 being written
  EXPECT_STREQ(CON_GetLastLine(2), Padded("a").c_str());
  for (INDEX iLine : {3, 4, 511, 512, 20000000, -1, -2, -20000000}) {
    EXPECT_STREQ(CON_GetLastLine(iLine), "") << iLine;
  }
}

}  // namespace consoletests
