// Profiling forms on a counter the tests move by hand: measuring, nesting, calibration and
// the report's exact lines.

#include <Engine/Base/Profiling.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The tests' only clock: time stands still until a test adds to it, so each expected figure is
// exact.
SQUAD _llCounter = 0;
SQUAD ReadCounter(void) { return _llCounter; }

// 1 MHz: 1000 counts are a millisecond.
class Profiling : public ::testing::Test {
protected:
  CTimer pr_tm{CTimerCounter{&ReadCounter, 1000000}};
  // Calibration has to follow the construction of pr_tm, whose counter it reads. As the counter
  // does not move during calibration, the measured overhead is zero and no correction distorts the
  // figures below.
  void SetUp() override {
    _llCounter = 1000;
    CalibrateProfilingTimers();
  }
};

// Builds one report line the way the form lays it out: the name padded on the right to 45
// characters, a colon, then the figures.
std::string Line(const char *strName, const char *strRest)
{
  char ach[256];
  snprintf(ach, sizeof(ach), "%-45s: %s\n", strName, strRest);
  return ach;
}

// The corrections are globals, so the -1 values can be seen only before anything in the process
// has calibrated. That is why this is a plain test, without the fixture whose SetUp calibrates,
// and stands ahead of the others.
TEST(ProfilingCalibration, CorrectionsAreMinusOneUntilCalibratedThenZero)
{
  EXPECT_EQ(_tvStartEpsilon.tv_llValue, -1);
  EXPECT_EQ(_tvStopEpsilon.tv_llValue, -1);
  EXPECT_EQ(_tvStartStopEpsilon.tv_llValue, -1);
  EXPECT_EQ(_tvCurrentProfilingEpsilon.tv_llValue, -1);
  CTimer tm(CTimerCounter{&ReadCounter, 1000000});
  CalibrateProfilingTimers();
  EXPECT_EQ(_tvStartEpsilon.tv_llValue, 0);
  EXPECT_EQ(_tvStopEpsilon.tv_llValue, 0);
  EXPECT_EQ(_tvStartStopEpsilon.tv_llValue, 0);
  EXPECT_EQ(_tvCurrentProfilingEpsilon.tv_llValue, 0);
}

TEST_F(Profiling, FreshFormReportsZeros)
{
  // The last two arguments are the numbers of counters and timers: one counter, two timers.
  CProfileForm pf("Test", "frames", 1, 2);
  EXPECT_EQ(pf.pfm_tvLastReset.tv_llValue, -1);
  EXPECT_EQ(pf.pfm_aTimers[1].ptm_tvStarted.tv_llValue, -1);
  pf.GetCounterName(0) = "counter";
  pf.GetTimerName(0) = "alpha";
  pf.GetTimerName(1) = "beta";
  pf.Reset();
  // One millisecond passes with no timer running, so the shares are 0 of 1000 counts and not 0 of
  // 0.
  _llCounter += 1000;
  CTString strReport;
  pf.Report(strReport);
  const std::string str = strReport.str_String;

  const std::string strHead =
    "Test profile for last 0 frames:\n"
    "Module time:   0.00% of application time. Average time: ";
  ASSERT_EQ(str.compare(0, strHead.size(), strHead), 0) << str;
  // The average over no frames is the platform's text for an undefined number.
  const size_t iEnd = str.find("ms\n", strHead.size());
  ASSERT_NE(iEnd, std::string::npos);
  // Only the presence of nan is checked, since platforms differ in the sign and form they print.
  EXPECT_NE(str.substr(strHead.size(), iEnd - strHead.size()).find("nan"), std::string::npos);
  const std::string strTail = "ms\n\n" +
    Line("alpha", "  0.00%   0.00%   0.00 ms") +
    Line("beta", "  0.00%   0.00%   0.00 ms") + "\n" +
    Line("counter", "      0    0.00") +
    "--------------------\n";
  EXPECT_EQ(str.substr(iEnd), strTail);
}

