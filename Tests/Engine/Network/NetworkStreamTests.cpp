/*
 * Checks how a stream keeps sequence-numbered message blocks and how those blocks survive a trip
 * through a message or a file stream. Blocks made by one helper enter a stream, are written out as
 * entries, and are rebuilt from raw bytes and read into a second stream. The resulting list of
 * sequences is then compared as a whole. Damaged input is judged by that same list and by the
 * number of over-reading warnings, so console capture has to restart before each damaged case.
 */
#include "NetworkTestSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Network/NetworkStream.h>

// This file's names, apart from those of the files compiled with it.
namespace networkstreamtests {

using namespace nettest;

namespace {

// A block of the given sequence whose content names it.
CNetworkStreamBlock Block(INDEX iSeq, INDEX iPayload = 0)
{
  // The content is 9 bytes: the type byte and two 4-byte INDEX values. The sizes expected in the
  // tests below are built on that 9.
  CNetworkStreamBlock nsb(MSG_SEQ_ALLACTIONS, iSeq);
  nsb << iSeq << iPayload;
  return nsb;
}

std::vector<INDEX> Sequences(CNetworkStream &ns)
{
  std::vector<INDEX> ai;
  // The list is walked from its head, so the result shows the stored order and not a sorted one.
  FOREACHINLIST(CNetworkStreamBlock, nsb_lnStreamLink, ns.ns_lhBlocks, itnsb) {
    ai.push_back(itnsb->nsb_iSeq);
  }
  return ai;
}

void AddBlocks(CNetworkStream &ns, std::initializer_list<INDEX> aiSeq)
{
  for (INDEX iSeq : aiSeq) {
    // This block ends with each pass of the loop, so the stream has to hold a copy of its own.
    CNetworkStreamBlock nsb = Block(iSeq);
    ns.AddBlock(nsb);
  }
}

// Reads block entries until the end of the message, as a client does.
void ReadAllBlocks(CNetworkStream &ns, CNetworkMessage &nm)
{
  // The limit keeps a read that never advances from hanging the test; the assertion after the loop
  // then reports it.
  for (int i = 0; i < 1000 && !nm.EndOfMessage(); i++) {
    ns.ReadBlock(nm);
  }
  ASSERT_TRUE(nm.EndOfMessage());
}

}  // namespace

TEST(NetworkStream, KeepsBlocksNewestFirstAndEachSequenceOnce)
{
  CNetworkStream ns;
  AddBlocks(ns, {5, 7, 6});
  EXPECT_EQ(Sequences(ns), (std::vector<INDEX>{7, 6, 5}));
  // The same sequence with payload 1234 instead of 0 shows which of the two copies is kept.
  CNetworkStreamBlock nsbOther = Block(6, 1234);
  ns.AddBlock(nsbOther);
  EXPECT_EQ(Sequences(ns), (std::vector<INDEX>{7, 6, 5}));
  CNetworkStreamBlock *pnsb;
  ASSERT_EQ(ns.GetBlockBySequence(6, pnsb), 1);
  INDEX iSeq, iPayload;
  pnsb->Rewind();
  *pnsb >> iSeq >> iPayload;
  EXPECT_EQ(iPayload, 0);  // the first copy stays

  // copies are cut to their content and keep type and cursor
  EXPECT_EQ(pnsb->nm_slCapacity, 9);
  EXPECT_EQ(pnsb->nm_iType, MSG_SEQ_ALLACTIONS);
  EXPECT_EQ(ns.GetUsedMemory(), 3 * (9 + (SLONG)sizeof(CNetworkStreamBlock)));

  CNetworkStream nsCopy;
  nsCopy.Copy(ns);
  EXPECT_EQ(Sequences(nsCopy), (std::vector<INDEX>{7, 6, 5}));
  EXPECT_EQ(nsCopy.GetNewestSequence(), 7);
  nsCopy.Clear();
  EXPECT_EQ(nsCopy.GetNewestSequence(), -1);
  EXPECT_EQ(nsCopy.GetUsedBlocks(), 0);
}

TEST(NetworkStream, LooksUpAndTrimsBySequence)
{
  CNetworkStream ns;
  CNetworkStreamBlock *pnsb = NULL;
  // An empty stream answers 3, as for a sequence newer than all it holds, and the oldest-after
  // query returns its own argument.
  EXPECT_EQ(ns.GetBlockBySequence(1, pnsb), 3);
  EXPECT_EQ(ns.GetOldestSequenceAfter(5), 5);

  AddBlocks(ns, {7, 6, 4});
  // With 7, 6 and 4 held, 1 means found and 3 means newer than the newest, as for 8. 2 means
  // missing but not newer: 5 falls in the gap and 3 lies below the oldest.
  struct {
    INDEX iSeq;
    INDEX iResult;
  } aCases[] = {{6, 1}, {5, 2}, {8, 3}, {3, 2}, {7, 1}, {4, 1}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.iSeq);
    EXPECT_EQ(ns.GetBlockBySequence(c.iSeq, pnsb), c.iResult);
    EXPECT_EQ(pnsb != NULL, c.iResult == 1);
    if (pnsb != NULL) {
      EXPECT_EQ(pnsb->nsb_iSeq, c.iSeq);
    }
  }
  // The answer is the lowest held sequence above the given one: 5 gives 6 and 2 gives 4. Nothing
  // lies above 9, so 9 itself comes back.
  EXPECT_EQ(ns.GetOldestSequenceAfter(5), 6);
  EXPECT_EQ(ns.GetOldestSequenceAfter(2), 4);
  EXPECT_EQ(ns.GetOldestSequenceAfter(9), 9);

