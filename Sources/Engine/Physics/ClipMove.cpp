// The clip move: boxes narrow every step (path box, near-polygon cache, collision grid, sphere
// path boxes) before the few roots that decide a contact are computed.

#include <Engine/Physics/ClipMove.h>
#include <Engine/Physics/ActiveSectors.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Physics/PhysicsProfile.h>
#include <Engine/Physics/PolygonCrossing.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainExtraction.h>
#include <Engine/World/World.h>

#include <algorithm>
#include <cmath>

// Entities the model step finds; kept from move to move so that no move allocates.
static CStaticStackArray<CEntity *> _apenNearEntities;

// Both kinds of model collide by the spheres of their collision info, so either can fill the A
// side of a test. A brush can only be B, and so can a terrain.
static BOOL IsModelKind(CEntity::RenderType rt)
{
  return IsModelRenderType(rt) || IsSkaModelRenderType(rt);
}

// What the mover collides with and passes through, from its collision flags.
void CClipMove::TakeMasks(void)
{
  // The flags hold three groups of ten bits: bits 0 to 9 are matched against the test bits 10 to
  // 19 and the pass bits 20 to 29 of the other entity. Shifting the mover's groups here lets a
  // pair be checked with plain ANDs. For flags 0x801 the first test mask is 0x2 and the second
  // 0x400, so an entity with flags 0x402 is met.
  const ULONG ulFlags = cm_penMoving->en_ulCollisionFlags;
  cm_ulTestMask1 = (ulFlags >> 10) & 0x3FFUL;
  cm_ulTestMask2 = (ulFlags << 10) & 0xFFC00UL;
  cm_ulPassMask1 = (ulFlags >> 20) & 0x3FFUL;
  cm_ulPassMask2 = (ulFlags << 20) & 0x3FF00000UL;
}

CClipMove::CClipMove(CMovableEntity *penMoving)
{
  // The pointers are cleared before anything can return early: cm_penA and cm_penB both still NULL
  // is how ClipMoveToWorld knows that the mover was not prepared.
  cm_penMoving = penMoving;
  cm_bMovingBrush = FALSE;
  cm_penA = NULL;
  cm_penB = NULL;
  cm_pciA = NULL;
  cm_pciB = NULL;
  cm_penTested = NULL;
  cm_pbpoTested = NULL;
  cm_pwoWorld = NULL;
  // a mover gathering its near polygons alone meets brushes by the masks too
  TakeMasks();
  cm_penHit = NULL;
  cm_pbpoHit = NULL;
  // Any value above 1 means that nothing was met within this move. Starting at 2 also lets the
  // first contact found replace it, since contacts are accepted only below the current fraction.
  cm_fMovementFraction = 2.0f;
  CCollisionInfo *pci = penMoving->en_pciCollisionInfo;
  if ((penMoving->en_ulFlags & ENF_DELETED) || !(penMoving->en_ulCollisionFlags & 0xFFC00UL) || pci == NULL) {
    return;
  }
  // A is the side made of spheres and B the side whose space the tests run in. A model mover is A
  // for the whole move and meets one B after another; a brush mover stays B and the models take
  // turns as A.
  if (IsModelKind(penMoving->en_RenderType)) {
    cm_penA = penMoving;
    TakePlacements(penMoving, cm_vA0, cm_mA0, cm_vA1, cm_mA1);
    cm_pciA = pci;
  } else if (penMoving->en_RenderType == CEntity::RT_BRUSH) {
    cm_bMovingBrush = TRUE;
    cm_penB = penMoving;
    TakePlacements(penMoving, cm_vB0, cm_mB0, cm_vB1, cm_mB1);
  } else {
    return;
  }
  // The path box joins the mover's box at its current placement with the one at its next
  // placement. The near-polygon cache, the terrain extraction and the search for models all start
  // from it.
  FLOATaabbox3D boxEnd;
  pci->MakeBoxAtPlacement(penMoving->en_plPlacement.pl_vPosition, penMoving->en_mRotation, cm_boxMovementPath);
  pci->MakeBoxAtPlacement(penMoving->en_vNextPosition, penMoving->en_mNextRotation, boxEnd);
  cm_boxMovementPath |= boxEnd;
}

