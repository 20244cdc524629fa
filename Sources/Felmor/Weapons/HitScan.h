#pragma once
// The bullet weapons' fixed data and rules: the shotguns' pellet patterns, the ammunition
// decrement that the infinite-ammunition game leaves alone, and the two-entry figures that
// differ between cooperative play and deathmatch.

#include <Engine/Base/Types.h>

class CBullet;
class CCastRay;
struct ShellLaunchData;

// Pellet patterns, (x, y) pairs in units of the spread.
#define SINGLESHOTGUN_PELLETS 7
#define DOUBLESHOTGUN_PELLETS 14
extern FLOAT afSingleShotgunPellets[SINGLESHOTGUN_PELLETS * 2];
extern FLOAT afDoubleShotgunPellets[DOUBLESHOTGUN_PELLETS * 2];

// The session words the shots read.
BOOL SessionIsCooperative(void);     // word 3: cooperative play; zero in deathmatch
BOOL SessionHasInfiniteAmmo(void);   // word 21

// The first value in cooperative play, the second in deathmatch.
inline FLOAT CoopOrDeathmatch(FLOAT fCoop, FLOAT fDeathmatch)
{
  return SessionIsCooperative() ? fCoop : fDeathmatch;
}

// iAmmo falls by iDec unless the game has infinite ammunition.
void DecAmmo(INDEX &iAmmo, INDEX iDec);

// The crosshair texture and the crosshair number loaded into it (-1 at first, so the first frame
// loads).
class CTextureObject;
extern CTextureObject _toCrosshair;
extern INDEX _iLastCrosshairType;

// The crosshair's colour for a health fraction: white without one.
unsigned int CrosshairColor(FLOAT fHealth);
// The crosshair's half-width for a target at that distance, on a screen that wide.
FLOAT CrosshairSize(FLOAT fDistance, INDEX pixWidth, FLOAT fScale, FLOAT fRatio);
