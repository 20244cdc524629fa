// The MPEG decoder: compliance streams against their reference decodings, streams the tests
// encode themselves against another decoder, and the framing, seeking and output rules.

#include "QuorixTestSupport.h"

#include "QuorixDirectDecoder.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <unistd.h>

namespace {

// A layer II file encoded by twolame from a sox signal: a different tone in each channel.
struct Encoded
{
  int rate, chans;
  // The letter for twolame's -m option: s is stereo, j joint stereo, d dual channel and m mono.
  const char *mode;
  int kbps;
  bool crc;
};

// Makes the wave file with sox and encodes it with twolame. The file name comes from rate, mode,
// bit rate and CRC, for example 48000s192.mp2, so two encodings that differ just in their length
// overwrite each other in the same directory. A command that fails is reported as a test failure,
// but the path is still returned.
std::string Encode(const ScratchDir &dir, const Encoded &e, double seconds = 0.6)
{
  std::string base = dir.File(std::to_string(e.rate) + e.mode + std::to_string(e.kbps) +
                              (e.crc ? "c" : ""));
  std::string wav = base + ".wav", mp2 = base + ".mp2";
  std::string synth = e.chans == 2 ? "synth " + std::to_string(seconds) + " sine 440 sine 1250"
                                   : "synth " + std::to_string(seconds) + " sine 700";
  EXPECT_EQ(RunCommand("sox -n -r " + std::to_string(e.rate) + " -c " + std::to_string(e.chans) +
                       " -b 16 '" + wav + "' " + synth + " gain -3"), 0);
  EXPECT_EQ(RunCommand(std::string("twolame --quiet -m ") + e.mode + " -b " +
                       std::to_string(e.kbps) + (e.crc ? " -p" : "") + " '" + wav + "' '" + mp2 + "'"),
            0);
  return mp2;
}

// The other decoder's output at the stream's own rate and channel count.
std::vector<int16_t> Mpg123Decode(const std::string &path, int *chans)
{
  // Stays empty when the handle or the file cannot be opened, and chans is then left unset, so
  // callers check for an empty result before they use either.
  std::vector<int16_t> out;
  // A function-local static runs the library's initialisation once per process, however many files
  // are decoded.
  static bool init = (mpg123_init(), true);
  (void)init;
  int err = 0;
  mpg123_handle *h = mpg123_new(nullptr, &err);
  if (!h) return out;
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  if (mpg123_open(h, path.c_str()) == MPG123_OK) {
    long rate;
    int enc;
    mpg123_getformat(h, &rate, chans, &enc);
    // The stream's own format has to be read first; then everything else is ruled out, so the
    // library delivers 16-bit samples without changing the rate or the channel count.
    mpg123_format_none(h);
    mpg123_format(h, rate, *chans, MPG123_ENC_SIGNED_16);
    std::vector<unsigned char> buf(16384);
    for (;;) {
      size_t done = 0;
      int r = mpg123_read(h, buf.data(), buf.size(), &done);
      const int16_t *p = reinterpret_cast<const int16_t *>(buf.data());
      // Samples are taken before the result is looked at, because the read that reports the end
      // may still deliver data. The byte count is halved to count samples.
      out.insert(out.end(), p, p + done / 2);
      // A new format is announced once at the start of the stream and is no reason to stop.
      if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
    }
    mpg123_close(h);
  }
  mpg123_delete(h);
  return out;
}

} // namespace

TEST(QuorixConformance, LayerIAndIIComplianceStreams)
{
  std::string dir = TestDataDir();
  ASSERT_FALSE(dir.empty());
  QuorixLib q;
  ASSERT_TRUE(q.Load());
  q.alInitLibrary();
  const char *names[] = {"l1-fl1", "l1-fl2", "l1-fl3", "l1-fl4", "l1-fl5", "l1-fl6", "l1-fl7",
                         "l1-fl8", "l2-fl10", "l2-fl11", "l2-fl12", "l2-fl13", "l2-fl14",
                         "l2-fl15", "l2-fl16", "l2-test32"};
  for (const char *name : names) {
    SCOPED_TRACE(name);
    int stereo = 0;
    std::vector<int16_t> out = DecodeAll(q, dir + "/" + name + ".bit", &stereo);
    std::vector<int16_t> ref = ToSamples(ReadFile(dir + "/" + name + ".pcm"));
    int refchans = stereo ? 2 : 1;
    ASSERT_FALSE(ref.empty());
    // the references are padded with silence; the decoder must cover all of the signal
    size_t last = ref.size();
    while (last > 0 && ref[last - 1] == 0) last--;
    // The decoder's output has two channels even for a mono stream, so it is halved to count
    // sample frames, while the reference is divided by its own channel count.
    EXPECT_GE(out.size() / 2, last / refchans);
    Diff d = Compare(out, ref, refchans);
    EXPECT_LE(d.rms, 0.8) << "max " << d.maxabs;
    EXPECT_LE(d.maxabs, 3);

    // The samples before truncation lie within rounding of the references everywhere; that
    // holds only with the exact synthesis window (one tap off by 2^-16 already breaks it).
    DirectDecoder fd;
    // Zeros for 16-bit output and for the channel choice ask for floats in the stream's own
    // channel count, so they line up one for one with the reference samples.
    ASSERT_EQ(fd.Open(dir + "/" + name + ".bit", 0, 0, 0), 0);
    std::vector<uint8_t> raw = fd.ReadAll();
    size_t n = std::min(raw.size() / 4, ref.size());
    // Without this a short output would pass, as the loop below compares just the part that both
    // have.
    ASSERT_GE(n, last);
    double worst = 0;
    for (size_t i = 0; i < n; i++) {
      float v;
      memcpy(&v, &raw[4 * i], 4);
      // The references are 16-bit and therefore clipped, whereas the floats may go beyond that
      // range.
      double clipped = std::min(32767.0, std::max(-32768.0, (double)v));
      worst = std::max(worst, std::fabs(clipped - ref[i]));
    }
    EXPECT_LE(worst, 0.6);
  }
}

TEST(QuorixConformance, EncodedLayerIIAgreesWithAnotherDecoder)
{
  ASSERT_TRUE(HaveTool("sox") && HaveTool("twolame")) << "sox and twolame are needed";
  ScratchDir dir;
  QuorixLib q;
  ASSERT_TRUE(q.Load());
  q.alInitLibrary();
  // every MPEG-1 and MPEG-2 rate, every mode, CRC on and off, allocation tables 0 to 4
  const Encoded cases[] = {
    {48000, 2, "s", 192, true},  {48000, 2, "j", 112, false}, {48000, 1, "m", 48, false},
    {44100, 2, "s", 192, false}, {44100, 2, "j", 128, true},  {44100, 2, "d", 96, true},
    {32000, 2, "s", 96, false},  {32000, 1, "m", 64, true},   {24000, 2, "j", 96, true},
    {22050, 2, "s", 64, false},  {16000, 1, "m", 32, true},   {16000, 2, "d", 64, false},
  };
  for (const Encoded &e : cases) {
    SCOPED_TRACE(testing::Message() << e.rate << " " << e.mode << " " << e.kbps << (e.crc ? " crc" : ""));
    std::string mp2 = Encode(dir, e);
    int chans = 0, freq = 0, stereo = -1;
    std::vector<int16_t> ref = Mpg123Decode(mp2, &chans);
    ASSERT_FALSE(ref.empty());
    std::vector<int16_t> out = DecodeAll(q, mp2, &stereo, &freq);
    EXPECT_EQ(freq, e.rate);
    EXPECT_EQ(stereo, e.chans == 2);
    EXPECT_EQ(chans, e.chans);
    EXPECT_GE(out.size() / 2, ref.size() / chans);
    Diff d = Compare(out, ref, chans);
    // At 48 kHz more than 24000 must have been compared, so the limits below cannot be met by a
    // tiny overlap.
    EXPECT_GT(d.compared, size_t(e.rate / 2));
    EXPECT_LE(d.rms, 0.8) << "max " << d.maxabs;
    EXPECT_LE(d.maxabs, 3);
    if (e.chans == 1) {
      for (size_t i = 0; i + 1 < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]) << "mono on both sides";
    }
  }
}

