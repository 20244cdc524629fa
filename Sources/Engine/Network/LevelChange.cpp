// Level change: the game carries its players and the entities marked to cross levels into
// another world without ending the session. It is asked for by the game's entities and carried
// out between two ticks by the main loop, on every machine of the session in the same tick.

#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Network/Server.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/CRCTable.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Translation.h>
#include <Engine/Engine.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Math/FPUPrecision.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Templates/Selection.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Templates/Stock_CEntityClass.h>

// What a player slot was before the change.
class CSavedPlayer {
public:
  BOOL sp_bActive;
  BOOL sp_bHadEntity;                   // the slot's player had an entity to find again
  CPlayerCharacter sp_pcCharacter;
  CPlayerAction sp_paLastAction;
  CPlayerAction sp_paPreLastAction;
};

void CNetworkLibrary::ChangeLevel(const CTFileName &fnmNextLevel, BOOL bRemember, INDEX iUserData)
{
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  // one change at a time: the first request of a tick wins
  if (_lphCurrent != 0) {
    return;
  }
  nl_fnmPendingLevel = fnmNextLevel;
  nl_bRememberLevel = bRemember;
  nl_iPendingLevelFlags = iUserData;
  _lphCurrent = 1;
}

// The game world from a level file, filtered for the session's game.
static void LoadLevel_t(CNetworkLibrary &nl, const CTFileName &fnmLevel)
{
  nl.nl_wldGame.Load_t(fnmLevel);
  nl.nl_wldGame.FilterEntitiesBySpawnFlags(nl.nl_psesState->sst_ulSpawnFlags);
}

