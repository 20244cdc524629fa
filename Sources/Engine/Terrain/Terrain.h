#pragma once
// A height-map terrain: a square height map of 2^n + 1 samples a side, an edge map that cuts
// holes, a shadow map and a shading map, and an ordered list of texture layers, cut into tiles
// of level-of-detail meshes under a quadtree of their boxes. Terrain.cpp holds the object and
// its maps, TerrainFile.cpp its stream, TerrainEditing.cpp the layer-list services of the
// editing tools, TerrainLayer.* one layer, TerrainMisc.* the textures it makes for itself with
// the bake of its top maps, TerrainTile.* the tiles with their regeneration queue, QuadTree.*
// the quadtree, ArrayHolder.* the pools of tile geometry and TerrainExtraction.* the
// full-resolution surface, TerrainShadows.* its shadow and shading maps.
//
// Code that works on a terrain's tiles reaches the terrain through _ptrTerrain, never through a
// pointer of the tile's own: every operation that builds, draws or queries tiles sets it first.
//
// Until ray casting is built, its calls here stand in: a ray hits only where
// te_fRayHitDistance says.
// TerrainRender.* draws the terrain in a view.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Brushes/BrushBase.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/DynamicContainer.h>
#include <Engine/Templates/StaticStackArray.h>
#include <Engine/Terrain/ArrayHolder.h>
#include <Engine/Terrain/QuadTree.h>
#include <Engine/Terrain/TerrainLayer.h>

class CAnyProjection3D;
class CDrawPort;
#include <Engine/Terrain/TerrainTile.h>

class CEntity;
class CShadingInfo;
class CTStream;
struct Rect;

// Terrain flags (te_ulFlags).
#define TR_REGENERATE       (1UL << 0)   // levels of detail and queued tiles renewed at each render
#define TR_UPDATE_TOPMAP    (1UL << 1)   // global top map to refresh after tile top maps change
#define TR_TOPMAP_CHANGED   (1UL << 2)   // a tile top map was regenerated this frame
#define TR_UPDATE_QUADTREE  (1UL << 3)   // quadtree boxes above the tiles to recompute
#define TR_UPDATE_SHADOWMAP (1UL << 4)   // shadow map update pending
#define TR_SHOW_SELECTION   (1UL << 6)   // an editing selection is to be drawn
#define TR_HAS_FOG          (1UL << 7)   // draw the fog layer this frame
#define TR_HAS_HAZE         (1UL << 8)   // draw the haze layer this frame

#define TR_BRUSHTYPE 2                   // what GetBrushType answers for a terrain

#define TR_MIN_SIZE 5                    // height-map sides: the smallest with a coarsest tile,
#define TR_MAX_SIZE 4097                 // and the largest

class ENGINE_API CTerrain : public CBrushBase {
public:
  CListNode te_lnInRenderList;             // in the renderer's terrains of the frame
  CListHead te_lhShadingInfos;             // shading infos of the models it lights
  CEntity *te_penEntity;                   // owner; its placement puts the terrain in the world
  INDEX te_ctTiles;                        // tiles per row times tile rows
  INDEX te_ctTilesX;                       // (width - 1) / quads per tile row
  INDEX te_ctTilesZ;                       // (height - 1) / quads per tile row
  INDEX te_iMaxTileLod;                    // highest level of detail a tile takes
  FLOAT3D te_vStretch;                     // metres per step along x and z, per height unit along y
  FLOAT te_fDistFactor;                    // level-of-detail distance factor, at least 0.1
  CStaticStackArray<QuadTreeNode> te_aqtnNodes; // the tiles' nodes first
  CStaticStackArray<QuadTreeLevel> te_aqtlLevels; // the tiles' level first, the root last
  CStaticArray<CTerrainTile> te_atiTiles;  // row-major: column + row x te_ctTilesX
  CStaticArray<CArrayHolder> te_aahArrayHolders; // one pool per level of detail
  CStaticStackArray<CTerrainLayer> te_atlLayers; // drawn in order; layer 0 is the base
  CDynamicContainer<CTextureData> te_actdTopMaps; // tile top maps, owned
  CStaticStackArray<INDEX> te_aiRegenQueue; // tiles waiting for regeneration
  UWORD *te_puwHeightMap;                  // width x height, row-major; metres = value x stretch y
  UWORD *te_puwShadingMap;                 // the shadow map's size shifted right by the shading shift
  UBYTE *te_pubEdgeMap;                    // width x height; 255 solid, anything else a hole
  CTextureData te_tdGlobalTopMap;          // one texture of the whole terrain
  CTextureData te_tdShadowMap;             // 32-bit light map
  CTextureData *te_ptdDetailMap;           // from the stock; NULL when missing
  INDEX te_iHeightMapWidth;                // 256 until a map is allocated
  INDEX te_iHeightMapHeight;
  INDEX te_iGlobalTopMapWidth;
  INDEX te_iGlobalTopMapHeight;
  INDEX te_iTileTopMapWidth;               // of a level-1 tile top map
  INDEX te_iTileTopMapHeight;
  INDEX te_iShadowMapSizeShift;            // shadow-map size = (width - 1) shifted left by it (right when negative)
  INDEX te_iShadingMapSizeShift;           // shading-map size = shadow-map size shifted right by it
  INDEX te_ctQuadsPerTileRow;              // quads along a tile's side
  INDEX te_ctVerticesPerTileRow;           // quads + 1
  ULONG te_ulFlags;                        // TR_ bits
  FLOAT3D te_vTerrainSize;                 // metres along x, height range, metres along z
  INDEX te_iLastDisplayMode;               // display-mode counter of the last render; -1 none

