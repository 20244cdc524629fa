// Mesh files from outside: each input is read from a memory stream as a mesh; a mesh that reads
// is measured, welded and written back. Its surfaces obtain their shaders from the target's own
// sandbox, which holds the test shader library and its definitions.

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Ska/Mesh.h>
#include <Engine/Templates/Stock_CShader.h>

#include "../../Base/Fuzz/FuzzSandbox.h"
#include "../SkaTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static SQUAD FrozenCounter(void) { return 0; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  // shaders stamp their loading with the game clock, which stands still here
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pShaderStock = new CStock_CShader;
  if (!skatest::InstallTestShaders(fuzz::SandboxDir(), ZE_ZTESTSHADER_LIB)) {
    abort();
  }
  // the library carries coverage counters of its own, which the fuzzer reads after every input:
  // one use of each shader, never given back, keeps it loaded for the whole run
  try {
    _pShaderStock->Obtain_t(CTFileName(CTString(CTFileName::convertFromWin32(skatest::LIT_SHADER))));
    _pShaderStock->Obtain_t(CTFileName(CTString(CTFileName::convertFromWin32(skatest::MANY_SHADER))));
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  // a memory stream reserves this much unless its data is larger: the input, and what a mesh
  // read from it writes back, fit
  _ulMaxLenghtOfSavingFile = (ULONG)size * 4 + (1 << 16);
  CTMemoryStream strm((void *)data, (SLONG)size, CTStream::OPENMODE_READ);
  CMesh msh;
  try {
    msh.Read_t(&strm);
    msh.GetUsedMemory();
    CTMemoryStream strmOut;
    msh.Write_t(&strmOut);
    msh.Optimize();
  } catch (char *) {
  }
  // the mesh gives its shaders back; the stock keeps only the two held from the start
  msh.Clear();
  return 0;
}
