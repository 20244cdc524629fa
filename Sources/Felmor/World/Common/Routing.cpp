// Routing: the editor's event types turned into events for a target or a box, events to the
// children, reminders, the player to credit for a triggered action, centre messages, the world
// settings controller, the damage multipliers, kicks, the bouncer's throw, and the two debugging
// hooks.

#include <Felmor/World/Common/Common.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/Movable.h>
#include <Engine/World/World.h>
#include <Felmor/Level/Reminder.h>
#include <Felmor/Player/PlayerSettings.h>
#include <Felmor/World/WorldSettingsController.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Words of the session properties block read here.
#define SESSION_REPORT_BROKEN_CHAINS 2    // INDEX, non-zero: report broken triggering chains
#define SESSION_DIFFICULTY 7              // INDEX, -1 the easiest
#define SESSION_EXTRA_ENEMY_STRENGTH 29   // FLOAT
#define SESSION_EXTRA_STRENGTH_PER_PLAYER 30 // FLOAT, for each player beyond the first

#define PLAYER_DAMAGE_POWERUP_END 0x191A2 // the player's FLOAT game time its damage power-up ends
// The bouncer's settings.
#define BOUNCER_SPEED 0x6904              // FLOAT "Speed [m/s]"
#define BOUNCER_DIRECTION 0x6905          // ANGLE3D "Direction"
#define BOUNCER_CONTROL_TIME 0x6906       // FLOAT "Control time"
#define BOUNCER_MAX_EXIT_SPEED 0x690A     // FLOAT "Max exit speed"
#define BOUNCER_NORMAL_MULTIPLIER 0x690C  // FLOAT "Normal component multiplier"
#define BOUNCER_PARALLEL_MULTIPLIER 0x690D // FLOAT "Parallel component multiplier"
#define VIEWER_CONTROLLER 0xD302          // the background viewer's "World settings controller"

static INDEX SessionINDEX(INDEX iWord)
{
  INDEX i;
  memcpy(&i, (const UBYTE *)_pNetwork->GetSessionProperties() + iWord * 4, sizeof(i));
  return i;
}


// The event an EventEType names handed to send; a start or a trigger carries penCaused.
template<class Sender>
static void SendEventOfType(enum EventEType eetEventType, CEntity *penCaused, Sender send)
{
  switch ((INDEX)eetEventType) {
  case EET_START_EVENT: {
    EStart eStart;
    eStart.penCaused = penCaused;
    send(eStart);
    return;
  }
  case EET_STOP_EVENT: send(EStop()); return;
  case EET_TRIGGER_EVENT: {
    ETrigger eTrigger;
    eTrigger.penCaused = penCaused;
    send(eTrigger);
    return;
  }
  case EET_ACTIVATE_EVENT: send(EActivate()); return;
  case EET_DEACTIVATE_EVENT: send(EDeactivate()); return;
  case EET_START_ENVIRONMENT_EVENT: send(EEnvironmentStart()); return;
  case EET_STOP_ENVIRONMENT_EVENT: send(EEnvironmentStop()); return;
  case EET_START_ATTACK_EVENT: send(EStartAttack()); return;
  case EET_STOP_ATTACK_EVENT: send(EStopAttack()); return;
  case EET_STOP_BLINDNESS_EVENT: send(EStopBlindness()); return;
  case EET_STOP_DEAFNESS_EVENT: send(EStopDeafness()); return;
  case EET_TELEPORT_MOVING_BRUSH: send(ETeleportMovingBrush()); return;
  default: return;   // "Don't send event", and values no editor offers
  }
}

void SendToTarget(CEntity *penTarget, enum EventEType eetEventType, CEntity *penCaused)
{
  if (penTarget == NULL) {
    return;
  }
  SendEventOfType(eetEventType, penCaused, [penTarget](const CEntityEvent &ee) { penTarget->SendEvent(ee); });
}

void SendInRange(CEntity *penSender, enum EventEType eetEventType, const FLOATaabbox3D &boxRange)
{
  // a box of moving brushes is not teleported
  if (penSender == NULL || (INDEX)eetEventType == EET_TELEPORT_MOVING_BRUSH) {
    return;
  }
  SendEventOfType(eetEventType, NULL, [penSender, &boxRange](const CEntityEvent &ee) { penSender->SendEventInRange(ee, boxRange); });
}

