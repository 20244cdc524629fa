// Pre-moving: from the wanted speeds, the current speeds, the contents, gravity, force fields,
// the surface stood on and the entity that carries it, the translation and rotation a mover
// makes in this tick and the box its move may sweep. Old recordings replay with the form they
// were recorded with, chosen by the network library's movement version.

#include <Engine/Light/LightSource.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Physics/PhysicsProfile.h>
#include <Engine/Physics/PolygonCrossing.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/World/World.h>
#include <Engine/Network/Network.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Timer.h>
#include <Engine/Math/Functions.h>

#include <algorithm>
#include <cmath>

/*----------------------------------------------------------------- speed helpers */

// The vector one step of at most the limit nearer the target: fAccel when the target is at
// least as long as the current vector, else fDecel.
static FLOAT3D StepTowards(const FLOAT3D &vCurrent, const FLOAT3D &vTarget, FLOAT fAccel, FLOAT fDecel)
{
  const FLOAT fLimit = (vTarget.Length() >= vCurrent.Length()) ? fAccel : fDecel;
  const FLOAT3D vDelta = vTarget - vCurrent;
  const FLOAT fDelta = vDelta.Length();
  if (fDelta <= fLimit) {
    return vTarget;
  }
  return vCurrent + vDelta * (fLimit / fDelta);
}

// Speed gained along a unit direction up to a terminal speed (all per tick). Recordings of
// movement versions below 3 gave the terminal speed at once and dropped the speed across.
static void AddTerminalSpeed(FLOAT3D &vSpeed, const FLOAT3D &vDir, FLOAT fStep, FLOAT fMax)
{
  const FLOAT3D vAlong = vDir * (vSpeed % vDir);
  if (_pNetwork->nl_iGameVersion >= 3) {
    const FLOAT3D vAcross = vSpeed - vAlong;
    const FLOAT3D vNew = vAlong + vDir * fStep;
    if (vNew % vDir < fMax) {
      vSpeed = vAcross + vNew;
    }
  } else if (fStep >= fMax) {
    vSpeed = vAlong + vDir * fMax;
  } else {
    vSpeed += vDir * fStep;
  }
}

// A wanted rotation damped by a factor, and stopped once it is slow.
static void DampRotation(ANGLE3D &aRotation, FLOAT fFactor)
{
  aRotation *= fFactor;
  if (aRotation.Length() < 10.0f) {
    aRotation = ANGLE3D(0.0f, 0.0f, 0.0f);
  }
}

// On a slope too steep to stand on only the speed across the slope is steered; the speed down
// it is gravity's.
static void AddAccelerationOnPlane2(FLOAT3D &vCurrent, const FLOAT3D &vDesired, FLOAT fAcceleration,
                                    FLOAT fDeceleration, const FLOAT3D &vPlaneNormal,
                                    const FLOAT3D &vGravity)
{
  FLOAT3D vDown = vGravity - vPlaneNormal * (vGravity % vPlaneNormal);
  vDown.SafeNormalize();
  FLOAT3D vAcross = vPlaneNormal * vDown;
  vAcross.SafeNormalize();
  const FLOAT fCurrent = vCurrent % vAcross;
  const FLOAT fDesired = vDesired % vAcross;
  const FLOAT fLimit = (fabsf(fDesired) >= fabsf(fCurrent)) ? fAcceleration : fDeceleration;
  const FLOAT fNew = fCurrent + Clamp(fDesired - fCurrent, -fLimit, fLimit);
  vCurrent += vAcross * (fNew - fCurrent);
}

// A turn by a small rotation vector: the x and y unit vectors turned to first order, made
// orthonormal again.
static FLOATmatrix3D SmallTurn(const FLOAT3D &r)
{
  FLOAT3D c1(1.0f, r(3), -r(2));
  c1.Normalize();
  FLOAT3D c3 = c1 * FLOAT3D(-r(3), 1.0f, r(1));
  c3.Normalize();
  FLOAT3D c2 = c3 * c1;
  c2.Normalize();
  FLOATmatrix3D m;
  for (INDEX i = 1; i <= 3; i++) {
    m(i, 1) = c1(i);
    m(i, 2) = c2(i);
    m(i, 3) = c3(i);
  }
  return m;
}

