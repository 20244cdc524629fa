#pragma once
// The pools of tile geometry, one per level of detail. A tile takes a slot of the pool of its
// level and gives it back when it moves to another level; a returned slot keeps the memory of
// its arrays and is handed out again, last returned first, before the pool grows. So once the
// pools have grown to their working size, rebuilding tiles allocates nothing.
//
// A slot is known by its index only: growing a pool copies every slot into new storage, so
// neither slots nor their elements may be held by pointer across GetNewArrays.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Templates/StaticStackArray.h>

class CTerrain;
class CTextureData;

// One terrain layer's share of a level-0 tile.
struct TileLayer {
  CStaticStackArray<INDEX> tly_aiIndices;           // triangles where the layer shows
  CStaticStackArray<GFXColor> tly_acolColors;       // per tile vertex: white, the mask as alpha
  CStaticStackArray<GFXTexCoord> tly_auvTexCoords;  // per tile vertex (normal layers) or own vertex (tile layers)
  CStaticStackArray<GFXVertex4> tly_avVertices;     // own vertices of a tile layer, four a quad

  void Empty(void);                                 // nothing used, memory kept
};

// One slot: the geometry of one tile at the pool's level.
struct TileArrays {
  CStaticStackArray<GFXVertex4> ta_avVertices;      // terrain space; the last word holds the edge value
  CStaticStackArray<GFXTexCoord> ta_auvTexCoords;   // above level 0: top-map coordinates
  CStaticStackArray<GFXTexCoord> ta_auvShadowMapTC; // shadow-map coordinates
  CStaticStackArray<GFXTexCoord> ta_auvDetailTC;    // level 0: detail-texture coordinates
  CStaticStackArray<INDEX> ta_aiIndices;            // triangle list
  CStaticStackArray<TileLayer> ta_atlyLayers;       // level 0: one per terrain layer, in layer order
  CTextureData *ta_ptdTopMap;                       // intermediate levels: the slot's own top map; owned by the terrain

  TileArrays(void) : ta_ptdTopMap(NULL) {}
  void Empty(void);                                 // nothing used, memory and top map kept
};

class ENGINE_API CArrayHolder {
public:
  CTerrain *ah_ptrTerrain;                          // owner
  CStaticStackArray<TileArrays> ah_ataArrays;       // the slots; an index is a tile's handle
  CStaticStackArray<INDEX> ah_aiFreeArrays;         // returned slots, a stack
  INDEX ah_iLod;                                    // level of detail served

  CArrayHolder(void);                               // empty, steps 256
  ~CArrayHolder(void);                              // Clear
  CArrayHolder &operator=(const CArrayHolder &ahOther) { return *this; } // pools are never copied

  INDEX GetNewArrays(void);                         // a returned slot, else a new one with its top map
  void FreeArrays(INDEX iArrays);                   // emptied and returned; -1 does nothing
  void EmptyArrays(INDEX iArrays);                  // emptied, kept by its tile
  void Clear(void);                                 // every slot and the stack freed
  SLONG GetUsedMemory(void);                        // bytes held, by allocated counts

private:
  CArrayHolder(const CArrayHolder &ahOther);        // not copied
};
