#include <Engine/Base/VirtualFileSystem.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/FileSystem.h>
#include <Engine/Base/Unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

CTFileName _fnmApplicationPath;
CTFileName _fnmApplicationPathTMP;
CTFileName _fnmMod;
CTFileName _fnmCDPath;
INDEX fil_bPreferZips = 0;

// A path is on disk when it opens for reading.
static BOOL ExistsOnDisk(const CTString &strPath)
{
  FILE *f = fopen(strPath.str_String, "rb");
  if (f == NULL) {
    return FALSE;
  }
  fclose(f);
  return TRUE;
}

// Every name and joined path must fit the 1024-byte buffers whole.
static BOOL FitsBuffer(const CTString &str)
{
  return strlen(str.str_String) <= FILENAME_BUFFER_SIZE - 1;
}

static INDEX ExpandFilePath_read(ULONG ulType, const CTFileName &fnmFile, const CTString &strBase,
  const CTString &strConverted, CTFileName &fnmExpanded)
{
  INDEX iEntry = UNZIPGetFileIndex(fnmFile);
  BOOL bArchive = iEntry != -1 && !(ulType & EXPAND_NOARCHIVES);

  // a name that already is a full path inside the installation is taken as it is
  CTString strDisk = CTString(strConverted).HasPrefix(strBase) ? CTString(strConverted) : strBase + strConverted;
  BOOL bDiskFits = FitsBuffer(strDisk);

  if (!fil_bPreferZips && bDiskFits && ExistsOnDisk(strDisk)) {
    fnmExpanded = strDisk;
    return EXPANDED_FILE;
  }
  if (bArchive) {
    fnmExpanded = fnmFile;
    return EXPANDED_ARCHIVE;
  }
  if (fil_bPreferZips && bDiskFits && ExistsOnDisk(strBase + strConverted)) {
    fnmExpanded = strBase + strConverted;
    return EXPANDED_FILE;
  }
  return EXPANDED_NONE;
}

INDEX ExpandFilePath(ULONG ulType, const CTFileName &fnmFile, CTFileName &fnmExpanded)
{
  _fnmApplicationPathTMP = _fnmApplicationPath;
  const CTString strBase = _fnmApplicationPath;
  fnmExpanded = CTString("");

  // a name longer than the buffers is refused, never cut to some other name
  if (!FitsBuffer(fnmFile)) {
    errno = ENAMETOOLONG;
    return EXPANDED_NONE;
  }
  const CTString strConverted = CTString(CTFileName::convertFromWin32(fnmFile.str_String));
  const CTString strPath = strBase + strConverted;
  if (!FitsBuffer(strPath)) {
    errno = ENAMETOOLONG;
    return EXPANDED_NONE;
  }

  if (ulType & EXPAND_WRITE) {
    VerifyDirsExist(CTFileName(strPath).FileDir());
    fnmExpanded = strPath;
    return EXPANDED_FILE;
  }
  if (ulType & EXPAND_READ) {
    INDEX iResult = ExpandFilePath_read(ulType, fnmFile, strBase, strConverted, fnmExpanded);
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
  // the first separator is the root of an absolute path
  const char *pch = strstr(strFull, strSeparator);
  if (pch == NULL) {
    return;
  }
  for (pch = strstr(pch + ctSeparator, strSeparator); pch != NULL; pch = strstr(pch + ctSeparator, strSeparator)) {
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
