// The world's CSG commands, played as a world editor plays them: templates in a world of their
// own, added to, carved out of and splitting the world-base brush of another.

#include "RoomTestSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Math/Object3D.h>
#include <Engine/Network/Network.h>
#include <Engine/World/WorldEditingProfile.h>

namespace {

using roomtest::MakeBoxTemplate;

class WorldCSGTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    enttest::StartEntityParts();
    m_penBase = roomtest::NewEntity(m_wo);
    m_pbrBase = roomtest::AttachBrush(m_penBase, FALSE, TRUE);
  }
  CBrushMip &BaseMip(void) { return *m_pbrBase->GetFirstMip(); }
  // a room template added to the base at a shift
  void AddRoom(const FLOAT3D &vMin, const FLOAT3D &vMax, const char *strName)
  {
    CWorld woTemplate;
    CEntity *pen = MakeBoxTemplate(woTemplate, vMin, vMax, TRUE, strName);
    m_wo.CSGAdd(*m_penBase, woTemplate, *pen, CPlacement3D());
  }
  CBrushSector *SectorNamed(const char *strName)
  {
    for (INDEX i = 0; i < BaseMip().bm_abscSectors.Count(); i++) {
      if (BaseMip().bm_abscSectors[i].bsc_strName == CTString(strName)) {
        return &BaseMip().bm_abscSectors[i];
      }
    }
    return NULL;
  }
  CWorld m_wo;
  CEntity *m_penBase;
  CBrush3D *m_pbrBase;
};

INDEX CountPortals(CBrushSector &bsc)
{
  INDEX ct = 0;
  for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
    ct += (bsc.bsc_abpoPolygons[i].bpo_ulFlags & BPOF_PORTAL) ? 1 : 0;
  }
  return ct;
}

TEST_F(WorldCSGTest, AddedRoomsJoinThroughLinkedPortals)
{
  const INDEX ctCommands = _pfWorldEditingProfile->GetAveragingCounter();
  AddRoom(FLOAT3D(0, 0, 0), FLOAT3D(4, 3, 4), "first");
  AddRoom(FLOAT3D(3, 0, 0), FLOAT3D(8, 3, 4), "second");
  EXPECT_EQ(_pfWorldEditingProfile->GetAveragingCounter(), ctCommands + 2);
  ASSERT_EQ(BaseMip().bm_abscSectors.Count(), 2);
  CBrushSector *pbscFirst = SectorNamed("first"), *pbscSecond = SectorNamed("second");
  ASSERT_TRUE(pbscFirst != NULL && pbscSecond != NULL);
  EXPECT_NEAR(pbscFirst->CalculateVolume(), -48.0, 1e-6);
  EXPECT_NEAR(pbscSecond->CalculateVolume(), -48.0, 1e-6);
  EXPECT_TRUE(m_wo.wo_bPortalLinksUpToDate);
  for (CBrushSector *pbsc : {pbscFirst, pbscSecond}) {
    EXPECT_EQ(CountPortals(*pbsc), 1);
    EXPECT_EQ(pbsc->bsc_rdOtherSidePortals.Count(), 1);
  }

  // the links come back with the world
  CWorld wo;
  roomtest::SaveAndLoad(m_wo, wo);
  CBrushMip &bmLoaded = *wo.wo_baBrushes->ba_abrBrushes[0].GetFirstMip();
  ASSERT_EQ(bmLoaded.bm_abscSectors.Count(), 2);
  for (INDEX i = 0; i < 2; i++) {
    EXPECT_EQ(bmLoaded.bm_abscSectors[i].bsc_rdOtherSidePortals.Count(), 1);
  }
}

