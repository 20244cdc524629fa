// Layer III stages over plain arrays, checked against the textbook definitions.
#include <Quorix/mpgdec3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Layer3 : ::testing::Test
{
  static void SetUpTestSuite() { l3::init(); }
};

// The slow reference: walk a code tree one bit at a time.
int walk(const short* t, const unsigned char* buf, int& idx)
{
  int n = 0;
  while (t[n] < 0)
  {
    int bit = (buf[idx >> 3] >> (7 - (idx & 7))) & 1;
    idx++;
    n = bit ? n + 1 - t[n] : n + 1;
  }
  return t[n];
}

int bits(const unsigned char* buf, int& idx, int n)
{
  int v = 0;
  for (int i = 0; i < n; i++, idx++)
    v = v << 1 | ((buf[idx >> 3] >> (7 - (idx & 7))) & 1);
  return v;
}

l3::grsistruct longgranule(int table, int bigend, int part3end, int quad)
{
  l3::grsistruct gr;
  memset(&gr, 0, sizeof gr);
  gr.tables[0] = gr.tables[1] = gr.tables[2] = table;
  gr.regionlimit[0] = gr.regionlimit[1] = gr.regionlimit[2] = bigend;
  gr.regionlimit[3] = 576;
  gr.part3end = part3end;
  gr.quadtable = quad;
  return gr;
}

int identity[3][576];

void identitymaps()
{
  for (int m = 0; m < 3; m++)
    for (int i = 0; i < 576; i++)
      identity[m][i] = i;
}

TEST_F(Layer3, EveryTreeIsACompleteCode)
{
  // Kraft: the leaf depths of a complete prefix code sum to exactly 1.
  for (int t = 1; t < 34; t++)
  {
    if (t == 4 || t == 14)
      continue;
    const short* tree = l3::htabs[t];
    double sum = 0;
    std::vector<std::pair<int, int>> stack{{0, 0}};
    while (!stack.empty())
    {
      auto [n, d] = stack.back();
      stack.pop_back();
      if (tree[n] >= 0)
        sum += std::ldexp(1.0, -d);
      else
      {
        stack.push_back({n + 1, d + 1});
        stack.push_back({n + 1 - tree[n], d + 1});
      }
    }
    EXPECT_DOUBLE_EQ(sum, 1.0) << "table " << t;
  }
  // A few codes of the standard's table 1: 1 -> (0,0), 01 -> (1,0), 001 -> (0,1), 000 -> (1,1).
  const unsigned char codes[] = {0xA4, 0x00};  // 1 01 001 000 ...
  int idx = 0;
  EXPECT_EQ(walk(l3::htabs[1], codes, idx), 0x00);
  EXPECT_EQ(walk(l3::htabs[1], codes, idx), 0x10);
  EXPECT_EQ(walk(l3::htabs[1], codes, idx), 0x01);
  EXPECT_EQ(walk(l3::htabs[1], codes, idx), 0x11);
  EXPECT_EQ(idx, 9);
}

TEST_F(Layer3, FastHuffmanMatchesTheTreeWalkForEveryTable)
{
  identitymaps();
  std::mt19937 rng(7);
  std::vector<unsigned char> buf(4096 + 16);
  for (int t = 0; t < 32; t++)
    for (int trial = 0; trial < 4; trial++)
    {
      for (auto& c : buf)
        c = (unsigned char)rng();
      // Bias toward long codes and escapes in some trials.
      if (trial == 1)
        for (auto& c : buf)
          c = 0;
      l3::grsistruct gr = longgranule(t, 2 * (40 + 30 * trial), 0, 32);
      float xr[576];
      l3::bitreader r{buf.data(), 5};
      l3::readhuffman(r, gr, xr, identity);

      int idx = 5;
      int lin = l3::htablinbits[t];
      for (int i = 0; i < gr.regionlimit[2]; i += 2)
      {
        int v = (t == 0 || t == 4 || t == 14) ? 0 : walk(l3::htabs[t], buf.data(), idx);
        int xy[2] = {v >> 4, v & 15};
        for (int k = 0; k < 2; k++)
        {
          double want = 0;
          if (xy[k])
          {
            if (xy[k] == 15 && lin)
              xy[k] += bits(buf.data(), idx, lin);
            want = std::pow((double)xy[k], 4.0 / 3.0);
            if (bits(buf.data(), idx, 1))
              want = -want;
          }
          ASSERT_NEAR(xr[i + k], want, std::fabs(want) * 1e-6) << "table " << t << " line " << i + k;
        }
      }
      EXPECT_EQ(r.idx, idx) << "table " << t;
      for (int i = gr.regionlimit[2]; i < 576; i++)
        ASSERT_EQ(xr[i], 0.0f);
    }
}

