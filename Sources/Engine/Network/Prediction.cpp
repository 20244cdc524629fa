// Prediction of the players ahead of the server, and the interpolation of rendering between
// ticks. A prediction pass copies the entities that matter into predictors and runs ticks on
// those alone, fed with this machine's actions that the server has not answered yet and with
// the other players' last known actions; the synchronised seed and the world's entity IDs are
// put back afterwards, so that nothing the real ticks see is changed.

#include <Engine/Network/SessionState.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkProfile.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/FPUPrecision.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Physics/PhysicsProfile.h>
#include <Engine/World/World.h>

#include <cmath>

/*----------------------------------------------------------------- a player slot */

void CPlayerTarget::PrebufferActionPacket(const CPlayerAction &paPredict)
{
  CTSingleLock slTarget(&pt_csLock, TRUE);
  pt_abPrediction.AddAction(paPredict);
}

INDEX CPlayerTarget::GetNumberOfPredictions(void)
{
  CTSingleLock slTarget(&pt_csLock, TRUE);
  return pt_abPrediction.GetCount();
}

void CPlayerTarget::FlushProcessedPredictions(void)
{
  CTSingleLock slTarget(&pt_csLock, TRUE);
  // the applied actions carry this machine's own stamps: those at or before them are answered
  if (cli_iPredictionFlushing == 1) {
    pt_abPrediction.FlushUntilTime(pt_paLastAction.pa_llTimeStamp);
  } else if (cli_iPredictionFlushing == 3) {
    pt_abPrediction.FlushUntilTime(pt_paPreLastAction.pa_llTimeStamp);
  }
}

void CPlayerTarget::ApplyPredictedAction(INDEX iStep, FLOAT fFactor)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  CTSingleLock slTarget(&pt_csLock, TRUE);

  CPlayerAction paAction;
  if (_pNetwork->IsPlayerLocal(pt_penPlayerEntity)) {
    // the step's own action, cleared when fewer are buffered
    pt_abPrediction.GetActionByIndex(iStep, paAction);
  } else if (cli_bLerpActions) {
    paAction.Lerp(pt_paPreLastAction, pt_paLastAction, fFactor);
  } else {
    paAction = pt_paLastAction;
  }

  CPlayerEntity *penPlayer = pt_penPlayerEntity;
  if (penPlayer == NULL || !(penPlayer->en_ulFlags & ENF_PREDICTED)) {
    return;
  }
  CEntity *penPredictor = penPlayer->GetPredictor();
  if (penPredictor != NULL && penPredictor != penPlayer) {
    ((CPlayerEntity *)penPredictor)->ApplyAction(paAction, 0.0f);
  }
}

/*----------------------------------------------------------------- the session */

INDEX CSessionState::GetPredictionStepsCount(void)
{
  INDEX ctSteps = 0;
  for (INDEX i = 0; i < sst_aptTargets.Count(); i++) {
    const INDEX ctPredictions = sst_aptTargets[i].GetNumberOfPredictions();
    if (ctPredictions > ctSteps) {
      ctSteps = ctPredictions;
    }
  }
  return ctSteps;
}

void CSessionState::ProcessPrediction(void)
{
  CSetFPUPrecision FPUPrecision(FPT_24);

  INDEX ctSteps = GetPredictionStepsCount();
  if (ctSteps > cli_iMaxPredictionSteps) {
    ctSteps = cli_iMaxPredictionSteps;
  }
  if (ctSteps <= 0) {
    return;
  }
  // the predictors already stand at the target time unless a real tick or a new action moved it;
  // the target is the time the last predicted tick will have
  FLOAT tmTarget = sst_tmLastProcessedTick;
  for (INDEX iStep = 0; iStep < ctSteps; iStep++) {
    tmTarget = CTimer::NextTickTime(tmTarget);
  }
  if (std::fabs(sst_tmPredictedUntil - tmTarget) < CTimer::TickQuantum / 10.0f) {
    return;
  }
  sst_tmPredictedUntil = tmTarget;

  CWorld &wo = _pNetwork->nl_wldGame;
  const ULONG ulSeedBefore = sst_ulRandomSeed;
  const ULONG ulNextIDBefore = wo.wo_ulNextEntityID;

  wo.DeletePredictors();
  wo.CreatePredictors();

  // an entity's error ends the pass, but the real ticks still find their seed and IDs
  try {
    FLOAT tmTick = sst_tmLastProcessedTick;
    for (INDEX iStep = 0; iStep < ctSteps; iStep++) {
      // the times the real ticks will have
      tmTick = CTimer::NextTickTime(tmTick);
      ProcessPredictedGameTick(iStep, FLOAT(iStep) / FLOAT(ctSteps), tmTick);
    }
  } catch (...) {
    sst_bPredicting = FALSE;
    sst_ulRandomSeed = ulSeedBefore;
    wo.wo_ulNextEntityID = ulNextIDBefore;
    throw;
  }

  sst_ulRandomSeed = ulSeedBefore;
  wo.wo_ulNextEntityID = ulNextIDBefore;
}