// A movable entity standing on the mover is met by its move: it moves this tick too.
void CClipMove::TakePlacements(CEntity *pen, FLOAT3D &v0, FLOATmatrix3D &m0, FLOAT3D &v1, FLOATmatrix3D &m1)
{
  v0 = pen->en_plPlacement.pl_vPosition;
  m0 = pen->en_mRotation;
  // An entity that is not movable gets the same placement for both ends of the tick. The flag must
  // be tested before the cast below, because the next placement is a member of CMovableEntity.
  if (!(pen->en_ulPhysicsFlags & EPF_ISMOVABLE)) {
    v1 = v0;
    m1 = m0;
    return;
  }
  CMovableEntity *penMovable = (CMovableEntity *)pen;
  v1 = penMovable->en_vNextPosition;
  m1 = penMovable->en_mNextRotation;
  if (penMovable->en_penReference == cm_penMoving) {
    penMovable->AddToMoversDuringMoving();
  }
}

BOOL CClipMove::MeetsTestMasks(CEntity *pen) const
{
  // Both directions must agree: the mover has to test for one of the other entity's groups and the
  // other entity for one of the mover's. A match on one side alone is no collision.
  return (pen->en_ulCollisionFlags & cm_ulTestMask1) && (pen->en_ulCollisionFlags & cm_ulTestMask2);
}

void CWorld::ClipMove(CClipMove &cm)
{
  cm.ClipMoveToWorld(this);
}

void CClipMove::ClipMoveToWorld(CWorld *pwoWorld)
{
  ppPhysicsProfile.IncrementCounter(2);
  const ULONG ulFlags = cm_penMoving->en_ulCollisionFlags;
  // a mover that is no model and no brush was left unprepared: it is not clipped
  if ((cm_penMoving->en_ulFlags & ENF_DELETED) || !(ulFlags & 0xFFC00UL) || (cm_penA == NULL && cm_penB == NULL)) {
    return;
  }
  cm_pwoWorld = pwoWorld;
  // The masks are taken again so that they follow the mover's flags as they are now, not as they
  // were at construction. The near-polygon cache has to be up to date before the brush step, which
  // reads zoning polygons from it.
  TakeMasks();
  CacheNearPolygons();
  ClipMoveToBrushes();
  ClipMoveToModels();
}

// The cache lives in the mover and outlasts this object. It is kept as long as the path box lies
// inside the box it was gathered for, and otherwise gathered afresh by walking sectors from those
// around the mover through the portals near it.
void CClipMove::CacheNearPolygons(void)
{
  CMovableEntity *pen = (CMovableEntity *)cm_penMoving;
  if (cm_boxMovementPath.IsInside(pen->en_boxNearCached)) {
    return;
  }
  pen->en_apbpoNearPolygons.PopAll();
  pen->en_boxNearCached = cm_boxMovementPath;
  // Adding the mover's own estimate makes the cached box larger than this one path, so that later
  // moves which stay inside it can skip the walk.
  pen->en_boxNearCached |= pen->en_boxMovingEstimate;
  const FLOATaabbox3D &boxNear = pen->en_boxNearCached;

  AddActiveEntitySectors(cm_lhActiveSectors, pen);
  WalkActiveSectors(cm_lhActiveSectors, [&](CBrushSector &bsc) {
    for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
      CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
      if (!bpo.bpo_boxBoundingBox.HasContactWith(boxNear)) {
        continue;
      }
      // Portals are cached along with solid polygons, because ClipToZoningSector finds its way
      // into neighbouring sectors by meeting them in this list.
      pen->en_apbpoNearPolygons.Push() = &bpo;
      if (bpo.bpo_ulFlags & BPOF_PORTALFORMOVEMENT) {
        AddActiveOtherSideSectors(cm_lhActiveSectors, bpo, FALSE);
      }
    }
    WalkSectorBrushesAndTerrains(bsc, [&](CEntity &en) {
      // A movable brush is left out, since it may change place while the cache still stands.
      // ClipMoveToBrushes queues the sectors of such a brush itself.
      if (IsBrushRenderType(en.en_RenderType) && !(en.en_ulPhysicsFlags & EPF_ISMOVABLE) && MeetsTestMasks(&en)) {
        AddActiveBrushSectors(cm_lhActiveSectors, &en);
      }
      return TRUE;
    });
  });
  // The same list of active sectors is used again by ClipMoveToBrushes, so each walk has to leave
  // it empty.
  ClearActiveSectors(cm_lhActiveSectors);
}

// This must run before any polygon of the entity is tested: it names the entity a hit will be
// credited to and rewrites the relative centres of A's spheres for the new B.
void CClipMove::TakeB(CEntity *penB)
{
  cm_penTested = penB;
  cm_penB = penB;
  TakePlacements(penB, cm_vB0, cm_mB0, cm_vB1, cm_mB1);
  PrepareProjectionsAndSpheres();
}

