#include <Engine/Base/Stream.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/Unzip.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Templates/NameTable.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>

BOOL _bThreadCanHandleStreams = FALSE;
CListHead *_plhOpenedStreams = NULL;
ULONG _ulMaxLenghtOfSavingFile = 0x8000000UL;

// The table is data of the library, so the game library can read it without any set-up.
struct CRCTable {
  ULONG aul[256];
  constexpr CRCTable() : aul() {
    for (ULONG i = 0; i < 256; i++) {
      ULONG ul = i;
      for (int iBit = 0; iBit < 8; iBit++) {
        ul = (ul & 1) ? (ul >> 1) ^ 0xEDB88320UL : (ul >> 1);
      }
      aul[i] = ul;
    }
  }
};
static constexpr CRCTable _crcTable;
ULONG crc_aulCRCTable[256] = {
#define CRC4(i) _crcTable.aul[i], _crcTable.aul[i + 1], _crcTable.aul[i + 2], _crcTable.aul[i + 3]
#define CRC16(i) CRC4(i), CRC4(i + 4), CRC4(i + 8), CRC4(i + 12)
#define CRC64(i) CRC16(i), CRC16(i + 16), CRC16(i + 32), CRC16(i + 48)
  CRC64(0), CRC64(64), CRC64(128), CRC64(192)
#undef CRC64
#undef CRC16
#undef CRC4
};

/////////////////////////////////////////////////////////////////////////////
// Chunk IDs

CChunkID::CChunkID(const char *strID)
{
  memcpy(cid_ID, strID, 4);
  cid_ID[4] = 0;
}

BOOL CChunkID::operator==(const CChunkID &cidOther) const
{
  return memcmp(cid_ID, cidOther.cid_ID, 4) == 0;
}

BOOL CChunkID::operator!=(const CChunkID &cidOther) const
{
  return memcmp(cid_ID, cidOther.cid_ID, 4) != 0;
}

/////////////////////////////////////////////////////////////////////////////
// Stream handling switch

void CTStream::EnableStreamHandling(void)
{
  _bThreadCanHandleStreams = TRUE;
  _plhOpenedStreams = new CListHead;
}

void CTStream::DisableStreamHandling(void)
{
  _bThreadCanHandleStreams = FALSE;
  if (_plhOpenedStreams != NULL) {
    delete _plhOpenedStreams;
  }
  _plhOpenedStreams = NULL;
}

/////////////////////////////////////////////////////////////////////////////
// CTStream

CTStream::CTStream(void)
{
  strm_strName = "";
  strm_iDictMode = 0;
  strm_slDictPos = 0;
  strm_ctDictImported = 0;
  strm_pntDictNames = new CNameTable_CTFileName;
  strm_afnmDictNames.SetAllocationStep(256);
}

CTStream::~CTStream(void)
{
  strm_pntDictNames->Clear();
  strm_afnmDictNames.Clear();
  delete strm_pntDictNames;
  strm_pntDictNames = NULL;
  strm_strName = "";
  if (strm_lnOpened.IsLinked()) {
    strm_lnOpened.Remove();
  }
}

void CTStream::DropDictionary(void)
{
  strm_iDictMode = 0;
  strm_pntDictNames->Clear();
  strm_afnmDictNames.Clear();
  strm_slDictPos = 0;
  strm_ctDictImported = 0;
}

// A caught message stays valid until the next Throw_t of any stream.
static char *_strThrowBuffer = NULL;

void CTStream::Throw_t(const char *strFormat, ...)
{
  const SLONG slSize = 256;
  char strMessage[slSize];
  va_list arg;
  va_start(arg, strFormat);
  vsnprintf(strMessage, slSize, strFormat, arg);
  va_end(arg);

  delete[] _strThrowBuffer;
  _strThrowBuffer = new char[slSize];
  // longer texts are cut at 255 characters
  CTString strFull = CTString(strMessage) + " (" + strm_strName + ")";
  strncpy(_strThrowBuffer, strFull.str_String, slSize - 1);
  _strThrowBuffer[slSize - 1] = 0;
  throw _strThrowBuffer;
}

// A memory stream goes by this until it takes a file's name.
static const char *const _strMemoryStreamName = "dynamic memory stream";

// A reader's message names the file it came from; a stream of memory alone has no name to add.
void CTStream::ThrowNamed_t(const char *strMessage)
{
  if (strm_strName == "" || strm_strName == _strMemoryStreamName) {
    ThrowF_t("%s", strMessage);
  }
  Throw_t("%s", strMessage);
}

