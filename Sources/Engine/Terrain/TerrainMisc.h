#pragma once
// Texture records the terrain makes for itself: top maps, its shadow map and layer thumbnails,
// and the buffer in which top maps are baked. CTerrain::UpdateTopMap, the bake itself, lives in
// TerrainMisc.cpp.
//
// A top map holds all visible layers of an area baked into one texture: the global one covers
// the whole terrain, a tile's covers that tile. Its texels are r, g, b, a in memory order, the
// alpha the edge map (0 where the terrain has a hole). Between bakes a top map holds no pixels:
// only the uploaded texture remains.

#include <Engine/Base/Types.h>

class CTextureData;

// A top map: flags 0x21, one frame, a whole mip chain, no pixels until a bake lends them.
ENGINE_API void CreateTopMap(CTextureData &td, INDEX iWidth, INDEX iHeight);
// The same record with the given flags and pixels of its own, zeroed.
ENGINE_API void CreateTexture(CTextureData &td, INDEX iWidth, INDEX iHeight, ULONG ulFlags);

// The bake's pixels: tile top maps always take the shared buffer, grown to their frame when
// smaller; the global top map takes it only when it is large enough, else a private buffer.
ENGINE_API void PrepareSharedTopMapMemory(CTextureData *ptdTopMap, INDEX iTile); // iTile -1: the global map
ENGINE_API void FreeSharedTopMapMemory(CTextureData *ptdTopMap, INDEX iTile);    // pixels let go; a private buffer freed

ENGINE_API extern ULONG *_pulSharedTopMap;  // shared by every tile top map of every terrain; never shrunk or freed
ENGINE_API extern SLONG _slSharedTopMapSize; // its bytes
ENGINE_API extern INDEX ctGlobalTopMaps;    // global top maps baked since start
ENGINE_API extern INDEX ctGeneratedTopMaps; // tile top maps baked since start
