// The world editor's commands and helpers: hiding and showing entities and sectors, selecting
// polygons by texture, vertex changes, and sectors and polygons deleted, created, flipped and
// copied between brushes.

#include "RoomTestSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Network/Network.h>
#include <Engine/World/WorldEditingProfile.h>

namespace {

using roomtest::AddBox;
using roomtest::AttachBrush;
using roomtest::NewEntity;

using roomtest::iFloor;

// Each test gets a fixture of its own, and with it an empty world. The world is a member, so it is
// constructed before SetUp starts the entity parts; entities and brushes are made only in the test
// bodies, after both.
class WorldEditingTest : public ::testing::Test {
protected:
  void SetUp() override { enttest::StartEntityParts(); }
  CWorld m_wo;

  // Makes an entity in m_wo and hangs a brush on it, so one call gives both: the brush as the
  // result and the entity through its br_penEntity. The position is the entity's, so a box added
  // to the brush at relative coordinates lies at their sum in absolute space.
  CBrush3D *Brush(BOOL bField = FALSE, BOOL bZoning = FALSE, const FLOAT3D &vPosition = FLOAT3D(0, 0, 0))
  {
    return AttachBrush(NewEntity(m_wo, vPosition), bField, bZoning);
  }
};

// Runs one set of six entities through hide unselected, show all and hide selected, in that order.
// The middle step is a check and also a reset: without it the flags set by the first command would
// still be there when the last one is judged.
TEST_F(WorldEditingTest, HidingEntitiesNeverHidesAZoningBrush)
{
  // Two zoning brushes are needed, one selected and one not, because each hiding command has to
  // pass over the one it would otherwise take: HideUnselectedEntities the second,
  // HideSelectedEntities the first.
  CEntity *penZoningSelected = Brush(FALSE, TRUE)->br_penEntity;
  CEntity *penZoning = Brush(FALSE, TRUE)->br_penEntity;
  CEntity *penField = Brush(TRUE)->br_penEntity;
  CEntity *penBrush = Brush()->br_penEntity;
  CEntity *penModel = NewEntity(m_wo);
  penModel->InitAsModel();
  CEntity *penModelSelected = NewEntity(m_wo);
  penModelSelected->InitAsModel();
  CSelection<CEntity, ENF_SELECTED> selen;
  selen.Select(*penZoningSelected);
  selen.Select(*penModelSelected);

  // This command is given no selection, so it has to go by the mark that selecting left on the
  // entities themselves.
  m_wo.HideUnselectedEntities();
  const struct {
    const char *strName;
    CEntity *pen;
    BOOL bHidden;
  } acases[] = {
    {"selected zoning brush", penZoningSelected, FALSE}, {"zoning brush", penZoning, FALSE},
    {"field brush", penField, TRUE},                      {"non-zoning brush", penBrush, TRUE},
    {"model", penModel, TRUE},                            {"selected model", penModelSelected, FALSE},
  };
  for (const auto &c : acases) {
    // The masked flag is compared with 0 first, since ENF_HIDDEN is a bit and bHidden is TRUE or
    // FALSE; comparing them directly would fail for a set bit with any value other than 1.
    EXPECT_EQ((c.pen->en_ulFlags & ENF_HIDDEN) != 0, c.bHidden) << c.strName;
  }
  m_wo.ShowAllEntities();
  for (const auto &c : acases) {
    EXPECT_EQ(c.pen->en_ulFlags & ENF_HIDDEN, 0u) << c.strName;
  }
  // Of the two selected entities only the model may disappear. The unselected model is looked at
  // as well, to show that the command does not reach beyond its selection.
  m_wo.HideSelectedEntities(selen);
  EXPECT_EQ(penZoningSelected->en_ulFlags & ENF_HIDDEN, 0u);
  EXPECT_EQ(penModelSelected->en_ulFlags & ENF_HIDDEN, ENF_HIDDEN);
  EXPECT_EQ(penModel->en_ulFlags & ENF_HIDDEN, 0u);
}

// The two commands treat a field brush differently: hiding what is unselected walks the world and
// skips it, while hiding a selection takes its sectors like others. A hidden field sector
// therefore stays hidden after ShowAllSectors, which is the last thing checked.
TEST_F(WorldEditingTest, SectorHidingLeavesFieldBrushesAlone)
{
  CBrush3D *pbr = Brush();
  // The reference is still used after a second box goes into the same mip, so the test depends on
  // sectors keeping their addresses when others are added.
  CBrushSector &bscSelected = AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  CBrushSector &bsc = AddBox(pbr, FLOAT3D(1, 0, 0), FLOAT3D(2, 1, 1));
  CBrushSector &bscField = AddBox(Brush(TRUE), FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  CSelection<CBrushSector, BSCF_SELECTED> selbsc;
  selbsc.Select(bscSelected);

  m_wo.HideUnselectedSectors();
  EXPECT_EQ(bsc.bsc_ulFlags & BSCF_HIDDEN, BSCF_HIDDEN);
  EXPECT_EQ(bscSelected.bsc_ulFlags & BSCF_HIDDEN, 0u);
  EXPECT_EQ(bscField.bsc_ulFlags & BSCF_HIDDEN, 0u);

  // a selection hides what it holds, a field brush's sector too; showing all passes it by
  selbsc.Select(bscField);
  m_wo.HideSelectedSectors(selbsc);
  EXPECT_EQ(bscSelected.bsc_ulFlags & BSCF_HIDDEN, BSCF_HIDDEN);
  EXPECT_EQ(bscField.bsc_ulFlags & BSCF_HIDDEN, BSCF_HIDDEN);
  m_wo.ShowAllSectors();
  // The flags of both ordinary sectors are joined with OR, so one comparison fails if either of
  // them is still hidden.
  EXPECT_EQ((bsc.bsc_ulFlags | bscSelected.bsc_ulFlags) & BSCF_HIDDEN, 0u);
  EXPECT_EQ(bscField.bsc_ulFlags & BSCF_HIDDEN, BSCF_HIDDEN);
}

// Both rooms get the same six faces, but only the first is marked as selected, so the counts tell
// the two commands apart. On layer 1 four faces of a room carry the wall texture and one of these
// is a portal that isn't drawn, which leaves three matches per room.
TEST_F(WorldEditingTest, SelectingByTextureComparesNamesWithoutCaseAndSkipsHiddenPortals)
{
  // The texture files have to exist before SetData_t is called further down, as it loads them by
  // name and throws when it cannot.
  restest::WriteInstallFile("Textures/Wall.tex", restest::TextureBytes({}));
  restest::WriteInstallFile("Textures/Floor.tex", restest::TextureBytes({}));
  CBrush3D *pbr = Brush();
  CBrushSector &bscSelected = AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  CBrushSector &bsc = AddBox(pbr, FLOAT3D(1, 0, 0), FLOAT3D(2, 1, 1));
  // The sector is marked directly, without a CSelection, which is enough because
  // SelectByTextureInSelectedSectors is handed only a polygon selection and finds its sectors by
  // this flag.
  bscSelected.bsc_ulFlags |= BSCF_SELECTED;
  // per face of both rooms: its layer-1 texture ("" none) and its flags
  const struct {
    const char *strTexture;
    ULONG ulFlags;
  } afaces[6] = {
    {"Textures/Wall.tex", 0},
    {"Textures/Floor.tex", 0},
    {"", 0},
    {"Textures/Wall.tex", BPOF_PORTAL | BPOF_PASSABLE},                    // not drawn
    {"Textures/Wall.tex", BPOF_PORTAL | BPOF_PASSABLE | BPOF_TRANSLUCENT}, // drawn
    {"Textures/Wall.tex", 0},
  };
  for (CBrushSector *pbsc : {&bscSelected, &bsc}) {
    for (INDEX i = 0; i < 6; i++) {
      CBrushPolygon &bpo = pbsc->bsc_abpoPolygons[i];
      // The flags are added to those AddBox gave the polygon and do not replace them.
      bpo.bpo_ulFlags |= afaces[i].ulFlags;
      if (afaces[i].strTexture[0] != 0) {
        bpo.bpo_abptTextures[1].bpt_toTexture.SetData_t(streamtest::Fnm(afaces[i].strTexture));
      }
      // layer 0 shows the wall everywhere: only the asked layer counts
      bpo.bpo_abptTextures[0].bpt_toTexture.SetData_t(streamtest::Fnm("Textures/Wall.tex"));
    }
  }
  CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
  // The case differs from the stored names in every part, directory, name and extension, so an
  // exact comparison would find nothing.
  const CTFileName fnWall = CTString("TEXTURES/wall.TEX");
  m_wo.SelectByTextureInSelectedSectors(fnWall, selbpo, 1);
  ASSERT_EQ(selbpo.Count(), 3);
  // Faces 0, 4 and 5 match. Faces 1 and 2 have another texture or none on layer 1, and face 3 is a
  // portal without BPOF_TRANSLUCENT.
  EXPECT_EQ(&selbpo[0], &bscSelected.bsc_abpoPolygons[0]);
  EXPECT_EQ(&selbpo[1], &bscSelected.bsc_abpoPolygons[4]);
  EXPECT_EQ(&selbpo[2], &bscSelected.bsc_abpoPolygons[5]);
  // Asking again must not add a polygon twice: the three are already selected and the count stays.
  m_wo.SelectByTextureInSelectedSectors(fnWall, selbpo, 1);
  EXPECT_EQ(selbpo.Count(), 3);
  // The whole world has six matches, of which the first room's three are already in, so the second
  // room's are appended from index 3 on.
  m_wo.SelectByTextureInWorld(fnWall, selbpo, 1);
  EXPECT_EQ(selbpo.Count(), 6);
  EXPECT_EQ(&selbpo[3], &bsc.bsc_abpoPolygons[0]);
  // On layer 0 all six faces carry the wall and only face 3 is skipped, which makes five per room.
  // Faces 0, 4 and 5 are already selected, so each room adds faces 1 and 2: 6 + 2 * 2 = 10.
  m_wo.SelectByTextureInWorld(fnWall, selbpo, 0);
  EXPECT_EQ(selbpo.Count(), 10);
}

// Vertices of two sectors are moved in one selection, followed by the two calls in the order they
// need: the one for the time of the change, then the one that ends it. The planes are checked
// after the first, volume and bounding box only after the second.
TEST_F(WorldEditingTest, MovedVerticesUpdateTheirSectorsOnly)
{
  CBrush3D *pbr = Brush();
  CBrushSector &bscA = AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  CBrushSector &bscB = AddBox(pbr, FLOAT3D(2, 0, 0), FLOAT3D(3, 1, 1));
  CBrushSector &bscC = AddBox(pbr, FLOAT3D(4, 0, 0), FLOAT3D(5, 1, 1));
  // No vertex of C is selected. Its plane is remembered by address, so the last check fails if C's
  // polygon is given another plane object, even one with equal values.
  CBrushPlane *pbplC = bscC.bsc_abpoPolygons[0].bpo_pbplPlane;
  CSelection<CBrushVertex, BVXF_SELECTED> selbvx;
  // the floor corners of A and of B, lowered by one
  for (CBrushSector *pbsc : {&bscA, &bscB}) {
    for (INDEX i = 0; i < pbsc->bsc_abvxVertices.Count(); i++) {
      CBrushVertex &bvx = pbsc->bsc_abvxVertices[i];
      // Vector components count from 1, so (2) is y. The exact comparison with 0.0 holds because
      // the boxes are given in whole numbers.
      if (bvx.bvx_vdRelative(2) == 0.0) {
        // The brush stands at the origin, so moving the absolute position by -1 in y moves the
        // relative one equally, and the floor planes checked below get the distance -1.
        bvx.SetAbsolutePosition(DOUBLE3D(bvx.bvx_vAbsolute) - DOUBLE3D(0, 1, 0));
        selbvx.Select(bvx);
      }
    }
  }
  m_wo.UpdateSectorsDuringVertexChange(selbvx);
  for (CBrushSector *pbsc : {&bscA, &bscB}) {
    EXPECT_DOUBLE_EQ(pbsc->bsc_abpoPolygons[iFloor].bpo_pbplPlane->bpl_pldRelative.pl_distance, -1.0);
  }
  m_wo.UpdateSectorsAfterVertexChange(selbvx);
  for (CBrushSector *pbsc : {&bscA, &bscB}) {
    // The room now reaches from y = -1 to 1 over a floor of 1 by 1, which is 2 units of volume;
    // the sign is negative because a room's polygons face inwards.
    EXPECT_DOUBLE_EQ(pbsc->CalculateVolume(), -2.0);
    EXPECT_FLOAT_EQ(pbsc->bsc_boxBoundingBox.Min()(2), -1.0f);
  }
  EXPECT_EQ(bscC.bsc_abpoPolygons[0].bpo_pbplPlane, pbplC);
}

// First come three selections that must be refused: too few vertices, too many, and the right
// number spread over two sectors. Then a valid one is made and the whole sector is examined,
// because growing its arrays means that every pointer into them has to be set again.
TEST_F(WorldEditingTest, APolygonIsCreatedOnlyFromThreeVerticesOfOneSector)
{
  CBrush3D *pbr = Brush(FALSE, FALSE, FLOAT3D(10, 0, 0));
  CBrushSector &bsc = AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(2, 1, 2));
  CBrushSector &bscOther = AddBox(pbr, FLOAT3D(4, 0, 0), FLOAT3D(5, 1, 1));
  const struct {
    const char *strName;
    std::vector<CBrushVertex *> apbvx;
  } acases[] = {
    {"two", {&bsc.bsc_abvxVertices[0], &bsc.bsc_abvxVertices[1]}},
    {"four", {&bsc.bsc_abvxVertices[0], &bsc.bsc_abvxVertices[1], &bsc.bsc_abvxVertices[2], &bsc.bsc_abvxVertices[3]}},
    {"two sectors", {&bsc.bsc_abvxVertices[0], &bsc.bsc_abvxVertices[1], &bscOther.bsc_abvxVertices[2]}},
  };
  // The address of the first edge shows whether the edge array was touched. Counting polygons
  // alone would miss a refused call that had already reallocated the edges.
  CBrushEdge *pbedFirst = &bsc.bsc_abedEdges[0];
  for (const auto &c : acases) {
    CSelection<CBrushVertex, BVXF_SELECTED> selbvx;
    for (CBrushVertex *pbvx : c.apbvx) {
      selbvx.Select(*pbvx);
    }
    m_wo.CreatePolygon(selbvx);
    EXPECT_EQ(bsc.bsc_abpoPolygons.Count(), 6) << c.strName;
    EXPECT_EQ(&bsc.bsc_abedEdges[0], pbedFirst) << c.strName;
  }

  // a triangle over the floor's corners (0, 0, 0), (2, 0, 0), (0, 0, 2), seen from above
  std::vector<DOUBLEplane3D> apldOld;
  for (INDEX i = 0; i < 6; i++) {
    apldOld.push_back(bsc.bsc_abpoPolygons[i].bpo_pbplPlane->bpl_pldRelative);
  }
  // Finds a corner by its exact position, so the test does not depend on the order in which AddBox
  // stores vertices. The cast on NULL is needed: both returns must have the same type for the
  // lambda's result to be deduced.
  auto Vertex = [&](const DOUBLE3D &v) {
    for (INDEX i = 0; i < bsc.bsc_abvxVertices.Count(); i++) {
      if (bsc.bsc_abvxVertices[i].bvx_vdRelative == v) {
        return &bsc.bsc_abvxVertices[i];
      }
    }
    return (CBrushVertex *)NULL;
  };
  CBrushVertex *apbvx[3] = {Vertex(DOUBLE3D(0, 0, 0)), Vertex(DOUBLE3D(2, 0, 0)), Vertex(DOUBLE3D(0, 0, 2))};
  ASSERT_TRUE(apbvx[0] != NULL && apbvx[1] != NULL && apbvx[2] != NULL);
  CSelection<CBrushVertex, BVXF_SELECTED> selbvx;
  for (CBrushVertex *pbvx : apbvx) {
    selbvx.Select(*pbvx);
  }
  m_wo.CreatePolygon(selbvx);
  ASSERT_EQ(bsc.bsc_abpoPolygons.Count(), 7);
  // The triangle brings three edges of its own, 12 + 3 = 15, even where it runs along an edge of
  // the floor.
  EXPECT_EQ(bsc.bsc_abedEdges.Count(), 15);
  EXPECT_EQ(bsc.bsc_abplPlanes.Count(), 7);
  for (INDEX i = 0; i < 6; i++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i];
    // The old polygons must still lead to planes with their former values, and their edges to the
    // render edge of the same index. A pointer left on an array from before the growth would show
    // up here.
    EXPECT_EQ(bpo.bpo_pbplPlane->bpl_pldRelative, apldOld[i]) << i;
    EXPECT_EQ(bpo.bpo_abpePolygonEdges.Count(), 4);
    EXPECT_EQ(bpo.bpo_abpePolygonEdges[0].bpe_pbedEdge->bed_predRender,
              &bsc.bsc_aredRenderEdges[bsc.bsc_abedEdges.Index(bpo.bpo_abpePolygonEdges[0].bpe_pbedEdge)]);
  }
  CBrushPolygon &bpo = bsc.bsc_abpoPolygons[6];
  EXPECT_EQ(bpo.bpo_colColor, 0x7F7F7FFFu);
  EXPECT_EQ(bpo.bpo_colShadow, 0xFFFFFFFFu);
  // The new polygon uses the sector's existing vertices, so the pointers taken before the call are
  // still good for comparing.
  EXPECT_EQ(bpo.bpo_apbvxTriangleVertices[0], apbvx[0]);
  const CBrushPlane &bpl = *bpo.bpo_pbplPlane;
  // The normal follows from the order of selection: (2, 0, 0) x (0, 0, 2) = (0, -4, 0), normalized
  // to (0, -1, 0). The brush is shifted along x only, which is at right angles to the normal, so
  // the absolute distance stays 0 too.
  EXPECT_EQ(bpl.bpl_pldRelative, DOUBLEplane3D(DOUBLE3D(0, -1, 0), 0.0));
  EXPECT_EQ(bpl.bpl_plAbsolute, FLOATplane3D(FLOAT3D(0, -1, 0), 0.0f));
  EXPECT_EQ(bpl.bpl_iPlaneMajorAxis1, 3);
  EXPECT_EQ(bpl.bpl_iPlaneMajorAxis2, 1);
  EXPECT_EQ(bpl.bpl_prplRender, &bsc.bsc_arplRenderPlanes[6]);
  // The triangle reaches x = 2 in the brush, and the brush stands at x = 10.
  EXPECT_FLOAT_EQ(bpo.bpo_boxBoundingBox.Max()(1), 12.0f);
}

