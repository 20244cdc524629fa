#include <Engine/Math/Geometry.h>

#include <algorithm>

// The nine elements of R(a) = Ry(heading) × Rx(pitch) × Rz(banking), all in float, in the
// order the products are written, so that every form of the matrix agrees to the bit.
static void RotationElements(FLOAT afM[3][3], const ANGLE3D &a)
{
  const FLOAT sH = Sin(a(1)), cH = Cos(a(1));
  const FLOAT sP = Sin(a(2)), cP = Cos(a(2));
  const FLOAT sB = Sin(a(3)), cB = Cos(a(3));
  afM[0][0] = sH * sP * sB + cH * cB;
  afM[0][1] = sH * sP * cB - cH * sB;
  afM[0][2] = sH * cP;
  afM[1][0] = cP * sB;
  afM[1][1] = cP * cB;
  afM[1][2] = -sP;
  afM[2][0] = cH * sP * sB - sH * cB;
  afM[2][1] = sH * sB + cH * sP * cB;
  afM[2][2] = cH * cP;
}

template<class Type>
static void StoreRotation(Matrix<Type, 3, 3> &m, const ANGLE3D &a, BOOL bTransposed)
{
  FLOAT afM[3][3];
  RotationElements(afM, a);
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      m.matrix[i][j] = Type(bTransposed ? afM[j][i] : afM[i][j]);
    }
  }
}

void MakeRotationMatrixFast(FLOATmatrix3D &m, const ANGLE3D &a)
{
  StoreRotation(m, a, FALSE);
}

void MakeRotationMatrix(FLOATmatrix3D &m, const ANGLE3D &a)
{
  StoreRotation(m, a, FALSE);
}

void MakeInverseRotationMatrixFast(FLOATmatrix3D &m, const ANGLE3D &a)
{
  StoreRotation(m, a, TRUE);
}

void MakeInverseRotationMatrix(FLOATmatrix3D &m, const ANGLE3D &a)
{
  StoreRotation(m, a, TRUE);
}

DOUBLEmatrix3D &operator^=(DOUBLEmatrix3D &m, const ANGLE3D &a)
{
  StoreRotation(m, a, FALSE);
  return m;
}

DOUBLEmatrix3D &operator!=(DOUBLEmatrix3D &m, const ANGLE3D &a)
{
  StoreRotation(m, a, TRUE);
  return m;
}

static void SnapAngles(ANGLE3D &a)
{
  for (int i = 1; i <= 3; i++) {
    Snap(a(i), 0.25f);
  }
}

// asin of −m23, its argument limited to [−1, 1]: rounding may push |m23| a little past 1.
template<class Type>
static FLOAT PitchOf(const Matrix<Type, 3, 3> &m)
{
  const Type x = Clamp(Type(-m(2, 3)), Type(-1), Type(1));
  return ToDegrees(std::asin(DOUBLE(x)));
}

void DecomposeRotationMatrixNoSnap(ANGLE3D &a, const FLOATmatrix3D &m)
{
  a(2) = PitchOf(m);
  const FLOAT fCosPitch = std::sqrt(std::max(1.0f - m(2, 3) * m(2, 3), 0.0f));
  if (fCosPitch < 0.001f) {
    // looking straight up or down: heading and banking turn about the same axis
    a(3) = 0.0f;
    a(1) = ToDegrees(std::atan2(DOUBLE(m(1, 2) / -m(2, 3)), DOUBLE(m(1, 1))));
  } else {
    a(3) = ToDegrees(std::atan2(DOUBLE(m(2, 1)), DOUBLE(m(2, 2))));
    a(1) = ToDegrees(std::atan2(DOUBLE(m(1, 3)), DOUBLE(m(3, 3))));
  }
}

void DecomposeRotationMatrix(ANGLE3D &a, const FLOATmatrix3D &m)
{
  DecomposeRotationMatrixNoSnap(a, m);
  SnapAngles(a);
}

// The double form divides by the cosine of the pitch and takes no max() under the root; a
// product of double matrices can put |m23| just past 1, and the NaN root then counts as
// straight up or down instead of poisoning all three angles.
ANGLE3D &operator^=(ANGLE3D &a, const DOUBLEmatrix3D &m)
{
  a(2) = PitchOf(m);
  const DOUBLE dCosPitch = std::sqrt(1.0 - m(2, 3) * m(2, 3));
  if (!(dCosPitch >= 0.0001)) {
    a(3) = 0.0f;
    a(1) = ToDegrees(std::atan2(m(1, 2) / -m(2, 3), m(1, 1)));
  } else {
    a(3) = ToDegrees(std::atan2(m(2, 1) / dCosPitch, m(2, 2) / dCosPitch));
    a(1) = ToDegrees(std::atan2(m(1, 3) / dCosPitch, m(3, 3) / dCosPitch));
  }
  SnapAngles(a);
  return a;
}

void AnglesToDirectionVector(const ANGLE3D &a, FLOAT3D &v)
{
  // column 3 of R(a), negated: the image of (0, 0, −1)
  FLOAT afM[3][3];
  RotationElements(afM, a);
  v = FLOAT3D(-afM[0][2], -afM[1][2], -afM[2][2]);
}

void DirectionVectorToAnglesNoSnap(const FLOAT3D &v, ANGLE3D &a)
{
  a(3) = 0.0f;
  a(2) = ToDegrees(std::asin(DOUBLE(Clamp(v(2), -1.0f, 1.0f))));
  // straight up or down the heading is arbitrary; 0 keeps it from jittering
  if (v(2) > 0.99f || v(2) < -0.99f) {
    a(1) = 0.0f;
  } else {
    a(1) = ToDegrees(std::atan2(DOUBLE(-v(1)), DOUBLE(-v(3))));
  }
}

void DirectionVectorToAngles(const FLOAT3D &v, ANGLE3D &a)
{
  DirectionVectorToAnglesNoSnap(v, a);
  SnapAngles(a);
}

void UpVectorToAngles(const FLOAT3D &vUp, ANGLE3D &a)
{
  const FLOAT3D vAux = std::fabs(vUp(2)) > 0.5f ? FLOAT3D(1.0f, 0.0f, 0.0f) : FLOAT3D(0.0f, 1.0f, 0.0f);
  FLOAT3D vZ = vAux * vUp;
  vZ.Normalize();
  FLOAT3D vX = vUp * vZ;
  vX.Normalize();
  FLOATmatrix3D m;
  m.SetColumn(1, vX);
  m.SetColumn(2, vUp);
  m.SetColumn(3, vZ);
  DecomposeRotationMatrixNoSnap(a, m);
}
