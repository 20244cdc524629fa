#pragma once
// Failures are reported three ways: a recoverable error is a char* message thrown by ThrowF_t
// (functions ending in _t may throw it), an unrecoverable one ends the process through
// FatalError, and a notice for the user is a console line plus a message box.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

struct SDL_Window;

ENGINE_API extern SDL_Window *_hwndMain;  // the host's window, parent of message boxes (may be NULL)
ENGINE_API extern INDEX con_bNoWarnings;  // non-zero: WarningMessage shows no box
ENGINE_API extern BOOL _bUnattended;      // set by a host whose run nobody watches: no message shows a box

ENGINE_API void ThrowF_t(const char *strFormat, ...);       // throw at most 255 formatted chars
ENGINE_API void FatalError(const char *strFormat, ...);     // report, then exit(1)
ENGINE_API void WarningMessage(const char *strFormat, ...); // console line and a warning box
ENGINE_API void InfoMessage(const char *strFormat, ...);    // console line and an information box
ENGINE_API BOOL YesNoMessage(const char *strFormat, ...);   // console line and a question; TRUE for Yes

// A table naming error codes: a count and that many rows, searched from the first row.
struct ErrorCode {
  INDEX ec_Code;                // the error number
  const char *ec_Name;          // its name, e.g. "ECONNREFUSED"
  const char *ec_Description;   // its description
};
struct ErrorTable {
  INDEX et_Count;               // number of rows
  const struct ErrorCode *et_Errors;
};
#define ERRORCODE(code, description) {code, #code, description}
#define ERRORTABLE(codes) {(INDEX)ARRAYCOUNT(codes), codes}

ENGINE_API const char *ErrorName(const struct ErrorTable *pet, INDEX iCode);        // or "NORVATEK_UNKNOWN"
ENGINE_API const char *ErrorDescription(const struct ErrorTable *pet, INDEX iCode); // or "Unknown error"
ENGINE_API CTString GetWindowsError(ULONG ulErrorCode);     // a portability notice
ENGINE_API void Breakpoint(void);                           // the processor's debugger trap

ENGINE_API void ReportStubbed(const char *strWhat, const char *strFile, INDEX iLine);

// Marks a feature this platform does not implement: standard error hears of it once per place,
// as "STUBBED: <what> in <file>, line <line>.". STUBBED_AT names the place explicitly.
#define STUBBED_AT(strWhat, strFile, iLine) \
  do { \
    static BOOL _bStubbedReported = FALSE; \
    if (!_bStubbedReported) { \
      _bStubbedReported = TRUE; \
      ReportStubbed(strWhat, strFile, iLine); \
    } \
  } while (0)
#define STUBBED(strWhat) STUBBED_AT(strWhat, __FILE__, __LINE__)
