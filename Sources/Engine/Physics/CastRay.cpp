// Ray casting through sectors and portals, or through the whole world.

#include <Engine/Physics/CastRay.h>

#include <Engine/Base/Statistics_internal.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Physics/ActiveSectors.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Physics/PolygonCrossing.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainRayCasting.h>
#include <Engine/World/World.h>

#include <cmath>

// The sectors the ray that runs visits, shared by every ray, and the terrains its walk has
// tested (a terrain stands in many sectors and is tested once), linked through their one list
// node: a terrain linked already, here or in a render under way, is passed by.
static CStaticStackArray<CBrushSector *> _aas;
static CListHead _lhTestedTerrains;

// The flag on a sector and its entry in the array belong together: a flag left behind would make
// AddSector refuse that sector to later rays. The array is shared, so creating or destroying one
// ray empties it for the others too. Cast does not call this, which lets a continued cast reuse
// its sectors.
void CCastRay::ClearSectorList(void)
{
  for (INDEX i = 0; i < _aas.Count(); i++) {
    _aas[i]->bsc_ulFlags &= ~BSCF_RAYTESTED;
  }
  _aas.PopAll();
}

// Sets the defaults a caller may change between construction and the cast. The reach,
// cr_fHitDistance, is not set here: each constructor does that afterwards.
void CCastRay::Init(CEntity *penOrigin, const FLOAT3D &vOrigin, const FLOAT3D &vTarget)
{
  ClearSectorList();
  cr_ulPassablePolygons = 0;
  cr_pbpoIgnore = NULL;
  cr_penIgnore = NULL;
  cr_penOrigin = penOrigin;
  cr_vOrigin = vOrigin;
  cr_vTarget = vTarget;
  cr_bStopAtPassable = FALSE;
  cr_bStopAtTranslucentPassable = TRUE;
  cr_ttModelTest = CRT_SPHERE;
  cr_bHitFieldBrushes = FALSE;
  cr_bHitBrushes = TRUE;
  cr_bHitInvisibleTerrainTriangles = FALSE;
  cr_bPhysical = FALSE;
  cr_fTestRadius = 0.0f;
  cr_penHit = NULL;
  cr_vHit = vOrigin;
  cr_bFindHitPart = TRUE;
  cr_iHitPart = -1;
  cr_pbpoHit = NULL;
  cr_pbscHit = NULL;
  // The same ray as a placement, the form PolygonHit takes; ContinueCast has to move it along with
  // cr_vOrigin.
  cr_plRay.pl_vPosition = vOrigin;
  FLOAT3D vDirection = vTarget - vOrigin;
  vDirection.SafeNormalize();
  DirectionVectorToAngles(vDirection, cr_plRay.pl_aOrientation);
}

// The placement forms aim one unit along the placement's direction.
static FLOAT3D TargetOf(const CPlacement3D &pl)
{
  FLOAT3D vDirection;
  AnglesToDirectionVector(pl.pl_aOrientation, vDirection);
  return pl.pl_vPosition + vDirection;
}

CCastRay::CCastRay(CEntity *penOrigin, const CPlacement3D &plOrigin)
{
  Init(penOrigin, plOrigin.pl_vPosition, TargetOf(plOrigin));
  // Close to the largest float, so the reach is practically unlimited.
  cr_fHitDistance = 3e38f;
}

// The target lies one unit ahead and gives only the direction; the reach is what ends the ray.
// With a distance of 50 a wall 30 units away is hit, although it lies far beyond the target.
CCastRay::CCastRay(CEntity *penOrigin, const CPlacement3D &plOrigin, FLOAT fMaxTestDistance)
{
  Init(penOrigin, plOrigin.pl_vPosition, TargetOf(plOrigin));
  cr_fHitDistance = fMaxTestDistance;
}

CCastRay::CCastRay(CEntity *penOrigin, const FLOAT3D &vOrigin, const FLOAT3D &vTarget)
{
  Init(penOrigin, vOrigin, vTarget);
  // The extra 0.1 lets a surface lying right at the target still count: a target 10 units away
  // gives a reach of 10.1.
  cr_fHitDistance = (vTarget - vOrigin).Length() + 0.1f;
}

CCastRay::~CCastRay(void)
{
  // Takes the flags off the sectors, so that the next ray can gather them again.
  ClearSectorList();
}

