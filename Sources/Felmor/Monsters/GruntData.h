#pragma once
// The grunt's numbers, kept once for both of its bodies: the grunt of a vertex-animated model
// (Grunt.es) and the grunt of a skeletal model (GruntSka.es) take their variants' speeds,
// distances, fire times, score, health and size, their guns' muzzles and the commander's fan
// from here, so that the two fight alike.

#include <Engine/Base/Types.h>
#include <Engine/Math/Vector.h>

// both variants: flesh of mass 200, eyes at 2.28 m, aimed at 1.56 m
#define GRUNT_PHYSICS 0x40000287UL
#define GRUNT_COLLISION 0x37c02UL
#define GRUNT_MASS 200.0f
#define GRUNT_EYES FLOAT3D(0.0f, 2.28f, 0.0f)
#define GRUNT_TARGET FLOAT3D(0.0f, 1.56f, 0.0f)
#define GRUNT_HOLD_BREATH 5.0f
#define GRUNT_DENSITY 2000.0f
#define GRUNT_DEAD_DENSITY 500.0f
#define GRUNT_DUST_STRETCH FLOAT3D(1.0f, 1.0f, 2.0f)
// the dust rises this far into a fall backward, and into a fall forward
#define GRUNT_DUST_BACKWARD 0.5f
#define GRUNT_DUST_FORWARD 1.0f

// where the guns' muzzles are, in the grunt's frame and at its variant's size
#define GRUNT_SOLDIER_MUZZLE FLOAT3D(0.084f, 1.632f, -0.936f)
#define GRUNT_COMMANDER_MUZZLE FLOAT3D(0.14f, 1.82f, -0.84f)

// The soldier's two shots: the stand before them, the wait between them and after the second,
// each a base plus a random share.
#define GRUNT_AIM_WAIT 0.2f
#define GRUNT_AIM_WAIT_RANDOM 0.25f
#define GRUNT_SOLDIER_BETWEEN 0.15f
#define GRUNT_SOLDIER_BETWEEN_RANDOM 0.1f
#define GRUNT_SOLDIER_AFTER_RANDOM 0.333f

// The commander's fan, from the left: the heading of each shot, the channel it sounds on
// (0 the first fire channel, 1 the second) and the wait after it; the last waits at random.
struct GruntFanShot {
  FLOAT aHeading;
  INDEX iChannel;
  FLOAT tmWait;
};
static const GruntFanShot _agfsGruntCommanderFan[5] = {
  {-20.0f, 0, 0.035f}, {-10.0f, 1, 0.035f}, {0.0f, 0, 0.035f}, {10.0f, 1, 0.035f}, {20.0f, 1, 0.0f},
};
#define GRUNT_COMMANDER_AFTER_RANDOM 0.5f

// One variant's numbers.
struct GruntVariant {
  FLOAT fRunSpeed;          // attack and close run speed, less the random metre a second added
  FLOAT fAttackDistance;
  FLOAT fAttackFireTime;
  FLOAT fCloseFireTime;
  FLOAT fStopDistance;
  BOOL bBlowUpAmount;       // whether fBlowUpAmount is set; else the base's stays
  FLOAT fBlowUpAmount;
  INDEX ctBodyParts;
  FLOAT fScore;
  FLOAT fHealth;
  FLOAT fStretch;           // on all three axes
};
// By the type: 0 the soldier, 1 the commander.
static const GruntVariant _agvGruntVariants[2] = {
  {6.5f, 80.0f, 2.0f, 1.0f, 8.0f, TRUE, 80.0f, 4, 500.0f, 40.0f, 1.2f},
  {8.0f, 90.0f, 4.0f, 2.0f, 15.0f, FALSE, 0.0f, 5, 800.0f, 60.0f, 1.4f},
};

// The variant of that type, NULL for a type of neither kind.
inline const GruntVariant *GruntVariantOf(INDEX iType)
{
  return iType == 0 || iType == 1 ? &_agvGruntVariants[iType] : NULL;
}

// The variant's numbers set on the grunt (an enemy), its random draws in this order: walk speed,
// walk rotation, attack run speed, attack rotation, close run speed, close rotation.
template<class Grunt>
void SetGruntNumbers(Grunt &en, const GruntVariant &gv)
{
  en.m_fWalkSpeed = en.FRnd() + 2.5f;
  en.m_aWalkRotateSpeed = en.FRnd() * 10.0f + 500.0f;
  en.m_fAttackRunSpeed = en.FRnd() + gv.fRunSpeed;
  en.m_aAttackRotateSpeed = en.FRnd() * 50.0f + 245.0f;
  en.m_fCloseRunSpeed = en.FRnd() + gv.fRunSpeed;
  en.m_aCloseRotateSpeed = en.FRnd() * 50.0f + 245.0f;
  en.m_fAttackDistance = gv.fAttackDistance;
  en.m_fCloseDistance = 0.0f;
  en.m_fAttackFireTime = gv.fAttackFireTime;
  en.m_fCloseFireTime = gv.fCloseFireTime;
  en.m_fStopDistance = gv.fStopDistance;
  en.m_fIgnoreRange = 200.0f;
  if (gv.bBlowUpAmount) {
    en.m_fBlowUpAmount = gv.fBlowUpAmount;
  }
  en.m_iBodyParts = gv.ctBodyParts;
  en.m_fDamageWounded = 0.0f;
  en.m_iScore = gv.fScore;
  en.en_fHealth = gv.fHealth;
  en.m_fMaxHealth = gv.fHealth;
}