static FLOATmatrix3D Transposed(FLOATmatrix3D m)
{
  m.Transpose();
  return m;
}

// Table entries by a stored index; an index the table lacks reads as its first entry.
template<class Type>
static Type &TableEntry(CStaticArray<Type> &aTable, INDEX i)
{
  return aTable[(i >= 0 && i < aTable.Count()) ? i : 0];
}

/*----------------------------------------------------------------- standing */

static BOOL IsPointInPolygon(const FLOAT3D &vPoint, CBrushPolygon &bpo)
{
  return IsInsideBrushPolygon(bpo, vPoint, bpo.bpo_pbplPlane->bpl_plAbsolute, TRUE);
}

BOOL CMovableEntity::IsStandingOnPolygon(CBrushPolygon *pbpo)
{
  CCollisionInfo &ci = *en_pciCollisionInfo;
  if (!(ci.ci_ulFlags & CIF_HASHANDLE)) {
    return FALSE;
  }
  CEntity *penBrush = en_pbpoStandOn->bpo_pbscSector->GetEntity();
  if (penBrush == NULL || penBrush->en_ulCollisionFlags == 0) {
    return FALSE;
  }
  const FLOATplane3D &plPlane = pbpo->bpo_pbplPlane->bpl_plAbsolute;
  const FLOAT3D vHandle = en_plPlacement.pl_vPosition + en_mRotation.GetColumn(2) * ci.ci_fHandleY
                        - (const FLOAT3D &)plPlane * ci.ci_fHandleR;
  if (plPlane.PointDistance(vHandle) > 0.01f) {
    return FALSE;
  }
  return IsPointInPolygon(vHandle, *pbpo);
}

/*----------------------------------------------------------------- the tick's movement */

void CMovableEntity::PreMoving(void)
{
  if (_pNetwork->nl_iGameVersion > 5) {
    PreMovingNew();
  } else {
    PreMovingOld();
  }
}

void CMovableEntity::PreMovingNew(void)
{
  PreMovingAs(TRUE);
}

void CMovableEntity::PreMovingOld(void)
{
  PreMovingAs(FALSE);
}