/*----------------------------------------------------------------- gathering sectors */

void CCastRay::AddSector(CBrushSector *pbsc)
{
  // only the most detailed geometry is walked
  CBrush3D *pbr = pbsc->bsc_pbmBrushMip->bm_pbrBrush;
  // The flag also makes the walk end. Two sectors joined by a portal lead into each other, and
  // without it they would be appended in turn for ever.
  if ((pbsc->bsc_ulFlags & BSCF_RAYTESTED) || pbsc->bsc_pbmBrushMip != pbr->GetFirstMip()) {
    return;
  }
  pbsc->bsc_ulFlags |= BSCF_RAYTESTED;
  // This is the array TestThroughSectors is walking, so a sector added during the walk gets its
  // turn later in the same walk.
  _aas.Push() = pbsc;
}

// Gives the walk its starting sectors. Sectors of brushes with another render type, such as field
// brushes, are left out.
void CCastRay::AddSectorsAroundEntity(CEntity *pen)
{
  FOREACHINLIST(CRelationLnk, rl_lnDst, pen->en_rdSectors, itlnk) {
    CBrushSector &bsc = SectorOfLink(*itlnk);
    CEntity *penBrush = bsc.GetEntity();
    if (penBrush != NULL && penBrush->en_RenderType == CEntity::RT_BRUSH) {
      AddSector(&bsc);
    }
  }
}

void CCastRay::AddAllSectorsOfBrush(CBrush3D *pbr)
{
  CBrushMip *pbm = pbr->GetBrushMipByDistance(_wrpWorldRenderPrefs.GetCurrentMipBrushingDistance());
  // The brush has no mip for this distance, so it adds nothing.
  if (pbm == NULL) {
    return;
  }
  for (INDEX iSector = 0; iSector < pbm->bm_abscSectors.Count(); iSector++) {
    AddSector(&pbm->bm_abscSectors[iSector]);
  }
}

/*----------------------------------------------------------------- walks */

// Models and skeletal models of the kinds the ray tests; editor models only while shown.
static BOOL IsTestedModel(CEntity *pen, CEntity::RenderType rtModel, CEntity::RenderType rtEditor)
{
  return pen->en_RenderType == rtModel ||
         (pen->en_RenderType == rtEditor && _wrpWorldRenderPrefs.IsEditorModelsOn());
}

// Sorts an entity to the plain or the skeletal model test. Entities of other kinds fall through
// untested, and field brushes met in the sector walk end up here that way.
void CCastRay::TestEntity(CEntity *pen)
{
  if (cr_ttModelTest == CRT_NONE) {
    return;
  }
  // effects, debris, items and the like do not block what collides
  if ((pen->en_ulFlags & ENF_TRANSPARENTTORAYS) &&
      (cr_ttModelTest == CRT_COLLISIONBOX || cr_ttModelTest == CRT_FULLSOLID)) {
    return;
  }
  if (IsTestedModel(pen, CEntity::RT_MODEL, CEntity::RT_EDITORMODEL)) {
    TestModel(pen);
  } else if (IsTestedModel(pen, CEntity::RT_SKAMODEL, CEntity::RT_SKAEDITORMODEL)) {
    TestSkaModel(pen);
  }
}

// Follows the ray from the sectors around its origin entity. Testing a sector may append those
// behind its portals, and a brush standing in it appends its own, so the count is read anew at
// each pass. Order does not matter for the result: each hit shortens cr_fHitDistance, and later
// tests must come nearer than that.
void CCastRay::TestThroughSectors(void)
{
  for (INDEX iSector = 0; iSector < _aas.Count(); iSector++) {
    CBrushSector *pbsc = _aas[iSector];
    TestBrushSector(pbsc);
    FOREACHINLIST(CRelationLnk, rl_lnSrc, pbsc->bsc_rsEntities, itlnk) {
      CEntity *pen = &EntityOfLink(*itlnk);
      if (pen == cr_penOrigin || pen == cr_penIgnore) {
        continue;
      }
      if (pen->en_RenderType == CEntity::RT_BRUSH) {
        if (!(pen->en_ulFlags & ENF_HIDDEN)) {
          AddAllSectorsOfBrush(pen->en_pbrBrush);
        }
      } else if (pen->en_RenderType == CEntity::RT_TERRAIN) {
        CListNode &lnTerrain = pen->en_ptrTerrain->te_lnInRenderList;
        if (!lnTerrain.IsLinked()) {
          TestTerrain(pen);
          _lhTestedTerrains.AddTail(lnTerrain);
        }
      } else {
        TestEntity(pen);
      }
    }
  }
  // Unlinks the terrains for the next ray, which would pass by one whose node was still linked.
  _lhTestedTerrains.RemAll();
}

