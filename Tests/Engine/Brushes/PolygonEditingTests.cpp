// Polygon editing services: edge contact, selections of alike polygons, distances to edges
// and copies between polygons.

#include "RoomTestSupport.h"

#include <Engine/Graphics/GfxLibrary.h>

namespace {

using roomtest::AddBox;
using roomtest::AttachBrush;
using roomtest::NewEntity;

// Checks the polygon services on unit boxes set side by side along x, whose faces are picked by
// index, with iFloor for the floor and 3 for the ceiling. Contact between edges decides contact
// between polygons, and the similar selections spread over that contact, so the edge tests come
// first. wed_bIgnoreTJunctions is a global that changes what counts as contact, which is why
// TearDown puts it back to 0 after each test. The last tests copy polygons and tell what is handed
// over, shared, kept or dropped.
class PolygonEditingTest : public ::testing::Test {
protected:
  void SetUp() override { enttest::StartEntityParts(); }
  void TearDown() override { wed_bIgnoreTJunctions = 0; }
  CWorld m_wo;

  CBrush3D *Brush(void) { return AttachBrush(NewEntity(m_wo)); }
};

using roomtest::iFloor;

// Two edges of a sector of their own between given points.
struct EdgePair {
  CBrushVertex abvx[4];
  CBrushEdge bedP, bedQ;

  // The edges are given the addresses of the vertices before the positions are filled in. That
  // works because positions are read through the vertices only when contact is asked for.
  EdgePair(const FLOAT3D &vP0, const FLOAT3D &vP1, const FLOAT3D &vQ0, const FLOAT3D &vQ1)
    : bedP(&abvx[0], &abvx[1]), bedQ(&abvx[2], &abvx[3])
  {
    const FLOAT3D av[4] = {vP0, vP1, vQ0, vQ1};
    for (INDEX i = 0; i < 4; i++) {
      abvx[i].bvx_vRelative = av[i];
    }
  }
};

TEST_F(PolygonEditingTest, EdgesTouchAtSharedEndsAndInTJunctions)
{
  const struct {
    const char *strName;
    FLOAT3D vP0, vP1, vQ0, vQ1;
    BOOL bTouch, bTouchIgnoringTJunctions;
  } acases[] = {
    {"overlapping collinear", FLOAT3D(0, 0, 0), FLOAT3D(2, 0, 0), FLOAT3D(1, 0, 0), FLOAT3D(3, 0, 0), TRUE, FALSE},
    {"end on the other's middle", FLOAT3D(0, 0, 0), FLOAT3D(2, 0, 0), FLOAT3D(1, 0, 0), FLOAT3D(1, 1, 0), TRUE, FALSE},
    {"apart on one line", FLOAT3D(0, 0, 0), FLOAT3D(1, 0, 0), FLOAT3D(2, 0, 0), FLOAT3D(3, 0, 0), FALSE, FALSE},
    {"parallel", FLOAT3D(0, 0, 0), FLOAT3D(1, 0, 0), FLOAT3D(0, 1, 0), FLOAT3D(1, 1, 0), FALSE, FALSE},
    {"equal end positions", FLOAT3D(0, 0, 0), FLOAT3D(1, 0, 0), FLOAT3D(1, 0, 0), FLOAT3D(1, 1, 0), TRUE, TRUE},
  };
  for (const auto &c : acases) {
    EdgePair ep(c.vP0, c.vP1, c.vQ0, c.vQ1);
    // The switch is set for each case, because the previous round of the loop left it at 1.
    wed_bIgnoreTJunctions = 0;
    EXPECT_EQ(ep.bedP.TouchesInAnySector(ep.bedQ), c.bTouch) << c.strName;
    // Contact must not depend on which edge is asked: in the second case an end of Q lies on P,
    // but no end of P lies on Q.
    EXPECT_EQ(ep.bedQ.TouchesInAnySector(ep.bedP), c.bTouch) << c.strName;
    wed_bIgnoreTJunctions = 1;
    EXPECT_EQ(ep.bedP.TouchesInAnySector(ep.bedQ), c.bTouchIgnoringTJunctions) << c.strName;
    // the same-sector form knows only shared vertices: these are all different
    EXPECT_FALSE(ep.bedP.TouchesInSameSector(ep.bedQ)) << c.strName;
  }
}

// Neighbouring rooms of one brush: their floors meet at equal positions, never at one vertex.
TEST_F(PolygonEditingTest, FloorsOfNeighbouringSectorsTouchOnlyByPosition)
{
  CBrush3D *pbr = Brush();
  CBrushPolygon &bpoA = AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1)).bsc_abpoPolygons[iFloor];
  CBrushPolygon &bpoB = AddBox(pbr, FLOAT3D(1, 0, 0), FLOAT3D(2, 1, 1)).bsc_abpoPolygons[iFloor];
  CBrushSector &bscA = *bpoA.bpo_pbscSector;
  wed_bIgnoreTJunctions = 1;
  // With T-junctions ignored, contact comes from equal end positions: both floors have corners at
  // (1, 0, 0) and (1, 0, 1), each in its own sector's vertices.
  EXPECT_TRUE(bpoA.TouchesInAnySector(bpoB));
  EXPECT_FALSE(bpoA.TouchesInSameSector(bpoB));
  // within a sector the floor shares vertices with its walls but not with the ceiling
  EXPECT_TRUE(bpoA.TouchesInSameSector(bscA.bsc_abpoPolygons[0]));
  EXPECT_FALSE(bpoA.TouchesInSameSector(bscA.bsc_abpoPolygons[3]));
}

