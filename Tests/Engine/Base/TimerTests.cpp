// The timer pump driven by a counter the tests move by hand, and the real time-stamp counter
// measured once.

#include <Engine/Base/Timer.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Statistics_internal.h>

#include "StreamTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace timertests {

namespace {

SQUAD _llCounter = 0;
SQUAD ReadCounter(void) { return _llCounter; }

// 1 MHz: one game tick is exactly 50000 counts (1e6 × 0.05f truncated).
const SQUAD FREQUENCY = 1000000;
const SQUAD COUNTS_PER_TICK = 50000;

std::vector<std::string> _astrCalls;

class RecordingHandler : public CTimerHandler {
public:
  std::string th_strName;
  SQUAD th_llCountsSpent = 0;              // how far the counter moves while this handler runs
  explicit RecordingHandler(const char *strName) : th_strName(strName) {}
  void HandleTimer(void) override {
    _astrCalls.push_back(th_strName);
    _llCounter += th_llCountsSpent;
  }
};

class TimerPump : public ::testing::Test {
protected:
  CTimer *tp_ptm = NULL;
  void SetUp() override {
    _llCounter = 1000;                     // the counter does not start at zero
    _astrCalls.clear();
    tp_ptm = new CTimer(CTimerCounter{&ReadCounter, FREQUENCY});
  }
  void TearDown() override { delete tp_ptm; }
};

TEST(TimerPumpOnce, AdvancesInWholeSinglePrecisionTicksAndRunsHandlersOnce)
{
  struct Case { SQUAD llElapsed; INDEX ctTicks; size_t ctCalls; };
  const Case acases[] = {
    {30000, 0, 0},        // 0.03 s: nothing happens
    {120000, 2, 1},       // 0.12 s: two ticks, 0.02 s left over
    {2010000, 40, 1},     // a stall of 2.01 s: 40 ticks at once, handlers still once
    {1000000, 19, 1},     // exactly 1.0 s counts 19 ticks in single precision
    {49999, 0, 0},        // just under a tick
    {50000, 1, 1},        // exactly one tick
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.llElapsed);
    _llCounter = 1000;
    _astrCalls.clear();
    CTimer tm(CTimerCounter{&ReadCounter, FREQUENCY});
    RecordingHandler th("h");
    tm.AddHandler(&th);
    _llCounter += c.llElapsed;
    tm.HandleTimerHandlers();
    EXPECT_EQ(tm.tm_tvLastTick.tv_llValue, 1000 + c.ctTicks * COUNTS_PER_TICK);
    EXPECT_NEAR(tm.GetRealTimeTick(), c.ctTicks * 0.05f, 1e-4);
    EXPECT_EQ(_astrCalls.size(), c.ctCalls);
  }
}

TEST_F(TimerPump, LeftoverCarriesIntoTheNextPump)
{
  RecordingHandler th("h");
  tp_ptm->AddHandler(&th);
  _llCounter += 120000;
  tp_ptm->HandleTimerHandlers();
  EXPECT_EQ(_astrCalls.size(), 1u);
  // 0.02 s were left; 0.02 more are not a tick, 0.03 more are.
  _llCounter += 20000;
  tp_ptm->HandleTimerHandlers();
  EXPECT_EQ(_astrCalls.size(), 1u);
  _llCounter += 10000;
  tp_ptm->HandleTimerHandlers();
  EXPECT_EQ(_astrCalls.size(), 2u);
  EXPECT_NEAR(tp_ptm->GetRealTimeTick(), 0.15f, 1e-5);

  // After 1.0 s only 19 ticks were counted: the twentieth waits for the next pump.
  _llCounter = tp_ptm->tm_tvLastTick.tv_llValue + 1000000;
  tp_ptm->HandleTimerHandlers();
  tp_ptm->HandleTimerHandlers();
  EXPECT_EQ(_astrCalls.size(), 4u);
  EXPECT_EQ(tp_ptm->tm_tvLastTick.tv_llValue, _llCounter);
}

TEST_F(TimerPump, HandlersRunInRegistrationOrderAndLeaveWhenRemovedOrDestroyed)
{
  RecordingHandler thA("a"), thB("b"), thC("c");
  tp_ptm->AddHandler(&thA);
  tp_ptm->AddHandler(&thB);
  tp_ptm->AddHandler(&thC);
  {
    RecordingHandler thGone("gone");
    tp_ptm->AddHandler(&thGone);
  }
  _llCounter += COUNTS_PER_TICK;
  tp_ptm->HandleTimerHandlers();
  EXPECT_EQ(_astrCalls, (std::vector<std::string>{"a", "b", "c"}));

  tp_ptm->RemHandler(&thB);
  _astrCalls.clear();
  _llCounter += COUNTS_PER_TICK;
  tp_ptm->HandleTimerHandlers();
  EXPECT_EQ(_astrCalls, (std::vector<std::string>{"a", "c"}));
  EXPECT_FALSE(thB.th_Node.IsLinked());
}

