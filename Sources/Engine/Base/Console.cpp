/*
 * Keeps the latest printed text in a fixed grid of rows and copies everything printed to a log
 * file, to a capture string on request, and to stdout on a dedicated server. CPrintF formats its
 * text and hands it to PutString, which works under the console's lock and fills the bottom row; a
 * line feed or a full row scrolls the grid up, so the newest text is at the bottom. A parallel
 * array of time stamps moves with the rows and tells which of them are recent. Initialize must run
 * before the grid or the log receives text. The global functions go through _pConsole and fall
 * back to empty results while it is NULL.
 */
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Engine.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CConsole *_pConsole = NULL;
INDEX con_bCapture = 0;
CTString con_strCapture;

// The real-time tick that stamps new lines; 0 while no timer runs (the console starts first).
static FLOAT CurrentTime(void)
{
  return _pTimer != NULL ? _pTimer->GetRealTimeTick() : 0.0f;
}

CConsole::CConsole(void)
{
  // NULL here tells PutString that there is no grid yet, as a NULL con_fLog tells it that there is
  // no log.
  con_strBuffer = NULL;
  con_strCurrent = NULL;
  con_strLastLine = NULL;
  con_strLineBuffer = NULL;
  con_ctCharsPerLine = 0;
  con_ctLines = 0;
  con_atmLines = NULL;
  con_ctLinesPrinted = 0;
  con_fLog = NULL;
}

CConsole::~CConsole(void)
{
  CloseLog();
  FreeMemory(con_strBuffer);
  FreeMemory(con_strLineBuffer);
  FreeMemory(con_atmLines);
}

// The log can carry settings typed at the console, passwords among them: owner only. A log is
// one run's: the run holds a lock on it while it writes, and the log of another live run (a
// server and its clients of one user) is neither emptied nor written; NULL with EWOULDBLOCK then.
static FILE *CreateLogFile(const char *strLogFile)
{
  // a link planted under the log's name would send the engine's writes anywhere
  int fd = open(strLogFile, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return NULL;
  }
  // The file is emptied only once the lock is held, which is why open is not given O_TRUNC.
  // LOCK_NB makes a held lock fail at once instead of waiting; errno is saved because close may
  // change it and Initialize decides by it.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0) {
    const int iError = errno;
    close(fd);
    errno = iError;
    return NULL;
  }
  // The mode given to open applies only to a file it creates; this narrows one that already
  // existed.
  fchmod(fd, 0600);
  // The stream takes over the descriptor, so the fclose in CloseLog also gives up the lock.
  FILE *f = fdopen(fd, "w");
  if (f == NULL) {
    close(fd);
  }
  return f;
}

