// Layer III streams through the plug-in: compliance streams against their reference
// decodings, files encoded here with lame against libmpg123, seeking with the pre-roll,
// and damaged streams.

#include "QuorixTestSupport.h"

#include "QuorixDirectDecoder.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

// A whole layer III file through the plug-in, read two frames at a time.
std::vector<int16_t> DecodeLayer3(QuorixLib& q, const std::string& path, int* stereo = nullptr)
{
  int layer = 0;
  std::vector<int16_t> out = DecodeAll(q, path, stereo, nullptr, &layer, 4608);
  EXPECT_EQ(layer, 2) << path;
  return out;
}

// libmpg123's decoding of a whole file as 16-bit stereo, every frame from the first.
std::vector<int16_t> Mpg123Decode(const std::string& path)
{
  std::vector<int16_t> out;
  mpg123_init();
  int err = 0;
  mpg123_handle* h = mpg123_new(nullptr, &err);
  if (!h)
    return out;
  mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO, 0);
  if (mpg123_open(h, path.c_str()) == MPG123_OK)
  {
    std::vector<unsigned char> buf(65536);
    for (;;)
    {
      size_t done = 0;
      int r = mpg123_read(h, buf.data(), buf.size(), &done);
      out.insert(out.end(), (int16_t*)buf.data(), (int16_t*)(buf.data() + done));
      if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
        break;
    }
    mpg123_close(h);
  }
  mpg123_delete(h);
  return out;
}

bool HaveEncoders()
{
  return HaveTool("sox") && HaveTool("lame");
}

// A test signal with tones, a sweep, noise and attacks (which make short blocks), different
// in the two channels.
std::string MakeSignal(const ScratchDir& dir, int rate, double seconds = 1.2)
{
  std::string wav = dir.File("sig" + std::to_string(rate) + ".wav");
  std::string len = std::to_string(seconds);
  // A sweep in the left channel, noise in the right, and a plucked note over both that
  // starts and stops suddenly.
  std::string cmd = "sox -n -r " + std::to_string(rate) + " -c 2 -b 16 '" + wav + "' synth " +
                    len + " sine 200-6000 pinknoise synth " + len +
                    " pluck mix 220 pluck mix 440 gain -6";
  EXPECT_EQ(RunCommand(cmd), 0) << cmd;
  return wav;
}

std::string Encode(const ScratchDir& dir, const std::string& wav, const std::string& opts,
                   const std::string& name)
{
  std::string mp3 = dir.File(name + ".mp3");
  std::string cmd = "lame --quiet -t " + opts + " '" + wav + "' '" + mp3 + "'";
  EXPECT_EQ(RunCommand(cmd), 0) << cmd;
  return mp3;
}

} // namespace

