// The MPEG decoder: compliance streams against their reference decodings, streams the tests
// encode themselves against another decoder, and the framing, seeking and output rules.

#include "QuorixTestSupport.h"

#include "ampegdecoder.h"
#include "sbinfile.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <cmath>
#include <cstring>

namespace {

struct Diff
{
  double rms = 0;
  int maxabs = 0;
  size_t compared = 0;
};

// Compares decoded stereo 16-bit output with a reference of `refchans` channels; a mono
// reference is compared with the left channel.
Diff Compare(const std::vector<int16_t> &stereo, const std::vector<int16_t> &ref, int refchans,
             size_t skipframes = 0)
{
  Diff d;
  size_t frames = std::min(stereo.size() / 2, ref.size() / refchans);
  double sum = 0;
  for (size_t f = skipframes; f < frames; f++) {
    for (int c = 0; c < refchans; c++) {
      int e = stereo[2 * f + c] - ref[refchans * f + c];
      sum += double(e) * e;
      d.maxabs = std::max(d.maxabs, std::abs(e));
      d.compared++;
    }
  }
  d.rms = d.compared ? std::sqrt(sum / d.compared) : 0;
  return d;
}

std::vector<int16_t> DecodeAll(QuorixLib &q, const std::string &path, int *stereo = nullptr,
                               int *freq = nullptr)
{
  std::vector<int16_t> out;
  int f = q.alOpenInputFile(path.c_str());
  EXPECT_NE(f, 0) << path;
  if (!f) return out;
  int layer, version, fr = 0, st = 0, rate;
  EXPECT_EQ(q.alGetMPXHeader(f, &layer, &version, &fr, &st, &rate), 1) << path;
  if (stereo) *stereo = st;
  if (freq) *freq = fr;
  int d = q.alOpenDecoder(f);
  EXPECT_NE(d, 0) << path;
  if (d) {
    std::vector<int16_t> buf(4096);
    for (;;) {
      int got = q.alRead(d, buf.data(), (int)buf.size() * 2);
      out.insert(out.end(), buf.begin(), buf.begin() + got / 2);
      if (got < (int)buf.size() * 2) break;
    }
    q.alClose(d);
  }
  q.alClose(f);
  return out;
}

std::vector<int16_t> ToSamples(const std::vector<uint8_t> &bytes)
{
  std::vector<int16_t> s(bytes.size() / 2);
  memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

} // namespace

TEST(QuorixConformance, LayerIAndIIComplianceStreams)
{
  std::string dir = TestDataDir();
  if (dir.empty()) GTEST_SKIP() << "MPEG compliance streams not found (ZE_TESTDATA_DIR)";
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
    EXPECT_GE(out.size() / 2, last / refchans);
    Diff d = Compare(out, ref, refchans);
    EXPECT_LE(d.rms, 0.8) << "max " << d.maxabs;
    EXPECT_LE(d.maxabs, 3);
  }
}
