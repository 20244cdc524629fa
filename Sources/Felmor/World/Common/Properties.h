#pragma once
// Another entity's property by its id, through its class's property table: how a class reads a
// class it does not include, which may still lack that property. The caller names the value
// that stands for "none" once, where it reads.
//
//   const BOOL bTemplate = PropertyValue<BOOL>(pen, CEntityProperty::EPT_BOOL, 0x13656, FALSE);
//
// A class that is known only by its name is read by the names of its properties.

#include <Engine/Entities/Entity.h>

// The property of that type and id, or NULL when pen is NULL or its class has none.
template<class Type>
inline Type *PropertyByID(CEntity *pen, ULONG ulType, ULONG ulID)
{
  if (pen == NULL) {
    return NULL;
  }
  CEntityProperty *pep = pen->PropertyForTypeAndID(ulType, ulID);
  return pep == NULL ? NULL : (Type *)((UBYTE *)pen + pep->ep_slOffset);
}

// The same by the property's name (any case, a derived class's first): NULL also when the
// property of that name has another type.
template<class Type>
inline Type *PropertyByName(CEntity *pen, ULONG ulType, const char *strName)
{
  if (pen == NULL) {
    return NULL;
  }
  CEntityProperty *pep = pen->PropertyForName(strName);
  return pep == NULL || (ULONG)pep->ep_eptType != ulType ? NULL : (Type *)((UBYTE *)pen + pep->ep_slOffset);
}

// Its value, or tNeutral when there is none.
template<class Type>
inline Type PropertyValue(CEntity *pen, ULONG ulType, ULONG ulID, const Type &tNeutral)
{
  Type *pt = PropertyByID<Type>(pen, ulType, ulID);
  return pt == NULL ? tNeutral : *pt;
}

// One of a class's own members through a pointer to it: a class numbers alike members in a table
// of member pointers (in its source's C++ block) and reaches the one it wants here.
//
//   static CEntityPointer CTrigger::*const _apenTargets[] = {&CTrigger::m_penTarget1, ...};
//   CEntity *penTarget = MemberOf(this, _apenTargets[i]);
template<class Class, class Type>
inline Type &MemberOf(Class *p, Type Class::*pm)
{
  return p->*pm;
}
