// The saved game of the repository's level ZT_Room with a player in it: its size, and the
// median times of saving it and of loading it back as a served game.
// Usage: GameFileBenchmark [repeats]

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "Entities/Fuzz/WorldFuzzSupport.h"
#include "LevelBuilder.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/Shell.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkStream.h>
#include <Engine/Network/Server.h>
#include <Engine/Network/SessionState.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

static SQUAD _llClock = 0;
static SQUAD ReadMovingClock(void) { return _llClock; }
static void SleepOnMovingClock(ULONG ulMilliseconds) { _llClock += SQUAD(ulMilliseconds) * 1000; }

int main(int argc, char **argv)
{
  const char *strUsage = "Usage: GameFileBenchmark [repeats]   (default 5; the median is reported)\n";
  CheckCommandLine(argc, argv, 1, strUsage);
  PrintReportHead("GameFileBenchmark", 1);
  const INDEX ctRepeats = argc > 1 ? CountArgument(argv[1], strUsage) : 5;

  const std::string strDir = worldfuzz::StartEngine();
  // the session's registration with its own server waits on the timer: waits pass at once here
  delete _pTimer;
  new CTimer(CTimerCounter{&ReadMovingClock, 1000000, &SleepOnMovingClock});
  if (system(("mkdir -p '" + strDir + "Levels' '" + strDir + "Save' && cp '" ZE_LEVEL_SOURCE "' '" + strDir +
              "Levels/ZT_Room.zlv' && cp -r '" ZE_LEVEL_TEXTURES "' '" + strDir + "'").c_str()) != 0) {
    return 1;
  }
  _pConsole = new CConsole;
  _pShell = new CShell;
  _pShell->Initialize();
  CNetworkLibrary &nl = *_pNetwork;
  nl.Init("Benchmark");
  _cmiComm.PrepareForUse(FALSE, FALSE);
  const CTFileName fnmLevel = CTString("Levels/ZT_Room.wld");
  const CTFileName fnmSave = CTString("Save/ZT_Room.sav");
  try {
    CWorld woLevel;
    BuildLevel_t(CTString("Levels/ZT_Room.zlv"), "ZT_Room.zlv", woLevel);
    woLevel.Save_t(fnmLevel);
    nl.nl_wldGame.Load_t(fnmLevel);
    nl.nl_fnmLevel = fnmLevel;
    nl.nl_psesState->sst_ulSpawnFlags = 0xFFFFFFFF;
    // a player joins and the game runs a few ticks, as a saved game would have it
    CNetworkStreamBlock nsbPlayer(MSG_SEQ_ADDPLAYER, 0);
    nsbPlayer << SLONG(0) << CPlayerCharacter("Player");
    nsbPlayer.Rewind();
    nl.nl_psesState->ProcessGameStreamBlock(nsbPlayer);
    for (INDEX iTick = 1; iTick <= 20; iTick++) {
      CNetworkStreamBlock nsb(MSG_SEQ_ALLACTIONS, iTick);
      nsb << FLOAT(iTick * 0.05f) << CPlayerAction();
      nsb.Rewind();
      nl.nl_psesState->ProcessGameStreamBlock(nsb);
    }
    nl.nl_bServing = TRUE;
    const double dSave = MedianTime(ctRepeats, [&] { nl.Save_t(fnmSave); });
    struct stat st;
    stat((strDir + "Save/ZT_Room.sav").c_str(), &st);
    printf("ZT_Room save: %lld bytes, %d entities\n", (long long)st.st_size, nl.nl_wldGame.wo_cenEntities.Count());
    printf("Save_t: %.3f ms (median of %d)\n", dSave * 1000.0, ctRepeats);
    const double dLoad = MedianTime(ctRepeats, [&] {
      nl.Load_t(fnmSave);
      nl.StopGame();
    });
    printf("Load_t: %.3f ms (median of %d, with the session's registration and StopGame)\n", dLoad * 1000.0,
           ctRepeats);
  } catch (char *strError) {
    fprintf(stderr, "GameFileBenchmark: %s\n", strError);
    return 1;
  }
  return 0;
}