void SendToChildren(CEntity *penParent, const CEntityEvent &ee)
{
  if (penParent == NULL) {
    return;
  }
  FOREACHINLIST(CEntity, en_lnInParent, penParent->en_lhChildren, itenChild) {
    itenChild->SendEvent(ee);
  }
}

CEntityPointer SpawnReminder(CEntity *penOwner, FLOAT fWaitTime, INDEX iValue)
{
  CEntityPointer penReminder;
  try {
    penReminder = penOwner->GetWorld()->CreateEntity_t(penOwner->GetPlacement(),
                                                       CTString(CTFileName::convertFromWin32("Classes\\Reminder.ecl")));
  } catch (char *strError) {
    FatalError(TRANS("Cannot create reminder entity class: %s"), strError);
  }
  EReminderInit eri;
  eri.penOwner = penOwner;
  eri.fWaitTime = fWaitTime;
  eri.iValue = iValue;
  penReminder->Initialize(eri);
  return penReminder;
}

void SetBoolFromBoolEType(BOOL &bSet, enum BoolEType betSet)
{
  switch ((INDEX)betSet) {
  case BOOLE_TRUE: bSet = TRUE; return;
  case BOOLE_FALSE: bSet = FALSE; return;
  default: return;
  }
}

CEntity *FixupCausedToPlayer(CEntity *penThis, CEntity *penCaused, BOOL bWarning)
{
  if (penCaused != NULL && IsOfClass(penCaused, "Player")) {
    return penCaused;
  }
  if (bWarning && (ent_bReportBrokenChains || SessionINDEX(SESSION_REPORT_BROKEN_CHAINS) != 0)) {
    CPrintF(TranslateConst("WARNING: Triggering chain broken, entity: %s-%s(%s)\n", 0), penThis->GetName().str_String,
            penThis->GetDescription().str_String, penThis->en_pecClass->GetName().str_String);
  }
  // the nearest player; of two as near, the one in the lower slot
  CEntity *penNearest = NULL;
  FLOAT fNearest = 3e38f;
  for (INDEX iPlayer = 0; iPlayer < CEntity::GetMaxPlayers(); iPlayer++) {
    CEntity *penPlayer = CEntity::GetPlayerEntity(iPlayer);
    if (penPlayer == NULL) {
      continue;
    }
    const FLOAT fDistance = (penPlayer->GetPlacement().pl_vPosition - penThis->GetPlacement().pl_vPosition).Length();
    if (fDistance < fNearest) {
      fNearest = fDistance;
      penNearest = penPlayer;
    }
  }
  return penNearest;
}

void PrintCenterMessage(CEntity *penThis, CEntity *penCaused, const CTString &strMessage, FLOAT tmLength,
                        enum MessageSound msSound)
{
  CEntity *penPlayer = FixupCausedToPlayer(penThis, penCaused, TRUE);
  if (penPlayer == NULL) {
    return;
  }
  ECenterMessage eMessage;
  eMessage.strMessage = strMessage;
  eMessage.tmLength = tmLength;
  eMessage.msSound = msSound;
  penPlayer->SendEvent(eMessage);
}

CWorldSettingsController *GetWSC(CEntity *pen)
{
  if (pen == NULL) {
    return NULL;
  }
  // a world file names the viewer and its controller: either may be an entity of any class
  CEntityPointer *ppenController =
    PropertyByID<CEntityPointer>(pen->GetWorld()->GetBackgroundViewer(), CEntityProperty::EPT_ENTITYPTR, VIEWER_CONTROLLER);
  if (ppenController == NULL || !IsOfClass(*ppenController, "WorldSettingsController")) {
    return NULL;
  }
  return (CWorldSettingsController *)(CEntity *)*ppenController;
}

INDEX GetSessionWord(INDEX iWord)
{
  return SessionINDEX(iWord);
}

FLOAT GetSessionFloat(INDEX iWord)
{
  FLOAT f;
  memcpy(&f, (const UBYTE *)_pNetwork->GetSessionProperties() + iWord * 4, sizeof(f));
  return f;
}

