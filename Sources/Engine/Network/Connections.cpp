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
// From then on the client's packets carry its id. A hand-shake costs the server nothing but an
// entry in the table of pending hand-shakes (ServerDefences.h), and the id, drawn at random, is
// known only to a client that reads at its address: the session request, its first reliable
// packet under the id from the address and port that shook hands, waits there for the server,
// which gives it a slot when it admits or refuses it. A refusal with no slot to go through goes
// once, as one reliable packet under its id.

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

// An order to disconnect in its stream form (the type, then the reason as a counted string,
// numbers as 4 bytes low first), as one reliable packet with that sequence and client id.
static void WriteRefusal(CPacket &pkt, ULONG ulSequence, UWORD uwID, const char *strReason)
{
  const SLONG slWhole = SLONG(strlen(strReason));
  const SLONG slReason = slWhole < MAX_PACKET_SIZE - 8 ? slWhole : MAX_PACKET_SIZE - 8;
  UBYTE aubRefusal[MAX_PACKET_SIZE];
  WriteLE32(aubRefusal, MSG_INF_DISCONNECTED);
  WriteLE32(aubRefusal + 4, ULONG(slReason));
  memcpy(aubRefusal + 8, strReason, slReason);
  pkt.WriteToPacket(aubRefusal, 8 + slReason, PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL, ulSequence, uwID,
                    8 + slReason);
}

// An order to disconnect to a client under its id, once, from the broadcast interface.
static void TellOnce(const CAddress &adr, ULONG ulSequence, const char *strReason)
{
  CPacket *ppkt = new CPacket;
  ppkt->pkt_adrAddress = adr;
  WriteRefusal(*ppkt, ulSequence, adr.adr_uwID, strReason);
  cm_ciBroadcast.ci_pbOutputBuffer.AppendPacket(*ppkt, FALSE);
}

// An acknowledgement from the broadcast interface, under that client id, to the requester.
static void Acknowledge(const CAddress &adr, UWORD uwID, ULONG ulSequence)
{
  UBYTE aubSequence[4];
  WriteLE32(aubSequence, ulSequence);
  CPacket *ppkt = new CPacket;
  ppkt->WriteToPacket(aubSequence, sizeof(aubSequence), PKT_ACKNOWLEDGE, cm_ciBroadcast.ci_ulSequence++, uwID,
                      sizeof(aubSequence));
  ppkt->pkt_adrAddress = adr;
  ppkt->pkt_adrAddress.adr_uwID = uwID;
  cm_ciBroadcast.ci_pbOutputBuffer.AppendPacket(*ppkt, FALSE);
}

// The session requests of connections without a slot, in the order they came, until the server
// reads them: a pass brings this many at most; more are left unacknowledged, to be asked again.
// What a client sends after its request before the server has read it (a client may send its
// next messages without waiting for the reply) waits to be filed again in the next pass, when
// its connection has its slot; beyond MAX_ASKED_LATER such packets, it is dropped, to come again.
static CPacketBuffer _pbAsked;
static const ULONG MAX_ASKED = 1024;
static CPacketBuffer _pbAskedLater;
static const ULONG MAX_ASKED_LATER = 256;
// A session request is one message, 2048 bytes at most (a long password makes it two packets):
// the head of one of two packets waits here for its tail; beyond MAX_ASKED_HEADS heads, the one
// that came first goes, and its client sends it again.
static CPacketBuffer _pbAskedHeads;
static const ULONG MAX_ASKED_HEADS = 256;

// Whether two packets came from one connection: its address, port and id.
static BOOL SameSender(const CPacket &pktA, const CPacket &pktB)
{
  const CAddress &adrA = pktA.pkt_adrAddress;
  const CAddress &adrB = pktB.pkt_adrAddress;
  return adrA.adr_ulAddress == adrB.adr_ulAddress && adrA.adr_uwPort == adrB.adr_uwPort
      && adrA.adr_uwID == adrB.adr_uwID;
}

// Whether two packets are the head and the tail of one message of a connection.
static BOOL HeadAndTail(const CPacket &pktHead, const CPacket &pktTail)
{
  return SameSender(pktHead, pktTail) && pktHead.pkt_ulSequence + 1 == pktTail.pkt_ulSequence
      && pktHead.GetPayloadSize() + pktTail.GetPayloadSize() == pktHead.GetTransferSize();
}

void CCommunicationInterface::DispatchAskedLater(void)
{
  CPacketBuffer pbLater;
  while (!_pbAskedLater.IsEmpty()) {
    pbLater.AppendPacket(*_pbAskedLater.GetFirstPacket(), FALSE);
  }
  while (!pbLater.IsEmpty()) {
    DispatchServerPacket(pbLater.GetFirstPacket());
  }
}

void CCommunicationInterface::Server_TellOnce(const CAddress &adr, const char *strReason)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  TellOnce(adr, 1, strReason);
}

