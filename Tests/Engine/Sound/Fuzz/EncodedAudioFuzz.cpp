// libFuzzer target: the input is streamed by the sound decoder as an ".mp3" through Quorix and,
// when it holds an Ogg page's capture pattern anywhere (vorbisfile skips what comes before
// one, and finds nothing to decode without one), as an ".ogg" through vorbisfile, up to 1 MB of
// PCM each in 4 KB pieces, with one reset after the first piece. Both names are links, made
// once, to one file held in memory that each input overwrites: the decoders open it by name as
// they would any file, and no input writes to a disk. Quorix's objects are linked in
// (instrumented like the engine) and bound by name from the program itself. Built by
// Scripts/fuzz-engine.sh with clang, AddressSanitizer and UndefinedBehaviorSanitizer.

#include <Engine/Base/DynamicLoader.h>
#include <Engine/Sound/SoundDecoder.h>

#include "../../Base/Fuzz/FuzzSandbox.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static fuzz::MemoryFile *_pmfInput = NULL;

// A decoder's state is tens of kilobytes, made anew for each stream: with AddressSanitizer's
// default quarantine of 256 MB every one came in pages never touched before, whose faults were
// most of an input's time. 16 MB of freed memory held back is still hundreds of inputs' worth,
// so a use after free within an input is caught as before; the runner's options come on top.
extern "C" const char *__asan_default_options(void)
{
  return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  _pmfInput = new fuzz::MemoryFile({"Fuzz.mp3", "Fuzz.ogg"});
  _hQuorix = CDynamicLoader::GetInstance(NULL);
  CSoundDecoder::InitPlugins();
  if (!_bOVEnabled || !_bQuorixEnabled) {
    fprintf(stderr, "EncodedAudioFuzz: the decoders did not load\n");
    abort();
  }
  return 0;
}

static void Stream(const char *strName)
{
  static char achPiece[4096];
  const CTFileName fnm = CTString(strName);
  CSoundDecoder sdc(fnm);
  for (INDEX ctDecoded = 0; ctDecoded < 1024 * 1024;) {
    const INDEX ctGot = sdc.Decode(achPiece, sizeof(achPiece));
    if (ctGot <= 0 || !sdc.IsOpen()) {
      break;
    }
    if (ctDecoded == 0) {
      sdc.Reset();
    }
    ctDecoded += ctGot;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  _pmfInput->Write(data, size);
  Stream("Fuzz.mp3");
  if (memmem(data, size, "OggS", 4) != NULL) {
    Stream("Fuzz.ogg");
  }
  return 0;
}
