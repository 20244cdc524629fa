#pragma once
// What the player class offers the other classes besides its members: the game's view of a
// player character's appearance buffer, the records of the player's rings of bullet and gore
// sprays and its statistics blocks, the shell settings the player class declares, and the
// projection of the player's view.

#include <Engine/Base/FileName.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Base/Types.h>
#include <Engine/Math/AABBox.h>
#include <Engine/Math/Projection.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Templates/DynamicStackArray.h>

#include <cstddef>

class CPlayerAnimator;
class CPlayerWeapons;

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
  CTString GetAppearanceName(void) const;    // the name, up to its first NUL and never past byte 16
};
static_assert(sizeof(CPlayerSettings) == 32, "the appearance buffer of a player character");
static_assert(offsetof(CPlayerSettings, ps_iWeaponAutoSelect) == 16 && offsetof(CPlayerSettings, ps_iCrossHairType) == 17 &&
              offsetof(CPlayerSettings, ps_ulFlags) == 20, "the fields of the appearance buffer");

// Flags of the appearance buffer.
#define PSF_HIDEWEAPON        0x00000001UL   // no first-person weapon model
#define PSF_PREFER3RDPERSON   0x00000002UL   // the third-person view
#define PSF_NOQUOTES          0x00000004UL   // voice messages are not played
#define PSF_AUTOSAVE          0x00000008UL   // a quick save at each start marker of a single-player game
#define PSF_COMPSINGLECLICK   0x00000010UL   // the computer opens on every press of use-or-computer
#define PSF_SHARPTURNING      0x00000020UL   // a local player's view turns at once
#define PSF_NOBOBBING         0x00000040UL   // no view bobbing and banking

// Bits of the player's m_ulFlags, which is saved.
#define PLF_INITIALIZED          0x00000001   // started: acts, and renders its appearance
#define PLF_VIEWROTATIONCHANGED  0x00000002   // stood still last tick: the body lags the view
#define PLF_JUMPALLOWED          0x00000004   // on the ground or in water
#define PLF_SYNCWEAPON           0x00000008   // the animator re-attaches the weapon models
#define PLF_AUTOMOVEMENTS        0x00000010   // an appearing or beam sequence runs
#define PLF_DONTRENDER           0x00000020   // the view is not rendered
#define PLF_CHANGINGLEVEL        0x00000040   // a level change is under way
#define PLF_APPLIEDACTION        0x00000080   // an action arrived this tick
#define PLF_NOTCONNECTED         0x00000100   // no actions arrive
#define PLF_LEVELSTARTED         0x00000200   // the level's start time is stamped
#define PLF_ISZOOMING            0x00000400   // the sniper scope is raised
#define PLF_RESPAWNINPLACE       0x00000800   // the next rebirth is where the player died

#define SPRAY_EMPTY_TIME -100.0f   // the launch time of an empty record of a spray ring
#define MAX_BULLET_SPRAYS 32       // records in the player's ring of bullet sprays
#define MAX_GORE_SPRAYS 32         // records in the player's ring of gore sprays

// A bullet's hit on a surface: chips and sparks, drawn by the player for 1.25 s.
enum EffectParticlesType : INDEX;
struct BulletSprayLaunchData {
  INDEX bsld_iRndBase;        // random seed
  FLOAT3D bsld_vPos;          // where it hit
  FLOAT3D bsld_vG;            // the player's gravity direction at launch
  EffectParticlesType bsld_eptType;
  FLOAT bsld_tmLaunch;        // launch time; SPRAY_EMPTY_TIME empty
  FLOAT3D bsld_vStretch;      // direction
};
static_assert(sizeof(BulletSprayLaunchData) == 48 && offsetof(BulletSprayLaunchData, bsld_vPos) == 4 &&
              offsetof(BulletSprayLaunchData, bsld_vG) == 16 && offsetof(BulletSprayLaunchData, bsld_eptType) == 28 &&
              offsetof(BulletSprayLaunchData, bsld_tmLaunch) == 32 && offsetof(BulletSprayLaunchData, bsld_vStretch) == 36,
              "a record of the bullet-spray ring");
typedef BulletSprayLaunchData BulletSprayRing[MAX_BULLET_SPRAYS];   // the player's ring