void CClipMove::ClipMoveToBrushes(void)
{
  // A moving brush is clipped against models only, never against other brushes or terrains.
  if (cm_bMovingBrush || (cm_penMoving->en_ulCollisionFlags & ECF_IGNOREBRUSHES)) {
    return;
  }
  // The walk starts from the sectors the mover is linked to, taking only those in the first mip of
  // a brush that has no field settings and matches the masks. Further sectors join while the walk
  // is under way.
  FOREACHINLIST(CRelationLnk, rl_lnDst, cm_penMoving->en_rdSectors, itlnk) {
    CBrushSector &bsc = SectorOfLink(*itlnk);
    CBrush3D *pbr = bsc.bsc_pbmBrushMip->bm_pbrBrush;
    if (bsc.bsc_pbmBrushMip == pbr->GetFirstMip() && pbr->br_pfsFieldSettings == NULL &&
        pbr->br_penEntity != NULL && MeetsTestMasks(pbr->br_penEntity)) {
      AddActiveSector(cm_lhActiveSectors, bsc);
    }
  }
  WalkActiveSectors(cm_lhActiveSectors, [&](CBrushSector &bsc) {
    // terrains stand in the sector's list before its own polygons are tested
    WalkSectorBrushesAndTerrains(bsc, [&](CEntity &en) {
      if (!MeetsTestMasks(&en)) {
        return TRUE;
      }
      if (en.en_RenderType == CEntity::RT_TERRAIN) {
        TakeB(&en);
        ClipToTerrain(&en);
      } else {
        // A brush is only queued here; its polygons are tested when the walk reaches its sectors.
        AddActiveBrushSectors(cm_lhActiveSectors, &en);
      }
      return TRUE;
    });
    CEntity *penBrush = bsc.GetEntity();
    if (penBrush == NULL) {
      return;
    }
    // B is set again for each sector, because a terrain in the list above or the sector before may
    // have left another entity as B, with the spheres projected into its space.
    TakeB(penBrush);
    if (penBrush->en_ulFlags & ENF_ZONING) {
      ClipToZoningSector(&bsc);
    } else {
      ClipToNonZoningSector(&bsc);
    }
  });
  ClearActiveSectors(cm_lhActiveSectors);
}

// Zoning geometry is reached only through the near-polygon cache, which holds far fewer
// polygons than the sectors around a mover.
void CClipMove::ClipToZoningSector(CBrushSector *pbsc)
{
  CStaticStackArray<CBrushPolygon *> &apbpo = ((CMovableEntity *)cm_penMoving)->en_apbpoNearPolygons;
  for (INDEX i = 0; i < apbpo.Count(); i++) {
    CBrushPolygon &bpo = *apbpo[i];
    // The cache covers a larger box than this path and holds polygons of many sectors, so both the
    // sector and the box are checked for each polygon.
    if (bpo.bpo_pbscSector != pbsc || !bpo.bpo_boxBoundingBox.HasContactWith(cm_boxMovementPath)) {
      continue;
    }
    // A portal is never hit. Touching it with the path queues the sectors behind it, which the
    // walk in ClipMoveToBrushes then visits in turn.
    if (bpo.bpo_ulFlags & BPOF_PORTALFORMOVEMENT) {
      AddActiveOtherSideSectors(cm_lhActiveSectors, bpo, TRUE);
    } else {
      ClipMoveToBrushPolygon(&bpo);
    }
  }
}

// These polygons are read straight from the sector and not from the cache, so this also works for
// brushes that move. Portals are skipped without being followed.
void CClipMove::ClipToNonZoningSector(CBrushSector *pbsc)
{
  for (INDEX iPolygon = 0; iPolygon < pbsc->bsc_abpoPolygons.Count(); iPolygon++) {
    CBrushPolygon &bpo = pbsc->bsc_abpoPolygons[iPolygon];
    if (!(bpo.bpo_ulFlags & BPOF_PORTALFORMOVEMENT) && bpo.bpo_boxBoundingBox.HasContactWith(cm_boxMovementPath)) {
      ClipMoveToBrushPolygon(&bpo);
    }
  }
}