// Tests the world's entities directly, without portals or the shared sector array. cr_bHitBrushes
// and cr_bHitFieldBrushes take effect here; the sector walk does not consult them.
void CCastRay::TestWholeWorld(CWorld *pwoWorld)
{
  for (INDEX iEntity = 0; iEntity < pwoWorld->wo_cenEntities.Count(); iEntity++) {
    CEntity *pen = pwoWorld->wo_cenEntities.Pointer(iEntity);
    // Cast comes here only with a NULL origin entity, so in practice cr_penIgnore is what gets
    // skipped.
    if (pen == cr_penOrigin || pen == cr_penIgnore) {
      continue;
    }
    const BOOL bBrush = pen->en_RenderType == CEntity::RT_BRUSH && cr_bHitBrushes;
    const BOOL bField = pen->en_RenderType == CEntity::RT_FIELDBRUSH && cr_bHitBrushes && cr_bHitFieldBrushes &&
                        _wrpWorldRenderPrefs.IsFieldBrushesOn();
    if (bBrush || bField) {
      CBrushMip *pbm = pen->en_pbrBrush->GetBrushMipByDistance(_wrpWorldRenderPrefs.GetCurrentMipBrushingDistance());
      if (pbm == NULL) {
        continue;
      }
      if (pbm->bm_abscSectors.Count() == 0) {
        // an empty brush is shown, and hit, as the placeholder model
        CModelObject *pmo = _wrpWorldRenderPrefs.GetEmptyBrushModel();
        if (pmo != NULL && cr_ttModelTest != CRT_NONE) {
          // The entity is a brush and has no model of its own to test, hence the form that takes
          // the model separately.
          TestModelAs(pen, *pmo);
        }
        continue;
      }
      for (INDEX iSector = 0; iSector < pbm->bm_abscSectors.Count(); iSector++) {
        CBrushSector &bsc = pbm->bm_abscSectors[iSector];
        if (!(bsc.bsc_ulFlags & BSCF_HIDDEN)) {
          TestBrushSector(&bsc);
        }
      }
    } else if (pen->en_RenderType == CEntity::RT_TERRAIN) {
      if (!(pen->en_ulFlags & ENF_HIDDEN)) {
        TestTerrain(pen);
      }
    } else {
      TestEntity(pen);
    }
  }
}

/*----------------------------------------------------------------- brush polygons */

// Polygon flags that let a ray through into the sectors behind a portal: as movement passes, and
// as sight passes.
#define CR_PASSABLE_PHYSICAL 0x00000810UL
// Cast puts one of these two masks into cr_ulPassablePolygons, chosen by cr_bPhysical.
#define CR_PASSABLE_VISUAL   0x40400000UL
// Passable polygons drawn see-through (BPOF_TRANSPARENT, BPOF_SELECTED, BPOF_TRANSLUCENT): whole-
// world rays test them by cr_bStopAtTranslucentPassable, the others by cr_bStopAtPassable.
#define CR_TRANSLUCENT_FLAGS 0x00008120UL
// Drawn portals a bullet stops at.
#define CR_STOPPING_FLAGS (BPOF_TRANSPARENT | BPOF_TRANSLUCENT)

// The sector at the destination end of a portal's link.
static CBrushSector &OtherSideSectorOfLink(CRelationLnk &lnk)
{
  return *(CBrushSector *)((UBYTE *)lnk.rl_prdDst - offsetof(CBrushSector, bsc_rdOtherSidePortals));
}