void CConsole::Initialize(const char *strLogFile, INDEX ctCharsPerLine, INDEX ctLines)
{
  CTSingleLock slConsole(&con_csConsole, TRUE);
  con_ctCharsPerLine = ctCharsPerLine;
  con_ctLines = ctLines;
  con_ctLinesPrinted = 0;

  // Each row is its characters plus a line feed, and one terminator ends the whole block: 25 rows
  // of 80 take 25 * 81 + 1 = 2026 bytes.
  con_strBuffer = (char *)AllocMemory(ctLines * (ctCharsPerLine + 1) + 1);
  con_strLineBuffer = (char *)AllocMemory(ctCharsPerLine + 2);
  con_atmLines = (FLOAT *)AllocMemory((ctLines + 1) * (INDEX)sizeof(FLOAT));
  for (INDEX iLine = 0; iLine < ctLines; iLine++) {
    ClearLine(iLine);
  }
  con_atmLines[ctLines] = 0.0f;
  con_strBuffer[ctLines * (ctCharsPerLine + 1)] = 0;

  con_strLastLine = con_strBuffer + (ctLines - 1) * (ctCharsPerLine + 1);
  con_strCurrent = con_strLastLine;

  // a run that finds its log another's takes the next free name: "<name>-2.log", "<name>-3.log"...
  CTString strLog = strLogFile;
  CTString strBase = strLogFile;
  const size_t ctBase = strlen(strBase.str_String);
  // "game.log" is cut to "game", so that the next name tried is "game-2.log".
  if (ctBase >= 4 && strcmp(strBase.str_String + ctBase - 4, ".log") == 0) {
    strBase.str_String[ctBase - 4] = 0;
  }
  con_fLog = CreateLogFile(strLogFile);
  // Only a log locked by another run leads to the next name; any other error ends the loop and is
  // reported by FatalError.
  for (INDEX iRun = 2; con_fLog == NULL && errno == EWOULDBLOCK && iRun < 100; iRun++) {
    strLog.PrintF("%s-%d.log", strBase.str_String, iRun);
    con_fLog = CreateLogFile(strLog.str_String);
  }
  if (con_fLog == NULL) {
    FatalError("%s", strerror(errno));
  }
  // When _pConsole is this console, PutString takes con_csConsole again on the same thread, so
  // that lock must allow nesting.
  CPrintF("\n");
  if (strcmp(strLog.str_String, strLogFile) != 0) {
    // said where its reader looks: the console, and the terminal a dedicated server's console is not on
    CPrintF(TRANS("%s is another run's log; this run's is %s\n"), strLogFile, strLog.str_String);
    if (!_bDedicatedServer) {
      fprintf(stderr, TRANS("%s is another run's log; this run's is %s\n"), strLogFile, strLog.str_String);
    }
  }
}

void CConsole::CloseLog(void)
{
  if (con_fLog != NULL) {
    fclose(con_fLog);
    con_fLog = NULL;
  }
}

void CConsole::PutString(const char *strString)
{
  CTSingleLock slConsole(&con_csConsole, TRUE);
  _RPT_do("_CRT_WARN", "%s", strString);
  if (con_fLog != NULL) {
    fputs(strString, con_fLog);
    // Flushing after each text gets it out of the stdio buffer, so a later crash does not lose it.
    fflush(con_fLog);
  }
  if (con_bCapture) {
    con_strCapture += strString;
  }
  if (_bDedicatedServer) {
    fputs(strString, stdout);
    fflush(stdout);
  }
  if (con_strBuffer == NULL) {
    return;
  }

  for (const char *pch = strString; *pch != 0; pch++) {
    // a line wraps only when a further character arrives
    if (con_strCurrent == con_strLastLine + con_ctCharsPerLine) {
      // con_strCurrent now stands on the row's own line feed, which the next character would
      // overwrite.
      ScrollBufferUp(1);
      con_strCurrent = con_strLastLine;
    }
    if (*pch == '\r') {
      continue;
    }
    if (*pch == '\n') {
      // The scroll moves the finished row up and blanks the bottom one, so writing restarts at its
      // first column.
      ScrollBufferUp(1);
      con_strCurrent = con_strLastLine;
      continue;
    }
    *con_strCurrent++ = *pch;
  }
}

const char *CConsole::GetBuffer(void)
{
  // Skips the rows not yet used: with 3 of 25 printed the text starts at row 22, and with none it
  // starts at the terminator and is empty. The pointer leads into the live grid, so later printing
  // changes what it shows.
  return con_strBuffer + (con_ctLines - con_ctLinesPrinted) * (con_ctCharsPerLine + 1);
}

INDEX CConsole::GetBufferSize(void)
{
  // This is the size of the whole block, not the length of the text that GetBuffer returns.
  return (con_ctCharsPerLine + 1) * con_ctLines + 1;
}

CTString CConsole::GetLastLine(INDEX iLine)
{
  if (iLine < 0 || iLine >= con_ctLinesPrinted) {
    return CTString("");
  }
  const char *pchLine = con_strLastLine - iLine * (con_ctCharsPerLine + 1);
  memcpy(con_strLineBuffer, pchLine, con_ctCharsPerLine);
  con_strLineBuffer[con_ctCharsPerLine] = 0;
  return CTString(con_strLineBuffer);
}

