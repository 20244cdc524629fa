#pragma once
// Drawing a terrain in a view (TerrainRender.cpp): the state one render keeps between its
// steps, the switches that tune and debug it, and the steps themselves. One terrain is drawn
// at a time; CTerrain::Render and CTerrain::RenderWireFrame are the entries.
//
// A render brings the terrain's tiles, top maps and quadtree up to date, walks the quadtree
// against the view frustum and draws each visible tile: level 0 with its layers, detail and
// shadow passes; coarser levels with a top map and the shadow pass; the coarsest tiles that
// carry the batch mark are gathered and drawn together in one call with the global top map.
// Vertices morph towards the next coarser level by each tile's lerp factor. When the view has
// fog or haze, each tile and the batch get one more pass that blends the fog or haze table's
// colour over what they drew.

#include <Engine/Base/CTString.h>
#include <Engine/Base/Types.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/Projection.h>
#include <Engine/Templates/StaticStackArray.h>

class CDrawPort;
class CTerrain;

// Tuning and debugging switches; no script declares them.
ENGINE_API extern INDEX ter_bLerpVertices;      // exactly 1: tiles and tile layers drawn morphed
ENGINE_API extern INDEX ter_bOptimizeRendering; // batch-marked tiles drawn in one batch
ENGINE_API extern INDEX ter_bShowInfo;          // the statistics text
ENGINE_API extern INDEX ter_bShowQuadTree;      // the boxes of the tiles' quadtree level
ENGINE_API extern INDEX ter_bShowWireframe;     // a white wireframe over the terrain
ENGINE_API extern INDEX ter_bNoRegeneration;    // queued tiles are not rebuilt at a render

// Shadow-map updates since start.
ENGINE_API extern INDEX _ctShadowMapUpdates;

namespace TerrainRender {

// The current render. Storage of the arrays grows by 256 and is kept between renders.
ENGINE_API extern CDrawPort *_pdp;                      // draw port of the render
ENGINE_API extern CAnyProjection3D _aprProjection;      // copy of the caller's prepared projection
ENGINE_API extern FLOAT3D _vViewer;                     // view direction, absolute
ENGINE_API extern FLOAT3D _vViewerObj;                  // the same in the terrain's space
ENGINE_API extern FLOATmatrix3D _mObjectToView;         // viewer rotation x entity rotation
ENGINE_API extern INDEX _ctTris;                        // triangles drawn with a top map, layer or batch
ENGINE_API extern INDEX _ctNodesVis;                    // visible quadtree leaves
ENGINE_API extern INDEX _ctDelayedNodes;                // tiles drawn in the batch
ENGINE_API extern COLOR _colTerrainEdges;               // colour of the wireframe being drawn
ENGINE_API extern CStaticStackArray<GFXVertex4> _avLerpedVerices;          // one tile's vertices, morphed
ENGINE_API extern CStaticStackArray<GFXVertex4> _avLerpedTileLayerVertices; // one tile layer's, morphed
ENGINE_API extern CStaticStackArray<GFXVertex4> _avDelayedVertices;        // the batch
ENGINE_API extern CStaticStackArray<GFXTexCoord> _auvDelayedTexCoords;
ENGINE_API extern CStaticStackArray<GFXTexCoord> _auvDelayedShadowMapTC;
ENGINE_API extern CStaticStackArray<INDEX> _aiDelayedIndices;
ENGINE_API extern CStaticStackArray<GFXColor> _acolVtxConstColors;          // opaque white, as long as needed

// The fog and haze passes, in the terrain's own space; their arrays are empty between passes.
ENGINE_API extern FLOAT3D _vFViewerObj;                 // dotted with a point: its view depth from the terrain's origin
ENGINE_API extern FLOAT3D _vHDirObj;                    // the fog's height direction
ENGINE_API extern FLOAT _fFogAddZ;                      // view depth of the entity's origin
ENGINE_API extern FLOAT _fFogAddH;                      // fog height of the entity's origin, from the table top
ENGINE_API extern FLOAT _fHazeAdd;                      // view depth of the entity's origin past the haze's near
ENGINE_API extern CStaticStackArray<GFXTexCoord> _atcHaze; // coordinates into the fog or haze table
ENGINE_API extern CStaticStackArray<GFXColor> _acolHaze;   // the fog or haze colour, adjusted

// The steps of a render.
ENGINE_API void PrepareScene(CAnyProjection3D &apr, CDrawPort *pdp, CTerrain *ptrTerrain); // globals, view matrix, state
ENGINE_API void RenderTerrain(void);                    // the quadtree from its root, then the batch
ENGINE_API void DrawQuadTreeNode(INDEX iNode);          // culled, then children or the tile drawn
ENGINE_API void PrepareSmothVertices(INDEX iTile);      // _avLerpedVerices of a tile, borders matched
ENGINE_API void PrepareSmothVerticesOnTileLayer(INDEX iTile, INDEX iLayer); // _avLerpedTileLayerVertices
ENGINE_API void RenderTerrainWire(COLOR &colEdges);     // the visible tiles' edges
ENGINE_API void DrawWireQuadTreeNode(INDEX iNode);
ENGINE_API void RenderFogLayer(INDEX iTile);           // over a tile, or the batch at -1; vertices set and locked
ENGINE_API void RenderHazeLayer(INDEX iTile);
ENGINE_API void DrawQuadTree(void);                     // the boxes of the tiles' quadtree level
ENGINE_API void gfxDrawWireBox(const FLOATaabbox3D &box, COLOR col); // its 12 edges
ENGINE_API CTString StatisticsText(CTerrain *ptrTerrain); // what ter_bShowInfo shows
ENGINE_API void ShowRayPath(CDrawPort *pdp);            // nothing to show

}  // namespace TerrainRender

// Services of the render for the terrain's other parts.
ENGINE_API void DrawSelectedVertices(GFXVertex4 *pavVertices, GFXColor *pacolColors, INDEX ctVertices); // 3-pixel points
ENGINE_API void ReGenerateTile(INDEX iTile);            // a tile of _ptrTerrain rebuilt
ENGINE_API SLONG GetUsedMemoryForTileBatching(void);    // bytes allocated for the batch
ENGINE_API void CreateOpenGLMatrix(const FLOAT *pfRotationAndPosition, FLOAT *pfMatrix); // 3 x 4 rows to 4 x 4 columns
