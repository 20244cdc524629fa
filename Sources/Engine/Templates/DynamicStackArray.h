#pragma once
// A dynamic array used as a stack: members are pushed on top and dropped all at once.
//
// Growth appends whole blocks of one allocation step, so a pushed member never moves while
// the stack grows and its address can be handed out. PopAll keeps the storage for the next
// use; when the storage has come to lie in several blocks it gathers it into one block of
// the same capacity (default-constructed, at new addresses), so long-lived scratch stacks
// settle into a single block of their peak size.

#include <Engine/Templates/DynamicArray.h>

template<class Type>
class CDynamicStackArray : public CDynamicArray<Type> {
public:
  INDEX dsa_ctUsed;   // members in use, from index 0: the stack's Count
  INDEX dsa_ctStep;   // members added per growth

  CDynamicStackArray(void);                                   // empty, step 256
  ~CDynamicStackArray(void) {}                                // the base clears every allocated member

  inline void SetAllocationStep(INDEX ctStep);                // members added per growth
  inline void Clear(void);                                    // frees everything, nothing used
  inline Type &Push(void);                                    // one member on top; returns it
  inline Type &Push(INDEX ct);                                // ct members; returns the first
  inline void PopAll(void);                                   // nothing used; gathers the blocks
  inline Type &operator[](INDEX i);                           // member i, also above the top
  inline const Type &operator[](INDEX i) const;               // same, read only
  inline INDEX Count(void) const;                             // members in use
  inline INDEX Index(const Type *ptMember) const;             // search of all allocated members
  inline Type **GetArrayOfPointers(void);                     // the base's pointer array
  inline CDynamicStackArray<Type> &operator=(CDynamicStackArray<Type> &dsaOriginal); // copies all allocated members
};

template<class Type>
inline CDynamicStackArray<Type>::CDynamicStackArray(void)
  : dsa_ctUsed(0), dsa_ctStep(256)
{
}

template<class Type>
inline void CDynamicStackArray<Type>::SetAllocationStep(INDEX ctStep)
{
  dsa_ctStep = ctStep;
}

template<class Type>
inline void CDynamicStackArray<Type>::Clear(void)
{
  CDynamicArray<Type>::Clear();
  dsa_ctUsed = 0;
}

template<class Type>
inline Type &CDynamicStackArray<Type>::Push(void)
{
  if (this->da_ctMembers <= dsa_ctUsed) {
    if (dsa_ctStep != 0) {
      CDynamicArray<Type>::New(dsa_ctStep);
    }
  }
  return *this->da_apMembers[dsa_ctUsed++];
}

template<class Type>
inline Type &CDynamicStackArray<Type>::Push(INDEX ct)
{
  while (this->da_ctMembers - dsa_ctUsed < ct) {
    if (dsa_ctStep != 0) {
      CDynamicArray<Type>::New(dsa_ctStep);
    }
  }
  const INDEX iFirst = dsa_ctUsed;
  dsa_ctUsed += ct;
  return *this->da_apMembers[iFirst];
}

template<class Type>
inline void CDynamicStackArray<Type>::PopAll(void)
{
  if (this->da_lhBlocks.Count() > 1) {
    const INDEX ctAllocated = this->da_ctMembers;
    CDynamicArray<Type>::Clear();
    if (ctAllocated != 0) {
      CDynamicArray<Type>::New(ctAllocated);
    }
  }
  dsa_ctUsed = 0;
}

template<class Type>
inline Type &CDynamicStackArray<Type>::operator[](INDEX i)
{
  return *this->da_apMembers[i];
}

template<class Type>
inline const Type &CDynamicStackArray<Type>::operator[](INDEX i) const
{
  return *this->da_apMembers[i];
}

template<class Type>
inline INDEX CDynamicStackArray<Type>::Count(void) const
{
  return dsa_ctUsed;
}

template<class Type>
inline INDEX CDynamicStackArray<Type>::Index(const Type *ptMember) const
{
  return CDynamicArray<Type>::GetIndex(ptMember);
}

template<class Type>
inline Type **CDynamicStackArray<Type>::GetArrayOfPointers(void)
{
  return this->da_apMembers;
}

template<class Type>
inline CDynamicStackArray<Type> &CDynamicStackArray<Type>::operator=(CDynamicStackArray<Type> &dsaOriginal)
{
  if (&dsaOriginal == this) {
    return *this;
  }
  CDynamicArray<Type>::operator=(dsaOriginal);
  dsa_ctUsed = dsaOriginal.dsa_ctUsed;
  return *this;
}
