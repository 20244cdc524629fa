// Sector triangle editing on a box room: polygons triangulated, a triangle subdivided at its
// centroid or at a given point, and the diagonal of two triangles flipped.

#include "RoomTestSupport.h"

#include <algorithm>
#include <set>

namespace {

using roomtest::AddBox;
using roomtest::AttachBrush;
using roomtest::NewEntity;

using roomtest::iFloor;

// Fixture that gives each test its own world. The rooms belong to brushes of entities in that
// world, so the sector references the tests hold are good only as long as the world is. Derived
// fixtures call this SetUp before they build any geometry.
class TriangleEditingTest : public ::testing::Test {
protected:
  void SetUp() override { enttest::StartEntityParts(); }
  CWorld m_wo;

  // A room 0..2 × 0..1 × 0..2 in a brush of its own.
  CBrushSector &Room(const FLOAT3D &vOffset = FLOAT3D(0, 0, 0))
  {
    // A separate entity and brush for each call, so two rooms share a world but no mip: edits made
    // through the world can reach both, edits made through a sector only one. The entity stands
    // unrotated at the origin even with an offset, which makes relative and absolute coordinates
    // the same.
    return AddBox(AttachBrush(NewEntity(m_wo)), vOffset, vOffset + FLOAT3D(2, 1, 2));
  }
};

INDEX IndexOfVertex(CBrushSector &bsc, CBrushVertex *pbvx)
{
  return bsc.bsc_abvxVertices.Index(pbvx);
}

// The vertex pair of an edge, as indices in its sector, smaller first.
std::pair<INDEX, INDEX> EdgeEnds(CBrushSector &bsc, CBrushEdge *pbed)
{
  // Ordering the two indices makes the pair independent of the edge's direction, so 5→2 and 2→5
  // both give (2, 5).
  const INDEX i0 = IndexOfVertex(bsc, pbed->bed_pbvxVertex0), i1 = IndexOfVertex(bsc, pbed->bed_pbvxVertex1);
  return std::make_pair(std::min(i0, i1), std::max(i0, i1));
}

// Every polygon's boundary closes (each vertex left as often as reached: the edges are a set,
// not a ring), over edges and vertices of the sector, and the render edges match the edges.
void ExpectConsistent(CBrushSector &bsc)
{
  // Run after edits that rebuild a sector's arrays, to find pointers or indices that still refer
  // to the arrays as they were before.
  for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i];
    EXPECT_EQ(bpo.bpo_pbscSector, &bsc);
    // Multisets, because a boundary may pass a vertex more than once. Sides 0→1, 1→2, 2→0 give
    // starts {0,1,2} and ends {1,2,0}, which are equal. With the first side wrongly reversed the
    // starts are {1,1,2} and the ends {0,0,2}, and the comparison fails.
    std::multiset<CBrushVertex *> setStarts, setEnds;
    for (INDEX j = 0; j < bpo.bpo_abpePolygonEdges.Count(); j++) {
      CBrushVertex *pbvxStart, *pbvxEnd;
      bpo.bpo_abpePolygonEdges[j].GetVertices(pbvxStart, pbvxEnd);
      setStarts.insert(pbvxStart);
      setEnds.insert(pbvxEnd);
      // The cast turns a negative index into a huge value, so one comparison checks both ends of
      // the range.
      EXPECT_LT((size_t)bsc.bsc_abedEdges.Index(bpo.bpo_abpePolygonEdges[j].bpe_pbedEdge), (size_t)bsc.bsc_abedEdges.Count());
      EXPECT_EQ(pbvxStart->bvx_pbscSector, &bsc);
    }
    EXPECT_EQ(setStarts, setEnds) << "polygon " << i;
    for (INDEX j = 0; j < bpo.bpo_apbvxTriangleVertices.Count(); j++) {
      EXPECT_EQ(bpo.bpo_apbvxTriangleVertices[j]->bvx_pbscSector, &bsc);
    }
  }
  for (INDEX i = 0; i < bsc.bsc_abedEdges.Count(); i++) {
    CBrushEdge &bed = bsc.bsc_abedEdges[i];
    // Edges and render edges are parallel arrays paired by index. This check is an ASSERT because
    // the next two lines read through the pointer; it leaves only this function, and the calling
    // test goes on.
    ASSERT_EQ(bed.bed_predRender, &bsc.bsc_aredRenderEdges[i]);
    EXPECT_EQ(bed.bed_predRender->red_iVx0, IndexOfVertex(bsc, bed.bed_pbvxVertex0));
    EXPECT_EQ(bed.bed_predRender->red_iVx1, IndexOfVertex(bsc, bed.bed_pbvxVertex1));
  }
}

