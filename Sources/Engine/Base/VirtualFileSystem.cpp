#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Base/RelativeNames.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileSystem.h>
#include <Engine/Base/SDL/GameDirectory.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/Unzip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

CTFileName _fnmApplicationPath;
CTFileName _fnmApplicationPathTMP;
BOOL _bPortableVersion = FALSE;
CTFileName _fnmMod;
CTFileName _fnmCDPath;
CTString _strModName;
CTString _strModURL;
CTString _strModExt;
CDynamicStackArray<CTFileName> _afnmBaseWriteInc;
CDynamicStackArray<CTFileName> _afnmBaseWriteExc;
CDynamicStackArray<CTFileName> _afnmBaseBrowseInc;
CDynamicStackArray<CTFileName> _afnmBaseBrowseExc;
CDynamicStackArray<CTFileName> _afnmNoCRC;
ULONG _ulPageSize = 0;

static CTFileName _fnmApp;

// Names that always belong to the user, not to the installation.
static const char *_astrUserPrefixes[] = {
  "SaveGame", "Scripts/PersistentSymbols.ini", "Data/ZelkorVrem.gms", "Temp/ConsoleHistory.txt",
  "Demos/Demo", "Players", "ScreenShots",
};

// Every name and joined path must fit the 1024-byte conversion buffers whole.
static BOOL FitsBuffer(const CTString &str)
{
  return strlen(str.str_String) <= FILENAME_BUFFER_SIZE - 1;
}

// A path is on disk when it is a regular file that opens for reading. A directory opens too,
// but a stream on it reads nothing and never reaches its end, so it is no file here.
static BOOL ExistsOnDisk(const CTString &strPath)
{
  if (!FitsBuffer(strPath)) {
    return FALSE;
  }
  // a pipe or a device would block the opening, or never end: only regular files count
  struct stat st;
  if (stat(strPath.str_String, &st) != 0 || !S_ISREG(st.st_mode)) {
    return FALSE;
  }
  FILE *f = fopen(strPath.str_String, "rb");
  if (f == NULL) {
    return FALSE;
  }
  fclose(f);
  return TRUE;
}

// Data files, class files and names sent by a server are engine names: while the installation
// path is in force none of them may reach above the installation or the user directory. Joined
// to a base directory, a name that starts with a separator stays below it; only a ".." component
// leads out.
static BOOL LeadsOutOfBaseDirectory(const CTString &strConverted)
{
  if (_fnmApplicationPath == "") {
    return FALSE;
  }
  const char *strName = strConverted.str_String;
  while (*strName == '/' || *strName == '\\') {
    strName++;
  }
  return !IsSafeRelativeName(CTString(strName));
}

CTFileName convertWindow1251ToUtf8(const CTFileName &fnm)
{
  CTString strUtf8 = strWindow1251ToUtf8(fnm);
  return CTString(CTFileName::convertFromWin32(strUtf8.str_String));
}

// Names that belong to the user, however the installation keeps them.
static BOOL IsUserFileName(const CTFileName &fnmFile)
{
  for (size_t i = 0; i < ARRAYCOUNT(_astrUserPrefixes); i++) {
    if (strncmp(fnmFile.str_String, _astrUserPrefixes[i], strlen(_astrUserPrefixes[i])) == 0) {
      return TRUE;
    }
  }
  if (strncmp(fnmFile.str_String, "Levels", 6) == 0 && fnmFile.FileExt() == ".vis") {
    return TRUE;
  }
  return strncmp(fnmFile.FileName().str_String, "Controls", 8) == 0;
}

// A portable installation keeps the user's files among its own.
static BOOL IsUserFile(const CTFileName &fnmFile)
{
  return !_bPortableVersion && IsUserFileName(fnmFile);
}

// The base directory of a name, and the name as it is joined to it.
static CTFileName ChooseBaseDirectory(const CTFileName &fnmFile, CTFileName &fnmName)
{
  fnmName = fnmFile;
  // the setting is looked up only for libraries: most names never need it
  if (fnmFile.FileExt() == ".so" && _pShell != NULL && _pShell->GetINDEX("sys_iSysPath") == 1) {
    fnmName = CTString(fnmFile.FileName() + fnmFile.FileExt());
    return _fnmModLibPath;
  }
  return IsUserFile(fnmFile) ? _fnmUserDir : _fnmApplicationPath;
}

