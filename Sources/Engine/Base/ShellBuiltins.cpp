// The shell's built-in vocabulary (constants, scratch variables, string and diagnostic
// functions), the help file, command scripts and the script of persistent settings.

#include <Engine/Base/Shell_internal.h>
#include <Engine/Base/ShellBuiltins.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/FileReplacement.h>
#include <Engine/Base/RelativeNames.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Base/DirectoryList.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

// ---- string functions ----

CTString ScriptEsc(const CTString &str)
{
  CTString strResult;
  const char *pch = str.str_String;
  // escapes at most double the text; built in pieces so no length is ever cut
  char achChunk[256];
  INDEX ct = 0;
  for (; *pch != 0; pch++) {
    if (ct > (INDEX)sizeof(achChunk) - 3) {
      achChunk[ct] = 0;
      strResult += achChunk;
      ct = 0;
    }
    switch (*pch) {
    case '\n': achChunk[ct++] = '\\'; achChunk[ct++] = 'n'; break;
    case '\r': achChunk[ct++] = '\\'; achChunk[ct++] = 'r'; break;
    case '"':  achChunk[ct++] = '\\'; achChunk[ct++] = '"'; break;
    case '\\': achChunk[ct++] = '\\'; achChunk[ct++] = '\\'; break;
    default:   achChunk[ct++] = *pch; break;
    }
  }
  achChunk[ct] = 0;
  strResult += achChunk;
  return strResult;
}

static CTString ConvertedCopy(const CTString &str, int (*pfnConvert)(int))
{
  CTString strResult = str;
  for (char *pch = strResult.str_String; *pch != 0; pch++) {
    *pch = (char)pfnConvert((unsigned char)*pch);
  }
  return strResult;
}

CTString ToUpper(const CTString &str) { return ConvertedCopy(str, toupper); }
CTString ToLower(const CTString &str) { return ConvertedCopy(str, tolower); }

CTString RemoveSubstring(const CTString &strFull, const CTString &strSub)
{
  CTString strFullL = ToLower(strFull);
  const CTString strSubL = ToLower(strSub);
  const char *pchFound = strstr(strFullL.str_String, strSubL.str_String);
  if (pchFound == NULL || strSubL.str_String[0] == 0) {
    return strFullL;
  }
  const INDEX iPos = (INDEX)(pchFound - strFullL.str_String);
  CTString strBefore = strFullL;
  strBefore.TrimRight(iPos);
  return strBefore + CTString(pchFound + strlen(strSubL.str_String));
}

static void Echo(const CTString &str)
{
  CPutString(str.str_String);
}

static CTString UndecorateString(const CTString &str)
{
  return str.Undecorated();
}

static INDEX MatchStrings(const CTString &strString, const CTString &strPattern)
{
  return strString.Matches(strPattern) ? 1 : 0;
}

// Scripts of any mod and remote administrators reach these two: they may name files inside
// the game's directories only.
static CTString MyLoadString(const CTString &strFileName)
{
  CTString strResult;
  if (!IsSafeRelativeName(strFileName)) return strResult;
  try {
    ShellLoadScriptText_t(strFileName, strResult);
  } catch (char *) {
    return CTString("");
  }
  return strResult;
}

// Files that decide what code runs: the binaries, libraries and the class files that choose
// them, and the settings script run at the next start.
static BOOL IsCodeName(const CTFileName &fnm)
{
  const CTString strExt = fnm.FileExt();
  // extensions and names compare without regard to case, as the file system's lookups do
  if (strExt == ".so" || strExt == ".dll" || strExt == ".ecl" || fnm == "Scripts/PersistentSymbols.ini") {
    return TRUE;
  }
  // a directory "Bin" anywhere: the installation's binaries and those of every mod
  return ToLower(CTString("/") + fnm.FileDir()).FindSubstr("/bin/") != -1;
}

// A script may write any file but those, and nothing under one of their names: a directory
// named as a protected file, or as one with more behind it ("<file>.tmp/x"), is refused.
static BOOL IsCodeFile(const CTFileName &fnmGiven)
{
  // "." components and empty ones name the same file
  CTString strName = CTString("/") + fnmGiven;
  while (strName.ReplaceSubstr("/./", "/") || strName.ReplaceSubstr("//", "/")) {
  }
  const char *strStart = strName.str_String + 1;
  const char *pchLastSlash = strrchr(strStart, '/');
  for (const char *pch = strStart; pchLastSlash != NULL && pch < pchLastSlash; pch++) {
    if (pch[1] == '/' || pch[1] == '.') {
      CTString strLeading = strStart;
      strLeading.str_String[pch + 1 - strStart] = 0;
      if (IsCodeName(strLeading)) {
        return TRUE;
      }
    }
  }
  return IsCodeName(CTString(strStart));
}

