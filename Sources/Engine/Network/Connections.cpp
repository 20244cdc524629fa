// Opening and closing connections of the communication interface: the server admits connection
// requests into free slots, a client asks for a connection and waits for its client id, a client
// in the server's own process is paired with slot 0 in memory, and a closing client lets its
// traffic drain first.
//
// The hand-shake on the wire:
//   client -> server  flags 0x17, id 0x2F2F, sequence 0, payload 0x41       (resent until acknowledged)
//   server -> client  flags 0x27, id 0x2F2F, payload the new client id      (once for each request)
//   client -> server  flags 0x08, id 0x2F2F, payload the response's sequence
//   server -> client  flags 0x08, id 0x2F2F, payload the request's sequence (the acknowledgement)
// From then on the client's packets carry its id, and the server files them under its slot.
// A hand-shake costs the server nothing but an entry in the table of pending hand-shakes
// (ServerDefences.h): its client gets a slot when its session request, the first reliable packet
// under its id, comes from the address and port that shook hands. A server with no slot to give
// then answers it with the order to disconnect instead, as one reliable packet under its id, the
// same stream a refused connection gets.

#include <Engine/Network/CommunicationInterface.h>

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/ProgressHook.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/Server.h>
#include <Engine/Network/ServerDefences.h>

#include <cstring>

static const UBYTE ubConnectRequest = 0x41;   // the payload of a connection request

// ---------------------------------------------------------------- admission

// Low 12 bits of the high-precision time, never 0.
static UWORD TimeBits(void)
{
  const UWORD uwBits = UWORD(_pTimer->GetHighPrecisionTimer().tv_llValue & 0xFFF);
  return uwBits == 0 ? 1 : uwBits;
}

UWORD CCommunicationInterface::MakeClientID(INDEX iClient)
{
  // slot 15 with the time bits 0x2F2 would be the broadcast id, and the client's packets would
  // be taken for anyone's; a clock that has not moved since gives the next bits instead
  UWORD uwID = UWORD(iClient | TimeBits() << 4);
  if (uwID == BROADCAST_CLIENT_ID) {
    uwID = UWORD(iClient | TimeBits() << 4);
  }
  if (uwID == BROADCAST_CLIENT_ID) {
    uwID += 0x10;
  }
  return uwID;
}

// "Server full!" in the stream form of an order to disconnect (the type, then the reason as a
// counted string, numbers as 4 bytes low first), as one reliable packet with that sequence and
// client id, to the packet's address.
static void WriteServerFull(CPacket &pkt, ULONG ulSequence, UWORD uwID)
{
  const CTString strReason = TRANS("Server full!");
  const SLONG slWhole = SLONG(strlen(strReason));
  const SLONG slReason = slWhole < MAX_PACKET_SIZE - 8 ? slWhole : MAX_PACKET_SIZE - 8;
  UBYTE aubRefusal[MAX_PACKET_SIZE];
  WriteLE32(aubRefusal, MSG_INF_DISCONNECTED);
  WriteLE32(aubRefusal + 4, ULONG(slReason));
  memcpy(aubRefusal + 8, strReason.str_String, slReason);
  pkt.WriteToPacket(aubRefusal, 8 + slReason, PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL, ulSequence, uwID,
                    8 + slReason);
}

// "Server full!" to a client under its id, once, from the broadcast interface.
static void TellServerFull(const CAddress &adr, ULONG ulSequence)
{
  CPacket *ppkt = new CPacket;
  ppkt->pkt_adrAddress = adr;
  WriteServerFull(*ppkt, ulSequence, adr.adr_uwID);
  cm_ciBroadcast.ci_pbOutputBuffer.AppendPacket(*ppkt, FALSE);
}

