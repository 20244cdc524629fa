// The datagram header written and read field by field, the payload's capacity check, and the
// resend timing of a reliable packet on the hand-moved clock.

#include "TransportTestSupport.h"

#include <Engine/Network/Packet.h>

#include <cstring>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace packettests {

using namespace nettest;

namespace {

const std::vector<UBYTE> HEADER_ABC = {0x07, 0x05, 0x00, 0x00, 0x00, 0x34, 0x12, 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63};

TEST(Packet, HeaderIsElevenLittleEndianBytesBeforeThePayload)
{
  CPacket pkt;
  pkt.WriteToPacket("abc", 3, 0x07, 5, 0x1234, 3);
  EXPECT_EQ(std::vector<UBYTE>(pkt.pkt_aubData, pkt.pkt_aubData + pkt.pkt_slSize), HEADER_ABC);
  EXPECT_EQ(pkt.pkt_adrAddress.adr_uwID, 0x1234);

  CPacket pktRead;
  ASSERT_TRUE(pktRead.WriteToPacketRaw(HEADER_ABC.data(), SLONG(HEADER_ABC.size())));
  EXPECT_EQ(pktRead.pkt_ubFlags, 0x07);
  EXPECT_EQ(pktRead.pkt_ulSequence, 5u);
  EXPECT_EQ(pktRead.pkt_adrAddress.adr_uwID, 0x1234);
  EXPECT_EQ(pktRead.pkt_slTransferSize, 3);
  EXPECT_EQ(pktRead.pkt_slSize, 14);

  // a copy carries the datagram but not the list link
  CPacket pktCopy(pktRead);
  EXPECT_EQ(std::vector<UBYTE>(pktCopy.pkt_aubData, pktCopy.pkt_aubData + pktCopy.pkt_slSize), HEADER_ABC);
  EXPECT_FALSE(pktCopy.pkt_lnNode.IsLinked());
}

TEST(Packet, PayloadIsReadOnlyIntoEnoughRoom)
{
  CPacket pkt;
  pkt.WriteToPacketRaw(HEADER_ABC.data(), SLONG(HEADER_ABC.size()));
  char ach[4] = {'x', 'x', 'x', 'x'};
  SLONG slSize = 2;
  EXPECT_FALSE(pkt.ReadFromPacket(ach, slSize));
  EXPECT_EQ(slSize, 2);
  EXPECT_EQ(ach[0], 'x');
  slSize = 4;
  EXPECT_TRUE(pkt.ReadFromPacket(ach, slSize));
  EXPECT_EQ(slSize, 3);
  EXPECT_EQ(std::string(ach, 3), "abc");
}

TEST(Packet, BroadcastIdsAreZeroAndSlashSlash)
{
  const struct { UWORD uwID; BOOL bBroadcast; } acases[] = {
    {0, TRUE}, {0x2F2F, TRUE}, {1, FALSE}, {0x2F2E, FALSE}, {0x2F30, FALSE}, {0xFFFF, FALSE},
  };
  for (const auto &c : acases) {
    CPacket pkt;
    pkt.WriteToPacket("", 0, 0x00, 1, c.uwID, 0);
    EXPECT_EQ(pkt.IsBroadcast(), c.bBroadcast) << c.uwID;
  }
  CAddress adr{0x0A000001, 1234, 7};
  net_iPort = 0x16400;  // only the low 16 bits make the port
  adr.MakeBroadcast();
  EXPECT_EQ(adr.adr_ulAddress, 0x0A000001u);
  EXPECT_EQ(adr.adr_uwPort, 0x6400);
  EXPECT_EQ(adr.adr_uwID, 0);
  net_iPort = 25600;
}

using PacketRetry = TransportTest;

TEST_F(PacketRetry, ResendsFallDueHalfASecondLongerAfterEachSending)
{
  CPacket pkt;
  for (UBYTE ubRetries = 0; ubRetries < 10; ubRetries++) {
    pkt.pkt_ubRetries = ubRetries;
    pkt.pkt_tvSendTime = _pTimer->GetHighPrecisionTimer();
    const SQUAD llWait = SQUAD(ubRetries + 1) * FREQUENCY / 2;
    Advance(DOUBLE(llWait - 1) / FREQUENCY);
    EXPECT_EQ(pkt.CanRetry(), 1) << int(ubRetries);
    Advance(1.0 / FREQUENCY);
    EXPECT_EQ(pkt.CanRetry(), 0) << int(ubRetries);
  }
  // at the limit it is given up whatever the time
  pkt.pkt_ubRetries = 10;
  pkt.pkt_tvSendTime = _pTimer->GetHighPrecisionTimer() + CTimerValue(100 * FREQUENCY);
  EXPECT_EQ(pkt.CanRetry(), 2);
  net_iMaxSendRetries = 11;
  EXPECT_EQ(pkt.CanRetry(), 1);
}

}  // namespace

}  // namespace packettests
