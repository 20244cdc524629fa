// Datagrams from anyone, as they come out of recvfrom, into the communication interface: once
// of a server with one connected client in slot 1, once of a client connected to a server,
// with update passes and receives between them; the server's session requests of connections
// without a slot are read, and wait or take a slot in turn. No socket is opened: what the passes
// send goes nowhere.

#include "DatagramFuzzInput.h"

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/ServerDefences.h>

#include <cstddef>
#include <cstdint>
#include <vector>

static SQUAD _llCounter = 0;
static SQUAD ReadCounter(void) { return _llCounter; }

static const CAddress adrPeer = {0x7F000001, 25601, 0x0101};

static void ReceiveAll(BOOL bServer)
{
  static UBYTE aub[8000];
  SLONG slSize = sizeof(aub);
  while (bServer ? _cmiComm.Server_Receive_Reliable(1, aub, slSize) : _cmiComm.Client_Receive_Reliable(aub, slSize)) {
    slSize = sizeof(aub);
  }
  slSize = sizeof(aub);
  while (bServer ? _cmiComm.Server_Receive_Unreliable(1, aub, slSize) : _cmiComm.Client_Receive_Unreliable(aub, slSize)) {
    slSize = sizeof(aub);
  }
  CAddress adr;
  slSize = sizeof(aub);
  while (_cmiComm.Broadcast_Receive(aub, slSize, adr)) {
    slSize = sizeof(aub);
  }
  // the session requests of connections without a slot: one in turn waits for a place, the other
  // takes slot 2
  ULONG ulAsked = 0;
  slSize = sizeof(aub);
  for (INDEX i = 0; bServer && _cmiComm.Server_ReceiveAsk(adr, ulAsked, aub, slSize); i++) {
    slSize = sizeof(aub);
    ConnectionAsk *pca = Defence_FindAsk(adr.adr_ulAddress, adr.adr_uwPort);
    if (i % 2 == 0 && pca != NULL) {
      Defence_AskWaits(*pca);
    } else {
      _cmiComm.Server_OpenSlot(2, adr, ulAsked);
    }
  }
  if (!bServer) {
    // one stream for the whole run: each memory stream reserves a large buffer
    static CTMemoryStream *pstrm = new CTMemoryStream;
    pstrm->SetPos_t(0);
    while (_cmiComm.Client_Receive_Reliable(*pstrm)) {}
    SLONG slExpected, slReceived;
    _cmiComm.Client_PeekSize_Reliable(slExpected, slReceived);
  }
}

static void Pass(BOOL bServer)
{
  _llCounter += 100000;
  if (bServer) {
    _cmiComm.Server_Update();
  } else {
    _cmiComm.Client_Update();
  }
  _cmiComm.cci_pbMasterOutput.Clear();
  ReceiveAll(bServer);
}

// The transport as a server with slot 1 connected, or as a client connected to a server.
static void Open(BOOL bServer)
{
  _cmiComm.Server_Close();
  cm_ciLocalClient.Clear();
  cm_ciLocalClient.ci_bClientLocal = FALSE;
  cm_ciBroadcast.SetLocal(NULL);
  _cmiComm.cci_pbMasterInput.Clear();
  _cmiComm.cci_pbMasterOutput.Clear();
  if (bServer) {
    Defence_Forget();
    _cmiComm.Server_Init_t();
    cm_aciClients[1].ci_bUsed = TRUE;
    cm_aciClients[1].ci_adrAddress = adrPeer;
  } else {
    cm_ciLocalClient.ci_bUsed = TRUE;
    cm_ciLocalClient.ci_adrAddress = adrPeer;
  }
  // something of ours for acknowledgements to find
  static const std::vector<UBYTE> aubMessage(3000, 0x5A);
  if (bServer) {
    _cmiComm.Server_Send_Reliable(1, aubMessage.data(), 1401);
    _cmiComm.Server_Send_Unreliable(1, aubMessage.data(), 10);
  } else {
    _cmiComm.Client_Send_Reliable(aubMessage.data(), 1401);
    _cmiComm.Client_Send_Unreliable(aubMessage.data(), 10);
  }
}

static void Run(BOOL bServer, const uint8_t *pubInput, size_t ctInput)
{
  Open(bServer);
  size_t iOffset = 0;
  const UBYTE *pubDatagram;
  SLONG slSize;
  datagramfuzz::Source src;
  bool bPass;
  while (datagramfuzz::NextDatagram(pubInput, ctInput, iOffset, pubDatagram, slSize, src, bPass)) {
    ULONG ulHost = adrPeer.adr_ulAddress;
    UWORD uwPort = adrPeer.adr_uwPort;
    if (src == datagramfuzz::FROM_OTHER_PORT) uwPort++;
    if (src == datagramfuzz::FROM_OTHER_ADDRESS) ulHost++;
    if (src == datagramfuzz::FROM_PORT_ZERO) uwPort = 0;
    std::vector<UBYTE> aubDatagram(pubDatagram, pubDatagram + slSize);
    const ConnectionAsk *pca = Defence_FindAsk(ulHost, uwPort);
    if (bServer && slSize >= 7 && ReadLE16(pubDatagram + 5) == datagramfuzz::PENDING_ID && pca != NULL) {
      WriteLE16(aubDatagram.data() + 5, pca->ca_uwID);
    }
    _cmiComm.ReceiveDatagram(aubDatagram.data(), slSize, ulHost, uwPort);
    if (bPass) {
      Pass(bServer);
    }
  }
  Pass(bServer);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pubInput, size_t ctInput)
{
  if (_pTimer == NULL) {
    new CTimer(CTimerCounter{&ReadCounter, 1000000});
    CTStream::EnableStreamHandling();
  }
  Run(TRUE, pubInput, ctInput);
  Run(FALSE, pubInput, ctInput);
  // nothing is kept from one input to the next
  _cmiComm.Server_Close();
  cm_ciLocalClient.Clear();
  cm_ciBroadcast.Clear();
  _cmiComm.cci_pbMasterInput.Clear();
  return 0;
}
