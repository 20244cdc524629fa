// The controls block and the composer of the player's action.

#include <Felmor/Player/Controls.h>

#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/PlayerAction.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/PlayerSettings.h>

#include <cstring>

PlayerControls _pcPlayerControls;
FLOAT _tmLastUseOrCompPressed = -10.0f;

extern "C" {
void *ctl_pvPlayerControls = &_pcPlayerControls;
const SLONG ctl_slPlayerControlsSize = sizeof(_pcPlayerControls);
}

// The player entity of that character and its slot; NULL when no slot holds one.
static CPlayer *PlayerOfCharacter(const CPlayerCharacter &pc, INDEX &iSlot)
{
  for (iSlot = 0; iSlot < CEntity::GetMaxPlayers(); iSlot++) {
    CPlayerEntity *pen = (CPlayerEntity *)CEntity::GetPlayerEntity(iSlot);
    if (pen != NULL && pen->en_pcCharacter == pc) {
      return (CPlayer *)pen;
    }
  }
  return NULL;
}

// The timer's counter at each player slot's last composed action, -1 before the first (a slot
// for each of the GetMaxPlayers()).
static const INDEX CTL_SLOTS = 16;
static SQUAD _allLastComposed[CTL_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// The seconds the turning buttons act for in this action: the time since the slot's last
// composed action, at most a tick (the game makes at most a tick a frame), none at the first.
// The host composes once a frame, several times a tick: a tick's worth at each would turn a
// held key as many times faster than its degrees a second as frames come in a tick.
static FLOAT ButtonTime(INDEX iSlot)
{
  const SQUAD llNow = _pTimer->GetHighPrecisionTimer().tv_llValue;
  const SQUAD llLast = _allLastComposed[iSlot];
  _allLastComposed[iSlot] = llNow;
  if (llLast < 0 || llNow <= llLast) {
    return 0.0f;
  }
  const DOUBLE dSeconds = DOUBLE(llNow - llLast) / DOUBLE(_pTimer->tm_llCounterFrequency);
  return dSeconds < CTimer::TickQuantum ? FLOAT(dSeconds) : CTimer::TickQuantum;
}

// The buttons word from the held controls, without the press of use-or-computer.
static ULONG HeldButtons(const PlayerControls &pctl)
{
  ULONG ulButtons = 0;
  for (INDEX iWeapon = 1; iWeapon < 30; iWeapon++) {
    if (pctl.ctl_abSelectWeapon[iWeapon]) {
      ulButtons = ULONG(iWeapon) << 14;
      break;
    }
  }
  const struct {
    INDEX PlayerControls::*pWord;
    ULONG ulBits;
  } aButtons[] = {
      {&PlayerControls::ctl_bWeaponNext, 0x4},       {&PlayerControls::ctl_bWeaponPrev, 0x8},
      {&PlayerControls::ctl_bWeaponFlip, 0x10},      {&PlayerControls::ctl_bFire, 0x1},
      {&PlayerControls::ctl_bReload, 0x2},           {&PlayerControls::ctl_bUse, 0x1220},
      {&PlayerControls::ctl_bComputer, 0x40},        {&PlayerControls::ctl_b3rdPersonView, 0x80},
      {&PlayerControls::ctl_bCenterView, 0x100},     {&PlayerControls::ctl_bUseOrComputer, 0x1200},
      {&PlayerControls::ctl_bSniperZoomIn, 0x400},   {&PlayerControls::ctl_bSniperZoomOut, 0x800},
      {&PlayerControls::ctl_bFireBomb, 0x2000},
  };
  for (const auto &b : aButtons) {
    if (pctl.*b.pWord) {
      ulButtons |= b.ulBits;
    }
  }
  return ulButtons;
}

void ctl_ComposeActionPacket(const CPlayerCharacter &pc, CPlayerAction &paAction, INDEX bPreScan)
{
  PlayerControls &pctl = _pcPlayerControls;
  paAction.pa_aRotation += paAction.pa_aViewRotation;
  if (pctl.ctl_bStrafe) {
    paAction.pa_vTranslation(1) = -paAction.pa_aRotation(1) * ctl_fAxisStrafingModifier;
    paAction.pa_aRotation(1) = 0.0f;
  }
  if (pctl.ctl_bCenterView) {
    paAction.pa_aRotation(2) = 0.0f;
  }
  paAction.pa_vTranslation(1) *= 10.0f;
  paAction.pa_vTranslation(2) *= 11.0f;
  paAction.pa_vTranslation(3) *= 10.0f;

  INDEX iSlot = -1;
  CPlayer *pplr = PlayerOfCharacter(pc, iSlot);
  if (pplr == NULL) {
    return;
  }
  pplr->m_aLocalRotation += paAction.pa_aRotation;
  pplr->m_aLocalViewRotation += paAction.pa_aViewRotation;
  pplr->m_vLocalTranslation += paAction.pa_vTranslation;
  if (bPreScan) {
    return;
  }

  FLOAT3D &vTranslation = paAction.pa_vTranslation;
  if (pctl.ctl_bMoveForward) vTranslation(3) -= 10.0f;
  if (pctl.ctl_bMoveBackward) vTranslation(3) += 10.0f;
  if (pctl.ctl_bMoveLeft || (pctl.ctl_bStrafe && pctl.ctl_bTurnLeft)) vTranslation(1) -= 10.0f;
  if (pctl.ctl_bMoveRight || (pctl.ctl_bStrafe && pctl.ctl_bTurnRight)) vTranslation(1) += 10.0f;
  if (pctl.ctl_bMoveUp) vTranslation(2) += 11.0f;
  if (pctl.ctl_bMoveDown) vTranslation(2) -= 11.0f;

  const FLOAT fButtonTime = ButtonTime(iSlot);
  const FLOAT fSpeedH = ctl_fButtonRotationSpeedH * fButtonTime;
  const FLOAT fSpeedP = ctl_fButtonRotationSpeedP * fButtonTime;
  const FLOAT fSpeedB = ctl_fButtonRotationSpeedB * fButtonTime;
  ANGLE3D &aRotation = pplr->m_aLocalRotation;
  ANGLE3D &aView = pplr->m_aLocalViewRotation;
  if (!pctl.ctl_bStrafe) {
    if (pctl.ctl_bTurnLeft) aRotation(1) += fSpeedH;
    if (pctl.ctl_bTurnRight) aRotation(1) -= fSpeedH;
  }
  if (pctl.ctl_bTurnUp) aRotation(2) += fSpeedP;
  if (pctl.ctl_bTurnDown) aRotation(2) -= fSpeedP;
  if (pctl.ctl_bTurnBankingLeft) aRotation(3) += fSpeedB;
  if (pctl.ctl_bTurnBankingRight) aRotation(3) -= fSpeedB;
  if (pctl.ctl_bLookLeft) aView(1) += fSpeedH;
  if (pctl.ctl_bLookRight) aView(1) -= fSpeedH;
  if (pctl.ctl_bLookUp) aView(2) += fSpeedP;
  if (pctl.ctl_bLookDown) aView(2) -= fSpeedP;
  if (pctl.ctl_bLookBankingLeft) aView(3) += fSpeedB;
  if (pctl.ctl_bLookBankingRight) aView(3) -= fSpeedB;

  paAction.pa_aRotation = aRotation;
  paAction.pa_aViewRotation = aView;
  if (pctl.ctl_bWalk) {
    vTranslation(3) *= 0.5f;
    vTranslation(1) *= 0.5f;
  }

  paAction.pa_ulButtons = HeldButtons(pctl);
  if (pctl.ctl_bUseOrComputer && !pctl.ctl_bUseOrComputerLast) {
    ULONG ulFlags;
    memcpy(&ulFlags, pc.pc_aubAppearance + offsetof(CPlayerSettings, ps_ulFlags), sizeof(ulFlags));
    const FLOAT tmNow = _pTimer->GetRealTimeTick();
    if (ctl_tmComputerDoubleClick == 0.0f || (ulFlags & PSF_COMPSINGLECLICK)) {
      paAction.pa_ulButtons |= 0x60;
    } else if (_tmLastUseOrCompPressed + ctl_tmComputerDoubleClick >= tmNow) {
      paAction.pa_ulButtons |= 0x40;
    } else {
      paAction.pa_ulButtons |= 0x20;
    }
    _tmLastUseOrCompPressed = tmNow;
  }
  pctl.ctl_bUseOrComputerLast = pctl.ctl_bUseOrComputer;
}
