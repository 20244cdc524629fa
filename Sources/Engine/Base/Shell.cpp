// The shell object: its symbol table, the entry points that run shell text, typed access
// by name and the error report that every part of the language goes through.

#include <Engine/Base/Shell_internal.h>
#include <Engine/Base/ShellCode.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <cstdarg>
#include <cstring>

CShell *_pShell = NULL;

CDynamicStackArray<CTString> _shell_astrTempStrings;
CDynamicStackArray<CTString> _shell_astrExtStrings;
CDynamicStackArray<FLOAT> _shell_afExtFloats;
void *_pvNextToDeclare = NULL;
INDEX _sttNextHookReturn = STT_ILLEGAL;
INDEX _iParsing = 0;
INDEX _bExecNextBlock = 1;
INDEX _bExecNextElse = 0;

CShellSymbol::CShellSymbol(void)
{
  ss_istType = -1;
  ss_pvValue = NULL;
  ss_pPreFunc = NULL;
  ss_pPostFunc = NULL;
  ss_ulFlags = 0;
}

void CShellSymbol::Clear(void)
{
  ss_istType = -1;
  ss_strName = "";
  ss_ulFlags = 0;
}

BOOL CShellSymbol::IsDeclared(void) const
{
  return ss_istType >= 0 && ss_istType != _shell_istUndeclared;
}

CTString CShellSymbol::GetCompletionString(void) const
{
  if (IsDeclared()) {
    if (_shell_ast[ss_istType].st_sttType == STT_FUNCTION) return ss_strName + CTString("()");
    if (_shell_ast[ss_istType].st_sttType == STT_ARRAY) return ss_strName + CTString("[]");
  }
  return ss_strName;
}

CShell::CShell(void)
{
  sh_pwoCurrentWorld = NULL;
  // a record of its own, left as the table holds it, marks symbols known only by name
  _shell_istUndeclared = _shell_ast.AllocateIndex();
}

CShell::~CShell(void)
{
  _shell_astrExtStrings.Clear();
  _shell_afExtFloats.Clear();
  sh_assSymbols.Clear();
}

// Runs one text as a parse of its own. Nested runs (a function called by the parser that
// runs shell text) share the scanner; only the outermost one starts it afresh, so that a
// stray "/*" or "{" of an earlier text cannot swallow later ones.
void ShellRunText(const char *strName, const CTString &strText, INDEX iFirstLine)
{
  _iParsing++;
  if (_iParsing == 1) ShellResetScanner();
  const INDEX bOldExecNextBlock = _bExecNextBlock;
  _bExecNextBlock = 1;
  const INDEX iOldDepth = ShellGetBufferStackDepth();
  const INDEX iOldStack = _iStack;

  if (ShellPushBuffer(strName, strText.str_String, TRUE)) {
    ShellSetBufferLineNumber(iFirstLine);
    if (yyparse_engine_base_parser() != 0) {
      // a stopped parse leaves its buffers and unfinished calls behind
      ShellPopBuffersAbove(iOldDepth);
      _iStack = iOldStack;
    }
  }
  ShellForgetEndedBuffer();

  _bExecNextBlock = bOldExecNextBlock;
  _iParsing--;
  if (_iParsing == 0) _shell_astrTempStrings.PopAll();
}

void CShell::DeclareSymbol(const char *strDeclaration, void *pvValue)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  void *pvOldNextToDeclare = _pvNextToDeclare;
  _pvNextToDeclare = pvValue;
  ShellRunText("<declaration>", CTString(strDeclaration), 1);
  _pvNextToDeclare = (_iParsing > 0) ? pvOldNextToDeclare : NULL;
}

void CShell::DeclareSymbol(const CTString &strDeclaration, void *pvValue)
{
  DeclareSymbol(strDeclaration.str_String, pvValue);
}

// The declared function becomes a hook only when the text declares it with the shell
// signature of its C++ type: "INDEX f(INDEX)" before a change, "void f(INDEX)" after one.
static void DeclareHook(CShell &sh, const char *strDeclaration, void *pvHook, INDEX sttReturn)
{
  CTSingleLock slShell(&sh.sh_csShell, TRUE);
  const INDEX sttOldHookReturn = _sttNextHookReturn;
  _sttNextHookReturn = sttReturn;
  sh.DeclareSymbol(strDeclaration, pvHook);
  _sttNextHookReturn = sttOldHookReturn;
}

void CShell::DeclareSymbol(const char *strDeclaration, ShellPreFunction pPreFunc)
{
  DeclareHook(*this, strDeclaration, (void *)pPreFunc, STT_INDEX);
}

void CShell::DeclareSymbol(const char *strDeclaration, ShellPostFunction pPostFunc)
{
  DeclareHook(*this, strDeclaration, (void *)pPostFunc, STT_VOID);
}

void CShell::DeclareSymbols(const CShellDeclarations &sds)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  for (const CShellDeclaration *psd = sds.sds_psdFirst; psd != NULL; psd = psd->sd_psdNext) {
    psd->Declare(*this);
  }
}

void CShell::Execute(const CTString &strCommands)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  ShellRunText("<command>", strCommands, 1);
}