  // stand-in until ray casting is built
  FLOAT te_fRayHitDistance;                // every ray hits this far from its start; 0 none

  CTerrain(void);                          // defaults, detail texture, shadow maps of the default size
  ~CTerrain(void);                         // Clear
  CTerrain &operator=(const CTerrain &trOther) { Copy(trOther); return *this; }
  void Copy(const CTerrain &trOther) {}    // terrains are not copied

  // sizes
  void CreateEmptyTerrain_t(INDEX iWidth, INDEX iHeight); // flat maps and the default layer
  void SetTerrainSize(FLOAT3D vSize);      // metres, and the stretch they give
  void SetTerrainStretch(FLOAT3D vStretch);
  void SetShadowMapsSize(INDEX iShadowMapShift, INDEX iShadingMapShift); // new empty maps, at least 32 texels
  void SetQuadsPerTileRow(INDEX ctQuads);  // 4 to width - 1, warned when changed
  void SetLodDistanceFactor(FLOAT fFactor); // at least 0.1
  void SetGlobalTopMapSize(INDEX iSize);   // powers of two only
  void SetTileTopMapSize(INDEX iSize);     // powers of two only
  void AllocateHeightMap(INDEX iWidth, INDEX iHeight); // flat, solid maps on a cleared terrain
  void ReAllocateHeightMap(INDEX iWidth, INDEX iHeight); // resized, the corner at 0,0 kept

  // queries
  INDEX GetShadowMapWidth(void) const;
  INDEX GetShadowMapHeight(void) const;
  INDEX GetShadingMapWidth(void) const;
  INDEX GetShadingMapHeight(void) const;
  void GetAllTerrainBBox(FLOATaabbox3D &box); // the quadtree root's; empty without tiles
  CTerrainLayer &GetLayer(INDEX iLayer) { return te_atlLayers[iLayer]; } // unchecked
  INDEX GetBrushType(void) override { return TR_BRUSHTYPE; }
  FLOATplane3D GetPlaneFromPoint(const FLOAT3D &vAbsPoint); // absolute plane of the triangle under the point
  void EntityPlacement(FLOAT3D &vPosition, FLOATmatrix3D &mRotation) const; // the owner's; none: the origin
  FLOAT3D AbsoluteToTerrain(const FLOAT3D &vAbsPoint) const; // into the terrain's own space
  inline GFXVertex4 VertexAt(INDEX iX, INDEX iZ) const; // of a height-map point, terrain space, edge value last

  // layer list
  CTerrainLayer &AddLayer_t(const CTFileName &fnmTexture, LayerType ltType = LT_NORMAL, BOOL bUpdateTerrain = TRUE);
  void AddDefaultLayer_t(void);            // the editor's default texture, full mask

  // rebuilding
  void ReBuildTerrain(BOOL bDelayTileRegen = FALSE); // tiles, pools, quadtree and top map from the maps
  void RefreshTerrain(void) { ReBuildTerrain(FALSE); }
  void GenerateTerrainTopMap(void);        // the global top map at its set size, baked
  void UpdateTopMap(INDEX iTile, Rect *prcDest = NULL); // bakes a tile's top map, -1 the global one; the rectangle is not used

