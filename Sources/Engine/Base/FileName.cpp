/*
 * Converts file names between backslash and platform separators, takes them apart, and reads them
 * from text streams. Both conversions go through ReplaceInto, which works on a fixed buffer and
 * reports a result that is too long as empty text; the variants ending in _t turn that into an
 * exception. The methods that split a name search for the platform separator, so a backslash
 * literal has to be converted before they are used.
 */
#include <Engine/Base/FileName.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileSystem.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <cstring>

CTFileName::CTFileName(void) : CTString(), fnm_pserPreloaded(NULL)
{
}

// Only the pointer is copied, so both names refer to the same preloaded resource; the destructor
// does not release it.
CTFileName::CTFileName(const CTFileName &fnmOther) : CTString(fnmOther), fnm_pserPreloaded(fnmOther.fnm_pserPreloaded)
{
}

CTFileName::CTFileName(const CTString &strOther) : CTString(strOther), fnm_pserPreloaded(NULL)
{
}

CTFileName::~CTFileName(void)
{
}

CTFileName &CTFileName::operator=(const CTFileName &fnmOther)
{
  CTString::operator=(fnmOther);
  fnm_pserPreloaded = fnmOther.fnm_pserPreloaded;
  return *this;
}

// The preloaded resource went with the old text, so new text drops it.
CTFileName &CTFileName::operator=(const CTString &strOther)
{
  CTString::operator=(strOther);
  fnm_pserPreloaded = NULL;
  return *this;
}

// Literals are written with backslashes and must pass through convertFromWin32 first;
// taking a raw text here would let such a literal in unconverted.
CTFileName &CTFileName::operator=(const char *strText)
{
  (void)strText;
  return *this;
}

// Replaces every occurrence of strFrom by strTo into a buffer of FILENAME_BUFFER_SIZE.
// A result that does not fit is refused as a whole (empty text), never cut.
static const char *ReplaceInto(char *strBuffer, const char *strText, const char *strFrom, const char *strTo)
{
  strBuffer[0] = 0;
  if (strText == NULL) {
    return strBuffer;
  }
  size_t ctFrom = strlen(strFrom);
  size_t ctTo = strlen(strTo);
  size_t iOut = 0;
  for (const char *pch = strText; *pch != 0;) {
    const char *strPiece = pch;
    size_t ctPiece = 1;
    // An empty strFrom would match everywhere without moving pch forward, hence the length test.
    if (ctFrom > 0 && strncmp(pch, strFrom, ctFrom) == 0) {
      strPiece = strTo;
      ctPiece = ctTo;
      pch += ctFrom;
    } else {
      pch++;
    }
    // One byte is kept for the terminator, so at most 1023 characters fit: at iOut 1022 one more
    // is accepted, at 1023 it is refused.
    if (iOut + ctPiece > FILENAME_BUFFER_SIZE - 1) {
      strBuffer[0] = 0;
      return strBuffer;
    }
    memcpy(strBuffer + iOut, strPiece, ctPiece);
    iOut += ctPiece;
  }
  strBuffer[iOut] = 0;
  return strBuffer;
}

// The result lies in a static buffer that the next call overwrites, so callers copy it into a
// CTString before converting again. convertToWin32 has a buffer of its own.
const char *CTFileName::convertFromWin32(const char *strText)
{
  static char strBuffer[FILENAME_BUFFER_SIZE];
  static const char *strSeparator = NULL;
  if (strSeparator == NULL) {
    strSeparator = CFileSystem::GetDirSeparator();
  }
  return ReplaceInto(strBuffer, strText, "\\", strSeparator);
}

const char *CTFileName::convertToWin32(const char *strText)
{
  static char strBuffer[FILENAME_BUFFER_SIZE];
  static const char *strSeparator = NULL;
  if (strSeparator == NULL) {
    strSeparator = CFileSystem::GetDirSeparator();
  }
  return ReplaceInto(strBuffer, strText, strSeparator, "\\");
}