// The floor gives way to two triangles, so 6 − 1 + 2 = 7 polygons. Each triangle brings three
// edges, which makes 12 + 6 = 18: the floor's old edges stay in the array, since the walls are
// bounded by them too.
TEST_F(TriangleEditingTest, AMarkedQuadBecomesTwoTrianglesWithEdgesOfTheirOwn)
{
  CBrushSector &bsc = Room();
  CBrushPolygon &bpoFloor = bsc.bsc_abpoPolygons[iFloor];
  // Values unlike the defaults in the colour, the properties and one texture layer, so that a part
  // not copied to the new triangles shows up.
  bpoFloor.bpo_colColor = 0x11223344;
  bpoFloor.bpo_bppProperties.bpp_ubSurfaceType = 7;
  bpoFloor.bpo_abptTextures[1].bpt_ubBlend = 5;
  bpoFloor.bpo_ulFlags |= BPOF_MARKED_FOR_USE | BPOF_STAIRS;
  // A wall that is selected but not marked: it must not be split and must lose the selection, yet
  // keep its other flag and its colour.
  bsc.bsc_abpoPolygons[0].bpo_ulFlags |= BPOF_SELECTED | BPOF_FULLBRIGHT;
  bsc.bsc_abpoPolygons[0].bpo_colColor = 0x55667788;
  // The old edges are kept as vertex indices rather than pointers, because the edit remakes the
  // edge array while the vertices keep their places.
  std::vector<std::vector<std::pair<INDEX, INDEX>>> aaOldEdges;
  for (INDEX i = 0; i < 6; i++) {
    std::vector<std::pair<INDEX, INDEX>> a;
    for (INDEX j = 0; j < 4; j++) {
      a.push_back(EdgeEnds(bsc, bsc.bsc_abpoPolygons[i].bpo_abpePolygonEdges[j].bpe_pbedEdge));
    }
    aaOldEdges.push_back(a);
  }

  bsc.TriangularizeMarkedPolygons();

  ASSERT_EQ(bsc.bsc_abpoPolygons.Count(), 7);
  EXPECT_EQ(bsc.bsc_abedEdges.Count(), 12 + 6);
  EXPECT_EQ(bsc.bsc_abplPlanes.Count(), 7);
  ExpectConsistent(bsc);
  // the floor's two triangles stand in its place, each over three new edges
  for (INDEX i : {iFloor, iFloor + 1}) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i];
    EXPECT_EQ(bpo.bpo_abpePolygonEdges.Count(), 3);
    EXPECT_EQ(bpo.bpo_aiTriangleElements.Count(), 3);
    for (INDEX j = 0; j < 3; j++) {
      // New edges are appended in triangle order: polygon 2 has edges from 12 on and polygon 3
      // from 15 on. They run in their triangle's own direction, hence no reversed ones.
      EXPECT_GE(bsc.bsc_abedEdges.Index(bpo.bpo_abpePolygonEdges[j].bpe_pbedEdge), 12 + (i - iFloor) * 3);
      EXPECT_FALSE(bpo.bpo_abpePolygonEdges[j].bpe_bReverse);
    }
    EXPECT_EQ(bpo.bpo_colColor, 0x11223344u);
    EXPECT_EQ(bpo.bpo_bppProperties.bpp_ubSurfaceType, 7);
    EXPECT_EQ(bpo.bpo_abptTextures[1].bpt_ubBlend, 5);
    // Compared as a whole, not masked: the stairs flag has to be there and the mark has to be
    // gone.
    EXPECT_EQ(bpo.bpo_ulFlags, BPOF_STAIRS);
    EXPECT_NEAR(bpo.bpo_pbplPlane->bpl_pldRelative.Normal()(2), 1.0, 1e-9);
  }
  // The halves lie in one plane geometrically but have a plane object each, so a later change to
  // one does not tilt the other.
  EXPECT_NE(bsc.bsc_abpoPolygons[iFloor].bpo_pbplPlane, bsc.bsc_abpoPolygons[iFloor + 1].bpo_pbplPlane);
  // the others keep their edges, triangles and looks, without the selection or the mark
  for (INDEX iOld = 0; iOld < 6; iOld++) {
    if (iOld == iFloor) {
      continue;
    }
    // The floor now takes two places, so polygons 0 and 1 stay where they were and 3, 4 and 5 move
    // to 4, 5 and 6.
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iOld < iFloor ? iOld : iOld + 1];
    for (INDEX j = 0; j < 4; j++) {
      EXPECT_EQ(EdgeEnds(bsc, bpo.bpo_abpePolygonEdges[j].bpe_pbedEdge), aaOldEdges[iOld][j]) << iOld;
    }
    // Six elements are the two triangles that render the quad; the polygon itself still has four
    // edges.
    EXPECT_EQ(bpo.bpo_aiTriangleElements.Count(), 6);
    EXPECT_EQ(bpo.bpo_ulFlags & (BPOF_SELECTED | BPOF_MARKED_FOR_USE), 0u);
  }
  EXPECT_EQ(bsc.bsc_abpoPolygons[0].bpo_ulFlags, BPOF_FULLBRIGHT);
  EXPECT_EQ(bsc.bsc_abpoPolygons[0].bpo_colColor, 0x55667788u);
}

