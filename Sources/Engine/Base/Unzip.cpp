#include <Engine/Base/Unzip.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileSystem.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/RelativeNames.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Templates/DynamicStackArray.h>
#include <Engine/Templates/StaticStackArray.h>

#include <zlib.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

// zip record signatures
#define SIGNATURE_EOD  0x06054B50UL   // end of central directory
#define SIGNATURE_FH   0x02014B50UL   // central directory file header
#define SIGNATURE_LFH  0x04034B50UL   // local file header

#define SIZE_EOD  22   // end of central directory record, without its comment
#define SIZE_FH   46   // central file header, without name, extra field and comment
#define SIZE_LFH  30   // local file header, without name and extra field

// Compressed data is read from the archive and fed to inflate in blocks this large.
#define INPUT_BUFFER_SIZE 1024

CTCriticalSection zip_csLock;

class CZipEntry {
public:
  CTFileName *zent_pfnmArchive;   // the archive's name, an element of the archive list
  CTFileName zent_fnmName;        // entry name, platform separators
  INDEX zent_slCompressedSize;
  INDEX zent_slUncompressedSize;
  INDEX zent_slDataOffset;        // table: local header offset; handle: start of the data
  ULONG zent_ulCRC;
  BOOL zent_bStored;              // method 0, else deflated
  BOOL zent_bMod;                 // the archive lies in a mod directory

  CZipEntry(void) { Clear(); }
  void Clear(void) {
    zent_pfnmArchive = NULL;
    zent_fnmName = CTString("");
    zent_slCompressedSize = 0;
    zent_slUncompressedSize = 0;
    zent_slDataOffset = 0;
    zent_ulCRC = 0;
    zent_bStored = FALSE;
    zent_bMod = FALSE;
  }
};

// Handles are copied when their table grows. zlib keeps a pointer from its internal state
// back to the stream record, so the record lives in memory of its own that never moves,
// and copying a handle copies only pointers.
class CZipHandle {
public:
  BOOL zhnd_bOpen;
  CZipEntry zhnd_zeEntry;         // copy of the entry, offset moved to the data
  z_stream *zhnd_pzstream;        // the inflate state, allocated apart from the table
  FILE *zhnd_pFile;               // the archive, opened for this handle
  UBYTE *zhnd_pubInput;           // the input buffer

  CZipHandle(void) : zhnd_bOpen(FALSE), zhnd_pzstream(NULL), zhnd_pFile(NULL), zhnd_pubInput(NULL) {}
  void Clear(void);
  void ThrowZLIBError_t(int ierr, const CTString &strDescription);
  BOOL FillInput(void);           // more compressed bytes into the input buffer
};

static CDynamicStackArray<CTFileName> _afnmArchives;  // members never move: entries point at them
static INDEX _ctMountedArchives = 0;                  // archives at the front already mounted
static CStaticStackArray<CZipEntry> _azeFiles;
static CStaticStackArray<CZipHandle> _azhHandles;

static inline UWORD GetUWORD(const UBYTE *pub) { return (UWORD)(pub[0] | (pub[1] << 8)); }
static inline ULONG GetULONG(const UBYTE *pub)
{
  return (ULONG)pub[0] | ((ULONG)pub[1] << 8) | ((ULONG)pub[2] << 16) | ((ULONG)pub[3] << 24);
}

// Closes the archive however the reading function ends.
class CFileCloser {
public:
  FILE *fc_pFile;
  CFileCloser(FILE *pFile) : fc_pFile(pFile) {}
  ~CFileCloser(void) { if (fc_pFile != NULL) fclose(fc_pFile); }
};

void ConvertSlashes(char *p)
{
  for (; *p != 0; p++) {
    if (*p == '/') {
      *p = '\\';
    }
  }
}

