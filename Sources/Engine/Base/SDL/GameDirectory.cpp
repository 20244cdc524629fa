/*
 * Works out where the program, its libraries and its data lie. SetupApplicationDirectories has to
 * run first, because it fills the executable, application and user paths that the later steps
 * read. SetupGameDirectories then picks the library directory and, for an executable under
 * /usr/bin/, looks for one known archive in the cached, system and user directories before walking
 * the home directory. The walk reports through the globals _path and _testfiledone, and a
 * confirmed result is saved for the next start.
 */
#include <Engine/Base/SDL/GameDirectory.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileSystem.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Engine.h>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>

char strExePath[GAMEDIR_PATHSIZE] = "";
char strDirPath[GAMEDIR_PATHSIZE] = "";
CTFileName _fnmApplicationExe;
CTFileName _fnmUserDir;
CTFileName _fnmModLibPath;
// Code that uses this directory appends the "/" itself.
char _path[GAMEDIR_DATAPATHSIZE] = "";
UBYTE _testfiledone = 0;

// The word "debug" backwards: a build directory of that name below the executable's usual
// directory is one more level to climb to reach the installation.
static const char *_strDebugRev = "gubed";

// Library directories of a system installation, each with the word size of the builds it holds.
static const struct {
  const char *strDir;
  INDEX iBits;
} _aLibCandidates[] = {
  {"/usr/lib/aarch64-linux-gnu/", 64},
  {"/usr/lib/arm-linux-gnueabihf/", 32},
  {"/usr/lib/riscv64-linux-gnu/", 64},
  {"/usr/lib/s390x-linux-gnu/", 64},
  {"/usr/lib/powerpc64-linux-gnu/", 64},
  {"/usr/lib/x86_64-linux-gnu/", 64},
  {"/usr/lib/i386-linux-gnu/", 32},
  {"/usr/lib64/", 64},
  {"/usr/lib/", 32},
};

char *StrRev(char *str)
{
  size_t ct = strlen(str);
  // Without this exit an empty text would place the right-hand pointer before the start of the
  // buffer.
  if (ct < 2) {
    return str;
  }
  for (char *pchL = str, *pchR = str + ct - 1; pchL < pchR; pchL++, pchR--) {
    char ch = *pchL;
    *pchL = *pchR;
    *pchR = ch;
  }
  return str;
}

// Climbs from the executable to the installation on a reversed copy, where strstr finds the last
// separator first. For "/opt/game/Bin/Debug/" the copy is "/gubeD/niB/emag/tpo/"; the debug part,
// the next separator and "niB" are passed over, and "/emag/tpo/" turned back gives "/opt/game/".
// Without the debug level "/opt/game/Bin/" gives the same.
void SetupApplicationDirectories(void)
{
  const char *strSep = CFileSystem::GetDirSeparator();
  const size_t ctSep = strlen(strSep);
  char strSepRev[16];
  snprintf(strSepRev, sizeof(strSepRev), "%s", strSep);
  StrRev(strSepRev);
  char strSepDebugRev[32];
  snprintf(strSepDebugRev, sizeof(strSepDebugRev), "%s%s", strSepRev, _strDebugRev);

  char strWork[GAMEDIR_PATHSIZE];
  memset(strWork, 0, sizeof(strWork));
  memset(strExePath, 0, sizeof(strExePath));
  _pFileSystem->GetExecutablePath(strExePath, GAMEDIR_PATHSIZE);
  strExePath[GAMEDIR_PATHSIZE - 1] = 0;
  strcpy(strWork, strExePath);
  StrRev(strWork);

  // the reversed path's first separator is the path's last one
  char *pch = strstr(strWork, strSepRev);
  // A path without a separator is treated as a lone separator, which ends up as the root
  // directory.
  if (pch == NULL) {
    strcpy(strWork, strSepRev);
    pch = strWork;
  }
  // The comparison ignores case, so "Debug" and "debug" both count as the extra level.
  if (strncasecmp(pch, strSepDebugRev, strlen(strSepDebugRev)) == 0) {
    pch += strlen(strSepDebugRev);
  }
  if (strncmp(pch, strSepRev, ctSep) == 0) {
    pch += ctSep;
  }
  char *pchDir = strstr(pch, strSepRev);
  // Nothing is left above this level: for "/app" the rest is empty, and the root separator is put
  // in its place.
  if (pchDir == NULL) {
    strcpy(pch, strSepRev);
    pchDir = pch;
  }
  // Reversing from pchDir on leaves the passed-over part behind and puts the separator at the end
  // of the directory.
  StrRev(pchDir);
  snprintf(strDirPath, sizeof(strDirPath), "%.1023s", pchDir);

  _fnmApplicationPath = CTString(CTFileName::convertFromWin32(strDirPath));
  _fnmApplicationExe = CTString(CTFileName::convertFromWin32(strExePath));
  char strUser[GAMEDIR_PATHSIZE];
  memset(strUser, 0, sizeof(strUser));
  _pFileSystem->GetUserDirectory(strUser, sizeof(strUser));
  _fnmUserDir = CTString(CTFileName::convertFromWin32(strUser));

  // an executable outside the installation keeps its full directory
  try {
    _fnmApplicationExe.RemoveApplicationPath_t();
  } catch (char *) {
  }
}

