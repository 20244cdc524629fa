/*
 * Provides quaternion arithmetic and conversions from Euler angles and to and from rotation
 * matrices. Rotations are combined with the quaternion product, and ToMatrix then yields a matrix
 * to apply to vectors. No operation normalises its result, so callers that add, scale or multiply
 * many times have to restore unit length themselves, using Norm.
 */
#pragma once
// A quaternion (w, x, y, z): the rotations of skeletal animation and smooth camera turns.

#include <Engine/Math/Vector.h>
#include <Engine/Math/Matrix.h>

template<class Type>
class Quaternion {
public:
  Type q_w, q_x, q_y, q_z;                               // stored in this order, 16 bytes for float

  inline Quaternion(void);                               // identity rotation (1, 0, 0, 0)
  inline Quaternion(Type w, Type x, Type y, Type z);

  inline Quaternion operator+(const Quaternion &q) const;
  inline Quaternion operator-(const Quaternion &q) const;
  inline Quaternion operator-(void) const;
  inline Quaternion operator*(Type t) const;             // every component scaled
  inline Quaternion operator*(const Quaternion &q) const;// Hamilton product: q applied first
  inline Type operator%(const Quaternion &q) const;      // four-component dot product
  inline Quaternion operator~(void) const;               // conjugate
  inline Type Norm(void) const;                          // length

  inline void ToMatrix(Matrix<Type, 3, 3> &m) const;     // rotation of a unit quaternion, snapped
  inline void FromMatrix(const Matrix<Type, 3, 3> &m);   // quaternion of a rotation matrix
  inline void FromEuler(const Vector<Type, 3> &vAngles); // qHeading × qPitch × qBanking, degrees
};

template<class Type>
inline Quaternion<Type>::Quaternion(void)
  : q_w(Type(1)), q_x(Type(0)), q_y(Type(0)), q_z(Type(0))
{
}

template<class Type>
inline Quaternion<Type>::Quaternion(Type w, Type x, Type y, Type z)
  : q_w(w), q_x(x), q_y(y), q_z(z)
{
}

// The sum of two unit quaternions is generally not of unit length, so a blend needs normalising
// before ToMatrix.
template<class Type>
inline Quaternion<Type> Quaternion<Type>::operator+(const Quaternion &q) const
{
  return Quaternion(q_w + q.q_w, q_x + q.q_x, q_y + q.q_y, q_z + q.q_z);
}

template<class Type>
inline Quaternion<Type> Quaternion<Type>::operator-(const Quaternion &q) const
{
  return Quaternion(q_w - q.q_w, q_x - q.q_x, q_y - q.q_y, q_z - q.q_z);
}

// The negated quaternion stands for the same rotation; flipping one operand when the dot product
// is negative makes a blend take the shorter way.
template<class Type>
inline Quaternion<Type> Quaternion<Type>::operator-(void) const
{
  return Quaternion(-q_w, -q_x, -q_y, -q_z);
}

template<class Type>
inline Quaternion<Type> Quaternion<Type>::operator*(Type t) const
{
  return Quaternion(q_w * t, q_x * t, q_y * t, q_z * t);
}

// Order matters: (0, 1, 0, 0) times (0, 0, 1, 0) gives (0, 0, 0, 1), and swapping the operands
// gives (0, 0, 0, -1).
template<class Type>
inline Quaternion<Type> Quaternion<Type>::operator*(const Quaternion &q) const
{
  return Quaternion(q_w * q.q_w - q_x * q.q_x - q_y * q.q_y - q_z * q.q_z,
                    q_w * q.q_x + q_x * q.q_w + q_y * q.q_z - q_z * q.q_y,
                    q_w * q.q_y - q_x * q.q_z + q_y * q.q_w + q_z * q.q_x,
                    q_w * q.q_z + q_x * q.q_y - q_y * q.q_x + q_z * q.q_w);
}

template<class Type>
inline Type Quaternion<Type>::operator%(const Quaternion &q) const
{
  return q_w * q.q_w + q_x * q.q_x + q_y * q.q_y + q_z * q.q_z;
}

// This is the inverse rotation only while the quaternion has unit length.
template<class Type>
inline Quaternion<Type> Quaternion<Type>::operator~(void) const
{
  return Quaternion(q_w, -q_x, -q_y, -q_z);
}

template<class Type>
inline Type Quaternion<Type>::Norm(void) const
{
  return Type(std::sqrt((*this) % (*this)));
}

