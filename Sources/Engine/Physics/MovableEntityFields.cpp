// What a mover is immersed in and what pulls on it: the contents at its two ends, the gravity
// and force fields of the sectors around it, and the damage its environment does.

#include <Engine/Physics/Movable.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/World/World.h>
#include <Engine/Base/Timer.h>

#include <algorithm>

// The forces met by one entity in one field test; shared by all movers, which are tested one
// at a time, so that a tick allocates nothing once it has grown.
static CStaticStackArray<CEntityForce> _aefForces;
static const INDEX ctForcesStep = 256;

void ClearMovableEntityCaches(void)
{
  for (INDEX i = 0; i < _aefForces.Count(); i++) {
    _aefForces[i].ef_penEntity = NULL;
  }
  _aefForces.Clear();
}

void CMovableEntity::UpdateOneSectorForce(CBrushSector &bsc, FLOAT fRatio)
{
  if (fRatio < 0.01f) {
    return;
  }
  CEntity *penOwner = bsc.GetEntity();
  const INDEX iForce = (bsc.bsc_ulFlags >> BSCB_FORCE) & 0xFF;
  for (INDEX i = 0; i < _aefForces.Count(); i++) {
    CEntityForce &ef = _aefForces[i];
    if (ef.ef_penEntity == penOwner && ef.ef_iForceType == iForce) {
      ef.ef_fRatio += fRatio;
      return;
    }
  }
  _aefForces.SetAllocationStep(ctForcesStep);
  CEntityForce &ef = _aefForces.Push();
  ef.ef_penEntity = penOwner;
  ef.ef_iForceType = iForce;
  ef.ef_fRatio = fRatio;
}

// Of two partial immersions the deeper counts; a sliver of a content is none, nearly all of
// it is all.
static void MixImmersion(INDEX &iUp, INDEX &iDn, FLOAT fUp, FLOAT fDn, FLOAT &fImmersion)
{
  if (iUp == iDn) {
    fImmersion = 1.0f;
    return;
  }
  FLOAT f = (iUp == 0) ? fDn : 1.0f - fUp;
  if (iDn != 0 && fDn > f) {
    f = fDn;
  }
  fImmersion = f;
  if (f < 0.01f) {
    fImmersion = 1.0f;
    iDn = iUp;
  }
  if (f > 0.99f) {
    fImmersion = 1.0f;
    iUp = iDn;
  }
}

// A pull from its summed acceleration and velocity; a weak pull is none, and leaves the
// direction and velocity it had.
static void SetPull(const FLOAT3D &vAcceleration, const FLOAT3D &vVelocity, FLOAT &fAcceleration,
                    FLOAT &fVelocity, FLOAT3D &vDirection)
{
  fAcceleration = vAcceleration.Length();
  if (fAcceleration < 0.01f) {
    fAcceleration = 0.0f;
  } else {
    fVelocity = vVelocity.Length();
    vDirection = vAcceleration / fAcceleration;
  }
}

void CMovableEntity::TestFields(INDEX &iUpContent, INDEX &iDnContent, FLOAT &fImmersionFactor)
{
  iUpContent = 0;
  iDnContent = 0;
  const FLOAT3D vPosition = en_plPlacement.pl_vPosition;
  CCollisionInfo &ci = *en_pciCollisionInfo;
  for (INDEX i = 0; i < ci.ci_amsSpheres.Count(); i++) {
    CMovingSphere &ms = ci.ci_amsSpheres[i];
    ms.ms_vRelativeCenter0 = en_mRotation * ms.ms_vCenter + vPosition;
  }
  _aefForces.PopAll();

  // the entity's vertical line, from its lowest to its highest point
  const FLOAT3D vUp = en_mRotation.GetColumn(2);
  const DOUBLE3D vMin(vPosition + vUp * ci.ci_fMinHeight);
  const DOUBLE3D vMax(vPosition + vUp * ci.ci_fMaxHeight);
  FLOAT fDn = 0.0f;
  FLOAT fUp = 0.0f;
  FOREACHINLIST(CRelationLnk, rl_lnDst, en_rdSectors, itlnk) {
    CBrushSector &bsc = SectorOfLink(*itlnk);
    CBrush3D *pbr = bsc.bsc_pbmBrushMip->bm_pbrBrush;
    if (bsc.bsc_pbmBrushMip != pbr->GetFirstMip() || pbr->br_penEntity->en_RenderType != RT_BRUSH) {
      continue;
    }
    DOUBLE tMin, tMax;
    bsc.bsc_pbspBSPTree->FindLineMinMax(vMin, vMax, tMin, tMax);
    const INDEX iContent = (bsc.bsc_ulFlags >> BSCB_CONTENTTYPE) & 0xFF;
    if (iContent != 0 && tMax > 0.0 && tMin < 1.0) {
      if (tMin < 0.01) {
        iDnContent = iContent;
        fDn = std::max(fDn, FLOAT(tMax));
      }
      if (tMax > 0.99) {
        iUpContent = iContent;
        fUp = std::max(fUp, FLOAT(1.0 - tMin));
      }
    }
    UpdateOneSectorForce(bsc, FLOAT(tMax - tMin));
  }
  MixImmersion(iUpContent, iDnContent, fUp, fDn, fImmersionFactor);

  // the forces weighted by how much of the entity each sector holds
  FLOAT3D vGA(0.0f, 0.0f, 0.0f), vGV(0.0f, 0.0f, 0.0f);
  FLOAT3D vFA(0.0f, 0.0f, 0.0f), vFV(0.0f, 0.0f, 0.0f);
  FLOAT fRatioSum = 0.0f;
  for (INDEX i = 0; i < _aefForces.Count(); i++) {
    CEntityForce &ef = _aefForces[i];
    CForceStrength fsGravity, fsField;
    ef.ef_penEntity->GetForce(ef.ef_iForceType, vPosition, fsGravity, fsField);
    const FLOAT fRatio = ef.ef_fRatio;
    vGA += fsGravity.fs_vDirection * (fRatio * fsGravity.fs_fAcceleration);
    vGV += fsGravity.fs_vDirection * (fRatio * fsGravity.fs_fVelocity);
    if (fsField.fs_fAcceleration > 0.0f) {
      vFA += fsField.fs_vDirection * (fRatio * fsField.fs_fAcceleration);
      vFV += fsField.fs_vDirection * (fRatio * fsField.fs_fVelocity);
    }
    fRatioSum += fRatio;
    ef.ef_penEntity = NULL;
  }
  if (fRatioSum > 0.0f) {
    vGA /= fRatioSum;
    vGV /= fRatioSum;
    vFA /= fRatioSum;
    vFV /= fRatioSum;
  }
  _aefForces.PopAll();

  SetPull(vGA, vGV, en_fGravityAcceleration, en_fGravityVelocity, en_vGravityDir);
  SetPull(vFA, vFV, en_fForceAcceleration, en_fForceVelocity, en_vForceDir);
}

