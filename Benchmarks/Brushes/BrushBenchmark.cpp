// Times the triangulation of brush polygons: regular convex polygons, where the search stops
// at the first good triangle, and comb-shaped concave ones, where it must look further.
// Usage: BrushBenchmark [repeats]  (best of the repeats is reported, per polygon)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"

#include <Engine/Brushes/Triangulation.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

static volatile INDEX _iSink;  // keeps results alive against the optimiser
static INDEX _ctRepeats = 5;

// Best wall time in microseconds per call over the repeats.
static double TimePerCall(INDEX ctCalls, const std::function<void(void)> &fn)
{
  return BestTime(_ctRepeats, [&] {
    for (INDEX i = 0; i < ctCalls; i++) {
      fn();
    }
  }) * 1e6 / ctCalls;
}

// One polygon facing +z over a closed loop of points, counter-clockwise.
class LoopPolygon {
public:
  CBrushSector lp_bsc;
  CBrushPolygon *lp_pbpo;

  LoopPolygon(const std::vector<DOUBLE3D> &av)
  {
    const INDEX ct = (INDEX)av.size();
    lp_bsc.bsc_abvxVertices.New(ct);
    lp_bsc.bsc_abedEdges.New(ct);
    lp_bsc.bsc_abplPlanes.New(1);
    lp_bsc.bsc_abpoPolygons.New(1);
    lp_bsc.bsc_abplPlanes[0].bpl_pldRelative = DOUBLEplane3D(DOUBLE3D(0, 0, 1), 0.0);
    lp_pbpo = &lp_bsc.bsc_abpoPolygons[0];
    lp_pbpo->bpo_pbplPlane = &lp_bsc.bsc_abplPlanes[0];
    lp_pbpo->bpo_abpePolygonEdges.New(ct);
    for (INDEX i = 0; i < ct; i++) {
      lp_bsc.bsc_abvxVertices[i].bvx_vdRelative = av[i];
      lp_bsc.bsc_abedEdges[i] = CBrushEdge(&lp_bsc.bsc_abvxVertices[i], &lp_bsc.bsc_abvxVertices[(i + 1) % ct]);
      lp_pbpo->bpo_abpePolygonEdges[i].bpe_pbedEdge = &lp_bsc.bsc_abedEdges[i];
    }
  }
};

static std::vector<DOUBLE3D> RegularPolygon(INDEX ct)
{
  std::vector<DOUBLE3D> av;
  for (INDEX i = 0; i < ct; i++) {
    const double dAngle = 2 * M_PI * i / ct;
    av.push_back(DOUBLE3D(std::cos(dAngle), std::sin(dAngle), 0));
  }
  return av;
}

// A comb: a base with ctTeeth rectangular teeth standing on it, counter-clockwise from the
// base's right end.
static std::vector<DOUBLE3D> Comb(INDEX ctTeeth)
{
  std::vector<DOUBLE3D> av = {DOUBLE3D(2.0 * ctTeeth, 0, 0)};
  for (INDEX i = ctTeeth - 1; i >= 0; i--) {
    av.push_back(DOUBLE3D(2.0 * i + 1, 1, 0));
    av.push_back(DOUBLE3D(2.0 * i + 1, 3, 0));
    av.push_back(DOUBLE3D(2.0 * i, 3, 0));
    av.push_back(DOUBLE3D(2.0 * i, 1, 0));
  }
  av.push_back(DOUBLE3D(0, 0, 0));
  return av;
}

static void Report(const char *strName, const std::vector<DOUBLE3D> &av, INDEX ctCalls)
{
  LoopPolygon lp(av);
  INDEX iResult = -1, ctTriangles = 0;
  const double dMicroseconds = TimePerCall(ctCalls, [&] {
    CTriangularizer tr(*lp.lp_pbpo);
    iResult = tr.tr_iResult;
    ctTriangles = tr.tr_aiElements.Count() / 3;
    _iSink = ctTriangles;
  });
  printf("%-36s %4d vertices %4d triangles, state %d %10.2f us\n", strName, (int)av.size(), ctTriangles, iResult,
         dMicroseconds);
  fflush(stdout);
}

int main(int argc, char **argv)
{
  const char *strUsage = "Usage: BrushBenchmark [repeats]   (default 5; the best is reported, per polygon)\n";
  CheckCommandLine(argc, argv, 1, strUsage);
  PrintReportHead("BrushBenchmark", 1);
  if (argc > 1) {
    _ctRepeats = CountArgument(argv[1], strUsage);
  }
  for (INDEX ct : {4, 16, 64}) {
    Report("CTriangularizer, regular polygon", RegularPolygon(ct), 40000 / (ct * ct));
  }
  for (INDEX ct : {2, 4, 8, 16}) {
    Report("CTriangularizer, comb", Comb(ct), 4000 / (ct * ct));
  }
  return 0;
}