// A flip has four parts that must agree: the plane, the edge directions, the triangle winding and
// the render planes. The plane is not turned in place; each flip appends one and points the
// polygon at it, so two flips restore the values but not the plane count.
TEST_F(WorldEditingTest, FlippingTwiceRestoresEdgesAndTrianglesAndLeavesTwoPlanes)
{
  CBrushSector &bsc = AddBox(Brush(FALSE, FALSE, FLOAT3D(0, 5, 0)), FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iFloor];
  std::vector<BOOL> abReverse;
  for (INDEX i = 0; i < 4; i++) {
    abReverse.push_back(bpo.bpo_abpePolygonEdges[i].bpe_bReverse);
  }
  // Copies the six elements of the floor's two triangles, since the flips change the polygon's own
  // array.
  std::vector<INDEX> aiElements(&bpo.bpo_aiTriangleElements[0], &bpo.bpo_aiTriangleElements[0] + 6);
  const DOUBLEplane3D pldFloor = bpo.bpo_pbplPlane->bpl_pldRelative;

  m_wo.FlipPolygon(bpo);
  EXPECT_EQ(bpo.bpo_pbplPlane->bpl_pldRelative, -pldFloor);
  // The floor lies at absolute y = 5, so its plane (0, 1, 0) with distance 5 becomes (0, -1, 0)
  // with distance -5.
  EXPECT_EQ(bpo.bpo_pbplPlane->bpl_plAbsolute, FLOATplane3D(FLOAT3D(0, -1, 0), -5.0f));
  // Swapping the first and last corner of a triangle reverses its winding and leaves the middle
  // corner where it is.
  EXPECT_EQ(bpo.bpo_aiTriangleElements[0], aiElements[2]);
  EXPECT_EQ(bpo.bpo_aiTriangleElements[2], aiElements[0]);
  EXPECT_NE(bpo.bpo_abpePolygonEdges[0].bpe_bReverse, abReverse[0]);
  m_wo.FlipPolygon(bpo);

  // Six planes of the box and one for each flip; the polygon ends on the last, index 7, and the
  // earlier ones remain in the array.
  EXPECT_EQ(bsc.bsc_abplPlanes.Count(), 8);
  EXPECT_EQ(bsc.bsc_arplRenderPlanes.Count(), 8);
  EXPECT_EQ(bpo.bpo_pbplPlane, &bsc.bsc_abplPlanes[7]);
  EXPECT_EQ(bpo.bpo_pbplPlane->bpl_pldRelative, pldFloor);
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_EQ(bpo.bpo_abpePolygonEdges[i].bpe_bReverse, abReverse[i]);
  }
  EXPECT_EQ(std::vector<INDEX>(&bpo.bpo_aiTriangleElements[0], &bpo.bpo_aiTriangleElements[0] + 6), aiElements);
  // the other polygons kept their planes through both reallocations
  EXPECT_EQ(bsc.bsc_abpoPolygons[0].bpo_pbplPlane, &bsc.bsc_abplPlanes[0]);
}

