#pragma once
// A height-map terrain, as far as the entities reach into it so far: the entity it belongs to,
// its size and box, the shading infos it lights, and the calls entities make when they place
// or rebuild it. Its maps, layers, rendering and ray tests join with the terrain subsystem;
// until then a terrain is flat nothing that a ray hits only where a test puts the hit, and
// shadow-map updates are counted.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/StaticStackArray.h>

class CEntity;

class ENGINE_API CTerrain {
public:
  CEntity *tr_penEntity;                   // the entity whose terrain this is
  CListHead tr_lhShadingInfos;             // shading infos of the entities it lights
  INDEX tr_pixHeightMapWidth;              // height-map size
  INDEX tr_pixHeightMapHeight;
  FLOAT3D tr_vTerrainSize;                 // metres along x, y, z
  INDEX tr_iShadowMapSizeAspect;           // as SetShadowMapsSize set them
  INDEX tr_iShadingMapSizeAspect;
  INDEX tr_ctShadowMapUpdates;             // UpdateShadowMap calls so far
  FLOATaabbox3D tr_boxLastShadowUpdate;    // the box of the last call; empty for the whole terrain
  BOOL tr_bLastShadowUpdateAbsolute;       // its second argument
  INDEX tr_ctRebuilds;                     // ReBuildTerrain calls so far
  CStaticStackArray<FLOAT3D> tr_avCollisionVertices; // what ExtractPolygonsInBox hands out, in
  CStaticStackArray<INDEX> tr_aiCollisionIndices;    // the terrain's space; three indices a triangle
  FLOAT tr_fRayHitDistance;                // every ray hits this far from its start; 0 none

  CTerrain(void);                          // no height map, zero size
  void Clear(void);                        // no height map; shading infos let go
  void CreateEmptyTerrain_t(INDEX pixWidth, INDEX pixHeight); // a flat height map of that size
  void SetTerrainSize(FLOAT3D vSize);      // metres along x, y, z
  void SetShadowMapsSize(INDEX iShadowMapAspect, INDEX iShadingMapAspect);
  void GetAllTerrainBBox(FLOATaabbox3D &box); // from the origin to the size
  void ReBuildTerrain(BOOL bDelayTileRegen = FALSE); // counted
  void UpdateShadowMap(FLOATaabbox3D *pboxUpdate = NULL, BOOL bAbsoluteSpace = FALSE); // counted
};

// Ray tests and shading coordinates of a placed terrain.
ENGINE_API FLOAT TestRayCastHit(CTerrain *ptrTerrain, const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition,
                                const FLOAT3D &vOrigin, const FLOAT3D &vTarget, const FLOAT fOldDistance,
                                const BOOL bHitInvisibleTris); // fOldDistance: nothing is hit
ENGINE_API FLOAT TestRayCastHit(CTerrain *ptrTerrain, const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition,
                                const FLOAT3D &vOrigin, const FLOAT3D &vTarget, const FLOAT fOldDistance,
                                const BOOL bHitInvisibleTris, FLOATplane3D &plHitPlane, FLOAT3D &vHitPoint);
// The triangles near a box in the terrain's own space: until height maps are built, every
// triangle of tr_avCollisionVertices and tr_aiCollisionIndices, valid until the next call.
ENGINE_API void ExtractPolygonsInBox(CTerrain *ptrTerrain, const FLOATaabbox3D &boxExtract, FLOAT3D **pavVertices,
                                     INDEX **paiIndices, INDEX &ctVertices, INDEX &ctIndices, BOOL bFixSize);
// Whether the terrain lies below a point within a distance; TRUE whatever is asked.
ENGINE_API BOOL IsTerrainBelowPoint(CTerrain *ptrTerrain, const FLOAT3D &vPoint, FLOAT fMaxDistance, const FLOAT3D &vGravityDir);
ENGINE_API FLOAT2D CalculateShadingTexCoords(CTerrain *ptrTerrain, const FLOAT3D &vPoint); // one texel per metre
