/*
 * Holds packets in an owned list with running counts, and works out through a simulated link when
 * they may leave. Packets enter by AppendPacket, which takes them in the order they come, or by
 * InsertPacket, which places them by sequence; both end in Link, and removal goes through Unlink,
 * so counts and list stay in step. A packet taken out undeleted belongs to the caller. For
 * arriving fragments, CheckSequence tells whether a whole reliable message has gathered at the
 * head.
 */
#include <Engine/Network/PacketBuffer.h>

#include <Engine/Base/Console.h>
#include <Engine/Network/Buffer.h>
#include <Engine/Network/Network.h>

// Not yet used: the last times start at "never" until the transport is prepared.
CPacketBufferStats _pbsSend = {0.0f, 0.0f, 0.0f, CTimerValue(-1LL)};
CPacketBufferStats _pbsRecv = {0.0f, 0.0f, 0.0f, CTimerValue(-1LL)};

// Packet buffers live in globals made before any timer exists and destroyed after it is gone.
static CTimerValue NowOrNever(void)
{
  return _pTimer != NULL ? _pTimer->GetHighPrecisionTimer() : CTimerValue(0LL);
}

void CPacketBufferStats::Clear(void)
{
  pbs_fLatencyLimit = 0.0f;
  pbs_fLatencyVariation = 0.0f;
  pbs_fBandwidthLimit = 0.0f;
  pbs_tvLastTime = NowOrNever();
}

CTimerValue CPacketBufferStats::GetPacketSendTime(SLONG slSize)
{
  return SimulatedLinkArrival(pbs_fLatencyLimit, pbs_fLatencyVariation, pbs_fBandwidthLimit,
                              pbs_tvLastTime, slSize);
}

CPacketBuffer::CPacketBuffer(void)
{
  pb_slSize = 0;
  pb_ulLastSequenceOut = 0;
  pb_ulNumOfPackets = 0;
  pb_ulNumOfReliablePackets = 0;
  pb_ppbsStats = NULL;
  pb_pbsLimits.Clear();
}

CPacketBuffer::~CPacketBuffer(void)
{
  Clear();
}

void CPacketBuffer::Clear(void)
{
  while (!pb_lhPacketStorage.IsEmpty()) {
    CPacket *ppkt = &PacketOfNode(pb_lhPacketStorage.IterationHead());
    // Unlink reads the packet's flags and size, so it has to come before the delete.
    Unlink(*ppkt);
    delete ppkt;
  }
  pb_slSize = 0;
  pb_ulLastSequenceOut = 0;
  pb_ulNumOfPackets = 0;
  pb_ulNumOfReliablePackets = 0;
  pb_pbsLimits.Clear();
}

BOOL CPacketBuffer::IsEmpty(void) const
{
  return pb_ulNumOfPackets == 0;
}

CTimerValue CPacketBuffer::GetPacketSendTime(SLONG slSize)
{
  // Without a shared link the buffer's own limits decide alone. With one, a shared limit of 64000
  // against an own limit of 128000 picks the shared link; at equal limits the own link decides.
  if (pb_ppbsStats == NULL) {
    return pb_pbsLimits.GetPacketSendTime(slSize);
  }
  // the narrower link decides; the other one is kept in step with it
  if (pb_ppbsStats->pbs_fBandwidthLimit > 0 && pb_ppbsStats->pbs_fBandwidthLimit < pb_pbsLimits.pbs_fBandwidthLimit) {
    pb_pbsLimits.pbs_tvLastTime = pb_ppbsStats->GetPacketSendTime(slSize);
    return pb_pbsLimits.pbs_tvLastTime;
  }
  pb_ppbsStats->pbs_tvLastTime = pb_pbsLimits.GetPacketSendTime(slSize);
  return pb_ppbsStats->pbs_tvLastTime;
}

