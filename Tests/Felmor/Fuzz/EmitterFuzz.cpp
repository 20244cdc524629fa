// libFuzzer target: an emitter's chunk "EMT0" from a saved game or a joining client's state,
// read into an emitter that already holds particles. A read that throws leaves the emitter as it
// was; one that succeeds holds what it read, which writes back to the same bytes.

#include "../../Engine/Base/Fuzz/FuzzSandbox.h"

#include <Engine/Base/Stream.h>
#include <Felmor/Effects/Particles/Particles.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  // a memory stream reserves this much unless its data is larger: the input's size is enough
  _ulMaxLenghtOfSavingFile = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t ctSize)
{
  CTMemoryStream strm((void *)pData, (SLONG)ctSize, CTStream::OPENMODE_READ);
  CEmiter em;
  em.AddParticle(FLOAT3D(1, 2, 3), FLOAT3D(0, 0, 0), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0xFFFFFFFF);
  SLONG slEnd = 0;
  try {
    em.Read_t(strm);
    slEnd = strm.GetPos_t();
  } catch (char *) {
    if (em.em_bInitialized || em.em_aepParticles.Count() != 1) {
      abort();
    }
    return 0;
  }
  if (!em.em_bInitialized) {
    if (slEnd != 0 || em.em_aepParticles.Count() != 1) {
      abort();
    }
    return 0;
  }
  if (em.em_aepParticles.Count() > MAX_EMITTED_PARTICLES) {
    abort();
  }
  // the stream written back reserves what it is to hold, and the next input's stream no more
  _ulMaxLenghtOfSavingFile = (ULONG)slEnd + 16;
  CTMemoryStream strmOut;
  _ulMaxLenghtOfSavingFile = 1;
  em.Write_t(strmOut);
  if (strmOut.GetStreamSize() != slEnd) {
    abort();
  }
  void *pvOut;
  SLONG slOut;
  strmOut.LockBuffer(&pvOut, &slOut);
  const bool bSame = memcmp(pvOut, pData, (size_t)slEnd) == 0;
  strmOut.UnlockBuffer();
  if (!bSame) {
    abort();
  }
  return 0;
}
