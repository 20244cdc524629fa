#include "CSGTestSupport.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

using namespace csgtest;

typedef std::vector<std::pair<DOUBLE3D, DOUBLE3D>> Segments;

// A polygon on the z = 0 plane, facing +z, whose edges are the segments, each with vertices
// of its own: the soup a CSG operation leaves.
static CObjectPolygon &AddSoupPolygon(CObjectSector &osc, const Segments &asegments)
{
  CObjectPolygon &opo = *osc.osc_aopoPolygons.New(1);
  CObjectPlane &opl = *osc.osc_aoplPlanes.New(1);
  opl = DOUBLEplane3D(DOUBLE3D(0, 0, 1), 0.0);
  opo.opo_poplPlane = &opl;
  opo.opo_pomtMaterial = osc.osc_aomtMaterials.New(1);
  for (const auto &seg : asegments) {
    CObjectVertex *aovx = osc.osc_aovxVertices.New(2);
    aovx[0].ovx_vPosition = seg.first;
    aovx[1].ovx_vPosition = seg.second;
    CObjectEdge *poed = osc.osc_aoedEdges.New(1);
    *poed = CObjectEdge(&aovx[0], &aovx[1]);
    *opo.opo_aopePolygonEdges.New(1) = CObjectPolygonEdge(poed);
  }
  return opo;
}

// The rectangle's boundary counter-clockwise about +z.
static Segments Rectangle(DOUBLE x0, DOUBLE y0, DOUBLE x1, DOUBLE y1)
{
  return {{DOUBLE3D(x0, y0, 0), DOUBLE3D(x1, y0, 0)}, {DOUBLE3D(x1, y0, 0), DOUBLE3D(x1, y1, 0)},
          {DOUBLE3D(x1, y1, 0), DOUBLE3D(x0, y1, 0)}, {DOUBLE3D(x0, y1, 0), DOUBLE3D(x0, y0, 0)}};
}

static std::vector<std::vector<DOUBLE>> SortedPositions(CObjectSector &osc)
{
  std::vector<std::vector<DOUBLE>> av;
  for (INDEX i = 0; i < osc.osc_aovxVertices.Count(); i++) {
    const DOUBLE3D &v = osc.osc_aovxVertices[i].ovx_vPosition;
    av.push_back({v(1), v(2), v(3)});
  }
  std::sort(av.begin(), av.end());
  return av;
}

class ObjectOptimizeTest : public ::testing::Test {
protected:
  void TearDown() override
  {
    mth_fCSGEpsilon = 1.0f;
    wld_bFastObjectOptimization = 1;
  }
};

// Two squares side by side, a T-junction (a square under two smaller ones) and a square cut in
// two halves inside one polygon, each in both variants of merging.
TEST_F(ObjectOptimizeTest, SoupsBecomeSharedGeometry)
{
  struct Case {
    const char *strName;
    std::vector<Segments> apolygons;
    INDEX ctVertices, ctEdges, ctPlanes;
    std::vector<INDEX> actPolygonEdges;
  } acases[] = {
    {"side by side", {Rectangle(0, 0, 1, 1), Rectangle(1, 0, 2, 1)}, 6, 7, 1, {4, 4}},
    {"T-junction", {Rectangle(0, 0, 2, 2), Rectangle(0, 2, 1, 3), Rectangle(1, 2, 2, 3)}, 8, 10, 1, {5, 4, 4}},
    {"cut in halves", {[]() {
       Segments seg = Rectangle(0, 0, 1, 1), segRight = Rectangle(1, 0, 2, 1);
       seg.insert(seg.end(), segRight.begin(), segRight.end());
       return seg;
     }()}, 4, 4, 1, {4}},
  };
  for (const Case &c : acases) {
    std::vector<std::vector<std::vector<DOUBLE>>> aavPositions;
    for (INDEX bFast : {1, 0}) {
      wld_bFastObjectOptimization = bFast;
      CObjectSector osc;
      for (const Segments &seg : c.apolygons) {
        AddSoupPolygon(osc, seg);
      }
      osc.Optimize();
      EXPECT_EQ(osc.osc_aovxVertices.Count(), c.ctVertices) << c.strName << bFast;
      EXPECT_EQ(osc.osc_aoedEdges.Count(), c.ctEdges) << c.strName << bFast;
      EXPECT_EQ(osc.osc_aoplPlanes.Count(), c.ctPlanes) << c.strName << bFast;
      ASSERT_EQ(osc.osc_aopoPolygons.Count(), (INDEX)c.actPolygonEdges.size()) << c.strName;
      for (INDEX i = 0; i < osc.osc_aopoPolygons.Count(); i++) {
        CObjectPolygon &opo = osc.osc_aopoPolygons[i];
        EXPECT_EQ(opo.opo_aopePolygonEdges.Count(), c.actPolygonEdges[i]) << c.strName << " polygon " << i;
        EXPECT_EQ(opo.opo_poplPlane, &osc.osc_aoplPlanes[0]);
        // still a loop: each edge's end is some edge's start
        for (INDEX j = 0; j < opo.opo_aopePolygonEdges.Count(); j++) {
          INDEX ctFollowers = 0;
          for (INDEX k = 0; k < opo.opo_aopePolygonEdges.Count(); k++) {
            ctFollowers += opo.opo_aopePolygonEdges[k].Start() == opo.opo_aopePolygonEdges[j].End();
          }
          EXPECT_EQ(ctFollowers, 1) << c.strName;
        }
      }
      aavPositions.push_back(SortedPositions(osc));
    }
    EXPECT_EQ(aavPositions[0], aavPositions[1]) << c.strName << ": the fast and pairwise variants differ";
  }
}

