#pragma once
// What the rotating and the static cannon compute alike: the barrel's pitch for a target and the
// push their debris gets from the damage beyond the blow-up amount.

#include <Engine/Math/Geometry.h>
#include <Engine/Math/Vector.h>

#include <cmath>

// Below this a vector has no direction and a blast no speed.
#define CANNON_EPSILON 1e-6f

// The barrel's pitch (degrees) for a target seen at fTheta degrees off the barrel's front, at the
// distance; a target below the cannon's plane gets a flat 5. Within the close range the barrel
// aims straight (plus 5); beyond it the elevation grows towards the far range and is clamped.
inline FLOAT CannonPitch(BOOL bBelow, FLOAT fTheta, FLOAT fDistance, FLOAT fClose, FLOAT fFar, FLOAT fMaxPitch,
                         FLOAT fClampMax)
{
  if (bBelow) {
    return 5.0f;
  }
  if (fDistance <= fClose) {
    return fTheta + 5.0f;
  }
  FLOAT fPitch = fTheta + (fDistance - fClose) * fMaxPitch / (fFar - fClose);
  if (fTheta >= fMaxPitch) {
    fPitch += 10.0f;
  }
  return fPitch < 1.0f ? 1.0f : (fPitch > fClampMax ? fClampMax : fPitch);
}

// The debris' push: the damage less the blow-up amount along its own direction, divided by the
// root of its length, three quarters of it. No damage has no direction, and what is left of it
// too short gives no push.
inline FLOAT3D CannonBlast(const FLOAT3D &vDamage, FLOAT fBlowUpAmount)
{
  const FLOAT fLength = vDamage.Length();
  FLOAT3D vBeyond(0.0f, 0.0f, 0.0f);
  if (fLength >= CANNON_EPSILON) {
    vBeyond = vDamage - vDamage / fLength * fBlowUpAmount;
  }
  const FLOAT fBeyond = vBeyond.Length();
  if (!(fBeyond >= CANNON_EPSILON)) {
    return FLOAT3D(0.0f, 0.0f, 0.0f);
  }
  return vBeyond / (FLOAT)std::sqrt(fBeyond) * 0.75f;
}

// The angles between the last tick's and this tick's by the lerp factor.
inline ANGLE3D CannonLerpAngles(const ANGLE3D &aLast, const ANGLE3D &aNow, FLOAT fFactor)
{
  return aLast + (aNow - aLast) * fFactor;
}
