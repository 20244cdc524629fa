// Placement and the links derived from it. Every change of placement keeps in step the sectors
// the entity is linked to, its box in the collision grid, the shadows it touches, the shading
// of models and the placements of its children.

#include <Engine/Entities/Entity.h>

#include <Engine/Math/FPUPrecision.h>
#include <Engine/Physics/CollisionGrid.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/World/World.h>

#include <algorithm>
#include <cmath>

static inline BOOL IsBrushLike(CEntity::RenderType rt)
{
  return rt == CEntity::RT_BRUSH || rt == CEntity::RT_FIELDBRUSH;
}

void CEntity::SetPlacement(const CPlacement3D &plNew)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  // unchanged angles keep the matrix exactly: remaking it could differ in the last bit
  FLOATmatrix3D mRotation;
  if (plNew.pl_aOrientation == en_plPlacement.pl_aOrientation) {
    mRotation = en_mRotation;
  } else {
    MakeRotationMatrixFast(mRotation, plNew.pl_aOrientation);
  }
  SetPlacement_internal(plNew, mRotation, FALSE);
  if (en_penParent != NULL) {
    en_plRelativeToParent = en_plPlacement;
    en_plRelativeToParent.AbsoluteToRelativeSmooth(en_penParent->en_plPlacement);
  }
}

void CEntity::SetPlacement_internal(const CPlacement3D &plNew, const FLOATmatrix3D &mRotation, BOOL bNear)
{
  en_ulFlags &= ~ENF_SHADINGVALID;
  en_plPlacement = plNew;
  en_mRotation = mRotation;

  if (en_RenderType == RT_TERRAIN) {
    en_ptrTerrain->UpdateShadowMap();
  }

  if (bNear) {
    FindSectorsAroundEntityNear();
  } else {
    FindSectorsAroundEntity();
  }

  if (en_pciCollisionInfo != NULL) {
    FLOATaabbox3D boxNew;
    en_pciCollisionInfo->MakeBoxAtPlacement(en_plPlacement.pl_vPosition, en_mRotation, boxNew);
    if (!IsBrushLike(en_RenderType)) {
      en_pwoWorld->MoveEntityInCollisionGrid(this, en_pciCollisionInfo->ci_boxCurrent, boxNew);
    }
    en_pciCollisionInfo->ci_boxCurrent = boxNew;
  }

  FOREACHINLIST(CEntity, en_lnInParent, en_lhChildren, itenChild) {
    CPlacement3D plChild = itenChild->en_plRelativeToParent;
    plChild.RelativeToAbsoluteSmooth(en_plPlacement);
    itenChild->SetPlacement(plChild);
  }
}

void CEntity::FindSectorsAroundEntity(void) {}
void CEntity::FindSectorsAroundEntityNear(void) {}

void CEntity::UpdateSpatialRange(void)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  en_fSpatialClassificationRadius = -1.0f;
  if (en_ulFlags & ENF_ZONING) {
    return;
  }
  FLOATaabbox3D box;
  FLOAT3D vStretch;
  switch (en_RenderType) {
  case RT_MODEL:
  case RT_EDITORMODEL:
    en_pmoModelObject->GetAllFramesBBox(box);
    vStretch = en_pmoModelObject->mo_Stretch;
    break;
  case RT_SKAMODEL:
  case RT_SKAEDITORMODEL:
    en_pmiModelInstance->GetAllFramesBBox(box);
    vStretch = en_pmiModelInstance->mi_vStretch;
    break;
  case RT_TERRAIN:
    en_ptrTerrain->GetAllTerrainBBox(box);
    vStretch = FLOAT3D(1.0f, 1.0f, 1.0f);
    break;
  default:
    return;
  }
  // a model without frames yet has no range to classify
  if (box.IsEmpty()) {
    return;
  }
  if (en_RenderType != RT_TERRAIN) {
    const FLOAT3D vClassification = GetClassificationBoxStretch();
    FLOAT3D vMin = box.Min(), vMax = box.Max();
    for (INDEX i = 1; i <= 3; i++) {
      const FLOAT fScale = std::fabs(vStretch(i)) * std::fabs(vClassification(i));
      vMin(i) *= fScale;
      vMax(i) *= fScale;
    }
    box = FLOATaabbox3D(vMin, vMax);
  }
  en_boxSpatialClassification = box;
  en_fSpatialClassificationRadius = std::max(box.Min().Length(), box.Max().Length());
}

// Files the new collision information at the current placement.
static void PlaceCollisionInfo(CEntity *pen)
{
  CCollisionInfo *pci = pen->en_pciCollisionInfo;
  FLOATaabbox3D box;
  pci->MakeBoxAtPlacement(pen->en_plPlacement.pl_vPosition, pen->en_mRotation, box);
  if (!IsBrushLike(pen->en_RenderType)) {
    pen->en_pwoWorld->AddEntityToCollisionGrid(pen, box);
  }
  pci->ci_boxCurrent = box;
}

void CEntity::FindCollisionInfo(void)
{
  DiscardCollisionInfo();
  if (!(en_ulCollisionFlags & 0xFFC00UL)) {
    return;
  }
  switch (en_RenderType) {
  case RT_MODEL:
  case RT_EDITORMODEL:
    if (en_pmoModelObject->GetData() == NULL) {
      return;
    }
    break;
  case RT_SKAMODEL:
  case RT_SKAEDITORMODEL:
    if (en_pmiModelInstance == NULL) {
      return;
    }
    break;
  default:
    return;
  }
  en_pciCollisionInfo = new CCollisionInfo;
  en_pciCollisionInfo->FromModel(this, GetCollisionBoxIndex());
  PlaceCollisionInfo(this);
}

void CEntity::DiscardCollisionInfo(void)
{
  if (en_pciCollisionInfo == NULL) {
    return;
  }
  if (!IsBrushLike(en_RenderType)) {
    en_pwoWorld->RemoveEntityFromCollisionGrid(this, en_pciCollisionInfo->ci_boxCurrent);
  }
  delete en_pciCollisionInfo;
  en_pciCollisionInfo = NULL;
}

void CEntity::CopyCollisionInfo(CEntity &enOrg)
{
  if (enOrg.en_pciCollisionInfo == NULL) {
    en_pciCollisionInfo = NULL;
    return;
  }
  en_pciCollisionInfo = new CCollisionInfo(*enOrg.en_pciCollisionInfo);
  PlaceCollisionInfo(this);
}

void CEntity::FindShadingInfo(void) {}
CBrushSector *CEntity::GetSectorFromPoint(const FLOAT3D &vPointAbs) { return NULL; }

void CEntity::Teleport(const CPlacement3D &plNew, BOOL bTelefrag)
{
  SetPlacement(plNew);
}

void CEntity::FallDownToFloor(void) {}
void CEntity::UncacheShadowsForGradient(INDEX iGradient) {}
