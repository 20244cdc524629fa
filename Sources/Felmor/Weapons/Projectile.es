501
%{
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/World/World.h>
#include <Felmor/Weapons/PlayerWeapons.h>
#include <Felmor/World/Common/Properties.h>

#include <cmath>
#include <cstring>
%}

uses "Engine/Physics/MovableModelEntity";
uses "Felmor/World/Common/Common";
uses "Felmor/World/Global";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Effects/BloodSpray";
uses "Felmor/Effects/Particles/Particles";

// The kind of a projectile; the table keeps 64 right after 60, as worlds and editors list it.
enum ProjectileType {
  0 PT_ROCKET "Rocket",
  1 PT_GRENADE "Grenade",
  2 PT_FLAME "Flame",
  3 PT_LASER "Laser",
  4 PT_WALKERROCKET "WalkerRocket",
  10 PT_CATMAN "Catman",
  11 PT_FIRECRACKER "Firecracker",
  12 PT_ROCKETMAN "Rocketman",
  13 PT_BOMBERMAN "Bomberman",
  14 PT_BONEMAN "Boneman",
  15 PT_WOMAN "Woman",
  16 PT_DRAGONMAN "Dragonman",
  17 PT_DRAGONMAN_STRONG "Dragonman Strong",
  18 PT_STONEMAN "Stoneman",
  19 PT_STONEMAN_BIG "Stoneman Big",
  20 PT_STONEMAN_LARGE "Stoneman Large",
  21 PT_LAVAMAN_BIG_BOMB "Lavaman Big Bomb",
  22 PT_LAVAMAN_BOMB "Lavaman Bomb",
  23 PT_LAVAMAN_STONE "Lavaman Stone",
  27 PT_ICEMAN "Iceman",
  28 PT_ICEMAN_BIG "Iceman Big",
  29 PT_ICEMAN_LARGE "Iceman Large",
  41 PT_HUANMAN "Huanman",
  42 PT_FISHMAN "Fishman",
  43 PT_MANTAMAN "Mantaman",
  44 PT_CYBORG_LASER "Cyborg Laser",
  45 PT_CYBORG_BOMB "Cyborg Bomb",
  50 PT_LAVA_COMET "Lava Comet",
  51 PT_BEAST_PROJECTILE "Beast Projectile",
  52 PT_BEAST_BIG_PROJECTILE "Beast Big Projectile",
  53 PT_BEAST_DEBRIS "Beast Debris",
  54 PT_BEAST_BIG_DEBRIS "Beast Big Debris",
  55 PT_DEVIL_LASER "Devil Laser",
  56 PT_DEVIL_ROCKET "Devil Rocket",
  57 PT_DEVIL_GUIDED_PROJECTILE "Devil Guided Projectile",
  60 PT_GRUNT_SOLDIER_LASER "Grunt Soldier Laser",
  64 PT_GRUNT_COMMANDER_LASER "Grunt Commander Laser",
  61 PT_GUFFY_PROJECTILE "Guffy Projectile",
  62 PT_DEMON_FIREBALL "Demon Fireball",
  63 PT_DEMON_FIREBALL_DEBRIS "Demon Fireball Debris",
  70 PT_SHOOTER_WOODEN_DART "Shooter Wooden Dart",
  71 PT_SHOOTER_FIREBALL "Shooter Fireball",
  72 PT_SHOOTER_FLAME "Shooter Flame",
  73 PT_EXOTECHLARVA_PLASMA "ExotechLarva Plasma",
  74 PT_EXOTECHLARVA_TAIL_PROJECTILE "ExotechLarva Tail Projectile",
  75 PT_AIR_ELEMENTAL_WIND_BLAST "Air Elemental Wind Blast",
  76 PT_AFTERBURNER_DEBRIS "Afterburner debris",
  77 PT_METEOR "Meteor",
};


// How a projectile flies: on its launch drive, or steered toward its homing target.
enum ProjectileMovingType {
  0 PMT_FLYING "",
  1 PMT_SLIDING "",
  2 PMT_GUIDED "",
  3 PMT_GUIDED_FAST "",
  4 PMT_FLYING_REBOUNDING "",
  5 PMT_GUIDED_SLIDING "",
};

// The launcher, the kind, the speed (thrown kinds) and the size factor: a projectile's start.
event ELaunchProjectile {   // 0x1F50000
  CEntityPointer penLauncher,
  enum ProjectileType prtType,
  FLOAT fSpeed,
  FLOAT fStretch,
};

%{
#define PROJECTILE_ENTITY_FLAG 0x40UL   // set on the kinds that others must not take for debris
#define PROJECTILE_KIND_PROPERTY 0x1F502  // m_prtType of another projectile
#define PROJECTILE_STEP 0.1f            // seconds between two steering steps
#define CONTENT_BREATHABLE 1UL          // a content type whose air lungs can breathe
#define SESSION_COOPERATIVE 3           // INDEX, zero in deathmatch
#define SESSION_DIFFICULTY 7            // INDEX, 0 or less the easiest

// a when the game is cooperative, b in deathmatch
static FLOAT ByCooperative(FLOAT a, FLOAT b)
{
  return GetSessionWord(SESSION_COOPERATIVE) == 0 ? b : a;
}

// a above the easiest difficulties, b on them
static FLOAT ByDifficulty(FLOAT a, FLOAT b)
{
  return GetSessionWord(SESSION_DIFFICULTY) <= 0 ? b : a;
}

// The elemental rocks by size.
static const FLOAT _afRockStretch[3] = {0.4f, 0.75f, 2.25f};
static const FLOAT _afRockSpeed[3] = {30.0f, 50.0f, 80.0f};
static const FLOAT _afRockDamage[3] = {7.0f, 12.5f, 20.0f};
static const FLOAT _afRockHealth[3] = {10.0f, 20.0f, 40.0f};

// What a kind loads before it is launched: models, textures, sounds ('m', 't', 's'), effect types
// through the basic effect's class ('e'), the blood spray ('b') and the flame ('f'), up to a 0.
struct ProjectilePrecache {
  char chKind;
  INDEX iValue;
};

static const ProjectilePrecache _appRocket[] = {{'m', 5}, {'t', 6}, {'s', 8}, {'e', 1}, {'e', 5}, {'e', 6}, {'e', 2}, {0, 0}};
static const ProjectilePrecache _appGrenade[] = {{'m', 10}, {'t', 11}, {'s', 12}, {'e', 3}, {'e', 5}, {'e', 6}, {'e', 4}, {0, 0}};
static const ProjectilePrecache _appFlame[] = {{'m', 15}, {'f', -1}, {0, 0}};
static const ProjectilePrecache _appLaser[] = {{'m', 50}, {'t', 51}, {'e', 7}, {0, 0}};
static const ProjectilePrecache _appCatman[] = {{'m', 20}, {'t', 21}, {0, 0}};
static const ProjectilePrecache _appFirecracker[] = {{'m', 30}, {'t', 31}, {0, 0}};
static const ProjectilePrecache _appRocketman[] = {{'m', 32}, {'m', 34}, {'t', 33}, {'t', 35}, {0, 0}};
static const ProjectilePrecache _appBomberman[] = {{'m', 36}, {'t', 37}, {'e', 18}, {'e', 5}, {'e', 4}, {0, 0}};
static const ProjectilePrecache _appBoneman[] = {{'m', 60}, {'t', 61}, {0, 0}};
static const ProjectilePrecache _appWoman[] = {{'m', 65}, {'t', 66}, {0, 0}};
static const ProjectilePrecache _appDragonman[] = {{'m', 70}, {'t', 71}, {'t', 72}, {0, 0}};
static const ProjectilePrecache _appStone[] = {{'m', 80}, {'t', 90}, {0, 0}};
static const ProjectilePrecache _appLava[] = {{'m', 85}, {'m', 86}, {'m', 83}, {'m', 84}, {'t', 95}, {'t', 96},
                                              {'t', 93}, {'t', 94}, {'e', 6}, {'b', -1}, {0, 0}};
static const ProjectilePrecache _appIce[] = {{'m', 81}, {'m', 82}, {'t', 91}, {0, 0}};
static const ProjectilePrecache _appHuanman[] = {{'m', 105}, {'m', 107}, {'t', 106}, {'t', 108}, {0, 0}};
static const ProjectilePrecache _appFishman[] = {{'m', 110}, {'t', 111}, {0, 0}};
static const ProjectilePrecache _appMantaman[] = {{'m', 120}, {'t', 121}, {0, 0}};
static const ProjectilePrecache _appCyborg[] = {{'m', 130}, {'m', 133}, {'t', 132}, {'t', 134}, {'e', 18}, {'e', 5}, {'e', 4}, {0, 0}};
static const ProjectilePrecache _appLavaComet[] = {{'m', 85}, {'m', 86}, {'m', 83}, {'m', 84}, {'t', 95}, {'t', 96},
                                                   {'t', 93}, {'t', 94}, {'e', 6}, {'b', -1}, {'m', 40}, {'t', 41},
                                                   {'m', 42}, {'t', 43}, {'e', 6}, {'b', -1}, {0, 0}};
static const ProjectilePrecache _appBeast[] = {{'s', 9}, {'m', 140}, {'t', 141}, {'e', 13}, {0, 0}};
static const ProjectilePrecache _appBeastBig[] = {{'s', 9}, {'m', 140}, {'t', 142}, {'e', 40}, {0, 0}};
static const ProjectilePrecache _appGruntSoldier[] = {{'m', 135}, {'t', 136}, {'e', 7}, {0, 0}};
static const ProjectilePrecache _appGuffy[] = {{'s', 8}, {'m', 170}, {'t', 171}, {'e', 1}, {0, 0}};
static const ProjectilePrecache _appDemon[] = {{'s', 152}, {'m', 150}, {'t', 151}, {'e', 40}, {0, 0}};
static const ProjectilePrecache _appGruntCommander[] = {{'m', 135}, {'t', 137}, {'e', 7}, {0, 0}};
static const ProjectilePrecache _appDart[] = {{'m', 160}, {'t', 161}, {0, 0}};
static const ProjectilePrecache _appPlasma[] = {{'s', 152}, {'m', 172}, {'t', 173}, {'e', 40}, {0, 0}};
static const ProjectilePrecache _appTail[] = {{'s', 178}, {'m', 176}, {'t', 177}, {'e', 13}, {0, 0}};
static const ProjectilePrecache _appWindBlast[] = {{'m', 180}, {'t', 181}, {0, 0}};
static const ProjectilePrecache _appAfterburner[] = {{'m', 220}, {'t', 221}, {0, 0}};
static const ProjectilePrecache _appMeteor[] = {{'s', 8}, {'s', 185}, {'m', 83}, {'t', 93}, {'b', -1}, {'e', 13}, {0, 0}};

static const ProjectilePrecache *ProjectilePrecacheOfKind(INDEX iKind)
{
  switch (iKind) {
  case PT_ROCKET: case PT_WALKERROCKET: case PT_DEVIL_ROCKET: return _appRocket;
  case PT_GRENADE: return _appGrenade;
  case PT_FLAME: case PT_SHOOTER_FLAME: return _appFlame;
  case PT_LASER: return _appLaser;
  case PT_CATMAN: return _appCatman;
  case PT_FIRECRACKER: return _appFirecracker;
  case PT_ROCKETMAN: return _appRocketman;
  case PT_BOMBERMAN: return _appBomberman;
  case PT_BONEMAN: return _appBoneman;
  case PT_WOMAN: return _appWoman;
  case PT_DRAGONMAN: case PT_DRAGONMAN_STRONG: return _appDragonman;
  case PT_STONEMAN: case PT_STONEMAN_BIG: case PT_STONEMAN_LARGE: return _appStone;
  case PT_LAVAMAN_BIG_BOMB: case PT_LAVAMAN_BOMB: case PT_LAVAMAN_STONE: return _appLava;
  case PT_ICEMAN: case PT_ICEMAN_BIG: case PT_ICEMAN_LARGE: return _appIce;
  case PT_HUANMAN: return _appHuanman;
  case PT_FISHMAN: return _appFishman;
  case PT_MANTAMAN: return _appMantaman;
  case PT_CYBORG_LASER: case PT_CYBORG_BOMB: case PT_DEVIL_LASER: return _appCyborg;
  case PT_LAVA_COMET: return _appLavaComet;
  case PT_BEAST_PROJECTILE: case PT_BEAST_DEBRIS: return _appBeast;
  case PT_BEAST_BIG_PROJECTILE: case PT_BEAST_BIG_DEBRIS: case PT_DEVIL_GUIDED_PROJECTILE:
  case PT_SHOOTER_FIREBALL: return _appBeastBig;
  case PT_GRUNT_SOLDIER_LASER: return _appGruntSoldier;
  case PT_GUFFY_PROJECTILE: return _appGuffy;
  case PT_DEMON_FIREBALL: case PT_DEMON_FIREBALL_DEBRIS: return _appDemon;
  case PT_GRUNT_COMMANDER_LASER: return _appGruntCommander;
  case PT_SHOOTER_WOODEN_DART: return _appDart;
  case PT_EXOTECHLARVA_PLASMA: return _appPlasma;
  case PT_EXOTECHLARVA_TAIL_PROJECTILE: return _appTail;
  case PT_AIR_ELEMENTAL_WIND_BLAST: return _appWindBlast;
  case PT_AFTERBURNER_DEBRIS: return _appAfterburner;
  case PT_METEOR: return _appMeteor;
  default: return NULL;
  }
}

// The effect types of each kind's explosion, in the order it spawns them, up to a 0: the
// explosions take their types from here and the precaching loads the same ones.
struct ExplosionEffects {
  INDEX iKind;
  INDEX aiTypes[7];
};
static const ExplosionEffects _aeeExplosionEffects[] = {
  {PT_ROCKET, {BET_ROCKET, BET_EXPLOSION_DEBRIS, BET_EXPLOSION_SMOKE, BET_EXPLOSIONSTAIN, BET_SHOCKWAVE, BET_ROCKET_PLANE, 0}},
  {PT_WALKERROCKET, {BET_ROCKET, BET_EXPLOSION_DEBRIS, BET_EXPLOSION_SMOKE, BET_EXPLOSIONSTAIN, BET_SHOCKWAVE, BET_ROCKET_PLANE, 0}},
  {PT_GUFFY_PROJECTILE, {BET_ROCKET, BET_EXPLOSION_DEBRIS, BET_EXPLOSION_SMOKE, BET_EXPLOSIONSTAIN, BET_SHOCKWAVE, BET_ROCKET_PLANE, 0}},
  {PT_EXOTECHLARVA_TAIL_PROJECTILE, {BET_ROCKET, BET_EXPLOSION_DEBRIS, BET_EXPLOSION_SMOKE, BET_EXPLOSIONSTAIN, BET_SHOCKWAVE, BET_ROCKET_PLANE, 0}},
  {PT_METEOR, {BET_CANNON, BET_EXPLOSION_DEBRIS, BET_EXPLOSION_SMOKE, BET_EXPLOSIONSTAIN, BET_SHOCKWAVE, BET_ROCKET_PLANE, 0}},
  {PT_GRENADE, {BET_GRENADE, BET_EXPLOSIONSTAIN, BET_SHOCKWAVE, BET_GRENADE_PLANE, 0}},
  {PT_DEVIL_ROCKET, {BET_GRENADE, BET_EXPLOSIONSTAIN, BET_SHOCKWAVE, BET_GRENADE_PLANE, 0}},
  {PT_LASER, {BET_LASERWAVE, 0}},
  {PT_BOMBERMAN, {BET_BOMB, BET_EXPLOSIONSTAIN, BET_GRENADE_PLANE, 0}},
  {PT_CYBORG_BOMB, {BET_BOMB, BET_EXPLOSIONSTAIN, BET_GRENADE_PLANE, 0}},
  {PT_LAVAMAN_BIG_BOMB, {BET_SHOCKWAVE, BET_LIGHT_CANNON, 0}},
  {PT_LAVAMAN_BOMB, {BET_SHOCKWAVE, BET_LIGHT_CANNON, 0}},
  {PT_LAVA_COMET, {BET_SHOCKWAVE, BET_LIGHT_CANNON, 0}},
  {PT_BEAST_PROJECTILE, {BET_LIGHT_CANNON, 0}},
  {PT_BEAST_BIG_PROJECTILE, {BET_LIGHT_CANNON, 0}},
  {PT_BEAST_DEBRIS, {BET_LIGHT_CANNON, 0}},
  {PT_BEAST_BIG_DEBRIS, {BET_LIGHT_CANNON, 0}},
  {PT_DEVIL_GUIDED_PROJECTILE, {BET_LIGHT_CANNON, 0}},
  {PT_DEMON_FIREBALL, {BET_LIGHT_CANNON, 0}},
  {PT_EXOTECHLARVA_PLASMA, {BET_LIGHT_CANNON, 0}},
};

// The effect types a kind's explosion spawns; an empty list for a kind that spawns none.
static const INDEX *ExplosionEffectTypes(INDEX iKind)
{
  static const INDEX aiNone[1] = {0};
  for (const ExplosionEffects &ee : _aeeExplosionEffects) {
    if (ee.iKind == iKind) {
      return ee.aiTypes;
    }
  }
  return aiNone;
}

// The light of the kinds that carry one (0xRRGGBBAA, the light ignores the alpha byte); a
// rocket's goes dark while it lingers.
struct ProjectileLight {
  INDEX iKind;
  COLOR colLight;
  FLOAT fFallOff;
  FLOAT fHotSpot;
  CLensFlareType *plftFlare;
  BOOL bDarkWhenDead;
};
static const ProjectileLight _aplLights[] = {
  {PT_ROCKET, 0xA0A080FF, 5.0f, 0.0f, &_lftYellowStarRedRingFar, TRUE},
  {PT_WALKERROCKET, 0xA0A080FF, 5.0f, 0.0f, &_lftYellowStarRedRingFar, TRUE},
  {PT_DEVIL_ROCKET, 0xA0A080FF, 5.0f, 0.0f, &_lftYellowStarRedRingFar, TRUE},
  {PT_GRENADE, 0x2F1F0F00, 2.0f, 0.2f, &_lftYellowStarRedRingFar, FALSE},
  {PT_GUFFY_PROJECTILE, 0x2F1F0F00, 2.0f, 0.2f, &_lftYellowStarRedRingFar, FALSE},
  {PT_FLAME, 0x7F3F0000, 1.0f, 0.0f, NULL, FALSE},
  {PT_SHOOTER_FLAME, 0x7F3F0000, 1.0f, 0.0f, NULL, FALSE},
  {PT_LASER, 0x003F0000, 1.5f, 0.0f, NULL, FALSE},
  {PT_CATMAN, 0x0000FF00, 3.5f, 0.0f, &_lftCatmanFireGlow, FALSE},
  {PT_ROCKETMAN, 0xFFFF0000, 1.5f, 0.0f, NULL, FALSE},
  {PT_WOMAN, 0xFFFFFF00, 3.5f, 0.0f, &_lftCatmanFireGlow, FALSE},
  {PT_DRAGONMAN, 0xFFFF0000, 3.5f, 0.0f, &_lftProjectileYellowBubbleGlow, FALSE},
  {PT_DRAGONMAN_STRONG, 0xFF000000, 3.5f, 0.0f, &_lftProjectileStarGlow, FALSE},
  {PT_HUANMAN, 0x7F7FFF00, 2.0f, 0.0f, NULL, FALSE},
  {PT_FISHMAN, 0x7F7FFF00, 2.0f, 0.0f, NULL, FALSE},
  {PT_MANTAMAN, 0x7F7FFF00, 2.0f, 0.0f, NULL, FALSE},
  {PT_CYBORG_LASER, 0x00007F00, 1.5f, 0.0f, NULL, FALSE},
  {PT_DEVIL_LASER, 0x00007F00, 5.0f, 0.0f, &_lftYellowStarRedRingFar, FALSE},
  {PT_GRUNT_SOLDIER_LASER, 0x3F000000, 1.5f, 0.0f, NULL, FALSE},
  {PT_GRUNT_COMMANDER_LASER, 0x3F000000, 1.5f, 0.0f, NULL, FALSE},
  {PT_SHOOTER_FIREBALL, 0x7F3F0000, 5.0f, 0.0f, &_lftYellowStarRedRingFar, FALSE},
  {PT_EXOTECHLARVA_PLASMA, 0x00007F00, 5.0f, 0.0f, &_lftCatmanFireGlow, FALSE},
};
static const ProjectileLight *ProjectileLightOfKind(INDEX iKind)
{
  for (const ProjectileLight &pl : _aplLights) {
    if (pl.iKind == iKind) {
      return &pl;
    }
  }
  return NULL;
}

void CProjectile_OnPrecache(CDLLEntityClass *pdec, INDEX iUser)
{
  // the reflection and specular textures every kind may use
  for (INDEX i = 200; i <= 205; i++) {
    pdec->PrecacheTexture((501L << 8) + i);
  }
  for (INDEX i = 210; i <= 212; i++) {
    pdec->PrecacheTexture((501L << 8) + i);
  }
  const ProjectilePrecache *ppp = ProjectilePrecacheOfKind(iUser);
  for (; ppp != NULL && ppp->chKind != 0; ppp++) {
    const SLONG slComponent = (501L << 8) + ppp->iValue;
    switch (ppp->chKind) {
    case 'm': pdec->PrecacheModel(slComponent); break;
    case 't': pdec->PrecacheTexture(slComponent); break;
    case 's': pdec->PrecacheSound(slComponent); break;
    case 'e': pdec->PrecacheClass((501L << 8) + 1, ppp->iValue); break;
    case 'b': pdec->PrecacheClass((501L << 8) + 4, -1); break;
    default: pdec->PrecacheClass((501L << 8) + 16, -1); break;
    }
  }
  for (const INDEX *piType = ExplosionEffectTypes(iUser); *piType != 0; piType++) {
    pdec->PrecacheClass((501L << 8) + 1, *piType);
  }
}
%}

