#pragma once
// The world renderer's console reports. The renderer keeps no caches of its own yet, so
// there is nothing to report or clear.

#include <Engine/Base/Types.h>

ENGINE_API void RendererInfo(void);   // prints the renderer's caches
ENGINE_API void ClearRenderer(void);  // frees the renderer's caches