TEST_F(PolygonEditingTest, SelectionInSectorSkipsPortalsThatAreNotDrawn)
{
  CBrushSector &bsc = AddBox(Brush(), FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  bsc.bsc_abpoPolygons[1].bpo_ulFlags = BPOF_PASSABLE;
  bsc.bsc_abpoPolygons[2].bpo_ulFlags = BPOF_PASSABLE | BPOF_TRANSLUCENT;
  bsc.bsc_abpoPolygons[3].bpo_colColor = 0xFF0000FF;
  CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
  // Polygon 1 is passable but not translucent and is left out. Polygon 2 is both and stays in, and
  // polygon 3 has another colour. That leaves 0, 2, 4 and 5.
  bsc.bsc_abpoPolygons[4].SelectByColorInSector(selbpo);
  ASSERT_EQ(selbpo.Count(), 4);
  for (INDEX i : {0, 2, 4, 5}) {
    EXPECT_TRUE(selbpo.IsMember(&bsc.bsc_abpoPolygons[i])) << i;
  }
  selbpo.Clear();
}

// Floors along x, red but one blue; the fill goes depth first in sector order and stops at the
// blue floor, so the red floor behind it stays out.
TEST_F(PolygonEditingTest, SimilarSelectionFloodsConnectedFloorsOfOneColour)
{
  CBrush3D *pbr = Brush();
  const struct {
    FLOAT fX;
    COLOR col;
  } afloors[] = {{0, 0xFF0000FF}, {2, 0xFF0000FF}, {1, 0xFF0000FF}, {-1, 0xFF0000FF}, {-2, 0x0000FFFF}, {-3, 0xFF0000FF}};
  std::vector<CBrushPolygon *> apbo;
  for (const auto &f : afloors) {
    CBrushSector &bsc = AddBox(pbr, FLOAT3D(f.fX, 0, 0), FLOAT3D(f.fX + 1, 1, 1));
    bsc.bsc_abpoPolygons[iFloor].bpo_colColor = f.col;
    // The pointers are kept while more boxes are added, so the polygons of earlier sectors have to
    // stay where they are.
    apbo.push_back(&bsc.bsc_abpoPolygons[iFloor]);
  }
  CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
  apbo[0]->SelectSimilarByColor(selbpo);
  std::vector<CBrushPolygon *> apboSelected;
  for (INDEX i = 0; i < selbpo.Count(); i++) {
    apboSelected.push_back(&selbpo[i]);
  }
  // From x = 0 the fill reaches x = 1 (index 2) and goes on from there to x = 2 (index 1) before
  // it comes back for x = -1 (index 3). Going breadth first would give 0, 2, 3, 1. The floor at x
  // = -3 is red but lies behind the blue one.
  EXPECT_EQ(apboSelected, std::vector<CBrushPolygon *>({apbo[0], apbo[2], apbo[1], apbo[3]}));
  selbpo.Clear();
}

// Texture selections compare the texture data of one layer; copied textures share it.
TEST_F(PolygonEditingTest, TexturesAreComparedAndSharedByTheirData)
{
  for (const char *strTex : {"Textures/ZBrush/Wall.tex", "Textures/ZBrush/Floor.tex"}) {
    restest::WriteInstallFile(strTex, restest::TextureBytes({{"T", 0.1f, {0}}}));
  }
  CBrush3D *pbr = Brush();
  std::vector<CBrushSector *> apbsc = {&AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1)),
                                       &AddBox(pbr, FLOAT3D(1, 0, 0), FLOAT3D(2, 1, 1))};
  for (CBrushSector *pbsc : apbsc) {
    for (INDEX i = 0; i < 6; i++) {
      // The floor and ceiling share one texture and the four walls the other, so a selection by
      // texture can be told from one by contact.
      const char *strTex = i == iFloor || i == 3 ? "Textures/ZBrush/Floor.tex" : "Textures/ZBrush/Wall.tex";
      pbsc->bsc_abpoPolygons[i].bpo_abptTextures[1].bpt_toTexture.SetData_t(streamtest::Fnm(strTex));
    }
  }
  CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
  apbsc[0]->bsc_abpoPolygons[0].SelectByTextureInSector(selbpo, 1);
  EXPECT_EQ(selbpo.Count(), 4);
  selbpo.Clear();
  // the floors of both rooms, not their ceilings, which touch the floors nowhere
  apbsc[0]->bsc_abpoPolygons[iFloor].SelectSimilarByTexture(selbpo, 1);
  EXPECT_EQ(selbpo.Count(), 2);
  EXPECT_TRUE(selbpo.IsMember(&apbsc[1]->bsc_abpoPolygons[iFloor]));
  selbpo.Clear();

  CBrushPolygon bpo;
  bpo.CopyTextures(apbsc[1]->bsc_abpoPolygons[iFloor]);
  // The pointer is compared with the ceiling of the other room, which was set separately from the
  // same file name: equal names lead to one texture data object.
  EXPECT_EQ(bpo.bpo_abptTextures[1].bpt_toTexture.GetData(), apbsc[0]->bsc_abpoPolygons[3].bpo_abptTextures[1].bpt_toTexture.GetData());
  EXPECT_STREQ(bpo.bpo_abptTextures[1].bpt_toTexture.GetName().str_String, "Textures/ZBrush/Floor.tex");
  EXPECT_EQ(bpo.bpo_abptTextures[0].bpt_toTexture.GetData(), nullptr);
}

