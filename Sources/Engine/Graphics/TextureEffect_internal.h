#pragma once
// The module state the effect steps, the renderers and the sources share: set by Animate and
// Render for the texture being worked on, with the one random seed of all effect textures and
// the byte access to the sources' parameter blocks and particle records.

#include <Engine/Base/Types.h>

#include <cmath>
#include <cstring>

class CTextureData;

// the texture being animated or rendered and its buffers
ENGINE_API extern CTextureData *_ptdEffect;
ENGINE_API extern INDEX _pixBufferWidth;                  // W
ENGINE_API extern INDEX _pixBufferHeight;                 // H
ENGINE_API extern ULONG _ulBufferMask;                    // W x H - 1: every source access wraps with it
ENGINE_API extern UBYTE *_pubDrawBuffer;                  // buffer B as heat bytes
ENGINE_API extern SWORD *_pswDrawBuffer;                  // buffer B as water heights
// render inputs
ENGINE_API extern CTextureData *_ptdBase;
ENGINE_API extern INDEX _pixTexWidth;
ENGINE_API extern INDEX _pixTexHeight;
ENGINE_API extern UBYTE *_pubHeat_RenderPlasmaFire;
// (i mod 3) - 1, filled on the first Animate
ENGINE_API extern SBYTE asbMod3Sub1Table[256];
// the one random seed of every effect texture
ENGINE_API extern ULONG ulRNDSeed;

// One random draw: the seed advances, bits 16 and up of the new seed.
inline ULONG RNDW(void)
{
  ulRNDSeed *= 262147;
  return ulRNDSeed >> 16;
}

// Fields of a parameter block or a particle record, at their byte offsets, little-endian.
template <class Type>
inline Type GetField(const UBYTE *pub, INDEX iOffset)
{
  Type t;
  memcpy(&t, pub + iOffset, sizeof(Type));
  return t;
}
template <class Type>
inline void SetField(UBYTE *pub, INDEX iOffset, Type t)
{
  memcpy(pub + iOffset, &t, sizeof(Type));
}
// A float from a file that is not finite counts as 0.
inline FLOAT GetFloat(const UBYTE *pub, INDEX iOffset)
{
  const FLOAT f = GetField<FLOAT>(pub, iOffset);
  return std::isfinite(f) ? f : 0.0f;
}
// A coordinate truncated towards zero; what no buffer could hold is kept to a range that still
// wraps by the mask (a conversion out of range would be undefined).
inline INDEX TruncCoordinate(FLOAT f)
{
  if (!std::isfinite(f)) {
    return 0;
  }
  return (INDEX)std::fmax(std::fmin(f, 1e9f), -1e9f);
}
