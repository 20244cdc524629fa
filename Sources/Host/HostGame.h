#pragma once
// The game's side of the host: the session properties and spawn flags of a single-player,
// cooperative or deathmatch game, the user's controls file and the key bindings that write the
// game's controls, the action
// the game library composes from them, the view the local player renders, the quick save and
// load the game asks for, and the line of each game player that ZV_Report prints.
//
// The host includes no header of the game: it finds the composer by its exported name and reads
// the players' state by property id through their class's property table.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Network/PlayerAction.h>

#include <SDL.h>

class CDrawPort;
class CEntity;
class CPlayerSource;

// What kind of game a session plays.
enum HostGameMode {
  HGM_SINGLE = 0,   // --play: one local player
  HGM_COOP = 1,     // --mode coop: four players together
  HGM_DEATHMATCH = 2, // --mode dm: four players against each other
};

static const INDEX HOST_SESSION_PROPERTIES = 2048;   // bytes of the session properties block

BOOL HostGame_ParseMode(const char *strMode, HostGameMode &hgm);       // "coop" or "dm"
BOOL HostGame_ParseDifficulty(const char *strDifficulty, INDEX &iDifficulty); // -1 to 3
void HostGame_Properties(HostGameMode hgm, INDEX iDifficulty, BOOL bCheats, UBYTE aubProperties[HOST_SESSION_PROPERTIES]);
ULONG HostGame_SpawnFlags(HostGameMode hgm, INDEX iDifficulty);      // difficulty bits low, mode bits high

void HostGame_Declare(void);                      // ZV_BindKey, zv_bInput and the symbols the game sets
void HostGame_ReadControls(void);                 // binds the user's Scripts/Controls.ini, made from the defaults
void HostGame_Start(BOOL bWindowed);              // a new game: input from the window when there is one
void HostGame_Event(const SDL_Event &event);      // a press of a key, a button or the wheel, from the window
void HostGame_Action(CPlayerSource &pls, const FLOAT3D &vMove); // this frame's action: controls, composer, SetAction
void HostGame_Frame(void);                        // the tour's steps due and the quick save the game asked for
BOOL HostGame_QuickLoadAsked(void);               // the game asked to load its quick save, and there is one
void HostGame_QuickLoad_t(void);                  // the quick save as the running game, its players still to add
void HostGame_Render(CDrawPort *pdp, CEntity *penPlayer); // the player's view with its HUD
void HostGame_ReportPlayer(CEntity &enPlayer, CTString &strLine); // health, armour, weapon, ammunition