TEST_F(TriangleEditingTest, NothingMarkedOrOnlyTrianglesMarkedChangesNothing)
{
  CBrushSector &bsc = Room();
  // The address of the first edge shows whether the edge array was rebuilt. Counts alone would
  // miss a rebuild that ends with the same number of edges.
  CBrushEdge *pbedFirst = &bsc.bsc_abedEdges[0];
  bsc.TriangularizeMarkedPolygons();
  EXPECT_EQ(&bsc.bsc_abedEdges[0], pbedFirst);

  // every polygon a triangle: a vertex among them triangulates nothing more
  CDynamicContainer<CBrushPolygon> cbpo;
  for (INDEX i = 0; i < 6; i++) {
    cbpo.Add(&bsc.bsc_abpoPolygons[i]);
  }
  m_wo.TriangularizePolygons(cbpo);
  ASSERT_EQ(bsc.bsc_abpoPolygons.Count(), 12);
  // Six quads of two triangles with three edges each add 36 edges to the box's 12.
  EXPECT_EQ(bsc.bsc_abedEdges.Count(), 12 + 36);
  ExpectConsistent(bsc);
  // Taken again, because the triangulation above replaced the edge array.
  pbedFirst = &bsc.bsc_abedEdges[0];
  CSelection<CBrushVertex, BVXF_SELECTED> selbvx;
  selbvx.Select(bsc.bsc_abvxVertices[0]);
  m_wo.TriangularizeForVertices(selbvx);
  EXPECT_EQ(bsc.bsc_abpoPolygons.Count(), 12);
  EXPECT_EQ(&bsc.bsc_abedEdges[0], pbedFirst);
}

// A marked polygon of no triangle gives none: it goes, though it is the only one marked.
TEST_F(TriangleEditingTest, AMarkedPolygonWithoutATriangleGoes)
{
  CBrushSector &bsc = Room();
  CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iFloor];
  // Emptying the element list leaves the polygon its four edges but nothing to make triangles
  // from.
  bpo.bpo_aiTriangleElements.Clear();
  bpo.bpo_ulFlags |= BPOF_MARKED_FOR_USE;
  const INDEX ctEdges = bsc.bsc_abedEdges.Count();
  bsc.TriangularizeMarkedPolygons();
  EXPECT_EQ(bsc.bsc_abpoPolygons.Count(), 5);
  // No triangle means no new edge, and the floor's four edges still bound the walls around it.
  EXPECT_EQ(bsc.bsc_abedEdges.Count(), ctEdges);
  ExpectConsistent(bsc);
}

TEST_F(TriangleEditingTest, TriangulatingForAVertexTakesThePolygonsAroundIt)
{
  CBrushSector &bsc = Room();
  CBrushSector &bscOther = Room(FLOAT3D(10, 0, 0));
  CSelection<CBrushVertex, BVXF_SELECTED> selbvx;
  // Three faces meet at each corner and two of them hold both corners, so 3 + 3 − 2 = 4 quads are
  // split and the count goes from 6 to 10. A face touched by both vertices must be split only
  // once.
  selbvx.Select(bsc.bsc_abvxVertices[0]);
  selbvx.Select(bsc.bsc_abvxVertices[1]);
  m_wo.TriangularizeForVertices(selbvx);
  // two corners of one box edge: the four faces that touch either, and nothing in the other room
  EXPECT_EQ(bsc.bsc_abpoPolygons.Count(), 10);
  EXPECT_EQ(bscOther.bsc_abpoPolygons.Count(), 6);
  ExpectConsistent(bsc);
}