// Whatever keeps the text from being saved, the engine's own files included, is passed over
// without a word.
static void MySaveString(const CTString &strFileName, const CTString &strText)
{
  if (!IsSafeRelativeName(strFileName)) return;
  try {
    const CTFileName fnm = CTFileName::convertFromWin32_t(strFileName.str_String);
    if (IsCodeFile(fnm)) return;
    CTString strCopy = strText;
    strCopy.Save_t(fnm);
  } catch (char *) {
  }
}

// ---- diagnostics ----

static void MemoryInfo(void)
{
}

void ReportGlobalMemoryStatus(void)
{
}

// Provoking a crash on purpose would only bring down the engine here, with no report of use.
static void MakeAccessViolation(INDEX bDont)
{
  if (bDont) return;
  CPrintF("MakeAccessViolation: not supported on this platform\n");
}

static void MakeStackOverflow(INDEX bDont)
{
  if (bDont) return;
  CPrintF("MakeStackOverflow: not supported on this platform\n");
}

static void MakeFatalError(INDEX bDont)
{
  if (bDont) return;
  FatalError("MakeFatalError()");
}

// ---- help ----

CTString GetShellSymbolHelp_t(const CTString &strSymbol)
{
  const CTString strPattern = strSymbol + CTString("*");
  CTFileStream strm;
  strm.Open_t(CTFileName(CTString(CTFileName::convertFromWin32("Help\\ShellSymbols.txt"))));
  while (!strm.AtEOF()) {
    CTString strName, strText;
    strm.GetLine_t(strName, ':');
    strName.TrimSpacesLeft();
    strName.TrimSpacesRight();
    // blanks after the last entry are no entry
    if (strName == "" && strm.AtEOF()) break;
    strm.GetLine_t(strText, '$');
    strText.TrimSpacesLeft();
    strText.TrimSpacesRight();
    if (strName.Matches(strPattern)) return strText;
  }
  return CTString("");
}

BOOL CheckShellSymbolHelp(const CTString &strSymbol)
{
  try {
    return GetShellSymbolHelp_t(strSymbol) != "";
  } catch (char *) {
    return FALSE;
  }
}

void PrintShellSymbolHelp(const CTString &strSymbol)
{
  try {
    const CTString strHelp = GetShellSymbolHelp_t(strSymbol);
    if (strHelp != "") {
      CPrintF("%s\n", strHelp.str_String);
    } else {
      CPrintF(TRANS("No help found for '%s'.\n"), strSymbol.str_String);
    }
  } catch (char *strError) {
    CPrintF(TRANS("Cannot print help for '%s': %s\n"), strSymbol.str_String, strError);
  }
}

// ---- listing ----

// Passwords of the server and of remote administration must not show on a screen or in the log.
static BOOL IsSecretName(const CTString &strName)
{
  return ToLower(strName).FindSubstr("password") != -1;
}

void ListSymbolsByPattern(CTString strPattern)
{
  CTSingleLock slShell(&_pShell->sh_csShell, TRUE);
  for (INDEX iSymbol = 0; iSymbol < _pShell->sh_assSymbols.Count(); iSymbol++) {
    CShellSymbol &ss = _pShell->sh_assSymbols[iSymbol];
    if (!(ss.ss_ulFlags & SSF_USER) || !ss.ss_strName.Matches(strPattern)) continue;
    const char *strName = ss.ss_strName.str_String;

    if (ss.ss_ulFlags & SSF_CONSTANT) CPrintF("const ");
    if (ss.ss_ulFlags & SSF_PERSISTENT) CPrintF("persistent ");

    const ShellType &st = _shell_ast[ss.ss_istType];
    if (st.st_sttType == STT_FUNCTION) {
      CPrintF("void %s(void)", strName);
    } else if (st.st_sttType == STT_ARRAY) {
      switch (_shell_ast[st.st_istBaseType].st_sttType) {
      case STT_INDEX:  CPrintF("INDEX %s[%d]", strName, st.st_ctArraySize); break;
      case STT_STRING: CPrintF("CTString %s[%d]", strName, st.st_ctArraySize); break;
      case STT_FLOAT:  CPrintF("FLOAT %s[%d]", strName, st.st_ctArraySize); break;
      default: break;
      }
    } else {
      switch (st.st_sttType) {
      case STT_INDEX: {
        const INDEX i = *(const INDEX *)ss.ss_pvValue;
        CPrintF("INDEX %s = %d (0x%08x)", strName, i, (ULONG)i);
        break; }
      case STT_FLOAT:
        CPrintF("FLOAT %s = %g", strName, (double)*(const FLOAT *)ss.ss_pvValue);
        break;
      case STT_STRING:
        CPrintF("CTString %s = \"%s\"", strName,
                IsSecretName(ss.ss_strName) ? "***" : ((const CTString *)ss.ss_pvValue)->str_String);
        break;
      default: break;
      }
    }
    if (!CheckShellSymbolHelp(ss.ss_strName)) CPrintF("%s", TRANS(" help N/A"));
    CPrintF("\n");
  }
}

