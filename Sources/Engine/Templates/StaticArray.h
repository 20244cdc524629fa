#pragma once
// A counted array that owns its elements by value in one contiguous block.
//
// The block always holds one spare element after the counted ones; it is constructed and
// destroyed with the others but never counted or copied, and index Count() reaches it.
// Blocks come from the element type's own array new and array delete, so element types with
// aligned array allocators (the renderer's edges) keep getting aligned blocks. Nothing is
// checked, in no build: hot loops index the block directly.

#include <Engine/Base/Types.h>

template<class Type>
class CStaticArray {
public:
  INDEX sa_ctElements;   // number of elements; 0 when empty
  Type *sa_pElements;    // first element of the block; NULL when empty

  CStaticArray(void);                                   // an empty array
  ~CStaticArray(void);                                  // Clear
  // A memberwise copy would make two arrays own one block: copy by assignment only.
  CStaticArray(const CStaticArray &other) = delete;

  inline void New(INDEX iCount);                        // sizes an empty array: count + spare
  inline void Expand(INDEX iNewCount);                  // reallocates to exactly the new count
  inline void Delete(void);                             // destroys every element, frees the block
  inline void Clear(void);                              // Delete when not empty
  inline void CopyArray(const CStaticArray &arOriginal);// element-wise copy into a block of its own
  inline void operator=(const CStaticArray &arOriginal);// same as CopyArray
  inline void MoveArray(CStaticArray &arOther);         // takes over the other's block, empties it

  inline Type &operator[](INDEX iElement);              // element at the index, unchecked
  inline const Type &operator[](INDEX iElement) const;  // same, read only
  inline INDEX Count(void) const;                       // number of elements
  inline INDEX Index(const Type *ptMember) const;       // index of an element of this array
};

template<class Type>
inline CStaticArray<Type>::CStaticArray(void)
  : sa_ctElements(0), sa_pElements(NULL)
{
}

template<class Type>
inline CStaticArray<Type>::~CStaticArray(void)
{
  Clear();
}

template<class Type>
inline void CStaticArray<Type>::New(INDEX iCount)
{
  if (iCount == 0) {
    return;
  }
  sa_ctElements = iCount;
  sa_pElements = new Type[iCount + 1];
}

template<class Type>
inline void CStaticArray<Type>::Expand(INDEX iNewCount)
{
  if (sa_ctElements == 0) {
    New(iNewCount);
    return;
  }
  // reallocates even when the count stays the same; callers only ever grow
  Type *ptNew = new Type[iNewCount + 1];
  for (INDEX i = 0; i < sa_ctElements; i++) {
    ptNew[i] = sa_pElements[i];
  }
  delete[] sa_pElements;
  sa_ctElements = iNewCount;
  sa_pElements = ptNew;
}

template<class Type>
inline void CStaticArray<Type>::Delete(void)
{
  if (sa_pElements != NULL) {
    delete[] sa_pElements;
  }
  sa_ctElements = 0;
  sa_pElements = NULL;
}

template<class Type>
inline void CStaticArray<Type>::Clear(void)
{
  if (sa_ctElements != 0) {
    Delete();
  }
}

template<class Type>
inline void CStaticArray<Type>::CopyArray(const CStaticArray<Type> &arOriginal)
{
  if (&arOriginal == this) {
    return;
  }
  Clear();
  if (arOriginal.sa_ctElements == 0) {
    return;
  }
  New(arOriginal.sa_ctElements);
  for (INDEX i = 0; i < sa_ctElements; i++) {
    sa_pElements[i] = arOriginal.sa_pElements[i];
  }
}

template<class Type>
inline void CStaticArray<Type>::operator=(const CStaticArray<Type> &arOriginal)
{
  CopyArray(arOriginal);
}

template<class Type>
inline void CStaticArray<Type>::MoveArray(CStaticArray<Type> &arOther)
{
  if (&arOther == this) {
    return;
  }
  Clear();
  if (arOther.sa_ctElements == 0) {
    return;
  }
  sa_ctElements = arOther.sa_ctElements;
  sa_pElements = arOther.sa_pElements;
  arOther.sa_ctElements = 0;
  arOther.sa_pElements = NULL;
}

template<class Type>
inline Type &CStaticArray<Type>::operator[](INDEX iElement)
{
  return sa_pElements[iElement];
}

template<class Type>
inline const Type &CStaticArray<Type>::operator[](INDEX iElement) const
{
  return sa_pElements[iElement];
}

template<class Type>
inline INDEX CStaticArray<Type>::Count(void) const
{
  return sa_ctElements;
}

template<class Type>
inline INDEX CStaticArray<Type>::Index(const Type *ptMember) const
{
  return (INDEX)(ptMember - sa_pElements);
}
