// Times the geometry work done per entity and per frame: rotation matrices, placement
// conversions and BSP queries against a sector-sized tree.
// Usage: GeometryBenchmark [repeats]  (best of the repeats is reported, per call)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"

#include <Engine/Math/BSP.h>
#include <Engine/Math/Placement.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

// Measures single geometry calls by running each in a long loop and dividing the best loop time by
// the number of calls. main times the matrix and placement functions first, then has AddPrism
// build a closed ring of faces with two caps, makes a BSP tree of it and queries that tree. The
// closures take the loop index to vary their input and write a result to the volatile sink.
static volatile double _dSink;  // keeps results alive against the optimiser
static INDEX _ctRepeats = 5;

// Best wall time in nanoseconds per call over the repeats.
static double TimePerCall(INDEX ctCalls, const std::function<void(INDEX)> &fn)
{
  // The loop and the call through std::function are part of the figure. A best run of 0.02 s over
  // 1000000 calls gives 20 ns.
  return BestTime(_ctRepeats, [&] {
    for (INDEX i = 0; i < ctCalls; i++) {
      fn(i);
    }
  }) * 1e9 / ctCalls;
}

// A convex sector of many faces: the planes of a 16-sided prism, each face a quad.
static void AddPrism(CDynamicArray<BSPPolygon<double, 3>> &abpo, INDEX ctSides)
{
  auto AddFace = [&](const DOUBLE3D &vNormal, double dDistance, const DOUBLE3D &vU, const DOUBLE3D &vV) {
    BSPPolygon<double, 3> &bpo = *abpo.New(1);
    // The qualified call assigns only the plane part of the polygon and leaves its other members
    // alone.
    bpo.Plane<double, 3>::operator=(DOUBLEplane3D(vNormal, dDistance));
    bpo.bspp_ulPlaneTag = abpo.Count();
    const DOUBLE3D vCenter = vNormal * dDistance;
    // vU and vV are half extents lying in the plane. The corners run counter-clockwise seen from
    // the side that vU x vV points to, which has to be the normal's side.
    const DOUBLE3D av[4] = {vCenter - vU - vV, vCenter + vU - vV, vCenter + vU + vV, vCenter - vU + vV};
    for (int i = 0; i < 4; i++) {
      // The face count times 100 keeps the edge numbers of different faces apart, as a face uses
      // only the next four.
      bpo.AddEdge(av[i], av[(i + 1) % 4], abpo.Count() * 100 + i + 1);
    }
  };
  for (INDEX i = 0; i < ctSides; i++) {
    const double dAngle = 2 * M_PI * i / ctSides;
    // The normals point inward, hence the negative distance: side 0 has normal (-1, 0, 0) and
    // centre (8, 0, 0), which puts the origin in front of it.
    const DOUBLE3D vNormal(-std::cos(dAngle), 0, -std::sin(dAngle));
    const DOUBLE3D vU = vNormal * DOUBLE3D(0, 1, 0) * 2.0;
    AddFace(vNormal, -8.0, vU, vNormal * vU);
  }
  AddFace(DOUBLE3D(0, 1, 0), -4.0, DOUBLE3D(0, 0, 20), DOUBLE3D(20, 0, 0));
  // vU and vV are swapped against the other cap because the normal is reversed, which keeps the
  // winding in step with it.
  AddFace(DOUBLE3D(0, -1, 0), -4.0, DOUBLE3D(20, 0, 0), DOUBLE3D(0, 0, 20));
}

int main(int argc, char **argv)
{
  const char *strUsage = "Usage: GeometryBenchmark [repeats]   (default 5; the best is reported, per call)\n";
  CheckCommandLine(argc, argv, 1, strUsage);
  PrintReportHead("GeometryBenchmark", 1);
  if (argc > 1) {
    _ctRepeats = CountArgument(argv[1], strUsage);
  }
  const INDEX ctCalls = 1000000;

  printf("%-50s %10.1f ns\n", "MakeRotationMatrixFast", TimePerCall(ctCalls, [](INDEX i) {
    FLOATmatrix3D m;
    MakeRotationMatrixFast(m, ANGLE3D(FLOAT(i % 360), 15.0f, -7.0f));
    _dSink = m(1, 1);
  }));
  printf("%-50s %10.1f ns\n", "DecomposeRotationMatrix", TimePerCall(ctCalls, [](INDEX i) {
    FLOATmatrix3D m;
    m.Identity();
    // Adds 0 to 0.006 to one element, so the input varies while staying close to a rotation.
    m(1, 2) = FLOAT(i % 7) * 1e-3f;
    ANGLE3D a;
    DecomposeRotationMatrix(a, m);
    _dSink = a(1);
  }));
  const CPlacement3D plRef(FLOAT3D(10, -5, 3), ANGLE3D(30, 20, -10));
  printf("%-50s %10.1f ns\n", "CPlacement3D::AbsoluteToRelative", TimePerCall(ctCalls, [&](INDEX i) {
    // Built anew in each call because the conversion changes it; its construction is timed as
    // well.
    CPlacement3D pl(FLOAT3D(FLOAT(i % 100), 2, 3), ANGLE3D(45, -15, 5));
    pl.AbsoluteToRelative(plRef);
    _dSink = pl.pl_vPosition(1);
  }));

  CDynamicArray<BSPPolygon<double, 3>> abpo;
  AddPrism(abpo, 16);
  const BSPTree<double, 3> bt(abpo);
  printf("BSP tree of an 18-face sector: %d nodes\n", bt.bt_abnNodes.Count());
  printf("%-50s %10.1f ns\n", "BSPTree::TestSphere, inside", TimePerCall(ctCalls, [&](INDEX i) {
    // The centre moves from x = 0 to 4, so the nearest planes stay 4 away, well beyond the radius.
    _dSink = bt.TestSphere(DOUBLE3D(FLOAT(i % 5), 0, 0), 0.5);
  }));
  printf("%-50s %10.1f ns\n", "BSPTree::TestSphere, on a face", TimePerCall(ctCalls, [&](INDEX i) {
    // x = 8 lies exactly on the plane of side 0, so the sphere reaches to both sides of it.
    _dSink = bt.TestSphere(DOUBLE3D(8, FLOAT(i % 3), 0), 0.5);
  }));
  printf("%-50s %10.1f ns\n", "BSPTree::FindLineMinMax, through", TimePerCall(ctCalls, [&](INDEX i) {
    double tMin, tMax;
    bt.FindLineMinMax(DOUBLE3D(-20, 0, FLOAT(i % 5)), DOUBLE3D(20, 0, 0), tMin, tMax);
    _dSink = tMin;
  }));
  // A thousand calls are enough for this slower work, and filling the face array is timed with it.
  // The division below turns nanoseconds into microseconds.
  printf("%-50s %10.1f us\n", "BSPTree::Create, 18 faces", TimePerCall(1000, [&](INDEX) {
    CDynamicArray<BSPPolygon<double, 3>> abpoTree;
    AddPrism(abpoTree, 16);
    BSPTree<double, 3> btNew(abpoTree);
    _dSink = btNew.bt_abnNodes.Count();
  }) / 1000.0);
  return 0;
}