// Only the container's polygons are triangulated, in every sector they come from.
TEST_F(TriangleEditingTest, TriangulatingPolygonsTakesExactlyTheContainers)
{
  CBrushSector &bsc0 = Room(), &bsc1 = Room(FLOAT3D(10, 0, 0));
  bsc0.bsc_abpoPolygons[0].bpo_ulFlags |= BPOF_MARKED_FOR_USE;    // a stale mark: cleared first
  CDynamicContainer<CBrushPolygon> cbpo;
  cbpo.Add(&bsc0.bsc_abpoPolygons[iFloor]);
  cbpo.Add(&bsc1.bsc_abpoPolygons[1]);
  cbpo.Add(&bsc1.bsc_abpoPolygons[4]);
  m_wo.TriangularizePolygons(cbpo);
  // One quad split here gives 6 + 1 = 7, and two in the other room give 6 + 2 = 8. Had the old
  // mark on polygon 0 counted, this room would have 8 as well.
  EXPECT_EQ(bsc0.bsc_abpoPolygons.Count(), 7);
  EXPECT_EQ(bsc1.bsc_abpoPolygons.Count(), 8);
  for (CBrushSector *pbsc : {&bsc0, &bsc1}) {
    for (INDEX i = 0; i < pbsc->bsc_abpoPolygons.Count(); i++) {
      EXPECT_EQ(pbsc->bsc_abpoPolygons[i].bpo_ulFlags & BPOF_MARKED_FOR_USE, 0u);
    }
  }
}

// Starts from a room whose floor is already two triangles, at places 2 and 3, while the walls and
// ceiling are still quads. That gives the tests both a polygon that can be subdivided and ones
// that must be refused.
class TriangleSubdivisionTest : public TriangleEditingTest {
protected:
  CBrushSector *m_pbsc;
  void SetUp() override
  {
    TriangleEditingTest::SetUp();
    m_pbsc = &Room(FLOAT3D(0.5f, 0, 0));
    // Replaces the sector's polygons, so references to them are taken only after this step.
    m_pbsc->TriangularizePolygon(&m_pbsc->bsc_abpoPolygons[iFloor]);
  }
};

TEST_F(TriangleSubdivisionTest, ATriangleSplitsIntoThreeAroundItsCentroid)
{
  CBrushSector &bsc = *m_pbsc;
  CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iFloor];
  bpo.bpo_colColor = 0x10203040;
  bpo.bpo_bppProperties.bpp_ubMirrorType = 3;
  bpo.bpo_abptTextures[0].bpt_colColor = 0x99AABBCC;
  // Summed before the edit, while the polygon still exists. The elements are indices into the
  // polygon's own vertex list, not into the sector's. The floor spans x from 0.5 to 2.5, so the x
  // sum is 3.5 or 5.5, depending on which half this is.
  FLOAT3D vSum(0, 0, 0);
  for (INDEX i = 0; i < 3; i++) {
    vSum += bpo.bpo_apbvxTriangleVertices[bpo.bpo_aiTriangleElements[i]]->bvx_vAbsolute;
  }
  const INDEX ctVertices = bsc.bsc_abvxVertices.Count(), ctEdges = bsc.bsc_abedEdges.Count();
  const INDEX ctPolygons = bsc.bsc_abpoPolygons.Count();
  CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
  selbpo.Select(bpo);

  bsc.SubdivideTriangles(selbpo);

  // The selection holds pointers to polygons that the edit has replaced, so it must come back
  // empty.
  EXPECT_EQ(selbpo.Count(), 0);
  ASSERT_EQ(bsc.bsc_abvxVertices.Count(), ctVertices + 1);
  // The three new triangles have nine sides: the three old ones, and two for each triangle that
  // run to the new vertex. Those two are not shared with the neighbouring triangle, hence six
  // edges and not three.
  EXPECT_EQ(bsc.bsc_abedEdges.Count(), ctEdges + 6);
  ASSERT_EQ(bsc.bsc_abpoPolygons.Count(), ctPolygons + 2);
  ExpectConsistent(bsc);
  // The new vertex goes behind the existing ones, so the count from before the edit is its index.
  CBrushVertex &bvxM = bsc.bsc_abvxVertices[ctVertices];
  const DOUBLE3D vdCentroid = DOUBLE3D(vSum) * 0.3333333333333333;
  for (INDEX i = 1; i <= 3; i++) {
    EXPECT_DOUBLE_EQ(bvxM.bvx_vdRelative(i), vdCentroid(i));
  }
  EXPECT_EQ(bvxM.bvx_pvRender, &bsc.bsc_avRenderVertices[ctVertices]);
  // The three parts stand where the triangle was, at places 2 to 4, which pushes the floor's other
  // half from 3 to 5. Each has the new vertex as its third.
  for (INDEX i = iFloor; i < iFloor + 3; i++) {
    CBrushPolygon &bpoNew = bsc.bsc_abpoPolygons[i];
    EXPECT_EQ(bpoNew.bpo_apbvxTriangleVertices[2], &bvxM) << i;
    EXPECT_EQ(bpoNew.bpo_colColor, 0x10203040u);
    EXPECT_EQ(bpoNew.bpo_bppProperties.bpp_ubMirrorType, 3);
    EXPECT_EQ(bpoNew.bpo_abptTextures[0].bpt_colColor, 0x99AABBCCu);
    EXPECT_EQ(bpoNew.bpo_ulFlags & BPOF_SELECTED, 0u);
    EXPECT_NEAR(bpoNew.bpo_pbplPlane->bpl_pldRelative.Normal()(2), 1.0, 1e-9);
  }
}

