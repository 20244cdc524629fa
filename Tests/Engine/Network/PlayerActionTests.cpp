/*
 * Checks how one player action is packed into network messages, differenced, checksummed,
 * interpolated and streamed, and how a buffer keeps actions in stamp order. The helpers carry most
 * tests: Moving builds an action with known values, ReadBack passes it through a message and back,
 * ActionBits measures its packed cost, and Bytes gives its raw memory for comparison. Expected bit
 * counts are built from the same parts: one bit for a zero float, 33 for another, then the code of
 * the buttons.
 */
#include "NetworkTestSupport.h"

#include <Engine/Network/ActionBuffer.h>
#include <Engine/Network/PlayerAction.h>

#include <zlib.h>

#include <cstring>

// This file's names, apart from those of the files compiled with it.
namespace playeractiontests {

using namespace nettest;

namespace {

// Bits of the bit fields that follow the 8-byte stamp of one action in a fresh message.
INDEX ActionBits(const CPlayerAction &pa)
{
  CNetworkMessage nm(MSG_ACTION);
  nm << pa;
  const INDEX ctBitBytes = nm.nm_slUsed - 1 - 8;
  // The last byte may be partly filled: an idle action takes 2 bytes with nm_iBitPos at 2, so (2 -
  // 1) * 8 + 2 = 10. Position 0 means the last byte is full and counts as 8.
  return (ctBitBytes - 1) * 8 + (nm.nm_iBitPos == 0 ? 8 : nm.nm_iBitPos);
}

CPlayerAction ReadBack(const CPlayerAction &pa)
{
  CNetworkMessage nm(MSG_ACTION);
  nm << pa;
  CNetworkMessage nmIn;
  Receive(nmIn, Content(nm));
  CPlayerAction paIn;
  // Buttons of a fresh action are already 0, so without this junk value a read that skipped them
  // could go unnoticed.
  paIn.pa_ulButtons = 0xBAD;
  nmIn >> paIn;
  EXPECT_TRUE(nmIn.EndOfMessage());
  return paIn;
}

// Raw bytes tell -0.0 from 0.0, which a float comparison would treat as equal.
std::vector<UBYTE> Bytes(const CPlayerAction &pa)
{
  std::vector<UBYTE> aub(sizeof(pa));
  memcpy(aub.data(), (const void *)&pa, sizeof(pa));
  return aub;
}

CPlayerAction Moving(SQUAD llStamp)
{
  CPlayerAction pa;
  pa.pa_vTranslation = FLOAT3D(1.5f, -2.0f, 0.0f);
  pa.pa_aRotation = ANGLE3D(90.0f, 0.0f, -0.25f);
  pa.pa_aViewRotation = ANGLE3D(0.0f, 12.5f, 0.0f);
  pa.pa_ulButtons = 0x21;
  pa.pa_llTimeStamp = llStamp;
  return pa;
}

}  // namespace

TEST(PlayerAction, IdleActionCostsEightBytesAndTenBits)
{
  CNetworkMessage nm(MSG_ACTION);
  CPlayerAction pa;
  nm << pa;
  // After the type byte and the stamp come nine 0 bits for the floats and a 1 bit for the empty
  // buttons; that tenth bit is bit 1 of the second byte, hence 0x02.
  EXPECT_EQ(Content(nm), (std::vector<UBYTE>{0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02}));
  EXPECT_EQ(nm.nm_iBitPos, 2);
}

TEST(PlayerAction, ButtonsTakeAPrefixCodeAndReadBack)
{
  // Both ends of the cost steps are tried: 4 and 15 take 8 bits, while 16 already takes 13.
  struct {
    ULONG ulButtons;
    INDEX ctBits;
  } aCases[] = {
    {0, 1}, {1, 2}, {2, 4}, {3, 4}, {4, 8}, {15, 8}, {16, 13}, {255, 13},
    {256, 22}, {65535, 22}, {65536, 38}, {0xFFFFFFFF, 38},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.ulButtons);
    CPlayerAction pa;
    pa.pa_ulButtons = c.ulButtons;
    EXPECT_EQ(ActionBits(pa) - 9, c.ctBits);
    EXPECT_EQ(ReadBack(pa).pa_ulButtons, c.ulButtons);
  }
}

