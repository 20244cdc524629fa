#include "EntityTestSupport.h"
#include "../Brushes/RoomTestSupport.h"
#include "../Physics/PhysicsTestSupport.h"
#include "../Terrain/TerrainTestSupport.h"

#include <Engine/Entities/ShadingInfo.h>
#include <Engine/Physics/CollisionGrid.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Physics/Movable.h>

#include <cmath>
#include <vector>

namespace {

using enttest::Create;
using physicstest::Near;
using streamtest::Fnm;

// The sectors an entity is linked to, in link order.
std::vector<CBrushSector *> Sectors(CEntity *pen)
{
  std::vector<CBrushSector *> v;
  FOREACHINLIST(CRelationLnk, rl_lnDst, pen->en_rdSectors, itlnk) {
    v.push_back((CBrushSector *)((UBYTE *)itlnk->rl_prsSrc - offsetof(CBrushSector, bsc_rsEntities)));
  }
  return v;
}

// The entities linked to a sector, in link order.
std::vector<CEntity *> Entities(CBrushSector &bsc)
{
  std::vector<CEntity *> v;
  FOREACHINLIST(CRelationLnk, rl_lnSrc, bsc.bsc_rsEntities, itlnk) {
    v.push_back((CEntity *)((UBYTE *)itlnk->rl_prdDst - offsetof(CEntity, en_rdSectors)));
  }
  return v;
}

class EntityPlacement : public ::testing::Test {
protected:
  void SetUp() override
  {
    enttest::StartEntityParts();
    restest::WriteInstallFile("Models/Body.mdl", restest::ModelBytes({}));
  }
  CWorld m_wo;

  // A model entity with one frame box and one collision box, colliding when asked.
  CEntity *Model(const FLOAT3D &vPosition, const FLOATaabbox3D &box, BOOL bCollides = TRUE)
  {
    CEntity *pen = Create(m_wo, "Machine");
    pen->SetPlacement(CPlacement3D(vPosition, ANGLE3D(0, 0, 0)));
    pen->InitAsModel();
    pen->en_ulCollisionFlags = bCollides ? 0x400 : 0;
    physicstest::SetModelBox(pen, Fnm("Models/Body.mdl"), box);
    pen->FindSectorsAroundEntity();
    return pen;
  }

  // A started room entity holding box sectors (or a moving brush of that class).
  CEntity *Rooms(const std::vector<FLOATaabbox3D> &aboxRooms, const char *strClass = "Room")
  {
    CEntity *pen = Create(m_wo, strClass);
    pen->Initialize(EVoid());
    for (const FLOATaabbox3D &box : aboxRooms) {
      roomtest::AddBox(pen->en_pbrBrush, box.Min(), box.Max());
    }
    pen->en_pbrBrush->CalculateBoundingBoxes();
    return pen;
  }
  CBrushSector &Sector(CEntity *penRooms, INDEX i) { return penRooms->en_pbrBrush->GetFirstMip()->bm_abscSectors[i]; }
  // The polygon of a room's sector that faces up.
  CBrushPolygon *Floor(CEntity *penRooms, INDEX i)
  {
    CBrushSector &bsc = Sector(penRooms, i);
    for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
      if (bsc.bsc_abpoPolygons[iPolygon].bpo_pbplPlane->bpl_plAbsolute.Normal() == FLOAT3D(0, 1, 0)) {
        return &bsc.bsc_abpoPolygons[iPolygon];
      }
    }
    return NULL;
  }

  // A started mover of the test library, linked to the sectors around it, with an empty cache
  // of near polygons.
  CMovableEntity *Mover(const FLOAT3D &vPosition)
  {
    CEntity *pen = Create(m_wo, "Mover");
    pen->SetPlacement(CPlacement3D(vPosition, ANGLE3D(0, 0, 0)));
    pen->Initialize(EVoid());
    physicstest::SetModelBox(pen, Fnm("Models/Body.mdl"), FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f)));
    pen->FindSectorsAroundEntity();
    return (CMovableEntity *)pen;
  }
  // The polygon or terrain whose light a mover with these near polygons finds, with the point.
  void FindShading(CMovableEntity *pen, const std::vector<CBrushPolygon *> &apbpoNear)
  {
    pen->en_apbpoNearPolygons.PopAll();
    for (CBrushPolygon *pbpo : apbpoNear) {
      pen->en_apbpoNearPolygons.Push() = pbpo;
    }
    pen->en_ulFlags &= ~ENF_SHADINGVALID;
    pen->FindShadingInfo();
  }
};

