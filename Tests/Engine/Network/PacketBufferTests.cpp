// Packet buffers: order by sequence, running counts, whole reliable messages at the head, and
// send times from a simulated link.

#include "TransportTestSupport.h"

#include <Engine/Network/PacketBuffer.h>

#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace packetbuffertests {

using namespace nettest;

namespace {

using PacketBuffer = TransportTest;

std::vector<ULONG> Sequences(CPacketBuffer &pb)
{
  std::vector<ULONG> aul;
  for (CListNode *pln = &pb.pb_lhPacketStorage.IterationHead(); !pln->IsTailMarker(); pln = &pln->Succ()) {
    aul.push_back(PacketOfNode(*pln).pkt_ulSequence);
  }
  return aul;
}

TEST_F(PacketBuffer, InsertKeepsSequenceOrderAndRefusesDuplicates)
{
  CPacketBuffer pb;
  for (ULONG ul : {5u, 3u, 4u}) {
    EXPECT_TRUE(pb.InsertPacket(*MakePacket(0x00, ul, 1, {1, 2}), FALSE));
  }
  EXPECT_EQ(Sequences(pb), (std::vector<ULONG>{3, 4, 5}));
  CPacket *ppktDuplicate = MakePacket(0x00, 4, 1, {1});
  EXPECT_FALSE(pb.InsertPacket(*ppktDuplicate, FALSE));
  EXPECT_FALSE(ppktDuplicate->pkt_lnNode.IsLinked());
  delete ppktDuplicate;
  EXPECT_EQ(pb.pb_ulNumOfPackets, 3u);
  EXPECT_EQ(pb.pb_slSize, 6);
  EXPECT_EQ(pb.GetFirstSequence(), 3u);
  EXPECT_EQ(pb.GetLastSequence(), 5u);
}

TEST_F(PacketBuffer, CountsFollowAppendAndTakingTheHead)
{
  CPacketBuffer pbOther;
  pbOther.AppendPacket(*MakePacket(0x07, 7, 1, std::vector<UBYTE>(100)), FALSE);
  EXPECT_EQ(pbOther.pb_ulNumOfPackets, 1u);
  EXPECT_EQ(pbOther.pb_ulNumOfReliablePackets, 1u);
  EXPECT_EQ(pbOther.pb_slSize, 100);
  CPacket *ppkt = pbOther.GetFirstPacket();
  EXPECT_EQ(ppkt->pkt_ulSequence, 7u);
  EXPECT_EQ(pbOther.pb_ulNumOfPackets, 0u);
  EXPECT_EQ(pbOther.pb_ulNumOfReliablePackets, 0u);
  EXPECT_EQ(pbOther.pb_slSize, 0);
  EXPECT_EQ(pbOther.pb_ulLastSequenceOut, 7u);
  // a lower sequence taken later does not lower it
  pbOther.AppendPacket(*MakePacket(0x00, 2, 1, {}), FALSE);
  pbOther.RemoveFirstPacket(TRUE);
  EXPECT_EQ(pbOther.pb_ulLastSequenceOut, 7u);
  delete ppkt;
}

TEST_F(PacketBuffer, CheckSequenceFindsAWholeMessageAtTheHead)
{
  struct Row { ULONG ulSequence; UBYTE ubFlags; SLONG slSize; };
  const struct { std::vector<Row> arows; BOOL bComplete; SLONG slSize; } acases[] = {
    {{{7, 0x03, 1400}, {8, 0x01, 1400}, {9, 0x05, 200}}, TRUE, 3000},
    {{{7, 0x03, 1400}, {9, 0x05, 200}}, FALSE, 1400},                 // the middle is missing
    {{{8, 0x01, 1400}, {9, 0x05, 200}}, FALSE, 0},                    // the head is missing
    {{{7, 0x03, 1400}, {8, 0x01, 1400}}, FALSE, 2800},                // no tail yet
    {{{4, 0x07, 0}, {5, 0x07, 9}}, TRUE, 0},                          // an empty message first
    {{}, FALSE, 0},
  };
  for (const auto &c : acases) {
    CPacketBuffer pb;
    for (const Row &r : c.arows) {
      pb.InsertPacket(*MakePacket(r.ubFlags, r.ulSequence, 1, std::vector<UBYTE>(r.slSize)), FALSE);
    }
    SLONG slSize = -1;
    EXPECT_EQ(pb.CheckSequence(slSize), c.bComplete) << c.arows.size();
    EXPECT_EQ(slSize, c.slSize) << c.arows.size();
  }
}

TEST_F(PacketBuffer, RemovingBySequenceTakesEveryCopy)
{
  CPacketBuffer pb;
  for (ULONG ul : {3u, 6u, 3u, 4u, 3u}) {
    pb.AppendPacket(*MakePacket(0x01, ul, 1, {1}), FALSE);
  }
  pb.RemovePacket(3, TRUE);
  EXPECT_EQ(Sequences(pb), (std::vector<ULONG>{6, 4}));
  EXPECT_EQ(pb.pb_ulNumOfReliablePackets, 2u);
  EXPECT_EQ(pb.pb_ulLastSequenceOut, 0u);

  // hand-shake packets are found by their flags
  pb.AppendPacket(*MakePacket(0x27, 8, 0x2F2F, {1, 0}), FALSE);
  pb.AppendPacket(*MakePacket(0x17, 9, 0x2F2F, {0x41}), FALSE);
  pb.AppendPacket(*MakePacket(0x27, 10, 0x2F2F, {2, 0}), FALSE);
  pb.RemoveConnectResponsePackets();
  CPacket *ppktRequest = pb.GetConnectRequestPacket();
  ASSERT_NE(ppktRequest, nullptr);
  EXPECT_EQ(ppktRequest->pkt_ulSequence, 9u);
  delete ppktRequest;
  EXPECT_EQ(pb.GetConnectRequestPacket(), nullptr);
  EXPECT_EQ(Sequences(pb), (std::vector<ULONG>{6, 4}));
  EXPECT_EQ(pb.pb_ulNumOfReliablePackets, 2u);
}

TEST_F(PacketBuffer, SendTimesQueueOnTheNarrowerLink)
{
  CPacketBufferStats pbsShared = {0.0f, 0.0f, 8000.0f, CTimerValue(0LL)};
  CPacketBuffer pb;
  pb.pb_ppbsStats = &pbsShared;

  // the own link is unlimited: packets leave now, and the shared link keeps in step
  Advance(1.0);
  pb.AppendPacket(*MakePacket(0x00, 1, 1, std::vector<UBYTE>(989)), TRUE);
  EXPECT_EQ(pb.PeekFirstPacket()->pkt_tvSendTime.tv_llValue, FREQUENCY);
  EXPECT_EQ(pbsShared.pbs_tvLastTime.tv_llValue, FREQUENCY);

  // below the own bandwidth, the shared link decides: 1000 bytes at 8000 bit/s take a second
  // each, one behind the other
  pb.pb_pbsLimits.pbs_fBandwidthLimit = 16000.0f;
  pb.AppendPacket(*MakePacket(0x00, 2, 1, std::vector<UBYTE>(989)), TRUE);
  pb.AppendPacket(*MakePacket(0x00, 3, 1, std::vector<UBYTE>(989)), TRUE);
  EXPECT_EQ(Sequences(pb), (std::vector<ULONG>{1, 2, 3}));
  EXPECT_EQ(pb.PeekPacket(3)->pkt_tvSendTime.tv_llValue, 3 * FREQUENCY);
  EXPECT_EQ(pb.pb_pbsLimits.pbs_tvLastTime.tv_llValue, 3 * FREQUENCY);

  // Clear forgets the packets and the own limits, not the shared link
  pb.Clear();
  EXPECT_TRUE(pb.IsEmpty());
  EXPECT_EQ(pb.pb_ppbsStats, &pbsShared);
  EXPECT_EQ(pb.pb_pbsLimits.pbs_fBandwidthLimit, 0.0f);
  EXPECT_EQ(pb.pb_pbsLimits.pbs_tvLastTime.tv_llValue, FREQUENCY);
}

TEST_F(PacketBuffer, LatencyAddsAFixedAndARandomPart)
{
  CPacketBufferStats pbs = {0.25f, 0.5f, 0.0f, CTimerValue(0LL)};
  srand(7);
  const DOUBLE dFraction = DOUBLE(rand()) / 2147483648.0;
  srand(7);
  const SQUAD llSend = pbs.GetPacketSendTime(100).tv_llValue;
  EXPECT_EQ(llSend, SQUAD(DOUBLE(0.25f + 0.5f * FLOAT(dFraction)) * FREQUENCY));
  // a later packet never leaves before an earlier one; without latency no number is drawn
  pbs.pbs_fLatencyVariation = 0.0f;
  pbs.pbs_fLatencyLimit = 0.0f;
  srand(7);
  EXPECT_EQ(pbs.GetPacketSendTime(100).tv_llValue, llSend);
  EXPECT_EQ(DOUBLE(rand()) / 2147483648.0, dFraction);
}

}  // namespace

}  // namespace packetbuffertests