// Environment damage comes from the reference or the place, hits the entity where it stands
// and pushes against gravity.
static void InflictEnvironmentDamage(CMovableEntity &en, INDEX iDamageType, FLOAT fAmount)
{
  en.InflictDirectDamage(&en, en.MiscDamageInflictor(), (enum DamageType)iDamageType, fAmount,
                         en.en_plPlacement.pl_vPosition, -en.en_vGravityDir);
}

void CMovableEntity::TestBreathing(CContentType &ctUp)
{
  if (!(en_ulPhysicsFlags & (EPF_BREATHESAIR | EPF_BREATHESLIQUID))) {
    return;
  }
  const FLOAT tmNow = _pTimer->CurrentTick();
  const FLOAT tmHeld = tmNow - en_tmLastBreathed;
  const BOOL bCanBreathe = ((en_ulPhysicsFlags & EPF_BREATHESAIR) && (ctUp.ct_ulFlags & 1))
                        || ((en_ulPhysicsFlags & EPF_BREATHESLIQUID) && (ctUp.ct_ulFlags & 2));
  if (bCanBreathe) {
    en_tmLastBreathed = tmNow;
    if (tmHeld > 2 * CTimer::TickQuantum) {
      // an entity that cannot hold its breath at all is always fully out of it
      ETakingBreath eBreath;
      eBreath.fBreathRatio = (en_tmMaxHoldBreath > 0.0f) ? tmHeld / en_tmMaxHoldBreath : 1.0f;
      SendEvent(eBreath);
    }
  } else if (tmHeld > en_tmMaxHoldBreath) {
    InflictEnvironmentDamage(*this, DMT_DROWNING, ctUp.ct_fDrowningDamageAmount);
    en_tmLastBreathed = tmNow - en_tmMaxHoldBreath + ctUp.ct_tmDrowningDamageDelay;
  }
}

// Damage that repeats while the entity stays, after a delay when it just came.
static void TestRepeatedDamage(CMovableEntity &en, INDEX iDamageType, FLOAT fAmount,
                               FLOAT tmDelay, FLOAT tmFrequency)
{
  const FLOAT tmNow = _pTimer->CurrentTick();
  const FLOAT tmSince = tmNow - en.en_tmLastEnvironmentDamage;
  if (tmDelay > 0.0f && tmSince > CTimer::TickQuantum + tmDelay) {
    en.en_tmLastEnvironmentDamage = tmNow + tmDelay;
  } else if (tmSince > tmFrequency) {
    InflictEnvironmentDamage(en, iDamageType, fAmount);
    en.en_tmLastEnvironmentDamage = tmNow;
  }
}

void CMovableEntity::TestContentDamage(CContentType &ctDn, FLOAT fImmersion)
{
  if (ctDn.ct_fSwimDamageAmount > 0.0f) {
    TestRepeatedDamage(*this, ctDn.ct_iSwimDamageType, ctDn.ct_fSwimDamageAmount * fImmersion,
                       ctDn.ct_tmSwimDamageDelay, ctDn.ct_tmSwimDamageFrequency);
  }
  if (ctDn.ct_fKillImmersion > 0.0f && fImmersion >= ctDn.ct_fKillImmersion
      && (en_ulFlags & ENF_ALIVE)) {
    InflictEnvironmentDamage(*this, ctDn.ct_iKillDamageType, 10.0f * en_fHealth);
  }
}

void CMovableEntity::TestSurfaceDamage(CSurfaceType &stDn)
{
  if (stDn.st_fWalkDamageAmount > 0.0f) {
    TestRepeatedDamage(*this, stDn.st_iWalkDamageType, stDn.st_fWalkDamageAmount,
                       stDn.st_tmWalkDamageDelay, stDn.st_tmWalkDamageFrequency);
  }
}
