// Shader definitions from outside: each input is read as a definition file from memory, in a
// sandbox whose Bin/ holds the test shader library. Libraries outside the sandbox are refused
// by the reader; the functions found are never called, since a definition may name any symbol
// the library reaches. The target holds the library open itself: its coverage counters must
// outlive every shader that closes it.

#include <Engine/Base/Stream.h>
#include <Engine/Graphics/Shader.h>

#include "../../Base/Fuzz/FuzzSandbox.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  // a memory stream reserves this much unless its data is larger: the input's size is enough
  _ulMaxLenghtOfSavingFile = 1;
  const std::string strCommand = "mkdir -p '" + fuzz::SandboxDir() + "Bin' && cp '" ZE_ZTESTSHADER_LIB "' '" +
                                 fuzz::SandboxDir() + "Bin/libZTestShader.so'";
  if (system(strCommand.c_str()) != 0) {
    abort();
  }
  if (dlopen((fuzz::SandboxDir() + "Bin/libZTestShader.so").c_str(), RTLD_NOW | RTLD_GLOBAL) == NULL) {
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  CTMemoryStream strm((void *)data, (SLONG)size, CTStream::OPENMODE_READ);
  CShader sh;
  try {
    sh.Read_t(&strm);
  } catch (char *) {
  }
  return 0;
}