TEST_F(ObjectOptimizeTest, SharedSideIsOneEdgeRunBothWays)
{
  CObjectSector osc;
  AddSoupPolygon(osc, Rectangle(0, 0, 1, 1));
  AddSoupPolygon(osc, Rectangle(1, 0, 2, 1));
  osc.Optimize();
  INDEX ctShared = 0;
  for (INDEX i = 0; i < 4; i++) {
    for (INDEX j = 0; j < 4; j++) {
      const CObjectPolygonEdge &ope0 = osc.osc_aopoPolygons[0].opo_aopePolygonEdges[i];
      const CObjectPolygonEdge &ope1 = osc.osc_aopoPolygons[1].opo_aopePolygonEdges[j];
      if (ope0.ope_poedEdge == ope1.ope_poedEdge) {
        EXPECT_NE(ope0.ope_bReverse, ope1.ope_bReverse);
        ctShared++;
      }
    }
  }
  EXPECT_EQ(ctShared, 1);
}

TEST_F(ObjectOptimizeTest, VerticesMergeWithinTheScaledTolerance)
{
  struct Case {
    DOUBLE dGap;
    FLOAT fEpsilon;
    INDEX ctVertices;
  } acases[] = {{5e-7, 1.0f, 6}, {2e-6, 1.0f, 8}, {5e-7, 4.0f, 6}, {2e-6, 4.0f, 6}};
  for (const Case &c : acases) {
    for (INDEX bFast : {1, 0}) {
      mth_fCSGEpsilon = c.fEpsilon;
      wld_bFastObjectOptimization = bFast;
      CObjectSector osc;
      AddSoupPolygon(osc, Rectangle(0, 0, 1, 1));
      AddSoupPolygon(osc, Rectangle(1 + c.dGap, 0, 2, 1));
      // only the merging steps: later ones cut the near-collinear sides against each other
      osc.RemapClonedVertices();
      osc.RemoveUnusedVertices();
      EXPECT_EQ(osc.osc_aovxVertices.Count(), c.ctVertices) << c.dGap << " at " << c.fEpsilon << ", fast " << bFast;
    }
  }
}