static void ListSymbols(void)
{
  CPrintF(TRANS("Useful symbols:\n"));
  ListSymbolsByPattern("*");
}

// ---- command scripts ----

static void LoadCommands(void)
{
  CDynamicStackArray<CTFileName> afnmCommands;
  MakeDirList(afnmCommands, CTFileName(CTString(CTFileName::convertFromWin32("Scripts\\Commands\\"))),
              CTString(CTFileName::convertFromWin32("*.ini")), DIRLIST_RECURSIVE);

  for (INDEX i = 0; i < afnmCommands.Count(); i++) {
    const CTFileName fnm = afnmCommands[i];
    CTString strScript;
    try {
      strScript.Load_t(fnm);
    } catch (char *strError) {
      CPrintF("%s\n", strError);
      continue;
    }

    const CTString strName = fnm.FileName();
    CShellSymbol &ss = *_pShell->GetSymbol(strName, FALSE);
    // declared as a parsed "user extern CTString <name>;" would be
    const INDEX istType = ShellTypeNewString();
    void *pvOldNextToDeclare = _pvNextToDeclare;
    _pvNextToDeclare = NULL;
    Declaration(SSF_USER | SSF_EXTERN, istType, ss, NULL, NULL);
    _pvNextToDeclare = pvOldNextToDeclare;
    ShellTypeDelete(istType);

    if (_shell_ast[ss.ss_istType].st_sttType != STT_STRING || (ss.ss_ulFlags & SSF_CONSTANT)) {
      _pShell->ErrorF("Symbol '%s' is not suitable to be a command", ss.ss_strName.str_String);
      continue;
    }
    *(CTString *)ss.ss_pvValue = CTString("!command ") + strScript;
  }
}

// ---- declarations ----

// The built-in symbols, declared by CShell::Initialize in this order.
static CShellDeclarations _sdsShell;
static INDEX _bTRUE = 1;
static INDEX _bFALSE = 0;
SHELL_SYMBOL(_sdsShell, "const INDEX TRUE;", &_bTRUE);
SHELL_SYMBOL(_sdsShell, "const INDEX FALSE;", &_bFALSE);
SHELL_SYMBOL(_sdsShell, "const INDEX ON;", &_bTRUE);
SHELL_SYMBOL(_sdsShell, "const INDEX OFF;", &_bFALSE);
SHELL_SYMBOL(_sdsShell, "const INDEX YES;", &_bTRUE);
SHELL_SYMBOL(_sdsShell, "const INDEX NO;", &_bFALSE);
SHELL_FUNCTION(_sdsShell, "user ", void, LoadCommands, (void));
SHELL_FUNCTION(_sdsShell, "user ", void, ListSymbols, (void));
SHELL_FUNCTION(_sdsShell, "user ", void, MemoryInfo, (void));
SHELL_FUNCTION(_sdsShell, "user ", void, MakeAccessViolation, (INDEX));
SHELL_FUNCTION(_sdsShell, "user ", void, MakeStackOverflow, (INDEX));
SHELL_FUNCTION(_sdsShell, "user ", void, MakeFatalError, (INDEX));
SHELL_SETTING(_sdsShell, "persistent user ", INDEX, con_iLastLines, 5);
SHELL_ARRAY(_sdsShell, "persistent user ", FLOAT, tmp_af, 10);
SHELL_ARRAY(_sdsShell, "persistent user ", INDEX, tmp_ai, 10);
SHELL_SETTING(_sdsShell, "persistent user ", INDEX, tmp_i, 0);
SHELL_SETTING(_sdsShell, "persistent user ", FLOAT, tmp_fAdd, 0.0f);
SHELL_FUNCTION(_sdsShell, "user ", void, Echo, (CTString));
SHELL_FUNCTION(_sdsShell, "user ", CTString, UndecorateString, (CTString));
SHELL_SYMBOL(_sdsShell, "user INDEX Matches(CTString, CTString);", &MatchStrings);
SHELL_SYMBOL(_sdsShell, "user CTString LoadString(CTString);", &MyLoadString);
SHELL_SYMBOL(_sdsShell, "user void SaveString(CTString, CTString);", &MySaveString);
SHELL_FUNCTION(_sdsShell, "user ", CTString, RemoveSubstring, (CTString, CTString));
SHELL_FUNCTION(_sdsShell, "user ", CTString, ToUpper, (CTString));
SHELL_FUNCTION(_sdsShell, "user ", CTString, ToLower, (CTString));

void CShell::Initialize(void)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  DeclareSymbols(_sdsShell);
}

// ---- persistent symbols ----

static CTString IndexText(INDEX i)
{
  return CTString(0, "%d", i);
}