// Rooms that only touch, back to back, share their touching face as one portal each.
TEST_F(WorldCSGTest, RoomsTouchingBackToBackJoinThroughAPortal)
{
  AddRoom(FLOAT3D(0, 0, 0), FLOAT3D(4, 3, 4), "first");
  AddRoom(FLOAT3D(4, 0, 0), FLOAT3D(8, 3, 4), "second");
  ASSERT_EQ(BaseMip().bm_abscSectors.Count(), 2);
  for (const char *strName : {"first", "second"}) {
    SCOPED_TRACE(strName);
    CBrushSector *pbsc = SectorNamed(strName);
    ASSERT_TRUE(pbsc != NULL);
    EXPECT_NEAR(pbsc->CalculateVolume(), -48.0, 1e-6);
    EXPECT_EQ(CountPortals(*pbsc), 1);
    EXPECT_EQ(pbsc->bsc_rdOtherSidePortals.Count(), 1);
  }
}

// The template's other entities come along, placed with it; its brush entity does not. A world
// mirrored and stretched from one built by CSG has the same rooms, linked the same way.
TEST_F(WorldCSGTest, AddingBringsTheTemplatesEntitiesAndMirrorsKeepTheLinks)
{
  AddRoom(FLOAT3D(0, 0, 0), FLOAT3D(4, 3, 4), "first");
  CWorld woTemplate;
  CEntity *penTemplate = MakeBoxTemplate(woTemplate, FLOAT3D(3, 0, 0), FLOAT3D(8, 3, 4), TRUE, "second");
  roomtest::NewEntity(woTemplate, FLOAT3D(6, 1, 2));
  const INDEX ctEntities = m_wo.wo_cenEntities.Count();
  m_wo.CSGAdd(*m_penBase, woTemplate, *penTemplate, CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
  ASSERT_EQ(m_wo.wo_cenEntities.Count(), ctEntities + 1);
  EXPECT_EQ(m_wo.wo_cenEntities[ctEntities].en_plPlacement.pl_vPosition, FLOAT3D(6, 1, 2));

  CWorld woMirrored;
  woMirrored.MirrorAndStretch(m_wo, 2.0f, WMT_X);
  CBrushMip &bmMirrored = *woMirrored.wo_baBrushes->ba_abrBrushes[0].GetFirstMip();
  ASSERT_EQ(bmMirrored.bm_abscSectors.Count(), 2);
  for (INDEX i = 0; i < 2; i++) {
    CBrushSector &bsc = bmMirrored.bm_abscSectors[i];
    EXPECT_NEAR(bsc.CalculateVolume(), -48.0 * 8, 1e-3) << i;
    EXPECT_EQ(bsc.bsc_rdOtherSidePortals.Count(), 1) << i;
  }
}

TEST_F(WorldCSGTest, TemplatesWithAndWithoutTheirOpenSector)
{
  // a template with only rooms runs only the closed part: into an empty base, as it is
  AddRoom(FLOAT3D(0, 0, 0), FLOAT3D(2, 2, 2), "room");
  ASSERT_EQ(BaseMip().bm_abscSectors.Count(), 1);
  EXPECT_FALSE(BaseMip().bm_abscSectors[0].bsc_ulFlags & BSCF_OPENSECTOR);

  // a block with a portal into an empty base: its portals become walls
  CWorld woBlock, woTemplate;
  CEntity *penTarget = roomtest::NewEntity(woBlock);
  CBrush3D *pbrTarget = roomtest::AttachBrush(penTarget);
  CEntity *penBlock = MakeBoxTemplate(woTemplate, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1), FALSE);
  penBlock->en_pbrBrush->GetFirstMip()->bm_abscSectors[0].bsc_abpoPolygons[2].bpo_ulFlags |= BPOF_PORTAL;
  woBlock.CSGAdd(*penTarget, woTemplate, *penBlock, CPlacement3D());
  ASSERT_EQ(pbrTarget->GetFirstMip()->bm_abscSectors.Count(), 1);
  CBrushSector &bscSolid = pbrTarget->GetFirstMip()->bm_abscSectors[0];
  EXPECT_TRUE(bscSolid.bsc_ulFlags & BSCF_OPENSECTOR);
  EXPECT_EQ(CountPortals(bscSolid), 0);

  // a block far from every sector of the target is combined with the target's open sector:
  // it becomes six more walls of the space around the first block
  CWorld woFar;
  CEntity *penFar = MakeBoxTemplate(woFar, FLOAT3D(30, 0, 0), FLOAT3D(31, 1, 1), FALSE);
  woBlock.CSGAdd(*penTarget, woFar, *penFar, CPlacement3D());
  ASSERT_EQ(pbrTarget->GetFirstMip()->bm_abscSectors.Count(), 1);
  EXPECT_EQ(pbrTarget->GetFirstMip()->bm_abscSectors[0].bsc_abpoPolygons.Count(), 12);
  EXPECT_NEAR(pbrTarget->GetFirstMip()->bm_abscSectors[0].CalculateVolume(), 2.0, 1e-6);
}

