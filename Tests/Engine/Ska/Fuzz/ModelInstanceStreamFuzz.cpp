// Model instances from outside (an entity's stored tree in a world, a saved game or network
// state): each input is read from a memory stream as an instance, written back when it reads,
// and skipped. The assets it names come from the target's own sandbox, which holds the tree
// builders' meshes, skeleton, sets and textures.

#include <Engine/Base/Stream.h>
#include <Engine/Ska/ModelInstance.h>

#include "../../Base/Fuzz/FuzzSandbox.h"
#include "../InstanceTreeSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// One tree holds every asset of the sandbox for the whole run, so that inputs find them loaded
// instead of reading their files again.
static CModelInstance *_pmiHolder = NULL;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  skatest::StartSkaStocks();
  if (!skatest::WriteTreeAssets(fuzz::SandboxDir())) {
    abort();
  }
  try {
    _pmiHolder = skatest::BuildInstanceTree();
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  _ulMaxLenghtOfSavingFile = (ULONG)size * 2 + (1 << 16);
  {
    CTMemoryStream strm((void *)data, (SLONG)size, CTStream::OPENMODE_READ);
    CModelInstance *pmi = CreateModelInstance("Temp");
    try {
      ReadModelInstance_t(strm, *pmi);
      CTMemoryStream strmOut;
      WriteModelInstance_t(strmOut, *pmi);
    } catch (char *) {
    }
    DeleteModelInstance(pmi);
  }
  {
    CTMemoryStream strm((void *)data, (SLONG)size, CTStream::OPENMODE_READ);
    try {
      SkipModelInstance_t(strm);
    } catch (char *) {
    }
  }
  // what the input obtained beyond the held assets is given back, so that no input leaves
  // anything behind
  skatest::FreeUnusedSkaAssets();
  return 0;
}
