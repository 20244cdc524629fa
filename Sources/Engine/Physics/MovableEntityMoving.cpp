// The movable entity's move within the tick: each try clipped against the world, a free try
// placed, a blocked one turned into touches, ground, bounces, pushes, a stairs climb or a
// slide along the obstacle with what is left; then post-moving turns what was done into speed,
// impact damage and rest.

#include <Engine/Physics/Movable.h>
#include <Engine/Physics/ActiveSectors.h>
#include <Engine/Physics/ClipMove.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Physics/NestingGuard.h>
#include <Engine/Physics/PhysicsProfile.h>
#include <Engine/Physics/PolygonCrossing.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/LastPositions.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/World/World.h>
#include <Engine/Base/Timer.h>

#include <algorithm>
#include <cmath>

// Shared by all movers, one at a time: the budget of tries of the current top-level try, and
// the obstacles its move slid along so far (a pushed entity slides in the same state).
static INDEX _ctTryToMoveCheckCounter = 0;
// Counts the obstacles slid along in this top-level try: 0 is none, 1 slides along a plane, 2 and
// more slide along a crease. It picks the branch in TryToMove.
static INDEX _ctSliding = 0;
// Sum of the normals met so far, not a unit vector. The new try is pushed off along it.
static FLOAT3D _vSlideOffDir(0.0f, 0.0f, 0.0f);
// Direction of the crease, set at the second obstacle and shortened by each later one, so its
// length matters too.
static FLOAT3D _vSlideDir(0.0f, 0.0f, 0.0f);

// Surface flags.
#define STF_NOTGROUND   0x00000001UL   // never stood on
#define STF_NOIMPACT    0x00000002UL   // hitting it hurts no one
// Content flag of liquids one wades out of.
#define CTF_WADE        0x00000008UL

// The matrix comes by value, so the caller's stays as it was. For a pure rotation the transpose is
// the inverse, which is how the callers use it.
static FLOATmatrix3D Transposed(FLOATmatrix3D m)
{
  m.Transpose();
  return m;
}

static CSurfaceType &SurfaceOf(CWorld *pwo, CBrushPolygon *pbpo)
{
  // A hit without a polygon reads as surface 0, so the result can be used without a null test.
  return pwo->wo_astSurfaceTypes[pbpo != NULL ? pbpo->bpo_bppProperties.bpp_ubSurfaceType : 0];
}

/*----------------------------------------------------------------- the move of the tick */

// A top-level try: what is left of the tick's move, with fresh sliding state and budget.
static void StartTopLevelTry(CMovableEntity *pen, INDEX ctBudget)
{
  pen->en_vMoveTranslation = pen->en_vIntendedTranslation - pen->en_vAppliedTranslation;
  // Applied turns gather on the left, intended = rest * applied, so the rest is intended times the
  // inverse of applied.
  pen->en_mMoveRotation = pen->en_mIntendedRotation * Transposed(pen->en_mAppliedRotation);
  _ctSliding = 0;
  _vSlideOffDir = FLOAT3D(0.0f, 0.0f, 0.0f);
  _vSlideDir = FLOAT3D(0.0f, 0.0f, 0.0f);
  // A try costs 4, or 1 under a pusher. A budget of 16 thus gives a lone mover four tries, and the
  // last of them, at 0, can only place and not react to a hit.
  _ctTryToMoveCheckCounter = ctBudget;
}