INDEX CConsole::NumberOfLinesAfter(FLOAT tmLast)
{
  // The clamp to 0..15 is written back to con_iLastLines itself.
  if (con_iLastLines < 0) {
    con_iLastLines = 0;
  } else if (con_iLastLines > 15) {
    con_iLastLines = 15;
  }
  INDEX ctMax = con_iLastLines < con_ctLines ? con_iLastLines : con_ctLines;
  INDEX ctLines = 0;
  // Counts from the bottom up and stops at the first older row: stamps 12, 11, 9 with tmLast 10
  // give 2.
  while (ctLines < ctMax && con_atmLines[con_ctLines - 1 - ctLines] >= tmLast) {
    ctLines++;
  }
  return ctLines;
}

void CConsole::DiscardLastLineTimes(void)
{
  for (INDEX iLine = 0; iLine <= con_ctLines; iLine++) {
    // A stamp this low makes NumberOfLinesAfter count no row for ordinary times, while the text
    // stays in the grid.
    con_atmLines[iLine] = -10000.0f;
  }
}

void CConsole::ClearLine(INDEX iLine)
{
  if (iLine < 0 || iLine >= con_ctLines) {
    return;
  }
  char *pchLine = con_strBuffer + iLine * (con_ctCharsPerLine + 1);
  memset(pchLine, ' ', con_ctCharsPerLine);
  pchLine[con_ctCharsPerLine] = '\n';
  // A row is stamped when it is cleared, so its time is when it became the bottom row, not when
  // its text arrived.
  con_atmLines[iLine] = CurrentTime();
}

void CConsole::ScrollBufferUp(INDEX ctLines)
{
  if (ctLines <= 0) {
    return;
  }
  if (ctLines > con_ctLines) {
    ctLines = con_ctLines;
  }
  INDEX ctKept = con_ctLines - ctLines;
  // Source and destination overlap, hence memmove; the stamps must shift by the same number of
  // rows to stay with their text.
  memmove(con_strBuffer, con_strBuffer + ctLines * (con_ctCharsPerLine + 1),
          ctKept * (con_ctCharsPerLine + 1));
  memmove(con_atmLines, con_atmLines + ctLines, ctKept * sizeof(FLOAT));
  con_ctLinesPrinted += ctLines;
  if (con_ctLinesPrinted > con_ctLines) {
    // Without this cap GetBuffer would compute a start before the block.
    con_ctLinesPrinted = con_ctLines;
  }
  for (INDEX iLine = ctKept; iLine < con_ctLines; iLine++) {
    ClearLine(iLine);
  }
}

void CPrintF(const char *strFormat, ...)
{
  if (_pConsole == NULL) {
    return;
  }
  va_list arg;
  va_start(arg, strFormat);
  CTString strText;
  strText.VPrintF(strFormat, arg);
  va_end(arg);
  _pConsole->PutString(strText.str_String);
}

void CPutString(const char *strString)
{
  // The text is passed on as it is, so percent signs in it need no escaping.
  if (_pConsole != NULL) {
    _pConsole->PutString(strString);
  }
}

void _RPT_do(const char *strKind, const char *strFormat, ...)
{
  (void)strKind;
  (void)strFormat;
}

const char *CON_GetBuffer(void)
{
  return _pConsole != NULL ? _pConsole->GetBuffer() : "";
}

INDEX CON_GetBufferSize(void)
{
  // 1 is the size of the "" that CON_GetBuffer returns in this case, terminator included.
  return _pConsole != NULL ? _pConsole->GetBufferSize() : 1;
}

CTString CON_GetLastLine(INDEX iLine)
{
  return _pConsole != NULL ? _pConsole->GetLastLine(iLine) : CTString("");
}

INDEX CON_NumberOfLinesAfter(FLOAT tmLast)
{
  return _pConsole != NULL ? _pConsole->NumberOfLinesAfter(tmLast) : 0;
}

void CON_DiscardLastLineTimes(void)
{
  if (_pConsole != NULL) {
    _pConsole->DiscardLastLineTimes();
  }
}
