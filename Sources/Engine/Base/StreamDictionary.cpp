// The file-name dictionary of a stream: between DictionaryWriteBegin_t and
// DictionaryWriteEnd_t each file name is written as an index, and every distinct name once,
// in a block after the data. A stream may import the block of another file (a saved state
// imports its world's), so that it lists only the names that file does not.

#include <Engine/Base/Stream.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/ProgressHook.h>
#include <Engine/Base/Translation.h>
#include <Engine/Templates/NameTable.h>
#include <Engine/Templates/Stock_CTextureData.h>
#include <Engine/Templates/Stock_CModelData.h>

#include <cstdint>

// Every dictionary begins with an empty table of this shape.
static void SetUpNameTable(CNameTable_CTFileName &nt)
{
  nt.Clear();
  nt.SetAllocationParameters(100, 5, 5);
}

// The index of a dictionary entry. Entries are pushed one at a time, so each allocation
// block holds consecutive indices: the entry is found from the block starts, and only a
// layout other than that falls back to the linear search.
static INDEX EntryIndex(CDynamicStackArray<CTFileName> &afnm, const CTFileName *pfnm)
{
  const INDEX ct = afnm.Count();
  const INDEX ctStep = afnm.dsa_ctStep > 0 ? afnm.dsa_ctStep : 1;
  for (INDEX iStart = 0; iStart < ct; iStart += ctStep) {
    const uintptr_t uBase = (uintptr_t)&afnm[iStart];
    const uintptr_t u = (uintptr_t)pfnm;
    if (u < uBase || (u - uBase) % sizeof(CTFileName) != 0) continue;
    const uintptr_t uOffset = (u - uBase) / sizeof(CTFileName);
    if (uOffset < (uintptr_t)(ct - iStart) && &afnm[iStart + (INDEX)uOffset] == pfnm) {
      return iStart + (INDEX)uOffset;
    }
  }
  for (INDEX i = 0; i < ct; i++) {
    if (&afnm[i] == pfnm) return i;
  }
  return -1;
}

CTStream &operator<<(CTStream &strm, const CTFileName &fnm)
{
  if (strm.strm_iDictMode == 1) {
    CTFileName *pfnmEntry = strm.strm_pntDictNames->Find(fnm);
    if (pfnmEntry == NULL) {
      pfnmEntry = &strm.strm_afnmDictNames.Push();
      *pfnmEntry = fnm;
      strm.strm_pntDictNames->Add(pfnmEntry);
    }
    const INDEX iIndex = EntryIndex(strm.strm_afnmDictNames, pfnmEntry);
    strm << iIndex;
  } else {
    strm.WriteID_t(CChunkID("DFNM"));
    strm << CTFileName::convertToWin32_t(fnm.str_String);
  }
  return strm;
}

CTStream &operator>>(CTStream &strm, CTFileName &fnm)
{
  if (strm.strm_iDictMode == 1) {
    INDEX iIndex = -1;
    strm >> iIndex;
    // a damaged file may hold any index: the dictionary has entries below its count only
    if (iIndex < 0 || iIndex >= strm.strm_afnmDictNames.Count()) {
      ThrowF_t(TRANS("Invalid file name index %d"), iIndex);
    }
    fnm = strm.strm_afnmDictNames[iIndex];
  } else {
    strm.ExpectID_t(CChunkID("DFNM"));
    CTString strName;
    strm >> strName;
    fnm = CTFileName::convertFromWin32_t(strName.str_String);
  }
  return strm;
}

void CTStream::CopyDictionary(CTStream &strmOther)
{
  strm_afnmDictNames.Clear();
  for (INDEX i = 0; i < strmOther.strm_afnmDictNames.Count(); i++) {
    CTFileName &fnm = strm_afnmDictNames.Push();
    fnm = strmOther.strm_afnmDictNames[i];
    strm_pntDictNames->Add(&fnm);
  }
}

// Reads the import file's block and makes its names the first ones of this dictionary.
static void ImportDictionary_t(CTStream &strm, const CTFileName &fnmImport, SLONG slImportOffset)
{
  CTFileStream strmImport;
  strmImport.Open_t(fnmImport);
  strmImport.ReadDictionary_intenal_t(slImportOffset);
  strm.CopyDictionary(strmImport);
  strm.strm_ctDictImported = strm.strm_afnmDictNames.Count();
  strmImport.Close();
}

