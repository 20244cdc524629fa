// Seeds of the game-file fuzz target: saves and demos the engine writes of an empty room, of a
// walking player and of a level change.
//   GameFileSeeds <directory>

#include "GameFileFuzzInput.h"

#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/NetworkStream.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace gamefilefuzz;

static std::string _strSeeds;

static std::string ReadFile(const std::string &strPath)
{
  std::string str;
  FILE *f = fopen(strPath.c_str(), "rb");
  if (f == NULL) {
    perror(strPath.c_str());
    exit(1);
  }
  char ach[4096];
  size_t ct;
  while ((ct = fread(ach, 1, sizeof(ach), f)) > 0) {
    str.append(ach, ct);
  }
  fclose(f);
  return str;
}

// The engine's file as a seed, behind the byte that says what it is.
static void WriteSeed(const char *strName, UBYTE ubKind, const std::string &strEngineFile)
{
  const std::string strData = std::string(1, char(ubKind)) + ReadFile(StartEngine() + strEngineFile);
  FILE *f = fopen((_strSeeds + "/" + strName).c_str(), "wb");
  if (f == NULL) {
    perror(strName);
    exit(1);
  }
  fwrite(strData.data(), 1, strData.size(), f);
  fclose(f);
}

// A fresh session on a level, as this machine's own game.
static void StartOn(const char *strLevel)
{
  CNetworkLibrary &nl = *_pNetwork;
  nl.nl_wldGame.Clear();
  delete nl.nl_psesState;
  nl.nl_psesState = new CSessionState;
  nl.nl_psesState->sst_ulSpawnFlags = 0xFFFFFFFF;
  _pTimer->SetCurrentTick(0.0f);
  nl.nl_wldGame.Load_t(Fnm(strLevel));
  nl.nl_fnmLevel = Fnm(strLevel);
  nl.nl_bServing = TRUE;
}

static void Process(CNetworkStreamBlock &nsb)
{
  CSessionState &ses = *_pNetwork->nl_psesState;
  nsb.Rewind();
  ses.sst_nsGameStream.AddBlock(nsb);
  ses.ProcessGameStream();
  // a level change between ticks, as the main loop makes it
  if (_lphCurrent == 2) {
    _pNetwork->ChangeLevel_internal();
    _lphCurrent = 3;
  }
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

static void AddPlayer(INDEX &iSeq)
{
  CNetworkStreamBlock nsb(MSG_SEQ_ADDPLAYER, iSeq++);
  nsb << SLONG(0) << CPlayerCharacter("Walker");
  Process(nsb);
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
