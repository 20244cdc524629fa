#pragma once
// A directory of the fuzz target's own, made on first use and removed when the target ends:
// whatever the inputs make the engine write or look for stays inside it. Targets start the
// engine's parts they need in LLVMFuzzerInitialize.

#include <Engine/Base/Stream.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace fuzz {

inline std::string &SandboxPath(void)
{
  static std::string strDir;
  return strDir;
}

inline void RemoveSandbox(void)
{
  std::string strCommand = "rm -rf '" + SandboxPath() + "'";
  if (system(strCommand.c_str()) != 0) {
    fprintf(stderr, "could not remove %s\n", SandboxPath().c_str());
  }
}

// The directory, ending in a separator.
inline const std::string &SandboxDir(void)
{
  std::string &strDir = SandboxPath();
  if (strDir.empty()) {
    char strTemplate[] = "/tmp/ze_fuzz_XXXXXX";
    if (mkdtemp(strTemplate) == NULL) {
      abort();
    }
    strDir = std::string(strTemplate) + "/";
    atexit(RemoveSandbox);
  }
  return strDir;
}

// Writes a file of the sandbox, whose directory exists; a file that cannot be written ends the target.
inline void WriteSandboxFile(const char *strName, const std::string &strData)
{
  FILE *f = fopen((SandboxDir() + strName).c_str(), "wb");
  if (f == NULL) {
    abort();
  }
  fwrite(strData.data(), 1, strData.size(), f);
  fclose(f);
}

// A file held in memory, with links of the sandbox that name it, made once: code that opens a
// file by name reads each input written here as it would any file, and no input writes to a disk.
class MemoryFile {
public:
  explicit MemoryFile(std::initializer_list<const char *> astrNames)
  {
    mf_iFile = memfd_create("FuzzInput", 0);
    const std::string strFile = "/proc/self/fd/" + std::to_string(mf_iFile);
    for (const char *strName : astrNames) {
      if (mf_iFile < 0 || symlink(strFile.c_str(), (SandboxDir() + strName).c_str()) != 0) {
        abort();
      }
    }
  }
  // The file's whole content becomes the data.
  void Write(const void *pvData, size_t size)
  {
    if (pwrite(mf_iFile, pvData, size, 0) != (ssize_t)size || ftruncate(mf_iFile, (off_t)size) != 0) {
      abort();
    }
  }

private:
  int mf_iFile;
};

// The engine's streams on, with the sandbox as the installation directory.
inline void EnableStreamsInSandbox(void)
{
  _fnmApplicationPath = CTString(SandboxDir().c_str());
  CTStream::EnableStreamHandling();
}

}  // namespace fuzz
