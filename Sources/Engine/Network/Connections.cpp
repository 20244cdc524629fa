// Opening and closing connections of the communication interface: the server admits connection
// requests into free slots, a client asks for a connection and waits for its client id, a client
// in the server's own process is paired with slot 0 in memory, and a closing client lets its
// traffic drain first.
//
// The hand-shake on the wire:
//   client -> server  flags 0x17, id 0x2F2F, sequence 0, payload 0x41       (resent until acknowledged)
//   server -> client  flags 0x08, id 0x2F2F, payload the request's sequence (the acknowledgement)
//   server -> client  flags 0x27, id 0x2F2F, payload the new client id      (resent until acknowledged)
//   client -> server  flags 0x08, id 0x2F2F, payload the response's sequence
// From then on the client's packets carry its id, and the server files them under its slot.
// A server with no slot to give answers the request with the order to disconnect instead, as one
// reliable packet (flags 0x07, id 0x2F2F), the same stream a refused connection gets.

#include <Engine/Network/CommunicationInterface.h>

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/ProgressHook.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/Server.h>

#include <cstring>

static const UBYTE ubConnectRequest = 0x41;   // the payload of a connection request

// ---------------------------------------------------------------- admission

// The recent admissions of one source address: the times of its last admissions, a ring.
struct AdmissionRecord {
  ULONG ar_ulHost;
  INDEX ar_ctAdmissions;                             // 0 .. MAX_ADMISSIONS_PER_SECOND
  INDEX ar_iOldest;                                  // ring index of the oldest time
  SQUAD ar_allTimes[MAX_ADMISSIONS_PER_SECOND];
};
static const INDEX ctAdmissionRecords = 32;          // addresses followed at once; the stalest makes room
static AdmissionRecord _aarAdmissions[ctAdmissionRecords];

void CCommunicationInterface::ForgetAdmissions(void)
{
  memset(_aarAdmissions, 0, sizeof(_aarAdmissions));
}

// The newest admission time of a record.
static SQUAD NewestAdmission(const AdmissionRecord &ar)
{
  if (ar.ar_ctAdmissions == 0) {
    return 0;
  }
  return ar.ar_allTimes[(ar.ar_iOldest + ar.ar_ctAdmissions - 1) % MAX_ADMISSIONS_PER_SECOND];
}

// The record of an address; a new one, in place of the stalest, when it has none.
static AdmissionRecord &FindAdmissionRecord(ULONG ulHost)
{
  for (INDEX i = 0; i < ctAdmissionRecords; i++) {
    if (_aarAdmissions[i].ar_ctAdmissions > 0 && _aarAdmissions[i].ar_ulHost == ulHost) {
      return _aarAdmissions[i];
    }
  }
  AdmissionRecord *par = &_aarAdmissions[0];
  for (INDEX i = 1; i < ctAdmissionRecords && par->ar_ctAdmissions > 0; i++) {
    if (_aarAdmissions[i].ar_ctAdmissions == 0 || NewestAdmission(_aarAdmissions[i]) < NewestAdmission(*par)) {
      par = &_aarAdmissions[i];
    }
  }
  memset(par, 0, sizeof(*par));
  par->ar_ulHost = ulHost;
  return *par;
}

BOOL CCommunicationInterface::IsAdmissionAllowed(ULONG ulHost)
{
  const AdmissionRecord &ar = FindAdmissionRecord(ulHost);
  return ar.ar_ctAdmissions < MAX_ADMISSIONS_PER_SECOND
      || _pTimer->GetHighPrecisionTimer().tv_llValue - ar.ar_allTimes[ar.ar_iOldest] >= _pTimer->tm_llCounterFrequency;
}

void CCommunicationInterface::CountAdmission(ULONG ulHost)
{
  AdmissionRecord &ar = FindAdmissionRecord(ulHost);
  if (ar.ar_ctAdmissions == MAX_ADMISSIONS_PER_SECOND) {
    ar.ar_iOldest = (ar.ar_iOldest + 1) % MAX_ADMISSIONS_PER_SECOND;
    ar.ar_ctAdmissions--;
  }
  ar.ar_allTimes[(ar.ar_iOldest + ar.ar_ctAdmissions) % MAX_ADMISSIONS_PER_SECOND] = _pTimer->GetHighPrecisionTimer().tv_llValue;
  ar.ar_ctAdmissions++;
}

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

// A client that shook hands has this long to ask for its session before its slot may go to
// another request: the response to its hand-shake and its request take a round trip, a lost one
// is resent after half a second, and the server takes the request in at its next pass.
static const DOUBLE UNJOINED_SLOT_GRACE = 2.0;   // seconds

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

