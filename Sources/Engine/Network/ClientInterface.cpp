#include <Engine/Network/ClientInterface.h>

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Network/Network.h>


// Milliseconds of the high-precision clock, for packet reports.
static unsigned long ReportTime(void)
{
  return (unsigned long)(_pTimer->GetHighPrecisionTimer().GetSeconds() * 1000.0);
}

CClientInterface::CClientInterface(void)
{
  ci_bClientLocal = FALSE;
  Clear();
}

CClientInterface::~CClientInterface(void)
{
  Clear();
}

void CClientInterface::Clear(void)
{
  ci_bUsed = FALSE;
  ci_pbOutputBuffer.Clear();
  ci_pbWaitAckBuffer.Clear();
  ci_pbInputBuffer.Clear();
  ci_ctInputFiled = 0;
  ci_pbReliableInputBuffer.Clear();
  DropHeldMessages();
  ci_adrAddress.adr_ulAddress = 0;
  ci_adrAddress.adr_uwPort = 0;
  ci_adrAddress.adr_uwID = 0;
  ci_strAddress = "";
  ci_pciOther = NULL;
  ci_ulSequence = 0;
  ci_tvOpened = CTimerValue(SQUAD(0));
}

void CClientInterface::SetLocal(CClientInterface *pciOther)
{
  Clear();
  ci_bUsed = TRUE;
  ci_bClientLocal = TRUE;
  ci_pciOther = pciOther;
  if (pciOther != NULL) {
    pciOther->ci_pciOther = this;
  }
}

BOOL CClientInterface::IsReliableInFlight(void)
{
  return ci_pbOutputBuffer.pb_ulNumOfReliablePackets + ci_pbWaitAckBuffer.pb_ulNumOfReliablePackets > 0;
}

BOOL CClientInterface::IsOutputPending(void)
{
  return !ci_pbOutputBuffer.IsEmpty() || !ci_pbWaitAckBuffer.IsEmpty() || !ci_pbHeldOutputBuffer.IsEmpty();
}

BOOL CClientInterface::IsSequenceOutstanding(ULONG ulSequence)
{
  return ulSequence != 0 && (ci_pbOutputBuffer.IsSequenceInBuffer(ulSequence)
                          || ci_pbWaitAckBuffer.IsSequenceInBuffer(ulSequence)
                          || ci_pbHeldOutputBuffer.IsSequenceInBuffer(ulSequence));
}

void CClientInterface::DropHeldMessages(void)
{
  ci_pbHeldOutputBuffer.Clear();
  ci_ctHeldMessages = 0;
  ci_bHeldOverflow = FALSE;
}

void CClientInterface::DropReliableInput(void)
{
  // the last sequence handed out stays: what comes later is filed as before
  while (!ci_pbReliableInputBuffer.IsEmpty()) {
    CPacket *ppkt = ci_pbReliableInputBuffer.PeekFirstPacket();
    ci_pbReliableInputBuffer.Unlink(*ppkt);
    delete ppkt;
  }
}

BOOL CClientInterface::Send(const void *pv, SLONG slSize, BOOL bReliable)
{
  return SendTo(pv, slSize, ci_adrAddress, bReliable);
}