TEST_F(Layer3, QuadruplesStopAtTheGranuleEndAndDropAnOverrun)
{
  identitymaps();
  std::mt19937 rng(3);
  std::vector<unsigned char> buf(4096 + 16);
  for (auto& c : buf)
    c = (unsigned char)rng();
  for (int quad = 32; quad <= 33; quad++)
  {
    // Reference: decode quadruples until part3end and find where the last whole one ends.
    int part3end = 200 + 3;
    int idx = 0, i = 0;
    std::vector<float> want(576, 0.0f);
    while (i <= 575 && idx < part3end)
    {
      int v = walk(l3::htabs[quad], buf.data(), idx);
      float q[4];
      for (int k = 0; k < 4; k++)
        q[k] = (v & (8 >> k)) ? (bits(buf.data(), idx, 1) ? -1.0f : 1.0f) : 0.0f;
      if (idx > part3end)
        break;
      for (int k = 0; k < 4; k++)
        want[i + k] = q[k];
      i += 4;
    }
    l3::grsistruct gr = longgranule(0, 0, part3end, quad);
    float xr[576];
    l3::bitreader r{buf.data(), 0};
    l3::readhuffman(r, gr, xr, identity);
    for (int k = 0; k < 576; k++)
      ASSERT_EQ(xr[k], want[k]) << "table " << quad << " line " << k;
  }
}

TEST_F(Layer3, OutOfRangeSideInformationStaysInsideTheArrays)
{
  // big_values 511, region counts past the last band: clamped to the 576 lines.
  l3::bands b = l3::bandsfor(0, 0);
  unsigned char si[16] = {};
  // part2_3_length 4095, big_values 511, global gain 0, compression 0, no window switching,
  // tables 24/24/24, region0_count 15, region1_count 7.
  int pos = 0;
  auto put = [&](unsigned v, int n) {
    for (int k = n - 1; k >= 0; k--, pos++)
      if ((v >> k) & 1)
        si[pos >> 3] |= (unsigned char)(0x80 >> (pos & 7));
  };
  put(4095, 12); put(511, 9); put(0, 8); put(0, 4); put(0, 1);
  put(24, 5); put(24, 5); put(24, 5); put(15, 4); put(7, 3);
  put(0, 1); put(0, 1); put(1, 1);
  l3::bitreader r{si, 0};
  l3::grsistruct gr;
  memset(&gr, 0, sizeof gr);
  int offset = 0;
  l3::readgrsi(r, gr, offset, b, 0);
  EXPECT_EQ(gr.regionlimit[0], b.sfbandl[16]);
  EXPECT_EQ(gr.regionlimit[1], 576);
  EXPECT_EQ(gr.regionlimit[2], 576);
  EXPECT_EQ(gr.part3end, 4095);
  EXPECT_EQ(gr.quadtable, 33);

  // A reservoir of all-ones bits decodes escapes everywhere; a quadruple table then starts
  // at line 574 (big values ending at 574) and may not write past 575.
  std::vector<unsigned char> res(4096 + 16, 0xFF);
  int map[3][576];
  for (int m = 0; m < 3; m++)
    for (int i = 0; i < 576; i++)
      map[m][i] = i;
  std::vector<float> xr(576 + 8, 12345.0f);  // guard values behind the lines
  l3::bitreader rr{res.data(), 0};
  l3::readhuffman(rr, gr, xr.data(), map);
  EXPECT_LE(rr.idx, 4096 * 8);
  for (int i = 576; i < 584; i++)
    EXPECT_EQ(xr[i], 12345.0f);

  gr.regionlimit[0] = gr.regionlimit[1] = gr.regionlimit[2] = 574;
  gr.tables[0] = gr.tables[1] = gr.tables[2] = 0;
  gr.part2start = 0;
  gr.part3end = 4000;
  std::fill(xr.begin(), xr.end(), 12345.0f);
  std::vector<unsigned char> zero(4096 + 16, 0);
  l3::bitreader rz{zero.data(), 0};
  // Table 33 with all-zero bits: every quadruple is (1,1,1,1) with positive signs.
  gr.quadtable = 33;
  l3::readhuffman(rz, gr, xr.data(), map);
  EXPECT_EQ(xr[574], 1.0f);
  EXPECT_EQ(xr[575], 1.0f);
  for (int i = 576; i < 584; i++)
    EXPECT_EQ(xr[i], 12345.0f);
}