// Memory data knows its end from the position, so a byte is there exactly when the
// stream is not at its end.
BOOL CTStream::GetLineByte_t(UBYTE &ub)
{
  if (AtEOF()) {
    return FALSE;
  }
  Read_t(&ub, 1);
  return TRUE;
}

void CTStream::PutLine_t(const char *strBuffer)
{
  Write_t(strBuffer, (SLONG)strlen(strBuffer));
  Write_t("\r\n", 2);
}

void CTStream::PutString_t(const char *strString)
{
  for (const char *pch = strString; *pch != 0; pch++) {
    if (*pch == '\n') {
      Write_t("\r\n", 2);
    } else {
      Write_t(pch, 1);
    }
  }
}

void CTStream::FPrintF_t(const char *strFormat, ...)
{
  const SLONG slSize = 2048;
  char strBuffer[slSize];
  va_list arg;
  va_start(arg, strFormat);
  vsnprintf(strBuffer, slSize, strFormat, arg);
  va_end(arg);
  PutString_t(strBuffer);
}

void CTStream::GetLine_t(char *strBuffer, SLONG slBufferSize, char cDelimiter)
{
  if (AtEOF()) {
    ThrowF_t(TRANS("EOF reached, file %s"), (const char *)strm_strName.str_String);
  }
  SLONG ctStored = 0;
  for (;;) {
    // a full buffer returns unterminated; the rest of the line stays for the next call
    if (ctStored >= slBufferSize) {
      return;
    }
    UBYTE ub;
    if (!GetLineByte_t(ub)) {
      break;
    }
    if (ub == 13) {
      continue;
    }
    if (ub == (UBYTE)cDelimiter) {
      break;
    }
    strBuffer[ctStored++] = (char)ub;
  }
  strBuffer[ctStored] = 0;
}

void CTStream::GetLine_t(CTString &strLine, char cDelimiter)
{
  char strBuffer[1024];
  strBuffer[1023] = 0;
  GetLine_t(strBuffer, 1023, cDelimiter);
  strLine = strBuffer;
}

CChunkID CTStream::GetID_t(void)
{
  CChunkID cid;
  Read_t(cid.cid_ID, 4);
  return cid;
}

CChunkID CTStream::PeekID_t(void)
{
  CChunkID cid = GetID_t();
  Seek_t(-4, SEEKDIR_CURRENT);
  return cid;
}

// The four bytes of an ID read from a file, those that are no printable characters as \xNN.
static CTString ShownID(const CChunkID &cid)
{
  CTString strShown;
  for (INDEX i = 0; i < 4; i++) {
    const UBYTE ub = (UBYTE)cid.cid_ID[i];
    strShown += ub >= 0x20 && ub < 0x7F ? CTString(0, "%c", ub) : CTString(0, "\\x%02X", ub);
  }
  return strShown;
}

void CTStream::ExpectID_t(const CChunkID &cidExpected)
{
  CChunkID cidFound = GetID_t();
  if (cidFound != cidExpected) {
    ThrowF_t(TRANS("Chunk ID validation failed.\nExpected ID \"%s\" but found \"%s\"\n"),
      cidExpected.cid_ID, ShownID(cidFound).str_String);
  }
}

void CTStream::ExpectKeyword_t(const CTString &strKeyword)
{
  const char *strKey = strKeyword.str_String;
  for (const char *pch = strKey; *pch != 0; pch++) {
    // the end of the data is a missing keyword on every stream kind
    UBYTE ub = 0;
    if (!GetLineByte_t(ub) || (char)ub != *pch) {
      ThrowF_t(TRANS("Expected keyword %s not found"), strKey);
    }
  }
}

SLONG CTStream::GetSize_t(void)
{
  SLONG slSize = 0;
  Read_t(&slSize, sizeof(slSize));
  return slSize;
}

// Sizes come from data: one that cannot be there must not size an allocation.
void CTStream::CheckChunkSize_t(SLONG slSize)
{
  if (slSize < 0 || slSize > GetStreamSize() - GetPos_t()) {
    ThrowF_t(TRANS("Invalid chunk size %d"), slSize);
  }
}

void CTStream::ReadRawChunk_t(void *pvBuffer, SLONG slSize)
{
  Read_t(pvBuffer, slSize);
}

