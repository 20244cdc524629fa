// Sector geometry upkeep: volumes, major axes, boxes at the entity's placement, BSP trees of
// zoning and field brushes, the entities inside zoning sectors and portals' non-precise polygons.

#include "RoomTestSupport.h"

#include <Engine/Base/Console.h>

namespace {

using roomtest::AddBox;
using roomtest::AttachBrush;
using roomtest::NewEntity;

class SectorGeometryTest : public ::testing::Test {
protected:
  void SetUp() override { enttest::StartEntityParts(); }
  CWorld m_wo;
};

using roomtest::ExpectBox;

TEST_F(SectorGeometryTest, ClosedRoomsHaveNegativeVolume)
{
  for (BOOL bFacingIn : {TRUE, FALSE}) {
    CBrushSector &bsc = AddBox(AttachBrush(NewEntity(m_wo)), FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1), bFacingIn);
    EXPECT_DOUBLE_EQ(bsc.CalculateVolume(), bFacingIn ? -1.0 : 1.0);
    EXPECT_EQ(bsc.bsc_ulFlags & BSCF_OPENSECTOR, bFacingIn ? 0u : BSCF_OPENSECTOR);
    // the volume pass triangulated every face
    EXPECT_EQ(bsc.bsc_abpoPolygons[5].bpo_aiTriangleElements.Count(), 6);
  }
}

// The brush's pass restores the precision it found; the sector's own passes leave 53 bits for
// the editing operations that follow them.
TEST_F(SectorGeometryTest, OnlyTheBrushRestoresThePrecision)
{
  CBrush3D *pbr = AttachBrush(NewEntity(m_wo), FALSE, TRUE);
  CBrushSector &bsc = AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  SetFPUPrecision(FPT_24);
  pbr->CalculateBoundingBoxes();
  bsc.FindEntitiesInSector();
  EXPECT_EQ(GetFPUPrecision(), FPT_24);
  bsc.CalculateVolume();
  EXPECT_EQ(GetFPUPrecision(), FPT_53);
  SetFPUPrecision(FPT_64);
  bsc.UpdateSector();
  EXPECT_EQ(GetFPUPrecision(), FPT_53);
}

TEST_F(SectorGeometryTest, OnlyAFieldBrushWarnsOfAnOpenSector)
{
  streamtest::CaptureConsole();
  AddBox(AttachBrush(NewEntity(m_wo)), FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1), FALSE);
  EXPECT_STREQ(con_strCapture.str_String, "");
  CBrush3D *pbrField = AttachBrush(NewEntity(m_wo), TRUE);
  // the settings are only tested for presence here
  static int iSettings;
  pbrField->br_pfsFieldSettings = (CFieldSettings *)&iSettings;
  AddBox(pbrField, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1), TRUE);
  EXPECT_STREQ(con_strCapture.str_String, "");
  AddBox(pbrField, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1), FALSE);
  EXPECT_STREQ(con_strCapture.str_String, "Warning: Open sector in a field brush!\n");
  con_bCapture = 0;
}

