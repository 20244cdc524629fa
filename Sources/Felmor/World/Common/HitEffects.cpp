// HitEffects: what a bullet hit leaves on a surface or behind a creature, fire set on an entity,
// and a player's noise heard by the enemies around.

#include <Felmor/World/Common/Common.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/World/World.h>
#include <Felmor/Effects/BasicEffects.h>
#include <Felmor/Effects/Flame.h>

#include <algorithm>
#include <cmath>

// The surfaces of the world's table that bullets tell apart; every other one is stone.
struct SurfaceHit {
  INDEX sh_iSurface;
  BulletHitType sh_bht;
  EffectParticlesType sh_ept;
};
static const SurfaceHit _ashSurfaces[] = {
  {9, BHT_SAND, EFPT_BULLET_SAND},        {12, BHT_WATER, EFPT_BULLET_WATER},
  {13, BHT_RED_SAND, EFPT_BULLET_RED_SAND}, {17, BHT_GRASS, EFPT_BULLET_GRASS},
  {18, BHT_WOOD, EFPT_BULLET_WOOD},       {19, BHT_GRASS, EFPT_BULLET_GRASS},
  {20, BHT_GRASS, EFPT_BULLET_GRASS},     {21, BHT_SNOW, EFPT_BULLET_SNOW},
};

static const SurfaceHit &SurfaceHitOf(INDEX iSurfaceType)
{
  static const SurfaceHit shStone = {-1, BHT_STONE, EFPT_BULLET_STONE};
  for (const SurfaceHit &sh : _ashSurfaces) {
    if (sh.sh_iSurface == iSurfaceType) {
      return sh;
    }
  }
  return shStone;
}

BulletHitType GetBulletHitTypeForSurface(INDEX iSurfaceType)
{
  return SurfaceHitOf(iSurfaceType).sh_bht;
}

EffectParticlesType GetParticleEffectTypeForSurface(INDEX iSurfaceType)
{
  return SurfaceHitOf(iSurfaceType).sh_ept;
}

// The stain of a surface hit type, with and without its sound; BET_NONE for the others.
static BasicEffectType StainOf(INDEX iHitType, BOOL bSound)
{
  static const BasicEffectType abetStains[][2] = {
    /* BHT_STONE */ {BET_BULLET_STAIN_STONE, BET_BULLET_STAIN_STONENOSOUND},
    /* BHT_SAND */ {BET_BULLET_STAIN_SAND, BET_BULLET_STAIN_SANDNOSOUND},
    /* BHT_WATER */ {BET_BULLET_STAIN_WATER, BET_BULLET_STAIN_WATERNOSOUND},
    /* BHT_UNDER_WATER */ {BET_BULLET_STAIN_UNDERWATER, BET_BULLET_STAIN_UNDERWATER_NO_SOUND},
    /* BHT_GREEN_FLESH */ {BET_NONE, BET_NONE},
    /* BHT_RED_SAND */ {BET_BULLET_STAIN_RED_SAND, BET_BULLET_STAIN_RED_SAND_NO_SOUND},
    /* BHT_GRASS */ {BET_BULLET_STAIN_GRASS, BET_BULLET_STAIN_GRASS_NO_SOUND},
    /* BHT_WOOD */ {BET_BULLET_STAIN_WOOD, BET_BULLET_STAIN_WOOD_NO_SOUND},
    /* BHT_SNOW */ {BET_BULLET_STAIN_SNOW, BET_BULLET_STAIN_SNOW_NO_SOUND},
  };
  if (iHitType < BHT_STONE || iHitType > BHT_SNOW) {
    return BET_NONE;
  }
  return abetStains[iHitType - BHT_STONE][bSound ? 0 : 1];
}

