#pragma once
// The player's on-screen display, drawn over the player's view once a frame.
//   InitHUD, EndHUD          its font and textures, loaded with the player class (HUD.cpp)
//   DrawHUD                  the whole display of one player on one draw port (HUD.cpp)
//   SetAllPlayersStats       the session's players, sorted, in _apenPlayers (Scores.cpp); the
//                            statistics texts use them too
//   HUD_SetEntityForStackDisplay   the entity whose state stack the debugging display shows
//                            (Overlays.cpp)

#include <Engine/Base/Types.h>
#include <Engine/Entities/EntityPointer.h>
#include <Engine/Entities/EntityProperties.h>

class CDrawPort;
class CPlayer;
class CRationalEntity;

void InitHUD(void);
void EndHUD(void);
// penPlayerOwner is the player whose view this is; while snooping, penPlayerCurrent is the player
// it watches through the crosshair.
DECL_DLL void DrawHUD(const CPlayer *penPlayerCurrent, CDrawPort *pdpCurrent, BOOL bSnooping,
                      const CPlayer *penPlayerOwner);

// Sort keys: 1 names, 2 health, 3 scores, 4 manas, 5 frags, 6 deaths; others keep the slot order.
// Returns how many players there are.
DECL_DLL INDEX SetAllPlayersStats(INDEX iSortKey);
DECL_DLL extern CPlayer *_apenPlayers[16];

// NULL switches the display off. The display keeps its entity referenced until then, and lets
// go of it once it is destroyed.
DECL_DLL void HUD_SetEntityForStackDisplay(CRationalEntity *pen);
DECL_DLL extern CEntityPointer DBG_prenStackOutputEntity;

// Layout factors of the armour row and of the second score row.
DECL_DLL extern FLOAT _fArmorHeightAdjuster;
DECL_DLL extern FLOAT _fFragScorerHeightAdjuster;
