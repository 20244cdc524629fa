#pragma once
// An array of objects whose addresses never change.
//
// Every New makes a block of its own (with one spare element that never becomes a member);
// the blocks hang in a list and the members are reached through an array of pointers in
// index order. Growing never moves a member, so other structures keep plain pointers to
// members. Deleting a member takes it out of the pointer array at once, moving the last
// member into its place, but its memory stays constructed in its block until Clear.
//
// Elements need a default constructor, a destructor, an assignment operator (used only by
// the array's operator=) and a Clear() that empties them; for types without Clear() (scalars,
// pointers) that step does nothing.

#include <Engine/Base/Types.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Lists.h>

// Empties an element through its own Clear(), where the element type has one.
template<class Type>
inline auto DA_ClearElement(Type &t, int) -> decltype(t.Clear(), void())
{
  t.Clear();
}
template<class Type>
inline void DA_ClearElement(Type &, long)
{
}

// One block of elements, linked into the array's block list.
template<class Type>
class CDABlockInfo : public CListNode {
public:
  Type *bi_ptBlock;   // first element of the block
};

template<class Type>
class CDynamicArray {
public:
  CListHead da_lhBlocks;   // block records, in the order the blocks were made
  Type **da_apMembers;     // entry i points at member i; NULL when there are none
  INDEX da_ctMembers;      // number of members and of pointer-array entries

  CDynamicArray(void);                                     // an empty array
  CDynamicArray(CDynamicArray<Type> &daOriginal);          // an empty array, then operator=
  ~CDynamicArray(void);                                    // Clear

  inline Type *New(INDEX ctElements);                      // n members in one new block; NULL for 0
  inline void Delete(Type *ptMember);                      // clears it; the last member takes its index
  inline void Clear(void);                                 // clears members, frees every block
  inline Type *Pointer(INDEX iMember);                     // entry i of the pointer array, unchecked
  inline const Type *Pointer(INDEX iMember) const;         // same, read only
  inline Type &operator[](INDEX iMember);                  // member at entry i, unchecked
  inline const Type &operator[](INDEX iMember) const;      // same, read only
  inline INDEX Count(void) const;                          // number of members
  inline INDEX Index(const Type *ptMember) const;          // linear search; 0 when not a member
  inline void MoveArray(CDynamicArray<Type> &daOther);     // appends the other's members and blocks
  inline CDynamicArray<Type> &operator=(CDynamicArray<Type> &daOriginal); // a copy in one block
  inline void Lock(void) {}                                // single-threaded: nothing to lock
  inline void Unlock(void) {}

  // shared with the dynamic stack array
  inline Type *AllocBlock(INDEX ctElements);               // block of n + 1, appended to the list
  inline void GrowPointers(INDEX ctPointers);              // n more entries in the pointer array
  inline void ShrinkPointers(INDEX ctPointers);            // n fewer entries; freed at 0
  inline INDEX GetIndex(const Type *ptMember) const;       // the search of Index
};

template<class Type>
inline CDynamicArray<Type>::CDynamicArray(void)
  : da_apMembers(NULL), da_ctMembers(0)
{
}

template<class Type>
inline CDynamicArray<Type>::CDynamicArray(CDynamicArray<Type> &daOriginal)
  : da_apMembers(NULL), da_ctMembers(0)
{
  operator=(daOriginal);
}

template<class Type>
inline CDynamicArray<Type>::~CDynamicArray(void)
{
  Clear();
}

template<class Type>
inline Type *CDynamicArray<Type>::AllocBlock(INDEX ctElements)
{
  Type *ptBlock = new Type[ctElements + 1];
  CDABlockInfo<Type> *pbi = new CDABlockInfo<Type>;
  pbi->bi_ptBlock = ptBlock;
  da_lhBlocks.AddTail(*pbi);
  return ptBlock;
}

template<class Type>
inline void CDynamicArray<Type>::GrowPointers(INDEX ctPointers)
{
  if (da_ctMembers == 0) {
    da_apMembers = (Type **)AllocMemory(ctPointers * (INDEX)sizeof(Type *));
  } else {
    GrowMemory((void **)&da_apMembers, (da_ctMembers + ctPointers) * (INDEX)sizeof(Type *));
  }
  da_ctMembers += ctPointers;
}