namespace {

// The two streams are encoded once for the whole suite and shared by its tests through static
// members. When a tool is missing the strings stay empty and SetUp fails each test with a message.
// Files written with Save share one directory, so a name that is used twice replaces the earlier
// file.
struct DecoderFiles : ::testing::Test
{
  static ScratchDir *dir;
  static std::string stereo48;   // 48 kHz stereo, 576-byte frames, no padding
  static std::string mono32;
  static void SetUpTestSuite()
  {
    dir = new ScratchDir;
    if (!HaveTool("sox") || !HaveTool("twolame")) return;
    // A layer II frame takes 144 x 192000 / 48000 = 576 bytes, a whole number, so no frame needs
    // padding. Each decodes to 1152 samples for two channels at two bytes, the unit of 4608 output
    // bytes that these tests count in.
    stereo48 = Encode(*dir, {48000, 2, "s", 192, false}, 1.0);
    mono32 = Encode(*dir, {32000, 1, "m", 64, true}, 0.5);
  }
  static void TearDownTestSuite() { delete dir; }
  void SetUp() override
  {
    ASSERT_FALSE(stereo48.empty()) << "sox and twolame are needed";
  }
  // Decodes the whole file with a fresh decoder. The defaults ask for 16-bit stereo at full rate
  // from a source that can seek; mode 0 is the one without seeking, as SourcesThatCannotSeek uses
  // it.
  static std::vector<uint8_t> Decode(const std::string &path, int bits16 = 1, int down = 0,
                                     int chn = 2, int mode = 2)
  {
    DirectDecoder d;
    EXPECT_EQ(d.Open(path, bits16, down, chn, mode), 0) << path;
    return d.ReadAll();
  }
  static std::string Save(const std::string &name, const std::vector<uint8_t> &data)
  {
    std::string p = dir->File(name);
    WriteFile(p, data);
    return p;
  }
};
ScratchDir *DecoderFiles::dir;
std::string DecoderFiles::stereo48;
std::string DecoderFiles::mono32;

// Builds a tag whose size field spreads the body length over four bytes of seven bits each: 300 is
// 2 x 128 + 44 and is stored as 0, 0, 2, 44. The size leaves out the ten header bytes.
std::vector<uint8_t> Id3Tag(int version, int bodysize)
{
  std::vector<uint8_t> t = {'I', 'D', '3', (uint8_t)version, 0, 0, 0,
                            (uint8_t)(bodysize >> 21 & 0x7F), (uint8_t)(bodysize >> 14 & 0x7F),
                            (uint8_t)(bodysize >> 7 & 0x7F), (uint8_t)(bodysize & 0x7F)};
  // The list above has 11 bytes with three zeros after the version; removing one leaves the two
  // for revision and flags.
  t.erase(t.begin() + 4);  // header is 10 bytes: "ID3", version, revision, flags, size
  t.resize(10 + bodysize, 0xFF);  // a body full of would-be syncs
  return t;
}

} // namespace

TEST_F(DecoderFiles, TagsAndGarbageAroundFramesChangeNothing)
{
  std::vector<uint8_t> clean = ReadFile(stereo48);
  ASSERT_EQ(clean.size() % 576, 0u);
  std::vector<uint8_t> ref = Decode(stereo48);
  ASSERT_EQ(ref.size(), (clean.size() / 576 + 1) * 4608) << "every frame and one tail unit";

  std::vector<uint8_t> messy = Id3Tag(3, 300);
  for (size_t i = 0; i < clean.size(); i += 576) {
    messy.insert(messy.end(), clean.begin() + i, clean.begin() + i + 576);
    // Offset 1728 is the fourth frame, so the junk lands between the fourth and the fifth, where
    // the decoder is already running and has to find its sync again.
    if (i == 576 * 3) {
      // a run of 0xFF, a sync of another version, a sync of another layer
      const uint8_t junk[] = {0x00, 0xFF, 0xFF, 0xFF, 0x12, 0xFF, 0xF4, 0x00, 0x00, 0xFF, 0xFF};
      messy.insert(messy.end(), junk, junk + sizeof(junk));
    }
  }
  std::vector<uint8_t> tag(128, 0xFF);  // a trailing ID3v1 tag
  tag[0] = 'T'; tag[1] = 'A'; tag[2] = 'G';
  messy.insert(messy.end(), tag.begin(), tag.end());
  std::string path = Save("messy.mp2", messy);

  QuorixLib q;
  ASSERT_TRUE(q.Load());
  q.alInitLibrary();
  int f = q.alOpenInputFile(path.c_str());
  int layer = -1, version = -1, freq = 0, stereo = 0, rate = 0;
  EXPECT_EQ(q.alGetMPXHeader(f, &layer, &version, &freq, &stereo, &rate), 1);
  // Layers count from zero, so 1 is layer II and the layer III probe further down expects 2.
  // Version 0 is MPEG-1, and the rate is in bits per second.
  EXPECT_EQ(layer, 1);
  EXPECT_EQ(version, 0);
  EXPECT_EQ(freq, 48000);
  EXPECT_EQ(stereo, 1);
  EXPECT_EQ(rate, 192000);
  q.alClose(f);
  std::vector<uint8_t> out = Decode(path);
  // Byte equality also proves that neither the tags nor the junk added a unit or lost one.
  EXPECT_EQ(out, ref);

  // an ID3v2.4 tag is not recognised
  std::vector<uint8_t> v4 = Id3Tag(4, 300);
  v4.insert(v4.end(), clean.begin(), clean.end());
  f = q.alOpenInputFile(Save("v4.mp2", v4).c_str());
  EXPECT_EQ(q.alGetMPXHeader(f, &layer, &version, &freq, &stereo, &rate), 0);
  EXPECT_EQ(q.alOpenDecoder(f), 0);
}

TEST_F(DecoderFiles, ReadsEndAfterTheTailUnit)
{
  DirectDecoder d;
  ASSERT_EQ(d.Open(stereo48), 0);
  EXPECT_EQ(d.freq, 48000);
  int units = (int)(ReadFile(stereo48).size() / 576) + 1;
  std::vector<uint8_t> buf(10000);
  // Peeking must not move the position, or the sums below would not come out: the reads that
  // follow still count from byte 0.
  EXPECT_EQ(d.dec.rawpeek(buf.data(), 10000), 4608) << "a raw peek never spans two units";
  EXPECT_EQ(d.dec.read(buf.data(), 1000), 1000);
  // A null buffer skips output but still counts it. With the 1000 bytes already read, this leaves
  // the position 8 bytes into the last unit, so 4608 - 8 = 4600 bytes remain.
  EXPECT_EQ(d.dec.read(nullptr, (units - 1) * 4608 - 1000 + 8), (units - 1) * 4608 - 1000 + 8);
  // The end is not reported while those bytes are still waiting, and it is reported as soon as a
  // read has run into it.
  EXPECT_EQ(d.dec.ioctl(2), 0);
  EXPECT_EQ(d.dec.read(buf.data(), 4608), 4600) << "a read spanning the end stops there";
  EXPECT_EQ(d.dec.ioctl(2), 1);
  EXPECT_EQ(d.dec.read(buf.data(), 4608), 0);
}

