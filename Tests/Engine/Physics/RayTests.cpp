// Ray casts: through the whole world and from an origin entity through sectors and portals,
// against brush polygons, movable boxes and terrains, and continued past what they hit.

#include "MoverTestSupport.h"
#include "../Ska/SkaTestSupport.h"
#include "../Terrain/TerrainTestSupport.h"

#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Physics/CastRay.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Terrain/Terrain.h>

#include <cmath>

namespace {

using movertest::MoverTest;

// Two rooms side by side along x, 0..4 and 4..8, 4 high and deep, joined through their shared
// wall, which is a portal.
class Rays : public MoverTest {
protected:
  CEntity *m_penRooms = NULL;
  CBrushSector *m_pbscA = NULL, *m_pbscB = NULL;

  void TwoRooms(void)
  {
    m_penRooms = Rooms({{FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(4, 4, 4)), 0, 0},
                        {FLOATaabbox3D(FLOAT3D(4, 0, 0), FLOAT3D(8, 4, 4)), 0, 0}});
    CBrushMip *pbm = m_penRooms->en_pbrBrush->GetFirstMip();
    m_pbscA = &pbm->bm_abscSectors[0];
    m_pbscB = &pbm->bm_abscSectors[1];
    EXPECT_EQ(roomtest::JoinBoxes(*m_pbscA, *m_pbscB), 1);
    m_wo.wo_baBrushes->LinkPortalsAndSectors();
  }
  // The polygon of a sector whose plane faces along the normal.
  CBrushPolygon *Wall(CBrushSector *pbsc, const FLOAT3D &vNormal)
  {
    for (INDEX i = 0; i < pbsc->bsc_abpoPolygons.Count(); i++) {
      CBrushPolygon &bpo = pbsc->bsc_abpoPolygons[i];
      if ((FLOAT3D &)bpo.bpo_pbplPlane->bpl_plAbsolute == vNormal) {
        return &bpo;
      }
    }
    return NULL;
  }
  // The absolute centre of an entity's first collision sphere.
  FLOAT3D SphereCenter(CEntity *pen)
  {
    return pen->en_pciCollisionInfo->ci_amsSpheres[0].ms_vCenter + pen->en_plPlacement.pl_vPosition;
  }
  void TearDown() override
  {
    wld_bRenderDetailPolygons = 1;
    MoverTest::TearDown();
  }
};

TEST_F(Rays, LengthsStartsAndTies)
{
  // a placement ray without a length is unlimited: missing, it ends 3e38 along -z
  {
    CCastRay cr(NULL, CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(0, 0, 0)));
    m_wo.CastRay(cr);
    EXPECT_EQ(cr.cr_penHit, nullptr);
    EXPECT_FLOAT_EQ(cr.cr_vHit(3), -3e38f);
    EXPECT_FLOAT_EQ(cr.cr_vHit(1), 1.0f);
  }
  TwoRooms();
  // a ray between two points reaches 0.1 past its target, and a wall beyond that is not hit
  const struct {
    FLOAT fTargetX;
    BOOL bHits;
  } aReach[] = {{7.95f, TRUE}, {7.85f, FALSE}};
  for (const auto &c : aReach) {
    CCastRay cr(NULL, FLOAT3D(6, 1, 2), FLOAT3D(c.fTargetX, 1, 2));
    m_wo.CastRay(cr);
    EXPECT_EQ(cr.cr_penHit != NULL, c.bHits) << c.fTargetX;
    if (!c.bHits) {
      EXPECT_NEAR(cr.cr_vHit(1), c.fTargetX + 0.1f, 1e-5f);
    }
  }
  // from outside, the ray starts behind the near wall and hits the far one
  {
    CCastRay cr(NULL, FLOAT3D(-2, 1, 2), FLOAT3D(20, 1, 2));
    m_wo.CastRay(cr);
    EXPECT_EQ(cr.cr_pbpoHit, Wall(m_pbscB, FLOAT3D(-1, 0, 0)));
    EXPECT_NEAR(cr.cr_fHitDistance, 10.0f, 1e-4f);
    EXPECT_EQ(cr.cr_pbscHit, m_pbscB);
    EXPECT_EQ(cr.cr_penHit, m_penRooms);
  }
  // a second room brush in the same place: the polygon tested later wins a tie
  CEntity *penTwin = Rooms({{FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(4, 4, 4)), 0, 0}});
  {
    CCastRay cr(NULL, FLOAT3D(2, 1, 2), FLOAT3D(-3, 1, 2));
    m_wo.CastRay(cr);
    EXPECT_EQ(cr.cr_penHit, penTwin);
  }
  // two boxes at the same place: the one tested first wins
  CEntity *penFirst = Mover(1, FLOAT3D(2, 1, 2));
  Mover(2, FLOAT3D(2, 1, 2));
  {
    CCastRay cr(NULL, FLOAT3D(0.5f, 1.5f, 2), FLOAT3D(3.5f, 1.5f, 2));
    m_wo.CastRay(cr);
    EXPECT_EQ(cr.cr_penHit, penFirst);
  }
}

