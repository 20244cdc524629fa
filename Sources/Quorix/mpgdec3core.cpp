// Layer III stages over plain arrays: side information, scale factors, Huffman decoding,
// requantisation and stereo processing. The hybrid filter bank is in mpgdec3hyb.cpp.
#include "mpgdec3.h"

#include <math.h>
#include <string.h>

// These loops vectorise at -O3 with the same results (no fast-math, no contraction), and they
// are most of the time layer III decoding takes.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

namespace l3 {

float pow43tab[8207];
float pow2tab[65];
float ggaintab[256];
float ktab[3][32][2];
float csatab[8][2];

void inithybrid();  // mpgdec3hyb.cpp

// Fast Huffman decoding: each code tree becomes a table indexed by the next few bits;
// a code longer than the table's bits continues in a sub-table. Entry: leaf
// (length << 8 | value), or sub-table (HSUB | offset << 5 | bits).
enum { HSUB = 0x40000000 };
static unsigned hlut[16384];  // the trees need 11267 entries
static int hlutroot[34];
static int hlutbits[34];

static int treedepth(const short* t, int node)
{
  if (t[node] >= 0)
    return 0;
  int l = treedepth(t, node + 1);
  int r = treedepth(t, node + 1 - t[node]);
  return 1 + (l > r ? l : r);
}

static int hlutfill;

static int buildlut(const short* t, int node, int bits)
{
  int base = hlutfill;
  hlutfill += 1 << bits;
  for (int p = 0; p < (1 << bits); p++)
  {
    int n = node, d = 0;
    while (t[n] < 0 && d < bits)
    {
      int bit = (p >> (bits - 1 - d)) & 1;
      n = bit ? n + 1 - t[n] : n + 1;
      d++;
    }
    if (t[n] >= 0)
      hlut[base + p] = (unsigned)(d << 8 | t[n]);
    else
    {
      int sub = treedepth(t, n);
      if (sub > 8)
        sub = 8;
      int off = buildlut(t, n, sub);
      hlut[base + p] = HSUB | off << 5 | sub;
    }
  }
  return base;
}

static void buildhuffman()
{
  hlutfill = 0;
  for (int i = 0; i < 34; i++)
  {
    int same = -1;
    for (int j = 0; j < i; j++)
      if (htabs[j] == htabs[i])
        same = j;
    if (same >= 0)
    {
      hlutroot[i] = hlutroot[same];
      hlutbits[i] = hlutbits[same];
      continue;
    }
    int depth = treedepth(htabs[i], 0);
    int bits = depth < 10 ? depth : 10;
    hlutbits[i] = bits;
    hlutroot[i] = buildlut(htabs[i], 0, bits);
  }
}

static void buildtables()
{
  for (int i = 0; i < 8207; i++)
    pow43tab[i] = (float)(i ? exp(log((double)i) * 4.0 / 3.0) : 0.0);
  for (int i = 0; i < 65; i++)
    pow2tab[i] = (float)pow(2.0, -i / 2.0);
  for (int i = 0; i < 256; i++)
    ggaintab[i] = (float)pow(2.0, (i - 210) / 4.0);
  for (int row = 0; row < 2; row++)
  {
    double i0 = row ? pow(2.0, -0.5) : pow(2.0, -0.25);
    for (int p = 0; p < 32; p++)
    {
      if (p & 1)
      {
        ktab[row][p][0] = (float)pow(i0, (p + 1) / 2);
        ktab[row][p][1] = 1.0f;
      }
      else
      {
        ktab[row][p][0] = 1.0f;
        ktab[row][p][1] = (float)pow(i0, p / 2);
      }
    }
  }
  for (int p = 0; p < 32; p++)
  {
    double s = sin(p * M_PI / 12), c = cos(p * M_PI / 12);
    ktab[2][p][0] = (float)(s / (s + c));
    ktab[2][p][1] = (float)(c / (s + c));
  }
  for (int i = 0; i < 8; i++)
  {
    double c = citab[i];
    csatab[i][0] = (float)(1.0 / sqrt(1.0 + c * c));
    csatab[i][1] = (float)(c / sqrt(1.0 + c * c));
  }
  buildhuffman();
  inithybrid();
}

void init()
{
  // Every value is the same at every call, so building once is enough (and thread safe).
  static const bool built = (buildtables(), true);
  (void)built;
}

bands bandsfor(int version, int freqidx)
{
  bands b;
  int row = version * 3 + freqidx;
  if (row < 0 || row > 8)
    row = 0;
  b.sfbandl = sfbandl[row];
  b.sfbands = sfbands[row];
  b.version = version;
  b.mixedlong = version ? 6 : 8;
  return b;
}

void buildlinemap(int (*map)[576], const bands& b)
{
  for (int i = 0; i < 576; i++)
    map[0][i] = map[1][i] = map[2][i] = i;
  for (int band = 0; band < 13; band++)
  {
    int s = b.sfbands[band];
    int n = (b.sfbands[band + 1] - s) / 3;
    for (int w = 0; w < 3; w++)
      for (int k = 0; k < n; k++)
      {
        map[1][s + w * n + k] = s + 3 * k + w;
        if (band >= 3)
          map[2][s + w * n + k] = s + 3 * k + w;
      }
  }
}

int sideinfobytes(const frame& f)
{
  if (f.version == 0)
    return f.mono ? 17 : 32;
  return f.mono ? 9 : 17;
}

int maindatabytes(const frame& f)
{
  return (f.version == 0 ? 144000 : 72000) * f.kbps / f.freq + f.pad - 4 - sideinfobytes(f) -
         (f.crc ? 2 : 0);
}

void readgrsi(bitreader& r, grsistruct& gr, int& offset, const bands& b, int isright)
{
  int len = getbits(r, 12);
  gr.part2start = offset;
  gr.part3end = offset + len;
  offset += len;
  int bigend = getbits(r, 9) * 2;
  // More than 576 big-value lines cannot be placed: the rest of the granule is ignored.
  if (bigend > 576)
    bigend = 576;
  gr.globalgain = getbits(r, 8);
  gr.isrow = 2;
  if (b.version == 0)
    gr.sfcomp = getbits(r, 4);
  else
  {
    int c = getbits(r, 9);
    if (isright)
    {
      gr.sfcomp = c >> 1;
      gr.isrow = c & 1;
    }
    else
      gr.sfcomp = c;
  }
  if (getbit(r))
  {
    gr.blocktype = getbits(r, 2);
    gr.mixed = getbit(r);
    gr.tables[0] = getbits(r, 5);
    gr.tables[1] = getbits(r, 5);
    gr.tables[2] = 0;
    for (int w = 0; w < 3; w++)
      gr.subgain[w] = getbits(r, 3) * 4;
    gr.regionlimit[0] = (gr.blocktype == 2 && !gr.mixed) ? b.sfbands[3] : b.sfbandl[8];
    gr.regionlimit[1] = 576;
  }
  else
  {
    gr.blocktype = 0;
    gr.mixed = 0;
    for (int i = 0; i < 3; i++)
      gr.tables[i] = getbits(r, 5);
    gr.subgain[0] = gr.subgain[1] = gr.subgain[2] = 0;
    int r0 = getbits(r, 4);
    int r1 = getbits(r, 3);
    // Region counts may name bands past the last one: such a region ends at line 576.
    int e0 = r0 + 1, e1 = r0 + r1 + 2;
    gr.regionlimit[0] = b.sfbandl[e0 > 22 ? 22 : e0];
    gr.regionlimit[1] = b.sfbandl[e1 > 22 ? 22 : e1];
  }
  gr.regionlimit[2] = bigend;
  gr.regionlimit[3] = 576;
  if (gr.regionlimit[0] > bigend)
    gr.regionlimit[0] = bigend;
  if (gr.regionlimit[1] > bigend)
    gr.regionlimit[1] = bigend;
  if (b.version == 0)
    gr.preflag = getbit(r);
  else
    gr.preflag = gr.sfcomp >= 500;
  gr.sfscale = getbit(r);
  gr.quadtable = 32 + getbit(r);
  // Scale factors are shared between granules only by long blocks; start and stop blocks
  // are long blocks and do share them (an encoder leaves them out of the stream).
  if (gr.blocktype == 2)
    gr.sfsel[0] = gr.sfsel[1] = gr.sfsel[2] = gr.sfsel[3] = 0;
}

// Bit lengths of the four scale-factor groups and the partition row of a granule.
static int sflengths(const grsistruct& gr, const bands& b, int* len)
{
  int c = gr.sfcomp;
  if (b.version == 0)
  {
    int s1 = slentab[0][c & 15], s2 = slentab[1][c & 15];
    len[0] = len[1] = s1;
    len[2] = len[3] = s2;
    return 6;
  }
  if (gr.isrow != 2)
  {
    if (c < 180)
    {
      len[0] = c / 36; len[1] = (c / 6) % 6; len[2] = c % 6; len[3] = 0;
      return 3;
    }
    if (c < 244)
    {
      c -= 180;
      len[0] = c / 16; len[1] = (c / 4) % 4; len[2] = c % 4; len[3] = 0;
      return 4;
    }
    c -= 244;
    len[0] = c / 3; len[1] = c % 3; len[2] = 0; len[3] = 0;
    return 5;
  }
  if (c < 400)
  {
    len[0] = (c / 16) / 5; len[1] = (c / 16) % 5; len[2] = (c % 16) / 4; len[3] = c % 4;
    return 0;
  }
  if (c < 500)
  {
    c -= 400;
    len[0] = (c / 4) / 5; len[1] = (c / 4) % 5; len[2] = c % 4; len[3] = 0;
    return 1;
  }
  c -= 500;
  len[0] = c / 3; len[1] = c % 3; len[2] = 0; len[3] = 0;
  return 2;
}

void readscalefac(bitreader& r, const grsistruct& gr, int* sf, const bands& b)
{
  int len[4];
  int row = sflengths(gr, b, len);
  int col = gr.blocktype == 2 ? (gr.mixed ? 2 : 1) : 0;
  const int* part = sfbtab[row][col];
  for (int i = 0; i < 4; i++)
  {
    if (gr.sfsel[i])
      continue;
    int n = len[i];
    for (int k = part[i]; k < part[i + 1]; k++)
      sf[k] = n ? getbits(r, n) : 0;
  }
  sf[part[4]] = sf[part[4] + 1] = sf[part[4] + 2] = 0;
}

// 64 bits from the reader's position on, most significant first: at least 57 of them valid.
static inline unsigned long long peek64(const unsigned char* base, int idx)
{
  unsigned long long w;
  memcpy(&w, base + (idx >> 3), 8);
  return __builtin_bswap64(w) << (idx & 7);
}

static inline float withsign(float v, unsigned negative)
{
  unsigned u;
  memcpy(&u, &v, 4);
  u ^= negative << 31;
  memcpy(&v, &u, 4);
  return v;
}

// Decodes one Huffman value of table t from the top of w; returns it and sets `len` to the
// code's length.
static inline int huffdecode(unsigned long long w, int t, int& len)
{
  int bits = hlutbits[t];
  unsigned e = hlut[hlutroot[t] + (unsigned)(w >> (64 - bits))];
  int used = 0;
  while (e & HSUB)
  {
    w <<= bits;
    used += bits;
    bits = e & 31;
    e = hlut[((e & ~HSUB) >> 5) + (unsigned)(w >> (64 - bits))];
  }
  len = used + (int)(e >> 8);
  return (int)(e & 255);
}

int readhuffman(bitreader& r, const grsistruct& gr, float* xr, int (*map)[576])
{
  const int* m = map[gr.blocktype == 2 ? (gr.mixed ? 2 : 1) : 0];
  const unsigned char* base = r.base;
  int idx = r.idx;
  int i = 0;
  for (int reg = 0; reg < 3; reg++)
  {
    int end = gr.regionlimit[reg];
    int t = gr.tables[reg];
    int lin = htablinbits[t];
    if (!hlutbits[t])
    {
      for (; i < end; i += 2)
        xr[m[i]] = xr[m[i + 1]] = 0.0f;
      continue;
    }
    // Bits are taken from a 64-bit buffer, most significant first, refilled without a
    // branch to hold at least 56 bits before each pair (a pair takes at most 47).
    const unsigned char* ptr = base + (idx >> 3);
    unsigned long long buf = 0;
    int cnt = 0;
    int skip = idx & 7;
    for (; i < end; i += 2)
    {
      unsigned long long more;
      memcpy(&more, ptr, 8);
      buf |= __builtin_bswap64(more) >> cnt;
      ptr += (63 - cnt) >> 3;
      cnt |= 56;
      buf <<= skip;
      cnt -= skip;
      skip = 0;
      int len;
      int v = huffdecode(buf, t, len);
      buf <<= len;
      int x = v >> 4, y = v & 15;
      if (x == 15 && lin)
      {
        x += (int)(buf >> (64 - lin));
        buf <<= lin;
        len += lin;
      }
      // A nonzero value is followed by its sign bit; applied without a branch.
      unsigned sx = x != 0;
      float fx = withsign(pow43tab[x], (unsigned)(buf >> 63) & sx);
      buf <<= sx;
      len += sx;
      if (y == 15 && lin)
      {
        y += (int)(buf >> (64 - lin));
        buf <<= lin;
        len += lin;
      }
      unsigned sy = y != 0;
      float fy = withsign(pow43tab[y], (unsigned)(buf >> 63) & sy);
      buf <<= sy;
      len += sy;
      cnt -= len;
      xr[m[i]] = fx;
      xr[m[i + 1]] = fy;
    }
    idx = (int)(ptr - base) * 8 - cnt + skip;
  }
  int t = gr.quadtable;
  while (i <= 575 && idx < gr.part3end)
  {
    unsigned long long w = peek64(base, idx);
    int len;
    int v = huffdecode(w, t, len);
    w <<= len;
    float q[4];
    for (int k = 0; k < 4; k++)
    {
      q[k] = 0.0f;
      if (v & (8 >> k))
      {
        q[k] = (long long)w < 0 ? -1.0f : 1.0f;
        w <<= 1;
        len++;
      }
    }
    idx += len;
    if (idx > gr.part3end)
      break;  // the quadruple overran the granule: dropped
    // A quadruple starting at line 574 or 575 has values past the granule: dropped.
    for (int k = 0; k < 4 && i + k < 576; k++)
      xr[m[i + k]] = q[k];
    i += 4;
  }
  r.idx = idx;
  if (i > 576)
    i = 576;
  for (int k = i; k < 576; k++)
    xr[m[k]] = 0.0f;
  return i;
}

void doscale(const grsistruct& gr, float* xr, const int* sf, const bands& b)
{
  float g = ggaintab[gr.globalgain & 255];
  int sh = gr.sfscale;
  int line = 0;
  int sfi = 0;
  int firstshort = 0;
  if (gr.blocktype != 2 || gr.mixed)
  {
    int nl = gr.blocktype == 2 ? b.mixedlong : 22;
    for (int band = 0; band < nl; band++)
    {
      int s = (sf[band] + (gr.preflag ? pretab[band] : 0)) << sh;
      float f = g * pow2tab[s < 64 ? s : 64];
      int end = b.sfbandl[band + 1];
      for (; line < end; line++)
        xr[line] *= f;
    }
    sfi = nl;
    firstshort = 3;
  }
  if (gr.blocktype == 2)
  {
    float gw[3];
    for (int w = 0; w < 3; w++)
      gw[w] = g * pow2tab[gr.subgain[w]];
    for (int band = firstshort; band < 13; band++, sfi += 3)
    {
      int s = b.sfbands[band], end = b.sfbands[band + 1];
      for (int w = 0; w < 3; w++)
      {
        int e = sf[sfi + w] << sh;
        float f = gw[w] * pow2tab[e < 64 ? e : 64];
        for (int k = s + w; k < end; k += 3)
          xr[k] *= f;
      }
    }
  }
}

static inline void midside(float* l, float* r, int from, int to)
{
  for (int i = from; i < to; i++)
  {
    double a = l[i], c = r[i];
    l[i] = (float)((a + c) * sqrt05);
    r[i] = (float)((a - c) * sqrt05);
  }
}

void jointstereo(const grsistruct& right, float (*xr)[576], const int* sfr, int modeext,
                 int* ispos, int lines, const bands& b)
{
  if (modeext == 0)
    return;
  if (lines > 576)
    lines = 576;
  float* L = xr[0];
  float* R = xr[1];
  if (!(modeext & 1))
  {
    midside(L, R, 0, lines);
    return;
  }
  int row = right.isrow;
  // The intensity position of a scale-factor index, NOIS for none. MPEG-1 positions from 7
  // up are illegal (they would divide by almost zero); in MPEG-2 and 2.5 the illegal
  // position is the largest value the index's scale-factor length can hold.
  int pos[39];
  if (row == 2)
    for (int k = 0; k < 39; k++)
      pos[k] = sfr[k] < 7 ? sfr[k] : NOIS;
  else
  {
    int len[4];
    int prow = sflengths(right, b, len);
    int col = right.blocktype == 2 ? (right.mixed ? 2 : 1) : 0;
    const int* part = sfbtab[prow][col];
    for (int k = 0; k < 39; k++)
      pos[k] = sfr[k] & 31;
    for (int i = 0; i < 4; i++)
      for (int k = part[i]; k < part[i + 1]; k++)
        if (sfr[k] == (1 << len[i]) - 1)
          pos[k] = NOIS;
  }

  for (int i = 0; i < 576; i++)
    ispos[i] = NOIS;
  // A top band without a scale factor of its own whose band below is not intensity coded:
  // no intensity in MPEG-1; in MPEG-2 and 2.5 position 0 (equal levels), as the reference
  // decodings of intensity-coded low-rate streams show.
  int defpos = row == 2 ? NOIS : 0;
  int longbands;
  int longallowed = 1;
  if (right.blocktype == 2)
  {
    int lowband = right.mixed ? 3 : 0;
    int sfbase = right.mixed ? b.mixedlong - 9 : 0;  // index of short band k, window j: sfbase + 3k + j
    for (int j = 0; j < 3; j++)
    {
      int found = -1;
      for (int k = 573 + j; k >= b.sfbands[lowband]; k -= 3)
        if (R[k] != 0.0f)
        {
          found = k;
          break;
        }
      int first = lowband;
      if (found >= 0)
      {
        int band = lowband;
        while (band < 12 && b.sfbands[band + 1] <= found)
          band++;
        first = band + 1;
      }
      if (first > 3)
        longallowed = 0;
      // Band 12 has no scale factor of its own: it repeats band 11, or takes the default
      // when band 11 is not intensity coded.
      int p = defpos;
      for (int k = first; k <= 12; k++)
      {
        if (k < 12)
          p = pos[sfbase + 3 * k + j];
        for (int x = b.sfbands[k] + j; x < b.sfbands[k + 1]; x += 3)
          ispos[x] = p;
      }
    }
    longbands = right.mixed ? b.mixedlong : 0;
  }
  else
    longbands = 22;
  if (longbands && longallowed)
  {
    int last = -1;
    for (int k = b.sfbandl[longbands] - 1; k >= 0; k--)
      if (R[k] != 0.0f)
      {
        last = k;
        break;
      }
    int band = 0;
    while (band < longbands && b.sfbandl[band] <= last)
      band++;
    // Band 21 has no scale factor of its own: it repeats band 20, or takes the default
    // when band 20 is not intensity coded.
    int p = defpos;
    for (int k = band; k < longbands; k++)
    {
      if (k < 21)
        p = pos[k];
      for (int x = b.sfbandl[k]; x < b.sfbandl[k + 1]; x++)
        ispos[x] = p;
    }
  }
  int ms = modeext & 2;
  const float(*k)[2] = ktab[row >= 0 && row <= 2 ? row : 2];
  for (int i = 0; i < lines; i++)
  {
    int p = ispos[i];
    if (p != NOIS)
    {
      float l = L[i];
      R[i] = l * k[p][1];
      L[i] = l * k[p][0];
    }
    else if (ms)
    {
      double a = L[i], c = R[i];
      L[i] = (float)((a + c) * sqrt05);
      R[i] = (float)((a - c) * sqrt05);
    }
  }
}

}  // namespace l3
