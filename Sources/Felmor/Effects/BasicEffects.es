601
%{
#include <Engine/Base/Anim.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Network/Network.h>
#include <Engine/Sound/SoundObject.h>

#include <algorithm>
#include <cmath>
#include <cstring>
%}

uses "Engine/Light/LightSource";
uses "Felmor/World/Common/Common";
uses "Felmor/World/Global";
uses "Felmor/Level/MovingBrush";
uses "Felmor/Effects/Particles/Particles";

// What a basic effect shows; each value is one recipe of the class.
enum BasicEffectType {
  0 BET_NONE "None",
  1 BET_ROCKET "Rocket",
  2 BET_ROCKET_PLANE "Rocket plane",
  3 BET_GRENADE "Grenade",
  4 BET_GRENADE_PLANE "Grenade plane",
  5 BET_EXPLOSIONSTAIN "Explosionstain",
  6 BET_SHOCKWAVE "Shockwave",
  7 BET_LASERWAVE "Laserwave",
  10 BET_BLOOD_SPILL "Blood spill",
  11 BET_BLOOD_STAIN "Blood stain",
  19 BET_BLOOD_STAINGROW "Blood staingrow",
  12 BET_BLOOD_EXPLODE "Blood explode",
  13 BET_CANNON "Cannon",
  14 BET_CANNON_PLANE "Cannon plane",
  15 BET_CANNON_EXPLOSION_STAIN "Cannon explosion stain",
  16 BET_CANNON_SHOCKWAVE "Cannon shockwave",
  17 BET_TELEPORT "Teleport",
  18 BET_BOMB "Bomb",
  20 BET_BULLET_TRAIL "Bullet trail",
  21 BET_GIZMO_SPLASH_FX "Gizmo splash fx",
  22 BET_GIZMO_STAIN "Gizmo stain",
  30 BET_BULLET_STAIN_STONE "Bullet stain stone",
  31 BET_BULLET_STAIN_SAND "Bullet stain sand",
  32 BET_BULLET_STAIN_WATER "Bullet stain water",
  33 BET_BULLET_STAIN_UNDERWATER "Bullet stain underwater",
  34 BET_BULLET_STAIN_STONENOSOUND "Bullet stain stonenosound",
  35 BET_BULLET_STAIN_SANDNOSOUND "Bullet stain sandnosound",
  36 BET_BULLET_STAIN_WATERNOSOUND "Bullet stain waternosound",
  37 BET_BULLET_STAIN_UNDERWATER_NO_SOUND "Bullet stain underwater no sound",
  38 BET_BULLET_STAIN_RED_SAND "Bullet stain red sand",
  39 BET_BULLET_STAIN_RED_SAND_NO_SOUND "Bullet stain red sand no sound",
  40 BET_LIGHT_CANNON "Light cannon",
  41 BET_CANNON_NO_LIGHT "Cannon no light",
  42 BET_BULLET_STAIN_GRASS "Bullet stain grass",
  43 BET_BULLET_STAIN_WOOD "Bullet stain wood",
  44 BET_BULLET_STAIN_GRASS_NO_SOUND "Bullet stain grass no sound",
  45 BET_BULLET_STAIN_WOOD_NO_SOUND "Bullet stain wood no sound",
  46 BET_EXPLOSION_DEBRIS "Explosion debris",
  47 BET_EXPLOSION_SMOKE "Explosion smoke",
  48 BET_SUMMONER_STAR_EXPLOSION "Summoner star explosion",
  49 BET_COLLECT_ENERGY "Collect energy",
  50 BET_GROWING_SWIRL "Growing swirl",
  52 BET_DISAPPEAR_DUST "Disappear dust",
  53 BET_DUST_FALL "Dust fall",
  54 BET_BULLET_STAIN_SNOW "Bullet stain snow",
  55 BET_BULLET_STAIN_SNOW_NO_SOUND "Bullet stain snow",
};

// Creates an effect: the type, the surface it sits on and the direction blood runs, its size (or
// for a bullet hole the direction its sparks fly) and a colour for the types that take one.
event ESpawnEffect {   // 0x2590000
  enum BasicEffectType betType,
  FLOAT3D vNormal,
  FLOAT3D vDirection,
  FLOAT3D vStretch,
  COLOR colMultiplyColor,
};

