#include <Engine/Base/Timer.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/Statistics_internal.h>

#include <libcpuid/libcpuid.h>
#include <SDL.h>
#include <x86intrin.h>
#include <cmath>
#include <time.h>

const FLOAT CTimer::TickQuantum = 0.05f;
const INDEX CTimer::TicksPerSecond = 20;

FLOAT CTimer::NextTickTime(FLOAT tmTime)
{
  // the tick nearest the time; a time from a file may be anything: what no tick has is counted
  // from the start
  const DOUBLE dTicks = (DOUBLE)tmTime * (DOUBLE)TicksPerSecond;
  const SQUAD llTick = std::isfinite(dTicks) && std::fabs(dTicks) <= 1e15 ? (SQUAD)llround(dTicks) : 0;
  // n / 20 in double is rounded once and lies nowhere near a midpoint between two floats (a fifth
  // repeats 0011 in binary without end; a whole n / 5 is exact), so the float of it is the nearest
  return (FLOAT)((DOUBLE)(llTick + 1) / (DOUBLE)TicksPerSecond);
}

CTimer *_pTimer = NULL;

// The game tick lives outside the timer object: entity code reads it through any timer.
static FLOAT _CurrentTickTimer = 0.0f;

SQUAD ReadTimeStampCounter(void)
{
  return (SQUAD)__rdtsc();
}

DOUBLE CTimerValue::GetSeconds(void) const
{
  return (DOUBLE)tv_llValue / (DOUBLE)_pTimer->tm_llCounterFrequency;
}

CTimerHandler::CTimerHandler(void)
{
}

CTimerHandler::~CTimerHandler(void)
{
  if (th_Node.IsLinked()) {
    th_Node.Remove();
  }
}

// ---------------------------------------------------------------- measuring the counter

static SQUAD ReadMonotonicNanoseconds(void)
{
  struct timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
    return 0;
  }
  return (SQUAD)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

// Counter ticks per second over a span of the monotonic clock; 0 when either clock fails.
static SQUAD MeasureAgainstMonotonicClock(SQUAD (*pfnReadCounter)(void), INDEX iMilliseconds)
{
  const SQUAD llNanoseconds0 = ReadMonotonicNanoseconds();
  if (llNanoseconds0 == 0) {
    return 0;
  }
  const SQUAD llCounter0 = pfnReadCounter();
  SDL_Delay(iMilliseconds);
  const SQUAD llCounter1 = pfnReadCounter();
  // a failed second reading (0) comes out as a span that is not positive
  const SQUAD llNanoseconds = ReadMonotonicNanoseconds() - llNanoseconds0;
  const SQUAD llCounts = llCounter1 - llCounter0;
  if (llNanoseconds <= 0 || llCounts <= 0) {
    return 0;
  }
  return (SQUAD)((DOUBLE)llCounts * 1e9 / (DOUBLE)llNanoseconds);
}

CTimerCounter MeasureTimerCounter(int (*pfnClockMeasure)(int, int), SQUAD (*pfnReadCounter)(void),
                                  INDEX iMilliseconds)
{
  CTimerCounter tc;
  tc.tc_pfnRead = pfnReadCounter;
  tc.tc_llFrequency = (SQUAD)pfnClockMeasure(iMilliseconds, TRUE) * 1000000;
  if (tc.tc_llFrequency > 0) {
    return tc;
  }
  // A clock that never advances by a whole tick would freeze the game without a word.
  tc.tc_llFrequency = MeasureAgainstMonotonicClock(pfnReadCounter, iMilliseconds);
  if (tc.tc_llFrequency > 0) {
    return tc;
  }
  tc.tc_pfnRead = &ReadMonotonicNanoseconds;
  tc.tc_llFrequency = 1000000000;
  CPrintF(TRANS("Cannot measure the processor's clock, timing by the system clock instead.\n"));
  return tc;
}

// ---------------------------------------------------------------- the timer

CTimer::CTimer(BOOL bInterrupt)
{
  (void)bInterrupt;
  Start(MeasureTimerCounter(&cpu_clock_measure, &ReadTimeStampCounter, 400));
}