static INDEX ExpandFilePath_read(ULONG ulType, const CTFileName &fnmFile, const CTString &strConverted,
  CTFileName &fnmExpanded)
{
  const CTString strBase = _fnmApplicationPathTMP;
  const BOOL bMod = _fnmMod != "";
  const INDEX iEntry = UNZIPGetFileIndex(fnmFile);
  const BOOL bArchive = iEntry != -1 && !(ulType & EXPAND_NOARCHIVES);
  const BOOL bModArchive = bArchive && UNZIPIsFileAtIndexMod(iEntry);

  const CTString strModFile = strBase + _fnmMod + strConverted;
  // a name that already is a full path inside the base directory is taken as it is; the case
  // counts, as a directory named in other letters is another one, maybe outside
  const BOOL bFullPath = strncmp(strConverted.str_String, strBase.str_String, strlen(strBase.str_String)) == 0;
  const CTString strBaseFile = bFullPath ? strConverted : strBase + strConverted;

  if (bMod && !fil_bPreferZips && ExistsOnDisk(strModFile)) {
    fnmExpanded = strModFile;
    return EXPANDED_FILE;
  }
  if (bMod && bModArchive) {
    fnmExpanded = fnmFile;
    return EXPANDED_MODARCHIVE;
  }
  if (bMod && fil_bPreferZips && ExistsOnDisk(strModFile)) {
    fnmExpanded = strModFile;
    return EXPANDED_FILE;
  }
  if (!fil_bPreferZips && ExistsOnDisk(strBaseFile)) {
    fnmExpanded = strBaseFile;
    return EXPANDED_FILE;
  }
  if (bArchive) {
    fnmExpanded = fnmFile;
    return EXPANDED_ARCHIVE;
  }
  if (fil_bPreferZips && ExistsOnDisk(strBase + strConverted)) {
    fnmExpanded = strBase + strConverted;
    return EXPANDED_FILE;
  }
  if (_fnmCDPath != "") {
    const CTString strCDModFile = _fnmCDPath + _fnmMod + strConverted;
    if (bMod && ExistsOnDisk(strCDModFile)) {
      fnmExpanded = strCDModFile;
      return EXPANDED_FILE;
    }
    const CTString strCDFile = _fnmCDPath + strConverted;
    if (ExistsOnDisk(strCDFile)) {
      fnmExpanded = strCDFile;
      return EXPANDED_FILE;
    }
  }
  return EXPANDED_NONE;
}

INDEX ExpandFilePath_read(ULONG ulType, const CTFileName &fnmFile, CTFileName &fnmExpanded)
{
  const CTString strConverted = convertWindow1251ToUtf8(fnmFile);
  return ExpandFilePath_read(ulType, fnmFile, strConverted, fnmExpanded);
}

INDEX ExpandFilePath(ULONG ulType, const CTFileName &fnmGiven, CTFileName &fnmExpanded)
{
  CTFileName fnmFile;
  _fnmApplicationPathTMP = ChooseBaseDirectory(fnmGiven, fnmFile);
  const CTString strBase = _fnmApplicationPathTMP;
  fnmExpanded = CTString("");

  // a name longer than the buffers is refused, never cut to some other name
  if (!FitsBuffer(fnmFile)) {
    errno = ENAMETOOLONG;
    return EXPANDED_NONE;
  }
  const CTString strConverted = convertWindow1251ToUtf8(fnmFile);
  // the UTF-8 form can outgrow the buffers; its empty stand-in would name the base directory
  if (strConverted == "" && fnmFile != "") {
    errno = ENAMETOOLONG;
    return EXPANDED_NONE;
  }
  // refused as a name that cannot be expanded, for writing too
  if (LeadsOutOfBaseDirectory(strConverted)) {
    errno = EACCES;
    return EXPANDED_NONE;
  }
  const CTString strPath = strBase + strConverted;

  if (ulType & EXPAND_WRITE) {
    CTString strWrite = strPath;
    if (_fnmMod != "" && !(FileMatchesList(_afnmBaseWriteInc, fnmFile) && !FileMatchesList(_afnmBaseWriteExc, fnmFile))) {
      strWrite = strBase + _fnmMod + strConverted;
    }
    if (!FitsBuffer(strWrite)) {
      errno = ENAMETOOLONG;
      return EXPANDED_NONE;
    }
    VerifyDirsExist(CTFileName(strWrite).FileDir());
    fnmExpanded = strWrite;
    return EXPANDED_FILE;
  }
  if (!FitsBuffer(strPath)) {
    errno = ENAMETOOLONG;
    return EXPANDED_NONE;
  }

  if (ulType & EXPAND_READ) {
    INDEX iResult = ExpandFilePath_read(ulType, fnmFile, strConverted, fnmExpanded);
    if (iResult != EXPANDED_NONE) {
      return iResult;
    }
    // music comes in either format: the other one stands in for a missing file
    CTFileName fnmSubstitute = fnmFile;
    const CTFileName fnmExt = fnmFile.FileExt();
    if (fnmExt == ".mp3") {
      fnmSubstitute = CTString(fnmFile.NoExt() + ".ogg");
    } else if (fnmExt == ".ogg") {
      fnmSubstitute = CTString(fnmFile.NoExt() + ".mp3");
    }
    iResult = ExpandFilePath_read(ulType, fnmSubstitute, convertWindow1251ToUtf8(fnmSubstitute), fnmExpanded);
    if (iResult != EXPANDED_NONE) {
      return iResult;
    }
    fnmExpanded = strPath;
    errno = ENOENT;
    return EXPANDED_NONE;
  }
  fnmExpanded = strPath;
  return EXPANDED_FILE;
}

