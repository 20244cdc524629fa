#include <Engine/Base/FileReplacement.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

CTFileReplacement::~CTFileReplacement(void)
{
  Abandon();
}

void CTFileReplacement::CreateTemp_t(const CTFileName &fnmTarget, ULONG ulMode)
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
  const CTString strTemp = fnmFull + ".tmp";
  // a temporary a killed process left behind goes; a new one gets the mode asked for, and a
  // link planted under its name is never followed
  unlink(strTemp.str_String);
  const int fd = open(strTemp.str_String, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, (mode_t)ulMode);
  FILE *pFile = fd >= 0 ? fdopen(fd, "wb") : NULL;
  if (pFile == NULL) {
    const int iError = errno;
    if (fd >= 0) {
      close(fd);
      unlink(strTemp.str_String);
    }
    ThrowF_t(TRANS("Cannot create file `%s' (%s)"), strTemp.str_String, strerror(iError));
  }
  fs_pFile = pFile;
  fs_bReadOnly = FALSE;
  strm_strName = fnmTarget + ".tmp";
  fr_strTarget = fnmFull;
  fr_strTemp = strTemp;
  if (_plhOpenedStreams != NULL) {
    _plhOpenedStreams->AddTail(strm_lnOpened);
  }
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
  // the rename itself is on the disk only once the directory is
  CTString strDir = fr_strTarget;
  char *pchSlash = strrchr(strDir.str_String, '/');
  if (pchSlash != NULL) {
    pchSlash[pchSlash == strDir.str_String ? 1 : 0] = 0;
    const int fdDir = open(strDir.str_String, O_RDONLY | O_DIRECTORY);
    if (fdDir >= 0) {
      fsync(fdDir);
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
  strm_strName = "";
  DropDictionary();
}
