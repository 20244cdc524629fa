#include <Engine/Network/PlayerTarget.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/SessionState.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
#include <Engine/World/World.h>

CPlayerTarget::CPlayerTarget(void)
{
  pt_bActive = FALSE;
  pt_penPlayerEntity = NULL;
  pt_paPreLastAction.Clear();
  pt_paLastAction.Clear();
  pt_vPredictorPosition = FLOAT3D(0, 0, 0);
}

void CPlayerTarget::Activate(void)
{
  CTSingleLock slTarget(&pt_csLock, TRUE);
  pt_bActive = TRUE;
  pt_abPrediction.Clear();
  pt_paPreLastAction.Clear();
  pt_paLastAction.Clear();
}

void CPlayerTarget::AttachEntity(CPlayerEntity *penPlayer)
{
  pt_penPlayerEntity = penPlayer;
}

void CPlayerTarget::Deactivate(void)
{
  CTSingleLock slTarget(&pt_csLock, TRUE);
  pt_bActive = FALSE;
  pt_penPlayerEntity = NULL;
  pt_abPrediction.Clear();
  pt_paPreLastAction.Clear();
  pt_paLastAction.Clear();
}

// Milliseconds of the high-precision timer, the clock that stamps local actions.
static SQUAD TimerMilliseconds(void)
{
  const SQUAD llFrequency = _pTimer->tm_llCounterFrequency;
  // below a megahertz the millisecond divisor would lose more than a thousandth
  ASSERT(llFrequency >= 1000000);
  return _pTimer->GetHighPrecisionTimer().tv_llValue / (llFrequency / 1000);
}

void CPlayerTarget::ApplyActionPacket(const CPlayerAction &paDelta)
{
  CTSingleLock slTarget(&pt_csLock, TRUE);
  pt_paPreLastAction = pt_paLastAction;
  pt_paLastAction.AddDifference(paDelta);
  const SQUAD llStamp = pt_paLastAction.pa_llTimeStamp;

  // only this machine's own players have stamps of this machine's clock
  FLOAT tmLatency = 0.0f;
  if (_pNetwork->IsPlayerLocal(pt_penPlayerEntity)) {
    // the stamp came back through the server: however far off, the difference wraps
    tmLatency = FLOAT(SQUAD(UQUAD(TimerMilliseconds()) - UQUAD(llStamp))) / 1000.0f;
    if (llStamp == pt_paPreLastAction.pa_llTimeStamp) {
      // no newer action had reached the server: it repeated the previous one
      _pNetwork->AddNetGraphValue(NGET_REPLICATEDACTION, tmLatency);
    } else {
      CPlayerAction *ppaOlder = pt_abPrediction.GetLastOlderThan(llStamp);
      if (ppaOlder != NULL && ppaOlder->pa_llTimeStamp != pt_paPreLastAction.pa_llTimeStamp) {
        _pNetwork->AddNetGraphValue(NGET_SKIPPEDACTION, 1.0f);
      }
      net_tmLatency = tmLatency;
      _pNetwork->AddNetGraphValue(NGET_ACTION, tmLatency);
    }
  }

  if (pt_penPlayerEntity != NULL && !(pt_penPlayerEntity->en_ulFlags & ENF_DELETED)) {
    pt_penPlayerEntity->ApplyAction(pt_paLastAction, tmLatency);
  }
  if (cli_iPredictionFlushing == 2 || cli_iPredictionFlushing == 3) {
    pt_abPrediction.RemoveOldest();
  }
}

void CPlayerTarget::Write_t(CTStream &strm)
{
  CTSingleLock slTarget(&pt_csLock, TRUE);
  strm << pt_bActive;
  if (pt_bActive) {
    strm << _pNetwork->nl_wldGame.wo_cenAllEntities.Index(pt_penPlayerEntity);
    strm << pt_paLastAction << pt_paPreLastAction;
  }
}

void CPlayerTarget::Read_t(CTStream &strm)
{
  CTSingleLock slTarget(&pt_csLock, TRUE);
  INDEX bActive;
  strm >> bActive;
  if (bActive) {
    pt_bActive = TRUE;
    pt_abPrediction.Clear();
    pt_paPreLastAction.Clear();
    pt_paLastAction.Clear();
    INDEX iEntity;
    strm >> iEntity >> pt_paLastAction >> pt_paPreLastAction;
    // the index comes from a file: one outside the world's entities names none of them
    CDynamicContainer<CEntity> &cenAll = _pNetwork->nl_wldGame.wo_cenAllEntities;
    if (iEntity < 0 || iEntity >= cenAll.Count()) {
      pt_penPlayerEntity = NULL;
      ThrowF_t(TRANS("Player entity index %d out of range"), iEntity);
    }
    // and one that is no player would be driven as one
    CEntity *pen = cenAll.Pointer(iEntity);
    if (!IsDerivedFromClass(pen, "PlayerEntity")) {
      pt_penPlayerEntity = NULL;
      ThrowF_t(TRANS("Entity %d is no player"), iEntity);
    }
    pt_penPlayerEntity = (CPlayerEntity *)pen;
  }
  pt_abPrediction.Clear();
}