// A and B touch at x = 1 and are joined there by portals. Once B is gone A's portal would lead
// nowhere, so all six of A's polygons are checked for leftover portal flags.
TEST_F(WorldEditingTest, DeletingSectorsTurnsPortalsIntoThemIntoWalls)
{
  CBrush3D *pbr = Brush(FALSE, TRUE);
  CBrushSector &bscA = AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  CBrushSector &bscB = AddBox(pbr, FLOAT3D(1, 0, 0), FLOAT3D(2, 1, 1));
  ASSERT_EQ(roomtest::JoinBoxes(bscA, bscB), 1);
  m_wo.wo_baBrushes->LinkPortalsAndSectors();

  // nothing selected: no relink either
  CSelection<CBrushSector, BSCF_SELECTED> selbsc;
  // The flag is lowered by hand so that a relink would be noticed: it would raise the flag again,
  // as the deletion further down does.
  m_wo.wo_bPortalLinksUpToDate = FALSE;
  m_wo.DeleteSectors(selbsc, TRUE);
  EXPECT_FALSE(m_wo.wo_bPortalLinksUpToDate);
  EXPECT_EQ(pbr->GetFirstMip()->bm_abscSectors.Count(), 2);

  selbsc.Select(bscB);
  m_wo.DeleteSectors(selbsc, TRUE);
  // The command has to empty the selection itself, because the selected sector no longer exists.
  EXPECT_EQ(selbsc.Count(), 0);
  CBrushMip *pbm = pbr->GetFirstMip();
  ASSERT_EQ(pbm->bm_abscSectors.Count(), 1);
  EXPECT_EQ(&pbm->bm_abscSectors[0], &bscA);
  EXPECT_TRUE(m_wo.wo_bPortalLinksUpToDate);
  for (INDEX i = 0; i < 6; i++) {
    EXPECT_EQ(bscA.bsc_abpoPolygons[i].bpo_ulFlags & roomtest::ulPortalFlags, 0u) << i;
  }
}

