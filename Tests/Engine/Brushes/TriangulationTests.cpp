// Triangulation of planar polygons in the z = 0 plane, facing +z: convex, concave, with a
// hole, with collinear runs, and with a boundary that does not close.

#include "../Base/ResourceTestSupport.h"
#include "../Base/StreamTestSupport.h"

#include <Engine/Brushes/Triangulation.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::pair<double, double>> Loop;

// One polygon in a sector of its own, its loops counter-clockwise around +z for the outer
// boundary and clockwise for holes; an open loop leaves out its closing edge.
class PolygonFixture {
public:
  CBrushSector bsc;
  CBrushPolygon &bpo;

  PolygonFixture(const std::vector<Loop> &aloops, bool bOpen = false) : bpo(*(bsc.bsc_abpoPolygons.New(1), &bsc.bsc_abpoPolygons[0]))
  {
    // a polygon that goes lets go of its textures, which marks them changed at the timer's tick
    if (_pTimer == NULL) {
      new CTimer(CTimerCounter{&restest::FrozenCounter, 1000000});
    }
    INDEX ctVertices = 0, ctEdges = 0;
    for (const Loop &loop : aloops) {
      ctVertices += (INDEX)loop.size();
      ctEdges += (INDEX)loop.size() - (bOpen ? 1 : 0);
    }
    bsc.bsc_abvxVertices.New(ctVertices);
    bsc.bsc_abedEdges.New(ctEdges);
    bsc.bsc_abplPlanes.New(1);
    bsc.bsc_abplPlanes[0].bpl_pldRelative = DOUBLEplane3D(DOUBLE3D(0, 0, 1), 0.0);
    bpo.bpo_pbplPlane = &bsc.bsc_abplPlanes[0];
    bpo.bpo_pbscSector = &bsc;
    bpo.bpo_abpePolygonEdges.New(ctEdges);
    INDEX iVertex = 0, iEdge = 0;
    for (const Loop &loop : aloops) {
      const INDEX iFirst = iVertex;
      for (const auto &p : loop) {
        bsc.bsc_abvxVertices[iVertex].bvx_vdRelative = DOUBLE3D(p.first, p.second, 0.0);
        bsc.bsc_abvxVertices[iVertex++].bvx_pbscSector = &bsc;
      }
      const INDEX ctLoopEdges = (INDEX)loop.size() - (bOpen ? 1 : 0);
      for (INDEX i = 0; i < ctLoopEdges; i++) {
        // every other edge is stored the other way round, to exercise reversed polygon edges
        CBrushVertex *pbvxA = &bsc.bsc_abvxVertices[iFirst + i];
        CBrushVertex *pbvxB = &bsc.bsc_abvxVertices[iFirst + (i + 1) % (INDEX)loop.size()];
        const BOOL bReverse = i % 2;
        bsc.bsc_abedEdges[iEdge] = bReverse ? CBrushEdge(pbvxB, pbvxA) : CBrushEdge(pbvxA, pbvxB);
        bpo.bpo_abpePolygonEdges[iEdge].bpe_pbedEdge = &bsc.bsc_abedEdges[iEdge];
        bpo.bpo_abpePolygonEdges[iEdge].bpe_bReverse = bReverse;
        iEdge++;
      }
    }
  }

  // Corner j of triangle i.
  const DOUBLE3D &Corner(INDEX i, INDEX j)
  {
    return bpo.bpo_apbvxTriangleVertices[bpo.bpo_aiTriangleElements[i * 3 + j]]->bvx_vdRelative;
  }
  // Signed area of triangle i around +z.
  double Area(INDEX i) { return 0.5 * ((Corner(i, 1) - Corner(i, 0)) * (Corner(i, 2) - Corner(i, 0)))(3); }
  DOUBLE3D Centroid(INDEX i) { return (Corner(i, 0) + Corner(i, 1) + Corner(i, 2)) / 3.0; }
};

struct Case {
  std::string strName;
  std::vector<Loop> aloops;
  INDEX ctTriangles;
  double dArea;                                          // of all triangles together
  double dHoleMin, dHoleMax;                             // a square no triangle may cover; empty when min > max
};

