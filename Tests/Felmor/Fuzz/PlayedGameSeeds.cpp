// Seeds of the played-game fuzz target of the game's classes: saves and demos the engine writes of
// the game's levels with a player walking in them.
//   PlayedGameFuzzSeeds <directory>

#include "PlayedGameFuzzGame.h"

#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/NetworkStream.h>
#include <Engine/Network/PlayerAction.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace gamefuzz;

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
  const std::string strData = std::string(1, char(ubKind)) + ReadFile(StartGame() + strEngineFile);
  FILE *f = fopen((_strSeeds + "/" + strName).c_str(), "wb");
  if (f == NULL) {
    perror(strName);
    exit(1);
  }
  fwrite(strData.data(), 1, strData.size(), f);
  fclose(f);
}

// A fresh session on a level, as this machine's own single-player game.
static void StartOn(const char *strLevel)
{
  CNetworkLibrary &nl = *_pNetwork;
  nl.nl_wldGame.Clear();
  delete nl.nl_psesState;
  nl.nl_psesState = new CSessionState;
  nl.nl_psesState->sst_ulSpawnFlags = 0xFFFFFFFF;
  SinglePlayerWords(nl.nl_aubSessionProperties);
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
      StartOn(l.strLevel);
      INDEX iSeq = 0;
      AddPlayer(iSeq);
      Ticks(iSeq, 10);
      nl.Save_t(Fnm("Save/Game.sav"));
      WriteSeed((std::string(l.strName) + "-save").c_str(), GF_SAVE, "Save/Game.sav");
      nl.StartDemoRec_t(Fnm("Temp/Game.dem"));
      Ticks(iSeq, 20);
      nl.StopDemoRec();
      WriteSeed((std::string(l.strName) + "-demo").c_str(), GF_DEMO, "Temp/Game.dem");
    }
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    return 1;
  }
  nl.nl_bServing = FALSE;
  return 0;
}
