// libFuzzer target: saved games and demos of the game's classes, as files from anywhere. The
// input is loaded as a saved game (over a running game, as a quick load does, every other time)
// or, by its first byte, played as a demo to its end (at most 200 passes of the main loop, a
// tick a pass); then the game is stopped. Whatever the file holds, nothing crashes, and a tick
// ends.

#include "PlayedGameFuzzGame.h"

#include <cstddef>
#include <cstdint>

static const INDEX ctMaxPasses = 200;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  gamefuzz::StartGame();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pubInput, size_t ctInput)
{
  if (ctInput < 1) {
    return 0;
  }
  static fuzz::MemoryFile mfInput({"Temp/Input.bin"});
  mfInput.Write(pubInput + 1, ctInput - 1);
  CNetworkLibrary &nl = *_pNetwork;
  nl.nl_fDemoSyncRate = 20.0f;
  static INDEX iRun = 0;
  iRun++;
  if ((pubInput[0] & 1) == gamefuzz::GF_DEMO) {
    try {
      nl.StartDemoPlay_t(gamefuzz::Fnm("Temp/Input.bin"));
      for (INDEX iPass = 0; iPass < ctMaxPasses && !nl.IsDemoPlayFinished(); iPass++) {
        nl.MainLoop();
      }
    } catch (char *) {
    }
  } else {
    // every other saved game comes over a game that runs: a quick load that must leave it running
    // when the file is refused
    if (iRun & 2) {
      try {
        gamefuzz::SinglePlayerWords(nl.nl_aubSessionProperties);
        nl.StartPeerToPeer_t("Fuzz", gamefuzz::Fnm("Levels/Z9_HudPicture.wld"), 0xFFFFFFFF, 1, FALSE,
                             nl.nl_aubSessionProperties);
      } catch (char *strError) {
        fprintf(stderr, "%s\n", strError);
        abort();
      }
    }
    const BOOL bRunning = nl.nl_nthHandler.th_Node.IsLinked();
    try {
      nl.Load_t(gamefuzz::Fnm("Temp/Input.bin"));
    } catch (char *) {
      if (bRunning != nl.nl_nthHandler.th_Node.IsLinked()) {
        abort();
      }
    }
    // a few ticks of whatever was loaded: the clock moves a tick a pass
    for (INDEX iPass = 0; iPass < 4; iPass++) {
      gamefuzz::MovingClock() += 50000;
      _pTimer->HandleTimerHandlers();
      nl.MainLoop();
    }
  }
  nl.StopGame();
  _lphCurrent = 0;
  return 0;
}