// The reliable packets of a buffer go to another, for the peers they are addressed to; the rest
// goes.
static void MoveReliablePackets(CPacketBuffer &pbFrom, CPacketBuffer &pbTo)
{
  while (!pbFrom.IsEmpty()) {
    CPacket *ppkt = pbFrom.PeekFirstPacket();
    pbFrom.Unlink(*ppkt);
    if (ppkt->pkt_ubFlags & PKT_RELIABLE) {
      pbTo.AppendPacket(*ppkt, FALSE);
    } else {
      delete ppkt;
    }
  }
}

// Packets to clients whose slots were taken that wait for their acknowledgement: a flood of
// connections that close at once acknowledges nothing, and the oldest give way.
static const INDEX MAX_TOLD_WAITING = 64;

// The oldest packets under a client id in the buffer beyond that many go.
static void DropOldestTold(CPacketBuffer &pb, INDEX ctKept)
{
  INDEX ctTold = 0;
  for (CListNode *pln = &pb.pb_lhPacketStorage.IterationHead(); !pln->IsTailMarker(); pln = &pln->Succ()) {
    ctTold += PacketOfNode(*pln).IsBroadcast() ? 0 : 1;
  }
  for (CListNode *pln = &pb.pb_lhPacketStorage.IterationHead(); ctTold > ctKept && !pln->IsTailMarker();) {
    CPacket *ppkt = &PacketOfNode(*pln);
    pln = &pln->Succ();
    if (!ppkt->IsBroadcast()) {
      pb.Unlink(*ppkt);
      delete ppkt;
      ctTold--;
    }
  }
}

// The client of a slot that goes to another request is told so rather than left waiting for
// answers that never come: what it was sent and has not acknowledged (its refusal, an order to
// disconnect) goes on to it from the broadcast interface, resent until it acknowledges it; one
// not told anything yet gets "Server full!" under its id, as it reads an answer while it waits
// for its session, and, when the response to its hand-shake had not reached it, in the form of
// a full server's answer to a hand-shake too.
static void TellSlotTaken(CClientInterface &ci, BOOL bTold)
{
  DropOldestTold(cm_ciBroadcast.ci_pbWaitAckBuffer, MAX_TOLD_WAITING);
  MoveReliablePackets(ci.ci_pbWaitAckBuffer, cm_ciBroadcast.ci_pbWaitAckBuffer);
  MoveReliablePackets(ci.ci_pbOutputBuffer, cm_ciBroadcast.ci_pbOutputBuffer);
  MoveReliablePackets(ci.ci_pbHeldOutputBuffer, cm_ciBroadcast.ci_pbOutputBuffer);
  const BOOL bResponseWaited = cm_ciBroadcast.DropConnectResponsesTo(ci.ci_adrAddress);
  if (bTold) {
    return;
  }
  CPacket *ppkt = new CPacket;
  ppkt->pkt_adrAddress = ci.ci_adrAddress;
  WriteServerFull(*ppkt, ++ci.ci_ulSequence, ci.ci_adrAddress.adr_uwID);
  cm_ciBroadcast.ci_pbOutputBuffer.AppendPacket(*ppkt, FALSE);
  if (bResponseWaited) {
    ppkt = new CPacket;
    ppkt->pkt_adrAddress = ci.ci_adrAddress;
    WriteServerFull(*ppkt, cm_ciBroadcast.ci_ulSequence++, BROADCAST_CLIENT_ID);
    cm_ciBroadcast.ci_pbOutputBuffer.AppendPacket(*ppkt, FALSE);
  }
}

// A slot whose client has not asked for its session holds no player, whether the client spoke
// under its id or not: when every slot is used, one of them goes to the new request, so that
// hand-shakes followed by a word and silence cannot keep clients out for the time-out. First a
// slot whose connection was refused or ordered out, which holds nothing; then one whose client
// shook hands longer than UNJOINED_SLOT_GRACE ago and never asked; then one of an address that
// holds several slots without a session, which it made by shaking hands again and again. Each
// time the one admitted longest ago. The only slot of an address whose client shook hands a
// moment ago never goes, however fast others ask: its client is asking for its session.
INDEX CCommunicationInterface::ReclaimUnjoinedSlot(void)
{
  CServer *psrv = _pNetwork != NULL ? _pNetwork->nl_psrvServer : NULL;
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
  INDEX iTaken = -1;
  INDEX iTakenRank = 0;
  for (INDEX iClient = 1; iClient < SERVER_CLIENTS; iClient++) {
    const CClientInterface &ci = cm_aciClients[iClient];
    if (!ci.ci_bUsed || ci.ci_tvAdmitted.tv_llValue == 0) {
      continue;
    }
    INDEX ctOfAddress = 0;
    for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
      const CClientInterface &ciOther = cm_aciClients[i];
      ctOfAddress += (ciOther.ci_bUsed && ciOther.ci_tvAdmitted.tv_llValue != 0
                   && ciOther.ci_adrAddress.adr_ulAddress == ci.ci_adrAddress.adr_ulAddress) ? 1 : 0;
    }
    INDEX iRank = 0;
    if (psrv != NULL && (psrv->srv_aSockets[iClient].sso_bRefused || psrv->srv_aSockets[iClient].sso_iLeaveState != 0)) {
      iRank = 3;
    } else if ((tvNow - ci.ci_tvAdmitted).GetSeconds() > UNJOINED_SLOT_GRACE) {
      iRank = 2;
    } else if (ctOfAddress > 1) {
      iRank = 1;
    }
    if (iRank > iTakenRank || (iRank > 0 && iRank == iTakenRank && ci.ci_tvAdmitted < cm_aciClients[iTaken].ci_tvAdmitted)) {
      iTaken = iClient;
      iTakenRank = iRank;
    }
  }
  if (iTaken < 0) {
    return -1;
  }
  TellSlotTaken(cm_aciClients[iTaken], iTakenRank == 3);
  Server_ClearClient(iTaken);
  if (psrv != NULL) {
    psrv->HandleClientDisconected(iTaken);
  }
  return iTaken;
}