TEST_F(DecoderFiles, SeeksLandOnTheSameSamplesAsReading)
{
  std::vector<uint8_t> ref = Decode(stereo48);
  std::vector<uint8_t> tagged = Id3Tag(3, 1000);
  std::vector<uint8_t> clean = ReadFile(stereo48);
  tagged.insert(tagged.end(), clean.begin(), clean.end());
  std::string tpath = Save("tagged.mp2", tagged);
  // Positions count decoded bytes, so the same ones must hold with a 1010-byte tag in front of the
  // frames.
  for (const std::string &path : {stereo48, tpath}) {
    SCOPED_TRACE(path);
    DirectDecoder d;
    ASSERT_EQ(d.Open(path), 0);
    struct Case { int pos; };
    // inside the buffered unit, unit starts, unit middles, back to 0, beyond the end
    for (int pos : {100, 4608 * 5, 4608 * 7 + 1000, 4608 * 2 + 4, 0, 4608 * 30 + 12, 4608 * 30 + 100}) {
      SCOPED_TRACE(pos);
      EXPECT_EQ(d.dec.seek(pos), pos);
      std::vector<uint8_t> got(3000);
      ASSERT_EQ(d.dec.read(got.data(), 3000), 3000);
      // Comparing with a straight decoding shows that the synthesis has the right history after a
      // seek, and not merely that the position is right.
      EXPECT_TRUE(std::equal(got.begin(), got.end(), ref.begin() + pos));
    }
    // whole units read straight into the caller's memory leave an older unit in the decoder's
    // own buffer: a seek back into the last of them must not serve that one
    d.dec.seek(0);
    std::vector<uint8_t> units(4608 * 3);
    ASSERT_EQ(d.dec.read(units.data(), (int)units.size()), (int)units.size());
    // Both positions lie in the third unit, the last one that was read directly: one in its middle
    // and one at its first byte.
    for (int pos : {4608 * 2 + 100, 4608 * 2}) {
      SCOPED_TRACE(pos);
      EXPECT_EQ(d.dec.seek(pos), pos);
      std::vector<uint8_t> got(3000);
      ASSERT_EQ(d.dec.read(got.data(), 3000), 3000);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), ref.begin() + pos));
      // Moves ahead and skips two units, so that the next position is again reached by seeking
      // backwards.
      d.dec.seek(4608 * 3);
      d.dec.read(nullptr, 4608 * 2);
    }
    EXPECT_EQ(d.dec.seek(1 << 30), d.dec.ioctl(4)) << "seeks stop at the estimated length";
    // Command 4100 switches quick seeking on and 4101 reads the setting back. After a quick seek
    // just the position and the byte count are checked, not the samples.
    EXPECT_EQ(d.dec.ioctl(4100, nullptr, 1), 0);
    EXPECT_EQ(d.dec.ioctl(4101), 1);
    EXPECT_EQ(d.dec.seek(4608 * 3), 4608 * 3);
    std::vector<uint8_t> got(4608);
    EXPECT_EQ(d.dec.read(got.data(), 4608), 4608) << "a quick seek still reads";
  }
}

TEST_F(DecoderFiles, SeekInSecondsKeepsWholeSampleFrames)
{
  std::vector<uint8_t> ref = Decode(stereo48);
  QuorixLib q;
  ASSERT_TRUE(q.Load());
  q.alInitLibrary();
  int f = q.alOpenInputFile(stereo48.c_str());
  int d = q.alOpenDecoder(f);
  ASSERT_NE(d, 0);
  int units = (int)(ReadFile(stereo48).size() / 576);
  // The length is an estimate, so it may be off by one frame, which is 1152 / 48000 = 0.024
  // seconds.
  EXPECT_NEAR(q.alDecGetLen(d), units * 1152 / 48000.0, 1152 / 48000.0);
  // 0.1 s is 19200 bytes; 0.10001 s is 19201.92, a position inside a sample frame
  for (float t : {0.1f, 0.10001f, 0.2500026f, 0.0f}) {
    SCOPED_TRACE(t);
    q.alDecSeekAbs(d, t);
    // One second is 48000 x 2 channels x 2 bytes = 192000 bytes. For 0.10001 s the product is cut
    // to 19201 and then rounded down to 19200, since a start inside a sample frame would swap or
    // split the channels.
    int pos = (int)(t * 192000.0f);
    pos -= pos % 4;
    int16_t got[64];
    ASSERT_EQ(q.alRead(d, got, sizeof(got)), (int)sizeof(got));
    EXPECT_EQ(memcmp(got, ref.data() + pos, sizeof(got)), 0);
  }
  int l, v, fr, st, r;
  EXPECT_EQ(q.alGetMPXHeader(d, &l, &v, &fr, &st, &r), 0) << "a decoder is no source";
  // A decoder handle is refused as a source for a second decoder and for a sub-file as well; 0 is
  // the handle that means failure.
  EXPECT_EQ(q.alOpenDecoder(d), 0);
  EXPECT_EQ(q.alOpenSubFile(d, 0, 100), 0);
  q.alClose(f);  // the decoder keeps its file
  int16_t more[4];
  EXPECT_EQ(q.alRead(d, more, sizeof(more)), (int)sizeof(more));
  q.alClose(d);
}

TEST_F(DecoderFiles, OutputFormatsAndUnitSizes)
{
  DirectDecoder base;
  ASSERT_EQ(base.Open(stereo48), 0);
  // The length in bytes leaves the tail unit out, so this is one less than the number of units
  // that a full read delivers.
  int units = base.dec.ioctl(4) / 4608;
  ASSERT_GT(units, 10);
  // A unit is 1152 samples shifted right by the reduction, times the output channels, times two
  // bytes or, for floats, four. With bits16 0, down 2 and chn 1 that is 288 x 1 x 4 = 1152 bytes.
  // The last two cases show that a reduction outside 0 to 2 is pulled back into that range: -3
  // acts as 0 and 9 as 2.
  struct Case { int bits16, down, chn, freq, stereo, unitbytes; };
  const Case cases[] = {
    {1, 0, 2, 48000, 1, 4608}, {1, 0, 0, 48000, 1, 4608}, {1, 0, 1, 48000, 0, 2304},
    {1, 1, 2, 24000, 1, 2304}, {0, 2, 1, 12000, 0, 1152}, {0, 0, -2, 48000, 1, 9216},
    {1, -3, 2, 48000, 1, 4608}, {1, 9, 2, 12000, 1, 1152},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits16 << " " << c.down << " " << c.chn);
    DirectDecoder d;
    ASSERT_EQ(d.Open(stereo48, c.bits16, c.down, c.chn), 0);
    EXPECT_EQ(d.freq, c.freq);
    EXPECT_EQ(d.stereo, c.stereo);
    EXPECT_EQ(d.dec.ioctl(4), units * c.unitbytes);
    EXPECT_EQ(d.ReadAll().size(), size_t((units + 1) * c.unitbytes));
  }
  // Channel choices other than -2, 0, 1 and 2 make the open fail instead of being clamped.
  for (int chn : {3, -1, 5}) {
    DirectDecoder d;
    EXPECT_EQ(d.Open(stereo48, 1, 0, chn), -1) << chn;
  }
  // a mono stream: both channels carry it, or one
  DirectDecoder m2, m1;
  ASSERT_EQ(m2.Open(mono32, 1, 0, 2), 0);
  ASSERT_EQ(m1.Open(mono32, 1, 0, 0), 0);
  EXPECT_EQ(m1.stereo, 0);
  std::vector<uint8_t> a = m2.ReadAll(), b = m1.ReadAll();
  ASSERT_EQ(a.size(), 2 * b.size());
  for (size_t i = 0; i < b.size() / 2; i++) {
    // One sample of the single-channel output stands against a left and right pair of the other,
    // hence the strides of two and four bytes.
    int16_t s1, l, r;
    memcpy(&s1, &b[2 * i], 2);
    memcpy(&l, &a[4 * i], 2);
    memcpy(&r, &a[4 * i + 2], 2);
    ASSERT_EQ(l, s1);
    ASSERT_EQ(r, s1);
  }
}