void CClipMove::ClipToTerrain(CEntity *penTerrain)
{
  // The transpose of a rotation matrix is its inverse, so this takes world directions into the
  // terrain's space.
  FLOATmatrix3D mInverse = penTerrain->en_mRotation;
  mInverse.Transpose();
  const FLOAT3D &vTerrain = penTerrain->en_plPlacement.pl_vPosition;
  const FLOAT3D &vMin = cm_boxMovementPath.Min(), &vMax = cm_boxMovementPath.Max();
  FLOATaabbox3D boxInTerrain;
  // Each bit of the counter picks the low or high side on one axis: corner 5 is high on the first,
  // low on the second and high on the third. All eight are needed, because under a rotation any of
  // them can become the outermost.
  for (INDEX iCorner = 0; iCorner < 8; iCorner++) {
    const FLOAT3D vCorner((iCorner & 1) ? vMax(1) : vMin(1), (iCorner & 2) ? vMax(2) : vMin(2),
                          (iCorner & 4) ? vMax(3) : vMin(3));
    boxInTerrain |= mInverse * (vCorner - vTerrain);
  }
  GFXVertex4 *avVertices;
  INDEX *aiIndices;
  INDEX ctVertices, ctIndices;
  ExtractPolygonsInBox(penTerrain->en_ptrTerrain, boxInTerrain, &avVertices, &aiIndices, ctVertices, ctIndices, FALSE);
  // The indices come in threes, one triple for each triangle. The bound stops before an incomplete
  // triple, and with no indices nothing is tested. The vertices are in the terrain's space, where
  // TakeB has already put the spheres.
  for (INDEX i = 0; i + 2 < ctIndices; i += 3) {
    ClipMoveToTerrainPolygon(VertexPosition(avVertices[aiIndices[i]]), VertexPosition(avVertices[aiIndices[i + 1]]),
                             VertexPosition(avVertices[aiIndices[i + 2]]));
  }
}

void CClipMove::ClipMoveToModels(void)
{
  if (cm_penMoving->en_ulCollisionFlags & ECF_IGNOREMODELS) {
    return;
  }
  _apenNearEntities.SetAllocationStep(256);
  cm_pwoWorld->FindEntitiesNearBox(cm_boxMovementPath, _apenNearEntities);
  const BOOL bPredictor = (cm_penMoving->en_ulFlags & ENF_PREDICTOR) != 0;
  for (INDEX i = 0; i < _apenNearEntities.Count(); i++) {
    ppPhysicsProfile.IncrementCounter(3);
    CEntity *pen = _apenNearEntities[i];
    // A predictor passes through entities marked as predicted; any other mover can still meet
    // them. The mover itself turns up in its own path box and has to be skipped.
    if (pen == cm_penMoving || (pen->en_ulFlags & ENF_DELETED) || (bPredictor && (pen->en_ulFlags & ENF_PREDICTED))) {
      continue;
    }
    if (MeetsTestMasks(pen) && IsModelKind(pen->en_RenderType)) {
      ClipMoveToModel(pen);
    }
  }
  // The array is shared by every clip move, so it is left empty for the next one.
  _apenNearEntities.PopAll();
}

void CClipMove::ClipMoveToModel(CEntity *penModel)
{
  ppPhysicsProfile.IncrementCounter(4);
  if (!penModel->en_pciCollisionInfo->ci_boxCurrent.HasContactWith(cm_boxMovementPath)) {
    return;
  }
  cm_penTested = penModel;
  // Without this, a hit on the model would be reported together with the last brush polygon tested
  // before it.
  cm_pbpoTested = NULL;
  // When the brush is the mover, the model plays A and its motion is taken relative to the brush.
  // A still model at x = 3 and an unrotated brush going from 0 to 2 give a sphere that travels
  // from 3 to 1 in the brush's space.
  if (cm_bMovingBrush) {
    cm_penA = penModel;
    TakePlacements(penModel, cm_vA0, cm_mA0, cm_vA1, cm_mA1);
    cm_pciA = penModel->en_pciCollisionInfo;
    PrepareProjectionsAndSpheres();
    FindAbsoluteMovementBoxForA();
    ClipBrushMoveToModel();
  } else {
    cm_penB = penModel;
    TakePlacements(penModel, cm_vB0, cm_mB0, cm_vB1, cm_mB1);
    cm_pciB = penModel->en_pciCollisionInfo;
    PrepareProjectionsAndSpheres();
    ClipModelMoveToModel();
  }
}

