#pragma once
// An axis-aligned box: its minimum corner, then its maximum corner.
//
// A new box is empty: every minimum component is +3e38 and every maximum −3e38, so the first
// point or box added with |= becomes the whole box. The bound is the float value of "3e38"
// (bits 0x7F61B1E6) in every floating type, because stored boxes carry exactly that value;
// integer boxes use their type's own limits.

#include <Engine/Math/Vector.h>
#include <limits>
#include <type_traits>

// The magnitude that marks an empty box.
template<class Type>
inline Type AABBoxEmptyBound(void)
{
  if (std::is_floating_point<Type>::value) {
    return Type(3e38f);
  }
  return std::numeric_limits<Type>::max();
}

template<class Type, int iDimensions>
class AABBox {
public:
  typedef Vector<Type, iDimensions> VectorType;
  VectorType minvect;                                    // minimum corner
  VectorType maxvect;                                    // maximum corner

  inline AABBox(void);                                   // empty box
  inline explicit AABBox(const VectorType &vPoint);      // box of one point
  inline AABBox(const VectorType &vPoint1, const VectorType &vPoint2); // box spanned by two corners
  inline AABBox(const VectorType &vCenter, Type tRadius); // cube around a centre
  template<class Other>
  inline explicit AABBox(const AABBox<Other, iDimensions> &boxOther); // converted component by component

  inline BOOL IsEmpty(void) const;                       // some minimum above its maximum
  inline const VectorType &Min(void) const;              // minimum corner
  inline const VectorType &Max(void) const;              // maximum corner
  inline VectorType Size(void) const;                    // max − min
  inline VectorType Center(void) const;                  // (min + max) / 2
  inline BOOL HasContactWith(const VectorType &vPoint) const; // point inside or on the box
  inline BOOL HasContactWith(const AABBox &box) const;   // the boxes overlap or touch
  inline BOOL IsInside(const AABBox &box) const;         // this box lies wholly within box

  inline AABBox &operator|=(const VectorType &vPoint);   // grown to include a point
  inline AABBox &operator|=(const AABBox &box);          // grown to include a box (empty adds nothing)
  inline AABBox &operator&=(const AABBox &box);          // cut to the common part (may become empty)
  inline AABBox &operator+=(const VectorType &vShift);   // moved by a vector
  inline AABBox &operator-=(const VectorType &vShift);
  inline AABBox operator+(const VectorType &vShift) const; // moved copy
  inline AABBox operator-(const VectorType &vShift) const;
  inline AABBox &Expand(Type tAmount);                   // every side moved outwards by tAmount
  inline AABBox &StretchByFactor(Type tFactor);          // scaled about its centre
  inline BOOL operator==(const AABBox &box) const;       // exact equality of both corners
  inline BOOL operator!=(const AABBox &box) const;
};

template<class Type, int iDimensions>
inline AABBox<Type, iDimensions>::AABBox(void)
{
  const Type tBound = AABBoxEmptyBound<Type>();
  for (int i = 0; i < iDimensions; i++) {
    minvect.vector[i] = tBound;
    maxvect.vector[i] = -tBound;
  }
}

template<class Type, int iDimensions>
inline AABBox<Type, iDimensions>::AABBox(const VectorType &vPoint)
  : minvect(vPoint), maxvect(vPoint)
{
}

template<class Type, int iDimensions>
inline AABBox<Type, iDimensions>::AABBox(const VectorType &vPoint1, const VectorType &vPoint2)
  : minvect(vPoint1), maxvect(vPoint1)
{
  *this |= vPoint2;
}

template<class Type, int iDimensions>
inline AABBox<Type, iDimensions>::AABBox(const VectorType &vCenter, Type tRadius)
  : minvect(vCenter), maxvect(vCenter)
{
  Expand(tRadius);
}

template<class Type, int iDimensions>
template<class Other>
inline AABBox<Type, iDimensions>::AABBox(const AABBox<Other, iDimensions> &boxOther)
  : minvect(boxOther.minvect), maxvect(boxOther.maxvect)
{
}

template<class Type, int iDimensions>
inline BOOL AABBox<Type, iDimensions>::IsEmpty(void) const
{
  for (int i = 0; i < iDimensions; i++) {
    if (minvect.vector[i] > maxvect.vector[i]) {
      return TRUE;
    }
  }
  return FALSE;
}

template<class Type, int iDimensions>
inline const Vector<Type, iDimensions> &AABBox<Type, iDimensions>::Min(void) const
{
  return minvect;
}

