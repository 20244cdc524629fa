#pragma once
// The player's controls: the block of words the host writes from the keyboard, mouse and
// joystick (each a user setting of the shell, held when not 0), and the composer that turns
// them once a frame into the player's action.

#include <Engine/Base/Types.h>
#include <Engine/Entities/EntityProperties.h>

#include <cstddef>

class CPlayerCharacter;
class CPlayerAction;

// The controls block, 74 words; the host finds it by name and writes it in place.
struct PlayerControls {
  INDEX ctl_aiHost[9];                 // not read by the game
  INDEX ctl_bMoveForward;
  INDEX ctl_bMoveBackward;
  INDEX ctl_bMoveLeft;
  INDEX ctl_bMoveRight;
  INDEX ctl_bMoveUp;
  INDEX ctl_bMoveDown;
  INDEX ctl_bTurnLeft;
  INDEX ctl_bTurnRight;
  INDEX ctl_bTurnUp;
  INDEX ctl_bTurnDown;
  INDEX ctl_bTurnBankingLeft;
  INDEX ctl_bTurnBankingRight;
  INDEX ctl_bCenterView;
  INDEX ctl_bLookLeft;
  INDEX ctl_bLookRight;
  INDEX ctl_bLookUp;
  INDEX ctl_bLookDown;
  INDEX ctl_bLookBankingLeft;
  INDEX ctl_bLookBankingRight;
  INDEX ctl_abSelectWeapon[30 + 1];    // 1 to 29 select that weapon; 0 and 30 are not read
  INDEX ctl_bWeaponNext;
  INDEX ctl_bWeaponPrev;
  INDEX ctl_bWeaponFlip;
  INDEX ctl_bWalk;
  INDEX ctl_bStrafe;
  INDEX ctl_bFire;
  INDEX ctl_bReload;
  INDEX ctl_bUse;
  INDEX ctl_bComputer;
  INDEX ctl_bUseOrComputer;
  INDEX ctl_bUseOrComputerLast;        // its value at the composer's last call
  INDEX ctl_b3rdPersonView;
  INDEX ctl_bSniperZoomIn;
  INDEX ctl_bSniperZoomOut;
  INDEX ctl_bFireBomb;
};
static_assert(sizeof(PlayerControls) == 296, "the controls block the host writes");
static_assert(offsetof(PlayerControls, ctl_bMoveForward) == 36 && offsetof(PlayerControls, ctl_bMoveBackward) == 40 &&
              offsetof(PlayerControls, ctl_bMoveLeft) == 44 && offsetof(PlayerControls, ctl_bMoveRight) == 48 &&
              offsetof(PlayerControls, ctl_bMoveUp) == 52 && offsetof(PlayerControls, ctl_bMoveDown) == 56 &&
              offsetof(PlayerControls, ctl_bTurnLeft) == 60 && offsetof(PlayerControls, ctl_bTurnRight) == 64 &&
              offsetof(PlayerControls, ctl_bTurnUp) == 68 && offsetof(PlayerControls, ctl_bTurnDown) == 72 &&
              offsetof(PlayerControls, ctl_bTurnBankingLeft) == 76 && offsetof(PlayerControls, ctl_bTurnBankingRight) == 80 &&
              offsetof(PlayerControls, ctl_bCenterView) == 84 && offsetof(PlayerControls, ctl_bLookLeft) == 88 &&
              offsetof(PlayerControls, ctl_bLookRight) == 92 && offsetof(PlayerControls, ctl_bLookUp) == 96 &&
              offsetof(PlayerControls, ctl_bLookDown) == 100 && offsetof(PlayerControls, ctl_bLookBankingLeft) == 104 &&
              offsetof(PlayerControls, ctl_bLookBankingRight) == 108 && offsetof(PlayerControls, ctl_abSelectWeapon) == 112 &&
              offsetof(PlayerControls, ctl_bWeaponNext) == 236 && offsetof(PlayerControls, ctl_bWeaponPrev) == 240 &&
              offsetof(PlayerControls, ctl_bWeaponFlip) == 244 && offsetof(PlayerControls, ctl_bWalk) == 248 &&
              offsetof(PlayerControls, ctl_bStrafe) == 252 && offsetof(PlayerControls, ctl_bFire) == 256 &&
              offsetof(PlayerControls, ctl_bReload) == 260 && offsetof(PlayerControls, ctl_bUse) == 264 &&
              offsetof(PlayerControls, ctl_bComputer) == 268 && offsetof(PlayerControls, ctl_bUseOrComputer) == 272 &&
              offsetof(PlayerControls, ctl_bUseOrComputerLast) == 276 && offsetof(PlayerControls, ctl_b3rdPersonView) == 280 &&
              offsetof(PlayerControls, ctl_bSniperZoomIn) == 284 && offsetof(PlayerControls, ctl_bSniperZoomOut) == 288 &&
              offsetof(PlayerControls, ctl_bFireBomb) == 292,
              "the words of the controls block");

extern PlayerControls _pcPlayerControls;          // the block itself
DECL_DLL extern FLOAT _tmLastUseOrCompPressed;    // real time of the last use-or-computer press

// Settings the composer reads.
extern FLOAT ctl_tmComputerDoubleClick;           // seconds within which a second press opens the computer
extern FLOAT ctl_fButtonRotationSpeedH;           // degrees a second of the turn and look buttons
extern FLOAT ctl_fButtonRotationSpeedP;
extern FLOAT ctl_fButtonRotationSpeedB;
extern FLOAT ctl_fAxisStrafingModifier;           // factor of the heading axis when it strafes

// What the host looks up by name.
extern "C" {
DECL_DLL extern void *ctl_pvPlayerControls;
DECL_DLL extern const SLONG ctl_slPlayerControlsSize;
// Makes the action of the player of that character from the controls and the host's axis
// values already in it; with bPreScan set only the rotation is accumulated.
DECL_DLL void ctl_ComposeActionPacket(const CPlayerCharacter &pc, CPlayerAction &paAction, INDEX bPreScan);
}
