// The skeletal renderer's two per-frame costs: posing a tree (flattening it into render records,
// sampling and blending its animation queue and building the bone matrices) and skinning a mesh.
// The tree is one instance of 50 bones playing two states of two entries each, the newer state
// fading in, from animations with packed rotations; the mesh has 4000 vertices with four bone
// weights each. Each figure is the median of several runs after a warm-up; run it on one core
// (taskset -c N).
//   SkaPoseBenchmark [poses] [skinnings]     (per run; 2000 and 200 unless given)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"
#include "SkaBenchmarkModel.h"

#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/Mesh.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Ska/RenderModel_internal.h>
#include <Engine/Ska/Skeleton.h>
#include <Engine/Ska/StringTable.h>

#include <cmath>
#include <string>

static const char *_strUsage =
  "Usage: SkaPoseBenchmark [poses] [skinnings]\n"
  "  Times posing a 50-bone instance with a blended animation queue, and skinning a mesh of\n"
  "  4000 vertices with four weights a vertex.\n";

static const INDEX CT_BONES = 50;
static const INDEX CT_FRAMES = 30;
static const INDEX CT_VERTICES = 4000;

int main(int argc, char **argv)
{
  CheckCommandLine(argc, argv, 2, _strUsage);
  const int ctPoses = argc > 1 ? CountArgument(argv[1], _strUsage) : 2000;
  const int ctSkinnings = argc > 2 ? CountArgument(argv[2], _strUsage) : 200;
  skabench::StartFrozenTimer();

  CSkeleton skl;
  CAnimSet as;
  CMesh msh;
  skabench::BuildSkeleton(skl, CT_BONES);
  skabench::BuildAnimSet(as, CT_BONES, CT_FRAMES);
  skabench::BuildMesh(msh, CT_BONES, CT_VERTICES);
  CModelInstance mi;
  skabench::BuildInstance(mi, skl, as, msh);
  RM_SetObjectPlacement(CPlacement3D(FLOAT3D(0.0f, 0.0f, -5.0f), ANGLE3D(30.0f, 0.0f, 0.0f)));

  PrintReportHead("SkaPoseBenchmark", 1);
  const double dPose = MedianTime(7, [&] {
    for (int i = 0; i < ctPoses; i++) {
      CalculateRenderingData(mi);
      ClearRenArrays();
    }
  });
  CalculateRenderingData(mi);
  const double dSkin = MedianTime(7, [&] {
    for (int i = 0; i < ctSkinnings; i++) {
      PrepareMeshForRendering(_aRenMesh[0], _aRenModels[1].rmd_iSkeletonLod);
    }
  });
  ClearRenArrays();
  PrintFigure("bones posed, 50 bones, 2 states of 2 entries, packed rotations (CalculateRenderingData)",
              CT_BONES * ctPoses / dPose / 1e6, "M bones/s", 2);
  PrintFigure("vertices skinned, 4 weights a vertex (PrepareMeshForRendering)", CT_VERTICES * ctSkinnings / dSkin / 1e6,
              "M vertices/s", 2);
  return 0;
}