TEST_F(DecoderFiles, OutputControls)
{
  DirectDecoder plain;
  ASSERT_EQ(plain.Open(stereo48), 0);
  std::vector<int16_t> ref = ToSamples(plain.ReadAll());

  // Reads one unit, sends the command and decodes the rest, then returns both parts as one stream.
  // Everything after the first unit therefore shows the effect of the command, while the first
  // must still match the plain decoding.
  auto run = [&](int cmd, const void *p, int chn = 2) {
    DirectDecoder d;
    EXPECT_EQ(d.Open(stereo48, 1, 0, chn), 0);
    std::vector<uint8_t> first(4608);
    EXPECT_EQ(d.dec.read(first.data(), 4608), 4608);
    EXPECT_EQ(d.dec.ioctl(cmd, const_cast<void *>(p)), 0);
    std::vector<uint8_t> rest = d.ReadAll();
    // the unit already decoded keeps its samples
    if (chn == 2) {
      EXPECT_EQ(memcmp(first.data(), ref.data(), 4608), 0);
    }
    first.insert(first.end(), rest.begin(), rest.end());
    return ToSamples(first);
  };
  // A unit holds 2304 samples, so index 4608 starts the third unit. The second, the first to be
  // decoded after the command, is left out of the comparisons that start here.
  const size_t from = 2304 * 2;  // samples of later units
  float half = 0.5f;
  std::vector<int16_t> v = run(4096, &half);
  // The reference lost less than 1 to truncation, 0.5 after halving, and the new sample loses less
  // than 1 itself, which stays below 1.5.
  for (size_t i = from; i < ref.size(); i++) ASSERT_NEAR(v[i], ref[i] / 2.0, 1.5) << i;
  EXPECT_EQ(run(4096, nullptr), ref) << "no volume is full volume";

  // Elements 0, 1, 3 and 4 connect the two sides and are crossed over here. Elements 2 and 5 weigh
  // a mono source for the left and the right, as MatrixOnAMonoStreamScalesEachSide shows, so their
  // ones leave a stereo stream alone.
  const float swap[9] = {0, 1, 1, 1, 0, 1, 0.5f, 0.5f, 1};
  v = run(4097, swap);
  for (size_t i = from; i < ref.size(); i += 2) {
    ASSERT_EQ(v[i], ref[i + 1]);
    ASSERT_EQ(v[i + 1], ref[i]);
  }
  const float neutral[9] = {1, 0, 1, 0, 1, 1, 0.5f, 0.5f, 1};
  EXPECT_EQ(run(4097, neutral), ref);

  // the mono mix on both channels
  DirectDecoder mix;
  ASSERT_EQ(mix.Open(stereo48, 1, 0, -2), 0);
  EXPECT_EQ(mix.stereo, 1);
  std::vector<int16_t> m = ToSamples(mix.ReadAll());
  ASSERT_EQ(m.size(), ref.size());
  for (size_t i = from; i < ref.size(); i += 2) {
    ASSERT_EQ(m[i], m[i + 1]);
    // The mix is truncated by less than 1 and the mean of two truncated references is off by less
    // than 1, so 2 is enough.
    ASSERT_NEAR(m[i], (ref[i] + ref[i + 1]) / 2.0, 2.0);
  }

  // the line equaliser of layers I and II is the subband equaliser with the means of 18 lines
  float bands[32], lines[576];
  for (int b = 0; b < 32; b++) {
    bands[b] = b < 3 ? 1.0f : 0.25f;
    // Nine lines lie 0.125 above the band's gain and nine below, so their mean is exactly that
    // gain. The numbers have exact float values, which is why the two outputs can be compared for
    // equality.
    for (int k = 0; k < 18; k++) lines[18 * b + k] = bands[b] + (k % 2 ? 0.125f : -0.125f);
  }
  std::vector<int16_t> eq = run(4098, bands);
  EXPECT_EQ(run(4099, lines), eq);
  // Without this, equaliser commands that did nothing would pass the comparison above.
  EXPECT_NE(eq, ref);
  EXPECT_EQ(run(4099, nullptr), ref) << "no line gains: equaliser off";
  float ones[32];
  std::fill(ones, ones + 32, 1.0f);
  EXPECT_EQ(run(4098, ones), ref);
}

TEST_F(DecoderFiles, EqualiserGainsFoldOntoTheReducedRate)
{
  // at half rate pairs, at quarter rate fours of the 32 gains are averaged: gains 0, 1 (or
  // 0, 0, 1, 1) act exactly as a volume of 0.5
  float half = 0.5f;
  for (int down : {1, 2}) {
    SCOPED_TRACE(down);
    const int span = 1 << down;
    float g[32];
    // With down 1 the gains run 0, 1, 0, 1 and with down 2 they run 0, 0, 1, 1, so each averaged
    // group gives 0.5.
    for (int i = 0; i < 32; i++) g[i] = i % span < span / 2 ? 0.0f : 1.0f;
    auto run = [&](int cmd, void *p) {
      DirectDecoder d;
      EXPECT_EQ(d.Open(stereo48, 1, down, 2), 0);
      // Here the command comes before the first read, so it covers the whole stream and no unit
      // has to be left out of the comparison.
      d.dec.ioctl(cmd, p);
      return d.ReadAll();
    };
    std::vector<uint8_t> eq = run(4098, g);
    EXPECT_EQ(eq, run(4096, &half));
    // Rules out that both commands were ignored, which would also have made the outputs equal.
    EXPECT_NE(eq, run(4096, nullptr));
  }
}

TEST(QuorixSynthesis, SamplesAreTruncatedAndClipped)
{
  // Conversion cuts towards zero, so -1.5 becomes -1, and clips at the 16-bit limits. Values that
  // a 32-bit integer cannot hold, namely 2147483648, the infinities and NaN, come out as -32768,
  // whereas 2147483520, the largest float below that limit, still clips to 32767.
  struct Case { float in; int out; };
  const Case cases[] = {
    {32767.9f, 32767}, {-32768.5f, -32768}, {-0.7f, 0}, {0.7f, 0}, {-1.5f, -1},
    {40000.0f, 32767}, {-40000.0f, -32768}, {2147483648.0f, -32768}, {-2147483648.0f, -32768},
    {2147483520.0f, 32767}, {INFINITY, -32768}, {-INFINITY, -32768}, {NAN, -32768},
  };
  for (const Case &c : cases) EXPECT_EQ(ampegdecoder::pcm16(c.in), c.out) << c.in;
}

