#pragma once
// The engine's clock: real time and game time in ticks of 0.05 s, the processor's
// time-stamp counter as the high-precision clock, and the handlers the host's pump runs.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Synchronization.h>

class CTString;

// One reading of the high-precision counter, or a span between two readings.
class ENGINE_API CTimerValue {
public:
  SQUAD tv_llValue;                                          // counter ticks

  inline CTimerValue(void) : tv_llValue(0) {}
  inline CTimerValue(SQUAD llValue) : tv_llValue(llValue) {} // so that -1 can mark "not running"

  inline CTimerValue operator+(const CTimerValue &tv) const { return tv_llValue + tv.tv_llValue; }
  inline CTimerValue operator-(const CTimerValue &tv) const { return tv_llValue - tv.tv_llValue; }
  inline CTimerValue &operator+=(const CTimerValue &tv) { tv_llValue += tv.tv_llValue; return *this; }
  inline CTimerValue &operator-=(const CTimerValue &tv) { tv_llValue -= tv.tv_llValue; return *this; }
  inline bool operator==(const CTimerValue &tv) const { return tv_llValue == tv.tv_llValue; }
  inline bool operator!=(const CTimerValue &tv) const { return tv_llValue != tv.tv_llValue; }
  inline bool operator<(const CTimerValue &tv) const { return tv_llValue < tv.tv_llValue; }
  inline bool operator>(const CTimerValue &tv) const { return tv_llValue > tv.tv_llValue; }

  DOUBLE GetSeconds(void) const;                            // span in seconds, at the timer's frequency
};

// Something that runs once per timer pump in which at least one tick elapsed.
class ENGINE_API CTimerHandler {
public:
  CListNode th_Node;                                         // link in the timer's handler list

  CTimerHandler(void);
  virtual ~CTimerHandler(void);                              // unlinks itself when registered
  virtual void HandleTimer(void) = 0;                        // the periodic work
};

// Where a timer reads its counter and how fast that counter runs. The engine's timer measures
// the time-stamp counter; tests hand a timer a counter they drive themselves, and may give it a
// sleep that moves their counter on, so that waits of many seconds pass at once. A host may put a
// timer on a counter of its own in place of the engine's before any game starts, to step a
// game's clock.
struct CTimerCounter {
  SQUAD (*tc_pfnRead)(void);                                 // counter now
  SQUAD tc_llFrequency;                                      // counts per second, positive
  void (*tc_pfnSleep)(ULONG ulMilliseconds) = NULL;          // how Sleep waits; NULL: it blocks
};

class ENGINE_API CTimer {
public:
  static const FLOAT TickQuantum;                            // one game tick: 0.05 s
  static const INDEX TicksPerSecond;                         // 20

  // Game time is counted in ticks and carried as FLOAT: the time of tick n is the float nearest
  // to n × 0.05 s, however long the game has run, and the next tick's time is made from the
  // count, never by adding the quantum to the last time (57.0494 s for 57.05 s after a minute).
  static FLOAT NextTickTime(FLOAT tmTime);                   // time of the tick after the one nearest

  SQUAD tm_llCounterFrequency;                               // counter ticks per second
  CTimerValue tm_tvLastHandlerPass;                          // counter just before the last handler pass
  FLOAT tm_fRealTimeTick;                                    // real time, in whole ticks
  FLOAT tm_fLerp;                                            // rendering between this tick and the next
  FLOAT tm_fLerp2;                                           // the same for movable entities' placements
  CTCriticalSection tm_csHandlers;                           // guards the handler list and the pump
  CListHead tm_lhHandlers;                                   // handlers in registration order
  CTimerValue tm_tvLastTick;                                 // counter reading of the real-time tick

  CTimer(BOOL bInterrupt);                                   // measures the time-stamp counter (400 ms)
  CTimer(const CTimerCounter &tcCounter);                    // runs on the given counter, measures nothing
  ~CTimer(void);                                             // clears _pTimer

  void HandleTimerHandlers(void);                            // the host's pump: advance, run handlers
  void AddHandler(CTimerHandler *pthNew);                    // register at the tail
  void RemHandler(CTimerHandler *pthOld);                    // unregister a registered handler

  inline FLOAT GetRealTimeTick(void) const { return tm_fRealTimeTick; }
  inline void SetRealTimeTick(FLOAT fTick) { tm_fRealTimeTick = fTick; }
  FLOAT CurrentTick(void) const;                             // the game tick being processed
  void SetCurrentTick(FLOAT fTick);                          // set by the network layer per tick
  FLOAT GetLerpedCurrentTick(void) const;                    // game tick + lerp × TickQuantum
  inline void SetLerp(FLOAT fLerp) { tm_fLerp = fLerp; tm_fLerp2 = fLerp; }
  inline void SetLerp2(FLOAT fLerp) { tm_fLerp2 = fLerp; }
  inline void DisableLerp(void) { tm_fLerp = 1.0f; tm_fLerp2 = 1.0f; }
  inline CTimerValue GetHighPrecisionTimer(void) const { return tm_pfnReadCounter(); } // the counter now
  void Sleep(ULONG ulMilliseconds);                          // blocks the calling thread (or the counter's sleep)

private:
  SQUAD (*tm_pfnReadCounter)(void);                          // the counter this timer runs on
  void (*tm_pfnSleep)(ULONG ulMilliseconds);                 // the counter's own sleep, or NULL
  SQUAD tm_llCounterTicksPerTick;                            // counter ticks in one game tick, 0 until the first pump
  void Start(const CTimerCounter &tcCounter);
};

ENGINE_API extern CTimer *_pTimer;                           // the one timer of the engine

ENGINE_API CTString TimeToString(FLOAT fSeconds);            // "hh:mm:ss" of whole seconds

// The time-stamp counter now.
ENGINE_API SQUAD ReadTimeStampCounter(void);

// How the timer learns its counter's rate. The first measurement is libcpuid's (MHz or a
// negative failure); when it fails the counter is timed against the monotonic clock over the
// same span; when that fails too, the monotonic clock in nanoseconds becomes the counter.
ENGINE_API CTimerCounter MeasureTimerCounter(int (*pfnClockMeasure)(int iMilliseconds, int bQuadCheck),
                                             SQUAD (*pfnReadCounter)(void), INDEX iMilliseconds);