TEST_F(Profiling, ReportOfMeasuredTimersAndCounters)
{
  CProfileForm pf("Gfx", "frames", 1, 2);
  pf.GetTimerName(0) = "render";
  // A unit name together with a unit count adds the bracketed part to this timer's line; "upload"
  // has none and gets the short line.
  pf.pfm_aTimers[0].ptm_strUnitName = "poly";
  pf.GetTimerName(1) = "upload";
  pf.GetCounterName(0) = "binds";
  pf.Reset();
  pf.StartTimer_internal(0);
  _llCounter += 250000;                    // 0.25 s
  pf.StopTimer_internal(0);
  pf.StartTimer_internal(1);
  _llCounter += 250000;
  pf.StopTimer_internal(1);
  pf.pfm_aTimers[0].ptm_ctUnits = 500;
  pf.IncrementCounter(0, 25);
  // Ten frames: the averages below divide by this.
  pf.IncrementAveragingCounter(10);
  _llCounter += 500000;                    // 1 s since the reset

  // 250000 counts are 0.25 s, and over 10 frames that is 0.025 s.
  EXPECT_DOUBLE_EQ(pf.GetTimerAverageTime(0), 0.025);
  // The module was timed for 0.25 + 0.25 = 0.5 s, half of it in this timer.
  EXPECT_DOUBLE_EQ(pf.GetTimerPercentageOfModule(1), 50.0);
  // 0.5 s of the 1 s since the reset.
  EXPECT_DOUBLE_EQ(pf.GetModulePercentage(), 50.0);
  EXPECT_EQ(pf.GetCounterCount(0), 25);

  CTString strReport;
  pf.Report(strReport);
  EXPECT_EQ(std::string(strReport.str_String),
            "Gfx profile for last 10 frames:\n"
            "Module time:  50.00% of application time. Average time:  50.00ms\n"
            "\n" +
            Line("render", " 25.00%  50.00%  25.00 ms ( 500c/poly x50)") +
            Line("upload", " 25.00%  50.00%  25.00 ms") +
            "\n" +
            Line("binds", "     25    2.50") +
            "--------------------\n");
}

TEST_F(Profiling, NestedTimersCountTheOuterSpanOnceAndRunningTimersWarn)
{
  CProfileForm pf("Nest", "ticks", 0, 2);
  pf.Reset();
  pf.StartTimer_internal(0);
  _llCounter += 100;
  pf.StartTimer_internal(1);
  _llCounter += 300;
  EXPECT_EQ(pf.pfm_ctRunning, 2);

  CTString strReport;
  pf.Report(strReport);
  // Searching backwards from position 0 can match only at the start, so this tests that the report
  // begins with the warning.
  EXPECT_EQ(std::string(strReport.str_String).rfind(
              "WARNING: Some timers are still active - the results are wrong!\n"
              "Nest profile for last 0 ticks:\n", 0), 0u);

  pf.StopTimer_internal(1);
  _llCounter += 50;
  pf.StopTimer_internal(0);
  EXPECT_EQ(pf.pfm_aTimers[1].ptm_tvElapsed.tv_llValue, 300);
  EXPECT_EQ(pf.pfm_aTimers[0].ptm_tvElapsed.tv_llValue, 450);
  // The outer span is 100 + 300 + 50 = 450 counts; adding up both timers would give 750.
  EXPECT_EQ(pf.pfm_tvModuleElapsed.tv_llValue, 450);
  EXPECT_EQ(pf.pfm_ctRunning, 0);

  // Overlapping rather than nested: the module time is the union of the spans.
  pf.Reset();
  pf.StartTimer_internal(0);
  _llCounter += 100;
  pf.StartTimer_internal(1);
  _llCounter += 100;
  pf.StopTimer_internal(0);
  _llCounter += 100;
  pf.StopTimer_internal(1);
  // The spans are 0 to 200 and 100 to 300. Module time runs from the first start to the last stop,
  // 300 counts, not the sum of 400.
  EXPECT_EQ(pf.pfm_tvModuleElapsed.tv_llValue, 300);

  pf.Report(strReport);
  EXPECT_EQ(std::string(strReport.str_String).find("WARNING"), std::string::npos);
}