TEST_F(ObjectOptimizeTest, DegenerateElementsVanish)
{
  CObject3D ob;
  CObjectSector &osc = *ob.ob_aoscSectors.New(1);
  // a triangle with an extra edge from a point to itself
  AddSoupPolygon(osc, {{DOUBLE3D(0, 0, 0), DOUBLE3D(1, 0, 0)},
                       {DOUBLE3D(1, 0, 0), DOUBLE3D(1, 0, 0)},
                       {DOUBLE3D(1, 0, 0), DOUBLE3D(0, 1, 0)},
                       {DOUBLE3D(0, 1, 0), DOUBLE3D(0, 0, 0)}});
  // two edges there and back: no area left once the seam goes
  AddSoupPolygon(osc, {{DOUBLE3D(5, 0, 0), DOUBLE3D(6, 0, 0)}, {DOUBLE3D(6, 0, 0), DOUBLE3D(5, 0, 0)}});
  CObjectSector &oscEmpty = *ob.ob_aoscSectors.New(1);
  AddSoupPolygon(oscEmpty, {{DOUBLE3D(0, 0, 0), DOUBLE3D(1, 0, 0)}, {DOUBLE3D(1, 0, 0), DOUBLE3D(0, 0, 0)}});
  ob.Optimize();
  ASSERT_EQ(ob.ob_aoscSectors.Count(), 1);
  CObjectSector &oscLeft = ob.ob_aoscSectors[0];
  ASSERT_EQ(oscLeft.osc_aopoPolygons.Count(), 1);
  EXPECT_EQ(oscLeft.osc_aopoPolygons[0].opo_aopePolygonEdges.Count(), 3);
  EXPECT_EQ(oscLeft.osc_aoedEdges.Count(), 3);
  EXPECT_EQ(oscLeft.osc_aovxVertices.Count(), 3);
}

// Two vertices at one place that are still two objects (merging compares them only with their
// neighbours in the sorted order) make an edge without a direction: its line is the point
// itself, so the comparisons of the sorts never meet a NaN.
TEST_F(ObjectOptimizeTest, EdgeOfNoLengthHasAFiniteLine)
{
  CObjectSector osc;
  CObjectVertex *aovx = osc.osc_aovxVertices.New(2);
  aovx[0].ovx_vPosition = aovx[1].ovx_vPosition = DOUBLE3D(3, 4, 5);
  *osc.osc_aoedEdges.New(1) = CObjectEdge(&aovx[0], &aovx[1]);
  CStaticArray<CEdgeEx> aedx;
  CStaticArray<CEdgeEx *> apedx;
  INDEX ctEdges;
  osc.CreateEdgeLines(aedx, apedx, ctEdges);
  ASSERT_EQ(ctEdges, 1);
  EXPECT_EQ(aedx[0].edx_vDirection, DOUBLE3D(0, 0, 0));
  EXPECT_EQ(aedx[0].edx_vPoint, DOUBLE3D(3, 4, 5));
}

// Near-equal vertices along a line may sort in either order; a short edge whose walk cannot
// reach its high end keeps its whole length instead of losing it.
TEST_F(ObjectOptimizeTest, CollinearSplittingNeverLosesAnEdge)
{
  CObjectSector osc;
  CObjectVertex *aovx = osc.osc_aovxVertices.New(3);
  aovx[0].ovx_vPosition = DOUBLE3D(0, 0, 0);
  aovx[1].ovx_vPosition = DOUBLE3D(1, 0, 0);
  aovx[2].ovx_vPosition = DOUBLE3D(1 + 5e-7, 0, 0);  // equal to vertex 1 along x, but its own vertex
  CObjectEdge *aoed = osc.osc_aoedEdges.New(2);
  // the short edge first: its vertices are collected, and sorted, ahead of the long one's
  aoed[0] = CObjectEdge(&aovx[2], &aovx[1]);
  aoed[1] = CObjectEdge(&aovx[0], &aovx[1]);
  CObjectPolygon &opo = *osc.osc_aopoPolygons.New(1);
  opo.opo_aopePolygonEdges.New(2);
  opo.opo_aopePolygonEdges[0] = CObjectPolygonEdge(&aoed[0]);
  opo.opo_aopePolygonEdges[1] = CObjectPolygonEdge(&aoed[1]);
  // what leaves and enters each vertex: the pieces of every edge still run from its start to its end
  auto Flow = [&]() {
    std::map<CObjectVertex *, INDEX> mapFlow;
    for (INDEX i = 0; i < opo.opo_aopePolygonEdges.Count(); i++) {
      mapFlow[opo.opo_aopePolygonEdges[i].Start()]++;
      mapFlow[opo.opo_aopePolygonEdges[i].End()]--;
    }
    return mapFlow;
  };
  const std::map<CObjectVertex *, INDEX> mapBefore = Flow();
  osc.SplitCollinearEdges();
  EXPECT_EQ(Flow(), mapBefore);
}