TEST_F(WorldCSGTest, RemovingABlockCarvesARoom)
{
  AddRoom(FLOAT3D(0, 0, 0), FLOAT3D(8, 4, 8), "hall");
  CWorld woTemplate;
  CEntity *penTemplate = MakeBoxTemplate(woTemplate, FLOAT3D(2, 1, 2), FLOAT3D(4, 2, 3), FALSE);
  m_wo.CSGRemove(*m_penBase, woTemplate, *penTemplate, CPlacement3D());
  // the hall keeps its walls and gets the carved space's faces as portals; the carved space
  // is a room of its own, all portals
  ASSERT_EQ(BaseMip().bm_abscSectors.Count(), 2);
  CBrushSector *pbscHall = SectorNamed("hall");
  ASSERT_NE(pbscHall, (CBrushSector *)NULL);
  CBrushSector &bscCarved = &BaseMip().bm_abscSectors[0] == pbscHall ? BaseMip().bm_abscSectors[1]
                                                                      : BaseMip().bm_abscSectors[0];
  EXPECT_NEAR(pbscHall->CalculateVolume(), -(256.0 - 2.0), 1e-6);
  EXPECT_NEAR(bscCarved.CalculateVolume(), -2.0, 1e-6);
  EXPECT_EQ(CountPortals(bscCarved), 6);
  EXPECT_EQ(CountPortals(*pbscHall), 6);
  EXPECT_EQ(pbscHall->bsc_abpoPolygons.Count(), 12);
  EXPECT_EQ(pbscHall->bsc_rdOtherSidePortals.Count(), 6);
}

// The template is joined before anything else, also when the target has no brush to carve.
TEST_F(WorldCSGTest, RemovingATwoSectorTemplateJoinsItFirst)
{
  CEntity *penNoBrush = roomtest::NewEntity(m_wo);
  for (CEntity *penTarget : {m_penBase, penNoBrush}) {
    CWorld woTemplate;
    CEntity *penTemplate = MakeBoxTemplate(woTemplate, FLOAT3D(20, 0, 0), FLOAT3D(21, 1, 1), TRUE);
    CObject3D obSecond;
    csgtest::AddBox(obSecond, DOUBLE3D(21, 0, 0), DOUBLE3D(22, 1, 1), TRUE);
    penTemplate->en_pbrBrush->GetFirstMip()->AddFromObject3D_t(obSecond);
    penTemplate->en_pbrBrush->CalculateBoundingBoxes();
    const INDEX ctCommands = _pfWorldEditingProfile->GetAveragingCounter();
    m_wo.CSGRemove(*penTarget, woTemplate, *penTemplate, CPlacement3D());
    EXPECT_EQ(_pfWorldEditingProfile->GetAveragingCounter(), ctCommands + 2);
    ASSERT_EQ(penTemplate->en_pbrBrush->GetFirstMip()->bm_abscSectors.Count(), 1);
    EXPECT_NEAR(penTemplate->en_pbrBrush->GetFirstMip()->bm_abscSectors[0].CalculateVolume(), -2.0, 1e-6);
  }
}

