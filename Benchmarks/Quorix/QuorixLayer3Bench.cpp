// Decodes 120 s of 44.1 kHz stereo layer III at 192 kbit/s (made here with sox and lame)
// into memory: with Quorix through its C interface, and with libmpg123's generic C decoder
// and its default decoder. Prints the best of several runs of each.
//   QuorixLayer3Bench [runs] [path of libQuorix.so]

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"

#include <dlfcn.h>
#include <mpg123.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Times three decoders on the same generated MP3 and measures how far their output agrees. Main
// resolves the Quorix functions, makes the file in a fresh temporary directory, then runs the
// decoders in turn in each round and keeps the shortest time of each. The samples of the last
// round stay behind, Quorix's in a global vector and libmpg123's in vectors passed by main, and
// the difference from the generic decoder is computed from them.
struct Quorix
{
  void (*alInitLibrary)(void);
  int (*alOpenInputFile)(const char*);
  int (*alOpenDecoder)(int);
  int (*alRead)(int, void*, int);
  void (*alClose)(int);
};

double Seconds(std::chrono::steady_clock::time_point a)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

std::vector<short> g_out;

double DecodeQuorix(Quorix& q, const std::string& mp3)
{
  // Sized and zeroed before the clock starts, so this allocation is not timed: 120 s at 44100
  // stereo samples a second is 10,584,000 values, plus 9,216 to spare.
  g_out.assign(120 * 44100 * 2 + 1152 * 8, 0);
  auto t0 = std::chrono::steady_clock::now();
  int f = q.alOpenInputFile(mp3.c_str());
  int d = f ? q.alOpenDecoder(f) : 0;
  if (!d)
  {
    fprintf(stderr, "Quorix cannot open %s\n", mp3.c_str());
    exit(1);
  }
  size_t pos = 0;
  // Asks for 36,864 bytes, which is 18,432 shorts: eight layer III frames of 1152 stereo samples.
  for (int got; (got = q.alRead(d, g_out.data() + pos, 4608 * 8)) > 0;)
  {
    pos += got / 2;
    // Keeps room for another full read of 18,432 shorts before the loop asks for it; the read is
    // given no other bound.
    if (pos + 4608 * 4 > g_out.size())
      g_out.resize(g_out.size() * 2);
  }
  q.alClose(d);
  q.alClose(f);
  double s = Seconds(t0);
  // Cuts the vector to what was decoded, since main takes its size as the sample count.
  g_out.resize(pos);
  return s;
}

std::vector<short> g_ref;

double DecodeMpg123(const char* decoder, const std::string& mp3, std::vector<short>& out)
{
  out.assign(120 * 44100 * 2 + 1152 * 8, 0);
  auto t0 = std::chrono::steady_clock::now();
  int err = 0;
  mpg123_handle* h = mpg123_new(decoder, &err);
  if (!h)
  {
    fprintf(stderr, "libmpg123 has no decoder %s\n", decoder ? decoder : "(default)");
    exit(1);
  }
  // With gapless decoding off, libmpg123 leaves the encoder's delay and padding in the output.
  // Main compares the outputs index by index, so trimming on one side would shift them and show up
  // as error.
  mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  mpg123_open(h, mp3.c_str());
  size_t pos = 0;
  for (;;)
  {
    // A read may write 73,728 bytes, or 36,864 shorts, so that much must be free beforehand.
    if (pos + 4608 * 8 > out.size())
      out.resize(out.size() * 2);
    size_t done = 0;
    int r = mpg123_read(h, (unsigned char*)(out.data() + pos), 4608 * 8 * 2, &done);
    // Counted before the result is tested, because the call that ends the stream may still deliver
    // samples.
    pos += done / 2;
    // MPG123_NEW_FORMAT announces the stream's format, and decoding goes on after it. Any other
    // result than OK, the end of the stream or an error, stops the loop.
    if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
      break;
  }
  mpg123_close(h);
  mpg123_delete(h);
  double s = Seconds(t0);
  out.resize(pos);
  return s;
}

