/*
 * Runs the simulation one tick at a time and keeps the books that let machines compare their
 * results. ProcessGameTick applies the players' actions, fires due timers, moves the movers, steps
 * a pending level change and then makes a synchronisation check of the outcome. Timers and movers
 * are worked off the lists of the one game world, and sst_bPredicting narrows both to predictors,
 * so that predicted ticks leave real entities in place. The checks only agree if machines take the
 * same steps in the same order, so order matters throughout. The last methods serve prediction:
 * where the players' predictors stand, and which events have already been reported.
 */
#include <Engine/Network/SessionState.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkProfile.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/Server.h>
#include <Engine/Base/CRC.h>
#include <Engine/Base/Shell.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/World/World.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Physics/PhysicsProfile.h>

// Where the synchronised generator starts in every session.
static const ULONG ulStartSeed = 0x05A6D1A1UL;
#include <Engine/Base/Timer.h>

CSessionState::CSessionState(void)
{
  sst_aptTargets.New(16);
  sst_apeEvents.SetAllocationStep(256);
  sst_iLevel = 0;
  sst_iLastProcessedSequence = -1;   // the first block a session processes is 0
  sst_tvLerpBase = CTimerValue(-1);
  sst_tmLerpBase = 0.0f;
  sst_tvLerpBase2 = CTimerValue(-1);
  sst_tmLerpBase2 = 0.0f;
  sst_tmLastProcessedTick = 0.0f;
  // Below zero, so that even a tick at time 0 counts as later than the last simulated one.
  sst_tmLastSimulatedTick = -2.0f;
  sst_tmLastSyncCheck = 0.0f;
  sst_tmPredictedUntil = -200.0f;
  sst_iMissingSequence = 0;
  sst_tvResendTime = CTimerValue(-1);
  sst_tmResendTimeout = 0.0f;
  sst_tvMessageReceived = CTimerValue(-1);
  sst_tmDemoTicks = 0.0f;
  sst_ulRandomSeed = ulStartSeed;
  sst_ulSpawnFlags = 0;
  sst_tmSyncCheckFrequency = 0.0f;
  sst_iExtensiveSyncCheck = 0;
  sst_bKeepingUp = TRUE;
  sst_tmLastRealTick = -100.0f;
  sst_bPredicting = FALSE;
  sst_bPause = FALSE;
  sst_bWantPause = FALSE;
  sst_bGameFinished = FALSE;
  sst_bWaitingForServer = FALSE;
  sst_ctMaxPlayers = 1;
  sst_bWaitAllPlayers = FALSE;
  sst_fRealTimeFactor = 1.0f;
  sst_bMistimingTold = FALSE;
}

ULONG CSessionState::Rnd(void)
{
  // The product wraps around. Both the factor and the start seed are odd, so the value stays odd
  // and never sinks to zero, where it would stick; its lowest bit is therefore no use as a coin
  // toss. The seed enters the extensive checksum, so a call made on one machine alone shows up as
  // a bad sync.
  sst_ulRandomSeed = sst_ulRandomSeed * 0x40003UL;
  return sst_ulRandomSeed;
}

void CSessionState::ResetRND(void)
{
  sst_ulRandomSeed = ulStartSeed;
}

INDEX CSessionState::GetPlayersCount(void)
{
  INDEX ctPlayers = 0;
  for (INDEX i = 0; i < sst_aptTargets.Count(); i++) {
    if (sst_aptTargets[i].pt_bActive) {
      ctPlayers++;
    }
  }
  return ctPlayers;
}

// The entities that take level changes get the event, in the world's order.
static void SendToLevelChangeEntities(CEntityEvent &ee)
{
  CDynamicContainer<CEntity> &cenEntities = _pNetwork->nl_wldGame.wo_cenEntities;
  for (INDEX i = 0; i < cenEntities.Count(); i++) {
    if (cenEntities[i].en_ulFlags & ENF_NOTIFYLEVELCHANGE) {
      cenEntities[i].SendEvent(ee);
    }
  }
}