TEST(PlayerAction, FloatsCostOneBitWhenZeroAndNegativeZeroUntilNormalized)
{
  CPlayerAction pa = Moving(0x123456789ALL);
  const CPlayerAction paIn = ReadBack(pa);
  EXPECT_EQ(Bytes(paIn), Bytes(pa));

  CPlayerAction paNegativeZero;
  paNegativeZero.pa_aViewRotation(2) = -0.0f;
  // Negative zero travels in full to keep its sign: 33 bits, plus eight zero floats and the empty
  // buttons, 42 in all.
  EXPECT_EQ(ActionBits(paNegativeZero), 33 + 8 + 1);
  EXPECT_EQ(Bytes(ReadBack(paNegativeZero)), Bytes(paNegativeZero));
  paNegativeZero.Normalize();
  EXPECT_EQ(ActionBits(paNegativeZero), 10);
  EXPECT_EQ(Bytes(paNegativeZero), Bytes(CPlayerAction()));
}

TEST(PlayerAction, ShortMessagesReadAsZeros)
{
  CaptureConsole();
  CNetworkMessage nm;
  // Three bytes after the type are too few even for the stamp. The target starts out filled, so
  // the zeros must come from the read.
  Receive(nm, {MSG_ACTION, 0, 0, 0});
  CPlayerAction pa = Moving(55);
  nm >> pa;
  EXPECT_EQ(pa.pa_llTimeStamp, 0);
  EXPECT_EQ(pa.pa_ulButtons, 0u);
  EXPECT_EQ(Bytes(pa), Bytes(CPlayerAction()));
  EXPECT_GE(OverReadings(), 1);
}

TEST(PlayerAction, DifferencesCarryTheStampStepToTheOwnerOnly)
{
  const CPlayerAction paOld = Moving(1000);
  CPlayerAction paNew = Moving(1050);
  paNew.pa_vTranslation(1) = -3.0f;
  paNew.pa_ulButtons = 0x40;

  CPlayerAction paForOwner, paForOthers;
  paForOwner.MakeDifference(paOld, paNew, TRUE);
  paForOthers.MakeDifference(paOld, paNew, FALSE);
  EXPECT_EQ(paForOwner.pa_llTimeStamp, 50);
  EXPECT_EQ(paForOthers.pa_llTimeStamp, 0);
  // Buttons differ by exclusive or: 0x21 ^ 0x40 = 0x61, and applying 0x61 to 0x21 gives 0x40
  // again.
  EXPECT_EQ(paForOwner.pa_ulButtons, 0x61u);
  EXPECT_EQ(paForOwner.pa_aRotation(1), 0.0f);  // unchanged fields cost one bit each
  // Nine float flags, 32 bits for the one changed float and 13 for buttons 0x61.
  EXPECT_EQ(ActionBits(paForOthers), 9 + 32 + 13);

  CPlayerAction paOwner = paOld;
  paOwner.AddDifference(paForOwner);
  EXPECT_EQ(Bytes(paOwner), Bytes(paNew));

  // A stamp step of 0 must leave the receiver's own 777 alone.
  CPlayerAction paOther = Moving(777);
  paOther.AddDifference(paForOthers);
  paNew.pa_llTimeStamp = 777;
  EXPECT_EQ(Bytes(paOther), Bytes(paNew));

  // the difference of an action with itself changes nothing
  CPlayerAction paNone;
  paNone.MakeDifference(paNew, paNew, TRUE);
  EXPECT_EQ(Bytes(paNone), Bytes(CPlayerAction()));
}

TEST(PlayerAction, ChecksumSeesTheFirstFourBytesOnly)
{
  CPlayerAction pa = Moving(1);
  ULONG ulCRC = 0xFFFFFFFF;
  pa.ChecksumForSync(ulCRC);
  const FLOAT fX = pa.pa_vTranslation(1);
  // ChecksumForSync leaves out the final inversion that zlib's crc32 applies, so it is done here.
  EXPECT_EQ(~ulCRC, crc32(0, (const Bytef *)&fX, 4));

  CPlayerAction paOther = Moving(2);
  paOther.pa_vTranslation(2) = 99.0f;
  paOther.pa_ulButtons = 0;
  ULONG ulOther = 0xFFFFFFFF;
  paOther.ChecksumForSync(ulOther);
  EXPECT_EQ(ulOther, ulCRC);
}