TEST_F(Layer3, ShortPositionMapInterleavesTheWindows)
{
  l3::bands b = l3::bandsfor(0, 0);
  static int map[3][576];
  l3::buildlinemap(map, b);
  // Short band 4 of 44.1 kHz: lines 48..65 interleaved, width 6 per window.
  int s = b.sfbands[4];
  EXPECT_EQ(s, 48);
  for (int w = 0; w < 3; w++)
    for (int k = 0; k < 6; k++)
    {
      EXPECT_EQ(map[1][s + w * 6 + k], s + 3 * k + w);
      EXPECT_EQ(map[2][s + w * 6 + k], s + 3 * k + w);
    }
  // Bands 0..2 of the mixed map are the long identity.
  for (int i = 0; i < b.sfbands[3]; i++)
    EXPECT_EQ(map[2][i], i);
  EXPECT_EQ(map[1][1], 3);
  EXPECT_EQ(map[0][100], 100);
}

TEST_F(Layer3, RequantisationUsesGlobalGainScaleFactorsAndSubblockGains)
{
  l3::bands b = l3::bandsfor(0, 0);
  int sf[39] = {};
  l3::grsistruct gr;
  memset(&gr, 0, sizeof gr);
  gr.globalgain = 214;  // 2^1
  sf[1] = 2;            // band 1: 2^-1
  gr.preflag = 1;       // band 11 gets pretab 1: 2^-0.5, scalefac_scale doubles it
  gr.sfscale = 1;
  float xr[576];
  for (auto& v : xr)
    v = 1.0f;
  l3::doscale(gr, xr, sf, b);
  EXPECT_FLOAT_EQ(xr[0], 2.0f);
  EXPECT_FLOAT_EQ(xr[4], 2.0f * 0.25f);  // sf 2 << 1 = 2^-2
  EXPECT_FLOAT_EQ(xr[b.sfbandl[11]], 2.0f * 0.5f);

  memset(&gr, 0, sizeof gr);
  memset(sf, 0, sizeof sf);
  gr.blocktype = 2;
  gr.globalgain = 210;
  gr.subgain[1] = 8;  // window 1: 2^-4
  sf[3 * 2 + 2] = 1;  // band 2 window 2: 2^-0.5
  for (auto& v : xr)
    v = 1.0f;
  l3::doscale(gr, xr, sf, b);
  int s2 = b.sfbands[2];
  EXPECT_FLOAT_EQ(xr[s2 + 0], 1.0f);
  EXPECT_FLOAT_EQ(xr[s2 + 1], 1.0f / 16);
  EXPECT_FLOAT_EQ(xr[s2 + 2], (float)std::sqrt(0.5));
}