TEST_F(Rays, ModelTests)
{
  TwoRooms();
  // a cube of one sphere, centred at (2, 1.5, 2)
  CEntity *pen = Mover(1, FLOAT3D(2, 1, 2), TRUE, FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 1, 0.5f)));
  ASSERT_EQ(pen->en_pciCollisionInfo->ci_amsSpheres.Count(), 1);
  const FLOAT3D vCenter = SphereCenter(pen);
  const FLOAT fRadius = pen->en_pciCollisionInfo->ci_amsSpheres[0].ms_fRadius;
  ASSERT_FLOAT_EQ(fRadius, 0.5f);
  // rays along +x through the sphere's height, starting at x = vCenter.x + fStart
  const struct {
    INDEX iTest;
    FLOAT fTestRadius;
    FLOAT fStart;          // relative to the sphere's centre
    FLOAT fSide;           // offset along z
    BOOL bHitsModel;
    FLOAT fDistance;       // when it hits
  } aCases[] = {
    {CRT_COLLISIONBOX, 0.0f, -1.5f, 0.0f, TRUE, 1.0f},
    {CRT_COLLISIONBOX, 0.5f, -0.8f, 0.0f, TRUE, -0.2f},    // the thick ray's sphere begins behind the start
    {CRT_COLLISIONBOX, 0.5f, -0.4f, 0.0f, FALSE, 0.0f},    // the start lies past the near surface
    {CRT_COLLISIONBOX, 0.0f, -1.5f, 0.8f, FALSE, 0.0f},    // beside the sphere
    {CRT_COLLISIONBOX, 0.5f, -1.5f, 0.8f, TRUE, 0.0f},     // a thick ray touches it
    {CRT_NONE, 0.0f, -1.5f, 0.0f, FALSE, 0.0f},
    {CRT_SPHERE, 0.0f, -1.8f, 0.0f, TRUE, 0.0f},           // the sphere around the whole frame box
  };
  for (const auto &c : aCases) {
    for (BOOL bOrigin : {FALSE, TRUE}) {
      CEntity *penOrigin = bOrigin ? m_penRooms : NULL;
      if (bOrigin) {
        // an origin entity in room A: a second box standing where the ray starts
        penOrigin = Mover(9, FLOAT3D(0.5f, 1, 0.5f));
      }
      CCastRay cr(penOrigin, vCenter + FLOAT3D(c.fStart, 0, c.fSide), vCenter + FLOAT3D(10, 0, c.fSide));
      cr.cr_ttModelTest = c.iTest;
      cr.cr_fTestRadius = c.fTestRadius;
      m_wo.CastRay(cr);
      EXPECT_EQ(cr.cr_penHit == pen, c.bHitsModel) << c.iTest << " " << c.fStart << " " << c.fSide << " " << bOrigin;
      if (c.bHitsModel) {
        EXPECT_EQ(cr.cr_pbpoHit, nullptr);
        if (c.fDistance != 0.0f) {
          EXPECT_NEAR(cr.cr_fHitDistance, c.fDistance, 1e-4f);
        }
      } else {
        EXPECT_EQ(cr.cr_penHit, m_penRooms);
      }
      if (bOrigin) {
        penOrigin->Destroy();
      }
    }
  }
  // boxes transparent to rays do not block what collides
  pen->en_ulFlags |= ENF_TRANSPARENTTORAYS;
  CCastRay cr(NULL, vCenter - FLOAT3D(1.5f, 0, 0), vCenter + FLOAT3D(10, 0, 0));
  cr.cr_ttModelTest = CRT_COLLISIONBOX;
  m_wo.CastRay(cr);
  EXPECT_EQ(cr.cr_penHit, m_penRooms);
}