void CPacketBuffer::Link(CPacket &pkt, CListNode &lnBefore)
{
  lnBefore.AddBefore(pkt.pkt_lnNode);
  pb_ulNumOfPackets++;
  // Flags and size must not change while the packet is listed: Unlink subtracts by their values at
  // that time, and the counts would drift.
  if (pkt.pkt_ubFlags & PKT_RELIABLE) {
    pb_ulNumOfReliablePackets++;
  }
  pb_slSize += pkt.GetPayloadSize();
}

void CPacketBuffer::Unlink(CPacket &pkt)
{
  // A packet of another buffer would come off that buffer's list but be subtracted from this one's
  // counts.
  ASSERT(pkt.pkt_lnNode.IsLinked() && &pkt.pkt_lnNode.GetHead() == &pb_lhPacketStorage);
  pkt.pkt_lnNode.Remove();
  pb_ulNumOfPackets--;
  if (pkt.pkt_ubFlags & PKT_RELIABLE) {
    pb_ulNumOfReliablePackets--;
  }
  pb_slSize -= pkt.GetPayloadSize();
}

BOOL CPacketBuffer::AppendPacket(CPacket &pkt, BOOL bDelay)
{
  // The link is charged for the whole datagram, header included, whereas pb_slSize counts payload
  // only.
  pkt.pkt_tvSendTime = bDelay ? GetPacketSendTime(pkt.pkt_slSize) : _pTimer->GetHighPrecisionTimer();
  Link(pkt, pb_lhPacketStorage.TailMarker());
  return TRUE;
}

BOOL CPacketBuffer::InsertPacket(CPacket &pkt, BOOL bDelay)
{
  // in front of the first one above it; after all of them as it is, stamp and all
  for (CListNode *pln = &pb_lhPacketStorage.IterationHead(); !pln->IsTailMarker(); pln = &pln->Succ()) {
    const CPacket &pktListed = PacketOfNode(*pln);
    // Finding a duplicate relies on ascending order, since the scan ends at the first higher
    // sequence. On FALSE the packet still belongs to the caller.
    if (pktListed.pkt_ulSequence == pkt.pkt_ulSequence) {
      return FALSE;
    }
    // With 5 and 8 listed, 7 is stamped and goes in front of 8, while 9 passes both and lands at
    // the tail.
    if (pktListed.pkt_ulSequence > pkt.pkt_ulSequence) {
      pkt.pkt_tvSendTime = bDelay ? GetPacketSendTime(pkt.pkt_slSize) : _pTimer->GetHighPrecisionTimer();
      Link(pkt, *pln);
      return TRUE;
    }
  }
  Link(pkt, pb_lhPacketStorage.TailMarker());
  return TRUE;
}

BOOL CPacketBuffer::Retry(CPacket &pkt)
{
  // The packet must already be off its list, as AppendPacket links it again. The raised count
  // makes CanRetry wait longer next time.
  pkt.pkt_ubRetries++;
  if (net_bReportPackets == 1) {
    CPrintF("Retrying sequence: %d, reliable flag: %d\n", pkt.pkt_ulSequence, pkt.pkt_ubFlags);
  }
  return AppendPacket(pkt, TRUE);
}

CPacket *CPacketBuffer::PeekFirstPacket(void)
{
  ASSERT(!IsEmpty());
  return &PacketOfNode(pb_lhPacketStorage.IterationHead());
}

CPacket *CPacketBuffer::GetFirstPacket(void)
{
  CPacket *ppkt = PeekFirstPacket();
  Unlink(*ppkt);
  // A resent packet can leave after higher sequences, so the value is only ever raised here.
  if (ppkt->pkt_ulSequence > pb_ulLastSequenceOut) {
    pb_ulLastSequenceOut = ppkt->pkt_ulSequence;
  }
  return ppkt;
}

BOOL CPacketBuffer::RemoveFirstPacket(BOOL bDelete)
{
  CPacket *ppkt = GetFirstPacket();
  // The pointer is not handed back, so a caller passing FALSE must already hold it, for instance
  // from PeekFirstPacket.
  if (bDelete) {
    delete ppkt;
  }
  return TRUE;
}