TEST_F(WorldCSGTest, SplitSectorsWithoutSelectionSplitsThoseInRange)
{
  AddRoom(FLOAT3D(0, 0, 0), FLOAT3D(4, 2, 2), "west");
  AddRoom(FLOAT3D(4, 0, 0), FLOAT3D(8, 2, 2), "east");
  AddRoom(FLOAT3D(20, 0, 0), FLOAT3D(22, 2, 2), "far");
  SectorNamed("west")->bsc_ulEditorValue = 5;
  SectorNamed("west")->bsc_colAmbient = 0x102030FF;
  CWorld woTemplate;
  CEntity *penSplitter = MakeBoxTemplate(woTemplate, FLOAT3D(3, -1, -1), FLOAT3D(5, 3, 3), TRUE);
  CSelection<CBrushSector, BSCF_SELECTED> selbsc;
  m_wo.SplitSectors(*m_penBase, selbsc, woTemplate, *penSplitter, CPlacement3D());
  EXPECT_EQ(selbsc.Count(), 0);
  EXPECT_EQ(BaseMip().bm_abscSectors.Count(), 5);
  INDEX ctWestParts = 0;
  for (INDEX i = 0; i < BaseMip().bm_abscSectors.Count(); i++) {
    CBrushSector &bsc = BaseMip().bm_abscSectors[i];
    EXPECT_EQ(bsc.bsc_ulFlags & (BSCF_SELECTED | BSCF_SELECTEDFORCSG), 0UL);
    if (bsc.bsc_ulEditorValue == 5) {
      EXPECT_EQ(bsc.bsc_colAmbient, 0x102030FFUL);
      ctWestParts++;
    }
  }
  // both parts of the west room keep its properties: the part inside takes them from it
  EXPECT_EQ(ctWestParts, 2);
}

TEST_F(WorldCSGTest, JoinSectorsKeepsTheFirstOnesProperties)
{
  AddRoom(FLOAT3D(0, 0, 0), FLOAT3D(2, 2, 2), "A");
  AddRoom(FLOAT3D(2, 0, 0), FLOAT3D(4, 2, 2), "B");
  AddRoom(FLOAT3D(4, 0, 0), FLOAT3D(6, 2, 2), "C");
  CBrushSector *apbsc[3] = {SectorNamed("A"), SectorNamed("B"), SectorNamed("C")};
  for (INDEX i = 0; i < 3; i++) {
    apbsc[i]->bsc_ulEditorValue = 10 + i;
    apbsc[i]->bsc_colAmbient = 0x10101000 + i;
    apbsc[i]->bsc_ulFlags |= (i + 1) << BSCB_FOG;
  }
  CSelection<CBrushSector, BSCF_SELECTED> selbsc;
  selbsc.Select(*apbsc[0]);
  EXPECT_FALSE(m_wo.CanJoinSectors(selbsc));
  selbsc.Select(*apbsc[1]);
  selbsc.Select(*apbsc[2]);
  EXPECT_TRUE(m_wo.CanJoinSectors(selbsc));
  m_wo.JoinSectors(selbsc);
  ASSERT_EQ(BaseMip().bm_abscSectors.Count(), 1);
  CBrushSector &bsc = BaseMip().bm_abscSectors[0];
  EXPECT_STREQ(bsc.bsc_strName.str_String, "A");
  EXPECT_EQ(bsc.bsc_ulEditorValue, 10UL);
  EXPECT_EQ(bsc.bsc_colAmbient, 0x10101000UL);
  EXPECT_EQ((bsc.bsc_ulFlags >> BSCB_FOG) & 0xF, 1UL);
  EXPECT_EQ(bsc.bsc_ulFlags & BSCF_SELECTED, 0UL);
  EXPECT_NEAR(bsc.CalculateVolume(), -24.0, 1e-6);
  EXPECT_EQ(CountPortals(bsc), 0);
}

