#pragma once
// The element types of a world's six tables, indexed by the bytes that polygons and sectors
// store: texture transformations and blendings, surface and content types (read by movement),
// environment and illumination types. The game's world-base class fills them for its levels.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Math/TextureMapping.h>

// How a copied world is mirrored (CWorld::MirrorAndStretch); 32 bits.
enum WorldMirrorType {
  WMT_NONE = 0, WMT_X = 1, WMT_Y = 2, WMT_Z = 3,
};

class ENGINE_API CTextureTransformation {
public:
  CTString tt_strName;                   // display name
  CMappingDefinition tt_mdTransformation; // identity

  CTextureTransformation(void) {}
};

class ENGINE_API CTextureBlending {
public:
  CTString tb_strName;                   // display name
  UBYTE tb_ubBlendingType;               // 0 opaque, 0x10 blend, 0x20 add, 0x30 shade
  ULONG tb_colMultiply;                  // colour the texture is multiplied with

  CTextureBlending(void) : tb_ubBlendingType(0), tb_colMultiply(0xFFFFFFFFUL) {}
};

class ENGINE_API CSurfaceType {
public:
  FLOAT st_fFriction;                    // scales walking acceleration
  FLOAT st_fStairsHeight;                // step height the surface allows
  FLOAT st_fClimbSlopeCos;               // steepest slope that counts as ground
  FLOAT st_fJumpSlopeCos;                // steepest slope to jump from
  INDEX st_iWalkDamageType;              // damage to who stands on it
  FLOAT st_fWalkDamageAmount;            // 0: harmless
  FLOAT st_tmWalkDamageDelay;            // before the first damage
  FLOAT st_tmWalkDamageFrequency;        // between damages
  ULONG st_ulFlags;                      // 1 slippery, 2 no impact damage
  CTString st_strName;                   // display name

  CSurfaceType(void)
    : st_fFriction(1.0f), st_fStairsHeight(1.0f), st_fClimbSlopeCos(0.70710677f),
      st_fJumpSlopeCos(0.70710677f), st_iWalkDamageType(0), st_fWalkDamageAmount(0.0f),
      st_tmWalkDamageDelay(0.0f), st_tmWalkDamageFrequency(100.0f), st_ulFlags(0) {}
};

class ENGINE_API CContentType {
public:
  CTString ct_strName;                   // display name
  ULONG ct_ulFlags;                      // 1 breathable with lungs, 2 with gills, ...
  FLOAT ct_fDensity;                     // for buoyancy
  FLOAT ct_fFluidFriction;               // slows every movement
  FLOAT ct_fControlMultiplier;           // scales acceleration in it
  FLOAT ct_fSpeedMultiplier;             // scales wanted speeds in it
  INDEX ct_iSwimDamageType;              // damage to who is in it
  FLOAT ct_fSwimDamageAmount;            // at full immersion; 0: harmless
  FLOAT ct_tmSwimDamageDelay;            // before the first damage
  FLOAT ct_tmSwimDamageFrequency;        // between damages
  FLOAT ct_fDrowningDamageAmount;        // per drowning hit
  FLOAT ct_tmDrowningDamageDelay;        // between drowning hits
  FLOAT ct_fKillImmersion;               // immersion that kills; 0: never
  INDEX ct_iKillDamageType;              // damage type of that kill

  CContentType(void)
    : ct_ulFlags(5), ct_fDensity(0.0f), ct_fFluidFriction(0.0f), ct_fControlMultiplier(1.0f),
      ct_fSpeedMultiplier(1.0f), ct_iSwimDamageType(0), ct_fSwimDamageAmount(0.0f),
      ct_tmSwimDamageDelay(0.0f), ct_tmSwimDamageFrequency(100.0f), ct_fDrowningDamageAmount(10.0f),
      ct_tmDrowningDamageDelay(1.0f), ct_fKillImmersion(0.0f), ct_iKillDamageType(0) {}
};

class ENGINE_API CEnvironmentType {
public:
  CTString et_strName;                   // display name
  INDEX et_iType;                        // the sound environment
  FLOAT et_fSize;                        // its size

  CEnvironmentType(void) : et_iType(1), et_fSize(7.5f) {}
};

class ENGINE_API CIlluminationType {
public:
  CTString it_strName;                   // display name
};