// The client of a slot that goes to another request is told so rather than left waiting for
// answers that never come: what it was sent and has not acknowledged (its refusal, an order to
// disconnect) goes to it once more from the broadcast interface; one not told anything yet gets
// "Server full!" under its id.
void CCommunicationInterface::Server_TellSlotTaken(INDEX iClient, BOOL bTold)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  CClientInterface &ci = cm_aciClients[iClient];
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
  TellOnce(ci.ci_adrAddress, ++ci.ci_ulSequence, TRANS("Server full!"));
}

// The slot's connection is the one that asked: its request was taken from the table of pending
// hand-shakes, so the slot counts it as handed out, and a copy of it that comes again is old.
void CCommunicationInterface::Server_OpenSlot(INDEX iClient, const CAddress &adr, ULONG ulAsked)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  Defence_RemoveAsk(adr.adr_ulAddress, adr.adr_uwPort);
  CClientInterface &ci = cm_aciClients[iClient];
  ci.Clear();
  ci.ci_adrAddress = adr;
  ci.ci_bUsed = TRUE;
  ci.ci_pbReliableInputBuffer.pb_ulLastSequenceOut = ulAsked;
  ci.ci_pbInputBuffer.pb_ulLastSequenceOut = ulAsked;
  ci.ci_tvOpened = _pTimer->GetHighPrecisionTimer();
  if (ci.ci_tvOpened.tv_llValue == 0) {
    ci.ci_tvOpened.tv_llValue = 1;
  }
}

BOOL CCommunicationInterface::Server_ReceiveAsk(CAddress &adr, ULONG &ulAsked, void *pvReceive, SLONG &slReceiveSize)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  while (!_pbAsked.IsEmpty()) {
    // a request of two packets is filed as its head, then its tail
    CPacket *ppktHead = _pbAsked.GetFirstPacket();
    CPacket *ppktTail = ppktHead;
    if (!ppktHead->IsReliableTail() && !_pbAsked.IsEmpty() && HeadAndTail(*ppktHead, *_pbAsked.PeekFirstPacket())) {
      ppktTail = _pbAsked.GetFirstPacket();
    }
    const CAddress adrFrom = ppktTail->pkt_adrAddress;
    const ConnectionAsk *pca = Defence_FindAsk(adrFrom.adr_ulAddress, adrFrom.adr_uwPort);
    // one whose connection went meanwhile (it left, or its hand-shake gave way) is no request
    const BOOL bStands = ppktTail->IsReliableTail() && pca != NULL && pca->ca_as == AS_ASKED
                      && pca->ca_uwID == adrFrom.adr_uwID && pca->ca_ulAsked == ppktTail->pkt_ulSequence;
    const SLONG slHead = ppktHead->GetPayloadSize();
    const SLONG slSize = ppktTail == ppktHead ? slHead : slHead + ppktTail->GetPayloadSize();
    const BOOL bRead = bStands && slSize <= slReceiveSize;
    if (bRead) {
      memcpy(pvReceive, ppktHead->GetPayload(), slHead);
      if (ppktTail != ppktHead) {
        memcpy((UBYTE *)pvReceive + slHead, ppktTail->GetPayload(), slSize - slHead);
      }
      slReceiveSize = slSize;
      adr = adrFrom;
      ulAsked = ppktTail->pkt_ulSequence;
    }
    if (ppktTail != ppktHead) {
      delete ppktTail;
    }
    delete ppktHead;
    if (bRead) {
      return TRUE;
    }
  }
  return FALSE;
}

// A hand-shake holds no slot: its request is answered at once, every time it comes (a request
// that comes again was not acknowledged, and its response may have been lost), with the client id
// kept for its address and port, and the response goes once. The request is acknowledged only
// once its client shows that it reads what goes to its address (AcknowledgeHandShake): a forged
// address gets one datagram a byte longer than the request, for each request.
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
      Acknowledge(adrFrom, BROADCAST_CLIENT_ID, ulRequest);
      delete ppkt;
      continue;
    }

    const ULONG ulResponse = cm_ciBroadcast.ci_ulSequence++;
    const UWORD uwID = Defence_HandShake(adrFrom.adr_ulAddress, adrFrom.adr_uwPort, ulRequest, ulResponse);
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
    if (Defence_ConfirmHandShake(adr.adr_ulAddress, adr.adr_uwPort, TRUE, ReadLE32(pkt.GetPayload() + i * 4), ulRequest)) {
      Acknowledge(adr, BROADCAST_CLIENT_ID, ulRequest);
    }
  }
}

void CCommunicationInterface::ForgetAdmissions(void)
{
  _pbAsked.Clear();
  _pbAskedLater.Clear();
  _pbAskedHeads.Clear();
}