// The acknowledgement of a request, from the broadcast interface, to the requester.
static void AcknowledgeRequest(const CAddress &adr, ULONG ulRequest)
{
  UBYTE aubSequence[4];
  WriteLE32(aubSequence, ulRequest);
  CPacket *ppkt = new CPacket;
  ppkt->WriteToPacket(aubSequence, sizeof(aubSequence), PKT_ACKNOWLEDGE, cm_ciBroadcast.ci_ulSequence++,
                      BROADCAST_CLIENT_ID, sizeof(aubSequence));
  ppkt->pkt_adrAddress = adr;
  ppkt->pkt_adrAddress.adr_uwID = BROADCAST_CLIENT_ID;
  cm_ciBroadcast.ci_pbOutputBuffer.AppendPacket(*ppkt, FALSE);
}

// The client of a slot that goes to another request is told so rather than left waiting for
// answers that never come: what it was sent and has not acknowledged (its refusal, an order to
// disconnect) goes to it once more from the broadcast interface; one not told anything yet gets
// "Server full!" under its id, as it waits for the reply to its session request.
static void TellSlotTaken(CClientInterface &ci, BOOL bTold)
{
  if (bTold) {
    CPacketBuffer *appb[3] = {&ci.ci_pbWaitAckBuffer, &ci.ci_pbOutputBuffer, &ci.ci_pbHeldOutputBuffer};
    for (CPacketBuffer *ppb : appb) {
      while (!ppb->IsEmpty()) {
        CPacket *ppkt = ppb->GetFirstPacket();
        if (ppkt->pkt_ubFlags & PKT_RELIABLE) {
          cm_ciBroadcast.ci_pbOutputBuffer.AppendPacket(*ppkt, FALSE);
        } else {
          delete ppkt;
        }
      }
    }
    return;
  }
  TellServerFull(ci.ci_adrAddress, ++ci.ci_ulSequence);
}

// A slot that may go to a session request from that address (ServerDefences.cpp says which),
// freed and its client told; -1 when none may.
INDEX CCommunicationInterface::ReclaimUnjoinedSlot(ULONG ulAddress)
{
  BOOL bHeldNothing = FALSE;
  const INDEX iTaken = Defence_SlotThatMayGo(ulAddress, bHeldNothing);
  if (iTaken < 0) {
    return -1;
  }
  // a connection admitted once is gone from the session, as one that leaves is, and the log says
  // so among the lines about it
  CServer *psrv = _pNetwork != NULL ? _pNetwork->nl_psrvServer : NULL;
  if (psrv != NULL && psrv->srv_aSockets[iTaken].sso_bWasAdmitted) {
    psrv->TellOfClient(iTaken, TranslateConst("Server: Client '%s' disconnected.\n", 0),
                       (const char *)Server_GetClientName(iTaken));
  }
  TellSlotTaken(cm_aciClients[iTaken], bHeldNothing);
  Server_ClearClient(iTaken);
  if (psrv != NULL) {
    psrv->HandleClientDisconected(iTaken);
    psrv->srv_aSockets[iTaken].Clear();
  }
  return iTaken;
}

void CCommunicationInterface::Server_ClientJoined(INDEX iClient)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  cm_aciClients[iClient].ci_tvAdmitted = CTimerValue(SQUAD(0));
}

// The slot that a hand-shake's client would take if it asked now: the next free one after the
// slot offered last, so that hand-shakes one after another are offered slots of their own, else
// each in turn. The id names it in its low bits; the connection gets it when its session request
// comes and the slot is free then, another otherwise.
static INDEX _iLastOffered = 0;

static INDEX OfferedSlot(void)
{
  INDEX iOffered = _iLastOffered % (SERVER_CLIENTS - 1) + 1;
  for (INDEX k = 0; k < SERVER_CLIENTS - 1; k++) {
    const INDEX iClient = (_iLastOffered + k) % (SERVER_CLIENTS - 1) + 1;
    if (!cm_aciClients[iClient].ci_bUsed) {
      iOffered = iClient;
      break;
    }
  }
  _iLastOffered = iOffered;
  return iOffered;
}

