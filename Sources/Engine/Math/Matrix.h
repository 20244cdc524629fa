/*
 * Does rows-by-columns arithmetic with sizes fixed at compile time, so operands whose sizes do not
 * fit are rejected by the compiler. The elements sit in one plain array: operator() turns 1-based
 * positions into its indices, while the loops inside the class index it directly from 0. Sums,
 * differences and products are built in a separate result and leave their operands alone, whereas
 * Diagonal, Identity, Transpose and operator*= change the matrix itself and return it for
 * chaining. Everything is a template, so the bodies stand in the header, where each use can
 * instantiate them.
 */
#pragma once
// A matrix of Rows × Cols elements stored row after row (m11, m12, m13, m21, ...).
//
// Vectors are columns: M * v gives component i = row i · v, and A * B applies B first.
// Elements are reached 1-based through operator()(row, column), as the formulas write them.
// A new matrix is zero.

#include <Engine/Math/Vector.h>

template<class Type, int iRows, int iColumns>
class Matrix {
public:
  // The only data member. The stored form of FLOATmatrix3D is its raw 36 bytes, so a further
  // member or a virtual function would break that layout. StoreRotation and the converting
  // constructor reach the array from outside the class, which needs it public.
  Type matrix[iRows][iColumns];                          // the elements, row by row, 0-based

  inline Matrix(void);                                   // zero matrix
  // Matrix(1) is therefore not the identity; Identity() makes that. Being explicit, it keeps a
  // bare number from silently turning into a matrix, as in m + 1.
  inline explicit Matrix(Type x);                        // every element x
  template<class Other>
  inline explicit Matrix(const Matrix<Other, iRows, iColumns> &mOther); // converted element by element

  inline Type &operator()(int iRow, int iColumn);        // element, 1-based
  inline const Type &operator()(int iRow, int iColumn) const;

  inline Matrix &Diagonal(Type x);                       // x on the diagonal, zero elsewhere
  inline Matrix &Diagonal(const Vector<Type, iRows> &v); // v on the diagonal, zero elsewhere
  inline Matrix &Identity(void);                         // Diagonal(1)
  inline Matrix &Transpose(void);                        // rows and columns exchanged (square only)
  inline Vector<Type, iColumns> GetRow(int iRow) const;  // row, 1-based
  inline Vector<Type, iRows> GetColumn(int iColumn) const; // column, 1-based
  inline void SetRow(int iRow, const Vector<Type, iColumns> &v);
  inline void SetColumn(int iColumn, const Vector<Type, iRows> &v);

  inline Matrix operator+(const Matrix &m) const;        // element-wise sum
  inline Matrix operator-(const Matrix &m) const;        // element-wise difference
  inline Matrix operator*(Type t) const;                 // every element scaled
  inline Vector<Type, iRows> operator*(const Vector<Type, iColumns> &v) const; // M × v
  template<int iOtherColumns>
  inline Matrix<Type, iRows, iOtherColumns> operator*(const Matrix<Type, iColumns, iOtherColumns> &m) const; // this × m
  inline Matrix &operator*=(const Matrix &m);            // this = this × m (square only)
  inline BOOL operator==(const Matrix &m) const;         // exact equality of all elements
  inline BOOL operator!=(const Matrix &m) const;
};

template<class Type, int iRows, int iColumns>
inline Matrix<Type, iRows, iColumns>::Matrix(void)
{
  for (int i = 0; i < iRows; i++) {
    for (int j = 0; j < iColumns; j++) {
      matrix[i][j] = Type(0);
    }
  }
}

template<class Type, int iRows, int iColumns>
inline Matrix<Type, iRows, iColumns>::Matrix(Type x)
{
  for (int i = 0; i < iRows; i++) {
    for (int j = 0; j < iColumns; j++) {
      matrix[i][j] = x;
    }
  }
}

// Each element goes through Type(), so double to float rounds to the nearest float or so and
// double to int drops the fraction. Between equal types the implicit copy constructor is used,
// since a template is never one.
template<class Type, int iRows, int iColumns>
template<class Other>
inline Matrix<Type, iRows, iColumns>::Matrix(const Matrix<Other, iRows, iColumns> &mOther)
{
  for (int i = 0; i < iRows; i++) {
    for (int j = 0; j < iColumns; j++) {
      matrix[i][j] = Type(mOther.matrix[i][j]);
    }
  }
}

