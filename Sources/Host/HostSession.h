#pragma once
// The host's game session: a dedicated server on a world, a headless client that joins a
// server, adds one player and walks it by the zv_fMove settings (and the game's controls), a
// single-player game on a level, or a demo played to its end.

#include <Engine/Base/Types.h>
#include "HostGame.h"

class CEntity;

struct HostSessionOptions {
  const char *strWorld = NULL;        // --world: serve this world
  const char *strServer = NULL;       // --client: join the server at this host
  const char *strPlayer = "Player";   // --player: the client's character name
  const char *strDemo = NULL;         // --demo: play this demo
  const char *strPlay = NULL;         // --play: a single-player game on this level
  HostGameMode hgmServer = HGM_COOP;  // --mode: the game a dedicated server runs
  INDEX iDifficulty = 1;              // --difficulty: -1 tourist to 3 the hardest
  BOOL bCheats = FALSE;               // --cheats: a played game allows the game's cheats
};

void HostSession_Declare(const HostSessionOptions &hso);   // the host's shell symbols: ZV_Report, ZV_Quit, zv_fMove*;
                                                           // a server's client limit
BOOL HostSession_Start(const HostSessionOptions &hso);     // serves or joins; FALSE: it could not start (printed)
void HostSession_Action(void);                             // this frame's action of the local player, before the timer
BOOL HostSession_TickWaits(void);                          // TRUE: the timer waits, the last tick is on its way here
BOOL HostSession_Frame(int &iExit);                        // one frame of the game; FALSE: the run ends with iExit
void HostSession_Stop(void);                               // stops the game when one runs
CEntity *HostSession_LocalPlayer(void);                    // the entity the local player plays (a demo's first
                                                           // player), or NULL