// The synthesis gives, bit for bit, the filter one sample at a time in the ring's own layout:
// per slot the transform's two runs into the halves, then each sample's 16 terms added in
// order of age (below the middle the even ages subtract, the taps being stored negated; in
// the middle only the odd ages count), at the three rates and from every ring position.
TEST(QuorixSynthesis, EachSampleAddsItsTermsInOrderOfAge)
{
  // Opens up the decoder's inner state so that synth can run without a stream. Setup builds the
  // tables and fills in by hand the fields for two float channels, with mixing, matrix and
  // equaliser off and a gain of 1, so that nothing but the filter shapes the output.
  struct Synth : ampegdecoder
  {
    void Setup(int down, int pos, std::mt19937 &rng)
    {
      inittables();
      downshift = down;
      srcchans = outchans = synchans = 2;
      outsamplebytes = 4;
      mixdown = dupmono = matrixon = bandgainon = 0;
      gain = 1.0f;
      ringpos = pos;
      std::uniform_real_distribution<float> u(-3000.0f, 3000.0f);
      // The ring is filled with noise instead of zeros, so the older terms count from the first
      // slot on.
      for (auto &c : ring)
        for (auto &h : c)
          for (float &v : h) v = u(rng);
    }
    float (*Ring())[2][272] { return ring; }
    int Pos() const { return ringpos; }
  };
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-3000.0f, 3000.0f);
  auto dec = std::make_unique<Synth>();
  for (int down = 0; down < 3; down++)
    for (int pos = 0; pos < 16; pos++) {
      SCOPED_TRACE(testing::Message() << "down " << down << " ring position " << pos);
      // The samples per slot: 32 at full rate, 16 at half and 8 at quarter rate, each with its own
      // window table.
      const int n = 32 >> down;
      const float *w = down == 0 ? ampegdecoder::dwin : down == 1 ? ampegdecoder::dwin2 : ampegdecoder::dwin4;
      dec->Setup(down, pos, rng);
      float ring[2][2][272], in[2][36][32], want[36][32][2];
      // The ring is copied before synth runs, because the reference filter below has to start from
      // the same old values.
      memcpy(ring, dec->Ring(), sizeof ring);
      for (auto &c : in)
        for (auto &s : c)
          for (float &v : s) v = u(rng);
      int rp = pos;
      for (int s = 0; s < 36; s++) {
        for (int c = 0; c < 2; c++) {
          const bool even = !(rp & 1);
          float *half0 = ring[c][0], *half1 = ring[c][1];
          // The transform's two runs change halves with the parity of the ring position. At an odd
          // position the first run goes one column on and wraps, so 15 leads to column 0; at an
          // even one rp + 1 is at most 15 and needs no mask.
          float *a = even ? half0 + rp : half1 + ((rp + 1) & 15);
          float *b = even ? half1 + rp + 1 : half0 + rp;
          // The transform works on a copy, so that synth later gets the input exactly as it was
          // generated.
          float x[32];
          memcpy(x, in[c][s], sizeof x);
          if (n == 32) ampegdecoder::fdctb32(a, b, x);
          else if (n == 16) ampegdecoder::fdctb16(a, b, x);
          else ampegdecoder::fdctb8(a, b, x);
          // In both cases this is the half and the column where the second run has just been
          // written, which makes it the newest entry.
          const float *half = even ? half1 : half0;
          const int col = even ? rp + 1 : rp;
          for (int j = 0; j < n; j++) {
            // A half has 17 rows of 16 entries, 272 in all. Samples past the middle reuse the
            // earlier rows in mirrored order: with n = 32, sample 20 reads row 12.
            const float *v = half + 16 * (j <= n / 2 ? j : n - j);
            float sum = 0;
            for (int q = 0; q < 16; q++) {
              // The position falls by one with each slot, so column col + q holds the value from q
              // slots ago, wrapping after 16. The sum has to run in this order, since float
              // addition in another order may differ in the last bit.
              const float term = w[32 * j + q] * v[(col + q) & 15];
              if (j > n / 2) sum += term;
              else if (q & 1) sum += term;
              else if (j < n / 2) sum -= term;
            }
            want[s][j][c] = sum;
          }
        }
        // Steps back by one modulo 16, so 0 is followed by 15. After 36 slots a start at 0 ends at
        // 12.
        rp = (rp + 15) & 15;
      }
      std::vector<float> out(36 * n * 2);
      dec->synth(out.data(), in[0], in[1]);
      for (int s = 0; s < 36; s++)
        for (int j = 0; j < n; j++)
          for (int c = 0; c < 2; c++)
            ASSERT_EQ(memcmp(&out[(s * n + j) * 2 + c], &want[s][j][c], 4), 0)
                << "slot " << s << " sample " << j << " channel " << c;
      EXPECT_EQ(memcmp(dec->Ring(), ring, sizeof ring), 0) << "the ring's values";
      EXPECT_EQ(dec->Pos(), rp);
    }
}

TEST_F(DecoderFiles, SourcesThatCannotSeek)
{
  std::vector<uint8_t> ref = Decode(stereo48);
  DirectDecoder d;
  ASSERT_EQ(d.Open(stereo48, 1, 0, 2, 0), 0);
  EXPECT_EQ(d.dec.ioctl(4), 0) << "no length without seeking";
  // The refused seek returns the position, still 0, and must leave the stream untouched, which the
  // full read below confirms.
  EXPECT_EQ(d.dec.seek(9216), 0);
  EXPECT_EQ(d.ReadAll(), ref);
}

TEST_F(DecoderFiles, AFileThatShrinksWhileDecodedEnds)
{
  // the source still reports its old length, so only the empty reads tell that the data ended
  std::vector<uint8_t> clean = ReadFile(stereo48);
  std::string path = Save("shrinking.mp2", clean);
  std::vector<uint8_t> ref = Decode(stereo48);
  DirectDecoder d;
  ASSERT_EQ(d.Open(path), 0);
  std::vector<uint8_t> first(4608);
  ASSERT_EQ(d.dec.read(first.data(), 4608), 4608);
  // Keeps 20 of the frames while the decoder has delivered one unit.
  ASSERT_EQ(truncate(path.c_str(), 576 * 20), 0);
  std::vector<uint8_t> rest = d.ReadAll();
  EXPECT_LT(rest.size(), ref.size() - 4608);
  // How far the decoder gets beyond the cut depends on what it had buffered, so the test asks for
  // at least five more correct units and for fewer than the whole file would give.
  EXPECT_GE(rest.size(), 4608u * 5);
  EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + 4608 * 5, ref.begin() + 4608));
}

TEST_F(DecoderFiles, ClosingADecoderLeavesItsSourceAlone)
{
  DirectDecoder d;
  ASSERT_EQ(d.Open(stereo48), 0);
  std::vector<uint8_t> buf(5000);
  d.dec.read(buf.data(), 5000);
  // Command 0 gives the source's position, which has moved ahead with the decoder's reads and must
  // not be set back by the close.
  int at = d.file.ioctl(0);
  EXPECT_EQ(d.dec.close(), 0);
  EXPECT_EQ(d.file.ioctl(0), at);
  // A closed decoder delivers nothing, even though data was left in its last unit.
  EXPECT_EQ(d.dec.read(buf.data(), 10), 0);
}

