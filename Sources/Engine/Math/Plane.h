#pragma once
// A plane as its normal followed by its distance: the points p with normal · p = distance.
//
// The plane is its normal vector (it derives from it), so a plane can be used wherever its
// normal is. A point lies in front when normal · p − distance > 0; that difference is the
// signed distance, a true distance only when the normal is unit length.

#include <Engine/Math/Vector.h>

template<class Type, int iDimensions>
class Plane : public Vector<Type, iDimensions> {
public:
  typedef Vector<Type, iDimensions> VectorType;
  Type pl_distance;                                      // normal · p of every point p on it

  inline Plane(void);                                    // zero normal, distance 0
  inline Plane(const VectorType &vNormal, Type tDistance); // from normal and distance
  inline Plane(const VectorType &vNormal, const VectorType &vPoint); // the plane through a point
  template<class Other>
  inline explicit Plane(const Plane<Other, iDimensions> &plOther); // converted component by component

  inline VectorType &Normal(void);                       // the normal part
  inline const VectorType &Normal(void) const;
  inline Type PointDistance(const VectorType &vPoint) const;        // signed distance
  inline VectorType ProjectPoint(const VectorType &vPoint) const;   // nearest point on the plane
  inline VectorType ProjectDirection(const VectorType &vDirection) const; // direction minus its normal part
  inline VectorType ReferencePoint(void) const;          // normal × distance: nearest to the origin
  inline Plane &Offset(Type tDistance);                  // moved along its normal
  using VectorType::operator-;                           // vector differences stay visible
  inline Plane operator-(void) const;                    // the same plane facing the other way
  inline BOOL operator==(const Plane &pl) const;         // exact equality
  inline BOOL operator!=(const Plane &pl) const;
};

template<class Type, int iDimensions>
inline Plane<Type, iDimensions>::Plane(void)
  : pl_distance(Type(0))
{
}

template<class Type, int iDimensions>
inline Plane<Type, iDimensions>::Plane(const VectorType &vNormal, Type tDistance)
  : VectorType(vNormal), pl_distance(tDistance)
{
}

template<class Type, int iDimensions>
inline Plane<Type, iDimensions>::Plane(const VectorType &vNormal, const VectorType &vPoint)
  : VectorType(vNormal), pl_distance(vNormal % vPoint)
{
}

template<class Type, int iDimensions>
template<class Other>
inline Plane<Type, iDimensions>::Plane(const Plane<Other, iDimensions> &plOther)
  : VectorType(plOther.Normal()), pl_distance(Type(plOther.pl_distance))
{
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> &Plane<Type, iDimensions>::Normal(void)
{
  return *this;
}

template<class Type, int iDimensions>
inline const Vector<Type, iDimensions> &Plane<Type, iDimensions>::Normal(void) const
{
  return *this;
}

template<class Type, int iDimensions>
inline Type Plane<Type, iDimensions>::PointDistance(const VectorType &vPoint) const
{
  return Normal() % vPoint - pl_distance;
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> Plane<Type, iDimensions>::ProjectPoint(const VectorType &vPoint) const
{
  return vPoint - Normal() * PointDistance(vPoint);
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> Plane<Type, iDimensions>::ProjectDirection(const VectorType &vDirection) const
{
  return vDirection - Normal() * (Normal() % vDirection);
}

template<class Type, int iDimensions>
inline Vector<Type, iDimensions> Plane<Type, iDimensions>::ReferencePoint(void) const
{
  return Normal() * pl_distance;
}

template<class Type, int iDimensions>
inline Plane<Type, iDimensions> &Plane<Type, iDimensions>::Offset(Type tDistance)
{
  pl_distance += tDistance;
  return *this;
}

template<class Type, int iDimensions>
inline Plane<Type, iDimensions> Plane<Type, iDimensions>::operator-(void) const
{
  return Plane(-Normal(), -pl_distance);
}

template<class Type, int iDimensions>
inline BOOL Plane<Type, iDimensions>::operator==(const Plane &pl) const
{
  return Normal() == pl.Normal() && pl_distance == pl.pl_distance;
}

template<class Type, int iDimensions>
inline BOOL Plane<Type, iDimensions>::operator!=(const Plane &pl) const
{
  return !(*this == pl);
}
