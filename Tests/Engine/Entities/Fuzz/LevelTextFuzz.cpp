// libFuzzer target: the input is a level text of at most 16 KiB, built by the host's level builder
// into a world of the test library's classes with its rooms as sectors, and one of at most 4 KiB
// once more by CSG. A bad line is an error, never a crash. The time to build grows with the
// square of the rooms (CSG's the fastest), so larger texts, thousands of rooms, take longer
// than an input may; the reading of lines is the same for them. Built by Scripts/fuzz-engine.sh with clang, AddressSanitizer and
// UndefinedBehaviorSanitizer.

#include "WorldFuzzSupport.h"

#include "LevelBuilder.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/World/World.h>

#include <stdint.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  worldfuzz::StartEngine();
  worldfuzz::StartShell();
  con_bNoWarnings = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size > 16384) {
    return 0;
  }
  static const std::string strFile = worldfuzz::StartEngine() + "Fuzz.zlv";
  worldfuzz::WriteText(strFile, std::string((const char *)data, size));
  for (bool bCSG : {false, true}) {
    if (bCSG && size > 4096) {
      break;
    }
    CWorld wo;
    try {
      BuildLevel_t(CTString("Fuzz.zlv"), "Fuzz.zlv", wo, bCSG);
    } catch (char *) {
    }
  }
  return 0;
}
