#include <Engine/Network/SessionState.h>
#include <Engine/Network/Network.h>
#include <Engine/Entities/Entity.h>
#include <Engine/World/World.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Base/Timer.h>

CSessionState::CSessionState(void)
{
  sst_aptTargets.New(16);
  sst_ulRandomSeed = 0x05A6D1A1UL;
  sst_bPredicting = FALSE;
  // no session runs yet, which counts as inside a tick
  sst_bInTick = TRUE;
  sst_tmLastProcessedTick = -2.0f;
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
    pt.pt_vPredictorPosition = pen->en_plPlacement.pl_vPosition;
  }
}

FLOAT3D *CSessionState::GetPlayerPredictorPosition(INDEX iPlayer)
{
  return &sst_aptTargets[iPlayer].pt_vPredictorPosition;
}

// Keys older than this many seconds of game time are forgotten.
static const FLOAT tmPredictedEventsKept = 5.0f;

BOOL CSessionState::CheckEventPrediction(CEntity *pen, ULONG ulTypeID, ULONG ulEventID)
{
  if (!(pen->en_ulFlags & (ENF_PREDICTOR | ENF_PREDICTED | ENF_MARKEDFORPREDICTION))) {
    return FALSE;
  }
  const FLOAT tmNow = _pTimer->CurrentTick();
  const ULONG ulEntityID = pen->GetPredictionTail()->en_ulID;
  // forget the old keys, the last one moving into each freed slot
  for (INDEX i = 0; i < sst_apePredictedEvents.Count();) {
    if (sst_apePredictedEvents[i].pe_tmTick < tmNow - tmPredictedEventsKept) {
      sst_apePredictedEvents[i] = sst_apePredictedEvents[sst_apePredictedEvents.Count() - 1];
      sst_apePredictedEvents.Pop();
    } else {
      i++;
    }
  }
  for (INDEX i = 0; i < sst_apePredictedEvents.Count(); i++) {
    const CPredictedEvent &pe = sst_apePredictedEvents[i];
    if (pe.pe_tmTick == tmNow && pe.pe_ulEntityID == ulEntityID && pe.pe_ulTypeID == ulTypeID &&
        pe.pe_ulEventID == ulEventID) {
      return TRUE;
    }
  }
  CPredictedEvent &pe = sst_apePredictedEvents.Push();
  pe.pe_tmTick = tmNow;
  pe.pe_ulEntityID = ulEntityID;
  pe.pe_ulTypeID = ulTypeID;
  pe.pe_ulEventID = ulEventID;
  return FALSE;
}