// A packet of a connection that holds no slot, from the address and port that shook hands. Under
// the id its response gave, its first reliable message is its session request: acknowledged
// (which shows its client reads at its address, and so acknowledges its hand-shake too) and kept
// for the server to read; the same again is acknowledged again. A reliable message after it waits
// for the server to decide the request; but one while its request waits for a place says its
// client leaves (a client waits for its reply in silence), and its request goes. What is
// unreliable before it has a slot (its word that keeps it alive) is dropped. A reliable packet
// under another id counts against the hand-shake.
BOOL CCommunicationInterface::FileAskPacket(CPacket *ppkt)
{
  const CAddress adr = ppkt->pkt_adrAddress;
  ConnectionAsk *pca = Defence_FindAsk(adr.adr_ulAddress, adr.adr_uwPort);
  const UBYTE ubFlags = ppkt->pkt_ubFlags;
  const BOOL bReliable = (ubFlags & PKT_RELIABLE) && !(ubFlags & PKT_ACKNOWLEDGE);
  if (pca == NULL || pca->ca_uwID != adr.adr_uwID) {
    // what could be taken for a session request counts against the hand-shake; an
    // acknowledgement or a word of an earlier connection of the same port is only dropped
    if (pca != NULL && bReliable) {
      Defence_WrongID(*pca);
    }
    ReportInvalidSender(*ppkt);
    return FALSE;
  }
  if (!bReliable) {
    return FALSE;
  }
  if (pca->ca_as != AS_SHAKEN) {
    if (ppkt->pkt_ulSequence >= pca->ca_ulAskedFirst && ppkt->pkt_ulSequence <= pca->ca_ulAsked) {
      Acknowledge(adr, adr.adr_uwID, ppkt->pkt_ulSequence);
    } else if (pca->ca_as == AS_WAITING) {
      Defence_RemoveAsk(adr.adr_ulAddress, adr.adr_uwPort);
    } else if (_pbAskedLater.pb_ulNumOfPackets < MAX_ASKED_LATER) {
      _pbAskedLater.AppendPacket(*ppkt, FALSE);
      return TRUE;
    }
    return FALSE;
  }
  // a session request is one message: one packet, or a head of 1400 bytes and its tail, which
  // files it once both have come; any other piece is none a client sends
  const BOOL bHead = ppkt->IsReliableHead();
  const BOOL bTail = ppkt->IsReliableTail();
  CPacket *ppktHead = NULL;
  if (!bHead && bTail) {
    for (CListNode *pln = &_pbAskedHeads.pb_lhPacketStorage.IterationHead(); !pln->IsTailMarker(); pln = &pln->Succ()) {
      if (HeadAndTail(PacketOfNode(*pln), *ppkt)) {
        ppktHead = &PacketOfNode(*pln);
      }
    }
    if (ppktHead == NULL) {
      return FALSE;   // its head is on its way again
    }
  } else if (!(bHead && bTail) && !(bHead && ppkt->GetPayloadSize() == MAX_PACKET_SIZE
                                    && ppkt->GetTransferSize() <= CNetworkMessage::MAX_NETWORKMESSAGE_SIZE)) {
    Defence_RemoveAsk(adr.adr_ulAddress, adr.adr_uwPort);
    ReportInvalidSender(*ppkt);
    return FALSE;
  }
  if (_pbAsked.pb_ulNumOfPackets + 1 >= MAX_ASKED) {
    return FALSE;
  }
  if (bHead && !bTail) {
    // a head sent again waits once
    for (CListNode *pln = &_pbAskedHeads.pb_lhPacketStorage.IterationHead(); !pln->IsTailMarker(); pln = &pln->Succ()) {
      const CPacket &pktHeld = PacketOfNode(*pln);
      if (pktHeld.pkt_ulSequence == ppkt->pkt_ulSequence && SameSender(pktHeld, *ppkt)) {
        return FALSE;
      }
    }
    if (_pbAskedHeads.pb_ulNumOfPackets >= MAX_ASKED_HEADS) {
      _pbAskedHeads.RemoveFirstPacket(TRUE);
    }
    _pbAskedHeads.AppendPacket(*ppkt, FALSE);
    return TRUE;
  }
  pca->ca_as = AS_ASKED;
  pca->ca_ulAsked = ppkt->pkt_ulSequence;
  pca->ca_ulAskedFirst = ppkt->pkt_ulSequence;
  if (ppktHead != NULL) {
    _pbAskedHeads.Unlink(*ppktHead);
    _pbAsked.AppendPacket(*ppktHead, FALSE);
    pca->ca_ulAskedFirst = ppktHead->pkt_ulSequence;
    Acknowledge(adr, adr.adr_uwID, ppktHead->pkt_ulSequence);
  }
  Acknowledge(adr, adr.adr_uwID, ppkt->pkt_ulSequence);
  ULONG ulRequest = 0;
  if (Defence_ConfirmHandShake(adr.adr_ulAddress, adr.adr_uwPort, FALSE, 0, ulRequest)) {
    Acknowledge(adr, BROADCAST_CLIENT_ID, ulRequest);
  }
  _pbAsked.AppendPacket(*ppkt, FALSE);
  return TRUE;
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