TEST_F(TriangleSubdivisionTest, OnlyOneSelectedTriangleTakesAVertexAtThePoint)
{
  CBrushSector &bsc = *m_pbsc;
  const INDEX ctVertices = bsc.bsc_abvxVertices.Count();
  CBrushEdge *pbedFirst = &bsc.bsc_abedEdges[0];
  {
    // two triangles, or a polygon that is no single triangle: nothing changes
    CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
    selbpo.Select(bsc.bsc_abpoPolygons[iFloor]);
    selbpo.Select(bsc.bsc_abpoPolygons[iFloor + 1]);
    bsc.InsertVertexIntoTriangle(selbpo, FLOAT3D(1, 0, 1));
    // A refused call leaves the selection as it was, unlike a successful subdivision, which
    // empties it.
    EXPECT_EQ(selbpo.Count(), 2);
    selbpo.Clear();
    // A wall is still a quad with two triangles' worth of elements, so both the insertion and the
    // subdivision must refuse it.
    selbpo.Select(bsc.bsc_abpoPolygons[0]);
    bsc.InsertVertexIntoTriangle(selbpo, FLOAT3D(1, 0, 1));
    bsc.SubdivideTriangles(selbpo);
    EXPECT_EQ(bsc.bsc_abvxVertices.Count(), ctVertices);
    EXPECT_EQ(&bsc.bsc_abedEdges[0], pbedFirst);
  }
  {
    // a triangle of another sector adds nothing to this one: no vertex, no empty polygons
    CBrushSector &bscOther = Room(FLOAT3D(10, 0, 0));
    bscOther.TriangularizePolygon(&bscOther.bsc_abpoPolygons[iFloor]);
    const INDEX ctEdges = bsc.bsc_abedEdges.Count(), ctPolygons = bsc.bsc_abpoPolygons.Count();
    const INDEX ctOtherPolygons = bscOther.bsc_abpoPolygons.Count();
    CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
    selbpo.Select(bscOther.bsc_abpoPolygons[iFloor]);
    // The selected polygon is a proper triangle, so only its sector can rule it out. Unchanged
    // counts here show that no room was made for parts that never come.
    bsc.SubdivideTriangles(selbpo);
    EXPECT_EQ(bsc.bsc_abvxVertices.Count(), ctVertices);
    EXPECT_EQ(bsc.bsc_abedEdges.Count(), ctEdges);
    EXPECT_EQ(bsc.bsc_abpoPolygons.Count(), ctPolygons);
    EXPECT_EQ(bscOther.bsc_abpoPolygons.Count(), ctOtherPolygons);
    ExpectConsistent(bsc);
    pbedFirst = &bsc.bsc_abedEdges[0];
  }
  CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
  selbpo.Select(bsc.bsc_abpoPolygons[iFloor]);
  bsc.InsertVertexIntoTriangle(selbpo, FLOAT3D(1.25f, 0, 0.5f));
  ASSERT_EQ(bsc.bsc_abvxVertices.Count(), ctVertices + 1);
  const CBrushVertex &bvx = bsc.bsc_abvxVertices[ctVertices];
  // The vertex has to be at the given point, not at the centroid. Exact comparison works because
  // 1.25 and 0.5 have exact binary forms and the entity is unrotated at the origin.
  EXPECT_EQ(bvx.bvx_vAbsolute, FLOAT3D(1.25f, 0, 0.5f));
  EXPECT_EQ(bvx.bvx_vdRelative, DOUBLE3D(1.25, 0, 0.5));
}

