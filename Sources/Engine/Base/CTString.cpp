#include <Engine/Base/CTString.h>
#include <Engine/Base/Memory.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

// A text that is appended to or cut keeps a block exactly its length + 1.
static void SetLength(char *&str, INDEX ctNewLength, INDEX ctOldLength)
{
  if (ctNewLength > ctOldLength) {
    GrowMemory((void **)&str, ctNewLength + 1);
  } else {
    ShrinkMemory((void **)&str, ctNewLength + 1);
  }
}

CTString::CTString(void)
{
  str_String = StringDuplicate("");
}

CTString::CTString(const char *strCharString)
{
  str_String = StringDuplicate(strCharString);
}

CTString::CTString(const CTString &strOriginal)
{
  str_String = StringDuplicate(strOriginal.str_String);
}

CTString::CTString(INDEX iDummy, const char *strFormat, ...)
{
  (void)iDummy;
  str_String = StringDuplicate("");
  va_list arg;
  va_start(arg, strFormat);
  VPrintF(strFormat, arg);
  va_end(arg);
}

CTString::~CTString(void)
{
  FreeMemory(str_String);
}

CTString &CTString::operator=(const char *strCharString)
{
  // the source may point into our own text, so it is copied before the old block goes
  char *strNew = StringDuplicate(strCharString);
  FreeMemory(str_String);
  str_String = strNew;
  return *this;
}

CTString &CTString::operator=(const CTString &strOther)
{
  return *this = strOther.str_String;
}

BOOL operator==(const CTString &str1, const CTString &str2)
{
  return strcasecmp(str1.str_String, str2.str_String) == 0;
}

BOOL operator==(const CTString &str1, const char *strc2)
{
  return strcasecmp(str1.str_String, strc2) == 0;
}

BOOL operator==(const char *strc1, const CTString &str2)
{
  return strcasecmp(strc1, str2.str_String) == 0;
}

BOOL operator!=(const CTString &str1, const CTString &str2) { return !(str1 == str2); }
BOOL operator!=(const CTString &str1, const char *strc2) { return !(str1 == strc2); }
BOOL operator!=(const char *strc1, const CTString &str2) { return !(strc1 == str2); }

CTString operator+(const CTString &str1, const CTString &str2)
{
  CTString strResult(str1);
  strResult += str2;
  return strResult;
}

CTString operator+(const char *strc1, const CTString &str2)
{
  CTString strResult(strc1);
  strResult += str2;
  return strResult;
}

CTString &CTString::operator+=(const CTString &strSecond)
{
  INDEX ctFirst = (INDEX)strlen(str_String);
  INDEX ctSecond = (INDEX)strlen(strSecond.str_String);
  GrowMemory((void **)&str_String, ctFirst + ctSecond + 1);
  // read after growing: in "s += s" the second text is this block, wherever it now lies
  memcpy(str_String + ctFirst, strSecond.str_String, ctSecond);
  str_String[ctFirst + ctSecond] = 0;
  return *this;
}

BOOL CTString::HasPrefix(const CTString &strPrefix) const
{
  size_t ctPrefix = strlen(strPrefix.str_String);
  return strncasecmp(str_String, strPrefix.str_String, ctPrefix) == 0;
}

BOOL CTString::RemovePrefix(const CTString &strPrefix)
{
  if (!HasPrefix(strPrefix)) {
    return FALSE;
  }
  TrimLeft((INDEX)strlen(str_String) - (INDEX)strlen(strPrefix.str_String));
  return TRUE;
}

INDEX CTString::FindSubstr(const CTString &strSub) const
{
  const char *pchFound = strstr(str_String, strSub.str_String);
  return pchFound == NULL ? -1 : (INDEX)(pchFound - str_String);
}

BOOL CTString::ReplaceSubstr(const CTString &strSub, const CTString &strNewSub)
{
  INDEX iPos = FindSubstr(strSub);
  if (iPos < 0) {
    return FALSE;
  }
  CTString strLeft, strRight;
  Split(iPos, strLeft, strRight);
  strRight.TrimLeft((INDEX)strlen(strRight.str_String) - (INDEX)strlen(strSub.str_String));
  *this = strLeft + strNewSub + strRight;
  return TRUE;
}