void SpawnHitTypeEffect(CEntity *penOwner, BulletHitType bhtType, BOOL bSound, FLOAT3D vHitNormal, FLOAT3D vHitPoint,
                        FLOAT3D vDirection, FLOAT3D vSpill)
{
  const INDEX iType = bhtType;
  const BOOL bBlood = iType == BHT_FLESH || iType == BHT_GREEN_FLESH;
  if (!bBlood && StainOf(iType, bSound) == BET_NONE) {
    return;
  }

  ESpawnEffect ese;
  ese.colMultiplyColor = 0xFFFFFFFF;
  ese.vNormal = vHitNormal;
  if (bBlood) {
    const FLOAT fLength = vSpill.Length();
    if (fLength <= 0.01f) {
      return;
    }
    // half of the hits leave no spill
    if (penOwner->IRnd() & 1) {
      return;
    }
    ese.betType = BET_BLOOD_SPILL;
    ese.colMultiplyColor = iType == BHT_GREEN_FLESH ? 0x00FA00FF : 0xFA1414FF;
    // a wall that far behind the creature gets nothing
    if (fLength >= 25.0f) {
      return;
    }
    const FLOAT3D vSpillDir = vSpill / fLength;
    ese.vDirection = vSpillDir - vHitNormal * (vSpillDir % vHitNormal);
    const FLOAT fWidth = std::clamp(std::log10(fLength), 0.5f, 2.0f);
    const FLOAT fStretch = std::clamp(3.0f * ese.vDirection.Length(), 1.0f, 3.0f);
    ese.vStretch = FLOAT3D(fWidth, fWidth * fStretch, 1.0f);
  } else {
    ese.betType = StainOf(iType, bSound);
    // the sparks fly off as the bullet glances off the surface
    ese.vStretch = vDirection - vHitNormal * (2.0f * (vDirection % vHitNormal));
  }

  const CPlacement3D plEffect(vHitPoint - vDirection * 0.1f, penOwner->GetPlacement().pl_aOrientation);
  CEntityPointer penEffect;
  try {
    penEffect = penOwner->GetWorld()->CreateEntity_t(plEffect,
                                                     CTString(CTFileName::convertFromWin32("Classes\\BasicEffect.ecl")));
  } catch (char *strError) {
    FatalError(TRANS("Cannot create basic effect class: %s"), strError);
  }
  penEffect->Initialize(ese);
}

CEntityPointer SpawnFlame(CEntity *penOwner, CEntity *penAttach, const FLOAT3D &vPos)
{
  if (penOwner == penAttach) {
    return CEntityPointer();
  }
  EFlame ef;
  ef.penOwner = penOwner;
  ef.penAttach = penAttach;

  FLOAT3D vFlamePos = vPos;
  const CEntity::RenderType rt = penAttach->GetRenderType();
  if (rt == CEntity::RT_MODEL || rt == CEntity::RT_SKAMODEL) {
    vFlamePos = penAttach->GetPlacement().pl_vPosition;
    // a burning entity keeps one flame, which the new fire refreshes
    CEntity *penFlame = penAttach->GetChildOfClass("Flame");
    if (penFlame != NULL) {
      penFlame->SendEvent(ef);
      return penFlame;
    }
  }

  CEntityPointer penFlame;
  try {
    penFlame = penAttach->GetWorld()->CreateEntity_t(CPlacement3D(vFlamePos, ANGLE3D(0, 0, 0)),
                                                     CTString(CTFileName::convertFromWin32("Classes\\Flame.ecl")));
  } catch (char *strError) {
    FatalError(TRANS("Cannot create flame entity class: %s"), strError);
  }
  penFlame->Initialize(ef);
  return penFlame;
}

void SpawnRangeSound(CEntity *penPlayer, CEntity *penSource, SoundType stType, FLOAT fRange)
{
  if (!IsDerivedFromClass(penPlayer, "Player")) {
    return;
  }
  ESound eSound;
  eSound.stType = stType;
  eSound.penTarget = penPlayer;
  const FLOAT3D &vSource = penSource->GetPlacement().pl_vPosition;
  const FLOAT3D vRange(fRange, fRange, fRange);
  penSource->SendEventInRange(eSound, FLOATaabbox3D(vSource - vRange, vSource + vRange));
}
