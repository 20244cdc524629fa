#pragma once
// Hash tables that find objects by name.
//
// A table is a fixed number of compartments, each a run of slots in one static array. The
// compartment of a name is its case-ignoring hash (CTString::GetHash) modulo the number of
// compartments, both unsigned. When a compartment is full, every compartment grows by the
// slot step and every entry keeps its position: no rehashing, no chaining. The table owns
// its slots only; the elements belong to their owners (a stream's dictionary, the CRC
// entries, the translation pairs, the stocks' containers).
//
// The engine has twelve tables, one class per element type, all made from CNameTable. They
// differ in how the key is taken from an element and in one comparison: the translation
// table matches source texts exactly, every other table ignores letter case.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Templates/StaticArray.h>
#include <string.h>

class CTFileName;
class CCRCEntry;
class CTranslationPair;
class CTextureData;
class CModelData;
class CAnimData;
class CSoundData;
class CEntityClass;
class CMesh;
class CSkeleton;
class CAnimSet;
class CShader;

// Key comparisons of the tables.
inline BOOL NT_KeysEqualIgnoringCase(const CTString &str1, const CTString &str2)
{
  return str1 == str2;
}
inline BOOL NT_KeysEqualExactly(const CTString &str1, const CTString &str2)
{
  return strcmp(str1.str_String, str2.str_String) == 0;
}

// How a table takes the key of its element type and compares keys. By default the key is
// the element's file name (GetName(), as every stocked resource has it) and case is ignored.
// The accessors are member templates so that element types may stay incomplete here.
template<class Type>
struct CNameTableKey {
  template<class T> static const CTString &Key(const T &t) { return t.GetName(); }
  static BOOL Equal(const CTString &str1, const CTString &str2) { return NT_KeysEqualIgnoringCase(str1, str2); }
};

// A file name is its own key.
template<>
struct CNameTableKey<CTFileName> {
  template<class T> static const CTString &Key(const T &fnm) { return fnm; }
  static BOOL Equal(const CTString &str1, const CTString &str2) { return NT_KeysEqualIgnoringCase(str1, str2); }
};

// A CRC entry is found by its file's name.
template<>
struct CNameTableKey<CCRCEntry> {
  template<class T> static const CTString &Key(const T &crce) { return crce.crce_fnmFile; }
  static BOOL Equal(const CTString &str1, const CTString &str2) { return NT_KeysEqualIgnoringCase(str1, str2); }
};

// A translation pair is found by its source text (member tp_strSrc), letter case included:
// texts that differ only in case share a compartment but are different texts.
template<>
struct CNameTableKey<CTranslationPair> {
  template<class T> static const CTString &Key(const T &tp) { return tp.tp_strSrc; }
  static BOOL Equal(const CTString &str1, const CTString &str2) { return NT_KeysEqualExactly(str1, str2); }
};

// One slot of a table.
template<class Type>
class CNameTableSlot {
public:
  ULONG nts_ulHash;      // hash of the element's key, valid while occupied
  Type *nts_ptElement;   // the element; NULL marks a free slot

  CNameTableSlot(void) : nts_ulHash(0), nts_ptElement(NULL) {}
};

// KeyOf is CNameTableKey<Type> in every table of the system; tests put stand-in elements
// under the real tables' key rules through it.
template<class Type, class KeyOf = CNameTableKey<Type> >
class CNameTable {
public:
  INDEX nt_ctCompartments;                        // number of compartments
  INDEX nt_ctSlotsPerCompartment;                 // slots in each compartment
  INDEX nt_ctSlotStep;                            // slots added to every compartment by Expand
  CStaticArray<CNameTableSlot<Type> > nt_asSlots; // compartment c starts at c * slots per compartment

  CNameTable(void);                               // unset: no parameters, no slots
  ~CNameTable(void) {}                            // frees the slots; elements are not touched

  inline void SetAllocationParameters(INDEX ctCompartments, INDEX ctSlotsPerCompartment,
                                      INDEX ctSlotStep);  // sets up a table without slots
  inline void Clear(void);                        // back to unset
  inline void Reset(void);                        // every slot free; capacity kept
  inline Type *Find(const CTString &strName);     // element with that key, or NULL
  inline CNameTableSlot<Type> *FindSlot(ULONG ulKey, const CTString &strName); // its slot, or NULL
  inline void Add(Type *ptNew);                   // first free slot of its compartment; grows as needed
  inline void Remove(Type *ptOld);                // frees the first slot holding an equal key
  inline void Expand(void);                       // every compartment grows by the slot step

private:
  inline INDEX Compartment(ULONG ulKey) const;    // unsigned: hash 0xFFFFFFFF is no negative index
};

template<class Type, class KeyOf>
inline CNameTable<Type, KeyOf>::CNameTable(void)
  : nt_ctCompartments(0), nt_ctSlotsPerCompartment(0), nt_ctSlotStep(0)
{
}

template<class Type, class KeyOf>
inline INDEX CNameTable<Type, KeyOf>::Compartment(ULONG ulKey) const
{
  return (INDEX)(ulKey % (ULONG)nt_ctCompartments);
}

template<class Type, class KeyOf>
inline void CNameTable<Type, KeyOf>::SetAllocationParameters(INDEX ctCompartments,
                                                      INDEX ctSlotsPerCompartment, INDEX ctSlotStep)
{
  nt_ctCompartments = ctCompartments;
  nt_ctSlotsPerCompartment = ctSlotsPerCompartment;
  nt_ctSlotStep = ctSlotStep;
  if (ctCompartments * ctSlotsPerCompartment != 0) {
    nt_asSlots.New(ctCompartments * ctSlotsPerCompartment);
  }
}