BOOL CClientInterface::SendTo(const void *pv, SLONG slSize, const CAddress &adrAddress, BOOL bReliable)
{
  ASSERT(slSize >= 0);
  // the packets are made now, so their sequences are those of the moment of sending; a held
  // message gets its link time only when it is released
  const BOOL bHold = bReliable && !ci_bClientLocal && (IsReliableInFlight() || !ci_pbHeldOutputBuffer.IsEmpty());
  const SLONG ctPackets = slSize <= MAX_PACKET_SIZE ? 1 : (slSize + MAX_PACKET_SIZE - 1) / MAX_PACKET_SIZE;
  if (bHold && !ci_pbHeldOutputBuffer.IsEmpty()
   && (SLONG(ci_pbHeldOutputBuffer.pb_ulNumOfPackets) + ctPackets) * SLONG(sizeof(CPacket)) > MAX_HELD_BYTES) {
    ci_bHeldOverflow = TRUE;
    return FALSE;
  }
  if (bHold) {
    ci_ctHeldMessages++;
  }
  CPacketBuffer &pbQueue = bHold ? ci_pbHeldOutputBuffer : ci_pbOutputBuffer;

  UBYTE ubFlags = !bReliable ? 0 : slSize <= MAX_PACKET_SIZE ? PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL
                                                              : PKT_RELIABLE | PKT_RELIABLE_HEAD;
  const UBYTE *pub = (const UBYTE *)pv;
  SLONG slLeft = slSize;
  for (;;) {
    const BOOL bLast = slLeft <= MAX_PACKET_SIZE;
    const SLONG slPiece = bLast ? slLeft : MAX_PACKET_SIZE;
    if (bLast && bReliable) {
      ubFlags |= PKT_RELIABLE_TAIL;
    }
    CPacket *ppkt = new CPacket;
    ppkt->WriteToPacket(pub, slPiece, ubFlags, ++ci_ulSequence, adrAddress.adr_uwID, slSize);
    ppkt->pkt_adrAddress = adrAddress;
    pbQueue.AppendPacket(*ppkt, !bHold);
    if (bLast) {
      break;
    }
    ubFlags &= PKT_RELIABLE;
    pub += slPiece;
    slLeft -= slPiece;
  }
  return TRUE;
}

void CClientInterface::ReleaseHeldMessage(void)
{
  if (IsReliableInFlight()) {
    return;
  }
  while (!ci_pbHeldOutputBuffer.IsEmpty()) {
    CPacket *ppkt = ci_pbHeldOutputBuffer.PeekFirstPacket();
    ci_pbHeldOutputBuffer.Unlink(*ppkt);
    ci_pbOutputBuffer.AppendPacket(*ppkt, TRUE);
    if (ppkt->IsReliableTail()) {
      ci_ctHeldMessages--;
      break;
    }
  }
}

BOOL CClientInterface::UpdateOutputBuffers(void)
{
  // the acknowledgement buffer is in sending order; a packet resent often waits longer than the
  // ones behind it, which then wait for a later update
  while (!ci_pbWaitAckBuffer.IsEmpty()) {
    CPacket *ppkt = ci_pbWaitAckBuffer.PeekFirstPacket();
    const INDEX iRetry = ppkt->CanRetry();
    if (iRetry == 1) {
      break;
    }
    if (iRetry == 2) {
      Clear();
      return FALSE;
    }
    ci_pbWaitAckBuffer.Unlink(*ppkt);
    ci_pbOutputBuffer.Retry(*ppkt);
  }
  ReleaseHeldMessage();
  return TRUE;
}

BOOL CClientInterface::IsInputFull(void)
{
  return ci_pbInputBuffer.pb_ulNumOfPackets + ci_pbReliableInputBuffer.pb_ulNumOfPackets >= MAX_QUEUED_PACKETS;
}

void CClientInterface::SendAcknowledge(const ULONG *aulSequences, INDEX ctSequences, const CAddress &adrTo,
                                       ULONG ulSequence)
{
  UBYTE aubPayload[MAX_ACKNOWLEDGES * 4];
  for (INDEX i = 0; i < ctSequences; i++) {
    WriteLE32(aubPayload + i * 4, aulSequences[i]);
  }
  CPacket *ppkt = new CPacket;
  ppkt->WriteToPacket(aubPayload, ctSequences * 4, PKT_ACKNOWLEDGE, ulSequence, adrTo.adr_uwID, ctSequences * 4);
  ppkt->pkt_adrAddress = adrTo;
  ci_pbOutputBuffer.AppendPacket(*ppkt, TRUE);
}

