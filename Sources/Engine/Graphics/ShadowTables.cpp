/*
 * Fills the shadow mixer's square-root and clamp tables, which hold zeros until InitShadowTables
 * runs.
 */
#include <Engine/Graphics/ShadowTables.h>

#include <cmath>

UBYTE aubSqrt[8192];
UWORD auw1oSqrt[8192];
static UBYTE _aubClipByte[512 + 256 + 768];
UBYTE *pubClipByte = _aubClipByte + 512;

void InitShadowTables(void)
{
  for (INDEX i = 0; i < 8192; i++) {
    aubSqrt[i] = (UBYTE)sqrt(8.0 * i);
    // Index 0 would divide by zero, so it takes the maximum.
    auw1oSqrt[i] = (i == 0) ? 65535 : (UWORD)fmin(65535.0, floor(255.0 * sqrt(8191.0 / i)));
  }
  for (INDEX i = -512; i < 1024; i++) {
    pubClipByte[i] = (UBYTE)(i < 0 ? 0 : (i > 255 ? 255 : i));
  }
}