ULONG CPacketBuffer::GetFirstSequence(void)
{
  return PeekFirstPacket()->pkt_ulSequence;
}

ULONG CPacketBuffer::GetLastSequence(void)
{
  ASSERT(!IsEmpty());
  return PacketOfNode(pb_lhPacketStorage.IterationTail()).pkt_ulSequence;
}

CPacket *CPacketBuffer::PeekPacket(ULONG ulSequence)
{
  // The scan cannot stop at a higher sequence, because Retry may have put a lower one behind it.
  for (CListNode *pln = &pb_lhPacketStorage.IterationHead(); !pln->IsTailMarker(); pln = &pln->Succ()) {
    CPacket *ppkt = &PacketOfNode(*pln);
    if (ppkt->pkt_ulSequence == ulSequence) {
      return ppkt;
    }
  }
  return NULL;
}

CPacket *CPacketBuffer::GetPacket(ULONG ulSequence)
{
  CPacket *ppkt = PeekPacket(ulSequence);
  if (ppkt != NULL) {
    Unlink(*ppkt);
  }
  return ppkt;
}

void CPacketBuffer::RemovePacket(ULONG ulSequence, BOOL bDelete)
{
  CPacket *ppkt;
  // AppendPacket accepts a sequence that is already listed, hence the loop until none is left.
  while ((ppkt = GetPacket(ulSequence)) != NULL) {
    if (bDelete) {
      delete ppkt;
    }
  }
}

BOOL CPacketBuffer::IsSequenceInBuffer(ULONG ulSequence)
{
  return PeekPacket(ulSequence) != NULL;
}

CPacket *CPacketBuffer::GetConnectRequestPacket(void)
{
  for (CListNode *pln = &pb_lhPacketStorage.IterationHead(); !pln->IsTailMarker(); pln = &pln->Succ()) {
    CPacket *ppkt = &PacketOfNode(*pln);
    if (ppkt->pkt_ubFlags & PKT_CONNECT_REQUEST) {
      Unlink(*ppkt);
      return ppkt;
    }
  }
  return NULL;
}

void CPacketBuffer::RemoveConnectResponsePackets(void)
{
  CListNode *pln = &pb_lhPacketStorage.IterationHead();
  while (!pln->IsTailMarker()) {
    CPacket *ppkt = &PacketOfNode(*pln);
    // The node lies inside the packet, so the step to the next one must come before the delete.
    pln = &pln->Succ();
    if (ppkt->pkt_ubFlags & PKT_CONNECT_RESPONSE) {
      Unlink(*ppkt);
      delete ppkt;
    }
  }
}

BOOL CPacketBuffer::CheckSequence(SLONG &slSize)
{
  slSize = 0;
  if (IsEmpty() || !PeekFirstPacket()->IsReliableHead()) {
    return FALSE;
  }
  // Starting one below the head lets the first packet pass the gap test; for sequence 0 the
  // unsigned value wraps around and back.
  ULONG ulPrevious = PeekFirstPacket()->pkt_ulSequence - 1;
  for (CListNode *pln = &pb_lhPacketStorage.IterationHead(); !pln->IsTailMarker(); pln = &pln->Succ()) {
    const CPacket &pkt = PacketOfNode(*pln);
    if (pkt.pkt_ulSequence != ulPrevious + 1) {
      return FALSE;  // a gap: the size so far shows how much has come
    }
    ulPrevious = pkt.pkt_ulSequence;
    slSize += pkt.GetPayloadSize();
    // Sequences 10, 11 and 12 with payloads of 1400, 1400 and 200 bytes, the last one flagged as
    // tail, give TRUE and 3000. Without 11 the result is FALSE and 1400. A message of one packet
    // carries both flags and ends in the first pass.
    if (pkt.IsReliableTail()) {
      return TRUE;
    }
  }
  return FALSE;
}