CShellSymbol *CShell::GetSymbol(const CTString &strName, BOOL bDeclaredOnly)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  for (INDEX iSymbol = 0; iSymbol < sh_assSymbols.Count(); iSymbol++) {
    CShellSymbol &ss = sh_assSymbols[iSymbol];
    if (ss.ss_strName == strName) return &ss;
  }
  if (bDeclaredOnly) return NULL;
  CShellSymbol &ssNew = *sh_assSymbols.New(1);
  ssNew.ss_strName = strName;
  ssNew.ss_istType = _shell_istUndeclared;
  return &ssNew;
}

// The symbol's storage when it is declared with the given kind, else NULL.
static void *ValueOfKind(CShell &sh, const CTString &strName, INDEX stt)
{
  CShellSymbol *pss = sh.GetSymbol(strName, TRUE);
  if (pss == NULL || !pss->IsDeclared()) return NULL;
  if (_shell_ast[pss->ss_istType].st_sttType != stt) return NULL;
  return pss->ss_pvValue;
}

INDEX CShell::GetINDEX(const CTString &strName)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  INDEX *pi = (INDEX *)ValueOfKind(*this, strName, STT_INDEX);
  return pi != NULL ? *pi : -666;
}

FLOAT CShell::GetFLOAT(const CTString &strName)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  FLOAT *pf = (FLOAT *)ValueOfKind(*this, strName, STT_FLOAT);
  return pf != NULL ? *pf : -666.0f;
}

CTString CShell::GetString(const CTString &strName)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  CTString *pstr = (CTString *)ValueOfKind(*this, strName, STT_STRING);
  return pstr != NULL ? *pstr : CTString("<invalid>");
}

CTString CShell::GetValue(const CTString &strName)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  CShellSymbol *pss = GetSymbol(strName, TRUE);
  if (pss == NULL) return CTString("<invalid>");
  CTString strValue;
  if (!pss->IsDeclared()) return strValue;
  switch (_shell_ast[pss->ss_istType].st_sttType) {
  case STT_INDEX:  strValue.PrintF("%d", *(INDEX *)pss->ss_pvValue); break;
  case STT_FLOAT:  strValue.PrintF("%g", (double)*(FLOAT *)pss->ss_pvValue); break;
  case STT_STRING: strValue = *(CTString *)pss->ss_pvValue; break;
  default: break;
  }
  return strValue;
}

void CShell::SetINDEX(const CTString &strName, INDEX iValue)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  INDEX *pi = (INDEX *)ValueOfKind(*this, strName, STT_INDEX);
  if (pi != NULL) *pi = iValue;
}

void CShell::SetFLOAT(const CTString &strName, FLOAT fValue)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  FLOAT *pf = (FLOAT *)ValueOfKind(*this, strName, STT_FLOAT);
  if (pf != NULL) *pf = fValue;
}

void CShell::SetString(const CTString &strName, const CTString &strValue)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  CTString *pstr = (CTString *)ValueOfKind(*this, strName, STT_STRING);
  if (pstr != NULL) *pstr = strValue;
}

void CShell::SetValue(const CTString &strName, const CTString &strValue)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  CShellSymbol *pss = GetSymbol(strName, TRUE);
  if (pss == NULL || !pss->IsDeclared()) return;
  CTString strText = strValue;
  switch (_shell_ast[pss->ss_istType].st_sttType) {
  case STT_INDEX:  strText.ScanF("%d", (INDEX *)pss->ss_pvValue); break;
  case STT_FLOAT:  strText.ScanF("%g", (FLOAT *)pss->ss_pvValue); break;
  case STT_STRING: *(CTString *)pss->ss_pvValue = strValue; break;
  default: break;
  }
}

void CShell::ErrorF(const char *strFormat, ...)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  const char *strName, *strContents;
  INDEX iLine;
  if (ShellGetErrorPlace(strName, strContents, iLine)) {
    if (strName[0] == '<') {
      CPutString(strContents);
      CPrintF("\n%s(%d): ", strName, iLine);
    } else {
      CPrintF("%s(%d): ", strName, iLine);
    }
  }
  va_list arg;
  va_start(arg, strFormat);
  CTString strMessage;
  strMessage.VPrintF(strFormat, arg);
  va_end(arg);
  CPutString(strMessage.str_String);
  CPutString("\n");
}

// The scripts the game keeps for the user and runs as shell text: controls files, the player
// settings and the persistent settings. Saves, demos and screenshots are not among them.
static BOOL IsUserScriptName(const CTFileName &fnmFile)
{
  return strncmp(fnmFile.FileName().str_String, "Controls", 8) == 0 ||
         strncmp(fnmFile.str_String, "Players", 7) == 0 ||
         strncmp(fnmFile.str_String, "Scripts/PersistentSymbols.ini", 29) == 0;
}

// Loading of included script files: names are written in the engine's backslash form and
// found through the virtual file system, group archives included. The user's own scripts
// (controls, player and persistent settings) are small: one grown huge is refused before it
// is read. Every other file loads whole.
void ShellLoadScriptText_t(const CTString &strFileName, CTString &strText)
{
  const CTFileName fnmScript = CTString(CTFileName::convertFromWin32(strFileName.str_String));
  CTFileStream strmScript;
  strmScript.Open_t(fnmScript);
  if (IsUserScriptName(fnmScript)) {
    STREAM_CheckFileSize_t(strmScript, USER_SETTINGS_FILE_MAX_SIZE);
  }
  strText.ReadUntilEOF_t(strmScript);
}
