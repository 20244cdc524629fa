/*
 * Builds and takes apart the datagrams of the game protocol and decides when one is due for
 * resending. WriteToPacket forms the header bytes from its arguments, while WriteToPacketRaw
 * decodes the fields from bytes that arrived; either way fields and header agree afterwards.
 * ReadFromPacket then copies the payload out. The list link is handled apart from the content:
 * assignment leaves it alone, and Clear and Drop undo it without telling the CPacketBuffer, whose
 * counts only its own Unlink corrects.
 */
#include <Engine/Network/Packet.h>

#include <Engine/Base/ByteOrder.h>
#include <Engine/Network/Network.h>

#include <cstring>

void CAddress::MakeBroadcast(void)
{
  adr_uwPort = UWORD(net_iPort);
  adr_uwID = 0;
}

CPacket::CPacket(void)
{
  pkt_ulSequence = 0;
  pkt_adrAddress.adr_ulAddress = 0;
  pkt_adrAddress.adr_uwPort = 0;
  pkt_adrAddress.adr_uwID = 0;
  Clear();
}

CPacket::CPacket(const CPacket &pkt)
{
  *this = pkt;
}

CPacket::~CPacket(void)
{
  Clear();
}

CPacket &CPacket::operator=(const CPacket &pkt)
{
  pkt_ulSequence = pkt.pkt_ulSequence;
  pkt_ubFlags = pkt.pkt_ubFlags;
  pkt_slSize = pkt.pkt_slSize;
  pkt_slTransferSize = pkt.pkt_slTransferSize;
  pkt_ubRetries = pkt.pkt_ubRetries;
  pkt_tvSendTime = pkt.pkt_tvSendTime;
  pkt_adrAddress = pkt.pkt_adrAddress;
  memcpy(pkt_aubData, pkt.pkt_aubData, pkt.pkt_slSize);
  return *this;
}

void CPacket::Clear(void)
{
  pkt_ubFlags = 0;
  pkt_slSize = 0;
  pkt_slTransferSize = 0;
  pkt_ubRetries = 0;
  pkt_tvSendTime = CTimerValue(0LL);
  if (pkt_lnNode.IsLinked()) {
    pkt_lnNode.Remove();
  }
}

BOOL CPacket::WriteToPacket(const void *pv, SLONG slSize, UBYTE ubFlags, ULONG ulSequence,
                            UWORD uwClientID, SLONG slTransferSize)
{
  ASSERT(slSize >= 0 && slSize <= MAX_PACKET_SIZE);
  pkt_ubFlags = ubFlags;
  pkt_ulSequence = ulSequence;
  pkt_adrAddress.adr_uwID = uwClientID;
  pkt_slTransferSize = slTransferSize;
  // 100 bytes of payload give a pkt_slSize of 111, from which GetPayloadSize gets 100 back.
  pkt_slSize = slSize + MAX_HEADER_SIZE;
  pkt_aubData[0] = ubFlags;
  WriteLE32(pkt_aubData + 1, ulSequence);
  WriteLE16(pkt_aubData + 5, uwClientID);
  WriteLE32(pkt_aubData + 7, ULONG(slTransferSize));
  if (slSize > 0) {
    memcpy(pkt_aubData + MAX_HEADER_SIZE, pv, slSize);  // an empty message may come without memory
  }
  return TRUE;
}

BOOL CPacket::WriteToPacketRaw(const void *pv, SLONG slSize)
{
  memcpy(pkt_aubData, pv, slSize);
  pkt_ubFlags = pkt_aubData[0];
  pkt_ulSequence = ReadLE32(pkt_aubData + 1);
  pkt_adrAddress.adr_uwID = ReadLE16(pkt_aubData + 5);
  pkt_slTransferSize = SLONG(ReadLE32(pkt_aubData + 7));
  pkt_slSize = slSize;
  return TRUE;
}

BOOL CPacket::ReadFromPacket(void *pv, SLONG &slExpectedSize)
{
  // The caller passes its room in slExpectedSize; when the payload is larger, that value and the
  // memory stay untouched.
  if (slExpectedSize < GetPayloadSize()) {
    return FALSE;
  }
  if (GetPayloadSize() > 0) {
    memcpy(pv, GetPayload(), GetPayloadSize());
  }
  slExpectedSize = GetPayloadSize();
  return TRUE;
}

BOOL CPacket::IsBroadcast(void) const
{
  return pkt_adrAddress.adr_uwID == 0 || pkt_adrAddress.adr_uwID == BROADCAST_CLIENT_ID;
}

INDEX CPacket::CanRetry(void)
{
  // The count is tested before the time, so a packet out of resends gives 2 even while its last
  // wait still runs.
  if (pkt_ubRetries >= net_iMaxSendRetries) {
    return 2;
  }
  // the waiting time grows with every resend: count by wait in single precision, counts in double
  const FLOAT fWait = FLOAT(pkt_ubRetries + 1) * net_fSendRetryWait;
  // After two resends the wait is three times net_fSendRetryWait, counted from pkt_tvSendTime,
  // which CPacketBuffer::Retry stamps anew.
  const CTimerValue tvDeadline = pkt_tvSendTime + CTimerValue(SQUAD(DOUBLE(fWait) * DOUBLE(_pTimer->tm_llCounterFrequency)));
  return _pTimer->GetHighPrecisionTimer() < tvDeadline ? 1 : 0;
}

void CPacket::Drop(void)
{
  if (pkt_lnNode.IsLinked()) {
    pkt_lnNode.Remove();
  }
}
