// Font files from outside: each input is read from a memory stream as a font and, when it reads,
// written back. Font textures are looked for in the target's own sandbox, which holds one small
// texture, "Fonts/Fuzz.tex", that the seeds name.

#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/Font.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include "../../Base/Fuzz/FuzzSandbox.h"

#include <cstdint>
#include <cstring>

static SQUAD FrozenCounter(void) { return 0; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  // textures stamp their changes with the game clock, which stands still here
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pTextureStock = new CStock_CTextureData;
  try {
    CImageInfo ii;
    UBYTE *pub = (UBYTE *)AllocMemory(16 * 8 * 4);
    memset(pub, 0xFF, 16 * 8 * 4);
    ii.Attach(pub, 16, 8, 32);
    CTextureData td;
    td.Create_t(&ii, 16, 1, FALSE);
    td.Save_t(CTString("Fonts/Fuzz.tex"));
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  // a memory stream reserves this much unless its data is larger: a font written back fits
  _ulMaxLenghtOfSavingFile = (ULONG)size * 2 + (1 << 16);
  {
    CTMemoryStream strm((void *)data, (SLONG)size, CTStream::OPENMODE_READ);
    CFontData fd;
    try {
      fd.Read_t(&strm);
      CTMemoryStream strmOut;
      fd.Write_t(&strmOut);
    } catch (char *) {
    }
  }
  _pTextureStock->FreeUnused();
  return 0;
}