// Looks for polygons nearer than the best hit so far and records them in the cr_ fields. On rays
// with an origin entity it also opens the way through portals, by adding the sectors behind them.
void CCastRay::TestBrushSector(CBrushSector *pbsc)
{
  CEntity *penBrush = pbsc->GetEntity();
  if (penBrush == NULL || (penBrush->en_ulFlags & ENF_HIDDEN)) {
    return;
  }
  for (INDEX iPolygon = 0; iPolygon < pbsc->bsc_abpoPolygons.Count(); iPolygon++) {
    CBrushPolygon &bpo = pbsc->bsc_abpoPolygons[iPolygon];
    if (&bpo == cr_pbpoIgnore) {
      continue;
    }
    const ULONG ulFlags = bpo.bpo_ulFlags;
    if (cr_penOrigin == NULL) {
      // whole-world rays see what the renderer shows
      if (ulFlags & BPOF_PASSABLE) {
        const BOOL bTranslucent = (ulFlags & CR_TRANSLUCENT_FLAGS) != 0;
        // With the defaults of Init, a passable polygon drawn see-through stays in the test and
        // can stop the ray, while other passable ones are skipped.
        if (bTranslucent ? !cr_bStopAtTranslucentPassable : !cr_bStopAtPassable) {
          continue;
        }
      }
      if ((ulFlags & BPOF_DETAILPOLYGON) && !wld_bRenderDetailPolygons) {
        continue;
      }
    }
    const FLOATplane3D &pl = bpo.bpo_pbplPlane->bpl_plAbsolute;
    const FLOAT fV0 = pl.PointDistance(cr_vOrigin);
    const FLOAT fV1 = pl.PointDistance(cr_vTarget);
    // Both are signed distances from the plane. A ray that starts behind the polygon, or moves
    // away from its front, cannot hit it: polygons are met from the front only.
    if (fV0 < 0.0f || fV0 < fV1) {
      continue;
    }
    // The fraction of the way from origin to target. Starting 3 in front and ending 1 behind gives
    // 3 / 4 = 0.75; going from 4 in front to 2 in front gives 2, a point beyond the target, which
    // the reach below accepts or refuses. The small term keeps the divisor above zero when the ray
    // runs parallel to the plane.
    const FLOAT fT = fV0 / (fV0 - fV1 + 1e-7f);
    const FLOAT3D vHit = cr_vOrigin + (cr_vTarget - cr_vOrigin) * fT;
    const FLOAT fDistance = (vHit - cr_vOrigin).Length();
    // The cheap distance check goes first. At equal distance the polygon tested later replaces the
    // earlier one.
    if (fDistance > cr_fHitDistance || !IsInsideBrushPolygon(bpo, vHit, pl, TRUE)) {
      continue;
    }
    // Reached only when the ray really crosses the portal within its present reach, so sectors
    // behind a nearer hit already found are not opened. If a nearer hit turns up afterwards, the
    // sectors already added do no harm, as their polygons fail the distance check.
    if (cr_penOrigin != NULL && (ulFlags & cr_ulPassablePolygons)) {
      FOREACHINLIST(CRelationLnk, rl_lnSrc, bpo.bpo_rsOtherSideSectors, itlnk) {
        AddSector(&OtherSideSectorOfLink(*itlnk));
      }
      // A portal is recorded as a hit only when it is drawn, the caller asked to stop at passable
      // ones and the ray is not physical. Otherwise the ray goes on into the sectors just added.
      const BOOL bStops = (ulFlags & CR_STOPPING_FLAGS) && cr_bStopAtPassable && !cr_bPhysical;
      if (!bStops) {
        continue;
      }
    }
    cr_fHitDistance = fDistance;
    cr_penHit = penBrush;
    cr_pbscHit = pbsc;
    cr_pbpoHit = &bpo;
  }
}

/*----------------------------------------------------------------- models */

BOOL CCastRay::LineSphere(const FLOAT3D &vCenter, FLOAT fRadius, FLOAT &fDistance)
{
  // Solves the quadratic for where the line meets the sphere and takes the nearer crossing. With
  // the origin at 0, the target 2 ahead and a sphere of radius 1 centred 10 ahead, fA = 4, fB =
  // -40 and fC = 99; the discriminant is 16, fS = 36 / 8 = 4.5 and the distance 4.5 * 2 = 9.
  const FLOAT3D vD = cr_vTarget - cr_vOrigin;
  const FLOAT3D vL = cr_vOrigin - vCenter;
  const FLOAT fA = vD % vD;
  const FLOAT fB = 2.0f * (vD % vL);
  const FLOAT fC = vL % vL - fRadius * fRadius;
  const FLOAT fDiscriminant = fB * fB - 4.0f * fA * fC;
  if (fDiscriminant < 0.0f) {
    return FALSE;
  }
  const FLOAT fS = (-fB - std::sqrt(fDiscriminant)) / (2.0f * fA);
  // Turns the fraction of the origin-target vector into world units. It is negative when the
  // nearer crossing lies behind the origin, as when the ray starts inside the sphere, so callers
  // check the sign themselves.
  fDistance = fS * std::sqrt(fA);
  return TRUE;
}

