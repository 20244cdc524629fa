#include <Engine/Math/Placement.h>
#include <Engine/Base/Stream.h>

CPlacement3D::CPlacement3D(void)
{
  for (INDEX i = 0; i < 3; i++) {
    pl_PositionVector[i] = 0.0f;
    pl_OrientationAngle[i] = 0.0f;
  }
}

CTStream &operator<<(CTStream &strm, const CPlacement3D &pl)
{
  for (INDEX i = 0; i < 3; i++) {
    strm << pl.pl_PositionVector[i];
  }
  for (INDEX i = 0; i < 3; i++) {
    strm << pl.pl_OrientationAngle[i];
  }
  return strm;
}

CTStream &operator>>(CTStream &strm, CPlacement3D &pl)
{
  for (INDEX i = 0; i < 3; i++) {
    strm >> pl.pl_PositionVector[i];
  }
  for (INDEX i = 0; i < 3; i++) {
    strm >> pl.pl_OrientationAngle[i];
  }
  return strm;
}
