// The skeletal ray test's speed: rays against a skinned tube of 2000 triangles (20 bones, four
// weights a vertex, playing two states of two entries), each test posing the model, skinning its
// mesh and testing every triangle. Rays that hit run from in front of a triangle towards it; rays
// that miss run parallel to them far above the model, so that they pass the front-side test of
// as many triangles but meet none. The figure is triangles tested per second, the median of
// several runs after a warm-up; run it on one core (taskset -c N).
//   SkaRayBenchmark [rays]     (per run and kind; 200 unless given)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"
#include "SkaBenchmarkModel.h"

#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/Mesh.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Ska/Skeleton.h>
#include <Engine/Ska/StringTable.h>

#include <cmath>
#include <cstdio>
#include <vector>

static const char *_strUsage =
  "Usage: SkaRayBenchmark [rays]\n"
  "  Times ray tests against a skinned model of 2000 triangles, for rays that hit and rays that\n"
  "  miss.\n";

static const INDEX CT_BONES = 20;
static const INDEX CT_FRAMES = 30;
static const INDEX CT_AROUND = 20;   // quads around the tube
static const INDEX CT_ROWS = 50;     // quads along it
static const INDEX CT_TRIANGLES = CT_AROUND * CT_ROWS * 2;

// A tube of radius 1 along y, facing out, in one surface; every vertex weighted to four bones.
static void BuildTube(CMesh &msh)
{
  const INDEX ctVertices = CT_AROUND * (CT_ROWS + 1);
  skabench::BuildMesh(msh, CT_BONES, ctVertices);
  MeshLOD &mlod = msh.msh_aMeshLODs[0];
  for (INDEX iRow = 0; iRow <= CT_ROWS; iRow++) {
    for (INDEX iAround = 0; iAround < CT_AROUND; iAround++) {
      const FLOAT fAngle = 2.0f * 3.14159265f * (FLOAT)iAround / (FLOAT)CT_AROUND;
      const INDEX iVertex = iRow * CT_AROUND + iAround;
      mlod.mlod_aVertices[iVertex] = {std::cos(fAngle), 0.5f * (FLOAT)iRow, std::sin(fAngle), 0.0f};
      mlod.mlod_aNormals[iVertex] = {std::cos(fAngle), 0.0f, std::sin(fAngle), 0.0f};
    }
  }
  mlod.mlod_aSurfaces.New(1);
  MeshSurface &msrf = mlod.mlod_aSurfaces[0];
  msrf.msrf_iSurfaceID = ska_GetIDFromStringTable("Body");
  msrf.msrf_ctVertices = ctVertices;
  msrf.msrf_aTriangles.New(CT_TRIANGLES);
  INDEX iTriangle = 0;
  for (INDEX iRow = 0; iRow < CT_ROWS; iRow++) {
    for (INDEX iAround = 0; iAround < CT_AROUND; iAround++) {
      const INDEX i0 = iRow * CT_AROUND + iAround;
      const INDEX i1 = iRow * CT_AROUND + (iAround + 1) % CT_AROUND;
      msrf.msrf_aTriangles[iTriangle++] = {{i0, i0 + CT_AROUND, i1}};
      msrf.msrf_aTriangles[iTriangle++] = {{i1, i0 + CT_AROUND, i1 + CT_AROUND}};
    }
  }
}

struct Ray {
  FLOAT3D vOrigin, vTarget;
};

int main(int argc, char **argv)
{
  CheckCommandLine(argc, argv, 1, _strUsage);
  const int ctRays = argc > 1 ? CountArgument(argv[1], _strUsage) : 200;
  skabench::StartFrozenTimer();

  CSkeleton skl;
  CAnimSet as;
  CMesh msh;
  skabench::BuildSkeleton(skl, CT_BONES);
  skabench::BuildAnimSet(as, CT_BONES, CT_FRAMES);
  BuildTube(msh);
  CModelInstance mi;
  skabench::BuildInstance(mi, skl, as, msh);
  FLOATmatrix3D mRotation;
  MakeRotationMatrixFast(mRotation, ANGLE3D(30.0f, 0.0f, 0.0f));
  FLOAT3D vPosition(0.0f, 0.0f, -5.0f);

  // the posed triangles, as the ray test sees them: a ray to each chosen one from 3 in front
  CStaticStackArray<FLOAT3D> av;
  mi.GetModelVertices(av, mRotation, vPosition, 0.0f, 0.0f);
  const MeshSurface &msrf = msh.msh_aMeshLODs[0].mlod_aSurfaces[0];
  std::vector<Ray> arayHit, arayMiss;
  for (int iRay = 0; iRay < ctRays; iRay++) {
    const INDEX *piVertex = msrf.msrf_aTriangles[(iRay * 37) % CT_TRIANGLES].iVertex;
    const FLOAT3D &vA = av[piVertex[0]], &vB = av[piVertex[1]], &vC = av[piVertex[2]];
    const FLOAT3D vCentre = (vA + vB + vC) / 3.0f;
    FLOAT3D vNormal = (vC - vB) * (vA - vB);
    vNormal.SafeNormalize();
    arayHit.push_back({vCentre + vNormal * 3.0f, vCentre});
    const FLOAT3D vAbove(0.0f, 1000.0f, 0.0f);
    arayMiss.push_back({vCentre + vNormal * 3.0f + vAbove, vCentre + vAbove});
  }
  int ctHits = 0, ctMisses = 0;
  auto Cast = [&](const std::vector<Ray> &aray) {
    for (const Ray &ray : aray) {
      INDEX iBone = -1;
      const FLOAT fHit = RM_TestRayCastHit(mi, mRotation, vPosition, ray.vOrigin, ray.vTarget, 1000000.0f, &iBone);
      (fHit < 1000000.0f ? ctHits : ctMisses)++;
    }
  };
  Cast(arayHit);
  Cast(arayMiss);
  if (ctHits != ctRays || ctMisses != ctRays) {
    fprintf(stderr, "SkaRayBenchmark: %d of %d rays hit, %d should\n", ctHits, 2 * ctRays, ctRays);
    return 1;
  }

  PrintReportHead("SkaRayBenchmark", 1);
  const double dHit = MedianTime(7, [&] { Cast(arayHit); });
  const double dMiss = MedianTime(7, [&] { Cast(arayMiss); });
  PrintFigure("triangles tested by rays that hit, 2000 skinned triangles, 20 bones (RM_TestRayCastHit)",
              (double)CT_TRIANGLES * ctRays / dHit / 1e6, "M triangles/s", 2);
  PrintFigure("triangles tested by rays that miss, 2000 skinned triangles, 20 bones (RM_TestRayCastHit)",
              (double)CT_TRIANGLES * ctRays / dMiss / 1e6, "M triangles/s", 2);
  PrintFigure("ray tests that hit, posing and skinning included", ctRays / dHit, "tests/s", 0);
  return 0;
}