TEST(Layer3Conformance, ComplianceStreamsMatchTheirReferences)
{
  std::string dir = TestDataDir();
  ASSERT_FALSE(dir.empty());
  QuorixLib q;
  ASSERT_TRUE(q.Load());
  q.alInitLibrary();
  // `sub`: the stream does not start with a frame, so the probe refuses the file; it is
  // read through a window that starts at its first frame (the way a zip entry is read).
  // `skip`: units the reference leaves out at the start (its decoding of l3-sin1k0db starts
  // two frames in, so the first unit it has lacks the overlap; it is not compared).
  // `units`: units compared (0: all);
  // l3-he_mode changes its channel mode, and a change of channel class counts as a false
  // sync, so only its first part (single channel) is decoded.
  struct Case
  {
    const char* name;
    bool sub;
    int skip;
    int units;
  } cases[] = {
    {"l3-compl", false, 0, 0},     {"l3-he_32khz", false, 0, 0}, {"l3-he_44khz", false, 0, 0},
    {"l3-he_48khz", false, 0, 0},  {"l3-he_mode", false, 0, 10},  {"l3-hecommon", false, 0, 0},
    {"l3-si", false, 0, 0},        {"l3-si_block", false, 0, 0},  {"l3-si_huff", false, 0, 0},
    {"l3-sin1k0db", true, 3, 0},   {"l3-test45", false, 0, 0},    {"l3-test46", false, 0, 0},
    {"M2L3_bitrate_16_all", false, 0, 0}, {"M2L3_bitrate_22_all", false, 0, 0},
    {"M2L3_bitrate_24_all", false, 0, 0}, {"M2L3_compl24", false, 0, 0},
    {"M2L3_noise", false, 0, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string path = dir + "/" + c.name + ".bit";
    int stereo = 0;
    std::vector<int16_t> out;
    if (c.sub)
    {
      std::vector<uint8_t> bytes = ReadFile(path);
      size_t start = 0;
      while (start + 1 < bytes.size() && !(bytes[start] == 0xFF && bytes[start + 1] >= 0xE0))
        start++;
      int f = q.alOpenInputFile(path.c_str());
      int w = q.alOpenSubFile(f, (int)start, (int)(bytes.size() - start));
      ASSERT_NE(w, 0);
      int layer, version, freq, rate;
      ASSERT_EQ(q.alGetMPXHeader(w, &layer, &version, &freq, &stereo, &rate), 1);
      int d = q.alOpenDecoder(w);
      ASSERT_NE(d, 0);
      std::vector<int16_t> buf(4608);
      for (int got; (got = q.alRead(d, buf.data(), 9216)) > 0;)
        out.insert(out.end(), buf.begin(), buf.begin() + got / 2);
      q.alClose(d);
      q.alClose(w);
      q.alClose(f);
    }
    else
      out = DecodeLayer3(q, path, &stereo);
    std::vector<int16_t> ref = ToSamples(ReadFile(dir + "/" + c.name + ".pcm"));
    ASSERT_FALSE(ref.empty());
    int refchans = stereo ? 2 : 1;
    out.erase(out.begin(), out.begin() + std::min(out.size(), (size_t)c.skip * 2304));
    if (c.skip)
      ref.erase(ref.begin(), ref.begin() + std::min(ref.size(), (size_t)1152 * refchans));
    if (c.units)
    {
      ASSERT_GE(out.size(), (size_t)c.units * 2304);
      out.resize(c.units * 2304);
      ref.resize(c.units * 1152 * refchans);
    }
    size_t last = ref.size();
    while (last > 0 && ref[last - 1] == 0)
      last--;
    EXPECT_GE(out.size() / 2, last / refchans);
    Diff d = Compare(out, ref, refchans);
    EXPECT_LE(d.rms, 0.8) << "max " << d.maxabs;
    EXPECT_LE(d.maxabs, 3);
  }
  q.alEndLibrary();
}

TEST(Layer3Conformance, StereoSectionsOfTheModeStreamMatchTheirReference)
{
  // l3-he_mode holds 10 single-channel frames, then 100 two-channel frames (dual channel,
  // stereo, then joint stereo with mid/side, intensity and both), then single-channel
  // frames again; its reference has one or two channels per frame accordingly. A change of
  // channel class ends a decoding, so each run of one class (dual channel; stereo and joint
  // stereo) is read through a window from its first frame. The first two units of a window
  // reach back into frames it leaves out, and the third overlaps the second, so each
  // comparison starts three units in.
  std::string dir = TestDataDir();
  ASSERT_FALSE(dir.empty());
  std::string path = dir + "/l3-he_mode.bit";
  std::vector<uint8_t> bytes = ReadFile(path);
  std::vector<int16_t> ref = ToSamples(ReadFile(dir + "/l3-he_mode.pcm"));
  // Frames from the headers (MPEG-1 layer III, no free format in this stream).
  static const int kbps[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int hz[3] = {44100, 48000, 32000};
  std::vector<size_t> offsets, refat;
  std::vector<int> modes, exts;
  size_t refpos = 0;
  for (size_t at = 0; at + 4 <= bytes.size();)
  {
    uint32_t h = uint32_t(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
    ASSERT_EQ(h >> 21, 0x7FFu) << "frame " << offsets.size();
    offsets.push_back(at);
    modes.push_back(h >> 6 & 3);
    exts.push_back(h >> 4 & 3);
    refat.push_back(refpos);
    refpos += modes.back() == 3 ? 1152 : 2304;
    at += 144000 * kbps[h >> 12 & 15] / hz[h >> 10 & 3] + (h >> 9 & 1);
  }
  offsets.push_back(bytes.size());
  ASSERT_EQ(ref.size(), refpos);
  // Every joint-stereo mode extension is compared.
  int extsseen = 0;
  for (size_t i = 0; i < modes.size(); i++)
    if (modes[i] == 1)
      extsseen |= 1 << exts[i];
  ASSERT_EQ(extsseen, 15);

  QuorixLib q;
  ASSERT_TRUE(q.Load());
  q.alInitLibrary();
  int f = q.alOpenInputFile(path.c_str());
  ASSERT_NE(f, 0);
  auto cls = [&](size_t i) { return modes[i] == 1 ? 0 : modes[i]; };
  const size_t skip = 3;
  int runs = 0;
  for (size_t first = 0, end; first < modes.size(); first = end)
  {
    end = first + 1;
    while (end < modes.size() && cls(end) == cls(first))
      end++;
    if (modes[first] == 3)
      continue;
    runs++;
    SCOPED_TRACE("frames " + std::to_string(first) + " to " + std::to_string(end - 1));
    int w = q.alOpenSubFile(f, (int)offsets[first], (int)(offsets[end] - offsets[first]));
    ASSERT_NE(w, 0);
    int d = q.alOpenDecoder(w);
    ASSERT_NE(d, 0);
    std::vector<int16_t> out, buf(4608);
    for (int got; (got = q.alRead(d, buf.data(), 9216)) > 0;)
      out.insert(out.end(), buf.begin(), buf.begin() + got / 2);
    q.alClose(d);
    q.alClose(w);
    // (and one unit more: the overlap tail of the last frame)
    ASSERT_GE(out.size(), (end - first) * 2304);
    // Ten frames at a time (one mode extension each), so that a fault shows where it is.
    for (size_t u = first + skip; u < end; u += 10)
    {
      size_t n = std::min(end - u, (size_t)10) * 2304;
      std::vector<int16_t> a(out.begin() + (u - first) * 2304, out.begin() + (u - first) * 2304 + n);
      std::vector<int16_t> b(ref.begin() + refat[u], ref.begin() + refat[u] + n);
      Diff dd = Compare(a, b, 2);
      EXPECT_LE(dd.rms, 0.8) << "from frame " << u << " (mode " << modes[u] << ", extension "
                             << exts[u] << "), max " << dd.maxabs;
      EXPECT_LE(dd.maxabs, 3) << "from frame " << u;
    }
  }
  EXPECT_EQ(runs, 2);
  q.alClose(f);
  q.alEndLibrary();
}

TEST(Layer3Conformance, FreeFormatIsRefused)
{
  std::string dir = TestDataDir();
  ASSERT_FALSE(dir.empty());
  QuorixLib q;
  ASSERT_TRUE(q.Load());
  q.alInitLibrary();
  int f = q.alOpenInputFile((dir + "/l3-he_free.bit").c_str());
  ASSERT_NE(f, 0);
  EXPECT_EQ(q.alOpenDecoder(f), 0);
  q.alClose(f);
  q.alEndLibrary();
}

// Files made here with lame, decoded by the plug-in and by libmpg123.
TEST(Layer3Conformance, LameEncodedFilesMatchLibmpg123)
{
  ASSERT_TRUE(HaveEncoders()) << "sox and lame are needed";
  ScratchDir dir;
  QuorixLib q;
  ASSERT_TRUE(q.Load());
  q.alInitLibrary();
  struct Case
  {
    int rate;
    const char* opts;
    const char* name;
  } cases[] = {
    {44100, "-b 32", "cbr32"},
    {44100, "-b 128", "cbr128-joint"},
    {44100, "-b 320", "cbr320"},
    {44100, "-V 2", "vbr"},
    {44100, "-b 160 -m f", "forced-ms"},
    {44100, "-b 192 -m s", "stereo"},
    {44100, "-b 64 -m m", "mono"},
    {44100, "-b 128 -p", "crc"},
    {48000, "-b 192", "48k"},
    {32000, "-b 96", "32k"},
    {24000, "-b 64", "mpeg2-24k"},
    {22050, "-b 48 -p", "mpeg2-22k-crc"},
    {16000, "-V 4", "mpeg2-16k-vbr"},
    {12000, "-b 32", "mpeg25-12k"},
    {11025, "-b 24 -m m", "mpeg25-11k-mono"},
    {8000, "-b 16", "mpeg25-8k"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string wav = MakeSignal(dir, c.rate);
    std::string mp3 = Encode(dir, wav, std::string(c.opts) + " --resample " +
                                           std::to_string(c.rate / 1000.0), c.name);
    std::vector<int16_t> ours = DecodeLayer3(q, mp3);
    std::vector<int16_t> theirs = Mpg123Decode(mp3);
    ASSERT_GT(theirs.size(), 10000u);
    EXPECT_GE(ours.size(), theirs.size());
    Diff d = Compare(ours, theirs, 2);
    EXPECT_LE(d.rms, 0.8) << "max " << d.maxabs;
    EXPECT_LE(d.maxabs, 3);
  }
  q.alEndLibrary();
}

namespace {

const int unitbytes = 4608;  // 1152 stereo 16-bit frames

// Byte offsets of the layer III frames of a file that starts with a frame.
std::vector<size_t> FrameStarts(const std::vector<uint8_t>& b)
{
  static const int rates[2][16] = {
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
  static const int freqs[4] = {44100, 48000, 32000, 0};
  std::vector<size_t> starts;
  size_t i = 0;
  while (i + 4 <= b.size() && b[i] == 0xFF && (b[i + 1] & 0xE0) == 0xE0)
  {
    int v = (b[i + 1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int lsf = v != 3;
    int freq = freqs[(b[i + 2] >> 2) & 3] >> (v == 3 ? 0 : v == 2 ? 1 : 2);
    int kbps = rates[lsf][b[i + 2] >> 4];
    if (!kbps || !freq)
      break;
    starts.push_back(i);
    i += (lsf ? 72000 : 144000) * kbps / freq + ((b[i + 2] >> 1) & 1);
  }
  return starts;
}

} // namespace

namespace {

// The frame at offset i: its main_data_begin and the main data bytes it brings.
void MainData(const std::vector<uint8_t>& b, size_t i, size_t next, int& begin, int& bytes)
{
  int lsf = ((b[i + 1] >> 3) & 3) != 3;
  int mono = (b[i + 3] >> 6) == 3;
  int crc = !(b[i + 1] & 1);
  size_t si = 4 + 2 * crc;
  begin = lsf ? b[i + si] : (b[i + si] << 1 | b[i + si + 1] >> 7);
  int sibytes = lsf ? (mono ? 9 : 17) : (mono ? 17 : 32);
  bytes = (int)(next - i) - (int)si - sibytes;
}

// 5 ms windows of one channel: RMS level and zero crossings, counted with a hysteresis of
// 1/64 of full scale so that a difference of a rounding step near zero counts none.
struct Window
{
  double rms = 0;
  int crossings = 0;
};

Window Measure(const std::vector<int16_t>& s, size_t from, size_t count)
{
  Window w;
  int sign = 0;
  for (size_t i = from; i < from + count; i++)
  {
    w.rms += (double)s[i] * s[i];
    int now = s[i] > 512 ? 1 : s[i] < -512 ? -1 : 0;
    if (now != 0 && sign != 0 && now != sign)
      w.crossings++;
    if (now != 0)
      sign = now;
  }
  w.rms = std::sqrt(w.rms / (double)count);
  return w;
}

// The shift of `ours` against `ref` (ours[i + shift] = ref[i]) that matches them best over
// the middle of the reference.
long Alignment(const std::vector<int16_t>& ours, const std::vector<int16_t>& ref)
{
  long best = 0;
  double bestsum = -1;
  for (long shift = 0; shift < 6000; shift++)
  {
    double sum = 0;
    for (size_t i = ref.size() / 4; i < ref.size() * 3 / 4 && i + shift < ours.size(); i += 7)
      sum += std::abs(ours[i + shift] - ref[i]);
    if (bestsum < 0 || sum < bestsum)
    {
      bestsum = sum;
      best = shift;
    }
  }
  return best;
}

} // namespace

// Tones (a sweep from 500 Hz to 2 kHz, so that the two decodings line up at one place only)
// encoded by lame at every rate, mono and stereo, decoded whole and from a frame in the middle
// whose main data begins in the frames before it. That first frame is silent, not the noise of
// main data read from bytes that were not the frame's; from the first frame whose main data
// the decoder holds whole (and the granule after it, which overlaps the one before), every
// 5 ms window has the level and the zero crossings of lame's own decoding.
TEST(Layer3Conformance, TonesAtEveryRateStartAsLameDecodesThem)
{
  ASSERT_TRUE(HaveEncoders()) << "sox and lame are needed";
  ScratchDir dir;
  QuorixLib q;
  ASSERT_TRUE(q.Load());
  q.alInitLibrary();
  for (int rate : {32000, 44100, 48000, 16000, 22050, 24000})
    for (int chans : {1, 2})
    {
      std::string name = std::to_string(rate) + (chans == 1 ? "-mono" : "-stereo");
      std::string wav = dir.File(name + ".wav");
      ASSERT_EQ(RunCommand("sox -D -n -r " + std::to_string(rate) + " -c " + std::to_string(chans) +
                           " -b 16 '" + wav + "' synth 1 sine 500-2000 vol 0.5"), 0);
      std::string mp3 = dir.File(name + ".mp3");
      ASSERT_EQ(RunCommand(std::string("lame --quiet ") + (chans == 1 ? "-m m " : "") + "'" + wav +
                           "' '" + mp3 + "'"), 0);
      std::vector<uint8_t> bytes = ReadFile(mp3);
      std::vector<size_t> starts = FrameStarts(bytes);
      ASSERT_GT(starts.size(), 20u) << name;
      int spf = rate >= 32000 ? 1152 : 576;
      // the first frame from the tenth on that reaches back into the frames before it
      size_t cut = 10;
      for (int begin = 0, n = 0; cut + 1 < starts.size(); cut++)
      {
        MainData(bytes, starts[cut], starts[cut + 1], begin, n);
        if (begin > 0)
          break;
      }
      ASSERT_LT(cut + 1, starts.size()) << name;
      std::string cutfile = dir.File(name + "-cut.mp3");
      WriteFile(cutfile, std::vector<uint8_t>(bytes.begin() + starts[cut], bytes.end()));
      // the frame whose main data is whole once the frames of the cut file are read
      size_t whole = 0;
      for (int held = 0, begin = 0, n = 0; cut + whole + 1 < starts.size(); whole++)
      {
        MainData(bytes, starts[cut + whole], starts[cut + whole + 1], begin, n);
        if (begin <= held)
          break;
        held += n;
      }

      for (const std::string& file : {mp3, cutfile})
      {
        bool cutstream = file == cutfile;
        SCOPED_TRACE(cutstream ? name + " from frame " + std::to_string(cut) : name);
        std::string raw = file + ".raw";
        ASSERT_EQ(RunCommand("lame --quiet --decode -t '" + file + "' '" + raw + "'"), 0);
        std::vector<int16_t> ref = ToSamples(ReadFile(raw));
        std::vector<int16_t> stereo = DecodeLayer3(q, file);
        // left channel; lame's first channel
        std::vector<int16_t> ours, theirs;
        for (size_t i = 0; i < stereo.size(); i += 2)
          ours.push_back(stereo[i]);
        for (size_t i = 0; i < ref.size(); i += chans)
          theirs.push_back(ref[i]);
        ASSERT_GT(theirs.size(), (size_t)rate / 2);
        long shift = Alignment(ours, theirs);
        size_t from = cutstream ? 576 * ((spf / 576) * whole + 1) + 512 : 0;
        if (cutstream)
          for (int i = 0; i < spf; i++)
            ASSERT_EQ(ours[i], 0) << "sample " << i << " of the frame without its main data";
        size_t win = rate / 200;
        int faults = 0;
        for (size_t i = 0; i + win <= theirs.size() && i + shift + win <= ours.size(); i += win)
        {
          if (i + shift < from)
            continue;
          Window a = Measure(ours, i + shift, win), b = Measure(theirs, i, win);
          double db = 20 * std::log10((a.rms + 1) / (b.rms + 1));
          bool quiet = a.rms < 30 && b.rms < 30;
          bool ok = quiet || (std::abs(db) <= 1.0 && std::abs(a.crossings - b.crossings) <= 0.1 * b.crossings);
          if (!ok && faults++ < 3)
            ADD_FAILURE() << "window at " << (double)i / rate << " s: " << a.rms << " rms, "
                          << a.crossings << " crossings; lame " << b.rms << ", " << b.crossings;
        }
      }
    }
  q.alEndLibrary();
}

TEST(Layer3Seek, ASeekMatchesTheContinuousDecodingOnceThePrerollHasRefilledTheReservoir)
{
  ASSERT_TRUE(HaveEncoders()) << "sox and lame are needed";
  ScratchDir dir;
  struct Case
  {
    int rate;
    const char* opts;
    const char* name;
  } cases[] = {{44100, "-b 128", "mpeg1"}, {22050, "-b 64", "mpeg2"}, {8000, "-b 8", "mpeg25"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string wav = MakeSignal(dir, c.rate, 3.0);
    std::string mp3 =
        Encode(dir, wav, std::string(c.opts) + " --resample " + std::to_string(c.rate / 1000.0),
               c.name);
    DirectDecoder whole;
    ASSERT_EQ(whole.Open(mp3), 0);
    std::vector<uint8_t> all = whole.Read(1 << 24);
    int units = (int)(all.size() / unitbytes);
    ASSERT_GT(units, 12);
    // Later units, the first unit, and a position inside a unit.
    for (int t : {units / 2, 9, units - 3, 0, 1})
      for (int r : {0, 1000})
      {
        SCOPED_TRACE("unit " + std::to_string(t) + " + " + std::to_string(r));
        DirectDecoder d;
        ASSERT_EQ(d.Open(mp3), 0);
        int pos = t * unitbytes + r;
        EXPECT_EQ(d.dec.seek(pos), pos);
        std::vector<uint8_t> got = d.Read(2 * unitbytes);
        ASSERT_EQ(got.size(), (size_t)2 * unitbytes);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin() + pos));
      }
  }
}

TEST(Layer3Seek, OutputDependsOnlyOnTheInputAcrossReopenAndSeek)
{
  ASSERT_TRUE(HaveEncoders()) << "sox and lame are needed";
  ScratchDir dir;
  std::string wav = MakeSignal(dir, 44100);
  std::string a = Encode(dir, wav, "-b 96", "a");
  std::string b = Encode(dir, wav, "-b 160 -m s", "b");
  // b without its first frames: its first frame reaches back into a reservoir that never
  // came, and so reads whatever the decoder's reservoir holds.
  std::vector<uint8_t> bytes = ReadFile(b);
  std::vector<size_t> starts = FrameStarts(bytes);
  ASSERT_GT(starts.size(), 20u);
  // The first frame kept must reach back (main_data_begin, 9 bits behind the header).
  size_t first = 5;
  while (first < starts.size() - 10)
  {
    size_t h = starts[first];
    if (((bytes[h + 4] << 1) | (bytes[h + 5] >> 7)) != 0)
      break;
    first++;
  }
  ASSERT_LT(first, starts.size() - 10);
  std::vector<uint8_t> tail(bytes.begin() + starts[first], bytes.end());
  std::string cutfile = dir.File("cut.mp3");
  WriteFile(cutfile, tail);

  DirectDecoder fresh;
  ASSERT_EQ(fresh.Open(cutfile), 0);
  std::vector<uint8_t> want = fresh.Read(1 << 24);

  // The same object first decodes another file, then is opened again.
  DirectDecoder used;
  ASSERT_EQ(used.Open(a), 0);
  used.Read(20 * unitbytes);
  used.dec.close();
  used.file.close();
  ASSERT_EQ(used.Open(cutfile), 0);
  EXPECT_EQ(used.Read(1 << 24), want);

  // A seek to the start after reading elsewhere gives the same output again.
  DirectDecoder seeker;
  ASSERT_EQ(seeker.Open(cutfile), 0);
  seeker.Read(15 * unitbytes);
  seeker.dec.seek(10 * unitbytes);
  seeker.Read(unitbytes);
  EXPECT_EQ(seeker.dec.seek(0), 0);
  EXPECT_EQ(seeker.Read(1 << 24), want);
}

TEST(Layer3Stream, AFileEndingInsideAUnitDeliversTheOverlapTailThenSilence)
{
  ASSERT_TRUE(HaveEncoders()) << "sox and lame are needed";
  ScratchDir dir;
  std::string wav = MakeSignal(dir, 22050);
  std::string mp3 = Encode(dir, wav, "-b 64 --resample 22.05", "m2");
  // Keep an odd number of frames: the last unit has its first frame only.
  std::vector<uint8_t> bytes = ReadFile(mp3);
  std::vector<size_t> starts = FrameStarts(bytes);
  ASSERT_GT(starts.size(), 20u);
  size_t frames = starts.size() & ~(size_t)1;
  frames -= 1;  // odd
  std::vector<uint8_t> part(bytes.begin(), bytes.begin() + starts[frames]);
  std::string cutfile = dir.File("odd.mp3");
  WriteFile(cutfile, part);

  DirectDecoder d;
  ASSERT_EQ(d.Open(cutfile), 0);
  std::vector<uint8_t> all = d.Read(1 << 24);
  std::vector<int16_t> s = ToSamples(all);
  // (frames + 1) / 2 units hold frames, one more unit carries the filter tail.
  EXPECT_EQ(all.size(), ((frames + 1) / 2 + 1) * (size_t)unitbytes);
  // The granule after the last frame is the overlap of that frame: not silent.
  size_t lastunit = (frames / 2) * 1152 * 2;
  double energy = 0;
  for (size_t i = lastunit + 576 * 2; i < lastunit + 1152 * 2; i++)
    energy += std::abs(s[i]);
  EXPECT_GT(energy, 0);
  // The final unit is silence after the synthesis filter's tail.
  for (size_t i = s.size() - 1152; i < s.size(); i++)
    ASSERT_EQ(s[i], 0) << i;
}

namespace {

struct OpenDecoder : ampegdecoder
{
  int Preroll(int version, int freqidx, int rate)
  {
    stversion = version;
    stfreqidx = freqidx;
    openlayer3(rate);
    return prerollunits;
  }

  // Decodes a unit whose first frame is missing while a known overlap is pending.
  void MissingFrame(int version)
  {
    stversion = version;
    stfreqidx = 0;
    stchanclass = 0;
    openlayer3(0);
    for (int c = 0; c < 2; c++)
      for (int i = 0; i < 576; i++)
        l3overlap[c][i] = 1.0f + c * 576 + i;
    memset(sbsamples, 0x55, sizeof sbsamples);
    fhrateidx = 0;
    decode3();
  }
  float Slot(int c, int t, int sb) const { return sbsamples[c][t][sb]; }
  float Overlap(int c, int i) const { return l3overlap[c][i]; }
};

} // namespace

TEST(Layer3Stream, AMissingFrameDeliversThePendingOverlapOnceThenSilence)
{
  // The tail goes into the granule after the last frame (odd slots of odd subbands
  // inverted); the unit's later granule is silent, not a second copy of the tail.
  ampegdecoder::inittables();
  for (int version : {0, 1})
  {
    SCOPED_TRACE(version ? "MPEG-2" : "MPEG-1");
    auto* d = new OpenDecoder;
    d->MissingFrame(version);
    for (int c = 0; c < 2; c++)
      for (int sb = 0; sb < 32; sb++)
        for (int t = 0; t < 18; t++)
        {
          float v = 1.0f + c * 576 + 18 * sb + t;
          ASSERT_EQ(d->Slot(c, t, sb), (sb & t & 1) ? -v : v) << c << " " << sb << " " << t;
          ASSERT_EQ(d->Slot(c, 18 + t, sb), 0.0f) << c << " " << sb << " " << t;
        }
    for (int c = 0; c < 2; c++)
      for (int i = 0; i < 576; i++)
        ASSERT_EQ(d->Overlap(c, i), 0.0f);
    delete d;
  }
}

TEST(Layer3Stream, PrerollUnitsFollowTheNominalUnitSizeAndSurviveTinyRates)
{
  ampegdecoder::inittables();
  struct Case { int version, freqidx, rate, want; } cases[] = {
    {0, 0, 128000, 510 / (417 - 38) + 3},  // 144 x 128000 / 44100 = 417
    {1, 0, 64000, 254 / (417 - 38) + 3},   // MPEG-2 at 22.05 kHz
    {0, 1, 12667, 510 / 1 + 3},            // a nominal unit of 38 bytes: divisor guarded
    {0, 1, 8000, 510 / 1 + 3},             // below it
  };
  for (auto c : cases)
  {
    auto* d = new OpenDecoder;
    EXPECT_EQ(d->Preroll(c.version, c.freqidx, c.rate), c.want) << c.rate;
    delete d;
  }
}

// Damaged and unusual streams: every one is survived and reading ends.
TEST(Layer3Robustness, DamagedAndUnusualStreamsAreSurvived)
{
  std::string dir = TestDataDir();
  ASSERT_FALSE(dir.empty());
  QuorixLib q;
  ASSERT_TRUE(q.Load());
  q.alInitLibrary();
  std::vector<std::string> files;
  for (const char* n :
       {"ILL2_center2", "ILL2_dual", "ILL2_dynx22", "ILL2_dynx31", "ILL2_dynx32",
        "ILL2_ext_switching", "ILL2_layer1", "ILL2_layer3", "ILL2_mono", "ILL2_multilingual",
        "ILL2_overalloc1", "ILL2_overalloc2", "ILL2_prediction", "ILL2_samples", "ILL2_scf63",
        "ILL2_tca21", "ILL2_tca30", "ILL2_tca30_PC", "ILL2_tca31_PC", "ILL2_tca31_mtx0",
        "ILL2_tca31_mtx2", "ILL2_tca32_PC", "ILL2_wrongcrc", "ILL4_ext_id1", "ILL4_sync",
        "ILL4_wrong_length1", "ILL4_wrong_length2", "ILL4_wrongcrc", "l3-he_free",
        "l2-nonstandard-fl1_fl2_ff", "l2-nonstandard-free_format", "l2-nonstandard-test32-size",
        "l3-nonstandard-apetag", "l3-nonstandard-big-iscf",
        "l3-nonstandard-compl-sideinfo-bigvalues", "l3-nonstandard-compl-sideinfo-blocktype",
        "l3-nonstandard-compl-sideinfo-size", "l3-nonstandard-he_44_48khz",
        "l3-nonstandard-id3v1-apetag", "l3-nonstandard-id3v1", "l3-nonstandard-id3v2-only",
        "l3-nonstandard-id3v2", "l3-nonstandard-sideinfo-size",
        "l3-nonstandard-sin1k0db_lame_vbrtag", "l3-nonstandard-small",
        "l3-nonstandard-vbrtag-corrupted", "l3-nonstandard-vbrtag-empty",
        "l3-nonstandard-vbrtag-noframes", "l3-nonstandard-vbrtag-only",
        "l3-nonstandard-vbrtag-oob-read"})
    files.push_back(dir + "/" + n + ".bit");
  files.push_back(dir + "/fuzz/l3-compl-cut.mp3");
  std::vector<int16_t> buf(4096);
  for (const std::string& path : files)
  {
    SCOPED_TRACE(path);
    int f = q.alOpenInputFile(path.c_str());
    ASSERT_NE(f, 0);
    int layer, version, freq, stereo, rate;
    q.alGetMPXHeader(f, &layer, &version, &freq, &stereo, &rate);
    int d = q.alOpenDecoder(f);
    if (d)
    {
      float len = q.alDecGetLen(d);
      q.alDecSeekAbs(d, len / 2);
      int total = 0;
      for (int got; (got = q.alRead(d, buf.data(), 8192)) > 0;)
        ASSERT_LT(total += got, 1 << 28);
      q.alDecSeekAbs(d, 0);
      while (q.alRead(d, buf.data(), 8192) > 0)
        ;
      q.alClose(d);
    }
    q.alClose(f);
  }
  q.alEndLibrary();
}

// Random damage to a real stream: headers, side information and main data alike.
TEST(Layer3Robustness, RandomlyDamagedFramesAreSurvived)
{
  std::string dir = TestDataDir();
  ASSERT_FALSE(dir.empty());
  std::vector<uint8_t> orig = ReadFile(dir + "/l3-compl.bit");
  ASSERT_FALSE(orig.empty());
  orig.resize(std::min<size_t>(orig.size(), 12000));
  ScratchDir scratch;
  std::mt19937 rng(1234);
  for (int trial = 0; trial < 40; trial++)
  {
    std::vector<uint8_t> b = orig;
    int flips = 1 + trial * 4;
    for (int i = 0; i < flips; i++)
      b[rng() % b.size()] ^= (uint8_t)(1 + rng() % 255);
    std::string path = scratch.File("damaged.bit");
    WriteFile(path, b);
    DirectDecoder d;
    if (d.Open(path) != 0)
      continue;
    d.dec.seek(d.dec.rawioctl(4, nullptr, 0) / 2);
    std::vector<uint8_t> rest = d.Read(1 << 24);
    EXPECT_LT(rest.size(), (size_t)1 << 24);
  }
}

TEST(Layer3Stream, LineEqualiserScalesTheLinesOfLongAndShortBlocks)
{
  ASSERT_TRUE(HaveEncoders()) << "sox and lame are needed";
  ScratchDir dir;
  std::string wav = MakeSignal(dir, 44100);  // its notes start suddenly: short blocks too
  std::string mp3 = Encode(dir, wav, "-b 128", "eq");
  DirectDecoder plain, half, cut;
  ASSERT_EQ(plain.Open(mp3), 0);
  ASSERT_EQ(half.Open(mp3), 0);
  ASSERT_EQ(cut.Open(mp3), 0);
  std::vector<float> g(576, 0.5f);
  half.dec.ioctl(4099, g.data());
  // Every line below 5.5 kHz (line 144 of 576) removed: most of this signal's energy.
  std::fill(g.begin(), g.begin() + 144, 0.0f);
  std::fill(g.begin() + 144, g.end(), 1.0f);
  cut.dec.ioctl(4099, g.data());
  std::vector<int16_t> a = ToSamples(plain.Read(1 << 24));
  std::vector<int16_t> b = ToSamples(half.Read(1 << 24));
  std::vector<int16_t> c = ToSamples(cut.Read(1 << 24));
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a.size(), c.size());
  // The unit already decoded at open and the overlap it leaves keep the full gain.
  size_t from = 2 * 2304;
  int worst = 0;
  double energy = 0, rest = 0;
  for (size_t i = from; i < a.size(); i++)
  {
    worst = std::max(worst, std::abs(a[i] - 2 * b[i]));
    energy += double(a[i]) * a[i];
    rest += double(c[i]) * c[i];
  }
  EXPECT_LE(worst, 2);  // linear up to the truncation of both outputs
  EXPECT_GT(energy, 0);
  // What is left is the upper part of the noise: a few per cent of the energy (a low-pass
  // of the same file at 5.5 kHz keeps about 97 %), not silence.
  EXPECT_LT(rest, 0.2 * energy);
  EXPECT_GT(rest, 0.002 * energy);
  // Null turns it off again.
  EXPECT_EQ(cut.dec.ioctl(4099, nullptr), 0);
}

TEST(Layer3Stream, HalfAndQuarterRateKeepTheLowBand)
{
  // Only the subbands and lines the reduced rate keeps are transformed; a 440 Hz tone is far
  // below every cut-off, so it keeps its level and its frequency at every rate.
  ASSERT_TRUE(HaveEncoders()) << "sox and lame are needed";
  ScratchDir dir;
  std::string wav = dir.File("tone.wav");
  ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 1.5 sine 440 gain -6"), 0);
  std::string mp3 = Encode(dir, wav, "-b 128 -m j", "tone");
  double level[3];
  int crossings[3];
  for (int down = 0; down < 3; down++)
  {
    sbinfile file;
    ASSERT_GE(file.open(mp3.c_str(), 2), 0);
    ampegdecoder dec;
    int freq = 0, stereo = 0;
    ASSERT_EQ(dec.open(file, freq, stereo, 1, down, 2), 0);
    EXPECT_EQ(freq, 44100 >> down);
    std::vector<int16_t> s(1 << 20);
    s.resize(dec.read(s.data(), (int)s.size() * 2) / 2);
    size_t unit = (size_t)(1152 >> down) * 2;
    ASSERT_GT(s.size(), 20 * unit);
    double sum = 0;
    int zc = 0;
    size_t from = 4 * unit, to = 20 * unit;  // 0.1 s to 0.52 s of the tone
    for (size_t i = from; i < to; i += 2)
    {
      sum += double(s[i]) * s[i];
      if (i >= from + 2 && (s[i] >= 0) != (s[i - 2] >= 0))
        zc++;
    }
    level[down] = std::sqrt(sum / ((to - from) / 2));
    crossings[down] = zc;
  }
  for (int down = 1; down < 3; down++)
  {
    EXPECT_NEAR(level[down], level[0], 0.03 * level[0]) << "down " << down;
    EXPECT_NEAR(crossings[down], crossings[0], 2) << "down " << down;
  }
}