// A's placement is expressed in B's space once for the start and once for the end of the tick, so
// everything after this treats B as standing still. Both sides' placements must be set first. B's
// start placement is kept to bring the results back to the world.
void CClipMove::PrepareProjectionsAndSpheres(void)
{
  FLOATmatrix3D mB0T = cm_mB0, mB1T = cm_mB1;
  mB0T.Transpose();
  mB1T.Transpose();
  cm_mAToB0 = mB0T * cm_mA0;
  cm_vAToB0 = mB0T * (cm_vA0 - cm_vB0);
  cm_mAToB1 = mB1T * cm_mA1;
  cm_vAToB1 = mB1T * (cm_vA1 - cm_vB1);
  cm_vB = cm_vB0;
  cm_mB = cm_mB0;
  ProjectASpheresToB();
}

// The results are written into the spheres of A's collision info, so they hold only until the next
// B is taken. Each centre is then treated as moving in a straight line between its two ends, even
// if A or B turns.
void CClipMove::ProjectASpheresToB(void)
{
  for (INDEX iSphere = 0; iSphere < cm_pciA->ci_amsSpheres.Count(); iSphere++) {
    CMovingSphere &ms = cm_pciA->ci_amsSpheres[iSphere];
    ms.ms_vRelativeCenter0 = cm_mAToB0 * ms.ms_vCenter + cm_vAToB0;
    ms.ms_vRelativeCenter1 = cm_mAToB1 * ms.ms_vCenter + cm_vAToB1;
    // The box around both centres, widened by the radius, encloses the whole swept sphere: centres
    // at 3 and 1 with radius 0.5 give 0.5 to 3.5.
    ms.ms_boxMovement = FLOATaabbox3D(ms.ms_vRelativeCenter0, ms.ms_vRelativeCenter1);
    ms.ms_boxMovement.Expand(ms.ms_fRadius);
  }
}

// The relative centres are brought back to the world through B's start placement. The box
// therefore shows A's path as seen from a brush that has not moved, which is what the brush's
// stored boxes can be compared with. PrepareProjectionsAndSpheres must have run for this pair.
void CClipMove::FindAbsoluteMovementBoxForA(void)
{
  cm_boxMovementPathAbsoluteA = FLOATaabbox3D();
  for (INDEX iSphere = 0; iSphere < cm_pciA->ci_amsSpheres.Count(); iSphere++) {
    CMovingSphere &ms = cm_pciA->ci_amsSpheres[iSphere];
    cm_boxMovementPathAbsoluteA |= FLOATaabbox3D(cm_mB * ms.ms_vRelativeCenter0 + cm_vB, ms.ms_fRadius);
    cm_boxMovementPathAbsoluteA |= FLOATaabbox3D(cm_mB * ms.ms_vRelativeCenter1 + cm_vB, ms.ms_fRadius);
  }
}

// All of B's spheres share one radius.
void CClipMove::ClipModelMoveToModel(void)
{
  ppPhysicsProfile.IncrementCounter(6);
  CStaticArray<CMovingSphere> &amsB = cm_pciB->ci_amsSpheres;
  // The radius is read before the loops, so B needs at least one sphere.
  const FLOAT fRadiusB = amsB[0].ms_fRadius;
  for (INDEX iA = 0; iA < cm_pciA->ci_amsSpheres.Count(); iA++) {
    CMovingSphere &msA = cm_pciA->ci_amsSpheres[iA];
    for (INDEX iB = 0; iB < amsB.Count(); iB++) {
      // B's own centres need no projection, because A's boxes are already in B's space.
      if (msA.ms_boxMovement.HasContactWith(FLOATaabbox3D(amsB[iB].ms_vCenter, fRadiusB))) {
        ClipMovingSphereToSphere(msA, amsB[iB]);
      }
    }
  }
}

void CClipMove::ClipBrushMoveToModel(void)
{
  ppPhysicsProfile.IncrementCounter(7);
  CBrushMip *pbm = cm_penB->en_pbrBrush->GetFirstMip();
  for (INDEX iSector = 0; iSector < pbm->bm_abscSectors.Count(); iSector++) {
    CBrushSector &bsc = pbm->bm_abscSectors[iSector];
    // Expand changes the box it is called on, so a copy is widened and the stored box of the
    // sector stays as it is. The polygon boxes below are handled the same way.
    FLOATaabbox3D boxSector = bsc.bsc_boxBoundingBox;
    if (!boxSector.Expand(0.01f).HasContactWith(cm_boxMovementPathAbsoluteA)) {
      continue;
    }
    for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
      CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
      FLOATaabbox3D boxPolygon = bpo.bpo_boxBoundingBox;
      if (!(bpo.bpo_ulFlags & BPOF_PORTALFORMOVEMENT) && boxPolygon.Expand(0.01f).HasContactWith(cm_boxMovementPathAbsoluteA)) {
        ClipMoveToBrushPolygon(&bpo);
      }
    }
  }
}