%{
#define SESSION_GORE 34   // INDEX: 0 or less no blood, 1 green, 2 red, 3 flowers

static INDEX GoreLevel(void)
{
  INDEX iGore;
  memcpy(&iGore, (const UBYTE *)_pNetwork->GetSessionProperties() + SESSION_GORE * 4, sizeof(iGore));
  return iGore;
}

// The bullet holes: the types whose fit to a wall also takes the gravity at the hole.
static BOOL IsBulletStain(INDEX iType)
{
  return (iType >= BET_BULLET_STAIN_STONE && iType <= BET_BULLET_STAIN_RED_SAND_NO_SOUND) ||
         (iType >= BET_BULLET_STAIN_GRASS && iType <= BET_BULLET_STAIN_WOOD_NO_SOUND) ||
         iType == BET_BULLET_STAIN_SNOW || iType == BET_BULLET_STAIN_SNOW_NO_SOUND;
}

// The gravity's direction at a point of a brush sector, from the force its brush gives there.
static void SectorGravity(CBrushSector &bsc, const FLOAT3D &vPoint, FLOAT3D &vGravity)
{
  CForceStrength fsGravity, fsField;
  bsc.GetEntity()->GetForce((bsc.bsc_ulFlags >> BSCB_FORCE) & 0xFF, vPoint, fsGravity, fsField);
  vGravity = fsGravity.fs_vDirection;
}

// The stain textures by a random number's two low bits.
static const INDEX _aiStainTextures[4] = {
  TEXTURE_BLOOD_STAIN4, TEXTURE_BLOOD_STAIN1, TEXTURE_BLOOD_STAIN2, TEXTURE_BLOOD_STAIN3,
};

// Each precache list: components in the order they are obtained, up to a row of kind 0.
struct PrecacheEntry {
  char chKind;   // 'm' model, 't' texture, 's' sound
  INDEX iComponent;
};

// The components each type shows or plays, for a spawner that precaches the class with the type.
static const PrecacheEntry _apeRocket[] = {{'s', SOUND_EXPLOSION}, {'m', MODEL_EXPLOSION}, {'t', TEXTURE_EXPLOSION},
  {'m', MODEL_PARTICLES}, {'t', TEXTURE_PARTICLES}, {'m', MODEL_EXPLOSION_PLANE}, {'t', TEXTURE_EXPLOSION},
  {'m', MODEL_PARTICLES_PLANE}, {'t', TEXTURE_PARTICLES}, {0, 0}};
static const PrecacheEntry _apeGrenade[] = {{'s', SOUND_EXPLOSION}, {'m', MODEL_GRENADE}, {'t', TEXTURE_GRENADE},
  {'m', MODEL_PARTICLES}, {'t', TEXTURE_PARTICLES}, {'m', MODEL_GRENADE_PLANE}, {'t', TEXTURE_GRENADE},
  {'m', MODEL_PARTICLES_PLANE}, {'t', TEXTURE_PARTICLES}, {0, 0}};
static const PrecacheEntry _apeStain[] = {{'m', MODEL_EXPLOSION_STAIN}, {'t', TEXTURE_EXPLOSION_STAIN}, {0, 0}};
static const PrecacheEntry _apeShockWave[] = {{'m', MODEL_SHOCKWAVE}, {'t', TEXTURE_SHOCKWAVE}, {0, 0}};
static const PrecacheEntry _apeLaserWave[] = {{'m', MODEL_LASERWAVE}, {'t', TEXTURE_LASERWAVE}, {0, 0}};
static const PrecacheEntry _apeBloodStain[] = {{'m', MODEL_BLOOD_STAIN}, {'t', TEXTURE_BLOOD_STAIN1},
  {'t', TEXTURE_BLOOD_STAIN2}, {'t', TEXTURE_BLOOD_STAIN3}, {'t', TEXTURE_BLOOD_STAIN4}, {'t', TEXTURE_BLOOD_SPILL1},
  {'t', TEXTURE_BLOOD_SPILL2}, {'t', TEXTURE_BLOOD_SPILL3}, {'t', TEXTURE_BLOOD_FLOWER1}, {'t', TEXTURE_BLOOD_FLOWER2},
  {'t', TEXTURE_BLOOD_FLOWER3}, {0, 0}};
static const PrecacheEntry _apeBloodExplode[] = {{'m', MODEL_BLOOD_EXPLODE}, {'t', TEXTURE_BLOOD_EXPLODE},
  {'s', SOUND_BLOOD}, {0, 0}};
static const PrecacheEntry _apeCannon[] = {{'s', SOUND_EXPLOSION}, {'m', MODEL_CANNON}, {'t', TEXTURE_CANNON},
  {'m', MODEL_CANNON_PLANE}, {'t', TEXTURE_CANNON}, {'m', MODEL_CANNONSHOCKWAVE}, {'t', TEXTURE_CANNONSHOCKWAVE}, {0, 0}};
static const PrecacheEntry _apeCannonStain[] = {{'m', MODEL_CANNON_EXPLOSION_STAIN},
  {'t', TEXTURE_CANNON_EXPLOSION_STAIN}, {0, 0}};
static const PrecacheEntry _apeTeleport[] = {{'m', MODEL_TELEPORT_EFFECT}, {'t', TEXTURE_TELEPORT_EFFECT},
  {'s', SOUND_TELEPORT}, {0, 0}};
static const PrecacheEntry _apeBulletTrail[] = {{'m', MODEL_BULLET_TRAIL}, {'t', TEXTURE_BULLET_TRAIL}, {0, 0}};
static const PrecacheEntry _apeGizmoSplash[] = {{'m', MODEL_BULLET_EXPLOSION}, {'t', TEXTURE_BULLET_EXPLOSION},
  {'s', SOUND_GIZMO_SPLASH}, {0, 0}};
static const PrecacheEntry _apeBulletStain[] = {{'m', MODEL_BULLET_EXPLOSION}, {'t', TEXTURE_BULLET_EXPLOSION},
  {'t', TEXTURE_BULLET_SAND}, {'m', MODEL_SHOCKWAVE}, {'t', TEXTURE_WATER_WAVE}, {'s', SOUND_BULLET_STONE},
  {'s', SOUND_BULLET_SAND}, {'s', SOUND_BULLET_WATER}, {'m', MODEL_BULLET_HIT}, {'t', TEXTURE_BULLET_HIT},
  {'s', SOUND_BULLET_GRASS}, {'s', SOUND_BULLET_WOOD}, {'s', SOUND_BULLET_SNOW}, {0, 0}};

static const PrecacheEntry *PrecacheListOfType(INDEX iUser)
{
  switch (iUser) {
  case BET_ROCKET: case BET_ROCKET_PLANE: return _apeRocket;
  case BET_GRENADE: case BET_GRENADE_PLANE: case BET_BOMB: return _apeGrenade;
  case BET_EXPLOSIONSTAIN: return _apeStain;
  case BET_SHOCKWAVE: return _apeShockWave;
  case BET_LASERWAVE: return _apeLaserWave;
  case BET_BLOOD_SPILL: case BET_BLOOD_STAIN: case BET_BLOOD_STAINGROW: case BET_GIZMO_STAIN: return _apeBloodStain;
  case BET_BLOOD_EXPLODE: return _apeBloodExplode;
  case BET_CANNON: case BET_CANNON_PLANE: case BET_CANNON_SHOCKWAVE: case BET_LIGHT_CANNON: case BET_CANNON_NO_LIGHT:
    return _apeCannon;
  case BET_CANNON_EXPLOSION_STAIN: return _apeCannonStain;
  case BET_TELEPORT: return _apeTeleport;
  case BET_BULLET_TRAIL: return _apeBulletTrail;
  case BET_GIZMO_SPLASH_FX: return _apeGizmoSplash;
  default: return IsBulletStain(iUser) ? _apeBulletStain : NULL;
  }
}

void CBasicEffect_OnPrecache(CDLLEntityClass *pdec, INDEX iUser)
{
  const PrecacheEntry *ppe = PrecacheListOfType(iUser);
  for (; ppe != NULL && ppe->chKind != 0; ppe++) {
    switch (ppe->chKind) {
    case 'm': pdec->PrecacheModel(ppe->iComponent); break;
    case 't': pdec->PrecacheTexture(ppe->iComponent); break;
    default: pdec->PrecacheSound(ppe->iComponent); break;
    }
  }
}
%}

