#include <Engine/Base/Profiling.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Every member of the forms' arrays is compiled here, whether the engine calls it or not.
template class CStaticArray<CProfileCounter>;
template class CStaticArray<CProfileTimer>;

CTimerValue _tvStartEpsilon(-1);
CTimerValue _tvStopEpsilon(-1);
CTimerValue _tvStartStopEpsilon(-1);
CTimerValue _tvCurrentProfilingEpsilon(-1);

// A report is built in one buffer; forms have at most a few dozen lines.
static const INDEX REPORT_BUFFER_SIZE = 16000;

// Profiling runs on the timer's own counter, so that its spans convert at the timer's frequency.
static inline CTimerValue ProfilingCounter(void)
{
  return _pTimer->GetHighPrecisionTimer();
}

// Nothing of nothing is 0%: a form that measured nothing reports zeros. Any other share of no
// time is left to the division and prints the platform's text for an infinite number.
static inline DOUBLE Percentage(DOUBLE dPart, DOUBLE dWhole)
{
  if (dPart == 0.0 && dWhole == 0.0) {
    return 0.0;
  }
  return 100.0 * dPart / dWhole;
}

static void Append(char *&strBuffer, const char *strFormat, ...) __attribute__((format(printf, 2, 3)));
static void Append(char *&strBuffer, const char *strFormat, ...)
{
  va_list args;
  va_start(args, strFormat);
  strBuffer += vsprintf(strBuffer, strFormat, args);
  va_end(args);
}

void CProfileCounter::Report(char *&strBuffer, INDEX ctAveragingCount)
{
  if (ctAveragingCount == 0) {
    ctAveragingCount = 1;
  }
  Append(strBuffer, "%-45s: %7d %7.2f\n", pcn_strName.str_String, pcn_ctCount,
         (DOUBLE)pcn_ctCount / ctAveragingCount);
}

void CProfileTimer::Report(char *&strBuffer, INDEX ctAveragingCount,
                           CTimerValue tvAppElapsed, CTimerValue tvModElapsed)
{
  if (ctAveragingCount == 0) {
    ctAveragingCount = 1;
  }
  const DOUBLE dTime = ptm_tvElapsed.GetSeconds();
  const DOUBLE dApp = tvAppElapsed.GetSeconds();
  const DOUBLE dMod = tvModElapsed.GetSeconds();
  if (ptm_strUnitName == "") {
    Append(strBuffer, "%-45s: %6.2f%% %6.2f%% %6.2f ms\n", ptm_strName.str_String,
           Percentage(dTime, dApp), Percentage(dTime, dMod), 1000.0 * dTime / ctAveragingCount);
  } else {
    const INDEX ctUnits = ptm_ctUnits != 0 ? ptm_ctUnits : 1;
    Append(strBuffer, "%-45s: %6.2f%% %6.2f%% %6.2f ms (%4.0fc/%s x%d)\n", ptm_strName.str_String,
           Percentage(dTime, dApp), Percentage(dTime, dMod), 1000.0 * dTime / ctAveragingCount,
           dTime / ctUnits * (DOUBLE)_pTimer->tm_llCounterFrequency, ptm_strUnitName.str_String,
           ptm_ctUnits / ctAveragingCount);
  }
}

CProfileForm::CProfileForm(const CTString &strTitle, const CTString &strAveragingUnit,
                           INDEX ctCounters, INDEX ctTimers)
  : pfm_strTitle(strTitle), pfm_strAveragingUnit(strAveragingUnit),
    pfm_tvModuleStarted(-1), pfm_tvModuleElapsed(-1), pfm_ctRunning(0), pfm_ctAveraging(0),
    pfm_tvLastReset(-1)
{
  // Elements come default-constructed: empty names, stopped timers, zero counts.
  pfm_aCounters.New(ctCounters);
  pfm_aTimers.New(ctTimers);
}

CProfileForm::~CProfileForm(void)
{
  Clear();
}

INDEX CProfileForm::GetAveragingCounter(void)
{
  return pfm_ctAveraging;
}

// Running timers are forgotten, but the nesting depth is kept: a timer stopped after the reset
// still closes its module span.
void CProfileForm::Reset(void)
{
  pfm_tvLastReset = _pTimer->GetHighPrecisionTimer();
  pfm_tvModuleElapsed = 0;
  pfm_ctAveraging = 0;
  for (INDEX i = 0; i < pfm_aCounters.Count(); i++) {
    pfm_aCounters[i].pcn_ctCount = 0;
  }
  for (INDEX i = 0; i < pfm_aTimers.Count(); i++) {
    CProfileTimer &ptm = pfm_aTimers[i];
    ptm.ptm_tvStarted = -1;
    ptm.ptm_tvElapsed = 0;
    ptm.ptm_ctUnits = 0;
  }
}

void CProfileForm::Clear(void)
{
  pfm_strTitle = "";
  pfm_strAveragingUnit = "";
  pfm_aCounters.Clear();
  pfm_aTimers.Clear();
}