// A handler may unregister itself from inside its own HandleTimer.
TEST_F(TimerPump, HandlerMayRemoveItselfWhileRunning)
{
  struct SelfRemoving : public RecordingHandler {
    SelfRemoving() : RecordingHandler("self") {}
    void HandleTimer(void) override { RecordingHandler::HandleTimer(); _pTimer->RemHandler(this); }
  } thSelf;
  RecordingHandler thAfter("after");
  tp_ptm->AddHandler(&thSelf);
  tp_ptm->AddHandler(&thAfter);
  _llCounter += COUNTS_PER_TICK;
  tp_ptm->HandleTimerHandlers();
  _llCounter += COUNTS_PER_TICK;
  tp_ptm->HandleTimerHandlers();
  EXPECT_EQ(_astrCalls, (std::vector<std::string>{"self", "after", "after"}));
}

TEST_F(TimerPump, HandlerPassIsStampedAndTimedForStatistics)
{
  RecordingHandler th("h");
  th.th_llCountsSpent = 3000;                // the handler takes 3 ms
  tp_ptm->AddHandler(&th);
  EXPECT_EQ(tp_ptm->tm_tvLastHandlerPass.tv_llValue, 1000);

  _llCounter += 30000;                       // no tick: no stamp
  tp_ptm->HandleTimerHandlers();
  EXPECT_EQ(tp_ptm->tm_tvLastHandlerPass.tv_llValue, 1000);

  STAT_Enable(TRUE);
  STAT_Reset();
  _llCounter += 30000;
  const SQUAD llPass = _llCounter;
  tp_ptm->HandleTimerHandlers();
  STAT_Enable(FALSE);
  EXPECT_EQ(tp_ptm->tm_tvLastHandlerPass.tv_llValue, llPass);
  EXPECT_EQ(_sfStats.sfm_aTimers[CStatForm::STI_TIMER].stt_tvElapsed.tv_llValue, 3000);
  EXPECT_EQ(_sfStats.sfm_aTimers[CStatForm::STI_TIMER].stt_tvStarted.tv_llValue, -1);
}

TEST_F(TimerPump, GameTickAndLerp)
{
  EXPECT_EQ(tp_ptm->CurrentTick(), 0.0f);
  EXPECT_EQ(tp_ptm->tm_fLerp, 1.0f);
  EXPECT_EQ(tp_ptm->tm_fLerp2, 1.0f);
  tp_ptm->SetCurrentTick(10.0f);
  tp_ptm->SetLerp(0.5f);
  EXPECT_FLOAT_EQ(tp_ptm->GetLerpedCurrentTick(), 10.025f);
  EXPECT_EQ(tp_ptm->tm_fLerp2, 0.5f);
  tp_ptm->SetLerp2(0.25f);
  EXPECT_EQ(tp_ptm->tm_fLerp, 0.5f);
  EXPECT_EQ(tp_ptm->tm_fLerp2, 0.25f);
  tp_ptm->DisableLerp();
  EXPECT_FLOAT_EQ(tp_ptm->GetLerpedCurrentTick(), 10.05f);
  EXPECT_EQ(tp_ptm->tm_fLerp2, 1.0f);
  tp_ptm->SetRealTimeTick(7.5f);
  EXPECT_EQ(tp_ptm->GetRealTimeTick(), 7.5f);
}

// Whether a float is the one nearest to n / 20: no neighbour of it is nearer.
static bool NearestToTicks(FLOAT f, SQUAD llTick)
{
  const long double ldExact = (long double)llTick / 20.0L;
  const long double ldError = std::fabs((long double)f - ldExact);
  return ldError <= std::fabs((long double)std::nextafter(f, 1e30f) - ldExact) &&
         ldError <= std::fabs((long double)std::nextafter(f, -1e30f) - ldExact);
}

// Game time is counted in ticks: every tick's time is the float nearest its exact multiple of
// the quantum, for a day of ticks, where adding up the quantum is a tick off within minutes;
// a time that drifted, or one a file made up, goes on from the tick it is nearest to, or from
// the start.
TEST(TickTime, EveryTickIsTheNearestFloatToItsMultipleOfTheQuantum)
{
  FLOAT tmAdded = 0.0f;
  SQUAD llFirstOff = -1;
  FLOAT tm = 0.0f;
  for (SQUAD ll = 1; ll <= 20 * 86400; ll++) {
    tm = CTimer::NextTickTime(tm);
    tmAdded += CTimer::TickQuantum;
    if (!NearestToTicks(tm, ll)) {
      ADD_FAILURE() << ll;
      break;
    }
    if (llFirstOff < 0 && std::llround((double)tmAdded * 20.0) != ll) llFirstOff = ll;
  }
  EXPECT_EQ(tm, 86400.0f);
  EXPECT_GT(llFirstOff, 0);
  EXPECT_LT(llFirstOff, 20 * 600);
  // (time, the next tick's): 1141 additions of the quantum make 57.0494 (meant: 57.05)
  const struct { FLOAT tmTime, tmNext; } acases[] = {
    {57.0494f, 57.1f},
    {0.0f, 0.05f},
    {0.95f, 1.0f},
    {-0.1f, -0.05f},
    {0.024f, 0.05f},
    {0.026f, 0.1f},
    {std::numeric_limits<FLOAT>::quiet_NaN(), 0.05f},
    {std::numeric_limits<FLOAT>::infinity(), 0.05f},
    {-3e38f, 0.05f},
  };
  for (const auto &c : acases) {
    EXPECT_EQ(CTimer::NextTickTime(c.tmTime), c.tmNext) << c.tmTime;
  }
}