// Like every seekable stream, a decoder ends its mode by seeking to where it stands.
TEST_F(DecoderFiles, ClosingADecoderSeeksToItsPosition)
{
  // Records the raw seeks and passes them on, so that the decoder behaves as usual.
  struct SeekSpy : ampegdecoder
  {
    std::vector<int> seeks;
    int rawseek(int pos) override
    {
      seeks.push_back(pos);
      return ampegdecoder::rawseek(pos);
    }
  };
  // Declared before the decoder and so destroyed after it, because the decoder uses the file
  // without owning it.
  sbinfile file;
  ASSERT_EQ(file.open(stereo48.c_str(), 2), 0);
  SeekSpy dec;
  int freq, stereo;
  ASSERT_EQ(dec.open(file, freq, stereo, 1, 0, 2), 0);
  std::vector<uint8_t> buf(4608);
  ASSERT_EQ(dec.read(buf.data(), 4608), 4608);
  // Forgets whatever seeks the open and the read made, so that just those of the close are left to
  // compare.
  dec.seeks.clear();
  EXPECT_EQ(dec.close(), 0);
  EXPECT_EQ(dec.seeks, std::vector<int>{4608});
}

// Destroying an open decoder ends it as any stream ends: no seek of its own, no decoding, so its
// source stays where the reads left it.
TEST_F(DecoderFiles, DestroyingADecoderLeavesItsSourceWhereItStands)
{
  sbinfile file;
  ASSERT_EQ(file.open(stereo48.c_str(), 2), 0);
  ampegdecoder *pdec = new ampegdecoder;
  int freq, stereo;
  ASSERT_EQ(pdec->open(file, freq, stereo, 1, 0, 2), 0);
  std::vector<uint8_t> buf(5000);
  ASSERT_EQ(pdec->read(buf.data(), 5000), 5000);
  // Taken after a read that ends inside the second unit, so the source stands further on than its
  // start and a stray seek would show.
  const int at = file.ioctl(0);
  delete pdec;
  EXPECT_EQ(file.ioctl(0), at);
}

// Offsets into a long stream are counted in 64 bits: at 44.1 kHz and 128 kbit/s the slots'
// remainder alone passes 32 bits after some 21 minutes. A stream of silence with a tone from
// the 1300th second seeks into the tone.
TEST_F(DecoderFiles, SeeksIntoALongStreamLandWhereTheyAsk)
{
  const std::string wavSilence = dir->File("silence.wav"), wavTone = dir->File("tone.wav");
  const std::string mp2Silence = dir->File("silence.mp2"), mp2Tone = dir->File("tone.mp2");
  ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 '" + wavSilence + "' trim 0 1"), 0);
  ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 '" + wavTone + "' synth 1 sine 1000 gain -3"), 0);
  ASSERT_EQ(RunCommand("twolame --quiet -m s -b 128 '" + wavSilence + "' '" + mp2Silence + "'"), 0);
  ASSERT_EQ(RunCommand("twolame --quiet -m s -b 128 '" + wavTone + "' '" + mp2Tone + "'"), 0);
  const std::vector<uint8_t> aubSilence = ReadFile(mp2Silence), aubTone = ReadFile(mp2Tone);
  // Pieces of equal size let the test reach a place in the long file by its piece number alone.
  ASSERT_EQ(aubSilence.size(), aubTone.size());
  std::vector<uint8_t> aubLong;
  aubLong.reserve(aubSilence.size() * 1340);
  for (int i = 0; i < 1340; i++) {
    const std::vector<uint8_t> &aub = i >= 1300 && i < 1320 ? aubTone : aubSilence;
    aubLong.insert(aubLong.end(), aub.begin(), aub.end());
  }
  const std::string strLong = Save("long.mp2", aubLong);
  DirectDecoder d;
  ASSERT_EQ(d.Open(strLong), 0);
  // a position is found in the file by the nominal rate: 4608 output bytes a frame of
  // 144 x 128000 / 44100 bytes
  auto Loudest = [&](double dFile) {
    // Turns a piece number into a byte offset, divides it by the nominal frame size of about
    // 417.96 bytes and multiplies by the 4608 output bytes of a frame. The mask rounds down to a
    // whole sample frame of four bytes, as seek is expected to return the position unchanged.
    const int pos = (int)(dFile * aubSilence.size() * 4608.0 / (144.0 * 128000.0 / 44100.0)) & ~3;
    EXPECT_EQ(d.dec.seek(pos), pos);
    const std::vector<int16_t> asw = ToSamples(d.Read(4608 * 4));
    int iLoudest = 0;
    // The loudest sample tells tone from silence without depending on the exact place within the
    // piece.
    for (int16_t sw : asw) {
      iLoudest = std::max(iLoudest, std::abs((int)sw));
    }
    return iLoudest;
  };
  EXPECT_GT(Loudest(1310.5), 8000) << "in the tone, past 21 minutes";
  EXPECT_LT(Loudest(1290.5), 100) << "in the silence before it";
  EXPECT_LT(Loudest(1330.5), 100) << "in the silence after it";
}

// The first header found defines the stream even with a reserved version; only the reserved
// frequency, which has no rate, is passed over. Here the probe reads an MPEG-1 layer I header
// at byte 0, and the sync search takes the one at byte 1 (version field 01, layer III).
TEST(QuorixDecoding, TheFirstHeaderDefinesTheStreamUnlessItsFrequencyIsReserved)
{
  ScratchDir tmp;
  for (uint8_t freqidx : {0, 3}) {
    SCOPED_TRACE(freqidx);
    std::vector<uint8_t> data(20000, 0);
    // The frequency index sits in bits 2 and 3, so index 3 turns 0x90 into 0x9C. The bytes after
    // these five are zero, so the file has no further header to fall back on.
    const uint8_t header[] = {0xFF, 0xFF, 0xEA, (uint8_t)(0x90 | freqidx << 2), 0xC0};
    std::copy(std::begin(header), std::end(header), data.begin());
    std::string path = tmp.File("reserved" + std::to_string(freqidx));
    WriteFile(path, data);
    DirectDecoder d;
    if (freqidx == 3) {
      EXPECT_EQ(d.Open(path), -1);
      continue;
    }
    ASSERT_EQ(d.Open(path), 0);
    // The reserved version field still yields a rate: 44100 shifted right by 3 is 5512.
    EXPECT_EQ(d.freq, 44100 >> 3);
    EXPECT_GE(d.ReadAll().size(), 4608u);
  }
}