template<class Type, int iRows, int iColumns>
inline Type &Matrix<Type, iRows, iColumns>::operator()(int iRow, int iColumn)
{
  // m(2, 3) is matrix[1][2]; 0 is out of range for either index.
  ASSERT(iRow >= 1 && iRow <= iRows && iColumn >= 1 && iColumn <= iColumns);
  return matrix[iRow - 1][iColumn - 1];
}

template<class Type, int iRows, int iColumns>
inline const Type &Matrix<Type, iRows, iColumns>::operator()(int iRow, int iColumn) const
{
  ASSERT(iRow >= 1 && iRow <= iRows && iColumn >= 1 && iColumn <= iColumns);
  return matrix[iRow - 1][iColumn - 1];
}

template<class Type, int iRows, int iColumns>
inline Matrix<Type, iRows, iColumns> &Matrix<Type, iRows, iColumns>::Diagonal(Type x)
{
  // The assertion fires only where Diagonal is actually called, because members of a class
  // template are instantiated on use. Non-square matrices can thus exist as long as they never ask
  // for a diagonal.
  static_assert(iRows == iColumns, "a diagonal needs a square matrix");
  *this = Matrix();
  for (int i = 0; i < iRows; i++) {
    matrix[i][i] = x;
  }
  return *this;
}

template<class Type, int iRows, int iColumns>
inline Matrix<Type, iRows, iColumns> &Matrix<Type, iRows, iColumns>::Diagonal(const Vector<Type, iRows> &v)
{
  static_assert(iRows == iColumns, "a diagonal needs a square matrix");
  *this = Matrix();
  // With v = (2, 3, 4) the result scales x by 2, y by 3 and z by 4.
  for (int i = 0; i < iRows; i++) {
    matrix[i][i] = v.vector[i];
  }
  return *this;
}

template<class Type, int iRows, int iColumns>
inline Matrix<Type, iRows, iColumns> &Matrix<Type, iRows, iColumns>::Identity(void)
{
  return Diagonal(Type(1));
}

template<class Type, int iRows, int iColumns>
inline Matrix<Type, iRows, iColumns> &Matrix<Type, iRows, iColumns>::Transpose(void)
{
  static_assert(iRows == iColumns, "only a square matrix transposes in place");
  // The inner loop starts right of the diagonal, so each pair is exchanged once: (0,1), (0,2) and
  // (1,2) for a 3 × 3 matrix. Starting at 0 would exchange every pair twice and leave the matrix
  // as it was.
  for (int i = 0; i < iRows; i++) {
    for (int j = i + 1; j < iColumns; j++) {
      const Type t = matrix[i][j];
      matrix[i][j] = matrix[j][i];
      matrix[j][i] = t;
    }
  }
  return *this;
}

// iRow must lie in 1 to iRows; it is used as iRow - 1 directly. The same holds for the row or
// column number of GetColumn, SetRow and SetColumn.
template<class Type, int iRows, int iColumns>
inline Vector<Type, iColumns> Matrix<Type, iRows, iColumns>::GetRow(int iRow) const
{
  Vector<Type, iColumns> v;
  for (int j = 0; j < iColumns; j++) {
    v.vector[j] = matrix[iRow - 1][j];
  }
  return v;
}

template<class Type, int iRows, int iColumns>
inline Vector<Type, iRows> Matrix<Type, iRows, iColumns>::GetColumn(int iColumn) const
{
  Vector<Type, iRows> v;
  for (int i = 0; i < iRows; i++) {
    v.vector[i] = matrix[i][iColumn - 1];
  }
  return v;
}

template<class Type, int iRows, int iColumns>
inline void Matrix<Type, iRows, iColumns>::SetRow(int iRow, const Vector<Type, iColumns> &v)
{
  for (int j = 0; j < iColumns; j++) {
    matrix[iRow - 1][j] = v.vector[j];
  }
}