// The IMDCT as the standard defines it, for checking the fast one.
void refimdct(double* x, const float* in, int type)
{
  double w[36];
  for (int i = 0; i < 36; i++)
  {
    double l = std::sin(M_PI / 36 * (i + 0.5));
    double s = i < 18 ? l : i < 24 ? 1.0 : i < 30 ? std::sin(M_PI / 12 * (i - 17.5)) : 0.0;
    w[i] = type == 0 ? l : type == 1 ? s : 0;
    if (type == 3)
    {
      int j = 35 - i;
      double lj = std::sin(M_PI / 36 * (j + 0.5));
      w[i] = j < 18 ? lj : j < 24 ? 1.0 : j < 30 ? std::sin(M_PI / 12 * (j - 17.5)) : 0.0;
    }
  }
  for (int i = 0; i < 36; i++)
    x[i] = 0;
  if (type != 2)
  {
    for (int i = 0; i < 36; i++)
    {
      double s = 0;
      for (int k = 0; k < 18; k++)
        s += in[k] * std::cos(M_PI / 72 * (2 * i + 19) * (2 * k + 1));
      x[i] = s * w[i];
    }
    return;
  }
  for (int j = 0; j < 3; j++)
    for (int i = 0; i < 12; i++)
    {
      double s = 0;
      for (int k = 0; k < 6; k++)
        s += in[3 * k + j] * std::cos(M_PI / 24 * (2 * i + 7) * (2 * k + 1));
      x[6 * j + 6 + i] += s * std::sin(M_PI / 12 * (i + 0.5));
    }
}

TEST_F(Layer3, ImdctOfEveryBlockTypeMatchesTheDefinitionAcrossOverlap)
{
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1000, 1000);
  for (int type = 0; type < 4; type++)
  {
    float prev[18] = {};
    double refprev[18] = {};
    for (int block = 0; block < 3; block++)
    {
      float in[18], out[18];
      for (auto& v : in)
        v = u(rng);
      double x[36];
      refimdct(x, in, type);
      l3::imdct(out, in, prev, type);
      for (int i = 0; i < 18; i++)
      {
        ASSERT_NEAR(out[i], refprev[i] + x[i], 0.05) << "type " << type << " sample " << i;
        refprev[i] = x[18 + i];
      }
      for (int i = 0; i < 18; i++)
        ASSERT_NEAR(prev[i], refprev[i], 0.05);
      if (type == 1 || type == 2)
      {
        for (int i = 12; i < 18; i++)
          EXPECT_EQ(prev[i], 0.0f);
      }
    }
  }
}

// The windowed DCT-IVs give value k as -w * DCT-IV[k], w the window at the IMDCT sample the
// value becomes: of n = 18 (long window of 36) or n = 6 (short window of 12), value k >= n/2
// is sample k - n/2, value k < n/2 is sample 3n/2 + k.
TEST_F(Layer3, WindowedDctIvsMatchTheDefinition)
{
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int n : {18, 6})
  {
    // Each line alone (a wrong constant shows at its line), then mixed lines.
    std::vector<std::vector<float>> rows;
    for (int j = 0; j < n; j++)
    {
      rows.emplace_back(n, 0.0f);
      rows.back()[j] = 1.0f;
    }
    for (int r = 0; r < 4; r++)
    {
      rows.emplace_back(n);
      for (auto& v : rows.back())
        v = u(rng);
    }
    for (const auto& row : rows)
    {
      float in[18], out[18];
      std::copy(row.begin(), row.end(), in);
      if (n == 18)
        l3::fdctd18(out, in);
      else
        l3::fdctd6(out, in);
      for (int k = 0; k < n; k++)
      {
        double y = 0;
        for (int j = 0; j < n; j++)
          y += row[j] * std::cos(M_PI / (4 * n) * (2 * k + 1) * (2 * j + 1));
        int sample = k >= n / 2 ? k - n / 2 : 3 * n / 2 + k;
        double w = std::sin(M_PI / (2 * n) * (sample + 0.5));
        ASSERT_NEAR(out[k], -w * y, 1e-5) << n << " points, value " << k;
      }
    }
  }
}

