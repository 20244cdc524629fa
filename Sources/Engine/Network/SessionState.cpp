#include <Engine/Network/SessionState.h>
#include <Engine/Network/Network.h>
#include <Engine/Entities/Entity.h>
#include <Engine/World/World.h>

CSessionState::CSessionState(void)
{
  sst_aptTargets.New(16);
  sst_ulRandomSeed = 0x05A6D1A1UL;
  sst_bPredicting = FALSE;
  // no session runs yet, which counts as inside a tick
  sst_bInTick = TRUE;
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