void CSessionState::ProcessGameTick(CNetworkMessage &nmMessage, FLOAT tmCurrentTick)
{
  sst_tmPredictedUntil = -1.0f;
  // Set before anything is computed: results rounded to another precision would differ between
  // machines and fail the checks.
  CSetFPUPrecision FPUPrecision(FPT_24);
  _pTimer->SetCurrentTick(tmCurrentTick);
  _pfNetworkProfile->IncrementAveragingCounter();
  _pfPhysicsProfile->IncrementAveragingCounter();

  // the block holds one action for each active slot, in slot order
  for (INDEX iPlayer = 0; iPlayer < sst_aptTargets.Count(); iPlayer++) {
    CPlayerTarget &pt = sst_aptTargets[iPlayer];
    if (!pt.pt_bActive) {
      continue;
    }
    // Read even when the slot has no entity yet: the actions lie one after another in the block,
    // and skipping one would hand the next player the wrong data.
    CPlayerAction paDelta;
    nmMessage >> paDelta;
    pt.ApplyActionPacket(paDelta);
    if (cli_bEmulateDesync && pt.pt_penPlayerEntity != NULL) {
      pt.pt_penPlayerEntity->en_fHealth = 1.0f;
    }
  }
  // Cleared after the loop, so one request spoils the health of all active players' entities for a
  // single tick.
  cli_bEmulateDesync = FALSE;

  CEntity::HandleSentEvents();
  HandleTimers(tmCurrentTick);
  HandleMovers();

  // Phases 1 and 3 are orders to this method, 2 and 0 its answers. The events are handled before
  // the phase moves on, so whoever waits for 2 or 0 finds the entities done. Nothing here takes 2
  // to 3.
  if (_lphCurrent == 1) {
    EPreLevelChange ePre;
    ePre.iUserData = _pNetwork->nl_iPendingLevelFlags;
    SendToLevelChangeEntities(ePre);
    CEntity::HandleSentEvents();
    _lphCurrent = 2;
  } else if (_lphCurrent == 3) {
    EPostLevelChange ePost;
    ePost.iUserData = _pNetwork->nl_iPendingLevelFlags;
    SendToLevelChangeEntities(ePost);
    CEntity::HandleSentEvents();
    _lphCurrent = 0;
  }

  CWorld &wo = _pNetwork->nl_wldGame;
  if (wo.wo_pecWorldBaseClass != NULL && wo.wo_pecWorldBaseClass->ecl_pdecDLLClass->dec_OnWorldTick != NULL) {
    wo.wo_pecWorldBaseClass->ecl_pdecDLLClass->dec_OnWorldTick(&wo);
  }
  CEntity::HandleSentEvents();

  // Comes after the last events are handled, so the checksum sees a settled state. It is stamped
  // with the last processed tick and sequence, which this method does not set.
  MakeSynchronisationCheck();
  if (tmCurrentTick > sst_tmLastSimulatedTick) {
    sst_tmLastSimulatedTick = tmCurrentTick;
  }

  if (cmd_cmdOnTick != "") {
    cmd_tmTick = tmCurrentTick;
    _pShell->Execute(cmd_cmdOnTick);
  }
}

void CSessionState::MakeSynchronisationCheck(void)
{
  if (!_cmiComm.cci_bClientInitialized) {
    return;
  }
  // The frequency is really an interval in game time: with 1.0 and a last check at tick 10.0, the
  // next is made at 11.0. Zero lets each new call through.
  if (sst_tmLastSyncCheck + sst_tmSyncCheckFrequency > sst_tmLastProcessedTick) {
    return;
  }
  ULONG ulCRC = 0xFFFFFFFFUL;
  ChecksumForSync(ulCRC, sst_iExtensiveSyncCheck);
  ulCRC = ~ulCRC;
  sst_tmLastSyncCheck = sst_tmLastProcessedTick;

  CSyncCheck sc;
  sc.sc_tmTick = sst_tmLastProcessedTick;
  sc.sc_iSequence = sst_iLastProcessedSequence;
  sc.sc_ulCRC = ulCRC;
  sc.sc_iLevel = sst_iLevel;
  // The server's own check is stored as the reference that HandleSyncCheck looks up by tick when
  // the clients' checks come in.
  if (_pNetwork->nl_bServing) {
    _pNetwork->nl_psrvServer->AddSyncCheck(sc);
  }
  CNetworkMessage nmSync(MSG_INF_SYNCSTATE);
  // HandleSyncCheck reads these fields back as one raw CSyncCheck, so their order and widths must
  // match the layout of that struct.
  nmSync << sc.sc_tmTick << SLONG(sc.sc_iSequence) << sc.sc_ulCRC << SLONG(sc.sc_iLevel);
  _pNetwork->SendToServer(nmSync);
}

