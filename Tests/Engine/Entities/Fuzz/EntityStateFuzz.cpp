// libFuzzer target: the input is the stored state of a rational entity (its entity chunk, then
// health, timer, state stack) and, read again from its start, a terrain archive; a state that
// reads is written back. Built by Scripts/fuzz-engine.sh with clang, AddressSanitizer and
// UndefinedBehaviorSanitizer.

#include <Engine/Base/Stream.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Terrain/TerrainArchive.h>
#include <Engine/World/World.h>

#include <stdint.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  CTStream::EnableStreamHandling();
  // the input and its write-back fit; a larger capacity costs the sanitizers time on every stream
  _ulMaxLenghtOfSavingFile = 256 << 10;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static CWorld *pwo = new CWorld;
  {
    CTMemoryStream strm(const_cast<uint8_t *>(data), (SLONG)size, CTStream::OPENMODE_READ);
    CRationalEntity en;
    en.en_pwoWorld = pwo;
    try {
      en.Read_t(&strm);
      CTMemoryStream strmOut;
      en.Write_t(&strmOut);
    } catch (char *) {
    }
    // the appearance the entity chunk made goes with the entity's end
    en.End();
  }
  {
    CTMemoryStream strm(const_cast<uint8_t *>(data), (SLONG)size, CTStream::OPENMODE_READ);
    CTerrainArchive ta;
    try {
      ta.Read_t(&strm);
    } catch (char *) {
    }
  }
  return 0;
}