void CTStream::ReadChunk_t(void *pvBuffer, SLONG slExpectedSize)
{
  SLONG slSize = GetSize_t();
  if (slSize != slExpectedSize) {
    ThrowF_t(TRANS("Chunk size not equal as expected size"));
  }
  Read_t(pvBuffer, slSize);
}

void CTStream::ReadFullChunk_t(const CChunkID &cidExpected, void *pvBuffer, SLONG slExpectedSize)
{
  ExpectID_t(cidExpected);
  ReadChunk_t(pvBuffer, slExpectedSize);
}

void *CTStream::ReadChunkAlloc_t(SLONG slSize)
{
  if (slSize == 0) {
    slSize = GetSize_t();
  }
  CheckChunkSize_t(slSize);
  void *pvBuffer = AllocMemory(slSize);
  try {
    Read_t(pvBuffer, slSize);
  } catch (char *) {
    FreeMemory(pvBuffer);
    throw;
  }
  return pvBuffer;
}

void CTStream::ReadStream_t(CTStream &strmOther)
{
  (void)strmOther;
}

void CTStream::WriteID_t(const CChunkID &cidSave)
{
  Write_t(cidSave.cid_ID, 4);
}

void CTStream::WriteSize_t(SLONG slSize)
{
  Write_t(&slSize, sizeof(slSize));
}

void CTStream::WriteRawChunk_t(void *pvBuffer, SLONG slSize)
{
  Write_t(pvBuffer, slSize);
}

void CTStream::WriteChunk_t(void *pvBuffer, SLONG slSize)
{
  WriteSize_t(slSize);
  WriteRawChunk_t(pvBuffer, slSize);
}

void CTStream::WriteFullChunk_t(const CChunkID &cidSave, void *pvBuffer, SLONG slSize)
{
  WriteID_t(cidSave);
  WriteChunk_t(pvBuffer, slSize);
}

void CTStream::WriteStream_t(CTStream &strmOther)
{
  (void)strmOther;
}

BOOL CTStream::PointerInStream(void *pPointer)
{
  (void)pPointer;
  return FALSE;
}

ULONG CTStream::GetStreamCRC32_t(void)
{
  SLONG slOldPos = GetPos_t();
  SetPos_t(0);
  SLONG slSize = GetStreamSize();

  ULONG ulCRC = 0xFFFFFFFFUL;
  UBYTE aubBuffer[4096];
  for (SLONG slDone = 0; slDone < slSize;) {
    SLONG slBlock = slSize - slDone < 4096 ? slSize - slDone : 4096;
    Read_t(aubBuffer, slBlock);
    for (SLONG i = 0; i < slBlock; i++) {
      ulCRC = crc_aulCRCTable[(ulCRC ^ aubBuffer[i]) & 0xFF] ^ (ulCRC >> 8);
    }
    slDone += slBlock;
  }
  SetPos_t(slOldPos);
  return ~ulCRC;
}

/////////////////////////////////////////////////////////////////////////////
// CTFileStream

CTFileStream::CTFileStream(void)
{
  fs_pFile = NULL;
  fs_iArchiveHandle = -1;
  fs_slArchivePos = 0;
  fs_pubArchiveData = NULL;
  fs_slArchiveSize = 0;
  fs_bReadOnly = TRUE;
}

CTFileStream::~CTFileStream(void)
{
  if (IsOpen()) {
    // a destructor cannot report; callers that care close first
    try {
      Close();
    } catch (char *) {
    }
  }
}