TEST(Triangulation, TrianglesCoverThePolygonAndNothingElse)
{
  const Loop loopQuad = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const Case acases[] = {
    {"convex quad", {loopQuad}, 2, 1.0, 1, 0},
    {"L-shaped hexagon", {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}, 4, 3.0, 1, 2},
    {"square with a hole", {{{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}}}, 8, 8.0, 1, 2},
    {"collinear runs", {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}}, 4, 2.0, 1, 0},
  };
  for (const Case &c : acases) {
    PolygonFixture pf(c.aloops);
    {
      CTriangularizer tr(pf.bpo);
      EXPECT_EQ(tr.tr_iResult, TRR_DONE) << c.strName;
    }
    pf.bpo.bpo_ulFlags = BPOF_INVALIDTRIANGLES;
    pf.bpo.Triangulate();
    EXPECT_EQ(pf.bpo.bpo_ulFlags, 0u) << c.strName;
    ASSERT_EQ(pf.bpo.bpo_aiTriangleElements.Count(), c.ctTriangles * 3) << c.strName;
    double dArea = 0.0;
    for (INDEX i = 0; i < c.ctTriangles; i++) {
      EXPECT_GT(pf.Area(i), 1e-9) << c.strName << " triangle " << i;
      dArea += pf.Area(i);
      const DOUBLE3D vCentroid = pf.Centroid(i);
      EXPECT_FALSE(vCentroid(1) > c.dHoleMin && vCentroid(1) < c.dHoleMax && vCentroid(2) > c.dHoleMin &&
                   vCentroid(2) < c.dHoleMax) << c.strName << " triangle " << i;
    }
    EXPECT_NEAR(dArea, c.dArea, 1e-9) << c.strName;
  }
  // the quad's four corners, each once
  PolygonFixture pf({loopQuad});
  pf.bpo.Triangulate();
  EXPECT_EQ(pf.bpo.bpo_apbvxTriangleVertices.Count(), 4);
}

TEST(Triangulation, AnOpenBoundaryIsMarked)
{
  PolygonFixture pf({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, true);
  {
    CTriangularizer tr(pf.bpo);
    EXPECT_NE(tr.tr_iResult, TRR_DONE);
  }
  pf.bpo.Triangulate();
  EXPECT_EQ(pf.bpo.bpo_ulFlags, 0x20000000u);
}

TEST(Triangulation, ATriangulatedPolygonIsLeftAlone)
{
  PolygonFixture pf({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
  pf.bpo.Triangulate();
  CBrushVertex *pbvxFirst = pf.bpo.bpo_apbvxTriangleVertices[0];
  // moved geometry and a mark do not matter while the triangles are there
  pf.bsc.bsc_abvxVertices[2].bvx_vdRelative = DOUBLE3D(5, 5, 0);
  pf.bpo.bpo_ulFlags = BPOF_INVALIDTRIANGLES;
  pf.bpo.Triangulate();
  EXPECT_EQ(pf.bpo.bpo_ulFlags, BPOF_INVALIDTRIANGLES);
  EXPECT_EQ(pf.bpo.bpo_apbvxTriangleVertices[0], pbvxFirst);
  EXPECT_EQ(pf.bpo.bpo_aiTriangleElements.Count(), 6);
}

// The debug file is made only by a dump, and the next triangulation closes it.
TEST(Triangulation, TheDebugFileIsMadeOnlyWhenWrittenTo)
{
  streamtest::InstallDir();
  CTFileName fnmFull;
  ExpandFilePath(EXPAND_WRITE, CTFileName(CTString("Temp/Triangularization.out")), fnmFull);
  remove(fnmFull.str_String);
  PolygonFixture pfOpen({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, true);
  pfOpen.bpo.Triangulate();
  EXPECT_FALSE(std::ifstream(fnmFull.str_String).good());

  PolygonFixture pfDumped({{{0, 0}, {2, 0}, {2, 1}}}, true);
  CTriangularizer tr(pfDumped.bpo);
  tr.DumpEdges();
  PolygonFixture pfNext({{{0, 0}, {1, 0}, {1, 1}}});
  pfNext.bpo.Triangulate();
  // the triangle over the open chain leaves its closing side behind
  EXPECT_EQ(streamtest::ReadFile(fnmFull.str_String),
            "1\r\n(0.000000, 0.000000) -> (2.000000, 1.000000) [(0.894427, 0.447214), (0.000000, 0.000000)]\r\n");
}

}  // namespace
