// The stream and file operations of CTString.

#include <Engine/Base/CTString.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/FileReplacement.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>

#include <cstdio>
#include <cstring>

CTStream &operator<<(CTStream &strmStream, const CTString &str)
{
  // The length counts bytes up to the terminator, so an empty string goes out as the bare length
  // 0.
  INDEX ctLength = (INDEX)strlen(str.str_String);
  strmStream << ctLength;
  if (ctLength > 0) {
    strmStream.Write_t(str.str_String, ctLength);
  }
  return strmStream;
}

CTStream &operator>>(CTStream &strmStream, CTString &str)
{
  INDEX ctLength = 0;
  strmStream >> ctLength;
  // the length comes from data: one that the stream cannot hold must not size an allocation
  if (ctLength < 0 || ctLength > strmStream.GetStreamSize() - strmStream.GetPos_t()) {
    strmStream.ThrowNamed_t(CTString(0, TRANS("Invalid string length %d"), ctLength).str_String);
  }
  char *strBuffer = (char *)AllocMemory(ctLength + 1);
  try {
    if (ctLength > 0) {
      strmStream.Read_t(strBuffer, ctLength);
    }
  } catch (char *) {
    // str is assigned only after a full read, so a failed one leaves its old text; the rethrow
    // skips the release below, hence the one here.
    FreeMemory(strBuffer);
    throw;
  }
  strBuffer[ctLength] = 0;
  // The copy stops at the first zero byte, so data with a zero inside gives a shorter string
  // although the stream has moved on by the whole length.
  str = strBuffer;
  FreeMemory(strBuffer);
  return strmStream;
}

void CTString::ReadFromText_t(CTStream &strmStream, const CTString &strKeyword)
{
  strmStream.ExpectKeyword_t(strKeyword);
  char strLine[1024];
  // This byte lies outside the 1023 handed to GetLine_t, so the text is terminated even if a line
  // fills them all.
  strLine[1023] = 0;
  strmStream.GetLine_t(strLine, 1023, '\n');
  *this = strLine;
}

// Everything from the position to the end; bDropCR drops the carriage returns. A file the
// buffer cannot hold is refused before it sizes the buffer: past 2 GiB its size as an SLONG
// is negative or wrapped round.
static void ReadRest_t(CTStream &strm, CTString &str, BOOL bDropCR)
{
  CTFileStream *pstrmFile = dynamic_cast<CTFileStream *>(&strm);
  if (pstrmFile != NULL) {
    // The limit is one below the largest 32-bit signed value, which leaves room for the terminator
    // in slSize + 1.
    STREAM_CheckFileSize_t(*pstrmFile, 0x7FFFFFFE);
  }
  SLONG slSize = strm.GetStreamSize() - strm.GetPos_t();
  char *strBuffer = (char *)AllocMemory(slSize + 1);
  try {
    if (slSize > 0) {
      strm.Read_t(strBuffer, slSize);
    }
  } catch (char *) {
    FreeMemory(strBuffer);
    throw;
  }
  strBuffer[slSize] = 0;
  if (bDropCR) {
    // a zero byte ends the text as the string sees it
    char *pchOut = strBuffer;
    // pchOut never gets ahead of pchIn, so the text can be compacted in its own buffer: "a\r\nb"
    // becomes "a\nb", and a CR without LF is dropped too.
    for (const char *pchIn = strBuffer; *pchIn != 0; pchIn++) {
      if (*pchIn != '\r') {
        *pchOut++ = *pchIn;
      }
    }
    *pchOut = 0;
  }
  str = strBuffer;
  FreeMemory(strBuffer);
}

void CTString::ReadUntilEOF_t(CTStream &strmStream)
{
  ReadRest_t(strmStream, *this, TRUE);
}

void CTString::Load_t(const CTFileName &fnmFile)
{
  CTFileStream strmFile;
  strmFile.Open_t(fnmFile);
  // The string is replaced only at the end of ReadRest_t, so a throw from opening or reading
  // leaves the old text.
  ReadRest_t(strmFile, *this, TRUE);
}

void CTString::LoadKeepCRLF_t(const CTFileName &fnmFile)
{
  CTFileStream strmFile;
  strmFile.Open_t(fnmFile);
  ReadRest_t(strmFile, *this, FALSE);
}

void CTString::Save_t(const CTFileName &fnmFile)
{
  CTFileReplacement strmFile;
  strmFile.CreateTemp_t(fnmFile);
  strmFile.PutString_t(str_String);
  // Commit_t has to come last: a throw while writing skips it.
  strmFile.Commit_t();
}

void CTString::SaveKeepCRLF_t(const CTFileName &fnmFile)
{
  CTFileReplacement strmFile;
  strmFile.CreateTemp_t(fnmFile);
  INDEX ctLength = (INDEX)strlen(str_String);
  if (ctLength > 0) {
    strmFile.Write_t(str_String, ctLength);
  }
  strmFile.Commit_t();
}

void CTString::LoadVar(const CTFileName &fnmFile)
{
  try {
    CTString strTmp;
    strTmp.Load_t(fnmFile);
    *this = strTmp;
  } catch (char *strError) {
    CPrintF(TRANS("Cannot load variable from '%s':\n%s\n"), (const char *)fnmFile.str_String, strError);
  }
}

void CTString::SaveVar(const CTFileName &fnmFile)
{
  try {
    Save_t(fnmFile);
  } catch (char *strError) {
    CPrintF(TRANS("Cannot save variable to '%s':\n%s\n"), (const char *)fnmFile.str_String, strError);
  }
}

void LoadStringVar(const CTFileName &fnmVar, CTString &strVar)
{
  strVar.LoadVar(fnmVar);
}

void SaveStringVar(const CTFileName &fnmVar, CTString &strVar)
{
  strVar.SaveVar(fnmVar);
}

void LoadIntVar(const CTFileName &fnmVar, INDEX &iVar)
{
  CTString strVar;
  strVar.LoadVar(fnmVar);
  // A failed load leaves strVar empty, just as an empty file does; iVar then keeps its value.
  if (strVar == "") {
    return;
  }
  INDEX iValue;
  // HasPrefix ignores case, so "0X1F" comes here too; the two prefix characters are skipped and
  // "1F" scans as 31. Text that does not scan leaves iVar alone.
  if (strVar.HasPrefix("0x")) {
    CTString strHex(strVar.str_String + 2);
    if (strHex.ScanF("%x", &iValue) == 1) {
      iVar = iValue;
    }
  } else {
    if (strVar.ScanF("%d", &iValue) == 1) {
      iVar = iValue;
    }
  }
}

void SaveIntVar(const CTFileName &fnmVar, INDEX &iVar)
{
  CTString strVar;
  // The value is written in decimal whatever form it was loaded from: a file with 0x1F is saved
  // back as 31.
  strVar.PrintF("%d", iVar);
  strVar.SaveVar(fnmVar);
}
