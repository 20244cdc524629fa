// Picture files from outside: each input is written to a file of the target's own sandbox and
// loaded from there as TGA, as PCX and as whatever it looks like, and read from a memory stream
// as an image-info chunk. A picture that loads has its edges grown and is written back.

#include <Engine/Base/Stream.h>
#include <Engine/Graphics/ImageInfo.h>

#include "../../Base/Fuzz/FuzzSandbox.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  // a memory stream reserves this much unless its data is larger; each use below sets what it needs
  _ulMaxLenghtOfSavingFile = 1;
  return 0;
}

namespace {

// Sides a header asks for, as the loaders read them: pictures of millions of pixels only cost
// time and memory here, so inputs asking for them are read as image-info chunks alone.
bool SmallPicture(const uint8_t *pData, size_t ctSize)
{
  if (ctSize < 18) {
    return true;
  }
  const int64_t iTGA = (int64_t)(pData[12] | pData[13] << 8) * (pData[14] | pData[15] << 8);
  if (ctSize < 128) {
    return iTGA <= (1 << 16);
  }
  auto Word = [&](size_t i) { return (int64_t)(int16_t)(pData[i] | pData[i + 1] << 8); };
  const int64_t iPCX = (int64_t)(pData[66] | pData[67] << 8) * (Word(10) - Word(6) + 1);
  return iTGA <= (1 << 16) && iPCX <= (1 << 16);
}

void Use(CImageInfo &ii)
{
  ii.ExpandEdges(2);
  if (ii.ii_iBitsPerPixel == 24 || ii.ii_iBitsPerPixel == 32) {
    ii.SaveTGA_t(CTString("Output.tga"));
  }
  // room for the chunk written
  _ulMaxLenghtOfSavingFile = (ULONG)(ii.ii_pixWidth * ii.ii_pixHeight * (ii.ii_iBitsPerPixel / 8) + 64);
  CTMemoryStream strm;
  ii.Write_t(&strm);
}

template<class F>
void Try(F f)
{
  CImageInfo ii;
  try {
    f(ii);
    Use(ii);
  } catch (char *) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  {
    CTMemoryStream strm((void *)data, (SLONG)size, CTStream::OPENMODE_READ);
    Try([&](CImageInfo &ii) { ii.Read_t(&strm); });
  }
  if (!SmallPicture(data, size)) {
    return 0;
  }
  FILE *f = fopen((fuzz::SandboxDir() + "Input.img").c_str(), "wb");
  if (f == NULL) {
    abort();
  }
  fwrite(data, 1, size, f);
  fclose(f);
  const CTFileName fnm = CTString("Input.img");
  // the loaders read the whole file into a memory stream
  _ulMaxLenghtOfSavingFile = (ULONG)size + 1;
  Try([&](CImageInfo &ii) { ii.LoadTGA_t(fnm); });
  Try([&](CImageInfo &ii) { ii.LoadPCX_t(fnm); });
  Try([&](CImageInfo &ii) { ii.LoadAnyGfxFormat_t(fnm); });
  return 0;
}
