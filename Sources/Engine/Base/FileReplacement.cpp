#include <Engine/Base/FileReplacement.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

// Temporaries of the file that a killed process left behind: files "<name>.tmp" with a suffix
// of eight hex digits. Only files go; a directory or a link of that name is someone else's. A
// temporary that another game is still writing stays: its writer holds a lock on it until its
// rename (CreateTemp_t), and a lock dies with its process.
static void RemoveLeftTemporaries(int fdDir, const char *strName)
{
  const int fdList = dup(fdDir);
  DIR *pdir = fdList >= 0 ? fdopendir(fdList) : NULL;
  if (pdir == NULL) {
    if (fdList >= 0) {
      close(fdList);
    }
    return;
  }
  const size_t ctName = strlen(strName);
  for (dirent *pde = readdir(pdir); pde != NULL; pde = readdir(pdir)) {
    const char *strEntry = pde->d_name;
    if (strncmp(strEntry, strName, ctName) != 0 || strncmp(strEntry + ctName, ".tmp", 4) != 0 ||
        strlen(strEntry + ctName + 4) != 8 || strspn(strEntry + ctName + 4, "0123456789ABCDEF") != 8) {
      continue;
    }
    const int fd = openat(fdDir, strEntry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    // removed only while locked here, and only if the name still holds the file locked
    struct stat stOpened, stNamed;
    if (fstat(fd, &stOpened) == 0 && S_ISREG(stOpened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(fdDir, strEntry, &stNamed, AT_SYMLINK_NOFOLLOW) == 0 &&
        stNamed.st_dev == stOpened.st_dev && stNamed.st_ino == stOpened.st_ino) {
      unlinkat(fdDir, strEntry, 0);
    }
    close(fd);
  }
  closedir(pdir);
}

// Takes the lock that keeps another process's clean-up off a new temporary, on a descriptor of
// its own that outlives the stream until the rename. FALSE when the temporary was taken for a
// killed process's before the lock came (it is gone, or going): the caller tries another name.
static BOOL LockTemporary(int fd, const char *strTemp, int &fdLock)
{
  struct stat stOpened, stNamed;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &stOpened) != 0 ||
      lstat(strTemp, &stNamed) != 0 || stNamed.st_dev != stOpened.st_dev || stNamed.st_ino != stOpened.st_ino) {
    return FALSE;
  }
  fdLock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return fdLock >= 0;
}

CTFileReplacement::~CTFileReplacement(void)
{
  Abandon();
}

void CTFileReplacement::CreateTemp_t(const CTFileName &fnmTarget)
{
  // the same rule as for every file stream the engine creates
  if (!_bThreadCanHandleStreams) {
    ThrowF_t(TRANS("Cannot create file `%s', stream handling is not enabled for this thread"),
             fnmTarget.str_String);
  }
  Abandon();
  // the temporary lies beside the file itself, wherever the write goes (a mod's directory)
  CTFileName fnmFull;
  errno = 0;
  if (ExpandFilePath(EXPAND_WRITE, fnmTarget, fnmFull) == EXPANDED_NONE) {
    ThrowF_t(TRANS("Cannot create file `%s' (%s)"), fnmTarget.str_String, strerror(errno != 0 ? errno : ENOENT));
  }
  // a new file (the umask sets its mode, as for any file created) under a name nobody could
  // foresee: whatever is there (a file, a directory, a link) is another name's, and the next
  // suffix is tried
  static ULONG ulCounter = 0;
  CTString strTemp;
  int fd = -1;
  for (INDEX iTry = 0; iTry < 100 && fd < 0; iTry++) {
    ULONG ulRandom = 0;
    if (getrandom(&ulRandom, sizeof(ulRandom), GRND_NONBLOCK) != sizeof(ulRandom)) {
      ulRandom = (ULONG)getpid() ^ (ULONG)time(NULL);
    }
    ulRandom ^= ++ulCounter * 0x9E3779B9UL;
    strTemp = fnmFull + CTString(0, ".tmp%08X", ulRandom);
    fd = open(strTemp.str_String, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      break;
    }
    if (fd >= 0 && !LockTemporary(fd, strTemp.str_String, fr_fdLock)) {
      close(fd);
      fd = -1;
      errno = EEXIST;
    }
  }
  FILE *pFile = fd >= 0 ? fdopen(fd, "wb") : NULL;
  if (pFile == NULL) {
    const int iError = errno;
    if (fd >= 0) {
      close(fd);
      unlink(strTemp.str_String);
      UnlockTemporary();
    }
    ThrowF_t(TRANS("Cannot create file `%s' (%s)"), strTemp.str_String, strerror(iError));
  }
  fs_pFile = pFile;
  fs_bReadOnly = FALSE;
  strm_strName = fnmTarget + ".tmp";
  fr_strTarget = fnmFull;
  fr_strTemp = strTemp;
  _plhOpenedStreams->AddTail(strm_lnOpened);
}

void CTFileReplacement::Commit_t(void)
{
  if (fr_strTemp == "") {
    ThrowF_t(TRANS("Cannot write to file `%s' (%s)"), fr_strTarget.str_String, strerror(EBADF));
  }
  const CTString strTemp = fr_strTemp;
  try {
    if (fflush(fs_pFile) != 0 || fsync(fileno(fs_pFile)) != 0) {
      ThrowF_t(TRANS("Cannot write to file `%s' (%s)"), strm_strName.str_String, strerror(errno));
    }
    Close();
    if (rename(strTemp.str_String, fr_strTarget.str_String) != 0) {
      ThrowF_t(TRANS("Cannot rename `%s' to `%s' (%s)"), strTemp.str_String, fr_strTarget.str_String,
               strerror(errno));
    }
  } catch (char *) {
    Abandon();
    throw;
  }
  fr_strTemp = "";
  UnlockTemporary();
  // the rename itself is on the disk only once the directory is
  CTString strDir = fr_strTarget;
  char *pchSlash = strrchr(strDir.str_String, '/');
  if (pchSlash != NULL) {
    pchSlash[pchSlash == strDir.str_String ? 1 : 0] = 0;
    const int fdDir = open(strDir.str_String, O_RDONLY | O_DIRECTORY);
    if (fdDir >= 0) {
      fsync(fdDir);
      RemoveLeftTemporaries(fdDir, strrchr(fr_strTarget.str_String, '/') + 1);
      close(fdDir);
    }
  }
}

void CTFileReplacement::Abandon(void)
{
  // closed here, not through Close: a failing close would throw and free the message the
  // caller may be handling
  if (fs_pFile != NULL) {
    fclose(fs_pFile);
    fs_pFile = NULL;
  }
  if (strm_lnOpened.IsLinked()) {
    strm_lnOpened.Remove();
  }
  if (fr_strTemp != "") {
    unlink(fr_strTemp.str_String);
    fr_strTemp = "";
  }
  UnlockTemporary();
  strm_strName = "";
  DropDictionary();
}

void CTFileReplacement::UnlockTemporary(void)
{
  if (fr_fdLock >= 0) {
    close(fr_fdLock);
    fr_fdLock = -1;
  }
}