template<class Type, class KeyOf>
inline void CNameTable<Type, KeyOf>::Clear(void)
{
  nt_ctCompartments = 0;
  nt_ctSlotsPerCompartment = 0;
  nt_ctSlotStep = 0;
  nt_asSlots.Clear();
}

template<class Type, class KeyOf>
inline void CNameTable<Type, KeyOf>::Reset(void)
{
  for (INDEX i = 0; i < nt_asSlots.Count(); i++) {
    nt_asSlots[i].nts_ptElement = NULL;
  }
}

template<class Type, class KeyOf>
inline CNameTableSlot<Type> *CNameTable<Type, KeyOf>::FindSlot(ULONG ulKey, const CTString &strName)
{
  if (nt_ctSlotsPerCompartment <= 0) {
    return NULL;
  }
  const INDEX iFirst = Compartment(ulKey) * nt_ctSlotsPerCompartment;
  for (INDEX i = iFirst; i < iFirst + nt_ctSlotsPerCompartment; i++) {
    CNameTableSlot<Type> &nts = nt_asSlots[i];
    // compare strings only where the stored hash matches
    if (nts.nts_ptElement == NULL || nts.nts_ulHash != ulKey) {
      continue;
    }
    if (KeyOf::Equal(KeyOf::Key(*nts.nts_ptElement), strName)) {
      return &nts;
    }
  }
  return NULL;
}

template<class Type, class KeyOf>
inline Type *CNameTable<Type, KeyOf>::Find(const CTString &strName)
{
  if (nt_ctSlotsPerCompartment <= 0) {
    return NULL;
  }
  CNameTableSlot<Type> *pnts = FindSlot(strName.GetHash(), strName);
  return pnts == NULL ? NULL : pnts->nts_ptElement;
}

template<class Type, class KeyOf>
inline void CNameTable<Type, KeyOf>::Add(Type *ptNew)
{
  const ULONG ulKey = KeyOf::Key(*ptNew).GetHash();
  for (;;) {
    if (nt_ctSlotsPerCompartment > 0) {
      const INDEX iFirst = Compartment(ulKey) * nt_ctSlotsPerCompartment;
      for (INDEX i = iFirst; i < iFirst + nt_ctSlotsPerCompartment; i++) {
        CNameTableSlot<Type> &nts = nt_asSlots[i];
        if (nts.nts_ptElement == NULL) {
          nts.nts_ulHash = ulKey;
          nts.nts_ptElement = ptNew;
          return;
        }
      }
    }
    // on an unset table, or with a slot step of 0, this never makes room: owners set up
    // their tables before they add
    Expand();
  }
}

template<class Type, class KeyOf>
inline void CNameTable<Type, KeyOf>::Remove(Type *ptOld)
{
  if (nt_ctSlotsPerCompartment <= 0) {
    return;
  }
  const CTString &strKey = KeyOf::Key(*ptOld);
  // by key, not by pointer: of two equal keys the lower slot goes
  CNameTableSlot<Type> *pnts = FindSlot(strKey.GetHash(), strKey);
  if (pnts != NULL) {
    pnts->nts_ptElement = NULL;  // the hash stays
  }
}

template<class Type, class KeyOf>
inline void CNameTable<Type, KeyOf>::Expand(void)
{
  CStaticArray<CNameTableSlot<Type> > asOld;
  asOld.MoveArray(nt_asSlots);
  const INDEX ctOldPerCompartment = nt_ctSlotsPerCompartment;
  nt_ctSlotsPerCompartment = ctOldPerCompartment + nt_ctSlotStep;
  if (nt_ctCompartments * nt_ctSlotsPerCompartment != 0) {
    nt_asSlots.New(nt_ctCompartments * nt_ctSlotsPerCompartment);
  }
  // positions are kept; nothing is hashed or compared again
  for (INDEX iComp = 0; iComp < nt_ctCompartments; iComp++) {
    for (INDEX iPos = 0; iPos < ctOldPerCompartment; iPos++) {
      const CNameTableSlot<Type> &ntsOld = asOld[iComp * ctOldPerCompartment + iPos];
      if (ntsOld.nts_ptElement != NULL) {
        nt_asSlots[iComp * nt_ctSlotsPerCompartment + iPos] = ntsOld;
      }
    }
  }
}

// The tables of the system.
class CNameTable_CTFileName : public CNameTable<CTFileName> {};             // a stream's file-name dictionary
class CNameTable_CCRCEntry : public CNameTable<CCRCEntry> {};               // the file CRC table
class CNameTable_CTranslationPair : public CNameTable<CTranslationPair> {}; // the translation table
class CNameTable_CTextureData : public CNameTable<CTextureData> {};         // the stocks' tables
class CNameTable_CModelData : public CNameTable<CModelData> {};
class CNameTable_CAnimData : public CNameTable<CAnimData> {};
class CNameTable_CSoundData : public CNameTable<CSoundData> {};
class CNameTable_CEntityClass : public CNameTable<CEntityClass> {};
class CNameTable_CMesh : public CNameTable<CMesh> {};
class CNameTable_CSkeleton : public CNameTable<CSkeleton> {};
class CNameTable_CAnimSet : public CNameTable<CAnimSet> {};
class CNameTable_CShader : public CNameTable<CShader> {};
