/*
 * Puts the run-length, LZRW1 and zlib compressors through their shared base class: buffer sizes,
 * round trips, damaged input and the stream form that stores sizes ahead of the data. Exact packed
 * bytes are pinned for run-length and LZRW1, while zlib is held to sizes and round trips. Buffer
 * tests go through Packed and Unpacked, and damaged streams through PackedStream and UnpackError.
 * Generated inputs have fixed seeds, so each run sees the same bytes. Stream tests call
 * EnableStreamsOnce before they make their first memory stream.
 */
#include "NetworkTestSupport.h"

#include <Engine/Network/Compression.h>

#include <memory>
#include <random>
#include <typeinfo>
#include <string>
#include <vector>

namespace {

typedef std::vector<UBYTE> Bytes;

// The buffer gets the size the compressor asks for, so a NeededDestinationSize that is too small
// shows up here as a failed Pack.
Bytes Packed(CCompressor &comp, const Bytes &aub)
{
  Bytes aubOut(comp.NeededDestinationSize((SLONG)aub.size()));
  // In and out: the room on the way in, the packed length on the way out, to which the buffer is
  // then cut.
  SLONG slSize = (SLONG)aubOut.size();
  EXPECT_TRUE(comp.Pack(aub.data(), (SLONG)aub.size(), aubOut.data(), slSize));
  aubOut.resize(slSize);
  return aubOut;
}

// Unpacks into exactly slRoom bytes; FALSE when the unpacker refused.
bool Unpacked(CCompressor &comp, const Bytes &aub, SLONG slRoom, Bytes &aubOut)
{
  // a buffer of exactly the room: the sanitizer build sees any write beyond it
  std::unique_ptr<UBYTE[]> pub(new UBYTE[slRoom > 0 ? slRoom : 1]);
  SLONG slSize = slRoom;
  bool bOK = comp.Unpack(aub.data(), (SLONG)aub.size(), pub.get(), slSize);
  // After a refusal the output is left empty, so a partly written buffer never reaches the caller.
  aubOut.assign(pub.get(), pub.get() + (bOK ? slSize : 0));
  return bOK;
}

Bytes Random(size_t ct, unsigned uSeed)
{
  std::mt19937 rng(uSeed);
  Bytes aub(ct);
  for (auto &ub : aub) {
    // Keeps the low 8 bits of each draw. No distribution is used, because its results may differ
    // between standard libraries while the raw mt19937 sequence is fixed.
    ub = UBYTE(rng());
  }
  return aub;
}

// Text with repeats, runs and noise, like the state of a game.
Bytes Mixed(size_t ct)
{
  Bytes aub;
  std::mt19937 rng(3);
  while (aub.size() < ct) {
    // Each round adds a phrase with one of 50 numbers, 0 to 39 zero bytes and one random byte.
    const std::string str = "entity " + std::to_string(rng() % 50) + " placement ";
    aub.insert(aub.end(), str.begin(), str.end());
    aub.insert(aub.end(), rng() % 40, UBYTE(0));
    aub.push_back(UBYTE(rng()));
  }
  // The last round usually overshoots, so the tail is cut to give exactly ct bytes.
  aub.resize(ct);
  return aub;
}

}  // namespace

TEST(Compression, NeededDestinationSizes)
{
  CRLEBBCompressor rle;
  CLZCompressor lz;
  CzlibCompressor zlib;
  for (SLONG sl : {0, 1, 100, 1000, 2047, 100000}) {
    SCOPED_TRACE(sl);
    EXPECT_EQ(lz.NeededDestinationSize(sl), sl + 256);
    // Repeats the float arithmetic with its truncation; an integer formula could differ by one for
    // some sizes.
    EXPECT_EQ(zlib.NeededDestinationSize(sl), SLONG(FLOAT(sl) * 1.1f) + 32);
    EXPECT_EQ(rle.NeededDestinationSize(sl), sl * 129 / 128 + 5);
  }
  // Fixed numbers that do not lean on the formulas above: 1100 + 32 for zlib, and 129000 / 128 =
  // 1007 rounded down, plus 5, for run-length.
  EXPECT_EQ(zlib.NeededDestinationSize(1000), 1132);
  EXPECT_EQ(rle.NeededDestinationSize(1000), 1012);
}

TEST(Compression, EveryCompressorRestoresItsInput)
{
  CRLEBBCompressor rle;
  CLZCompressor lz;
  CzlibCompressor zlib;
  CCompressor *apcomp[] = {&rle, &lz, &zlib};
  // Empty, too short to code, one long run, noise that does not shrink, and a large mixed input.
  const Bytes aaubInputs[] = {{}, {1}, {1, 2, 3}, Bytes(5000, 0x55), Random(3000, 1), Mixed(100000)};
  for (CCompressor *pcomp : apcomp) {
    for (const Bytes &aub : aaubInputs) {
      SCOPED_TRACE(typeid(*pcomp).name() + std::string(" of ") + std::to_string(aub.size()));
      Bytes aubPacked = Packed(*pcomp, aub);
      Bytes aubOut;
      // The room is exactly the original size, so a decoder that needs slack at the end fails
      // here.
      EXPECT_TRUE(Unpacked(*pcomp, aubPacked, (SLONG)aub.size(), aubOut));
      EXPECT_EQ(aubOut, aub);
    }
  }
}

