#pragma once
// The wall time of a piece of work, best of a number of runs: the best run is the one least
// disturbed by the other programs on the machine, so it is the figure that repeats.

#include <chrono>

// ctRuns: how often fn is run (at least once). Returns the best run's time in seconds.
template <class Fn>
inline double BestTime(int ctRuns, Fn &&fn)
{
  double dBest = 1e30;
  for (int iRun = 0; iRun < ctRuns || iRun == 0; iRun++) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const auto t1 = std::chrono::steady_clock::now();
    const double d = std::chrono::duration<double>(t1 - t0).count();
    if (d < dBest) {
      dBest = d;
    }
  }
  return dBest;
}
