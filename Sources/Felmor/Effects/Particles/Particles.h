#pragma once
// The game's particle module: what it offers every game class's RenderParticles. So far the
// ring record of the player's ejected shells, bubbles and smoke puffs.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>

// One launched shell, bubble or smoke puff: a record of the player's ring, drawn from the time
// since its launch until its lifetime is over, then written over when the ring comes round.
#define SHELL_EMPTY_TIME -100.0f   // the launch time of an empty record
struct ShellLaunchData {
  FLOAT sld_fScale = 0.0f;                 // a barrel-smoke puff's strength (kind 3 only)
  FLOAT3D sld_vPosition;                   // world position at launch (kind 5: relative to the weapon's view)
  FLOAT3D sld_vVelocity;                   // launch velocity, units per second
  FLOAT3D sld_vUpDir;                      // the way bubbles and smoke rise
  FLOAT sld_tmStart = SHELL_EMPTY_TIME;    // launch time in game time
  INDEX sld_iKind = 0;                     // a ShellLaunchKind
};
static_assert(sizeof(ShellLaunchData) == 48, "the record the player's ring holds");

enum ShellLaunchKind {
  SLK_BULLET_SHELL = 0,    // tommy gun, minigun and sniper shots
  SLK_SHOTGUN_SHELL = 1,   // the single-barrelled shotgun
  SLK_BUBBLE = 2,          // the player's breath, and every shot while diving
  SLK_BARREL_SMOKE = 3,    // the end of a tommy-gun or minigun burst
  SLK_MUZZLE_SMOKE = 4,    // shotgun shots
  SLK_WEAPON_SMOKE = 5,    // drawn attached to the weapon
};

#define MAX_FLYING_SHELLS 32   // records in the player's ring