void CTFileStream::Open_t(const CTFileName &fnFileName, enum CTStream::OpenMode om)
{
  if (!_bThreadCanHandleStreams) {
    ThrowF_t(TRANS("Cannot open file `%s', stream handling is not enabled for this thread"),
      (const char *)fnFileName.str_String);
  }
  // a stream opened again lets its file go first: it would stay open, and the stream would be
  // linked twice among the open streams
  if (IsOpen()) {
    Close();
  }

  CTFileName fnmFullFileName;
  errno = 0;
  INDEX iFile = ExpandFilePath(om == OPENMODE_READ ? EXPAND_READ : EXPAND_WRITE, fnFileName, fnmFullFileName);
  int iError = errno;
  if (om != OPENMODE_READ && om != OPENMODE_READWRITE) {
    FatalError(TRANS("File stream opening requested with unknown open mode: %d\n"), (int)om);
  }

  if (om == OPENMODE_READ) {
    if (iFile == EXPANDED_ARCHIVE || iFile == EXPANDED_MODARCHIVE) {
      // the whole entry is unpacked now, so later reads and seeks are plain memory work
      try {
        fs_iArchiveHandle = UNZIPOpen_t(fnmFullFileName);
        fs_slArchiveSize = UNZIPGetSize(fs_iArchiveHandle);
        fs_pubArchiveData = new UBYTE[fs_slArchiveSize > 0 ? fs_slArchiveSize : 1];
        UNZIPReadBlock_t(fs_iArchiveHandle, fs_pubArchiveData, 0, fs_slArchiveSize);
        fs_slArchivePos = 0;
      } catch (char *) {
        if (fs_iArchiveHandle != -1) {
          UNZIPClose(fs_iArchiveHandle);
          fs_iArchiveHandle = -1;
        }
        delete[] fs_pubArchiveData;
        fs_pubArchiveData = NULL;
        fs_slArchiveSize = 0;
        throw;
      }
    } else if (iFile == EXPANDED_FILE) {
      fs_pFile = fopen(fnmFullFileName.str_String, "rb");
      iError = errno;
    }
    fs_bReadOnly = TRUE;
  } else {
    if (iFile != EXPANDED_NONE) {
      fs_pFile = fopen(fnmFullFileName.str_String, "rb+");
      iError = errno;
    }
    fs_bReadOnly = FALSE;
  }

  if (!IsOpen()) {
    // a directory is not found among the files: the reason is what it is, not that it is missing
    struct stat st;
    if (fnmFullFileName != "" && stat(fnmFullFileName.str_String, &st) == 0 && S_ISDIR(st.st_mode)) {
      iError = EISDIR;
    }
    if (iError == 0) {
      iError = ENOENT;
    }
    // a name refused for its length expands to nothing: show the one the caller gave
    const CTString &strShown = fnmFullFileName == "" ? (const CTString &)fnFileName : fnmFullFileName;
    Throw_t(TRANS("Cannot open file `%s' (%s)"), (const char *)strShown.str_String, strerror(iError));
  }
  strm_strName = fnmFullFileName;
  _plhOpenedStreams->AddTail(strm_lnOpened);
}

void CTFileStream::Create_t(const CTFileName &fnFileName, enum CTStream::CreateMode cm)
{
  (void)cm;
  if (!_bThreadCanHandleStreams) {
    ThrowF_t(TRANS("Cannot create file `%s', stream handling is not enabled for this thread"),
      (const char *)fnFileName.str_String);
  }
  if (IsOpen()) {
    Close();
  }
  CTFileName fnmFullFileName;
  errno = 0;
  INDEX iFile = ExpandFilePath(EXPAND_WRITE, fnFileName, fnmFullFileName);
  int iError = errno;

  // ExpandFilePath has made the directories already; this platform has no separate check
  STUBBED_AT("no separate directory path check here", "Sources/Engine/Base/Stream", 995);

  if (iFile != EXPANDED_NONE) {
    fs_pFile = fopen(fnmFullFileName.str_String, "wb+");
    iError = errno;
  }
  if (fs_pFile == NULL) {
    if (iError == 0) {
      iError = ENOENT;
    }
    const CTString &strShown = fnmFullFileName == "" ? (const CTString &)fnFileName : fnmFullFileName;
    Throw_t(TRANS("Cannot create file `%s' (%s)"), (const char *)strShown.str_String, strerror(iError));
  }
  strm_strName = fnFileName;
  fs_bReadOnly = FALSE;
  _plhOpenedStreams->AddTail(strm_lnOpened);
}

void CTFileStream::Close(void)
{
  if (!IsOpen()) {
    return;
  }
  CTString strName = strm_strName;
  strm_strName = "";
  if (strm_lnOpened.IsLinked()) {
    strm_lnOpened.Remove();
  }
  BOOL bCloseFailed = FALSE;
  int iError = 0;
  if (fs_pFile != NULL) {
    // buffered data reaches the disk only now: a failure here is a lost write
    if (fclose(fs_pFile) != 0) {
      bCloseFailed = !fs_bReadOnly;
      iError = errno;
    }
    fs_pFile = NULL;
  }
  if (fs_iArchiveHandle != -1) {
    UNZIPClose(fs_iArchiveHandle);
    fs_iArchiveHandle = -1;
    delete[] fs_pubArchiveData;
    fs_pubArchiveData = NULL;
    fs_slArchiveSize = 0;
    fs_slArchivePos = 0;
  }
  DropDictionary();
  if (bCloseFailed) {
    ThrowF_t(TRANS("Cannot write to file `%s' (%s)"), (const char *)strName.str_String, strerror(iError));
  }
}

