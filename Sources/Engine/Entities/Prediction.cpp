// Prediction: the entities that matter get predictor copies, the session runs predicted ticks on
// the predictors only, and the predictors go again before the next real tick. This is the
// entity side of it: the marks, the queries game code uses to act once per chain, and the
// world's making and deleting of predictors.

#include <Engine/Entities/Entity.h>

#include <Engine/Base/Timer.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/World/World.h>

#include <algorithm>

/*----------------------------------------------------------------- an entity */

void CEntity::SetPredictable(BOOL bNow)
{
  if (IsPredictor()) {
    return;
  }
  CDynamicContainer<CEntity> &cenPredictable = en_pwoWorld->wo_cenPredictable;
  if ((en_ulFlags & ENF_PREDICTABLE) && !bNow) {
    en_ulFlags &= ~ENF_PREDICTABLE;
    cenPredictable.Remove(this);
  } else if (!(en_ulFlags & ENF_PREDICTABLE) && bNow) {
    en_ulFlags |= ENF_PREDICTABLE;
    cenPredictable.Add(this);
  }
}

void CEntity::AddToPrediction(void)
{
  // Called on links that may be empty; read through a volatile, the test survives the
  // compiler's assumption that a member function never runs on NULL.
  CEntity *volatile penThis = this;
  if (penThis == NULL) {
    return;
  }
  if (en_ulFlags & ENF_MARKEDFORPREDICTION) {
    return;
  }
  en_ulFlags |= ENF_MARKEDFORPREDICTION;
  en_pwoWorld->wo_cenWillBePredicted.Add(this);
  AddDependentsToPrediction();
}

CEntity *CEntity::GetPredictionTail(void)
{
  return IsPredictor() ? GetPredictionPair() : this;
}

BOOL CEntity::IsPredictionHead(void)
{
  if (en_ulFlags & (ENF_PREDICTED | ENF_MARKEDFORPREDICTION | ENF_TEMPORARYPREDICTOR)) {
    return FALSE;
  }
  // a tick predicted again is not the head's first run of it
  if (IsPredictor()) {
    return _pNetwork->nl_psesState->sst_tmLastProcessedTick < _pTimer->CurrentTick();
  }
  return TRUE;
}

BOOL CEntity::IsAllowedForPrediction(void) const
{
  return !_pNetwork->IsPredicting() || IsPredictor();
}

BOOL CEntity::CheckEventPrediction(ULONG ulTypeID, ULONG ulEventID)
{
  return _pNetwork->nl_psesState->CheckEventPrediction(this, ulTypeID, ulEventID);
}

/*----------------------------------------------------------------- the world */

void CWorld::MarkForPrediction(void)
{
  // the local players and their predictors, which predictable entities near them follow
  static CStaticStackArray<FLOAT3D> avPositions;
  avPositions.PopAll();
  for (INDEX iPlayer = 0; iPlayer < CEntity::GetMaxPlayers(); iPlayer++) {
    CEntity *penPlayer = CEntity::GetPlayerEntity(iPlayer);
    if (penPlayer == NULL) {
      continue;
    }
    const BOOL bLocal = _pNetwork->IsPlayerLocal(penPlayer);
    if (bLocal ? cli_bPredictLocalPlayers : cli_bPredictRemotePlayers) {
      penPlayer->AddToPrediction();
    }
    if (bLocal) {
      avPositions.Push() = penPlayer->en_plPlacement.pl_vPosition;
      avPositions.Push() = _pNetwork->nl_psesState->GetPlayerPredictorPosition(iPlayer);
    }
  }
  const FLOAT tmLastProcessed = _pNetwork->nl_psesState->sst_tmLastProcessedTick;
  for (INDEX i = 0; i < wo_cenPredictable.Count(); i++) {
    CEntity &en = wo_cenPredictable[i];
    if (en.GetPredictionTime() > tmLastProcessed) {
      en.AddToPrediction();
      continue;
    }
    const FLOAT fEntityRange = en.GetPredictionRange();
    if (cli_fPredictEntitiesRange <= 0.0f || fEntityRange <= 0.0f) {
      continue;
    }
    const FLOAT fRange = std::min(cli_fPredictEntitiesRange, fEntityRange);
    for (INDEX iPosition = 0; iPosition < avPositions.Count(); iPosition++) {
      if ((en.en_plPlacement.pl_vPosition - avPositions[iPosition]).Length() < fRange) {
        en.AddToPrediction();
        break;
      }
    }
  }
}

void CWorld::UnmarkForPrediction(void)
{
  for (INDEX i = 0; i < wo_cenWillBePredicted.Count(); i++) {
    wo_cenWillBePredicted[i].en_ulFlags &= ~ENF_MARKEDFORPREDICTION;
  }
  wo_cenWillBePredicted.Clear();
}

void CWorld::CreatePredictors(void)
{
  CDynamicContainer<CEntity> cenToPredict;
  for (INDEX i = 0; i < wo_cenWillBePredicted.Count(); i++) {
    CEntity &en = wo_cenWillBePredicted[i];
    en.en_ulFlags &= ~ENF_MARKEDFORPREDICTION;
    if (!(en.en_ulFlags & ENF_DELETED)) {
      cenToPredict.Add(&en);
    }
  }
  wo_cenWillBePredicted.Clear();
  CopyEntitiesToPredictors(cenToPredict);
}

void CWorld::DeletePredictors(void)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  _pNetwork->nl_psesState->RememberPlayerPredictorPositions();
  // destroying one may free another: the copy holds them all until the pass is done
  CDynamicContainer<CEntity> cenPredictors;
  cenPredictors = wo_cenPredictor;
  for (INDEX i = 0; i < cenPredictors.Count(); i++) {
    cenPredictors.Pointer(i)->AddReference();
  }
  for (INDEX i = 0; i < cenPredictors.Count(); i++) {
    cenPredictors[i].Destroy();
  }
  for (INDEX i = 0; i < wo_cenPredicted.Count(); i++) {
    wo_cenPredicted[i].SetPredictionPair(NULL);
    wo_cenPredicted[i].en_ulFlags &= ~ENF_PREDICTED;
  }
  wo_cenPredictor.Clear();
  wo_cenPredicted.Clear();
  for (INDEX i = 0; i < cenPredictors.Count(); i++) {
    cenPredictors.Pointer(i)->RemReference();
  }
}