TEST_F(EntityPlacement, UnchangedAnglesKeepTheMatrixBitForBit)
{
  CEntity *pen = Create(m_wo, "Machine");
  pen->SetPlacement(CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(30, 10, 5)));
  FLOATmatrix3D mMade;
  MakeRotationMatrixFast(mMade, ANGLE3D(30, 10, 5));
  EXPECT_EQ(pen->en_mRotation, mMade);

  // a mark in the matrix survives a move that keeps the angles
  pen->en_mRotation(1, 1) = 0.125f;
  pen->SetPlacement(CPlacement3D(FLOAT3D(9, 9, 9), ANGLE3D(30, 10, 5)));
  EXPECT_EQ(pen->en_mRotation(1, 1), 0.125f);
  EXPECT_EQ(pen->en_plPlacement.pl_vPosition, FLOAT3D(9, 9, 9));
  pen->SetPlacement(CPlacement3D(FLOAT3D(9, 9, 9), ANGLE3D(30, 10, 6)));
  MakeRotationMatrixFast(mMade, ANGLE3D(30, 10, 6));
  EXPECT_EQ(pen->en_mRotation, mMade);
}

TEST_F(EntityPlacement, ChildrenFollowTheirParentAtTheirRelativePlacements)
{
  CEntity *penParent = Create(m_wo, "Machine");
  CEntity *penChild = Create(m_wo, "Machine");
  CEntity *penGrandChild = Create(m_wo, "Machine");
  penChild->SetPlacement(CPlacement3D(FLOAT3D(1, 0, 0), ANGLE3D(0, 0, 0)));
  penGrandChild->SetPlacement(CPlacement3D(FLOAT3D(1, 0, -2), ANGLE3D(10, 0, 0)));
  penChild->SetParent(penParent);
  penGrandChild->SetParent(penChild);
  const CPlacement3D plChildRelative = penChild->en_plRelativeToParent;
  const CPlacement3D plGrandChildRelative = penGrandChild->en_plRelativeToParent;

  const CPlacement3D plParent(FLOAT3D(10, 5, 0), ANGLE3D(90, 0, 0));
  penParent->SetPlacement(plParent);
  CPlacement3D plChild = plChildRelative;
  plChild.RelativeToAbsoluteSmooth(plParent);
  CPlacement3D plGrandChild = plGrandChildRelative;
  plGrandChild.RelativeToAbsoluteSmooth(plChild);
  EXPECT_EQ(penChild->en_plPlacement, plChild);
  EXPECT_EQ(penGrandChild->en_plPlacement, plGrandChild);
  for (INDEX i = 1; i <= 3; i++) {
    EXPECT_NEAR(penChild->en_plRelativeToParent.pl_vPosition(i), plChildRelative.pl_vPosition(i), 1e-5f);
    EXPECT_NEAR(penGrandChild->en_plRelativeToParent.pl_vPosition(i), plGrandChildRelative.pl_vPosition(i), 1e-5f);
  }
  // the child's own move is kept relative to the parent
  penChild->SetPlacement(CPlacement3D(FLOAT3D(10, 5, -3), ANGLE3D(90, 0, 0)));
  EXPECT_NEAR(penChild->en_plRelativeToParent.pl_vPosition(1), 3.0f, 1e-5f);
}

TEST_F(EntityPlacement, SpatialRangeIsTheLongerCornerOfTheAppearance)
{
  CEntity *pen = Model(FLOAT3D(0, 0, 0), FLOATaabbox3D(FLOAT3D(-1, 0, -2), FLOAT3D(3, 1, 1)), FALSE);
  EXPECT_EQ(pen->en_boxSpatialClassification, FLOATaabbox3D(FLOAT3D(-1, 0, -2), FLOAT3D(3, 1, 1)));
  EXPECT_FLOAT_EQ(pen->en_fSpatialClassificationRadius, FLOAT3D(3, 1, 1).Length());
  // mirrored and stretched, the box keeps its order
  pen->en_pmoModelObject->mo_Stretch = FLOAT3D(-2, 1, 1);
  pen->UpdateSpatialRange();
  EXPECT_EQ(pen->en_boxSpatialClassification, FLOATaabbox3D(FLOAT3D(-2, 0, -2), FLOAT3D(6, 1, 1)));

  // a model without frames has no range
  CEntity *penEmpty = Create(m_wo, "Machine");
  penEmpty->InitAsModel();
  penEmpty->UpdateSpatialRange();
  EXPECT_EQ(penEmpty->en_fSpatialClassificationRadius, -1.0f);

  // zoning brushes are not classified; other brushes by their relative box
  CEntity *penRooms = Rooms({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 10, 10))});
  EXPECT_EQ(penRooms->en_fSpatialClassificationRadius, -1.0f);
  CEntity *penBlock = roomtest::NewEntity(m_wo, FLOAT3D(50, 0, 0));
  roomtest::AddBox(roomtest::AttachBrush(penBlock), FLOAT3D(1, 0, 0), FLOAT3D(2, 2, 2), FALSE);
  penBlock->en_pbrBrush->CalculateBoundingBoxes();
  EXPECT_FLOAT_EQ(penBlock->en_fSpatialClassificationRadius, FLOAT3D(2, 2, 2).Length());
}

