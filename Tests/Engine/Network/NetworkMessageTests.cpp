/*
 * Checks how network messages are written, read, nested, copied and packed, and how a client's
 * rate settings travel in them. Most tests build a message, pass its bytes through Receive into a
 * second one as if they had come over the wire, and compare what is read back. Reads and writes
 * that do not fit throw nothing: they leave zeros, cut text or an empty message and print a
 * warning. The tests count those warnings in the captured console, which has to be started afresh
 * before each count. The compression and cli_ settings are global, so a test that changes them
 * sets them again at its end.
 */
#include "NetworkTestSupport.h"

#include <Engine/Network/Compression.h>

#include <random>

// This file's names, apart from those of the files compiled with it.
namespace networkmessagetests {

using namespace nettest;

TEST(NetworkMessage, BitFieldsPackLowBitFirstAndByteWritesCloseThem)
{
  CNetworkMessage nm(MSG_ACTION);
  EXPECT_EQ(Content(nm), (std::vector<UBYTE>{0x12}));
  UBYTE ubOne = 1, ubFive = 0x5, ubSeven = 7;
  nm.WriteBits(&ubOne, 1);
  // The four bits 0101 go in above the single bit already there: 1 + (5 << 1) = 0x0B.
  nm.WriteBits(&ubFive, 4);
  EXPECT_EQ(Content(nm), (std::vector<UBYTE>{0x12, 0x0B}));

  // a byte write after 3 bits starts its own byte, and the next bit yet another
  CNetworkMessage nmMixed(MSG_ACTION);
  nmMixed.WriteBits(&ubSeven, 3);
  nmMixed << INDEX(0x04030201);
  nmMixed.WriteBits(&ubOne, 1);
  EXPECT_EQ(Content(nmMixed), (std::vector<UBYTE>{0x12, 0x07, 0x01, 0x02, 0x03, 0x04, 0x01}));

  nmMixed.Rewind();
  // Filled with ones above the bits to be read, to show which bits ReadBits touches: three ones
  // read into 0xF0 give 0xF7.
  UBYTE aubBits[2] = {0xF0, 0xFF};
  nmMixed.ReadBits(aubBits, 3);
  INDEX i;
  nmMixed >> i;
  // Only one bit was written into this byte. The second reads as 0, so 0xFF becomes 0xFD.
  nmMixed.ReadBits(aubBits + 1, 2);
  // bits beyond the count stay as they were; the free bits of the last byte read as zeros
  EXPECT_EQ(aubBits[0], 0xF7);
  EXPECT_EQ(i, 0x04030201);
  EXPECT_EQ(aubBits[1], 0xFD);
  EXPECT_TRUE(nmMixed.EndOfMessage());
}

TEST(NetworkMessage, NumbersAndStringsRoundTrip)
{
  CNetworkMessage nm(MSG_REQ_CHATLINE);
  nm << INDEX(-2) << ULONG(0xDEADBEEF) << FLOAT(1.5f) << SQUAD(-0x123456789LL) << CTString("hello")
     << CTString("");
  // The type byte, three four-byte numbers, an eight-byte SQUAD, "hello" with its closing zero,
  // and the zero alone of the empty string.
  EXPECT_EQ(nm.nm_slUsed, 1 + 4 + 4 + 4 + 8 + 6 + 1);
  EXPECT_EQ(nm.nm_pBuffer[1], 0xFE);  // little-endian on the wire

  CNetworkMessage nmIn;
  Receive(nmIn, Content(nm));
  EXPECT_EQ(nmIn.nm_iType, MSG_REQ_CHATLINE);
  INDEX i;
  ULONG ul;
  FLOAT f;
  SQUAD sq;
  // str3 starts with text, so that the empty result below shows the read replaced it.
  CTString str1, str2, str3 = "old";
  nmIn >> i >> ul >> f >> sq >> str1 >> str2;
  EXPECT_EQ(i, -2);
  EXPECT_EQ(ul, 0xDEADBEEF);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(sq, -0x123456789LL);
  EXPECT_STREQ(str1, "hello");
  EXPECT_STREQ(str2, "");
  // a string read at the end of the content is empty
  nmIn >> str3;
  EXPECT_STREQ(str3, "");
}

TEST(NetworkMessage, OverflowsAreRefusedWithOneWarning)
{
  CaptureConsole();
  // a write past the capacity writes nothing
  CNetworkMessage nm(MSG_INF_CHATLINE);
  std::vector<UBYTE> aubBig(2047, 0x61);
  nm.Write(aubBig.data(), 2000);
  // 2001 bytes are used and 100 more would pass 2048, so the whole write is dropped rather than
  // cut.
  nm.Write(aubBig.data(), 100);
  EXPECT_EQ(nm.nm_slUsed, 2001);
  EXPECT_EQ(OverWritings(), 1);

  // a string longer than the room arrives cut, its zero in the last byte
  aubBig.push_back(0);
  // The text has 2047 characters but only 47 bytes are free: 46 characters and the zero go in.
  // Unlike Write, a string is shortened to fit.
  nm << CTString((const char *)aubBig.data());
  EXPECT_EQ(nm.nm_slUsed, 2048);
  EXPECT_EQ(nm.nm_pBuffer[2046], 0x61);
  EXPECT_EQ(nm.nm_pBuffer[2047], 0);
  EXPECT_EQ(OverWritings(), 2);
  // nothing at all fits now: not even bits
  UBYTE ub = 1;
  nm.WriteBits(&ub, 1);
  nm << CTString("x");
  EXPECT_EQ(nm.nm_slUsed, 2048);

  CNetworkMessage nmCut;
  Receive(nmCut, Content(nm));
  // Skips the 2000 bytes written first, which leaves the cursor at the start of the cut string.
  nmCut.Read(aubBig.data(), 2000);
  CTString str;
  nmCut >> str;
  EXPECT_EQ(strlen(str), 46u);
  EXPECT_TRUE(nmCut.EndOfMessage());
}

TEST(NetworkMessage, ReadingPastTheEndGivesZerosAndKeepsTheCursor)
{
  CaptureConsole();
  CNetworkMessage nm;
  Receive(nm, {MSG_INF_FILECRC, 0x11, 0x22});
  INDEX i = 99;
  // Four bytes are wanted and two are left. The read is refused as a whole: the value becomes 0
  // and the cursor stays at 1.
  nm >> i;
  EXPECT_EQ(i, 0);
  EXPECT_EQ(nettest::Offset(nm), 1);
  EXPECT_EQ(OverReadings(), 1);

  UBYTE aub[3] = {0xFF, 0xFF, 0xFF};
  // Bits, unlike whole values, are taken as far as they go: 16 of the 20 are there, and the cursor
  // stops at the end.
  nm.ReadBits(aub, 20);
  EXPECT_EQ(aub[0], 0x11);
  EXPECT_EQ(aub[1], 0x22);
  EXPECT_EQ(aub[2], 0xF0);  // the 4 bits past the content are zeros, the rest untouched
  EXPECT_EQ(nettest::Offset(nm), 3);

  // a message that never received content reads zeros and takes no bits
  CNetworkMessage nmNone;
  nmNone.ReadBits(aub, 8);
  EXPECT_EQ(aub[0], 0);
  nmNone >> i;
  nmNone.WriteBits(aub + 1, 8);
  EXPECT_TRUE(nmNone.EndOfMessage());
  // A used size of -1 marks a message that has no content yet, not even a type byte; it is
  // different from the 0 left by a refused unpacking.
  EXPECT_EQ(nmNone.nm_slUsed, -1);
}

TEST(NetworkMessage, SubMessagesRoundTripAndRefuseStatedSizesThatDoNotFit)
{
  CNetworkMessage nmSub(MSG_SEQ_SETPAUSE);
  nmSub << INDEX(1) << CTString("who");
  CNetworkMessage nm(MSG_GAMESTREAMBLOCKS);
  nm.InsertSubMessage(nmSub);
  // Written behind the sub-message so that reading 77 back proves the extraction consumed exactly
  // the sub-message's bytes.
  nm << INDEX(77);

  CNetworkMessage nmIn;
  Receive(nmIn, Content(nm));
  CNetworkMessage nmOut;
  nmIn.ExtractSubMessage(nmOut);
  EXPECT_EQ(Content(nmOut), Content(nmSub));
  EXPECT_EQ(nmOut.nm_iType, MSG_SEQ_SETPAUSE);
  EXPECT_EQ(nettest::Offset(nmOut), 1);
  INDEX i;
  nmIn >> i;
  EXPECT_EQ(i, 77);

  // An entry starts with a four-byte size, low byte first. 0x88, 0x13 is 5000, more than the
  // target's 2048; four 0xFF are -1; two bytes are too few for a size. The last case states 4
  // bytes with one present: that read is refused as a whole, so the target gets four zeros and not
  // even the 0x15.
  struct {
    const char *strCase;
    std::vector<UBYTE> aubEntry;     // after the type byte
    SLONG slUsed;                    // of the target afterwards
    int ctWarnings;
  } aCases[] = {
    {"beyond the target's buffer", {0x88, 0x13, 0, 0, 0x15, 1, 2}, 0, 1},
    {"negative", {0xFF, 0xFF, 0xFF, 0xFF, 0x15}, 0, 1},
    {"no size", {0x05, 0x00}, 0, 2},
    {"past the content: zero-filled", {0x04, 0, 0, 0, 0x15}, 4, 1},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    CaptureConsole();
    std::vector<UBYTE> aub = {MSG_GAMESTREAMBLOCKS};
    aub.insert(aub.end(), c.aubEntry.begin(), c.aubEntry.end());
    CNetworkMessage nmHostile;
    Receive(nmHostile, aub);
    // Starts with a type of its own, so the 0 expected below shows that a failed extraction does
    // not leave the old one standing.
    CNetworkMessage nmTarget(MSG_SEQ_ALLACTIONS);
    nmHostile.ExtractSubMessage(nmTarget);
    EXPECT_EQ(nmTarget.nm_slUsed, c.slUsed);
    EXPECT_EQ(nmTarget.nm_iType, 0);
    EXPECT_EQ(OverReadings(), c.ctWarnings);
  }
}

TEST(NetworkMessage, CopiesKeepContentAndShrinkKeepsTheCursor)
{
  CNetworkMessage nm(MSG_REQ_CONNECTPLAYER);
  UBYTE ub = 1;
  nm << INDEX(5);
  // Leaves the message in the middle of a byte: 1 + 4 + 1 = 6 bytes used, bit position 3.
  nm.WriteBits(&ub, 3);
  CNetworkMessage nmCopy(nm);
  EXPECT_EQ(Content(nmCopy), Content(nm));
  EXPECT_EQ(nettest::Offset(nmCopy), nettest::Offset(nm));
  EXPECT_EQ(nmCopy.nm_iBitPos, 3);

  CNetworkMessage nmAssigned(MSG_INF_HEARTBEAT);
  // Assignment differs from the copy constructor: the content is the same, but the cursor goes
  // back behind the type byte and the bit position to 0, ready for reading.
  nmAssigned = nm;
  EXPECT_EQ(Content(nmAssigned), Content(nm));
  EXPECT_EQ(nmAssigned.nm_iType, MSG_REQ_CONNECTPLAYER);
  EXPECT_EQ(nettest::Offset(nmAssigned), 1);
  EXPECT_EQ(nmAssigned.nm_iBitPos, 0);

  // The capacity drops to the 6 bytes in use, so nothing more can be written until Reinit.
  nmCopy.Shrink();
  EXPECT_EQ(nmCopy.nm_slCapacity, 6);
  EXPECT_EQ(nettest::Offset(nmCopy), 6);
  EXPECT_EQ(Content(nmCopy), Content(nm));
  nmAssigned.Reinit();
  EXPECT_EQ(nmAssigned.nm_slCapacity, 2048);
  EXPECT_EQ(Content(nmAssigned), (std::vector<UBYTE>{MSG_REQ_CONNECTPLAYER}));
  // a shrunk message emptied again holds its 2048 bytes once more
  nmCopy.Reinit();
  EXPECT_EQ(nmCopy.nm_slCapacity, 2048);
  EXPECT_EQ(Content(nmCopy), (std::vector<UBYTE>{MSG_REQ_CONNECTPLAYER}));
  const std::vector<UBYTE> aubFill(2047, 0x5A);
  // With the type byte this fills all 2048 bytes, which would be refused if Reinit had kept the
  // shrunken buffer.
  nmCopy.Write(aubFill.data(), 2047);
  EXPECT_EQ(nmCopy.nm_slUsed, 2048);
}

// A game-stream-like payload: repeating records with a counter, so that it packs.
static CNetworkMessage Payload(INDEX ctRecords)
{
  CNetworkMessage nm(MSG_GAMESTREAMBLOCKS);
  for (INDEX i = 0; i < ctRecords; i++) {
    // Each record takes 16 bytes: two numbers and seven letters with their zero. Forty make 641
    // bytes with the type byte.
    nm << i << INDEX(21) << CTString("actions");
  }
  return nm;
}

TEST(NetworkMessage, DefaultPackingFollowsTheSettingAndUnpacksBack)
{
  const INDEX iOld = net_iCompression;
  CNetworkMessage nm = Payload(40);
  struct {
    INDEX iCompression;
    // The low six bits are type 26 in every case and the top two tell the packing: 0x80 stored,
    // 0x40 LZRW1, none zlib. An unknown setting such as 7 falls back to stored.
    UBYTE ubType;
  } aCases[] = {{0, 0x9A}, {1, 0x5A}, {2, 0x1A}, {7, 0x9A}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.iCompression);
    net_iCompression = c.iCompression;
    CNetworkMessage nmPacked(MSG_GAMESTREAMBLOCKS);
    nm.PackDefault(nmPacked);
    EXPECT_EQ(nmPacked.nm_pBuffer[0], c.ubType);
    if (c.ubType != 0x9A) {
      EXPECT_LT(nmPacked.nm_slUsed, nm.nm_slUsed);
    }
    CNetworkMessage nmReceived;
    Receive(nmReceived, Content(nmPacked));
    CNetworkMessage nmUnpacked(MSG_GAMESTREAMBLOCKS);
    nmReceived.UnpackDefault(nmUnpacked);
    // The unpacked message has the plain type byte again, without the packing bits.
    EXPECT_EQ(Content(nmUnpacked), Content(nm));
  }
  net_iCompression = iOld;
}

