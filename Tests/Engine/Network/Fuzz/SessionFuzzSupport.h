#pragma once
// What the fuzz targets of saved games and demos share with their seed programs: the input's
// first byte, a clock that moves only when the engine waits (so that a session's registration
// with its own server takes no real time), and the seed programs' steps of a session played on
// this machine, each block of the game stream processed as the main loop processes it.

#include <Engine/Base/Timer.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkStream.h>
#include <Engine/Network/SessionState.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace sessionfuzz {

// The lowest bit of an input's first byte.
const UBYTE GF_SAVE = 0;
const UBYTE GF_DEMO = 1;

inline SQUAD &MovingClock(void)
{
  static SQUAD llClock = 0;
  return llClock;
}
inline SQUAD ReadMovingClock(void) { return MovingClock(); }
inline void SleepOnMovingClock(ULONG ulMilliseconds) { MovingClock() += SQUAD(ulMilliseconds) * 1000; }

inline CTFileName Fnm(const char *strName)
{
  return CTFileName(CTString(strName));
}

// A file the engine wrote, as a seed in strSeedFile behind the byte that says what it is; a file
// that cannot be read or written ends the seed program.
inline void WriteSeed(const std::string &strSeedFile, UBYTE ubKind, const std::string &strEngineFile)
{
  std::string strData(1, char(ubKind));
  FILE *f = fopen(strEngineFile.c_str(), "rb");
  if (f == NULL) {
    perror(strEngineFile.c_str());
    exit(1);
  }
  char ach[4096];
  size_t ct;
  while ((ct = fread(ach, 1, sizeof(ach), f)) > 0) {
    strData.append(ach, ct);
  }
  fclose(f);
  f = fopen(strSeedFile.c_str(), "wb");
  if (f == NULL) {
    perror(strSeedFile.c_str());
    exit(1);
  }
  fwrite(strData.data(), 1, strData.size(), f);
  fclose(f);
}

// A block of the game stream processed by this machine's session; a level change asked for in
// it is made between ticks, as the main loop makes it.
inline void Process(CNetworkStreamBlock &nsb)
{
  CSessionState &ses = *_pNetwork->nl_psesState;
  nsb.Rewind();
  ses.sst_nsGameStream.AddBlock(nsb);
  ses.ProcessGameStream();
  if (_lphCurrent == 2) {
    _pNetwork->ChangeLevel_internal();
    _lphCurrent = 3;
  }
}

// A player "Walker" in slot 0.
inline void AddPlayer(INDEX &iSeq)
{
  CNetworkStreamBlock nsb(MSG_SEQ_ADDPLAYER, iSeq++);
  nsb << SLONG(0) << CPlayerCharacter("Walker");
  Process(nsb);
}

// A fresh session on a level of this machine's own game, serving itself.
inline void StartOn(const char *strLevel)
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

}  // namespace sessionfuzz
