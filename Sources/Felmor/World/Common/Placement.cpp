// Placement: an entity's eye and aiming points from its information record, and the precise
// interpolation of two placements along the shorter arc, for cameras and views.

#include <Felmor/World/Common/Common.h>

#include <Engine/Ska/AnimSet.h>

void GetEntityInfoPosition(CEntity *pen, const FLOAT *pfOffset, FLOAT3D &vPos)
{
  const CPlacement3D &pl = pen->GetPlacement();
  vPos = pl.pl_vPosition;
  if (pfOffset != NULL) {
    // from the angles, not the entity's cached matrix
    FLOATmatrix3D mRotation;
    MakeRotationMatrixFast(mRotation, pl.pl_aOrientation);
    vPos += mRotation * FLOAT3D(pfOffset[0], pfOffset[1], pfOffset[2]);
  }
}

void GetPositionCastRay(CEntity *penSource, CEntity *penTarget, FLOAT3D &vSource, FLOAT3D &vTarget)
{
  const EntityInfo *peiSource = (const EntityInfo *)penSource->GetEntityInfo();
  const EntityInfo *peiTarget = (const EntityInfo *)penTarget->GetEntityInfo();
  GetEntityInfoPosition(penSource, peiSource == NULL ? NULL : peiSource->vSourceCenter.vector, vSource);
  GetEntityInfoPosition(penTarget, peiTarget == NULL ? NULL : peiTarget->vTargetCenter.vector, vTarget);
}

CPlacement3D LerpPlacementsPrecise(const CPlacement3D &pl0, const CPlacement3D &pl1, FLOAT fRatio)
{
  FLOATquat3D q0, q1;
  q0.FromEuler(pl0.pl_aOrientation);
  q1.FromEuler(pl1.pl_aOrientation);
  // along the shorter arc, not renormalised
  const FLOATquat3D q = Slerp(fRatio, q0, q1);

  CPlacement3D pl;
  if (fRatio == 0.0f) {
    pl.pl_vPosition = pl0.pl_vPosition;
  } else if (fRatio == 1.0f) {
    pl.pl_vPosition = pl1.pl_vPosition;
  } else {
    pl.pl_vPosition = pl0.pl_vPosition + (pl1.pl_vPosition - pl0.pl_vPosition) * fRatio;
  }
  // entries within 1e-5 of 0 or 1 are snapped, so that right angles decompose without residues
  FLOATmatrix3D mRotation;
  q.ToMatrix(mRotation);
  DecomposeRotationMatrixNoSnap(pl.pl_aOrientation, mRotation);
  return pl;
}