void CNetworkLibrary::ChangeLevel_internal(void)
{
  CSetFPUPrecision sfp(FPT_24);
  CSessionState &ses = *nl_psesState;
  CWorld &wo = nl_wldGame;
  const CTimerValue tvChangeStarted = _pTimer->GetHighPrecisionTimer();

  // the carried entities are only placed in the temporary world, not started
  _bReinitEntitiesWhileCopying = FALSE;
  _pSound->Mute();
  wo.DeletePredictors();

  // the entities that cross levels wait in a temporary world
  CSelection<CEntity, ENF_SELECTED> senToCross;
  for (INDEX iEntity = 0; iEntity < wo.wo_cenEntities.Count(); iEntity++) {
    CEntity &en = wo.wo_cenEntities[iEntity];
    if (en.en_ulFlags & ENF_CROSSESLEVELS) {
      senToCross.Select(en);
    }
  }
  CWorld *pwoTemp = new CWorld;
  CSelection<CEntity, ENF_SELECTED> senCrossed;
  const CPlacement3D plZero(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  pwoTemp->CopyEntities(wo, senToCross, senCrossed, plZero);

  // the players leave their slots; their characters find their entities again afterwards
  CStaticArray<CSavedPlayer> aspPlayers;
  aspPlayers.New(ses.sst_aptTargets.Count());
  for (INDEX iPlayer = 0; iPlayer < ses.sst_aptTargets.Count(); iPlayer++) {
    CPlayerTarget &pt = ses.sst_aptTargets[iPlayer];
    CSavedPlayer &sp = aspPlayers[iPlayer];
    sp.sp_bActive = pt.pt_bActive;
    sp.sp_bHadEntity = pt.pt_penPlayerEntity != NULL;
    if (!pt.pt_bActive) {
      continue;
    }
    if (sp.sp_bHadEntity) {
      sp.sp_pcCharacter = pt.pt_penPlayerEntity->en_pcCharacter;
    }
    sp.sp_paLastAction = pt.pt_paLastAction;
    sp.sp_paPreLastAction = pt.pt_paPreLastAction;
    pt.pt_penPlayerEntity = NULL;
    pt.Deactivate();
  }

  wo.DestroyEntities(senToCross);

  if (nl_bRememberLevel) {
    ses.RememberCurrentLevel(nl_fnmLevel);
  }

  const BOOL bGatheringCRC = CRCT_bGatherCRCs;
  if (IsNetworkEnabled()) {
    InitCRCGather();
    // a level that cannot be loaded is reported by the loading below, which then goes back to
    // the old level: the old level's default state stays for the clients that join
    try {
      MakeDefaultState(nl_fnmPendingLevel, ses.sst_ulSpawnFlags, nl_aubSessionProperties);
    } catch (char *) {
    }
  }

  if (ses.FindRememberedLevel(nl_fnmPendingLevel) != NULL) {
    ses.RestoreOldLevel(nl_fnmPendingLevel);
  } else {
    const CTFileName fnmOldLevel = nl_fnmLevel;
    _pTimer->SetCurrentTick(0.0f);
    try {
      LoadLevel_t(*this, nl_fnmPendingLevel);
    } catch (char *strNewError) {
      // the message lives in a buffer the next error reuses
      const CTString strNewLevelError = strNewError;
      CPrintF("Cannot change level:\n%s", (const char *)strNewLevelError);
      nl_fnmPendingLevel = fnmOldLevel;
      try {
        LoadLevel_t(*this, nl_fnmPendingLevel);
      } catch (char *strOldError) {
        FatalError(TRANS("Cannot change level because:\n%s\nand cannot go back to original one because:\n%s"),
                   (const char *)strNewLevelError, strOldError);
      }
    }
    nl_fnmLevel = nl_fnmPendingLevel;
    _pShell->sh_pwoCurrentWorld = &wo;
  }

  wo.AdjustLateTimers(ses.sst_tmLastProcessedTick);

  // the carried entities come back, started in the new world
  CSelection<CEntity, ENF_SELECTED> senBack;
  wo.CopyEntities(*pwoTemp, senCrossed, senBack, plZero);
  senBack.Clear();

  for (INDEX iPlayer = 0; iPlayer < aspPlayers.Count(); iPlayer++) {
    CSavedPlayer &sp = aspPlayers[iPlayer];
    if (!sp.sp_bActive) {
      continue;
    }
    CPlayerTarget &pt = ses.sst_aptTargets[iPlayer];
    pt.Activate();
    pt.pt_paLastAction = sp.sp_paLastAction;
    pt.pt_paPreLastAction = sp.sp_paPreLastAction;
    // a slot without an entity must not take over another player's by an empty character
    CPlayerEntity *penPlayer = sp.sp_bHadEntity ? (CPlayerEntity *)wo.FindEntityWithCharacter(sp.sp_pcCharacter) : NULL;
    if (penPlayer != NULL) {
      pt.AttachEntity(penPlayer);
    }
  }

  _bReinitEntitiesWhileCopying = TRUE;

  if (!nl_bRememberLevel) {
    ses.ForgetOldLevels();
  }

  if (nl_bServing) {
    // the clients start anew in the new level: no checks of the old one, and a still action for
    // every player that keeps where it looks. The time this machine spent on the change, while
    // the clients' messages waited unread, is not their silence: each is heard that much later,
    // and has as long to load the level too. Silence from before the change still counts, so a
    // client that died before it goes when the time-out runs out, however often levels change.
    CServer &srv = *nl_psrvServer;
    srv.srv_aSyncChecks.Clear();
    const CTimerValue tvChangeTook = _pTimer->GetHighPrecisionTimer() - tvChangeStarted;
    for (INDEX iSocket = 0; iSocket < srv.srv_aSockets.Count(); iSocket++) {
      CSessionSocket &sso = srv.srv_aSockets[iSocket];
      if (sso.sso_tvLastHeard.tv_llValue > 0) {
        sso.sso_tvLastHeard += tvChangeTook;
      }
      sso.sso_tmNewestSync = -1.0f;
    }
    for (INDEX iBuffer = 0; iBuffer < srv.srv_aPlayerBuffers.Count(); iBuffer++) {
      CPlayerBuffer &pbf = srv.srv_aPlayerBuffers[iBuffer];
      if (!pbf.pbf_bActive) {
        continue;
      }
      CPlayerAction paStill;
      paStill.Clear();
      paStill.pa_aRotation = pbf.pbf_paLastAction.pa_aRotation;
      paStill.pa_aViewRotation = pbf.pbf_paLastAction.pa_aViewRotation;
      pbf.pbf_abActions.AddAction(paStill);
    }
  } else {
    ses.sst_bWaitingForServer = TRUE;
  }

  ses.sst_iLevel++;

  FreeUnusedStock();
  _bNeedPretouch = TRUE;
  nl_ctPendingPasses = 0;
  FinishCRCGather();

  CRCT_bGatherCRCs = bGatheringCRC;
  senCrossed.Clear();
  delete pwoTemp;
}