// Every entity of a container that is no predictor, in the container's order.
static void ChecksumEntities(CDynamicContainer<CEntity> &cen, ULONG &ulCRC, INDEX iExtensiveSyncCheck)
{
  for (INDEX i = 0; i < cen.Count(); i++) {
    if (!cen[i].IsPredictor()) {
      cen[i].ChecksumForSync(ulCRC, iExtensiveSyncCheck);
    }
  }
}

// Level 0 covers the sequence, level, pause and players; level 1 adds the finished flag, the
// random seed and the movers; level 2 adds the entities. Machines must use the same level to
// compare. Predictors are left out of the entity and mover walks, since each machine predicts for
// itself.
void CSessionState::ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck)
{
  CRC_AddLONG(ulCRC, ULONG(sst_iLastProcessedSequence));
  CRC_AddLONG(ulCRC, ULONG(sst_iLevel));
  CRC_AddLONG(ulCRC, ULONG(sst_bPause));
  if (iExtensiveSyncCheck > 0) {
    CRC_AddLONG(ulCRC, ULONG(sst_bGameFinished));
    CRC_AddLONG(ulCRC, sst_ulRandomSeed);
    CWorld &wo = _pNetwork->nl_wldGame;
    // the full walk adds a live entity twice: once as live, once as existing
    if (iExtensiveSyncCheck >= 2) {
      ChecksumEntities(wo.wo_cenEntities, ulCRC, iExtensiveSyncCheck);
      ChecksumEntities(wo.wo_cenAllEntities, ulCRC, iExtensiveSyncCheck);
    }
    // The order of this list goes into the CRC too, so code that reorders movers must do it alike
    // on each machine.
    FOREACHINLIST(CMovableEntity, en_lnInMovers, wo.wo_lhMovers, iten) {
      if (!iten->IsPredictor()) {
        iten->ChecksumForSync(ulCRC, iExtensiveSyncCheck);
      }
    }
  }
  for (INDEX iPlayer = 0; iPlayer < sst_aptTargets.Count(); iPlayer++) {
    CPlayerTarget &pt = sst_aptTargets[iPlayer];
    if (!pt.pt_bActive) {
      continue;
    }
    pt.pt_paPreLastAction.ChecksumForSync(ulCRC);
    pt.pt_paLastAction.ChecksumForSync(ulCRC);
    if (pt.pt_penPlayerEntity != NULL) {
      pt.pt_penPlayerEntity->ChecksumForSync(ulCRC, iExtensiveSyncCheck);
    }
  }
}

void CSessionState::SendLevelChangeNotification(CEntityEvent &ee)
{
  SendToLevelChangeEntities(ee);
}

// Needs the server object, and no active players: the blocks carry a tick time but no actions,
// while ProcessGameTick reads one action for each active slot. Both counters go back to -1, so the
// blocks are numbered 0 to 19 and follow on without a gap.
void CSessionState::WarmUpWorld(void)
{
  CServer &srv = *_pNetwork->nl_psrvServer;
  srv.srv_tmTickTime = 0.0f;
  srv.srv_iSequence = -1;
  sst_tmLastProcessedTick = 0.0f;
  sst_iLastProcessedSequence = -1;
  // the quantum added up twenty times in single precision, as every peer's warm-up does: a
  // joining machine checks the default state's CRC, which must match the server's byte for
  // byte (the live server counts its ticks instead)
  for (INDEX iTick = 0; iTick < 20; iTick++) {
    srv.srv_tmTickTime += CTimer::TickQuantum;
    srv.srv_iSequence++;
    CNetworkStreamBlock nsbTick(MSG_SEQ_ALLACTIONS, srv.srv_iSequence);
    nsbTick << srv.srv_tmTickTime;
    nsbTick.Rewind();
    sst_nsGameStream.AddBlock(nsbTick);
  }
  ProcessGameStream();
}