// A triangle of another sector adds no vertex here, so none of this sector's vertices moves to
// the point, nor is one written before the first of a sector without vertices.
TEST_F(TriangleSubdivisionTest, ATriangleOfAnotherSectorMovesNoVertex)
{
  CBrushSector &bsc = *m_pbsc;
  CBrushSector &bscOther = Room(FLOAT3D(10, 0, 0));
  bscOther.TriangularizePolygon(&bscOther.bsc_abpoPolygons[iFloor]);
  // Copies of the positions, not references, so a vertex that moved can be told from where it was.
  std::vector<DOUBLE3D> avdBefore;
  for (INDEX i = 0; i < bsc.bsc_abvxVertices.Count(); i++) {
    avdBefore.push_back(bsc.bsc_abvxVertices[i].bvx_vdRelative);
  }
  CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
  selbpo.Select(bscOther.bsc_abpoPolygons[iFloor]);
  // The point is far outside the room, so a vertex wrongly moved there cannot pass for one that
  // stayed.
  bsc.InsertVertexIntoTriangle(selbpo, FLOAT3D(50, 50, 50));
  ASSERT_EQ(bsc.bsc_abvxVertices.Count(), (INDEX)avdBefore.size());
  for (INDEX i = 0; i < bsc.bsc_abvxVertices.Count(); i++) {
    EXPECT_EQ(bsc.bsc_abvxVertices[i].bvx_vdRelative, avdBefore[i]) << i;
  }

  CBrushMip *pbm = bsc.bsc_pbmBrushMip;
  // A sector with no vertices is the extreme case: taking the last vertex as count − 1 would give
  // index −1. Its mip is set by hand, as AddBox does for a box.
  CBrushSector &bscEmpty = *pbm->bm_abscSectors.New(1);
  bscEmpty.bsc_pbmBrushMip = pbm;
  selbpo.Select(bscOther.bsc_abpoPolygons[iFloor]);
  bscEmpty.InsertVertexIntoTriangle(selbpo, FLOAT3D(50, 50, 50));
  EXPECT_EQ(bscEmpty.bsc_abvxVertices.Count(), 0);
}

// A flat sector in the floor plane y = 0, facing up, from polygons given as vertex loops over
// the points; polygons that follow one another over a pair of points share that edge.
class TriangleFanTest : public TriangleEditingTest {
protected:
  CBrushSector *m_pbsc;
  // Builds the sector by hand, from vertices to edges to polygons. Each array gets its full size
  // before pointers into it are taken, because growing it later could move the elements. Every
  // call makes a brush of its own and points m_pbsc at the new sector; the earlier sector stays in
  // the world.
  void Build(const std::vector<FLOAT3D> &av, const std::vector<std::vector<INDEX>> &aaiPolygons)
  {
    CBrush3D *pbr = AttachBrush(NewEntity(m_wo));
    CBrushMip *pbm = pbr->GetFirstMip();
    CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
    m_pbsc = &bsc;
    bsc.bsc_pbmBrushMip = pbm;
    bsc.bsc_abvxVertices.New((INDEX)av.size());
    bsc.bsc_avRenderVertices.New((INDEX)av.size());
    for (INDEX i = 0; i < (INDEX)av.size(); i++) {
      bsc.bsc_abvxVertices[i].bvx_pbscSector = &bsc;
      bsc.bsc_abvxVertices[i].bvx_vdRelative = DOUBLE3D(av[i]);
    }
    std::vector<std::pair<INDEX, INDEX>> aEdges;
    std::vector<std::vector<std::pair<INDEX, BOOL>>> aaPolygonEdges;
    for (const auto &ai : aaiPolygons) {
      std::vector<std::pair<INDEX, BOOL>> a;
      for (size_t k = 0; k < ai.size(); k++) {
        const INDEX i0 = ai[k], i1 = ai[(k + 1) % ai.size()];
        // A side is shared only if an earlier polygon ran it the other way. In SetUp's data
        // {0,1,2} makes edges 0→1, 1→2 and 2→0; the side 0→2 of {0,2,3} then finds 2→0 and uses it
        // reversed. Two polygons running a side the same way would get separate edges, so loops
        // must be wound alike.
        auto it = std::find(aEdges.begin(), aEdges.end(), std::make_pair(i1, i0));
        if (it != aEdges.end()) {
          a.push_back(std::make_pair((INDEX)(it - aEdges.begin()), TRUE));
        } else {
          aEdges.push_back(std::make_pair(i0, i1));
          a.push_back(std::make_pair((INDEX)aEdges.size() - 1, FALSE));
        }
      }
      aaPolygonEdges.push_back(a);
    }
    bsc.bsc_abedEdges.New((INDEX)aEdges.size());
    for (size_t i = 0; i < aEdges.size(); i++) {
      bsc.bsc_abedEdges[i] = CBrushEdge(&bsc.bsc_abvxVertices[aEdges[i].first], &bsc.bsc_abvxVertices[aEdges[i].second]);
    }
    // Needs the edges' vertex pointers, so it comes after the edges are filled in.
    RebuildRenderEdgesForTest(bsc);
    bsc.bsc_abpoPolygons.New((INDEX)aaiPolygons.size());
    for (size_t i = 0; i < aaPolygonEdges.size(); i++) {
      CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i];
      bpo.bpo_pbscSector = &bsc;
      bpo.bpo_abpePolygonEdges.New((INDEX)aaPolygonEdges[i].size());
      for (size_t k = 0; k < aaPolygonEdges[i].size(); k++) {
        bpo.bpo_abpePolygonEdges[k].bpe_pbedEdge = &bsc.bsc_abedEdges[aaPolygonEdges[i][k].first];
        bpo.bpo_abpePolygonEdges[k].bpe_bReverse = aaPolygonEdges[i][k].second;
      }
    }
    // Planes come from the polygons' vertices and the sector update works with the planes, so both
    // wait until the polygons have their edges, in the order AddBox uses.
    bsc.MakePlanesFromVertices();
    bsc.UpdateSector();
  }
  // Pairs render edge i with edge i and stores the vertex indices, the layout that
  // ExpectConsistent checks.
  static void RebuildRenderEdgesForTest(CBrushSector &bsc)
  {
    bsc.bsc_aredRenderEdges.New(bsc.bsc_abedEdges.Count());
    for (INDEX i = 0; i < bsc.bsc_abedEdges.Count(); i++) {
      CBrushEdge &bed = bsc.bsc_abedEdges[i];
      bed.bed_predRender = &bsc.bsc_aredRenderEdges[i];
      bed.bed_predRender->red_iVx0 = bsc.bsc_abvxVertices.Index(bed.bed_pbvxVertex0);
      bed.bed_predRender->red_iVx1 = bsc.bsc_abvxVertices.Index(bed.bed_pbvxVertex1);
    }
  }
  // A square of two triangles over the diagonal 0–2 (polygons 0 and 1), a triangle meeting
  // the square only in point 2 (polygon 2) and a quad beside the square (polygon 3).
  void SetUp() override
  {
    TriangleEditingTest::SetUp();
    // The loops are wound so that their normals point to +y. The quad shares side 2–3 with polygon
    // 1, so a refusal of that pair is due to its shape and not to a missing common edge. The four
    // polygons use 11 edges, as two of their 13 sides are shared.
    Build({FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 1), FLOAT3D(1, 0, 1), FLOAT3D(1, 0, 0), FLOAT3D(2, 0, 2), FLOAT3D(1, 0, 2),
           FLOAT3D(2, 0, 0), FLOAT3D(2, 0, 1)},
          {{0, 1, 2}, {0, 2, 3}, {2, 5, 4}, {3, 2, 7, 6}});
  }
};