TEST_F(DecoderFiles, EndLibraryDropsOneReferenceOnEachEntryAndLeavesNothing)
{
  std::vector<uint8_t> clean = ReadFile(stereo48);
  std::vector<uint8_t> archive(1000, 0x55);
  archive.insert(archive.end(), clean.begin(), clean.end());
  std::string path = Save("archive.bin", archive);
  QuorixLib q;
  ASSERT_TRUE(q.Load());
  q.alInitLibrary();
  // the file gets a handle above the decoder's and counts that outlast the caller's
  int spare1 = q.alOpenInputFile(path.c_str());
  int spare2 = q.alOpenInputFile(path.c_str());
  int f = q.alOpenInputFile(path.c_str());
  q.alClose(spare1);
  q.alClose(spare2);
  int w = q.alOpenSubFile(f, 1000, (int)clean.size());
  // The lowest free handle is given out first, so the two closed ones are taken by the sub-file
  // and the decoder, and the file f stays above both.
  ASSERT_EQ(w, spare1);
  int d = q.alOpenDecoder(w);
  ASSERT_EQ(d, spare2);
  // Links the decoder and the sub-file to the same file, so that the shutdown meets entries which
  // refer to each other.
  EXPECT_EQ(q.SetSlaveStream(d, f, 0), 1);
  EXPECT_EQ(q.SetSlaveStream(w, f, 0), 1);
  int16_t buf[100];
  EXPECT_EQ(q.alRead(d, buf, sizeof(buf)), (int)sizeof(buf));
  // and a file that only its decoder still holds, at a lower handle than the decoder
  int f2 = q.alOpenInputFile(stereo48.c_str());
  int d2 = q.alOpenDecoder(f2);
  ASSERT_GT(d2, f2);
  // The decoder keeps its own hold on the file, so the read below still works after the caller has
  // let go.
  q.alClose(f2);
  EXPECT_EQ(q.alRead(d2, buf, sizeof(buf)), (int)sizeof(buf));
  q.alEndLibrary();
  q.alInitLibrary();
  // Handles run from 1 to 63. An entry that survived the shutdown would make one of these opens
  // return another number.
  for (int i = 1; i <= 63; i++) ASSERT_EQ(q.alOpenInputFile(path.c_str()), i) << "nothing leaked";
}

TEST(QuorixDecoding, LayerIUnitWithMissingFrames)
{
  std::string dir = TestDataDir();
  ASSERT_FALSE(dir.empty());
  ScratchDir tmp;
  std::vector<uint8_t> full = ReadFile(dir + "/l1-fl1.bit");  // 32 kHz, 576-byte frames
  ASSERT_GT(full.size(), 576u * 8);
  std::vector<uint8_t> cut(full.begin(), full.begin() + 576 * 4);
  std::string path = tmp.File("cut.bit");
  WriteFile(path, cut);
  DirectDecoder a, b;
  ASSERT_EQ(a.Open(dir + "/l1-fl1.bit"), 0);
  ASSERT_EQ(b.Open(path), 0);
  std::vector<uint8_t> ref = a.ReadAll(), out = b.ReadAll();
  ASSERT_EQ(out.size(), 3u * 4608) << "frames 0-2, frame 3 with two silent frames, the tail";
  // Covers the four frames that both files have: 4 x 384 sample frames of 4 bytes, 6144 bytes. The
  // full stream has sound where the cut one is silent, so the comparison must stop there.
  EXPECT_EQ(memcmp(out.data(), ref.data(), 4 * 384 * 4), 0);
}

TEST(QuorixDecoding, DamagedStreamsAreSurvived)
{
  std::string dir = TestDataDir();
  ASSERT_FALSE(dir.empty());
  const char *names[] = {"ILL2_center2", "ILL2_dual", "ILL2_dynx22", "ILL2_layer1", "ILL2_layer3",
                         "ILL2_mono", "ILL2_overalloc1", "ILL2_overalloc2", "ILL2_scf63",
                         "ILL2_wrongcrc", "ILL4_sync", "ILL4_ext_id1", "l2-nonstandard-fl1_fl2_ff",
                         "l2-nonstandard-test32-size"};
  for (const char *name : names) {
    SCOPED_TRACE(name);
    DirectDecoder d;
    // Either result of the open is accepted; what counts is that opening and reading come back at
    // all.
    if (d.Open(dir + "/" + name + ".bit") == 0) d.ReadAll();
  }
  // free format is refused
  QuorixLib q;
  ASSERT_TRUE(q.Load());
  q.alInitLibrary();
  int f = q.alOpenInputFile((dir + "/l2-nonstandard-free_format.bit").c_str());
  ASSERT_NE(f, 0);
  EXPECT_EQ(q.alOpenDecoder(f), 0);

  // random damage to a valid stream: bits flipped, bytes cut away
  ScratchDir tmp;
  std::vector<uint8_t> good = ReadFile(dir + "/l2-test32.bit");
  // The fixed seed makes the same damage on each run, so a failure can be repeated.
  std::mt19937 rng(11);
  for (int round = 0; round < 12; round++) {
    std::vector<uint8_t> bad = good;
    // Flips one bit in up to 200 places. This has to come before the cut, which may leave an empty
    // vector and would make the modulo divide by zero.
    for (int i = 0; i < 200; i++) bad[rng() % bad.size()] ^= (uint8_t)(1u << (rng() % 8));
    if (round % 3 == 0) bad.resize(rng() % bad.size());
    std::string p = tmp.File("bad" + std::to_string(round));
    WriteFile(p, bad);
    DirectDecoder d;
    if (d.Open(p) == 0) {
      d.ReadAll();
      // Goes back after the end was reached, to four bytes into the seventh unit, which in a
      // damaged or shortened stream need not exist.
      d.dec.seek(9216 * 3 + 4);
      d.ReadAll();
    }
  }
}

TEST_F(DecoderFiles, ReducedRatesKeepTheTones)
{
  // left 440 Hz, right 1250 Hz: at half and quarter rate both tones stay below the band edge
  std::vector<int16_t> full = ToSamples(Decode(stereo48, 1, 0, 2));
  // Returns the root mean square and the number of sign changes of one channel. It looks one frame
  // ahead, so the signal must be at least one frame longer than the measured stretch.
  auto measure = [](const std::vector<int16_t> &s, int ch, size_t from, size_t frames) {
    double energy = 0;
    int crossings = 0;
    for (size_t i = from; i < from + frames; i++) {
      int a = s[2 * i + ch], b = s[2 * (i + 1) + ch];
      energy += double(a) * a;
      crossings += (a < 0) != (b < 0);
    }
    return std::make_pair(std::sqrt(energy / frames), crossings);
  };
  for (int down : {1, 2}) {
    SCOPED_TRACE(down);
    std::vector<int16_t> low = ToSamples(Decode(stereo48, 1, down, 2));
    ASSERT_EQ(low.size() * (1 << down), full.size());
    // The shift comes after the division: 12000 frames at half rate and 6000 at quarter rate, half
    // a second in both cases.
    const size_t frames = 48000 / 2 >> down;  // half a second
    for (int ch = 0; ch < 2; ch++) {
      // Both measurements start 0.1 seconds in and cover the same time, so the crossings can be
      // compared directly: about 440 for the left tone and 1250 for the right, two per period.
      auto f = measure(full, ch, 4800, frames << down);
      auto l = measure(low, ch, 4800 >> down, frames);
      EXPECT_NEAR(l.first, f.first, f.first * 0.01) << "level of channel " << ch;
      EXPECT_NEAR(l.second, f.second, 2) << "tone of channel " << ch;
    }
  }
}