void CMovableEntity::DoMoving(void)
{
  // An entity pulled in by a pusher was already moved inside the pusher's try. PostMoving takes
  // the flag off again.
  if (en_pciCollisionInfo == NULL || (en_ulPhysicsFlags & EPF_ADDEDDURINGMOVING)) {
    return;
  }
  ppPhysicsProfile.IncrementCounter(11);
  if (en_ulPhysicsFlags & EPF_MOVESINONEPIECE) {
    ppPhysicsProfile.IncrementCounter(12);
    StartTopLevelTry(this, 16);
    // A pusher hands itself down as penPusher, which makes tries cheap and lets the entities it
    // hits, and those they hit in turn, be pushed along.
    const BOOL bPusher = (en_ulPhysicsFlags & EPF_BLOCKREACT_MASK) == EPF_BLOCKREACT_PUSH;
    TryToMove(bPusher ? this : NULL, TRUE, TRUE);
    return;
  }
  ppPhysicsProfile.IncrementCounter(13);
  // in the air one try takes both, without sliding
  if (en_penReference == NULL) {
    ppPhysicsProfile.IncrementCounter(14);
    // A budget of 4 is spent by this one try, so a hit returns before any touch event or slide,
    // and the separate tries below start from an unchanged state.
    StartTopLevelTry(this, 4);
    if (TryToMove(NULL, TRUE, TRUE)) {
      ppPhysicsProfile.IncrementCounter(15);
      return;
    }
  }
  ppPhysicsProfile.IncrementCounter(16);
  StartTopLevelTry(this, 16);
  TryToMove(NULL, TRUE, FALSE);
  FLOATmatrix3D mIdentity;
  mIdentity.Identity();
  // The translation tries leave the applied rotation alone, so this asks whether the tick had any
  // turn to make at all.
  if (en_mIntendedRotation * Transposed(en_mAppliedRotation) == mIdentity) {
    return;
  }
  ppPhysicsProfile.IncrementCounter(17);
  // Started afresh, so the turn neither inherits the slide of the translation nor runs on its
  // leftover budget.
  StartTopLevelTry(this, 16);
  TryToMove(NULL, FALSE, TRUE);
}

void CMovableEntity::ClearNextPosition(void)
{
  en_vNextPosition = en_plPlacement.pl_vPosition;
  en_mNextRotation = en_mRotation;
}

// The angles are taken without snapping and the matrix made from them again, so that the
// stored placement and its matrix agree.
void CMovableEntity::SetPlacementFromNextPosition(void)
{
  CPlacement3D plNew;
  plNew.pl_vPosition = en_vNextPosition;
  DecomposeRotationMatrixNoSnap(plNew.pl_aOrientation, en_mNextRotation);
  FLOATmatrix3D mRotation;
  MakeRotationMatrixFast(mRotation, plNew.pl_aOrientation);
  SetPlacement_internal(plNew, mRotation, TRUE);
}

void CMovableEntity::SendTouchEvent(const CClipMove &cm)
{
  // Both sides get the same contact plane. The hit entity is used without a test, so this may only
  // be called after a clip that found one.
  ETouch eTouchSelf;
  eTouchSelf.penOther = cm.cm_penHit;
  eTouchSelf.bOtherMoving = FALSE;
  eTouchSelf.plCollision = cm.cm_plContact;
  SendEvent(eTouchSelf);
  ETouch eTouchOther;
  eTouchOther.penOther = this;
  eTouchOther.bOtherMoving = TRUE;
  eTouchOther.plCollision = cm.cm_plContact;
  cm.cm_penHit->SendEvent(eTouchOther);
}

void CMovableEntity::SendBlockEvent(CClipMove &cm)
{
  EBlock eBlock;
  eBlock.penOther = cm.cm_penHit;
  eBlock.plCollision = cm.cm_plContact;
  SendEvent(eBlock);
}

// Wanted rotation after a bounce: damped, and gone once it is slow.
static void DampBouncedRotation(CMovableEntity *pen)
{
  // With a damping of 0.5 a wanted turn of 30 goes to 15, then 7.5, which is under 10 and becomes
  // zero. Without the cut it would shrink for ever and PostMoving would never find the entity at
  // rest.
  pen->en_aDesiredRotation *= pen->en_fBounceDampParallel;
  if (pen->en_aDesiredRotation.Length() < 10.0f) {
    pen->en_aDesiredRotation = ANGLE3D(0.0f, 0.0f, 0.0f);
  }
}