CTString GetZlibError(int ierr)
{
  CTString strError;
  switch (ierr) {
  case Z_OK:            strError.PrintF("%-19s", TRANS("Z_OK")); break;
  case Z_STREAM_END:    strError.PrintF("%-19s", TRANS("Z_STREAM_END")); break;
  case Z_NEED_DICT:     strError.PrintF("%-19s", TRANS("Z_NEED_DICT")); break;
  case Z_STREAM_ERROR:  strError.PrintF("%-19s", TRANS("Z_STREAM_ERROR")); break;
  case Z_DATA_ERROR:    strError.PrintF("%-19s", TRANS("Z_DATA_ERROR")); break;
  case Z_MEM_ERROR:     strError.PrintF("%-19s", TRANS("Z_MEM_ERROR")); break;
  case Z_BUF_ERROR:     strError.PrintF("%-19s", TRANS("Z_BUF_ERROR")); break;
  case Z_VERSION_ERROR: strError.PrintF("%-19s", TRANS("Z_VERSION_ERROR")); break;
  case Z_ERRNO:         strError.PrintF(TRANS("Z_ERRNO: %s"), strerror(errno)); break;
  default:              strError.PrintF(TRANS("Unknown ZLIB error: %d"), ierr); break;
  }
  return strError;
}

void CZipHandle::Clear(void)
{
  zhnd_bOpen = FALSE;
  zhnd_zeEntry.Clear();
  if (zhnd_pzstream != NULL) {
    CTSingleLock slZip(&zip_csLock, TRUE);
    inflateEnd(zhnd_pzstream);
    delete zhnd_pzstream;
    zhnd_pzstream = NULL;
  }
  if (zhnd_pubInput != NULL) {
    FreeMemory(zhnd_pubInput);
    zhnd_pubInput = NULL;
  }
  if (zhnd_pFile != NULL) {
    fclose(zhnd_pFile);
    zhnd_pFile = NULL;
  }
}

void CZipHandle::ThrowZLIBError_t(int ierr, const CTString &strDescription)
{
  const char *strArchive = zhnd_zeEntry.zent_pfnmArchive != NULL ? zhnd_zeEntry.zent_pfnmArchive->str_String : "";
  const char *strZlib = (zhnd_pzstream != NULL && zhnd_pzstream->msg != NULL) ? zhnd_pzstream->msg : "";
  ThrowF_t(TRANS("(%s/%s) %s - ZLIB error: %s - %s"), strArchive,
    (const char *)zhnd_zeEntry.zent_fnmName.str_String, (const char *)strDescription.str_String,
    (const char *)GetZlibError(ierr).str_String, strZlib);
}

// Reads no further than the entry's compressed data, so a corrupt stream cannot run on
// into the next entry.
BOOL CZipHandle::FillInput(void)
{
  long lPos = ftell(zhnd_pFile);
  long lEnd = (long)zhnd_zeEntry.zent_slDataOffset + zhnd_zeEntry.zent_slCompressedSize;
  long lLeft = lEnd - lPos;
  if (lPos < 0 || lLeft <= 0) {
    return FALSE;
  }
  size_t ctRead = fread(zhnd_pubInput, 1, lLeft < INPUT_BUFFER_SIZE ? (size_t)lLeft : INPUT_BUFFER_SIZE, zhnd_pFile);
  if (ctRead == 0) {
    return FALSE;
  }
  zhnd_pzstream->next_in = zhnd_pubInput;
  zhnd_pzstream->avail_in = (uInt)ctRead;
  return TRUE;
}

void UNZIPAddArchive(const CTFileName &fnm)
{
  _afnmArchives.Push() = fnm;
}

// Mount order: mods of the installation, mods of the CD path, base archives of the
// installation, base archives of the CD path; within a group, later names first.
static INDEX ArchiveRank(const CTFileName &fnm)
{
  CTString strAppMods = _fnmApplicationPath + "Mods/";
  CTString strCDMods = _fnmCDPath + "Mods/";
  if (fnm.HasPrefix(strAppMods)) {
    return 3;
  }
  if (fnm.HasPrefix(strCDMods)) {
    return 2;
  }
  if (!fnm.HasPrefix(_fnmCDPath)) {
    return 1;
  }
  return 0;
}