TEST_F(DecoderFiles, StoredZipEntryDecodesLikeTheFile)
{
  ASSERT_TRUE(HaveTool("zip") && HaveTool("python3")) << "zip and python3 are needed";
  std::vector<uint8_t> ref = Decode(stereo48);
  std::string zip = dir->File("sounds.zip");
  Save("readme.txt", std::vector<uint8_t>(3000, 'x'));
  // With -0 the entry is stored uncompressed, so its frames lie in one piece in the archive and
  // can be opened as a sub-file. The text file goes first, so the stream does not start near the
  // beginning of the archive.
  ASSERT_EQ(RunCommand("cd '" + dir->path + "' && zip -q -0 sounds.zip readme.txt '" +
                       stereo48.substr(dir->path.size() + 1) + "'"), 0);
  // where the entry's data starts, as the engine's archive reader finds it
  std::string offsets = dir->File("offset.txt");
  ASSERT_EQ(RunCommand("python3 -c \"import zipfile,struct,sys\n"
                       "z=zipfile.ZipFile(sys.argv[1]); i=z.infolist()[1]; f=open(sys.argv[1],'rb')\n"
                       "f.seek(i.header_offset); h=f.read(30); n,e=struct.unpack('<HH',h[26:30])\n"
                       "open(sys.argv[2],'w').write('%d %d' % (i.header_offset+30+n+e, i.file_size))\" '" +
                       zip + "' '" + offsets + "'"), 0);
  std::vector<uint8_t> text = ReadFile(offsets);
  int offset = 0, size = 0;
  ASSERT_EQ(sscanf(std::string(text.begin(), text.end()).c_str(), "%d %d", &offset, &size), 2);

  QuorixLib q;
  ASSERT_TRUE(q.Load());
  q.alInitLibrary();
  int archive = q.alOpenInputFile(zip.c_str());
  int stream = q.alOpenSubFile(archive, offset, size);
  ASSERT_NE(stream, 0);
  int layer, version, freq, stereo, rate;
  ASSERT_EQ(q.alGetMPXHeader(stream, &layer, &version, &freq, &stereo, &rate), 1);
  int d = q.alOpenDecoder(stream);
  ASSERT_NE(d, 0);
  // One unit larger than the stream, so the read has to stop by itself at the end of the entry and
  // not run on into the archive's directory.
  std::vector<uint8_t> out(ref.size() + 4608);
  EXPECT_EQ(q.alRead(d, out.data(), (int)out.size()), (int)ref.size());
  out.resize(ref.size());
  EXPECT_EQ(out, ref);
  // The decoder has reached its end here, so the seek also has to clear that state before the next
  // read.
  q.alDecSeekAbs(d, 0);
  std::vector<uint8_t> again(4608 * 3);
  EXPECT_EQ(q.alRead(d, again.data(), (int)again.size()), (int)again.size());
  EXPECT_TRUE(std::equal(again.begin(), again.end(), ref.begin())) << "looping starts over";
  q.alClose(d);
  q.alClose(stream);
  q.alClose(archive);
}

TEST(QuorixProbe, LayerIIIReportsTheMeanRateOfItsFirstEightFrames)
{
  ASSERT_TRUE(HaveTool("sox") && HaveTool("lame")) << "sox and lame are needed";
  ScratchDir dir;
  std::string wav = dir.File("s.wav"), mp3 = dir.File("s.mp3");
  ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 1 noise gain -12 : "
                       "synth 1 sine 300 gain -6"), 0);
  ASSERT_EQ(RunCommand("lame --quiet -V 4 '" + wav + "' '" + mp3 + "'"), 0);
  std::vector<uint8_t> data = ReadFile(mp3);
  // the frames as the standard lays them out: MPEG-1 layer III at 44.1 kHz
  static const int kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  std::vector<size_t> starts;
  long sum = 0;
  for (size_t at = 0; starts.size() < 8 && at + 4 <= data.size();) {
    ASSERT_EQ(data[at], 0xFF);
    // Accepts MPEG-1 layer III and masks out the lowest bit, which just tells whether the frame
    // has a CRC.
    ASSERT_EQ(data[at + 1] & 0xFE, 0xFA);
    int rate = kbps[data[at + 2] >> 4];
    starts.push_back(at);
    sum += rate * 1000;
    // The frame length depends on its own bit rate: 128 kbit/s gives 144 x 128000 / 44100 = 417
    // bytes, plus one if the padding bit is set.
    at += 144 * rate * 1000 / 44100 + ((data[at + 2] >> 1) & 1);
  }
  ASSERT_EQ(starts.size(), 8u);

  QuorixLib q;
  ASSERT_TRUE(q.Load());
  q.alInitLibrary();
  // Writes the bytes to a file and reads its header through the library. The return value is the
  // library's own, and the fixed fields are checked just when it succeeded.
  auto probe = [&](const std::vector<uint8_t> &bytes, int *rate) {
    std::string p = dir.File("probe.mp3");
    WriteFile(p, bytes);
    int f = q.alOpenInputFile(p.c_str());
    int layer = -1, version = -1, freq = 0, stereo = 0;
    int ok = q.alGetMPXHeader(f, &layer, &version, &freq, &stereo, rate);
    if (ok) {
      EXPECT_EQ(layer, 2);
      EXPECT_EQ(version, 0);
      EXPECT_EQ(freq, 44100);
      EXPECT_EQ(stereo, 1);
    }
    q.alClose(f);
    return ok;
  };
  int rate = 0;
  EXPECT_EQ(probe(data, &rate), 1);
  EXPECT_EQ(rate, sum / 8);

  std::vector<uint8_t> bad = data;
  // The first five frames remain intact, so the refusal shows that the probe follows the frame
  // lengths that far instead of trusting the first header.
  bad[starts[5]] = 0x00;  // the sixth frame is not where the fifth says it is
  EXPECT_EQ(probe(bad, &rate), 0);

  // Ends exactly where the fourth frame would start, which leaves three whole frames.
  std::vector<uint8_t> shortfile(data.begin(), data.begin() + starts[3]);
  EXPECT_EQ(probe(shortfile, &rate), 1) << "fewer than eight frames pass";
}

TEST_F(DecoderFiles, FloatOutputIsTheSampleBeforeConversion)
{
  std::vector<int16_t> ints = ToSamples(Decode(stereo48, 1, 0, 2));
  std::vector<uint8_t> raw = Decode(stereo48, 0, 0, 2);
  ASSERT_EQ(raw.size(), ints.size() * 4);
  std::vector<float> floats(ints.size());
  memcpy(floats.data(), raw.data(), raw.size());
  float peak = 0;
  for (size_t i = 0; i < ints.size(); i++) {
    // The 16-bit output is the float output put through pcm16, sample by sample, so the two paths
    // must not differ in gain or order.
    ASSERT_EQ(ampegdecoder::pcm16(floats[i]), ints[i]) << i;
    peak = std::max(peak, std::fabs(floats[i]));
  }
  EXPECT_GT(peak, 16000.0f) << "full scale is 32768";
}

TEST_F(DecoderFiles, MatrixOnAMonoStreamScalesEachSide)
{
  DirectDecoder plain;
  ASSERT_EQ(plain.Open(mono32), 0);
  std::vector<int16_t> ref = ToSamples(plain.ReadAll());
  DirectDecoder d;
  ASSERT_EQ(d.Open(mono32), 0);
  std::vector<uint8_t> first(4608);
  ASSERT_EQ(d.dec.read(first.data(), 4608), 4608);
  // For a mono source the third element of each row counts: 0.5 goes to the left and 0.25 to the
  // right, while the ones for stereo have no effect.
  const float m[9] = {1, 0, 0.5f, 0, 1, 0.25f, 0.5f, 0.5f, 1};
  d.dec.ioctl(4097, const_cast<float *>(m));
  std::vector<int16_t> out = ToSamples(d.ReadAll());
  // The first unit of 2304 samples was read before the matrix was set, so the output lines up with
  // the reference from there on.
  ASSERT_EQ(out.size() + 2304, ref.size());
  for (size_t i = 0; i < out.size(); i += 2) {
    ASSERT_NEAR(out[i], ref[i + 2304] * 0.5, 1.0) << i;
    ASSERT_NEAR(out[i + 1], ref[i + 2304] * 0.25, 1.0) << i;
  }
}