// Each side is told on its own terms: the mover if its pass bits match the other's groups, the
// other entity if its pass bits match the mover's. One match is enough to return TRUE, and both
// events can go out for one contact.
BOOL CClipMove::SendPassEvent(CEntity *penOther)
{
  BOOL bSent = FALSE;
  if (penOther->en_ulCollisionFlags & cm_ulPassMask1) {
    EPass ePass;
    ePass.penOther = penOther;
    ePass.bSelfMoving = TRUE;
    cm_penMoving->SendEvent(ePass);
    bSent = TRUE;
  }
  if (penOther->en_ulCollisionFlags & cm_ulPassMask2) {
    EPass ePass;
    ePass.penOther = cm_penMoving;
    ePass.bSelfMoving = FALSE;
    penOther->SendEvent(ePass);
    bSent = TRUE;
  }
  return bSent;
}

// The caller checked 0 <= t < fraction; the pass groups may still let the pair through.
void CClipMove::RecordHit(FLOAT fT, const FLOAT3D &vNormal, FLOAT fDistance, const FLOAT3D &vCutOff)
{
  // For a pair that passes, the fraction is left alone, so things farther along the path can still
  // be hit.
  if (SendPassEvent(cm_penTested)) {
    return;
  }
  cm_fMovementFraction = fT;
  cm_penHit = cm_penTested;
  cm_pbpoHit = cm_pbpoTested;
  // The contact was found in B's space. The normal and the cut-off line are directions and are
  // only rotated, while the plane's distance also gains B's position along the normal: distance 2
  // on a B at height 10 with an upward normal becomes 12.
  const FLOAT3D vAbsolute = cm_mB * vNormal;
  cm_plContact = FLOATplane3D(vAbsolute, vAbsolute % cm_vB + fDistance);
  cm_vCutOffLine = cm_mB * vCutOff;
}

// The first time a point moving by vMove from vOffset (relative to a centre, both taken across
// an axis for a cylinder) comes within fRadius of it: FALSE without a root, or when that
// time is not within 0 <= t < fMaxT. A point that does not move never touches.
static BOOL FirstContact(const FLOAT3D &vOffset, const FLOAT3D &vMove, FLOAT fRadius, FLOAT fMaxT, FLOAT &fT)
{
  const FLOAT fMM = vMove % vMove;
  if (fMM == 0.0f) {
    return FALSE;
  }
  // Setting the squared distance to the squared radius and dividing by the squared move gives t² +
  // 2Bt + C = 0. With offset -5, move 10 and radius 1 on one axis, B is -0.5, C is 0.24 and the
  // roots are 0.4 and 0.6; the contact is at 0.4, where the point stands at -1.
  const FLOAT fB = (vOffset % vMove) / fMM;
  const FLOAT fC = (vOffset % vOffset - fRadius * fRadius) / fMM;
  const FLOAT fDisc = fB * fB - fC;
  if (fDisc < 0.0f) {
    return FALSE;
  }
  const FLOAT fRoot = sqrtf(fDisc);
  fT = std::min(-fB - fRoot, fRoot - fB);
  // A point that starts inside the radius has a negative first root and is not stopped, so
  // overlapping spheres can move apart. The strict upper bound keeps the earlier find when two
  // contacts have equal fractions.
  return fT >= 0.0f && fT < fMaxT;
}

// The moving sphere is reduced to its centre, and its radius is counted into the target's instead.
void CClipMove::ClipMovingPointToSphere(const FLOAT3D &vStart, const FLOAT3D &vEnd, const FLOAT3D &vCenter, FLOAT fRadius)
{
  const FLOAT3D vE = vEnd - vStart;
  FLOAT fT;
  if (!FirstContact(vStart - vCenter, vE, fRadius, cm_fMovementFraction, fT)) {
    return;
  }
  ppPhysicsProfile.IncrementCounter(10);
  const FLOAT3D vHit = vStart + vE * fT;
  FLOAT3D vNormal = vHit - vCenter;
  vNormal.SafeNormalize();
  // The plane recorded here goes through the moving centre at the moment of contact, whereas a
  // face contact records the face's own plane. The last argument is the unused rest of the move:
  // at 0.25 of a move of 8 it is 6 long.
  RecordHit(fT, vNormal, vNormal % vHit, vE * (1.0f - fT));
}