// Elements within 0.00001 of their ideal value are snapped (off-diagonal to 0, diagonal to 1),
// so a quaternion of a right-angle turn gives an exact matrix.
template<class Type>
inline void Quaternion<Type>::ToMatrix(Matrix<Type, 3, 3> &m) const
{
  const Type tEps = Type(0.00001);
  // The test is on the deviation from 1, which shrinks with the square of the angle. With q_w near
  // 1 and q_z = 0.001 the term is 0.000002 and the diagonal becomes 1, while the off-diagonal
  // 0.002 is kept.
  auto Diagonal = [tEps](Type tTerm) { return (tTerm >= -tEps && tTerm <= tEps) ? Type(1) : Type(1) - tTerm; };
  auto OffDiagonal = [tEps](Type t) { return (t >= -tEps && t <= tEps) ? Type(0) : t; };
  const Type two = Type(2);
  m(1, 1) = Diagonal(two * (q_y * q_y + q_z * q_z));
  m(1, 2) = OffDiagonal(two * (q_x * q_y - q_w * q_z));
  m(1, 3) = OffDiagonal(two * (q_x * q_z + q_w * q_y));
  m(2, 1) = OffDiagonal(two * (q_x * q_y + q_w * q_z));
  m(2, 2) = Diagonal(two * (q_x * q_x + q_z * q_z));
  m(2, 3) = OffDiagonal(two * (q_y * q_z - q_w * q_x));
  m(3, 1) = OffDiagonal(two * (q_x * q_z - q_w * q_y));
  m(3, 2) = OffDiagonal(two * (q_y * q_z + q_w * q_x));
  m(3, 3) = Diagonal(two * (q_x * q_x + q_y * q_y));
}

template<class Type>
inline void Quaternion<Type>::FromMatrix(const Matrix<Type, 3, 3> &m)
{
  const Type tTrace = m(1, 1) + m(2, 2) + m(3, 3);
  // For a rotation matrix the trace plus 1 equals 4 * q_w * q_w, so this branch means q_w above
  // 0.5 and a division well away from zero. The identity has trace 3 and gives q_w = 1.
  if (tTrace > Type(0)) {
    q_w = Type(std::sqrt(tTrace + Type(1))) / Type(2);
    const Type tOo4W = Type(1) / (Type(4) * q_w);
    q_x = (m(3, 2) - m(2, 3)) * tOo4W;
    q_y = (m(1, 3) - m(3, 1)) * tOo4W;
    q_z = (m(2, 1) - m(1, 2)) * tOo4W;
    return;
  }
  // from the largest diagonal element
  int i = 0;
  if (m.matrix[1][1] > m.matrix[0][0]) {
    i = 1;
  }
  if (m.matrix[2][2] > m.matrix[i][i]) {
    i = 2;
  }
  const int j = (i + 1) % 3, k = (i + 2) % 3;
  // Twice the component belonging to the largest diagonal element. With q_w at most 0.5 that
  // component is at least 0.5, so tS is at least about 1 and safe to divide by. A half turn about
  // y has diagonal (-1, 1, -1), hence i = 1, tS = 2, q_y = 1 and q_w = 0.
  const Type tS = Type(std::sqrt(m.matrix[i][i] - m.matrix[j][j] - m.matrix[k][k] + Type(1)));
  Type aq[3];
  aq[i] = tS / Type(2);
  const Type tOo2S = Type(0.5) / tS;
  q_w = (m.matrix[k][j] - m.matrix[j][k]) * tOo2S;
  aq[j] = (m.matrix[j][i] + m.matrix[i][j]) * tOo2S;
  aq[k] = (m.matrix[k][i] + m.matrix[i][k]) * tOo2S;
  q_x = aq[0];
  q_y = aq[1];
  q_z = aq[2];
}

// Heading turns about y, pitch about x and banking about z, with banking applied first. Each
// factor uses half its angle, so a heading of 90 alone gives about (0.7071, 0, 0.7071, 0).
template<class Type>
inline void Quaternion<Type>::FromEuler(const Vector<Type, 3> &vAngles)
{
  auto HalfSinCos = [](Type tAngle, Type &tSin, Type &tCos) {
    const double dRad = double(Type(tAngle * Type(0.5) * Type(0.017453292)));
    tSin = Type(std::sin(dRad));
    tCos = Type(std::cos(dRad));
  };
  Type sH, cH, sP, cP, sB, cB;
  HalfSinCos(vAngles.vector[0], sH, cH);
  HalfSinCos(vAngles.vector[1], sP, cP);
  HalfSinCos(vAngles.vector[2], sB, cB);
  *this = Quaternion(cH, Type(0), sH, Type(0)) * Quaternion(cP, sP, Type(0), Type(0))
        * Quaternion(cB, Type(0), Type(0), sB);
}