TEST_F(EntityPlacement, TheCollisionGridFollowsTheModel)
{
  const FLOATaabbox3D box(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f));
  CEntity *pen = Model(FLOAT3D(0, 0, 0), box);
  ASSERT_NE(pen->en_pciCollisionInfo, nullptr);
  EXPECT_EQ(pen->en_pciCollisionInfo->ci_boxCurrent, box);
  EXPECT_EQ(Near(m_wo, box), std::vector<CEntity *>{pen});

  pen->SetPlacement(CPlacement3D(FLOAT3D(20, 0, 0), ANGLE3D(0, 0, 0)));
  EXPECT_EQ(Near(m_wo, box), std::vector<CEntity *>());
  EXPECT_EQ(Near(m_wo, box + FLOAT3D(20, 0, 0)), std::vector<CEntity *>{pen});
  EXPECT_EQ(pen->en_pciCollisionInfo->ci_boxCurrent, box + FLOAT3D(20, 0, 0));

  // without collision bits there is no body, and a copy files itself where it stands
  CEntity *penCopy = Model(FLOAT3D(40, 0, 0), box, FALSE);
  EXPECT_EQ(penCopy->en_pciCollisionInfo, nullptr);
  penCopy->CopyCollisionInfo(*pen);
  ASSERT_NE(penCopy->en_pciCollisionInfo, nullptr);
  EXPECT_EQ(Near(m_wo, box + FLOAT3D(40, 0, 0)), std::vector<CEntity *>{penCopy});

  // copying over a body replaces it, and copying no body takes it out of the grid
  CEntity *penBare = Model(FLOAT3D(60, 0, 0), box, FALSE);
  penCopy->CopyCollisionInfo(*pen);
  EXPECT_EQ(Near(m_wo, box + FLOAT3D(40, 0, 0)), std::vector<CEntity *>{penCopy});
  penCopy->CopyCollisionInfo(*penBare);
  EXPECT_EQ(penCopy->en_pciCollisionInfo, nullptr);
  EXPECT_EQ(Near(m_wo, box + FLOAT3D(40, 0, 0)), std::vector<CEntity *>());

  pen->End();
  EXPECT_EQ(pen->en_pciCollisionInfo, nullptr);
  EXPECT_EQ(Near(m_wo, box + FLOAT3D(20, 0, 0)), std::vector<CEntity *>());

  // a mover's movement starts anew where it stands when its body is discarded, had it one or not
  CMovableEntity *penMover = Mover(FLOAT3D(80, 0, 0));
  penMover->SetCollisionFlags(0);
  ASSERT_EQ(penMover->en_pciCollisionInfo, nullptr);
  ASSERT_NE(penMover->en_ulPhysicsFlags & EPF_ISMOVABLE, 0u);
  penMover->en_plLastPlacement = CPlacement3D(FLOAT3D(70, 0, 0), ANGLE3D(0, 0, 0));
  penMover->DiscardCollisionInfo();
  EXPECT_TRUE(penMover->en_plLastPlacement.pl_vPosition == FLOAT3D(80, 0, 0));
}

// A model stretched to 8000 units on both sides would be filed under 16 million cells, each
// looked up along its bucket's chain, for hours: such a body is filed whole, found beside the
// bodies of the cells it covers, and goes with its entity.
TEST_F(EntityPlacement, AModelCoveringMillionsOfCellsIsFiledWhole)
{
  const FLOATaabbox3D boxSmall(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f));
  CEntity *penSmall = Model(FLOAT3D(10, 0, 10), boxSmall);
  streamtest::CaptureConsole();
  CEntity *penHuge = Model(FLOAT3D(0, 0, 0), FLOATaabbox3D(FLOAT3D(-4000, 0, -4000), FLOAT3D(4000, 10, 4000)));
  con_bCapture = FALSE;
  ASSERT_NE(penHuge->en_pciCollisionInfo, nullptr);
  EXPECT_EQ(std::string(con_strCapture).find("Collision grid"), std::string::npos) << con_strCapture;
  EXPECT_EQ(Near(m_wo, boxSmall + FLOAT3D(10, 0, 10)), (std::vector<CEntity *>{penSmall, penHuge}));
  penHuge->SetPlacement(CPlacement3D(FLOAT3D(5000, 0, 0), ANGLE3D(0, 0, 0)));
  EXPECT_EQ(Near(m_wo, boxSmall + FLOAT3D(10, 0, 10)), std::vector<CEntity *>{penSmall});
  EXPECT_EQ(Near(m_wo, boxSmall + FLOAT3D(8999, 0, 10)), std::vector<CEntity *>{penHuge});
  penHuge->Destroy();
  EXPECT_EQ(Near(m_wo, boxSmall + FLOAT3D(10, 0, 10)), std::vector<CEntity *>{penSmall});
  EXPECT_EQ(m_wo.wo_pcgCollisionGrid->cg_agwWhole.Count(), 0);
}

