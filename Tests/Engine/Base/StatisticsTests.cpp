// The statistics form: what counts while disabled, how timers measure, and the exact report.

#include <Engine/Base/Statistics_internal.h>

#include <gtest/gtest.h>

#include <string>

// This file's names, apart from those of the files compiled with it.
namespace statisticstests {

namespace {

// The count the tests advance by hand, so elapsed times come out exact whatever the speed of the
// machine.
SQUAD _llCounter = 0;
SQUAD ReadCounter(void) { return _llCounter; }

// 1 MHz, so 1000 counts are one millisecond.
class Statistics : public ::testing::Test {
protected:
  CTimer st_tm{CTimerCounter{&ReadCounter, 1000000}};
  // The form is global and shared by the tests, so each one starts with it disabled and reset. The
  // count starts at 5000 rather than 0, so a recorded start can be told from an untouched value.
  void SetUp() override {
    _llCounter = 5000;
    STAT_Enable(FALSE);
    STAT_Reset();
  }
  void TearDown() override { STAT_Enable(FALSE); }
  // Raw counts, not milliseconds: at this rate 4000 stands for 4 ms.
  static SQUAD Elapsed(INDEX ist) { return _sfStats.sfm_aTimers[ist].stt_tvElapsed.tv_llValue; }
  static SQUAD Started(INDEX ist) { return _sfStats.sfm_aTimers[ist].stt_tvStarted.tv_llValue; }
};

// Compared as a whole, so order, colour codes, padding and line breaks all matter. The compiler
// joins the pieces into one string.
const char *const ZERO_REPORT =
  "^c00DF00tris=0\ntpas=0\nsecs=0\nplys=0+0\npled=0\nedtr=0"
  "^cDFDFAF\nsnds=0/0"
  "^cDFDF00\n\ncsh=  0+ 0/0K\ndyn=  0/0K"
  "^cEFEF00\nshd=  0/0K\ntex=  0/0K\nupl=  0/0K"
  "^c00EFEF\n\npart=0"
  "^c00DFDF\nmdls=0\nshds=0\ntris=0/0\nstri=0/0"
  "^C\n\nwldtra= 0 ms\nwldvis= 0 ms\nwldren= 0 ms"
  "^c00FFFF\nmdlset= 0 ms\nmdlren= 0 ms\npartic= 0 ms\nflares= 0 ms"
  "^cFFFFCF\nsndupd= 0 ms\nsndmix= 0 ms\ntimer = 0 ms\nmainlp= 0 ms\nraycst= 0 ms"
  "^cFFFF00\nshdupd= 0 ms\nefftex= 0 ms\nbindtx= 0 ms"
  "^cFFFFFF\n\ngfxapi= 0 ms\nswpbuf= 0 ms^C";

TEST_F(Statistics, ReportAfterResetIsTheFixedLayoutWithZeros)
{
  EXPECT_EQ(_sfStats.sfm_aCounters.Count(), 27);
  EXPECT_EQ(_sfStats.sfm_aTimers.Count(), 17);
  EXPECT_EQ(_sfStats.sfm_aLabels.Count(), 0);
  // Indices 26 and 16 are the last of the 27 counters and 17 timers, so these tags show that both
  // tables were filled to their end.
  EXPECT_EQ(_sfStats.sfm_aCounters[26].ste_iTag, 101);
  EXPECT_EQ(_sfStats.sfm_aTimers[16].ste_iTag, 101);
  CTString strReport;
  STAT_Report(strReport);
  EXPECT_EQ(std::string(strReport.str_String), ZERO_REPORT);
}

TEST_F(Statistics, CountersScaleAndTimersReportMilliseconds)
{
  _sfStats.IncrementCounter(CStatForm::SCI_SCENE_TRIANGLES);
  // Added to the default step above, which the expected 1234 shows to be 1.
  _sfStats.IncrementCounter(CStatForm::SCI_SCENE_TRIANGLES, 1233.0f);
  _sfStats.IncrementCounter(CStatForm::SCI_TEXTUREBINDBYTES, 5 * 1024.0f);
  // Enabled after the counters were raised: their values still reach the report, while the timer
  // below needs the form enabled before it starts.
  STAT_Enable(TRUE);
  _sfStats.StartTimer(CStatForm::STI_SWAPBUFFERS);
  // 12000 counts at 1 MHz are 12 ms.
  _llCounter += 12000;
  _sfStats.StopTimer(CStatForm::STI_SWAPBUFFERS);
  CTString strReport;
  STAT_Report(strReport);
  const std::string str = strReport.str_String;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(str.rfind("^c00DF00tris=1234\ntpas=0", 0), 0u) << str;
  EXPECT_NE(str.find("\ntex=  0/5K\n"), std::string::npos) << str;
  // Two digits fill the space that pads " 0" in the zero report, so nothing stands between "=" and
  // "12".
  EXPECT_NE(str.find("\nswpbuf=12 ms^C"), std::string::npos) << str;
}

TEST_F(Statistics, DisabledFormCountsButDoesNotTime)
{
  _sfStats.IncrementCounter(CStatForm::SCI_PARTICLES, 3.0f);
  _sfStats.StartTimer(CStatForm::STI_MAINLOOP);
  // -1 marks a timer that is not running; 0 would not do, since it is a possible count.
  EXPECT_EQ(Started(CStatForm::STI_MAINLOOP), -1);
  _llCounter += 7000;
  _sfStats.StopTimer(CStatForm::STI_MAINLOOP);
  EXPECT_EQ(Elapsed(CStatForm::STI_MAINLOOP), 0);
  EXPECT_EQ(_sfStats.sfm_aCounters[CStatForm::SCI_PARTICLES].stc_fCount, 3.0f);

  // Started while disabled, stopped once enabled: there is no start to measure from.
  _sfStats.StartTimer(CStatForm::STI_MAINLOOP);
  STAT_Enable(TRUE);
  _llCounter += 7000;
  _sfStats.StopTimer(CStatForm::STI_MAINLOOP);
  EXPECT_EQ(Elapsed(CStatForm::STI_MAINLOOP), 0);
  EXPECT_EQ(Started(CStatForm::STI_MAINLOOP), -1);

  // Started and stopped while enabled: the span counts once.
  _sfStats.StartTimer(CStatForm::STI_MAINLOOP);
  _llCounter += 4000;
  _sfStats.StopTimer(CStatForm::STI_MAINLOOP);
  // No start is left after the first stop. If it had stayed, this one would add the same 4000
  // again and give 8000.
  _sfStats.StopTimer(CStatForm::STI_MAINLOOP);
  EXPECT_EQ(Elapsed(CStatForm::STI_MAINLOOP), 4000);

  // Stopping while disabled leaves the timer stopped without adding.
  _sfStats.StartTimer(CStatForm::STI_MAINLOOP);
  STAT_Enable(FALSE);
  _llCounter += 4000;
  _sfStats.StopTimer(CStatForm::STI_MAINLOOP);
  // Still the 4000 of the previous span; the 4000 counts of this one are dropped.
  EXPECT_EQ(Elapsed(CStatForm::STI_MAINLOOP), 4000);
  EXPECT_EQ(Started(CStatForm::STI_MAINLOOP), -1);
}

TEST_F(Statistics, ResetKeepsARunningMeasurement)
{
  STAT_Enable(TRUE);
  _sfStats.IncrementCounter(CStatForm::SCI_MODELS, 2.0f);
  _sfStats.StartTimer(CStatForm::STI_RAYCAST);
  _llCounter += 3000;
  // Clears the counter but leaves the start stamp at 5000, the count SetUp set.
  STAT_Reset();
  EXPECT_EQ(_sfStats.sfm_aCounters[CStatForm::SCI_MODELS].stc_fCount, 0.0f);
  EXPECT_EQ(Started(CStatForm::STI_RAYCAST), 5000);
  _llCounter += 2000;
  _sfStats.StopTimer(CStatForm::STI_RAYCAST);
  // 3000 counts before the reset plus 2000 after it.
  EXPECT_EQ(Elapsed(CStatForm::STI_RAYCAST), 5000);
}

// Uses a form of its own, so neither the fixture nor the global form is involved.
TEST(StatisticsForm, ClearedFormReportsNothingAndLabelsReportTheirText)
{
  CStatForm sf;
  sf.Clear();
  // Text put in beforehand, so the empty result proves that the report replaces the string instead
  // of leaving it alone.
  CTString strReport = "stale";
  sf.Report(strReport);
  EXPECT_STREQ(strReport.str_String, "");

  // Makes the two slots that InitLabel then fills by index.
  sf.sfm_aLabels.New(2);
  sf.InitLabel(0, 7, "^cFF0000one");
  // The "%d" must come out unchanged: label text is not taken as a format.
  sf.InitLabel(1, 7, " two%d");
  sf.Report(strReport);
  EXPECT_STREQ(strReport.str_String, "^cFF0000one two%d");
}

}  // namespace

// Every byte counter of the form reports kilobytes of 1024 bytes.
TEST_F(Statistics, ByteCountersReportKilobytes)
{
  // The sizes all differ, so bytes shown on another counter's line would fail the match.
  struct { CStatForm::StatCounterIndex isc; int ctKB; const char *strShown; } acases[] = {
    {CStatForm::SCI_CACHEDSHADOWBYTES, 7, "csh=  0+ 0/7K"},
    {CStatForm::SCI_DYNAMICSHADOWBYTES, 2, "dyn=  0/2K"},
    {CStatForm::SCI_SHADOWBINDBYTES, 3, "shd=  0/3K"},
    {CStatForm::SCI_TEXTUREBINDBYTES, 4, "tex=  0/4K"},
    {CStatForm::SCI_TEXTUREUPLOADBYTES, 5, "upl=  0/5K"},
  };
  for (const auto &c : acases) {
    _sfStats.IncrementCounter(c.isc, c.ctKB * 1024.0f);
  }
  CTString strReport;
  STAT_Report(strReport);
  const std::string str = strReport.str_String;
  for (const auto &c : acases) {
    // The newline in front ties the match to the start of a report line.
    EXPECT_NE(str.find(std::string("\n") + c.strShown), std::string::npos) << c.strShown << "\n" << str;
  }
}

}  // namespace statisticstests
