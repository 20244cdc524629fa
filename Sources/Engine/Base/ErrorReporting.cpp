#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Translation.h>
#include <Engine/Engine.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Adapter.h>

#include <SDL.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

SDL_Window *_hwndMain = NULL;
BOOL _bUnattended = FALSE;

static char *_strThrowBuffer = NULL;
static BOOL _bInFatalError = FALSE;

void ThrowF_t(const char *strFormat, ...)
{
  // Callers often rethrow a caught message with added context, passing the previous buffer as
  // an argument: it is freed only after the new message is formatted.
  char *strNew = new char[257];
  va_list arg;
  va_start(arg, strFormat);
  vsnprintf(strNew, 256, strFormat, arg);
  va_end(arg);
  delete[] _strThrowBuffer;
  _strThrowBuffer = strNew;
  throw _strThrowBuffer;
}

void FatalError(const char *strFormat, ...)
{
  // an error raised while reporting the first one (say, a failed allocation) must not recurse
  if (_bInFatalError) {
    return;
  }
  _bInFatalError = TRUE;

  CDS_ResetMode();
  if (_hwndMain != NULL) {
    SDL_DestroyWindow(_hwndMain);
    _hwndMain = NULL;
  }

  va_list arg;
  va_start(arg, strFormat);
  CTString strMessage;
  strMessage.VPrintF(strFormat, arg);
  va_end(arg);

  if (_pConsole != NULL) {
    CPutString(TRANS("FatalError:\n"));
    CPutString(strMessage.str_String);
    _pConsole->CloseLog();
  }

  // without a display (a server, a test) the box cannot appear, and in a run nobody watches it
  // would wait for ever: the message must still be seen, once; a dedicated server's console has
  // put it on the terminal already
  const BOOL bOnTerminal = _pConsole != NULL && _bDedicatedServer;
  const BOOL bBoxShown =
    !_bUnattended &&
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, TranslateConst("Fatal Error", 0), strMessage.str_String, NULL) == 0;
  if (!bBoxShown && !bOnTerminal) {
    fprintf(stderr, "%s%s\n", TRANS("FatalError:\n"), strMessage.str_String);
    fflush(stderr);
  }
  SDL_Quit();

  _bInFatalError = FALSE;
  exit(1);
}

// Prints the message to the console and shows it in a box of the given kind; FALSE when no
// box could be shown. A run that nobody watches shows none: the box would wait for ever.
static BOOL ShowMessage(Uint32 ulFlags, const char *strTitle, BOOL bShowBox,
                        const char *strFormat, va_list arg)
{
  CTString strMessage;
  strMessage.VPrintF(strFormat, arg);
  CPrintF("%s\n", strMessage.str_String);
  if (!bShowBox || _bUnattended) {
    return FALSE;
  }
  return SDL_ShowSimpleMessageBox(ulFlags, strTitle, strMessage.str_String, _hwndMain) == 0;
}

void WarningMessage(const char *strFormat, ...)
{
  va_list arg;
  va_start(arg, strFormat);
  ShowMessage(SDL_MESSAGEBOX_WARNING, TranslateConst("Warning", 0), con_bNoWarnings == 0,
              strFormat, arg);
  va_end(arg);
}

void InfoMessage(const char *strFormat, ...)
{
  va_list arg;
  va_start(arg, strFormat);
  ShowMessage(SDL_MESSAGEBOX_INFORMATION, TranslateConst("Information", 0), TRUE, strFormat, arg);
  va_end(arg);
}

BOOL YesNoMessage(const char *strFormat, ...)
{
  va_list arg;
  va_start(arg, strFormat);
  CTString strMessage;
  strMessage.VPrintF(strFormat, arg);
  va_end(arg);
  CPrintF("%s\n", strMessage.str_String);
  if (_bUnattended) {
    return FALSE;
  }

  SDL_MessageBoxButtonData abtn[2];
  abtn[0].flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  abtn[0].buttonid = 0;
  abtn[0].text = TranslateConst("No", 0);
  abtn[1].flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  abtn[1].buttonid = 1;
  abtn[1].text = TranslateConst("Yes", 0);

  SDL_MessageBoxData mbd;
  mbd.flags = SDL_MESSAGEBOX_INFORMATION;
  mbd.window = _hwndMain;
  mbd.title = TranslateConst("Question", 0);
  mbd.message = strMessage.str_String;
  mbd.numbuttons = 2;
  mbd.buttons = abtn;
  mbd.colorScheme = NULL;

  int iButton = -1;
  if (SDL_ShowMessageBox(&mbd, &iButton) != 0) {
    return FALSE;
  }
  return iButton == 1;
}

static const struct ErrorCode *FindError(const struct ErrorTable *pet, INDEX iCode)
{
  for (INDEX i = 0; i < pet->et_Count; i++) {
    if (pet->et_Errors[i].ec_Code == iCode) {
      return &pet->et_Errors[i];
    }
  }
  return NULL;
}

const char *ErrorName(const struct ErrorTable *pet, INDEX iCode)
{
  const struct ErrorCode *pec = FindError(pet, iCode);
  return pec != NULL ? pec->ec_Name : TRANS("NORVATEK_UNKNOWN");
}

const char *ErrorDescription(const struct ErrorTable *pet, INDEX iCode)
{
  const struct ErrorCode *pec = FindError(pet, iCode);
  return pec != NULL ? pec->ec_Description : TRANS("Unknown error");
}

CTString GetWindowsError(ULONG ulErrorCode)
{
  (void)ulErrorCode;
  return CTString("This isn't Windows, so calling this function is probably a portability bug.");
}

void Breakpoint(void)
{
#if defined(__i386__) || defined(__x86_64__)
  __asm__ __volatile__("int3");
#else
  raise(SIGTRAP);
#endif
}

void ReportStubbed(const char *strWhat, const char *strFile, INDEX iLine)
{
  fprintf(stderr, "STUBBED: %s in %s, line %d.\n", strWhat, strFile, iLine);
}