void CTStream::DictionaryWriteBegin_t(const CTFileName &fnmImportFrom, SLONG slImportOffset)
{
  SetUpNameTable(*strm_pntDictNames);
  strm_ctDictImported = 0;

  if (fnmImportFrom != "") {
    ImportDictionary_t(*this, fnmImportFrom, slImportOffset);
    WriteID_t(CChunkID("DIMP"));
    *this << fnmImportFrom;
    *this << slImportOffset;
  }

  WriteID_t(CChunkID("DPOS"));
  strm_slDictPos = GetPos_t();
  *this << (SLONG)0;
  strm_iDictMode = 1;
}

void CTStream::DictionaryWriteEnd_t(void)
{
  const SLONG slPlaceholder = strm_slDictPos;
  const SLONG slBlock = GetPos_t();

  strm_iDictMode = 2;
  WriteID_t(CChunkID("DICT"));
  const INDEX ctOwn = strm_afnmDictNames.Count() - strm_ctDictImported;
  *this << ctOwn;
  for (INDEX i = strm_ctDictImported; i < strm_afnmDictNames.Count(); i++) {
    *this << strm_afnmDictNames[i];
  }
  WriteID_t(CChunkID("DEND"));

  const SLONG slAfter = GetPos_t();
  SetPos_t(slPlaceholder);
  *this << slBlock;

  DropDictionary();
  SetPos_t(slAfter);
}

// At least one more chunk ID before the end of the data: a peek past the end would throw.
static BOOL IDFollows(CTStream &strm)
{
  return strm.GetStreamSize() - strm.GetPos_t() >= 4;
}

SLONG CTStream::DictionaryReadBegin_t(void)
{
  SetUpNameTable(*strm_pntDictNames);
  strm_ctDictImported = 0;
  SLONG slImportOffset = 0;

  if (IDFollows(*this) && PeekID_t() == CChunkID("DIMP")) {
    ExpectID_t(CChunkID("DIMP"));
    CTFileName fnmImport;
    *this >> fnmImport;
    *this >> slImportOffset;
    ImportDictionary_t(*this, fnmImport, slImportOffset);
  }

  if (!IDFollows(*this) || PeekID_t() != CChunkID("DPOS")) {
    return 0;
  }
  ExpectID_t(CChunkID("DPOS"));
  SLONG slDictPos = 0;
  *this >> slDictPos;
  ReadDictionary_intenal_t(slDictPos);
  strm_iDictMode = 1;
  return slImportOffset != 0 ? slImportOffset : slDictPos;
}

void CTStream::ReadDictionary_intenal_t(SLONG slOffset)
{
  const SLONG slOriginal = GetPos_t();
  SetPos_t(slOffset);
  strm_iDictMode = 2;

  ExpectID_t(CChunkID("DICT"));
  INDEX ctNames = 0;
  *this >> ctNames;
  for (INDEX i = 0; i < ctNames; i++) {
    CTFileName &fnm = strm_afnmDictNames.Push();
    *this >> fnm;
  }
  ExpectID_t(CChunkID("DEND"));
  strm_slDictPos = GetPos_t();
  SetPos_t(slOriginal);
}

// Only textures and models are preloaded: they are what a world names most.
static BOOL IsTexture(const CTFileName &fnm) { return fnm.FileExt() == ".tex"; }
static BOOL IsModel(const CTFileName &fnm) { return fnm.FileExt() == ".mdl"; }

void CTStream::DictionaryPreload_t(void)
{
  const INDEX ctNames = strm_afnmDictNames.Count();
  for (INDEX i = 0; i < ctNames; i++) {
    CallProgressHook_t((FLOAT)i / ctNames);
    CTFileName &fnm = strm_afnmDictNames[i];
    try {
      if (IsTexture(fnm)) {
        fnm.fnm_pserPreloaded = _pTextureStock->Obtain_t(fnm);
      } else if (IsModel(fnm)) {
        fnm.fnm_pserPreloaded = _pModelStock->Obtain_t(fnm);
      }
    } catch (char *strError) {
      CPrintF(TRANS("Cannot preload %s: %s\n"), fnm.str_String, strError);
    }
  }
}

void CTStream::DictionaryReadEnd_t(void)
{
  if (strm_iDictMode != 1) return;
  SetPos_t(strm_slDictPos);

  for (INDEX i = 0; i < strm_afnmDictNames.Count(); i++) {
    CTFileName &fnm = strm_afnmDictNames[i];
    if (fnm.fnm_pserPreloaded == NULL) continue;
    if (IsTexture(fnm)) {
      _pTextureStock->Release((CTextureData *)fnm.fnm_pserPreloaded);
    } else if (IsModel(fnm)) {
      _pModelStock->Release((CModelData *)fnm.fnm_pserPreloaded);
    }
    fnm.fnm_pserPreloaded = NULL;
  }
  DropDictionary();
}
