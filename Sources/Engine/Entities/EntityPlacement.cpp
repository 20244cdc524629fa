// Placement and the links derived from it. Every change of placement keeps in step the sectors
// the entity is linked to, its box in the collision grid, the shadows it touches, the shading
// of models and the placements of its children.

#include <Engine/Entities/Entity.h>

#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Entities/ShadingInfo.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Math/FPUPrecision.h>
#include <Engine/Physics/CollisionGrid.h>
#include <Engine/Physics/CastRay.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Physics/ActiveSectors.h>
#include <Engine/Physics/ClipTest.h>
#include <Engine/Network/Network.h>
#include <Engine/Base/Console.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainRayCasting.h>
#include <Engine/World/World.h>

#include <algorithm>
#include <cmath>

// Every sector of every mip of a brush, in order.
template<class Visit>
static void ForEachSector(CBrush3D *pbr, Visit visit)
{
  FOREACHINLIST(CBrushMip, bm_lnInBrush, pbr->br_lhBrushMips, itbm) {
    for (INDEX iSector = 0; iSector < itbm->bm_abscSectors.Count(); iSector++) {
      visit(itbm->bm_abscSectors[iSector]);
    }
  }
}

// Brushes, field brushes and terrains head every sector's list of entities, the rest follow.
static void LinkToSector(CEntity &en, CBrushSector &bsc)
{
  if (IsBrushRenderType(en.en_RenderType) || en.en_RenderType == CEntity::RT_TERRAIN) {
    AddRelationPairHeadHead(bsc.bsc_rsEntities, en.en_rdSectors);
  } else {
    AddRelationPairTailTail(bsc.bsc_rsEntities, en.en_rdSectors);
  }
}

