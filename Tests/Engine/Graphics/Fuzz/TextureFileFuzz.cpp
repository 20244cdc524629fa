// Texture files from outside: each input is read from a memory stream as a texture without a
// graphics device, once as it comes and once as a static texture that keeps its frames; a
// texture that reads is described, an effect texture animated and rendered for a few ticks,
// and written back. Base textures are looked for in the target's own sandbox, which holds one:
// "Textures/Base.tex", as the seeds' effect textures name it.

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Memory.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/TextureEffect.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include "../../Base/Fuzz/FuzzSandbox.h"

#include <cstdint>
#include <sys/stat.h>

static SQUAD FrozenCounter(void) { return 0; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  // textures stamp their changes with the game clock, which stands still here
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pTextureStock = new CStock_CTextureData;
  // the base texture, held for the whole run so that every read finds it in the stock
  mkdir((fuzz::SandboxDir() + "Textures").c_str(), 0755);
  CImageInfo ii;
  UBYTE *pub = (UBYTE *)AllocMemory(16 * 16 * 4);
  for (INDEX i = 0; i < 16 * 16 * 4; i++) {
    pub[i] = (UBYTE)(i * 29 + 5);
  }
  ii.Attach(pub, 16, 16, 32);
  try {
    CTextureData td;
    td.Create_t(&ii, 256, 15, TRUE);
    td.Save_t(CTString("Textures/Base.tex"));
    CTextureData *ptdBase = _pTextureStock->Obtain_t(CTString("Textures/Base.tex"));
    ptdBase->td_ulFlags |= TEX_STATIC;
    ptdBase->Reload();
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    abort();
  }
  return 0;
}

// A few ticks of an effect, each rendered at the texture's size.
static void AnimateEffect(CTextureData &td)
{
  CTextureEffectGlobal *pteg = td.td_ptegEffect;
  for (INDEX iTick = 0; pteg != NULL && iTick < 3; iTick++) {
    pteg->Animate();
    pteg->Render(pteg->IsWater() ? 0 : td.td_iFirstMip, td.GetPixWidth(), td.GetPixHeight());
  }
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
      AnimateEffect(td);
      CTMemoryStream strmOut;
      td.Write_t(&strmOut);
    } catch (char *) {
    }
  }
  _pTextureStock->FreeUnused();
  return 0;
}