// Returns TRUE only when the try itself was free, or became free after pushing something away. A
// move that ended in a slide, a climb or a back-off returns FALSE though the entity may have been
// placed, so progress is read from the applied translation and rotation.
BOOL CMovableEntity::TryToMove(CMovableEntity *penPusher, BOOL bTranslate, BOOL bRotate)
{
  _ctTryToMoveCheckCounter -= (penPusher != NULL) ? 1 : 4;
  if (_ctTryToMoveCheckCounter < 0) {
    return FALSE;
  }
  ppPhysicsProfile.IncrementCounter(18);
  // The clip tests the way from the stored placement to this next position, so both must be set
  // before it is built.
  en_vNextPosition = en_plPlacement.pl_vPosition;
  if (bTranslate) {
    en_vNextPosition += en_vMoveTranslation;
  }
  en_mNextRotation = bRotate ? en_mMoveRotation * en_mRotation : en_mRotation;

  // turning a body symmetric about the turn's axis cannot hit anything
  const ULONG ulShape = en_pciCollisionInfo->ci_ulFlags;
  const BOOL bHarmlessRotation = !bRotate || (ulShape & CIF_CENTEREDSPHERE) ||
                                 ((ulShape & CIF_ONVERTICALAXIS) && en_mMoveRotation.GetColumn(2) == FLOAT3D(0.0f, 1.0f, 0.0f));
  CClipMove cm(this);
  if (!bTranslate && bHarmlessRotation) {
    ppPhysicsProfile.IncrementCounter(19);
  } else {
    en_pwoWorld->ClipMove(cm);
  }

  const ULONG ulReaction = en_ulPhysicsFlags & EPF_BLOCKREACT_MASK;
  // Only a fraction above 1 is a free move; exactly 1 is still handled as a hit.
  if (cm.cm_fMovementFraction > 1.0f) {
    ppPhysicsProfile.IncrementCounter(20);
    // Only a walker moving by itself on ground is held back at a ledge. It is told so and stays
    // where it is, with nothing added to the applied move.
    if (bTranslate && en_penReference != NULL && (en_ulPhysicsFlags & EPF_FOLLOWSGRAVITY) && penPusher == NULL &&
        !(en_ulPhysicsFlags & (EPF_SLIDINGONSLOPE | EPF_ALIGNINGTOGRAVITY | EPF_SWIMMING)) && WouldFallInNextPosition()) {
      SendEvent(EWouldFall());
      return FALSE;
    }
    SetPlacementFromNextPosition();
    if (bTranslate) {
      en_vAppliedTranslation += en_vMoveTranslation;
    }
    if (bRotate) {
      // Multiplied on the left, in the order StartTopLevelTry counts on when it works out the
      // rest.
      en_mAppliedRotation = en_mMoveRotation * en_mAppliedRotation;
    }
    return TRUE;
  }

  ppPhysicsProfile.IncrementCounter(21);
  // With no budget left there is no try to follow up with, so the hit goes without touch, ground
  // or bounce.
  if (_ctTryToMoveCheckCounter < 1) {
    return FALSE;
  }
  const FLOAT3D &g = en_vGravityDir;
  CBrushPolygon *pbpoHit = cm.cm_pbpoHit;
  CSurfaceType &stHit = SurfaceOf(en_pwoWorld, pbpoHit);
  const BOOL bHitStairs = pbpoHit != NULL && (pbpoHit->bpo_ulFlags & BPOF_STAIRS);
  if (pbpoHit != NULL) {
    // stairs are walked as flat ground
    if (bHitStairs && ulReaction == EPF_BLOCKREACT_CLIMBORSLIDE) {
      // The real normal is replaced by one straight against gravity. From here on the ground test,
      // the touch event and the slide all see a level floor.
      cm.cm_plContact = FLOATplane3D(-g, 0.0f);
    }
    if (stHit.st_ulFlags & STF_NOIMPACT) {
      // Lasts until PostMoving, which skips the impact damage for the whole tick and then clears
      // it.
      en_ulPhysicsFlags |= EPF_NOIMPACTTHISTICK;
    }
  }
  const FLOAT3D n = cm.cm_plContact.Normal();

  // a surface facing against gravity more than the one stood on becomes the ground
  if ((en_ulPhysicsFlags & EPF_FOLLOWSGRAVITY) && !(en_ulPhysicsFlags & EPF_SWIMMING) && n % g < en_vReferencePlane % g) {
    en_penReference = cm.cm_penHit;
    en_vReferencePlane = n;
    en_pbpoStandOn = pbpoHit;
    en_iReferenceSurface = (pbpoHit != NULL) ? pbpoHit->bpo_bppProperties.bpp_ubSurfaceType : 0;
  }

  SendTouchEvent(cm);
  if (cm.cm_penHit->en_ulPhysicsFlags & EPF_NOIMPACTTOHITTERS) {
    en_ulPhysicsFlags |= EPF_NOIMPACTTHISTICK;
  }

  BOOL bBounced = FALSE;
  FLOAT3D vBounced(0.0f, 0.0f, 0.0f);
  if (bTranslate && ulReaction == EPF_BLOCKREACT_BOUNCE) {
    // A move of (1, -2, 0) onto a floor splits into (0, -2, 0) along the normal and (1, 0, 0)
    // across. With both dampings at 0.5 the bounce is (0.5, 1, 0).
    const FLOAT3D vNormalPart = n * (en_vMoveTranslation % n);
    vBounced = (en_vMoveTranslation - vNormalPart) * en_fBounceDampParallel - vNormalPart * en_fBounceDampNormal;
    // A rebound of 0.1 or less a tick is dropped and the body only slides, so it can settle
    // instead of hopping on.
    bBounced = (vNormalPart * en_fBounceDampNormal).Length() > 0.1f;
    DampBouncedRotation(this);
  }

  if (penPusher != NULL && (cm.cm_penHit->en_ulPhysicsFlags & EPF_CANBEPUSHED)) {
    CMovableEntity *penPushed = (CMovableEntity *)cm.cm_penHit;
    const FLOAT3D vArm = penPushed->en_plPlacement.pl_vPosition - penPusher->en_plPlacement.pl_vPosition;
    // The pushed entity goes where the pusher's turn and move carry its position. With an arm of
    // (2, 0, 0) turned to (0, 0, -2) it gets (-2, 0, -2) plus the pusher's translation.
    penPushed->en_vMoveTranslation = penPusher->en_mMoveRotation * vArm - vArm + penPusher->en_vMoveTranslation;
    penPushed->en_mMoveRotation = penPusher->en_mMoveRotation;
    penPushed->AddToMoversDuringMoving();
    // The pushed entity must come free in full. If it only slid aside it returns FALSE, and the
    // pusher counts as blocked.
    if (penPushed->TryToMove(penPusher, bTranslate, bRotate)) {
      ClearNextPosition();
      // The way may be clear now, so the pusher repeats the same move. Another entity in the way
      // is pushed in turn, until the shared budget ends.
      return TryToMove(penPusher, bTranslate, bRotate);
    }
    SendBlockEvent(cm);
    ClearNextPosition();
    return FALSE;
  }

  if (ulReaction == EPF_BLOCKREACT_STOP || ulReaction == EPF_BLOCKREACT_PUSH || ulReaction == 0xC0000000UL ||
      ulReaction == 0xE0000000UL) {
    SendBlockEvent(cm);
    // Nothing was placed, so the next position must go back to the stored one before leaving.
    ClearNextPosition();
    return FALSE;
  }

  // a turn that hits backs away from the obstacle
  if (!bTranslate) {
    if (ulReaction == EPF_BLOCKREACT_BOUNCE) {
      DampBouncedRotation(this);
      return FALSE;
    }
    // The turn is tried again together with a step of 1.2 times the cut-off line, taken the other
    // way. That step replaces the move translation and, if free, counts as applied.
    en_vMoveTranslation = cm.cm_vCutOffLine * -1.2f;
    ClearNextPosition();
    TryToMove(penPusher, TRUE, bRotate);
    return FALSE;
  }

  // slide along the obstacle, or along the crease of the obstacles met so far
  const FLOAT fFraction = cm.cm_fMovementFraction;
  // The part of the move beyond the hit; only this part is bent along the obstacle.
  const FLOAT3D vRest = en_vMoveTranslation * (1.0f - fFraction);
  FLOAT3D vSlide;
  if (_ctSliding == 0) {
    _vSlideOffDir = n;
    // A rest of (1, -1, 0) on a floor with normal (0, 1, 0) becomes (1, 0, 0).
    vSlide = vRest - n * (vRest % n);
    _ctSliding = 1;
  } else if (_ctSliding == 1) {
    const FLOAT3D vPreviousOff = _vSlideOffDir;
    _vSlideOffDir += n;
    // The cross product lies in both planes: floor (0, 1, 0) and wall (-1, 0, 0) give (0, 0, 1).
    // Nearly parallel normals give almost nothing, which is left unnormalized to keep from
    // dividing by zero.
    _vSlideDir = vPreviousOff * n;
    if (_vSlideDir.Length() > 0.001f) {
      _vSlideDir.Normalize();
    }
    _ctSliding = 2;
    vSlide = _vSlideDir * (vRest % _vSlideDir);
  } else {
    _vSlideOffDir += n;
    // What the crease runs into the new plane is taken out without normalizing. In a corner of
    // three square walls nothing remains, and the slide stops.
    _vSlideDir -= n * (_vSlideDir % n);
    _ctSliding++;
    vSlide = _vSlideDir * (vRest % _vSlideDir);
  }

  if (pbpoHit != NULL && penPusher == NULL && ulReaction == EPF_BLOCKREACT_CLIMBORSLIDE) {
    const FLOAT fAlongGravity = en_vMoveTranslation % g;
    const BOOL bTooSteep = n % g > -stHit.st_fClimbSlopeCos;
    // The square test holds when the move goes across gravity at least as much as along it: (3,
    // -2, 0) passes with 13 >= 8, (1, -2, 0) fails with 5 >= 8. Stairs need their own flag, as
    // their flattened normal is never too steep.
    if ((bHitStairs || bTooSteep) && en_vMoveTranslation % en_vMoveTranslation >= 2.0f * fAlongGravity * fAlongGravity &&
        TryToGoUpstairs(en_vMoveTranslation, stHit, bHitStairs)) {
      return FALSE;
    }
  }

  FLOAT3D vNew = (ulReaction == EPF_BLOCKREACT_SLIDEALONGNORMAL) ? FLOAT3D(0.0f, 0.0f, 0.0f) : vSlide;
  const FLOAT fMove = en_vMoveTranslation.Length();
  // A small push off the surfaces, 1% of the move but at most 0.005 per unit of the summed
  // normals, so that the next try does not start in contact.
  vNew += _vSlideOffDir * (std::min(fMove, 0.5f) / 100.0f);
  if (fMove > 0.001f && fFraction > 0.002f) {
    // The blocked try placed nothing, so the way up to the hit must be in the new move too. It is
    // cut to 98% to stop short of the obstacle.
    vNew += en_vMoveTranslation * (fFraction * 0.98f);
  }
  if (vNew.ManhattanNorm() >= 0.001f) {
    en_vMoveTranslation = vNew;
    ClearNextPosition();
    TryToMove(penPusher, bTranslate, bRotate);
    if (bBounced) {
      // Written after the retry, which adds to the applied translation itself. When nested tries
      // bounced as well, the outer one writes last. PostMoving makes this the new speed, and the
      // cleared reference puts the body in the air.
      en_vAppliedTranslation = vBounced;
      en_penReference = NULL;
      en_vReferencePlane = FLOAT3D(0.0f, 0.0f, 0.0f);
      en_iReferenceSurface = 0;
    }
  }
  return FALSE;
}

