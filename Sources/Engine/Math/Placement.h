#pragma once
// A placement in space: a position and an orientation (heading, pitch, banking in degrees).
// Only what the resource streams need so far; the geometry subsystem brings its vectors.

#include <Engine/Base/Types.h>

class CTStream;

class ENGINE_API CPlacement3D {
public:
  FLOAT pl_PositionVector[3];     // x, y, z
  FLOAT pl_OrientationAngle[3];   // heading, pitch, banking in degrees

  CPlacement3D(void);             // at the origin, unrotated
};

ENGINE_API CTStream &operator<<(CTStream &strm, const CPlacement3D &pl); // six floats, 24 bytes
ENGINE_API CTStream &operator>>(CTStream &strm, CPlacement3D &pl);