// A moved brush: its boxes follow it, its shadows are made anew, and a zoning brush finds again
// what stands in its sectors.
static void MoveBrush(CEntity *pen)
{
  CBrush3D *pbr = pen->en_pbrBrush;
  _bDontDiscardLinks = TRUE;
  pbr->CalculateBoundingBoxes();
  _bDontDiscardLinks = FALSE;

  INDEX ctDiscarded = 0;
  ForEachSector(pbr, [&ctDiscarded](CBrushSector &bsc) {
    for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
      CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
      if (!(bpo.bpo_ulFlags & BPOF_NOSHADOWMAP)) {
        bpo.DiscardShadows();
        ctDiscarded++;
      }
    }
  });
  if (ctDiscarded > 0) {
    // a brush that casts shadows on others makes every light search again
    _penLightUpdating = (pen->en_ulFlags & ENF_CASTSSHADOWS) ? NULL : pen;
    pen->en_pwoWorld->FindShadowLayers(pbr->GetFirstMip()->bm_boxBoundingBox, FALSE, FALSE);
    _penLightUpdating = NULL;
  }
  if (pen->en_ulFlags & ENF_ZONING) {
    CSetFPUPrecision FPUPrecision(FPT_53);
    ForEachSector(pbr, [](CBrushSector &bsc) { bsc.FindEntitiesInSector(); });
  }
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
  const CPlacement3D plOld = en_plPlacement;
  en_plPlacement = plNew;
  en_mRotation = mRotation;

  if (IsBrushRenderType(en_RenderType)) {
    MoveBrush(this);
  } else if (en_RenderType == RT_TERRAIN) {
    en_ptrTerrain->UpdateShadowMap();
  }

  if (bNear) {
    FindSectorsAroundEntityNear();
  } else {
    FindSectorsAroundEntity();
  }

  CLightSource *pls = GetLightSource();
  if (pls != NULL) {
    pls->FindShadowLayers(FALSE);
    pls->UpdateTerrains(plOld, en_plPlacement);
  }

  if (en_pciCollisionInfo != NULL) {
    FLOATaabbox3D boxNew;
    en_pciCollisionInfo->MakeBoxAtPlacement(en_plPlacement.pl_vPosition, en_mRotation, boxNew);
    if (!IsBrushRenderType(en_RenderType)) {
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

// The oriented box in single precision, for the contact test with a sector's box.
static FLOATobbox3D SinglePrecision(const DOUBLEobbox3D &boxd)
{
  FLOATobbox3D box;
  box.box_vO = FLOAT3D(boxd.box_vO);
  for (INDEX i = 0; i < 3; i++) {
    box.box_avAxis[i] = FLOAT3D(boxd.box_avAxis[i]);
  }
  box.box_vSize = FLOAT3D(boxd.box_vSize);
  return box;
}

// What the sector searches hold a sector against: the cube of the entity's radius, its sphere
// and its oriented box at the placement, made once per search.
struct CSectorSearch {
  const FLOAT3D ss_vPosition;
  const FLOAT ss_fRadius;
  const DOUBLEobbox3D ss_boxdEntity;
  const FLOATobbox3D ss_boxEntity;
  const FLOATaabbox3D ss_boxCube;

  CSectorSearch(CEntity &en)
    : ss_vPosition(en.en_plPlacement.pl_vPosition), ss_fRadius(en.en_fSpatialClassificationRadius),
      ss_boxdEntity{DOUBLEaabbox3D(en.en_boxSpatialClassification), DOUBLE3D(ss_vPosition), DOUBLEmatrix3D(en.en_mRotation)},
      ss_boxEntity(SinglePrecision(ss_boxdEntity)), ss_boxCube(ss_vPosition, ss_fRadius) {}

  // Cheap boxes first, the trees last; the oriented box only when asked.
  BOOL Reaches(CBrushSector &bsc, BOOL bOrientedBox) const
  {
    return bsc.bsc_boxBoundingBox.HasContactWith(ss_boxCube) &&
           (!bOrientedBox || FLOATobbox3D(bsc.bsc_boxBoundingBox).HasContactWith(ss_boxEntity)) &&
           bsc.bsc_pbspBSPTree->TestSphere(DOUBLE3D(ss_vPosition), ss_fRadius) >= 0.0f &&
           (!bOrientedBox || bsc.bsc_pbspBSPTree->TestBox(ss_boxdEntity) >= 0.0f);
  }
};

void CEntity::FindSectorsAroundEntity(void)
{
  CSetFPUPrecision FPUPrecision(FPT_53);
  if (en_fSpatialClassificationRadius < 0.0f) {
    return;
  }
  const CSectorSearch ss(*this);
  en_rdSectors.Clear();

  CDynamicArray<CBrush3D> &abr = en_pwoWorld->wo_baBrushes->ba_abrBrushes;
  for (INDEX iBrush = 0; iBrush < abr.Count(); iBrush++) {
    CEntity *penBrush = abr[iBrush].br_penEntity;
    if (penBrush == NULL || !(penBrush->en_ulFlags & ENF_ZONING)) {
      continue;
    }
    ForEachSector(&abr[iBrush], [&](CBrushSector &bsc) {
      if (ss.Reaches(bsc, TRUE)) {
        LinkToSector(*this, bsc);
      }
    });
  }
}

// A mover is looked for only in the sectors it is in and those of its near polygons; the
// whole world is searched only when it ends up in none of them.
void CEntity::FindSectorsAroundEntityNear(void)
{
  if (en_fSpatialClassificationRadius < 0.0f) {
    return;
  }
  const CSectorSearch ss(*this);

  // the linked sectors come first in the list, so the rest are the unlinked candidates
  CListHead lhCandidates;
  AddActiveEntitySectors(lhCandidates, this);
  INDEX ctLinked = 0;
  FOREACHINLIST(CRelationLnk, rl_lnDst, en_rdSectors, itlnk) {
    ctLinked++;
  }
  CStaticStackArray<CBrushPolygon *> &apbpoNear = ((CMovableEntity *)this)->en_apbpoNearPolygons;
  for (INDEX i = 0; i < apbpoNear.Count(); i++) {
    CBrushSector &bsc = *apbpoNear[i]->bpo_pbscSector;
    if (bsc.bsc_pbspBSPTree->bt_pbnRoot != NULL) {
      AddActiveSector(lhCandidates, bsc);
    }
  }
  INDEX iCandidate = 0;
  WalkActiveSectors(lhCandidates, [&](CBrushSector &bsc) {
    const BOOL bLinked = iCandidate++ < ctLinked;
    // only a brush is held to its oriented box here
    const BOOL bInside = ss.Reaches(bsc, en_RenderType == RT_BRUSH);
    if (bInside && !bLinked) {
      LinkToSector(*this, bsc);
    } else if (!bInside && bLinked) {
      FOREACHINLIST(CRelationLnk, rl_lnDst, en_rdSectors, itlnk) {
        if (itlnk->rl_prsSrc == &bsc.bsc_rsEntities) {
          delete &*itlnk;
          break;
        }
      }
    }
  });
  ClearActiveSectors(lhCandidates);
  if (en_rdSectors.IsEmpty()) {
    FindSectorsAroundEntity();
  }
}

void CEntity::UpdateSpatialRange(void)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  en_fSpatialClassificationRadius = -1.0f;
  if (en_ulFlags & ENF_ZONING) {
    return;
  }
  FLOATaabbox3D box;
  FLOAT3D vStretch(1.0f, 1.0f, 1.0f);
  switch (en_RenderType) {
  case RT_MODEL:
  case RT_EDITORMODEL:
    en_pmoModelObject->GetAllFramesBBox(box);
    vStretch = en_pmoModelObject->mo_Stretch;
    break;
  case RT_SKAMODEL:
  case RT_SKAEDITORMODEL:
    // the instance comes with SetSkaModel
    if (en_pmiModelInstance == NULL) {
      return;
    }
    en_pmiModelInstance->GetAllFramesBBox(box);
    vStretch = en_pmiModelInstance->mi_vStretch;
    break;
  case RT_BRUSH:
  case RT_FIELDBRUSH:
    box = en_pbrBrush->GetFirstMip()->bm_boxRelative;
    break;
  case RT_TERRAIN:
    en_ptrTerrain->GetAllTerrainBBox(box);
    break;
  default:
    return;
  }
  // a model without frames yet has no range to classify
  if (box.IsEmpty()) {
    return;
  }
  if (IsModelRenderType(en_RenderType) || IsSkaModelRenderType(en_RenderType)) {
    const FLOAT3D vClassification = GetClassificationBoxStretch();
    FLOAT3D vMin = box.Min(), vMax = box.Max();
    for (INDEX i = 1; i <= 3; i++) {
      vMin(i) = vMin(i) * std::fabs(vStretch(i)) * std::fabs(vClassification(i));
      vMax(i) = vMax(i) * std::fabs(vStretch(i)) * std::fabs(vClassification(i));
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
  if (!IsBrushRenderType(pen->en_RenderType)) {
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
  case RT_FIELDBRUSH:
    // its box is made at its next placement
    en_pciCollisionInfo = new CCollisionInfo;
    en_pciCollisionInfo->FromBrush(en_pbrBrush);
    return;
  case RT_BRUSH:
    // static zoning brushes are met through their sectors
    if ((en_ulFlags & ENF_ZONING) && !(en_ulPhysicsFlags & EPF_ISMOVABLE)) {
      return;
    }
    en_pciCollisionInfo = new CCollisionInfo;
    en_pciCollisionInfo->FromBrush(en_pbrBrush);
    PlaceCollisionInfo(this);
    return;
  default:
    return;
  }
  en_pciCollisionInfo = new CCollisionInfo;
  en_pciCollisionInfo->FromModel(this, GetCollisionBoxIndex());
  PlaceCollisionInfo(this);
}

// Its body out of the grid and gone, without touching its movement.
static void DropCollisionInfo(CEntity *pen)
{
  if (pen->en_pciCollisionInfo == NULL) {
    return;
  }
  if (!IsBrushRenderType(pen->en_RenderType)) {
    pen->en_pwoWorld->RemoveEntityFromCollisionGrid(pen, pen->en_pciCollisionInfo->ci_boxCurrent);
  }
  delete pen->en_pciCollisionInfo;
  pen->en_pciCollisionInfo = NULL;
}

void CEntity::DiscardCollisionInfo(void)
{
  DropCollisionInfo(this);
  // a mover starts its movement anew from where it stands, whether it had a body or not
  if (en_ulPhysicsFlags & EPF_ISMOVABLE) {
    ((CMovableEntity *)this)->ClearTemporaryData();
  }
}

// A body the entity already has leaves the grid first, or the grid would keep an entry for it
// that nothing removes.
void CEntity::CopyCollisionInfo(CEntity &enOrg)
{
  DropCollisionInfo(this);
  if (enOrg.en_pciCollisionInfo == NULL) {
    return;
  }
  en_pciCollisionInfo = new CCollisionInfo(*enOrg.en_pciCollisionInfo);
  PlaceCollisionInfo(this);
}

// The best polygon or terrain below a point, as the shading search finds it.
struct CShadingSearch {
  FLOAT3D ss_vHandle;                      // where the entity stands
  FLOAT ss_fBestDistance = 3e38f;
  CBrushPolygon *ss_pbpoBest = NULL;
  CTerrain *ss_ptrBest = NULL;
  FLOAT3D ss_vBestPoint;

  void CheckPolygon(CBrushPolygon &bpo);
};

// A polygon counts when the point lies above it, no farther than the best so far, and its
// projection falls inside the polygon's outline.
void CShadingSearch::CheckPolygon(CBrushPolygon &bpo)
{
  CEntity *penBrush = bpo.bpo_pbscSector->GetEntity();
  if ((bpo.bpo_ulFlags & (BPOF_SHADOWRECEIVER | BPOF_PASSABLE)) || penBrush == NULL || (penBrush->en_ulFlags & ENF_HIDDEN)) {
    return;
  }
  const FLOATplane3D &pl = bpo.bpo_pbplPlane->bpl_plAbsolute;
  const FLOAT fDistance = pl.PointDistance(ss_vHandle);
  if (fDistance < 0.0f || fDistance > ss_fBestDistance) {
    return;
  }
  const FLOAT3D vOnPlane = ss_vHandle - pl.Normal() * fDistance;
  FLOATaabbox3D boxPolygon = bpo.bpo_boxBoundingBox;
  if (!boxPolygon.Expand(0.01f).HasContactWith(vOnPlane)) {
    return;
  }
  // drop the axis the plane faces most
  const FLOAT3D &n = pl.Normal();
  const FLOAT fX = std::fabs(n(1)), fY = std::fabs(n(2)), fZ = std::fabs(n(3));
  INDEX iU, iV;
  if (fZ > fX && fZ > fY) {
    iU = 1; iV = 2;
  } else if (fY > fX) {
    iU = 1; iV = 3;
  } else {
    iU = 2; iV = 3;
  }
  const FLOAT fU = vOnPlane(iU), fV = vOnPlane(iV);
  INDEX ctCrossings = 0;
  for (INDEX iEdge = 0; iEdge < bpo.bpo_abpePolygonEdges.Count(); iEdge++) {
    CBrushVertex *pbvx0, *pbvx1;
    bpo.bpo_abpePolygonEdges[iEdge].GetVertices(pbvx0, pbvx1);
    const FLOAT3D &v0 = pbvx0->bvx_vAbsolute, &v1 = pbvx1->bvx_vAbsolute;
    if ((v0(iV) > fV) == (v1(iV) > fV)) {
      continue;
    }
    const FLOAT fCrossU = v0(iU) + (fV - v0(iV)) * (v1(iU) - v0(iU)) / (v1(iV) - v0(iV));
    if (fCrossU > fU) {
      ctCrossings++;
    }
  }
  if (ctCrossings & 1) {
    ss_pbpoBest = &bpo;
    ss_ptrBest = NULL;
    ss_fBestDistance = fDistance;
    ss_vBestPoint = vOnPlane;
  }
}

void CEntity::FindShadingInfo(void)
{
  if (en_psiShadingInfo == NULL || (en_ulFlags & ENF_SHADINGVALID)) {
    return;
  }
  en_ulFlags |= ENF_SHADINGVALID;
  CShadingInfo &si = *en_psiShadingInfo;
  si.shi_penEntity = this;
  si.shi_pbpoPolygon = NULL;
  si.shi_ptrTerrain = NULL;
  if (si.shi_lnInShadingList.IsLinked()) {
    si.shi_lnInShadingList.Remove();
  }

  CShadingSearch ss;
  ss.ss_vHandle = en_plPlacement.pl_vPosition;
  // a mover keeps the polygons near its path: they are tried first
  if (en_ulPhysicsFlags & EPF_ISMOVABLE) {
    CMovableEntity *penMover = (CMovableEntity *)this;
    for (INDEX i = 0; i < penMover->en_apbpoNearPolygons.Count(); i++) {
      ss.CheckPolygon(*penMover->en_apbpoNearPolygons[i]);
    }
  }
  // terrains head the sectors' lists: the walk of a sector ends at its first other entity; a
  // terrain nearer than the best polygon takes its place
  FOREACHINLIST(CRelationLnk, rl_lnDst, en_rdSectors, itlnk) {
    CBrushSector &bsc = SectorOfLink(*itlnk);
    FOREACHINLIST(CRelationLnk, rl_lnSrc, bsc.bsc_rsEntities, itlnkEntity) {
      CEntity &en = EntityOfLink(*itlnkEntity);
      if (IsBrushRenderType(en.en_RenderType)) {
        continue;
      }
      if (en.en_RenderType != RT_TERRAIN) {
        break;
      }
      const FLOAT3D vTarget = ss.ss_vHandle - FLOAT3D(en.en_mRotation(1, 2), en.en_mRotation(2, 2), en.en_mRotation(3, 2));
      FLOATplane3D plHit;
      FLOAT3D vHit;
      const FLOAT fHit = TestRayCastHit(en.en_ptrTerrain, en.en_mRotation, en.en_plPlacement.pl_vPosition, ss.ss_vHandle,
                                        vTarget, ss.ss_fBestDistance, FALSE, plHit, vHit);
      if (fHit < ss.ss_fBestDistance) {
        ss.ss_fBestDistance = fHit;
        ss.ss_pbpoBest = NULL;
        ss.ss_ptrBest = en.en_ptrTerrain;
        ss.ss_vBestPoint = vHit;
      }
    }
  }
  // every polygon of the sectors, only when neither a polygon nor a terrain was found
  if (ss.ss_pbpoBest == NULL && ss.ss_ptrBest == NULL) {
    FOREACHINLIST(CRelationLnk, rl_lnDst, en_rdSectors, itlnk) {
      CBrushSector &bsc = SectorOfLink(*itlnk);
      for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
        ss.CheckPolygon(bsc.bsc_abpoPolygons[iPolygon]);
      }
    }
  }

  if (ss.ss_pbpoBest != NULL) {
    CBrushPolygon &bpo = *ss.ss_pbpoBest;
    si.shi_pbpoPolygon = &bpo;
    bpo.bpo_lhShadingInfos.AddTail(si.shi_lnInShadingList);
    // the point in the polygon's brush space, where its mapping lies
    CEntity *penBrush = bpo.bpo_pbscSector->GetEntity();
    FLOATmatrix3D mInverse = penBrush->en_mRotation;
    mInverse.Transpose();
    si.shi_vNearPoint = mInverse * (ss.ss_vBestPoint - penBrush->en_plPlacement.pl_vPosition);
    CMappingVectors mvPlane;
    mvPlane.FromPlane(bpo.bpo_pbplPlane->bpl_plRelative);
    PIX2D vTexture;
    bpo.bpo_mdShadow.GetTextureCoordinates(mvPlane, si.shi_vNearPoint, vTexture);
    const CBrushShadowMap &sm = bpo.bpo_smShadowMap;
    const FLOAT fTexel = (FLOAT)(1L << sm.sm_iFirstMipLevel);
    const FLOAT fU = (FLOAT)(vTexture(1) + sm.sm_slOffsetU) / fTexel;
    const FLOAT fV = (FLOAT)(vTexture(2) + sm.sm_slOffsetV) / fTexel;
    si.shi_iPixX = (INDEX)std::floor(fU);
    si.shi_iPixY = (INDEX)std::floor(fV);
    si.shi_fRatioA = fU - (FLOAT)si.shi_iPixX;
    si.shi_fRatioB = fV - (FLOAT)si.shi_iPixY;
  } else if (ss.ss_ptrBest != NULL) {
    si.shi_ptrTerrain = ss.ss_ptrBest;
    si.shi_vNearPoint = ss.ss_vBestPoint;
    const FLOAT2D vTex = CalculateShadingTexCoords(ss.ss_ptrBest, ss.ss_vBestPoint);
    si.shi_iPixX = (INDEX)std::floor(vTex(1));
    si.shi_iPixY = (INDEX)std::floor(vTex(2));
    // the terrain's texel fractions run the other way round
    si.shi_fRatioB = vTex(1) - (FLOAT)si.shi_iPixX;
    si.shi_fRatioA = vTex(2) - (FLOAT)si.shi_iPixY;
    ss.ss_ptrBest->te_lhShadingInfos.AddTail(si.shi_lnInShadingList);
  }
}

CBrushSector *CEntity::GetFirstSector(void)
{
  FOREACHINLIST(CRelationLnk, rl_lnDst, en_rdSectors, itlnk) {
    return &SectorOfLink(*itlnk);
  }
  return NULL;
}

CBrushSector *CEntity::GetFirstSectorWithName(void)
{
  FOREACHINLIST(CRelationLnk, rl_lnDst, en_rdSectors, itlnk) {
    CBrushSector &bsc = SectorOfLink(*itlnk);
    if (bsc.bsc_strName != "") {
      return &bsc;
    }
  }
  return NULL;
}

CBrushSector *CEntity::GetSectorFromPoint(const FLOAT3D &vPointAbs)
{
  FOREACHINLIST(CRelationLnk, rl_lnDst, en_rdSectors, itlnk) {
    CBrushSector &bsc = SectorOfLink(*itlnk);
    // a little sphere, so that a point on the boundary is inside
    if (bsc.bsc_pbspBSPTree->TestSphere(DOUBLE3D(vPointAbs), 0.01) >= 0.0f) {
      return &bsc;
    }
  }
  return NULL;
}

// Whatever stands where the entity's spheres will be dies: the box around its first and last
// sphere at the new placement.
static void Telefrag(CEntity *pen, const CPlacement3D &plNew)
{
  CStaticArray<CMovingSphere> &ams = pen->en_pciCollisionInfo->ci_amsSpheres;
  FLOATmatrix3D mNew;
  MakeRotationMatrixFast(mNew, plNew.pl_aOrientation);
  CMovingSphere &msFirst = ams[0], &msLast = ams[ams.Count() - 1];
  FLOATaabbox3D box(mNew * msFirst.ms_vCenter + plNew.pl_vPosition, msFirst.ms_fRadius);
  box |= FLOATaabbox3D(mNew * msLast.ms_vCenter + plNew.pl_vPosition, msLast.ms_fRadius);
  pen->InflictBoxDamage(pen, DMT_TELEPORT, 100000.0f, box, pen);
}

// A jump, not a move: a mover starts afresh at the new place, with its speed turned as the
// entity turned, and is not drawn sliding across the jump.
void CEntity::Teleport(const CPlacement3D &plNew, BOOL bTelefrag)
{
  if (bTelefrag && en_pciCollisionInfo != NULL) {
    Telefrag(this, plNew);
  }
  FLOATmatrix3D mOldInverse = en_mRotation;
  mOldInverse.Transpose();
  SetPlacement(plNew);
  if (!(en_ulPhysicsFlags & EPF_ISMOVABLE)) {
    return;
  }
  CMovableEntity *penMovable = (CMovableEntity *)this;
  penMovable->ClearTemporaryData();
  penMovable->en_plLastPlacement = en_plPlacement;
  penMovable->en_vCurrentTranslation = (en_mRotation * mOldInverse) * penMovable->en_vCurrentTranslation;
  if (_pNetwork->nl_iGameVersion > 6) {
    penMovable->en_penReference = NULL;
    penMovable->en_pbpoStandOn = NULL;
  }
  SendEvent(ETeleport());
  penMovable->AddToMovers();
  if (ent_bReportSpawnInWall && (IsModelRenderType(en_RenderType) || IsSkaModelRenderType(en_RenderType))) {
    CEntity *penObstacle;
    if (!CanEntityChangeCollisionBox(this, GetCollisionBoxIndex(), &penObstacle)) {
      const FLOAT3D &v = en_plPlacement.pl_vPosition;
      CPrintF("Entity '%s' was teleported inside a wall at (%g,%g,%g)!\n", GetName().str_String, v(1), v(2), v(3));
    }
  }
}

void CEntity::FallDownToFloor(void)
{
  if (!IsModelRenderType(en_RenderType) && !IsSkaModelRenderType(en_RenderType)) {
    return;
  }
  // where the rays start, relative to the entity: the top corners of its collision box, or
  // the top centre of its model
  FLOAT3D avStart[4];
  FLOATaabbox3D box;
  if (en_ulPhysicsFlags & EPF_ISMOVABLE) {
    INDEX iEquality;
    GetCollisionBoxParameters(GetCollisionBoxIndex(), box, iEquality);
    for (INDEX i = 0; i < 4; i++) {
      avStart[i] = FLOAT3D((i & 1) ? box.Max()(1) : box.Min()(1), box.Max()(2), (i & 2) ? box.Max()(3) : box.Min()(3));
    }
  } else {
    if (IsSkaModelRenderType(en_RenderType)) {
      if (en_pmiModelInstance == NULL) {
        return;
      }
      en_pmiModelInstance->GetCurrentColisionBox(box);
    } else {
      en_pmoModelObject->GetCurrentFrameBBox(box);
    }
    const FLOAT3D vCenter = box.Center();
    for (INDEX i = 0; i < 4; i++) {
      avStart[i] = FLOAT3D(vCenter(1), box.Max()(2), vCenter(3));
    }
  }
  FLOAT fHighest = -9999999.0f;
  BOOL bHit = FALSE;
  for (const FLOAT3D &vRelative : avStart) {
    const FLOAT3D vStart = en_plPlacement.pl_vPosition + vRelative;
    CCastRay cr(this, vStart, vStart - FLOAT3D(0.0f, 1000.0f, 0.0f));
    cr.cr_ttModelTest = CRT_NONE;
    cr.cr_bStopAtTranslucentPassable = TRUE;
    cr.cr_bPhysical = TRUE;
    en_pwoWorld->CastRay(cr);
    if (cr.cr_penHit != NULL) {
      bHit = TRUE;
      fHighest = std::max(fHighest, cr.cr_vHit(2));
    }
  }
  // placed in any case, on what was hit or where it is
  CPlacement3D pl = en_plPlacement;
  if (bHit) {
    pl.pl_vPosition(2) = fHighest + 0.01f;
  }
  SetPlacement(pl);
}
void CEntity::UncacheShadowsForGradient(INDEX iGradient)
{
  if (en_RenderType != RT_BRUSH) {
    return;
  }
  ForEachSector(en_pbrBrush, [iGradient](CBrushSector &bsc) {
    for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
      CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
      if (bpo.bpo_bppProperties.bpp_ubGradientType == iGradient) {
        bpo.bpo_smShadowMap.Uncache();
      }
    }
  });
}