TEST_F(EntityPlacement, BrushesGetOneSphereAndStayOutOfTheGrid)
{
  CEntity *penRooms = Rooms({FLOATaabbox3D(FLOAT3D(-10, 0, -10), FLOAT3D(10, 10, 10))});
  CCollisionInfo ci;
  ci.FromBrush(penRooms->en_pbrBrush);
  ASSERT_EQ(ci.ci_amsSpheres.Count(), 1);
  EXPECT_EQ(ci.ci_amsSpheres[0].ms_vCenter, FLOAT3D(0, 5, 0));
  EXPECT_EQ(ci.ci_amsSpheres[0].ms_fRadius, 15.0f);
  EXPECT_EQ(ci.ci_ulFlags, CIF_BRUSH);
  EXPECT_EQ(ci.ci_fMinHeight, 3e38f);
  EXPECT_EQ(ci.ci_fMaxHeight, -3e38f);
  EXPECT_EQ(ci.ci_fHandleR, 1.0f);

  // a static zoning brush has no body; a plain brush has one, placed but not filed
  penRooms->SetCollisionFlags(0x400);
  EXPECT_EQ(penRooms->en_pciCollisionInfo, nullptr);
  CEntity *penBlock = roomtest::NewEntity(m_wo, FLOAT3D(50, 0, 0));
  roomtest::AddBox(roomtest::AttachBrush(penBlock), FLOAT3D(0, 0, 0), FLOAT3D(2, 2, 2), FALSE);
  penBlock->SetCollisionFlags(0x400);
  ASSERT_NE(penBlock->en_pciCollisionInfo, nullptr);
  EXPECT_FALSE(penBlock->en_pciCollisionInfo->ci_boxCurrent.IsEmpty());
  EXPECT_EQ(Near(m_wo, penBlock->en_pciCollisionInfo->ci_boxCurrent), std::vector<CEntity *>());
  penBlock->SetPlacement(CPlacement3D(FLOAT3D(60, 0, 0), ANGLE3D(0, 0, 0)));
  EXPECT_EQ(Near(m_wo, penBlock->en_pciCollisionInfo->ci_boxCurrent), std::vector<CEntity *>());
  // a field brush's box waits for its next placement
  CEntity *penField = roomtest::NewEntity(m_wo);
  roomtest::AddBox(roomtest::AttachBrush(penField, TRUE), FLOAT3D(0, 0, 0), FLOAT3D(2, 2, 2));
  penField->SetCollisionFlags(0x400);
  ASSERT_NE(penField->en_pciCollisionInfo, nullptr);
  EXPECT_TRUE(penField->en_pciCollisionInfo->ci_boxCurrent.IsEmpty());
}

TEST_F(EntityPlacement, SectorLinksFollowBoxesAndTrees)
{
  CEntity *penRooms = Rooms({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 10, 10)),
                             FLOATaabbox3D(FLOAT3D(10, 0, 0), FLOAT3D(20, 10, 10))});
  ASSERT_EQ(roomtest::JoinBoxes(Sector(penRooms, 0), Sector(penRooms, 1)), 1);
  CBrushSector *pbsc0 = &Sector(penRooms, 0), *pbsc1 = &Sector(penRooms, 1);
  const FLOATaabbox3D boxBody(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f));

  struct {
    const char *strWhat;
    FLOAT3D vPosition;
    std::vector<CBrushSector *> apbsc;
  } aCases[] = {
    {"inside the first", FLOAT3D(5, 1, 5), {pbsc0}},
    {"inside the second", FLOAT3D(15, 1, 5), {pbsc1}},
    {"across the portal", FLOAT3D(10, 1, 5), {pbsc0, pbsc1}},
    {"outside both", FLOAT3D(50, 1, 5), {}},
    {"under the floor, beyond the cube", FLOAT3D(5, -2.5f, 5), {}},
    // the cube of the radius (2.12) reaches into the room, the body does not
    {"under the floor, within the cube", FLOAT3D(5, -2.05f, 5), {}},
    {"beside the wall, within the cube", FLOAT3D(-1.5f, 1, 5), {}},
  };
  CEntity *pen = Model(FLOAT3D(0, 0, 0), boxBody, FALSE);
  for (const auto &c : aCases) {
    pen->SetPlacement(CPlacement3D(c.vPosition, ANGLE3D(0, 0, 0)));
    EXPECT_EQ(Sectors(pen), c.apbsc) << c.strWhat;
  }

  // a body without range keeps its links where it goes
  pen->SetPlacement(CPlacement3D(FLOAT3D(5, 1, 5), ANGLE3D(0, 0, 0)));
  pen->End();
  pen->InitAsModel();
  pen->SetPlacement(CPlacement3D(FLOAT3D(50, 1, 5), ANGLE3D(0, 0, 0)));
  EXPECT_EQ(Sectors(pen), std::vector<CBrushSector *>{pbsc0});
  EXPECT_EQ(pen->GetFirstSector(), pbsc0);
  EXPECT_EQ(pen->GetFirstSectorWithName(), nullptr);
  pbsc0->bsc_strName = "Hall";
  EXPECT_EQ(pen->GetFirstSectorWithName(), pbsc0);

  // brushes come first in a sector's entities
  CEntity *penModel = Model(FLOAT3D(2, 1, 2), boxBody, FALSE);
  CEntity *penBlock = roomtest::NewEntity(m_wo, FLOAT3D(4, 0, 4));
  roomtest::AddBox(roomtest::AttachBrush(penBlock), FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1), FALSE);
  penBlock->SetPlacement(penBlock->en_plPlacement);
  EXPECT_EQ(Entities(*pbsc0), (std::vector<CEntity *>{penBlock, pen, penModel}));
}