TEST_F(TriangleFanTest, ReTriplingNeedsTwoTrianglesOfOneSectorSharingAnEdge)
{
  CBrushSector &bsc = *m_pbsc;
  CBrushSector &bscOther = Room(FLOAT3D(10, 0, 0));
  bscOther.TriangularizePolygon(&bscOther.bsc_abpoPolygons[iFloor]);
  CBrushPolygon *apbpo = &bsc.bsc_abpoPolygons[0];
  ASSERT_EQ(bsc.bsc_abpoPolygons[0].bpo_pbplPlane->bpl_pldRelative.Normal(), DOUBLE3D(0, 1, 0));
  const struct {
    const char *strName;
    CBrushPolygon *pbpo0, *pbpo1;
    BOOL bAvailable;
  } acases[] = {
    {"the square's two triangles", &apbpo[0], &apbpo[1], TRUE},
    {"one triangle alone", &apbpo[0], NULL, FALSE},
    {"triangles sharing only a vertex", &apbpo[0], &apbpo[2], FALSE},
    {"triangles of two sectors", &apbpo[1], &bscOther.bsc_abpoPolygons[iFloor], FALSE},
    {"a triangle and a quad", &apbpo[1], &apbpo[3], FALSE},
  };
  for (const auto &c : acases) {
    CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
    selbpo.Select(*c.pbpo0);
    if (c.pbpo1 != NULL) {
      selbpo.Select(*c.pbpo1);
    }
    // The pair that can be flipped is only asked about, never flipped here: the table holds
    // polygon pointers that later cases still use.
    EXPECT_EQ(bsc.IsReTripleAvailable(selbpo), c.bAvailable) << c.strName;
    // and flipping what is not available changes nothing
    if (!c.bAvailable) {
      CBrushEdge *pbedFirst = &bsc.bsc_abedEdges[0];
      bsc.ReTriple(selbpo);
      EXPECT_EQ(&bsc.bsc_abedEdges[0], pbedFirst) << c.strName;
    }
  }
  // two triangles of another sector are that sector's to flip, not this one's
  Build({FLOAT3D(10, 0, 0), FLOAT3D(10, 0, 1), FLOAT3D(11, 0, 1), FLOAT3D(11, 0, 0)}, {{0, 1, 2}, {0, 2, 3}});
  // Build has moved m_pbsc to the new square, while bsc still refers to the first sector.
  CBrushSector &bscSquare = *m_pbsc;
  CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
  selbpo.Select(bscSquare.bsc_abpoPolygons[0]);
  selbpo.Select(bscSquare.bsc_abpoPolygons[1]);
  // Makes sure the pair could be flipped in its own sector, so that the refusal below comes only
  // from asking the wrong one.
  ASSERT_TRUE(bscSquare.IsReTripleAvailable(selbpo));
  CBrushEdge *pbedFirst = &bsc.bsc_abedEdges[0], *pbedSquareFirst = &bscSquare.bsc_abedEdges[0];
  bsc.ReTriple(selbpo);
  EXPECT_EQ(&bsc.bsc_abedEdges[0], pbedFirst);
  EXPECT_EQ(&bscSquare.bsc_abedEdges[0], pbedSquareFirst);
  EXPECT_EQ(selbpo.Count(), 2);
}