void CCommunicationInterface::Server_ClientJoined(INDEX iClient)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  cm_aciClients[iClient].ci_tvAdmitted = CTimerValue(SQUAD(0));
}

// The order to disconnect, in the stream form of a refused connection, as one reliable packet to
// the requester; resent until acknowledged, as a response is.
void CCommunicationInterface::RefuseRequest(CPacket &pktRequest)
{
  WriteServerFull(pktRequest, cm_ciBroadcast.ci_ulSequence++, BROADCAST_CLIENT_ID);
  cm_ciBroadcast.ci_pbOutputBuffer.AppendPacket(pktRequest, TRUE);
}

void CCommunicationInterface::Broadcast_Update_t(void)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  for (;;) {
    CPacket *ppkt = cm_ciBroadcast.ci_pbReliableInputBuffer.GetConnectRequestPacket();
    if (ppkt == NULL) {
      return;
    }
    const CAddress adrFrom = ppkt->pkt_adrAddress;

    BOOL bHasSlot = FALSE;
    for (INDEX iClient = 1; iClient < SERVER_CLIENTS; iClient++) {
      const CAddress &adr = cm_aciClients[iClient].ci_adrAddress;
      bHasSlot |= adr.adr_ulAddress == adrFrom.adr_ulAddress && adr.adr_uwPort == adrFrom.adr_uwPort;
    }
    if (bHasSlot) {
      delete ppkt;
      continue;
    }
    // unanswered: the requester's hand-shake times out, and it may try again later
    if (!IsAdmissionAllowed(adrFrom.adr_ulAddress)) {
      delete ppkt;
      continue;
    }

    INDEX iFree = -1;
    for (INDEX iClient = 1; iClient < SERVER_CLIENTS && iFree < 0; iClient++) {
      if (!cm_aciClients[iClient].ci_bUsed) {
        iFree = iClient;
      }
    }
    if (iFree < 0) {
      iFree = ReclaimUnjoinedSlot();
    }
    if (iFree < 0) {
      RefuseRequest(*ppkt);
      CountAdmission(adrFrom.adr_ulAddress);
      ThrowF_t(TRANS("Server: Cannot accept new clients, all slots used!\n"));
    }

    CClientInterface &ci = cm_aciClients[iFree];
    ci.ci_adrAddress.adr_ulAddress = adrFrom.adr_ulAddress;
    ci.ci_adrAddress.adr_uwPort = adrFrom.adr_uwPort;
    ci.ci_adrAddress.adr_uwID = MakeClientID(iFree);
    ci.ci_strAddress = "";
    // a response to an earlier admission of the same address would hand out a stale id
    cm_ciBroadcast.DropConnectResponsesTo(adrFrom);

    UBYTE aubID[2];
    WriteLE16(aubID, ci.ci_adrAddress.adr_uwID);
    ppkt->WriteToPacket(aubID, sizeof(aubID), PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL | PKT_CONNECT_RESPONSE,
                        cm_ciBroadcast.ci_ulSequence++, BROADCAST_CLIENT_ID, sizeof(aubID));
    ppkt->pkt_adrAddress.adr_ulAddress = adrFrom.adr_ulAddress;
    ppkt->pkt_adrAddress.adr_uwPort = adrFrom.adr_uwPort;
    cm_ciBroadcast.ci_pbOutputBuffer.AppendPacket(*ppkt, TRUE);

    ci.ci_bUsed = TRUE;
    ci.ci_tvAdmitted = _pTimer->GetHighPrecisionTimer();
    if (ci.ci_tvAdmitted.tv_llValue == 0) {
      ci.ci_tvAdmitted.tv_llValue = 1;
    }
    CountAdmission(adrFrom.adr_ulAddress);
    return;
  }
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
