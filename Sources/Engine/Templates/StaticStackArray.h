#pragma once
// A growing array used as a stack: a static array whose first Count() slots are in use.
//
// Pushing past the allocated slots grows the storage by one allocation step per
// reallocation (every slot moves); popping only lowers the used count, so popped slots keep
// their elements for the next push and the storage is only given back by Clear. Scratch
// stacks are emptied with PopAll and so allocate nothing in a steady state.

#include <Engine/Templates/StaticArray.h>

template<class Type>
class CStaticStackArray : public CStaticArray<Type> {
public:
  INDEX ssa_ctUsed;   // slots in use: the stack's Count
  INDEX ssa_ctStep;   // slots added per growth

  CStaticStackArray(void);                                    // no storage, step 256
  ~CStaticStackArray(void) {}                                 // the base frees every slot

  inline void SetAllocationStep(INDEX ctStep);                // slots added per growth
  inline void New(INDEX ctElements);                          // reserves slots on an empty stack
  inline void Delete(void);                                   // frees the storage, nothing used
  inline void Clear(void);                                    // Delete when slots are allocated

  inline Type &Push(void);                                    // one slot on top; returns it
  inline Type &Push(INDEX ct);                                // ct slots; returns the first
  inline Type &Pop(void);                                     // takes the top off; returns it
  inline void PopUntil(INDEX iNewTop);                        // element iNewTop becomes the top
  inline void PopAll(void);                                   // nothing used, storage kept

  inline Type &operator[](INDEX i);                           // slot at the index, unchecked
  inline const Type &operator[](INDEX i) const;               // same, read only
  inline INDEX Count(void) const;                             // slots in use
  inline INDEX Index(const Type *ptElement) const;            // index of a slot of this stack

  inline void MoveArray(CStaticStackArray<Type> &arOther);    // takes over storage, count, step
  inline CStaticStackArray<Type> &operator=(const CStaticStackArray<Type> &arOriginal); // copies every allocated slot
};

template<class Type>
inline CStaticStackArray<Type>::CStaticStackArray(void)
  : ssa_ctUsed(0), ssa_ctStep(256)
{
}

template<class Type>
inline void CStaticStackArray<Type>::SetAllocationStep(INDEX ctStep)
{
  ssa_ctStep = ctStep;
}

template<class Type>
inline void CStaticStackArray<Type>::New(INDEX ctElements)
{
  CStaticArray<Type>::New(ctElements);
  ssa_ctUsed = 0;
}

template<class Type>
inline void CStaticStackArray<Type>::Delete(void)
{
  CStaticArray<Type>::Delete();
  ssa_ctUsed = 0;
}

template<class Type>
inline void CStaticStackArray<Type>::Clear(void)
{
  if (CStaticArray<Type>::Count() != 0) {
    Delete();
  }
}

template<class Type>
inline Type &CStaticStackArray<Type>::Push(void)
{
  const INDEX iUsed = ssa_ctUsed;
  ssa_ctUsed++;
  if (iUsed >= this->sa_ctElements) {
    this->Expand(this->sa_ctElements + ssa_ctStep);
  }
  return this->sa_pElements[iUsed];
}

template<class Type>
inline Type &CStaticStackArray<Type>::Push(INDEX ct)
{
  ssa_ctUsed += ct;
  // one reallocation per step, so a big push passes through every intermediate size
  while (ssa_ctUsed > this->sa_ctElements) {
    this->Expand(this->sa_ctElements + ssa_ctStep);
  }
  return this->sa_pElements[ssa_ctUsed - ct];
}

template<class Type>
inline Type &CStaticStackArray<Type>::Pop(void)
{
  ssa_ctUsed--;
  return this->sa_pElements[ssa_ctUsed];
}

template<class Type>
inline void CStaticStackArray<Type>::PopUntil(INDEX iNewTop)
{
  ssa_ctUsed = iNewTop + 1;
}

template<class Type>
inline void CStaticStackArray<Type>::PopAll(void)
{
  ssa_ctUsed = 0;
}

template<class Type>
inline Type &CStaticStackArray<Type>::operator[](INDEX i)
{
  return this->sa_pElements[i];
}

template<class Type>
inline const Type &CStaticStackArray<Type>::operator[](INDEX i) const
{
  return this->sa_pElements[i];
}

template<class Type>
inline INDEX CStaticStackArray<Type>::Count(void) const
{
  return ssa_ctUsed;
}

template<class Type>
inline INDEX CStaticStackArray<Type>::Index(const Type *ptElement) const
{
  return CStaticArray<Type>::Index(ptElement);
}

template<class Type>
inline void CStaticStackArray<Type>::MoveArray(CStaticStackArray<Type> &arOther)
{
  if (&arOther == this) {
    return;
  }
  Clear();
  if (arOther.ssa_ctUsed == 0) {
    // the other keeps its storage for its next use
    return;
  }
  if (arOther.sa_ctElements > 0) {
    CStaticArray<Type>::MoveArray(arOther);
  }
  ssa_ctUsed = arOther.ssa_ctUsed;
  ssa_ctStep = arOther.ssa_ctStep;
  arOther.ssa_ctUsed = 0;
}

template<class Type>
inline CStaticStackArray<Type> &CStaticStackArray<Type>::operator=(const CStaticStackArray<Type> &arOriginal)
{
  if (&arOriginal == this) {
    return *this;
  }
  // every allocated slot travels, also those above the top; the step stays this stack's own
  CStaticArray<Type>::CopyArray(arOriginal);
  ssa_ctUsed = arOriginal.ssa_ctUsed;
  return *this;
}
