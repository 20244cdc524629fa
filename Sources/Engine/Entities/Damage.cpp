// Damage: an inflictor hurts one victim, or everything in a box or around an explosion, and
// each victim's ReceiveDamage decides what that means. The engine's entities only queue the
// events; game classes add armour, blood and the like. The search that finds victims in a box
// also sends events to a range and wakes movers.

#include <Engine/Entities/Entity.h>

#include <Engine/Brushes/Brush.h>
#include <Engine/Physics/ActiveSectors.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/CastRay.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Physics/Movable.h>
#include <Engine/World/World.h>

// While predicting, only predictors may hurt predictors: predicted play never damages the
// real entities.
void CEntity::InflictDirectDamage(CEntity *penToDamage, CEntity *penInflictor, enum DamageType dmtType,
                                  FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                                  const FLOAT3D &vDirection)
{
  if (_pNetwork->IsPredicting()) {
    if (!IsPredictor() || !penToDamage->IsPredictor() || !penInflictor->IsPredictor()) {
      return;
    }
  }
  if (fDamageAmmount > 0.0f) {
    penToDamage->ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }
}

static EDamage MakeDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                          const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
{
  EDamage eDamage;
  eDamage.penInflictor = penInflictor;
  eDamage.vDirection = vDirection;
  eDamage.vHitPoint = vHitPoint;
  eDamage.fAmount = fDamageAmmount;
  eDamage.dmtType = dmtType;
  return eDamage;
}

void CEntity::ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                            const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
{
  SendEvent(MakeDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection));
}

// Every hit at or below zero health dies again: the game decides what a second death means.
void CLiveEntity::ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                                const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
{
  en_fHealth -= fDamageAmmount;
  const EDamage eDamage = MakeDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  SendEvent(eDamage);
  if (en_fHealth <= 0.0f) {
    EDeath eDeath;
    eDeath.eLastDamage = eDamage;
    SendEvent(eDeath);
  }
}

/*----------------------------------------------------------------- finding entities in a box */

// A cube around a point.
static FLOATaabbox3D Cube(const FLOAT3D &vCenter, FLOAT fRadius)
{
  return FLOATaabbox3D(vCenter, fRadius);
}

// The absolute centre of a collision sphere where the entity stands now, kept in the sphere.
static const FLOAT3D &RefreshSphere(CEntity &en, CMovingSphere &ms)
{
  ms.ms_vRelativeCenter0 = en.en_mRotation * ms.ms_vCenter + en.en_plPlacement.pl_vPosition;
  return ms.ms_vRelativeCenter0;
}

// Whether an entity linked to a zoning sector touches the box, by its kind.
static BOOL TouchesBox(CEntity &en, const FLOATaabbox3D &box, BOOL bCollidingOnly)
{
  const FLOAT3D &vPosition = en.en_plPlacement.pl_vPosition;
  if (!Cube(vPosition, en.en_fSpatialClassificationRadius).HasContactWith(box)) {
    return FALSE;
  }
  if (IsModelRenderType(en.en_RenderType) || IsSkaModelRenderType(en.en_RenderType)) {
    CCollisionInfo *pci = en.en_pciCollisionInfo;
    if (pci == NULL) {
      return !bCollidingOnly;
    }
    for (INDEX i = 0; i < pci->ci_amsSpheres.Count(); i++) {
      CMovingSphere &ms = pci->ci_amsSpheres[i];
      if (Cube(RefreshSphere(en, ms), ms.ms_fRadius).HasContactWith(box)) {
        return TRUE;
      }
    }
    return FALSE;
  }
  if (en.en_RenderType == CEntity::RT_BRUSH) {
    return en.en_pbrBrush->GetFirstMip()->bm_boxBoundingBox.HasContactWith(box);
  }
  return FALSE;
}

// The walk meets an entity linked to one sector once: only one in several sectors, or a result
// that came with members, is looked for among those found. A search of a room of thousands of
// entities so costs as many checks, not their square.
static BOOL MayBeFoundAlready(CEntity &en, BOOL bHadMembers)
{
  return bHadMembers || !en.en_rdSectors.IterationHead().IsTail();
}