// A brush that starts zoning takes in what already stands in its rooms.
TEST_F(EntityPlacement, ABrushStartingAsZoningLinksWhatStandsInside)
{
  CEntity *penRooms = Rooms({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 10, 10))});
  penRooms->en_ulFlags &= ~ENF_ZONING;
  penRooms->en_pbrBrush->SwitchToNonZoning();
  CEntity *pen = Model(FLOAT3D(5, 1, 5), FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f)), FALSE);
  EXPECT_EQ(Sectors(pen), std::vector<CBrushSector *>());
  penRooms->Reinitialize();
  ASSERT_EQ(penRooms->en_ulFlags & ENF_ZONING, ENF_ZONING);
  EXPECT_EQ(Sectors(pen), std::vector<CBrushSector *>{&Sector(penRooms, 0)});
  EXPECT_EQ(Entities(Sector(penRooms, 0)), std::vector<CEntity *>{pen});
}

// Linking a world's entities (after a world or state is read) brings a moving zoning brush's
// boxes and the entities in its rooms to where the brush stands, also when the entities' own
// links came with the world; a brush that is not both keeps what it had.
TEST_F(EntityPlacement, LinkingTheWorldRefreshesMovingZoningBrushes)
{
  const FLOATaabbox3D boxBody(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f));
  struct {
    const char *strWhat;
    ULONG ulPhysics;
    BOOL bZoning;
    BOOL bRefreshed;
  } aCases[] = {
    {"moving and zoning", EPF_ISMOVABLE, TRUE, TRUE},
    {"zoning, not moving", 0, TRUE, FALSE},
    {"moving, not zoning", EPF_ISMOVABLE, FALSE, FALSE},
  };
  FLOAT fX = 0.0f;
  for (const auto &c : aCases) {
    // only a mover is movable: the moving cases are moving brushes
    CEntity *penRooms = Rooms({FLOATaabbox3D(FLOAT3D(fX, 0, 0), FLOAT3D(fX + 10, 10, 10))},
                              c.ulPhysics != 0 ? "Pusher" : "Room");
    ASSERT_EQ(penRooms->en_ulPhysicsFlags & EPF_ISMOVABLE, c.ulPhysics) << c.strWhat;
    if (c.bZoning && !(penRooms->en_ulFlags & ENF_ZONING)) {
      penRooms->en_ulFlags |= ENF_ZONING;
      penRooms->en_pbrBrush->SwitchToZoning();
    } else if (!c.bZoning) {
      penRooms->en_ulFlags &= ~ENF_ZONING;
      penRooms->en_pbrBrush->SwitchToNonZoning();
    }
    CEntity *pen = Model(FLOAT3D(fX + 25, 1, 5), boxBody, FALSE);
    ASSERT_EQ(Sectors(pen), std::vector<CBrushSector *>()) << c.strWhat;
    // the placement as a stored world brings it, with the boxes of where the brush was
    penRooms->en_plPlacement.pl_vPosition = FLOAT3D(20, 0, 0);
    _bEntitySectorLinksPreLoaded = TRUE;
    m_wo.LinkEntitiesToSectors();
    _bEntitySectorLinksPreLoaded = FALSE;
    CBrushSector &bsc = Sector(penRooms, 0);
    const FLOATaabbox3D boxNow = c.bRefreshed ? FLOATaabbox3D(FLOAT3D(fX + 20, 0, 0), FLOAT3D(fX + 30, 10, 10))
                                              : FLOATaabbox3D(FLOAT3D(fX, 0, 0), FLOAT3D(fX + 10, 10, 10));
    EXPECT_EQ(bsc.bsc_boxBoundingBox, boxNow) << c.strWhat;
    EXPECT_EQ(Sectors(pen), c.bRefreshed ? std::vector<CBrushSector *>{&bsc} : std::vector<CBrushSector *>())
      << c.strWhat;
    fX += 100.0f;
  }
}

TEST_F(EntityPlacement, PointsOnASectorBoundaryAreInside)
{
  CEntity *penRooms = Rooms({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 10, 10)),
                             FLOATaabbox3D(FLOAT3D(20, 0, 0), FLOAT3D(30, 10, 10))});
  CEntity *pen = Model(FLOAT3D(5, 1, 5), FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f)), FALSE);
  EXPECT_EQ(pen->GetSectorFromPoint(FLOAT3D(5, 5, 5)), &Sector(penRooms, 0));
  EXPECT_EQ(pen->GetSectorFromPoint(FLOAT3D(10, 5, 5)), &Sector(penRooms, 0));
  EXPECT_EQ(pen->GetSectorFromPoint(FLOAT3D(10.1f, 5, 5)), nullptr);
  // only the linked sectors are asked
  EXPECT_EQ(pen->GetSectorFromPoint(FLOAT3D(25, 5, 5)), nullptr);
}