TEST_F(Rays, DetailPolygonsAndTerrains)
{
  TwoRooms();
  CBrushPolygon *pbpoFar = Wall(m_pbscA, FLOAT3D(1, 0, 0));
  pbpoFar->bpo_ulFlags |= BPOF_DETAILPOLYGON;
  for (INDEX bRender : {1, 0}) {
    wld_bRenderDetailPolygons = bRender;
    CCastRay crWhole(NULL, FLOAT3D(2, 1, 2), FLOAT3D(-5, 1, 2));
    m_wo.CastRay(crWhole);
    EXPECT_EQ(crWhole.cr_pbpoHit == pbpoFar, bRender != 0);
    // a ray from an entity tests every polygon
    CEntity *penOrigin = Mover(1, FLOAT3D(2, 1, 2));
    CCastRay crFrom(penOrigin, FLOAT3D(2, 1, 2), FLOAT3D(-5, 1, 2));
    m_wo.CastRay(crFrom);
    EXPECT_EQ(crFrom.cr_pbpoHit, pbpoFar);
    penOrigin->Destroy();
  }
  // a flat terrain whose entity stands half a metre above the floor: a ray falling as fast as
  // it goes meets its surface at x 1.5, before the floor at x 1
  CEntity *penTerrain = movertest::Create(m_wo, "Everything");
  terraintest::InstallDefaultLayerTexture();
  penTerrain->InitAsTerrain();
  penTerrain->SetPlacement(CPlacement3D(FLOAT3D(0, 0.5f, 0), ANGLE3D(0, 0, 0)));
  CCastRay cr(NULL, FLOAT3D(2, 1, 2), FLOAT3D(-5, -6, 2));
  m_wo.CastRay(cr);
  EXPECT_EQ(cr.cr_penHit, penTerrain);
  EXPECT_EQ(cr.cr_pbpoHit, nullptr);
  EXPECT_NEAR(cr.cr_fHitDistance, 0.5f * std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(cr.cr_vHit(1), 1.5f, 1e-4f);
  EXPECT_NEAR(cr.cr_vHit(2), 0.5f, 1e-4f);
  // through the sectors the same: the terrain is met in its sector, is linked while the walk
  // runs and is let go after it; one linked already (a render under way) is passed by
  CEntity *penOrigin = Mover(1, FLOAT3D(2, 1, 2));
  CListNode &lnTerrain = penTerrain->en_ptrTerrain->te_lnInRenderList;
  CListHead lhRendered;
  for (BOOL bRendered : {FALSE, TRUE}) {
    if (bRendered) {
      lhRendered.AddTail(lnTerrain);
    }
    CCastRay crFrom(penOrigin, FLOAT3D(2, 1, 2), FLOAT3D(-5, -6, 2));
    m_wo.CastRay(crFrom);
    EXPECT_EQ(crFrom.cr_penHit, bRendered ? m_penRooms : penTerrain) << bRendered;
    EXPECT_EQ(lnTerrain.IsLinked(), bRendered) << bRendered;
    EXPECT_EQ(lhRendered.Count(), bRendered ? 1 : 0) << bRendered;
  }
  lhRendered.RemAll();
  penOrigin->Destroy();
}

TEST_F(Rays, ContinuingIgnoresWhatWasHit)
{
  TwoRooms();
  // two boxes in a row along x in room A, then the room's wall
  CEntity *pen1 = Mover(1, FLOAT3D(1, 1, 2));
  CEntity *pen2 = Mover(2, FLOAT3D(3, 1, 2));
  CCastRay cr(NULL, FLOAT3D(0.2f, 1.5f, 2), FLOAT3D(10, 1.5f, 2));
  cr.cr_ttModelTest = CRT_COLLISIONBOX;
  m_wo.CastRay(cr);
  EXPECT_EQ(cr.cr_penHit, pen1);
  m_wo.ContinueCast(cr);
  EXPECT_EQ(cr.cr_penIgnore, pen1);
  EXPECT_EQ(cr.cr_penHit, pen2);
  m_wo.ContinueCast(cr);
  EXPECT_EQ(cr.cr_penIgnore, pen2);
  CBrushPolygon *pbpoWall = Wall(m_pbscB, FLOAT3D(-1, 0, 0));
  EXPECT_EQ(cr.cr_pbpoHit, pbpoWall);
  // past the wall nothing is left but the ray's length
  m_wo.ContinueCast(cr);
  EXPECT_EQ(cr.cr_pbpoIgnore, pbpoWall);
  EXPECT_EQ(cr.cr_penHit, nullptr);
  EXPECT_NEAR(cr.cr_vHit(1), 10.1f, 1e-4f);
}

// A brush without sectors is hit as the placeholder model drawn for it: here the model of a
// box that stands in the other room, one unit high, so a sphere about that high.
TEST_F(Rays, AnEmptyBrushIsHitAsItsPlaceholderUnlessHidden)
{
  TwoRooms();
  CEntity *penShape = Mover(9, FLOAT3D(6, 1, 2), TRUE, FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 1, 0.5f)));
  _wrpWorldRenderPrefs.wrp_pmoEmptyBrush = penShape->en_pmoModelObject;
  CEntity *penEmpty = roomtest::NewEntity(m_wo, FLOAT3D(2, 1, 2));
  roomtest::AttachBrush(penEmpty);
  for (BOOL bHidden : {FALSE, TRUE}) {
    penEmpty->en_ulFlags = bHidden ? (penEmpty->en_ulFlags | ENF_HIDDEN) : (penEmpty->en_ulFlags & ~ENF_HIDDEN);
    CCastRay cr(NULL, FLOAT3D(0.2f, 1.5f, 2), FLOAT3D(3.9f, 1.5f, 2));
    m_wo.CastRay(cr);
    EXPECT_EQ(cr.cr_penHit, bHidden ? nullptr : penEmpty) << bHidden;
    EXPECT_EQ(cr.cr_pbpoHit, nullptr) << bHidden;
  }
  _wrpWorldRenderPrefs.wrp_pmoEmptyBrush = NULL;
}