TEST_F(SectorGeometryTest, MajorAxesAreTheNormalsSmallerComponents)
{
  CBrushSector &bsc = AddBox(AttachBrush(NewEntity(m_wo)), FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  const struct {
    DOUBLE3D vNormal;
    INDEX iAxis1, iAxis2;
  } acases[] = {
    {DOUBLE3D(0.6, 0.8, 0), 3, 1},
    {DOUBLE3D(0.8, 0.6, 0), 2, 3},
    {DOUBLE3D(0, 0, 1), 1, 2},
    {DOUBLE3D(0.7071, 0.7071, 0), 2, 3},
    {DOUBLE3D(0, -1, 0), 3, 1},
  };
  for (const auto &c : acases) {
    bsc.bsc_abplPlanes[0].bpl_pldRelative = DOUBLEplane3D(c.vNormal, 0.0);
    bsc.bsc_pbmBrushMip->bm_pbrBrush->CalculateBoundingBoxes();
    EXPECT_EQ(bsc.bsc_abplPlanes[0].bpl_iPlaneMajorAxis1, c.iAxis1) << c.vNormal(1) << " " << c.vNormal(2);
    EXPECT_EQ(bsc.bsc_abplPlanes[0].bpl_iPlaneMajorAxis2, c.iAxis2) << c.vNormal(1) << " " << c.vNormal(2);
  }
}

TEST_F(SectorGeometryTest, AMipWithoutSectorsGetsASmallBoxAtItsEntity)
{
  CBrush3D *pbr = AttachBrush(NewEntity(m_wo, FLOAT3D(5, 0, 0)));
  pbr->CalculateBoundingBoxes();
  ExpectBox(pbr->GetFirstMip()->bm_boxBoundingBox, FLOAT3D(4.99f, -0.01f, -0.01f), FLOAT3D(5.01f, 0.01f, 0.01f));
  ExpectBox(pbr->GetFirstMip()->bm_boxRelative, FLOAT3D(-0.01f, -0.01f, -0.01f), FLOAT3D(0.01f, 0.01f, 0.01f));
}

// Heading 180 turns x and z around: the room's absolute box moves, its relative box stays.
TEST_F(SectorGeometryTest, MovingTheEntityMovesOnlyTheAbsoluteForms)
{
  CEntity *pen = NewEntity(m_wo);
  CBrush3D *pbr = AttachBrush(pen);
  CBrushSector &bsc = AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 2, 1));
  pen->SetPlacement(CPlacement3D(FLOAT3D(10, 0, 0), ANGLE3D(180, 0, 0)));
  pbr->CalculateBoundingBoxes();
  ExpectBox(bsc.bsc_boxRelative, FLOAT3D(0, 0, 0), FLOAT3D(1, 2, 1));
  ExpectBox(bsc.bsc_boxBoundingBox, FLOAT3D(9, 0, -1), FLOAT3D(10, 2, 0));
  ExpectBox(pbr->GetFirstMip()->bm_boxBoundingBox, FLOAT3D(9, 0, -1), FLOAT3D(10, 2, 0));
  ExpectBox(pbr->GetFirstMip()->bm_boxRelative, FLOAT3D(0, 0, 0), FLOAT3D(1, 2, 1));
  // the floor faces up in both spaces
  const CBrushPlane &bplFloor = *bsc.bsc_abpoPolygons[2].bpo_pbplPlane;
  EXPECT_NEAR(bplFloor.bpl_plAbsolute(2), 1.0f, 1e-6);

  // an absolute position goes back through the entity's placement
  CBrushVertex &bvx = bsc.bsc_abvxVertices[7];
  bvx.SetAbsolutePosition(DOUBLE3D(9.5, 1.5, -0.25));
  EXPECT_NEAR(bvx.bvx_vdRelative(1), 0.5, 1e-6);
  EXPECT_NEAR(bvx.bvx_vdRelative(2), 1.5, 1e-6);
  EXPECT_NEAR(bvx.bvx_vdRelative(3), 0.25, 1e-6);
  EXPECT_EQ(*bvx.bvx_pvRender, bvx.bvx_vRelative);
}