TEST(NetworkMessage, PackThatDoesNotFitIsSentStored)
{
  // random bytes filling the message grow under zlib and LZRW1: beyond the room of a message
  std::mt19937 rng(7);
  CNetworkMessage nm(MSG_GAMESTREAMBLOCKS);
  std::vector<UBYTE> aub(2047);
  for (auto &ub : aub) {
    ub = UBYTE(rng());
  }
  nm.Write(aub.data(), (SLONG)aub.size());
  const INDEX iOld = net_iCompression;
  for (INDEX iCompression : {1, 2}) {
    net_iCompression = iCompression;
    CNetworkMessage nmPacked(MSG_GAMESTREAMBLOCKS);
    nm.PackDefault(nmPacked);
    EXPECT_EQ(nmPacked.nm_pBuffer[0], 0x9A);
    // Stored form costs nothing extra, since the packing bits sit in the type byte: 1 + 2047 bytes
    // still fit exactly.
    EXPECT_EQ(nmPacked.nm_slUsed, 2048);
  }
  net_iCompression = iOld;
}

TEST(NetworkMessage, DamagedPackedMessagesUnpackEmpty)
{
  CaptureConsole();
  struct {
    const char *strCase;
    std::vector<UBYTE> aub;
  } aCases[] = {
    // LZRW1: a copy item 5 bytes back when only 1 byte was produced
    {"LZRW1 offset before the start", {0x5A, 0x00, 0x02, 0x00, 0x41, 0x0F, 0x05}},
    {"LZRW1 offset 0", {0x5A, 0x00, 0x02, 0x00, 0x41, 0x0F, 0x00}},
    {"LZRW1 cut copy item", {0x5A, 0x00, 0x02, 0x00, 0x41, 0x0F}},
    {"LZRW1 nothing after the type", {0x5A}},
    {"zlib garbage", {0x1A, 0x78, 0x9C, 0x01, 0x02}},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    CNetworkMessage nmReceived;
    Receive(nmReceived, c.aub);
    CNetworkMessage nmUnpacked(MSG_GAMESTREAMBLOCKS);
    nmReceived.UnpackDefault(nmUnpacked);
    // A failed unpacking leaves nothing at all, not the part produced before the damage, so a
    // reader finds the end at once.
    EXPECT_EQ(nmUnpacked.nm_slUsed, 0);
    EXPECT_TRUE(nmUnpacked.EndOfMessage());
  }

  // LZRW1 that unpacks to more than a message holds: refused, never written past the buffer
  std::vector<UBYTE> aubLong = {0x5A, 0x00};
  for (int iGroup = 0; iGroup < 20; iGroup++) {
    // The control word 0xFFFE, read from its low bit, announces one literal and fifteen copies.
    // Each copy item 0x0F, 0x01 repeats 16 bytes from 1 back, so a group gives 1 + 15 * 16 = 241
    // bytes and twenty give 4820, far over 2048.
    aubLong.insert(aubLong.end(), {0xFE, 0xFF, 0x41});
    for (int i = 0; i < 15; i++) {
      aubLong.insert(aubLong.end(), {0x0F, 0x01});
    }
  }
  CNetworkMessage nmReceived;
  Receive(nmReceived, aubLong);
  CNetworkMessage nmUnpacked(MSG_GAMESTREAMBLOCKS);
  nmReceived.UnpackDefault(nmUnpacked);
  EXPECT_EQ(nmUnpacked.nm_slUsed, 0);

  // the stored form of a message larger than the target's buffer
  CNetworkMessage nmStored;
  Receive(nmStored, std::vector<UBYTE>(100, 0x9A));
  CNetworkMessage nmSmall(MSG_GAMESTREAMBLOCKS);
  // Shrinking a message that holds only its type leaves a capacity of 1 byte, against the 100 to
  // be unpacked.
  nmSmall.Shrink();
  nmStored.UnpackDefault(nmSmall);
  EXPECT_EQ(nmSmall.nm_slUsed, 0);
}

