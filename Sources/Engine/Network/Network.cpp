#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Network/Server.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>

// The build version files are stamped with; a file of another build is converted or refused.
static const INDEX iBuildVersion = 10000;

#include <Engine/Engine.h>

CNetworkLibrary *_pNetwork = NULL;
BOOL _bTempNetwork = FALSE;
BOOL _bMultiPlayer = FALSE;
BOOL _bPredictionActive = FALSE;
INDEX _lphCurrent = 0;

CNetworkLibrary::CNetworkLibrary(void)
{
  nl_bServing = FALSE;
  nl_psrvServer = new CServer;
  nl_psesState = new CSessionState;
  nl_aplsLocal.New(4);
  nl_iGameVersion = 10;
  nl_iPendingLevelFlags = 0;
  nl_tmDemoClock = 0.0f;
  nl_fDemoSpeed = 1.0f;
  nl_fGameSpeed = 1.0f;
  nl_fDemoSyncRate = 0.0f;
}

CNetworkLibrary::~CNetworkLibrary(void)
{
  delete nl_psesState;
  delete nl_psrvServer;
}

BOOL CNetworkLibrary::IsPredicting(void)
{
  return nl_psesState->sst_bPredicting;
}

BOOL CNetworkLibrary::IsPlayerLocal(CEntity *pen)
{
  for (INDEX iSource = 0; iSource < nl_aplsLocal.Count(); iSource++) {
    const INDEX iPlayer = nl_aplsLocal[iSource].ps_iPlayer;
    if (iPlayer >= 0 && (CEntity *)nl_psesState->sst_aptTargets[iPlayer].pt_penPlayerEntity == pen) {
      return TRUE;
    }
  }
  return FALSE;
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
