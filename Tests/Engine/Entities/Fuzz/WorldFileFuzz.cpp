// libFuzzer target: the input is a world file (build version, then "WRLD" to "WEND") read from
// memory into a world whose entities are of the test library; a world that reads is written
// back. Built by Scripts/fuzz-engine.sh with clang, AddressSanitizer and UndefinedBehaviorSanitizer.

#include "WorldFuzzSupport.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/World/World.h>

#include <stdint.h>

// A brush polygon's shadow map that starts with neither of its chunks ends the program on
// purpose; here it ends only the input, thrown as the reader's other errors are. This program's
// definition stands in for the engine's.
void FatalError(const char *strFormat, ...)
{
  ThrowF_t("%s", strFormat);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  worldfuzz::StartEngine();
  worldfuzz::StartShell();
  con_bNoWarnings = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static CWorld *pwo = new CWorld;
  CTMemoryStream strm(const_cast<uint8_t *>(data), (SLONG)size, CTStream::OPENMODE_READ);
  try {
    BOOL bNeedsReSave;
    CNetworkLibrary::CheckVersion_t(strm, TRUE, bNeedsReSave);
    pwo->Read_t(&strm);
    CTMemoryStream strmOut;
    pwo->Write_t(&strmOut);
  } catch (char *) {
  }
  pwo->Clear();
  return 0;
}