TEST_F(EntityPlacement, ShadingComesFromTheFloorBelow)
{
  CEntity *penRooms = Rooms({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 10, 10))});
  CEntity *pen = Model(FLOAT3D(4, 1, 6), FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f)), FALSE);
  pen->FindShadingInfo();
  ASSERT_NE(pen->en_psiShadingInfo, nullptr);
  CShadingInfo &si = *pen->en_psiShadingInfo;
  ASSERT_NE(si.shi_pbpoPolygon, nullptr);
  EXPECT_EQ(si.shi_pbpoPolygon->bpo_pbplPlane->bpl_plAbsolute.Normal(), FLOAT3D(0, 1, 0));
  EXPECT_EQ(si.shi_pbpoPolygon->bpo_pbscSector, &Sector(penRooms, 0));
  EXPECT_EQ(si.shi_vNearPoint, FLOAT3D(4, 0, 6));
  EXPECT_EQ(si.shi_penEntity, pen);
  EXPECT_EQ(pen->en_ulFlags & ENF_SHADINGVALID, ENF_SHADINGVALID);
  EXPECT_EQ(&si.shi_lnInShadingList.GetHead(), &si.shi_pbpoPolygon->bpo_lhShadingInfos);
  // the texel is the point's place in the floor's mapping (in 1/1024 m: 4 and 6 m from the
  // origin), moved by the map's offset and scaled down by its first mip level
  CBrushShadowMap &sm = si.shi_pbpoPolygon->bpo_smShadowMap;
  const SLONG slSizedU = sm.sm_slOffsetU, slSizedV = sm.sm_slOffsetV;
  const INDEX iSizedMip = sm.sm_iFirstMipLevel;
  sm.sm_slOffsetU = 0;
  sm.sm_slOffsetV = 0;
  sm.sm_iFirstMipLevel = 0;
  pen->en_ulFlags &= ~ENF_SHADINGVALID;
  pen->FindShadingInfo();
  const FLOAT fU0 = si.shi_iPixX + si.shi_fRatioA, fV0 = si.shi_iPixY + si.shi_fRatioB;
  EXPECT_EQ(std::fabs(fU0) + std::fabs(fV0), 10.0f * 1024);
  sm.sm_slOffsetU = 3;
  sm.sm_slOffsetV = 6;
  sm.sm_iFirstMipLevel = 2;
  pen->en_ulFlags &= ~ENF_SHADINGVALID;
  pen->FindShadingInfo();
  EXPECT_EQ(si.shi_iPixX, (INDEX)std::floor((fU0 + 3) / 4));
  EXPECT_EQ(si.shi_iPixY, (INDEX)std::floor((fV0 + 6) / 4));
  EXPECT_FLOAT_EQ(si.shi_fRatioA, (fU0 + 3) / 4 - si.shi_iPixX);
  EXPECT_FLOAT_EQ(si.shi_fRatioB, (fV0 + 6) / 4 - si.shi_iPixY);
  sm.sm_slOffsetU = slSizedU;
  sm.sm_slOffsetV = slSizedV;
  sm.sm_iFirstMipLevel = iSizedMip;

  // a move makes it stale; the search finds the nearest polygon again and relinks
  pen->SetPlacement(CPlacement3D(FLOAT3D(7, 1.5f, 3), ANGLE3D(0, 0, 0)));
  EXPECT_EQ(pen->en_ulFlags & ENF_SHADINGVALID, 0u);
  pen->FindShadingInfo();
  EXPECT_EQ(si.shi_vNearPoint, FLOAT3D(7, 0, 3));
  EXPECT_EQ(si.shi_pbpoPolygon->bpo_lhShadingInfos.Count(), 1);

  // a passable floor gives no light: the nearest wall does; a hidden room gives none
  CBrushPolygon *pbpoFloor = si.shi_pbpoPolygon;
  pbpoFloor->bpo_ulFlags |= BPOF_PASSABLE;
  pen->en_ulFlags &= ~ENF_SHADINGVALID;
  pen->FindShadingInfo();
  ASSERT_NE(si.shi_pbpoPolygon, nullptr);
  EXPECT_EQ(si.shi_pbpoPolygon->bpo_pbplPlane->bpl_plAbsolute.Normal(), FLOAT3D(0, 0, 1));
  EXPECT_EQ(pbpoFloor->bpo_lhShadingInfos.Count(), 0);
  pbpoFloor->bpo_ulFlags &= ~BPOF_PASSABLE;
  penRooms->en_ulFlags |= ENF_HIDDEN;
  pen->en_ulFlags &= ~ENF_SHADINGVALID;
  pen->FindShadingInfo();
  EXPECT_EQ(si.shi_pbpoPolygon, nullptr);
  penRooms->en_ulFlags &= ~ENF_HIDDEN;

  // a moved room relinks what stands in it
  penRooms->SetPlacement(CPlacement3D(FLOAT3D(100, 0, 0), ANGLE3D(0, 0, 0)));
  EXPECT_EQ(Entities(Sector(penRooms, 0)), std::vector<CEntity *>());
  EXPECT_EQ(Sector(penRooms, 0).bsc_boxBoundingBox.Min(), FLOAT3D(100, 0, 0));
}