void VerifyDirsExist(const CTFileName &fnmPath)
{
  const char *strSeparator = CFileSystem::GetDirSeparator();
  size_t ctSeparator = strlen(strSeparator);
  CTString strPath = fnmPath;
  const char *strFull = strPath.str_String;
  // a leading separator is the root of an absolute path; a relative path (the application
  // path ignored or empty) has its first directory before its first separator
  const char *pch = strFull;
  if (strncmp(pch, strSeparator, ctSeparator) == 0) {
    pch += ctSeparator;
  }
  for (pch = strstr(pch, strSeparator); pch != NULL; pch = strstr(pch + ctSeparator, strSeparator)) {
    CTString strDir, strRest;
    strPath.Split((INDEX)(pch - strFull), strDir, strRest);
    if (CFileSystem::IsDirectory(strDir.str_String)) {
      continue;
    }
    if (CFileSystem::Exists(strDir.str_String)) {
      CPrintF("Expected %s to be a directory, but it's a file!\n", (const char *)strDir.str_String);
      return;
    }
    CPrintF("Creating directory %s ...\n", (const char *)strDir.str_String);
    mkdir(strDir.str_String, 0700);
    if (!CFileSystem::IsDirectory(strDir.str_String)) {
      CPrintF("Creation of directory %s FAILED!\n", (const char *)strDir.str_String);
      return;
    }
  }
}

BOOL LoadFileList(CDynamicStackArray<CTFileName> &afnm, const CTFileName &fnmList)
{
  afnm.PopAll();
  try {
    CTFileStream strm;
    strm.Open_t(fnmList);
    while (!strm.AtEOF()) {
      CTString strLine;
      strm.GetLine_t(strLine);
      strLine.TrimSpacesLeft();
      strLine.TrimSpacesRight();
      if (strLine != "") {
        afnm.Push() = CTString(CTFileName::convertFromWin32(strLine.str_String));
      }
    }
    strm.Close();
  } catch (char *strError) {
    CPrintF("%s\n", strError);
    return FALSE;
  }
  return TRUE;
}

BOOL FileMatchesList(CDynamicStackArray<CTFileName> &afnm, const CTFileName &fnm)
{
  for (INDEX i = 0; i < afnm.Count(); i++) {
    if (fnm.Matches(afnm[i]) || fnm.HasPrefix(afnm[i])) {
      return TRUE;
    }
  }
  return FALSE;
}

static void AddArchivesOf(const CTString &strDir)
{
  CDynamicArray<CTString> *pafnm = _pFileSystem->FindFiles(strDir.str_String, "*.gro");
  for (INDEX i = 0; i < pafnm->Count(); i++) {
    UNZIPAddArchive(CTString(strDir + (*pafnm)[i]));
  }
  delete pafnm;
}

