#pragma once
// Profiling forms: per module, named event counters and named timers on the processor's
// time-stamp counter, corrected for the cost of measuring, reported per averaging unit.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Timer.h>
#include <Engine/Templates/StaticArray.h>

// The modules' timing calls measure only when this is switched on at compile time; by default
// they are empty and the forms report zero times.
#ifndef TIMER_PROFILING
#define TIMER_PROFILING 0
#endif

// Costs of measuring, -1 until CalibrateProfilingTimers.
ENGINE_API extern CTimerValue _tvStartEpsilon;               // of starting a timer
ENGINE_API extern CTimerValue _tvStopEpsilon;                // of stopping one
ENGINE_API extern CTimerValue _tvStartStopEpsilon;           // of an empty start-stop pair
ENGINE_API extern CTimerValue _tvCurrentProfilingEpsilon;    // accumulated so far, taken off every reading

class ENGINE_API CProfileCounter {
public:
  CTString pcn_strName;                                      // "" by default
  INDEX pcn_ctCount;                                         // events since the last reset

  CProfileCounter(void) : pcn_ctCount(0) {}
  void Report(char *&strBuffer, INDEX ctAveragingCount);     // one line at the buffer, advanced past it
};

class ENGINE_API CProfileTimer {
public:
  CTString ptm_strName;                                      // "" by default
  CTimerValue ptm_tvStarted;                                 // corrected start, -1 when not running
  CTimerValue ptm_tvElapsed;                                 // corrected time since the last reset
  CTString ptm_strUnitName;                                  // the timer's own work unit, "" for none
  INDEX ptm_ctUnits;                                         // work units since the last reset

  CProfileTimer(void) : ptm_tvStarted(-1), ptm_tvElapsed(0), ptm_ctUnits(0) {}
  void Report(char *&strBuffer, INDEX ctAveragingCount,      // one line at the buffer, advanced past it
              CTimerValue tvAppElapsed, CTimerValue tvModElapsed);
};

class ENGINE_API CProfileForm {
public:
  CTString pfm_strTitle;                                     // the module's name
  CTString pfm_strAveragingUnit;                             // plural name of the averaging unit
  CStaticArray<CProfileCounter> pfm_aCounters;
  CStaticArray<CProfileTimer> pfm_aTimers;
  CTimerValue pfm_tvModuleStarted;                           // when the outermost running timer started
  CTimerValue pfm_tvModuleElapsed;                           // time inside at least one timer
  INDEX pfm_ctRunning;                                       // timers running now (nesting depth)
  INDEX pfm_ctAveraging;                                     // averaging units since the last reset
  CTimerValue pfm_tvLastReset;                               // time of the last reset

  CProfileForm(const CTString &strTitle, const CTString &strAveragingUnit, INDEX ctCounters, INDEX ctTimers);
  virtual INDEX GetAveragingCounter(void);                   // the units reports divide by
  ~CProfileForm(void);                                       // frees counters, timers and texts

  void Reset(void);                                          // zero everything, forget running timers
  void Clear(void);                                          // no texts, counters or timers any more
  void StartTimer_internal(INDEX iTimer);                    // start measuring timer iTimer
  void StopTimer_internal(INDEX iTimer);                     // stop it and accumulate its span

  CTString &GetCounterName(INDEX iCounter) { return pfm_aCounters[iCounter].pcn_strName; }
  CTString &GetTimerName(INDEX iTimer) { return pfm_aTimers[iTimer].ptm_strName; }
  INDEX GetCounterCount(INDEX iCounter) { return pfm_aCounters[iCounter].pcn_ctCount; }
  DOUBLE GetTimerAverageTime(INDEX iTimer);                  // seconds per averaging unit
  DOUBLE GetTimerPercentageOfModule(INDEX iTimer);           // share of the module time, in %
  DOUBLE GetModulePercentage(void);                          // share of the time since the reset, in %
  void Report(CTString &strReport);                          // the whole form as text

  // The modules' own calls.
  inline void IncrementCounter(INDEX iCounter, INDEX ctAdd = 1) { pfm_aCounters[iCounter].pcn_ctCount += ctAdd; }
  inline void IncrementAveragingCounter(INDEX ctAdd = 1) { pfm_ctAveraging += ctAdd; }
#if TIMER_PROFILING
  inline void StartTimer(INDEX iTimer) { StartTimer_internal(iTimer); }
  inline void StopTimer(INDEX iTimer) { StopTimer_internal(iTimer); }
  inline void IncrementTimerAveragingCounter(INDEX iTimer, INDEX ctAdd = 1) { pfm_aTimers[iTimer].ptm_ctUnits += ctAdd; }
#else
  inline void StartTimer(INDEX) {}
  inline void StopTimer(INDEX) {}
  inline void IncrementTimerAveragingCounter(INDEX, INDEX = 1) {}
#endif
};

ENGINE_API void CalibrateProfilingTimers(void);              // measure the costs of measuring