// A creature's blood or debris sprayed by the player's weapons, drawn for 2 s.
struct GoreSprayLaunchData {
  FLOAT3D gsld_vPos;          // seen in first person
  FLOAT3D gsld_v3rdPos;       // seen in third person
  FLOAT3D gsld_vG;            // the player's gravity direction at launch
  FLOAT gsld_fGA;             // and its gravity acceleration
  INDEX gsld_sptType;         // a SprayParticlesType
  FLOATaabbox3D gsld_boxHitted;   // the box of the sprayed entity
  FLOAT3D gsld_vSpilDirection;
  FLOAT gsld_fDamagePower;
  FLOAT gsld_tmLaunch;        // launch time; SPRAY_EMPTY_TIME empty
  COLOR gsld_colParticles;
};
static_assert(sizeof(GoreSprayLaunchData) == 92 && offsetof(GoreSprayLaunchData, gsld_v3rdPos) == 12 &&
              offsetof(GoreSprayLaunchData, gsld_vG) == 24 && offsetof(GoreSprayLaunchData, gsld_fGA) == 36 &&
              offsetof(GoreSprayLaunchData, gsld_sptType) == 40 && offsetof(GoreSprayLaunchData, gsld_boxHitted) == 44 &&
              offsetof(GoreSprayLaunchData, gsld_vSpilDirection) == 68 &&
              offsetof(GoreSprayLaunchData, gsld_fDamagePower) == 80 && offsetof(GoreSprayLaunchData, gsld_tmLaunch) == 84 &&
              offsetof(GoreSprayLaunchData, gsld_colParticles) == 88,
              "a record of the gore-spray ring");
typedef GoreSprayLaunchData GoreSprayRing[MAX_GORE_SPRAYS];   // the player's ring

// What a player achieved, or what a level or the game offered (kills and secrets there).
struct PlayerStats {
  INDEX ps_iScore;
  INDEX ps_iKills;
  INDEX ps_iDeaths;
  INDEX ps_iSecrets;
  FLOAT ps_tmTime;            // seconds
};
static_assert(sizeof(PlayerStats) == 20 && offsetof(PlayerStats, ps_iKills) == 4 && offsetof(PlayerStats, ps_iDeaths) == 8 &&
              offsetof(PlayerStats, ps_iSecrets) == 12 && offsetof(PlayerStats, ps_tmTime) == 16,
              "a statistics block, saved as its 20 bytes");

// The computer's messages of a saved player: the count, then each message; returns how many are
// unread. A count outside 0 .. 65536, or more than the rest of the stream can hold, is the
// stream's error before anything is allocated; what was in the array is gone.
class CCompMessageID;
class CTStream;
DECL_DLL INDEX ReadComputerMessages_t(CTStream &strm, CDynamicStackArray<CCompMessageID> &acmiMessages);

// Shell settings of the player class (declared by its class hook).
DECL_DLL extern INDEX plr_bOnlyVrem;               // every player takes the default appearance
DECL_DLL extern INDEX ent_bReportBrokenChains;     // a triggering chain that credits no player is reported
DECL_DLL extern FLOAT gfx_fEnvParticlesDensity;    // density of the environment's growth, 0 to 1
DECL_DLL extern FLOAT gfx_fEnvParticlesRange;      // range factor of the growth, 0.1 to 2
DECL_DLL extern FLOAT ent_tmMentalIn;              // mental mode: seconds an enemy is fully seen in a cycle,
DECL_DLL extern FLOAT ent_tmMentalOut;             // unseen,
DECL_DLL extern FLOAT ent_tmMentalFade;            // and fading in or out
DECL_DLL extern INDEX hud_bShowAll;               // the HUD and the player's texts over its view
DECL_DLL extern INDEX hud_bShowInfo;              // the HUD's panels
DECL_DLL extern INDEX hud_bShowWeapon;            // the first-person weapon
DECL_DLL extern INDEX cht_bDumpPlayerShading;     // the player's shading printed each frame
DECL_DLL extern INDEX cht_bKillFinalBoss;         // the final boss dies, in a single-player game
DECL_DLL extern INDEX cht_bDebugFinalBoss;        // the final boss prints its state changes
DECL_DLL extern INDEX cht_bDumpFinalBossData;     // the final boss prints its data once
DECL_DLL extern INDEX cht_bDebugFinalBossAnimations;  // the final boss prints its animation changes
DECL_DLL extern FLOAT plr_fFOV;                   // the field of view of cooperative games, 1 to 160
DECL_DLL extern INDEX plr_bEnablePlayerFOVFix;    // the host's correction of the field of view applies
DECL_DLL extern FLOAT plr_fFrontClipDistance;     // the near clip of the player's view, 0.05 to 0.5

// A prepared copy of the last projection the player's view was rendered through.
DECL_DLL extern CPerspectiveProjection3D prPlayerProjection;