TEST_F(Layer3, HybridInvertsOddSlotsOfOddSubbandsAndFlushesOverlapOnSilence)
{
  l3::bands b = l3::bandsfor(0, 0);
  l3::grsistruct gr;
  memset(&gr, 0, sizeof gr);
  float xr[576] = {};
  static float prev[32][18];
  for (int sb = 0; sb < 32; sb++)
    for (int i = 0; i < 18; i++)
      prev[sb][i] = 1.0f + i;
  float out[18][32];
  l3::hybrid(gr, out, prev, xr, 32, b, nullptr, nullptr);
  EXPECT_EQ(out[1][0], 2.0f);
  EXPECT_EQ(out[1][1], -2.0f);
  EXPECT_EQ(out[2][1], 3.0f);
  EXPECT_EQ(out[17][31], -18.0f);
  for (int sb = 0; sb < 32; sb++)
    for (int i = 0; i < 18; i++)
      ASSERT_EQ(prev[sb][i], 0.0f);
}

// The filter bank gives every subband, bit for bit, what the IMDCT of that subband alone
// gives: its samples (the odd slots of odd subbands negated) and its next overlap, for each
// block type, with and without the mixed flag, at the three rates and for the band tables of
// MPEG-2.5 (whose mixed blocks keep four long subbands).
TEST_F(Layer3, HybridGivesEachSubbandItsOwnImdct)
{
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1000, 1000);
  for (int version : {0, 2})
    for (int type = 0; type < 4; type++)
      for (int mixed = 0; mixed < 2; mixed++)
        for (int nsb : {32, 16, 8})
        {
          SCOPED_TRACE(testing::Message() << "version " << version << " type " << type
                                          << " mixed " << mixed << " subbands " << nsb);
          l3::bands b = l3::bandsfor(version, 2);
          l3::grsistruct gr;
          memset(&gr, 0, sizeof gr);
          gr.blocktype = type;
          gr.mixed = mixed;
          float xr[576], prev[32][18], refprev[32][18], out[18][32];
          for (auto& v : xr)
            v = u(rng);
          for (auto& row : prev)
            for (auto& v : row)
              v = u(rng);
          memcpy(refprev, prev, sizeof prev);
          // the lines after the alias reduction: hybrid of no subband does only that
          float lines[576], unused[18][32];
          memcpy(lines, xr, sizeof xr);
          l3::hybrid(gr, unused, refprev, lines, 0, b, nullptr, nullptr);
          l3::hybrid(gr, out, prev, xr, nsb, b, nullptr, nullptr);
          const int mixedsb = mixed ? b.sfbands[3] / 18 : 0;
          for (int sb = 0; sb < nsb; sb++)
          {
            float want[18];
            l3::imdct(want, lines + 18 * sb, refprev[sb], sb < mixedsb ? 0 : type);
            for (int i = 0; i < 18; i++)
            {
              const float w = (sb & 1) && (i & 1) ? -want[i] : want[i];
              ASSERT_EQ(memcmp(&out[i][sb], &w, 4), 0) << "subband " << sb << " slot " << i;
            }
            ASSERT_EQ(memcmp(prev[sb], refprev[sb], sizeof prev[sb]), 0) << "subband " << sb;
          }
        }
}

