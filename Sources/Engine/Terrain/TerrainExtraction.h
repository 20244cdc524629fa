#pragma once
// The terrain's full-resolution surface, cut out of the height map for collision, the quadtree
// and the editing tools, and small point queries on it. Results are in the terrain's own space
// (metres from height-map vertex (0, 0), y up) and live in arrays of this file: they stay valid
// until the next extraction on any terrain.
//
// An extracted quad splits along the diagonal its top-left vertex's parity picks, the same
// checkerboard as the tile meshes, and every triangle (a, b, c) faces up: (b - a) x (c - a)
// along +y.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/StaticStackArray.h>
#include <Engine/Terrain/TerrainEditing.h>

class CTerrain;

// The vertices and triangles over a box, the box's y extent aside; a triangle with a hole
// vertex is left out. bFixSize takes the box's far sides as they stand, without it one more
// vertex is taken beyond them. Returns the vertex rectangle, (0, 0, 0, 0) when empty.
ENGINE_API Rect ExtractPolygonsInBox(CTerrain *ptrTerrain, const FLOATaabbox3D &boxExtract, GFXVertex4 **pavVertices,
                                     INDEX **paiIndices, INDEX &ctVertices, INDEX &ctIndices, BOOL bFixSize);
// Every vertex and triangle of a vertex rectangle, holes kept; the last vertex words untouched.
ENGINE_API void ExtractVerticesInRect(CTerrain *ptrTerrain, Rect &rc, GFXVertex4 **pavVertices, INDEX **paiIndices,
                                      INDEX &ctVertices, INDEX &ctIndices);
ENGINE_API void FindTilesInBox(CTerrain *ptrTerrain, FLOATaabbox3D &box); // into _aiHitTiles, touching counts
ENGINE_API void AddFlagsToExtractedTiles(ULONG ulFlags);  // ORed into _ptrTerrain's hit tiles, which are queued
ENGINE_API UBYTE GetValueFromMask(CTerrain *ptrTerrain, INDEX iLayer, FLOAT3D vAbsPoint); // 0 off the mask
ENGINE_API Point Calculate2dHitPoint(CTerrain *ptrTerrain, FLOAT3D &vAbsPoint); // nearest vertex, half-way down
// Distance from vStart to the nearest hit on the triangles of _ptrTerrain's quadtree node, or -1;
// a segment that ends above the surface hits where its line goes on.
ENGINE_API FLOAT GetExactHitLocation(INDEX iNode, FLOAT3D &vStart, FLOAT3D &vEnd, FLOAT3D &vHit);

// Where the line from vStart through vEnd meets the triangle (a, b, c), whose plane faces up
// along (b - a) x (c - a): FALSE when vStart lies below the plane, the line runs along it or
// passes beside the triangle. A segment that ends above the surface hits where it goes on.
ENGINE_API BOOL HitTriangleFromAbove(const FLOAT3D &vA, const FLOAT3D &vB, const FLOAT3D &vC, const FLOAT3D &vStart,
                                     const FLOAT3D &vEnd, FLOAT3D &vHit, FLOATplane3D &plTriangle);

// A terrain vertex's position.
inline FLOAT3D VertexPosition(const GFXVertex4 &v)
{
  return FLOAT3D(v.x, v.y, v.z);
}

ENGINE_API extern CStaticStackArray<GFXVertex4> _avExtVertices; // of the last extraction
ENGINE_API extern CStaticStackArray<INDEX> _aiExtIndices;       // three a triangle
ENGINE_API extern CStaticStackArray<INDEX> _aiHitTiles;         // of the last FindTilesInBox
