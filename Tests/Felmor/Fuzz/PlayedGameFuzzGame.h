#pragma once
// The played-game fuzz target of the game's classes and its seed program: the first byte of an
// input chooses how the rest is taken (a saved game to load, or a demo to play), the rest is the
// file. Both start the engine once on an installation of the game in their sandbox: the game's
// library and class files, the data generator's files and the game's levels, the session words
// of a single-player game, and a clock that moves only when the engine waits, so that a session's
// registration with its own server takes no real time.

#include "../../Engine/Base/Fuzz/FuzzSandbox.h"
#include "../../Engine/Base/Fuzz/FuzzStocks.h"
#include "../../Engine/Network/Fuzz/SessionFuzzSupport.h"
#include "../Support/GameInstall.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Sound/SoundLibrary.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace gamefuzz {

using namespace sessionfuzz;

// Single player, cooperative rules, difficulty normal, everything allowed: the game a player
// saves and records most.
inline void SinglePlayerWords(UBYTE *pubBlock)
{
  memset(pubBlock, 0, 2048);
  INDEX *piWords = (INDEX *)pubBlock;
  FLOAT *pfWords = (FLOAT *)pubBlock;
  piWords[3] = 1;
  piWords[4] = 1;
  piWords[7] = 1;
  piWords[19] = 1;
  piWords[20] = 1;
  pfWords[23] = 1.0f;
  pfWords[25] = 1.0f;
  pfWords[26] = 1.0f;
  pfWords[27] = 1.0f;
  piWords[34] = 2;
}

// The engine on the game's installation in the sandbox, once; the sandbox, ending in '/'.
inline const std::string &StartGame(void)
{
  static bool bStarted = false;
  const std::string &strDir = fuzz::SandboxDir();
  if (bStarted) {
    return strDir;
  }
  bStarted = true;
  // the data folders are linked, but the folders the engine writes to are the sandbox's own: a
  // link to the generator's Temp would leave each run's files in the build tree for the next
  bool bLaidOut = felmortest::LayOutGame(strDir);
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(ZE_GAME_DATA, ec)) {
    const std::string strName = entry.path().filename().string();
    if (strName != "Temp" && strName != "Save") {
      std::filesystem::create_symlink(entry.path(), strDir + strName, ec);
      bLaidOut = bLaidOut && !ec;
    }
  }
  std::filesystem::create_directory_symlink(ZE_GAME_DIR "/Levels", strDir + "Levels", ec);
  bLaidOut = bLaidOut && !ec && std::filesystem::create_directory(strDir + "Temp", ec) &&
             std::filesystem::create_directory(strDir + "Save", ec);
  if (!bLaidOut) {
    fprintf(stderr, "the game's installation cannot be laid out in %s\n", strDir.c_str());
    abort();
  }
  fuzz::EnableStreamsInSandbox();
  // a memory stream takes its whole capacity at once: a saved game of the game's levels fits
  _ulMaxLenghtOfSavingFile = 4 << 20;
  new CTimer(CTimerCounter{&ReadMovingClock, 1000000, &SleepOnMovingClock});
  fuzz::MakeStocks();
  _pConsole = new CConsole;
  _pShell = new CShell;
  _pShell->Initialize();
  _pNetwork = new CNetworkLibrary;
  _pNetwork->Init("Felmor");
  // the engine's start-up makes it; a load and a demo mute it
  _pSound = new CSoundLibrary;
  // games on this machine only
  _cmiComm.PrepareForUse(FALSE, FALSE);
  con_bCapture = 0;
  return strDir;
}

}  // namespace gamefuzz