static BOOL ArchiveComesBefore(const CTFileName &fnm1, const CTFileName &fnm2)
{
  INDEX iRank1 = ArchiveRank(fnm1);
  INDEX iRank2 = ArchiveRank(fnm2);
  if (iRank1 != iRank2) {
    return iRank1 > iRank2;
  }
  return strcasecmp(fnm1.str_String, fnm2.str_String) > 0;
}

// An entry name that could climb out of a directory, or that is cut by a NUL, must not be
// handed to anything that joins it to a path.
static BOOL IsUnsafeEntryName(const char *strName, INDEX ctLength)
{
  return (INDEX)strnlen(strName, ctLength) != ctLength || !IsSafeRelativeName(CTString(strName));
}

void ReadZIPDirectory_t(CTFileName *pfnmZip)
{
  const char *strZip = pfnmZip->str_String;
  FILE *f = fopen(strZip, "rb");
  if (f == NULL) {
    ThrowF_t(TRANS("%s: Cannot open file (%s)"), strZip, strerror(errno));
  }
  CFileCloser fc(f);

  fseek(f, 0, SEEK_END);
  long lFileSize = ftell(f);
  if (lFileSize < 0) {
    ThrowF_t(TRANS("%s: Error reading central directory"), strZip);
  }

  // the end record lies within the last 128 KiB plus 20 bytes; read that tail once and
  // search it backwards for the signature
  long lStop = lFileSize - 131092 > 0 ? lFileSize - 131092 : 0;
  long lTailSize = lFileSize - lStop;
  UBYTE *pubTail = (UBYTE *)AllocMemory(lTailSize > 0 ? (INDEX)lTailSize : 1);
  long lEOD = -1;
  if (lTailSize > 0) {
    fseek(f, lStop, SEEK_SET);
    if (fread(pubTail, 1, lTailSize, f) != (size_t)lTailSize) {
      FreeMemory(pubTail);
      ThrowF_t(TRANS("%s: Error reading central directory"), strZip);
    }
    for (long lPos = lFileSize - 20; lPos > lStop; lPos--) {
      if (GetULONG(pubTail + (lPos - lStop)) == SIGNATURE_EOD) {
        lEOD = lPos;
        break;
      }
    }
  }
  FreeMemory(pubTail);
  if (lEOD < 0) {
    ThrowF_t(TRANS("%s: Cannot find 'end of central directory'"), strZip);
  }

  UBYTE aubEOD[SIZE_EOD];
  fseek(f, lEOD, SEEK_SET);
  if (fread(aubEOD, 1, SIZE_EOD, f) != SIZE_EOD) {
    ThrowF_t(TRANS("%s: Error reading central directory"), strZip);
  }
  SWORD swDisk = (SWORD)GetUWORD(aubEOD + 4);
  SWORD swDirDisk = (SWORD)GetUWORD(aubEOD + 6);
  SWORD swEntriesOnDisk = (SWORD)GetUWORD(aubEOD + 8);
  SWORD swEntriesTotal = (SWORD)GetUWORD(aubEOD + 10);
  ULONG ulDirOffset = GetULONG(aubEOD + 16);

  if (swDisk != 0 || swDirDisk != 0 || swEntriesOnDisk != swEntriesTotal) {
    ThrowF_t(TRANS("%s: Multi-volume zips are not supported"), strZip);
  }
  if (swEntriesTotal <= 0) {
    ThrowF_t(TRANS("%s: Empty zip"), strZip);
  }

  // the two mod ranks: archives under the installation's or the CD path's Mods/
  const BOOL bMod = ArchiveRank(*pfnmZip) >= 2;

  if (ulDirOffset > 0x7FFFFFFFUL || fseek(f, (long)ulDirOffset, SEEK_SET) != 0) {
    ThrowF_t(TRANS("%s: Error reading central directory"), strZip);
  }

  INDEX ctFiles = 0;
  for (INDEX iFile = 0; iFile < swEntriesTotal; iFile++) {
    UBYTE aubFH[SIZE_FH];
    if (fread(aubFH, 1, SIZE_FH, f) != SIZE_FH) {
      ThrowF_t(TRANS("%s: Error reading central directory"), strZip);
    }
    if (GetULONG(aubFH) != SIGNATURE_FH) {
      ThrowF_t(TRANS("%s: Wrong signature for 'file header' number %d'"), strZip, iFile);
    }
    UWORD uwFlags = GetUWORD(aubFH + 8);
    UWORD uwMethod = GetUWORD(aubFH + 10);
    ULONG ulCRC = GetULONG(aubFH + 16);
    ULONG ulCompressed = GetULONG(aubFH + 20);
    ULONG ulUncompressed = GetULONG(aubFH + 24);
    SWORD swNameLen = (SWORD)GetUWORD(aubFH + 28);
    UWORD uwExtraLen = GetUWORD(aubFH + 30);
    UWORD uwCommentLen = GetUWORD(aubFH + 32);
    ULONG ulLocalOffset = GetULONG(aubFH + 42);

    if (swNameLen > 512) {
      ThrowF_t(TRANS("%s: Too long filepath in zip"), strZip);
    }
    if (swNameLen <= 0) {
      ThrowF_t(TRANS("%s: Invalid filepath length in zip"), strZip);
    }
    char strName[513];
    if (fread(strName, 1, swNameLen, f) != (size_t)swNameLen) {
      ThrowF_t(TRANS("%s: Error reading central directory"), strZip);
    }
    strName[swNameLen] = 0;
    if (fseek(f, (long)uwExtraLen + uwCommentLen, SEEK_CUR) != 0) {
      ThrowF_t(TRANS("%s: Error reading central directory"), strZip);
    }

    if (strName[swNameLen - 1] == '/') {
      if (ulCompressed != 0 || ulUncompressed != 0) {
        ThrowF_t(TRANS("%s/%s: Invalid directory"), strZip, strName);
      }
      continue;
    }
    if (IsUnsafeEntryName(strName, swNameLen)) {
      CPrintF(TRANS("  %s/%s: Skipped, the name is not a relative path\n"), strZip, strName);
      continue;
    }
    // messages about the entry name it as the engine does
    ConvertSlashes(strName);
    const CTString strEntry = CTFileName::convertFromWin32(strName);
    // sizes and offsets become INDEX values: what does not fit is a damaged archive
    if (ulCompressed > 0x7FFFFFFFUL || ulUncompressed > 0x7FFFFFFFUL || ulLocalOffset > 0x7FFFFFFFUL) {
      ThrowF_t(TRANS("%s/%s: Invalid size or offset in zip"), strZip, strEntry.str_String);
    }
    if (uwFlags & 1) {
      ThrowF_t(TRANS("%s/%s: Encrypted files are not supported"), strZip, strEntry.str_String);
    }
    if (uwMethod != 0 && uwMethod != 8) {
      ThrowF_t(TRANS("%s/%s: Only 'deflate' compression is supported"), strZip, strEntry.str_String);
    }

    CZipEntry &ze = _azeFiles.Push();
    ze.zent_pfnmArchive = pfnmZip;
    ze.zent_fnmName = strEntry;
    ze.zent_slCompressedSize = (INDEX)ulCompressed;
    ze.zent_slUncompressedSize = (INDEX)ulUncompressed;
    ze.zent_slDataOffset = (INDEX)ulLocalOffset;
    ze.zent_ulCRC = ulCRC;
    ze.zent_bStored = (uwMethod == 0);
    ze.zent_bMod = bMod;
    ctFiles++;
  }
  if (ferror(f)) {
    ThrowF_t(TRANS("%s: Error reading central directory"), strZip);
  }
  CPrintF(TRANS("  %s: %d files\n"), strZip, ctFiles);
}

