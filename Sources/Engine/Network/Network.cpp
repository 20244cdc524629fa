#include <Engine/Network/Network.h>

#include <Engine/Engine.h>

CNetworkLibrary *_pNetwork = NULL;

INDEX net_bReportCRC = 0;
FLOAT net_fSendRetryWait = 0.5f;

CNetworkLibrary::CNetworkLibrary(void)
{
  nl_bServing = FALSE;
}

CNetworkLibrary::~CNetworkLibrary(void)
{
}

// Until worlds carry shadow maps there is nothing to cache; memory is touched anew all the same.
void CacheShadows(void)
{
  _bNeedPretouch = TRUE;
}