TEST(Compression, LZRW1PackedForms)
{
  CLZCompressor lz;
  // too short to code: flag 1 and the input
  EXPECT_EQ(Packed(lz, {}), (Bytes{1}));
  EXPECT_EQ(Packed(lz, {7}), (Bytes{1, 7}));
  EXPECT_EQ(Packed(lz, {7, 8}), (Bytes{1, 7, 8}));
  // a literal, one copy of 16 at offset 1, then the last bytes as plain literals
  EXPECT_EQ(Packed(lz, Bytes(20, 0xAA)), (Bytes{0x00, 0x02, 0x00, 0xAA, 0x0F, 0x01, 0xAA, 0xAA, 0xAA}));
  // what does not pack goes out as it is
  const Bytes aubRandom = Random(1000, 9);
  const Bytes aubPacked = Packed(lz, aubRandom);
  ASSERT_EQ(aubPacked.size(), 1001u);
  EXPECT_EQ(aubPacked[0], 1);
  EXPECT_EQ(Bytes(aubPacked.begin() + 1, aubPacked.end()), aubRandom);

  // full groups of 16 items: a control word for each, none left empty at the end
  const Bytes aubLong(16 * 16 * 2 + 1, 0x33);
  const Bytes aubLongPacked = Packed(lz, aubLong);
  EXPECT_LT(aubLongPacked.size(), 100u);
  Bytes aubOut;
  EXPECT_TRUE(Unpacked(lz, aubLongPacked, (SLONG)aubLong.size(), aubOut));
  EXPECT_EQ(aubOut, aubLong);
}

// A code byte below 0x80 means that many plus one literal bytes. A higher one, read as signed,
// means a run of 1 minus its value: 0xD5 is -43, a run of 44, and 0x81 is -127, a run of 128. So
// 300 is 44 + 128 + 128, with the short run first.
TEST(Compression, RunLengthPackedForms)
{
  CRLEBBCompressor rle;
  EXPECT_EQ(Packed(rle, Bytes(300, 'x')), (Bytes{0xD5, 'x', 0x81, 'x', 0x81, 'x'}));
  EXPECT_EQ(Packed(rle, {'a', 'b', 'c'}), (Bytes{2, 'a', 'b', 'c'}));
  // a literal takes in the first byte of the run that follows it
  EXPECT_EQ(Packed(rle, {'a', 'b', 'c', 'c', 'c', 'c', 'c'}), (Bytes{2, 'a', 'b', 'c', 0xFD, 'c'}));
  EXPECT_EQ(Packed(rle, {'a'}), (Bytes{0, 'a'}));
}

// LZRW1 of a group of 16 literals, then a control word that no item follows.
static Bytes ControlWordWithoutItems(void)
{
  // Flag 0 for packed data, then a control word whose 16 clear bits announce 16 literals.
  Bytes aub = {0x00, 0x00, 0x00};
  for (UBYTE ub = 0; ub < 16; ub++) {
    aub.push_back(ub);
  }
  aub.insert(aub.end(), {0x00, 0x00});
  return aub;
}

TEST(Compression, DecodersRefuseWhatDoesNotFitOrPointsOutside)
{
  CRLEBBCompressor rle;
  CLZCompressor lz;
  // In the LZRW1 rows, control word 0x0002 marks item 0 as a literal and item 1 as a copy. A
  // copy's first byte holds the high offset bits and, in its low nibble, the length minus 1; the
  // second byte holds the low offset bits. So 0x0F 0x01 copies 16 bytes from 1 back, giving 17
  // with the literal, and 0x00 0x02 reaches 2 back when a single byte has been written.
  struct {
    const char *strCase;
    CCompressor *pcomp;
    Bytes aubPacked;
    // Rows about bad input get 100 or 2000 bytes, so that lack of room cannot be the cause of the
    // refusal.
    SLONG slRoom;
    bool bOK;
  } aCases[] = {
    {"RLE exactly the room", &rle, {0x81, 'x'}, 128, true},
    {"RLE run past the room", &rle, {0x81, 'x'}, 127, false},
    {"RLE literal past the room", &rle, {3, 1, 2, 3, 4}, 3, false},
    {"RLE literal past the input", &rle, {5, 1, 2}, 100, false},
    {"RLE run without its byte", &rle, {0xFE}, 100, false},
    {"LZRW1 exactly the room", &lz, {0x00, 0x02, 0x00, 0xAA, 0x0F, 0x01}, 17, true},
    {"LZRW1 copy past the room", &lz, {0x00, 0x02, 0x00, 0xAA, 0x0F, 0x01}, 16, false},
    {"LZRW1 literal past the room", &lz, {0x00, 0x00, 0x00, 1, 2, 3}, 2, false},
    {"LZRW1 offset before the start", &lz, {0x00, 0x02, 0x00, 0xAA, 0xFF, 0xFF}, 2000, false},
    {"LZRW1 offset one past the start", &lz, {0x00, 0x02, 0x00, 0xAA, 0x00, 0x02}, 2000, false},
    {"LZRW1 offset 0", &lz, {0x00, 0x02, 0x00, 0xAA, 0x03, 0x00}, 2000, false},
    {"LZRW1 control word cut", &lz, {0x00, 0x02}, 2000, false},
    {"LZRW1 last control word without items", &lz, ControlWordWithoutItems(), 16, true},
    {"LZRW1 stored form past the room", &lz, {0x01, 1, 2, 3}, 2, false},
    {"LZRW1 empty", &lz, {}, 2000, false},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    Bytes aubOut;
    EXPECT_EQ(Unpacked(*c.pcomp, c.aubPacked, c.slRoom, aubOut), c.bOK);
  }
  // the plain function reports the same
  const UBYTE aubWild[] = {0x00, 0x02, 0x00, 0xAA, 0xF3, 0x10};
  UBYTE aubOut[64];
  ULONG ulSize = sizeof(aubOut);
  // The copy 0xF3 0x10 asks for 4 bytes from 0xF10 = 3856 back, with one byte written so far.
  EXPECT_FALSE(lzrw1_decompress(aubWild, sizeof(aubWild), aubOut, &ulSize));
}

