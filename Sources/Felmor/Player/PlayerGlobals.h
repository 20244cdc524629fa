#pragma once
// The player's library globals: what the player writes for the host to read (the high score,
// the player whose computer the host shows, the computer's update requests), the shell settings
// the player's start, prediction and latency use, and the difficulty's limits of health and
// armour.

#include <Engine/Base/Types.h>
#include <Engine/Entities/EntityProperties.h>

class CPlayer;
class CRationalEntity;
class CTString;
class EDeath;
enum PlayerState : INDEX;

// For the host.
DECL_DLL extern INDEX plr_iHiScore;              // the high score to beat; kept by the host
DECL_DLL extern CPlayer *cmp_ppenPlayer;         // the player whose computer the host opens; NULL none
DECL_DLL extern CPlayer *cmp_ppenDHPlayer;       // the player of a dual-head display's second view
DECL_DLL extern BOOL cmp_bUpdateInBackground;    // an unread message arrived: the computer updates
DECL_DLL extern BOOL cmp_bInitialStart;          // the computer opens on its start page

// The player's view, for the items and the weapons.
DECL_DLL extern ULONG _ulPlayerRenderingMask;    // the bit of the player whose view is being rendered; 0 outside
DECL_DLL extern BOOL _bDiscard3rdView;           // the next view placement asked for is the eyes'

// Shell settings (declared by the player class's hook, DeclarePlayerGlobals, in the order of
// their list).
class CShellDeclarations;
DECL_DLL extern CShellDeclarations _sdsPlayerSettings;
DECL_DLL extern FLOAT cli_fPredictPlayersRange;  // how far other players are predicted; 0 none
DECL_DLL extern FLOAT hud_tmLatencySnapshot;     // seconds between the latency's averages
DECL_DLL extern FLOAT net_tmLatencyAvg;          // the local player's averaged latency, seconds
DECL_DLL extern FLOAT hud_tmWeaponsOnScreen;     // how long the weapon list shows after a selection
// The delays between a moving player's step sounds, and the cheats the player acts on.
DECL_DLL extern FLOAT plr_fSwimSoundDelay, plr_fDiveSoundDelay, plr_fWalkSoundDelay, plr_fRunSoundDelay;
// The settings' values at start-up. Where a setting of one machine shaped what every machine
// keeps, the shared game keeps to these, whatever a machine sets: the rhythm of the steps every
// machine counts (only the sounds a machine plays follow its own delays), and how long the
// weapon list stays after a weapon is up.
#define PLR_SWIMSOUNDDELAY_DEFAULT 0.8f
#define PLR_DIVESOUNDDELAY_DEFAULT 1.6f
#define PLR_WALKSOUNDDELAY_DEFAULT 0.5f
#define PLR_RUNSOUNDDELAY_DEFAULT 0.3f
#define HUD_WEAPONSONSCREEN_DEFAULT 3.0f
DECL_DLL extern INDEX cht_bFly, cht_bGhost, cht_bInvisible, cht_bGiveAll, cht_bKillAll, cht_bOpen, cht_bAllMessages;
DECL_DLL extern INDEX cht_bRefresh, cht_iGoToMarker;
DECL_DLL extern FLOAT cht_fTranslationMultiplier;
DECL_DLL extern FLOAT cli_fPredictItemsRange;    // how far items are predicted
DECL_DLL extern INDEX cht_bGod;                  // no damage, while cheats are enabled
DECL_DLL extern INDEX plr_bRenderPicked;         // items the viewer took where items stay are still drawn
DECL_DLL extern INDEX plr_bRenderPickedParticles;   // and their particles
DECL_DLL extern FLOAT plr_fBreathingStrength;      // the breathing's bob of the eyes, for the animator

void DeclarePlayerGlobals(void);
DECL_DLL void CPlayer_Precache(void);   // everything a player needs, from the class's hook

// Parts of other subsystems the player class's hooks start.
void CPlayerWeapons_Init(void);    // the weapons' own settings and tables
void InitHUD(void);                // the HUD's font and textures
void EndHUD(void);
class CDrawPort;
// The HUD of penPlayerCurrent over the view of penPlayerOwner (another player's while snooping).
void DrawHUD(const CPlayer *penPlayerCurrent, CDrawPort *pdpCurrent, BOOL bSnooping, const CPlayer *penPlayerOwner);
// The entity whose state stack the HUD's debug display shows, or NULL.
DECL_DLL void HUD_SetEntityForStackDisplay(CRationalEntity *pen);
void CPlayerView_Precache(void);   // what the player's view needs

// The limits by the session's difficulty (word 7): tourist and easy higher than the rest.
DECL_DLL FLOAT TopHealth(void);   // health at every start: 200, else 100
DECL_DLL FLOAT MaxHealth(void);   // over the top: 300, else 200
DECL_DLL FLOAT TopArmor(void);    // 200, else 100
DECL_DLL FLOAT MaxArmor(void);    // over the top: 300, else 200

// Texts of the player.
DECL_DLL CTString GetDifficultyString(void);         // the session's difficulty, translated
DECL_DLL const char *NameForState(PlayerState ps);   // "stand" .. "fall"; "???" for any other
DECL_DLL CTString MakeEmptyString(INDEX ct, char ch);   // ct copies of ch; empty for ct <= 0
DECL_DLL const char *GetKeyName(INDEX iKey);         // a key's display name, translated; "unknown item" past 0 .. 15
DECL_DLL void PrintPlayerDeathMessage(CPlayer *ppl, const EDeath &eDeath);   // the console's line of a death
