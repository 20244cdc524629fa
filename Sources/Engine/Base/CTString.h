#pragma once
// The engine string: one owned heap text, never null (empty is ""). Equality and prefix tests
// ignore letter case; substring search is exact. Name tables key on GetHash.

#include <Engine/Base/Types.h>

#include <cstdarg>

class CTStream;
class CTFileName;

class ENGINE_API CTString {
public:
  char *str_String;  // NUL-terminated text in a block of Memory.h; the only member

  CTString(void);                                     // ""
  CTString(const char *strCharString);                // copy of a C text
  CTString(const CTString &strOriginal);              // copy
  CTString(INDEX iDummy, const char *strFormat, ...); // formatted like PrintF; iDummy unused
  ~CTString(void);                                    // frees the text

  CTString &operator=(const char *strCharString);     // copy (safe when pointing into itself)
  CTString &operator=(const CTString &strOther);      // copy (safe for self-assignment)
  operator const char *(void) const { return str_String; } // read-only C text

  // comparison ignoring case, concatenation
  ENGINE_API friend BOOL operator==(const CTString &str1, const CTString &str2);
  ENGINE_API friend BOOL operator==(const CTString &str1, const char *strc2);
  ENGINE_API friend BOOL operator==(const char *strc1, const CTString &str2);
  ENGINE_API friend BOOL operator!=(const CTString &str1, const CTString &str2);
  ENGINE_API friend BOOL operator!=(const CTString &str1, const char *strc2);
  ENGINE_API friend BOOL operator!=(const char *strc1, const CTString &str2);
  ENGINE_API friend CTString operator+(const CTString &str1, const CTString &str2);
  ENGINE_API friend CTString operator+(const char *strc1, const CTString &str2);
  CTString &operator+=(const CTString &strSecond);    // append

  BOOL HasPrefix(const CTString &strPrefix) const;    // begins with, ignoring case
  BOOL RemovePrefix(const CTString &strPrefix);       // strip the prefix if present

  // substrings and editing
  INDEX FindSubstr(const CTString &strSub) const;     // exact position, -1 when absent
  BOOL ReplaceSubstr(const CTString &strSub, const CTString &strNewSub); // first exact occurrence
  void Split(INDEX iPos, CTString &strLeft, CTString &strRight) const; // cut at a position
  INDEX TrimLeft(INDEX ctCharacters);                 // keep the last n chars; count removed
  INDEX TrimRight(INDEX ctCharacters);                // keep the first n chars; count removed
  INDEX TrimSpacesLeft(void);                         // drop leading blanks; count removed
  INDEX TrimSpacesRight(void);                        // drop trailing blanks; count removed
  void OnlyFirstLine(void);                           // cut at the first line feed
  void InsertChar(INDEX iPos, char cChr);             // insert before a clamped position
  void DeleteChar(INDEX iPos);                        // remove one char at a clamped position
  CTString Undecorated(void) const;                   // without caret formatting codes
  INDEX LengthNaked(void) const;                      // length of Undecorated
  ULONG GetHash(void) const;                          // case-independent hash of name tables
  void Throw_t(void);                                 // throw the text as a char* message

  // formatting and scanning
  INDEX PrintF(const char *strFormat, ...);           // replace with printf-style text
  INDEX VPrintF(const char *strFormat, va_list arg);  // same with an argument list; -1 on error
  INDEX ScanF(const char *strFormat, ...);            // sscanf of the text; fields assigned
  BOOL Matches(const char *strOther) const;           // wildcard match ('*', '?', '\' escapes)
  BOOL Matches(const CTString &strOther) const;       // same with a string pattern
  BOOL MatchesUnbounded(const char *strOther) const;  // same, however many passes it takes

  // stream and file operations
  void ReadFromText_t(CTStream &strmStream, const CTString &strKeyword); // "<keyword><rest of line>"
  void ReadUntilEOF_t(CTStream &strmStream);          // rest of the stream, CRs dropped
  void Load_t(const CTFileName &fnmFile);             // whole file, CRs dropped
  void LoadKeepCRLF_t(const CTFileName &fnmFile);     // whole file as it is
  void Save_t(const CTFileName &fnmFile);             // the text with each LF as CR LF
  void SaveKeepCRLF_t(const CTFileName &fnmFile);     // the text bytes as they are
  void LoadVar(const CTFileName &fnmFile);            // Load_t, failure printed, old value kept
  void SaveVar(const CTFileName &fnmFile);            // Save_t, failure printed
};

ENGINE_API BOOL IsSpace(char c);                                    // space, tab, LF or CR
ENGINE_API CTString RemoveSpecialCodes(const CTString &str);         // drop caret codes, stray carets too
ENGINE_API CTString RemoteText(const CTString &str);                 // for a console line: no codes, controls as \xNN
ENGINE_API CTString strWindow1251ToUtf8(const CTString &from);      // code page 1251 to UTF-8
ENGINE_API void cp2utf1(char *dst, const char *src, INDEX iLimit);  // the converter behind it

// A string in a stream: its INDEX length, then its characters without terminator.
ENGINE_API CTStream &operator<<(CTStream &strmStream, const CTString &str);
ENGINE_API CTStream &operator>>(CTStream &strmStream, CTString &str);
// Files that hold one value; failures are printed, never thrown.
ENGINE_API void LoadStringVar(const CTFileName &fnmVar, CTString &strVar);
ENGINE_API void SaveStringVar(const CTFileName &fnmVar, CTString &strVar);
ENGINE_API void LoadIntVar(const CTFileName &fnmVar, INDEX &iVar);
ENGINE_API void SaveIntVar(const CTFileName &fnmVar, INDEX &iVar);