// A name longer than the conversion buffers converts to "": it is refused, never taken as the
// empty name (which names the installation itself).
static CTString ConvertedName_t(const char *(*pConvert)(const char *), const char *strName)
{
  const char *strConverted = pConvert(strName);
  // Empty output from non-empty input is how ReplaceInto signals overflow. NULL and "" also
  // convert to empty text, but they are no error and pass through.
  if (strConverted[0] == 0 && strName != NULL && strName[0] != 0) {
    ThrowF_t(TRANS("File name too long (%d characters): %.64s..."), (int)strlen(strName), strName);
  }
  return CTString(strConverted);
}

CTString CTFileName::convertFromWin32_t(const char *strText)
{
  return ConvertedName_t(convertFromWin32, strText);
}

CTString CTFileName::convertToWin32_t(const char *strText)
{
  return ConvertedName_t(convertToWin32, strText);
}

CTString CTFileName::Win32FmtString(void) const
{
  return CTString(convertToWin32(str_String));
}

// Position just after the last separator, 0 when there is none.
static size_t AfterLastSeparator(const char *strName)
{
  const char *strSeparator = CFileSystem::GetDirSeparator();
  size_t ctSeparator = strlen(strSeparator);
  size_t iAfter = 0;
  // Each search resumes behind the previous hit, so the last hit wins: "a/b/c" has separators at 1
  // and 3 and gives 4.
  for (const char *pch = strstr(strName, strSeparator); pch != NULL; pch = strstr(pch + ctSeparator, strSeparator)) {
    iAfter = (pch - strName) + ctSeparator;
  }
  return iAfter;
}

// Splitting just after the separator keeps it in the result: "a/b/c.tex" gives "a/b/", and a name
// without a separator gives the empty name.
CTFileName CTFileName::FileDir(void) const
{
  size_t iAfter = AfterLastSeparator(str_String);
  CTString strLeft, strRight;
  Split((INDEX)iAfter, strLeft, strRight);
  return CTFileName(strLeft);
}

CTFileName CTFileName::FileName(void) const
{
  size_t iAfter = AfterLastSeparator(str_String);
  CTString strName(str_String + iAfter);
  // The directory is already cut off, so a dot in it does not count, and only the last extension
  // goes: "v1.2/c.d.tex" gives "c.d".
  const char *pchDot = strrchr(strName.str_String, '.');
  if (pchDot != NULL) {
    CTString strLeft, strRight;
    strName.Split((INDEX)(pchDot - strName.str_String), strLeft, strRight);
    strName = strLeft;
  }
  return CTFileName(CTString(convertFromWin32(strName.str_String)));
}

CTFileName CTFileName::FileExt(void) const
{
  const char *pchDot = strrchr(str_String, '.');
  if (pchDot == NULL) {
    return CTFileName();
  }
  return CTFileName(CTString(pchDot));
}

// Rebuilding the name from its two parts, instead of cutting at the last dot, leaves dots in
// directories alone: "v1.2/readme" stays as it is.
CTFileName CTFileName::NoExt(void) const
{
  return CTFileName(CTString(convertFromWin32((FileDir() + FileName()).str_String)));
}

void CTFileName::RemoveApplicationPath_t(void)
{
  // The work is done on a copy, so the name is unchanged when the error below is thrown.
  CTString strRest = *this;
  BOOL bInside = strRest.RemovePrefix(_fnmApplicationPath);
  if (_fnmMod != "") {
    strRest.RemovePrefix(_fnmApplicationPath + _fnmMod);
  }
  if (!bInside) {
    ThrowF_t(TRANS("File '%s' has got wrong path!\nAll files must reside in directory '%s'."),
      (const char *)str_String, (const char *)_fnmApplicationPath.str_String);
  }
  // Calling the base class operator replaces only the text; the operator of CTFileName would also
  // clear fnm_pserPreloaded.
  CTString::operator=(strRest);
}

// The keyword and "TFNM " must come in this order, and the rest of the line is the path. It is
// converted to platform separators, and the assignment drops any preloaded resource.
void CTFileName::ReadFromText_t(CTStream &strm, const CTString &strKeyword)
{
  strm.ExpectKeyword_t(strKeyword);
  strm.ExpectKeyword_t(CTString("TFNM "));
  char strLine[1024];
  // The last byte lies beyond the 1023 given to GetLine_t, so the text ends there even if the line
  // fills the rest.
  strLine[1023] = 0;
  strm.GetLine_t(strLine, 1023, '\n');
  *this = CTString(convertFromWin32(strLine));
}