void CMovableEntity::PreMovingAs(BOOL bCurrentForm)
{
  if (en_pciCollisionInfo == NULL) {
    return;
  }
  en_plLastPlacement = en_plPlacement;
  // children that are not moved this tick are drawn where they stand
  FOREACHINLIST(CEntity, en_lnInParent, en_lhChildren, itenChild) {
    if (itenChild->en_ulPhysicsFlags & EPF_ISMOVABLE) {
      CMovableEntity &enChild = (CMovableEntity &)*itenChild;
      if (!enChild.en_lnInMovers.IsLinked()) {
        enChild.en_plLastPlacement = enChild.en_plPlacement;
      }
    }
  }
  if (dbg_bBreak) {
    dbg_bBreak = FALSE;
    try {
      Breakpoint();
    } catch (...) {
      CPrintF("Breakpoint!\n");
    }
  }
  for (INDEX i = 1; i <= 3; i++) {
    en_vCurrentTranslation(i) = Clamp(en_vCurrentTranslation(i), -300.0f, 300.0f);
  }

  // what the entity is in, and what pulls on it
  const BOOL bTestsFields = IsModelRenderType(en_RenderType)
                         || (bCurrentForm && IsSkaModelRenderType(en_RenderType));
  if (bTestsFields) {
    TestFields(en_iUpContent, en_iDnContent, en_fImmersionFactor);
    if (en_ulPhysicsFlags & EPF_GRAVITYTONEARESTPOLYGON) {
      FLOAT3D vPoint;
      FLOATplane3D plPlane;
      FLOAT fDistanceToEdge;
      if (GetNearestPolygon(vPoint, plPlane, fDistanceToEdge) != NULL) {
        en_vGravityDir = -(const FLOAT3D &)plPlane;
      }
    }
  }
  const FLOAT3D g = en_vGravityDir;
  CContentType &ctUp = TableEntry(en_pwoWorld->wo_actContentTypes, en_iUpContent);
  CContentType &ctDn = TableEntry(en_pwoWorld->wo_actContentTypes, en_iDnContent);
  const FLOAT fImm = en_fImmersionFactor;
  TestBreathing(ctUp);
  TestContentDamage(ctDn, fImm);
  if (en_penReference != NULL) {
    TestSurfaceDamage(TableEntry(en_pwoWorld->wo_astSurfaceTypes, en_iReferenceSurface));
  }

  const FLOAT dt = CTimer::TickQuantum;
  const FLOAT tmNow = _pTimer->CurrentTick();
  const FLOAT fSpeedMultiplier = ctDn.ct_fSpeedMultiplier * fImm + ctUp.ct_fSpeedMultiplier * (1.0f - fImm);
  const FLOAT fControlMultiplier = ctDn.ct_fControlMultiplier * fImm + ctUp.ct_fControlMultiplier * (1.0f - fImm);
  const FLOAT fFluidFriction = ctDn.ct_fFluidFriction * fImm + ctUp.ct_fFluidFriction * (1.0f - fImm);
  const FLOAT fBuoyancy = 1.0f - fImm * ctDn.ct_fDensity / en_fDensity
                        - (1.0f - fImm) * ctUp.ct_fDensity / en_fDensity;
  const FLOAT fAccel = en_fAcceleration * dt * dt;
  const FLOAT fDecel = en_fDeceleration * dt * dt;
  const FLOAT3D vY = en_mRotation.GetColumn(2);

  // the wanted move and turn of this tick
  FLOAT3D vDesired = en_vDesiredTranslation;
  if (!(en_ulPhysicsFlags & EPF_ABSOLUTEDESIREDTRANSLATION)) {
    vDesired = en_mRotation * vDesired;
  }
  vDesired *= dt;
  const ANGLE3D aTick = en_aDesiredRotation * dt;
  FLOATmatrix3D mRotation;
  FLOATmatrix3D mTurn;
  if ((en_ulPhysicsFlags & EPF_BLOCKREACT_MASK) == EPF_BLOCKREACT_PUSH) {
    // pushers turn to absolute angles
    MakeRotationMatrixFast(mTurn, en_plPlacement.pl_aOrientation + aTick);
    mRotation = mTurn * Transposed(en_mRotation);
  } else {
    MakeRotationMatrixFast(mTurn, aTick);
    mRotation = en_mRotation * mTurn * Transposed(en_mRotation);
  }
  vDesired *= fSpeedMultiplier;

  // a moving carrier takes the entity along
  BOOL bCarrierVertical = FALSE;
  BOOL bCarrierUpright = FALSE;
  if (en_penReference != NULL && (en_penReference->en_ulPhysicsFlags & EPF_ISMOVABLE)) {
    CMovableEntity &enCarrier = (CMovableEntity &)*en_penReference;
    const FLOAT3D vArm = en_plPlacement.pl_vPosition - enCarrier.en_plPlacement.pl_vPosition;
    const FLOAT3D vCarried = enCarrier.en_mIntendedRotation * vArm + enCarrier.en_vIntendedTranslation - vArm;
    vDesired += vCarried;
    mRotation = enCarrier.en_mIntendedRotation * mRotation;
    bCarrierVertical = (g % vCarried) != 0.0f;
    bCarrierUpright = (g % (enCarrier.en_mIntendedRotation * g)) > 0.01f;
  }

  FLOAT3D vSpeed = en_vCurrentTranslation * dt;
  en_ulPhysicsFlags &= ~EPF_ALIGNINGTOGRAVITY;

  // the up axis turns toward -gravity, at most 20 degrees a tick
  if (en_ulPhysicsFlags & EPF_ALIGNTOGRAVITY) {
    const FLOAT fCos = vY % (-g);
    if (fCos < 0.99999f) {
      en_ulPhysicsFlags |= EPF_ALIGNINGTOGRAVITY;
      FLOAT fAngle = ToDegrees(acos(Clamp(fCos, -1.0f, 1.0f)));
      fAngle = Clamp(fAngle, -20.0f, 20.0f);
      fAngle = FLOAT(fmod(fmod(fAngle, 360.0f) + 360.0f, 360.0f));
      fAngle = fAngle * 3.1415927f / 180.0f;
      FLOAT3D vAxis = vY * (-g);
      const FLOAT fAxis = vAxis.Length();
      if (fAxis < 0.01f) {
        vAxis = en_mRotation.GetColumn(3);
      } else if (!bCarrierUpright) {
        fAngle /= fAxis;
      }
      mRotation = SmallTurn(vAxis * fAngle) * mRotation;
    }
  }
  en_ulPhysicsFlags &= ~EPF_SWIMMING;

  const FLOAT fStepAccel = fAccel * fControlMultiplier;
  const FLOAT fStepDecel = fDecel * fControlMultiplier;
  const BOOL bInstant = (en_ulPhysicsFlags & EPF_INSTANTSPEED) != 0;
  if (!(en_ulPhysicsFlags & EPF_FOLLOWSGRAVITY)) {
    vSpeed = bInstant ? vDesired : StepTowards(vSpeed, vDesired, fStepAccel, fStepDecel);

  } else if (en_fGravityAcceleration * fBuoyancy < 0.5f && (ctDn.ct_ulFlags & (4 | 8))) {
    // swimming or flying: buoyancy drives the speed along gravity
    en_ulPhysicsFlags |= EPF_SWIMMING;
    vSpeed = bInstant ? vDesired : StepTowards(vSpeed, vDesired, fStepAccel, fStepDecel);
    const FLOAT fPull = en_fGravityAcceleration * fBuoyancy * dt * dt;
    const FLOAT fMax = en_fGravityVelocity * dt * fSpeedMultiplier;
    if (fBuoyancy < -0.1f) {
      vSpeed = StepTowards(vSpeed, -g * fMax, -fPull, -fPull);
    } else if (fBuoyancy > 0.1f) {
      vSpeed = StepTowards(vSpeed, g * fMax, fPull, fPull);
    }

  } else {
    const FLOAT3D n = en_vReferencePlane;
    BOOL bFalling = FALSE;
    if (en_pbpoStandOn == NULL || bCarrierVertical || !IsStandingOnPolygon(en_pbpoStandOn)
        || (en_ulPhysicsFlags & EPF_ALIGNINGTOGRAVITY)) {
      en_pbpoStandOn = NULL;
      bFalling = bCarrierVertical || en_penReference == NULL;
    }
    if (bFalling) {
      ppPhysicsProfile.IncrementCounter(0);
      AddTerminalSpeed(vSpeed, g, fBuoyancy * en_fGravityAcceleration * dt * dt,
                       en_fGravityVelocity * dt * fSpeedMultiplier);
    } else {
      // standing: gravity pulls only down the plane, and nothing presses into it
      ppPhysicsProfile.IncrementCounter(1);
      const FLOAT fPress = -(n % g);
      const FLOAT3D vDownPlane = g + n * fPress;
      const FLOAT fDownPlane = vDownPlane.Length();
      if (fDownPlane > 0.001f) {
        AddTerminalSpeed(vSpeed, vDownPlane / fDownPlane,
                         fBuoyancy * en_fGravityAcceleration * dt * dt * fDownPlane,
                         en_fGravityVelocity * dt * fSpeedMultiplier * fDownPlane);
      }
      const FLOAT fInto = -(n % vSpeed);
      if (fInto > 0.0f && fInto < fPress * en_fGravityAcceleration) {
        vSpeed += n * fInto;
      }
      if ((en_ulPhysicsFlags & EPF_BLOCKREACT_MASK) == EPF_BLOCKREACT_BOUNCE) {
        DampRotation(en_aDesiredRotation, en_fJumpControlMultiplier);
      }
    }

    // steering, and jumping when wanted upwards
    const FLOAT fDown = -(vDesired % vY);
    const BOOL bWantsJump = fDown < -0.01f;
    BOOL bJump = FALSE;
    const BOOL bVerticalMovementOld = en_tmLastVerticalMovement + 0.25f < tmNow;
    if (en_penReference != NULL) {
      CSurfaceType &st = TableEntry(en_pwoWorld->wo_astSurfaceTypes, en_iReferenceSurface);
      const FLOAT a = n % g;
      const FLOAT fGrip = a * a * st.st_fFriction * fControlMultiplier;
      if ((-st.st_fClimbSlopeCos <= a && a < 0.0f) || (a > -0.99f && (st.st_ulFlags & 1))) {
        en_ulPhysicsFlags |= EPF_SLIDINGONSLOPE;
        AddAccelerationOnPlane2(vSpeed, vDesired, fAccel * fGrip, fDecel * fGrip, n, g);
      } else {
        en_ulPhysicsFlags &= ~EPF_SLIDINGONSLOPE;
        const FLOAT3D vAlong = g * (vSpeed % g);
        vSpeed = StepTowards(vSpeed - vAlong, vDesired - g * (vDesired % g), fAccel * fGrip,
                             fDecel * fGrip) + vAlong;
      }
      bJump = bWantsJump && (a < -st.st_fJumpSlopeCos || bVerticalMovementOld);
    } else {
      if (tmNow - en_tmJumped < en_tmMaxJumpControl) {
        const FLOAT fControl = fControlMultiplier * en_fJumpControlMultiplier;
        const FLOAT3D vAlong = g * (vSpeed % g);
        vSpeed = StepTowards(vSpeed - vAlong, vDesired - g * (vDesired % g), fAccel * fControl,
                             fDecel * fControl) + vAlong;
      }
      bJump = bWantsJump && bVerticalMovementOld;
    }
    if (bJump) {
      vSpeed += g * fDown;
      en_tmJumped = tmNow;
      en_pbpoStandOn = NULL;
    }
  }

  if (en_fForceAcceleration > 0.01f) {
    AddTerminalSpeed(vSpeed, en_vForceDir, en_fForceAcceleration * dt * dt, en_fForceVelocity * dt);
  }
  if (fFluidFriction > 0.01f && vSpeed != FLOAT3D(0.0f, 0.0f, 0.0f)) {
    const FLOAT fFriction = fFluidFriction * fDecel;
    vSpeed = StepTowards(vSpeed, FLOAT3D(0.0f, 0.0f, 0.0f), fFriction, fFriction);
  }
  if ((en_ulPhysicsFlags & EPF_SPINDAMPEDINLIQUID) && ((ctDn.ct_ulFlags | ctUp.ct_ulFlags) & 0x10)) {
    DampRotation(en_aDesiredRotation, 1.0f - 0.05f * fSpeedMultiplier);
  }

  // off the ground the reference goes; the current form keeps it for an entity at rest on a
  // plane that does not face against gravity, so that it does not fall off a resting carrier
  if (en_pbpoStandOn == NULL) {
    const BOOL bAtRest = vSpeed.ManhattanNorm() <= 0.00001f;
    if (!bCurrentForm || !bAtRest || (en_vReferencePlane % g) < 0.0f) {
      en_penReference = NULL;
      en_vReferencePlane = FLOAT3D(0.0f, 0.0f, 0.0f);
      en_iReferenceSurface = 0;
    }
  }
  en_vIntendedTranslation = vSpeed;
  en_mIntendedRotation = mRotation;

  // the box the move may sweep: the body where it stands, with room around and ahead
  FLOATaabbox3D box;
  en_pciCollisionInfo->MakeBoxAtPlacement(FLOAT3D(0.0f, 0.0f, 0.0f), en_mRotation, box);
  // a light it carries reaches as far as its range, and the polygons there are its to light
  const CLightSource *pls = GetLightSource();
  if (pls != NULL && !(pls->ls_ulFlags & LSF_LENSFLAREONLY)) {
    const FLOAT rRange = pls->ls_rFallOff;
    box |= FLOATaabbox3D(FLOAT3D(-rRange, -rRange, -rRange), FLOAT3D(rRange, rRange, rRange));
  }
  const FLOAT3D vSize = box.maxvect - box.minvect;
  box.minvect -= vSize * (phy_fCollisionCacheAround - 1.0f);
  box.maxvect += vSize * (phy_fCollisionCacheAround - 1.0f);
  box.minvect += en_plPlacement.pl_vPosition;
  box.maxvect += en_plPlacement.pl_vPosition;
  const FLOAT3D vAhead = vSpeed * phy_fCollisionCacheAhead;
  for (INDEX i = 1; i <= 3; i++) {
    box.minvect(i) = std::min(box.minvect(i), box.minvect(i) + vAhead(i));
    box.maxvect(i) = std::max(box.maxvect(i), box.maxvect(i) + vAhead(i));
  }
  en_boxMovingEstimate = box;

  en_vAppliedTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
  en_mAppliedRotation.Identity();
}