std::string SelfDir()
{
  char buf[4096];
  // readlink does not terminate the string, so one byte is held back for the zero.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0)
    return ".";
  buf[n] = 0;
  std::string p(buf);
  return p.substr(0, p.rfind('/'));
}

} // namespace

int main(int argc, char** argv)
{
  const char* usage = "Usage: QuorixLayer3Bench [runs] [path of libQuorix.so]   (default 5 runs)\n";
  CheckCommandLine(argc, argv, 2, usage);
  PrintReportHead("QuorixLayer3Bench", 1);
  int runs = argc > 1 ? CountArgument(argv[1], usage) : 5;
  std::string lib = argc > 2 ? argv[2] : SelfDir() + "/libQuorix.so";
  void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h)
  {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  Quorix q;
  q.alInitLibrary = (void (*)(void))dlsym(h, "alInitLibrary");
  q.alOpenInputFile = (int (*)(const char*))dlsym(h, "alOpenInputFile");
  q.alOpenDecoder = (int (*)(int))dlsym(h, "alOpenDecoder");
  q.alRead = (int (*)(int, void*, int))dlsym(h, "alRead");
  q.alClose = (void (*)(int))dlsym(h, "alClose");
  if (!q.alInitLibrary || !q.alOpenInputFile || !q.alOpenDecoder || !q.alRead || !q.alClose)
  {
    fprintf(stderr, "libQuorix lacks a function\n");
    return 1;
  }
  q.alInitLibrary();

  // A writable array, because mkdtemp replaces the X's in place; the paths below are built from
  // the result.
  char dir[] = "/tmp/quorix-bench-XXXXXX";
  if (!mkdtemp(dir))
    return 1;
  std::string wav = std::string(dir) + "/music.wav", mp3 = std::string(dir) + "/music.mp3";
  // Tones, a sweep and noise in both channels, with sudden notes for short blocks.
  std::string cmd = "sox -n -r 44100 -c 2 -b 16 " + wav +
                    " synth 120 sine 100-8000 pinknoise synth 120 pluck mix 220 pluck mix 440 "
                    "tremolo 3 60 gain -6 2>/dev/null && lame --quiet -t -b 192 " + wav + " " +
                    mp3;
  // The && passes on a failure of either program, so one test covers both.
  if (system(cmd.c_str()) != 0)
  {
    fprintf(stderr, "cannot make the test file (sox and lame are needed)\n");
    return 1;
  }
  mpg123_init();

  double best[3] = {1e9, 1e9, 1e9};
  std::vector<short> generic, simd;
  // Running the three decoders in turn within a round spreads a change in the machine's load over
  // all of them.
  for (int r = 0; r < runs; r++)
  {
    best[0] = std::min(best[0], DecodeQuorix(q, mp3));
    best[1] = std::min(best[1], DecodeMpg123("generic", mp3, generic));
    best[2] = std::min(best[2], DecodeMpg123(nullptr, mp3, simd));
  }
  // The lengths may differ, so the comparison covers the samples both have.
  size_t n = std::min(g_out.size(), generic.size());
  double sum = 0;
  int maxabs = 0;
  for (size_t i = 0; i < n; i++)
  {
    int e = g_out[i] - generic[i];
    // Two shorts can differ by 65,535, whose square overflows an int; the product is therefore
    // taken in double.
    sum += double(e) * e;
    maxabs = std::max(maxabs, std::abs(e));
  }
  printf("120 s of 44.1 kHz stereo layer III at 192 kbit/s, best of %d runs\n", runs);
  printf("  Quorix                      %.3f s\n", best[0]);
  printf("  libmpg123 generic decoder   %.3f s  (Quorix / generic = %.2f)\n", best[1],
         best[0] / best[1]);
  printf("  libmpg123 default decoder   %.3f s  (Quorix / default = %.2f)\n", best[2],
         best[0] / best[2]);
  printf("  output: %zu samples, against libmpg123: RMS %.3f, max %d\n", g_out.size(),
         n ? std::sqrt(sum / n) : 0.0, maxabs);
  system((std::string("rm -rf ") + dir).c_str());
  return 0;
}