  // tiles, their queue and the quadtree
  void BuildTerrainData(void);             // tiles, their neighbours, one pool per level
  void BuildQuadTree(void);                // levels and boxes from every tile's level-0 mesh
  void UpdateQuadTree(void);               // every node above the tiles from its children
  void ClearRegenList(void);               // queue emptied, tile flags kept
  void AddAllTilesToRegenQueue(void);      // in index order
  void AddTileToRegenQueue(INDEX iTile);   // again when already queued
  void ReGenerate(void);                   // levels for _vViewerAbs, each queued tile rebuilt once

  // clearing
  void Clear(void);                        // back to empty; shading infos let go, detail texture released
  void Clean(BOOL bCleanLayers = TRUE);    // maps, top maps, tiles and quadtree; layers when asked
  void ClearHeightMap(void);
  void ClearEdgeMap(void);
  void ClearShadowMap(void);               // the shadow texture and the shading map
  void ClearTopMaps(void);                 // tile top maps deleted, the global one emptied
  void ClearTiles(void);
  void ClearArrays(void);
  void ClearQuadTree(void);
  void ClearLayers(void);
  void DiscardShadingInfos(void);          // their entities look for light again

  // stream: "TERR" version 9 written, 5 to 9 read
  void Read_t(CTStream *istrFile);
  void Write_t(CTStream *ostrFile);
  void ReadVersion_t(CTStream *istrFile, INDEX iVersion); // from the size to the heights

  // shadow and shading maps, computed by TerrainShadows.cpp in the world editor only
  void UpdateShadowMap(FLOATaabbox3D *pboxUpdate = NULL, BOOL bAbsoluteSpace = FALSE); // now, or at a later render
  COLOR GetShadeColor(CShadingInfo *psi);  // the shading map at a model's texel, 0xRRGGBBFF

  // drawing in a view (TerrainRender.cpp)
  void Render(CAnyProjection3D &apr, CDrawPort *pdp);                          // its tiles
  void RenderWireFrame(CAnyProjection3D &apr, CDrawPort *pdp, COLOR &colEdges); // their edges

private:
  CTerrain(const CTerrain &trOther);        // not copied
  void ShadowMapSizes(INDEX &iShadowShift, INDEX &iShadingShift, INDEX &iWidth, INDEX &iHeight) const; // as SetShadowMapsSize keeps them
  void ReadShadowMaps_t(CTStream *istrFile, INDEX iVersion);
  void ReadLayers_t(CTStream *istrFile, INDEX iVersion);
};

ENGINE_API extern CTerrain *_ptrTerrain;  // the terrain being worked on

inline GFXVertex4 CTerrain::VertexAt(INDEX iX, INDEX iZ) const
{
  const INDEX iMap = iX + iZ * te_iHeightMapWidth;
  GFXVertex4 v;
  v.x = iX * te_vStretch(1);
  v.y = te_puwHeightMap[iMap] * te_vStretch(2);
  v.z = iZ * te_vStretch(3);
  v.shade = 0;
  SetVertexEdge(v, te_pubEdgeMap[iMap]);
  return v;
}

// A height-map side the terrain takes: 2^n + 1 from 5 to 4097.
ENGINE_API BOOL IsValidTerrainSize(INDEX iSize);

// Ray tests and shading coordinates of a placed terrain.
ENGINE_API FLOAT TestRayCastHit(CTerrain *ptrTerrain, const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition,
                                const FLOAT3D &vOrigin, const FLOAT3D &vTarget, const FLOAT fOldDistance,
                                const BOOL bHitInvisibleTris); // fOldDistance: nothing is hit
ENGINE_API FLOAT TestRayCastHit(CTerrain *ptrTerrain, const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition,
                                const FLOAT3D &vOrigin, const FLOAT3D &vTarget, const FLOAT fOldDistance,
                                const BOOL bHitInvisibleTris, FLOATplane3D &plHitPlane, FLOAT3D &vHitPoint);
// Whether the terrain lies below a point within a distance; TRUE whatever is asked.
ENGINE_API BOOL IsTerrainBelowPoint(CTerrain *ptrTerrain, const FLOAT3D &vPoint, FLOAT fMaxDistance, const FLOAT3D &vGravityDir);
ENGINE_API FLOAT2D CalculateShadingTexCoords(CTerrain *ptrTerrain, const FLOAT3D &vPoint); // shading-map u, v of an absolute point