TEST(NetworkMessage, MessageTypeNames)
{
  EXPECT_STREQ(ErrorDescription(&MessageTypes, MSG_REP_STATEDELTA), "MSG_REP_STATEDELTA");
  EXPECT_STREQ(ErrorName(&MessageTypes, MSG_REQUESTGAMESTREAMRESEND), "MSG_REQUESTGAMESTREAMRESEND");
  // The table does not list every message type; one it lacks gets the general text instead of a
  // name.
  EXPECT_STREQ(ErrorDescription(&MessageTypes, MSG_INF_HEARTBEAT), "Unknown error");
  EXPECT_EQ(MessageTypes.et_Count, 18);
}

TEST(NetworkMessage, DumpPrintsSixteenBytesALine)
{
  CaptureConsole();
  CNetworkMessage nm(MSG_ACTION);
  // Sixteen bytes and the type make 17, one more than a line of the dump holds, so the last byte
  // has to start a second line.
  for (UBYTE ub = 1; ub <= 16; ub++) {
    nm.Write(&ub, 1);
  }
  nm.Dump();
  EXPECT_STREQ(con_strCapture, "Message size: 17\nMessage contents:\n"
                               "120102030405060708090a0b0c0d0e0f\n10\n--\n");
}

static std::vector<INDEX> Fields(const CSessionSocketParams &ssp)
{
  // Actions, maximum rate, minimum rate: the same order as in Settings and SetSettings.
  return {ssp.ssp_ctActions, ssp.ssp_iMaxRate, ssp.ssp_iMinRate};
}