// Column i is the image of unit axis i under M * v, so setting three perpendicular unit vectors as
// columns gives the matrix that turns the coordinate axes onto them.
template<class Type, int iRows, int iColumns>
inline void Matrix<Type, iRows, iColumns>::SetColumn(int iColumn, const Vector<Type, iRows> &v)
{
  for (int i = 0; i < iRows; i++) {
    matrix[i][iColumn - 1] = v.vector[i];
  }
}

template<class Type, int iRows, int iColumns>
inline Matrix<Type, iRows, iColumns> Matrix<Type, iRows, iColumns>::operator+(const Matrix &m) const
{
  Matrix mResult;
  for (int i = 0; i < iRows; i++) {
    for (int j = 0; j < iColumns; j++) {
      mResult.matrix[i][j] = matrix[i][j] + m.matrix[i][j];
    }
  }
  return mResult;
}

template<class Type, int iRows, int iColumns>
inline Matrix<Type, iRows, iColumns> Matrix<Type, iRows, iColumns>::operator-(const Matrix &m) const
{
  Matrix mResult;
  for (int i = 0; i < iRows; i++) {
    for (int j = 0; j < iColumns; j++) {
      mResult.matrix[i][j] = matrix[i][j] - m.matrix[i][j];
    }
  }
  return mResult;
}

template<class Type, int iRows, int iColumns>
inline Matrix<Type, iRows, iColumns> Matrix<Type, iRows, iColumns>::operator*(Type t) const
{
  Matrix mResult;
  for (int i = 0; i < iRows; i++) {
    for (int j = 0; j < iColumns; j++) {
      mResult.matrix[i][j] = matrix[i][j] * t;
    }
  }
  return mResult;
}

// Rows (0, -1) and (1, 0) times (2, 3) give (-3, 2). The result is a separate vector, so v = M * v
// works. Terms are added from left to right; another order could change the last bits in floating
// point.
template<class Type, int iRows, int iColumns>
inline Vector<Type, iRows> Matrix<Type, iRows, iColumns>::operator*(const Vector<Type, iColumns> &v) const
{
  Vector<Type, iRows> vResult;
  for (int i = 0; i < iRows; i++) {
    Type tSum = matrix[i][0] * v.vector[0];
    for (int j = 1; j < iColumns; j++) {
      tSum += matrix[i][j] * v.vector[j];
    }
    vResult.vector[i] = tSum;
  }
  return vResult;
}

template<class Type, int iRows, int iColumns>
template<int iOtherColumns>
inline Matrix<Type, iRows, iOtherColumns>
Matrix<Type, iRows, iColumns>::operator*(const Matrix<Type, iColumns, iOtherColumns> &m) const
{
  Matrix<Type, iRows, iOtherColumns> mResult;
  for (int i = 0; i < iRows; i++) {
    // Element (i, j) is row i of this matrix times column j of m, so a 2 × 3 matrix times a 3 × 4
    // one gives 2 × 4. It follows that (A * B) * v equals A * (B * v), up to rounding.
    for (int j = 0; j < iOtherColumns; j++) {
      Type tSum = matrix[i][0] * m.matrix[0][j];
      for (int k = 1; k < iColumns; k++) {
        tSum += matrix[i][k] * m.matrix[k][j];
      }
      mResult.matrix[i][j] = tSum;
    }
  }
  return mResult;
}

template<class Type, int iRows, int iColumns>
inline Matrix<Type, iRows, iColumns> &Matrix<Type, iRows, iColumns>::operator*=(const Matrix &m)
{
  // The product is complete before it is assigned, so m may be this same matrix. As m stands on
  // the right, its transformation is applied before the one held here.
  return *this = *this * m;
}

template<class Type, int iRows, int iColumns>
inline BOOL Matrix<Type, iRows, iColumns>::operator==(const Matrix &m) const
{
  for (int i = 0; i < iRows; i++) {
    for (int j = 0; j < iColumns; j++) {
      // No tolerance is applied: results that differ only by rounding are unequal, and with
      // floating-point elements a NaN makes a matrix unequal even to itself.
      if (matrix[i][j] != m.matrix[i][j]) {
        return FALSE;
      }
    }
  }
  return TRUE;
}

template<class Type, int iRows, int iColumns>
inline BOOL Matrix<Type, iRows, iColumns>::operator!=(const Matrix &m) const
{
  return !(*this == m);
}
