/*
 * Answers file questions on Unix: stat tells what a path is, readdir lists a directory, and SDL
 * supplies the program's and the user's directories. Those two paths are fetched once at
 * construction, and the getters only copy them out.
 */
#include <Engine/Base/SDL/UnixFileSystem.h>

#include <SDL.h>
#include <dirent.h>
#include <sys/stat.h>
#include <cstring>

CFileSystem *_pFileSystem = NULL;

CFileSystem *CFileSystem::GetInstance(const char *argv0, const char *gamename)
{
  return new CUnixFileSystem(argv0, gamename);
}

const char *CFileSystem::GetDirSeparator(void)
{
  return "/";
}

BOOL CFileSystem::IsDummyFile(const char *fname)
{
  return strcmp(fname, ".") == 0 || strcmp(fname, "..") == 0;
}

BOOL CFileSystem::Exists(const char *fname)
{
  struct stat s;
  // stat follows symbolic links, so a link whose target is gone counts as missing.
  return stat(fname, &s) == 0;
}

BOOL CFileSystem::IsDirectory(const char *fname)
{
  struct stat s;
  if (stat(fname, &s) != 0) {
    return FALSE;
  }
  return S_ISDIR(s.st_mode) ? TRUE : FALSE;
}

CUnixFileSystem::CUnixFileSystem(const char *argv0, const char *gamename)
{
  (void)argv0;
  ufs_strBasePath = SDL_GetBasePath();
  // SDL creates this directory if needed; a NULL result is kept and later read as empty text.
  ufs_strUserPath = SDL_GetPrefPath("Zelkor-Engine", gamename);
}

CUnixFileSystem::~CUnixFileSystem(void)
{
  SDL_free(ufs_strUserPath);
  SDL_free(ufs_strBasePath);
}

// Without a directory from SDL the text is empty; start-up then falls back to "/".
void CUnixFileSystem::GetExecutablePath(char *buf, ULONG bufSize)
{
  SDL_snprintf(buf, bufSize, "%s", ufs_strBasePath != NULL ? ufs_strBasePath : "");
}

void CUnixFileSystem::GetUserDirectory(char *buf, ULONG bufSize)
{
  SDL_snprintf(buf, bufSize, "%s", ufs_strUserPath != NULL ? ufs_strUserPath : "");
}

// The caller must delete the array, which is empty, not NULL, when the directory cannot be opened.
// Entries are bare names in readdir order, "." and ".." included if they match.
CDynamicArray<CTString> *CUnixFileSystem::FindFiles(const char *dirName, const char *wildcard)
{
  CDynamicArray<CTString> *pda = new CDynamicArray<CTString>;
  DIR *pdir = opendir(dirName);
  if (pdir == NULL) {
    return pda;
  }
  for (struct dirent *pent = readdir(pdir); pent != NULL; pent = readdir(pdir)) {
    CTString strName(pent->d_name);
    if (strName.Matches(wildcard)) {
      *pda->New(1) = strName;
    }
  }
  closedir(pdir);
  return pda;
}