// A mover tries the polygons near its path first, and a floor there lights it even in a sector
// it is not linked to; the polygons of its own sectors are searched only when no near polygon
// (and no terrain) was found. It stands in the upper room, over the lower one.
TEST_F(EntityPlacement, AMoverTakesItsShadeFromItsNearPolygonsFirst)
{
  CEntity *penRooms = Rooms({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 10, 10)),
                             FLOATaabbox3D(FLOAT3D(0, -10, 0), FLOAT3D(10, 0, 10))});
  CMovableEntity *pen = Mover(FLOAT3D(4, 1, 6));
  ASSERT_EQ(Sectors(pen), std::vector<CBrushSector *>{&Sector(penRooms, 0)});
  CBrushPolygon *pbpoUpper = Floor(penRooms, 0), *pbpoLower = Floor(penRooms, 1);
  ASSERT_NE(pbpoUpper, nullptr);
  ASSERT_NE(pbpoLower, nullptr);
  const struct {
    const char *strCase;
    std::vector<CBrushPolygon *> apbpoNear;
    CBrushPolygon *pbpoLit;
    FLOAT3D vNearPoint;
  } aCases[] = {
    {"no near polygon: its sector's floor", {}, pbpoUpper, FLOAT3D(4, 0, 6)},
    {"the lower room's floor, of a sector it is not in", {pbpoLower}, pbpoLower, FLOAT3D(4, -10, 6)},
    {"the nearer of two near floors", {pbpoLower, pbpoUpper}, pbpoUpper, FLOAT3D(4, 0, 6)},
  };
  for (const auto &c : aCases) {
    FindShading(pen, c.apbpoNear);
    CShadingInfo &si = *pen->en_psiShadingInfo;
    EXPECT_EQ(si.shi_pbpoPolygon, c.pbpoLit) << c.strCase;
    EXPECT_EQ(si.shi_ptrTerrain, nullptr) << c.strCase;
    EXPECT_EQ(si.shi_vNearPoint, c.vNearPoint) << c.strCase;
    EXPECT_EQ(&si.shi_lnInShadingList.GetHead(), &c.pbpoLit->bpo_lhShadingInfos) << c.strCase;
  }
}