TEST_F(PolygonEditingTest, DistanceFromEdges)
{
  CBrushPolygon &bpo = AddBox(Brush(), FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1)).bsc_abpoPolygons[iFloor];
  const struct {
    FLOAT3D v;
    FLOAT fDistance;
  } acases[] = {
    {FLOAT3D(0.5f, 0, 0), 0.0f},                         // on an edge
    {FLOAT3D(3, 0, 1), 2.0f},                            // beyond an edge's end: to that end
    {FLOAT3D(0.5f, 0, 0.5f), 0.5f},                      // amid the polygon
    {FLOAT3D(0.5f, 2, -1), sqrtf(5.0f)},                 // off the plane
  };
  // The floor is the unit square at y = 0. For (0.5, 2, -1) the nearest edge point is (0.5, 0, 0),
  // 2 up and 1 across, which gives the root of 4 + 1.
  for (const auto &c : acases) {
    EXPECT_FLOAT_EQ(bpo.GetDistanceFromEdges(c.v), c.fDistance) << c.v(1) << " " << c.v(2) << " " << c.v(3);
  }
  // Without edges nothing lowers the starting distance, so callers get 1e10 and not zero.
  EXPECT_EQ(CBrushPolygon().GetDistanceFromEdges(FLOAT3D(0, 0, 0)), 1e10f);
}

