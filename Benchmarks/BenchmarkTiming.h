#pragma once
// The wall time of a piece of work, best of a number of runs: the best run is the one least
// disturbed by the other programs on the machine, so it is the figure that repeats.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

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

// ctRuns: how often fn is timed after one untimed warm-up run. Returns the median time in seconds.
template <class Fn>
inline double MedianTime(int ctRuns, Fn &&fn)
{
  fn();
  std::vector<double> adSeconds;
  for (int iRun = 0; iRun < ctRuns || iRun == 0; iRun++) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const auto t1 = std::chrono::steady_clock::now();
    adSeconds.push_back(std::chrono::duration<double>(t1 - t0).count());
  }
  std::sort(adSeconds.begin(), adSeconds.end());
  return adSeconds[adSeconds.size() / 2];
}

// The first line a shell command prints, or "?": the commit and the machine a result line names.
inline std::string FirstLine(const char *strCommand)
{
  std::string str = "?";
  if (FILE *pf = popen(strCommand, "r")) {
    char ach[256];
    if (fgets(ach, sizeof(ach), pf) != NULL) {
      str = ach;
      str.erase(str.find_last_not_of("\n ") + 1);
    }
    pclose(pf);
  }
  return str;
}

// Per-run times in seconds, gathered one by one, and the figures a frame-time report gives.
class RunTimes {
public:
  void Add(double dSeconds) { rt_adSeconds.push_back(dSeconds); }
  size_t Count(void) const { return rt_adSeconds.size(); }
  // The value at fraction f of the sorted times (0.5 the median, 0.95 the 95th percentile, 1 the
  // longest); 0 without times.
  double Quantile(double f) const
  {
    if (rt_adSeconds.empty()) {
      return 0.0;
    }
    std::vector<double> ad = rt_adSeconds;
    std::sort(ad.begin(), ad.end());
    const size_t i = std::min(ad.size() - 1, (size_t)(f * (double)(ad.size() - 1) + 0.5));
    return ad[i];
  }
  double Sum(void) const
  {
    double d = 0.0;
    for (double dRun : rt_adSeconds) {
      d += dRun;
    }
    return d;
  }

private:
  std::vector<double> rt_adSeconds;
};