/*----------------------------------------------------------------- stairs */

// Whether a step of the climb may go on after hitting something at cosine c with gravity.
static BOOL ClimbStepGoesOn(INDEX iStep, BOOL bStairsPolygon, BOOL bHitStairs, FLOAT fCos, FLOAT fClimbSlopeCos)
{
  const BOOL bStairsLike = bHitStairs && fabsf(fCos) < 0.99f;
  switch (iStep) {
  // Any hit on the way up is accepted, since the step is merely shortened. Going forward needs
  // stairs, and coming down also accepts ground flat enough to stand on.
  case 0: return TRUE;
  case 1: return bStairsPolygon || bStairsLike;
  default: return bStairsPolygon || fCos < -fClimbSlopeCos || bStairsLike;
  }
}

BOOL CMovableEntity::TryToGoUpstairs(const FLOAT3D &vTranslation, const CSurfaceType &stHit, BOOL bHitStairs)
{
  const FLOAT3D &g = en_vGravityDir;
  const FLOAT3D vAcross = vTranslation - g * (vTranslation % g);
  const FLOAT fAcross = vAcross.Length();
  if (fAcross < 0.001f) {
    return FALSE;
  }
  // On stairs the step forward is the move itself. Elsewhere it is lengthened or cut to 0.5,
  // enough to see whether there is footing beyond the edge.
  const FLOAT3D vForward = bHitStairs ? vAcross : vAcross * (0.5f / fAcross);

  FLOAT fHeight = 0.0f;
  if (stHit.st_fStairsHeight > 0.0f) {
    fHeight = std::max(en_fStepUpHeight, stHit.st_fStairsHeight);
  } else if (stHit.st_fStairsHeight < 0.0f) {
    fHeight = std::min(en_fStepUpHeight, stHit.st_fStairsHeight);
  }
  // wading out of water climbs higher, by what is under water
  BOOL bWading = FALSE;
  CStaticArray<CContentType> &act = en_pwoWorld->wo_actContentTypes;
  if ((act[en_iDnContent].ct_ulFlags & CTF_WADE) && !(act[en_iUpContent].ct_ulFlags & CTF_WADE) &&
      en_fImmersionFactor > 0.3f && en_pciCollisionInfo != NULL) {
    // With a height of 1, half of a body 2 high under water gives 2 * 1 + 0.5 * 2 = 3.
    fHeight = 2.0f * fHeight + en_fImmersionFactor * (en_pciCollisionInfo->ci_fMaxHeight - en_pciCollisionInfo->ci_fMinHeight);
    bWading = TRUE;
  }

  const FLOAT3D vStart = en_plPlacement.pl_vPosition;
  // Up, forward, down. Each step is clipped from where the one before it was placed, so the order
  // matters.
  const FLOAT3D avSteps[3] = {-g * fHeight, vForward, g * fHeight};
  BOOL bClimbed = TRUE;
  for (INDEX iStep = 0; iStep < 3 && bClimbed; iStep++) {
    const FLOAT3D &vStep = avSteps[iStep];
    ClearNextPosition();
    en_vNextPosition += vStep;
    CClipMove cm(this);
    en_pwoWorld->ClipMove(cm);
    if (cm.cm_fMovementFraction < 1.0f) {
      const FLOAT3D n = cm.cm_plContact.Normal();
      const FLOAT fCos = n % g;
      CBrushPolygon *pbpoHit = cm.cm_pbpoHit;
      const BOOL bStairsPolygon = pbpoHit != NULL && (pbpoHit->bpo_ulFlags & BPOF_STAIRS);
      if (!ClimbStepGoesOn(iStep, bStairsPolygon, bHitStairs, fCos, SurfaceOf(en_pwoWorld, pbpoHit).st_fClimbSlopeCos)) {
        bClimbed = FALSE;
        break;
      }
      // A step of 1 hit at half way is cut to 0.49.
      FLOAT3D vShort = vStep * (cm.cm_fMovementFraction * 0.98f);
      // On stairs the steps up and forward also slide the rest along the obstacle. The step down
      // does not, or the entity would slip off the stair it lands on.
      if (iStep < 2 && bHitStairs && fabsf(fCos) < 0.99f) {
        const FLOAT3D vLeft = vStep * (1.0f - cm.cm_fMovementFraction);
        vShort += vLeft - n * (vLeft % n);
        vShort += n * (std::min(vStep.Length(), 0.5f) / 100.0f);
      }
      ClearNextPosition();
      en_vNextPosition += vShort;
      CClipMove cmShort(this);
      en_pwoWorld->ClipMove(cmShort);
      // The shortened step gets no second correction: if it hits again, the whole climb is given
      // up.
      if (cmShort.cm_fMovementFraction <= 1.0f) {
        bClimbed = FALSE;
        break;
      }
    }
    SetPlacementFromNextPosition();
  }
  if (!bClimbed) {
    // Steps already made were really placed, so a failed climb must put the entity back where it
    // began.
    en_vNextPosition = vStart;
    en_mNextRotation = en_mRotation;
    SetPlacementFromNextPosition();
    return FALSE;
  }
  if (!bWading) {
    // Only the wanted way across counts, not the height or the 0.5 step, so PostMoving draws no
    // extra speed from the climb. After wading nothing is counted.
    en_vAppliedTranslation += vAcross;
  }
  return TRUE;
}