TEST_F(Rays, AnOriginWalksThroughPortals)
{
  TwoRooms();
  CEntity *penOrigin = Mover(1, FLOAT3D(1, 1, 2));
  CEntity *penTarget = Mover(2, FLOAT3D(6, 1, 2));
  // seen from room A, room B is behind the portal; the portal stops no ray from an entity
  const FLOAT3D avTargets[] = {FLOAT3D(7, 1.5f, 2), FLOAT3D(7, 3, 3), FLOAT3D(20, 1.5f, 2)};
  for (const FLOAT3D &vTarget : avTargets) {
    for (BOOL bPhysical : {FALSE, TRUE}) {
      CCastRay crFrom(penOrigin, FLOAT3D(1.5f, 1.5f, 2), vTarget);
      crFrom.cr_ttModelTest = CRT_COLLISIONBOX;
      crFrom.cr_bPhysical = bPhysical;
      m_wo.CastRay(crFrom);
      const CEntity *penHit = crFrom.cr_penHit;
      const FLOAT fDistance = crFrom.cr_fHitDistance;
      const CBrushPolygon *pbpo = crFrom.cr_pbpoHit;
      EXPECT_EQ(crFrom.cr_ulPassablePolygons, bPhysical ? 0x810UL : 0x40400000UL);

      CCastRay crWhole(NULL, FLOAT3D(1.5f, 1.5f, 2), vTarget);
      crWhole.cr_ttModelTest = CRT_COLLISIONBOX;
      crWhole.cr_penIgnore = penOrigin;
      m_wo.CastRay(crWhole);
      EXPECT_EQ(crWhole.cr_penHit, penHit);
      EXPECT_EQ(crWhole.cr_pbpoHit, pbpo);
      EXPECT_FLOAT_EQ(crWhole.cr_fHitDistance, fDistance);
    }
  }
  CCastRay cr(penOrigin, FLOAT3D(1.5f, 1.5f, 2), FLOAT3D(7, 1.5f, 2));
  cr.cr_ttModelTest = CRT_COLLISIONBOX;
  m_wo.CastRay(cr);
  EXPECT_EQ(cr.cr_penHit, penTarget);
  // no sector keeps the mark once the ray is done
  CCastRay::ClearSectorList();
  EXPECT_EQ(m_pbscA->bsc_ulFlags & BSCF_RAYTESTED, 0UL);
  EXPECT_EQ(m_pbscB->bsc_ulFlags & BSCF_RAYTESTED, 0UL);
}