// Records a hit without comparing distances: the callers have already made sure it is nearer. A
// polygon found earlier lies farther away, so it is dropped along with its sector.
void CCastRay::HitModel(CEntity *pen, FLOAT fDistance)
{
  cr_fHitDistance = fDistance;
  cr_penHit = pen;
  cr_pbpoHit = NULL;
  cr_pbscHit = NULL;
}

// A box of the model's space with each corner scaled by the absolute stretch.
static FLOATaabbox3D ScaledBox(const FLOATaabbox3D &box, const FLOAT3D &vStretch, FLOAT fFactor)
{
  FLOAT3D vMin = box.Min(), vMax = box.Max();
  for (INDEX i = 1; i <= 3; i++) {
    // The absolute value keeps the minimum below the maximum for a mirrored model. With a stretch
    // of -2, corners at -1 and 3 become -2 and 6; the signed product would give 2 and -6.
    vMin(i) *= std::fabs(vStretch(i)) * fFactor;
    vMax(i) *= std::fabs(vStretch(i)) * fFactor;
  }
  return FLOATaabbox3D(vMin, vMax);
}

// The centre of a box of the entity's space, in the world.
static FLOAT3D AbsoluteCenter(CEntity *pen, const FLOATaabbox3D &box)
{
  // Rotating the centre alone is enough, because the tests put a sphere around it and a sphere
  // looks the same in every orientation.
  return pen->en_mRotation * box.Center() + pen->en_plPlacement.pl_vPosition;
}

void CCastRay::TestModel(CEntity *pen)
{
  TestModelAs(pen, *pen->en_pmoModelObject);
}

// The model comes as a parameter so that an empty brush can be tested with the placeholder model
// in its own place.
void CCastRay::TestModelAs(CEntity *pen, CModelObject &mo)
{
  // a predictor's ray sees the predictors, not the entities they stand for
  if ((pen->en_ulFlags & ENF_HIDDEN) ||
      (cr_penOrigin != NULL && (cr_penOrigin->en_ulFlags & ENF_PREDICTOR) && (pen->en_ulFlags & ENF_PREDICTED))) {
    return;
  }
  switch (cr_ttModelTest) {
  // Both kinds test the polygons; they differ in TestEntity, where CRT_FULLSOLID passes entities
  // that are transparent to rays.
  case CRT_FULL:
  case CRT_FULLSOLID:
    TestModelFull(pen, mo);
    break;
  case CRT_COLLISIONBOX:
    // Uses the entity's collision spheres, not the model passed in.
    TestModelCollisionBox(pen);
    break;
  default:
    TestModelSimple(pen, mo);
    break;
  }
}

void CCastRay::TestSkaModel(CEntity *pen)
{
  // The instance pointer is checked here once, since the tests below follow it without looking.
  if ((pen->en_ulFlags & ENF_HIDDEN) || pen->en_pmiModelInstance == NULL ||
      (cr_penOrigin != NULL && (cr_penOrigin->en_ulFlags & ENF_PREDICTOR) && (pen->en_ulFlags & ENF_PREDICTED))) {
    return;
  }
  switch (cr_ttModelTest) {
  case CRT_FULL:
  case CRT_FULLSOLID:
    TestSkaModelFull(pen);
    break;
  case CRT_COLLISIONBOX:
    TestModelCollisionBox(pen);
    break;
  default:
    TestSkaModelSimple(pen);
    break;
  }
}

// Takes the model as a sphere around its current frame's box, with half the box diagonal as
// radius: a box of 2 by 2 by 1 has a diagonal of 3 and gives 1.5. A ray that starts inside the
// sphere gets a negative distance and does not hit.
void CCastRay::TestModelSimple(CEntity *pen, CModelObject &mo)
{
  FLOATaabbox3D box;
  mo.GetCurrentFrameBBox(box);
  box = ScaledBox(box, mo.mo_Stretch, 1.0f);
  FLOAT fDistance;
  if (LineSphere(AbsoluteCenter(pen, box), box.Size().Length() * 0.5f + cr_fTestRadius, fDistance) &&
      fDistance > 0.0f && fDistance < cr_fHitDistance) {
    HitModel(pen, fDistance);
  }
}