BOOL CTFileStream::IsReadable(void)
{
  return TRUE;
}

BOOL CTFileStream::IsWriteable(void)
{
  return !fs_bReadOnly;
}

BOOL CTFileStream::IsSeekable(void)
{
  return TRUE;
}

void CTFileStream::Read_t(void *pvBuffer, SLONG slSize)
{
  if (fs_iArchiveHandle != -1) {
    // the copy holds exactly the entry: nothing may come from beyond it
    if (slSize < 0 || fs_slArchivePos < 0 || slSize > fs_slArchiveSize - fs_slArchivePos) {
      Throw_t(TRANS("Cannot read %d bytes at position %d of %d"), slSize, fs_slArchivePos, fs_slArchiveSize);
    }
    memcpy(pvBuffer, fs_pubArchiveData + fs_slArchivePos, slSize);
    fs_slArchivePos += slSize;
    return;
  }
  if (fs_pFile == NULL) {
    return;
  }
  // data that ends early is an error, as in memory: a damaged count read from a file must not
  // make its reader go on reading nothing
  const size_t ctRead = slSize > 0 ? fread(pvBuffer, 1, slSize, fs_pFile) : 0;
  if (slSize < 0 || ctRead != (size_t)slSize) {
    Throw_t(TRANS("Cannot read %d bytes at position %d of %d"), slSize, (SLONG)(ftell(fs_pFile) - (long)ctRead),
            GetStreamSize());
  }
}

BOOL CTFileStream::GetLineByte_t(UBYTE &ub)
{
  if (fs_pFile != NULL) {
    return fread(&ub, 1, 1, fs_pFile) == 1;
  }
  return CTStream::GetLineByte_t(ub);
}

void CTFileStream::Write_t(const void *pvBuffer, SLONG slSize)
{
  if (fs_bReadOnly || fs_iArchiveHandle != -1) {
    // thrown like every engine error: a catcher may keep or change the text it receives
    ThrowF_t("Stream is read-only!");
  }
  if (fs_pFile == NULL || slSize <= 0) {
    return;
  }
  if (fwrite(pvBuffer, 1, slSize, fs_pFile) != (size_t)slSize) {
    ThrowF_t(TRANS("Cannot write to file `%s' (%s)"), (const char *)strm_strName.str_String, strerror(errno));
  }
}

void CTFileStream::Seek_t(SLONG slOffset, enum SeekDir sd)
{
  if (fs_iArchiveHandle != -1) {
    switch (sd) {
    case SEEKDIR_BEGIN:   fs_slArchivePos = slOffset; break;
    case SEEKDIR_CURRENT: fs_slArchivePos += slOffset; break;
    case SEEKDIR_END:     fs_slArchivePos = fs_slArchiveSize + slOffset; break;
    }
    return;
  }
  if (fs_pFile != NULL) {
    fseek(fs_pFile, slOffset, (int)sd);
  }
}

void CTFileStream::SetPos_t(SLONG slPosition)
{
  Seek_t(slPosition, SEEKDIR_BEGIN);
}

SLONG CTFileStream::GetPos_t(void)
{
  if (fs_iArchiveHandle != -1) {
    return fs_slArchivePos;
  }
  if (fs_pFile != NULL) {
    return (SLONG)ftell(fs_pFile);
  }
  return 0;
}

SLONG CTFileStream::GetStreamSize(void)
{
  if (fs_iArchiveHandle != -1) {
    return UNZIPGetSize(fs_iArchiveHandle);
  }
  if (fs_pFile == NULL) {
    return 0;
  }
  // a file opened for reading has no pending writes, so its length on disk is its size;
  // asking that way keeps the read buffer
  if (fs_bReadOnly) {
    struct stat st;
    if (fstat(fileno(fs_pFile), &st) == 0) {
      return (SLONG)st.st_size;
    }
  }
  long lOldPos = ftell(fs_pFile);
  fseek(fs_pFile, 0, SEEK_END);
  long lSize = ftell(fs_pFile);
  fseek(fs_pFile, lOldPos, SEEK_SET);
  return (SLONG)lSize;
}