  // The named sequence itself stays and only 4 goes. RemoveOlderBlocks below takes a number of
  // blocks to keep instead.
  ns.RemoveOlderBlocksBySequence(6);
  EXPECT_EQ(Sequences(ns), (std::vector<INDEX>{7, 6}));
  ns.RemoveOlderBlocks(1);
  EXPECT_EQ(Sequences(ns), (std::vector<INDEX>{7}));
}

TEST(NetworkStream, BlocksTravelAsEntriesOfAMessage)
{
  CNetworkStream ns;
  AddBlocks(ns, {10, 11, 12});
  CNetworkMessage nm(MSG_GAMESTREAMBLOCKS);
  EXPECT_EQ(ns.WriteBlocksToMessage(nm, 2), 2);
  // An entry is a 4-byte sequence, a 4-byte size and the 9 bytes of content, so two of them after
  // the type byte make 35.
  EXPECT_EQ(nm.nm_slUsed, 1 + 2 * (4 + 4 + 9));
  // Asking for 5 writes the 3 there are. The message now holds 5 entries, and the receiving stream
  // must drop the repeated ones.
  EXPECT_EQ(ns.WriteBlocksToMessage(nm, 5), 3);

  CNetworkMessage nmIn;
  Receive(nmIn, Content(nm));
  CNetworkStream nsIn;
  ReadAllBlocks(nsIn, nmIn);
  EXPECT_EQ(Sequences(nsIn), (std::vector<INDEX>{12, 11, 10}));
  CNetworkStreamBlock *pnsb;
  ASSERT_EQ(nsIn.GetBlockBySequence(11, pnsb), 1);
  EXPECT_EQ(pnsb->nm_iType, MSG_SEQ_ALLACTIONS);
  // The cursor stands just past the type byte, so the first value read is the sequence stored in
  // the content.
  EXPECT_EQ(nettest::Offset(*pnsb), 1);
  INDEX iSeq;
  *pnsb >> iSeq;
  EXPECT_EQ(iSeq, 11);
}