// The game's one-shot visual effect: an explosion, a stain, a shock wave, a teleport flash, a
// bullet hole with its sparks, a bullet trail or a particle effect. Spawned with ESpawnEffect,
// it sets itself up by its type, shows, fades, waits for its sound and particles, and ends;
// EStop and the destruction of the brush it sticks to end it early.
class CBasicEffect : CRationalEntity {
name "BasicEffect";
thumbnail "";
features "CanBePredictable", "ImplementsOnPrecache";

properties:
  1 enum BasicEffectType m_betType = BET_NONE,                 // 0x25901
  2 FLOAT m_fWaitTime = 0.0f,                                  // 0x25902: shown before fading
  3 FLOAT m_fFadeTime = 0.0f,                                  // 0x25903: fading out
  4 BOOL m_bFade = FALSE,                                      // 0x25904: fading now
  5 FLOAT m_fFadeStartTime = 0.0f,                             // 0x25905
  9 FLOAT m_fFadeStartAlpha = 1.0f,                            // 0x25909: 0 to 1
  6 FLOAT3D m_vNormal = FLOAT3D(0, 0, 0),                      // 0x25906
  7 FLOAT3D m_vStretch = FLOAT3D(0, 0, 0),                     // 0x25907: or a bullet hole's spark direction
  8 FLOAT3D m_vDirection = FLOAT3D(0, 0, 0),                   // 0x25908: where blood runs
 10 FLOAT m_fDepthSortOffset = 0.0f,                           // 0x2590A
 11 FLOAT m_fFadeInSpeed = 0.0f,                               // 0x2590B: 0 no fade-in
 12 FLOAT m_tmSpawn = 0.0f,                                    // 0x2590C
 13 FLOAT m_tmWaitAfterDeath = 0.0f,                           // 0x2590D: hidden, for the particles
 20 BOOL m_bLightSource = FALSE,                               // 0x25914
 21 CAnimObject m_aoLightAnimation,                            // 0x25915
 22 INDEX m_iLightAnimation = -1,                              // 0x25916: below 0 none
 23 COLOR m_colMultiplyColor = 0xFFFFFFFF,                     // 0x25917
 30 CSoundObject m_soEffect,                                   // 0x2591E
 31 FLOAT m_fSoundTime = 0.0f,                                 // 0x2591F: length of the sound played
 40 enum EffectParticlesType m_eptType = EFPT_NONE,            // 0x25928: the sparks of a bullet hole
 41 FLOAT m_fReserved = 0.0f,                                  // 0x25929
 42 FLOAT3D m_vGravity = FLOAT3D(0, 0, 0),                     // 0x2592A: for the sparks
  {
    CLightSource m_lsLightSource;
  }

components:
  1 model   MODEL_EXPLOSION             "Models\\Effects\\ExplosionRocket\\ExplosionRocket.mdl",
  2 model   MODEL_EXPLOSION_PLANE       "Models\\Effects\\ExplosionRocket\\ExplosionRocket3D.mdl",
  3 texture TEXTURE_EXPLOSION           "Models\\Effects\\Explosionrocket\\Texture.tex",
  4 model   MODEL_GRENADE               "Models\\Effects\\ExplosionGrenade\\ExplosionGrenade.mdl",
  5 model   MODEL_GRENADE_PLANE         "Models\\Effects\\ExplosionGrenade\\ExplosionGrenade3D.mdl",
  6 texture TEXTURE_GRENADE             "Models\\Effects\\ExplosionGrenade\\Texture.tex",
  7 model   MODEL_PARTICLES             "Models\\Effects\\ExplosionParticles\\Particles.mdl",
  8 model   MODEL_PARTICLES_PLANE       "Models\\Effects\\ExplosionParticles\\Particles3D.mdl",
  9 texture TEXTURE_PARTICLES           "Models\\Effects\\ExplosionParticles\\Texture.tex",
 10 sound   SOUND_EXPLOSION             "Sounds\\Weapons\\_Explosion02.wav",
 11 model   MODEL_CANNON                "Models\\Effects\\ExplosionGrenade\\ExplosionGrenade.mdl",
 12 model   MODEL_CANNON_PLANE          "Models\\Effects\\ExplosionGrenade\\ExplosionGrenade3D.mdl",
 13 texture TEXTURE_CANNON              "Models\\Effects\\ExplosionGrenade\\Texture.tex",
 15 model   MODEL_BULLET_EXPLOSION      "Models\\Effects\\BulletParticles\\BulletParticles.mdl",
 16 texture TEXTURE_BULLET_EXPLOSION    "Models\\Effects\\BulletParticles\\BulletParticles.tex",
 18 model   MODEL_BULLET_HIT            "Models\\Effects\\BulletOnTheWall\\Bullet.mdl",
 19 texture TEXTURE_BULLET_HIT          "Models\\Effects\\BulletOnTheWall\\Bullet.tex",
 21 model   MODEL_BLOOD_EXPLODE         "Models\\Effects\\BloodCloud\\BloodCloud.mdl",
 22 texture TEXTURE_BLOOD_EXPLODE       "Models\\Effects\\BloodCloud\\BloodCloud.tex",
 23 model   MODEL_BLOOD_STAIN           "Models\\Effects\\BloodOnTheWall01\\Blood.mdl",
 24 texture TEXTURE_BLOOD_STAIN1        "Models\\Effects\\BloodOnTheWall01\\BloodStain01.tex",
 25 texture TEXTURE_BLOOD_STAIN2        "Models\\Effects\\BloodOnTheWall01\\BloodStain02.tex",
 26 texture TEXTURE_BLOOD_STAIN3        "Models\\Effects\\BloodOnTheWall01\\BloodStain03.tex",
 27 texture TEXTURE_BLOOD_STAIN4        "Models\\Effects\\BloodOnTheWall01\\BloodStain04.tex",
 28 texture TEXTURE_BLOOD_SPILL1        "Models\\Effects\\BloodOnTheWall01\\BloodSpill02.tex",
 29 texture TEXTURE_BLOOD_SPILL2        "Models\\Effects\\BloodOnTheWall01\\BloodSpill05.tex",
 30 texture TEXTURE_BLOOD_SPILL3        "Models\\Effects\\BloodOnTheWall01\\BloodSpill06.tex",
 31 texture TEXTURE_BLOOD_FLOWER1       "Models\\Effects\\Flowers\\Flowers1s.tex",
 32 texture TEXTURE_BLOOD_FLOWER2       "Models\\Effects\\Flowers\\Flowers2s.tex",
 33 texture TEXTURE_BLOOD_FLOWER3       "Models\\Effects\\Flowers\\Flowers3s.tex",
 40 model   MODEL_SHOCKWAVE             "Models\\Effects\\ShockWave01\\ShockWave.mdl",
 41 texture TEXTURE_SHOCKWAVE           "Models\\Effects\\ShockWave01\\Textures\\ShockWave.tex",
 42 model   MODEL_CANNONSHOCKWAVE       "Models\\Effects\\ShockWave01\\ShockWave.mdl",
 43 texture TEXTURE_CANNONSHOCKWAVE     "Models\\Effects\\ShockWave01\\Textures\\ShockWave.tex",
 45 model   MODEL_EXPLOSION_STAIN       "Models\\Effects\\BurnedStainOnTheWall\\BurnedStainOnTheWall.mdl",
 46 texture TEXTURE_EXPLOSION_STAIN     "Models\\Effects\\BurnedStainOnTheWall\\BurnedStainOnTheWall.tex",
 47 model   MODEL_CANNON_EXPLOSION_STAIN "Models\\Effects\\BurnedStainOnTheWall\\BurnedStainOnTheWall.mdl",
 48 texture TEXTURE_CANNON_EXPLOSION_STAIN "Models\\Effects\\BurnedStainOnTheWall\\BurnedStainOnTheWall.tex",
 50 model   MODEL_LASERWAVE             "Models\\Effects\\ShockWaveGreen\\ShockWaveGreen.mdl",
 51 texture TEXTURE_LASERWAVE           "Models\\Effects\\ShockWaveGreen\\ShockWaveGreen.tex",
 61 model   MODEL_TELEPORT_EFFECT       "Models\\Effects\\Teleport01\\Teleport.mdl",
 62 texture TEXTURE_TELEPORT_EFFECT     "Textures\\Effects\\Effect01\\Effect.tex",
 63 sound   SOUND_TELEPORT              "Sounds\\Misc\\Teleport.wav",
 70 texture TEXTURE_BULLET_TRAIL        "Models\\Effects\\BulletTrail\\BulletTrail.tex",
 71 model   MODEL_BULLET_TRAIL          "Models\\Effects\\BulletTrail\\BulletTrail.mdl",
 80 sound   SOUND_GIZMO_SPLASH          "Models\\Enemies\\Gizmo\\Sounds\\Death.wav",
 90 sound   SOUND_BULLET_STONE          "Sounds\\Weapons\\_BulletHitWall.wav",
 91 sound   SOUND_BULLET_SAND           "Sounds\\Weapons\\BulletHitSand.wav",
 92 sound   SOUND_BULLET_WATER          "Sounds\\Weapons\\BulletHitWater.wav",
 93 sound   SOUND_BLOOD                 "Sounds\\Weapons\\_BulletHitFlesh.wav",
 94 texture TEXTURE_BULLET_SAND         "Models\\Effects\\BulletOnTheWall\\BulletSand.tex",
 95 sound   SOUND_BULLET_GRASS          "SoundsMP\\Weapons\\BulletHitGrass.wav",
 96 sound   SOUND_BULLET_WOOD           "SoundsMP\\Weapons\\BulletHitWood.wav",
 97 sound   SOUND_BULLET_SNOW           "SoundsMP\\Weapons\\BulletHitSnow.wav",
100 texture TEXTURE_WATER_WAVE          "Models\\Effects\\ShockWave01\\Textures\\WaterWave.tex",

functions:
  // The light is not saved with the entity: it is built again from the properties.
  void Read_t(CTStream *istr)
  {
    CRationalEntity::Read_t(istr);
    if (m_bLightSource) {
      SetupLightSource();
    }
  }