// A near polygon and a terrain below a mover: the terrain's ray goes no farther than the near
// polygon found, so a polygon above the terrain lights the mover, and a terrain above the polygon
// takes the polygon's place. The terrain lies at 0 m, the small room's floor at 0.5 m above it,
// the large room's 10 m below it.
TEST_F(EntityPlacement, ANearPolygonAndATerrainBelowAMoverTheNearerLightsIt)
{
  terraintest::InstallDefaultLayerTexture();
  CEntity *penLarge = Rooms({FLOATaabbox3D(FLOAT3D(-10, -10, -10), FLOAT3D(60, 20, 60))});
  CEntity *penSmall = Rooms({FLOATaabbox3D(FLOAT3D(15, 0.5f, 25), FLOAT3D(25, 5, 35))});
  CEntity *penTerrain = Create(m_wo, "Machine");
  penTerrain->InitAsTerrain();
  penTerrain->SetPlacement(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
  CMovableEntity *pen = Mover(FLOAT3D(20.5f, 2, 30.5f));
  CBrushPolygon *pbpoAbove = Floor(penSmall, 0), *pbpoBelow = Floor(penLarge, 0);
  const struct {
    const char *strCase;
    CBrushPolygon *pbpoNear;
    BOOL bTerrain;
  } aCases[] = {
    {"a near floor above the terrain", pbpoAbove, FALSE},
    {"a near floor below the terrain", pbpoBelow, TRUE},
  };
  for (const auto &c : aCases) {
    FindShading(pen, {c.pbpoNear});
    CShadingInfo &si = *pen->en_psiShadingInfo;
    if (c.bTerrain) {
      EXPECT_EQ(si.shi_ptrTerrain, penTerrain->en_ptrTerrain) << c.strCase;
      EXPECT_EQ(si.shi_pbpoPolygon, nullptr) << c.strCase;
      EXPECT_LT((si.shi_vNearPoint - FLOAT3D(20.5f, 0, 30.5f)).Length(), 1e-3f) << c.strCase;
      EXPECT_EQ(&si.shi_lnInShadingList.GetHead(), &penTerrain->en_ptrTerrain->te_lhShadingInfos) << c.strCase;
    } else {
      EXPECT_EQ(si.shi_pbpoPolygon, pbpoAbove) << c.strCase;
      EXPECT_EQ(si.shi_ptrTerrain, nullptr) << c.strCase;
      EXPECT_EQ(si.shi_vNearPoint, FLOAT3D(20.5f, 0.5f, 30.5f)) << c.strCase;
      EXPECT_EQ(&si.shi_lnInShadingList.GetHead(), &pbpoAbove->bpo_lhShadingInfos) << c.strCase;
    }
  }
}

// A model standing on a terrain raised above the room's floor takes its light from the
// terrain: the search's ray meets the surface under the model, whose place gives the texel.
TEST_F(EntityPlacement, ShadingComesFromATerrainBelow)
{
  terraintest::InstallDefaultLayerTexture();
  Rooms({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 10, 10))});
  CEntity *penTerrain = Create(m_wo, "Machine");
  penTerrain->InitAsTerrain();
  penTerrain->SetPlacement(CPlacement3D(FLOAT3D(0, 0.5f, 0), ANGLE3D(0, 0, 0)));
  CEntity *pen = Model(FLOAT3D(4.25f, 1, 6.5f), FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f)), FALSE);
  pen->FindShadingInfo();
  ASSERT_NE(pen->en_psiShadingInfo, nullptr);
  CShadingInfo &si = *pen->en_psiShadingInfo;
  EXPECT_EQ(si.shi_ptrTerrain, penTerrain->en_ptrTerrain);
  EXPECT_EQ(si.shi_pbpoPolygon, nullptr);
  EXPECT_LT((si.shi_vNearPoint - FLOAT3D(4.25f, 0.5f, 6.5f)).Length(), 1e-4f);
  // a metre a texel on a terrain of 256 m and a shading map of 256 texels
  EXPECT_EQ(si.shi_iPixX, 4);
  EXPECT_EQ(si.shi_iPixY, 6);
  EXPECT_EQ(&si.shi_lnInShadingList.GetHead(), &penTerrain->en_ptrTerrain->te_lhShadingInfos);

  // a model standing right on the surface takes its light from it too
  CEntity *penOn = Model(FLOAT3D(4.25f, 0.5f, 6.5f), FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f)), FALSE);
  penOn->FindShadingInfo();
  EXPECT_EQ(penOn->en_psiShadingInfo->shi_ptrTerrain, penTerrain->en_ptrTerrain);
}

// A model standing on a terrain takes its light from the terrain's shading map: the texel under
// it (256 shading texels over the 257 vertices of a 256 m terrain), with the terrain linked as
// the source, until the terrain's shadows are computed again.
TEST_F(EntityPlacement, AModelOnATerrainTakesItsShadeFromThere)
{
  Rooms({FLOATaabbox3D(FLOAT3D(-10, -10, -10), FLOAT3D(60, 20, 60))});
  terraintest::InstallDefaultLayerTexture();
  CEntity *penTerrain = Create(m_wo, "Machine");
  penTerrain->InitAsTerrain();
  penTerrain->SetPlacement(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
  CTerrain &tr = *penTerrain->en_ptrTerrain;
  ASSERT_EQ(tr.GetShadingMapWidth(), 256);
  // texels 20 and 21 along x, 30 and 31 along z, the one under the model and those after it
  for (INDEX i = 0; i < 4; i++) {
    tr.te_puwShadingMap[20 + (i & 1) + (30 + (i >> 1)) * 256] = UWORD(31 << 10 | 16 << 5 | 1);
  }
  CEntity *pen = Model(FLOAT3D(20.5f, 0.5f, 30.5f), FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f)), FALSE);
  pen->FindShadingInfo();
  ASSERT_NE(pen->en_psiShadingInfo, nullptr);
  CShadingInfo &si = *pen->en_psiShadingInfo;
  EXPECT_EQ(si.shi_ptrTerrain, &tr);
  EXPECT_EQ(si.shi_pbpoPolygon, nullptr);
  EXPECT_EQ(&si.shi_lnInShadingList.GetHead(), &tr.te_lhShadingInfos);
  EXPECT_LT((si.shi_vNearPoint - FLOAT3D(20.5f, 0, 30.5f)).Length(), 1e-3f);
  // 20.5 m and 30.5 m over 257/256 m a texel
  EXPECT_EQ(si.shi_iPixX, 20);
  EXPECT_EQ(si.shi_iPixY, 30);
  EXPECT_NEAR(si.shi_fRatioB, 20.5f * 256 / 257 - 20, 1e-4f);
  EXPECT_NEAR(si.shi_fRatioA, 30.5f * 256 / 257 - 30, 1e-4f);
  EXPECT_EQ(tr.GetShadeColor(&si), 0xFF8408FFUL);

  // the editor's next shadow update sends the model to look again
  terraintest::EditorShadows es;
  tr.UpdateShadowMap();
  EXPECT_EQ(si.shi_ptrTerrain, nullptr);
  EXPECT_EQ(pen->en_ulFlags & ENF_SHADINGVALID, 0u);
}

}  // namespace