void CTString::Split(INDEX iPos, CTString &strLeft, CTString &strRight) const
{
  INDEX ctLength = (INDEX)strlen(str_String);
  if (iPos < 0) {
    iPos = 0;
  } else if (iPos > ctLength) {
    iPos = ctLength;
  }
  // built apart first: either output may be this string itself
  CTString strNewRight(str_String + iPos);
  CTString strNewLeft(*this);
  strNewLeft.TrimRight(iPos);
  strLeft = strNewLeft;
  strRight = strNewRight;
}

INDEX CTString::TrimLeft(INDEX ctCharacters)
{
  if (ctCharacters < 0) {
    ctCharacters = 0;
  }
  INDEX ctLength = (INDEX)strlen(str_String);
  if (ctLength <= ctCharacters) {
    return 0;
  }
  INDEX ctRemoved = ctLength - ctCharacters;
  memmove(str_String, str_String + ctRemoved, ctCharacters + 1);
  SetLength(str_String, ctCharacters, ctLength);
  return ctRemoved;
}

INDEX CTString::TrimRight(INDEX ctCharacters)
{
  if (ctCharacters < 0) {
    ctCharacters = 0;
  }
  INDEX ctLength = (INDEX)strlen(str_String);
  if (ctLength <= ctCharacters) {
    return 0;
  }
  str_String[ctCharacters] = 0;
  SetLength(str_String, ctCharacters, ctLength);
  return ctLength - ctCharacters;
}

INDEX CTString::TrimSpacesLeft(void)
{
  INDEX ctLength = (INDEX)strlen(str_String);
  INDEX ctSpaces = 0;
  while (ctSpaces < ctLength && IsSpace(str_String[ctSpaces])) {
    ctSpaces++;
  }
  return TrimLeft(ctLength - ctSpaces);
}

INDEX CTString::TrimSpacesRight(void)
{
  INDEX ctLength = (INDEX)strlen(str_String);
  INDEX ctKept = ctLength;
  while (ctKept > 0 && IsSpace(str_String[ctKept - 1])) {
    ctKept--;
  }
  return TrimRight(ctKept);
}

void CTString::OnlyFirstLine(void)
{
  char *pchLineFeed = strchr(str_String, '\n');
  if (pchLineFeed != NULL) {
    TrimRight((INDEX)(pchLineFeed - str_String));
  }
}

void CTString::InsertChar(INDEX iPos, char cChr)
{
  INDEX ctLength = (INDEX)strlen(str_String);
  if (iPos < 0) {
    iPos = 0;
  } else if (iPos > ctLength) {
    iPos = ctLength;
  }
  GrowMemory((void **)&str_String, ctLength + 2);
  memmove(str_String + iPos + 1, str_String + iPos, ctLength - iPos + 1);
  str_String[iPos] = cChr;
}

void CTString::DeleteChar(INDEX iPos)
{
  INDEX ctLength = (INDEX)strlen(str_String);
  if (ctLength == 0) {
    return;
  }
  if (iPos < 0) {
    iPos = 0;
  } else if (iPos >= ctLength) {
    iPos = ctLength - 1;
  }
  memmove(str_String + iPos, str_String + iPos + 1, ctLength - iPos);
  ShrinkMemory((void **)&str_String, ctLength);
}

// Caret codes that the text drawing understands, and how many characters follow each.
static BOOL IsTwoCharCode(char c)
{
  return c != 0 && strchr("ABCFIbior", c) != NULL;
}

static INDEX CodeArgumentCount(char c)
{
  switch (c) {
  case 'a': return 2;  // alpha
  case 'c': return 6;  // colour
  case 'f': return 1;  // blink speed
  default:  return -1;
  }
}

