// The bullet weapons' fixed data and rules.

#include "HitScan.h"

#include <Engine/Network/Network.h>

#include <cstring>

FLOAT afSingleShotgunPellets[SINGLESHOTGUN_PELLETS * 2] = {
    -0.3f, 0.1f, 0.0f, 0.1f, 0.3f, 0.1f, -0.4f, -0.1f, -0.1f, -0.1f, 0.1f, -0.1f, 0.4f, -0.1f,
};
FLOAT afDoubleShotgunPellets[DOUBLESHOTGUN_PELLETS * 2] = {
    -0.3f, 0.15f, 0.0f, 0.15f, 0.3f, 0.15f, -0.4f, 0.05f, -0.1f, 0.05f, 0.1f, 0.05f, 0.4f, 0.05f,
    -0.3f, -0.05f, 0.0f, -0.05f, 0.3f, -0.05f, -0.4f, -0.15f, -0.1f, -0.15f, 0.1f, -0.15f, 0.4f, -0.15f,
};

static INDEX SessionWord(INDEX iWord)
{
  INDEX i;
  memcpy(&i, (const UBYTE *)_pNetwork->GetSessionProperties() + iWord * 4, sizeof(i));
  return i;
}

BOOL SessionIsCooperative(void)
{
  return SessionWord(3) != 0;
}

BOOL SessionHasInfiniteAmmo(void)
{
  return SessionWord(21) != 0;
}

void DecAmmo(INDEX &iAmmo, INDEX iDec)
{
  if (!SessionHasInfiniteAmmo()) {
    iAmmo -= iDec;
  }
}
