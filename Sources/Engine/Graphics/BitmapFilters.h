#pragma once
// Filtering and dithering of a texel level's corner, as shadow maps and textures ask for them
// before an upload. Until the texture subsystem brings its filters these only move the corner
// from source to destination: the shadow maps call them in place, where that changes nothing.

#include <Engine/Base/Types.h>

// Filter (or dither for a 16-bit upload with a method) the pixWidth × pixHeight corner of a
// pixCanvasWidth × pixCanvasHeight level; source and destination may be the same level.
ENGINE_API void FilterBitmap(INDEX iFilter, ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight,
                             INDEX pixCanvasWidth, INDEX pixCanvasHeight);
ENGINE_API void DitherBitmap(INDEX iDitherType, ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight,
                             INDEX pixCanvasWidth, INDEX pixCanvasHeight);