// A value that would not read back as a number is saved as 0.
static CTString FloatText(FLOAT f)
{
  return CTString(0, "%g", std::isfinite(f) ? (double)f : 0.0);
}

// The script line(s) of one persistent symbol; throws for a kind that cannot be saved.
static void WriteSymbolLines_t(CTStream &strm, const CShellSymbol &ss)
{
  const CTString &strName = ss.ss_strName;
  const CTString strUser = (ss.ss_ulFlags & SSF_USER) ? CTString("user ") : CTString("");
  const ShellType &st = _shell_ast[ss.ss_istType];
  const CTString strDecl = CTString("persistent extern ") + strUser;
  const INDEX stt = st.st_sttType;

  if (stt == STT_INDEX) {
    strm.PutString_t((strDecl + "INDEX " + strName + "=(INDEX)" + IndexText(*(INDEX *)ss.ss_pvValue) + ";\n").str_String);
  } else if (stt == STT_FLOAT) {
    strm.PutString_t((strDecl + "FLOAT " + strName + "=(FLOAT)" + FloatText(*(FLOAT *)ss.ss_pvValue) + ";\n").str_String);
  } else if (stt == STT_STRING) {
    strm.PutString_t((strDecl + "CTString " + strName + "=\"" + ScriptEsc(*(CTString *)ss.ss_pvValue) + "\";\n").str_String);
  } else if (stt == STT_ARRAY) {
    const INDEX sttElement = _shell_ast[st.st_istBaseType].st_sttType;
    if (sttElement != STT_INDEX && sttElement != STT_FLOAT && sttElement != STT_STRING) {
      ThrowF_t("%s is an array of wrong type", strName.str_String);
    }
    for (INDEX i = 0; i < st.st_ctArraySize; i++) {
      const CTString strElement = strName + "[" + IndexText(i) + "]=";
      CTString strLine;
      if (sttElement == STT_INDEX) {
        strLine = strElement + "(INDEX)" + IndexText(((INDEX *)ss.ss_pvValue)[i]) + ";\n";
      } else if (sttElement == STT_FLOAT) {
        strLine = strElement + "(FLOAT)" + FloatText(((FLOAT *)ss.ss_pvValue)[i]) + ";\n";
      } else {
        strLine = strElement + "\"" + ScriptEsc(((CTString *)ss.ss_pvValue)[i]) + "\";\n";
      }
      strm.PutString_t(strLine.str_String);
    }
  } else {
    ThrowF_t("%s of wrong type", strName.str_String);
  }
}

// A script of one statement a line (the saved settings, the user's controls): each line runs as
// a text of its own, so that a damaged line costs only its own statement (and is reported with
// the script's name and its line) and a script of any length runs whole, never meeting the
// parser's stack limit.
void CShell::ExecuteLines(const CTString &strName, const CTString &strText, INDEX iFirstLine)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  // each line keeps its line end, which ends a // comment
  CTString strLines = strText;
  INDEX iLine = iFirstLine;
  for (char *pchLine = strLines.str_String; *pchLine != 0; iLine++) {
    const char *pchEnd = strchr(pchLine, '\n');
    const size_t ctLine = pchEnd != NULL ? (size_t)(pchEnd - pchLine) + 1 : strlen(pchLine);
    if (strspn(pchLine, " \t\n") < ctLine) {
      const char chNext = pchLine[ctLine];
      pchLine[ctLine] = 0;
      const CTString strLine(pchLine);
      pchLine[ctLine] = chNext;
      ShellRunText(strName.str_String, strLine, iLine);
    }
    pchLine += ctLine;
  }
}

void CShell::RestorePersistentSymbols(const CTFileName &fnmScript)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  CTString strText;
  try {
    strText.Load_t(fnmScript);
  } catch (char *strError) {
    ErrorF("Cannot load script file '%s': %s", fnmScript.str_String, strError);
    return;
  }
  ExecuteLines(fnmScript, strText, 1);
}

// The settings are replaced whole or not at all, so that a failure never leaves the user with
// half of them.
void CShell::StorePersistentSymbols(const CTFileName &fnmScript)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  CTFileReplacement strm;
  try {
    strm.CreateTemp_t(fnmScript);
    strm.PutString_t("// automatically saved persistent symbols:\n");
    for (INDEX iSymbol = 0; iSymbol < sh_assSymbols.Count(); iSymbol++) {
      const CShellSymbol &ss = sh_assSymbols[iSymbol];
      if (!(ss.ss_ulFlags & SSF_PERSISTENT)) continue;
      WriteSymbolLines_t(strm, ss);
    }
    strm.Commit_t();
  } catch (char *strError) {
    // abandoning the temporary never throws, so the message stays valid
    strm.Abandon();
    WarningMessage(TRANS("Cannot save persistent symbols:\n%s"), strError);
  }
}