void CClipMove::ClipMovingPointToCylinder(const FLOAT3D &vStart, const FLOAT3D &vEnd, const FLOAT3D &vAxis0,
                                          const FLOAT3D &vAxis1, FLOAT fRadius)
{
  FLOAT3D vU = vAxis1 - vAxis0;
  const FLOAT fLength = vU.Length();
  // An edge without length has no direction to divide out; its end point is left to the vertex
  // tests.
  if (fLength == 0.0f) {
    return;
  }
  vU /= fLength;
  const FLOAT3D vM = vEnd - vStart;
  const FLOAT3D vQ = vStart - vAxis0;
  FLOAT fT;
  // Taking away the parts along the axis turns the cylinder into a circle seen end on. A centre
  // moving exactly along the edge has no move left across it and reports no contact.
  if (!FirstContact(vQ - vU * (vQ % vU), vM - vU * (vM % vU), fRadius, cm_fMovementFraction, fT)) {
    return;
  }
  const FLOAT3D vHit = vStart + vM * fT;
  const FLOAT fAlong = (vHit - vAxis0) % vU;
  // The test above treats the cylinder as endless, so the contact must still lie between the ends.
  // On an edge of length 4 a contact at 0 counts and one at 4 does not; beyond the ends the vertex
  // spheres take over.
  if (fAlong < 0.0f || fAlong >= fLength) {
    return;
  }
  FLOAT3D vNormal = vHit - (vAxis0 + vU * fAlong);
  vNormal.SafeNormalize();
  RecordHit(fT, vNormal, vNormal % vHit, vM * (1.0f - fT));
}

// The face of a polygon or triangle: only a sphere that starts in front of its plane (or
// touching it) and ends behind it can hit it; then its edges and vertices, whatever happened.
// A brush polygon takes each edge with its first vertex; a terrain triangle takes the three
// edges first and the vertices after them: ties between equal fractions go by that order. The
// inside test takes the edges as they are stored, the edge and vertex tests in the polygon's
// direction.
template<class StoredEdge, class Edge>
void CClipMove::ClipMovingSphereToFace(const CMovingSphere &ms, const FLOATplane3D &plFace, INDEX ctEdges,
                                       StoredEdge edgeStored, Edge edge, BOOL bEdgesBeforeVertices)
{
  const FLOAT3D &vC0 = ms.ms_vRelativeCenter0, &vC1 = ms.ms_vRelativeCenter1;
  const FLOAT fR = ms.ms_fRadius;
  const FLOAT3D &vN = plFace.Normal();
  // These are the gaps between the sphere's surface and the plane at the start and the end of the
  // move, negative once the surface is through.
  const FLOAT fW0 = vN % vC0 - plFace.pl_distance - fR;
  const FLOAT fW1 = vN % vC1 - plFace.pl_distance - fR;
  if (fW0 >= 0.0f && fW1 < 0.0f) {
    // The signs tested above keep the divisor above zero and the fraction from 0 to below 1. Gaps
    // of 3 and -1 give 0.75.
    const FLOAT fT = fW0 / (fW0 - fW1);
    if (fT < cm_fMovementFraction) {
      const FLOAT3D vCt = vC0 + (vC1 - vC0) * fT;
      // The centre at the moment of contact is dropped straight onto the plane, because the
      // crossing test needs a point that lies in the polygon.
      const FLOAT3D vOnPlane = vCt - vN * (vN % vCt - plFace.pl_distance);
      if (IsInsideByCrossings(ctEdges, edgeStored, vOnPlane, vN)) {
        RecordHit(fT, vN, plFace.pl_distance, vC1 - vCt);
      }
    }
  }
  // An edge or vertex is met only where the centre, at a fraction from 0 to the nearest contact
  // so far (up to twice the move), comes within the radius of it: one outside the box of that
  // stretch of the path, widened by the radius and a margin for rounding, cannot be met, and
  // skipping it changes no result.
  FLOATaabbox3D boxPath(vC0, vC0 + (vC1 - vC0) * cm_fMovementFraction);
  // Rounding errors grow with the size of the coordinates, so the margin does too. With radius 0.5
  // and a largest coordinate of 1000, the box is widened by 0.505 + 0.01 + 0.01 = 0.525.
  FLOAT fFar = 0.0f;
  for (INDEX i = 1; i <= 3; i++) {
    fFar = std::max(fFar, std::max(std::fabs(boxPath.Min()(i)), std::fabs(boxPath.Max()(i))));
  }
  boxPath.Expand(fR * 1.01f + 0.01f + fFar * 1e-5f);
  // The box is not shrunk when an edge is hit. That costs only time, since the contact tests
  // compare with the current fraction themselves.
  for (INDEX iEdge = 0; iEdge < ctEdges; iEdge++) {
    FLOAT3D v0, v1;
    edge(iEdge, v0, v1);
    if (boxPath.HasContactWith(FLOATaabbox3D(v0, v1))) {
      ClipMovingPointToCylinder(vC0, vC1, v0, v1, fR);
    }
    if (!bEdgesBeforeVertices && boxPath.HasContactWith(v0)) {
      ClipMovingPointToSphere(vC0, vC1, v0, fR);
    }
  }
  for (INDEX iEdge = 0; bEdgesBeforeVertices && iEdge < ctEdges; iEdge++) {
    FLOAT3D v0, v1;
    edge(iEdge, v0, v1);
    if (boxPath.HasContactWith(v0)) {
      ClipMovingPointToSphere(vC0, vC1, v0, fR);
    }
  }
}

