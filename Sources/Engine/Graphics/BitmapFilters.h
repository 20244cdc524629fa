#pragma once
// Filtering and dithering of 32-bit bitmaps, as textures and shadow maps ask for them before
// an upload. Both work on the pixWidth x pixHeight corner of a canvas whose width is the row
// stride (canvas sizes of 0: the corner's own), byte by byte, and both may work in place.

#include <Engine/Base/Types.h>

// 3 x 3 filter: codes 1..6 blur ever more, -1..-6 sharpen (clamped to -6..6); a corner
// narrower or lower than 4 is only copied.
ENGINE_API void FilterBitmap(INDEX iFilter, ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight,
                             INDEX pixCanvasWidth = 0, INDEX pixCanvasHeight = 0);
// Dithering for 16-bit uploads: methods 1, 2, 4, 5, 6, 8 and 9 add an ordered 4 x 4 pattern,
// 3, 7 and 10 diffuse the low 2, 3 or 4 bits of each byte; other methods only copy.
ENGINE_API void DitherBitmap(INDEX iDitherType, ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight,
                             INDEX pixCanvasWidth = 0, INDEX pixCanvasHeight = 0);
// Every level of a mip chain dithered into the same place of the destination chain.
ENGINE_API void DitherMipmaps(INDEX iDitherType, ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight);