// The base's room with a doorway on its x = 4 face (the portal and four walls around it),
// through CSG, so that coplanar polygons share one plane object.
TEST_F(WorldCSGTest, JoiningPolygonsOnOnePlane)
{
  struct Case {
    BOOL bAll;
    INDEX ctOnFace, ctPortals;
  } acases[] = {{FALSE, 1, 0}, {TRUE, 2, 1}};
  for (const Case &c : acases) {
    CWorld wo, woTemplate;
    CEntity *penBase = roomtest::NewEntity(wo);
    CBrush3D *pbrBase = roomtest::AttachBrush(penBase);
    CEntity *penTemplate = roomtest::NewEntity(woTemplate);
    CBrush3D *pbrTemplate = roomtest::AttachBrush(penTemplate);
    CStaticStackArray<FLOATaabbox3D> aboxDoors;
    aboxDoors.Push() = FLOATaabbox3D(FLOAT3D(4, 0.5f, 1), FLOAT3D(4, 2, 3));
    CBrushSector &bscTemplate = *pbrTemplate->GetFirstMip()->bm_abscSectors.New(1);
    bscTemplate.bsc_pbmBrushMip = pbrTemplate->GetFirstMip();
    MakeRoomSector(bscTemplate, FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(4, 3, 4)), aboxDoors);
    bscTemplate.UpdateSector();
    wo.CSGAdd(*penBase, woTemplate, *penTemplate, CPlacement3D());
    CBrushSector &bsc = pbrBase->GetFirstMip()->bm_abscSectors[0];
    // CSG turned the template's portal into a wall: make it a portal again
    // the walls first: the first selected polygon takes the others in
    CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
    CBrushPolygon *pbpoDoor = NULL;
    for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
      CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i];
      if (bpo.bpo_pbplPlane->bpl_pldRelative == DOUBLEplane3D(DOUBLE3D(-1, 0, 0), -4.0)) {
        if (bpo.bpo_boxBoundingBox.Size()(2) == 1.5f && bpo.bpo_boxBoundingBox.Size()(3) == 2.0f) {
          bpo.bpo_ulFlags |= BPOF_PORTAL | BPOF_PASSABLE;
          pbpoDoor = &bpo;
        } else {
          selbpo.Select(bpo);
        }
      }
    }
    ASSERT_NE(pbpoDoor, (CBrushPolygon *)NULL);
    selbpo.Select(*pbpoDoor);
    ASSERT_EQ(selbpo.Count(), 5);
    EXPECT_TRUE(wo.CanJoinPolygons(selbpo));
    if (c.bAll) {
      wo.JoinAllPossiblePolygons(selbpo, FALSE, 0);
    } else {
      wo.JoinPolygons(selbpo);
    }
    EXPECT_EQ(selbpo.Count(), 0);
    CBrushSector &bscJoined = pbrBase->GetFirstMip()->bm_abscSectors[0];
    INDEX ctOnFace = 0;
    for (INDEX i = 0; i < bscJoined.bsc_abpoPolygons.Count(); i++) {
      ctOnFace += bscJoined.bsc_abpoPolygons[i].bpo_pbplPlane->bpl_pldRelative.Normal() == DOUBLE3D(-1, 0, 0);
    }
    EXPECT_EQ(ctOnFace, c.ctOnFace) << c.bAll;
    EXPECT_EQ(CountPortals(bscJoined), c.ctPortals) << c.bAll;
    EXPECT_NEAR(bscJoined.CalculateVolume(), -48.0, 1e-6);
  }
}

