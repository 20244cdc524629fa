// Times the work done once per model data when it is read: the preparation for rendering of one
// surface of 1 000, 5 000 and 20 000 triangles (a flat grid of quads), whose strip search grows
// with the square of the surface's triangles.
// Usage: ModelPrepareBenchmark [repeats]  (best of the repeats is reported)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"
#include "Models/GridModel.h"

#include <Engine/Models/RenderModel.h>

#include <cstdio>
#include <string>

static int _ctRepeats = 3;

// Best time in milliseconds to prepare a grid of quads, prepared anew each time.
static double PrepareTime(INDEX ctColumns, INDEX ctRows)
{
  CModelData md;
  modeltest::BuildGridModel(md, ctColumns, ctRows);
  return BestTime(_ctRepeats, [&] {
    md.md_pPrepared = NULL;
    PrepareModelForRendering(md);
  }) * 1e3;
}

int main(int argc, char **argv)
{
  const char *strUsage = "Usage: ModelPrepareBenchmark [repeats]   (default 3; the best is reported)\n";
  CheckCommandLine(argc, argv, 1, strUsage);
  PrintReportHead("ModelPrepareBenchmark", 1);
  if (argc > 1) {
    _ctRepeats = CountArgument(argv[1], strUsage);
  }
  const struct { INDEX ctColumns, ctRows; } aGrids[] = {{25, 20}, {50, 50}, {100, 100}};
  for (const auto &grid : aGrids) {
    const std::string strWhat = "PrepareModelForRendering, one surface of " +
                                std::to_string(grid.ctColumns * grid.ctRows * 2) + " triangles";
    PrintFigure(strWhat, PrepareTime(grid.ctColumns, grid.ctRows), "ms");
  }
  return 0;
}