TEST_F(Layer3, MixedBlockAliasReductionCoversItsLongSubbandsOnly)
{
  // 44.1 kHz: 2 long subbands, one boundary (line 18); 8 kHz: 4 long subbands, boundaries
  // at 18, 36, 54 but not 72. The first line of subband sb alone reaches subband sb - 1
  // only through the butterflies across their boundary.
  struct Case { int version, freqidx, boundaries; } cases[] = {{0, 0, 1}, {2, 2, 3}};
  for (auto c : cases)
  {
    l3::bands b = l3::bandsfor(c.version, c.freqidx);
    l3::grsistruct gr;
    memset(&gr, 0, sizeof gr);
    gr.blocktype = 2;
    gr.mixed = 1;
    for (int sb = 1; sb < 32; sb++)
    {
      float xr[576] = {};
      xr[18 * sb] = 1.0f;
      static float prev[32][18];
      memset(prev, 0, sizeof prev);
      float out[18][32];
      l3::hybrid(gr, out, prev, xr, 32, b, nullptr, nullptr);
      bool reached = false;
      for (int t = 0; t < 18; t++)
        reached = reached || out[t][sb - 1] != 0.0f;
      EXPECT_EQ(reached, sb <= c.boundaries) << "boundary " << sb << " version " << c.version;
    }
  }
}

TEST_F(Layer3, ShortBlockIntensityStartsAboveTheLastNonzeroBandOfEachWindow)
{
  l3::bands b = l3::bandsfor(0, 0);
  l3::grsistruct right;
  memset(&right, 0, sizeof right);
  right.blocktype = 2;
  right.isrow = 2;
  static float xr[2][576];
  int sfr[39];
  for (int k = 0; k < 39; k++)
    sfr[k] = 0;
  for (int k = 0; k < 12; k++)
    for (int j = 0; j < 3; j++)
      sfr[3 * k + j] = (k + j) % 7;  // positions 0..6
  for (int i = 0; i < 576; i++)
  {
    xr[0][i] = 1.0f;
    xr[1][i] = i < b.sfbands[5] ? 0.5f : 0.0f;  // right channel zero from short band 5 up
  }
  int ispos[576];
  l3::jointstereo(right, xr, sfr, 1, ispos, 576, b);
  for (int j = 0; j < 3; j++)
  {
    for (int k = 0; k < 13; k++)
    {
      int line = b.sfbands[k] + j;
      int want = k < 5 ? l3::NOIS : k < 12 ? sfr[3 * k + j] : sfr[3 * 11 + j];
      EXPECT_EQ(ispos[line], want) << "band " << k << " window " << j;
      if (k >= 5)
      {
        EXPECT_FLOAT_EQ(xr[0][line], l3::ktab[2][want][0]);
        EXPECT_FLOAT_EQ(xr[1][line], l3::ktab[2][want][1]);
      }
      else
      {
        EXPECT_EQ(xr[0][line], 1.0f);
        EXPECT_EQ(xr[1][line], 0.5f);
      }
    }
  }
}

TEST_F(Layer3, IntensityRatiosAndIllegalPositions)
{
  // MPEG-2: intensity_scale 1 steps by 2^-1/2, 0 by 2^-1/4; odd positions scale the left.
  EXPECT_FLOAT_EQ(l3::ktab[1][4][1], 0.5f);
  EXPECT_FLOAT_EQ(l3::ktab[1][2][1], (float)std::pow(2.0, -0.5));
  EXPECT_FLOAT_EQ(l3::ktab[1][2][0], 1.0f);
  EXPECT_FLOAT_EQ(l3::ktab[0][2][1], (float)std::pow(2.0, -0.25));
  EXPECT_FLOAT_EQ(l3::ktab[0][3][0], (float)std::pow(2.0, -0.5));
  EXPECT_FLOAT_EQ(l3::ktab[1][1][0], (float)std::pow(2.0, -0.5));

  // MPEG-1 long block, right channel all zero: positions 7 and above leave the lines alone.
  l3::bands b = l3::bandsfor(0, 0);
  l3::grsistruct right;
  memset(&right, 0, sizeof right);
  right.isrow = 2;
  int sfr[39] = {};
  sfr[0] = 3;
  sfr[1] = 7;
  sfr[2] = 15;
  static float xr[2][576];
  for (int i = 0; i < 576; i++)
  {
    xr[0][i] = 2.0f;
    xr[1][i] = 0.0f;
  }
  int ispos[576];
  l3::jointstereo(right, xr, sfr, 1, ispos, 576, b);
  EXPECT_FLOAT_EQ(xr[0][0], 2.0f * l3::ktab[2][3][0]);
  EXPECT_FLOAT_EQ(xr[1][0], 2.0f * l3::ktab[2][3][1]);
  for (int line : {4, 8})
  {
    EXPECT_EQ(xr[0][line], 2.0f);
    EXPECT_EQ(xr[1][line], 0.0f);
  }
  // Band 21 repeats band 20's position.
  EXPECT_EQ(ispos[b.sfbandl[21]], ispos[b.sfbandl[20]]);

  // Mid/side only.
  xr[0][0] = 3.0f;
  xr[1][0] = 1.0f;
  l3::jointstereo(right, xr, sfr, 2, ispos, 576, b);
  EXPECT_FLOAT_EQ(xr[0][0], (float)(4 * std::sqrt(0.5)));
  EXPECT_FLOAT_EQ(xr[1][0], (float)(2 * std::sqrt(0.5)));
}

}  // namespace