// The vertex pair of the edge two triangles share, by index.
std::pair<INDEX, INDEX> Diagonal(CBrushSector &bsc, CBrushPolygon &bpo0, CBrushPolygon &bpo1)
{
  CBrushEdge *pbed;
  GetSharedEdge(&bpo0, &bpo1, pbed);
  EXPECT_NE(pbed, nullptr);
  // With no shared edge the pair is −1, −1, which equals no real diagonal, so the caller's
  // comparison fails without reading through a null pointer.
  return pbed != NULL ? EdgeEnds(bsc, pbed) : std::make_pair(-1, -1);
}

TEST_F(TriangleFanTest, ReTriplingFlipsTheDiagonalAndTwiceRestoresIt)
{
  CBrushSector &bsc = *m_pbsc;
  const INDEX ctPolygons = bsc.bsc_abpoPolygons.Count(), ctEdges = bsc.bsc_abedEdges.Count();
  // Different colours tell the two triangles apart, so a flip that swapped their looks would be
  // noticed.
  bsc.bsc_abpoPolygons[0].bpo_colColor = 0xAA;
  bsc.bsc_abpoPolygons[1].bpo_colColor = 0xBB;
  // The square's corners run 0, 1, 2, 3, so its two diagonals are 0–2 and 1–3.
  const std::pair<INDEX, INDEX> pairFirst(0, 2), pairSecond(1, 3);
  ASSERT_EQ(Diagonal(bsc, bsc.bsc_abpoPolygons[0], bsc.bsc_abpoPolygons[1]), pairFirst);
  for (INDEX iFlip = 0; iFlip < 2; iFlip++) {
    // the flipped pair takes the last two places
    CBrushPolygon &bpo0 = bsc.bsc_abpoPolygons[iFlip == 0 ? 0 : ctPolygons - 2];
    // With four polygons the first flip takes places 0 and 1 and leaves its results at 2 and 3,
    // where the second flip picks them up.
    CBrushPolygon &bpo1 = bsc.bsc_abpoPolygons[iFlip == 0 ? 1 : ctPolygons - 1];
    CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
    selbpo.Select(bpo0);
    selbpo.Select(bpo1);
    bsc.ReTriple(selbpo);
    EXPECT_EQ(selbpo.Count(), 0);
    ASSERT_EQ(bsc.bsc_abpoPolygons.Count(), ctPolygons);
    // Each flip appends one diagonal and the count never drops, so 11 edges become 12 and then 13.
    // The second flip makes a new 0–2 edge instead of finding the first one again.
    EXPECT_EQ(bsc.bsc_abedEdges.Count(), ctEdges + 1 + iFlip);
    ExpectConsistent(bsc);
    CBrushPolygon &bpoNew0 = bsc.bsc_abpoPolygons[ctPolygons - 2], &bpoNew1 = bsc.bsc_abpoPolygons[ctPolygons - 1];
    EXPECT_EQ(Diagonal(bsc, bpoNew0, bpoNew1), iFlip == 0 ? pairSecond : pairFirst);
    // the new diagonal is the last edge; each triangle keeps its looks and faces up as before
    EXPECT_EQ(EdgeEnds(bsc, &bsc.bsc_abedEdges[bsc.bsc_abedEdges.Count() - 1]), iFlip == 0 ? pairSecond : pairFirst);
    EXPECT_EQ(bpoNew0.bpo_colColor, 0xAAu);
    EXPECT_EQ(bpoNew1.bpo_colColor, 0xBBu);
    for (CBrushPolygon *pbpo : {&bpoNew0, &bpoNew1}) {
      EXPECT_NEAR(pbpo->bpo_pbplPlane->bpl_pldRelative.Normal()(2), 1.0, 1e-9);
      // Half of the unit square each. Together with the upward normal this rules out a flip that
      // gives a degenerate triangle or one wound the wrong way.
      EXPECT_NEAR(pbpo->CalculateArea(), 0.5, 1e-9);
    }
  }
}

}  // namespace