namespace {

// A packed stream made of the two sizes and the given data.
std::unique_ptr<CTMemoryStream> PackedStream(SLONG slUnpacked, SLONG slPacked, const Bytes &aub)
{
  nettest::EnableStreamsOnce();
  std::unique_ptr<CTMemoryStream> pstrm(new CTMemoryStream);
  *pstrm << slUnpacked << slPacked;
  pstrm->Write_t(aub.data(), (SLONG)aub.size());
  // Writing leaves the position at the end; the unpacker has to start at the sizes.
  pstrm->SetPos_t(0);
  return pstrm;
}

// Returns the text of the thrown error, or an empty string when the stream unpacked.
std::string UnpackError(CCompressor &comp, CTMemoryStream &strmPacked)
{
  CTMemoryStream strmOut;
  try {
    comp.UnpackStream_t(strmPacked, strmOut);
  } catch (const char *strError) {
    return strError;
  }
  return "";
}

}  // namespace

TEST(Compression, StreamsPackAndUnpackWithTheirSizes)
{
  nettest::EnableStreamsOnce();
  CzlibCompressor zlib;
  const Bytes aubData = Mixed(20000);
  CTMemoryStream strmData;
  strmData.Write_t(aubData.data(), (SLONG)aubData.size());
  strmData.SetPos_t(0);
  CTMemoryStream strmPacked;
  zlib.PackStream_t(strmData, strmPacked);
  strmPacked.SetPos_t(0);
  SLONG slUnpacked, slPacked;
  strmPacked >> slUnpacked >> slPacked;
  EXPECT_EQ(slUnpacked, 20000);
  // The 8 bytes are the two sizes of 4 bytes each.
  EXPECT_EQ(slPacked + 8, strmPacked.GetStreamSize());

  // Reading the sizes moved the position, and UnpackStream_t reads them itself.
  strmPacked.SetPos_t(0);
  CTMemoryStream strmOut;
  zlib.UnpackStream_t(strmPacked, strmOut);
  EXPECT_EQ(strmPacked.GetPos_t(), 8);  // the source stays after the sizes
  EXPECT_EQ(strmOut.GetPos_t(), 0);
  Bytes aubOut(aubData.size());
  strmOut.Read_t(aubOut.data(), (SLONG)aubOut.size());
  EXPECT_EQ(aubOut, aubData);
  // Nothing may follow the 20000 bytes just read.
  EXPECT_TRUE(strmOut.AtEOF());
}

TEST(Compression, DamagedStreamsThrowBeforeAllocating)
{
  CzlibCompressor zlib;
  const Bytes aubPacked = Packed(zlib, Mixed(5000));
  const SLONG slPacked = (SLONG)aubPacked.size();
  // Each case spoils one of the two sizes and keeps the other right; the packed data stays intact.
  struct {
    const char *strCase;
    CCompressor *pcomp;
    SLONG slUnpacked;
    SLONG slPacked;
  } aCases[] = {
    {"unpacked size smaller than the data", &zlib, 4999, slPacked},
    {"unpacked size 2^31 - 1", &zlib, 0x7FFFFFFF, slPacked},
    {"unpacked size below 0", &zlib, -1, slPacked},
    {"packed size beyond the bytes left", &zlib, 5000, slPacked + 1},
    {"packed size below 0", &zlib, 5000, -5},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    auto pstrm = PackedStream(c.slUnpacked, c.slPacked, aubPacked);
    EXPECT_EQ(UnpackError(*c.pcomp, *pstrm), "Error while unpacking a stream.");
  }
  // The same data with both sizes right unpacks, which shows that the errors above come from the
  // sizes.
  auto pstrm = PackedStream(5000, slPacked, aubPacked);
  EXPECT_EQ(UnpackError(zlib, *pstrm), "");
}
