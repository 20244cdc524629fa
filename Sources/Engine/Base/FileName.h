#pragma once
// Engine file names: paths relative to the installation, in the platform's separator form.
// Game data and code write names with backslashes; convertFromWin32 turns such a literal
// into a file name, convertToWin32 gives the backslash form back.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

class CSerial;
class CTStream;

// Both conversion buffers hold at most this many characters plus the terminator.
#define FILENAME_BUFFER_SIZE 1024

class ENGINE_API CTFileName : public CTString {
public:
  CSerial *fnm_pserPreloaded;     // resource a stream's dictionary preloaded for this name

  CTFileName(void);                                   // empty name
  CTFileName(const CTFileName &fnmOther);             // copy, with the preloaded resource
  CTFileName(const CTString &strOther);               // the text as it is, nothing preloaded
  ~CTFileName(void);

  CTFileName &operator=(const CTFileName &fnmOther);  // copies text and preloaded resource
  CTFileName &operator=(const CTString &strOther);    // the text, nothing preloaded
  CTFileName &operator=(const char *strText);         // leaves the name unchanged (see .cpp)

  static const char *convertFromWin32(const char *strText); // backslashes to separators; "" when too long
  static const char *convertToWin32(const char *strText);   // separators to backslashes; "" when too long
  static CTString convertFromWin32_t(const char *strText); // as convertFromWin32; throws "File name too long"
  static CTString convertToWin32_t(const char *strText);   // as convertToWin32; throws "File name too long"
  CTString Win32FmtString(void) const;                // the name in backslash form

  CTFileName FileDir(void) const;                     // up to and including the last separator
  CTFileName FileName(void) const;                    // base name without extension, platform form
  CTFileName FileExt(void) const;                     // from the last dot on, dot included
  CTFileName NoExt(void) const;                       // FileDir + FileName, platform form
  void RemoveApplicationPath_t(void);                 // absolute name to installation-relative
  void ReadFromText_t(CTStream &strm, const CTString &strKeyword); // "<keyword>TFNM <path>" line
};

// A file name in a stream: its index while the stream's dictionary is open, else "DFNM" and
// the name with backslashes.
ENGINE_API CTStream &operator<<(CTStream &strmStream, const CTFileName &fnmFileName);
ENGINE_API CTStream &operator>>(CTStream &strmStream, CTFileName &fnmFileName);
