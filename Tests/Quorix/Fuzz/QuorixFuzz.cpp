// libFuzzer target: the input becomes a file, which goes the engine's road through the C
// interface: open, header probe, decoder, a seek to the middle, and reading to the end.
// Built in the sanitizer tree (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and run by
// Scripts/fuzz-quorix.sh.

#include "Quorix.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char path[64];

static void removeinput()
{
  unlink(path);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  snprintf(path, sizeof path, "/tmp/quorix-fuzz-%d.bin", (int)getpid());
  atexit(removeinput);
  alInitLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  FILE* f = fopen(path, "wb");
  if (!f)
    return 0;
  fwrite(data, 1, size, f);
  fclose(f);

  int file = alOpenInputFile(path);
  if (!file)
    return 0;
  int layer, version, freq, stereo, rate;
  alGetMPXHeader(file, &layer, &version, &freq, &stereo, &rate);
  // A window that leaves out the first byte reaches the decoder by the other road.
  int window = size > 1 ? alOpenSubFile(file, 1, (int)size - 1) : 0;
  int dec = alOpenDecoder(size & 1 && window ? window : file);
  if (dec)
  {
    static char buf[9216];
    float len = alDecGetLen(dec);
    alDecSeekAbs(dec, len / 2);
    // Every unit is at most 4608 bytes: a bound that no input can make reading exceed.
    long total = 0;
    for (int got; (got = alRead(dec, buf, sizeof buf)) > 0;)
    {
      total += got;
      if (total > (long)size * 4608 + 65536)
        abort();  // reading does not end
    }
    alDecSeekAbs(dec, 0);
    alRead(dec, buf, sizeof buf);
    alClose(dec);
  }
  if (window)
    alClose(window);
  alClose(file);
  return 0;
}
