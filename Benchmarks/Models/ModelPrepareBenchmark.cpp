// Times the work done once per model data when it is read: the preparation for rendering of one
// surface of 1 000, 5 000 and 20 000 triangles (a flat grid of quads), whose strip search grows
// with the square of the surface's triangles. Then the work particle effects do every frame on a
// large model: GetModelVertices of a 1 000-vertex grid with two boxes attached.
// Usage: ModelPrepareBenchmark [repeats]  (best of the repeats is reported)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"
#include "Models/GridModel.h"

#include <Engine/Base/Timer.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Models/ModelBuilder.h>
#include <Engine/Models/ModelObject.h>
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

static SQUAD FrozenCounter(void) { return 0; }

// Microseconds per call, best of the repeats of 1 000 calls, for a grid of 39 x 24 quads (1 000
// vertices) with a box attached at each of two positions, its vertices moved along their normals.
static double ModelVerticesTime(void)
{
  CModelData mdGrid, mdBox;
  modeltest::BuildGridModel(mdGrid, 39, 24);
  CAttachedModelPosition *pamp = mdGrid.md_aampAttachedPosition.New(2);
  for (INDEX i = 0; i < 2; i++) {
    pamp[i].amp_iCenterVertex = i * 500;
    pamp[i].amp_iFrontVertex = i * 500 + 1;
    pamp[i].amp_iUpVertex = i * 500 + 40;
  }
  BuildBoxModel(mdBox, BoxModelSpec());
  for (CModelData *pmd : {&mdGrid, &mdBox}) {
    pmd->md_bIsEdited = TRUE;
    PrepareModelForRendering(*pmd);
  }
  CModelObject mo;
  mo.SetData(&mdGrid);
  for (INDEX i = 0; i < 2; i++) {
    mo.AddAttachmentModel(i)->amo_moModelObject.SetData(&mdBox);
  }
  CStaticStackArray<FLOAT3D> avVertices;
  FLOATmatrix3D mRotation;
  MakeRotationMatrixFast(mRotation, ANGLE3D(30, 10, 0));
  FLOAT3D vPosition(1, 2, 3);
  const double dBest = BestTime(_ctRepeats, [&] {
    for (INDEX iCall = 0; iCall < 1000; iCall++) {
      avVertices.PopAll();
      mo.GetModelVertices(avVertices, mRotation, vPosition, 0.1f, 0.0f);
    }
  });
  if (avVertices.Count() != 1016) {
    fprintf(stderr, "GetModelVertices gave %d vertices, not 1016\n", avVertices.Count());
    exit(1);
  }
  return dBest * 1e3;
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
  // the timer plays the animations, the graphics library's tables decode 16-bit normals
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pGfx = new CGfxLibrary;
  PrintFigure("GetModelVertices, 1 000 vertices and two attached boxes, per call", ModelVerticesTime(), "us", 2);
  return 0;
}