void CEntity::FindEntitiesInRange(const FLOATaabbox3D &boxRange, CDynamicContainer<CEntity> &cen, BOOL bCollidingOnly)
{
  const BOOL bHadMembers = cen.Count() > 0;
  CDynamicContainer<CEntity> &cenWorld = en_pwoWorld->wo_cenEntities;
  for (INDEX iZoning = 0; iZoning < cenWorld.Count(); iZoning++) {
    CEntity &enZoning = cenWorld[iZoning];
    if (enZoning.en_RenderType != RT_BRUSH || !(enZoning.en_ulFlags & ENF_ZONING)) {
      continue;
    }
    CBrushMip *pbm = enZoning.en_pbrBrush->GetFirstMip();
    if (!pbm->bm_boxBoundingBox.HasContactWith(boxRange)) {
      continue;
    }
    for (INDEX iSector = 0; iSector < pbm->bm_abscSectors.Count(); iSector++) {
      CBrushSector &bsc = pbm->bm_abscSectors[iSector];
      if (!bsc.bsc_boxBoundingBox.HasContactWith(boxRange)) {
        continue;
      }
      FOREACHINLIST(CRelationLnk, rl_lnSrc, bsc.bsc_rsEntities, itlnk) {
        CEntity &en = EntityOfLink(*itlnk);
        if (TouchesBox(en, boxRange, bCollidingOnly) && !(MayBeFoundAlready(en, bHadMembers) && cen.IsMember(&en))) {
          cen.Add(&en);
        }
      }
    }
  }
}

void CEntity::SendEventInRange(const CEntityEvent &ee, const FLOATaabbox3D &boxRange)
{
  if (IsRangeSendCut()) {
    return;
  }
  CDynamicContainer<CEntity> cenInRange;
  FindEntitiesInRange(boxRange, cenInRange, FALSE);
  for (INDEX i = 0; i < cenInRange.Count(); i++) {
    cenInRange[i].SendEvent(ee);
  }
}

/*----------------------------------------------------------------- damage in a box and a range */

// Whether an entity takes part while predicting: only predictors hurt and are hurt then.
static BOOL IsAllowedForDamage(CEntity *pen)
{
  return !_pNetwork->IsPredicting() || (pen != NULL && pen->IsPredictor());
}

// A unit direction from one point to another; points that coincide give none at all.
static FLOAT3D DirectionBetween(const FLOAT3D &vFrom, const FLOAT3D &vTo)
{
  FLOAT3D vDirection = vTo - vFrom;
  vDirection.SafeNormalize();
  return vDirection;
}

// penSpared (if any) takes nothing: an entity jumping into a box is not in its own way.
void CEntity::InflictBoxDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                               const FLOATaabbox3D &box, CEntity *penSpared)
{
  if (!IsAllowedForDamage(this) || !IsAllowedForDamage(penInflictor)) {
    return;
  }
  CDynamicContainer<CEntity> cenInRange;
  FindEntitiesInRange(box, cenInRange, TRUE);
  const FLOAT3D vCenter = box.Center();
  for (INDEX i = 0; i < cenInRange.Count(); i++) {
    CEntity &en = cenInRange[i];
    if (&en == penSpared || en.en_pciCollisionInfo == NULL || !IsAllowedForDamage(&en) || fDamageAmmount <= 0.0f) {
      continue;
    }
    en.ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vCenter, DirectionBetween(en.en_plPlacement.pl_vPosition, vCenter));
  }
}

// Whether some line from the entity's body to the centre passes no wall: from between its
// first and last sphere, from its last sphere, from its first one.
static BOOL IsVisibleFrom(CEntity &en, const FLOAT3D &vCenter)
{
  CStaticArray<CMovingSphere> &ams = en.en_pciCollisionInfo->ci_amsSpheres;
  const FLOAT3D vFirst = en.en_mRotation * ams[0].ms_vCenter + en.en_plPlacement.pl_vPosition;
  const FLOAT3D vLast = en.en_mRotation * ams[ams.Count() - 1].ms_vCenter + en.en_plPlacement.pl_vPosition;
  const FLOAT3D avFrom[3] = {(vFirst + vLast) * 0.5f, vLast, vFirst};
  for (const FLOAT3D &vFrom : avFrom) {
    CCastRay cr(&en, vFrom, vCenter);
    cr.cr_ttModelTest = CRT_NONE;
    cr.cr_bStopAtTranslucentPassable = FALSE;
    cr.cr_bPhysical = TRUE;
    en.en_pwoWorld->CastRay(cr);
    if (cr.cr_penHit == NULL) {
      return TRUE;
    }
  }
  return FALSE;
}

