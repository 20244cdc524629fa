// Picture files from outside: each input is written to a file of the target's own sandbox and
// loaded from there as TGA, as PCX or as whatever it looks like, and read from a memory stream
// as an image-info chunk. A picture that loads has its edges grown and is written back as an
// image-info chunk into memory: the target does no file work per input beyond its one file.

#include <Engine/Base/Stream.h>
#include <Engine/Graphics/ImageInfo.h>

#include "../../Base/Fuzz/FuzzSandbox.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Headers may ask for pictures of any size: the loaders must refuse those their files cannot
// fill before they allocate them, so any single allocation of more than 64 MB is a finding
// (a 65,536-byte input fills at most 8 million pixels of 4 bytes).
extern "C" int LLVMFuzzerInitialize(int *pargc, char ***pargv)
{
  static std::vector<char *> _apchArgs;
  static char achLimit[] = "-malloc_limit_mb=64";
  _apchArgs.assign(*pargv, *pargv + *pargc);
  _apchArgs.push_back(achLimit);
  _apchArgs.push_back(NULL);
  *pargc += 1;
  *pargv = _apchArgs.data();
  fuzz::EnableStreamsInSandbox();
  // a memory stream reserves this much unless its data is larger; each use below sets what it needs
  _ulMaxLenghtOfSavingFile = 1;
  return 0;
}

namespace {

// Pictures are grown at their edges and written back only up to this size: the loaders are
// what the target is for, and a picture of millions of pixels would only cost time there.
const INDEX ctMaxUsedPixels = 1 << 12;

void Use(CImageInfo &ii)
{
  if ((SQUAD)ii.ii_pixWidth * ii.ii_pixHeight > ctMaxUsedPixels) {
    return;
  }
  ii.ExpandEdges(2);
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
  _ulMaxLenghtOfSavingFile = 1;
  {
    CTMemoryStream strm((void *)data, (SLONG)size, CTStream::OPENMODE_READ);
    Try([&](CImageInfo &ii) { ii.Read_t(&strm); });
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
  // one loader an input, chosen by its length: each opens the file again
  switch (size % 3) {
    case 0: Try([&](CImageInfo &ii) { ii.LoadTGA_t(fnm); }); break;
    case 1: Try([&](CImageInfo &ii) { ii.LoadPCX_t(fnm); }); break;
    default: Try([&](CImageInfo &ii) { ii.LoadAnyGfxFormat_t(fnm); }); break;
  }
  return 0;
}
