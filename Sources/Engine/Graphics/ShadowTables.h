#pragma once
// Tables of the shadow mixer's point-light loops, filled once when the graphics library is made.

#include <Engine/Base/Types.h>

ENGINE_API extern UBYTE aubSqrt[8192];    // trunc(sqrt(8 i)): 256 × distance / fall-off of a scaled squared distance
ENGINE_API extern UWORD auw1oSqrt[8192];  // min(65535, trunc(255 sqrt(8191 / i))): 255 × fall-off / distance
ENGINE_API extern UBYTE *pubClipByte;     // the index clamped to 0..255, for indices -512..1023

ENGINE_API void InitShadowTables(void);   // fills the three tables