TEST_F(SectorGeometryTest, OnlyZoningAndFieldBrushesGetTrees)
{
  const struct {
    BOOL bField, bZoning, bTree;
  } acases[] = {{FALSE, FALSE, FALSE}, {FALSE, TRUE, TRUE}, {TRUE, FALSE, TRUE}};
  for (const auto &c : acases) {
    CBrushSector &bsc = AddBox(AttachBrush(NewEntity(m_wo), c.bField, c.bZoning), FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
    EXPECT_EQ(bsc.bsc_pbspBSPTree->bt_pbnRoot != NULL, c.bTree) << c.bField << c.bZoning;
    if (c.bTree) {
      EXPECT_EQ(bsc.bsc_pbspBSPTree->TestSphere(DOUBLE3D(0.5, 0.5, 0.5), 0.1), 1.0f);
      EXPECT_EQ(bsc.bsc_pbspBSPTree->TestSphere(DOUBLE3D(1.5, 0.5, 0.5), 0.1), -1.0f);
    }
  }
}

// Moved vertices keep the tree they had: the tree still holds the box where it was.
TEST_F(SectorGeometryTest, VertexChangesKeepTheTree)
{
  CBrushSector &bsc = AddBox(AttachBrush(NewEntity(m_wo), FALSE, TRUE), FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  for (INDEX i = 0; i < bsc.bsc_abvxVertices.Count(); i++) {
    bsc.bsc_abvxVertices[i].bvx_vdRelative(1) += 1.0;
  }
  bsc.UpdateVertexChanges();
  EXPECT_EQ(bsc.bsc_pbspBSPTree->TestSphere(DOUBLE3D(0.5, 0.5, 0.5), 0.1), 1.0f);
  EXPECT_EQ(bsc.bsc_ulTempFlags, 0u);
  ExpectBox(bsc.bsc_boxBoundingBox, FLOAT3D(1, 0, 0), FLOAT3D(2, 1, 1));
  EXPECT_NEAR(bsc.bsc_abpoPolygons[0].bpo_pbplPlane->bpl_pldRelative.pl_distance, 1.0, 1e-12);
  // without the mark the tree follows the geometry
  bsc.UpdateSector();
  EXPECT_EQ(bsc.bsc_pbspBSPTree->TestSphere(DOUBLE3D(0.5, 0.5, 0.5), 0.1), -1.0f);
  EXPECT_EQ(bsc.bsc_pbspBSPTree->TestSphere(DOUBLE3D(1.5, 0.5, 0.5), 0.1), 1.0f);
}

// Portal links survive a recalculation only while they are marked to stay, and their
// validity is the world's to know.
TEST_F(SectorGeometryTest, PortalLinksStayOnlyWhileKept)
{
  CBrush3D *pbr = AttachBrush(NewEntity(m_wo), FALSE, TRUE);
  CBrushSector &bscA = AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  CBrushSector &bscB = AddBox(pbr, FLOAT3D(1, 0, 0), FLOAT3D(2, 1, 1));
  CBrushPolygon &bpoPortal = bscA.bsc_abpoPolygons[1];
  auto linked = [&] {
    return !bpoPortal.bpo_rsOtherSideSectors.IsEmpty() && !bscB.bsc_rdOtherSidePortals.IsEmpty();
  };
  AddRelationPair(bpoPortal.bpo_rsOtherSideSectors, bscB.bsc_rdOtherSidePortals);

  _bDontDiscardLinks = TRUE;
  pbr->CalculateBoundingBoxes();
  _bDontDiscardLinks = FALSE;
  EXPECT_TRUE(linked());
  EXPECT_TRUE(m_wo.wo_bPortalLinksUpToDate);

  bscA.bsc_ulTempFlags |= BSCTF_PRELOADEDLINKS;
  bscB.bsc_ulTempFlags |= BSCTF_PRELOADEDLINKS;
  pbr->CalculateBoundingBoxes();
  EXPECT_TRUE(linked());
  EXPECT_FALSE(m_wo.wo_bPortalLinksUpToDate);
  EXPECT_EQ(bscA.bsc_ulTempFlags | bscB.bsc_ulTempFlags, 0u);
  pbr->CalculateBoundingBoxes();
  EXPECT_TRUE(bpoPortal.bpo_rsOtherSideSectors.IsEmpty());
  EXPECT_TRUE(bscB.bsc_rdOtherSidePortals.IsEmpty());

  // the mip's union alone drops every link
  AddRelationPair(bpoPortal.bpo_rsOtherSideSectors, bscB.bsc_rdOtherSidePortals);
  m_wo.wo_bPortalLinksUpToDate = TRUE;
  pbr->GetFirstMip()->UpdateBoundingBox();
  EXPECT_TRUE(bpoPortal.bpo_rsOtherSideSectors.IsEmpty());
  EXPECT_FALSE(m_wo.wo_bPortalLinksUpToDate);
  ExpectBox(pbr->GetFirstMip()->bm_boxBoundingBox, FLOAT3D(0, 0, 0), FLOAT3D(2, 1, 1));
}

// An entity with a spatial range: a cube of half size fRadius around its position.
CEntity *RangedEntity(CWorld &wo, const FLOAT3D &vPosition, CEntity::RenderType rt, FLOAT fRadius = 1.0f)
{
  CEntity *pen = NewEntity(wo, vPosition);
  pen->en_RenderType = rt;
  pen->en_fSpatialClassificationRadius = fRadius;
  pen->en_boxSpatialClassification = FLOATaabbox3D(FLOAT3D(0, 0, 0), fRadius);
  return pen;
}

std::vector<CEntity *> EntitiesInSector(CBrushSector &bsc, const std::vector<CEntity *> &apenCandidates)
{
  std::vector<CEntity *> apen;
  FOREACHINLIST(CRelationLnk, rl_lnSrc, bsc.bsc_rsEntities, itlnk) {
    for (CEntity *pen : apenCandidates) {
      if (itlnk->rl_prdDst == &pen->en_rdSectors) {
        apen.push_back(pen);
      }
    }
  }
  return apen;
}

TEST_F(SectorGeometryTest, ZoningSectorsListBrushLikeEntitiesFirst)
{
  CBrush3D *pbrRoom = AttachBrush(NewEntity(m_wo), FALSE, TRUE);
  CEntity *penModelA = RangedEntity(m_wo, FLOAT3D(5, 5, 5), CEntity::RT_MODEL);
  CEntity *penBrush = RangedEntity(m_wo, FLOAT3D(2, 2, 2), CEntity::RT_BRUSH);
  CEntity *penModelB = RangedEntity(m_wo, FLOAT3D(9.5f, 5, 5), CEntity::RT_MODEL);
  CEntity *penTerrain = RangedEntity(m_wo, FLOAT3D(5, 1, 5), CEntity::RT_TERRAIN);
  CEntity *penOutside = RangedEntity(m_wo, FLOAT3D(15, 5, 5), CEntity::RT_MODEL);
  CEntity *penNoRange = RangedEntity(m_wo, FLOAT3D(5, 5, 5), CEntity::RT_MODEL, -1.0f);
  const std::vector<CEntity *> apen = {penModelA, penBrush, penModelB, penTerrain, penOutside, penNoRange};

  CBrushSector &bscRoom = AddBox(pbrRoom, FLOAT3D(0, 0, 0), FLOAT3D(10, 10, 10));
  EXPECT_EQ(EntitiesInSector(bscRoom, apen), std::vector<CEntity *>({penTerrain, penBrush, penModelA, penModelB}));
  // the entity's own list has the sector
  ASSERT_FALSE(penModelB->en_rdSectors.IsEmpty());
  EXPECT_EQ(CRelationLnk::FromDstNode(&penModelB->en_rdSectors.IterationHead())->rl_prsSrc, &bscRoom.bsc_rsEntities);

  // a brush that is no zone keeps no entities
  CBrushSector &bscPlain = AddBox(AttachBrush(NewEntity(m_wo)), FLOAT3D(0, 0, 0), FLOAT3D(10, 10, 10));
  bscPlain.FindEntitiesInSector();
  EXPECT_TRUE(bscPlain.bsc_rsEntities.IsEmpty());
  pbrRoom->SwitchToNonZoning();
  EXPECT_TRUE(bscRoom.bsc_rsEntities.IsEmpty());
  pbrRoom->SwitchToZoning();
  EXPECT_EQ(EntitiesInSector(bscRoom, apen).size(), 4u);
}

// A portal's non-precise polygon lies a little inside the room behind it, plane and edges
// alike, so that portal linking finds the neighbour.
TEST_F(SectorGeometryTest, NonPrecisePortalPolygonsLieInTheNeighbour)
{
  CBrush3D *pbr = AttachBrush(NewEntity(m_wo), FALSE, TRUE);
  CBrushSector &bscA = AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  CBrushSector &bscB = AddBox(pbr, FLOAT3D(1, 0, 0), FLOAT3D(2, 1, 1));
  ASSERT_EQ(roomtest::JoinBoxes(bscA, bscB), 1);
  CBrushPolygon &bpoPortal = bscA.bsc_abpoPolygons[1];
  ASSERT_EQ(bpoPortal.bpo_ulFlags, 0x400801u);

  BSPPolygon<DOUBLE, 3> bspo;
  bpoPortal.CreateBSPPolygonNonPrecise(bspo);
  EXPECT_NEAR(bspo.Normal()(1), -1.0, 1e-12);
  EXPECT_NEAR(bspo.pl_distance, -1.01, 1e-6);
  EXPECT_EQ(bspo.bspp_ulPlaneTag, 1u);
  ASSERT_EQ(bspo.bspp_aedEdges.Count(), 4);
  DOUBLE3D vCenter(0.0, 0.0, 0.0);
  for (INDEX i = 0; i < 4; i++) {
    for (const DOUBLE3D &v : {bspo.bspp_aedEdges[i].bspe_vVertex0, bspo.bspp_aedEdges[i].bspe_vVertex1}) {
      EXPECT_NEAR(v(1), 1.01, 1e-6);
      EXPECT_NEAR(bspo.PointDistance(v), 0.0, 1e-6);
      vCenter += v / 8.0;
    }
  }
  EXPECT_EQ(bscB.bsc_pbspBSPTree->TestSphere(vCenter, 0.001), 1.0f);
  EXPECT_EQ(bscA.bsc_pbspBSPTree->TestSphere(vCenter, 0.001), -1.0f);
  BSPPolygon<FLOAT, 3> bspoFloat;
  bpoPortal.CreateBSPPolygonNonPrecise(bspoFloat);
  EXPECT_NEAR(bspoFloat.bspp_aedEdges[2].bspe_vVertex1(1), 1.01f, 1e-6);
}

// A brush that became zoning after its boxes were made has no trees yet: portal linking
// leaves its sectors alone until the next boxes give them trees.
TEST_F(SectorGeometryTest, PortalLinkingSkipsSectorsWithoutTrees)
{
  CEntity *pen = NewEntity(m_wo);
  CBrush3D *pbr = AttachBrush(pen);
  CBrushSector &bscA = AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  CBrushSector &bscB = AddBox(pbr, FLOAT3D(1, 0, 0), FLOAT3D(2, 1, 1));
  ASSERT_EQ(roomtest::JoinBoxes(bscA, bscB), 1);
  pen->en_ulFlags |= ENF_ZONING;
  ASSERT_EQ(bscA.bsc_pbspBSPTree->bt_pbnRoot, nullptr);
  m_wo.wo_baBrushes->LinkPortalsAndSectors();
  EXPECT_TRUE(bscB.bsc_rdOtherSidePortals.IsEmpty());
  pbr->CalculateBoundingBoxes();
  m_wo.wo_baBrushes->LinkPortalsAndSectors();
  EXPECT_EQ(bscB.bsc_rdOtherSidePortals.Count(), 1);
}

}  // namespace
