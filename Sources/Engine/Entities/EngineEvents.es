5
%{
#include <Engine/Entities/Entity.h>
%}

enum DamageType {
  1 DMT_EXPLOSION "Explosion",
  2 DMT_PROJECTILE "Projectile",
  3 DMT_CLOSERANGE "Close range",
  4 DMT_BULLET "Bullets",
  5 DMT_DROWNING "Drowning",
  6 DMT_IMPACT "Impact",
  7 DMT_BRUSH "Brush",
  8 DMT_BURNING "Burning",
  9 DMT_ACID "Acid",
 10 DMT_TELEPORT "Teleport",
 11 DMT_FREEZING "Freezing",
 12 DMT_CANNONBALL "Cannon ball",
 13 DMT_CANNONBALL_EXPLOSION "Cannon ball explosion",
 14 DMT_SPIKESTAB "Spike stab",
 15 DMT_ABYSS "Abyss",
 16 DMT_HEAT "Heat",
 17 DMT_DAMAGER "Damager",
 18 DMT_CHAINSAW "Chain saw",
 9999 DMT_NONE "no damage"
};

// on jumps between the internal states of one procedure
event EInternal {};
// the empty event
event EVoid {};
event EReturn {};
event EBegin {};
event ETimer {};
event ETouch {
  CEntityPointer penOther,
  BOOL bOtherMoving,
  FLOATplane3D plCollision,
};
event EPass {
  CEntityPointer penOther,
  BOOL bSelfMoving,
};
event EBlock {
  CEntityPointer penOther,
  FLOATplane3D plCollision,
};
event EWouldFall {};
event ETeleport {};
event EPreLevelChange {
  INDEX iUserData,
};
event EPostLevelChange {
  INDEX iUserData,
};
event EFirstWorldBase {};
event EDamage {
  CEntityPointer penInflictor,
  FLOAT3D vDirection,
  FLOAT3D vHitPoint,
  FLOAT fAmount,
  enum DamageType dmtType,
};
event EDeath {
  EDamage eLastDamage,
};
event ETakingBreath {
  FLOAT fBreathRatio,
};
