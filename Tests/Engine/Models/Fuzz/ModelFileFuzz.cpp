// Model files from outside: each input is read from a memory stream as model data; a model that
// reads is described and written back. Patch textures are looked for in the target's own
// sandbox, where there are none.

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include "../../Base/Fuzz/FuzzSandbox.h"

#include <cstdint>

static SQUAD FrozenCounter(void) { return 0; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  // textures and models stamp their changes with the game clock, which stands still here
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pTextureStock = new CStock_CTextureData;
  _pModelStock = new CStock_CModelData;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  // a memory stream reserves this much unless its data is larger: the input, and what a model
  // read from it writes back, fit
  _ulMaxLenghtOfSavingFile = (ULONG)size * 4 + (1 << 16);
  CTMemoryStream strm((void *)data, (SLONG)size, CTStream::OPENMODE_READ);
  CModelData md;
  try {
    md.Read_t(&strm);
    md.GetDescription();
    md.GetUsedMemory();
    FLOATaabbox3D box;
    md.GetAllFramesBBox(box);
    md.GetCollisionBoxMin(0);
    CTMemoryStream strmOut;
    md.Write_t(&strmOut);
  } catch (char *) {
  }
  _pTextureStock->FreeUnused();
  return 0;
}
