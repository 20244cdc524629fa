#pragma once
// The report every benchmark prints: a head line naming the program, the commit it was built
// from, the machine and the number of threads it ran, then its figures, so that the reports of
// two runs can be put side by side line for line. Figures of the programs that time a target
// are one a line, "<what>: <value> <unit>".

#include "BenchmarkTiming.h"

#include <cstdio>
#include <string>
#include <thread>

// The source tree's commit: every benchmark is built with ZE_SOURCE_DIR.
inline std::string BenchmarkCommit(void)
{
  return FirstLine("git -C '" ZE_SOURCE_DIR "' rev-parse --short HEAD 2>/dev/null");
}

// "<program> | commit <hash> | machine <host>, <processor>, <n> hardware threads | <t> thread(s)"
inline void PrintReportHead(const char *strProgram, int ctThreads)
{
  printf("%s | commit %s | machine %s, %s, %u hardware threads | %d thread%s\n", strProgram,
         BenchmarkCommit().c_str(), FirstLine("uname -n").c_str(),
         FirstLine("grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'").c_str(),
         std::thread::hardware_concurrency(), ctThreads, ctThreads == 1 ? "" : "s");
}

inline void PrintFigure(const std::string &strWhat, double dValue, const char *strUnit, int ctDecimals = 1)
{
  printf("%s: %.*f %s\n", strWhat.c_str(), ctDecimals, dValue, strUnit);
  fflush(stdout);
}