ULONG CTFileStream::GetStreamCRC32_t(void)
{
  if (fs_iArchiveHandle != -1) {
    return UNZIPGetCRC(fs_iArchiveHandle);
  }
  if (fs_pFile != NULL) {
    return CTStream::GetStreamCRC32_t();
  }
  return 0;
}

BOOL CTFileStream::AtEOF(void)
{
  if (fs_iArchiveHandle != -1) {
    return fs_slArchivePos >= fs_slArchiveSize;
  }
  // a disk file ends where its data does, as the other kinds: a reader that asks before it
  // reads never reads past the end, which throws
  if (fs_pFile != NULL) {
    return feof(fs_pFile) != 0 || GetPos_t() >= GetStreamSize();
  }
  return TRUE;
}

BOOL CTFileStream::PointerInStream(void *pPointer)
{
  (void)pPointer;
  return FALSE;
}

/////////////////////////////////////////////////////////////////////////////
// CTMemoryStream

// The mapped length of a buffer of that capacity: a mapping cannot be empty.
static size_t MappedLength(ULONG ulCapacity)
{
  return ulCapacity > 0 ? (size_t)ulCapacity : 1;
}

void CTMemoryStream::Construct(ULONG ulCapacity)
{
  if (!_bThreadCanHandleStreams) {
    FatalError(TRANS("Can create memory stream, stream handling is not enabled for this thread"));
  }
  // positions are INDEXes: no byte beyond their reach is ever taken
  ulCapacity = std::min(ulCapacity, (ULONG)0x7FFFFFFF);
  // The whole capacity at once, and never again: an anonymous mapping is zeros that take memory
  // (and, in a sanitizer's build, shadow) only page by page as they are written, so a stream of
  // a few bytes costs no more than them. Untouched bytes read as zeros.
  void *pvMapped = mmap(NULL, MappedLength(ulCapacity), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pvMapped == MAP_FAILED) {
    FatalError(TRANS("Not enough memory (%d bytes needed)!"), (INDEX)ulCapacity);
  }
  ms_pubBuffer = ms_pubDataEnd = (UBYTE *)pvMapped;
  ms_pubBufferEnd = ms_pubBuffer + ulCapacity;
  ms_ctLocks = 0;
  ms_slPosition = 0;
  ms_bReadable = TRUE;
  ms_bWriteable = TRUE;
  strm_strName = _strMemoryStreamName;
  _plhOpenedStreams->AddTail(strm_lnOpened);
}

CTMemoryStream::CTMemoryStream(void)
{
  Construct(_ulMaxLenghtOfSavingFile);
}

CTMemoryStream::CTMemoryStream(void *pvBuffer, SLONG slSize, CTStream::OpenMode om)
{
  if (slSize < 0) {
    slSize = 0;
  }
  // data larger than the capacity gets a buffer of its own size: never cut, never overrun
  Construct(std::max(_ulMaxLenghtOfSavingFile, (ULONG)slSize));
  if (slSize > 0) {
    memcpy(ms_pubBuffer, pvBuffer, slSize);
  }
  ms_pubDataEnd = ms_pubBuffer + slSize;
  ms_bWriteable = (om != OPENMODE_READ);
}

CTMemoryStream::~CTMemoryStream(void)
{
  munmap(ms_pubBuffer, MappedLength((ULONG)(ms_pubBufferEnd - ms_pubBuffer)));
  ms_pubBuffer = ms_pubBufferEnd = ms_pubDataEnd = NULL;
  if (strm_lnOpened.IsLinked()) {
    strm_lnOpened.Remove();
  }
}

void CTMemoryStream::LockBuffer(void **ppvBuffer, SLONG *pslSize)
{
  ms_ctLocks++;
  *ppvBuffer = ms_pubBuffer;
  *pslSize = GetSize_t();
}

void CTMemoryStream::UnlockBuffer(void)
{
  ms_ctLocks--;
}

BOOL CTMemoryStream::IsReadable(void)
{
  return ms_bReadable && ms_ctLocks == 0;
}

BOOL CTMemoryStream::IsWriteable(void)
{
  return ms_bWriteable && ms_ctLocks == 0;
}

BOOL CTMemoryStream::IsSeekable(void)
{
  return TRUE;
}

