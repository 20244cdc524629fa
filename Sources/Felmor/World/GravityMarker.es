212
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>

#include <cmath>

// How fast a mover under gravity may fall, whatever the shape.
#define GRAVITY_VELOCITY 70.0f
%}

uses "Felmor/World/Global";
uses "Felmor/World/Marker";
uses "Felmor/World/GravityRouter";

// The shape of a gravity field.
enum GravityType {
  0 GT_PARALLEL "Parallel",
  1 GT_CENTRAL "Central",
  2 GT_CYLINDIRICAL "Cylindirical",
  3 GT_TORUS "Torus",
};

// The gravity of a world base's slot, or of a router's Target: a field of one of four shapes
// around the marker (a plane across its up axis, its position, the line of its up axis, or a
// circle of Torus Radius around it), pulling towards the shape for a positive Strength and
// pushing away for a negative one, at full strength within HotSpot of the shape and fading to
// nothing at FallOff; and a uniform force field besides. Triggered, it makes its Target, a
// router, take it.
class CGravityMarker : CMarker {
name "Gravity Marker";
thumbnail "Thumbnails\\GravityMarker.tbn";
features "IsImportant";

properties:
  1 enum GravityType m_gtType "Type" 'Y' = GT_PARALLEL,            // 0xD401
  2 FLOAT m_fStrength "Strength" 'S' = 1.0f,
  3 RANGE m_fFallOff "FallOff" 'F' = 50.0f,
  4 RANGE m_fHotSpot "HotSpot" 'H' = 50.0f,
  5 RANGE m_fTorusRadius "Torus Radius" 'R' = 100.0f,
 10 FLOAT m_fFullAcceleration = 0.0f,                              // 0xD40A, and the next two, from Main
 11 FLOAT m_fSign = 1.0f,
 12 FLOAT m_fStep = 0.0f,                                          // acceleration lost a unit past HotSpot
 20 ANGLE3D m_angForceDirection "Forcefield Direction" 'F' = ANGLE3D(0.0f, 0.0f, 0.0f),
 21 FLOAT m_fForceAcceleration "Forcefield Acceleration" = 0.0f,
 22 FLOAT m_fForceVelocity "Forcefield Velocity" = 0.0f,
 23 FLOAT3D m_vForceDirection = FLOAT3D(1.0f, 0.0f, 0.0f),         // 0xD417, from Main

components:
  1 model   MODEL_GRAVITYMARKER   "Models\\Editor\\GravityMarker.mdl",
  2 texture TEXTURE_GRAVITYMARKER "Models\\Editor\\GravityMarker.tex",

functions:
  const CTString &GetForceName(INDEX iForce)
  {
    return m_strName;
  }

  // A direction across the up axis, for a torus point on the axis, where every direction to the
  // central circle is as near.
  static FLOAT3D AcrossAxis(const FLOAT3D &vUp)
  {
    FLOAT3D vAcross = vUp * FLOAT3D(1.0f, 0.0f, 0.0f);
    if (vAcross.Length() < 0.001f) {
      vAcross = vUp * FLOAT3D(0.0f, 0.0f, 1.0f);
    }
    return vAcross.Normalize();
  }

  // The direction the shape pulls vPoint to (not of unit length on the marker's plane, position
  // or axis), and fDistance, how far the point lies from the shape along it.
  void ShapeDirection(const FLOAT3D &vPoint, FLOAT3D &vDirection, FLOAT &fDistance)
  {
    const FLOAT3D vPosition = GetPlacement().pl_vPosition;
    const FLOAT3D vUp = en_mRotation.GetColumn(2);
    if (m_gtType == GT_PARALLEL) {
      // points against the pull, beyond the plane, lie at a negative distance
      vDirection = vUp * -m_fSign;
      fDistance = (vPoint - vPosition) % vDirection;
      return;
    }
    if (m_gtType == GT_CENTRAL) {
      vDirection = (vPosition - vPoint) * m_fSign;
    } else if (m_gtType == GT_CYLINDIRICAL) {
      const FLOAT3D vToMarker = vPosition - vPoint;
      vDirection = (vToMarker - vUp * (vToMarker % vUp)) * m_fSign;
    } else {
      const FLOAT3D vFromMarker = vPoint - vPosition;
      FLOAT3D vRadial = vFromMarker - vUp * (vFromMarker % vUp);
      const FLOAT fRadial = vRadial.Length();
      vRadial = fRadial > 0.0f ? vRadial / fRadial : AcrossAxis(vUp);
      const FLOAT3D vOnCircle = vPosition + vRadial * m_fTorusRadius;
      vDirection = (vPoint - vOnCircle) * m_fSign;
    }
    fDistance = vDirection.Length();
    if (fDistance > 0.01f) {
      vDirection /= fDistance;
    }
  }

  void GetForce(INDEX iForce, const FLOAT3D &vPoint, CForceStrength &fsGravity, CForceStrength &fsField)
  {
    fsField.fs_vDirection = m_vForceDirection;
    fsField.fs_fAcceleration = m_fForceAcceleration;
    fsField.fs_fVelocity = m_fForceVelocity;
    fsGravity.fs_fVelocity = GRAVITY_VELOCITY;
    if (m_gtType < GT_PARALLEL || m_gtType > GT_TORUS) {
      fsGravity.fs_vDirection = FLOAT3D(0.0f, -1.0f, 0.0f);
      fsGravity.fs_fAcceleration = m_fFullAcceleration;
      return;
    }
    FLOAT fDistance;
    ShapeDirection(vPoint, fsGravity.fs_vDirection, fDistance);
    // with FallOff at HotSpot the step is infinite: full inside, and at FallOff or beyond, where
    // the product is not a number or negative, nothing
    const FLOAT fAcceleration = (m_fFallOff - fDistance) * m_fStep;
    fsGravity.fs_fAcceleration = fAcceleration > 0.0f ? std::min(fAcceleration, m_fFullAcceleration) : 0.0f;
  }

  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent == EVENTCODE_ETrigger) {
      if (m_penTarget != NULL) {
        EChangeGravity eChange;
        eChange.penNewGravity = this;
        m_penTarget->SendEvent(eChange);
      }
      return TRUE;
    }
    return FALSE;
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_GRAVITYMARKER);
    SetModelMainTexture(TEXTURE_GRAVITYMARKER);
    if (m_strName == "Marker") {
      m_strName = "Gravity Marker";
    }
    m_fFullAcceleration = fabsf(m_fStrength * 30.0f);
    m_fSign = m_fStrength >= 0.0f ? 1.0f : -1.0f;
    m_fStep = m_fFullAcceleration / (m_fFallOff - m_fHotSpot);
    AnglesToDirectionVector(m_angForceDirection, m_vForceDirection);
    return;
  }
};
