// The player class's shell symbols, in the order its class hook declares them: the HUD's
// switches, the controls (words of the controls block), the view and sounds of the player,
// prediction, cheats, the weapons' recoil, the fading of enemies, the environment's growth,
// and the appearance's shell function.

#include <Felmor/Player/PlayerGlobals.h>
#include <Felmor/Player/PlayerSettings.h>
#include <Felmor/Player/Controls.h>

#include <Engine/Base/Shell.h>
#include <Engine/Base/ShellDeclarations.h>

// Builds the list of shell symbols through which the console and saved settings reach the player's
// variables. Each macro line below adds an entry that ties a declaration text to an address, and
// DeclarePlayerGlobals later hands the whole list to the shell in one call. The list must stay
// defined above those lines, since objects in one source file are initialised from top to bottom.
// Moving a line changes the order in which the symbols are declared.
CShellDeclarations _sdsPlayerSettings;

// The HUD's first switches are declared with a tab after their type.
INDEX hud_bShowPing = 0;
INDEX hud_bShowKills = 0;
// The starting values of these three stand here, because their entries below pass only an address.
INDEX hud_bShowScore = 1;

// The appearance's helper takes a model object, a character and a name, which no shell value
// can stand for: from the shell it changes nothing and reports that.
static INDEX SetPlayerAppearance_shell(INDEX, INDEX, INDEX, INDEX)
{
  // The four parameters are unnamed because none is used; they are there to match the signature
  // declared to the shell at the end of the list.
  return FALSE;
}