void ReadOneArchiveDir_t(CTFileName &fnm)
{
  INDEX ctOrgFiles = _azeFiles.Count();
  try {
    ReadZIPDirectory_t(&fnm);
  } catch (char *) {
    _azeFiles.PopUntil(ctOrgFiles - 1);
    throw;
  }
}

void UNZIPReadDirectoriesReverse_t(void)
{
  INDEX ctArchives = _afnmArchives.Count();
  if (ctArchives <= _ctMountedArchives) {
    return;
  }
  // sort the archives added since the last mount (entries point at the mounted ones)
  for (INDEX i = _ctMountedArchives; i < ctArchives; i++) {
    INDEX iBest = i;
    for (INDEX j = i + 1; j < ctArchives; j++) {
      if (ArchiveComesBefore(_afnmArchives[j], _afnmArchives[iBest])) {
        iBest = j;
      }
    }
    if (iBest != i) {
      CTFileName fnmTmp = _afnmArchives[i];
      _afnmArchives[i] = _afnmArchives[iBest];
      _afnmArchives[iBest] = fnmTmp;
    }
  }

  CTString strErrors = "";
  for (INDEX i = _ctMountedArchives; i < ctArchives; i++) {
    try {
      ReadOneArchiveDir_t(_afnmArchives[i]);
    } catch (char *strError) {
      strErrors += CTString(strError) + "\n";
    }
  }
  _ctMountedArchives = ctArchives;
  if (strErrors != "") {
    // the list can be longer than ThrowF_t's 255 characters, and every failed archive
    // must be named: the text stays here until the next mount
    static CTString strThrown;
    strThrown = strErrors;
    throw strThrown.str_String;
  }
}

