#include <Engine/Network/Server.h>

CServer::CServer(void)
{
  srv_bActive = FALSE;
  srv_bFinished = FALSE;
}

// A server that does not run has nothing to serve.
void CServer::ServerLoop(void)
{
}

INDEX CServer::GetPlayersCount(void)
{
  return 0;
}