template<class Type>
inline void CDynamicArray<Type>::ShrinkPointers(INDEX ctPointers)
{
  da_ctMembers -= ctPointers;
  if (da_ctMembers == 0) {
    FreeMemory(da_apMembers);
    da_apMembers = NULL;
  } else {
    ShrinkMemory((void **)&da_apMembers, da_ctMembers * (INDEX)sizeof(Type *));
  }
}

template<class Type>
inline INDEX CDynamicArray<Type>::GetIndex(const Type *ptMember) const
{
  for (INDEX i = 0; i < da_ctMembers; i++) {
    if (da_apMembers[i] == ptMember) {
      return i;
    }
  }
  return 0;
}

template<class Type>
inline Type *CDynamicArray<Type>::New(INDEX ctElements)
{
  if (ctElements == 0) {
    return NULL;
  }
  const INDEX ctOld = da_ctMembers;
  GrowPointers(ctElements);
  Type *ptBlock = AllocBlock(ctElements);
  for (INDEX i = 0; i < ctElements; i++) {
    da_apMembers[ctOld + i] = ptBlock + i;
  }
  return ptBlock;
}

template<class Type>
inline void CDynamicArray<Type>::Delete(Type *ptMember)
{
  DA_ClearElement(*ptMember, 0);
  const INDEX iMember = GetIndex(ptMember);
  da_apMembers[iMember] = da_apMembers[da_ctMembers - 1];
  ShrinkPointers(1);
}

template<class Type>
inline void CDynamicArray<Type>::Clear(void)
{
  if (da_ctMembers != 0) {
    for (INDEX i = 0; i < da_ctMembers; i++) {
      DA_ClearElement(*da_apMembers[i], 0);
    }
    FreeMemory(da_apMembers);
    da_apMembers = NULL;
    da_ctMembers = 0;
  }
  // every element of every block is destroyed: deleted members and spares too
  while (!da_lhBlocks.IsEmpty()) {
    CDABlockInfo<Type> *pbi = static_cast<CDABlockInfo<Type> *>(&da_lhBlocks.RemHead());
    if (pbi->bi_ptBlock != NULL) {
      delete[] pbi->bi_ptBlock;
    }
    delete pbi;
  }
}

template<class Type>
inline Type *CDynamicArray<Type>::Pointer(INDEX iMember)
{
  return da_apMembers[iMember];
}

template<class Type>
inline const Type *CDynamicArray<Type>::Pointer(INDEX iMember) const
{
  return da_apMembers[iMember];
}

template<class Type>
inline Type &CDynamicArray<Type>::operator[](INDEX iMember)
{
  return *Pointer(iMember);
}

template<class Type>
inline const Type &CDynamicArray<Type>::operator[](INDEX iMember) const
{
  return *Pointer(iMember);
}

template<class Type>
inline INDEX CDynamicArray<Type>::Count(void) const
{
  return da_ctMembers;
}

template<class Type>
inline INDEX CDynamicArray<Type>::Index(const Type *ptMember) const
{
  return GetIndex(ptMember);
}

template<class Type>
inline void CDynamicArray<Type>::MoveArray(CDynamicArray<Type> &daOther)
{
  if (&daOther == this || daOther.da_ctMembers == 0) {
    // the other keeps whatever blocks it has
    return;
  }
  const INDEX ctOld = da_ctMembers;
  GrowPointers(daOther.da_ctMembers);
  for (INDEX i = 0; i < daOther.da_ctMembers; i++) {
    da_apMembers[ctOld + i] = daOther.da_apMembers[i];
  }
  daOther.da_ctMembers = 0;
  FreeMemory(daOther.da_apMembers);
  daOther.da_apMembers = NULL;
  da_lhBlocks.MoveList(daOther.da_lhBlocks);
}

template<class Type>
inline CDynamicArray<Type> &CDynamicArray<Type>::operator=(CDynamicArray<Type> &daOriginal)
{
  if (&daOriginal == this) {
    return *this;
  }
  Clear();
  if (daOriginal.da_ctMembers == 0) {
    return *this;
  }
  New(daOriginal.da_ctMembers);
  for (INDEX i = 0; i < da_ctMembers; i++) {
    *da_apMembers[i] = *daOriginal.da_apMembers[i];
  }
  return *this;
}
