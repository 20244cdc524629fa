#pragma once
// A stock shares file-based resources by file name: the first request for a file loads it,
// later requests get the same object, and every request is one use until it is released.
// Each resource class has its stock class, CStock_<Type>, made from this one definition.
//
// The stock owns its objects. An object is in both the container and the name table or in
// neither, and its file name does not change while it is stocked.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Templates/DynamicContainer.h>
#include <Engine/Templates/NameTable.h>

template<class Type, class NameTableType>
class CStock {
public:
  CDynamicContainer<Type> st_ctObjects;   // every stocked object, in no particular order
  NameTableType st_ntObjects;             // the same objects by file name

  CStock(void);                                  // empty; 50 compartments of 2 slots, step 2
  ~CStock(void);                                 // frees the unused objects, then the storage

  Type *Obtain_t(const CTFileName &fnmFileName); // the object of that file, one use more
  void Release(Type *ptObject);                  // one use less; auto-freed objects go at 0
  void FreeUnused(void);                         // deletes every object nobody uses
  INDEX CalculateUsedMemory(void);               // bytes of all objects, -1 when one cannot tell
  void DumpMemoryUsage_t(CTStream &strm);        // one report line per object
  INDEX GetTotalCount(void);                     // objects in the stock
  INDEX GetUsedCount(void);                      // objects with at least one user

private:
  void RemoveAndDelete(Type *ptObject);          // out of both members, then deleted
};

template<class Type, class NameTableType>
CStock<Type, NameTableType>::CStock(void)
{
  st_ctObjects.SetAllocationStep(256);
  st_ntObjects.SetAllocationParameters(50, 2, 2);
}

template<class Type, class NameTableType>
CStock<Type, NameTableType>::~CStock(void)
{
  // objects still in use are left to their users: deleting them would leave dangling pointers
  FreeUnused();
  st_ntObjects.Clear();
  st_ctObjects.Clear();
}

template<class Type, class NameTableType>
Type *CStock<Type, NameTableType>::Obtain_t(const CTFileName &fnmFileName)
{
  Type *ptExisting = st_ntObjects.Find(fnmFileName);
  if (ptExisting != NULL) {
    ptExisting->MarkUsed();
    return ptExisting;
  }

  Type *ptNew = new Type;
  ptNew->ser_FileName = fnmFileName;
  st_ctObjects.Add(ptNew);
  st_ntObjects.Add(ptNew);

  try {
    ptNew->Load_t(fnmFileName);
  } catch (char *strError) {
    // the destructor may throw and catch messages of its own, which frees the thrown buffer
    const CTString strCopy = strError;
    RemoveAndDelete(ptNew);
    ThrowF_t("%s", (const char *)strCopy);
  }

  ptNew->MarkUsed();
  return ptNew;
}

template<class Type, class NameTableType>
void CStock<Type, NameTableType>::Release(Type *ptObject)
{
  // a count already at 0 means a release too many; going on would free an object still held
  if (ptObject->GetUsedCount() <= 0) {
    return;
  }
  ptObject->MarkUnused();
  if (ptObject->IsUsed()) {
    return;
  }
  if (!ptObject->IsAutoFreed()) {
    return;
  }
  RemoveAndDelete(ptObject);
}

template<class Type, class NameTableType>
void CStock<Type, NameTableType>::RemoveAndDelete(Type *ptObject)
{
  if (!st_ctObjects.IsMember(ptObject)) {
    return;
  }
  st_ctObjects.Remove(ptObject);
  // by pointer, not by name: a class's Read_t empties the name of an object that then fails
  CNameTableSlot<Type> *pnts = st_ntObjects.FindSlot(ptObject->GetName().GetHash(), ptObject->GetName());
  if (pnts == NULL || pnts->nts_ptElement != ptObject) {
    pnts = NULL;
    for (INDEX i = 0; i < st_ntObjects.nt_asSlots.Count(); i++) {
      if (st_ntObjects.nt_asSlots[i].nts_ptElement == ptObject) {
        pnts = &st_ntObjects.nt_asSlots[i];
        break;
      }
    }
  }
  if (pnts != NULL) {
    pnts->nts_ptElement = NULL;
  }
  delete ptObject;
}

template<class Type, class NameTableType>
void CStock<Type, NameTableType>::FreeUnused(void)
{
  BOOL bAnyRemoved;
  do {
    if (st_ctObjects.Count() == 0) {
      return;
    }
    CDynamicContainer<Type> ctUnused;
    ctUnused.SetAllocationStep(256);
    for (INDEX i = 0; i < st_ctObjects.Count(); i++) {
      Type *ptObject = st_ctObjects.Pointer(i);
      if (ptObject->GetUsedCount() <= 0) {
        ctUnused.Add(ptObject);
      }
    }
    // deleting one object may release the last use of another one, which the next pass finds
    bAnyRemoved = ctUnused.Count() > 0;
    for (INDEX i = 0; i < ctUnused.Count(); i++) {
      RemoveAndDelete(ctUnused.Pointer(i));
    }
  } while (bAnyRemoved);
}

template<class Type, class NameTableType>
INDEX CStock<Type, NameTableType>::CalculateUsedMemory(void)
{
  INDEX slUsedTotal = 0;
  for (INDEX i = 0; i < st_ctObjects.Count(); i++) {
    const INDEX slUsedByObject = st_ctObjects[i].GetUsedMemory();
    if (slUsedByObject < 0) {
      return -1;
    }
    slUsedTotal += slUsedByObject;
  }
  return slUsedTotal;
}

template<class Type, class NameTableType>
void CStock<Type, NameTableType>::DumpMemoryUsage_t(CTStream &strm)
{
  CTString strLine;
  for (INDEX i = 0; i < st_ctObjects.Count(); i++) {
    Type &tObject = st_ctObjects[i];
    const INDEX slUsedByObject = tObject.GetUsedMemory();
    if (slUsedByObject < 0) {
      strm.PutLine_t("Error!");
      return;
    }
    strLine.PrintF("%7.1fk %s(%d) %s", (double)(slUsedByObject * (1.0f / 1024.0f)),
                   (const char *)tObject.GetName(), tObject.GetUsedCount(),
                   (const char *)tObject.GetDescription());
    strm.PutLine_t(strLine);
  }
}

template<class Type, class NameTableType>
INDEX CStock<Type, NameTableType>::GetTotalCount(void)
{
  return st_ctObjects.Count();
}

template<class Type, class NameTableType>
INDEX CStock<Type, NameTableType>::GetUsedCount(void)
{
  INDEX ctUsed = 0;
  for (INDEX i = 0; i < st_ctObjects.Count(); i++) {
    if (st_ctObjects[i].IsUsed()) {
      ctUsed++;
    }
  }
  return ctUsed;
}