// The same selection grows from empty to two sectors of one mip to three over two mips, and the
// answer goes from no to yes and back to no.
TEST_F(WorldEditingTest, SectorsCanBeCopiedOnlyFromOneMip)
{
  CBrush3D *pbr = Brush();
  CBrushSector &bscA = AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  CBrushSector &bscB = AddBox(pbr, FLOAT3D(1, 0, 0), FLOAT3D(2, 1, 1));
  // With FALSE the test puts a sector into the new mip itself and has to set its mip pointer by
  // hand.
  CBrushMip *pbm2 = pbr->NewBrushMipAfter(pbr->GetFirstMip(), FALSE);
  CBrushSector &bscOtherMip = *pbm2->bm_abscSectors.New(1);
  bscOtherMip.bsc_pbmBrushMip = pbm2;
  CSelection<CBrushSector, BSCF_SELECTED> selbsc;
  EXPECT_FALSE(m_wo.CanCopySectors(selbsc));
  selbsc.Select(bscA);
  selbsc.Select(bscB);
  EXPECT_TRUE(m_wo.CanCopySectors(selbsc));
  selbsc.Select(bscOtherMip);
  EXPECT_FALSE(m_wo.CanCopySectors(selbsc));
}

// A polygon copied between brushes of different placements keeps its absolute place.
TEST_F(WorldEditingTest, APolygonCopiedIntoAnotherBrushKeepsItsAbsolutePlace)
{
  restest::WriteInstallFile("Textures/Wall.tex", restest::TextureBytes({}));
  CBrush3D *pbrSrc = Brush(FALSE, FALSE, FLOAT3D(1, 2, 3));
  CEntity *penSrc = pbrSrc->br_penEntity;
  penSrc->en_plPlacement.pl_aOrientation = ANGLE3D(90, 0, 0);
  // The entity holds its rotation matrix apart from the angles in its placement, so changing the
  // angles alone would leave the two in disagreement. Both are set before the box is added.
  MakeRotationMatrixFast(penSrc->en_mRotation, penSrc->en_plPlacement.pl_aOrientation);
  CBrushSector &bscSrc = AddBox(pbrSrc, FLOAT3D(0, 0, 0), FLOAT3D(2, 1, 1));
  CBrushPolygon &bpoSrc = bscSrc.bsc_abpoPolygons[0];
  bpoSrc.bpo_abptTextures[0].bpt_toTexture.SetData_t(streamtest::Fnm("Textures/Wall.tex"));
  bpoSrc.bpo_ulFlags |= BPOF_FULLBRIGHT;

  CBrush3D *pbrDst = Brush(FALSE, FALSE, FLOAT3D(-4, 0, 0));
  CBrushMip *pbmDst = pbrDst->GetFirstMip();
  CBrushSector &bscDst = *pbmDst->bm_abscSectors.New(1);
  bscDst.bsc_pbmBrushMip = pbmDst;
  bscDst.bsc_abpoPolygons.New(1);
  bscDst.bsc_abplPlanes.New(1);
  // CopyPolygonInWorld writes into arrays that already have their full size. The four-sided
  // polygon needs four edges, and eight vertices because each copied edge gets a start and an end
  // of its own, shared with no neighbour.
  bscDst.bsc_abedEdges.New(4);
  bscDst.bsc_abvxVertices.New(8);
  for (INDEX i = 0; i < 8; i++) {
    bscDst.bsc_abvxVertices[i].bvx_pbscSector = &bscDst;
  }
  bscDst.bsc_abpoPolygons[0].bpo_pbscSector = &bscDst;
  INDEX iEdge = 0, iVertex = 0;
  // The edge and vertex indices are running positions: the call starts writing at them and moves
  // them on, here from 0 to 4 and from 0 to 8, so that a further polygon could follow behind.
  m_wo.CopyPolygonInWorld(bpoSrc, bscDst, 0, iEdge, iVertex);

  EXPECT_EQ(iEdge, 4);
  EXPECT_EQ(iVertex, 8);
  CBrushPolygon &bpo = bscDst.bsc_abpoPolygons[0];
  ASSERT_EQ(bpo.bpo_abpePolygonEdges.Count(), 4);
  for (INDEX i = 0; i < 4; i++) {
    CBrushVertex *pbvxS, *pbvxE, *pbvxSrcS, *pbvxSrcE;
    bpo.bpo_abpePolygonEdges[i].GetVertices(pbvxS, pbvxE);
    bpoSrc.bpo_abpePolygonEdges[i].GetVertices(pbvxSrcS, pbvxSrcE);
    // Edge i owns the vertices 2 * i and 2 * i + 1, with the start first.
    EXPECT_EQ(pbvxS, &bscDst.bsc_abvxVertices[2 * i]);
    EXPECT_EQ(pbvxS->bvx_vAbsolute, pbvxSrcS->bvx_vAbsolute);
    EXPECT_EQ(pbvxE->bvx_vAbsolute, pbvxSrcE->bvx_vAbsolute);
    // The target brush stands at x = -4 without rotation, so a position relative to it is the
    // absolute one plus 4 in x.
    EXPECT_EQ(pbvxE->bvx_vdRelative, DOUBLE3D(pbvxSrcE->bvx_vAbsolute) + DOUBLE3D(4, 0, 0));
  }
  const CBrushPlane &bpl = bscDst.bsc_abplPlanes[0];
  const FLOATplane3D &plSrc = bpoSrc.bpo_pbplPlane->bpl_plAbsolute;
  for (INDEX i = 1; i <= 3; i++) {
    EXPECT_NEAR(bpl.bpl_plAbsolute.Normal()(i), plSrc.Normal()(i), 1e-6);
    EXPECT_NEAR(bpl.bpl_pldRelative.Normal()(i), plSrc.Normal()(i), 1e-6);
  }
  EXPECT_NEAR(bpl.bpl_plAbsolute.pl_distance, plSrc.pl_distance, 1e-5);
  // Shifting every point by (4, 0, 0) changes a plane's distance by the shift's dot product with
  // the normal, which is 4 times the normal's x component.
  EXPECT_NEAR(bpl.bpl_pldRelative.pl_distance, plSrc.pl_distance + 4.0 * plSrc.Normal()(1), 1e-5);
  EXPECT_EQ(bpo.bpo_pbplPlane, &bpl);
  EXPECT_EQ(bpo.bpo_abptTextures[0].bpt_toTexture.GetData(), bpoSrc.bpo_abptTextures[0].bpt_toTexture.GetData());
  EXPECT_EQ(bpo.bpo_ulFlags & BPOF_FULLBRIGHT, BPOF_FULLBRIGHT);
}

