#include <Engine/Terrain/Terrain.h>

#include <Engine/Entities/Entity.h>
#include <Engine/Entities/ShadingInfo.h>

CTerrain::CTerrain(void)
  : tr_penEntity(NULL), tr_pixHeightMapWidth(0), tr_pixHeightMapHeight(0), tr_vTerrainSize(0.0f, 0.0f, 0.0f),
    tr_iShadowMapSizeAspect(0), tr_iShadingMapSizeAspect(0), tr_ctShadowMapUpdates(0), tr_bLastShadowUpdateAbsolute(FALSE), tr_ctRebuilds(0),
    tr_fRayHitDistance(0.0f)
{
}

void CTerrain::Clear(void)
{
  // the shading infos belong to their entities, which look for light again and must not
  // reach the terrain that lit them
  while (!tr_lhShadingInfos.IsEmpty()) {
    CShadingInfo &si = *LISTITER(CShadingInfo, shi_lnInShadingList)(tr_lhShadingInfos);
    if (si.shi_penEntity != NULL) {
      si.shi_penEntity->en_ulFlags &= ~ENF_SHADINGVALID;
    }
    si.shi_lnInShadingList.Remove();
    si.shi_ptrTerrain = NULL;
  }
  tr_pixHeightMapWidth = 0;
  tr_pixHeightMapHeight = 0;
}

void CTerrain::CreateEmptyTerrain_t(INDEX pixWidth, INDEX pixHeight)
{
  tr_pixHeightMapWidth = pixWidth;
  tr_pixHeightMapHeight = pixHeight;
}

void CTerrain::SetTerrainSize(FLOAT3D vSize) { tr_vTerrainSize = vSize; }

void CTerrain::SetShadowMapsSize(INDEX iShadowMapAspect, INDEX iShadingMapAspect)
{
  tr_iShadowMapSizeAspect = iShadowMapAspect;
  tr_iShadingMapSizeAspect = iShadingMapAspect;
}

void CTerrain::GetAllTerrainBBox(FLOATaabbox3D &box)
{
  box = FLOATaabbox3D(FLOAT3D(0.0f, 0.0f, 0.0f), tr_vTerrainSize);
}

void CTerrain::ReBuildTerrain(BOOL bDelayTileRegen) { tr_ctRebuilds++; }

void CTerrain::UpdateShadowMap(FLOATaabbox3D *pboxUpdate, BOOL bAbsoluteSpace)
{
  tr_ctShadowMapUpdates++;
  tr_boxLastShadowUpdate = pboxUpdate != NULL ? *pboxUpdate : FLOATaabbox3D();
  tr_bLastShadowUpdateAbsolute = bAbsoluteSpace;
}

FLOAT TestRayCastHit(CTerrain *ptrTerrain, const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition,
                     const FLOAT3D &vOrigin, const FLOAT3D &vTarget, const FLOAT fOldDistance, const BOOL bHitInvisibleTris)
{
  return ptrTerrain->tr_fRayHitDistance > 0.0f ? ptrTerrain->tr_fRayHitDistance : fOldDistance;
}

FLOAT TestRayCastHit(CTerrain *ptrTerrain, const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition,
                     const FLOAT3D &vOrigin, const FLOAT3D &vTarget, const FLOAT fOldDistance,
                     const BOOL bHitInvisibleTris, FLOATplane3D &plHitPlane, FLOAT3D &vHitPoint)
{
  const FLOAT fHit = TestRayCastHit(ptrTerrain, mRotation, vPosition, vOrigin, vTarget, fOldDistance, bHitInvisibleTris);
  FLOAT3D vDirection = vTarget - vOrigin;
  vDirection.SafeNormalize();
  vHitPoint = vOrigin + vDirection * fHit;
  plHitPlane = FLOATplane3D(FLOAT3D(0.0f, 1.0f, 0.0f), vHitPoint);
  return fHit;
}

FLOAT2D CalculateShadingTexCoords(CTerrain *ptrTerrain, const FLOAT3D &vPoint)
{
  return FLOAT2D(vPoint(1), vPoint(3));
}

void ExtractPolygonsInBox(CTerrain *ptrTerrain, const FLOATaabbox3D &boxExtract, FLOAT3D **pavVertices,
                          INDEX **paiIndices, INDEX &ctVertices, INDEX &ctIndices, BOOL bFixSize)
{
  ctVertices = ptrTerrain->tr_avCollisionVertices.Count();
  ctIndices = ptrTerrain->tr_aiCollisionIndices.Count();
  *pavVertices = ctVertices > 0 ? &ptrTerrain->tr_avCollisionVertices[0] : NULL;
  *paiIndices = ctIndices > 0 ? &ptrTerrain->tr_aiCollisionIndices[0] : NULL;
}

BOOL IsTerrainBelowPoint(CTerrain *ptrTerrain, const FLOAT3D &vPoint, FLOAT fMaxDistance, const FLOAT3D &vGravityDir)
{
  return TRUE;
}
