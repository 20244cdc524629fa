#pragma once
// A container of objects that marks its members in the objects themselves.
//
// A selection sets its bit (ulFlag) in the flags word of every member and clears it when the
// member leaves, so whether an object is selected is one test of its own flags, without a
// search. Member types say where their flags word lies through an overload
//   ULONG &SelectionFlags(Type &object);
// declared beside the class (the entity, the brush sector, the brush polygon).

#include <Engine/Templates/DynamicContainer.h>

template<class cType, unsigned long ulFlag>
class CSelection : public CDynamicContainer<cType> {
public:
  ~CSelection(void) { Clear(); }                 // deselects every member

  inline void Select(cType &tToSelect);          // sets the bit and adds, unless already set
  inline void Deselect(cType &tToDeselect);      // clears the bit and removes, unless clear
  inline ULONG IsSelected(cType &tToCheck);      // the object's flags masked with the bit
  inline cType *GetFirstInSelection(void);       // member 0, or NULL when empty
  inline void Clear(void);                       // clears every member's bit, frees the slots
};

template<class cType, unsigned long ulFlag>
inline void CSelection<cType, ulFlag>::Select(cType &tToSelect)
{
  ULONG &ulFlags = SelectionFlags(tToSelect);
  if (ulFlags & ulFlag) {
    return;
  }
  ulFlags |= ulFlag;
  this->Add(&tToSelect);
}

template<class cType, unsigned long ulFlag>
inline void CSelection<cType, ulFlag>::Deselect(cType &tToDeselect)
{
  ULONG &ulFlags = SelectionFlags(tToDeselect);
  if (!(ulFlags & ulFlag)) {
    return;
  }
  ulFlags &= ~(ULONG)ulFlag;
  this->Remove(&tToDeselect);
}

template<class cType, unsigned long ulFlag>
inline ULONG CSelection<cType, ulFlag>::IsSelected(cType &tToCheck)
{
  return SelectionFlags(tToCheck) & (ULONG)ulFlag;
}

template<class cType, unsigned long ulFlag>
inline cType *CSelection<cType, ulFlag>::GetFirstInSelection(void)
{
  if (this->Count() == 0) {
    return NULL;
  }
  return this->GetFirst();
}

template<class cType, unsigned long ulFlag>
inline void CSelection<cType, ulFlag>::Clear(void)
{
  for (INDEX i = 0; i < this->Count(); i++) {
    SelectionFlags(*this->Pointer(i)) &= ~(ULONG)ulFlag;
  }
  CDynamicContainer<cType>::Clear();
}
