// Texture files from outside: each input is read from a memory stream as a texture without a
// graphics device, once as it comes and once as a static texture that keeps its frames; a
// texture that reads is described and written back. Base textures are looked for in the
// target's own sandbox, where there are none.

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include "../../Base/Fuzz/FuzzSandbox.h"

#include <cstdint>

static SQUAD FrozenCounter(void) { return 0; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  // textures stamp their changes with the game clock, which stands still here
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pTextureStock = new CStock_CTextureData;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  for (BOOL bStatic : {FALSE, TRUE}) {
    // a memory stream reserves this much unless its data is larger: the input, and what a
    // texture read from it writes back, fit
    _ulMaxLenghtOfSavingFile = (ULONG)size * 2 + (1 << 16);
    CTMemoryStream strm((void *)data, (SLONG)size, CTStream::OPENMODE_READ);
    CTextureData td;
    td.td_ulFlags = bStatic ? TEX_STATIC : 0;
    try {
      td.Read_t(&strm);
      td.GetDescription();
      td.GetUsedMemory();
      CTMemoryStream strmOut;
      td.Write_t(&strmOut);
    } catch (char *) {
    }
  }
  _pTextureStock->FreeUnused();
  return 0;
}
