#pragma once
// A list of objects that the container does not own: a stack array of pointers with the
// operations of a set.
//
// Adding, inserting and removing handle pointers only; no operation constructs, copies,
// clears or destroys a pointed object. Removing a member moves the last member into its
// place, so order is kept only by Add and Insert. A pointer added twice is a member twice,
// and every search finds its first occurrence.

#include <Engine/Templates/StaticStackArray.h>
#include <string.h>

template<class Type>
class CDynamicContainer : public CStaticStackArray<Type *> {
public:
  CDynamicContainer(void) {}                                  // no slots, step 256
  CDynamicContainer(CDynamicContainer<Type> &dcOriginal);    // an empty container, then operator=
  ~CDynamicContainer(void) { Clear(); }                       // frees the slots only

  inline void Clear(void);                                    // frees the slots; objects untouched
  inline void Add(Type *ptNewObject);                         // appends as the last member
  inline void Insert(Type *ptNewObject, INDEX iPos);          // at iPos, later members move up
  inline void Remove(Type *ptMember);                         // the last member takes its index
  inline BOOL IsMember(const Type *ptOther) const;            // linear search of the members
  inline INDEX Index(const Type *ptMember) const;             // first index holding it, else 0
  inline Type *Pointer(INDEX iMember);                        // slot at the index, unchecked
  inline const Type *Pointer(INDEX iMember) const;            // same, read only
  inline Type &operator[](INDEX iMember);                     // object at the index, unchecked
  inline const Type &operator[](INDEX iMember) const;         // same, read only
  inline Type *GetFirst(void);                                // member 0; the container is not empty
  inline void MoveContainer(CDynamicContainer<Type> &dcOther);  // takes over slots, members, step
  inline CDynamicContainer<Type> &operator=(CDynamicContainer<Type> &dcOriginal); // copies all slots
  inline void Lock(void) {}                                   // single-threaded: nothing to lock
  inline void Unlock(void) {}

protected:
  inline INDEX GetIndex(const Type *ptMember) const;          // first index holding it, else 0
};

template<class Type>
inline CDynamicContainer<Type>::CDynamicContainer(CDynamicContainer<Type> &dcOriginal)
  : CStaticStackArray<Type *>()
{
  operator=(dcOriginal);
}

template<class Type>
inline void CDynamicContainer<Type>::Clear(void)
{
  CStaticStackArray<Type *>::Clear();
}

template<class Type>
inline void CDynamicContainer<Type>::Add(Type *ptNewObject)
{
  this->Push() = ptNewObject;
}

template<class Type>
inline void CDynamicContainer<Type>::Insert(Type *ptNewObject, INDEX iPos)
{
  const INDEX ctOld = this->ssa_ctUsed;
  this->Push();
  Type **ppSlots = this->sa_pElements;
  memmove(ppSlots + iPos + 1, ppSlots + iPos, (size_t)(ctOld - iPos) * sizeof(Type *));
  ppSlots[iPos] = ptNewObject;
}

template<class Type>
inline void CDynamicContainer<Type>::Remove(Type *ptMember)
{
  const INDEX iMember = GetIndex(ptMember);
  this->sa_pElements[iMember] = this->sa_pElements[this->ssa_ctUsed - 1];
  this->ssa_ctUsed--;
}

template<class Type>
inline BOOL CDynamicContainer<Type>::IsMember(const Type *ptOther) const
{
  for (INDEX i = 0; i < this->ssa_ctUsed; i++) {
    if (this->sa_pElements[i] == ptOther) {
      return TRUE;
    }
  }
  return FALSE;
}

template<class Type>
inline INDEX CDynamicContainer<Type>::GetIndex(const Type *ptMember) const
{
  for (INDEX i = 0; i < this->ssa_ctUsed; i++) {
    if (this->sa_pElements[i] == ptMember) {
      return i;
    }
  }
  return 0;
}

template<class Type>
inline INDEX CDynamicContainer<Type>::Index(const Type *ptMember) const
{
  return GetIndex(ptMember);
}

template<class Type>
inline Type *CDynamicContainer<Type>::Pointer(INDEX iMember)
{
  return this->sa_pElements[iMember];
}

template<class Type>
inline const Type *CDynamicContainer<Type>::Pointer(INDEX iMember) const
{
  return this->sa_pElements[iMember];
}

template<class Type>
inline Type &CDynamicContainer<Type>::operator[](INDEX iMember)
{
  return *Pointer(iMember);
}

template<class Type>
inline const Type &CDynamicContainer<Type>::operator[](INDEX iMember) const
{
  return *Pointer(iMember);
}

template<class Type>
inline Type *CDynamicContainer<Type>::GetFirst(void)
{
  return this->sa_pElements[0];
}

template<class Type>
inline void CDynamicContainer<Type>::MoveContainer(CDynamicContainer<Type> &dcOther)
{
  CStaticStackArray<Type *>::MoveArray(dcOther);
}

template<class Type>
inline CDynamicContainer<Type> &CDynamicContainer<Type>::operator=(CDynamicContainer<Type> &dcOriginal)
{
  CStaticStackArray<Type *>::operator=(dcOriginal);
  return *this;
}
