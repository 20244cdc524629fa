/*
 * Arithmetic is built in layers. The compound operators change the components in place and return
 * the vector itself, and the sum, difference, scaling and negation operators copy the left side
 * and run the in-place form on the copy. The dot product feeds Length, which in turn feeds both
 * normalizing methods. The cross product is written out directly, and its compound form goes
 * through it. The bodies stand in the header because they are templates, which each including unit
 * instantiates for its own types.
 */
#pragma once
// A vector of N components, stored as a plain array and copied by value.
//
// Components are reached 1-based through operator() (v(1) is x, v(2) y, v(3) z), the way
// geometric formulas number them; the array itself stays public for 0-based loops. A new
// vector is zero. Every operation works in the component type: float vectors compute in
// float, so results do not depend on how the compiler widens temporaries.

#include <Engine/Base/Types.h>
#include <cmath>

template<class Type, int iDimensions>
class Vector {
public:
  Type vector[iDimensions];                              // the components, 0-based

  inline Vector(void);                                   // zero vector
  inline Vector(Type x1, Type x2);                       // 2-component vector
  inline Vector(Type x1, Type x2, Type x3);              // 3-component vector
  // Explicit, so that a conversion which can lose precision, such as double to float, has to be
  // written out by the caller.
  template<class Other>
  inline explicit Vector(const Vector<Other, iDimensions> &vOther); // converted component by component

  inline Type &operator()(int i);                        // component i, 1-based
  inline const Type &operator()(int i) const;            // same, read only

  inline Type Length(void) const;                        // Euclidean norm
  inline Type ManhattanNorm(void) const;                 // sum of absolute components
  inline Type MaxNorm(void) const;                       // largest absolute component
  inline Vector &Normalize(void);                        // scales to unit length
  inline Vector &SafeNormalize(void);                    // Normalize, but leaves a zero vector alone
  inline Vector &Flip(void);                             // negates every component

