// Skeleton files from outside: each input is read from a memory stream as a skeleton; a
// skeleton that reads is measured, written back and sorted.

#include <Engine/Base/Stream.h>
#include <Engine/Ska/Skeleton.h>

#include "../../Base/Fuzz/FuzzSandbox.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  // a memory stream reserves this much unless its data is larger: what is written back fits
  _ulMaxLenghtOfSavingFile = (ULONG)size * 2 + (1 << 16);
  CTMemoryStream strm((void *)data, (SLONG)size, CTStream::OPENMODE_READ);
  CSkeleton skl;
  try {
    skl.Read_t(&strm);
    skl.GetUsedMemory();
    CTMemoryStream strmOut;
    skl.Write_t(&strmOut);
    skl.SortSkeleton();
  } catch (char *) {
  }
  return 0;
}