  void DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck)
  {
    CRationalEntity::DumpSync_t(strm, iExtensiveSyncCheck);
    strm.FPrintF_t("Type: %d\n", (INDEX)m_betType);
  }

  // A predictor shows no light of its own.
  CLightSource *GetLightSource(void)
  {
    if (m_bLightSource && !IsPredictor()) {
      return &m_lsLightSource;
    }
    return NULL;
  }

  // The model fades out, or grows in from transparent; it casts no shadow.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    CModelObject *pmo = en_pmoModelObject;
    if (m_bFade) {
      const FLOAT fRemaining = std::max(0.0f, m_fFadeStartTime + m_fFadeTime - _pTimer->CurrentTick());
      const UBYTE ubAlpha = (UBYTE)(fRemaining * m_fFadeStartAlpha / m_fFadeTime * 255.0f);
      pmo->mo_colBlendColor = (pmo->mo_colBlendColor & ~(COLOR)0xFF) | ubAlpha;
    } else if (m_fFadeInSpeed > 0.0f) {
      // without a wait there is nothing to grow into: shown whole at once
      FLOAT f = 1.0f;
      if (m_fWaitTime != 0.0f) {
        f = (_pTimer->GetLerpedCurrentTick() - m_tmSpawn) * m_fFadeInSpeed / m_fWaitTime;
      }
      const UBYTE ubAlpha = f < 0.0f ? 0 : (UBYTE)(std::min(f, 1.0f) * 255.0f);
      pmo->mo_colBlendColor = (pmo->mo_colBlendColor & ~(COLOR)0xFF) | ubAlpha;
    }
    return FALSE;
  }

  void RenderParticles(void)
  {
    if (m_eptType != EFPT_NONE) {
      Particles_BulletSpray(en_ulID, GetLerpedPlacement().pl_vPosition, m_vGravity, m_eptType, m_tmSpawn, m_vStretch,
                            0.3f);
    }
    const FLOAT fMeanStretch = (m_vStretch(1) + m_vStretch(2) + m_vStretch(3)) / 3.0f;
    switch ((INDEX)m_betType) {
    case BET_EXPLOSION_DEBRIS:
      Particles_ExplosionDebris1(this, m_tmSpawn, m_vStretch, m_colMultiplyColor);
      Particles_ExplosionDebris2(this, m_tmSpawn, m_vStretch, m_colMultiplyColor);
      Particles_ExplosionDebris3(this, m_tmSpawn, m_vStretch, m_colMultiplyColor);
      break;
    case BET_COLLECT_ENERGY:
      Particles_CollectEnergy(this, m_tmSpawn, m_tmSpawn + m_fWaitTime);
      break;
    case BET_EXPLOSION_SMOKE:
      if (_pTimer->GetLerpedCurrentTick() > m_tmSpawn + m_fWaitTime) {
        Particles_ExplosionSmoke(this, m_tmSpawn + m_fWaitTime, m_vStretch, m_colMultiplyColor);
      }
      break;
    case BET_SUMMONER_STAR_EXPLOSION:
      Particles_SummonerExplode(this, GetPlacement().pl_vPosition, 60.0f, 1.0f, m_tmSpawn, m_fWaitTime);
      break;
    case BET_GROWING_SWIRL:
      Particles_GrowingSwirl(this, fMeanStretch, m_tmSpawn);
      break;
    case BET_DISAPPEAR_DUST:
      Particles_DisappearDust(this, fMeanStretch, m_tmSpawn);
      break;
    case BET_DUST_FALL:
      Particles_DustFall(this, m_tmSpawn, m_vStretch);
      break;
    default:
      break;
    }
  }

  FLOAT GetDepthSortOffset(void)
  {
    return m_fDepthSortOffset;
  }

  /* The light */

  // The dynamic light of the types that have one, with its colour animation when that loads.
  void SetupLightSource(void)
  {
    if (m_iLightAnimation >= 0) {
      try {
        m_aoLightAnimation.SetData_t(CTString(CTFileName::convertFromWin32("Animations\\BasicEffects.ani")));
      } catch (char *strError) {
        WarningMessage(TRANS("Cannot load Animations\\BasicEffects.ani: %s"), strError);
      }
      if (m_aoLightAnimation.GetData() != NULL) {
        m_aoLightAnimation.PlayAnim(m_iLightAnimation, 0);
      }
    }

    CLightSource lsNew;
    lsNew.ls_ulFlags = LSF_NONPERSISTENT | LSF_DYNAMIC;
    lsNew.ls_rHotSpot = 0.0f;
    lsNew.ls_ubPolygonIllumination = 0;
    lsNew.ls_plftLensFlare = NULL;
    lsNew.ls_paoAnimation = m_aoLightAnimation.GetData() != NULL ? &m_aoLightAnimation : NULL;
    switch ((INDEX)m_betType) {
    case BET_ROCKET:
      lsNew.ls_colColor = 0x64646400;
      lsNew.ls_rHotSpot = 3.0f;
      lsNew.ls_rFallOff = 12.5f;
      break;
    case BET_GRENADE:
    case BET_CANNON:
    case BET_LIGHT_CANNON:
      lsNew.ls_colColor = 0xC8C8C800;
      lsNew.ls_rFallOff = 12.5f;
      break;
    case BET_BOMB:
      lsNew.ls_colColor = 0x64646400;
      lsNew.ls_rFallOff = 8.0f;
      break;
    case BET_LASERWAVE:
      lsNew.ls_colColor = 0x00400000;
      lsNew.ls_rFallOff = 1.5f;
      break;
    default:
      break;
    }
    m_lsLightSource.ls_penEntity = this;
    m_lsLightSource.SetLightSource(lsNew);
  }

  /* The steps the recipes share */

  void Stretch(void)
  {
    en_pmoModelObject->mo_Stretch = m_vStretch;
  }

  // Animation 0 once on the main texture and on the texture of every attachment.
  void RestartTextureAnimations(void)
  {
    CModelObject *pmo = en_pmoModelObject;
    pmo->mo_toTexture.PlayAnim(0, 0);
    FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, pmo->mo_lhAttachments, itamo) {
      itamo->amo_moModelObject.mo_toTexture.PlayAnim(0, 0);
    }
  }

  void RandomBanking(void)
  {
    CPlacement3D pl = GetPlacement();
    pl.pl_aOrientation(3) = FRnd() * 360.0f;
    SetPlacement(pl);
  }

  void NormalFacing(void)
  {
    CPlacement3D pl = GetPlacement();
    DirectionVectorToAngles(m_vNormal, pl.pl_aOrientation);
    pl.pl_aOrientation(3) = 0.0f;
    SetPlacement(pl);
  }

  void NormalFacingRandomBanking(void)
  {
    NormalFacing();
    RandomBanking();
  }

  void UpFacing(void)
  {
    CPlacement3D pl = GetPlacement();
    UpVectorToAngles(m_vNormal, pl.pl_aOrientation);
    SetPlacement(pl);
  }

  // A stain faces out of the wall with its -y axis along the direction blood runs in the wall's
  // plane. A direction too short gives it no such axis, and one exactly along the normal none that
  // a normalisation could give: it is faced by the normal with a random banking instead.
  void NormalAndDirection(void)
  {
    if (m_vDirection.Length() >= 0.01f) {
      const FLOAT3D vN = FLOAT3D(m_vNormal).SafeNormalize();
      FLOAT3D vX = m_vDirection * vN;
      if (vX.Length() > 0.0f) {
        vX.Normalize();
        FLOAT3D vY = vX * vN;
        vY.Normalize();
        FLOATmatrix3D m;
        for (INDEX i = 1; i <= 3; i++) {
          m(i, 1) = vX(i);
          m(i, 2) = vY(i);
          m(i, 3) = -vN(i);
        }
        CPlacement3D pl = GetPlacement();
        DecomposeRotationMatrixNoSnap(pl.pl_aOrientation, m);
        SetPlacement(pl);
        return;
      }
    }
    NormalFacingRandomBanking();
  }

  void EffectSound(INDEX iSound, FLOAT fFallOff, FLOAT fHotSpot, FLOAT fVolume, FLOAT fPitch)
  {
    m_soEffect.Set3DParameters(fFallOff, fHotSpot, fVolume, fPitch);
    PlaySound(m_soEffect, iSound, SPF_3D);
    m_fSoundTime = GetSoundLength(iSound);
  }

  // The gravity of the first sector the effect is in; with none it is left as it is.
  void GravityFromSector(void)
  {
    CBrushSector *pbsc = GetFirstSector();
    if (pbsc != NULL) {
      SectorGravity(*pbsc, GetPlacement().pl_vPosition, m_vGravity);
    }
  }

  // Sticks the stain to the polygon under it, shrunk to fit inside its edges; a stain that has no
  // polygon under it, or would have to shrink below a quarter, is hidden but keeps its times.
  void FitToPolygon(void)
  {
    FLOAT3D vPoint;
    FLOATplane3D plPlane;
    FLOAT fDistanceToEdge;
    CBrushPolygon *pbpo = GetNearestPolygon(vPoint, plPlane, fDistanceToEdge);
    if (pbpo == NULL) {
      SwitchToEditorModel();
      return;
    }
    if (IsBulletStain(m_betType)) {
      SectorGravity(*pbpo->bpo_pbscSector, GetPlacement().pl_vPosition, m_vGravity);
    }
    if (pbpo->bpo_ulFlags & BPOF_PASSABLE) {
      SwitchToEditorModel();
      return;
    }
    const FLOAT3D vPos = GetPlacement().pl_vPosition;
    if (std::fabs(vPoint(1) - vPos(1)) + std::fabs(vPoint(2) - vPos(2)) + std::fabs(vPoint(3) - vPos(3)) > 0.3f) {
      SwitchToEditorModel();
      return;
    }
    CModelObject *pmo = en_pmoModelObject;
    FLOATaabbox3D box;
    pmo->GetCurrentFrameBBox(box);
    const FLOAT3D vModelStretch = pmo->mo_Stretch;
    FLOAT fSize = 0.0f;
    for (INDEX i = 1; i <= 3; i++) {
      fSize = std::max(fSize, (box.Max()(i) - box.Min()(i)) * std::fabs(vModelStretch(i)));
    }
    if (0.25f * fSize > 2.0f * fDistanceToEdge) {
      SwitchToEditorModel();
      return;
    }
    // a model without size fits as it is
    const FLOAT fScale = fSize > 0.0f ? std::min(2.0f * fDistanceToEdge / fSize, 1.0f) : 1.0f;
    pmo->StretchModel(vModelStretch * fScale);
    m_vStretch = vModelStretch * fScale;
    ModelChangeNotify();
    SetParent(pbpo->bpo_pbscSector->GetEntity());
  }

  // A model of two components and a model of two more on attachment 0.
  void ModelWithAttachment(INDEX iModel, INDEX iTexture, INDEX iAttachModel, INDEX iAttachTexture)
  {
    SetModel(iModel);
    SetModelMainTexture(iTexture);
    AddAttachment(0, iAttachModel, iAttachTexture);
  }

  /* The recipes */

  void ProjectileExplosion(void)
  {
    SetPredictable(TRUE);
    Stretch();
    ModelWithAttachment(MODEL_EXPLOSION, TEXTURE_EXPLOSION, MODEL_PARTICLES, TEXTURE_PARTICLES);
    RestartTextureAnimations();
    RandomBanking();
    EffectSound(SOUND_EXPLOSION, 150.0f, 3.0f, 1.0f, 1.0f);
    m_fWaitTime = 0.95f;
    m_bLightSource = TRUE;
    m_iLightAnimation = 0;
  }

  void ProjectilePlaneExplosion(void)
  {
    SetPredictable(TRUE);
    Stretch();
    ModelWithAttachment(MODEL_EXPLOSION_PLANE, TEXTURE_EXPLOSION, MODEL_PARTICLES_PLANE, TEXTURE_PARTICLES);
    RestartTextureAnimations();
    NormalFacingRandomBanking();
    m_fWaitTime = 0.95f;
  }

  void GrenadeExplosion(void)
  {
    SetPredictable(TRUE);
    Stretch();
    ModelWithAttachment(MODEL_GRENADE, TEXTURE_GRENADE, MODEL_PARTICLES, TEXTURE_PARTICLES);
    RestartTextureAnimations();
    RandomBanking();
    EffectSound(SOUND_EXPLOSION, 150.0f, 3.0f, 1.0f, 1.0f);
    m_fWaitTime = 0.95f;
    m_bLightSource = TRUE;
    m_iLightAnimation = 1;
  }

  void GrenadePlaneExplosion(void)
  {
    SetPredictable(TRUE);
    Stretch();
    ModelWithAttachment(MODEL_GRENADE_PLANE, TEXTURE_GRENADE, MODEL_PARTICLES_PLANE, TEXTURE_PARTICLES);
    RestartTextureAnimations();
    NormalFacingRandomBanking();
    m_fWaitTime = 0.95f;
  }

  // Its sound and light grow with its size.
  void BombExplosion(void)
  {
    SetPredictable(TRUE);
    Stretch();
    SetModel(MODEL_GRENADE);
    SetModelMainTexture(TEXTURE_GRENADE);
    RestartTextureAnimations();
    const FLOAT fSize = LargestStretch();
    EffectSound(SOUND_EXPLOSION, 50.0f * fSize, 10.0f * fSize, fSize, 1.0f);
    m_fWaitTime = 0.95f;
    m_bLightSource = TRUE;
    m_iLightAnimation = 1;
  }

  // The largest absolute component of the stretch.
  FLOAT LargestStretch(void)
  {
    FLOAT fSize = 0.0f;
    for (INDEX i = 1; i <= 3; i++) {
      fSize = std::max(fSize, std::fabs(m_vStretch(i)));
    }
    return fSize;
  }

  void CannonExplosion(INDEX bLoVolume, INDEX bNoLight)
  {
    SetPredictable(TRUE);
    Stretch();
    SetModel(MODEL_CANNON);
    SetModelMainTexture(TEXTURE_CANNON);
    SetModelColor(m_colMultiplyColor);
    en_pmoModelObject->mo_toTexture.PlayAnim(0, 0);
    RandomBanking();
    EffectSound(SOUND_EXPLOSION, 150.0f, 3.0f, bLoVolume ? 0.5f : 1.0f, 1.0f);
    m_fWaitTime = 0.8f;
    if (!bNoLight) {
      m_bLightSource = TRUE;
      m_iLightAnimation = 1;
    }
  }

  void CannonPlaneExplosion(void)
  {
    SetPredictable(TRUE);
    Stretch();
    SetModel(MODEL_CANNON_PLANE);
    SetModelMainTexture(TEXTURE_CANNON);
    en_pmoModelObject->mo_toTexture.PlayAnim(0, 0);
    NormalFacingRandomBanking();
    m_fWaitTime = 1.2f;
  }

  // At the model's own size, whatever the spawner passed.
  void Stain(void)
  {
    SetModel(MODEL_EXPLOSION_STAIN);
    SetModelMainTexture(TEXTURE_EXPLOSION_STAIN);
    NormalFacingRandomBanking();
    m_fWaitTime = 5.0f;
    m_fFadeTime = 2.5f;
    FitToPolygon();
  }

  void CannonStain(void)
  {
    Stretch();
    SetModel(MODEL_CANNON_EXPLOSION_STAIN);
    SetModelMainTexture(TEXTURE_CANNON_EXPLOSION_STAIN);
    NormalFacingRandomBanking();
    m_fWaitTime = 5.0f;
    m_fFadeTime = 2.5f;
    FitToPolygon();
  }

  void ShockWave(void)
  {
    SetPredictable(TRUE);
    SetModel(MODEL_SHOCKWAVE);
    en_pmoModelObject->PlayAnim(0, 0);
    SetModelMainTexture(TEXTURE_SHOCKWAVE);
    RestartTextureAnimations();
    NormalFacing();
    m_fWaitTime = 0.4f;
    m_fFadeTime = 0.1f;
  }

  void CannonShockWave(void)
  {
    SetPredictable(TRUE);
    Stretch();
    SetModel(MODEL_CANNONSHOCKWAVE);
    en_pmoModelObject->PlayAnim(2, 0);
    SetModelMainTexture(TEXTURE_CANNONSHOCKWAVE);
    en_pmoModelObject->mo_toTexture.PlayAnim(2, 0);
    NormalFacing();
    m_fWaitTime = 1.25f;
    m_fFadeTime = 0.25f;
  }

  void LaserWave(void)
  {
    SetModel(MODEL_LASERWAVE);
    en_pmoModelObject->StretchModel(FLOAT3D(0.75f, 0.75f, 0.75f));
    ModelChangeNotify();
    SetModelMainTexture(TEXTURE_LASERWAVE);
    RestartTextureAnimations();
    NormalFacingRandomBanking();
    m_fWaitTime = 0.05f;
    m_fFadeTime = 0.25f;
    m_bLightSource = TRUE;
    m_iLightAnimation = -1;
    FitToPolygon();
  }

  void TeleportEffect(void)
  {
    SetPredictable(TRUE);
    Stretch();
    SetModel(MODEL_TELEPORT_EFFECT);
    SetModelMainTexture(TEXTURE_TELEPORT_EFFECT);
    en_pmoModelObject->mo_toTexture.PlayAnim(0, 0);
    RandomBanking();
    const FLOAT fSize = LargestStretch();
    EffectSound(SOUND_TELEPORT, 40.0f * fSize, 10.0f * fSize, 1.0f, 1.0f);
    m_fWaitTime = 0.8f;
  }

  void BulletTrail(void)
  {
    Stretch();
    SetModel(MODEL_BULLET_TRAIL);
    SetModelMainTexture(TEXTURE_BULLET_TRAIL);
    SetModelColor(m_colMultiplyColor);
    UpFacing();
    m_fWaitTime = 0.1f;
  }

  // Only its sound: the model is the editor's.
  void GizmoSplashFX(void)
  {
    SetPredictable(TRUE);
    SetModel(MODEL_BULLET_EXPLOSION);
    SetModelMainTexture(TEXTURE_BULLET_EXPLOSION);
    EffectSound(SOUND_GIZMO_SPLASH, 50.0f, 10.0f, 1.0f, 1.0f);
    m_fWaitTime = 0.95f;
  }

  // Blood's texture and colour by the gore level: one of the blood textures, red or green, or a
  // white flower. FALSE when the level shows no blood.
  BOOL BloodLook(INDEX iGore, INDEX iBloodTexture, COLOR colBlood)
  {
    if (iGore <= 0) {
      return FALSE;
    }
    if (iGore == 3) {
      const INDEX iFlower = IRnd() & 3;
      SetModelMainTexture(iFlower == 3 ? TEXTURE_BLOOD_FLOWER3 : iFlower == 2 ? TEXTURE_BLOOD_FLOWER2 : TEXTURE_BLOOD_FLOWER1);
      SetModelColor(0xFFFFFFFF);
    } else {
      SetModelMainTexture(iBloodTexture);
      SetModelColor(colBlood);
    }
    return TRUE;
  }

  // One of the four stain textures by a random choice, drawn only when blood shows as blood.
  INDEX RandomStainTexture(INDEX iGore)
  {
    if (iGore <= 0 || iGore == 3) {
      return 0;
    }
    return _aiStainTextures[IRnd() & 3];
  }

  static COLOR GoreColor(INDEX iGore)
  {
    return iGore == 2 ? 0xFA1414FF : 0x00FA00FF;
  }

  void BloodExplode(void)
  {
    const INDEX iGore = GoreLevel();
    if (iGore <= 0) {
      return;
    }
    SetPredictable(TRUE);
    Stretch();
    SetModel(MODEL_BLOOD_EXPLODE);
    BloodLook(iGore, TEXTURE_BLOOD_EXPLODE, GoreColor(iGore));
    EffectSound(SOUND_BLOOD, 7.5f, 5.0f, 1.0f, 1.0f);
    m_fWaitTime = 0.25f;
    m_fFadeTime = 0.75f;
  }

  // The stains of blood and slime: the model, its look by the gore level (the texture drawn
  // first), its facing, then the times.
  BOOL BloodStainModel(INDEX iGore, INDEX iTexture, COLOR colBlood)
  {
    if (iGore <= 0) {
      return FALSE;
    }
    Stretch();
    SetModel(MODEL_BLOOD_STAIN);
    BloodLook(iGore, iTexture, colBlood);
    NormalAndDirection();
    return TRUE;
  }

  void BloodStain(void)
  {
    const INDEX iGore = GoreLevel();
    if (!BloodStainModel(iGore, RandomStainTexture(iGore), GoreColor(iGore))) {
      return;
    }
    m_fWaitTime = 12.0f + 3.0f * FRnd();
    m_fFadeTime = 3.0f;
    m_fDepthSortOffset = -0.1f;
    FitToPolygon();
  }

  void BloodStainGrow(void)
  {
    const INDEX iGore = GoreLevel();
    if (iGore <= 0) {
      return;
    }
    SetPredictable(TRUE);
    BloodStainModel(iGore, TEXTURE_BLOOD_STAIN4, GoreColor(iGore));
    m_fWaitTime = 15.0f + 2.0f * FRnd();
    m_fFadeTime = 2.0f;
    m_fFadeInSpeed = 4.0f;
    m_fDepthSortOffset = -0.1f;
    FitToPolygon();
    en_pmoModelObject->PlayAnim(1, 0);
  }

  // Slime is green up to gore 2; with gore 3 a flower as every blood.
  void GizmoStain(void)
  {
    const INDEX iGore = GoreLevel();
    if (!BloodStainModel(iGore, RandomStainTexture(iGore), 0x00FA00FF)) {
      return;
    }
    m_fWaitTime = 15.0f + 2.0f * FRnd();
    m_fFadeTime = 2.0f;
    m_fDepthSortOffset = -0.1f;
    FitToPolygon();
  }

  void BloodSpill(COLOR colBloodSpill)
  {
    const INDEX iGore = GoreLevel();
    INDEX iTexture = 0;
    if (iGore > 0 && iGore != 3) {
      const INDEX iSpill = IRnd() % 5;
      iTexture = iSpill == 0 ? TEXTURE_BLOOD_SPILL3 : (iSpill & 1) ? TEXTURE_BLOOD_SPILL1 : TEXTURE_BLOOD_SPILL2;
    }
    if (!BloodStainModel(iGore, iTexture, iGore == 2 ? colBloodSpill : 0x00FA00FF)) {
      return;
    }
    m_fWaitTime = 15.0f + 2.0f * FRnd();
    m_fFadeTime = 2.0f;
    FitToPolygon();
  }

  // A bullet hole: the sound's pitch is drawn before the model is set; the fit shrinks only the
  // model, the stretch keeps the direction the sparks fly.
  void BulletHole(BOOL bSound, INDEX iSound, INDEX iTexture, BOOL bStretched, COLOR colModel, INDEX eptType)
  {
    if (bSound) {
      EffectSound(iSound, 20.0f, 10.0f, 1.0f, 1.0f + 0.2f * FRnd());
    }
    SetModel(MODEL_BULLET_HIT);
    SetModelMainTexture(iTexture);
    if (bStretched) {
      en_pmoModelObject->StretchModel(FLOAT3D(1.5f, 1.5f, 1.5f));
      ModelChangeNotify();
    }
    if (colModel != 0) {
      SetModelColor(colModel);
    }
    NormalFacingRandomBanking();
    m_fWaitTime = 2.0f;
    m_fFadeTime = 2.0f;
    m_eptType = (EffectParticlesType)eptType;
    const FLOAT3D vSparks = m_vStretch;
    FitToPolygon();
    m_vStretch = vSparks;
  }

  void BulletStainStone(INDEX bSound, INDEX bSmoke)
  {
    BulletHole(bSound, SOUND_BULLET_STONE, TEXTURE_BULLET_HIT, FALSE, 0, bSmoke ? EFPT_BULLET_STONE : EFPT_BULLET_UNDER_WATER);
  }

  void BulletStainSand(INDEX bSound)
  {
    BulletHole(bSound, SOUND_BULLET_SAND, TEXTURE_BULLET_SAND, TRUE, 0, EFPT_BULLET_SAND);
  }

  void BulletStainRedSand(INDEX bSound)
  {
    BulletHole(bSound, SOUND_BULLET_SAND, TEXTURE_BULLET_SAND, TRUE, 0x805030FF, EFPT_BULLET_RED_SAND);
  }

  void BulletStainGrass(INDEX bSound)
  {
    BulletHole(bSound, SOUND_BULLET_GRASS, TEXTURE_BULLET_HIT, TRUE, 0x80F080FF, EFPT_BULLET_GRASS);
  }

  void BulletStainWood(INDEX bSound)
  {
    BulletHole(bSound, SOUND_BULLET_WOOD, TEXTURE_BULLET_HIT, TRUE, 0xFFC080FF, EFPT_BULLET_WOOD);
  }

  void BulletStainSnow(INDEX bSound)
  {
    BulletHole(bSound, SOUND_BULLET_SNOW, TEXTURE_BULLET_HIT, TRUE, 0x7F7F7FFF, EFPT_BULLET_SNOW);
  }

  // A splash on water: it sticks to nothing, and its sparks run a second after it is gone.
  void BulletStainWater(INDEX bSound)
  {
    if (bSound) {
      EffectSound(SOUND_BULLET_WATER, 20.0f, 10.0f, 1.0f, 1.0f + 0.2f * FRnd());
    }
    SetModel(MODEL_SHOCKWAVE);
    en_pmoModelObject->PlayAnim(1, 0);
    SetModelMainTexture(TEXTURE_WATER_WAVE);
    en_pmoModelObject->StretchModel(FLOAT3D(0.25f, 0.25f, 0.25f));
    ModelChangeNotify();
    NormalFacingRandomBanking();
    GravityFromSector();
    m_fWaitTime = 0.5f;
    m_fFadeTime = 0.5f;
    m_tmWaitAfterDeath = 1.0f;
    m_eptType = EFPT_BULLET_WATER;
  }

  // The particle-only types show the editor's model and draw their particles.
  void ParticlesOnly(FLOAT fWaitTime, FLOAT tmWaitAfterDeath)
  {
    SetPredictable(TRUE);
    SetModel(MODEL_BULLET_EXPLOSION);
    SetModelMainTexture(TEXTURE_BULLET_EXPLOSION);
    m_fWaitTime = fWaitTime;
    m_tmWaitAfterDeath = tmWaitAfterDeath;
  }

  void ExplosionDebris(void)
  {
    ParticlesOnly(0.95f, 0.0f);
  }

  void ExplosionSmoke(void)
  {
    ParticlesOnly(0.25f, 8.0f);
  }

  void SummonerStarExplosion(void)
  {
    ParticlesOnly(16.0f, 8.0f);
    m_vStretch = FLOAT3D(1.0f, 1.0f, 1.0f);
    en_pmoModelObject->StretchModel(m_vStretch);
  }

  void CollectEnergy(void)
  {
    ParticlesOnly(2.0f, 0.0f);
  }

  void GrowingSwirl(void)
  {
    ParticlesOnly(10.0f, 0.0f);
  }

  void DisappearDust(void)
  {
    ParticlesOnly(10.0f, 0.0f);
  }

  void DustFall(void)
  {
    ParticlesOnly(10.0f, 0.0f);
  }

  // The recipe of the effect's type; a type without one leaves every property at its default.
  void SetupType(void)
  {
    switch ((INDEX)m_betType) {
    case BET_ROCKET: ProjectileExplosion(); break;
    case BET_ROCKET_PLANE: ProjectilePlaneExplosion(); break;
    case BET_GRENADE: GrenadeExplosion(); break;
    case BET_GRENADE_PLANE: GrenadePlaneExplosion(); break;
    case BET_BOMB: BombExplosion(); break;
    case BET_CANNON: CannonExplosion(FALSE, FALSE); break;
    case BET_LIGHT_CANNON: CannonExplosion(TRUE, FALSE); break;
    case BET_CANNON_NO_LIGHT: CannonExplosion(TRUE, TRUE); break;
    case BET_CANNON_PLANE: CannonPlaneExplosion(); break;
    case BET_EXPLOSIONSTAIN: Stain(); break;
    case BET_CANNON_EXPLOSION_STAIN: CannonStain(); break;
    case BET_SHOCKWAVE: ShockWave(); break;
    case BET_CANNON_SHOCKWAVE: CannonShockWave(); break;
    case BET_LASERWAVE: LaserWave(); break;
    case BET_TELEPORT: TeleportEffect(); break;
    case BET_BULLET_TRAIL: BulletTrail(); break;
    case BET_GIZMO_SPLASH_FX: GizmoSplashFX(); break;
    case BET_BLOOD_EXPLODE: BloodExplode(); break;
    case BET_BLOOD_STAIN: BloodStain(); break;
    case BET_BLOOD_STAINGROW: BloodStainGrow(); break;
    case BET_GIZMO_STAIN: GizmoStain(); break;
    case BET_BLOOD_SPILL: BloodSpill(m_colMultiplyColor); break;
    case BET_BULLET_STAIN_STONE: BulletStainStone(TRUE, TRUE); break;
    case BET_BULLET_STAIN_STONENOSOUND: BulletStainStone(FALSE, TRUE); break;
    case BET_BULLET_STAIN_UNDERWATER: BulletStainStone(TRUE, FALSE); break;
    case BET_BULLET_STAIN_UNDERWATER_NO_SOUND: BulletStainStone(FALSE, FALSE); break;
    case BET_BULLET_STAIN_SAND: BulletStainSand(TRUE); break;
    case BET_BULLET_STAIN_SANDNOSOUND: BulletStainSand(FALSE); break;
    case BET_BULLET_STAIN_RED_SAND: BulletStainRedSand(TRUE); break;
    case BET_BULLET_STAIN_RED_SAND_NO_SOUND: BulletStainRedSand(FALSE); break;
    case BET_BULLET_STAIN_GRASS: BulletStainGrass(TRUE); break;
    case BET_BULLET_STAIN_GRASS_NO_SOUND: BulletStainGrass(FALSE); break;
    case BET_BULLET_STAIN_WOOD: BulletStainWood(TRUE); break;
    case BET_BULLET_STAIN_WOOD_NO_SOUND: BulletStainWood(FALSE); break;
    case BET_BULLET_STAIN_SNOW: BulletStainSnow(TRUE); break;
    case BET_BULLET_STAIN_SNOW_NO_SOUND: BulletStainSnow(FALSE); break;
    case BET_BULLET_STAIN_WATER: BulletStainWater(TRUE); break;
    case BET_BULLET_STAIN_WATERNOSOUND: BulletStainWater(FALSE); break;
    case BET_EXPLOSION_DEBRIS: ExplosionDebris(); break;
    case BET_EXPLOSION_SMOKE: ExplosionSmoke(); break;
    case BET_SUMMONER_STAR_EXPLOSION: SummonerStarExplosion(); break;
    case BET_COLLECT_ENERGY: CollectEnergy(); break;
    case BET_GROWING_SWIRL: GrowingSwirl(); break;
    case BET_DISAPPEAR_DUST: DisappearDust(); break;
    case BET_DUST_FALL: DustFall(); break;
    default: break;
    }
  }

