#pragma once
// The console: every printed text goes to the log file at once and into a ring of fixed-width
// lines, each stamped with the real-time tick at which it started. The host draws the console
// and the overlay of recent lines through the CON_ functions.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Synchronization.h>

#include <cstdio>

class ENGINE_API CConsole {
public:
  CTCriticalSection con_csConsole; // taken around output (empty on this platform)
  char *con_strBuffer;      // lines x (width + 1) + 1 chars: space-padded lines, each with a LF
  char *con_strCurrent;     // write position, inside the last line
  char *con_strLastLine;    // start of the last line, the one being written
  char *con_strLineBuffer;  // width + 2 chars for handing out one line
  INDEX con_ctCharsPerLine; // width
  INDEX con_ctLines;        // lines in the ring
  FLOAT *con_atmLines;      // start time of each line (one spare)
  INDEX con_ctLinesPrinted; // lines scrolled in since Initialize, at most con_ctLines
  FILE *con_fLog;           // the log file, or NULL

  CConsole(void);                                   // no buffers, no log until Initialize
  ~CConsole(void);                                  // closes the log, frees the buffers
  void Initialize(const char *strLogFile, INDEX ctCharsPerLine, INDEX ctLines); // buffers and log
  void PutString(const char *strString);            // to log, capture, stdout (dedicated), ring
  void CloseLog(void);                              // later texts no longer reach the log

  const char *GetBuffer(void);                      // the written lines as one text
  INDEX GetBufferSize(void);                        // (width + 1) x lines + 1
  CTString GetLastLine(INDEX iLine);                // line i back from the last, padded; "" if none
  INDEX NumberOfLinesAfter(FLOAT tmLast);           // recent lines for the overlay, at most 15
  void DiscardLastLineTimes(void);                  // no line counts as recent any more
  void ClearLine(INDEX iLine);                      // line i from the top becomes blank
  void ScrollBufferUp(INDEX ctLines);               // drop the top lines, blank ones at the bottom
};

ENGINE_API extern CConsole *_pConsole;    // the console, NULL until start-up makes it
ENGINE_API extern INDEX con_bCapture;     // non-zero: every text is also appended to con_strCapture
ENGINE_API extern CTString con_strCapture;
ENGINE_API extern INDEX con_iLastLines;   // lines the overlay shows, 0 to 15

ENGINE_API void CPrintF(const char *strFormat, ...); // the engine's printf; dropped without a console
ENGINE_API void CPutString(const char *strString);   // PutString when the console exists
ENGINE_API void _RPT_do(const char *strKind, const char *strFormat, ...); // debug report hook; nothing

// For the host; usable with or without a console.
ENGINE_API const char *CON_GetBuffer(void);           // the written lines, or ""
ENGINE_API INDEX CON_GetBufferSize(void);             // buffer size, or 1
ENGINE_API CTString CON_GetLastLine(INDEX iLine);     // line i back from the last, or ""
ENGINE_API INDEX CON_NumberOfLinesAfter(FLOAT tmLast); // recent lines, or 0
ENGINE_API void CON_DiscardLastLineTimes(void);       // forget line times, or nothing