// The skinned box of the skeletal tests (2 wide, every side facing out, its top weighing most for
// "BoxBoneHigh", its bottom only for "BoxBoneLow") standing turned at (2, 2, 2) in room A, with a larger all-frames
// box; rays along +x from outside the rooms.
TEST_F(Rays, AFullRayHitsASkeletalModelsMeshAndNamesTheBone)
{
  TwoRooms();
  CMesh msh;
  skatest::BuildBoxMesh(msh);
  skatest::TurnBoxSidesOut(msh);
  msh.Save_t(CTString("Models/Ska/RayBox.bm"));
  CSkeleton skl;
  skatest::BuildBoxSkeleton(skl);
  skl.Save_t(CTString("Models/Ska/RayBox.bs"));
  CEntity *pen = movertest::Create(m_wo, "Machine");
  pen->InitAsSkaModel();
  CModelInstance *pmi = CreateModelInstance("RayBox");
  pmi->AddSkeleton_t(CTString("Models/Ska/RayBox.bs"));
  pmi->AddMesh_t(CTString("Models/Ska/RayBox.bm"));
  pmi->mi_boxAllFrames = FLOATaabbox3D(FLOAT3D(-1.5f, -1.5f, -1.5f), FLOAT3D(1.5f, 1.5f, 1.5f));
  pen->en_pmiModelInstance = pmi;
  pen->SetPlacement(CPlacement3D(FLOAT3D(2, 2, 2), ANGLE3D(90, 0, 0)));

  const struct {
    const char *strCase;
    INDEX iTest;
    FLOAT fY;
    BOOL bHitsModel;
    FLOAT fDistance;
    const char *strPart;   // NULL: none
  } aCases[] = {
    {"full, the upper half", CRT_FULL, 2.5f, TRUE, 3.0f, "BoxBoneHigh"},
    {"full, the lower half", CRT_FULLSOLID, 1.5f, TRUE, 3.0f, "BoxBoneLow"},
    {"full, through the box above the mesh", CRT_FULL, 3.4f, FALSE, 10.0f, NULL},
    {"the sphere around the box", CRT_SPHERE, 3.4f, TRUE, 0.0f, NULL},
  };
  for (const auto &c : aCases) {
    CCastRay cr(NULL, FLOAT3D(-2, c.fY, 2.3f), FLOAT3D(20, c.fY, 2.3f));
    cr.cr_ttModelTest = c.iTest;
    m_wo.CastRay(cr);
    EXPECT_EQ(cr.cr_penHit, c.bHitsModel ? pen : m_penRooms) << c.strCase;
    if (c.fDistance != 0.0f) {
      EXPECT_NEAR(cr.cr_fHitDistance, c.fDistance, 1e-4f) << c.strCase;
    } else {
      EXPECT_LT(cr.cr_fHitDistance, 3.0f) << c.strCase;
    }
    EXPECT_EQ(cr.cr_iHitPart, c.strPart == NULL ? -1 : skatest::ID(c.strPart)) << c.strCase;
  }
  // a ray that does not ask for the part leaves it
  CCastRay cr(NULL, FLOAT3D(-2, 2.5f, 2.3f), FLOAT3D(20, 2.5f, 2.3f));
  cr.cr_ttModelTest = CRT_FULL;
  cr.cr_bFindHitPart = FALSE;
  m_wo.CastRay(cr);
  EXPECT_EQ(cr.cr_penHit, pen);
  EXPECT_EQ(cr.cr_iHitPart, -1);
  // continuing passes the skeletal model and goes on to the wall behind it
  m_wo.ContinueCast(cr);
  EXPECT_EQ(cr.cr_penIgnore, pen);
  EXPECT_EQ(cr.cr_penHit, m_penRooms);
  // a ray continued from the sphere it hit would start on that sphere and meet it again at once
  for (FLOAT fY : {1.0f, 2.0f, 2.9f}) {
    CCastRay crSphere(NULL, FLOAT3D(-2, fY, 2.3f), FLOAT3D(20, fY, 2.3f));
    crSphere.cr_ttModelTest = CRT_SPHERE;
    m_wo.CastRay(crSphere);
    EXPECT_EQ(crSphere.cr_penHit, pen) << fY;
    m_wo.ContinueCast(crSphere);
    EXPECT_EQ(crSphere.cr_penHit, m_penRooms) << fY;
    EXPECT_GT(crSphere.cr_fHitDistance, 1.0f) << fY;
  }
}

}  // namespace
