#pragma once
// A placement in space: a position and an orientation (heading, pitch, banking in degrees).
//
// The conversions between coordinate systems go through a CSimpleProjection3D, so a
// placement converted here lands exactly where the same projection puts it elsewhere. Angles
// that come out of a conversion are snapped to 0.25 degree except in the Smooth twins.

#include <Engine/Math/Geometry.h>

class CTStream;

class ENGINE_API CPlacement3D {
public:
  FLOAT3D pl_vPosition;                                  // x, y, z
  ANGLE3D pl_aOrientation;                               // heading, pitch, banking in degrees

  CPlacement3D(void);                                    // at the origin, unrotated
  CPlacement3D(const FLOAT3D &vPosition, const ANGLE3D &aOrientation);

  void AbsoluteToRelative(const CPlacement3D &plRef);        // into the system of plRef
  void RelativeToAbsolute(const CPlacement3D &plRef);        // out of the system of plRef
  void RelativeToRelative(const CPlacement3D &plSource, const CPlacement3D &plTarget); // from one system to another
  void AbsoluteToRelativeSmooth(const CPlacement3D &plRef);  // the same three without snapping the angles
  void RelativeToAbsoluteSmooth(const CPlacement3D &plRef);
  void RelativeToRelativeSmooth(const CPlacement3D &plSource, const CPlacement3D &plTarget);
  CPlacement3D &Lerp(const CPlacement3D &pl0, const CPlacement3D &pl1, FLOAT fFactor); // between two, the short way round
  void Rotate_TrackBall(const ANGLE3D &aRotation);          // turned about the absolute axes
  void Rotate_Airplane(const ANGLE3D &aRotation);           // turned about its own axes
  void Rotate_HPB(const ANGLE3D &aRotation);                // angles added as they are
  void Translate_OwnSystem(const FLOAT3D &vTranslation);    // moved along its own axes
  void Translate_AbsoluteSystem(const FLOAT3D &vTranslation); // moved along the absolute axes
  BOOL operator==(const CPlacement3D &pl) const;             // exact equality
  BOOL operator!=(const CPlacement3D &pl) const;
};

static_assert(sizeof(CPlacement3D) == 24, "a placement is six floats, as stored");

ENGINE_API CTStream &operator<<(CTStream &strm, const CPlacement3D &pl); // six floats, 24 bytes
ENGINE_API CTStream &operator>>(CTStream &strm, CPlacement3D &pl);