INDEX UNZIPGetFileIndex(const CTFileName &fnm)
{
  for (INDEX i = 0; i < _azeFiles.Count(); i++) {
    if (_azeFiles[i].zent_fnmName == fnm) {
      return i;
    }
  }
  return -1;
}

BOOL UNZIPFileExists(const CTFileName &fnm)
{
  return UNZIPGetFileIndex(fnm) != -1;
}

INDEX UNZIPGetFileCount(void)
{
  return _azeFiles.Count();
}

CTFileName UNZIPGetFileAtIndex(INDEX i)
{
  if (i < 0 || i >= _azeFiles.Count()) {
    return CTFileName();
  }
  return _azeFiles[i].zent_fnmName;
}

BOOL UNZIPIsFileAtIndexMod(INDEX i)
{
  if (i < 0 || i >= _azeFiles.Count()) {
    return FALSE;
  }
  return _azeFiles[i].zent_bMod;
}

static CZipHandle *GetOpenHandle(INDEX iHandle)
{
  if (iHandle < 0 || iHandle >= _azhHandles.Count()) {
    return NULL;
  }
  CZipHandle &zh = _azhHandles[iHandle];
  return zh.zhnd_bOpen ? &zh : NULL;
}

// Deflate gives at most 1032 bytes for each compressed byte (a 258-byte match in two bits);
// the constant covers the smallest streams.
#define DEFLATE_MAX_RATIO 1032
#define DEFLATE_MAX_EXTRA 1032

// NULL when the entry's sizes are possible for its method and its archive, else why not.
static const char *CheckSizeClaims(const CZipEntry &ze, FILE *pFile)
{
  const SQUAD sqCompressed = ze.zent_slCompressedSize;
  const SQUAD sqUncompressed = ze.zent_slUncompressedSize;
  if (sqUncompressed > (ze.zent_bStored ? sqCompressed : sqCompressed * DEFLATE_MAX_RATIO + DEFLATE_MAX_EXTRA)) {
    return TRANS("Uncompressed size is more than the compressed data can give");
  }
  struct stat st;
  if (fstat(fileno(pFile), &st) != 0 || (SQUAD)ze.zent_slDataOffset + SIZE_LFH + sqCompressed > (SQUAD)st.st_size) {
    return TRANS("Compressed size reaches past the end of the archive");
  }
  return NULL;
}