// Deletes the packets of a sequence that went to an address and port.
static void RemovePacketTo(CPacketBuffer &pb, ULONG ulSequence, const CAddress &adr)
{
  for (CListNode *pln = &pb.pb_lhPacketStorage.IterationHead(); !pln->IsTailMarker();) {
    CPacket *ppkt = &PacketOfNode(*pln);
    pln = &pln->Succ();
    if (ppkt->pkt_ulSequence == ulSequence && ppkt->pkt_adrAddress.adr_ulAddress == adr.adr_ulAddress
     && ppkt->pkt_adrAddress.adr_uwPort == adr.adr_uwPort) {
      pb.Unlink(*ppkt);
      delete ppkt;
    }
  }
}

void CClientInterface::ReceiveAcknowledge(CPacket &pkt, const char *strReport, BOOL bFromAnyone)
{
  // whole entries only: a short tail is no sequence
  const SLONG ctSequences = pkt.GetPayloadSize() / 4;
  for (SLONG i = 0; i < ctSequences; i++) {
    const ULONG ulSequence = ReadLE32(pkt.GetPayload() + i * 4);
    // many peers share the broadcast interface: each acknowledges only what went to it
    if (bFromAnyone) {
      RemovePacketTo(ci_pbWaitAckBuffer, ulSequence, pkt.pkt_adrAddress);
      RemovePacketTo(ci_pbOutputBuffer, ulSequence, pkt.pkt_adrAddress);
    } else {
      ci_pbWaitAckBuffer.RemovePacket(ulSequence, TRUE);
      ci_pbOutputBuffer.RemovePacket(ulSequence, TRUE);  // a queued resend is not needed any more
    }
    if (net_bReportPackets == 1) {
      CPrintF(strReport, ReportTime(), ulSequence);
    }
  }
}

void CClientInterface::KeepUnreliable(CPacket *ppkt, BOOL bDropOld)
{
  const BOOL bOld = bDropOld && ppkt->pkt_ulSequence <= ci_pbInputBuffer.pb_ulLastSequenceOut;
  const BOOL bTooMany = !ci_bClientLocal && ci_pbInputBuffer.pb_ulNumOfPackets >= MAX_WAITING_UNRELIABLE;
  if (bOld || bTooMany || ci_pbReliableInputBuffer.IsSequenceInBuffer(ppkt->pkt_ulSequence) || IsInputFull()
   || !ci_pbInputBuffer.InsertPacket(*ppkt, FALSE)) {
    delete ppkt;
  }
}

void CClientInterface::TakeArrivals(CListHead &lh)
{
  // the arrivals follow the packets filed before, which stay in order where they are: filing
  // them all again at every update would cost a search through all of them for each
  ULONG ctArrived = ci_pbInputBuffer.pb_ulNumOfPackets - ci_ctInputFiled;
  for (; ctArrived > 0; ctArrived--) {
    CPacket *ppkt = &PacketOfNode(ci_pbInputBuffer.pb_lhPacketStorage.IterationTail());
    ci_pbInputBuffer.Unlink(*ppkt);
    lh.AddHead(ppkt->pkt_lnNode);
  }
}

void CClientInterface::DropOldFiled(void)
{
  // a reliable message handed out to a stream raises the last sequence out past unreliable
  // packets filed before it: they are older than what the caller has taken, and go. The filed
  // packets are in sequence order, so those are at the head.
  while (!ci_pbInputBuffer.IsEmpty()
      && ci_pbInputBuffer.PeekFirstPacket()->pkt_ulSequence <= ci_pbInputBuffer.pb_ulLastSequenceOut) {
    ci_pbInputBuffer.RemoveFirstPacket(TRUE);
  }
}

BOOL CClientInterface::FileAcknowledgeOrUnreliable(CPacket *ppkt, const char *strReport, BOOL bOneSender)
{
  if (ppkt->pkt_ubFlags & PKT_ACKNOWLEDGE) {
    ReceiveAcknowledge(*ppkt, strReport, !bOneSender);
    delete ppkt;
    return TRUE;
  }
  if (!(ppkt->pkt_ubFlags & PKT_RELIABLE)) {
    KeepUnreliable(ppkt, bOneSender);
    return TRUE;
  }
  return FALSE;
}

