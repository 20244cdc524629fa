// The file CRC table: every file ever gathered keeps its entry and its CRC for the life of
// the process, so a file is read for its CRC at most once.

#include <Engine/Base/CRCTable.h>
#include <Engine/Base/CRC.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/RelativeNames.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Network/Network.h>
#include <Engine/Templates/DynamicStackArray.h>
#include <Engine/Templates/NameTable.h>

#include <cerrno>
#include <cstring>

BOOL CRCT_bGatherCRCs = FALSE;

static CDynamicStackArray<CCRCEntry> _aceEntries;
static CNameTable_CCRCEntry _ntEntries;

void CRCT_Init(void)
{
  _ntEntries.Clear();
  _ntEntries.SetAllocationParameters(50, 10, 10);
  _aceEntries.SetAllocationStep(256);
}

void CRCT_Clear(void)
{
  _ntEntries.Clear();
  _aceEntries.Clear();
}

static CCRCEntry *FindEntry(const CTFileName &fnm)
{
  // a table that was never set up (or was cleared) holds nothing
  if (_ntEntries.nt_ctCompartments == 0) return NULL;
  return _ntEntries.Find(fnm);
}

BOOL CRCT_IsFileAdded(const CTFileName &fnm)
{
  return FindEntry(fnm) != NULL;
}

static void ReportCRC(const CCRCEntry &ce)
{
  if (net_bReportCRC) {
    CPrintF("CRC %08x: '%s'\n", ce.crce_ulCRC, ce.crce_fnmFile.str_String);
  }
}

void CRCT_AddFile_t(const CTFileName &fnm, ULONG ulCRC)
{
  if (!CRCT_bGatherCRCs) return;

  CCRCEntry *pce = FindEntry(fnm);
  if (pce != NULL) {
    const BOOL bWasActive = pce->crce_bActive;
    pce->crce_bActive = TRUE;
    if (ulCRC != 0) pce->crce_ulCRC = ulCRC;
    if (!bWasActive) ReportCRC(*pce);
    return;
  }

  if (ulCRC == 0) {
    if (FileMatchesList(_afnmNoCRC, fnm)) {
      ulCRC = CRCT_NOCRC_VALUE;
    } else {
      ulCRC = GetFileCRC32_t(fnm);
    }
  }

  if (_ntEntries.nt_ctCompartments == 0) CRCT_Init();
  CCRCEntry &ce = _aceEntries.Push();
  ce.crce_fnmFile = fnm;
  ce.crce_ulCRC = ulCRC;
  ce.crce_bActive = TRUE;
  _ntEntries.Add(&ce);
  ReportCRC(ce);
}

void CRCT_ResetActiveList(void)
{
  for (INDEX i = 0; i < _aceEntries.Count(); i++) {
    _aceEntries[i].crce_bActive = FALSE;
  }
}

void CRCT_MakeFileList_t(CTStream &strmFiles)
{
  INDEX ctActive = 0;
  for (INDEX i = 0; i < _aceEntries.Count(); i++) {
    if (_aceEntries[i].crce_bActive) ctActive++;
  }
  strmFiles << ctActive;
  for (INDEX i = 0; i < _aceEntries.Count(); i++) {
    if (_aceEntries[i].crce_bActive) strmFiles << (const CTString &)_aceEntries[i].crce_fnmFile;
  }
}

// A listed name as a file of this installation. The list comes from the server: a name that
// leads outside is never opened and fails as a file that cannot be opened does. A name of
// something that is no regular file (a pipe would block the join for ever) is not found by the
// file system, so it fails the same way, unopened.
static CTFileName ListedFile_t(const CTString &strName)
{
  if (!IsSafeRelativeName(strName)) {
    CTFileStream strmRefused;
    strmRefused.Throw_t(TRANS("Cannot open file `%s' (%s)"), strName.str_String, strerror(EACCES));
  }
  return CTString(CTFileName::convertFromWin32(strName.str_String));
}

static ULONG CombinedCRC_t(CTStream &strmFiles, INDEX ctFiles)
{
  ULONG ulCRC = 0xFFFFFFFFUL;
  for (INDEX i = 0; i < ctFiles; i++) {
    CTString strName;
    strmFiles >> strName;
    const CTFileName fnm = ListedFile_t(strName);
    CCRCEntry *pce = FindEntry(fnm);
    if (pce == NULL) {
      CRCT_AddFile_t(fnm, 0);
      pce = FindEntry(fnm);
    }
    CRC_AddLONG(ulCRC, pce->crce_ulCRC);
  }
  return ~ulCRC;
}

ULONG CRCT_MakeCRCForFiles_t(CTStream &strmFiles)
{
  const BOOL bOldGather = CRCT_bGatherCRCs;
  CRCT_bGatherCRCs = TRUE;
  ULONG ulCRC = 0;
  try {
    INDEX ctFiles = 0;
    strmFiles >> ctFiles;
    if (ctFiles > 0) ulCRC = CombinedCRC_t(strmFiles, ctFiles);
  } catch (...) {
    CRCT_bGatherCRCs = bOldGather;
    throw;
  }
  CRCT_bGatherCRCs = bOldGather;
  return ulCRC;
}
