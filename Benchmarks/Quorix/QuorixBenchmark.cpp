// Decodes MPEG audio files through libQuorix, as the engine does (16-bit stereo at the stream's
// rate), and reports how many times faster than real time it runs. Arguments: files to decode;
// without any, a 60-second layer II file (stereo, 48 kHz, 192 kbit/s) is made with sox and
// twolame.

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

// Loads libQuorix at run time, binds its C functions into a table of pointers and decodes whole
// files through them into one reused buffer, timing each file. Main resolves the functions first,
// then brackets all decoding between init and end. A file that cannot be opened or decoded gets a
// line in the report and the loop goes on to the next.
struct Api
{
  void (*init)(void);
  void (*end)(void);
  int (*openfile)(const char *);
  int (*opendec)(int);
  float (*getlen)(int);
  int (*read)(int, void *, int);
  void (*close)(int);
};

// F is deduced from the member passed in, so the cast takes that member's signature. dlsym knows
// nothing of types: the name must belong to a function of just that signature. A missing name ends
// the program.
template <class F> void Bind(void *h, F &f, const char *name)
{
  f = reinterpret_cast<F>(dlsym(h, name));
  if (!f) {
    fprintf(stderr, "missing %s\n", name);
    exit(1);
  }
}

} // namespace

int main(int argc, char **argv)
{
  CheckCommandLine(argc, argv, -1, "Usage: QuorixBenchmark [MPEG audio file]...\n"
                                   "  without files, a 60-second layer II file is made with sox and twolame\n");
  PrintReportHead("QuorixBenchmark", 1);
  void *lib = dlopen(QUORIX_LIBRARY, RTLD_NOW);
  if (!lib) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  Api a;
  Bind(lib, a.init, "alInitLibrary");
  Bind(lib, a.end, "alEndLibrary");
  Bind(lib, a.openfile, "alOpenInputFile");
  Bind(lib, a.opendec, "alOpenDecoder");
  Bind(lib, a.getlen, "alDecGetLen");
  Bind(lib, a.read, "alRead");
  Bind(lib, a.close, "alClose");

  std::vector<std::string> files(argv + 1, argv + argc);
  if (files.empty()) {
    const char *wav = "/tmp/quorix-bench.wav", *mp2 = "/tmp/quorix-bench.mp2";
    std::string make = std::string("sox -n -r 48000 -c 2 -b 16 ") + wav +
                       " synth 60 pinknoise sine 200-8000 gain -10 2>/dev/null && "
                       "twolame --quiet -b 192 " + wav + " " + mp2;
    if (std::system(make.c_str()) != 0) {
      fprintf(stderr, "could not make a test file (sox, twolame)\n");
      return 1;
    }
    files.push_back(mp2);
  }

  a.init();
  std::vector<char> buf(1 << 16);
  for (const std::string &path : files) {
    int f = a.openfile(path.c_str());
    // The clock starts once the input is open, so setting up the decoder counts towards the time
    // but opening the file does not.
    auto start = std::chrono::steady_clock::now();
    int d = f ? a.opendec(f) : 0;
    if (!d) {
      printf("%-40s cannot be decoded\n", path.c_str());
      a.close(f);
      continue;
    }
    float seconds = a.getlen(d);
    long long bytes = 0;
    // Each read overwrites the last one's PCM; just the byte count is kept. Zero or a negative
    // result ends the loop. A full 60 s at 48 kHz, 16-bit stereo, comes to 11,520,000 bytes.
    for (int got; (got = a.read(d, buf.data(), (int)buf.size())) > 0;) bytes += got;
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("%-40s %7.1f s of audio in %6.3f s: %6.1f x real time (%lld PCM bytes)\n",
           path.c_str(), seconds, took, seconds / took, bytes);
    a.close(d);
    a.close(f);
  }
  a.end();
  // The table's pointers lead into the library, so it is unloaded after the last call through
  // them.
  dlclose(lib);
  return 0;
}