void CClipMove::ClipMovingSphereToBrushPolygon(const CMovingSphere &ms, CBrushPolygon *pbpo)
{
  ppPhysicsProfile.IncrementCounter(8);
  // Set before the tests, so that RecordHit can name this polygon. The plane and vertices used
  // below are the relative ones, in the same space as the projected spheres.
  cm_pbpoTested = pbpo;
  CStaticArray<CBrushPolygonEdge> &abpe = pbpo->bpo_abpePolygonEdges;
  ClipMovingSphereToFace(ms, pbpo->bpo_pbplPlane->bpl_plRelative, abpe.Count(),
                         [&abpe](INDEX iEdge, FLOAT3D &v0, FLOAT3D &v1) { StoredEdgeEnds(abpe[iEdge], FALSE, v0, v1); },
                         [&abpe](INDEX iEdge, FLOAT3D &v0, FLOAT3D &v1) {
                           CBrushVertex *pbvx0, *pbvx1;
                           abpe[iEdge].GetVertices(pbvx0, pbvx1);
                           v0 = pbvx0->bvx_vRelative;
                           v1 = pbvx1->bvx_vRelative;
                         }, FALSE);
}

void CClipMove::ClipMovingSphereToTerrainPolygon(const CMovingSphere &ms, const FLOAT3D &v0, const FLOAT3D &v1,
                                                 const FLOAT3D &v2)
{
  ppPhysicsProfile.IncrementCounter(8);
  cm_pbpoTested = NULL;
  // The order of the vertices decides which side is the front: (1,0,0), (0,0,0), (0,0,1) gives a
  // normal of (0,1,0). It has to be of unit length, because the face test subtracts the radius
  // from distances measured along it.
  FLOAT3D vN = (v2 - v1) * (v0 - v1);
  vN.SafeNormalize();
  const FLOAT3D *apv[3] = {&v0, &v1, &v2};
  auto edge = [&apv](INDEX iEdge, FLOAT3D &vA, FLOAT3D &vB) {
    vA = *apv[iEdge];
    vB = *apv[(iEdge + 1) % 3];
  };
  ClipMovingSphereToFace(ms, FLOATplane3D(vN, vN % v0), 3, edge, edge, TRUE);
}

void CClipMove::ClipMovingSphereToSphere(const CMovingSphere &msA, const CMovingSphere &msB)
{
  ppPhysicsProfile.IncrementCounter(9);
  // Two spheres touch when their centres are as far apart as the sum of their radii, so A's centre
  // is tested as a point against a sphere of that size.
  ClipMovingPointToSphere(msA.ms_vRelativeCenter0, msA.ms_vRelativeCenter1, msB.ms_vCenter,
                          msA.ms_fRadius + msB.ms_fRadius);
}

void CClipMove::ClipMoveToBrushPolygon(CBrushPolygon *pbpo)
{
  // Every sphere is tested even after a hit, since a later one may meet the polygon sooner. The
  // spheres must already be projected into the space of the polygon's brush.
  for (INDEX iSphere = 0; iSphere < cm_pciA->ci_amsSpheres.Count(); iSphere++) {
    ClipMovingSphereToBrushPolygon(cm_pciA->ci_amsSpheres[iSphere], pbpo);
  }
}

void CClipMove::ClipMoveToTerrainPolygon(const FLOAT3D &v0, const FLOAT3D &v1, const FLOAT3D &v2)
{
  for (INDEX iSphere = 0; iSphere < cm_pciA->ci_amsSpheres.Count(); iSphere++) {
    ClipMovingSphereToTerrainPolygon(cm_pciA->ci_amsSpheres[iSphere], v0, v1, v2);
  }
}