TEST_F(PolygonEditingTest, CopyingAPolygonTakesItsBoundaryAndTriangles)
{
  CBrushSector &bsc = AddBox(Brush(), FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  CBrushPolygon &bpoSource = bsc.bsc_abpoPolygons[0];
  // The address is remembered to show that the edge array itself changes hands and is not
  // duplicated.
  CBrushPolygonEdge *pbpeFirst = &bpoSource.bpo_abpePolygonEdges[0];
  bpoSource.bpo_colColor = 0x11223344;
  CBrushPolygon bpo;
  // The target gets a portal link and a screen polygon of its own first, to show that copying
  // drops both.
  AddRelationPair(bpo.bpo_rsOtherSideSectors, bsc.bsc_rdOtherSidePortals);
  bpo.bpo_pspoScreenPolygon = &bpo;
  bpo.CopyPolygon(bpoSource);
  // The source is left without boundary and triangles, so it can't be used as a face afterwards,
  // though it still has its plane.
  EXPECT_EQ(bpoSource.bpo_abpePolygonEdges.Count(), 0);
  EXPECT_EQ(bpoSource.bpo_apbvxTriangleVertices.Count(), 0);
  EXPECT_EQ(bpoSource.bpo_aiTriangleElements.Count(), 0);
  EXPECT_EQ(&bpo.bpo_abpePolygonEdges[0], pbpeFirst);
  EXPECT_EQ(bpo.bpo_aiTriangleElements.Count(), 6);
  EXPECT_EQ(bpo.bpo_colColor, 0x11223344u);
  EXPECT_EQ(bpo.bpo_pbplPlane, bpoSource.bpo_pbplPlane);
  EXPECT_EQ(bpo.bpo_pspoScreenPolygon, nullptr);
  EXPECT_TRUE(bpo.bpo_rsOtherSideSectors.IsEmpty());

  // joining boundaries appends a copy of the other's edges
  CBrushPolygon &bpoOther = bsc.bsc_abpoPolygons[1];
  bpo.MovePolygonEdges(bpoOther);
  // Despite the method's name the other polygon keeps its four edges. The appended copies start at
  // index 4, after the polygon's own.
  ASSERT_EQ(bpo.bpo_abpePolygonEdges.Count(), 8);
  EXPECT_EQ(bpo.bpo_abpePolygonEdges[4].bpe_pbedEdge, bpoOther.bpo_abpePolygonEdges[0].bpe_pbedEdge);
  EXPECT_EQ(bpoOther.bpo_abpePolygonEdges.Count(), 4);
}

TEST_F(PolygonEditingTest, CopiedPropertiesKeepThePolygonsOwnBits)
{
  CBrushPolygon bpoSource, bpo;
  bpoSource.bpo_ulFlags = 0x5A5A5A5A;
  bpoSource.bpo_colShadow = 0x808080FF;
  bpoSource.bpo_bppProperties.bpp_ubMirrorType = 3;
  for (INDEX i = 0; i < 3; i++) {
    bpoSource.bpo_abptTextures[i].bpt_mdMapping.md_fVShift = 2.0f;
    bpoSource.bpo_abptTextures[i].bpt_colColor = 0x00FF00FF;
  }
  // The same target is used twice, so FALSE has to come first: its mapping must still be at the
  // default 0 when that round is checked.
  for (BOOL bCopyMapping : {FALSE, TRUE}) {
    bpo.bpo_ulFlags = 0xA5A5A5A5;
    bpo.CopyProperties(bpoSource, bCopyMapping);
    // The two masks are complements, so each bit comes from exactly one side: the first mask picks
    // what the target keeps, the second what the source gives. The two flag patterns are
    // complements as well, so a bit taken from the wrong side always shows. The result here is
    // 0xF8527D85.
    EXPECT_EQ(bpo.bpo_ulFlags, (0xA5A5A5A5u & 0xA20827DFu) | (0x5A5A5A5Au & 0x5DF7D820u));
    EXPECT_EQ(bpo.bpo_colShadow, 0x808080FFu);
    EXPECT_EQ(bpo.bpo_bppProperties.bpp_ubMirrorType, 3);
    for (INDEX i = 0; i < 3; i++) {
      EXPECT_EQ(bpo.bpo_abptTextures[i].bpt_colColor, 0x00FF00FFu);
      EXPECT_EQ(bpo.bpo_abptTextures[i].bpt_mdMapping.md_fVShift, bCopyMapping ? 2.0f : 0.0f) << bCopyMapping;
    }
  }
}

}  // namespace
