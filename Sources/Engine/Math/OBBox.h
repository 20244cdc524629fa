#pragma once
// An oriented box: a centre, three unit axes and the half sizes along them.

#include <Engine/Math/AABBox.h>
#include <Engine/Math/Matrix.h>

template<class Type>
class OBBox {
public:
  typedef Vector<Type, 3> VectorType;
  VectorType box_vO;                                     // centre
  VectorType box_avAxis[3];                              // the three axes
  VectorType box_vSize;                                  // half sizes along the axes, in axis order

  inline OBBox(void);                                    // zero box on the identity axes
  inline explicit OBBox(const AABBox<Type, 3> &box);     // the same box, identity axes
  inline OBBox(const AABBox<Type, 3> &box, const VectorType &vPosition,
               const Matrix<Type, 3, 3> &mRotation);     // box placed at a position, rotated

  inline BOOL HasContactWith(const OBBox &boxB) const;   // the boxes overlap or touch
};

template<class Type>
inline OBBox<Type>::OBBox(void)
{
  box_avAxis[0] = VectorType(Type(1), Type(0), Type(0));
  box_avAxis[1] = VectorType(Type(0), Type(1), Type(0));
  box_avAxis[2] = VectorType(Type(0), Type(0), Type(1));
}

template<class Type>
inline OBBox<Type>::OBBox(const AABBox<Type, 3> &box)
  : OBBox()
{
  box_vO = box.Center();
  box_vSize = box.Size() / Type(2);
}

template<class Type>
inline OBBox<Type>::OBBox(const AABBox<Type, 3> &box, const VectorType &vPosition,
                          const Matrix<Type, 3, 3> &mRotation)
{
  box_vO = vPosition + mRotation * box.Center();
  for (int i = 0; i < 3; i++) {
    box_avAxis[i] = mRotation.GetColumn(i + 1);
  }
  box_vSize = box.Size() / Type(2);
}

// Separating-axis test over the fifteen candidate axes: the three face normals of each box,
// then the nine cross products of one axis of each. Touching counts as contact, and no
// tolerance is added to the axis products: callers count on exact answers for exact boxes.
template<class Type>
inline BOOL OBBox<Type>::HasContactWith(const OBBox &boxB) const
{
  const VectorType vT = boxB.box_vO - box_vO;
  Type R[3][3], absR[3][3], T[3];
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      R[i][j] = box_avAxis[i] % boxB.box_avAxis[j];
      absR[i][j] = std::abs(R[i][j]);
    }
    T[i] = vT % box_avAxis[i];
  }
  const Type *hA = box_vSize.vector;
  const Type *hB = boxB.box_vSize.vector;

  // the axes of this box
  for (int i = 0; i < 3; i++) {
    const Type rB = hB[0] * absR[i][0] + hB[1] * absR[i][1] + hB[2] * absR[i][2];
    if (std::abs(T[i]) > hA[i] + rB) {
      return FALSE;
    }
  }
  // the axes of the other box
  for (int j = 0; j < 3; j++) {
    const Type t = T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j];
    const Type rA = hA[0] * absR[0][j] + hA[1] * absR[1][j] + hA[2] * absR[2][j];
    if (std::abs(t) > rA + hB[j]) {
      return FALSE;
    }
  }
  // the cross products, indices taken cyclically
  for (int i = 0; i < 3; i++) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; j++) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const Type t = T[i2] * R[i1][j] - T[i1] * R[i2][j];
      const Type r = hA[i1] * absR[i2][j] + hA[i2] * absR[i1][j]
                   + hB[j1] * absR[i][j2] + hB[j2] * absR[i][j1];
      if (std::abs(t) > r) {
        return FALSE;
      }
    }
  }
  return TRUE;
}
