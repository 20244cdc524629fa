#pragma once
// The host's game settings that the master-server agent reports to master servers and
// server browsers.

// The game's name: what the server lists look for, and the game id of a session started
// without one.
#define ZV_GAME_NAME "zelkorvremse"

void DeclareAgentSettings(void);   // the gam_ settings, vrem_strGameName and GetGameTypeNameZV
