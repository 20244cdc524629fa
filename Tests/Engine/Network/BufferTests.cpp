// The byte ring's growth and order, and whole blocks that become readable when a simulated
// link would have delivered them.

#include "TransportTestSupport.h"
#include "../Base/StreamTestSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Network/Buffer.h>

#include <cstring>
#include <numeric>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace buffertests {

using namespace nettest;

namespace {

typedef std::vector<UBYTE> Bytes;

Bytes Counting(size_t ctBytes, UBYTE ubFirst = 0)
{
  Bytes aub(ctBytes);
  std::iota(aub.begin(), aub.end(), ubFirst);
  return aub;
}

TEST(Buffer, GrowsInWholeStepsKeepingTheOrder)
{
  const struct { SLONG slWrite; SLONG slAllocated; } acases[] = {{1, 1024}, {1024, 1024}, {1025, 2048}};
  for (const auto &c : acases) {
    CBuffer bu;
    bu.WriteBytes(Counting(c.slWrite).data(), c.slWrite);
    EXPECT_EQ(bu.bu_slSize, c.slAllocated) << c.slWrite;
    EXPECT_EQ(bu.QueryReadBytes(), c.slWrite);
  }

  // a full ring whose data wraps: growing moves the wrapped part so that the order holds
  CBuffer bu;
  bu.SetAllocationStep(16);
  bu.WriteBytes(Counting(10).data(), 10);
  Bytes aub(16);
  EXPECT_EQ(bu.ReadBytes(aub.data(), 6), 6);
  bu.WriteBytes(Counting(12, 10).data(), 12);        // 6 bytes up to the end, 6 wrapped
  EXPECT_EQ(bu.bu_slFree, 0);
  EXPECT_EQ(bu.bu_slReadOffset, bu.bu_slWriteOffset);
  bu.WriteBytes(Counting(3, 22).data(), 3);          // grows by one step
  EXPECT_EQ(bu.bu_slSize, 32);
  Bytes aubAll(40);
  EXPECT_EQ(bu.ReadBytes(aubAll.data(), 40), 19);    // no more than waits
  EXPECT_EQ(Bytes(aubAll.begin(), aubAll.begin() + 19), Counting(19, 6));
  EXPECT_EQ(bu.ReadBytes(aubAll.data(), 1), 0);

  // expanding grows to exactly the size asked, keeping wrapped bytes in order; a size below
  // the ring's would lose bytes, and leaves it as it is
  CBuffer buExpand;
  buExpand.SetAllocationStep(8);
  buExpand.WriteBytes(Counting(8).data(), 8);
  EXPECT_EQ(buExpand.ReadBytes(aub.data(), 5), 5);
  buExpand.WriteBytes(Counting(4, 8).data(), 4);     // 3 bytes at the end, 4 wrapped
  buExpand.Expand(4);
  EXPECT_EQ(buExpand.bu_slSize, 8);
  buExpand.Expand(13);
  EXPECT_EQ(buExpand.bu_slSize, 13);
  EXPECT_EQ(buExpand.ReadBytes(aubAll.data(), 40), 7);
  EXPECT_EQ(Bytes(aubAll.begin(), aubAll.begin() + 7), Counting(7, 5));

  // bytes read can be put back; others skipped; and the whole moved to another buffer
  bu.WriteBytes(Counting(5).data(), 5);
  bu.ReadBytes(aub.data(), 3);
  bu.UnreadBytes(3);
  EXPECT_EQ(bu.SkipBytes(1), 1);
  CBuffer buOther;
  buOther.MoveBuffer(bu);
  EXPECT_EQ(bu.QueryReadBytes(), 0);
  EXPECT_EQ(buOther.ReadBytes(aub.data(), 16), 4);
  EXPECT_EQ(Bytes(aub.begin(), aub.begin() + 4), Counting(4, 1));

  // negative writes are refused, and negative reads take nothing
  bu.WriteBytes(aub.data(), -1);
  EXPECT_EQ(bu.QueryReadBytes(), 0);
  bu.WriteBytes(Counting(3).data(), 3);
  EXPECT_EQ(bu.ReadBytes(aub.data(), -1), 0);
  EXPECT_EQ(bu.SkipBytes(-1), 0);
  streamtest::EnableStreamsOnce();
  CTMemoryStream strm;
  EXPECT_EQ(bu.ReadBytesToStream(strm, -1), 0);
  EXPECT_EQ(bu.QueryReadBytes(), 3);
}

class BlockBuffer : public TransportTest {
protected:
  void SetUp() override {
    TransportTest::SetUp();
    Counter() = 5 * FREQUENCY;
  }
};

TEST_F(BlockBuffer, ABlockIsReadWholeOrNotAtAll)
{
  CBlockBuffer bb;
  const Bytes aubBlock = Counting(100);
  bb.WriteBlock(aubBlock.data(), 100);
  SLONG slExpected, slReceived;
  bb.PeekBlockSize(slExpected, slReceived);
  EXPECT_EQ(slExpected, 100);
  EXPECT_EQ(slReceived, 100);

  // too small a destination: the block stays and its size is reported
  Bytes aub(200);
  SLONG slSize = 99;
  EXPECT_FALSE(bb.ReadBlock(aub.data(), slSize));
  EXPECT_EQ(slSize, 100);
  EXPECT_TRUE(bb.ReadBlock(aub.data(), slSize));
  EXPECT_EQ(Bytes(aub.begin(), aub.begin() + slSize), aubBlock);
  bb.UnreadBlock(100);
  EXPECT_EQ(bb.QueryReadBytes(), 112);

  // an incomplete block is not read and nothing is consumed
  CBlockBuffer bbPart;
  Bytes aubRaw(112);
  EXPECT_EQ(bb.ReadRawBlock(aubRaw.data(), 112), 112);
  bbPart.WriteBytes(aubRaw.data(), 60);
  slSize = 200;
  EXPECT_FALSE(bbPart.ReadBlock(aub.data(), slSize));
  EXPECT_EQ(bbPart.QueryReadBytes(), 60);
  bbPart.PeekBlockSize(slExpected, slReceived);
  EXPECT_EQ(slExpected, 100);
  EXPECT_EQ(slReceived, 48);
  bbPart.WriteBytes(aubRaw.data() + 60, 52);
  streamtest::EnableStreamsOnce();
  CTMemoryStream strm;
  ASSERT_TRUE(bbPart.ReadBlockToStream(strm));
  EXPECT_EQ(Bytes(strm.ms_pubBuffer, strm.ms_pubBuffer + strm.GetStreamSize()), aubBlock);

  // a stream that fails keeps the block, header and all, in the buffer
  bb.WriteBlock(aubBlock.data(), 100);
  const ULONG ulCapacity = _ulMaxLenghtOfSavingFile;
  _ulMaxLenghtOfSavingFile = 50;
  CTMemoryStream strmSmall;
  _ulMaxLenghtOfSavingFile = ulCapacity;
  streamtest::CaptureConsole();
  EXPECT_FALSE(bb.ReadBlockToStream(strmSmall));
  EXPECT_NE(std::string(con_strCapture.str_String).find("Buffer error reading to stream: Cannot write 100 bytes"), std::string::npos);
  EXPECT_EQ(bb.QueryReadBytes(), 112);

  // a block of negative size is refused whole: a header without its data would make the next
  // raw read hand out part of a header as a block
  bb.WriteBlock(aubBlock.data(), -5);
  EXPECT_NE(std::string(con_strCapture.str_String).find("WARNING: WriteBytes(): slSize<0\n!"), std::string::npos);
  EXPECT_EQ(bb.QueryReadBytes(), 112);
}

// Raw bytes name their own block sizes: a header of negative size is written whole and the bytes
// after it start the next block (counting the header into a size at or below zero would take the
// same header again for ever); a header cut short at the end of the input is dropped.
TEST_F(BlockBuffer, ARawHeaderOfNegativeSizeEndsItsBlockAtOnce)
{
  auto Header = [](SLONG slSize) {
    Bytes aub(12, 0);
    memcpy(aub.data(), &slSize, 4);
    return aub;
  };
  Bytes aubRaw = Header(-20);
  const Bytes aubNext = Header(3);
  aubRaw.insert(aubRaw.end(), aubNext.begin(), aubNext.end());
  aubRaw.insert(aubRaw.end(), {7, 8, 9});
  CBlockBuffer bb;
  bb.WriteRawBlock(aubRaw.data(), SLONG(aubRaw.size()));
  EXPECT_EQ(bb.QueryReadBytes(), 27);
  Bytes aub(16);
  SLONG slSize = 16;
  ASSERT_TRUE(bb.ReadBlock(aub.data(), slSize));
  EXPECT_EQ(slSize, 0);
  slSize = 16;
  ASSERT_TRUE(bb.ReadBlock(aub.data(), slSize));
  EXPECT_EQ(Bytes(aub.begin(), aub.begin() + slSize), (Bytes{7, 8, 9}));

  bb.WriteRawBlock(aubNext.data(), 5);
  EXPECT_EQ(bb.QueryReadBytes(), 0);
}

TEST_F(BlockBuffer, BlocksArriveWhenTheLinkWouldDeliverThem)
{
  CBlockBufferStats bbs = {0.0f, 0.0f, 8000.0f, CTimerValue(0LL)};
  CBlockBuffer bb;
  bb.bb_pbbsStats = &bbs;
  const Bytes aub1 = Counting(1000, 1), aub2 = Counting(1000, 2);
  bb.WriteBlock(aub1.data(), 1000);
  bb.WriteBlock(aub2.data(), 1000);

  Bytes aub(1000);
  SLONG slSize = 1000;
  Advance(0.999999);
  EXPECT_FALSE(bb.ReadBlock(aub.data(), slSize));
  Advance(0.000001);
  ASSERT_TRUE(bb.ReadBlock(aub.data(), slSize));
  EXPECT_EQ(aub, aub1);
  EXPECT_FALSE(bb.ReadBlock(aub.data(), slSize));
  Advance(1.0);
  ASSERT_TRUE(bb.ReadBlock(aub.data(), slSize));
  EXPECT_EQ(aub, aub2);
}

TEST_F(BlockBuffer, MovingTakesOnlyDueBlocksAndRestampsThem)
{
  CBlockBufferStats bbsFrom = {1.0f, 0.0f, 0.0f, CTimerValue(0LL)};
  CBlockBufferStats bbsTo = {0.5f, 0.0f, 0.0f, CTimerValue(0LL)};
  CBlockBuffer bbFrom, bbTo;
  bbFrom.bb_pbbsStats = &bbsFrom;
  bbTo.bb_pbbsStats = &bbsTo;
  const Bytes aub1 = Counting(300, 1), aub2 = Counting(20, 2);
  bbFrom.WriteBlock(aub1.data(), 300);               // due in 1 s
  Advance(0.5);
  bbFrom.WriteBlock(aub2.data(), 20);                // due in 1.5 s
  Advance(0.5);
  bbTo.MoveBlockBuffer(bbFrom);
  EXPECT_EQ(bbFrom.QueryReadBytes(), 32);            // the second stays where it was
  EXPECT_EQ(bbTo.QueryReadBytes(), 312);

  Bytes aub(300);
  SLONG slSize = 300;
  EXPECT_FALSE(bbTo.ReadBlock(aub.data(), slSize));  // another half second on this link
  Advance(0.5);
  ASSERT_TRUE(bbTo.ReadBlock(aub.data(), slSize));
  EXPECT_EQ(aub, aub1);
  bbTo.MoveBlockBuffer(bbFrom);
  EXPECT_TRUE(bbFrom.QueryReadBytes() == 0);
  Advance(0.5);
  slSize = 300;
  ASSERT_TRUE(bbTo.ReadBlock(aub.data(), slSize));
  EXPECT_EQ(Bytes(aub.begin(), aub.begin() + slSize), aub2);
}

}  // namespace

}  // namespace buffertests