// Every projectile of the game: the player's rockets, grenades, flames and laser bolts, and every
// missile creatures, bosses and traps throw. Its kind sets it up; it flies in one of six ways
// until it hits, runs out of time or is shot down, explodes, lingers if its kind asks and goes.
class CProjectile : CMovableModelEntity {
name "Projectile";
thumbnail "";
features "CanBePredictable", "ImplementsOnPrecache";

properties:
  1 CEntityPointer m_penLauncher,                              // 0x1F501: inflicts its damage
  2 enum ProjectileType m_prtType = PT_ROCKET,                 // 0x1F502
  3 enum ProjectileMovingType m_pmtMovingType = PMT_FLYING,    // 0x1F503
  4 CEntityPointer m_penParticleSource,                        // 0x1F504: flames draw from it
  5 CEntityPointer m_penHomingTarget,                          // 0x1F505
  6 CEntityPointer m_penLastHit,                               // 0x1F506: flames and wind blasts
 10 FLOAT m_fLaunchSpeed = 0.0f,                               // 0x1F50A
 11 FLOAT m_tmIgnoreLauncher = 0.0f,                           // 0x1F50B
 12 FLOAT m_tmFlight = 0.0f,                                   // 0x1F50C
 13 FLOAT m_tmStart = 0.0f,                                    // 0x1F50D
 14 FLOAT m_fDamage = 0.0f,                                    // 0x1F50E
 15 FLOAT m_fRangeDamage = 0.0f,                               // 0x1F50F
 16 FLOAT m_fHotSpotRange = 0.0f,                              // 0x1F510
 17 FLOAT m_fFallOffRange = 0.0f,                              // 0x1F511
 18 FLOAT m_fHearRange = 0.0f,                                 // 0x1F512
 19 BOOL m_bRangeDamage = FALSE,                               // 0x1F513
 20 BOOL m_bHasLight = FALSE,                                  // 0x1F514
 21 BOOL m_bHitsOwnKind = FALSE,                               // 0x1F515
 22 BOOL m_bDestroyable = FALSE,                               // 0x1F516
 23 FLOAT m_tmLinger = 0.0f,                                   // 0x1F517
 24 FLOAT m_aSteerSpeed = 0.0f,                                // 0x1F518: degrees per second
 25 FLOAT m_tmBoxSwitch = 0.0f,                                // 0x1F519
 26 FLOAT m_tmInvisible = 0.0f,                                // 0x1F51A
 27 INDEX m_ctRebounds = 0,                                    // 0x1F51B
 28 FLOAT m_fStretch = 1.0f,                                   // 0x1F51C
 30 CSoundObject m_soFlight,                                   // 0x1F51E
 31 CSoundObject m_soBlast,                                    // 0x1F51F
 35 FLOAT m_fGuidedSpeed = 30.0f,                              // 0x1F523
 50 BOOL m_bTargetAhead = TRUE,                                // 0x1F532
 51 BOOL m_bFlameSpawned = FALSE,                              // 0x1F533
  {
    CLightSource m_lsLight;
  }

components:
  1 class   CLASS_BASIC_EFFECT      "Classes\\BasicEffect.ecl",
  2 class   CLASS_LIGHT             "Classes\\Light.ecl",
  3 class   CLASS_PROJECTILE        "Classes\\Projectile.ecl",
  4 class   CLASS_BLOOD_SPRAY       "Classes\\BloodSpray.ecl",
 16 class   CLASS_FLAME             "Classes\\Flame.ecl",
// the player's weapons
  5 model   MODEL_ROCKET            "Models\\Weapons\\RocketLauncher\\Projectile\\Rocket.mdl",
  6 texture TEXTURE_ROCKET          "Models\\Weapons\\RocketLauncher\\Projectile\\Rocket.tex",
  8 sound   SOUND_FLYING            "Sounds\\Weapons\\RocketFly.wav",
  9 sound   SOUND_BEAST_FLYING      "Sounds\\Weapons\\ProjectileFly.wav",
 10 model   MODEL_GRENADE           "Models\\Weapons\\GrenadeLauncher\\Grenade\\Grenade.mdl",
 11 texture TEXTURE_GRENADE         "Models\\Weapons\\GrenadeLauncher\\Grenade\\Grenade.tex",
 12 sound   SOUND_GRENADE_BOUNCE    "Models\\Weapons\\GrenadeLauncher\\Sounds\\Bounce.wav",
 15 model   MODEL_FLAME             "ModelsMP\\Weapons\\Flamer\\Projectile\\Invisible.mdl",
 50 model   MODEL_LASER             "Models\\Weapons\\Laser\\Projectile\\LaserProjectile.mdl",
 51 texture TEXTURE_GREEN_LASER     "Models\\Weapons\\Laser\\Projectile\\LaserProjectile.tex",
 52 texture TEXTURE_BLUE_LASER      "Models\\Weapons\\Laser\\Projectile\\LaserProjectileBlue.tex",
// the creatures'
 20 model   MODEL_CATMAN_FIRE       "Models\\Enemies\\Catman\\Projectile\\Projectile.mdl",
 21 texture TEXTURE_CATMAN_FIRE     "Models\\Enemies\\Catman\\Projectile\\Projectile.tex",
 30 model   MODEL_HEADMAN_FIRECRACKER "Models\\Enemies\\Headman\\Projectile\\FireCracker.mdl",
 31 texture TEXTURE_HEADMAN_FIRECRACKER "Models\\Enemies\\Headman\\Projectile\\Texture.tex",
 32 model   MODEL_HEADMAN_BLADE     "Models\\Enemies\\Headman\\Projectile\\Blade.mdl",
 33 texture TEXTURE_HEADMAN_BLADE   "Models\\Enemies\\Headman\\Projectile\\Blade.tex",
 34 model   MODEL_HEADMAN_BLADE_FLAME "Models\\Enemies\\Headman\\Projectile\\FireTrail.mdl",
 35 texture TEXTURE_HEADMAN_BLADE_FLAME "Models\\Enemies\\Headman\\Projectile\\FireTrail.tex",
 36 model   MODEL_HEADMAN_BOMB      "Models\\Enemies\\Headman\\Projectile\\Bomb.mdl",
 37 texture TEXTURE_HEADMAN_BOMB    "Models\\Enemies\\Headman\\Projectile\\Bomb.tex",
 40 model   MODEL_LAVA              "Models\\Effects\\Debris\\Lava01\\Lava.mdl",
 41 texture TEXTURE_LAVA            "Models\\Effects\\Debris\\Lava01\\Lava.tex",
 42 model   MODEL_LAVA_FLARE        "Models\\Effects\\Debris\\Lava01\\LavaFlare.mdl",
 43 texture TEXTURE_LAVA_FLARE      "Models\\Effects\\Debris\\Lava01\\Flare.tex",
 60 model   MODEL_BONEMAN_FIRE      "Models\\Enemies\\Boneman\\Projectile\\Projectile.mdl",
 61 texture TEXTURE_BONEMAN_FIRE    "Models\\Enemies\\Boneman\\Projectile\\Projectile.tex",
 65 model   MODEL_WOMAN_FIRE        "Models\\Enemies\\Woman\\Projectile\\Projectile.mdl",
 66 texture TEXTURE_WOMAN_FIRE      "Models\\Enemies\\Woman\\Projectile\\Projectile.tex",
 70 model   MODEL_DRAGONMAN_FIRE    "Models\\Enemies\\Dragonman\\Projectile\\Projectile.mdl",
 71 texture TEXTURE_DRAGONMAN_FIRE1 "Models\\Enemies\\Dragonman\\Projectile\\Projectile1.tex",
 72 texture TEXTURE_DRAGONMAN_FIRE2 "Models\\Enemies\\Dragonman\\Projectile\\Projectile2.tex",
 80 model   MODEL_ELEM_STONE        "Models\\Enemies\\Elementals\\Projectile\\Stone.mdl",
 81 model   MODEL_ELEM_ICE          "Models\\Enemies\\Elementals\\Projectile\\IcePyramid.mdl",
 82 model   MODEL_ELEM_ICE_FLARE    "Models\\Enemies\\Elementals\\Projectile\\IcePyramidFlare.mdl",
 83 model   MODEL_ELEM_LAVA_BOMB    "Models\\Enemies\\Elementals\\Projectile\\LavaBomb.mdl",
 84 model   MODEL_ELEM_LAVA_BOMB_FLARE "Models\\Enemies\\Elementals\\Projectile\\LavaBombFlare.mdl",
 85 model   MODEL_ELEM_LAVA_STONE   "Models\\Enemies\\Elementals\\Projectile\\LavaStone.mdl",
 86 model   MODEL_ELEM_LAVA_STONE_FLARE "Models\\Enemies\\Elementals\\Projectile\\LavaStoneFlare.mdl",
 90 texture TEXTURE_ELEM_STONE      "Models\\Enemies\\Elementals\\Projectile\\Stone.tex",
 91 texture TEXTURE_ELEM_ICE        "Models\\Enemies\\Elementals\\Projectile\\IcePyramid.tex",
 93 texture TEXTURE_ELEM_LAVA_BOMB  "Models\\Enemies\\Elementals\\Projectile\\LavaBomb.tex",
 94 texture TEXTURE_ELEM_LAVA_BOMB_FLARE "Models\\Enemies\\Elementals\\Projectile\\LavaBombFlare.tex",
 95 texture TEXTURE_ELEM_LAVA_STONE "Models\\Enemies\\Elementals\\Projectile\\LavaStone.tex",
 96 texture TEXTURE_ELEM_LAVA_STONE_FLARE "Models\\Enemies\\Elementals\\Projectile\\LavaBombFlare.tex",
105 model   MODEL_HUANMAN_FIRE      "Models\\Enemies\\Huanman\\Projectile\\Projectile.mdl",
106 texture TEXTURE_HUANMAN_FIRE    "Models\\Enemies\\Huanman\\Projectile\\Projectile.tex",
107 model   MODEL_HUANMAN_FLARE     "Models\\Enemies\\Huanman\\Projectile\\Flare.mdl",
108 texture TEXTURE_HUANMAN_FLARE   "Textures\\Effects\\Flares\\01\\WhiteRedRing66.tex",
110 model   MODEL_FISHMAN_FIRE      "Models\\Enemies\\Fishman\\Projectile\\Projectile.mdl",
111 texture TEXTURE_FISHMAN_FIRE    "Models\\Enemies\\Fishman\\Projectile\\Water.tex",
120 model   MODEL_MANTAMAN_FIRE     "Models\\Enemies\\Mantaman\\Projectile\\Projectile.mdl",
121 texture TEXTURE_MANTAMAN_FIRE   "Models\\Enemies\\Mantaman\\Projectile\\Water.tex",
130 model   MODEL_CYBORG_LASER      "Models\\Weapons\\Laser\\Projectile\\LaserProjectile.mdl",
132 texture TEXTURE_CYBORG_LASER    "Models\\Weapons\\Laser\\Projectile\\LaserProjectileBlue.tex",
133 model   MODEL_CYBORG_BOMB       "Models\\Enemies\\Cyborg\\Projectile\\Projectile.mdl",
134 texture TEXTURE_CYBORG_BOMB     "Models\\Enemies\\Cyborg\\Projectile\\Projectile.tex",
135 model   MODEL_GRUNT_PROJECTILE  "ModelsMP\\Enemies\\Grunt\\Projectile\\GruntProjectile.mdl",
136 texture TEXTURE_GRUNT_PROJECTILE_01 "ModelsMP\\Enemies\\Grunt\\Projectile\\GruntProjectileSoldier.tex",
137 texture TEXTURE_GRUNT_PROJECTILE_02 "ModelsMP\\Enemies\\Grunt\\Projectile\\GruntProjectileCommander.tex",
140 model   MODEL_BEAST_FIRE        "Models\\Enemies\\Beast\\Projectile\\Projectile.mdl",
141 texture TEXTURE_BEAST_FIRE      "Models\\Enemies\\Beast\\Projectile\\Projectile.tex",
142 texture TEXTURE_BEAST_BIG_FIRE  "Models\\Enemies\\Beast\\Projectile\\ProjectileBig.tex",
150 model   MODEL_DEMON_FIREBALL    "ModelsMP\\Enemies\\Demon\\Projectile\\Projectile.mdl",
151 texture TEXTURE_DEMON_FIREBALL  "ModelsMP\\Enemies\\Demon\\Projectile\\Projectile.tex",
152 sound   SOUND_DEMON_FLYING      "SoundsMP\\Weapons\\ProjectileFly.wav",
160 model   MODEL_SHOOTER_WOODEN_DART "ModelsMP\\Enemies\\Shooters\\Arrow01.mdl",
161 texture TEXTURE_SHOOTER_WOODEN_DART "ModelsMP\\Enemies\\Shooters\\Arrow01.tex",
170 model   MODEL_GUFFY_PROJECTILE  "ModelsMP\\Enemies\\Guffy\\Projectile\\GuffyProjectile.mdl",
171 texture TEXTURE_GUFFY_PROJECTILE "ModelsMP\\Enemies\\Guffy\\Projectile\\GuffyProjectile.tex",
172 model   MODEL_LARVA_PLASMA      "ModelsMP\\Enemies\\ExotechLarva\\Projectile\\Projectile.mdl",
173 texture TEXTURE_LARVA_PLASMA    "ModelsMP\\Enemies\\ExotechLarva\\Projectile\\Projectile.tex",
174 model   MODEL_LARVA_PLASMA_BALL "ModelsMP\\Enemies\\ExotechLarva\\Weapons\\PlasmaGun.mdl",
175 texture TEXTURE_LARVA_PLASMA_BALL "ModelsMP\\Enemies\\ExotechLarva\\Weapons\\PlasmaGun.tex",
176 model   MODEL_LARVA_TAIL        "ModelsMP\\Enemies\\ExotechLarva\\Projectile\\TailProjectile.mdl",
177 texture TEXTURE_LARVA_TAIL      "ModelsMP\\Enemies\\ExotechLarva\\Projectile\\TailProjectile.tex",
178 sound   SOUND_LARVA_PROJECTILE  "ModelsMP\\Enemies\\ExotechLarva\\Sounds\\Squeak.wav",
180 model   MODEL_AIRELEMENTAL_WIND "ModelsMP\\Enemies\\AirElemental\\Projectile\\WindBlast.mdl",
181 texture TEXTURE_AIRELEMENTAL_WIND "ModelsMP\\Enemies\\AirElemental\\Projectile\\WindBlast.tex",
185 sound   SOUND_METEOR_BLAST      "SoundsMP\\Weapons\\MeteorBlast.wav",
// shared by the kinds
200 texture TEX_REFL_BWRIPLES01     "Models\\ReflectionTextures\\BWRiples01.tex",
201 texture TEX_REFL_BWRIPLES02     "Models\\ReflectionTextures\\BWRiples02.tex",
202 texture TEX_REFL_LIGHTMETAL01   "Models\\ReflectionTextures\\LightMetal01.tex",
203 texture TEX_REFL_LIGHTBLUEMETAL01 "Models\\ReflectionTextures\\LightBlueMetal01.tex",
204 texture TEX_REFL_DARKMETAL      "Models\\ReflectionTextures\\DarkMetal.tex",
205 texture TEX_REFL_PURPLE01       "Models\\ReflectionTextures\\Purple01.tex",
210 texture TEX_SPEC_WEAK           "Models\\SpecularTextures\\Weak.tex",
211 texture TEX_SPEC_MEDIUM         "Models\\SpecularTextures\\Medium.tex",
212 texture TEX_SPEC_STRONG         "Models\\SpecularTextures\\Strong.tex",
220 model   MODEL_MARKER            "Models\\Editor\\Axis.mdl",
221 texture TEXTURE_MARKER          "Models\\Editor\\Vector.tex",

functions:
  // A copy for a predictor never carries a light.
  void Copy(CEntity &enOther, ULONG ulFlags)
  {
    CMovableModelEntity::Copy(enOther, ulFlags);
    if (ulFlags & 4) {
      m_bHasLight = FALSE;
    }
  }