template<class Type, int iDimensions>
inline const Vector<Type, iDimensions> &AABBox<Type, iDimensions>::Max(void) const
{
  return maxvect;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> AABBox<Type, iDimensions>::Size(void) const
{
  return maxvect - minvect;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> AABBox<Type, iDimensions>::Center(void) const
{
  return (minvect + maxvect) / Type(2);
}

template<class Type, int iDimensions>
inline BOOL AABBox<Type, iDimensions>::HasContactWith(const VectorType &vPoint) const
{
  for (int i = 0; i < iDimensions; i++) {
    if (vPoint.vector[i] < minvect.vector[i] || vPoint.vector[i] > maxvect.vector[i]) {
      return FALSE;
    }
  }
  return TRUE;
}

template<class Type, int iDimensions>
inline BOOL AABBox<Type, iDimensions>::HasContactWith(const AABBox &box) const
{
  for (int i = 0; i < iDimensions; i++) {
    if (box.maxvect.vector[i] < minvect.vector[i] || box.minvect.vector[i] > maxvect.vector[i]) {
      return FALSE;
    }
  }
  return TRUE;
}

template<class Type, int iDimensions>
inline BOOL AABBox<Type, iDimensions>::IsInside(const AABBox &box) const
{
  for (int i = 0; i < iDimensions; i++) {
    if (minvect.vector[i] < box.minvect.vector[i] || maxvect.vector[i] > box.maxvect.vector[i]) {
      return FALSE;
    }
  }
  return TRUE;
}

template<class Type, int iDimensions>
inline AABBox<Type, iDimensions> &AABBox<Type, iDimensions>::operator|=(const VectorType &vPoint)
{
  for (int i = 0; i < iDimensions; i++) {
    if (vPoint.vector[i] < minvect.vector[i]) {
      minvect.vector[i] = vPoint.vector[i];
    }
    if (vPoint.vector[i] > maxvect.vector[i]) {
      maxvect.vector[i] = vPoint.vector[i];
    }
  }
  return *this;
}

template<class Type, int iDimensions>
inline AABBox<Type, iDimensions> &AABBox<Type, iDimensions>::operator|=(const AABBox &box)
{
  for (int i = 0; i < iDimensions; i++) {
    if (box.minvect.vector[i] < minvect.vector[i]) {
      minvect.vector[i] = box.minvect.vector[i];
    }
    if (box.maxvect.vector[i] > maxvect.vector[i]) {
      maxvect.vector[i] = box.maxvect.vector[i];
    }
  }
  return *this;
}

template<class Type, int iDimensions>
inline AABBox<Type, iDimensions> &AABBox<Type, iDimensions>::operator&=(const AABBox &box)
{
  for (int i = 0; i < iDimensions; i++) {
    if (box.minvect.vector[i] > minvect.vector[i]) {
      minvect.vector[i] = box.minvect.vector[i];
    }
    if (box.maxvect.vector[i] < maxvect.vector[i]) {
      maxvect.vector[i] = box.maxvect.vector[i];
    }
  }
  return *this;
}

template<class Type, int iDimensions>
inline AABBox<Type, iDimensions> &AABBox<Type, iDimensions>::operator+=(const VectorType &vShift)
{
  minvect += vShift;
  maxvect += vShift;
  return *this;
}

template<class Type, int iDimensions>
inline AABBox<Type, iDimensions> &AABBox<Type, iDimensions>::operator-=(const VectorType &vShift)
{
  minvect -= vShift;
  maxvect -= vShift;
  return *this;
}

template<class Type, int iDimensions>
inline AABBox<Type, iDimensions> AABBox<Type, iDimensions>::operator+(const VectorType &vShift) const
{
  return AABBox(*this) += vShift;
}

template<class Type, int iDimensions>
inline AABBox<Type, iDimensions> AABBox<Type, iDimensions>::operator-(const VectorType &vShift) const
{
  return AABBox(*this) -= vShift;
}

template<class Type, int iDimensions>
inline AABBox<Type, iDimensions> &AABBox<Type, iDimensions>::Expand(Type tAmount)
{
  for (int i = 0; i < iDimensions; i++) {
    minvect.vector[i] -= tAmount;
    maxvect.vector[i] += tAmount;
  }
  return *this;
}

template<class Type, int iDimensions>
inline AABBox<Type, iDimensions> &AABBox<Type, iDimensions>::StretchByFactor(Type tFactor)
{
  const VectorType vCenter = Center();
  const VectorType vHalf = Size() * (tFactor / Type(2));
  minvect = vCenter - vHalf;
  maxvect = vCenter + vHalf;
  return *this;
}

template<class Type, int iDimensions>
inline BOOL AABBox<Type, iDimensions>::operator==(const AABBox &box) const
{
  return minvect == box.minvect && maxvect == box.maxvect;
}

template<class Type, int iDimensions>
inline BOOL AABBox<Type, iDimensions>::operator!=(const AABBox &box) const
{
  return !(*this == box);
}