void CEntity::InflictRangeDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                                 const FLOAT3D &vCenter, FLOAT fHotSpotRange, FLOAT fFallOffRange)
{
  if (!IsAllowedForDamage(this) || !IsAllowedForDamage(penInflictor)) {
    return;
  }
  CDynamicContainer<CEntity> cenInRange;
  FindEntitiesInRange(Cube(vCenter, fFallOffRange), cenInRange, TRUE);
  for (INDEX i = 0; i < cenInRange.Count(); i++) {
    CEntity &en = cenInRange[i];
    if (!IsAllowedForDamage(&en)) {
      continue;
    }
    FLOAT fDistance;
    FLOAT3D vHitPoint;
    if ((IsModelRenderType(en.en_RenderType) || IsSkaModelRenderType(en.en_RenderType)) &&
        en.en_pciCollisionInfo != NULL && en.en_pciCollisionInfo->ci_amsSpheres.Count() > 0) {
      if (!IsVisibleFrom(en, vCenter)) {
        continue;
      }
      // the nearest sphere's surface
      CStaticArray<CMovingSphere> &ams = en.en_pciCollisionInfo->ci_amsSpheres;
      fDistance = 3e38f;
      for (INDEX iSphere = 0; iSphere < ams.Count(); iSphere++) {
        const FLOAT3D &vSphere = RefreshSphere(en, ams[iSphere]);
        const FLOAT fSphere = (vSphere - vCenter).Length() - ams[iSphere].ms_fRadius;
        if (fSphere < fDistance) {
          fDistance = fSphere;
          vHitPoint = vSphere;
        }
      }
      fDistance = fDistance < 0.0f ? 0.0f : fDistance;
    } else if (en.en_RenderType == RT_BRUSH) {
      vHitPoint = en.en_plPlacement.pl_vPosition;
      fDistance = (vHitPoint - vCenter).Length();
    } else {
      continue;
    }
    if (fDistance > fFallOffRange) {
      continue;
    }
    // with no fall-off band the damage is all or nothing, never a division by zero
    FLOAT fDamage;
    if (fDistance < fHotSpotRange) {
      fDamage = fDamageAmmount;
    } else if (fFallOffRange <= fHotSpotRange) {
      fDamage = 0.0f;
    } else {
      fDamage = fDamageAmmount * (fFallOffRange - fDistance) / (fFallOffRange - fHotSpotRange);
    }
    if (fDamage > 0.0f) {
      en.ReceiveDamage(penInflictor, dmtType, fDamage, vHitPoint, DirectionBetween(vCenter, vHitPoint));
    }
  }
}

/*----------------------------------------------------------------- waking movers */

void CEntity::NotifyGravityChanged(void)
{
  CDynamicContainer<CEntity> &cenWorld = en_pwoWorld->wo_cenEntities;
  // old demos woke every mover
  if (_pNetwork->nl_iGameVersion <= 2) {
    for (INDEX i = 0; i < cenWorld.Count(); i++) {
      if (cenWorld[i].en_ulPhysicsFlags & EPF_ISMOVABLE) {
        ((CMovableEntity &)cenWorld[i]).AddToMovers();
      }
    }
    return;
  }
  for (INDEX iZoning = 0; iZoning < cenWorld.Count(); iZoning++) {
    CEntity &enZoning = cenWorld[iZoning];
    if (enZoning.en_RenderType != RT_BRUSH || !(enZoning.en_ulFlags & ENF_ZONING)) {
      continue;
    }
    CBrushMip *pbm = enZoning.en_pbrBrush->GetFirstMip();
    for (INDEX iSector = 0; iSector < pbm->bm_abscSectors.Count(); iSector++) {
      CBrushSector &bsc = pbm->bm_abscSectors[iSector];
      const INDEX iForce = (bsc.bsc_ulFlags >> BSCB_FORCE) & 0xFF;
      if (enZoning.GetForceController(iForce) != this) {
        continue;
      }
      FOREACHINLIST(CRelationLnk, rl_lnSrc, bsc.bsc_rsEntities, itlnk) {
        CEntity &en = EntityOfLink(*itlnk);
        if (en.en_ulPhysicsFlags & EPF_ISMOVABLE) {
          ((CMovableEntity &)en).AddToMovers();
        }
      }
    }
  }
}

void CEntity::NotifyCollisionChanged(void)
{
  if (en_pciCollisionInfo == NULL) {
    return;
  }
  static CStaticStackArray<CEntity *> apenNear;
  en_pwoWorld->FindEntitiesNearBox(en_pciCollisionInfo->ci_boxCurrent, apenNear);
  for (INDEX i = 0; i < apenNear.Count(); i++) {
    if (apenNear[i]->en_ulPhysicsFlags & EPF_ISMOVABLE) {
      ((CMovableEntity *)apenNear[i])->AddToMovers();
    }
  }
  apenNear.PopAll();
}