// The text's type and name are what the shell goes by, while the address comes separately, so the
// two must be kept in step by hand.
SHELL_SYMBOL(_sdsPlayerSettings, "persistent user INDEX\thud_bShowPing;", &hud_bShowPing);
SHELL_SYMBOL(_sdsPlayerSettings, "persistent user INDEX\thud_bShowKills;", &hud_bShowKills);
SHELL_SYMBOL(_sdsPlayerSettings, "persistent user INDEX\thud_bShowScore;", &hud_bShowScore);
// The button entries point straight into _pcPlayerControls, so a key binding that sets the symbol
// changes the control block itself with no copying step. They aren't persistent, since a held
// button is a passing state that has no place in saved settings.
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bMoveForward;", &_pcPlayerControls.ctl_bMoveForward);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bMoveBackward;", &_pcPlayerControls.ctl_bMoveBackward);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bMoveLeft;", &_pcPlayerControls.ctl_bMoveLeft);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bMoveRight;", &_pcPlayerControls.ctl_bMoveRight);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bMoveUp;", &_pcPlayerControls.ctl_bMoveUp);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bMoveDown;", &_pcPlayerControls.ctl_bMoveDown);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bTurnLeft;", &_pcPlayerControls.ctl_bTurnLeft);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bTurnRight;", &_pcPlayerControls.ctl_bTurnRight);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bTurnUp;", &_pcPlayerControls.ctl_bTurnUp);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bTurnDown;", &_pcPlayerControls.ctl_bTurnDown);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bTurnBankingLeft;", &_pcPlayerControls.ctl_bTurnBankingLeft);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bTurnBankingRight;", &_pcPlayerControls.ctl_bTurnBankingRight);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bCenterView;", &_pcPlayerControls.ctl_bCenterView);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bLookLeft;", &_pcPlayerControls.ctl_bLookLeft);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bLookRight;", &_pcPlayerControls.ctl_bLookRight);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bLookUp;", &_pcPlayerControls.ctl_bLookUp);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bLookDown;", &_pcPlayerControls.ctl_bLookDown);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bLookBankingLeft;", &_pcPlayerControls.ctl_bLookBankingLeft);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bLookBankingRight;", &_pcPlayerControls.ctl_bLookBankingRight);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bWalk;", &_pcPlayerControls.ctl_bWalk);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bStrafe;", &_pcPlayerControls.ctl_bStrafe);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bFire;", &_pcPlayerControls.ctl_bFire);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bReload;", &_pcPlayerControls.ctl_bReload);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bUse;", &_pcPlayerControls.ctl_bUse);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bComputer;", &_pcPlayerControls.ctl_bComputer);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bUseOrComputer;", &_pcPlayerControls.ctl_bUseOrComputer);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_b3rdPersonView;", &_pcPlayerControls.ctl_b3rdPersonView);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bWeaponNext;", &_pcPlayerControls.ctl_bWeaponNext);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bWeaponPrev;", &_pcPlayerControls.ctl_bWeaponPrev);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bWeaponFlip;", &_pcPlayerControls.ctl_bWeaponFlip);
// An array's name already gives the address of its first element, so there is no ampersand. The
// 30+1 in the text allows indices 0 to 30 and must not exceed the size of the array in the control
// block.
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bSelectWeapon[30+1];", _pcPlayerControls.ctl_abSelectWeapon);
// Unlike SHELL_SYMBOL, this macro also defines the variable with its starting value, which is why
// the name appears without an address and has no separate definition above.
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, ctl_tmComputerDoubleClick, 0.5f);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, ctl_fButtonRotationSpeedH, 300.0f);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, ctl_fButtonRotationSpeedP, 150.0f);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, ctl_fButtonRotationSpeedB, 150.0f);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, ctl_fAxisStrafingModifier, 1.0f);
// These three controls stand apart from the other buttons because the list keeps its declaration
// order.
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bSniperZoomIn;", &_pcPlayerControls.ctl_bSniperZoomIn);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bSniperZoomOut;", &_pcPlayerControls.ctl_bSniperZoomOut);
SHELL_SYMBOL(_sdsPlayerSettings, "user INDEX ctl_bFireBomb;", &_pcPlayerControls.ctl_bFireBomb);
// The four delays start from the header's constants, which the shared game keeps to whatever a
// machine sets. Writing a number here instead would let the sounds drift from the counted steps
// even at default settings. They aren't persistent, so a changed delay lasts only until the
// program ends.
SHELL_SETTING(_sdsPlayerSettings, "user ", FLOAT, plr_fSwimSoundDelay, PLR_SWIMSOUNDDELAY_DEFAULT);
SHELL_SETTING(_sdsPlayerSettings, "user ", FLOAT, plr_fDiveSoundDelay, PLR_DIVESOUNDDELAY_DEFAULT);
SHELL_SETTING(_sdsPlayerSettings, "user ", FLOAT, plr_fWalkSoundDelay, PLR_WALKSOUNDDELAY_DEFAULT);
SHELL_SETTING(_sdsPlayerSettings, "user ", FLOAT, plr_fRunSoundDelay, PLR_RUNSOUNDDELAY_DEFAULT);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, cli_fPredictPlayersRange, 0.0f);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, cli_fPredictItemsRange, 3.0f);
// Static keeps these three variables private to this source file; the shell still reaches them,
// because it works by name and address.
static SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, cli_tmPredictFoe, 10.0f);
static SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, cli_tmPredictAlly, 10.0f);
static SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, cli_tmPredictEnemy, 10.0f);
SHELL_SETTING(_sdsPlayerSettings, "     ", INDEX, hud_bShowAll, 1);
SHELL_SETTING(_sdsPlayerSettings, "user ", INDEX, hud_bShowInfo, 1);
// Const stops the console from assigning the value, while the code can still write its measured
// average to the variable.
SHELL_SETTING(_sdsPlayerSettings, "user const ", FLOAT, net_tmLatencyAvg, 0.0f);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", INDEX, hud_bShowLatency, 0);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", INDEX, hud_iShowPlayers, -1);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", INDEX, hud_iSortPlayers, -1);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", INDEX, hud_bShowWeapon, 1);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", INDEX, hud_bShowMessages, 1);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, hud_fScaling, 1.0f);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, hud_fOpacity, 0.9f);
// DrawWeaponList limits this to 0 to 10 and writes the result back, so a saved value of 25 becomes
// 10 once the list's timing is first checked.
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, hud_tmWeaponsOnScreen, HUD_WEAPONSONSCREEN_DEFAULT);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, hud_tmLatencySnapshot, 1.0f);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, plr_fBreathingStrength, 0.0f);
SHELL_SETTING(_sdsPlayerSettings, "", INDEX, cht_bKillFinalBoss, 0);
SHELL_SETTING(_sdsPlayerSettings, "", INDEX, cht_bDebugFinalBoss, 0);
SHELL_SETTING(_sdsPlayerSettings, "", INDEX, cht_bDumpFinalBossData, 0);
SHELL_SETTING(_sdsPlayerSettings, "", INDEX, cht_bDebugFinalBossAnimations, 0);
SHELL_SETTING(_sdsPlayerSettings, "", INDEX, cht_bDumpPlayerShading, 0);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", INDEX, hud_bShowMatchInfo, 1);
// Seven parallel arrays of 17 values, indices 0 to 16: one index picks the same entry's speed,
// limit, damping, offset and factors. A change of length has to be made in all seven.
static SHELL_ARRAY(_sdsPlayerSettings, "persistent user ", FLOAT, wpn_fRecoilSpeed, 17);
static SHELL_ARRAY(_sdsPlayerSettings, "persistent user ", FLOAT, wpn_fRecoilLimit, 17);
static SHELL_ARRAY(_sdsPlayerSettings, "persistent user ", FLOAT, wpn_fRecoilDampUp, 17);
static SHELL_ARRAY(_sdsPlayerSettings, "persistent user ", FLOAT, wpn_fRecoilDampDn, 17);
static SHELL_ARRAY(_sdsPlayerSettings, "persistent user ", FLOAT, wpn_fRecoilOffset, 17);
static SHELL_ARRAY(_sdsPlayerSettings, "persistent user ", FLOAT, wpn_fRecoilFactorP, 17);
static SHELL_ARRAY(_sdsPlayerSettings, "persistent user ", FLOAT, wpn_fRecoilFactorZ, 17);
// The cheats with user and without persistent can be set from the console but are not saved, so a
// new start finds them at the values given here.
SHELL_SETTING(_sdsPlayerSettings, "user ", INDEX, cht_bGod, 0);
SHELL_SETTING(_sdsPlayerSettings, "user ", INDEX, cht_bFly, 0);
SHELL_SETTING(_sdsPlayerSettings, "user ", INDEX, cht_bGhost, 0);
SHELL_SETTING(_sdsPlayerSettings, "user ", INDEX, cht_bInvisible, 0);
SHELL_SETTING(_sdsPlayerSettings, "user ", INDEX, cht_bGiveAll, 0);
SHELL_SETTING(_sdsPlayerSettings, "user ", INDEX, cht_bKillAll, 0);
SHELL_SETTING(_sdsPlayerSettings, "user ", INDEX, cht_bOpen, 0);
SHELL_SETTING(_sdsPlayerSettings, "user ", INDEX, cht_bAllMessages, 0);
// Starts at 1, the value that leaves a multiplied movement unchanged.
SHELL_SETTING(_sdsPlayerSettings, "user ", FLOAT, cht_fTranslationMultiplier, 1.0f, " ");
SHELL_SETTING(_sdsPlayerSettings, "user ", INDEX, cht_bRefresh, 0);
static SHELL_SETTING(_sdsPlayerSettings, "", INDEX, cht_bEnable, 0);
SHELL_SETTING(_sdsPlayerSettings, "user ", INDEX, cht_iGoToMarker, -1);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, plr_fFOV, 90.0f);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", INDEX, plr_bEnablePlayerFOVFix, 1);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, plr_fFrontClipDistance, 0.25f);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", INDEX, plr_bRenderPicked, 0);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", INDEX, plr_bRenderPickedParticles, 0);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", INDEX, plr_bOnlyVrem, 0);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", INDEX, ent_bReportBrokenChains, 0);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, ent_tmMentalIn, 0.5f, "  ");
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, ent_tmMentalOut, 0.75f, " ");
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, ent_tmMentalFade, 0.5f);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, gfx_fEnvParticlesDensity, 1.0f);
SHELL_SETTING(_sdsPlayerSettings, "persistent user ", FLOAT, gfx_fEnvParticlesRange, 1.0f);
// The shell knows the function by the plain name, without the suffix of the C++ one. It calls
// through the bare address by the signature in the text, so a change to the parameters must be
// made in both places.
SHELL_SYMBOL(_sdsPlayerSettings, "INDEX SetPlayerAppearance(INDEX, INDEX, INDEX, INDEX);", &SetPlayerAppearance_shell);

void DeclarePlayerGlobals(void)
{
  // Needs _pShell to exist already, which is why this is a call for the class hook and not part of
  // static initialisation. The addresses handed over belong to objects of static lifetime, so they
  // stay valid while the program runs.
  _pShell->DeclareSymbols(_sdsPlayerSettings);
}