// Deletes all polygons of one sector, then a single one of another. The bounding box of the mip
// must follow: with the first box gone it begins at x = 3.
TEST_F(WorldEditingTest, DeletedPolygonsGoAndASectorWithoutPolygonsWithThem)
{
  CBrush3D *pbr = Brush();
  CBrushSector &bscA = AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  AddBox(pbr, FLOAT3D(3, 0, 0), FLOAT3D(4, 1, 1));
  bscA.bsc_strName = "Gone";
  CDynamicContainer<CBrushPolygon> cbpo;
  for (INDEX i = 0; i < 6; i++) {
    cbpo.Add(&bscA.bsc_abpoPolygons[i]);
  }
  m_wo.DeletePolygons(cbpo);
  CBrushMip *pbm = pbr->GetFirstMip();
  ASSERT_EQ(pbm->bm_abscSectors.Count(), 1);
  // From here on bscA refers to a sector that no longer exists, so the one that is left is taken
  // from the mip again.
  CBrushSector &bscB = pbm->bm_abscSectors[0];
  EXPECT_EQ(bscB.bsc_abpoPolygons.Count(), 6);
  EXPECT_FLOAT_EQ(pbm->bm_boxBoundingBox.Min()(1), 3.0f);

  // one polygon of the other: the sector stays with the rest
  cbpo.Clear();
  cbpo.Add(&bscB.bsc_abpoPolygons[iFloor]);
  m_wo.DeletePolygons(cbpo);
  ASSERT_EQ(pbm->bm_abscSectors.Count(), 1);
  EXPECT_EQ(pbm->bm_abscSectors[0].bsc_abpoPolygons.Count(), 5);
  // All twelve edges stay, since each edge of the floor also belongs to a wall.
  EXPECT_EQ(pbm->bm_abscSectors[0].bsc_abedEdges.Count(), 12);
}

