#include <Engine/Network/Server.h>
#include <Engine/Network/NetworkSettings.h>

CServer::CServer(void)
{
  srv_tmTickTime = 0.0f;
  srv_iSequence = -1;
  srv_iLastDisconnected = -1;
  srv_bActive = FALSE;
  srv_bFinished = FALSE;
}

void CServer::HandleClientDisconected(INDEX iClient)
{
  srv_iLastDisconnected = iClient;
}

void CServer::AddSyncCheck(const CSyncCheck &sc)
{
  if (ser_iSyncCheckBuffer < 1) {
    ser_iSyncCheckBuffer = 1;
  }
  const INDEX ctChecks = ser_iSyncCheckBuffer;
  if (srv_aSyncChecks.Count() != ctChecks) {
    srv_aSyncChecks.Clear();
    srv_aSyncChecks.New(ctChecks);
    for (INDEX i = 0; i < ctChecks; i++) {
      srv_aSyncChecks[i].sc_tmTick = -1.0f;
      srv_aSyncChecks[i].sc_iSequence = -1;
      srv_aSyncChecks[i].sc_ulCRC = 0;
      srv_aSyncChecks[i].sc_iLevel = 0;
    }
  }
  // the oldest check makes room; the first of equally old ones
  INDEX iOldest = 0;
  for (INDEX i = 1; i < ctChecks; i++) {
    if (srv_aSyncChecks[i].sc_tmTick < srv_aSyncChecks[iOldest].sc_tmTick) {
      iOldest = i;
    }
  }
  srv_aSyncChecks[iOldest] = sc;
}

// A server that does not run has nothing to serve.
void CServer::ServerLoop(void)
{
}

INDEX CServer::GetPlayersCount(void)
{
  return 0;
}