namespace {

// Granule side information with window switching, written bit by bit.
std::vector<unsigned char> switchedgranule(int blocktype, int mixed)
{
  std::vector<unsigned char> si(16, 0);
  int pos = 0;
  auto put = [&](unsigned v, int n) {
    for (int k = n - 1; k >= 0; k--, pos++)
      if ((v >> k) & 1)
        si[pos >> 3] |= (unsigned char)(0x80 >> (pos & 7));
  };
  put(100, 12); put(10, 9); put(200, 8); put(5, 4); put(1, 1);
  put(blocktype, 2); put(mixed, 1); put(1, 5); put(2, 5); put(0, 3); put(1, 3); put(2, 3);
  put(0, 1); put(0, 1); put(0, 1);
  return si;
}

} // namespace

TEST_F(Layer3, StartAndStopBlocksShareScaleFactorsWithTheFirstGranule)
{
  // Only short blocks drop the scale-factor selection: an encoder leaves shared scale
  // factors out of start and stop blocks, which are long blocks.
  l3::bands b = l3::bandsfor(0, 0);
  struct Case { int blocktype, kept; } cases[] = {{1, 1}, {2, 0}, {3, 1}};
  for (auto c : cases)
  {
    std::vector<unsigned char> si = switchedgranule(c.blocktype, 0);
    l3::bitreader r{si.data(), 0};
    l3::grsistruct gr;
    memset(&gr, 0, sizeof gr);
    gr.secondgr = 1;
    for (int& s : gr.sfsel)
      s = 1;
    int offset = 0;
    l3::readgrsi(r, gr, offset, b, 0);
    EXPECT_EQ(gr.blocktype, c.blocktype);
    EXPECT_EQ(gr.subgain[2], 8);
    for (int s : gr.sfsel)
      EXPECT_EQ(s, c.kept) << "block type " << c.blocktype;
  }

  // With every group shared, no bit is read and the first granule's values stay.
  l3::grsistruct gr;
  memset(&gr, 0, sizeof gr);
  gr.blocktype = 1;
  gr.sfcomp = 15;  // 4 and 3 bits
  for (int& s : gr.sfsel)
    s = 1;
  int sf[39];
  for (int k = 0; k < 39; k++)
    sf[k] = k % 16;
  unsigned char ones[16];
  memset(ones, 0xFF, sizeof ones);
  l3::bitreader r{ones, 0};
  l3::readscalefac(r, gr, sf, b);
  EXPECT_EQ(r.idx, 0);
  for (int k = 0; k < 21; k++)
    EXPECT_EQ(sf[k], k % 16);
  // A group that is not shared is read: slen1 = 4 bits of ones.
  gr.sfsel[0] = 0;
  l3::readscalefac(r, gr, sf, b);
  EXPECT_EQ(r.idx, 6 * 4);
  EXPECT_EQ(sf[0], 15);
  EXPECT_EQ(sf[6], 6);
}