TEST(TimeToString, WholeSecondsAsHoursMinutesSeconds)
{
  const struct { FLOAT fSeconds; const char *strExpected; } acases[] = {
    {3725.9f, "01:02:05"},
    {59.99f, "00:00:59"},
    {0.0f, "00:00:00"},
    {360000.0f, "100:00:00"},
  };
  for (const auto &c : acases) {
    EXPECT_STREQ(TimeToString(c.fSeconds).str_String, c.strExpected) << c.fSeconds;
  }
}

// ---------------------------------------------------------------- measuring the counter

// Captures what reaches the console while it lives.
class ConsoleCapture {
public:
  ConsoleCapture() {
    _pConsole = new CConsole;
    static const std::string strLog = streamtest::MakeTempDir("ze_timer_") + "TimerTests.log";
    _pConsole->Initialize(strLog.c_str(), 90, 64);
    con_bCapture = 1;
    con_strCapture = "";
  }
  ~ConsoleCapture() {
    con_bCapture = 0;
    delete _pConsole;
    _pConsole = NULL;
  }
  std::string Text() const { return con_strCapture.str_String; }
};

int MeasureFails(int, int) { return -1; }
int Measure2000MHz(int, int) { return 2000; }
SQUAD FrozenCounter(void) { return 42; }

TEST(TimerMeasure, TakesTheMeasuredMegahertz)
{
  ConsoleCapture cc;
  const CTimerCounter tc = MeasureTimerCounter(&Measure2000MHz, &FrozenCounter, 400);
  EXPECT_EQ(cc.Text(), "");
  EXPECT_EQ(tc.tc_llFrequency, 2000000000LL);
  EXPECT_EQ(tc.tc_pfnRead, &FrozenCounter);
}

TEST(TimerMeasure, FailedMeasurementTimesTheCounterAgainstTheMonotonicClock)
{
  ConsoleCapture cc;
  const CTimerCounter tc = MeasureTimerCounter(&MeasureFails, &ReadTimeStampCounter, 20);
  EXPECT_EQ(cc.Text(), "");
  EXPECT_EQ(tc.tc_pfnRead, &ReadTimeStampCounter);
  EXPECT_GT(tc.tc_llFrequency, 1000000);    // any real counter runs faster than 1 MHz
}

TEST(TimerMeasure, CounterThatNeverMovesFallsBackToMonotonicNanoseconds)
{
  ConsoleCapture cc;
  const CTimerCounter tc = MeasureTimerCounter(&MeasureFails, &FrozenCounter, 5);
  EXPECT_EQ(cc.Text(), "Cannot measure the processor's clock, timing by the system clock instead.\n");
  EXPECT_EQ(tc.tc_llFrequency, 1000000000LL);
  ASSERT_NE(tc.tc_pfnRead, &FrozenCounter);
  const SQUAD ll0 = tc.tc_pfnRead();
  const SQUAD ll1 = tc.tc_pfnRead();
  EXPECT_GT(ll0, 0);
  EXPECT_GE(ll1, ll0);
  // A timer on that counter still sees ticks pass.
  CTimer tm(tc);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  tm.HandleTimerHandlers();
  EXPECT_GE(tm.GetRealTimeTick(), 0.05f);
}

// The one test that measures the real time-stamp counter (400 ms).
TEST(TimerReal, MeasuresTheTimeStampCounterAndOwnsTheGlobal)
{
  {
    CTimer tm(TRUE);
    EXPECT_EQ(_pTimer, &tm);
    EXPECT_GT(tm.tm_llCounterFrequency, 100000000LL);
    EXPECT_EQ(tm.GetRealTimeTick(), 0.0f);
    const CTimerValue tv0 = tm.GetHighPrecisionTimer();
    tm.Sleep(10);
    const CTimerValue tv1 = tm.GetHighPrecisionTimer();
    EXPECT_GT((tv1 - tv0).GetSeconds(), 0.009);
    EXPECT_LT((tv1 - tv0).GetSeconds(), 1.0);
    EXPECT_EQ(tm.tm_csHandlers.cs_iIndex, 1000);
  }
  EXPECT_EQ(_pTimer, nullptr);
}

}  // namespace

}  // namespace timertests
