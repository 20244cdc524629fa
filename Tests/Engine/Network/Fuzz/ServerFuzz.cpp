// libFuzzer target of what clients send the server. By its first byte the input is a
// difference undone against a seed state, or two states diffed; a difference that the engine
// made must undo into its new state.

#include "ServerFuzzInput.h"

#include <Engine/Base/Stream.h>

#include <cstdint>
#include <cstdlib>

using namespace difftest;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  CTStream::EnableStreamHandling();
  // memory streams allocate their whole capacity: keep it small, outputs beyond it throw
  _ulMaxLenghtOfSavingFile = 1024 * 1024;
  return 0;
}

static void FuzzUndiff(const uint8_t *data, size_t size)
{
  std::string strError;
  Undiff(ServerFuzzSeedState(), Bytes(data, data + size), strError);
}

static void FuzzDiff(const uint8_t *data, size_t size)
{
  if (size < 2) {
    return;
  }
  const size_t iSplit = (data[0] | (data[1] << 8)) % (size - 1);
  const Bytes aubOld(data + 2, data + 2 + iSplit);
  const Bytes aubNew(data + 2 + iSplit, data + size);
  std::string strError;
  const Bytes aubDiff = Diff(aubOld, aubNew, strError);
  if (strError != "") {
    return;
  }
  if (Undiff(aubOld, aubDiff, strError) != aubNew || strError != "") {
    abort();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 1) {
    return 0;
  }
  switch (data[0]) {
  case SFM_UNDIFF: FuzzUndiff(data + 1, size - 1); break;
  case SFM_DIFF:   FuzzDiff(data + 1, size - 1); break;
  default: break;
  }
  return 0;
}