void SetupGameDirectories(const CTString &strGameID)
{
  // This must come first, since it sets sys_iSysPath. Outside a system installation no data search
  // is made and the application path stays as derived from the executable.
  FindGameLibraries(strGameID);
  if (sys_iSysPath == 1) {
    FindGameDataDirectory(strGameID);
  }
}

void FindGameLibraries(const CTString &strGameID)
{
  // the 32-bit words of the files stay, but the libraries to load have this build's pointers
  sys_iGameBits = (INDEX)(sizeof(void *) * 8);
  CPrintF(TranslateConst("Running %d-bit version\n", 0), sys_iGameBits);

  // Nine characters are compared, the whole of "/usr/bin/", so "/usr/local/bin/" does not count as
  // a system installation.
  sys_iSysPath = strncmp(strExePath, "/usr/bin/", 9) == 0 ? 1 : 0;
  if (sys_iSysPath != 1) {
    _fnmModLibPath = _fnmApplicationPath;
    return;
  }
  // The first existing directory wins, so the directories named after an architecture are tested
  // before the general /usr/lib64/ and /usr/lib/.
  for (size_t i = 0; i < ARRAYCOUNT(_aLibCandidates); i++) {
    // A directory for the other word size is passed over even if it exists, as its libraries could
    // not be loaded into this process.
    if (_aLibCandidates[i].iBits != sys_iGameBits) {
      continue;
    }
    CTString strDir = CTString(_aLibCandidates[i].strDir) + strGameID;
    if (CFileSystem::IsDirectory(strDir.str_String)) {
      _fnmModLibPath = CTString(CTFileName::convertFromWin32((strDir + "/").str_String));
      return;
    }
  }
  CPrintF("%s", TranslateConst("ERROR: Game libraries not ound!\n", 0));
  FatalError(TranslateConst("Failed to search game libraries installed!\nPlease reinstall the game.\n"
    "See the log for more details.\nGame log is here: ~/.local/share/Zelkor-Engine/%s/ZelkorVrem.log", 0),
    strGameID.str_String);
}

CTString GameDataTestFile(const CTString &strGameID)
{
  return strGameID == "zelkorvremse" ? CTString("ZE1_00_Levels.gro") : CTString("1_00_music.gro");
}

CTFileName DataDirectoryCacheFile(void)
{
  return CTString(CTFileName::convertFromWin32((_fnmUserDir + _strLogFile + ".cfg").str_String));
}

// A candidate that did not fit the conversion buffer converts to "", which exists nowhere.
static CTString Converted(const CTString &str)
{
  return CTString(CTFileName::convertFromWin32(str.str_String));
}

void FindGameDataDirectory(const CTString &strGameID)
{
  const CTString strTestFile = GameDataTestFile(strGameID);
  const CTFileName fnmCache = DataDirectoryCacheFile();

  CTString strHomePath;
  if (access(fnmCache.str_String, F_OK) == 0) {
    int fd = open(fnmCache.str_String, O_RDONLY);
    if (fd >= 0) {
      // the last byte stays the terminator, whatever the file holds
      ssize_t ctRead = read(fd, _path, GAMEDIR_DATAPATHSIZE - 1);
      // A failed read returns -1, which must not be used as an index.
      if (ctRead >= 0) {
        _path[ctRead] = 0;
      }
      close(fd);
    }
    _path[GAMEDIR_DATAPATHSIZE - 1] = 0;
    // The cache file is a full buffer long; the directory is the text up to its first zero byte.
    strHomePath = CTString(_path) + "/";
    CPrintF(TranslateConst("Testing home path: %s\n", 0), strHomePath.str_String);
  }
  CPrintF(TranslateConst("Testing file: %s\n", 0), strTestFile.str_String);

  const CTString strSystemDir = CTString("/usr/share/") + strGameID + "/";
  const CTString strSystemFile = Converted(strSystemDir + strTestFile);
  const CTString strLocalFile = Converted(_fnmUserDir + strTestFile);
  const CTString strHomeFile = Converted(strHomePath + strTestFile);

  // The saved directory counts only while the test file is still in it; otherwise the search goes
  // on with the system and user directories.
  if (CFileSystem::Exists(strHomeFile.str_String)) {
    CPrintF(TranslateConst("Found path: %s\n", 0), strHomePath.str_String);
    _fnmApplicationPath = Converted(strHomePath);
    return;
  }
  CPrintF(TranslateConst("Testing system path: %s\n", 0), strSystemFile.str_String);
  CPrintF(TranslateConst("Testing local  path: %s\n", 0), strLocalFile.str_String);
  if (CFileSystem::Exists(strSystemFile.str_String)) {
    _fnmApplicationPath = Converted(strSystemDir);
    CPrintF(TranslateConst("Found usr path: %s\n", 0), _fnmApplicationPath.str_String);
    return;
  }
  if (CFileSystem::Exists(strLocalFile.str_String)) {
    _fnmApplicationPath = _fnmUserDir;
    CPrintF(TranslateConst("Found local path: %s\n", 0), _fnmApplicationPath.str_String);
    return;
  }

  InfoMessage(Translate("ETRSNo game files were found in /usr/share/%s/\n or %s\nThe home directory will be searched.", 4),
    strGameID.str_String, _fnmUserDir.str_String);
  // The home directory comes from the user database, not from the HOME variable. A user without an
  // entry gets an empty path.
  const struct passwd *ppw = getpwuid(getuid());
  const char *strHome = ppw != NULL && ppw->pw_dir != NULL ? ppw->pw_dir : "";
  if (!SearchHomeForGameData(strHome, strGameID)) {
    CPrintF("%s", TranslateConst("ERROR: Game data not ound!\n", 0));
    FatalError(TranslateConst("Failed to search game data!\nPlease put the game data in the paths:\n/usr/share/%s/\n"
      " or %s\n or somewhere in your home directory\nSee the log for more details.\n"
      "Game log is here: ~/.local/share/Zelkor-Engine/%s/ZelkorVrem.log", 0),
      strGameID.str_String, _fnmUserDir.str_String, strGameID.str_String);
  }
}