TEST(PlayerAction, LerpAndTheStreamForms)
{
  const CPlayerAction paA = Moving(10);
  CPlayerAction paB;
  paB.pa_vTranslation = FLOAT3D(3.5f, 2.0f, 1.0f);
  paB.pa_ulButtons = 7;
  CPlayerAction pa;
  pa.pa_llTimeStamp = 5;
  // Even at factor 0 the buttons come from the second action, and the target keeps its own stamp.
  pa.Lerp(paA, paB, 0.0f);
  EXPECT_EQ(pa.pa_vTranslation(1), 1.5f);
  EXPECT_EQ(pa.pa_aRotation(1), 90.0f);
  EXPECT_EQ(pa.pa_ulButtons, 7u);
  EXPECT_EQ(pa.pa_llTimeStamp, 5);
  pa.Lerp(paA, paB, 0.5f);
  EXPECT_EQ(pa.pa_vTranslation(1), 2.5f);
  EXPECT_EQ(pa.pa_vTranslation(2), 0.0f);
  EXPECT_EQ(pa.pa_aRotation(1), 45.0f);
  pa.Lerp(paA, paB, 1.0f);
  EXPECT_EQ(pa.pa_vTranslation(1), 3.5f);

  EnableStreamsOnce();
  CTMemoryStream strm;
  strm << paA;
  // Nine floats take 36 bytes, the buttons 4 and the stamp 8.
  EXPECT_EQ(strm.GetStreamSize(), 48);
  strm.SetPos_t(0);
  CPlayerAction paIn;
  strm >> paIn;
  EXPECT_EQ(Bytes(paIn), Bytes(paA));

  CTMemoryStream strmDump;
  CPlayerAction paDump = paA;
  paDump.DumpSync_t(strmDump);
  void *pv;
  SLONG slSize;
  strmDump.LockBuffer(&pv, &slSize);
  const std::string strDump((const char *)pv, slSize);
  strmDump.UnlockBuffer();
  // Floats appear as decimals and as bit patterns; the stamp is not dumped.
  EXPECT_EQ(strDump, "pa_vTranslation:  1.5,-2,0 3fc00000,c0000000,00000000\r\n"
                     "pa_aRotation:  90,0,-0.25 42b40000,00000000,be800000\r\n"
                     "pa_aViewRotation:  0,12.5,0 00000000,41480000,00000000\r\n"
                     "pa_ulButtons:  00000021\r\n");
}

TEST(ActionBuffer, KeepsActionsInStampOrderOncePerStamp)
{
  CActionBuffer ab;
  ab.AddAction(Moving(200));
  ab.AddAction(Moving(200));
  EXPECT_EQ(ab.GetCount(), 1);
  ab.AddAction(Moving(100));
  ab.AddAction(Moving(300));
  CPlayerAction pa;
  std::vector<SQUAD> allStamps;
  for (INDEX i = 0; i < ab.GetCount(); i++) {
    ab.GetActionByIndex(i, pa);
    allStamps.push_back(pa.pa_llTimeStamp);
  }
  EXPECT_EQ(allStamps, (std::vector<SQUAD>{100, 200, 300}));
  ab.GetActionByIndex(ab.GetCount(), pa);
  EXPECT_EQ(Bytes(pa), Bytes(CPlayerAction()));

  // The comparison is strict: an action stamped exactly 100 is not older than 100.
  EXPECT_EQ(ab.GetLastOlderThan(100), nullptr);
  ASSERT_NE(ab.GetLastOlderThan(300), nullptr);
  EXPECT_EQ(ab.GetLastOlderThan(300)->pa_llTimeStamp, 200);
  EXPECT_EQ(ab.GetLastOlderThan(1000)->pa_llTimeStamp, 300);

  // Flushing includes the given stamp, so 100 and 200 go and 300 stays.
  ab.FlushUntilTime(200);
  EXPECT_EQ(ab.GetCount(), 1);
  ab.RemoveOldest();
  // This second call meets an empty buffer and must do nothing.
  ab.RemoveOldest();
  EXPECT_EQ(ab.GetCount(), 0);

  // stamps are ordered by their low 32 bits across a wrap of them
  ab.AddAction(Moving(0x1FFFFFFF0LL + 0x20));
  // The low halves are 0xFFFFFFF0 here and 0x10 above, so a plain unsigned comparison of them
  // would put the later action first.
  ab.AddAction(Moving(0x1FFFFFFF0LL));
  ab.GetActionByIndex(0, pa);
  EXPECT_EQ(pa.pa_llTimeStamp, 0x1FFFFFFF0LL);
  ab.FlushUntilTime(0x1FFFFFFF0LL + 0x20);
  EXPECT_EQ(ab.GetCount(), 0);
}

}  // namespace playeractiontests
