// Saved games and demos as files from anywhere: the input is loaded as a saved game or, by its
// first byte, played as a demo to its end (at most 1000 passes of the main loop), then the game
// is stopped.

#include "GameFileFuzzInput.h"

#include <Engine/Base/Stream.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

static const INDEX ctMaxPasses = 1000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pubInput, size_t ctInput)
{
  if (ctInput < 1) {
    return 0;
  }
  const std::string &strDir = gamefilefuzz::StartEngine();
  con_bCapture = 0;
  const std::string strFile = strDir + "Temp/Input.bin";
  FILE *f = fopen(strFile.c_str(), "wb");
  if (f == NULL) {
    abort();
  }
  fwrite(pubInput + 1, 1, ctInput - 1, f);
  fclose(f);

  CNetworkLibrary &nl = *_pNetwork;
  // the demo clock runs a tick a pass
  nl.nl_fDemoSyncRate = 20.0f;
  if ((pubInput[0] & 1) == gamefilefuzz::GF_DEMO) {
    try {
      nl.StartDemoPlay_t(gamefilefuzz::Fnm("Temp/Input.bin"));
      for (INDEX iPass = 0; iPass < ctMaxPasses && !nl.IsDemoPlayFinished(); iPass++) {
        nl.MainLoop();
      }
    } catch (char *) {
    }
  } else {
    try {
      nl.Load_t(gamefilefuzz::Fnm("Temp/Input.bin"));
    } catch (char *) {
    }
  }
  nl.StopGame();
  _lphCurrent = 0;
  return 0;
}