procedures:
  // Declared first, so that EffectLoop's state is 0x2590003.
  Main(ESpawnEffect eSpawn) {
    // 1. the splash and the particle-only types are seen only in the editor
    const INDEX iType = eSpawn.betType;
    if (iType == BET_GIZMO_SPLASH_FX || (iType >= BET_EXPLOSION_DEBRIS && iType <= BET_DUST_FALL && iType != 51)) {
      InitAsEditorModel();
    } else {
      InitAsModel();
    }
    // 2.
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetFlags(GetFlags() | ENF_TRANSPARENTTORAYS);
    // 3.
    m_tmSpawn = _pTimer->CurrentTick();
    m_vNormal = eSpawn.vNormal;
    m_vDirection = eSpawn.vDirection;
    m_vStretch = eSpawn.vStretch;
    m_betType = eSpawn.betType;
    m_colMultiplyColor = eSpawn.colMultiplyColor;
    // 4. and 5.
    SetupType();
    if (m_bLightSource) {
      SetupLightSource();
    }
    // 6.
    wait() {
      on (EBegin) : {
        call EffectLoop();
        resume;
      }
      on (EStop) : { stop; }
      on (EReturn) : { stop; }
      on (EBrushDestroyed) : { stop; }
    }
    // 7.
    Destroy();
    return;
  }

  // Shown, faded, then hidden while the sound and the particles run out.
  EffectLoop() {
    if (m_fWaitTime > 0.0f) {
      wait(m_fWaitTime) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
        otherwise () : { pass; }
      }
    }
    if (m_fFadeTime > 0.0f) {
      m_fFadeStartTime = _pTimer->CurrentTick();
      m_fFadeStartAlpha = (GetModelColor() & 0xFF) / 255.0f;
      m_bFade = TRUE;
      wait(m_fFadeTime) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
        otherwise () : { pass; }
      }
      m_bFade = FALSE;
    }
    if (m_fSoundTime > m_fWaitTime + m_fFadeTime) {
      SwitchToEditorModel();
      wait(m_fSoundTime - (m_fWaitTime + m_fFadeTime)) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
        otherwise () : { pass; }
      }
    }
    if (m_tmWaitAfterDeath > 0.0f) {
      if (en_RenderType != RT_EDITORMODEL) {
        SwitchToEditorModel();
      }
      wait(m_tmWaitAfterDeath) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
        otherwise () : { pass; }
      }
    }
    return EReturn();
  }
};
