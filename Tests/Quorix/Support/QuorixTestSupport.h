#pragma once
// Shared helpers of the Quorix tests: the plug-in loaded by name, a scratch directory, files
// and tools the tests build their fixtures with, and decoded PCM compared with a reference.

#include <cstddef>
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
std::string TestDataDir();          // the MPEG test vectors of the repository ("" when absent)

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

// 16-bit samples from raw native-endian PCM bytes (a trailing odd byte is dropped).
std::vector<int16_t> ToSamples(const std::vector<uint8_t> &bytes);

// How far decoded output lies from a reference: RMS and largest error over the samples compared.
struct Diff
{
  double rms = 0;
  int maxabs = 0;
  size_t compared = 0;
};

// Compares decoded stereo 16-bit output with a reference of `refchans` channels; a mono
// reference is compared with the left channel. Only the frames both have are compared.
Diff Compare(const std::vector<int16_t> &stereo, const std::vector<int16_t> &ref, int refchans);

// A whole file decoded through the plug-in's C interface, read `chunk` samples at a time.
// The header's stereo flag, frequency index and layer go to the pointers that are given.
std::vector<int16_t> DecodeAll(QuorixLib &q, const std::string &path, int *stereo = nullptr,
                               int *freq = nullptr, int *layer = nullptr, size_t chunk = 4096);