  // The light is not saved: it is built again from the kind.
  void Read_t(CTStream *istr)
  {
    CMovableModelEntity::Read_t(istr);
    if (m_bHasLight) {
      SetupLightSource(TRUE);
    }
  }

  void DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck)
  {
    CMovableModelEntity::DumpSync_t(strm, iExtensiveSyncCheck);
    strm.FPrintF_t("projectile type: %d\n", (INDEX)m_prtType);
    strm.FPrintF_t("launcher:");
    CEntity *penLauncher = m_penLauncher;
    if (penLauncher == NULL) {
      strm.FPrintF_t("<none>\n");
    } else {
      const FLOAT3D &v = penLauncher->GetPlacement().pl_vPosition;
      strm.FPrintF_t("id:%05d '%s'(%s) (%g, %g, %g)\n", (INDEX)penLauncher->en_ulID,
                     (const char *)penLauncher->GetName(),
                     penLauncher->en_pecClass->ecl_pdecDLLClass->dec_strName, v(1), v(2), v(3));
    }
  }

  CLightSource *GetLightSource(void)
  {
    if (m_bHasLight && !IsPredictor()) {
      return &m_lsLight;
    }
    return NULL;
  }

  // Not drawn in its first moments, in front of the launcher's muzzle.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    if (_pTimer->GetLerpedCurrentTick() < m_tmStart + m_tmInvisible) {
      SetModelColor(0x00000000);
    } else {
      SetModelColor(0xFFFFFFFF);
    }
    return CMovableModelEntity::AdjustShadingParameters(vLightDirection, colLight, colAmbient);
  }

  // The trail of the kind.
  void RenderParticles(void)
  {
    const FLOAT fSpeed = en_vCurrentTranslation.Length();
    switch ((INDEX)m_prtType) {
    case PT_ROCKET: case PT_WALKERROCKET: case PT_CATMAN: Particles_RocketTrail(this, 1.0f); break;
    case PT_GRENADE: Particles_CannonBall(this, fSpeed / 140.0f); break;
    case PT_FLAME: RenderFlameChain(); break;
    case PT_FIRECRACKER: Particles_FirecrackerTrail(this); break;
    case PT_ROCKETMAN: case PT_SHOOTER_FIREBALL: Particles_Fireball01Trail(this); break;
    case PT_BOMBERMAN: Particles_BombTrail(this); break;
    case PT_LAVAMAN_BIG_BOMB: Particles_LavaBombTrail(this, 4.0f); break;
    case PT_LAVAMAN_BOMB: Particles_LavaBombTrail(this, 1.0f); break;
    case PT_LAVA_COMET: Particles_LavaTrail(this); break;
    case PT_BEAST_PROJECTILE: Particles_BeastProjectileTrail(this, 2.0f, 0.25f, 48); break;
    case PT_BEAST_BIG_PROJECTILE: case PT_DEMON_FIREBALL:
      Particles_BeastBigProjectileTrail(this, 4.0f, 0.25f, 0.0f, 64);
      Particles_AfterBurner(this, m_tmStart, 1.0f, 0);
      break;
    case PT_BEAST_DEBRIS: Particles_BeastProjectileDebrisTrail(this, 0.2f); break;
    case PT_BEAST_BIG_DEBRIS: Particles_BeastProjectileDebrisTrail(this, 0.25f); break;
    case PT_DEVIL_ROCKET: Particles_RocketTrail(this, 8.0f); break;
    case PT_DEVIL_GUIDED_PROJECTILE: Particles_BeastBigProjectileTrail(this, 6.0f, 0.375f, 0.0f, 64); break;
    case PT_SHOOTER_WOODEN_DART: Particles_RocketTrail(this, 0.25f); break;
    case PT_SHOOTER_FLAME: RenderShooterFlame(); break;
    case PT_AIR_ELEMENTAL_WIND_BLAST: Particles_Windblast(this, m_fStretch * 0.25f, m_tmStart + 3.0f); break;
    case PT_AFTERBURNER_DEBRIS: Particles_AfterBurner(this, m_tmStart, m_fStretch, 0); break;
    case PT_METEOR:
      Particles_MeteorTrail(this, m_fStretch, 1.0f, en_vCurrentTranslation);
      Particles_AfterBurner(this, m_tmStart, m_fStretch * 4.0f, 2);
      break;
    default: break;
    }
  }

  // A demon fireball is made to give way to a cannon ball; a moving brush puts a flame out.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (m_prtType == PT_DEMON_FIREBALL && dmtType == DMT_CANNONBALL) {
      fDamageAmmount *= 10001.0f;
    }
    if (m_prtType == PT_FLAME && IsOfClass(penInflictor, "Moving Brush")) {
      Destroy();
    }
    CMovableModelEntity::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  void PreMoving(void)
  {
    if (m_tmBoxSwitch > 0.0f && _pTimer->CurrentTick() > m_tmStart + m_tmBoxSwitch) {
      ChangeCollisionBoxIndexWhenPossible(1);
      m_tmBoxSwitch = 0.0f;
    }
    CMovableModelEntity::PreMoving();
  }

  // A flame goes out at once where there is no air to burn.
  void PostMoving(void)
  {
    CMovableModelEntity::PostMoving();
    if (m_prtType != PT_FLAME && m_prtType != PT_SHOOTER_FLAME) {
      return;
    }
    // the content the move has just found (a saved game's index is checked before it indexes)
    CWorld *pwo = GetWorld();
    if (en_iDnContent < 0 || en_iDnContent >= pwo->wo_actContentTypes.Count()) {
      return;
    }
    if (!(pwo->wo_actContentTypes[en_iDnContent].ct_ulFlags & CONTENT_BREATHABLE)) {
      m_tmLinger = 0.0f;
      SendEvent(EEnd());
    }
  }

  /* the launcher */

  // The launcher, also one gone since the launch (a player who left still gets its credit).
  CEntity *Launcher(void)
  {
    return m_penLauncher;
  }

  // Who inflicts the damage: the launcher, or the projectile itself without one (the damage's
  // receivers and the prediction take the inflictor for an entity).
  CEntity *Inflictor(void)
  {
    CEntity *pen = Launcher();
    return pen != NULL ? pen : (CEntity *)this;
  }

  // The current enemy of a launcher that is an enemy; the target stays as it is otherwise.
  void TargetLaunchersEnemy(void)
  {
    CEntity *penLauncher = Launcher();
    if (!IsDerivedFromClass(penLauncher, "Enemy Base")) {
      return;
    }
    CEntityPointer *ppen = PropertyByID<CEntityPointer>(penLauncher, CEntityProperty::EPT_ENTITYPTR, 0x13603);
    if (ppen != NULL) {
      m_penHomingTarget = *ppen;
    }
  }

  /* hits */

  // The explosion at the end of a flight: range damage, and a noise the enemies around hear.
  void ProjectileHit(void)
  {
    const FLOAT3D vPos = GetPlacement().pl_vPosition;
    if (m_bRangeDamage) {
      InflictRangeDamage(Inflictor(), DMT_EXPLOSION, m_fRangeDamage * GetZelkorDamageMultiplier(Launcher()), vPos,
                         m_fHotSpotRange, m_fFallOffRange);
    }
    if (m_fHearRange > 0.0f && IsDerivedFromClass(Launcher(), "Player")) {
      ESound eSound;
      eSound.stType = ST_PROJECTILE_HIT;
      eSound.penTarget = m_penLauncher;
      const FLOAT3D vRange(m_fHearRange, m_fHearRange, m_fHearRange);
      SendEventInRange(eSound, FLOATaabbox3D(vPos - vRange, vPos + vRange));
    }
  }

  // An entity without information is no ice.
  BOOL IsIce(CEntity *pen)
  {
    const EntityInfo *pei = (const EntityInfo *)pen->GetEntityInfo();
    return pei != NULL && pei->Eeibt == EIBT_ICE;
  }

  // A hit on an entity: the explosion's range damage, then the direct damage.
  void ProjectileTouch(CEntityPointer penHit)
  {
    ProjectileHit();
    FLOAT3D vDirection = -en_vGravityDir;
    const FLOAT fSpeed = en_vIntendedTranslation.Length();
    if (fSpeed > 0.5f) {
      vDirection = en_vIntendedTranslation / fSpeed;
    }
    const FLOAT fDamage = GetZelkorDamageMultiplier(Launcher()) * m_fDamage;
    const FLOAT3D vPos = GetPlacement().pl_vPosition;
    if ((m_prtType == PT_FLAME || m_prtType == PT_SHOOTER_FLAME) && m_tmLinger > 0.0f) {
      // never the same entity twice in a row; ice does not burn
      if (penHit == m_penLastHit) {
        return;
      }
      m_penLastHit = penHit;
      if (IsIce(penHit)) {
        return;
      }
      if (!IsOfClass(penHit, "AirElemental")) {
        SpawnFlame(Inflictor(), penHit, vPos);
      }
      InflictDirectDamage(penHit, Inflictor(), DMT_BURNING, fDamage, vPos, vDirection);
      return;
    }
    if (m_prtType == PT_AIR_ELEMENTAL_WIND_BLAST) {
      if (penHit == m_penLastHit) {
        return;
      }
      m_penLastHit = penHit;
    }
    InflictDirectDamage(penHit, Inflictor(), DMT_PROJECTILE, fDamage, vPos, vDirection);
  }

  /* the rules of the flight */

  // Two projectiles of one kind pass each other unless the kind hits its own.
  BOOL HitsEntity(CEntity *pen)
  {
    if (m_bHitsOwnKind || !IsOfClass(pen, "Projectile")) {
      return TRUE;
    }
    const INDEX *piType = PropertyByID<INDEX>(pen, CEntityProperty::EPT_ENUM, PROJECTILE_KIND_PROPERTY);
    return piType == NULL || *piType != (INDEX)m_prtType;
  }

  // The launcher only after the grace time; never a twister.
  BOOL PassCounts(CEntity *pen)
  {
    if (pen == m_penLauncher && !(_pTimer->CurrentTick() > m_tmIgnoreLauncher)) {
      return FALSE;
    }
    return HitsEntity(pen) && !IsOfClass(pen, "Twister");
  }

  // Launched overlapping something: the obstacle, else NULL.
  CEntity *ObstacleAtLaunch(void)
  {
    CEntity *penObstacle = NULL;
    if (CheckForCollisionNow(en_iCollisionBox, &penObstacle)) {
      return penObstacle;
    }
    return NULL;
  }

  void BounceSound(void)
  {
    if (m_prtType == PT_GRENADE && en_vCurrentTranslation.Length() > 3.0f) {
      m_soFlight.Set3DParameters(20.0f, 2.0f, 1.0f, 1.0f);
      PlaySound(m_soFlight, SOUND_GRENADE_BOUNCE, 2);
    }
  }

  // A rebound off a brush's plane: the speed and the rotation matrix mirrored in it (the placement's
  // angles follow at the next move).
  void Rebound(const FLOATplane3D &plPlane)
  {
    const FLOAT3D vN = (const FLOAT3D &)plPlane;
    en_vCurrentTranslation = en_vCurrentTranslation - vN * (2.0f * (en_vCurrentTranslation % vN));
    FLOATmatrix3D m = en_mRotation;
    for (INDEX iColumn = 1; iColumn <= 3; iColumn++) {
      const FLOAT3D vC(m(1, iColumn), m(2, iColumn), m(3, iColumn));
      const FLOAT3D vM = vC - vN * (2.0f * (vC % vN));
      m(1, iColumn) = vM(1);
      m(2, iColumn) = vM(2);
      m(3, iColumn) = vM(3);
    }
    en_mRotation = m;
    m_ctRebounds--;
  }

  /* steering */

  // The clamp of a turn wanted within one step to the turning speed.
  FLOAT GetRotationSpeed(FLOAT aWanted, FLOAT aSpeed, FLOAT tmStep)
  {
    if (aWanted < -aSpeed * tmStep) {
      return -aSpeed;
    }
    if (aWanted > aSpeed * tmStep) {
      return aSpeed;
    }
    return aWanted / tmStep;
  }

  // The target's distance and its direction relative to the projectile; FALSE without a target.
  // A target destroyed meanwhile is still held, and aimed at where it was. At the aim point itself
  // there is no direction (0 / 0): bAtAim says so, and the last wanted speeds stay.
  BOOL TargetDirection(FLOAT &fDist, FLOAT &aH, FLOAT &aP, BOOL &bAtAim)
  {
    CEntity *penTarget = m_penHomingTarget;
    if (penTarget == NULL) {
      return FALSE;
    }
    const EntityInfo *pei = (const EntityInfo *)penTarget->GetEntityInfo();
    FLOAT3D vAim;
    GetEntityInfoPosition(penTarget, pei != NULL ? (const FLOAT *)&pei->vSourceCenter : NULL, vAim);
    const FLOAT3D vD = vAim - GetPlacement().pl_vPosition;
    fDist = vD.Length();
    bAtAim = fDist == 0.0f;
    if (bAtAim) {
      return TRUE;
    }
    const FLOAT3D vDir = vD / fDist;
    aH = GetRelativeHeading(vDir);
    aP = GetRelativePitch(vDir);
    return TRUE;
  }

  void GuidedStep(void)
  {
    FLOAT fDist, aH, aP;
    BOOL bAtAim;
    if (!TargetDirection(fDist, aH, aP, bAtAim)) {
      return;
    }
    if (bAtAim) {
      // the step's draws are made all the same, so that the later ones stay where they are
      FRnd();
      FRnd();
      return;
    }
    const FLOAT aWantH = GetRotationSpeed(aH, m_aSteerSpeed, PROJECTILE_STEP);
    const FLOAT fTurn = 0.5f * (180.0f - std::fabs(aH)) / 180.0f;
    const FLOAT fDistFactor = std::max(1.0f, fDist / 100.0f);
    SetDesiredTranslation(FLOAT3D(0, 0, -(fTurn + 0.5f) * fDistFactor * m_fGuidedSpeed));
    m_aSteerSpeed = (fTurn + 1.0f) * 75.0f;
    const FLOAT fWobble = std::min(4.0f, fDist / 50.0f);
    const FLOAT r1 = FRnd();
    const FLOAT r2 = FRnd();
    if (std::fabs(aH) < 30.0f) {
      const FLOAT aWantP = GetRotationSpeed(aP, m_aSteerSpeed * 1.5f, PROJECTILE_STEP);
      SetDesiredRotation(ANGLE3D(aWantH + (r1 - 0.5f) * 180.0f * fWobble, (r2 - 0.5f) * 90.0f * fWobble + aWantP, 0));
    } else {
      // far to the side or behind: a loop upwards
      SetDesiredRotation(ANGLE3D(aWantH, 40.0f * fWobble, 0));
    }
  }

  void GuidedFastStep(void)
  {
    CEntity *penTarget = m_penHomingTarget;
    if (m_prtType == PT_BEAST_BIG_PROJECTILE && penTarget != NULL) {
      const FLOAT tmNow = _pTimer->CurrentTick();
      const FLOAT fToTarget = (penTarget->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition).Length();
      if (fToTarget < 20.0f && m_tmStart + m_tmFlight - tmNow > 1.5f) {
        m_tmFlight = tmNow - m_tmStart + 1.5f;
      }
    }
    FLOAT fDist, aH, aP;
    BOOL bAtAim;
    if (!TargetDirection(fDist, aH, aP, bAtAim) || bAtAim) {
      return;
    }
    const FLOAT aWantH = GetRotationSpeed(aH, 5.0f, PROJECTILE_STEP);
    const FLOAT fTurn = (180.0f - std::fabs(aH)) / 180.0f;
    const FLOAT fDistFactor = std::max(1.0f, fDist / 100.0f);
    SetDesiredTranslation(FLOAT3D(0, 0, -(10.0f - 9.0f * fTurn) * fDistFactor * m_fGuidedSpeed));
    m_aSteerSpeed = (0.5f * fTurn + 1.0f) * 110.0f;
    if (std::fabs(aH) >= 30.0f) {
      if (m_bTargetAhead) {
        CPlacement3D pl = GetPlacement();
        pl.pl_aOrientation(3) = 0.0f;
        SetPlacement(pl);
      }
      m_bTargetAhead = FALSE;
      SetDesiredRotation(ANGLE3D(aWantH, 400.0f, 0));
    } else {
      m_bTargetAhead = TRUE;
      SetDesiredRotation(ANGLE3D(aWantH, GetRotationSpeed(aP, m_aSteerSpeed * 1.5f, PROJECTILE_STEP), 0));
    }
  }

  void GuidedSlideStep(void)
  {
    FLOAT fDist, aH, aP;
    BOOL bAtAim;
    if (!TargetDirection(fDist, aH, aP, bAtAim)) {
      return;
    }
    if (bAtAim) {
      FRnd();
      return;
    }
    FLOAT aWantH = GetRotationSpeed(aH, m_aSteerSpeed, PROJECTILE_STEP);
    const FLOAT fTurn = 0.5f * (180.0f - std::fabs(aH)) / 180.0f;
    const FLOAT fDistFactor = std::max(1.0f, fDist / 100.0f);
    SetDesiredTranslation(FLOAT3D(0, 0, -(fTurn + 0.5f) * fDistFactor * 30.0f));
    m_aSteerSpeed = (fTurn + 1.0f) * 75.0f;
    const FLOAT r = FRnd();
    if (std::fabs(aH) < 30.0f) {
      aWantH += (r - 0.5f) * 180.0f * std::min(4.0f, fDist / 50.0f);
    }
    SetDesiredRotation(ANGLE3D(aWantH, 0, 0));
  }

  // The end of a steered flight: its time is up.
  BOOL SteeredFlightOver(void)
  {
    return _pTimer->CurrentTick() >= m_tmStart + m_tmFlight;
  }

  /* the trail */

  // The direction of a speed, or none for a projectile at rest.
  FLOAT3D Direction(const FLOAT3D &vSpeed)
  {
    const FLOAT fLength = vSpeed.Length();
    return fLength > 0.0f ? vSpeed / fLength : FLOAT3D(0.0f, 0.0f, 0.0f);
  }
  // Another projectile's particle source, launch time and speed, through its property table.
  CEntity *SourceOf(CEntity *penProjectile)
  {
    CEntityPointer *ppen = PropertyByID<CEntityPointer>(penProjectile, CEntityProperty::EPT_ENTITYPTR, 0x1F504);
    return ppen == NULL ? NULL : (CEntity *)*ppen;
  }
  BOOL IsLiveEntity(CEntity *pen)
  {
    return pen != NULL && !(pen->GetFlags() & ENF_DELETED);
  }
  // The flamer's muzzle and a point in front of it, as the view is drawn; FALSE for weapons
  // whose player is gone or dead, when nothing of the stream near the flamer is drawn.
  BOOL FlamerPlacements(CEntity *penWeapons, CPlacement3D &plMuzzle, CPlacement3D &plInFront)
  {
    CPlayerWeapons *pwpn = (CPlayerWeapons *)penWeapons;
    CEntity *penPlayer = pwpn->m_penPlayer;
    if (!IsLiveEntity(penPlayer) || !(penPlayer->GetFlags() & ENF_ALIVE)) {
      return FALSE;
    }
    pwpn->GetFlamerSourcePlacement(plMuzzle, plInFront);
    return TRUE;
  }

  // The stream of the flamer: each flame draws from itself to the next newer one, the newest
  // from the flamer's muzzle.
  void RenderFlameChain(void)
  {
    CEntity *penSource = m_penParticleSource;
    if (!IsLiveEntity(penSource)) {
      return;
    }
    const FLOAT t = _pTimer->GetLerpedCurrentTick();
    const FLOAT fAge = t - m_tmStart;
    const FLOAT3D vOwn = Direction(en_vCurrentTranslation);
    CPlacement3D plMuzzle, plInFront;
    if (IsOfClass(penSource, "Projectile")) {
      CEntity *penNext = SourceOf(penSource);
      if (IsOfClass(penNext, "Player Weapons")) {
        // the second newest: to the point in front of the flamer
        if (!FlamerPlacements(penNext, plMuzzle, plInFront)) {
          return;
        }
        FLOAT3D vFront;
        AnglesToDirectionVector(plInFront.pl_aOrientation, vFront);
        Particles_FlameThrower(GetLerpedPlacement(), plInFront, vOwn, Direction(vFront), fAge, 0.05f, en_ulID, 0);
        return;
      }
      const FLOAT tmSourceStart = PropertyValue<FLOAT>(penSource, CEntityProperty::EPT_FLOAT, 0x1F50D, 0.0f);
      const FLOAT3D vSource = Direction(((CMovableEntity *)penSource)->en_vCurrentTranslation);
      Particles_FlameThrower(GetLerpedPlacement(), penSource->GetLerpedPlacement(), vOwn, vSource, fAge,
                             t - tmSourceStart, en_ulID, 0);
    } else if (IsOfClass(penSource, "Player Weapons")) {
      // the newest: from the muzzle to the point in front of it, with the flamer's own fire
      if (!FlamerPlacements(penSource, plMuzzle, plInFront)) {
        return;
      }
      FLOAT3D vFront, vMuzzle;
      AnglesToDirectionVector(plInFront.pl_aOrientation, vFront);
      AnglesToDirectionVector(plMuzzle.pl_aOrientation, vMuzzle);
      Particles_FlameThrower(plInFront, plMuzzle, vFront, Direction(vMuzzle), 0.05f, 0.0f, en_ulID, 1);
      Particles_FlameThrowerStart(plMuzzle, ((CPlayerWeapons *)penSource)->m_tmFlamerStart,
                                  ((CPlayerWeapons *)penSource)->m_tmFlamerStop);
    }
  }

  // The stream of a flame-throwing trap, to the next newer flame or to the trap.
  void RenderShooterFlame(void)
  {
    CEntity *penSource = m_penParticleSource;
    if (!IsLiveEntity(penSource)) {
      return;
    }
    const FLOAT t = _pTimer->GetLerpedCurrentTick();
    const FLOAT fAge = t - m_tmStart;
    if (IsOfClass(penSource, "Projectile")) {
      const FLOAT tmSourceStart = PropertyValue<FLOAT>(penSource, CEntityProperty::EPT_FLOAT, 0x1F50D, 0.0f);
      Particles_ShooterFlame(GetLerpedPlacement(), penSource->GetLerpedPlacement(), fAge, t - tmSourceStart);
    } else if (IsOfClass(penSource, "Shooter")) {
      Particles_ShooterFlame(GetLerpedPlacement(), penSource->GetPlacement(), fAge, 0.0f);
    }
  }

  /* the explosion */

  // The nth effect type of the kind's explosion.
  INDEX ExplosionType(INDEX iNth)
  {
    return ExplosionEffectTypes(m_prtType)[iNth];
  }
  // The point of the nearest polygon closer than 3.5, and its plane's normal; FALSE for none.
  BOOL StainPoint(FLOAT3D &vPoint, FLOAT3D &vNormal)
  {
    FLOATplane3D plPlane;
    FLOAT fDistanceToEdge;
    if (GetNearestPolygon(vPoint, plPlane, fDistanceToEdge) == NULL ||
        (vPoint - GetPlacement().pl_vPosition).Length() >= 3.5f) {
      return FALSE;
    }
    vNormal = (FLOAT3D &)plPlane;
    return TRUE;
  }
  // Effects iFirst and on of the explosion at the stain point, the last of them lifted off it
  // when bLiftLast; nothing away from the walls.
  void StainEffects(ESpawnEffect &ese, INDEX iFirst, INDEX iLast, BOOL bLiftLast)
  {
    FLOAT3D vPoint, vNormal;
    if (!StainPoint(vPoint, vNormal)) {
      return;
    }
    ese.vNormal = vNormal;
    for (INDEX i = iFirst; i <= iLast; i++) {
      ese.betType = (BasicEffectType)ExplosionType(i);
      const BOOL bLift = bLiftLast && i == iLast;
      SpawnEffect(CPlacement3D(bLift ? vPoint + vNormal * 0.02f : vPoint, ANGLE3D(0, 0, 0)), ese);
    }
  }
  // The nth effect of the explosion where the projectile is.
  void OwnEffect(ESpawnEffect &ese, INDEX iNth)
  {
    ese.betType = (BasicEffectType)ExplosionType(iNth);
    SpawnEffect(GetPlacement(), ese);
  }
  // Enemies hear the explosion of a player's projectile.
  void HitSound(void)
  {
    CEntity *penLauncher = Launcher();
    if (IsDerivedFromClass(penLauncher, "Player")) {
      SpawnRangeSound(penLauncher, this, ST_PLAYER, m_fHearRange);
    }
  }
  // A spray at the entity's placement that follows it.
  void SpawnSpray(CEntity *penOwner, enum SprayParticlesType spt, FLOAT fPower, FLOAT fSize, const FLOAT3D &vDirection)
  {
    CEntityPointer penSpray = CreateEntity(penOwner->GetPlacement(), CLASS_BLOOD_SPRAY);
    penSpray->SetParent(penOwner);
    ESpawnSpray ess;
    ess.sptType = spt;
    ess.fDamagePower = fPower;
    ess.fSizeMultiplier = fSize;
    ess.vDirection = vDirection;
    ess.penOwner = penOwner;
    penSpray->Initialize(ess);
  }
  void OwnSpray(enum SprayParticlesType spt, FLOAT fPower, FLOAT fSize, FLOAT fSpeedFactor)
  {
    SpawnSpray(this, spt, fPower, fSize, en_vCurrentTranslation * fSpeedFactor);
  }
  // A smaller projectile thrown from the explosion, launched by this one, with its own spray.
  void SpawnPiece(const CPlacement3D &pl, INDEX iKind, FLOAT fSpeed, FLOAT fSprayPower, FLOAT fSpraySize)
  {
    CEntityPointer penPiece = CreateEntity(pl, CLASS_PROJECTILE);
    ELaunchProjectile elp;
    elp.penLauncher = this;
    elp.prtType = (ProjectileType)iKind;
    elp.fSpeed = fSpeed;
    elp.fStretch = 0.0f;
    penPiece->Initialize(elp);
    const INDEX iSpray = iKind == PT_BEAST_DEBRIS ? SPT_BEAST_PROJECTILE_SPRAY : SPT_LAVA_STONES;
    SpawnSpray(penPiece, (SprayParticlesType)iSpray, fSprayPower, fSpraySize, FLOAT3D(0.0f, -0.5f, 0.0f));
  }
  // An effect 40 where the projectile is and a spray that follows it, as most creatures' fire.
  void FireExplosion(FLOAT fStretch, COLOR col, enum SprayParticlesType spt, FLOAT fPower, FLOAT fSize,
                     FLOAT fSpeedFactor)
  {
    ESpawnEffect ese;
    ese.colMultiplyColor = col;
    ese.vStretch = FLOAT3D(fStretch, fStretch, fStretch);
    OwnEffect(ese, 0);
    OwnSpray(spt, fPower, fSize, fSpeedFactor);
  }

  // Rockets, and the meteor at its own size: fire, debris and smoke, and at a wall a stain, a
  // shockwave and the blast on the wall.
  void RocketExplosion(FLOAT fStretch)
  {
    ESpawnEffect ese;
    ese.colMultiplyColor = 0xFFFFFFFF;
    ese.vStretch = FLOAT3D(fStretch, fStretch, fStretch);
    OwnEffect(ese, 0);
    HitSound();
    OwnEffect(ese, 1);
    OwnEffect(ese, 2);
    StainEffects(ese, 3, 5, TRUE);
  }
  // Grenades, and the devil's rockets at twice the size.
  void GrenadeExplosion(FLOAT fStretch)
  {
    ESpawnEffect ese;
    ese.colMultiplyColor = 0xFFFFFFFF;
    ese.vStretch = FLOAT3D(fStretch, fStretch, fStretch);
    OwnEffect(ese, 0);
    HitSound();
    StainEffects(ese, 1, 3, TRUE);
  }
  // A laser bolt leaves a wave only on a wall.
  void LaserExplosion(void)
  {
    ESpawnEffect ese;
    ese.colMultiplyColor = 0x7F0000FF;
    StainEffects(ese, 0, 0, FALSE);
  }
  void BombermanExplosion(void)
  {
    ESpawnEffect ese;
    ese.colMultiplyColor = 0xFFFFFFFF;
    ese.vStretch = FLOAT3D(1.0f, 1.0f, 1.0f);
    OwnEffect(ese, 0);
    StainEffects(ese, 1, 2, TRUE);
  }
  // A lava bomb: a shockwave on the ground, its fire and lava stones.
  void LavaExplosion(FLOAT fStretch, FLOAT fPower, FLOAT fSize, FLOAT fSpeedFactor)
  {
    ESpawnEffect ese;
    ese.colMultiplyColor = 0xFFFFFFFF;
    StainEffects(ese, 0, 0, FALSE);
    ese.vStretch = FLOAT3D(fStretch, fStretch, fStretch);
    OwnEffect(ese, 1);
    OwnSpray(SPT_LAVA_STONES, fPower, fSize, fSpeedFactor);
  }
  // The big lava bomb bursts into three to five lava bombs thrown up from 2 above it, turned
  // from the launcher's heading (from its own without a launcher).
  void LavaBigBombExplosion(void)
  {
    LavaExplosion(4.0f, 4.0f, 0.5f, 0.03125f);
    CEntity *penLauncher = Launcher();
    const ANGLE3D aBase = penLauncher != NULL ? penLauncher->GetPlacement().pl_aOrientation : GetPlacement().pl_aOrientation;
    for (INDEX iPiece = 0; iPiece < IRnd() % 3 + 3; iPiece++) {
      const FLOAT r1 = FRnd();
      const FLOAT r2 = FRnd();
      const FLOAT r3 = FRnd();
      CPlacement3D pl(GetPlacement().pl_vPosition + FLOAT3D(0.0f, 2.0f, 0.0f), aBase);
      pl.pl_aOrientation(1) += (r1 - 0.5f) * 180.0f;
      pl.pl_aOrientation(2) = r2 * 40.0f + 10.0f;
      SpawnPiece(pl, PT_LAVAMAN_BOMB, r3 * 50.0f + 10.0f, 1.0f, 0.5f);
    }
  }
  void LavaBombExplosion(void)
  {
    LavaExplosion(2.0f, 2.0f, 4.0f, 0.0625f);
  }
  // The beast's projectile throws two pieces, one to each side by the same angle.
  void BeastExplosion(void)
  {
    FireExplosion(1.25f, 0x00FF00FF, SPT_BEAST_PROJECTILE_SPRAY, 2.0f, 1.0f, 0.015625f);
    const FLOAT fHeading = (FRnd() - 0.5f) * 60.0f + 20.0f;
    for (INDEX iPiece = 0; iPiece < 2; iPiece++) {
      const FLOAT r1 = FRnd();
      const FLOAT r2 = FRnd();
      CPlacement3D pl = GetPlacement();
      pl.pl_aOrientation(1) += iPiece == 0 ? fHeading : -fHeading;
      pl.pl_aOrientation(2) = r1 * 10.0f + 10.0f;
      SpawnPiece(pl, PT_BEAST_DEBRIS, r2 * 20.0f + 5.0f, 0.5f, 0.25f);
    }
  }
  // Three or four big pieces thrown up around the explosion's heading.
  void BigPieces(FLOAT fSprayPower, FLOAT fSpraySize)
  {
    for (INDEX iPiece = 0; iPiece < (IRnd() & 1) + 3; iPiece++) {
      const FLOAT r1 = FRnd();
      const FLOAT r2 = FRnd();
      const FLOAT r3 = FRnd();
      CPlacement3D pl = GetPlacement();
      pl.pl_aOrientation(1) += (r1 - 0.5f) * 180.0f;
      pl.pl_aOrientation(2) += r2 * 40.0f + 10.0f;
      SpawnPiece(pl, PT_BEAST_BIG_DEBRIS, r3 * 50.0f + 10.0f, fSprayPower, fSpraySize);
    }
  }
  void BeastBigExplosion(void)
  {
    FireExplosion(2.0f, 0xFFFFFFFF, SPT_LAVA_STONES, 4.0f, 0.5f, 0.03125f);
    BigPieces(1.0f, 0.5f);
  }
  void BeastDebrisExplosion(void)
  {
    FireExplosion(0.75f, 0x00FF00FF, SPT_BEAST_PROJECTILE_SPRAY, 2.0f, 0.75f, 0.015625f);
  }
  void BeastBigDebrisExplosion(void)
  {
    FireExplosion(1.0f, 0xFFFFFFFF, SPT_LAVA_STONES, 2.0f, 1.0f, 0.015625f);
  }
  void DevilRocketExplosion(void)
  {
    GrenadeExplosion(2.0f);
  }
  void DevilGuidedProjectileExplosion(void)
  {
    FireExplosion(4.0f, 0xFFFFFFFF, SPT_LAVA_STONES, 8.0f, 1.0f, 0.03125f);
    BigPieces(2.0f, 1.0f);
  }
  void DemonFireballExplosion(void)
  {
    FireExplosion(2.0f, 0xFFFFFFFF, SPT_LAVA_STONES, 4.0f, 0.5f, 0.03125f);
  }
  void ShooterWoodenDartExplosion(void)
  {
    OwnSpray(SPT_WOOD, 0.5f, 0.1f, -0.03125f);
  }
  void ShooterFireballExplosion(void)
  {
    OwnSpray(SPT_LAVA_STONES, 1.0f, 0.5f, -0.03125f);
  }
  void LarvaPlasmaExplosion(void)
  {
    ESpawnEffect ese;
    ese.colMultiplyColor = 0xFFFFFFFF;
    ese.vStretch = FLOAT3D(2.0f, 2.0f, 2.0f);
    OwnEffect(ese, 0);
    SpawnSpray(this, SPT_PLASMA, 1.0f, 0.25f, FLOAT3D(0.0f, 2.5f, 0.0f));
  }
  // The meteor: lava stones, a blast as big as a rocket's five times over and its own sound.
  void MeteorExplosion(void)
  {
    OwnSpray(SPT_LAVA_STONES, 4.0f, 0.5f, 0.03125f);
    RocketExplosion(5.0f);
    m_soBlast.Set3DParameters(150.0f, 10.0f, 1.5f, 1.0f);
    PlaySound(m_soBlast, SOUND_METEOR_BLAST, SPF_3D);
  }

  /* the light, the trail and the explosion */

  // The light of the kind; bLive FALSE while the dead projectile lingers.
  void SetupLightSource(BOOL bLive)
  {
    CLightSource lsNew;
    lsNew.ls_ulFlags = LSF_NONPERSISTENT | LSF_DYNAMIC;
    lsNew.ls_rHotSpot = 0.0f;
    lsNew.ls_plftLensFlare = NULL;
    lsNew.ls_paoAnimation = NULL;
    const ProjectileLight *ppl = ProjectileLightOfKind(m_prtType);
    if (ppl != NULL) {
      lsNew.ls_colColor = bLive || !ppl->bDarkWhenDead ? ppl->colLight : 0x000000FF;
      lsNew.ls_rFallOff = ppl->fFallOff;
      lsNew.ls_rHotSpot = ppl->fHotSpot;
      lsNew.ls_plftLensFlare = ppl->plftFlare;
    }
    lsNew.ls_penEntity = this;
    m_lsLight.ls_penEntity = this;
    m_lsLight.SetLightSource(lsNew);
  }

  // Resets the list of last positions the kind's trail draws from.
  void PrepareTrail(void)
  {
    switch ((INDEX)m_prtType) {
    case PT_ROCKET: case PT_WALKERROCKET: case PT_CATMAN: case PT_DEVIL_ROCKET: case PT_SHOOTER_WOODEN_DART:
      Particles_RocketTrail_Prepare(this);
      break;
    case PT_GRENADE: Particles_GrenadeTrail_Prepare(this); break;
    case PT_FIRECRACKER: case PT_BEAST_BIG_PROJECTILE: case PT_DEVIL_GUIDED_PROJECTILE: case PT_DEMON_FIREBALL:
      Particles_FirecrackerTrail_Prepare(this);
      break;
    case PT_ROCKETMAN: case PT_BEAST_PROJECTILE: case PT_SHOOTER_FIREBALL:
      Particles_Fireball01Trail_Prepare(this);
      break;
    case PT_BOMBERMAN: Particles_BombTrail_Prepare(this); break;
    case PT_LAVAMAN_BIG_BOMB: case PT_LAVAMAN_BOMB: Particles_LavaBombTrail_Prepare(this); break;
    case PT_LAVA_COMET: Particles_LavaTrail_Prepare(this); break;
    default: break;
    }
  }

  // The setup of the kind; FALSE for a kind that has none.
  BOOL SetUpKind(void)
  {
    BOOL bSetUp = TRUE;
    switch ((INDEX)m_prtType) {
    case PT_ROCKET: PlayerRocket(); break;
    case PT_GRENADE: PlayerGrenade(); break;
    case PT_FLAME: PlayerFlame(); break;
    case PT_LASER: PlayerLaserRay(); break;
    case PT_WALKERROCKET: WalkerRocket(); break;
    case PT_CATMAN: CatmanProjectile(); break;
    case PT_FIRECRACKER: HeadmanFirecracker(); break;
    case PT_ROCKETMAN: HeadmanRocketman(); break;
    case PT_BOMBERMAN: HeadmanBomberman(); break;
    case PT_BONEMAN: BonemanProjectile(); break;
    case PT_WOMAN: WomanProjectile(); break;
    case PT_DRAGONMAN: DragonmanProjectile(0); break;
    case PT_DRAGONMAN_STRONG: DragonmanProjectile(1); break;
    case PT_STONEMAN: ElementalRock(0, 0); break;
    case PT_STONEMAN_BIG: ElementalRock(1, 0); break;
    case PT_STONEMAN_LARGE: ElementalRock(2, 0); break;
    case PT_LAVAMAN_STONE: ElementalRock(0, 1); break;
    case PT_ICEMAN: ElementalRock(0, 2); break;
    case PT_ICEMAN_BIG: ElementalRock(1, 2); break;
    case PT_ICEMAN_LARGE: ElementalRock(2, 2); break;
    case PT_LAVAMAN_BIG_BOMB: case PT_LAVAMAN_BOMB: LavaManBomb(); break;
    case PT_HUANMAN: HuanmanProjectile(); break;
    case PT_FISHMAN: FishmanProjectile(); break;
    case PT_MANTAMAN: MantamanProjectile(); break;
    case PT_CYBORG_LASER: CyborgLaser(); break;
    case PT_CYBORG_BOMB: CyborgBomb(); break;
    case PT_LAVA_COMET: LavaBall(); break;
    case PT_BEAST_PROJECTILE: BeastProjectile(); break;
    case PT_BEAST_BIG_PROJECTILE: BeastBigProjectile(); break;
    case PT_BEAST_DEBRIS: BeastDebris(); break;
    case PT_BEAST_BIG_DEBRIS: BeastBigDebris(); break;
    case PT_DEVIL_LASER: DevilLaser(); break;
    case PT_DEVIL_ROCKET: DevilRocket(); break;
    case PT_DEVIL_GUIDED_PROJECTILE: DevilGuidedProjectile(); break;
    case PT_GRUNT_SOLDIER_LASER: GruntSoldierLaser(); break;
    case PT_GRUNT_COMMANDER_LASER: GruntCommanderLaser(); break;
    case PT_GUFFY_PROJECTILE: GuffyProjectile(); break;
    case PT_DEMON_FIREBALL: DemonFireball(); break;
    case PT_SHOOTER_WOODEN_DART: ShooterWoodenDart(); break;
    case PT_SHOOTER_FIREBALL: ShooterFireball(); break;
    case PT_SHOOTER_FLAME: ShooterFlame(); break;
    case PT_EXOTECHLARVA_PLASMA: LarvaPlasma(); break;
    case PT_EXOTECHLARVA_TAIL_PROJECTILE: LarvaTail(); break;
    case PT_AIR_ELEMENTAL_WIND_BLAST: WindBlast(); break;
    case PT_AFTERBURNER_DEBRIS: AfterburnerDebris(); break;
    case PT_METEOR: Meteor(); break;
    default: bSetUp = FALSE; break;
    }
    return bSetUp;
  }

  // Step 9: the explosion of the kind.
  void SpawnExplosion(void)
  {
    switch ((INDEX)m_prtType) {
    case PT_ROCKET: case PT_WALKERROCKET: case PT_GUFFY_PROJECTILE: case PT_EXOTECHLARVA_TAIL_PROJECTILE:
      RocketExplosion(1.0f);
      break;
    case PT_GRENADE: GrenadeExplosion(1.0f); break;
    case PT_LASER: LaserExplosion(); break;
    case PT_BOMBERMAN: case PT_CYBORG_BOMB: BombermanExplosion(); break;
    case PT_LAVAMAN_BIG_BOMB: LavaBigBombExplosion(); break;
    case PT_LAVAMAN_BOMB: case PT_LAVA_COMET: LavaBombExplosion(); break;
    case PT_BEAST_PROJECTILE: BeastExplosion(); break;
    case PT_BEAST_BIG_PROJECTILE: BeastBigExplosion(); break;
    case PT_BEAST_DEBRIS: BeastDebrisExplosion(); break;
    case PT_BEAST_BIG_DEBRIS: BeastBigDebrisExplosion(); break;
    case PT_DEVIL_ROCKET: DevilRocketExplosion(); break;
    case PT_DEVIL_GUIDED_PROJECTILE: DevilGuidedProjectileExplosion(); break;
    case PT_DEMON_FIREBALL: DemonFireballExplosion(); break;
    case PT_SHOOTER_WOODEN_DART: ShooterWoodenDartExplosion(); break;
    case PT_SHOOTER_FIREBALL: ShooterFireballExplosion(); break;
    case PT_EXOTECHLARVA_PLASMA: LarvaPlasmaExplosion(); break;
    case PT_METEOR: MeteorExplosion(); break;
    default: break;
    }
  }

  void SpawnEffect(const CPlacement3D &plEffect, const ESpawnEffect &eSpawnEffect)
  {
    CEntityPointer penEffect = CreateEntity(plEffect, CLASS_BASIC_EFFECT);
    penEffect->Initialize(eSpawnEffect);
  }

  /* the steps the setups share */

  // Steps 2 and 3: the body's render type and its physics, collision and entity flags.
  void InitBody(BOOL bEditorModel, ULONG ulPhysics, ULONG ulCollision, BOOL bEntityFlag)
  {
    if (bEditorModel) {
      InitAsEditorModel();
    } else {
      InitAsModel();
    }
    SetPhysicsFlags(ulPhysics);
    SetCollisionFlags(ulCollision);
    if (bEntityFlag) {
      SetFlags(GetFlags() | PROJECTILE_ENTITY_FLAG);
    }
  }

  // Step 4: the model and its main texture (none for 0).
  void BodyModel(SLONG idModel, SLONG idTexture)
  {
    SetModel(idModel);
    if (idTexture != 0) {
      SetModelMainTexture(idTexture);
    }
  }

  // Step 4 with reflection and specular textures.
  void BodyComponents(ULONG idModel, ULONG idTexture, ULONG idReflection, ULONG idSpecular)
  {
    SetComponents(this, *en_pmoModelObject, idModel, idTexture, idReflection, idSpecular, 0);
  }

  void BodyAttachment(INDEX iAttachment, ULONG idModel, ULONG idTexture)
  {
    AddAttachmentToModel(this, *en_pmoModelObject, iAttachment, idModel, idTexture, 0, 0, 0);
  }

  // Step 5.
  void StretchBody(const FLOAT3D &vStretch)
  {
    en_pmoModelObject->StretchModel(vStretch);
    ModelChangeNotify();
  }

  void StretchBody(FLOAT fStretch)
  {
    StretchBody(FLOAT3D(fStretch, fStretch, fStretch));
  }

  // Step 6: propelled keeps its drive, free has none.
  void LaunchPropelled(FLOAT fSpeed)
  {
    LaunchAsPropelledProjectile(FLOAT3D(0.0f, 0.0f, -fSpeed), LauncherToMove());
  }

  void LaunchFree(const FLOAT3D &vSpeed)
  {
    LaunchAsFreeProjectile(vSpeed, LauncherToMove());
  }

  // The launcher as a movable entity, NULL when it is none.
  CMovableEntity *LauncherToMove(void)
  {
    CEntity *pen = Launcher();
    if (pen == NULL || !(pen->en_ulPhysicsFlags & EPF_ISMOVABLE)) {
      return NULL;
    }
    return (CMovableEntity *)pen;
  }

  // Step 8: a looping 3D flight sound.
  void FlightSound(SLONG idSound, FLOAT fFalloff, FLOAT fHotSpot, FLOAT fVolume, FLOAT fPitch)
  {
    m_soFlight.Set3DParameters(fFalloff, fHotSpot, fVolume, fPitch);
    PlaySound(m_soFlight, idSound, 3);
  }

  // Step 9: flight time, direct damage, health and flight mode.
  void Life(FLOAT tmFlight, FLOAT fDamage, FLOAT fHealth, enum ProjectileMovingType pmt)
  {
    m_tmFlight = tmFlight;
    m_fDamage = fDamage;
    en_fHealth = fHealth;
    m_pmtMovingType = pmt;
  }

  // Step 9: range damage and the range enemies hear the hit in.
  void RangeDamage(FLOAT fDamage, FLOAT fHotSpot, FLOAT fFallOff, FLOAT fHear)
  {
    m_bRangeDamage = TRUE;
    m_fRangeDamage = fDamage;
    m_fHotSpotRange = fHotSpot;
    m_fFallOffRange = fFallOff;
    m_fHearRange = fHear;
  }

  // Step 9: the linger, the collision box switch and the invisible start.
  void Times(FLOAT tmLinger, FLOAT tmBoxSwitch, FLOAT tmInvisible)
  {
    m_tmLinger = tmLinger;
    m_tmBoxSwitch = tmBoxSwitch;
    m_tmInvisible = tmInvisible;
  }

  // Step 9: the flags L, S and D.
  void Flags(BOOL bLight, BOOL bOwnKind, BOOL bDestroyable)
  {
    m_bHasLight = bLight;
    m_bHitsOwnKind = bOwnKind;
    m_bDestroyable = bDestroyable;
  }

  /* the setups of the kinds */

  void PlayerRocket(void)
  {
    InitBody(FALSE, 0xA0000204, 0xA3AC08, FALSE);
    BodyModel(MODEL_ROCKET, TEXTURE_ROCKET);
    StretchBody(1.0f);
    LaunchPropelled(30.0f);
    FlightSound(SOUND_FLYING, 20.0f, 2.0f, 1.0f, 1.0f);
    Life(30.0f, ByCooperative(100.0f, 75.0f), 5.0f, PMT_FLYING);
    RangeDamage(ByCooperative(50.0f, 75.0f), 4.0f, 8.0f, 50.0f);
    Flags(TRUE, TRUE, TRUE);
    Times(1.125f, 0.1f, 0.05f);
  }

  void WalkerRocket(void)
  {
    InitBody(FALSE, 0xA0000204, 0xA3AC08, FALSE);
    BodyModel(MODEL_ROCKET, TEXTURE_ROCKET);
    StretchBody(1.0f);
    LaunchPropelled(30.0f);
    FlightSound(SOUND_FLYING, 20.0f, 2.0f, 1.0f, 1.0f);
    Life(30.0f, ByDifficulty(100.0f, 40.0f), 5.0f, PMT_FLYING);
    RangeDamage(ByDifficulty(50.0f, 20.0f), 4.0f, 8.0f, 50.0f);
    Flags(TRUE, TRUE, TRUE);
    Times(1.125f, 0.1f, 0.05f);
  }

  void PlayerGrenade(void)
  {
    InitBody(FALSE, 0x60000206, 0xA3AC08, FALSE);
    BodyModel(MODEL_GRENADE, TEXTURE_GRENADE);
    StretchBody(1.0f);
    LaunchFree(FLOAT3D(0.0f, 5.0f, -m_fLaunchSpeed));
    const FLOAT r1 = FRnd();
    const FLOAT r2 = FRnd();
    SetDesiredRotation(ANGLE3D(0, r1 * 120.0f + 120.0f, r2 * 250.0f - 125.0f));
    Life(3.0f, 75.0f, 20.0f, PMT_SLIDING);
    RangeDamage(100.0f, 4.0f, 8.0f, 50.0f);
    Flags(TRUE, TRUE, TRUE);
    Times(0.0f, 0.1f, 0.05f);
    // a hard impact hurts it
    en_fJumpControlMultiplier = 0.0f;
    en_fDeceleration = 25.0f;
    en_fBounceDampParallel = 0.6f;
    en_fBounceDampNormal = 0.75f;
    en_fCollisionSpeedLimit = 45.0f;
    en_fCollisionDamageFactor = 10.0f;
  }

  // Faster by the launcher's own speed forward, never slower than its drive.
  void PlayerFlame(void)
  {
    InitBody(TRUE, 0x20000204, 0x238C04, TRUE);
    BodyModel(MODEL_FLAME, 0);
    StretchBody(1.0f);
    FLOAT fLauncherSpeed = 0.0f;
    CMovableEntity *penLauncher = LauncherToMove();
    if (penLauncher != NULL) {
      FLOAT3D vForward;
      AnglesToDirectionVector(GetPlacement().pl_aOrientation, vForward);
      fLauncherSpeed = penLauncher->en_vCurrentTranslation % vForward;
    }
    LaunchPropelled(25.0f + std::max(0.0f, fLauncherSpeed));
    Life(1.0f, ByCooperative(10.0f, 4.0f), 0.0f, PMT_SLIDING);
    Flags(TRUE, FALSE, FALSE);
    Times(0.3f, 0.1f, 0.0f);
  }

  void PlayerLaserRay(void)
  {
    InitBody(FALSE, 0xA0000204, 0xA3AC08, TRUE);
    BodyModel(MODEL_LASER, TEXTURE_GREEN_LASER);
    en_pmoModelObject->PlayAnim(1, 0);
    StretchBody(1.0f);
    LaunchPropelled(120.0f);
    Life(3.0f, 20.0f, 0.0f, PMT_FLYING);
    Flags(TRUE, FALSE, FALSE);
    Times(0.0f, 0.1f, 0.025f);
  }

  void CatmanProjectile(void)
  {
    InitBody(FALSE, 0xA0000204, 0x238C04, TRUE);
    BodyModel(MODEL_CATMAN_FIRE, TEXTURE_CATMAN_FIRE);
    StretchBody(1.0f);
    LaunchPropelled(15.0f);
    Life(5.0f, 5.0f, 0.0f, PMT_FLYING);
    Flags(TRUE, FALSE, FALSE);
  }

  void HeadmanFirecracker(void)
  {
    InitBody(FALSE, 0x20000207, 0x238C04, TRUE);
    BodyModel(MODEL_HEADMAN_FIRECRACKER, TEXTURE_HEADMAN_FIRECRACKER);
    StretchBody(0.75f);
    LaunchPropelled(25.0f);
    const FLOAT r1 = FRnd();
    SetDesiredRotation(ANGLE3D(0, 0, r1 * 20.0f - 10.0f));
    Life(5.0f, 4.0f, 0.0f, PMT_SLIDING);
  }

  void HeadmanRocketman(void)
  {
    InitBody(FALSE, 0xA0000204, 0x238C04, TRUE);
    BodyComponents(MODEL_HEADMAN_BLADE, TEXTURE_HEADMAN_BLADE, TEX_REFL_LIGHTBLUEMETAL01, TEX_SPEC_MEDIUM);
    for (INDEX i = 0; i < 3; i++) {
      BodyAttachment(i, MODEL_HEADMAN_BLADE_FLAME, TEXTURE_HEADMAN_BLADE_FLAME);
    }
    StretchBody(0.5f);
    LaunchPropelled(30.0f);
    Life(5.0f, 5.0f, 0.0f, PMT_FLYING);
    Flags(TRUE, FALSE, FALSE);
  }

  void HeadmanBomberman(void)
  {
    InitBody(FALSE, 0x60000206, 0xA3AC08, FALSE);
    BodyModel(MODEL_HEADMAN_BOMB, TEXTURE_HEADMAN_BOMB);
    StretchBody(1.0f);
    LaunchFree(FLOAT3D(0.0f, 0.0f, -m_fLaunchSpeed));
    const FLOAT r1 = FRnd();
    const FLOAT r2 = FRnd();
    SetDesiredRotation(ANGLE3D(0, r1 * 360.0f - 180.0f, r2 * 360.0f - 180.0f));
    Life(2.5f, 10.0f, 5.0f, PMT_FLYING);
    RangeDamage(15.0f, 1.0f, 6.0f, 25.0f);
    Flags(FALSE, TRUE, TRUE);
  }

  void BonemanProjectile(void)
  {
    InitBody(FALSE, 0xA0000204, 0x238C04, TRUE);
    BodyModel(MODEL_BONEMAN_FIRE, TEXTURE_BONEMAN_FIRE);
    StretchBody(1.0f);
    LaunchPropelled(30.0f);
    Life(5.0f, 10.0f, 0.0f, PMT_SLIDING);
  }

  void WomanProjectile(void)
  {
    InitBody(FALSE, 0xA0000204, 0x238C04, TRUE);
    BodyModel(MODEL_WOMAN_FIRE, TEXTURE_WOMAN_FIRE);
    StretchBody(1.0f);
    LaunchPropelled(30.0f);
    Life(5.0f, 8.0f, 0.0f, PMT_FLYING);
    Flags(TRUE, FALSE, FALSE);
  }

  void DragonmanProjectile(INDEX iStrong)
  {
    InitBody(FALSE, 0x20000204, 0x238C04, TRUE);
    BodyModel(MODEL_DRAGONMAN_FIRE, iStrong == 0 ? TEXTURE_DRAGONMAN_FIRE1 : TEXTURE_DRAGONMAN_FIRE2);
    StretchBody(1.0f);
    LaunchPropelled(iStrong == 0 ? 30.0f : 40.0f);
    Life(5.0f, iStrong == 0 ? 7.0f : 14.0f, 0.0f, PMT_FLYING);
    Flags(TRUE, FALSE, FALSE);
  }

  // iSize 0, 1, 2; iMaterial 0 stone, 1 lava, 2 ice.
  void ElementalRock(INDEX iSize, INDEX iMaterial)
  {
    InitBody(FALSE, 0x20000204, 0xA3AC08, FALSE);
    if (iMaterial == 0) {
      BodyModel(MODEL_ELEM_STONE, TEXTURE_ELEM_STONE);
    } else if (iMaterial == 1) {
      BodyModel(MODEL_ELEM_LAVA_STONE, TEXTURE_ELEM_LAVA_STONE);
      BodyAttachment(0, MODEL_ELEM_LAVA_STONE_FLARE, TEXTURE_ELEM_LAVA_STONE_FLARE);
    } else {
      BodyModel(MODEL_ELEM_ICE, TEXTURE_ELEM_ICE);
    }
    StretchBody(_afRockStretch[iSize]);
    LaunchPropelled(_afRockSpeed[iSize]);
    const FLOAT r1 = FRnd();
    SetDesiredRotation(ANGLE3D(0, 0, r1 * 1800.0f - 900.0f));
    Life(5.0f, _afRockDamage[iSize], _afRockHealth[iSize], PMT_SLIDING);
    Flags(FALSE, FALSE, TRUE);
    // they never take impact damage
    en_fCollisionSpeedLimit = 1000.0f;
    en_fCollisionDamageFactor = 0.0f;
  }

  // The big bomb and the small one; the big one trails lava stones.
  void LavaManBomb(void)
  {
    const BOOL bBig = m_prtType == PT_LAVAMAN_BIG_BOMB;
    InitBody(FALSE, 0x60000206, 0xA3AC08, FALSE);
    BodyModel(MODEL_ELEM_LAVA_BOMB, TEXTURE_ELEM_LAVA_BOMB);
    BodyAttachment(0, MODEL_ELEM_LAVA_BOMB_FLARE, TEXTURE_ELEM_LAVA_BOMB_FLARE);
    StretchBody(bBig ? 6.0f : 1.5f);
    LaunchFree(FLOAT3D(0.0f, 0.0f, -m_fLaunchSpeed));
    const FLOAT r1 = FRnd();
    SetDesiredRotation(ANGLE3D(0, r1 * 360.0f - 180.0f, 0));
    if (bBig) {
      Life(20.0f, 20.0f, 30.0f, PMT_FLYING);
      RangeDamage(10.0f, 7.5f, 15.0f, 50.0f);
    } else {
      Life(20.0f, 10.0f, 10.0f, PMT_FLYING);
      RangeDamage(5.0f, 5.0f, 10.0f, 50.0f);
    }
    Flags(FALSE, FALSE, TRUE);
    Times(4.0f, 0.0f, 0.0f);
    if (bBig) {
      CEntityPointer penSpray = CreateEntity(GetPlacement(), CLASS_BLOOD_SPRAY);
      penSpray->SetParent(this);
      ESpawnSpray eSpawnSpray;
      eSpawnSpray.sptType = SPT_LAVA_STONES;
      eSpawnSpray.fDamagePower = 4.0f;
      eSpawnSpray.fSizeMultiplier = 0.5f;
      eSpawnSpray.vDirection = FLOAT3D(0.0f, -0.5f, 0.0f);
      eSpawnSpray.penOwner = this;
      penSpray->Initialize(eSpawnSpray);
    }
  }

  void HuanmanProjectile(void)
  {
    InitBody(FALSE, 0xA0000204, 0x238C04, TRUE);
    BodyComponents(MODEL_HUANMAN_FIRE, TEXTURE_HUANMAN_FIRE, TEX_REFL_LIGHTMETAL01, TEX_SPEC_STRONG);
    BodyAttachment(0, MODEL_HUANMAN_FLARE, TEXTURE_HUANMAN_FLARE);
    StretchBody(0.5f);
    LaunchPropelled(30.0f);
    Life(5.0f, 10.0f, 0.0f, PMT_FLYING);
    Flags(TRUE, FALSE, FALSE);
  }

  void FishmanProjectile(void)
  {
    InitBody(FALSE, 0xA0000204, 0x238C04, TRUE);
    BodyComponents(MODEL_FISHMAN_FIRE, TEXTURE_FISHMAN_FIRE, 0, 0);
    StretchBody(1.0f);
    LaunchPropelled(30.0f);
    Life(5.0f, 5.0f, 0.0f, PMT_FLYING);
    Flags(TRUE, FALSE, FALSE);
  }

  void MantamanProjectile(void)
  {
    InitBody(FALSE, 0xA0000204, 0x238C04, TRUE);
    BodyComponents(MODEL_MANTAMAN_FIRE, TEXTURE_MANTAMAN_FIRE, 0, 0);
    StretchBody(1.0f);
    LaunchPropelled(35.0f);
    Life(5.0f, 7.0f, 0.0f, PMT_FLYING);
    Flags(TRUE, FALSE, FALSE);
  }

  void CyborgLaser(void)
  {
    InitBody(FALSE, 0xA0000204, 0x238C04, TRUE);
    BodyComponents(MODEL_CYBORG_LASER, TEXTURE_CYBORG_LASER, 0, 0);
    StretchBody(1.0f);
    LaunchPropelled(60.0f);
    Life(4.0f, 5.0f, 0.0f, PMT_FLYING);
    Flags(TRUE, FALSE, FALSE);
  }

  void CyborgBomb(void)
  {
    InitBody(FALSE, 0x60000206, 0xA3AC08, FALSE);
    BodyModel(MODEL_CYBORG_BOMB, TEXTURE_CYBORG_BOMB);
    StretchBody(1.0f);
    LaunchFree(FLOAT3D(0.0f, 0.0f, -m_fLaunchSpeed));
    Life(2.5f, 10.0f, 5.0f, PMT_FLYING);
    RangeDamage(15.0f, 1.0f, 6.0f, 25.0f);
    Flags(FALSE, TRUE, TRUE);
  }

  void LavaBall(void)
  {
    InitBody(FALSE, 0x20000206, 0x238C04, FALSE);
    BodyModel(MODEL_LAVA, TEXTURE_LAVA);
    AddAttachment(0, MODEL_LAVA_FLARE, TEXTURE_LAVA_FLARE);
    StretchBody(1.0f);
    LaunchFree(FLOAT3D(0.0f, 0.0f, -m_fLaunchSpeed));
    const FLOAT r1 = FRnd();
    const FLOAT r2 = FRnd();
    SetDesiredRotation(ANGLE3D(0, r1 * 360.0f - 180.0f, r2 * 360.0f - 180.0f));
    Life(5.0f, 5.0f, 0.0f, PMT_FLYING);
    RangeDamage(5.0f, 1.0f, 4.0f, 0.0f);
  }

  void BeastProjectile(void)
  {
    TargetLaunchersEnemy();
    InitBody(FALSE, 0x20000204, 0xA3AC08, FALSE);
    BodyModel(MODEL_BEAST_FIRE, TEXTURE_BEAST_FIRE);
    StretchBody(1.5f);
    LaunchPropelled(60.0f);
    FlightSound(SOUND_BEAST_FLYING, 20.0f, 2.0f, 1.0f, 1.0f);
    Life(10.0f, 10.0f, 10.0f, PMT_GUIDED);
    Flags(FALSE, FALSE, TRUE);
    m_fGuidedSpeed = 30.0f;
    m_aSteerSpeed = 175.0f;
  }

  void BeastBigProjectile(void)
  {
    TargetLaunchersEnemy();
    InitBody(FALSE, 0x20000204, 0xA3AC08, FALSE);
    BodyModel(MODEL_BEAST_FIRE, TEXTURE_BEAST_BIG_FIRE);
    StretchBody(2.5f);
    LaunchPropelled(60.0f);
    FlightSound(SOUND_BEAST_FLYING, 50.0f, 2.0f, 1.0f, 0.75f);
    Life(10.0f, 20.0f, 10000.0f, PMT_GUIDED_FAST);
    m_fGuidedSpeed = 90.0f;
    m_aSteerSpeed = 100.0f;
  }

  // The debris of a beast's projectile: animation 1, or 6 on a draw of exactly 1.
  void BeastDebrisOf(SLONG idTexture, FLOAT fStretch)
  {
    InitBody(FALSE, 0x60000206, 0xA3AC08, FALSE);
    BodyModel(MODEL_BEAST_FIRE, idTexture);
    en_pmoModelObject->StartAnim((INDEX)FRnd() * 5 + 1);
    StretchBody(fStretch);
    LaunchFree(FLOAT3D(0.0f, 0.0f, -20.0f));
    Life(10.0f, 0.0f, 1.0f, PMT_FLYING);
    Flags(FALSE, FALSE, TRUE);
    m_aSteerSpeed = 100.0f;
  }

  void BeastDebris(void)
  {
    BeastDebrisOf(TEXTURE_BEAST_FIRE, 0.75f);
  }

  void BeastBigDebris(void)
  {
    BeastDebrisOf(TEXTURE_BEAST_BIG_FIRE, 1.0f);
  }

  void DevilLaser(void)
  {
    InitBody(FALSE, 0xA0000204, 0x238C04, TRUE);
    BodyComponents(MODEL_CYBORG_LASER, TEXTURE_CYBORG_LASER, 0, 0);
    StretchBody(FLOAT3D(4.0f, 4.0f, 2.0f));
    LaunchPropelled(100.0f);
    Life(5.0f, 10.0f, 0.0f, PMT_FLYING);
    Flags(TRUE, FALSE, FALSE);
  }

  void DevilRocket(void)
  {
    InitBody(FALSE, 0xA0000204, 0xA3AC08, FALSE);
    BodyModel(MODEL_ROCKET, TEXTURE_ROCKET);
    StretchBody(FLOAT3D(12.0f, 12.0f, 8.0f));
    LaunchPropelled(60.0f);
    FlightSound(SOUND_FLYING, 100.0f, 2.0f, 1.0f, 1.0f);
    Life(50.0f, 50.0f, 25.0f, PMT_FLYING);
    RangeDamage(50.0f, 2.0f, 10.0f, 100.0f);
    Flags(TRUE, TRUE, TRUE);
    Times(1.125f, 10000.0f, 0.05f);
  }

  void DevilGuidedProjectile(void)
  {
    TargetLaunchersEnemy();
    InitBody(FALSE, 0x20000204, 0xA3AC08, FALSE);
    BodyModel(MODEL_BEAST_FIRE, TEXTURE_BEAST_BIG_FIRE);
    StretchBody(2.5f);
    LaunchPropelled(80.0f);
    FlightSound(SOUND_FLYING, 250.0f, 2.0f, 1.0f, 0.75f);
    Life(20.0f, 20.0f, 30.0f, PMT_GUIDED);
    Flags(FALSE, FALSE, TRUE);
    m_fGuidedSpeed = 30.0f;
    m_aSteerSpeed = 100.0f;
  }

  void GruntLaser(SLONG idTexture, FLOAT fSpeed)
  {
    InitBody(FALSE, 0xA0000204, 0x238C04, TRUE);
    BodyModel(MODEL_GRUNT_PROJECTILE, idTexture);
    en_pmoModelObject->PlayAnim(0, 0);
    StretchBody(1.0f);
    LaunchPropelled(fSpeed);
    Life(3.0f, 10.0f, 0.0f, PMT_FLYING);
    Flags(TRUE, FALSE, FALSE);
    Times(0.0f, 0.1f, 0.025f);
  }

  void GruntSoldierLaser(void)
  {
    GruntLaser(TEXTURE_GRUNT_PROJECTILE_01, 45.0f);
  }

  void GruntCommanderLaser(void)
  {
    GruntLaser(TEXTURE_GRUNT_PROJECTILE_02, 55.0f);
  }

  void GuffyProjectile(void)
  {
    InitBody(FALSE, 0xA0000204, 0x238C04, FALSE);
    BodyModel(MODEL_GUFFY_PROJECTILE, TEXTURE_GUFFY_PROJECTILE);
    en_pmoModelObject->PlayAnim(0, 2);
    StretchBody(1.0f);
    LaunchPropelled(50.0f);
    FlightSound(SOUND_FLYING, 20.0f, 2.0f, 1.0f, 1.0f);
    Life(30.0f, 10.0f, 10000.0f, PMT_FLYING);
    RangeDamage(10.0f, 4.0f, 8.0f, 50.0f);
    Flags(TRUE, FALSE, FALSE);
    Times(1.125f, 0.1f, 0.05f);
  }

  void DemonFireball(void)
  {
    TargetLaunchersEnemy();
    InitBody(FALSE, 0x20000204, 0xA3AC08, FALSE);
    BodyModel(MODEL_DEMON_FIREBALL, TEXTURE_DEMON_FIREBALL);
    StretchBody(2.5f);
    LaunchPropelled(100.0f);
    FlightSound(SOUND_BEAST_FLYING, 50.0f, 2.0f, 1.0f, 0.75f);
    Life(12.0f, 20.0f, 10000.0f, PMT_GUIDED_FAST);
    Flags(FALSE, FALSE, TRUE);
    m_fGuidedSpeed = 90.0f;
    m_aSteerSpeed = 200.0f;
  }

  void ShooterWoodenDart(void)
  {
    InitBody(FALSE, 0xA0000204, 0xA3AC08, FALSE);
    BodyModel(MODEL_SHOOTER_WOODEN_DART, TEXTURE_SHOOTER_WOODEN_DART);
    StretchBody(1.0f);
    LaunchPropelled(30.0f);
    Life(10.0f, ByDifficulty(10.0f, 5.0f), 5.0f, PMT_FLYING);
    Flags(FALSE, FALSE, TRUE);
    Times(1.125f, 0.1f, 0.05f);
  }

  void ShooterFireball(void)
  {
    InitBody(FALSE, 0xA0000204, 0xA3AC08, FALSE);
    BodyModel(MODEL_BEAST_FIRE, TEXTURE_BEAST_BIG_FIRE);
    StretchBody(0.25f);
    LaunchPropelled(30.0f);
    Life(10.0f, ByDifficulty(15.0f, 7.5f), 5.0f, PMT_FLYING);
    Flags(TRUE, FALSE, TRUE);
    Times(0.125f, 0.1f, 0.05f);
  }

  void ShooterFlame(void)
  {
    InitBody(FALSE, 0xA0000204, 0xA3AC08, TRUE);
    BodyModel(MODEL_FLAME, 0);
    StretchBody(1.0f);
    LaunchPropelled(10.0f);
    Life(1.0f, 3.0f, 0.0f, PMT_FLYING);
    Flags(TRUE, FALSE, FALSE);
    Times(0.3f, 0.0f, 0.0f);
  }

  void LarvaPlasma(void)
  {
    InitBody(FALSE, 0xA0000204, 0x238C04, FALSE);
    BodyModel(MODEL_LARVA_PLASMA, TEXTURE_LARVA_PLASMA);
    BodyAttachment(1, MODEL_LARVA_PLASMA_BALL, TEXTURE_LARVA_PLASMA_BALL);
    StretchBody(2.5f);
    LaunchPropelled(60.0f);
    FlightSound(SOUND_FLYING, 20.0f, 2.0f, 1.0f, 1.0f);
    Life(30.0f, ByCooperative(30.0f, 25.0f), 100.0f, PMT_FLYING_REBOUNDING);
    RangeDamage(ByCooperative(30.0f, 25.0f), 4.0f, 8.0f, 50.0f);
    Flags(TRUE, FALSE, FALSE);
    Times(0.05f, 0.1f, 0.05f);
    m_ctRebounds = 4;
  }

  void LarvaTail(void)
  {
    TargetLaunchersEnemy();
    InitBody(FALSE, 0x20000207, 0xA3AC08, FALSE);
    BodyModel(MODEL_LARVA_TAIL, TEXTURE_LARVA_TAIL);
    StretchBody(4.0f);
    LaunchPropelled(30.0f);
    FlightSound(SOUND_LARVA_PROJECTILE, 50.0f, 10.0f, 1.0f, 1.0f);
    Life(12.0f, 10.0f, 10.0f, PMT_GUIDED_SLIDING);
    Flags(FALSE, FALSE, TRUE);
    m_aSteerSpeed = 275.0f;
  }

  void WindBlast(void)
  {
    InitBody(TRUE, 0x20000207, 0x238C04, TRUE);
    BodyModel(MODEL_AIRELEMENTAL_WIND, TEXTURE_AIRELEMENTAL_WIND);
    StretchBody(3.0f);
    LaunchPropelled(50.0f);
    Life(5.0f, 20.0f, 0.0f, PMT_SLIDING);
  }

  void AfterburnerDebris(void)
  {
    Particles_AfterBurner_Prepare(this);
    InitBody(TRUE, 0x20000206, 0x238C04, FALSE);
    BodyModel(MODEL_MARKER, TEXTURE_MARKER);
    StretchBody(1.0f);
    LaunchFree(FLOAT3D(0.0f, 0.0f, -m_fLaunchSpeed));
    const FLOAT r1 = FRnd();
    const FLOAT r2 = FRnd();
    SetDesiredRotation(ANGLE3D(0, r1 * 360.0f - 180.0f, r2 * 360.0f - 180.0f));
    Life(10.0f, 0.0f, 0.0f, PMT_FLYING);
    RangeDamage(0.0f, 0.0f, 0.0f, 0.0f);
    Times(2.0f, 0.0f, 0.0f);
  }

  // Its size follows the launch; it stays until its blast has played.
  void Meteor(void)
  {
    InitBody(FALSE, 0xA0000204, 0xA3AC08, FALSE);
    BodyModel(MODEL_ELEM_LAVA_BOMB, TEXTURE_ELEM_LAVA_BOMB);
    StretchBody(m_fStretch);
    Particles_AfterBurner_Prepare(this);
    LaunchPropelled(m_fLaunchSpeed);
    FlightSound(SOUND_FLYING, 250.0f, 10.0f, 2.0f, 1.0f);
    Life(30.0f, 100.0f, 100.0f, PMT_FLYING);
    RangeDamage(100.0f, 15.0f, 30.0f, 100.0f);
    Flags(FALSE, TRUE, FALSE);
    Times(GetSoundLength(SOUND_METEOR_BLAST) + 0.25f, 0.1f, 0.05f);
  }