void CTMemoryStream::Read_t(void *pvBuffer, SLONG slSize)
{
  SLONG slDataSize = (SLONG)(ms_pubDataEnd - ms_pubBuffer);
  if (slSize < 0 || ms_slPosition < 0 || slSize > slDataSize - ms_slPosition) {
    Throw_t(TRANS("Cannot read %d bytes at position %d of %d"), slSize, ms_slPosition, slDataSize);
  }
  // an empty read or write may name no buffer at all (an empty picture's pixels)
  if (slSize > 0) {
    memcpy(pvBuffer, ms_pubBuffer + ms_slPosition, slSize);
  }
  ms_slPosition += slSize;
}

void CTMemoryStream::Write_t(const void *pvBuffer, SLONG slSize)
{
  const SLONG slCapacity = (SLONG)(ms_pubBufferEnd - ms_pubBuffer);
  if (slSize < 0 || ms_slPosition < 0 || slSize > slCapacity - ms_slPosition) {
    Throw_t(TRANS("Cannot write %d bytes at position %d of %d"), slSize, ms_slPosition, slCapacity);
  }
  if (slSize > 0) {
    memcpy(ms_pubBuffer + ms_slPosition, pvBuffer, slSize);
  }
  ms_slPosition += slSize;
  if (ms_pubBuffer + ms_slPosition > ms_pubDataEnd) {
    ms_pubDataEnd = ms_pubBuffer + ms_slPosition;
  }
}

void CTMemoryStream::Seek_t(SLONG slOffset, enum SeekDir sd)
{
  switch (sd) {
  case SEEKDIR_BEGIN:   ms_slPosition = slOffset; break;
  case SEEKDIR_CURRENT: ms_slPosition += slOffset; break;
  case SEEKDIR_END:     ms_slPosition = GetStreamSize() + slOffset; break;
  }
}

void CTMemoryStream::SetPos_t(SLONG slPosition)
{
  ms_slPosition = slPosition;
}

SLONG CTMemoryStream::GetPos_t(void)
{
  return ms_slPosition;
}

SLONG CTMemoryStream::GetSize_t(void)
{
  return GetStreamSize();
}

SLONG CTMemoryStream::GetStreamSize(void)
{
  return (SLONG)(ms_pubDataEnd - ms_pubBuffer);
}

ULONG CTMemoryStream::GetStreamCRC32_t(void)
{
  return CTStream::GetStreamCRC32_t();
}

BOOL CTMemoryStream::AtEOF(void)
{
  return ms_slPosition >= GetStreamSize();
}

BOOL CTMemoryStream::PointerInStream(void *pPointer)
{
  return (UBYTE *)pPointer >= ms_pubBuffer && (UBYTE *)pPointer < ms_pubBufferEnd;
}

// The size of the file as the disk has it, also beyond what an SLONG holds.
static SQUAD WholeFileSize(CTFileStream &strmFile)
{
  struct stat st;
  if (strmFile.fs_pFile != NULL && fstat(fileno(strmFile.fs_pFile), &st) == 0) {
    return (SQUAD)st.st_size;
  }
  return strmFile.GetStreamSize();
}

void STREAM_CheckFileSize_t(CTFileStream &strmFile, SLONG slMaxSize)
{
  const SQUAD sqSize = WholeFileSize(strmFile);
  if (sqSize > slMaxSize) {
    strmFile.Throw_t(TRANS("File too large: %lld bytes, at most %d"), (long long)sqSize, slMaxSize);
  }
}

void STREAM_ReadWholeFile_t(CTFileStream &strmFile, CTMemoryStream &strmMemory, SLONG slMaxSize)
{
  // refused before a byte is read: a file grown huge must not take its size in memory first
  const SLONG slRoom = (SLONG)(strmMemory.ms_pubBufferEnd - strmMemory.ms_pubBuffer) - strmMemory.GetPos_t();
  STREAM_CheckFileSize_t(strmFile, std::min(slMaxSize, std::max(slRoom, (SLONG)0)));
  const SLONG slPos = strmFile.GetPos_t();
  const SLONG slSize = strmFile.GetStreamSize();
  UBYTE *pubData = (UBYTE *)AllocMemory(slSize > 0 ? slSize : 1);
  try {
    strmFile.SetPos_t(0);
    strmFile.Read_t(pubData, slSize);
    strmFile.SetPos_t(slPos);
    strmMemory.Write_t(pubData, slSize);
  } catch (char *) {
    FreeMemory(pubData);
    throw;
  }
  FreeMemory(pubData);
  strmMemory.SetPos_t(slPos);
  strmMemory.strm_strName = strmFile.strm_strName;
}