FLOAT GetGameDamageMultiplier(void)
{
  FLOAT fMultiplier = 1.0f;
  const FLOAT fExtraStrength = GetSessionFloat(SESSION_EXTRA_ENEMY_STRENGTH);
  if (fExtraStrength > 0.0f) {
    fMultiplier /= 1.0f + fExtraStrength;
  }
  const FLOAT fExtraPerPlayer = GetSessionFloat(SESSION_EXTRA_STRENGTH_PER_PLAYER);
  const INDEX ctOtherPlayers = std::max(_pNetwork->nl_psesState->GetPlayersCount() - 1, (INDEX)0);
  // without other players the word changes nothing: an infinite one times none is not a number
  if (fExtraPerPlayer > 0.0f && ctOtherPlayers > 0) {
    fMultiplier /= 1.0f + fExtraPerPlayer * ctOtherPlayers;
  }
  if (SessionINDEX(SESSION_DIFFICULTY) == -1) {
    fMultiplier *= 2.0f;
  }
  return fMultiplier;
}

FLOAT GetZelkorDamageMultiplier(CEntity *penAttacker)
{
  // a launcher of cannon balls and pipebombs may be no player at all, or none
  if (!IsOfClass(penAttacker, "Player")) {
    return 1.0f;
  }
  const FLOAT *ptmPowerUpEnd = PropertyByID<FLOAT>(penAttacker, CEntityProperty::EPT_FLOAT, PLAYER_DAMAGE_POWERUP_END);
  if (ptmPowerUpEnd == NULL) {
    return 1.0f;
  }
  return *ptmPowerUpEnd > _pTimer->CurrentTick() ? 4.0f : 1.0f;
}

void KickEntity(CEntity *penTarget, FLOAT3D vSpeed)
{
  if (penTarget == NULL || !penTarget->IsAllowedForPrediction()) {
    return;
  }
  const EntityInfo *pei = (const EntityInfo *)penTarget->GetEntityInfo();
  if (pei == NULL || !(penTarget->GetPhysicsFlags() & EPF_ISMOVABLE)) {
    return;
  }
  // the standard records weigh 0: a body without a real mass is not kicked
  if (!(pei->fMass > 0.0f) || !std::isfinite(pei->fMass)) {
    return;
  }
  CMovableEntity *pmen = (CMovableEntity *)penTarget;
  pmen->en_vCurrentTranslation = vSpeed * (100.0f / pei->fMass);
  pmen->AddToMovers();
}

void JumpFromBouncer(CEntity *pen, CEntity *penBouncer)
{
  if (pen->GetRenderType() != CEntity::RT_MODEL || !(pen->GetPhysicsFlags() & EPF_ISMOVABLE)) {
    return;
  }
  CMovableEntity *penThrown = (CMovableEntity *)pen;
  if (penThrown->en_penReference == NULL) {
    return;
  }
  // a bouncer of this game has every one of its settings: the neutral values are its defaults
  const ULONG F = CEntityProperty::EPT_FLOAT;
  const ANGLE3D aDirection = PropertyValue<ANGLE3D>(penBouncer, CEntityProperty::EPT_ANGLE3D, BOUNCER_DIRECTION,
                                                    ANGLE3D(0.0f, 90.0f, 0.0f));
  const FLOAT fSpeed = PropertyValue<FLOAT>(penBouncer, F, BOUNCER_SPEED, 20.0f);
  const FLOAT fParallel = PropertyValue<FLOAT>(penBouncer, F, BOUNCER_PARALLEL_MULTIPLIER, 0.0f);
  const FLOAT fNormal = PropertyValue<FLOAT>(penBouncer, F, BOUNCER_NORMAL_MULTIPLIER, 1.0f);
  const FLOAT fMaxExitSpeed = PropertyValue<FLOAT>(penBouncer, F, BOUNCER_MAX_EXIT_SPEED, 200.0f);
  const FLOAT tmControl = PropertyValue<FLOAT>(penBouncer, F, BOUNCER_CONTROL_TIME, 5.0f);
  FLOAT3D vDirection;
  AnglesToDirectionVector(aDirection, vDirection);
  penThrown->FakeJump(penThrown->en_vCurrentTranslation, vDirection, fSpeed, -fParallel, fNormal, fMaxExitSpeed, tmControl);
}

INDEX PrintConsole(void)
{
  // the whole console would go to a debugger's report; no debugger listens here
  (void)CON_GetBuffer();
  return 0;
}

void PrintStack(CEntity *pen)
{
  if (pen != NULL) {
    pen->PrintStackDebug();
  }
}