TEST_F(WorldEditingTest, PolygonsCopiedToABrushShareTheirEdgesInANewSector)
{
  CBrush3D *pbrSrc = Brush(FALSE, FALSE, FLOAT3D(0, 2, 0));
  CBrushSector &bsc = AddBox(pbrSrc, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
  selbpo.Select(bsc.bsc_abpoPolygons[0]);
  selbpo.Select(bsc.bsc_abpoPolygons[iFloor]);
  bsc.bsc_abpoPolygons[iFloor].bpo_bppProperties.bpp_ubSurfaceType = 9;

  // an entity without a brush takes nothing
  CEntity *penNoBrush = NewEntity(m_wo);
  m_wo.CopyPolygonsToBrush(selbpo, penNoBrush);

  CBrush3D *pbrDst = Brush(FALSE, FALSE, FLOAT3D(5, 0, 0));
  m_wo.CopyPolygonsToBrush(selbpo, pbrDst->br_penEntity);
  EXPECT_EQ(selbpo.Count(), 2);
  CBrushMip *pbm = pbrDst->GetFirstMip();
  ASSERT_EQ(pbm->bm_abscSectors.Count(), 1);
  CBrushSector &bscNew = pbm->bm_abscSectors[0];
  EXPECT_EQ(bscNew.bsc_colAmbient, 0x000000FFu);
  ASSERT_EQ(bscNew.bsc_abpoPolygons.Count(), 2);
  // Two neighbouring squares have one edge and its two ends in common: 4 + 4 - 2 = 6 vertices and
  // 4 + 4 - 1 = 7 edges.
  EXPECT_EQ(bscNew.bsc_abvxVertices.Count(), 6);
  EXPECT_EQ(bscNew.bsc_abedEdges.Count(), 7);
  // in place in absolute space: the floor stays at y = 2, now 5 to the left of its brush
  EXPECT_FLOAT_EQ(pbm->bm_boxBoundingBox.Min()(2), 2.0f);
  EXPECT_FLOAT_EQ(pbm->bm_boxRelative.Min()(1), -5.0f);
  // The sum makes the check independent of the order in which the two polygons were copied.
  EXPECT_EQ(bscNew.bsc_abpoPolygons[0].bpo_bppProperties.bpp_ubSurfaceType +
            bscNew.bsc_abpoPolygons[1].bpo_bppProperties.bpp_ubSurfaceType, 9);
}

// The numbers are fixed here, so adding a counter or a timer to the profile means changing this
// test as well.
TEST(WorldEditingProfile, CountsOperationsWithFourCountersAndTwentySixTimers)
{
  EXPECT_EQ(_pfWorldEditingProfile, &wepWorldEditingProfile);
  EXPECT_STREQ(wepWorldEditingProfile.pfm_strTitle.str_String, "World editing");
  EXPECT_STREQ(wepWorldEditingProfile.pfm_strAveragingUnit.str_String, "operations");
  EXPECT_EQ(wepWorldEditingProfile.pfm_aCounters.Count(), 4);
  EXPECT_EQ(wepWorldEditingProfile.pfm_aTimers.Count(), 26);
}

using roomtest::ExpectBox;

// The copy lands in the target around a point under the sectors' middle, on whole units.
TEST_F(WorldEditingTest, CopiedSectorsAreCentredOnAWholeUnitPoint)
{
  CBrush3D *pbrSrc = Brush(FALSE, TRUE);
  // Together the two boxes span x 0.4 to 2.4, y -3.3 to 1 and z 1 to 2. The reference point takes
  // the middle in x and z but the bottom in y, and each is rounded to the nearest whole number, so
  // -3.3 gives -3.
  CBrushSector &bscA = AddBox(pbrSrc, FLOAT3D(0.4f, -3.3f, 1), FLOAT3D(1.4f, 1, 2));
  CBrushSector &bscB = AddBox(pbrSrc, FLOAT3D(1.4f, -3.3f, 1), FLOAT3D(2.4f, 0, 2));
  bscA.bsc_strName = "A";
  CBrush3D *pbrDst = Brush(FALSE, TRUE, FLOAT3D(20, 0, 0));
  CSelection<CBrushSector, BSCF_SELECTED> selbsc;
  selbsc.Select(bscA);
  selbsc.Select(bscB);
  const INDEX ctCommands = _pfWorldEditingProfile->GetAveragingCounter();

  m_wo.CopySectors(selbsc, pbrDst->br_penEntity, FALSE);

  EXPECT_EQ(_pfWorldEditingProfile->GetAveragingCounter(), ctCommands + 1);
  // the source keeps its sectors and its selection
  EXPECT_EQ(pbrSrc->GetFirstMip()->bm_abscSectors.Count(), 2);
  EXPECT_EQ(selbsc.Count(), 2);
  CBrushMip &bm = *pbrDst->GetFirstMip();
  ASSERT_EQ(bm.bm_abscSectors.Count(), 2);
  // reference point (1, -3, 2): 1.4 and 1.5 round to 1 and 2
  ExpectBox(bm.bm_boxRelative, FLOAT3D(-0.6f, -0.3f, -1), FLOAT3D(1.4f, 4, 0));
  // The absolute box is the relative one moved by the target's x = 20.
  ExpectBox(bm.bm_boxBoundingBox, FLOAT3D(19.4f, -0.3f, -1), FLOAT3D(21.4f, 4, 0));
  EXPECT_TRUE(m_wo.wo_bPortalLinksUpToDate);

  // with the entities in the sectors: each once, shifted by the same point, none left selected
  CEntity *penInBoth = NewEntity(m_wo, FLOAT3D(1.4f, 0, 1.5f));
  // The entity is put into both sectors by hand, so a copy made per sector would give two of it.
  AddRelationPair(bscA.bsc_rsEntities, penInBoth->en_rdSectors);
  AddRelationPair(bscB.bsc_rsEntities, penInBoth->en_rdSectors);
  CWorld woTarget;
  CBrush3D *pbrOther = AttachBrush(NewEntity(woTarget), FALSE, TRUE);
  const INDEX ctEntities = woTarget.wo_cenEntities.Count();
  m_wo.CopySectors(selbsc, pbrOther->br_penEntity, TRUE);
  ASSERT_EQ(woTarget.wo_cenEntities.Count(), ctEntities + 1);
  // The copy is appended, so it sits at the index that was the count before the call.
  CEntity &enCopy = woTarget.wo_cenEntities[ctEntities];
  EXPECT_EQ(enCopy.en_pecClass, penInBoth->en_pecClass);
  EXPECT_EQ(enCopy.en_ulFlags & ENF_SELECTED, 0u);
  const FLOAT3D vCopy = enCopy.GetPlacement().pl_vPosition;
  // The entity's (1.4, 0, 1.5) less the reference point (1, -3, 2) gives (0.4, 3, -0.5); the
  // target brush stands at the origin and adds nothing.
  EXPECT_NEAR(vCopy(1), 0.4f, 1e-5);
  EXPECT_NEAR(vCopy(2), 3.0f, 1e-5);
  EXPECT_NEAR(vCopy(3), -0.5f, 1e-5);
  EXPECT_EQ(pbrOther->GetFirstMip()->bm_abscSectors.Count(), 2);
}

TEST_F(WorldEditingTest, SectorsOfTwoMipsOrATargetWithoutABrushCopyNothingButCount)
{
  CBrush3D *pbrSrc = Brush();
  CBrushSector &bsc = AddBox(pbrSrc, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  // With TRUE the new mip starts with a copy of the first one's sectors, so there is a sector at
  // index 0 to select.
  CBrushMip *pbm2 = pbrSrc->NewBrushMipAfter(pbrSrc->GetFirstMip(), TRUE);
  CBrush3D *pbrDst = Brush();
  const INDEX ctCommands = _pfWorldEditingProfile->GetAveragingCounter();
  CSelection<CBrushSector, BSCF_SELECTED> selbsc;
  selbsc.Select(bsc);
  selbsc.Select(pbm2->bm_abscSectors[0]);
  // Every refused call still raises the averaging counter by one, so three calls make three
  // although no sector arrives anywhere.
  m_wo.CopySectors(selbsc, pbrDst->br_penEntity, FALSE);
  EXPECT_EQ(pbrDst->GetFirstMip()->bm_abscSectors.Count(), 0);

  selbsc.Clear();
  selbsc.Select(bsc);
  m_wo.CopySectors(selbsc, NewEntity(m_wo), FALSE);
  EXPECT_EQ(_pfWorldEditingProfile->GetAveragingCounter(), ctCommands + 2);

  // a brush whose mips end before the manual mip factor has no mip to copy into
  CBrush3D *pbrNoMip = Brush();
  pbrNoMip->GetFirstMip()->bm_fMaxDistance = -1.0f;
  ASSERT_EQ(m_wo.GetBrushMip(*pbrNoMip->br_penEntity), nullptr);
  m_wo.CopySectors(selbsc, pbrNoMip->br_penEntity, FALSE);
  EXPECT_EQ(pbrNoMip->GetFirstMip()->bm_abscSectors.Count(), 0);
  EXPECT_EQ(_pfWorldEditingProfile->GetAveragingCounter(), ctCommands + 3);
}

// Per sector of every brush, mip and sector in order: how many portals lead into it.
std::vector<INDEX> LinkCounts(CWorld &wo)
{
  // The order is part of the result: brushes by index, then mips in list order, then sectors. Two
  // worlds can be compared element by element only if saving and loading keeps that order.
  std::vector<INDEX> act;
  for (INDEX i = 0; i < wo.wo_baBrushes->ba_abrBrushes.Count(); i++) {
    FOREACHINLIST(CBrushMip, bm_lnInBrush, wo.wo_baBrushes->ba_abrBrushes[i].br_lhBrushMips, itbm) {
      for (INDEX j = 0; j < itbm->bm_abscSectors.Count(); j++) {
        act.push_back(itbm->bm_abscSectors[j].bsc_rdOtherSidePortals.Count());
      }
    }
  }
  return act;
}

// Per sector the same way: its polygon, edge and vertex counts.
std::vector<INDEX> SectorShapes(CWorld &wo)
{
  std::vector<INDEX> act;
  for (INDEX i = 0; i < wo.wo_baBrushes->ba_abrBrushes.Count(); i++) {
    FOREACHINLIST(CBrushMip, bm_lnInBrush, wo.wo_baBrushes->ba_abrBrushes[i].br_lhBrushMips, itbm) {
      for (INDEX j = 0; j < itbm->bm_abscSectors.Count(); j++) {
        CBrushSector &bsc = itbm->bm_abscSectors[j];
        // Three numbers go in per sector, so the result is three times as long as that of
        // LinkCounts for the same world.
        act.insert(act.end(), {bsc.bsc_abpoPolygons.Count(), bsc.bsc_abedEdges.Count(), bsc.bsc_abvxVertices.Count()});
      }
    }
  }
  return act;
}

// An editor's session: rooms added through CSG, one copied into another brush, polygons
// flipped and deleted, a mip added; the world still saves, loads and links its portals.
TEST_F(WorldEditingTest, AnEditingSessionLeavesAWorldThatSavesLoadsAndRelinks)
{
  CEntity *penBase = Brush(FALSE, TRUE)->br_penEntity;
  // The rooms touch at x = 4. Each template's world is destroyed at the end of its pass, so the
  // base must not keep a pointer into it.
  for (const auto &room : {std::make_pair(FLOAT3D(0, 0, 0), FLOAT3D(4, 3, 4)), std::make_pair(FLOAT3D(4, 0, 0), FLOAT3D(8, 3, 4))}) {
    CWorld woTemplate;
    CEntity *penTemplate = roomtest::MakeBoxTemplate(woTemplate, room.first, room.second, TRUE);
    m_wo.CSGAdd(*penBase, woTemplate, *penTemplate, CPlacement3D());
  }
  CBrushMip *pbmBase = penBase->en_pbrBrush->GetFirstMip();
  ASSERT_EQ(pbmBase->bm_abscSectors.Count(), 2);

  // the first room copied into a brush of its own
  CEntity *penCopy = Brush(FALSE, TRUE, FLOAT3D(0, 10, 0))->br_penEntity;
  CSelection<CBrushSector, BSCF_SELECTED> selbsc;
  selbsc.Select(pbmBase->bm_abscSectors[0]);
  m_wo.CopySectors(selbsc, penCopy, FALSE);
  selbsc.Clear();
  CBrushMip *pbmCopy = penCopy->en_pbrBrush->GetFirstMip();
  ASSERT_EQ(pbmCopy->bm_abscSectors.Count(), 1);
  // the portal into the room left behind became a wall
  for (INDEX i = 0; i < pbmCopy->bm_abscSectors[0].bsc_abpoPolygons.Count(); i++) {
    EXPECT_EQ(pbmCopy->bm_abscSectors[0].bsc_abpoPolygons[i].bpo_ulFlags & BPOF_PORTAL, 0u);
  }

  // the copy's floor flipped twice and its ceiling deleted; the base gets a second mip
  CBrushSector &bscCopy = pbmCopy->bm_abscSectors[0];
  // Two flips give back the old facing but leave two further planes in the sector, so the world
  // saved below holds planes that no polygon uses.
  m_wo.FlipPolygon(bscCopy.bsc_abpoPolygons[0]);
  m_wo.FlipPolygon(bscCopy.bsc_abpoPolygons[0]);
  CDynamicContainer<CBrushPolygon> cbpo;
  cbpo.Add(&bscCopy.bsc_abpoPolygons[1]);
  m_wo.DeletePolygons(cbpo);
  ASSERT_EQ(pbmCopy->bm_abscSectors.Count(), 1);
  // The count is read through the mip again after the deletion. A room has at least six polygons
  // and one was deleted, hence five or more.
  const INDEX ctCopyPolygons = pbmCopy->bm_abscSectors[0].bsc_abpoPolygons.Count();
  EXPECT_GE(ctCopyPolygons, 5);
  penBase->en_pbrBrush->NewBrushMipAfter(pbmBase, TRUE);
  // The links are rebuilt after the last edit, so the numbers taken next describe the world as it
  // is saved.
  m_wo.RebuildLinks();
  const std::vector<INDEX> actLinks = LinkCounts(m_wo);
  // One entry per sector: two in the base's first mip, two in its copied second mip and one in the
  // other brush.
  EXPECT_EQ(actLinks.size(), 2u + 2u + 1u);

  CWorld wo;
  roomtest::SaveAndLoad(m_wo, wo);
  // The loaded world is compared before its links are rebuilt, which tests the links that loading
  // restores. The rebuild afterwards must arrive at the same numbers from the loaded geometry.
  EXPECT_EQ(LinkCounts(wo), actLinks);
  EXPECT_EQ(SectorShapes(wo), SectorShapes(m_wo));
  wo.RebuildLinks();
  EXPECT_EQ(LinkCounts(wo), actLinks);
}

}  // namespace