// Drops the code that starts at pch (a caret) and returns where scanning continues, or NULL when
// the caret starts no code.
static const char *SkipCode(const char *pch)
{
  char cCode = pch[1];
  if (IsTwoCharCode(cCode)) {
    return pch + 2;
  }
  INDEX ctArgs = CodeArgumentCount(cCode);
  if (ctArgs < 0) {
    return NULL;
  }
  pch += 2;
  while (ctArgs > 0 && *pch != 0) {
    pch++;
    ctArgs--;
  }
  return pch;
}

CTString CTString::Undecorated(void) const
{
  CTString strResult(*this);
  char *pchDst = strResult.str_String;
  const char *pchSrc = str_String;
  while (*pchSrc != 0) {
    if (*pchSrc != '^') {
      *pchDst++ = *pchSrc++;
    } else if (pchSrc[1] == '^') {
      *pchDst++ = '^';
      pchSrc += 2;
    } else {
      const char *pchAfter = SkipCode(pchSrc);
      if (pchAfter != NULL) {
        pchSrc = pchAfter;
      } else {
        *pchDst++ = *pchSrc++;
      }
    }
  }
  *pchDst = 0;
  INDEX ctLength = (INDEX)(pchDst - strResult.str_String);
  ShrinkMemory((void **)&strResult.str_String, ctLength + 1);
  return strResult;
}

INDEX CTString::LengthNaked(void) const
{
  return (INDEX)strlen(Undecorated().str_String);
}

ULONG CTString::GetHash(void) const
{
  ULONG ulKey = 0;
  for (const char *pch = str_String; *pch != 0; pch++) {
    char c = *pch;
    if (c >= 'a' && c <= 'z') {
      c = (char)(c - 'a' + 'A');
    }
    ulKey = (ulKey << 4) | (ulKey >> 28);
    ulKey += (ULONG)(SLONG)(SBYTE)c;
  }
  return ulKey;
}

void CTString::Throw_t(void)
{
  throw (char *)str_String;
}

// One buffer for all formatting, kept for the life of the process; while a text does not fit,
// the buffer grows by 256 bytes and the text is formatted again.
static char *_pchFormatBuffer = NULL;
static INDEX _ctFormatBufferSize = 0;

INDEX CTString::VPrintF(const char *strFormat, va_list arg)
{
  if (_pchFormatBuffer == NULL) {
    _ctFormatBufferSize = 5120;
    _pchFormatBuffer = (char *)AllocMemory(_ctFormatBufferSize);
  }
  INDEX iLen;
  for (;;) {
    va_list argCopy;
    va_copy(argCopy, arg);
    iLen = vsnprintf(_pchFormatBuffer, _ctFormatBufferSize, strFormat, argCopy);
    va_end(argCopy);
    if (iLen < 0) {
      // a formatter error does not go away with a bigger buffer
      *this = "";
      return -1;
    }
    if (iLen < _ctFormatBufferSize) {
      break;
    }
    _ctFormatBufferSize += 256;
    GrowMemory((void **)&_pchFormatBuffer, _ctFormatBufferSize);
  }
  *this = _pchFormatBuffer;
  return iLen;
}

INDEX CTString::PrintF(const char *strFormat, ...)
{
  va_list arg;
  va_start(arg, strFormat);
  INDEX iLen = VPrintF(strFormat, arg);
  va_end(arg);
  return iLen;
}

INDEX CTString::ScanF(const char *strFormat, ...)
{
  va_list arg;
  va_start(arg, strFormat);
  INDEX ctFields = vsscanf(str_String, strFormat, arg);
  va_end(arg);
  return ctFields;
}