static std::vector<INDEX> Settings(void)
{
  return {cli_iBufferActions, cli_iMaxBPS, cli_iMinBPS};
}

static void SetSettings(INDEX ctActions, INDEX iMaxBPS, INDEX iMinBPS)
{
  cli_iBufferActions = ctActions;
  cli_iMaxBPS = iMaxBPS;
  cli_iMinBPS = iMinBPS;
}

TEST(SessionSocketParams, ClampsTheSettingsAndTravelsAsThreeValues)
{
  CSessionSocketParams ssp;
  EXPECT_EQ(Fields(ssp), (std::vector<INDEX>{2, 4000, 1000}));

  SetSettings(50, 4000, 0);
  // The check itself clamps the global settings before comparing: 50 actions become 20 and a
  // minimum rate of 0 becomes 100, though nothing was copied into ssp.
  EXPECT_FALSE(ssp.IsUpToDate());
  EXPECT_EQ(Settings(), (std::vector<INDEX>{20, 4000, 100}));
  SetSettings(0, 2000000, 5000);
  // Update clamps as well and then copies: 0 actions become 1 and a maximum rate of 2000000
  // becomes 1000000.
  ssp.Update();
  EXPECT_TRUE(ssp.IsUpToDate());
  EXPECT_EQ(Fields(ssp), (std::vector<INDEX>{1, 1000000, 5000}));

  CNetworkMessage nm(MSG_INF_CLIENTLIMITS);
  nm << ssp;
  // The type byte and three four-byte values.
  EXPECT_EQ(nm.nm_slUsed, 13);
  CSessionSocketParams sspIn;
  nm.Rewind();
  nm >> sspIn;
  EXPECT_EQ(Fields(sspIn), Fields(ssp));
  ssp.Clear();
  EXPECT_EQ(Fields(ssp), (std::vector<INDEX>{2, 4000, 1000}));
  // The settings outlive the test, so the extreme ones are replaced here. The 0 stays as given
  // until the next IsUpToDate or Update raises it to 100.
  SetSettings(1, 4000, 0);
}

}  // namespace networkmessagetests