void InitStreams(void)
{
  _ulPageSize = 4096;
  _fnmApp = _fnmApplicationPath;

  if (_fnmMod == "") {
    // the file's whole text names the mod's directory
    CTString strDefaultMod;
    LoadStringVar(CTString("DefaultMod.txt"), strDefaultMod);
    // the mod's directory lies inside the installation: one that leads out could point the
    // engine's reads and writes anywhere; whether it holds a mod is for its lists to tell
    if (IsSafeRelativeName(strDefaultMod)) {
      _fnmMod = strDefaultMod;
    } else {
      CPrintF("%s", TRANS("Error: MOD not found!\n"));
    }
  }
  CPrintF(TRANS("Current mod: %s\n"), _fnmMod == "" ? TRANS("<none>") : _fnmMod.str_String);

  if (_fnmMod != "") {
    CPrintF("%s", TRANS("Loading mod include/exclude lists...\n"));
    BOOL bOK = FALSE;
    bOK |= LoadFileList(_afnmBaseWriteInc, CTString("BaseWriteInclude.lst"));
    bOK |= LoadFileList(_afnmBaseWriteExc, CTString("BaseWriteExclude.lst"));
    bOK |= LoadFileList(_afnmBaseBrowseInc, CTString("BaseBrowseInclude.lst"));
    bOK |= LoadFileList(_afnmBaseBrowseExc, CTString("BaseBrowseExclude.lst"));
    if (bOK) {
      CTFileName fnmDir = _fnmMod;
      fnmDir.TrimRight(strlen(fnmDir.str_String) - strlen(CFileSystem::GetDirSeparator()));
      _strModName = CTString(fnmDir.FileName());
    } else {
      _fnmMod = CTString("");
      CPrintF("%s", TRANS("Error: MOD not found!\n"));
    }
  }

  _strModExt = CTString("");
  CTFileName fnmExpanded;
  if (ExpandFilePath(EXPAND_READ, CTString("ModEXT.txt"), fnmExpanded) != EXPANDED_NONE) {
    LoadStringVar(CTString("ModEXT.txt"), _strModExt);
  } else {
    LoadStringVar(CTString("ModExt.txt"), _strModExt);
  }

  CPrintF("%s", TRANS("Loading group files...\n"));
  AddArchivesOf(_fnmApplicationPath);
  if (_fnmMod != "") {
    AddArchivesOf(_fnmApplicationPath + _fnmMod);
  }
  if (_fnmCDPath != "") {
    AddArchivesOf(_fnmCDPath);
    if (_fnmMod != "") {
      AddArchivesOf(_fnmCDPath + _fnmMod);
    }
  }
  try {
    UNZIPReadDirectoriesReverse_t();
  } catch (char *strError) {
    CPrintF(TRANS("There were group file errors:\n%s"), strError);
  }
  CPrintF("\n");

  LoadFileList(_afnmNoCRC, CTString(CTFileName::convertFromWin32("Data\\NoCRC.lst")));
}

void EndStreams(void)
{
}

void UseApplicationPath(void)
{
  _fnmApplicationPath = _fnmApp;
}

void IgnoreApplicationPath(void)
{
  _fnmApplicationPath = CTString("");
}

BOOL FileExists(const CTFileName &fnmFile)
{
  if (fnmFile == "") {
    return FALSE;
  }
  try {
    CTFileStream strm;
    strm.Open_t(fnmFile);
    strm.Close();
  } catch (char *) {
    return FALSE;
  }
  return TRUE;
}

// The disk name a write of the file would go to; FALSE where writing it is refused.
static BOOL ExpandForWriting(const CTFileName &fnmFile, CTFileName &fnmExpanded)
{
  return ExpandFilePath(EXPAND_WRITE, fnmFile, fnmExpanded) != EXPANDED_NONE;
}

BOOL FileExistsForWriting(const CTFileName &fnmFile)
{
  if (fnmFile == "") {
    return FALSE;
  }
  CTFileName fnmExpanded;
  return ExpandForWriting(fnmFile, fnmExpanded) && ExistsOnDisk(fnmExpanded);
}

INDEX GetFileTimeStamp_t(const CTFileName &fnmFile)
{
  CTFileName fnmExpanded;
  if (ExpandFilePath(EXPAND_READ, fnmFile, fnmExpanded) != EXPANDED_FILE) {
    return 0;
  }
  int fd = open(fnmExpanded.str_String, O_RDONLY);
  if (fd < 0) {
    ThrowF_t(TRANS("Cannot open file '%s' for reading"), fnmFile.str_String);
  }
  struct stat st;
  INDEX iTime = fstat(fd, &st) == 0 ? (INDEX)st.st_mtime : 0;
  close(fd);
  return iTime;
}

ULONG GetFileCRC32_t(const CTFileName &fnmFile)
{
  CTFileStream strm;
  strm.Open_t(fnmFile);
  ULONG ulCRC = strm.GetStreamCRC32_t();
  strm.Close();
  return ulCRC;
}

BOOL IsFileReadOnly(const CTFileName &fnmFile)
{
  CTFileName fnmExpanded;
  if (ExpandFilePath(EXPAND_READ, fnmFile, fnmExpanded) != EXPANDED_FILE) {
    return FALSE;
  }
  int fd = open(fnmExpanded.str_String, O_RDONLY);
  if (fd < 0) {
    return FALSE;
  }
  struct stat st;
  BOOL bReadOnly = fstat(fd, &st) == 0 && !(st.st_mode & S_IWUSR);
  close(fd);
  return bReadOnly;
}

BOOL RemoveFile(const CTFileName &fnmFile)
{
  CTFileName fnmExpanded;
  return ExpandForWriting(fnmFile, fnmExpanded) && unlink(fnmExpanded.str_String) == 0;
}
