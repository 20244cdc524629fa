#pragma once
// Shared set-up of the stream tests: a fresh installation directory in /tmp, stream handling
// on, and a console whose output is captured. The file, console and memory stream helpers
// serve the other engine tests' support too.

#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <dirent.h>
#include <unistd.h>
#include <vector>

namespace streamtest {

// Turns the engine's stream machinery on, once per process: each further call would make a
// new list of open streams and lose the streams on the old one.
inline void EnableStreamsOnce(void)
{
  static bool bEnabled = false;
  if (!bEnabled) {
    CTStream::EnableStreamHandling();
    bEnabled = true;
  }
}

// Console output is captured from here on.
inline void CaptureConsole(void)
{
  if (_pConsole == NULL) {
    _pConsole = new CConsole;
  }
  con_bCapture = 1;
  con_strCapture = "";
}

// Removes a directory with everything in it.
inline void RemoveDir(const std::string &strDir)
{
  std::string strCommand = "rm -rf '" + strDir + "'";
  if (system(strCommand.c_str()) != 0) {
    fprintf(stderr, "could not remove %s\n", strDir.c_str());
  }
}

// The temporary directories of this process, removed when it ends (children leave with _exit).
inline std::vector<std::string> &TempDirs(void)
{
  static std::vector<std::string> astrDirs;
  return astrDirs;
}

// The process that made them; a forked child (a death test) that ends through exit() runs the
// same exit handlers and must leave its parent's directories alone.
inline pid_t &TempDirsOwner(void)
{
  static pid_t pidOwner = 0;
  return pidOwner;
}

inline void RemoveTempDirs(void)
{
  if (getpid() != TempDirsOwner()) {
    return;
  }
  for (const std::string &strDir : TempDirs()) {
    RemoveDir(strDir);
  }
}

// A fresh directory "/tmp/<prefix>XXXXXX/", removed when the process ends.
inline std::string MakeTempDir(const char *strPrefix = "ze_vfs_")
{
  std::string strTemplate = std::string("/tmp/") + strPrefix + "XXXXXX";
  if (mkdtemp(&strTemplate[0]) == NULL) {
    abort();
  }
  if (TempDirs().empty()) {
    TempDirsOwner() = getpid();
    atexit(RemoveTempDirs);
  }
  TempDirs().push_back(strTemplate);
  return strTemplate + "/";
}

// Makes the installation directory and turns the engine's stream machinery on, once per process.
inline const std::string &InstallDir(void)
{
  static std::string strDir;
  if (strDir.empty()) {
    strDir = MakeTempDir("ze_streams_");
    _fnmApplicationPath = CTString(strDir.c_str());
    EnableStreamsOnce();
    if (_pConsole == NULL) {
      _pConsole = new CConsole;
    }
    con_bCapture = 1;
  }
  return strDir;
}

// Makes a directory and the directories above it.
inline void MakeDirs(const std::string &strDir)
{
  std::string strCommand = "mkdir -p '" + strDir + "'";
  if (system(strCommand.c_str()) != 0) {
    abort();
  }
}

inline void WriteFile(const std::string &strPath, const std::string &strData)
{
  std::ofstream f(strPath, std::ios::binary);
  f << strData;
}

inline std::string ReadFile(const std::string &strPath)
{
  std::ifstream f(strPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Whether a safe save's temporary, a file "<file>.tmp" with its suffix, lies beside the file.
inline bool TemporaryBeside(const std::string &strPath)
{
  const size_t iSlash = strPath.rfind('/');
  const std::string strDir = strPath.substr(0, iSlash), strPrefix = strPath.substr(iSlash + 1) + ".tmp";
  DIR *pdir = opendir(strDir.c_str());
  bool bFound = false;
  for (dirent *pde; pdir != NULL && (pde = readdir(pdir)) != NULL;) {
    struct stat st;
    bFound = bFound || (std::string(pde->d_name).compare(0, strPrefix.size(), strPrefix) == 0 &&
                        stat((strDir + "/" + pde->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode));
  }
  if (pdir != NULL) closedir(pdir);
  return bFound;
}

// The data written into a memory stream so far.
inline std::string MemoryStreamData(CTMemoryStream &strm)
{
  void *pv;
  SLONG slSize;
  strm.LockBuffer(&pv, &slSize);
  std::string str((const char *)pv, (size_t)slSize);
  strm.UnlockBuffer();
  return str;
}

// Runs a Python script (given as text) in the installation directory.
inline void RunPython(const std::string &strScript)
{
  std::string strFile = InstallDir() + "script.py";
  WriteFile(strFile, strScript);
  std::string strCommand = "cd '" + InstallDir() + "' && python3 script.py";
  ASSERT_EQ(system(strCommand.c_str()), 0) << strScript;
}

// Runs f while the process may write no file beyond ctBytes bytes: a write past that fails
// as on a full disk (the signal it would raise is ignored meanwhile). Callers wrap it in
// ASSERT_NO_FATAL_FAILURE, so a limit that cannot be set stops the test.
template<class F>
void WithFileSizeLimit(rlim_t ctBytes, F f)
{
  struct rlimit rlOld;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &rlOld), 0);
  struct rlimit rlSmall = rlOld;
  rlSmall.rlim_cur = ctBytes;
  void (*pfnOld)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &rlSmall), 0);
  f();
  setrlimit(RLIMIT_FSIZE, &rlOld);
  signal(SIGXFSZ, pfnOld);
}

inline CTFileName Fnm(const char *strName)
{
  return CTFileName(CTString(strName));
}

// The message of a char* exception thrown by the call, or "" when nothing was thrown.
template<class F>
std::string Thrown(F f)
{
  try {
    f();
  } catch (char *strError) {
    return strError;
  }
  return "";
}

}  // namespace streamtest