// The same sphere test as for plain models, with the instance's current collision box in place of
// the frame's box.
void CCastRay::TestSkaModelSimple(CEntity *pen)
{
  FLOATaabbox3D box;
  pen->en_pmiModelInstance->GetCurrentColisionBox(box);
  box = ScaledBox(box, pen->en_pmiModelInstance->mi_vStretch, 1.0f);
  FLOAT fDistance;
  if (LineSphere(AbsoluteCenter(pen, box), box.Size().Length() * 0.5f + cr_fTestRadius, fDistance) &&
      fDistance > 0.0f && fDistance < cr_fHitDistance) {
    HitModel(pen, fDistance);
  }
}

void CCastRay::TestModelCollisionBox(CEntity *pen)
{
  CCollisionInfo *pci = pen->en_pciCollisionInfo;
  // An entity without collision info cannot be hit in this mode.
  if (pci == NULL) {
    return;
  }
  const FLOATaabbox3D &boxAll = pci->ci_boxCurrent;
  FLOAT fDistance;
  // A quick refusal by one sphere around the whole box; the distance it yields is not used. The
  // box centre is taken as it stands, already in world space, whereas the spheres below are turned
  // and moved by the entity's placement.
  if (!LineSphere(boxAll.Center(), boxAll.Size().Length() * 0.5f + cr_fTestRadius, fDistance)) {
    return;
  }
  // a thick ray meets a sphere whose surface lies up to its thickness behind the start
  for (INDEX iSphere = 0; iSphere < pci->ci_amsSpheres.Count(); iSphere++) {
    CMovingSphere &ms = pci->ci_amsSpheres[iSphere];
    const FLOAT3D vCenter = pen->en_mRotation * ms.ms_vCenter + pen->en_plPlacement.pl_vPosition;
    // With a thickness of 0.5, a sphere of radius 1 centred 1.2 ahead grows to 1.5 and is met at
    // -0.3. That is above -0.5, so it counts as a hit. The loop goes on, as another sphere may be
    // nearer.
    if (LineSphere(vCenter, ms.ms_fRadius + cr_fTestRadius, fDistance) &&
        fDistance > -cr_fTestRadius && fDistance < cr_fHitDistance) {
      HitModel(pen, fDistance);
    }
  }
}

void CCastRay::TestModelFull(CEntity *pen, CModelObject &mo)
{
  // the polygons of every frame lie within five times the stretched all-frames box
  FLOATaabbox3D box;
  mo.GetAllFramesBBox(box);
  box = ScaledBox(box, mo.mo_Stretch, 5.0f);
  FLOAT fDistance;
  // Only saves the costly polygon test for rays that miss by far. The ray's thickness widens this
  // sphere but plays no part in the polygon test.
  if (!LineSphere(AbsoluteCenter(pen, box), box.Size().Length() * 0.5f + cr_fTestRadius, fDistance)) {
    return;
  }
  FLOAT fHit;
  if (mo.PolygonHit(cr_plRay, pen->en_plPlacement, 0, fHit) != NULL && fHit < cr_fHitDistance) {
    HitModel(pen, fHit);
  }
}

void CCastRay::TestSkaModelFull(CEntity *pen)
{
  CModelInstance &mi = *pen->en_pmiModelInstance;
  FLOATaabbox3D box;
  mi.GetAllFramesBBox(box);
  box = ScaledBox(box, mi.mi_vStretch, 1.0f);
  FLOAT fDistance;
  if (!LineSphere(AbsoluteCenter(pen, box), box.Size().Length() * 0.5f + cr_fTestRadius, fDistance) ||
      fDistance <= 0.0f || fDistance >= cr_fHitDistance) {
    return;
  }
  INDEX iPart = -1;
  // The part is asked for only when the caller wants it. The present reach goes along, and a
  // result of zero or less counts as a miss below.
  const FLOAT fHit = RM_TestRayCastHit(mi, pen->en_mRotation, pen->en_plPlacement.pl_vPosition, cr_vOrigin, cr_vTarget,
                                       cr_fHitDistance, cr_bFindHitPart ? &iPart : NULL);
  if (fHit > 0.0f && fHit < cr_fHitDistance) {
    HitModel(pen, fHit);
    if (cr_bFindHitPart) {
      cr_iHitPart = iPart;
    }
  }
}

