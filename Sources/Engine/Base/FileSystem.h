#pragma once
// The host's directories as the engine sees them: where the executable lies, where the
// per-user files go, the directory separator, and directory listings.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Templates/DynamicArray.h>

class ENGINE_API CFileSystem {
public:
  static CFileSystem *GetInstance(const char *argv0, const char *gamename); // the platform's file system

  virtual ~CFileSystem(void) {}
  virtual void GetExecutablePath(char *buf, ULONG bufSize) = 0;  // executable's directory, terminated
  virtual void GetUserDirectory(char *buf, ULONG bufSize) = 0;   // per-user directory, terminated
  virtual CDynamicArray<CTString> *FindFiles(const char *dirName, const char *wildcard) = 0; // caller deletes

  static const char *GetDirSeparator(void);    // "/"
  static BOOL IsDummyFile(const char *fname);  // "." or ".."
  static BOOL Exists(const char *fname);       // stat succeeds
  static BOOL IsDirectory(const char *fname);  // stat succeeds and names a directory
};

ENGINE_API extern CFileSystem *_pFileSystem;   // the one instance, made by engine start-up
