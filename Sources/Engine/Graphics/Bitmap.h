#pragma once
// Whole-bitmap conversions: 24-bit and 32-bit pixels, flips, the spread of the colours and
// colour adjustment. Pixels in memory are the bytes R, G, B (A), rows top to bottom.

#include <Engine/Base/Types.h>

// Flip types of FlipBitmap.
#define BMF_NONE       0   // copy
#define BMF_UPSIDEDOWN 1   // rows swap top to bottom
#define BMF_MIRROR     2   // pixels swap left to right within each row
#define BMF_BOTH       3   // both (a half turn)

ENGINE_API void AddAlphaChannel(UBYTE *pubSrc, ULONG *pulDst, INDEX ctPixels, UBYTE *pubAlpha = NULL); // alpha bytes, or 255; may be in place
ENGINE_API void RemoveAlphaChannel(ULONG *pulSrc, UBYTE *pubDst, INDEX ctPixels);   // drops alpha; may be in place
ENGINE_API void FlipBitmap(UBYTE *pubSrc, UBYTE *pubDst, INDEX pixWidth, INDEX pixHeight, INDEX iFlipType,
                           BOOL bAlphaChannel);                                        // 32-bit or 24-bit; may be in place
ENGINE_API FLOAT CalcBitmapDeviation(void *pulBitmap, INDEX ctPixels);                // largest deviation of R, G and B
ENGINE_API void AdjustBitmapColor(ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight,
                                  SLONG slHueShift, SLONG slSaturation);             // AdjustColor of every pixel