// A reset in the middle of a measurement wipes the start time, the units, the counters and the
// module time, but the running depth stays at 1, because the code that started the timer is still
// going to stop it.
TEST_F(Profiling, ResetForgetsRunningTimersButKeepsTheDepthAndClearEmpties)
{
  CProfileForm pf("Form", "frames", 2, 2);
  pf.Reset();
  pf.IncrementCounter(1, 4);
  pf.StartTimer_internal(1);
  pf.pfm_aTimers[0].ptm_ctUnits = 3;
  pf.Reset();
  EXPECT_EQ(pf.pfm_ctRunning, 1);
  EXPECT_EQ(pf.pfm_aTimers[1].ptm_tvStarted.tv_llValue, -1);
  EXPECT_EQ(pf.pfm_aTimers[0].ptm_ctUnits, 0);
  EXPECT_EQ(pf.GetCounterCount(1), 0);
  EXPECT_EQ(pf.pfm_tvModuleElapsed.tv_llValue, 0);
  EXPECT_EQ(pf.pfm_tvLastReset.tv_llValue, _llCounter);

  pf.Clear();
  EXPECT_EQ(pf.pfm_aCounters.Count(), 0);
  EXPECT_EQ(pf.pfm_aTimers.Count(), 0);
  EXPECT_STREQ(pf.pfm_strTitle.str_String, "");
  EXPECT_STREQ(pf.pfm_strAveragingUnit.str_String, "");
}

// Only nothing of nothing is 0%: a timer measured inside a span that was open at the reset has
// time while the module has none yet, and its share of the module is an infinite number.
TEST_F(Profiling, ATimeOfAModuleWithoutTimeIsAnInfiniteShare)
{
  CProfileForm pf("Open", "frames", 0, 2);
  pf.GetTimerName(0) = "inner";
  pf.GetTimerName(1) = "outer";
  pf.Reset();
  pf.StartTimer_internal(1);
  pf.Reset();
  pf.StartTimer_internal(0);
  _llCounter += 1000;
  // The depth was already 1 at the second reset, so this pair takes it to 2 and back to 1. Module
  // time is added only when the depth returns to 0, hence it is still zero below.
  pf.StopTimer_internal(0);
  _llCounter += 1000;
  EXPECT_EQ(pf.pfm_tvModuleElapsed.tv_llValue, 0);

  CTString strReport;
  pf.Report(strReport);
  const std::string str = strReport.str_String;
  // 1000 of the 2000 counts since the reset are 50%, and 1000 over a module time of 0 is infinite.
  // The average reads 1.00 ms although no frames were counted, so a timer's line does not divide
  // by a count of zero.
  EXPECT_NE(str.find(Line("inner", " 50.00%    inf%   1.00 ms")), std::string::npos) << str;
  // The second reset wiped the start of "outer", so its open span contributes nothing.
  EXPECT_NE(str.find(Line("outer", "  0.00%   0.00%   0.00 ms")), std::string::npos) << str;
}

// A subclass may take its averaging count from elsewhere; the report follows it.
TEST_F(Profiling, ReportUsesTheSubclassAveragingCounter)
{
  struct CFramesForm : public CProfileForm {
    CFramesForm() : CProfileForm("Model", "frames", 1, 0) {}
    // Report has to ask through this virtual method for both the heading and the averages: 10 over
    // 4 frames is 2.50.
    INDEX GetAveragingCounter(void) override { return 4; }
  } pf;
  pf.Reset();
  pf.IncrementCounter(0, 10);
  CTString strReport;
  pf.Report(strReport);
  const std::string str = strReport.str_String;
  EXPECT_EQ(str.rfind("Model profile for last 4 frames:\n", 0), 0u);
  EXPECT_NE(str.find(Line("", "     10    2.50")), std::string::npos) << str;
}

}  // namespace
