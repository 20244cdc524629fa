#pragma once
// Texture records the terrain makes for itself: top maps, its shadow map and layer thumbnails.

#include <Engine/Base/Types.h>

class CTextureData;

// A top map: flags 0x21, one frame, a whole mip chain, no pixels until a bake lends them.
ENGINE_API void CreateTopMap(CTextureData &td, INDEX iWidth, INDEX iHeight);
// The same record with the given flags and pixels of its own, zeroed.
ENGINE_API void CreateTexture(CTextureData &td, INDEX iWidth, INDEX iHeight, ULONG ulFlags);