  inline Vector operator-(void) const;                   // negated copy
  inline Vector &operator+=(const Vector &v);            // component-wise sum
  inline Vector &operator-=(const Vector &v);            // component-wise difference
  inline Vector &operator*=(Type t);                     // scaled
  inline Vector &operator/=(Type t);                     // divided by a scalar
  inline Vector operator+(const Vector &v) const;
  inline Vector operator-(const Vector &v) const;
  inline Vector operator*(Type t) const;
  inline Vector operator/(Type t) const;
  inline Type operator%(const Vector &v) const;          // dot product
  // The operand type picks the meaning of *: a scalar scales, a vector gives the cross product. %
  // has the same precedence as * and groups from the left, so a * b % c is the triple product (a ×
  // b) · c.
  inline Vector operator*(const Vector &v) const;        // cross product (3 components only)
  inline Vector &operator*=(const Vector &v);            // this = this × v (3 components only)
  inline BOOL operator==(const Vector &v) const;         // exact equality of all components
  inline BOOL operator!=(const Vector &v) const;
};

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> operator*(Type t, const Vector<Type, iDimensions> &v)
{
  // Lets the scalar stand on the left; the member operator covers only v * t.
  return v * t;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions>::Vector(void)
{
  for (int i = 0; i < iDimensions; i++) {
    vector[i] = Type(0);
  }
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions>::Vector(Type x1, Type x2)
{
  // Checked only when this constructor is used, so a vector of another size still compiles as long
  // as nobody builds it from two values.
  static_assert(iDimensions == 2, "two components for a 2-vector");
  vector[0] = x1;
  vector[1] = x2;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions>::Vector(Type x1, Type x2, Type x3)
{
  static_assert(iDimensions == 3, "three components for a 3-vector");
  vector[0] = x1;
  vector[1] = x2;
  vector[2] = x3;
}

template<class Type, int iDimensions>
template<class Other>
inline Vector<Type, iDimensions>::Vector(const Vector<Other, iDimensions> &vOther)
{
  for (int i = 0; i < iDimensions; i++) {
    vector[i] = Type(vOther.vector[i]);
  }
}

template<class Type, int iDimensions>
inline Type &Vector<Type, iDimensions>::operator()(int i)
{
  // Zero is out of range here, unlike in the public array: v(1) is vector[0] and v(3) is
  // vector[2].
  ASSERT(i >= 1 && i <= iDimensions);
  return vector[i - 1];
}

template<class Type, int iDimensions>
inline const Type &Vector<Type, iDimensions>::operator()(int i) const
{
  ASSERT(i >= 1 && i <= iDimensions);
  return vector[i - 1];
}

template<class Type, int iDimensions>
inline Type Vector<Type, iDimensions>::Length(void) const
{
  // The squares are summed in the component type, so a float component beyond about 1.8e19
  // overflows to infinity before the root is taken.
  return Type(std::sqrt((*this) % (*this)));
}

template<class Type, int iDimensions>
inline Type Vector<Type, iDimensions>::ManhattanNorm(void) const
{
  Type tSum = Type(0);
  for (int i = 0; i < iDimensions; i++) {
    tSum += std::abs(vector[i]);
  }
  return tSum;
}

template<class Type, int iDimensions>
inline Type Vector<Type, iDimensions>::MaxNorm(void) const
{
  Type tMax = Type(0);
  for (int i = 0; i < iDimensions; i++) {
    // Starting from zero is enough, since absolute values are not negative: (-3, 2, 1) gives 3. A
    // NaN fails the comparison and is passed over.
    if (std::abs(vector[i]) > tMax) {
      tMax = std::abs(vector[i]);
    }
  }
  return tMax;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> &Vector<Type, iDimensions>::Normalize(void)
{
  // The length must not be zero. It is computed in full before the division changes a component:
  // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
  return *this /= Length();
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> &Vector<Type, iDimensions>::SafeNormalize(void)
{
  const Type tLength = Length();
  // Compared with exact zero, not a tolerance, so a tiny vector with a nonzero computed length is
  // still scaled up.
  if (tLength != Type(0)) {
    *this /= tLength;
  }
  return *this;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> &Vector<Type, iDimensions>::Flip(void)
{
  for (int i = 0; i < iDimensions; i++) {
    vector[i] = -vector[i];
  }
  return *this;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> Vector<Type, iDimensions>::operator-(void) const
{
  // Flips a temporary copy, so this vector stays as it is.
  return Vector(*this).Flip();
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> &Vector<Type, iDimensions>::operator+=(const Vector &v)
{
  for (int i = 0; i < iDimensions; i++) {
    vector[i] += v.vector[i];
  }
  return *this;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> &Vector<Type, iDimensions>::operator-=(const Vector &v)
{
  for (int i = 0; i < iDimensions; i++) {
    vector[i] -= v.vector[i];
  }
  return *this;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> &Vector<Type, iDimensions>::operator*=(Type t)
{
  // The factor arrives by value, so v *= v(1) uses the old v(1) for all components even though the
  // first pass overwrites it.
  for (int i = 0; i < iDimensions; i++) {
    vector[i] *= t;
  }
  return *this;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> &Vector<Type, iDimensions>::operator/=(Type t)
{
  // As with scaling, the divisor is a copy and may come from this very vector.
  for (int i = 0; i < iDimensions; i++) {
    vector[i] /= t;
  }
  return *this;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> Vector<Type, iDimensions>::operator+(const Vector &v) const
{
  // The in-place form returns a reference to the temporary, which is copied into the result before
  // the temporary dies.
  return Vector(*this) += v;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> Vector<Type, iDimensions>::operator-(const Vector &v) const
{
  return Vector(*this) -= v;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> Vector<Type, iDimensions>::operator*(Type t) const
{
  return Vector(*this) *= t;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> Vector<Type, iDimensions>::operator/(Type t) const
{
  return Vector(*this) /= t;
}

template<class Type, int iDimensions>
inline Type Vector<Type, iDimensions>::operator%(const Vector &v) const
{
  Type tSum = Type(0);
  for (int i = 0; i < iDimensions; i++) {
    tSum += vector[i] * v.vector[i];
  }
  return tSum;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> Vector<Type, iDimensions>::operator*(const Vector &v) const
{
  static_assert(iDimensions == 3, "the cross product is defined for 3-vectors");
  // Right-handed: (1, 0, 0) × (0, 1, 0) is (0, 0, 1). Swapping the operands negates the result,
  // and parallel vectors give zero.
  return Vector(vector[1] * v.vector[2] - vector[2] * v.vector[1],
                vector[2] * v.vector[0] - vector[0] * v.vector[2],
                vector[0] * v.vector[1] - vector[1] * v.vector[0]);
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> &Vector<Type, iDimensions>::operator*=(const Vector &v)
{
  // The product is complete in a temporary before it is assigned; writing component by component
  // would feed new values into the later ones.
  return *this = *this * v;
}

template<class Type, int iDimensions>
inline BOOL Vector<Type, iDimensions>::operator==(const Vector &v) const
{
  for (int i = 0; i < iDimensions; i++) {
    // No tolerance is applied. 0 and -0 count as equal, while a vector holding a NaN differs even
    // from itself.
    if (vector[i] != v.vector[i]) {
      return FALSE;
    }
  }
  return TRUE;
}

template<class Type, int iDimensions>
inline BOOL Vector<Type, iDimensions>::operator!=(const Vector &v) const
{
  return !(*this == v);
}
