#pragma once
// The terrain services of the editing tools (TerrainEditing.cpp): rectangles of the height
// map, a layer mask or the edge map handed out as 16-bit buffers and taken back, the marking of
// the tiles an edit touches, and the brush the editor shows over the terrain at its next render.
// The layer list and the height-map images are members of CTerrain.
//
// Every edit changes the maps at once and queues the touched tiles with the tile flags that
// make the next render rebuild them, their top maps and, in the editor, the shadow map.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/DrawingState.h>

class CTerrain;
class CTextureData;

// A rectangle of height-map vertices: x from left up to right, z from top up to bottom, right
// and bottom exclusive.
struct Rect {
  INDEX rc_iLeft;
  INDEX rc_iRight;
  INDEX rc_iTop;
  INDEX rc_iBottom;
};

// One height-map vertex.
struct Point {
  INDEX pt_iX;
  INDEX pt_iZ;
};

// What an editing buffer holds, one UWORD a vertex. Tools may pass any value: a type not
// listed reads as zeros and writes nothing.
enum BufferType : INDEX {
  BT_HEIGHT_MAP = 1,        // the heights
  BT_LAYER_MASK = 2,        // a layer's mask, 0..255 times 257
  BT_EDGE_MAP = 3,          // 1 where the terrain is solid, 0 in a hole
};

// How the editing selection is drawn.
enum SelectionFill : INDEX {
  SF_POLYGON = 0,           // filled triangles
  SF_WIREFRAME = 1,         // their edges
  SF_POINTS = 2,            // the vertices
};

// Buffers of a rectangle, row-major. Cells outside the map read as the nearest border cell and
// are not written back. A rectangle without cells, or a layer that is not in the list, gives
// NULL; the caller frees a buffer with FreeMemory.
ENGINE_API UWORD *GetBufferForEditing(CTerrain *ptrTerrain, Rect &rcExtract, BufferType btType, INDEX iLayer = -1);
ENGINE_API void SetBufferForEditing(CTerrain *ptrTerrain, UWORD *puwBuffer, Rect &rcUpdate, BufferType btType,
                                    INDEX iLayer = -1); // maps written, tiles queued, shadow or top maps renewed

// Tiles whose level-0 box touches the rectangle get the flags, and are queued when asked.
ENGINE_API void AddFlagsToTilesInRect(CTerrain *ptrTerrain, Rect &rcRect, ULONG ulFlags, BOOL bQueue = TRUE);
// The global top map rebuilt now, or at the render that rebakes a touched middle-level tile.
ENGINE_API void UpdateTerrainGlobalTopMap(CTerrain *ptrTerrain, Rect &rcRect);

// The brush shown over a rectangle at the terrain's next render: the colour 0xRRGGBBAA with
// the alpha of the brush's first byte scaled by the strength.
ENGINE_API void ShowSelection(CTerrain *ptrTerrain, Rect &rcSelection, CTextureData *ptdBrush, COLOR colSelection,
                              FLOAT fStrength, SelectionFill sfFill = SF_POLYGON);
ENGINE_API void ShowSelectionInternal(CTerrain *ptrTerrain); // the stored selection, when it is this terrain's