// A hand-shake holds no slot: its request is answered at once, every time it comes (a request
// that comes again was not acknowledged, and its response may have been lost), with the client id
// kept for its address and port, and the response goes once. The request is acknowledged only
// once its client shows that it reads what goes to its address (AcknowledgeHandShake): a forged
// address gets one datagram a byte longer than the request, for each request. The slot comes with
// the session request.
void CCommunicationInterface::Broadcast_Update_t(void)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  for (;;) {
    CPacket *ppkt = cm_ciBroadcast.ci_pbReliableInputBuffer.GetConnectRequestPacket();
    if (ppkt == NULL) {
      return;
    }
    const CAddress adrFrom = ppkt->pkt_adrAddress;
    const ULONG ulRequest = ppkt->pkt_ulSequence;

    // its client has its slot: it missed the acknowledgement, which goes again
    BOOL bHasSlot = FALSE;
    for (INDEX iClient = 1; iClient < SERVER_CLIENTS; iClient++) {
      const CAddress &adr = cm_aciClients[iClient].ci_adrAddress;
      bHasSlot |= cm_aciClients[iClient].ci_bUsed && adr.adr_ulAddress == adrFrom.adr_ulAddress
               && adr.adr_uwPort == adrFrom.adr_uwPort;
    }
    if (bHasSlot) {
      AcknowledgeRequest(adrFrom, ulRequest);
      delete ppkt;
      continue;
    }

    UWORD uwID = Defence_PendingID(adrFrom.adr_ulAddress, adrFrom.adr_uwPort);
    if (uwID == 0) {
      uwID = MakeClientID(OfferedSlot());
    }
    const ULONG ulResponse = cm_ciBroadcast.ci_ulSequence++;
    Defence_AddPending(adrFrom.adr_ulAddress, adrFrom.adr_uwPort, uwID, ulRequest, ulResponse);

    UBYTE aubID[2];
    WriteLE16(aubID, uwID);
    ppkt->WriteToPacket(aubID, sizeof(aubID), PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL | PKT_CONNECT_RESPONSE,
                        ulResponse, BROADCAST_CLIENT_ID, sizeof(aubID));
    ppkt->pkt_adrAddress.adr_ulAddress = adrFrom.adr_ulAddress;
    ppkt->pkt_adrAddress.adr_uwPort = adrFrom.adr_uwPort;
    cm_ciBroadcast.ci_pbOutputBuffer.AppendPacket(*ppkt, TRUE);
  }
}

// An acknowledgement of a hand-shake's response from the address and port it went to shows that
// its client reads there: its request is acknowledged now, once.
void CCommunicationInterface::AcknowledgeHandShake(const CPacket &pkt)
{
  const CAddress &adr = pkt.pkt_adrAddress;
  const SLONG ctSequences = pkt.GetPayloadSize() / 4;
  for (SLONG i = 0; i < ctSequences; i++) {
    ULONG ulRequest = 0;
    if (Defence_ConfirmPending(adr.adr_ulAddress, adr.adr_uwPort, TRUE, ReadLE32(pkt.GetPayload() + i * 4), ulRequest)) {
      AcknowledgeRequest(adr, ulRequest);
    }
  }
}

// When a full server last said so; -1 not yet in this serving.
static CTimerValue _tvLastFullReport(-1);

void CCommunicationInterface::ForgetAdmissions(void)
{
  _tvLastFullReport = CTimerValue(-1);
  _iLastOffered = 0;
}