INDEX UNZIPOpen_t(const CTFileName &fnm)
{
  INDEX iEntry = UNZIPGetFileIndex(fnm);
  if (iEntry == -1) {
    ThrowF_t(TRANS("File not found: %s"), (const char *)fnm.str_String);
  }
  const CZipEntry &ze = _azeFiles[iEntry];

  INDEX iHandle = -1;
  for (INDEX i = 0; i < _azhHandles.Count(); i++) {
    if (!_azhHandles[i].zhnd_bOpen) {
      iHandle = i;
      break;
    }
  }
  if (iHandle == -1) {
    _azhHandles.Push();
    iHandle = _azhHandles.Count() - 1;
    _azhHandles[iHandle] = CZipHandle();
  }
  CZipHandle &zh = _azhHandles[iHandle];
  zh.zhnd_zeEntry = ze;

  const char *strZip = ze.zent_pfnmArchive->str_String;
  zh.zhnd_pFile = fopen(strZip, "rb");
  if (zh.zhnd_pFile == NULL) {
    int iError = errno;
    zh.Clear();
    ThrowF_t(TRANS("Cannot open '%s': %s"), strZip, strerror(iError));
  }

  // the stream sizes its buffer from the claimed size before reading a byte: a claim the
  // data cannot back must fail here, not as an allocation of up to 2 GiB
  const char *strClaim = CheckSizeClaims(ze, zh.zhnd_pFile);
  if (strClaim != NULL) {
    CTString strName = ze.zent_fnmName;
    zh.Clear();
    ThrowF_t("%s/%s: %s", strZip, (const char *)strName.str_String, strClaim);
  }

  UBYTE aubLFH[SIZE_LFH];
  BOOL bHeaderOK = fseek(zh.zhnd_pFile, ze.zent_slDataOffset, SEEK_SET) == 0
    && fread(aubLFH, 1, SIZE_LFH, zh.zhnd_pFile) == SIZE_LFH
    && GetULONG(aubLFH) == SIGNATURE_LFH;
  SQUAD sqDataOffset = 0;
  if (bHeaderOK) {
    sqDataOffset = (SQUAD)ze.zent_slDataOffset + SIZE_LFH + GetUWORD(aubLFH + 26) + GetUWORD(aubLFH + 28);
    bHeaderOK = sqDataOffset <= 0x7FFFFFFF && fseek(zh.zhnd_pFile, (long)sqDataOffset, SEEK_SET) == 0;
  }
  if (!bHeaderOK) {
    CTString strName = ze.zent_fnmName;
    zh.Clear();
    ThrowF_t(TRANS("%s/%s: Wrong signature for 'local file header'"), strZip, (const char *)strName.str_String);
  }
  zh.zhnd_zeEntry.zent_slDataOffset = (INDEX)sqDataOffset;

  zh.zhnd_pubInput = (UBYTE *)AllocMemory(INPUT_BUFFER_SIZE);
  {
    CTSingleLock slZip(&zip_csLock, TRUE);
    zh.zhnd_pzstream = new z_stream;
    memset(zh.zhnd_pzstream, 0, sizeof(z_stream));
    int iErr = inflateInit2(zh.zhnd_pzstream, -15);
    if (iErr != Z_OK) {
      // the message names the entry, so keep a copy of it while the handle is released
      CZipHandle zhFailed;
      zhFailed.zhnd_zeEntry = zh.zhnd_zeEntry;
      zh.Clear();
      zhFailed.ThrowZLIBError_t(iErr, TRANS("Cannot init inflation"));
    }
  }
  zh.zhnd_bOpen = TRUE;
  return iHandle;
}

INDEX UNZIPGetSize(INDEX iHandle)
{
  CZipHandle *pzh = GetOpenHandle(iHandle);
  return pzh != NULL ? pzh->zhnd_zeEntry.zent_slUncompressedSize : 0;
}

ULONG UNZIPGetCRC(INDEX iHandle)
{
  CZipHandle *pzh = GetOpenHandle(iHandle);
  return pzh != NULL ? pzh->zhnd_zeEntry.zent_ulCRC : 0;
}

