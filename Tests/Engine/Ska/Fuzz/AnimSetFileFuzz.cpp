// Animation-set files from outside: each input is read from a memory stream as a set, once
// packing compressed rotations only and once keeping the full keys too; a set that reads is
// measured, written back and has its keys thinned.

#include <Engine/Base/Stream.h>
#include <Engine/Ska/AnimSet.h>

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
  for (BOOL bAll : {FALSE, TRUE}) {
    RememberUnCompresedRotatations(bAll);
    CTMemoryStream strm((void *)data, (SLONG)size, CTStream::OPENMODE_READ);
    CAnimSet as;
    try {
      as.Read_t(&strm);
      as.GetUsedMemory();
      CTMemoryStream strmOut;
      as.Write_t(&strmOut);
      as.Optimize();
    } catch (char *) {
    }
  }
  return 0;
}