/*----------------------------------------------------------------- ledges */

BOOL CMovableEntity::IsPolygonBelowPoint(CBrushPolygon *pbpo, const FLOAT3D &vPoint, FLOAT fMaxDist)
{
  if ((pbpo->bpo_ulFlags & BPOF_PORTALFORMOVEMENT) || !AllowForGroundPolygon(pbpo)) {
    return FALSE;
  }
  const FLOAT3D &g = en_vGravityDir;
  const FLOATplane3D &pl = pbpo->bpo_pbplPlane->bpl_plAbsolute;
  const FLOAT fCos = pl.Normal() % g;
  // Walls and ceilings drop out here, which also keeps the division by fCos below away from zero.
  if (fCos > -0.01f) {
    return FALSE;
  }
  const CSurfaceType &st = SurfaceOf(en_pwoWorld, pbpo);
  if ((st.st_ulFlags & STF_NOTGROUND) || (fCos < 0.0f && fCos >= -st.st_fClimbSlopeCos)) {
    return FALSE;
  }
  const FLOAT fAbove = pl.PointDistance(vPoint);
  if (fAbove < -0.01f) {
    return FALSE;
  }
  // The plane distance turned into a distance along gravity: 1 above a plane with cosine -0.5 is 2
  // down.
  const FLOAT fDown = -fAbove / fCos;
  if (fDown > fMaxDist) {
    return FALSE;
  }
  return IsInsideBrushPolygon(*pbpo, vPoint + g * fDown, pl.Normal(), TRUE);
}

