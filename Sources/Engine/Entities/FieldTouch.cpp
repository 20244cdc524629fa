// Touch fields: which movable model still lies inside a field brush's one sector. Candidates
// come from the sectors the field is linked to; a box test rejects most, the sector's BSP tree
// decides, first for the entity's oriented box and then for each of its collision spheres.
// Candidates found outside carry ENF_TEMPMARK until the call ends, so that a candidate in
// several sectors is tested once.

#include <Engine/Entities/Entity.h>

#include <Engine/Base/Console.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Physics/ActiveSectors.h>
#include <Engine/Math/OBBox.h>
#include <Engine/Physics/CollisionInfo.h>

// The state of the one test that runs.
static CEntity *penField = NULL;
static CBrushSector *_pbsc = NULL;
static CStaticStackArray<CEntity *> _apenActive;

// Whether the entity lies, or one of its spheres reaches, inside the field's sector.
static BOOL EntityIsInside(CEntity *pen)
{
  const FLOAT3D &vPosition = pen->en_plPlacement.pl_vPosition;
  const FLOAT fRadius = pen->en_fSpatialClassificationRadius;
  const FLOATaabbox3D &boxSector = _pbsc->bsc_boxBoundingBox;
  for (INDEX i = 1; i <= 3; i++) {
    if (boxSector.Min()(i) > vPosition(i) + fRadius || vPosition(i) - fRadius > boxSector.Max()(i)) {
      return FALSE;
    }
  }
  const FLOATobbox3D boxEntity(pen->en_boxSpatialClassification, vPosition, pen->en_mRotation);
  if (!FLOATobbox3D(boxSector).HasContactWith(boxEntity)) {
    return FALSE;
  }
  const DOUBLEobbox3D boxdEntity{DOUBLEaabbox3D(pen->en_boxSpatialClassification), DOUBLE3D(vPosition),
                                 DOUBLEmatrix3D(pen->en_mRotation)};
  // -1: wholly outside
  if (_pbsc->bsc_pbspBSPTree->TestBox(boxdEntity) < 0.0f) {
    return FALSE;
  }
  CCollisionInfo *pci = pen->en_pciCollisionInfo;
  if (pci == NULL) {
    return FALSE;
  }
  for (INDEX iSphere = 0; iSphere < pci->ci_amsSpheres.Count(); iSphere++) {
    CMovingSphere &ms = pci->ci_amsSpheres[iSphere];
    ms.ms_vRelativeCenter0 = pen->en_mRotation * ms.ms_vCenter + vPosition;
    // inside or touching the boundary
    if (_pbsc->bsc_pbspBSPTree->TestSphere(DOUBLE3D(ms.ms_vRelativeCenter0), ms.ms_fRadius) >= 0.0f) {
      return TRUE;
    }
  }
  return FALSE;
}

CEntity *CEntity::TouchingEntity(BOOL (*pFilter)(CEntity *), CEntity *penHintMaybeInside)
{
  if (en_RenderType != RT_FIELDBRUSH) {
    return NULL;
  }
  CBrushMip *pbm = en_pbrBrush->GetBrushMipByDistance(0.0f);
  if (pbm == NULL || pbm->bm_abscSectors.Count() != 1) {
    CPrintF("Field doesn't have exactly one sector - ignoring!\n");
    return NULL;
  }
  // the marks and the list belong to one test
  penField = this;
  _pbsc = &pbm->bm_abscSectors[0];
  CEntity *penResult = NULL;
  if (penHintMaybeInside != NULL && EntityIsInside(penHintMaybeInside)) {
    penResult = penHintMaybeInside;
  } else {
    _apenActive.PopAll();
    FOREACHINLIST(CRelationLnk, rl_lnDst, en_rdSectors, itlnkSector) {
      CBrushSector &bsc = SectorOfLink(*itlnkSector);
      FOREACHINLIST(CRelationLnk, rl_lnSrc, bsc.bsc_rsEntities, itlnk) {
        CEntity *pen = &EntityOfLink(*itlnk);
        if (!(pen->en_ulPhysicsFlags & EPF_ISMOVABLE) || !IsModelRenderType(pen->en_RenderType) ||
            !pFilter(pen) || (pen->en_ulFlags & ENF_TEMPMARK)) {
          continue;
        }
        if (EntityIsInside(pen)) {
          penResult = pen;
          break;
        }
        pen->en_ulFlags |= ENF_TEMPMARK;
        _apenActive.Push() = pen;
      }
    }
    for (INDEX i = 0; i < _apenActive.Count(); i++) {
      _apenActive[i]->en_ulFlags &= ~ENF_TEMPMARK;
    }
    _apenActive.PopAll();
  }
  return penResult;
}