// Every reading has the measuring cost accumulated so far taken off, so nested timers do not
// count each other's overhead.
void CProfileForm::StartTimer_internal(INDEX iTimer)
{
  const CTimerValue tvNow = ProfilingCounter() - _tvCurrentProfilingEpsilon;
  pfm_aTimers[iTimer].ptm_tvStarted = tvNow;
  if (pfm_ctRunning == 0) {
    pfm_tvModuleStarted = tvNow;
  }
  pfm_ctRunning++;
  _tvCurrentProfilingEpsilon += _tvStartEpsilon;
}

void CProfileForm::StopTimer_internal(INDEX iTimer)
{
  const CTimerValue tvEpsilon = _tvCurrentProfilingEpsilon;
  const CTimerValue tvNow = ProfilingCounter() - tvEpsilon;
  CProfileTimer &ptm = pfm_aTimers[iTimer];
  ptm.ptm_tvElapsed += tvNow - ptm.ptm_tvStarted - _tvStartStopEpsilon + _tvStartEpsilon;
  pfm_ctRunning--;
  if (pfm_ctRunning == 0) {
    pfm_tvModuleElapsed += tvNow - pfm_tvModuleStarted;
  }
  _tvCurrentProfilingEpsilon = tvEpsilon + _tvStopEpsilon;
}

DOUBLE CProfileForm::GetTimerAverageTime(INDEX iTimer)
{
  return pfm_aTimers[iTimer].ptm_tvElapsed.GetSeconds() / GetAveragingCounter();
}

DOUBLE CProfileForm::GetTimerPercentageOfModule(INDEX iTimer)
{
  return 100.0 * pfm_aTimers[iTimer].ptm_tvElapsed.GetSeconds() / pfm_tvModuleElapsed.GetSeconds();
}

DOUBLE CProfileForm::GetModulePercentage(void)
{
  const CTimerValue tvSinceReset = _pTimer->GetHighPrecisionTimer() - pfm_tvLastReset;
  return 100.0 * pfm_tvModuleElapsed.GetSeconds() / tvSinceReset.GetSeconds();
}

void CProfileForm::Report(CTString &strReport)
{
  char *strBuffer = new char[REPORT_BUFFER_SIZE];
  char *pch = strBuffer;
  *pch = 0;

  if (pfm_ctRunning != 0) {
    Append(pch, "WARNING: Some timers are still active - the results are wrong!\n");
  }
  const CTimerValue tvApp = _pTimer->GetHighPrecisionTimer() - pfm_tvLastReset;
  const CTimerValue tvMod = pfm_tvModuleElapsed;
  const DOUBLE dApp = tvApp.GetSeconds();
  const DOUBLE dMod = tvMod.GetSeconds();
  const INDEX ctAveraging = GetAveragingCounter();
  Append(pch, "%s profile for last %d %s:\n", pfm_strTitle.str_String, ctAveraging,
         pfm_strAveragingUnit.str_String);
  // Neither share is guarded: with no time or no averaging units it prints the platform's NaN or inf.
  Append(pch, "Module time: %6.2f%% of application time. Average time: %6.2fms\n",
         100.0 * dMod / dApp, 1000.0 * dMod / ctAveraging);
  Append(pch, "\n");
  for (INDEX i = 0; i < pfm_aTimers.Count(); i++) {
    pfm_aTimers[i].Report(pch, ctAveraging, tvApp, tvMod);
  }
  Append(pch, "\n");
  for (INDEX i = 0; i < pfm_aCounters.Count(); i++) {
    pfm_aCounters[i].Report(pch, ctAveraging);
  }
  Append(pch, "--------------------\n");

  strReport = strBuffer;
  delete[] strBuffer;
}

// Each pass keeps the smallest span its timer accumulated between two resets. Nothing is
// measured in between, so every cost comes out as 0 on this platform.
void CalibrateProfilingTimers(void)
{
  _tvStartEpsilon = 0;
  _tvStopEpsilon = 0;
  _tvStartStopEpsilon = 0;
  _tvCurrentProfilingEpsilon = 0;

  CProfileForm pfCalibration("", "", 0, 5);
  CTimerValue *aptvEpsilons[3] = {&_tvStartStopEpsilon, &_tvStartEpsilon, &_tvStopEpsilon};
  for (INDEX iPass = 0; iPass < 3; iPass++) {
    SQUAD llMinimum = INT64_MAX;
    for (INDEX iReset = 0; iReset < 10000; iReset++) {
      pfCalibration.Reset();
      const SQUAD llElapsed = pfCalibration.pfm_aTimers[iPass + 1].ptm_tvElapsed.tv_llValue;
      if (llElapsed < llMinimum) {
        llMinimum = llElapsed;
      }
    }
    *aptvEpsilons[iPass] = llMinimum;
  }
  pfCalibration.Reset();
}
