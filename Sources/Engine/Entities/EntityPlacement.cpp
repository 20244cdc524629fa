// Placement and the links derived from it. Without appearances, brushes and collision grids
// yet, moving an entity stores its placement and rotation, and the searches for sectors,
// collision spheres, spatial range and shading have nothing to find.

#include <Engine/Entities/Entity.h>

void CEntity::SetPlacement(const CPlacement3D &plNew)
{
  FLOATmatrix3D mRotation;
  MakeRotationMatrixFast(mRotation, plNew.pl_aOrientation);
  SetPlacement_internal(plNew, mRotation, FALSE);
}

void CEntity::SetPlacement_internal(const CPlacement3D &plNew, const FLOATmatrix3D &mRotation, BOOL bNear)
{
  en_plPlacement = plNew;
  en_mRotation = mRotation;
}

void CEntity::FindSectorsAroundEntity(void) {}
void CEntity::FindSectorsAroundEntityNear(void) {}
void CEntity::UpdateSpatialRange(void) {}
void CEntity::FindCollisionInfo(void) {}
void CEntity::DiscardCollisionInfo(void) {}
void CEntity::CopyCollisionInfo(CEntity &enOrg) {}
void CEntity::FindShadingInfo(void) {}
CBrushSector *CEntity::GetSectorFromPoint(const FLOAT3D &vPointAbs) { return NULL; }

void CEntity::Teleport(const CPlacement3D &plNew, BOOL bTelefrag)
{
  SetPlacement(plNew);
}

void CEntity::FallDownToFloor(void) {}
void CEntity::UncacheShadowsForGradient(CGradientParameters &gp) {}