void UNZIPGetFileInfo(INDEX iHandle, CTFileName &fnmZip, SLONG &slOffset,
  SLONG &slSizeCompressed, SLONG &slSizeUncompressed, BOOL &bCompressed)
{
  CZipHandle *pzh = GetOpenHandle(iHandle);
  if (pzh == NULL) {
    return;
  }
  const CZipEntry &ze = pzh->zhnd_zeEntry;
  fnmZip = *ze.zent_pfnmArchive;
  slOffset = ze.zent_slDataOffset;
  slSizeCompressed = ze.zent_slCompressedSize;
  slSizeUncompressed = ze.zent_slUncompressedSize;
  bCompressed = !ze.zent_bStored;
}

void UNZIPReadBlock_t(INDEX iHandle, UBYTE *pub, SLONG slStart, SLONG slLen)
{
  CZipHandle *pzh = GetOpenHandle(iHandle);
  if (pzh == NULL) {
    return;
  }
  CZipHandle &zh = *pzh;
  const CZipEntry &ze = zh.zhnd_zeEntry;
  if (slStart >= ze.zent_slUncompressedSize) {
    return;
  }
  if (slLen > ze.zent_slUncompressedSize - slStart) {
    slLen = ze.zent_slUncompressedSize - slStart;
  }

  if (ze.zent_bStored) {
    // a short file or sizes that disagree must not hand back what was never read
    if ((SQUAD)slStart + slLen > ze.zent_slCompressedSize
     || fseek(zh.zhnd_pFile, (long)ze.zent_slDataOffset + slStart, SEEK_SET) != 0
     || fread(pub, 1, slLen, zh.zhnd_pFile) != (size_t)slLen) {
      zh.ThrowZLIBError_t(Z_BUF_ERROR, TRANS("Error reading from zip"));
    }
    return;
  }

  CTSingleLock slZip(&zip_csLock, TRUE);
  z_stream &zs = *zh.zhnd_pzstream;

  // an earlier offset restarts the entry from its beginning
  if ((uLong)slStart < zs.total_out) {
    inflateReset(&zs);
    zs.avail_in = 0;
    zs.next_in = NULL;
    fseek(zh.zhnd_pFile, ze.zent_slDataOffset, SEEK_SET);
  }

  // skip up to the offset
  UBYTE aubScratch[256];
  while (zs.total_out < (uLong)slStart) {
    if (zs.avail_in == 0 && !zh.FillInput()) {
      zh.ThrowZLIBError_t(Z_BUF_ERROR, TRANS("Error seeking in zip"));
    }
    uLong ulSkip = (uLong)slStart - zs.total_out;
    zs.next_out = aubScratch;
    zs.avail_out = (uInt)(ulSkip < sizeof(aubScratch) ? ulSkip : sizeof(aubScratch));
    int iErr = inflate(&zs, Z_SYNC_FLUSH);
    if (iErr == Z_STREAM_END && zs.total_out < (uLong)slStart) {
      zh.ThrowZLIBError_t(Z_DATA_ERROR, TRANS("Error seeking in zip"));
    }
    if (iErr != Z_OK && iErr != Z_STREAM_END) {
      zh.ThrowZLIBError_t(iErr, TRANS("Error seeking in zip"));
    }
  }

  // read
  zs.next_out = pub;
  zs.avail_out = (uInt)slLen;
  while (zs.avail_out > 0) {
    if (zs.avail_in == 0 && !zh.FillInput()) {
      zh.ThrowZLIBError_t(Z_BUF_ERROR, TRANS("Error reading from zip"));
    }
    int iErr = inflate(&zs, Z_SYNC_FLUSH);
    if (iErr == Z_STREAM_END && zs.avail_out > 0) {
      zh.ThrowZLIBError_t(Z_DATA_ERROR, TRANS("Error reading from zip"));
    }
    if (iErr != Z_OK && iErr != Z_STREAM_END) {
      zh.ThrowZLIBError_t(iErr, TRANS("Error reading from zip"));
    }
  }
}

void UNZIPClose(INDEX iHandle)
{
  CZipHandle *pzh = GetOpenHandle(iHandle);
  if (pzh != NULL) {
    pzh->Clear();
  }
}