CTimer::CTimer(const CTimerCounter &tcCounter)
{
  Start(tcCounter);
}

void CTimer::Start(const CTimerCounter &tcCounter)
{
  _pTimer = this;
  tm_csHandlers.cs_iIndex = 1000;
  tm_pfnReadCounter = tcCounter.tc_pfnRead;
  tm_pfnSleep = tcCounter.tc_pfnSleep;
  tm_llCounterFrequency = tcCounter.tc_llFrequency;
  tm_llCounterTicksPerTick = 0;
  tm_fRealTimeTick = 0.0f;
  _CurrentTickTimer = 0.0f;
  tm_fLerp = 1.0f;
  tm_fLerp2 = 1.0f;
  tm_tvLastTick = GetHighPrecisionTimer();
  tm_tvLastHandlerPass = tm_tvLastTick;
}

CTimer::~CTimer(void)
{
  _pTimer = NULL;
}

void CTimer::HandleTimerHandlers(void)
{
  CTSingleLock slHooks(&tm_csHandlers, TRUE);

  if (tm_llCounterTicksPerTick == 0) {
    tm_llCounterTicksPerTick = (SQUAD)((DOUBLE)tm_llCounterFrequency * (DOUBLE)TickQuantum);
  }

  // Ticks are counted off in single precision: 1.0 s of counter is 19 ticks and a remainder,
  // and whatever is left over stays between the counter and tm_tvLastTick for the next pump.
  FLOAT fElapsed = (FLOAT)((DOUBLE)(GetHighPrecisionTimer() - tm_tvLastTick).tv_llValue /
                           (DOUBLE)tm_llCounterFrequency);
  if (fElapsed < TickQuantum) {
    return;
  }
  while (fElapsed >= TickQuantum) {
    fElapsed -= TickQuantum;
    tm_tvLastTick += tm_llCounterTicksPerTick;
    tm_fRealTimeTick += TickQuantum;
  }

  const CTimerValue tvNow = GetHighPrecisionTimer();
  _sfStats.StartTimer(CStatForm::STI_TIMER);
  // A handler may unregister itself while it runs, so its successor is taken first.
  CListNode *plnNext;
  for (CListNode *pln = &tm_lhHandlers.IterationHead(); !pln->IsTailMarker(); pln = plnNext) {
    plnNext = &pln->Succ();
    CTimerHandler *pth = (CTimerHandler *)((UBYTE *)pln - offsetof(CTimerHandler, th_Node));
    pth->HandleTimer();
  }
  _sfStats.StopTimer(CStatForm::STI_TIMER);
  tm_tvLastHandlerPass = tvNow;
}

void CTimer::AddHandler(CTimerHandler *pthNew)
{
  CTSingleLock slHooks(&tm_csHandlers, TRUE);
  tm_lhHandlers.AddTail(pthNew->th_Node);
}

void CTimer::RemHandler(CTimerHandler *pthOld)
{
  CTSingleLock slHooks(&tm_csHandlers, TRUE);
  pthOld->th_Node.Remove();
}

FLOAT CTimer::CurrentTick(void) const
{
  return _CurrentTickTimer;
}

void CTimer::SetCurrentTick(FLOAT fTick)
{
  _CurrentTickTimer = fTick;
}

FLOAT CTimer::GetLerpedCurrentTick(void) const
{
  return _CurrentTickTimer + tm_fLerp * TickQuantum;
}

void CTimer::Sleep(ULONG ulMilliseconds)
{
  if (tm_pfnSleep != NULL) {
    tm_pfnSleep(ulMilliseconds);
    return;
  }
  SDL_Delay(ulMilliseconds);
}

CTString TimeToString(FLOAT fSeconds)
{
  const INDEX iSeconds = (INDEX)floorf(fSeconds);
  CTString strTime;
  strTime.PrintF("%02d:%02d:%02d", iSeconds / 3600, (iSeconds / 60) % 60, iSeconds % 60);
  return strTime;
}