BOOL CMovableEntity::IsSomeSectorPolygonBelowPoint(CBrushSector *pbsc, const FLOAT3D &vPoint, FLOAT fMaxDist)
{
  for (INDEX iPolygon = 0; iPolygon < pbsc->bsc_abpoPolygons.Count(); iPolygon++) {
    if (IsPolygonBelowPoint(&pbsc->bsc_abpoPolygons[iPolygon], vPoint, fMaxDist)) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CMovableEntity::IsSomeNearPolygonBelowPoint(const FLOAT3D &vPoint, FLOAT fMaxDist)
{
  return FALSE;
}

BOOL CMovableEntity::WouldFallInNextPosition(void)
{
  // A negative step-down height switches the ledge test off.
  if (en_fStepDnHeight < 0.0f) {
    return FALSE;
  }
  // The tests run from cheap to dear: the polygon stood on, the cached near ones, then whole
  // sectors.
  if (en_pbpoStandOn != NULL && IsPolygonBelowPoint(en_pbpoStandOn, en_vNextPosition, en_fStepDnHeight)) {
    return FALSE;
  }
  CListHead lhSectors;
  BOOL bGround = FALSE;
  for (INDEX i = 0; i < en_apbpoNearPolygons.Count() && !bGround; i++) {
    CBrushPolygon *pbpo = en_apbpoNearPolygons[i];
    if (IsPolygonBelowPoint(pbpo, en_vNextPosition, en_fStepDnHeight)) {
      bGround = TRUE;
    } else {
      // Sectors of the polygons that failed are kept as starting points for the wider search.
      AddActiveSector(lhSectors, *pbpo->bpo_pbscSector);
    }
  }
  if (!bGround) {
    CEntity *penReference = en_penReference;
    if (penReference != NULL && penReference->en_RenderType == RT_BRUSH && !(penReference->en_ulFlags & ENF_ZONING) &&
        penReference->en_pbrBrush != NULL) {
      AddActiveBrushSectors(lhSectors, penReference);
    }
    AddActiveEntitySectors(lhSectors, this);
    if (lhSectors.IsEmpty()) {
      return TRUE;
    }
    WalkActiveSectors(lhSectors, [&](CBrushSector &bsc) {
      // The walk goes on after ground is found, so the sectors still to come are passed over here.
      if (bGround) {
        return;
      }
      CEntity *penOwner = bsc.GetEntity();
      if (penOwner != NULL && (penOwner->en_ulFlags & ENF_ZONING)) {
        WalkSectorBrushesAndTerrains(bsc, [&](CEntity &en) {
          if (en.en_RenderType != RT_TERRAIN) {
            AddActiveBrushSectors(lhSectors, &en);
          } else if (IsTerrainBelowPoint(en.en_ptrTerrain, en_vNextPosition, en_fStepDnHeight, en_vGravityDir)) {
            bGround = TRUE;
            return FALSE;
          }
          return TRUE;
        });
      }
      if (!bGround && IsSomeSectorPolygonBelowPoint(&bsc, en_vNextPosition, en_fStepDnHeight)) {
        bGround = TRUE;
      }
    });
  }
  // Needed even when a near polygon was the ground, since the ones before it may have put sectors
  // in the list.
  ClearActiveSectors(lhSectors);
  return !bGround;
}

/*----------------------------------------------------------------- after the move */

void CMovableEntity::PostMoving(void)
{
  if (en_pciCollisionInfo == NULL) {
    en_ulFlags |= ENF_ATREST;
    return;
  }
  if (en_ulPhysicsFlags & EPF_ADDEDDURINGMOVING) {
    en_ulPhysicsFlags &= ~EPF_ADDEDDURINGMOVING;
    // The flag is dropped here, so the entity takes part in full from the next tick on.
    return;
  }
  if (en_penReference != NULL) {
    en_penLastValidReference = en_penReference;
  }
  const FLOAT dt = CTimer::TickQuantum;
  const FLOAT3D vSpeedOnEntry = en_vCurrentTranslation;
  // Speed is what was really moved, so an obstacle takes away the speed it blocked. 0.5 moved in a
  // tick of 0.05 gives 10.
  en_vCurrentTranslation = en_vAppliedTranslation / dt;
  if (fabsf(en_vCurrentTranslation % en_vGravityDir) > 0.1f) {
    // Pre-moving reads this time for jumps, where it can ask for 0.25 of quiet along gravity
    // first.
    en_tmLastVerticalMovement = _pTimer->CurrentTick();
  }
  ClearNextPosition();

  // what the obstacles took of the intended move hurts above the speed limit
  const FLOAT3D vBlocked = en_vIntendedTranslation - en_vAppliedTranslation;
  const FLOAT fBlockedSpeed = vBlocked.Length() / dt;
  if (fBlockedSpeed > en_fCollisionSpeedLimit && !(en_ulPhysicsFlags & EPF_NOIMPACTTHISTICK)) {
    // With a limit of 10 and 25 blocked, the damage is 1.5 times the factor. It grows from zero at
    // the limit.
    const FLOAT fDamage = (fBlockedSpeed - en_fCollisionSpeedLimit) / en_fCollisionSpeedLimit * en_fCollisionDamageFactor;
    InflictDirectDamage(this, MiscDamageInflictor(), DMT_IMPACT, fDamage, en_plPlacement.pl_vPosition,
                        -vBlocked / vBlocked.Length());
  }
  en_ulPhysicsFlags &= ~EPF_NOIMPACTTHISTICK;
  // From here to the next pre-moving this holds the speed the tick began with, per second, and not
  // a move per tick.
  en_vIntendedTranslation = vSpeedOnEntry;

  const FLOAT3D vZero(0.0f, 0.0f, 0.0f);
  // A wanted move does not keep the entity awake when it has no acceleration to reach it.
  if (en_vCurrentTranslation.ManhattanNorm() < 0.001f && (en_vDesiredTranslation == vZero || en_fAcceleration == 0.0f) &&
      en_aDesiredRotation == ANGLE3D(0.0f, 0.0f, 0.0f)) {
    if (en_penReference == NULL) {
      if (!(en_ulPhysicsFlags & (EPF_ALIGNTOGRAVITY | EPF_FOLLOWSGRAVITY)) || en_fGravityAcceleration == 0.0f) {
        en_ulFlags |= ENF_ATREST;
      }
    } else if (!(en_penReference->en_ulPhysicsFlags & EPF_ISMOVABLE) ||
               !((CMovableEntity &)*en_penReference).en_lnInMovers.IsLinked()) {
      en_ulFlags |= ENF_ATREST;
    }
  }
  if (en_ulFlags & ENF_ATREST) {
    // An entity at rest has no move behind it, so both placements are made equal.
    en_plLastPlacement = en_plPlacement;
  }
  if (en_plpLastPositions != NULL) {
    en_plpLastPositions->AddPosition(en_plPlacement.pl_vPosition);
  }
  SmoothPrediction();
}

/*----------------------------------------------------------------- the near-polygon cache */

void CMovableEntity::CacheNearPolygons(void)
{
  CClipMove cm(this);
  // Held to the end of the function, so it covers the whole caching call.
  CNestingGuard ng(_ctClipMovesRunning);
  cm.CacheNearPolygons();
}
