#pragma once
// One square tile of a terrain and its level-of-detail mesh. Level L keeps every 2^L-th
// height-map sample; the level follows the viewer's distance, and each border is stitched to
// the level of the neighbour across it so that no cracks open. A tile keeps its mesh in a slot
// of the array pool of its level (ArrayHolder.h) and reaches its terrain through _ptrTerrain.
//
// Mesh numbering: the grid of the tile's level first, row by row, x fastest, so grid step
// (i, j) is vertex i + j * (n + 1), n = quads >> level; the vertices that stitching adds on a
// border follow in creation order. Every triangle faces up, (b - a) x (c - a) along +y, and the
// quads split along a checkerboard that matches the height-map triangles of collision.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/StaticStackArray.h>

#include <string.h>

class CTextureData;
struct TileArrays;
struct TileLayer;

// Tile flags (tt_ulFlags).
#define TT_REGENERATE        (1UL << 0)  // queued for regeneration
#define TT_NO_TOPMAP_UPDATE  (1UL << 1)  // skip the top-map bake at the next regeneration
#define TT_QUADTREE_UPDATE   (1UL << 3)  // refit the quadtree box after the next regeneration
#define TT_FORCE_TOP_LOD     (1UL << 4)  // level 0 at the next CalculateLOD, whatever the distance
#define TT_TOPMAP_UPDATE     (1UL << 5)  // bake the top map even when the level stays
#define TT_BATCHED           (1UL << 6)  // coarsest level, plain borders, no morph: drawn in one batch

// Borders, in the order they are stitched and neighbours are kept.
enum TileBorder { TB_TOP = 0, TB_LEFT = 1, TB_BOTTOM = 2, TB_RIGHT = 3 };

class ENGINE_API CTerrainTile {
public:
  INDEX tt_ctVtxX, tt_ctVtxZ;              // vertices a side at full resolution
  INDEX tt_ctLodVtxX, tt_ctLodVtxZ;        // vertices a side at the requested level
  INDEX tt_iIndex;                         // in the terrain's tiles; -1
  INDEX tt_iLod;                           // level of the arrays held; -1 none
  INDEX tt_iRequestedLod;                  // level of the last CalculateLOD
  INDEX tt_iArrayIndex;                    // slot in the pool of tt_iLod; -1 none
  INDEX tt_aiNeighbours[4];                // tile across each TileBorder; -1 at the terrain's edge
  INDEX tt_aiFirstBorderVtx[4];            // vertex count when each border was started
  INDEX tt_actBorderVtx[4];                // vertices each border added for a finer neighbour
  FLOAT tt_fLodLerpFactor;                 // 0..1 morphed toward the next coarser level
  ULONG tt_ulFlags;                        // TT_ bits
  INDEX tt_iMapX, tt_iMapZ;                // column and row

  CTerrainTile(void);
  ~CTerrainTile(void) {}
  void Render(void) {}                     // drawn by the terrain's renderer
  void Clear(void) {}
  SLONG GetUsedMemory(void) { return 100; } // its record's size

  // level of detail
  INDEX CalculateLOD(void);                // level for _vViewerAbs; queues what must change
  void ReGenerate(void);                   // the mesh at tt_iRequestedLod

  // the pooled arrays
  INDEX ChangeTileArrays(INDEX iLod);      // a slot of that level, emptied; returns the level
  void ReleaseTileArrays(void);            // slot back to its pool
  void EmptyTileArrays(void);              // nothing used, memory kept
  TileArrays &GetArrays(void);             // the slot held
  CStaticStackArray<GFXVertex4> &GetVertices(void);
  CStaticStackArray<GFXTexCoord> &GetTexCoords(void);
  CStaticStackArray<GFXTexCoord> &GetShadowMapTC(void);
  CStaticStackArray<GFXTexCoord> &GetDetailTC(void);
  CStaticStackArray<INDEX> &GetIndices(void);
  CStaticStackArray<TileLayer> &GetTileLayers(void);
  CTextureData *GetTopMap(void);

  // mesh building
  INDEX AddVertex(INDEX iX, INDEX iZ);     // tile-local full-resolution step; returns its number
  void AddTriangle(INDEX iA, INDEX iB, INDEX iC); // at level 0 only over solid cells
  void ReGenerateTopBorder(void);
  void ReGenerateLeftBorder(void);
  void ReGenerateBottomBorder(void);
  void ReGenerateRightBorder(void);
  void ReGenerateTileLayer(INDEX iLayer);  // the atlas quads of a tile layer, level 0
  void UpdateQuadTreeNode(void);           // level-0 box refitted to the heights
  void LerpVertexPos(GFXVertex4 &v, INDEX iVtx, INDEX iVtxA, INDEX iVtxB); // iVtx morphed toward the middle of A and B

private:
  void ReGenerateBorder(TileBorder tb);    // the fans between a border and the row inside it
};

// A tile-local point of _ptrTerrain's tile: x and z its global grid position, y its raw height
// and the last word its edge value.
ENGINE_API GFXVertex4 GetVertex(INDEX iX, INDEX iZ, INDEX iTile);
ENGINE_API UBYTE GetVertexAlpha(INDEX iX, INDEX iZ, INDEX iTile, INDEX iLayer); // the layer's mask there

// The edge value kept in the last word of a terrain vertex.
inline UBYTE GetVertexEdge(const GFXVertex4 &v)
{
  ULONG ul;
  memcpy(&ul, &v.pad, sizeof(ul));
  return (UBYTE)ul;
}
inline void SetVertexEdge(GFXVertex4 &v, UBYTE ubEdge)
{
  const ULONG ul = ubEdge;
  memcpy(&v.pad, &ul, sizeof(ul));
}

// The viewer's position in the terrain's own space, for the levels of detail of the render.
ENGINE_API extern FLOAT3D _vViewerAbs;
