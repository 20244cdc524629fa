/*
 * Checks DIFF_Diff_t and DIFF_Undiff_t against each other and against differences assembled by
 * hand. The helpers write the expected head and blocks byte by byte, so the first tests pin the
 * exact format, while the later ones check rebuilding, memory use and errors. Most cases start
 * from one shared 60-byte state whose block offsets appear as literals in the tests. Changing that
 * state therefore means recomputing those numbers.
 */
#include "DiffTestSupport.h"
#include "NetworkTestSupport.h"

#include "../../AddressSanitizer.h"

#include <random>

#include <zlib.h>

// This file's names, apart from those of the files compiled with it.
namespace difftests {

using namespace difftest;

namespace {

// The fixture's name hides difftest::Diff inside the test bodies, which is why they call that
// function by its qualified name while Undiff needs none.
class Diff : public ::testing::Test {
protected:
  void SetUp(void) override { nettest::EnableStreamsOnce(); }
};

Bytes Data(const std::string &str)
{
  return Bytes(str.begin(), str.end());
}

// The difference's head as the writer makes it.
Bytes Head(const Bytes &aubOld, const Bytes &aubNew)
{
  // The head is 16 bytes: the ID, the old size, the new size, and at byte 12 the CRC. The CRC
  // covers the new state only, so it checks the rebuilt result and not the old state.
  Bytes aub;
  Append(aub, "DIFF");
  AppendLE32(aub, ULONG(aubOld.size()));
  AppendLE32(aub, ULONG(aubNew.size()));
  AppendLE32(aub, ULONG(crc32(0, aubNew.data(), uInt(aubNew.size()))));
  return aub;
}

// Type 0 copies a range of the old state, so it carries an offset and a size but no data.
void AppendOld(Bytes &aub, ULONG ulOffset, ULONG ulSize)
{
  aub.push_back(0);
  AppendLE32(aub, ulOffset);
  AppendLE32(aub, ulSize);
}

// Type 1 carries its bytes whole, for data with no old counterpart.
void AppendNew(Bytes &aub, const Bytes &aubData)
{
  aub.push_back(1);
  AppendLE32(aub, ULONG(aubData.size()));
  aub.insert(aub.end(), aubData.begin(), aubData.end());
}

// Type 2 names an old range and holds the new bytes XORed with it. The old and new sizes are
// stored separately because they may differ; the data is as long as the new block.
void AppendXor(Bytes &aub, ULONG ulOffset, ULONG ulSizeOld, const Bytes &aubXored)
{
  aub.push_back(2);
  AppendLE32(aub, ulOffset);
  AppendLE32(aub, ulSizeOld);
  AppendLE32(aub, ULONG(aubXored.size()));
  aub.insert(aub.end(), aubXored.begin(), aubXored.end());
}

// Each entity block has 12 bytes before its data, so the parts lie at 0 (head, 6 bytes), 6 (ID 7,
// 17 bytes), 23 (ID 9, 17), 40 (ID 4, 16) and 56 (tail, 4), 60 bytes in all.
const Bytes aubBase = State("WORLD:", {{7, Data("seven")}, {9, Data("nine!")}, {4, Data("four")}}, "TAIL");

}  // namespace

TEST_F(Diff, StateAgainstItselfIsOldBlocksBetweenZeroXors)
{
  std::string strError;
  const Bytes aubDiff = difftest::Diff(aubBase, aubBase, strError);
  ASSERT_EQ(strError, "");

  Bytes aubExpected = Head(aubBase, aubBase);
  // Head and tail come as XOR blocks even when unchanged, and equal bytes XOR to zero.
  AppendXor(aubExpected, 0, 6, Bytes(6, 0));
  AppendOld(aubExpected, 6, 17);
  AppendOld(aubExpected, 23, 17);
  AppendOld(aubExpected, 40, 16);
  AppendXor(aubExpected, 56, 4, Bytes(4, 0));
  EXPECT_EQ(aubDiff, aubExpected);

  EXPECT_EQ(Undiff(aubBase, aubDiff, strError), aubBase);
  EXPECT_EQ(strError, "");
}

TEST_F(Diff, EntitiesPairByTheirFirstOldBlockOfTheSameID)
{
  // 9 grows, 4 keeps its size but changes, 5 is new, 7 comes twice; head and tail change
  const Bytes aubNew = State("WORLD!!", {{7, Data("seven")}, {9, Data("nine!!!")}, {4, Data("FOUR")},
                                         {5, Data("five")}, {7, Data("SEVEN")}}, "T");
  std::string strError;
  const Bytes aubDiff = difftest::Diff(aubBase, aubNew, strError);
  ASSERT_EQ(strError, "");

  auto Xored = [](Bytes aubNewBlock, const Bytes &aubOldBlock) {
    // Only the common length is XORed. New bytes past the old block's end stay as they are, and a
    // shorter new block simply ends earlier.
    for (size_t i = 0; i < aubNewBlock.size() && i < aubOldBlock.size(); i++) {
      aubNewBlock[i] ^= aubOldBlock[i];
    }
    return aubNewBlock;
  };
  auto Slice = [](const Bytes &aub, size_t iOffset, size_t ct) {
    return Bytes(aub.begin() + iOffset, aub.begin() + iOffset + ct);
  };
  Bytes aubExpected = Head(aubBase, aubNew);
  // The new state's parts lie at 0 (7 bytes), 7 (17), 24 (19), 43 (16), 59 (16), 75 (17) and 92
  // (1), which gives the slices below.
  AppendXor(aubExpected, 0, 6, Xored(Slice(aubNew, 0, 7), Slice(aubBase, 0, 6)));
  AppendOld(aubExpected, 6, 17);
  AppendXor(aubExpected, 23, 17, Xored(Slice(aubNew, 24, 19), Slice(aubBase, 23, 17)));
  AppendXor(aubExpected, 40, 16, Xored(Slice(aubNew, 43, 16), Slice(aubBase, 40, 16)));
  AppendNew(aubExpected, Slice(aubNew, 59, 16));
  // The second block of ID 7 pairs with the same old block at offset 6 as the first did; its data
  // differs, so it becomes an XOR block.
  AppendXor(aubExpected, 6, 17, Xored(Slice(aubNew, 75, 17), Slice(aubBase, 6, 17)));
  AppendXor(aubExpected, 56, 4, Xored(Slice(aubNew, 92, 1), Slice(aubBase, 56, 4)));
  EXPECT_EQ(aubDiff, aubExpected);

  EXPECT_EQ(Undiff(aubBase, aubDiff, strError), aubNew);
  EXPECT_EQ(strError, "");
}

TEST_F(Diff, RandomStatesRebuildByteForByte)
{
  // The fixed seed gives the same states on every run, so a failure can be repeated.
  std::mt19937 rng(11);
  auto RandomData = [&](size_t ct) {
    Bytes aub(ct);
    for (UBYTE &ub : aub) {
      ub = UBYTE(rng());
    }
    return aub;
  };
  for (int iRound = 0; iRound < 20; iRound++) {
    std::vector<Entity> aenOld, aenNew;
    for (ULONG ulID = 0; ulID < 40; ulID++) {
      aenOld.push_back({ulID, RandomData(rng() % 64)});
    }
    for (const Entity &en : aenOld) {
      switch (rng() % 4) {
      case 0: break;                                              // gone
      case 1: aenNew.push_back({en.ulID, RandomData(rng() % 64)}); break;  // changed
      default: aenNew.push_back(en);                              // kept
      }
      if (rng() % 8 == 0) {
        // Adding 1000 keeps new IDs clear of the old ones, which are 0 to 39.
        aenNew.push_back({1000 + en.ulID, RandomData(rng() % 64)});  // born
      }
    }
    // These two guarantee the two entities that a difference needs, even if every old one was
    // dropped. They also bring in empty data and, where 0 or 1 was kept, repeated IDs.
    aenNew.push_back({0, {}});
    aenNew.push_back({1, {}});
    // The marker's letters in the old head and the new tail begin no real entity block, and the
    // new state has no head at all.
    const Bytes aubOld = State("ENT4 in the head", aenOld, "tail");
    const Bytes aubNew = State("", aenNew, "ENT4");
    std::string strError;
    const Bytes aubDiff = difftest::Diff(aubOld, aubNew, strError);
    ASSERT_EQ(strError, "");
    EXPECT_EQ(Undiff(aubOld, aubDiff, strError), aubNew);
    EXPECT_EQ(strError, "");
  }
}

// Both operations read their inputs whole into buffers of their own; whether they succeed or
// throw, the buffers are gone when they return.
TEST_F(Diff, TheReadStatesAreFreedWhenTheCallEnds)
{
  auto DiffBothWays = [](size_t ctEntityBytes) {
    const Bytes aubOld = State("head", {{1, Bytes(ctEntityBytes, 'a')}, {2, Bytes(ctEntityBytes, 'b')}, {3, Data("c")}}, "tail");
    const Bytes aubNew = State("head", {{1, Bytes(ctEntityBytes, 'a')}, {2, Bytes(ctEntityBytes, 'B')}, {4, Data("d")}}, "tail");
    const Bytes aubLone = State("head", {{1, Bytes(ctEntityBytes, 'x')}}, "");
    std::string strError;
    const Bytes aubDiff = difftest::Diff(aubOld, aubNew, strError);
    EXPECT_EQ(strError, "");
    EXPECT_EQ(Undiff(aubOld, aubDiff, strError), aubNew);
    difftest::Diff(aubOld, aubLone, strError);
    EXPECT_EQ(strError, "Invalid stream for Diff!");
    Bytes aubWrongCRC = aubDiff;
    // Byte 12 is the first byte of the stored CRC, so the blocks stay valid and only the final
    // check fails.
    aubWrongCRC[12] ^= 1;
    Undiff(aubOld, aubWrongCRC, strError);
    EXPECT_EQ(strError, "CRC error in DIFF!");
  };
  // small states first: the block lists take the storage that they keep
  DiffBothWays(10);
  const SQUAD sqBefore = HeapInUse();
  DiffBothWays(1 << 20);
  // Each state in the second call is over 1 MiB, so a single buffer left behind would exceed the
  // 64 KiB allowed. The lambda's own vectors are already gone here.
  EXPECT_LT(HeapInUse() - sqBefore, 64 * 1024);
}

TEST_F(Diff, StatesWithoutTwoEntitiesCannotBeDiffed)
{
  const Bytes aubOne = State("head", {{1, Data("one")}}, "");
  // The marker at the very end has no ID or length after it, so it counts as no entity.
  const Bytes aubNone = Data("no entities at all ENT4");
  const struct {
    const char *strCase;
    Bytes aubOld;
    Bytes aubNew;
  } aCases[] = {
    {"one new entity", aubBase, aubOne},
    {"no new entity", aubBase, aubNone},
    {"empty new state", aubBase, {}},
    {"one old entity", aubOne, aubBase},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    std::string strError;
    difftest::Diff(c.aubOld, c.aubNew, strError);
    EXPECT_EQ(strError, "Invalid stream for Diff!");
  }
}

// The output is written block by block as the difference is read: a damaged block stops it after
// the blocks before it, and a wrong CRC is found once the whole state was written. A fault in the
// head writes nothing.
TEST_F(Diff, DamagedDifferencesStopAfterTheBlocksBeforeTheFault)
{
  std::string strError;
  const Bytes aubGood = difftest::Diff(aubBase, aubBase, strError);
  ASSERT_EQ(strError, "");
  const Bytes aubHead(aubGood.begin(), aubGood.begin() + 16);

  auto WithBlock = [&](const Bytes &aubBlock) {
    Bytes aub = aubHead;
    // This valid block copies the old head, so "WORLD:" in the output shows that blocks before the
    // damaged one were written.
    AppendOld(aub, 0, 6);
    aub.insert(aub.end(), aubBlock.begin(), aubBlock.end());
    return aub;
  };
  Bytes aubOldOutside, aubOldNegative, aubXorOutside, aubNewPastEnd, aubXorPastEnd;
  // 50 + 11 is 61, one byte past the 60-byte old state; the XOR block below reaches 61 too, with
  // 58 + 3.
  AppendOld(aubOldOutside, 50, 11);
  // In 32 bits this offset plus 2 wraps round to 1, so a bounds check on the wrapped sum alone
  // would accept it.
  AppendOld(aubOldNegative, 0xFFFFFFFF, 2);
  AppendXor(aubXorOutside, 58, 3, {});
  AppendNew(aubNewPastEnd, Data("abc"));
  // The block still declares three bytes but only two follow; the XOR block below likewise
  // declares two and holds one.
  aubNewPastEnd.pop_back();
  AppendXor(aubXorPastEnd, 0, 1, Data("xy"));
  aubXorPastEnd.pop_back();
  Bytes aubWrongCRC = aubGood;
  aubWrongCRC[12] ^= 1;
  Bytes aubOtherOld = aubBase;
  aubOtherOld.push_back('!');

  const struct {
    const char *strCase;
    Bytes aubOld;
    Bytes aubDiff;
    const char *strError;
    Bytes aubWritten;
  } aCases[] = {
    {"no DIFF", aubBase, Data("FIDD"), "Not a DIFF stream!", {}},
    {"shorter than the ID", aubBase, Data("DI"), "Not a DIFF stream!", {}},
    {"head cut", aubBase, Data("DIFF\x3c"), "Invalid DIFF stream!", {}},
    {"old state of another size", aubOtherOld, aubGood, "Invalid DIFF stream!", {}},
    {"block type 3", aubBase, WithBlock({3}), "Invalid DIFF block type!", Data("WORLD:")},
    {"OLD outside the old data", aubBase, WithBlock(aubOldOutside), "Invalid DIFF stream!", Data("WORLD:")},
    {"OLD before the old data", aubBase, WithBlock(aubOldNegative), "Invalid DIFF stream!", Data("WORLD:")},
    {"XOR outside the old data", aubBase, WithBlock(aubXorOutside), "Invalid DIFF stream!", Data("WORLD:")},
    {"NEW past the end", aubBase, WithBlock(aubNewPastEnd), "Invalid DIFF stream!", Data("WORLD:")},
    {"XOR past the end", aubBase, WithBlock(aubXorPastEnd), "Invalid DIFF stream!", Data("WORLD:")},
    {"OLD head cut", aubBase, WithBlock({0, 1, 0, 0, 0, 1}), "Invalid DIFF stream!", Data("WORLD:")},
    {"wrong CRC", aubBase, aubWrongCRC, "CRC error in DIFF!", aubBase},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    // Run returns the output stream's bytes even after a throw, so the partial output can be
    // compared.
    const Bytes aubOut = Undiff(c.aubOld, c.aubDiff, strError);
    EXPECT_EQ(strError, c.strError);
    EXPECT_EQ(aubOut, c.aubWritten);
  }
}

}  // namespace difftests