void CSessionState::HandleTimers(FLOAT tmCurrentTick)
{
  // Tick times are rounded floats; the margin lets a timer that lies a hair past the tick fire now
  // and not a tick late.
  const FLOAT tmLimit = tmCurrentTick + 0.0001f;
  CListHead &lhTimers = _pNetwork->nl_wldGame.wo_lhTimers;
  // each fired timer leaves the list, so the walk starts again from the head
  BOOL bFired = TRUE;
  while (bFired) {
    bFired = FALSE;
    FOREACHINLIST(CRationalEntity, en_lnInTimers, lhTimers, iten) {
      // Stopping here relies on the list being sorted by time, earliest first.
      if (iten->en_timeTimer > tmLimit) {
        break;
      }
      if (sst_bPredicting && !iten->IsPredictor()) {
        continue;
      }
      CRationalEntity &en = *iten;
      // Disarmed and unlinked before the event goes out, so that the entity's handler can set a
      // new timer. Events are handled after the walk, so such a timer waits for the next call even
      // if it is due already.
      en.en_timeTimer = THINKTIME_NEVER;
      en.en_lnInTimers.Remove();
      en.SendEvent(ETimer());
      bFired = TRUE;
      break;
    }
  }
  CEntity::HandleSentEvents();
}

// The mover whose node is the first of a list.
static CMovableEntity &FirstMover(CListHead &lh)
{
  // Steps back from the list node to the object that holds it. The list must not be empty, as
  // there would be no mover around the node.
  return *(CMovableEntity *)((UBYTE *)&lh.IterationHead() - offsetof(CMovableEntity, en_lnInMovers));
}

void CSessionState::HandleMovers(void)
{
  CListHead &lhMovers = _pNetwork->nl_wldGame.wo_lhMovers;

  // the tick's movers: pushers first, so that what they push moves after them; predicted
  // ticks move only predictors
  CListHead lhSetAside, lhTick, lhMoved;
  while (!lhMovers.IsEmpty()) {
    CMovableEntity &en = FirstMover(lhMovers);
    en.en_lnInMovers.Remove();
    // Tested before the deleted flag, so a predicted tick does not drop even a deleted real mover;
    // the next real tick does.
    if (sst_bPredicting && !en.IsPredictor()) {
      lhSetAside.AddTail(en.en_lnInMovers);
    } else if (en.en_ulFlags & ENF_DELETED) {
      continue;
    } else if ((en.en_ulPhysicsFlags & EPF_BLOCKREACT_MASK) == EPF_BLOCKREACT_PUSH) {
      // Adding at the head reverses the pushers: from A, P, B, Q, with P and Q pushing, the tick's
      // order becomes Q, P, A, B.
      lhTick.AddHead(en.en_lnInMovers);
    } else {
      lhTick.AddTail(en.en_lnInMovers);
    }
  }

  // every mover knows where it goes before any moves
  FOREACHINLIST(CMovableEntity, en_lnInMovers, lhTick, iten) {
    iten->ClearMovingTemp();
  }
  FOREACHINLIST(CMovableEntity, en_lnInMovers, lhTick, iten) {
    iten->PreMoving();
  }

  // one at a time; what a move meets joins the tick, to be moved from the next one on
  while (!lhTick.IsEmpty()) {
    CMovableEntity &en = FirstMover(lhTick);
    // Holds a reference, so the entity's memory outlasts a move that destroys it.
    CEntityPointer penHolder = &en;
    en.en_lnInMovers.Remove();
    lhMoved.AddTail(en.en_lnInMovers);
    en.DoMoving();
    // The world's list was emptied above, so whatever is in it now was put there during the move.
    lhTick.MoveList(lhMovers);
  }

  FOREACHINLIST(CMovableEntity, en_lnInMovers, lhMoved, iten) {
    if (!sst_bPredicting || iten->IsPredictor()) {
      iten->PostMoving();
    }
  }
  // movers at rest leave the list; predicted ticks leave the others' marks alone
  CListHead lhStillMoving;
  while (!lhMoved.IsEmpty()) {
    CMovableEntity &en = FirstMover(lhMoved);
    en.en_lnInMovers.Remove();
    if (sst_bPredicting && !en.IsPredictor()) {
      lhStillMoving.AddTail(en.en_lnInMovers);
      continue;
    }
    // The mark is used up here: a mover that came to rest is in no list afterwards and must be
    // added again to move.
    if (en.en_ulFlags & ENF_ATREST) {
      en.en_ulFlags &= ~ENF_ATREST;
    } else {
      lhStillMoving.AddTail(en.en_lnInMovers);
    }
    en.ClearMovingTemp();
  }

  // The working lists are local, so their nodes have to be back in the world's list before they go
  // out of scope.
  lhMovers.MoveList(lhSetAside);
  lhMovers.MoveList(lhStillMoving);
  CEntity::HandleSentEvents();
}