BOOL CClientInterface::UpdateInputBuffers(void)
{
  // what arrived since the last pass sits behind the unreliable packets kept in order then
  CListHead lhArrived;
  TakeArrivals(lhArrived);
  DropOldFiled();

  ULONG aulAcknowledge[MAX_ACKNOWLEDGES];
  INDEX ctAcknowledge = 0;
  while (!lhArrived.IsEmpty()) {
    CPacket *ppkt = &PacketOfNode(lhArrived.RemHead());
    const ULONG ulSequence = ppkt->pkt_ulSequence;

    if (FileAcknowledgeOrUnreliable(ppkt, "%lu: Received acknowledge for packet sequence %d\n", TRUE)) {
      continue;
    }

    if (ppkt->IsBroadcast()) {
      // from the paired interface, or the answer to a connection request: a response, or the
      // one-packet refusal of a server that has no slot to give; answered at once, to its sender
      const BOOL bResponse = !ci_bUsed && ((ppkt->pkt_ubFlags & PKT_CONNECT_RESPONSE)
                          || (!ci_bClientLocal && ppkt->IsReliableHead() && ppkt->IsReliableTail()));
      const BOOL bKeep = ci_bClientLocal || bResponse;
      if (bKeep && IsInputFull()) {
        delete ppkt;  // unacknowledged: it comes again
        continue;
      }
      CAddress adrSender = ppkt->pkt_adrAddress;
      adrSender.adr_uwID = BROADCAST_CLIENT_ID;
      SendAcknowledge(&ulSequence, 1, adrSender, ++ci_ulSequence);
      if (net_bReportPackets == 1) {
        CPrintF("Acknowledging broadcast packet sequence %d\n", ulSequence);
      }
      if (bResponse) {
        // the client learns its id from it; until then its sequences mean nothing here
        ppkt->pkt_ulSequence = 0;
      } else if (!bKeep || ulSequence <= ci_pbReliableInputBuffer.pb_ulLastSequenceOut) {
        delete ppkt;
        continue;
      }
      if (!ci_pbReliableInputBuffer.InsertPacket(*ppkt, FALSE)) {
        delete ppkt;
      }
      continue;
    }

    // from the peer: acknowledged in a batch, duplicates included, so that a lost
    // acknowledgement is made good by the resend
    const BOOL bOld = ulSequence <= ci_pbReliableInputBuffer.pb_ulLastSequenceOut
                   || ci_pbReliableInputBuffer.IsSequenceInBuffer(ulSequence);
    if (!bOld && IsInputFull()) {
      delete ppkt;  // unacknowledged: the peer resends it once there is room
      continue;
    }
    if (ctAcknowledge == MAX_ACKNOWLEDGES) {
      SendAcknowledge(aulAcknowledge, ctAcknowledge, ci_adrAddress, ++ci_ulSequence);
      ctAcknowledge = 0;
    }
    aulAcknowledge[ctAcknowledge++] = ulSequence;
    if (net_bReportPackets == 1) {
      CPrintF("%lu: Acknowledging packet sequence %d\n", ReportTime(), ulSequence);
    }
    if (bOld) {
      delete ppkt;
    } else {
      ci_pbReliableInputBuffer.InsertPacket(*ppkt, FALSE);
    }
  }
  if (ctAcknowledge > 0) {
    SendAcknowledge(aulAcknowledge, ctAcknowledge, ci_adrAddress, ++ci_ulSequence);
  }
  ci_ctInputFiled = ci_pbInputBuffer.pb_ulNumOfPackets;
  return TRUE;
}