procedures:
  // Flies on its launch drive until its time is up or it touches something.
  ProjectileFly() {
    CEntity *penObstacle = ObstacleAtLaunch();
    if (penObstacle != NULL) {
      ProjectileTouch(penObstacle);
      return EEnd();
    }
    wait(m_tmFlight) {
      on (EBegin) : { resume; }
      on (ETimer) : {
        ProjectileHit();
        return EEnd();
      }
      on (ETouch eTouch) : {
        m_tmIgnoreLauncher = 0.0f;
        if (HitsEntity(eTouch.penOther)) {
          ProjectileTouch(eTouch.penOther);
          return EEnd();
        }
        resume;
      }
      on (EPass ePass) : {
        if (PassCounts(ePass.penOther)) {
          ProjectileTouch(ePass.penOther);
          return EEnd();
        }
        resume;
      }
      on (EDeath) : {
        if (m_bDestroyable) {
          ProjectileHit();
          return EEnd();
        }
        resume;
      }
    }
    return EEnd();
  }

  // Steered toward the target; touches do not count.
  ProjectileGuidedFly() {
    CEntity *penObstacle = ObstacleAtLaunch();
    if (penObstacle != NULL) {
      ProjectileTouch(penObstacle);
      return EEnd();
    }
    while (!SteeredFlightOver()) {
      wait(PROJECTILE_STEP) {
        on (EBegin) : {
          GuidedStep();
          resume;
        }
        on (EPass ePass) : {
          if (PassCounts(ePass.penOther)) {
            ProjectileTouch(ePass.penOther);
            return EEnd();
          }
          resume;
        }
        on (EDeath) : {
          if (m_bDestroyable) {
            ProjectileHit();
            return EEnd();
          }
          resume;
        }
        on (ETimer) : { stop; }
      }
    }
    return EEnd();
  }

  // Steered fast, up to ten times its speed while the target is behind; a straight touch counts.
  ProjectileGuidedFastFly() {
    CEntity *penObstacle = ObstacleAtLaunch();
    if (penObstacle != NULL) {
      ProjectileTouch(penObstacle);
      return EEnd();
    }
    while (!SteeredFlightOver()) {
      wait(PROJECTILE_STEP) {
        on (EBegin) : {
          GuidedFastStep();
          resume;
        }
        on (ETouch eTouch) : {
          m_tmIgnoreLauncher = 0.0f;
          if (HitsEntity(eTouch.penOther) && !IsOfClass(eTouch.penOther, "Demon")) {
            FLOAT3D vSpeed = en_vCurrentTranslation;
            const FLOAT fSpeed = vSpeed.Length();
            if (fSpeed > 0.0f) {
              vSpeed /= fSpeed;
            }
            if (std::fabs(vSpeed % (const FLOAT3D &)eTouch.plCollision) > 0.35f) {
              ProjectileTouch(eTouch.penOther);
              return EEnd();
            }
          }
          resume;
        }
        on (EPass ePass) : {
          const BOOL bIgnoresProjectiles = m_prtType == PT_DEMON_FIREBALL || m_prtType == PT_BEAST_BIG_PROJECTILE;
          if (PassCounts(ePass.penOther) && !(bIgnoresProjectiles && IsOfClass(ePass.penOther, "Projectile"))) {
            ProjectileTouch(ePass.penOther);
            return EEnd();
          }
          resume;
        }
        on (EDeath) : {
          if (m_bDestroyable) {
            ProjectileHit();
            return EEnd();
          }
          resume;
        }
        on (ETimer) : { stop; }
      }
    }
    return EEnd();
  }

  // Steered along the ground, turning only in heading.
  ProjectileGuidedSlide() {
    CEntity *penObstacle = ObstacleAtLaunch();
    if (penObstacle != NULL) {
      ProjectileTouch(penObstacle);
      return EEnd();
    }
    while (!SteeredFlightOver()) {
      wait(PROJECTILE_STEP) {
        on (EBegin) : {
          GuidedSlideStep();
          resume;
        }
        on (EPass ePass) : {
          if (PassCounts(ePass.penOther)) {
            ProjectileTouch(ePass.penOther);
            return EEnd();
          }
          resume;
        }
        on (EDeath) : {
          if (m_bDestroyable) {
            ProjectileHit();
            return EEnd();
          }
          resume;
        }
        on (ETimer) : { stop; }
      }
    }
    return EEnd();
  }

  // Goes on along brushes and dies when it has slowed down; a flame burns through enemies, a
  // wind blast through anything that moves.
  ProjectileSlide() {
    CEntity *penObstacle = ObstacleAtLaunch();
    if (penObstacle != NULL) {
      ProjectileTouch(penObstacle);
      return EEnd();
    }
    wait(m_tmFlight) {
      on (EBegin) : { resume; }
      on (ETimer) : {
        ProjectileHit();
        return EEnd();
      }
      on (ETouch eTouch) : {
        m_tmIgnoreLauncher = 0.0f;
        const BOOL bBrush = (eTouch.penOther->GetRenderType() & 4) != 0;
        if (m_prtType == PT_FLAME && bBrush && !m_bFlameSpawned) {
          SpawnFlame(Inflictor(), eTouch.penOther, GetPlacement().pl_vPosition);
          m_bFlameSpawned = TRUE;
        }
        if (bBrush) {
          BounceSound();
        }
        if (!bBrush && HitsEntity(eTouch.penOther)) {
          ProjectileTouch(eTouch.penOther);
          return EEnd();
        }
        if (en_vCurrentTranslation.Length() < en_vDesiredTranslation.Length() * 0.25f) {
          ProjectileHit();
          return EEnd();
        }
        resume;
      }
      on (EPass ePass) : {
        if (PassCounts(ePass.penOther)) {
          ProjectileTouch(ePass.penOther);
          const BOOL bFlameGoesOn = m_prtType == PT_FLAME && IsDerivedFromClass(ePass.penOther, "Enemy Base");
          const BOOL bBlastGoesOn = m_prtType == PT_AIR_ELEMENTAL_WIND_BLAST &&
                                    IsDerivedFromClass(ePass.penOther, "MovableEntity");
          if (!bFlameGoesOn && !bBlastGoesOn) {
            return EEnd();
          }
        }
        resume;
      }
      on (EDeath) : {
        if (m_bDestroyable) {
          ProjectileHit();
          return EEnd();
        }
        resume;
      }
    }
    return EEnd();
  }

  // Flies and rebounds off brushes while it has rebounds left.
  ProjectileFlyRebounding() {
    CEntity *penObstacle = ObstacleAtLaunch();
    if (penObstacle != NULL) {
      ProjectileTouch(penObstacle);
      return EEnd();
    }
    wait(m_tmFlight) {
      on (EBegin) : { resume; }
      on (ETimer) : {
        ProjectileHit();
        return EEnd();
      }
      on (ETouch eTouch) : {
        m_tmIgnoreLauncher = 0.0f;
        if (eTouch.penOther->GetRenderType() == RT_BRUSH && m_ctRebounds > 0) {
          Rebound(eTouch.plCollision);
          resume;
        }
        if (HitsEntity(eTouch.penOther)) {
          ProjectileTouch(eTouch.penOther);
          return EEnd();
        }
        resume;
      }
      on (EPass ePass) : {
        if (PassCounts(ePass.penOther)) {
          ProjectileTouch(ePass.penOther);
          return EEnd();
        }
        resume;
      }
      on (EDeath) : {
        if (m_bDestroyable) {
          ProjectileHit();
          return EEnd();
        }
        resume;
      }
    }
    return EEnd();
  }

  Main(ELaunchProjectile elp) {
    // 1. what the launch gives
    m_penLauncher = elp.penLauncher;
    m_prtType = elp.prtType;
    m_fLaunchSpeed = elp.fSpeed;
    m_fStretch = elp.fStretch;
    // 2.
    SetPredictable(TRUE);
    // 3. the launcher is not hit in the first second
    m_tmIgnoreLauncher = _pTimer->CurrentTick() + 1.0f;
    m_penLastHit = NULL;
    // 4.
    PrepareTrail();
    // 5. a kind without a setup goes at once, without flying or damage
    if (!SetUpKind()) {
      Destroy();
      return;
    }
    // 6.
    if (m_bHasLight) {
      SetupLightSource(TRUE);
    }
    // 7.
    m_tmStart = _pTimer->CurrentTick();
    // 8. the flight, which an EEnd sent to the projectile ends as well
    if (m_pmtMovingType == PMT_GUIDED) {
      wait() {
        on (EBegin) : { call ProjectileGuidedFly(); }
        on (EEnd) : { stop; }
      }
    } else if (m_pmtMovingType == PMT_GUIDED_FAST) {
      wait() {
        on (EBegin) : { call ProjectileGuidedFastFly(); }
        on (EEnd) : { stop; }
      }
    } else if (m_pmtMovingType == PMT_FLYING) {
      wait() {
        on (EBegin) : { call ProjectileFly(); }
        on (EEnd) : { stop; }
      }
    } else if (m_pmtMovingType == PMT_SLIDING) {
      wait() {
        on (EBegin) : { call ProjectileSlide(); }
        on (EEnd) : { stop; }
      }
    } else if (m_pmtMovingType == PMT_FLYING_REBOUNDING) {
      wait() {
        on (EBegin) : { call ProjectileFlyRebounding(); }
        on (EEnd) : { stop; }
      }
    } else if (m_pmtMovingType == PMT_GUIDED_SLIDING) {
      wait() {
        on (EBegin) : { call ProjectileGuidedSlide(); }
        on (EEnd) : { stop; }
      }
    }
    // 9.
    SpawnExplosion();
    // 10. invisible, still and not colliding while it lingers
    if (m_tmLinger > 0.0f) {
      SwitchToEditorModel();
      ForceFullStop();
      SetCollisionFlags(0);
      if (m_bHasLight) {
        SetupLightSource(FALSE);
      }
      wait(m_tmLinger) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
      }
    }
    // 11.
    Destroy();
    return;
  }
};
