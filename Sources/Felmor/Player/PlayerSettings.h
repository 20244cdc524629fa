#pragma once
// What the player class offers the other classes besides its members: the game's view of a
// player character's appearance buffer, the shell settings the player class declares, and the
// projection of the player's view.

#include <Engine/Base/FileName.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Base/Types.h>
#include <Engine/Math/Projection.h>

// The 32-byte appearance buffer of a player character, as the game reads it.
class CPlayerSettings {
public:
  char ps_achModelFile[16];   // the appearance's name, NUL-padded; empty: the default appearance
  UBYTE ps_iWeaponAutoSelect; // how picked weapons are selected
  UBYTE ps_iCrossHairType;    // the crosshair
  UBYTE ps_aubReserved[2];
  ULONG ps_ulFlags;           // PSF_ flags
  UBYTE ps_aubPadding[8];

  CTFileName GetModelFilename(void) const;   // the appearance's ".amc" file, under ModelsMP or else Models
};
static_assert(sizeof(CPlayerSettings) == 32, "the appearance buffer of a player character");

// Shell settings of the player class (declared by its class hook).
DECL_DLL extern INDEX plr_bOnlyVrem;               // every player takes the default appearance
DECL_DLL extern INDEX ent_bReportBrokenChains;     // a triggering chain that credits no player is reported
DECL_DLL extern FLOAT gfx_fEnvParticlesDensity;    // density of the environment's growth, 0 to 1
DECL_DLL extern FLOAT gfx_fEnvParticlesRange;      // range factor of the growth, 0.1 to 2

// A prepared copy of the last projection the player's view was rendered through.
DECL_DLL extern CPerspectiveProjection3D prPlayerProjection;