static char LowerCase(char c)
{
  return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

// A pass count below 0 is no cap: the retries are bounded by the text's length times the
// pattern's, so the match always ends.
static BOOL MatchWithin(const char *strText, const char *strPattern, INDEX ctMaxPasses)
{
  const char *pchText = strText;
  const char *pchPattern = strPattern;
  BOOL bStarSeen = FALSE;
  const char *pchAfterStars = NULL;  // pattern position after the last run of stars
  const char *pchStarText = NULL;    // text position where that run began to match

  for (INDEX iPass = 0; ctMaxPasses < 0 || iPass < ctMaxPasses; iPass++) {
    if (*pchPattern == '*') {
      while (*pchPattern == '*') {
        pchPattern++;
      }
      bStarSeen = TRUE;
      pchAfterStars = pchPattern;
      pchStarText = pchText;
    }

    if (*pchPattern == 0) {
      if (*pchText == 0) {
        return TRUE;
      }
      // a pattern ending in a star and question marks matches any remaining tail
      const char *pchBack = pchPattern - 1;
      while (pchBack > strPattern && *pchBack == '?') {
        pchBack--;
      }
      if (pchBack > strPattern && *pchBack == '*' && pchBack[-1] != '\\') {
        return TRUE;
      }
      if (!bStarSeen) {
        return FALSE;
      }
      pchPattern = pchAfterStars;
    } else if (*pchText == 0) {
      return FALSE;
    }

    char cPattern = *pchPattern;
    INDEX ctPatternStep = 1;
    BOOL bEscaped = FALSE;
    if (cPattern == '\\' && (pchPattern[1] == '*' || pchPattern[1] == '?')) {
      cPattern = pchPattern[1];
      ctPatternStep = 2;
      bEscaped = TRUE;
    }

    if (LowerCase(cPattern) == LowerCase(*pchText)) {
      pchPattern += ctPatternStep;
      pchText++;
    } else if (cPattern == '\\' && !bEscaped) {
      pchPattern++;
      pchText++;
    } else if (*pchText == '/' && cPattern != 0) {
      pchPattern += ctPatternStep;
      pchText++;
    } else if (cPattern == '?' && !bEscaped) {
      pchPattern++;
      pchText++;
    } else if (!bStarSeen) {
      return FALSE;
    } else {
      pchStarText++;
      pchText = pchStarText;
      pchPattern = pchAfterStars;
    }
  }
  return FALSE;
}

BOOL CTString::Matches(const char *strPattern) const
{
  // a cap on passes bounds the retries of long texts against star patterns
  return MatchWithin(str_String, strPattern, 200);
}

BOOL CTString::Matches(const CTString &strOther) const
{
  return Matches(strOther.str_String);
}

BOOL CTString::MatchesUnbounded(const char *strPattern) const
{
  return MatchWithin(str_String, strPattern, -1);
}

BOOL IsSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

CTString RemoveSpecialCodes(const CTString &str)
{
  CTString strResult(str);
  char *pchDst = strResult.str_String;
  const char *pchSrc = str.str_String;
  while (*pchSrc != 0) {
    if (*pchSrc != '^') {
      *pchDst++ = *pchSrc++;
      continue;
    }
    // unlike Undecorated, a caret that starts no code is dropped alone, "^^" included
    const char *pchAfter = SkipCode(pchSrc);
    pchSrc = pchAfter != NULL ? pchAfter : pchSrc + 1;
  }
  *pchDst = 0;
  INDEX ctLength = (INDEX)(pchDst - strResult.str_String);
  ShrinkMemory((void **)&strResult.str_String, ctLength + 1);
  return strResult;
}

// The length of the well-formed UTF-8 character at pub (2 to 4 bytes), or 0 when the bytes there
// are none: a stray continuation byte, a sequence cut short, an overlong form, a surrogate, a
// code point past U+10FFFF, or a control character of U+0080 to U+009F.
static INDEX Utf8CharacterLength(const UBYTE *pub)
{
  INDEX ct;
  ULONG ulCode;
  if (pub[0] >= 0xC2 && pub[0] <= 0xDF) {
    ct = 2;
    ulCode = pub[0] & 0x1F;
  } else if (pub[0] >= 0xE0 && pub[0] <= 0xEF) {
    ct = 3;
    ulCode = pub[0] & 0x0F;
  } else if (pub[0] >= 0xF0 && pub[0] <= 0xF4) {
    ct = 4;
    ulCode = pub[0] & 0x07;
  } else {
    return 0;
  }
  // the string's terminator is no continuation byte, so nothing is read past it
  for (INDEX i = 1; i < ct; i++) {
    if ((pub[i] & 0xC0) != 0x80) {
      return 0;
    }
    ulCode = (ulCode << 6) | (pub[i] & 0x3F);
  }
  static const ULONG aulLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (ulCode < aulLeast[ct] || ulCode > 0x10FFFF || (ulCode >= 0xD800 && ulCode <= 0xDFFF) || ulCode <= 0x9F) {
    return 0;
  }
  return ct;
}

// Unicode code points of the bytes 0x80 to 0xFF in code page 1251; 0 marks the undefined 0x98.
static const UWORD _auwCP1251[128] = {
  0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
  0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
  0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
  0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
  0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
  0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
  0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
  0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
  0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
  0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
  0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
  0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
  0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
  0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
  0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
  0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The UTF-8 form of one byte of code page 1251 from 0x80 up, written at pch: two or three bytes,
// none for the undefined 0x98. Returns the count written.
static INDEX CodePageCharacterToUtf8(UBYTE ub, char *pch)
{
  const ULONG ulCode = _auwCP1251[ub - 0x80];
  if (ulCode == 0) {
    return 0;
  }
  if (ulCode < 0x800) {
    pch[0] = (char)(0xC0 | (ulCode >> 6));
    pch[1] = (char)(0x80 | (ulCode & 0x3F));
    return 2;
  }
  pch[0] = (char)(0xE0 | (ulCode >> 12));
  pch[1] = (char)(0x80 | ((ulCode >> 6) & 0x3F));
  pch[2] = (char)(0x80 | (ulCode & 0x3F));
  return 3;
}

// Text from another machine (names, chat, queries, reasons) reaches the console and the log as
// one piece of a line: a line end in it would start a line that looks like the machine's own,
// and markup would dress it up as something else. The log is UTF-8 text: a name in UTF-8 stays
// as it is, a byte from 0xA0 up is a letter of the engine's code page and is shown as that
// letter, and the control characters (C0, DEL and the C1 bytes 0x80 to 0x9F) are shown as \xNN,
// so that junk from outside never makes the log anything but text.
CTString RemoteText(const CTString &str)
{
  const CTString strPlain = RemoveSpecialCodes(str);
  // four characters at most for each byte; formatted by hand, as the probe threads use it too
  char *pchOut = (char *)AllocMemory(4 * (INDEX)strlen(strPlain.str_String) + 1);
  char *pch = pchOut;
  static const char achHex[] = "0123456789ABCDEF";
  for (const UBYTE *pub = (const UBYTE *)strPlain.str_String; *pub != 0; pub++) {
    if (*pub >= 0x20 && *pub < 0x7F) {
      *pch++ = char(*pub);
      continue;
    }
    const INDEX ctUtf8 = *pub >= 0x80 ? Utf8CharacterLength(pub) : 0;
    if (ctUtf8 > 0) {
      memcpy(pch, pub, ctUtf8);
      pch += ctUtf8;
      pub += ctUtf8 - 1;
      continue;
    }
    if (*pub >= 0xA0) {
      pch += CodePageCharacterToUtf8(*pub, pch);
      continue;
    }
    *pch++ = '\\';
    *pch++ = 'x';
    *pch++ = achHex[*pub >> 4];
    *pch++ = achHex[*pub & 15];
  }
  *pch = 0;
  const CTString strResult = pchOut;
  FreeMemory(pchOut);
  return strResult;
}

void cp2utf1(char *dst, const char *src, INDEX iLimit)
{
  INDEX ctOut = 0;
  for (const UBYTE *pub = (const UBYTE *)src; *pub != 0 && ctOut < iLimit; pub++) {
    if (*pub < 0x80) {
      dst[ctOut++] = (char)*pub;
      continue;
    }
    ctOut += CodePageCharacterToUtf8(*pub, dst + ctOut);
  }
  dst[ctOut] = 0;
}

CTString strWindow1251ToUtf8(const CTString &from)
{
  static char _achConverted[10000];
  cp2utf1(_achConverted, from.str_String, 9990);
  return CTString(_achConverted);
}
