// Seeds of the game-file fuzz target: saves and demos the engine writes of an empty room, of a
// walking player and of a level change.
//   GameFileSeeds <directory>

#include "GameFileFuzzInput.h"


#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace gamefilefuzz;
using namespace sessionfuzz;

static std::string _strSeeds;

// The engine's file as a seed, behind the byte that says what it is.
static void WriteSeed(const char *strName, UBYTE ubKind, const char *strEngineFile)
{
  sessionfuzz::WriteSeed(_strSeeds + "/" + strName, ubKind, StartEngine() + strEngineFile);
}

// Ticks of the session, from a sequence on; with a player in slot 0 walking.
static void Ticks(INDEX &iSeq, INDEX ctTicks, BOOL bPlayer)
{
  for (INDEX iTick = 0; iTick < ctTicks; iTick++) {
    CNetworkStreamBlock nsb(MSG_SEQ_ALLACTIONS, iSeq);
    nsb << FLOAT(_pNetwork->nl_psesState->sst_tmLastProcessedTick + CTimer::TickQuantum);
    if (bPlayer) {
      CPlayerAction pa;
      pa.pa_vTranslation = FLOAT3D(iTick == 0 ? 3.0f : 0.0f, 0, iTick == 5 ? 1.0f : 0.0f);
      nsb << pa;
    }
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
  StartEngine();
  CNetworkLibrary &nl = *_pNetwork;
  try {
    // an empty room: saved, and recorded for a few ticks
    StartOn("Levels/Room.wld");
    INDEX iSeq = 0;
    nl.Save_t(Fnm("Save/Empty.sav"));
    WriteSeed("empty-save", GF_SAVE, "Save/Empty.sav");
    nl.StartDemoRec_t(Fnm("Temp/Empty.dem"));
    Ticks(iSeq, 3, FALSE);
    nl.StopDemoRec();
    WriteSeed("empty-demo", GF_DEMO, "Temp/Empty.dem");

    // a walking player
    StartOn("Levels/Room.wld");
    iSeq = 0;
    nl.StartDemoRec_t(Fnm("Temp/Walk.dem"));
    AddPlayer(iSeq);
    Ticks(iSeq, 10, TRUE);
    nl.StopDemoRec();
    WriteSeed("walk-demo", GF_DEMO, "Temp/Walk.dem");
    nl.Save_t(Fnm("Save/Walk.sav"));
    WriteSeed("walk-save", GF_SAVE, "Save/Walk.sav");

    // a level change with a player, the traveller going along
    StartOn("Levels/Change.wld");
    iSeq = 0;
    AddPlayer(iSeq);
    nl.Save_t(Fnm("Save/Change.sav"));
    WriteSeed("change-save", GF_SAVE, "Save/Change.sav");
    nl.StartDemoRec_t(Fnm("Temp/Change.dem"));
    Ticks(iSeq, 6, TRUE);
    nl.StopDemoRec();
    WriteSeed("change-demo", GF_DEMO, "Temp/Change.dem");
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    return 1;
  }
  return 0;
}
