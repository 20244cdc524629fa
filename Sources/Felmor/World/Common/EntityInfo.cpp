// EntityInfo: the standard body records and the factor by which each kind of damage hurts each
// body material.

#include <Felmor/World/Common/Common.h>

const EntityInfo eiFlesh = {EIBT_FLESH, 0.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0)};
const EntityInfo eiWater = {EIBT_WATER, 0.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0)};
const EntityInfo eiRock = {EIBT_ROCK, 0.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0)};
const EntityInfo eiFire = {EIBT_FIRE, 0.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0)};
const EntityInfo eiAir = {EIBT_AIR, 0.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0)};
const EntityInfo eiBones = {EIBT_BONES, 0.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0)};
const EntityInfo eiWood = {EIBT_WOOD, 0.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0)};
const EntityInfo eiMetal = {EIBT_METAL, 0.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0)};
const EntityInfo eiRobot = {EIBT_ROBOT, 0.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0)};
const EntityInfo eiIce = {EIBT_ICE, 0.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0)};

// By body type, 1 to 10.
static const EntityInfo *const _apeiStandard[] = {&eiFlesh, &eiWater, &eiRock, &eiFire, &eiAir,
                                                  &eiBones, &eiWood, &eiMetal, &eiRobot, &eiIce};

const EntityInfo *GetStdEntityInfo(enum EntityInfoBodyType eibt)
{
  const INDEX i = (INDEX)eibt;
  if (i < EIBT_FLESH || i > EIBT_ICE) {
    return NULL;
  }
  return _apeiStandard[i - EIBT_FLESH];
}

// The damage types whose factor depends on the body; every other type hurts every body fully.
static const DamageType _admtByBody[] = {DMT_CLOSERANGE, DMT_DROWNING, DMT_BURNING, DMT_FREEZING};

// Rows by body type, 1 to 10; columns as _admtByBody.
static const FLOAT _aafDamageStrength[][4] = {
  //  close  drown  burn  freeze
  {1.0f, 1.0f, 1.0f, 1.0f},   // Flesh
  {0.0f, 0.0f, 0.0f, 1.0f},   // Water
  {0.0f, 1.0f, 0.0f, 0.0f},   // Rock
  {0.5f, 1.0f, 0.0f, 1.0f},   // Fire
  {0.0f, 1.0f, 0.5f, 1.0f},   // Air
  {1.0f, 1.0f, 1.0f, 0.0f},   // Bones
  {1.0f, 1.0f, 1.0f, 0.0f},   // Wood
  {0.0f, 1.0f, 0.0f, 0.0f},   // Metal
  {0.5f, 1.0f, 0.5f, 0.5f},   // Robot
  {0.5f, 1.0f, 3.0f, 0.0f},   // Ice
};
static_assert(ARRAYCOUNT(_aafDamageStrength) == EIBT_ICE, "a row for each body type");

FLOAT DamageStrength(enum EntityInfoBodyType eibt, enum DamageType dmtType)
{
  const INDEX iBody = (INDEX)eibt;
  if (iBody < EIBT_FLESH || iBody > EIBT_ICE) {
    return 1.0f;
  }
  for (INDEX iColumn = 0; iColumn < (INDEX)ARRAYCOUNT(_admtByBody); iColumn++) {
    if ((INDEX)dmtType == (INDEX)_admtByBody[iColumn]) {
      return _aafDamageStrength[iBody - EIBT_FLESH][iColumn];
    }
  }
  return 1.0f;
}
