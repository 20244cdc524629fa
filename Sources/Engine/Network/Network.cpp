#include <Engine/Network/Network.h>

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
