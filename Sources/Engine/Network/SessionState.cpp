#include <Engine/Network/SessionState.h>
#include <Engine/Network/Network.h>
#include <Engine/Entities/Entity.h>
#include <Engine/World/World.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Base/CRC.h>

CSessionState::CSessionState(void)
{
  sst_aptTargets.New(16);
  sst_iLevel = 0;
  sst_iLastProcessedSequence = -1;
  sst_tvLerpBase = CTimerValue(-1);
  sst_tmLerpBase = -1.0f;
  sst_tvLerpBase2 = CTimerValue(-1);
  sst_tmLerpBase2 = -1.0f;
  sst_tmLastProcessedTick = 0.0f;
  sst_tmLastSimulatedTick = -2.0f;
  sst_tmLastSyncCheck = 0.0f;
  sst_tmPredictedUntil = -200.0f;
  sst_iMissingSequence = -1;
  sst_tvResendTime = CTimerValue(-1);
  sst_tmResendTimeout = 0.1f;
  sst_tvMessageReceived = CTimerValue(-1);
  sst_tmDemoTicks = -1.0f;
  sst_ulRandomSeed = 0x05A6D1A1UL;
  sst_ulSpawnFlags = 0;
  sst_tmSyncCheckFrequency = 1.0f;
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
  // no session runs yet, which counts as inside a tick
  sst_bInTick = TRUE;
}

// Until the game tick reads the players' actions, a tick moves the world's time, its timers and
// its movers.
void CSessionState::ProcessGameTick(CNetworkMessage &nmMessage, FLOAT tmCurrentTick)
{
  (void)nmMessage;
  sst_bInTick = TRUE;
  _pTimer->SetCurrentTick(tmCurrentTick);
  HandleTimers(tmCurrentTick);
  HandleMovers();
  sst_bInTick = FALSE;
}

// Until the world's entities add their own state, the CRC holds where the session is.
void CSessionState::ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck)
{
  CRC_AddLONG(ulCRC, sst_iLastProcessedSequence);
  CRC_AddLONG(ulCRC, sst_iLevel);
  CRC_AddLONG(ulCRC, sst_bPause);
  if (iExtensiveSyncCheck > 0) {
    CRC_AddLONG(ulCRC, sst_ulRandomSeed);
  }
}

INDEX CSessionState::GetPlayersCount(void)
{
  INDEX ctPlayers = 0;
  for (INDEX iPlayer = 0; iPlayer < sst_aptTargets.Count(); iPlayer++) {
    if (sst_aptTargets[iPlayer].pt_bActive) {
      ctPlayers++;
    }
  }
  return ctPlayers;
}

ULONG CSessionState::Rnd(void)
{
  sst_ulRandomSeed = sst_ulRandomSeed * 0x40003UL;
  return sst_ulRandomSeed;
}

void CSessionState::HandleTimers(FLOAT tmCurrentTick)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  const FLOAT tmLimit = tmCurrentTick + 0.0001f;
  CListHead &lhTimers = _pNetwork->nl_wldGame.wo_lhTimers;
  // each fired timer leaves the list, so the walk starts again from the head
  BOOL bFired = TRUE;
  while (bFired) {
    bFired = FALSE;
    FOREACHINLIST(CRationalEntity, en_lnInTimers, lhTimers, iten) {
      if (iten->en_timeTimer > tmLimit) {
        break;
      }
      if (sst_bPredicting && !iten->IsPredictor()) {
        continue;
      }
      CRationalEntity &en = *iten;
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
  return *(CMovableEntity *)((UBYTE *)&lh.IterationHead() - offsetof(CMovableEntity, en_lnInMovers));
}

void CSessionState::HandleMovers(void)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  CListHead &lhMovers = _pNetwork->nl_wldGame.wo_lhMovers;

  // the tick's movers: pushers first, so that what they push moves after them; predicted
  // ticks move only predictors
  CListHead lhSetAside, lhTick, lhMoved;
  while (!lhMovers.IsEmpty()) {
    CMovableEntity &en = FirstMover(lhMovers);
    en.en_lnInMovers.Remove();
    if (en.en_ulFlags & ENF_DELETED) {
      continue;
    }
    if (sst_bPredicting && !en.IsPredictor()) {
      lhSetAside.AddTail(en.en_lnInMovers);
    } else if ((en.en_ulPhysicsFlags & EPF_BLOCKREACT_MASK) == EPF_BLOCKREACT_PUSH) {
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
    CEntityPointer penHolder = &en;
    en.en_lnInMovers.Remove();
    lhMoved.AddTail(en.en_lnInMovers);
    en.DoMoving();
    lhTick.MoveList(lhMovers);
  }

  FOREACHINLIST(CMovableEntity, en_lnInMovers, lhMoved, iten) {
    if (!sst_bPredicting || iten->IsPredictor()) {
      iten->PostMoving();
    }
  }
  // movers at rest leave the list
  CListHead lhStillMoving;
  while (!lhMoved.IsEmpty()) {
    CMovableEntity &en = FirstMover(lhMoved);
    en.en_lnInMovers.Remove();
    if (en.en_ulFlags & ENF_ATREST) {
      en.en_ulFlags &= ~ENF_ATREST;
    } else {
      lhStillMoving.AddTail(en.en_lnInMovers);
    }
    en.ClearMovingTemp();
  }

  lhMovers.MoveList(lhSetAside);
  lhMovers.MoveList(lhStillMoving);
  CEntity::HandleSentEvents();
}