void CCastRay::TestTerrain(CEntity *pen)
{
  if (pen->en_ulFlags & ENF_HIDDEN) {
    return;
  }
  const FLOAT fHit = TestRayCastHit(pen->en_ptrTerrain, pen->en_mRotation, pen->en_plPlacement.pl_vPosition, cr_vOrigin,
                                    cr_vTarget, cr_fHitDistance, cr_bHitInvisibleTerrainTriangles);
  if (fHit > 0.0f && fHit < cr_fHitDistance) {
    // A terrain is recorded as a model is: cr_penHit names its entity, and there is no polygon or
    // sector.
    HitModel(pen, fHit);
  }
}

/*----------------------------------------------------------------- casting */

void CCastRay::Cast(CWorld *pwoWorld)
{
  // a cast inside a timed cast (a ray of a game callback) is timed once, by the outer one
  CStatTimer &stt = _sfStats.sfm_aTimers[CStatForm::STI_RAYCAST];
  // A start value of -1 marks a timer that is not running.
  const BOOL bOuterRunning = stt.stt_tvStarted.tv_llValue != -1;
  if (bOuterRunning) {
    _sfStats.StopTimer(CStatForm::STI_RAYCAST);
  }
  _sfStats.StartTimer(CStatForm::STI_RAYCAST);

  // The results are cleared but the reach is not. cr_fHitDistance comes from the constructor or
  // ContinueCast, and after a hit it holds the distance of that hit.
  cr_pbpoHit = NULL;
  cr_pbscHit = NULL;
  cr_penHit = NULL;
  // Chosen at each cast, so cr_bPhysical may be changed after construction.
  cr_ulPassablePolygons = cr_bPhysical ? CR_PASSABLE_PHYSICAL : CR_PASSABLE_VISUAL;
  if (cr_penOrigin != NULL) {
    // A continued cast normally finds the sectors of the cast before still gathered and walks them
    // again from the new origin.
    if (_aas.Count() == 0) {
      AddSectorsAroundEntity(cr_penOrigin);
    }
    TestThroughSectors();
  } else {
    TestWholeWorld(pwoWorld);
  }
  FLOAT3D vDirection = cr_vTarget - cr_vOrigin;
  vDirection.SafeNormalize();
  // The tests keep only the distance, and the point is worked out here. With no hit, cr_penHit is
  // NULL and the point lies at the end of the reach.
  cr_vHit = cr_vOrigin + vDirection * cr_fHitDistance;

  _sfStats.StopTimer(CStatForm::STI_RAYCAST);
  // Runs the outer cast's timer again, so that its own StopTimer finds it running.
  if (bOuterRunning) {
    _sfStats.StartTimer(CStatForm::STI_RAYCAST);
  }
}

// Goes on from the last hit towards the same target, so a Cast must have come before it.
void CCastRay::ContinueCast(CWorld *pwoWorld)
{
  // The new ray starts on this polygon and would hit it again at distance zero. After a model hit
  // this is NULL and the entity is ignored instead.
  cr_pbpoIgnore = cr_pbpoHit;
  // a skeletal model is passed as a plain one is: cast again from its surface, it would be
  // hit again at once
  if (cr_penHit != NULL && (cr_penHit->en_RenderType == CEntity::RT_MODEL ||
                            cr_penHit->en_RenderType == CEntity::RT_SKAMODEL)) {
    // Holds one entity: it stays ignored while the ray goes on through polygons, until the next
    // model hit replaces it.
    cr_penIgnore = cr_penHit;
  }
  cr_vOrigin = cr_vHit;
  cr_plRay.pl_vPosition = cr_vHit;
  // Measured anew from the hit point: with a target 10 units away and a hit at 4, the ray goes on
  // with a reach of 6.1.
  cr_fHitDistance = (cr_vTarget - cr_vOrigin).Length() + 0.1f;
  Cast(pwoWorld);
}

// A ray with an origin entity takes its sectors from that entity; the world itself is used only
// for rays without one.
void CWorld::CastRay(CCastRay &cr)
{
  cr.Cast(this);
}

void CWorld::ContinueCast(CCastRay &cr)
{
  cr.ContinueCast(this);
}