// A reliable packet under the id a response gave to its sender's address and port is that
// client's session request: the client gets a slot, a free one, or one that may go. With none,
// it is told "Server full!" under its id, and the server's log says so once a second at most.
CClientInterface *CCommunicationInterface::SlotForSessionRequest(const CPacket &pkt, BOOL &bAnswered)
{
  bAnswered = FALSE;
  const CAddress &adr = pkt.pkt_adrAddress;
  if (!(pkt.pkt_ubFlags & PKT_RELIABLE) || (pkt.pkt_ubFlags & PKT_ACKNOWLEDGE)
   || Defence_PendingID(adr.adr_ulAddress, adr.adr_uwPort) != adr.adr_uwID) {
    return NULL;
  }
  INDEX iFree = -1;
  for (INDEX iClient = 1; iClient < SERVER_CLIENTS && iFree < 0; iClient++) {
    if (!cm_aciClients[iClient].ci_bUsed) {
      iFree = iClient;
    }
  }
  // the slot its id names, when that one is free
  const INDEX iNamed = adr.adr_uwID & 0xF;
  if (iNamed > 0 && !cm_aciClients[iNamed].ci_bUsed) {
    iFree = iNamed;
  }
  if (iFree < 0) {
    iFree = ReclaimUnjoinedSlot(adr.adr_ulAddress);
  }
  // slots whose session requests the server has not read yet come free at once when they are
  // refused: the request goes unanswered and unacknowledged, and its client sends it again after
  // its retry wait
  bAnswered = TRUE;
  if (iFree < 0 && Defence_UnreadRequests()) {
    return NULL;
  }
  if (iFree < 0) {
    TellServerFull(adr, 1);
    const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
    if (_tvLastFullReport.tv_llValue < 0 || tvNow < _tvLastFullReport
     || (tvNow - _tvLastFullReport).tv_llValue >= _pTimer->tm_llCounterFrequency) {
      _tvLastFullReport = tvNow;
      Defence_PrintF(adr.adr_ulAddress, LK_DATAGRAM, "%s", TRANS("Server: Cannot accept new clients, all slots used!\n"));
    }
    return NULL;
  }
  // the session request shows that its client reads at its address: a request not acknowledged
  // yet is now
  ULONG ulRequest = 0;
  if (Defence_ConfirmPending(adr.adr_ulAddress, adr.adr_uwPort, FALSE, 0, ulRequest)) {
    AcknowledgeRequest(adr, ulRequest);
  }
  Defence_RemovePending(adr.adr_ulAddress, adr.adr_uwPort);
  // the server's record of the slot starts afresh with the connection
  if (_pNetwork != NULL && _pNetwork->nl_psrvServer != NULL) {
    _pNetwork->nl_psrvServer->srv_aSockets[iFree].Clear();
  }
  CClientInterface &ci = cm_aciClients[iFree];
  ci.ci_adrAddress = adr;
  ci.ci_strAddress = "";
  ci.ci_bUsed = TRUE;
  ci.ci_tvAdmitted = _pTimer->GetHighPrecisionTimer();
  if (ci.ci_tvAdmitted.tv_llValue == 0) {
    ci.ci_tvAdmitted.tv_llValue = 1;
  }
  return &ci;
}

// ---------------------------------------------------------------- the client's side

void CCommunicationInterface::Client_Init_t(const CTString &strServerName)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  const ULONG ulServer = StringToAddress(strServerName);
  if (ulServer == 0xFFFFFFFF) {
    ThrowF_t(TRANS("Host '%s' not found!\n"), (const char *)strServerName);
  }
  Client_Init_t(ulServer);
}

// The local client and slot 0 as one connection in memory.
static void PairWithSlotZero(void)
{
  cm_ciLocalClient.SetLocal(&cm_aciClients[0]);
  cm_aciClients[0].SetLocal(&cm_ciLocalClient);
}

void CCommunicationInterface::Client_Init_t(ULONG ulServerAddress)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  cm_ciLocalClient.Clear();
  cm_ciLocalClient.ci_pbOutputBuffer.pb_ppbsStats = &_pbsSend;
  cm_ciLocalClient.ci_pbInputBuffer.pb_ppbsStats = &_pbsRecv;
  if (cci_bServer) {
    PairWithSlotZero();
  } else {
    cm_ciLocalClient.ci_bClientLocal = FALSE;
    Client_OpenNet_t(ulServerAddress);
  }
  cci_bClientInitialized = TRUE;
}

void CCommunicationInterface::Client_OpenLocal(void)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  PairWithSlotZero();
}

// The client id of a connection response, or 0 for a packet that is none.
static UWORD ConnectResponseID(const CPacket &pkt)
{
  if (!(pkt.pkt_ubFlags & PKT_CONNECT_RESPONSE) || pkt.GetPayloadSize() < 2) {
    return 0;
  }
  return ReadLE16(pkt.GetPayload());
}