// A cut entry adds nothing and ends the message; an entry of size 0 or below is an empty block
// of type 0, each with one over-reading warning.
TEST(NetworkStream, CutEntriesAddNothingAndEndTheMessage)
{
  CNetworkMessage nm(MSG_GAMESTREAMBLOCKS);
  CNetworkStreamBlock nsb = Block(3);
  nsb.WriteToMessage(nm);
  const std::vector<UBYTE> aubWhole = Content(nm);

  // Each tail follows a valid entry of sequence 3, which must survive. Numbers are little-endian,
  // so 0x88, 0x13 is 5000. The negative size gives an empty block with one warning, and the stray
  // byte after it causes the second.
  struct {
    const char *strCase;
    std::vector<UBYTE> aubTail;
    std::vector<INDEX> aiSequences;
    INDEX ctWarnings;
  } aCases[] = {
    {"1 stray byte", {9}, {3}, 1},
    {"2 stray bytes", {9, 9}, {3}, 1},
    {"3 stray bytes", {9, 9, 9}, {3}, 1},
    {"sequence without size", {4, 0, 0, 0, 9, 0}, {3}, 1},
    {"size 0", {4, 0, 0, 0, 0, 0, 0, 0}, {4, 3}, 1},
    {"size below 0, then a stray byte", {4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x15}, {4, 3}, 2},
    {"size 5000", {4, 0, 0, 0, 0x88, 0x13, 0, 0, 0x15}, {3}, 1},
    {"content past the end", {4, 0, 0, 0, 9, 0, 0, 0, 0x15, 1}, {3}, 1},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    CaptureConsole();
    std::vector<UBYTE> aub = aubWhole;
    aub.insert(aub.end(), c.aubTail.begin(), c.aubTail.end());
    CNetworkMessage nmIn;
    Receive(nmIn, aub);
    CNetworkStream ns;
    ReadAllBlocks(ns, nmIn);
    EXPECT_EQ(Sequences(ns), c.aiSequences);
    EXPECT_EQ(OverReadings(), c.ctWarnings);
    CNetworkStreamBlock *pnsb = NULL;
    // Sequence 4 is present only in the two cases whose size is 0 or below.
    if (ns.GetBlockBySequence(4, pnsb) == 1) {
      EXPECT_EQ(pnsb->nm_iType, 0);
      EXPECT_EQ(pnsb->nm_slUsed, 0);
      EXPECT_TRUE(pnsb->EndOfMessage());
    }
  }
}

TEST(NetworkStream, BlockRecordsRoundTripAndOddSizesAreHandled)
{
  EnableStreamsOnce();
  CNetworkStreamBlock nsb = Block(42, 99);
  CTMemoryStream strm;
  nsb.Write_t(strm);
  EXPECT_EQ(strm.GetStreamSize(), 4 + 4 + 9);
  strm.SetPos_t(0);
  CNetworkStreamBlock nsbIn;
  nsbIn.Read_t(strm);
  EXPECT_EQ(nsbIn.nsb_iSeq, 42);
  EXPECT_EQ(nsbIn.nm_iType, MSG_SEQ_ALLACTIONS);
  EXPECT_EQ(Content(nsbIn), Content(nsb));
  EXPECT_EQ(nettest::Offset(nsbIn), 1);
  EXPECT_EQ(nsbIn.nm_iBitPos, 0);

  // a size past the block's buffer is refused and leaves the block as it was
  for (SLONG slSize : {2049, 3000}) {
    SCOPED_TRACE(slSize);
    CTMemoryStream strmBad;
    strmBad << INDEX(7) << slSize;
    // Valid content follows the bad size, so the refusal must come from the size and not from a
    // stream that ends early.
    strmBad.Write_t(Content(nsb).data(), 9);
    strmBad.SetPos_t(0);
    std::string strError;
    try {
      nsbIn.Read_t(strmBad);
    } catch (const char *str) {
      strError = str;
    }
    EXPECT_EQ(strError, "Invalid block size");
    // Sequence 42 is still that of the good record read above, since both refused reads go into
    // the same block.
    EXPECT_EQ(nsbIn.nsb_iSeq, 42);
    EXPECT_EQ(Content(nsbIn), Content(nsb));
  }

  // a size of 0 or below gives an empty block of type 0, with the over-reading warning
  for (SLONG slSize : {0, -1}) {
    SCOPED_TRACE(slSize);
    CTMemoryStream strmEmpty;
    strmEmpty << INDEX(7) << slSize;
    strmEmpty.SetPos_t(0);
    CaptureConsole();
    // The block starts out filled, so its empty state afterwards must be the work of Read_t.
    CNetworkStreamBlock nsbEmpty = Block(42, 99);
    nsbEmpty.Read_t(strmEmpty);
    EXPECT_EQ(nsbEmpty.nsb_iSeq, 7);
    EXPECT_EQ(nsbEmpty.nm_iType, 0);
    EXPECT_EQ(nsbEmpty.nm_slUsed, 0);
    EXPECT_EQ(OverReadings(), 1);
    // Only the sequence and the size, 4 bytes each, are consumed, so a following record would
    // still be read from its start.
    EXPECT_EQ(strmEmpty.GetPos_t(), 8);
  }
}

}  // namespace networkstreamtests
