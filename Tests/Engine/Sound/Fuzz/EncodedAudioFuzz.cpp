// libFuzzer target: the input is written to a file of the sandbox and streamed by the sound
// decoder twice, as an ".mp3" through Quorix and as an ".ogg" through vorbisfile (one file under
// both names, the second a link made once), up to 1 MB of
// PCM each in 4 KB pieces, with one reset after the first piece. Quorix's objects are linked in
// (instrumented like the engine) and bound by name from the program itself. Built by
// Scripts/fuzz-engine.sh with clang, AddressSanitizer and UndefinedBehaviorSanitizer.

#include <Engine/Base/DynamicLoader.h>
#include <Engine/Sound/SoundDecoder.h>

#include "../../Base/Fuzz/FuzzSandbox.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  if (symlink("Fuzz.mp3", (fuzz::SandboxDir() + "Fuzz.ogg").c_str()) != 0) {
    abort();
  }
  _hQuorix = CDynamicLoader::GetInstance(NULL);
  CSoundDecoder::InitPlugins();
  if (!_bOVEnabled || !_bQuorixEnabled) {
    fprintf(stderr, "EncodedAudioFuzz: the decoders did not load\n");
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static char achPiece[4096];
  FILE *pf = fopen((fuzz::SandboxDir() + "Fuzz.mp3").c_str(), "wb");
  if (pf == NULL) {
    abort();
  }
  fwrite(data, 1, size, pf);
  fclose(pf);
  for (const char *strName : {"Fuzz.mp3", "Fuzz.ogg"}) {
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
  return 0;
}