TEST_F(Layer3, Mpeg2IllegalIntensityPositionIsTheLargestValueOfItsLength)
{
  // 22.05 kHz, intensity right channel with compression 3*36 + 4*6 + 2 = 134: scale-factor
  // lengths 3, 4, 2 for long bands 0..6, 7..13, 14..20.
  l3::bands b = l3::bandsfor(1, 0);
  l3::grsistruct right;
  memset(&right, 0, sizeof right);
  right.sfcomp = 134;
  right.isrow = 1;  // steps of 2^-1/2
  int sfr[39] = {};
  sfr[0] = 7;   // 3 bits: illegal
  sfr[7] = 7;   // 4 bits: position 7
  sfr[14] = 3;  // 2 bits: illegal
  sfr[15] = 1;  // position 1
  static float xr[2][576];
  for (int i = 0; i < 576; i++)
  {
    xr[0][i] = 2.0f;
    xr[1][i] = 0.0f;  // intensity from band 0
  }
  int ispos[576];
  l3::jointstereo(right, xr, sfr, 1, ispos, 576, b);
  struct Row { int band, pos; } rows[] = {{0, l3::NOIS}, {7, 7}, {14, l3::NOIS}, {15, 1}};
  for (auto row : rows)
  {
    int line = b.sfbandl[row.band];
    EXPECT_EQ(ispos[line], row.pos) << "band " << row.band;
    if (row.pos == l3::NOIS)
    {
      EXPECT_EQ(xr[0][line], 2.0f);
      EXPECT_EQ(xr[1][line], 0.0f);
    }
    else
    {
      EXPECT_FLOAT_EQ(xr[0][line], 2.0f * l3::ktab[1][row.pos][0]);
      EXPECT_FLOAT_EQ(xr[1][line], 2.0f * l3::ktab[1][row.pos][1]);
    }
  }
  // Position 7 (odd): the left channel is scaled by 2^-(8/2)/2 = 1/4, the right keeps 1.
  EXPECT_FLOAT_EQ(xr[0][b.sfbandl[7]], 0.5f);
  EXPECT_FLOAT_EQ(xr[1][b.sfbandl[7]], 2.0f);
}

TEST_F(Layer3, TopBandTakesTheDefaultPositionWhenTheBandBelowIsNotIntensityCoded)
{
  // Right channel nonzero up to band 20: band 21 is the only intensity band and, having no
  // scale factor, gets the default: no intensity in MPEG-1 (the lines stay as they are),
  // position 0 (1, 1) in MPEG-2.
  struct Case { int version, isrow; float kl, kr; } cases[] = {{0, 2, 1.0f, 0.0f},
                                                                 {1, 0, 1.0f, 1.0f}};
  for (auto c : cases)
  {
    l3::bands b = l3::bandsfor(c.version, 0);
    l3::grsistruct right;
    memset(&right, 0, sizeof right);
    right.isrow = c.isrow;
    int sfr[39] = {};
    static float xr[2][576];
    for (int i = 0; i < 576; i++)
    {
      xr[0][i] = 4.0f;
      xr[1][i] = i < b.sfbandl[21] ? 1.0f : 0.0f;
    }
    int ispos[576];
    l3::jointstereo(right, xr, sfr, 1, ispos, 576, b);
    int line = b.sfbandl[21];
    EXPECT_EQ(ispos[line], c.version ? 0 : (int)l3::NOIS) << "version " << c.version;
    EXPECT_NEAR(xr[0][line], 4.0f * c.kl, 1e-6) << "version " << c.version;
    EXPECT_NEAR(xr[1][line], 4.0f * c.kr, 1e-6);
    EXPECT_EQ(xr[0][line - 1], 4.0f);
    EXPECT_EQ(xr[1][line - 1], 1.0f);
  }
}
