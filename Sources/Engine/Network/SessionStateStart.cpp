// Leaving a session: the session state forgets the session's players and tells the server
// that this client leaves. Joining comes with the connection to a server.

#include <Engine/Network/SessionState.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/CommunicationInterface.h>

void CSessionState::Stop(void)
{
  sst_bKeepingUp = TRUE;
  sst_tmLastRealTick = -100.0f;
  sst_bPredicting = FALSE;
  sst_tmLastSimulatedTick = -2.0f;
  sst_tmLastSyncCheck = 0.0f;
  sst_bWantPause = FALSE;
  sst_bPause = FALSE;
  sst_bWaitingForServer = FALSE;
  sst_bGameFinished = FALSE;
  sst_strDisconnected = "";
  sst_ctMaxPlayers = 1;
  sst_fRealTimeFactor = 1.0f;
  sst_bWaitAllPlayers = FALSE;

  _pTimer->DisableLerp();
  if (_cmiComm.cci_bClientInitialized) {
    CNetworkMessage nmLeaving(MSG_INF_CLIENTLEAVES);
    _pNetwork->SendToServerReliable(nmLeaving);
  }
  _cmiComm.Client_Close();
  ForgetOldLevels();
  sst_aptTargets.Clear();
  sst_aptTargets.New(16);
}