void CSessionState::ProcessPredictedGameTick(INDEX iStep, FLOAT fFactor, FLOAT tmCurrentTick)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  sst_bPredicting = TRUE;
  _pTimer->SetCurrentTick(tmCurrentTick);
  _pfNetworkProfile->IncrementAveragingCounter();
  _pfPhysicsProfile->IncrementAveragingCounter();

  for (INDEX iPlayer = 0; iPlayer < sst_aptTargets.Count(); iPlayer++) {
    CPlayerTarget &pt = sst_aptTargets[iPlayer];
    if (pt.pt_bActive) {
      pt.ApplyPredictedAction(iStep, fFactor);
    }
  }

  // no level change, world tick, synchronisation check or command: those are the real tick's
  CEntity::HandleSentEvents();
  HandleTimers(tmCurrentTick);
  HandleMovers();
  CEntity::HandleSentEvents();

  sst_bPredicting = FALSE;
  if (tmCurrentTick > sst_tmLastSimulatedTick) {
    sst_tmLastSimulatedTick = tmCurrentTick;
  }
}

void CSessionState::FlushProcessedPredictions(void)
{
  for (INDEX i = 0; i < sst_aptTargets.Count(); i++) {
    sst_aptTargets[i].FlushProcessedPredictions();
  }
}

/*----------------------------------------------------------------- render interpolation */

// How far, in ticks from 0 to 1, rendering stands past a tick: the reference pairs a moment of
// the high-precision clock with a tick, and stays put while the simulation keeps pace with
// real time (scaled by the game speeds); when it falls a tick behind or runs a tick ahead, the
// reference snaps to now.
static FLOAT LerpFactor(CTimerValue tvNow, FLOAT tmTick, CTimerValue &tvBase, FLOAT &tmBase)
{
  if (tmBase < 0.0f) {
    tvBase = tvNow;
    tmBase = tmTick;
  }
  const FLOAT fSpeed = _pNetwork->nl_fGameSpeed * _pNetwork->nl_psesState->sst_fRealTimeFactor;
  const FLOAT tmElapsed = FLOAT((tvNow - tvBase).GetSeconds()) * fSpeed;
  const FLOAT fLerp = 1.0f - (tmTick - tmBase - tmElapsed) / CTimer::TickQuantum;
  if (fLerp < 0.0f) {
    tvBase = tvNow;
    tmBase = tmTick - CTimer::TickQuantum;
    return 0.0f;
  }
  if (fLerp > 1.0f) {
    tvBase = tvNow;
    tmBase = tmTick;
    return 1.0f;
  }
  return fLerp;
}

void CSessionState::SetLerpFactor(CTimerValue tvNow)
{
  if (!net_bLerping) {
    _pTimer->SetLerp(1.0f);
  } else {
    // the first factor follows the ticks run, predicted ones included; the second the real ones
    const FLOAT fLerp = LerpFactor(tvNow, sst_tmLastSimulatedTick, sst_tvLerpBase, sst_tmLerpBase);
    const FLOAT fLerp2 = LerpFactor(tvNow, sst_tmLastProcessedTick, sst_tvLerpBase2, sst_tmLerpBase2);
    _pTimer->SetLerp(fLerp);
    _pTimer->SetLerp2(fLerp2);
  }
  _pTimer->SetCurrentTick(sst_tmLastSimulatedTick);
}
