#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>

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

// Until players join through sessions, no entity is controlled from this machine.
BOOL CNetworkLibrary::IsPlayerLocal(CEntity *pen)
{
  (void)pen;
  return FALSE;
}