BOOL SearchHomeForGameData(const char *strHome, const CTString &strGameID)
{
  // The walk returns at once while this flag is set, so a result from an earlier search has to be
  // cleared.
  _testfiledone = 0;
  _list_dir(strHome, 0, strGameID);
  // The application path is changed before the test below, so it is different even after a FALSE
  // return.
  _fnmApplicationPath = Converted(CTString(_path) + "/");
  const CTString strFound = Converted(CTString(_path) + "/" + GameDataTestFile(strGameID));
  // The walk compares just the beginning of a file name, so the full name is checked here before
  // the directory is accepted and cached.
  if (!CFileSystem::Exists(strFound.str_String)) {
    return FALSE;
  }
  CPrintF(TranslateConst("Found home path: %s\n", 0), strFound.str_String);

  // overwritten in place, never truncated: the file stays exactly one buffer long
  const CTFileName fnmCache = DataDirectoryCacheFile();
  int fd = open(fnmCache.str_String, O_WRONLY | O_CREAT, 0600);
  // A failure to open or write is ignored: it costs a new search at the next start, not this
  // result.
  if (fd >= 0) {
    // Writing the full 2048 bytes also covers the remains of a longer path from an earlier run.
    ssize_t ctWritten = write(fd, _path, GAMEDIR_DATAPATHSIZE);
    (void)ctWritten;
    close(fd);
  }
  return TRUE;
}

void _list_dir(const char *strPath, INDEX iDepth, const CTString &strGameID)
{
  if (_testfiledone) {
    return;
  }
  // A directory that cannot be opened is passed over and the walk goes on with its neighbours.
  DIR *pdir = opendir(strPath);
  if (pdir == NULL) {
    return;
  }
  // any file named like the test file, whatever its extension
  const CTString strTestFile = GameDataTestFile(strGameID);
  const char *strPrefix = strTestFile.str_String;
  // Leaves the name without its extension: "1_00_music.gro" has 14 characters, so 10 are compared.
  const size_t ctPrefix = strlen(strPrefix) - strlen(".gro");

  // Entries come in the file system's order, so with several copies of the data the first one met
  // is taken. The flag also ends the loops of the outer levels once an inner one has found the
  // file.
  for (struct dirent *pent = readdir(pdir); pent != NULL && !_testfiledone; pent = readdir(pdir)) {
    const char *strName = pent->d_name;
    // The depth limits nothing: a path that no longer fits the buffer ends the descent, so
    // the recursion is at most half the buffer deep, with this one buffer per level.
    char strEntry[GAMEDIR_DATAPATHSIZE];
    // snprintf returns the length the full text needs; a value equal to the buffer size already
    // means truncation, because the terminator needs a byte.
    const BOOL bFits = (size_t)snprintf(strEntry, sizeof(strEntry), "%s/%s", strPath, strName) < sizeof(strEntry);
    // A symbolic link has a type of its own and is not descended into, so a link back to a parent
    // cannot send the walk in circles.
    BOOL bDirectory = pent->d_type == DT_DIR;
    if (pent->d_type == DT_UNKNOWN) {
      // some file systems give no type; the link itself is examined, never its target
      struct stat st;
      if (bFits && lstat(strEntry, &st) == 0) {
        bDirectory = S_ISDIR(st.st_mode);
      }
    }
    if (bDirectory) {
      if (CFileSystem::IsDummyFile(strName) || !bFits) {
        continue;
      }
      _list_dir(strEntry, iDepth + 2, strGameID);
    } else if (strncmp(strName, strPrefix, ctPrefix) == 0) {
      // The directory is kept, not the file, because the callers append the file name themselves.
      snprintf(_path, sizeof(_path), "%s", strPath);
      CPrintF("Found: %s/%s\n", strPath, strName);
      _testfiledone = 1;
    }
  }
  closedir(pdir);
}