/*----------------------------------------------------------------- prediction */

void CSessionState::RememberPlayerPredictorPositions(void)
{
  for (INDEX i = 0; i < sst_aptTargets.Count(); i++) {
    CPlayerTarget &pt = sst_aptTargets[i];
    if (!pt.pt_bActive || pt.pt_penPlayerEntity == NULL) {
      continue;
    }
    CEntity *pen = pt.pt_penPlayerEntity;
    if (pen->en_ulFlags & ENF_PREDICTED) {
      pen = pen->GetPredictor();
    }
    // Inactive slots and slots without an entity keep the position stored earlier, which
    // GetPlayerPredictorPosition still returns.
    pt.pt_vPredictorPosition = pen->en_plPlacement.pl_vPosition;
  }
}

FLOAT3D &CSessionState::GetPlayerPredictorPosition(INDEX iPlayer)
{
  return sst_aptTargets[iPlayer].pt_vPredictorPosition;
}

// Keys older than this many seconds of game time are forgotten.
static const FLOAT tmPredictedEventsKept = 5.0f;

// Returns TRUE if the same event was already recorded for this tick, so that the caller can skip
// repeating it. An entity outside prediction gets FALSE and leaves no key. Two separate events of
// one type in the same tick need different ulEventID values, or the second passes for a repeat.
BOOL CSessionState::CheckEventPrediction(CEntity *pen, ULONG ulTypeID, ULONG ulEventID)
{
  if (!(pen->en_ulFlags & (ENF_PREDICTOR | ENF_PREDICTED | ENF_MARKEDFORPREDICTION))) {
    return FALSE;
  }
  const FLOAT tmNow = _pTimer->CurrentTick();
  // The ID of the chain's tail, not of pen itself, lets a predictor and the entity it stands for
  // share one key.
  const ULONG ulEntityID = pen->GetPredictionTail()->en_ulID;
  // old keys are forgotten on the way, the last one moving into each freed slot
  for (INDEX i = 0; i < sst_apeEvents.Count();) {
    const CPredictedEvent &pe = sst_apeEvents[i];
    if (pe.pe_tmTick < tmNow - tmPredictedEventsKept) {
      // The index stays put, so the key moved in is examined next. At time 12, keys from before 7
      // go.
      sst_apeEvents[i] = sst_apeEvents[sst_apeEvents.Count() - 1];
      sst_apeEvents.Pop();
      continue;
    }
    if (pe.pe_tmTick == tmNow && pe.pe_ulEntityID == ulEntityID && pe.pe_ulTypeID == ulTypeID &&
        pe.pe_ulEventID == ulEventID) {
      return TRUE;
    }
    i++;
  }
  CPredictedEvent &pe = sst_apeEvents.Push();
  pe.pe_tmTick = tmNow;
  pe.pe_ulEntityID = ulEntityID;
  pe.pe_ulTypeID = ulTypeID;
  pe.pe_ulEventID = ulEventID;
  return FALSE;
}
