#pragma once
// The file system over SDL's base and preference paths and the POSIX directory calls.

#include <Engine/Base/FileSystem.h>

class CUnixFileSystem : public CFileSystem {
public:
  char *ufs_strBasePath;   // executable's directory from SDL, ending in a separator
  char *ufs_strUserPath;   // SDL preference directory of "Zelkor-Engine"/application

  CUnixFileSystem(const char *argv0, const char *gamename);
  ~CUnixFileSystem(void) override;
  void GetExecutablePath(char *buf, ULONG bufSize) override;
  void GetUserDirectory(char *buf, ULONG bufSize) override;
  CDynamicArray<CTString> *FindFiles(const char *dirName, const char *wildcard) override;
};