// Every new client numbers its first request alike, so the held requests are kept by sender,
// not by sequence: a sender whose request is held asks again in vain. The server answers every
// request held at its next pass.
static BOOL IsRequestHeld(CPacketBuffer &pb, const CPacket &pkt)
{
  for (CListNode *pln = &pb.pb_lhPacketStorage.IterationHead(); !pln->IsTailMarker(); pln = &pln->Succ()) {
    const CPacket &pktHeld = PacketOfNode(*pln);
    if (pktHeld.pkt_adrAddress.adr_ulAddress == pkt.pkt_adrAddress.adr_ulAddress
     && pktHeld.pkt_adrAddress.adr_uwPort == pkt.pkt_adrAddress.adr_uwPort) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CClientInterface::UpdateInputBuffersBroadcast(void)
{
  CListHead lhArrived;
  TakeArrivals(lhArrived);

  while (!lhArrived.IsEmpty()) {
    CPacket *ppkt = &PacketOfNode(lhArrived.RemHead());
    const ULONG ulSequence = ppkt->pkt_ulSequence;

    // many senders share this interface: a sequence handed out says nothing about another
    // sender's, so no unreliable packet is dropped as old
    if (FileAcknowledgeOrUnreliable(ppkt, "%lu: Received acknowledge for broadcast packet sequence %d\n", FALSE)) {
      continue;
    }
    // connection requests are all that is ever taken from here; anything else kept would hold
    // up every unreliable datagram behind it for good
    const BOOL bRequest = (ppkt->pkt_ubFlags & PKT_CONNECT_REQUEST) != 0;
    const BOOL bKeep = bRequest && !IsRequestHeld(ci_pbReliableInputBuffer, *ppkt);
    if (IsInputFull()) {
      delete ppkt;  // unacknowledged: it comes again, once there is room
      continue;
    }
    // a connection request is acknowledged by the server once it has answered it and its
    // requester shows it reads at its address; anything else on its own, with the id it used
    if (bRequest) {
      if (bKeep) {
        ci_pbReliableInputBuffer.AppendPacket(*ppkt, FALSE);
      } else {
        delete ppkt;
      }
      continue;
    }
    SendAcknowledge(&ulSequence, 1, ppkt->pkt_adrAddress, ci_ulSequence++);
    if (net_bReportPackets == 1) {
      CPrintF("%lu: Acknowledging broadcast packet sequence %d\n", ReportTime(), ulSequence);
    }
    delete ppkt;
  }
  ci_ctInputFiled = ci_pbInputBuffer.pb_ulNumOfPackets;
  return TRUE;
}

BOOL CClientInterface::Receive(void *pv, SLONG &slSize, BOOL bReliable)
{
  return ReceiveFrom(pv, slSize, NULL, bReliable);
}

void CClientInterface::DropUnusableUnreliableHeads(SLONG slCapacity)
{
  while (!ci_pbInputBuffer.IsEmpty()) {
    CPacket *ppkt = ci_pbInputBuffer.PeekFirstPacket();
    if (ppkt->pkt_ubFlags == 0 && ppkt->pkt_slTransferSize <= slCapacity && ppkt->GetPayloadSize() <= slCapacity) {
      return;
    }
    // never handed out, so it does not count as the last sequence out
    ci_pbInputBuffer.Unlink(*ppkt);
    delete ppkt;
    ci_ctInputFiled -= ci_ctInputFiled > 0 ? 1 : 0;
  }
}

BOOL CClientInterface::ReceiveFrom(void *pv, SLONG &slSize, CAddress *padrAddress, BOOL bReliable)
{
  if (bReliable) {
    SLONG slMessage;
    if (!ci_pbReliableInputBuffer.CheckSequence(slMessage) || slMessage > slSize) {
      return FALSE;
    }
    if (padrAddress != NULL) {
      *padrAddress = ci_pbReliableInputBuffer.PeekFirstPacket()->pkt_adrAddress;
    }
    UBYTE *pub = (UBYTE *)pv;
    for (BOOL bTail = FALSE; !bTail;) {
      CPacket *ppkt = ci_pbReliableInputBuffer.GetFirstPacket();
      SLONG slPiece = ppkt->GetPayloadSize();
      ppkt->ReadFromPacket(pub, slPiece);
      pub += slPiece;
      bTail = ppkt->IsReliableTail();
      delete ppkt;
    }
    slSize = slMessage;
    return TRUE;
  }

  // unreliable messages wait while any reliable packet does
  if (!ci_pbReliableInputBuffer.IsEmpty()) {
    return FALSE;
  }
  DropUnusableUnreliableHeads(slSize);
  if (ci_pbInputBuffer.IsEmpty()) {
    return FALSE;
  }
  CPacket *ppkt = ci_pbInputBuffer.PeekFirstPacket();
  if (padrAddress != NULL) {
    *padrAddress = ppkt->pkt_adrAddress;
  }
  ppkt->ReadFromPacket(pv, slSize);
  ci_pbInputBuffer.RemoveFirstPacket(TRUE);
  ci_ctInputFiled -= ci_ctInputFiled > 0 ? 1 : 0;
  return TRUE;
}

BOOL CClientInterface::Receive(CTStream &strmMessage, UBYTE bReliable)
{
  // unreliable pieces are not handed out to streams: nothing asks for that
  SLONG slMessage;
  if (!bReliable || !ci_pbReliableInputBuffer.CheckSequence(slMessage)) {
    return FALSE;
  }
  // the stream takes the whole message before any packet goes, so a stream that fails (it
  // throws) leaves the message in place
  for (CListNode *pln = &ci_pbReliableInputBuffer.pb_lhPacketStorage.IterationHead();; pln = &pln->Succ()) {
    const CPacket &pkt = PacketOfNode(*pln);
    strmMessage.Write_t(pkt.GetPayload(), pkt.GetPayloadSize());
    if (pkt.IsReliableTail()) {
      break;
    }
  }
  for (BOOL bTail = FALSE; !bTail;) {
    CPacket *ppkt = ci_pbReliableInputBuffer.GetFirstPacket();
    if (ppkt->pkt_ulSequence > ci_pbInputBuffer.pb_ulLastSequenceOut) {
      ci_pbInputBuffer.pb_ulLastSequenceOut = ppkt->pkt_ulSequence;
    }
    bTail = ppkt->IsReliableTail();
    delete ppkt;
  }
  return TRUE;
}

SLONG CClientInterface::GetCurrentReliableSize(void)
{
  SLONG slSize;
  ci_pbReliableInputBuffer.CheckSequence(slSize);
  return slSize;
}

SLONG CClientInterface::GetExpectedReliableSize(void)
{
  if (ci_pbReliableInputBuffer.IsEmpty()) {
    return 0;
  }
  return ci_pbReliableInputBuffer.PeekFirstPacket()->pkt_slTransferSize;
}

void CClientInterface::TakeDuePackets(CPacketBuffer &pbFrom, const CTimerValue &tvNow)
{
  // nothing between paired interfaces is ever resent: what this side has no room for yet
  // waits in the sender's output instead of being dropped
  // they arrive behind what was filed before, as packets from the wire do
  while (!pbFrom.IsEmpty() && pbFrom.PeekFirstPacket()->pkt_tvSendTime < tvNow && !IsInputFull()) {
    CPacket *ppkt = pbFrom.GetFirstPacket();
    ci_pbInputBuffer.AppendPacket(*ppkt, FALSE);
  }
}

void CClientInterface::ExchangeBuffers(void)
{
  if (ci_pciOther == NULL) {
    return;
  }
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
  ci_pciOther->TakeDuePackets(ci_pbOutputBuffer, tvNow);
  TakeDuePackets(ci_pciOther->ci_pbOutputBuffer, tvNow);
}

CPacket *CClientInterface::GetPendingPacket(void)
{
  if (ci_pbOutputBuffer.IsEmpty() || !(ci_pbOutputBuffer.PeekFirstPacket()->pkt_tvSendTime < _pTimer->GetHighPrecisionTimer())) {
    return NULL;
  }
  return ci_pbOutputBuffer.GetFirstPacket();
}
