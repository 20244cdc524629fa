// Seeds of the played-game fuzz target of the game's classes: saves and demos the engine writes of
// the game's levels with a player walking in them.
//   PlayedGameFuzzSeeds <directory>

#include "PlayedGameFuzzGame.h"

#include <Engine/Network/PlayerAction.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace gamefuzz;
using namespace sessionfuzz;

static std::string _strSeeds;

// The engine's file as a seed, behind the byte that says what it is.
static void WriteSeed(const std::string &strName, UBYTE ubKind, const char *strEngineFile)
{
  sessionfuzz::WriteSeed(_strSeeds + "/" + strName, ubKind, StartGame() + strEngineFile);
}

// Ticks of the session from a sequence on, the player in slot 0 walking forward and turning,
// firing now and then.
static void Ticks(INDEX &iSeq, INDEX ctTicks)
{
  for (INDEX iTick = 0; iTick < ctTicks; iTick++) {
    CNetworkStreamBlock nsb(MSG_SEQ_ALLACTIONS, iSeq);
    nsb << FLOAT(_pNetwork->nl_psesState->sst_tmLastProcessedTick + CTimer::TickQuantum);
    CPlayerAction pa;
    pa.pa_vTranslation = FLOAT3D(0, 0, iTick == 0 ? -5.0f : 0.0f);
    pa.pa_aRotation = ANGLE3D(iTick == 0 ? 10.0f : 0.0f, 0, 0);
    pa.pa_ulButtons = (iTick % 10) == 5 ? 1 : 0;
    nsb << pa;
    Process(nsb);
    iSeq++;
  }
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  _strSeeds = argv[1];
  StartGame();
  CNetworkLibrary &nl = *_pNetwork;
  try {
    const struct {
      const char *strLevel;
      const char *strName;
    } aLevels[] = {
      {"Levels/Z1_Grunt.wld", "grunt"},
      {"Levels/Z1_Hall.wld", "hall"},
      {"Levels/Z9_HudPicture.wld", "picture"},
    };
    for (const auto &l : aLevels) {
      // this machine's own single-player game
      SinglePlayerWords(nl.nl_aubSessionProperties);
      StartOn(l.strLevel);
      INDEX iSeq = 0;
      AddPlayer(iSeq);
      Ticks(iSeq, 10);
      nl.Save_t(Fnm("Save/Game.sav"));
      WriteSeed(std::string(l.strName) + "-save", GF_SAVE, "Save/Game.sav");
      nl.StartDemoRec_t(Fnm("Temp/Game.dem"));
      Ticks(iSeq, 20);
      nl.StopDemoRec();
      WriteSeed(std::string(l.strName) + "-demo", GF_DEMO, "Temp/Game.dem");
    }
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    return 1;
  }
  nl.nl_bServing = FALSE;
  return 0;
}
