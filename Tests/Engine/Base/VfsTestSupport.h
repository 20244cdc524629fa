#pragma once
// Installation trees for the virtual file system tests: an installation, a user directory and
// a CD path in a fresh temporary directory, archives made by Python's zipfile, console output
// captured, and scenarios that mount archives run in a child process of their own.

#include "StreamTestSupport.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/SDL/GameDirectory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Base/FileSystem.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vfstest {

using streamtest::MakeTempDir;
using streamtest::MakeDirs;
using streamtest::ReadFile;

// Writes a file, making its directories first.
inline void WriteFile(const std::string &strPath, const std::string &strData)
{
  MakeDirs(strPath.substr(0, strPath.rfind('/') + 1));
  streamtest::WriteFile(strPath, strData);
}

// Zip archives with the given entries, written by one run of Python's zipfile (deflated).
typedef std::map<std::string, std::string> ZipEntries;
inline void MakeZips(const std::vector<std::pair<std::string, ZipEntries>> &azip)
{
  std::string strScript = "import zipfile\n";
  for (const auto &zip : azip) {
    MakeDirs(zip.first.substr(0, zip.first.rfind('/') + 1));
    strScript += "z = zipfile.ZipFile('" + zip.first + "', 'w', zipfile.ZIP_DEFLATED)\n";
    for (const auto &e : zip.second) {
      strScript += "z.writestr('" + e.first + "', '" + e.second + "')\n";
    }
    strScript += "z.close()\n";
  }
  char strTemplate[] = "/tmp/ze_vfs_zip_XXXXXX";
  int fd = mkstemp(strTemplate);
  if (fd < 0 || write(fd, strScript.data(), strScript.size()) != (ssize_t)strScript.size()) {
    abort();
  }
  close(fd);
  std::string strCommand = std::string("python3 ") + strTemplate + " && rm " + strTemplate;
  if (system(strCommand.c_str()) != 0) {
    abort();
  }
}

inline CTFileName Fnm(const std::string &str)
{
  return CTFileName(CTString(str.c_str()));
}

using streamtest::CaptureConsole;

inline std::string Printed(void)
{
  return con_strCapture.str_String;
}

// Points the engine at a tree: installation, user directory and (optionally) CD path.
inline void UseTree(const std::string &strInstall, const std::string &strUser, const std::string &strCD = "")
{
  streamtest::EnableStreamsOnce();
  _fnmApplicationPath = Fnm(strInstall);
  _fnmUserDir = Fnm(strUser);
  _fnmModLibPath = Fnm(strInstall);
  _fnmCDPath = Fnm(strCD);
  _fnmMod = Fnm("");
  if (_pFileSystem == NULL) {
    _pFileSystem = CFileSystem::GetInstance("", "VfsTests");
  }
}

// Runs a scenario in a child process (archives stay mounted for a process's life) and
// returns what it reported, or a marker when the child did not finish.
inline std::string InChild(const std::function<std::string(void)> &fn)
{
  int afd[2];
  if (pipe(afd) != 0) {
    return "<pipe failed>";
  }
  fflush(NULL);
  pid_t pid = fork();
  if (pid == 0) {
    close(afd[0]);
    std::string strResult = fn();
    size_t ctDone = 0;
    while (ctDone < strResult.size()) {
      ssize_t ct = write(afd[1], strResult.data() + ctDone, strResult.size() - ctDone);
      if (ct <= 0) {
        break;
      }
      ctDone += (size_t)ct;
    }
    close(afd[1]);
    _exit(0);
  }
  close(afd[1]);
  std::string strResult;
  char buf[4096];
  for (ssize_t ct = read(afd[0], buf, sizeof(buf)); ct > 0; ct = read(afd[0], buf, sizeof(buf))) {
    strResult.append(buf, (size_t)ct);
  }
  close(afd[0]);
  int iStatus = 0;
  waitpid(pid, &iStatus, 0);
  if (!WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0) {
    return "<child failed>" + strResult;
  }
  return strResult;
}

}  // namespace vfstest
