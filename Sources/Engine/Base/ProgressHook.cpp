// The progress hook: one callback of the host, and a network exchange at most once per
// transport retry interval while reports keep coming.

#include <Engine/Base/ProgressHook.h>
#include <Engine/Base/Timer.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/CommunicationInterface.h>

CProgressHookInfo _phiLoadingInfo;
static void (*_pLoadingHook_t)(CProgressHookInfo *pphi) = NULL;
static CTimerValue tvLastUpdate = CTimerValue((SQUAD)-1);
static BOOL bTimeInitialized = FALSE;

void SetProgressHook(void (*pHook)(CProgressHookInfo *pphi))
{
  _pLoadingHook_t = pHook;
}

void SetProgressDescription(const CTString &strDescription)
{
  _phiLoadingInfo.phk_strDescription = strDescription;
}

void CallProgressHook_t(FLOAT fCompleted)
{
  // without a loading screen nothing runs, not even the network exchange
  if (_pLoadingHook_t == NULL) return;

  _phiLoadingInfo.phk_fCompleted = fCompleted;
  _pLoadingHook_t(&_phiLoadingInfo);

  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
  if (!bTimeInitialized) {
    tvLastUpdate = tvNow;
    bTimeInitialized = TRUE;
  }

  // a little more than the retry wait, so that the peer's retries find this side answering
  const FLOAT fInterval = net_fSendRetryWait * 1.1f;
  const SQUAD llInterval = (SQUAD)((DOUBLE)fInterval * (DOUBLE)_pTimer->tm_llCounterFrequency);
  if ((tvNow - tvLastUpdate).tv_llValue > llInterval) {
    if (_pNetwork->nl_bServing) {
      _cmiComm.Server_Update();
    } else {
      _cmiComm.Client_Update();
    }
    tvLastUpdate = tvNow;
  }
}
