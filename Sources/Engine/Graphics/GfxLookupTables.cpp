// The lookup tables of the model, particle and terrain code, built once by the graphics library.

#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/GfxDevice_internal.h>

#include <Engine/Math/Functions.h>
#include <Engine/Models/ModelData.h>

#include <algorithm>
#include <cmath>

// The sine table runs from -384 to 191 in 1/256ths of a turn, so that both the
// sine and the cosine pointer can be indexed a quarter turn either way.
static UBYTE aubClipByte[1536];
UBYTE *pubClipByte = &aubClipByte[512];
static FLOAT afSinTable[576];
FLOAT *pfSinTable = &afSinTable[256];
FLOAT *pfCosTable = &afSinTable[320];
UBYTE aubSqrt[8192];
UWORD auw1oSqrt[8192];
UBYTE aubGouraudConv[16384];

// Fills the tables; the graphics library's constructor calls it.
GFX_INTERNAL void MakeLookupTables(void)
{
  for (INDEX i = 0; i < 1536; i++) {
    aubClipByte[i] = (UBYTE)std::clamp(i - 512, 0, 255);
  }
  for (INDEX i = 0; i < 8192; i++) {
    aubSqrt[i] = (UBYTE)sqrt((DOUBLE)(8 * i));
  }
  auw1oSqrt[0] = 65535;
  for (INDEX i = 1; i < 8192; i++) {
    const FLOAT fQuotient = 8191.0f / i;
    auw1oSqrt[i] = (UWORD)std::min(sqrt((DOUBLE)fQuotient) * 255.0, 65535.0);
  }
  // model and particle code read these in single precision, and their files were made so
  for (INDEX i = 0; i < 576; i++) {
    const FLOAT fAngle = (FLOAT)(i - 384) * (1.0f / 256.0f) * 360.0f * 0.017453292f;
    afSinTable[i] = sinf(fAngle);
  }
  for (INDEX j = 0; j < 128; j++) {
    for (INDEX m = 0; m < 128; m++) {
      const FLOAT3D v(-pfSinTable[2 * j] * pfCosTable[2 * m], pfSinTable[2 * m], -pfCosTable[2 * j] * pfCosTable[2 * m]);
      aubGouraudConv[j * 128 + m] = (UBYTE)GouraudNormal(v);
    }
  }
}