// The reason of a server's refusal that came in place of a connection response, "" for a packet
// that is none.
static CTString RefusalReason(const CPacket &pkt)
{
  const UBYTE *pub = pkt.GetPayload();
  const SLONG slSize = pkt.GetPayloadSize();
  if ((pkt.pkt_ubFlags & PKT_CONNECT_RESPONSE) || slSize < 8 || ReadLE32(pub) != MSG_INF_DISCONNECTED
   || ReadLE32(pub + 4) != ULONG(slSize - 8)) {
    return "";
  }
  char strReason[MAX_PACKET_SIZE + 1];
  memcpy(strReason, pub + 8, slSize - 8);
  strReason[slSize - 8] = 0;
  return strReason;
}

void CCommunicationInterface::Client_OpenNet_t(ULONG ulServerAddress)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  // the server a client last connected to: a second attempt at it waits much longer, since a
  // server that is loading a level answers late
  static ULONG ulLastServerAddress = 0xFFFFFFFF;
  const INDEX ctAttempts = ulServerAddress == ulLastServerAddress ? 1800 : 3;
  ulLastServerAddress = ulServerAddress;

  SetProgressDescription(TRANS("waiting for server"));
  CallProgressHook_t(0.0f);

  CClientInterface &ci = cm_ciLocalClient;
  CPacket *ppktRequest = new CPacket;
  ppktRequest->WriteToPacket(&ubConnectRequest, 1, PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL | PKT_CONNECT_REQUEST,
                             ci.ci_ulSequence++, BROADCAST_CLIENT_ID, 1);
  ppktRequest->pkt_ubRetries = 0;
  ppktRequest->pkt_adrAddress.adr_ulAddress = ulServerAddress;
  ppktRequest->pkt_adrAddress.adr_uwPort = UWORD(net_iPort);
  ci.ci_pbOutputBuffer.AppendPacket(*ppktRequest, TRUE);
  ci.ci_adrAddress.adr_ulAddress = ulServerAddress;
  ci.ci_adrAddress.adr_uwPort = UWORD(net_iPort);

  for (INDEX iAttempt = 0; iAttempt < ctAttempts; iAttempt++) {
    if (!Client_Update()) {
      break;
    }
    if (!ci.ci_pbReliableInputBuffer.IsEmpty()) {
      CPacket *ppktResponse = ci.ci_pbReliableInputBuffer.GetFirstPacket();
      // a response too short to hold an id is no answer
      const UWORD uwID = ConnectResponseID(*ppktResponse);
      const CTString strRefusal = RefusalReason(*ppktResponse);
      delete ppktResponse;
      if (strRefusal != "") {
        ThrowF_t(TRANS("Disconnected: %s\n"), (const char *)RemoteText(strRefusal));
      }
      if (uwID != 0) {
        ci.ci_adrAddress.adr_ulAddress = ulServerAddress;
        ci.ci_adrAddress.adr_uwPort = UWORD(net_iPort);
        ci.ci_adrAddress.adr_uwID = uwID;
        ci.ci_bUsed = TRUE;
        ci.ci_bClientLocal = FALSE;
        ci.ci_pciOther = NULL;
        ci.ci_pbReliableInputBuffer.RemoveConnectResponsePackets();
        CallProgressHook_t(1.0f);
        return;
      }
    }
    _pTimer->Sleep(100);
    CallProgressHook_t(FLOAT(iAttempt % 10) / 10.0f);
  }
  cci_bBound = FALSE;
  ThrowF_t(TRANS("Client: Timeout receiving UDP port"));
}

void CCommunicationInterface::Client_Close(void)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  for (INDEX i = 0; i < 10; i++) {
    if (!cm_ciLocalClient.IsOutputPending() || !Client_Update()) {
      break;
    }
    _pTimer->Sleep(50);
  }
  cm_ciLocalClient.Clear();
  cm_ciLocalClient.ci_bClientLocal = FALSE;
  cci_bClientInitialized = FALSE;
}
