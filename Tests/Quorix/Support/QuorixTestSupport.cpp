/*
 * Loads the plug-in at run time, prepares files and shell commands for fixtures, and measures
 * decoded sound against a reference. Load must succeed before DecodeAll can call through the bound
 * pointers, and the library stays mapped until its QuorixLib is destroyed. DecodeAll yields
 * interleaved samples that Compare takes as its first argument, while ToSamples turns raw bytes
 * into the same form.
 */
#include "QuorixTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>

std::string LibraryPath() { return QUORIX_LIBRARY; }

std::string TestDataDir()
{
  std::string dir = std::string(ZE_TESTDATA_DIR) + "/mpeg";
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? dir : std::string();
}

// The cast takes its type from the member passed in, so nothing checks that the declared signature
// matches the library's function.
template <class F> static bool Bind(void *h, F &f, const char *name)
{
  f = reinterpret_cast<F>(dlsym(h, name));
  EXPECT_NE(f, nullptr) << "missing symbol " << name;
  return f != nullptr;
}

bool QuorixLib::Load()
{
  handle = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << dlerror();
  if (!handle) return false;
  // Binding goes on after a failure, so one run reports every missing symbol.
  bool ok = true;
  ok &= Bind(handle, alInitLibrary, "alInitLibrary");
  ok &= Bind(handle, alEndLibrary, "alEndLibrary");
  ok &= Bind(handle, alOpenInputFile, "alOpenInputFile");
  ok &= Bind(handle, alOpenSubFile, "alOpenSubFile");
  ok &= Bind(handle, alGetMPXHeader, "alGetMPXHeader");
  ok &= Bind(handle, alOpenDecoder, "alOpenDecoder");
  ok &= Bind(handle, alDecGetLen, "alDecGetLen");
  ok &= Bind(handle, alRead, "alRead");
  ok &= Bind(handle, alDecSeekAbs, "alDecSeekAbs");
  ok &= Bind(handle, alClose, "alClose");
  // This one is bound by its C++ mangled name, which encodes the three int parameters; changing
  // them changes the name.
  ok &= Bind(handle, SetSlaveStream, "_Z14SetSlaveStreamiii");
  return ok;
}

QuorixLib::~QuorixLib()
{
  if (handle) {
    // The library's own shutdown must run before dlclose unmaps its code. The pointer is still
    // null if binding it failed.
    if (alEndLibrary) alEndLibrary();
    dlclose(handle);
  }
}

ScratchDir::ScratchDir()
{
  // mkdtemp writes the final name over the X characters, so the template must be a writable array.
  char tmpl[] = "/tmp/quorix-test-XXXXXX";
  char *p = mkdtemp(tmpl);
  path = p ? p : "/tmp";
}

ScratchDir::~ScratchDir()
{
  // The prefix test keeps the fallback path "/tmp" from being deleted.
  if (path.rfind("/tmp/quorix-test-", 0) == 0) RunCommand("rm -rf '" + path + "'");
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &data)
{
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char *>(data.data()), (std::streamsize)data.size());
}

std::vector<uint8_t> ReadFile(const std::string &path)
{
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

int RunCommand(const std::string &cmd)
{
  int r = std::system((cmd + " >/dev/null 2>&1").c_str());
  // A command ended by a signal gives -1, which no exit status can equal.
  return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

bool HaveTool(const char *name)
{
  return RunCommand(std::string("command -v ") + name) == 0;
}

std::vector<int16_t> ToSamples(const std::vector<uint8_t> &bytes)
{
  std::vector<int16_t> s(bytes.size() / 2);
  memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// With no common frames both errors stay 0, which looks like a perfect match, so callers need to
// look at compared too. Eight stereo samples against three mono ones compare min(4, 3) = 3 frames.
Diff Compare(const std::vector<int16_t> &stereo, const std::vector<int16_t> &ref, int refchans)
{
  Diff d;
  size_t frames = std::min(stereo.size() / 2, ref.size() / refchans);
  double sum = 0;
  for (size_t f = 0; f < frames; f++) {
    for (int c = 0; c < refchans; c++) {
      int e = stereo[2 * f + c] - ref[refchans * f + c];
      sum += double(e) * e;
      d.maxabs = std::max(d.maxabs, std::abs(e));
      d.compared++;
    }
  }
  d.rms = d.compared ? std::sqrt(sum / d.compared) : 0;
  return d;
}

// The checks are EXPECT because ASSERT cannot be used in a function that returns a value. chunk
// must be above 0, or no read could count as short and end the loop.
std::vector<int16_t> DecodeAll(QuorixLib &q, const std::string &path, int *stereo, int *freq,
                               int *layer, size_t chunk)
{
  std::vector<int16_t> out;
  int f = q.alOpenInputFile(path.c_str());
  EXPECT_NE(f, 0) << path;
  if (!f) return out;
  int lay = 0, version = 0, fr = 0, st = 0, rate = 0;
  EXPECT_EQ(q.alGetMPXHeader(f, &lay, &version, &fr, &st, &rate), 1) << path;
  if (stereo) *stereo = st;
  if (freq) *freq = fr;
  if (layer) *layer = lay;
  int d = q.alOpenDecoder(f);
  EXPECT_NE(d, 0) << path;
  if (d) {
    std::vector<int16_t> buf(chunk);
    for (;;) {
      // alRead counts bytes while buf counts samples, hence the factor of 2 both ways. A short
      // read marks the end, and its samples are kept before the loop stops.
      int got = q.alRead(d, buf.data(), (int)buf.size() * 2);
      out.insert(out.end(), buf.begin(), buf.begin() + got / 2);
      if (got < (int)buf.size() * 2) break;
    }
    q.alClose(d);
  }
  q.alClose(f);
  return out;
}
