// libFuzzer target of what clients send the server. By its first byte the input is a
// difference undone against a seed state, two states diffed (a difference that the engine
// made must undo into its new state), or messages cut from the input that a running server
// with two players handles from a connected client and from this machine, followed by a pass.

#include "ServerFuzzInput.h"

#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/Server.h>
#include <Engine/Network/ServerDefences.h>
#include <Engine/Network/SessionState.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace difftest;

static SQUAD _llCounter = 0;
static SQUAD ReadCounter(void) { return _llCounter; }
static void Sleep(ULONG ulMilliseconds) { _llCounter += SQUAD(ulMilliseconds) * 1000; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  CTStream::EnableStreamHandling();
  // memory streams allocate their whole capacity: keep it small, outputs beyond it throw
  _ulMaxLenghtOfSavingFile = 256 << 10;
  new CTimer(CTimerCounter{&ReadCounter, 1000000, &Sleep});
  _pShell = new CShell;
  _pShell->Initialize();
  _pNetwork = new CNetworkLibrary;
  _pNetwork->nl_bServing = TRUE;
  _pNetwork->nl_psesState->sst_ctMaxPlayers = 16;
  _pNetwork->nl_psesState->sst_bKeepingUp = TRUE;
  // remote administration stays off: the input never runs shell commands
  net_strAdminPassword = "";
  _cmiComm.PrepareForUse(FALSE, FALSE);
  return 0;
}

// The remote client's address.
static const ULONG SERVER_FUZZ_ADDRESS = 0x7F000001;

// A running server whose slot 1 holds a connected client with player 0; player 1 is this
// machine's.
static CServer &FreshServer(void)
{
  CServer &srv = *_pNetwork->nl_psrvServer;
  if (srv.srv_bRunning) {
    srv.Stop();
  }
  srv.Start_t();
  CClientInterface &ci = cm_aciClients[SERVER_FUZZ_REMOTE];
  ci.ci_bUsed = TRUE;
  ci.ci_adrAddress.adr_ulAddress = SERVER_FUZZ_ADDRESS;
  CSessionSocket &sso = srv.srv_aSockets[SERVER_FUZZ_REMOTE];
  sso.Activate();
  sso.sso_bStreamOn = TRUE;
  sso.sso_ctWantedPlayers = 2;
  srv.srv_aSockets[0].Activate();
  srv.srv_aSockets[0].sso_ctWantedPlayers = -1;
  srv.srv_aPlayerBuffers[0].Activate(SERVER_FUZZ_REMOTE);
  srv.srv_aPlayerBuffers[1].Activate(0);
  srv.MakeAllActions();
  return srv;
}

static void FuzzMessages(const uint8_t *data, size_t size)
{
  CServer &srv = FreshServer();
  size_t iPos = 0;
  for (INDEX ctMessages = 0; ctMessages < 64 && iPos + 3 <= size; ctMessages++) {
    const INDEX iClient = (data[iPos] & 1) ? 0 : SERVER_FUZZ_REMOTE;
    size_t ctBytes = data[iPos + 1] | (data[iPos + 2] << 8);
    iPos += 3;
    ctBytes = ctBytes < size - iPos ? ctBytes : size - iPos;
    if (ctBytes < 1 || ctBytes > CNetworkMessage::MAX_NETWORKMESSAGE_SIZE) {
      iPos += ctBytes;
      continue;
    }
    CNetworkMessage nm((NetworkMessageType)data[iPos]);
    nm.Write(data + iPos + 1, SLONG(ctBytes) - 1);
    nm.Rewind();
    iPos += ctBytes;
    // a remote session request is read before its connection has a slot: here that of another
    // port of the remote client's address, which may take the remote client's place
    if (iClient != 0 && (nm.nm_iType & 0x3F) == MSG_REQ_CONNECTREMOTESESSIONSTATE) {
      Defence_HandShake(SERVER_FUZZ_ADDRESS, 2, 0, 0);
      ConnectionAsk *pca = Defence_FindAsk(SERVER_FUZZ_ADDRESS, 2);
      if (pca != NULL && pca->ca_as == AS_SHAKEN) {
        pca->ca_as = AS_ASKED;
        pca->ca_ulAsked = 1;
        srv.ConnectRemoteSessionState(*pca, nm);
      }
      continue;
    }
    srv.Handle(iClient, nm);
  }
  _llCounter += 50000;
  _pNetwork->nl_psesState->sst_tmLastRealTick = _pTimer->GetRealTimeTick();
  srv.ServerLoop();
}

static void FuzzUndiff(const uint8_t *data, size_t size)
{
  std::string strError;
  Undiff(ServerFuzzSeedState(), Bytes(data, data + size), strError);
}

static void FuzzDiff(const uint8_t *data, size_t size)
{
  if (size < 2) {
    return;
  }
  const size_t iSplit = (data[0] | (data[1] << 8)) % (size - 1);
  const Bytes aubOld(data + 2, data + 2 + iSplit);
  const Bytes aubNew(data + 2 + iSplit, data + size);
  std::string strError;
  const Bytes aubDiff = Diff(aubOld, aubNew, strError);
  if (strError != "") {
    return;
  }
  if (Undiff(aubOld, aubDiff, strError) != aubNew || strError != "") {
    abort();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 1) {
    return 0;
  }
  switch (data[0]) {
  case SFM_UNDIFF: FuzzUndiff(data + 1, size - 1); break;
  case SFM_DIFF:   FuzzDiff(data + 1, size - 1); break;
  case SFM_MESSAGES: FuzzMessages(data + 1, size - 1); break;
  default: break;
  }
  return 0;
}
