#pragma once
// The fog and haze textures, as far as the graphics device reaches into them: their texture
// names, which the device deletes when its driver ends, and their sizes, 0 meaning that the
// texture is built and uploaded anew. The tables and their use join with fog and haze.

#include <Engine/Base/Types.h>

ENGINE_API extern ULONG _fog_ulTexture;    // texture name of the fog table, 0 for none
ENGINE_API extern ULONG _haze_ulTexture;   // texture name of the haze table, 0 for none
ENGINE_API extern INDEX _fog_pixSizeH;     // fog table size along the height
ENGINE_API extern INDEX _fog_pixSizeL;     // fog table size along the distance
ENGINE_API extern INDEX _haze_pixSize;     // haze table size

// A view's fog and haze end with it. Nothing starts them yet, so there is nothing to end.
ENGINE_API void StopFog(void);
ENGINE_API void StopHaze(void);
