// Throughput of the bitmap operations textures are prepared with, in MB of 32-bit pixels a
// second over a 1024 x 1024 level (its whole mip chain for MakeMipmaps, whose runs include
// copying level 0 back in place), median of the runs after a warm-up.
//
// Usage: BitmapBenchmark [runs]   (default 9)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"

#include <Engine/Graphics/Bitmap.h>
#include <Engine/Graphics/BitmapFilters.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Mipmaps.h>

#include <cstdio>
#include <functional>
#include <vector>

static const char *_strUsage = "Usage: BitmapBenchmark [runs]   (default 9; medians after one warm-up run)\n";

int main(int argc, char **argv)
{
  CheckCommandLine(argc, argv, 1, _strUsage);
  PrintReportHead("BitmapBenchmark", 1);
  const int ctRuns = argc > 1 ? CountArgument(argv[1], _strUsage) : 9;
  const INDEX pixSide = 1024;
  const INDEX ctLevel = pixSide * pixSide, ctChain = GetMipmapOffset(15, pixSide, pixSide);
  std::vector<ULONG> aulSource(ctChain), aulWork(ctChain);
  ULONG ulSeed = 7;
  for (ULONG &ul : aulSource) {
    ulSeed = ulSeed * 1103515245u + 12345u;
    ul = ulSeed ^ (ulSeed >> 15);
  }
  // the clip table of AdjustColor is made with the graphics library (left to the process's end:
  // taking it down expects the engine around it)
  new CGfxLibrary;

  struct Case {
    const char *strName;
    double dBytes;
    bool bInPlace;  // works on the chain in place: each run starts again from the same level 0
    std::function<void()> fn;
  };
  const double dLevel = ctLevel * 4.0, dChain = ctChain * 4.0;
  const Case acases[] = {
    {"MakeMipmaps, fine count 15", dChain, true, [&] { MakeMipmaps(15, aulWork.data(), pixSide, pixSide); }},
    {"MakeMipmaps, fine count 0", dChain, true, [&] { MakeMipmaps(0, aulWork.data(), pixSide, pixSide); }},
    {"FilterBitmap, code 2", dLevel, false,
     [&] { FilterBitmap(2, aulSource.data(), aulWork.data(), pixSide, pixSide, 0, 0); }},
    {"FilterBitmap, code -3", dLevel, false,
     [&] { FilterBitmap(-3, aulSource.data(), aulWork.data(), pixSide, pixSide, 0, 0); }},
    {"DitherBitmap, method 4", dLevel, false,
     [&] { DitherBitmap(4, aulSource.data(), aulWork.data(), pixSide, pixSide, 0, 0); }},
    {"DitherBitmap, method 3", dLevel, false,
     [&] { DitherBitmap(3, aulSource.data(), aulWork.data(), pixSide, pixSide, 0, 0); }},
    {"AdjustBitmapColor, hue 40, saturation 300", dLevel, false,
     [&] { AdjustBitmapColor(aulSource.data(), aulWork.data(), pixSide, pixSide, 40, 300); }},
  };
  printf("bitmap operations on %d x %d, medians of %d runs (commit %s, %s)\n", pixSide, pixSide, ctRuns,
         FirstLine("git rev-parse --short HEAD 2>/dev/null").c_str(),
         FirstLine("grep -m1 'model name' /proc/cpuinfo | cut -d: -f2").c_str());
  for (const Case &c : acases) {
    const double dSeconds = MedianTime(ctRuns, [&] {
      if (c.bInPlace) {
        std::copy(aulSource.begin(), aulSource.begin() + ctLevel, aulWork.begin());
      }
      c.fn();
    });
    printf("%-44s %8.1f MB/s  (%.2f ms)\n", c.strName, c.dBytes / dSeconds / 1e6, dSeconds * 1e3);
  }
  return 0;
}
