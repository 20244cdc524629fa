#pragma once
// Shared helpers of the Quorix tests: the plug-in loaded by name, a scratch directory, and
// files and tools the tests build their fixtures with.

#include <cstdint>
#include <string>
#include <vector>

// The plug-in, loaded with dlopen and bound by symbol name, the way the engine binds it.
struct QuorixLib
{
  void *handle = nullptr;
  void  (*alInitLibrary)(void) = nullptr;
  void  (*alEndLibrary)(void) = nullptr;
  int   (*alOpenInputFile)(const char *) = nullptr;
  int   (*alOpenSubFile)(int, int, int) = nullptr;
  int   (*alGetMPXHeader)(int, int *, int *, int *, int *, int *) = nullptr;
  int   (*alOpenDecoder)(int) = nullptr;
  float (*alDecGetLen)(int) = nullptr;
  int   (*alRead)(int, void *, int) = nullptr;
  void  (*alDecSeekAbs)(int, float) = nullptr;
  void  (*alClose)(int) = nullptr;
  int   (*SetSlaveStream)(int, int, int) = nullptr;

  bool Load();      // false with a gtest failure when a symbol is missing
  ~QuorixLib();
};

std::string LibraryPath();
std::string TestDataDir();          // the MPEG compliance streams ("" when absent)

// A fresh temporary directory removed at destruction.
struct ScratchDir
{
  std::string path;
  ScratchDir();
  ~ScratchDir();
  std::string File(const std::string &name) const { return path + "/" + name; }
};

void WriteFile(const std::string &path, const std::vector<uint8_t> &data);
std::vector<uint8_t> ReadFile(const std::string &path);
int RunCommand(const std::string &cmd);  // exit status of a shell command, output discarded
bool HaveTool(const char *name);