TEST_F(WorldCSGTest, JoiningPolygonsOfDifferentPlanesKeepsTheGeometry)
{
  AddRoom(FLOAT3D(0, 0, 0), FLOAT3D(2, 2, 2), "room");
  AddRoom(FLOAT3D(5, 0, 0), FLOAT3D(7, 2, 2), "other");
  CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
  CBrushSector &bscRoom = *SectorNamed("room");
  selbpo.Select(bscRoom.bsc_abpoPolygons[0]);
  selbpo.Select(SectorNamed("other")->bsc_abpoPolygons[0]);
  EXPECT_FALSE(m_wo.CanJoinPolygons(selbpo));
  selbpo.Clear();
  selbpo.Select(bscRoom.bsc_abpoPolygons[0]);
  selbpo.Select(bscRoom.bsc_abpoPolygons[1]);
  EXPECT_FALSE(m_wo.CanJoinPolygons(selbpo));
  m_wo.JoinPolygons(selbpo);
  CBrushSector &bscAfter = *SectorNamed("room");
  EXPECT_EQ(bscAfter.bsc_abpoPolygons.Count(), 6);
  EXPECT_EQ(bscAfter.bsc_abvxVertices.Count(), 8);
  EXPECT_EQ(bscAfter.bsc_abedEdges.Count(), 12);
}

// Only the selected polygon is cut where the template's volume crosses it; the others, though
// the volume crosses them too, stay whole.
TEST_F(WorldCSGTest, SplitPolygonsCutsOnlyTheSelected)
{
  AddRoom(FLOAT3D(0, 0, 0), FLOAT3D(4, 2, 2), "room");
  CBrushSector &bsc = *SectorNamed("room");
  CSelection<CBrushPolygon, BPOF_SELECTED> selbpo;
  for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
    // the floor
    if (bsc.bsc_abpoPolygons[i].bpo_pbplPlane->bpl_pldRelative.Normal() == DOUBLE3D(0, 1, 0)) {
      selbpo.Select(bsc.bsc_abpoPolygons[i]);
    }
  }
  ASSERT_EQ(selbpo.Count(), 1);
  CWorld woTemplate;
  CEntity *penSplitter = MakeBoxTemplate(woTemplate, FLOAT3D(1, -1, -1), FLOAT3D(2, 3, 3), TRUE);
  m_wo.SplitPolygons(*m_penBase, selbpo, woTemplate, *penSplitter, CPlacement3D());
  ASSERT_EQ(BaseMip().bm_abscSectors.Count(), 1);
  CBrushSector &bscSplit = BaseMip().bm_abscSectors[0];
  INDEX ctFloor = 0;
  for (INDEX i = 0; i < bscSplit.bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bscSplit.bsc_abpoPolygons[i];
    ctFloor += bpo.bpo_pbplPlane->bpl_pldRelative.Normal() == DOUBLE3D(0, 1, 0);
    EXPECT_EQ(bpo.bpo_ulFlags & (BPOF_SELECTED | 0x2), 0UL);
  }
  // the floor in two polygons: the part inside the volume, and the two parts outside it as one
  EXPECT_EQ(ctFloor, 2);
  EXPECT_EQ(bscSplit.bsc_abpoPolygons.Count(), 7);
  EXPECT_NEAR(bscSplit.CalculateVolume(), -16.0, 1e-6);
}

// A texture that cannot be bound when the result goes back ends the program with the
// command's message: the sectors it replaces are already gone.
TEST_F(WorldCSGTest, UnbindableTextureIsFatal)
{
  AddRoom(FLOAT3D(0, 0, 0), FLOAT3D(2, 2, 2), "room");
  CObject3D ob;
  csgtest::AddBox(ob, DOUBLE3D(5, 0, 0), DOUBLE3D(6, 1, 1), TRUE).osc_aomtMaterials[0].omt_astrTextures[0] =
    "Textures\\Missing.tex";
  EXPECT_EXIT(m_wo.AddObjectToBrush(ob, *m_penBase), ::testing::ExitedWithCode(1),
              "Unexpected error during CSG operation: .*Missing");
}

}  // namespace
