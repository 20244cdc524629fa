#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>

// The build version files are stamped with; a file of another build is converted or refused.
static const INDEX iBuildVersion = 10000;

#include <Engine/Engine.h>

CNetworkLibrary *_pNetwork = NULL;
BOOL _bMultiPlayer = FALSE;

INDEX net_bReportCRC = 0;
FLOAT net_fSendRetryWait = 0.5f;

CNetworkLibrary::CNetworkLibrary(void)
{
  nl_bServing = FALSE;
  nl_psesState = new CSessionState;
  nl_iGameVersion = 10;
}

CNetworkLibrary::~CNetworkLibrary(void)
{
  delete nl_psesState;
}

BOOL CNetworkLibrary::IsPredicting(void)
{
  return nl_psesState->sst_bPredicting;
}

// Until players join through sessions, the slots say themselves whether they are local.
BOOL CNetworkLibrary::IsPlayerLocal(CEntity *pen)
{
  CStaticArray<CPlayerTarget> &apt = nl_psesState->sst_aptTargets;
  for (INDEX i = 0; i < apt.Count(); i++) {
    if (apt[i].pt_bActive && apt[i].pt_bLocal && apt[i].pt_penPlayerEntity == pen) {
      return TRUE;
    }
  }
  return FALSE;
}

// Until worlds carry shadow maps there is nothing to cache; memory is touched anew all the same.
void CacheShadows(void)
{
  _bNeedPretouch = TRUE;
}

void CNetworkLibrary::WriteVersion_t(CTStream &strm)
{
  strm.WriteID_t("BUIV");
  strm << iBuildVersion;
}

void CNetworkLibrary::CheckVersion_t(CTStream &strm, BOOL bAllowOlder, BOOL &bNeedsReSave)
{
  bNeedsReSave = FALSE;
  if (strm.PeekID_t() != CChunkID("BUIV")) {
    return;
  }
  strm.ExpectID_t("BUIV");
  INDEX iVersion;
  strm >> iVersion;
  if (iVersion > iBuildVersion) {
    ThrowF_t(TRANS("File '%s' was saved by a newer version of engine, it cannot be loaded"),
             (const char *)strm.strm_strName);
  }
  if (iVersion != iBuildVersion) {
    bNeedsReSave = TRUE;
    if (!bAllowOlder) {
      ThrowF_t(TRANS("File '%s' was saved by an older version of engine, it cannot be loaded"),
               (const char *)strm.strm_strName);
    }
  }
}
