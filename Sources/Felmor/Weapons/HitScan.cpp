// The bullet weapons' fixed data and rules.

#include "HitScan.h"
#include <Felmor/World/Common/Common.h>

#include <Engine/Network/Network.h>
#include <Engine/Graphics/Texture.h>

#include <cstring>

FLOAT afSingleShotgunPellets[SINGLESHOTGUN_PELLETS * 2] = {
    -0.3f, 0.1f, 0.0f, 0.1f, 0.3f, 0.1f, -0.4f, -0.1f, -0.1f, -0.1f, 0.1f, -0.1f, 0.4f, -0.1f,
};
// Four rows from top to bottom, of 3, 4, 3 and 4 pellets.
FLOAT afDoubleShotgunPellets[DOUBLESHOTGUN_PELLETS * 2] = {
    -0.3f, 0.15f, 0.0f, 0.15f, 0.3f, 0.15f, -0.4f, 0.05f, -0.1f, 0.05f, 0.1f, 0.05f, 0.4f, 0.05f,
    -0.3f, -0.05f, 0.0f, -0.05f, 0.3f, -0.05f, -0.4f, -0.15f, -0.1f, -0.15f, 0.1f, -0.15f, 0.4f, -0.15f,
};

BOOL SessionIsCooperative(void)
{
  return GetSessionWord(3) != 0;
}

BOOL SessionHasInfiniteAmmo(void)
{
  return GetSessionWord(21) != 0;
}

void DecAmmo(INDEX &iAmmo, INDEX iDec)
{
  // Nothing stops the count at zero, so the caller must know that iDec rounds are there.
  if (!SessionHasInfiniteAmmo()) {
    iAmmo -= iDec;
  }
}

CTextureObject _toCrosshair;
INDEX _iLastCrosshairType = -1;

unsigned int CrosshairColor(FLOAT fHealth)
{
  if (fHealth <= 0.0f) {
    return 0xFFFFFF00;
  }
  if (fHealth < 0.25f) {
    return 0xFF000000;
  }
  if (fHealth < 0.6f) {
    return 0xFFFF0000;
  }
  return 0x00FF0000;
}

FLOAT CrosshairSize(FLOAT fDistance, INDEX pixWidth, FLOAT fScale, FLOAT fRatio)
{
  // The distance is held to 1 .. 100 and k runs from 0 to 1 across it, blending the size from full
  // to fRatio of full. On a 640-wide screen with scale 1 and ratio 0.5, distance 50.5 gives k =
  // 0.5 and a size of 12.
  const FLOAT k = fDistance < 1.0f ? 0.0f : ((fDistance < 100.0f ? fDistance : 100.0f) - 1.0f) / 99.0f;
  const FLOAT r = pixWidth / 640.0f;
  return fScale * 16.0f * (r + k * (fRatio * r - r));
}
