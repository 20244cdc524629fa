// Layer III hybrid filter bank: alias reduction, line equaliser, IMDCT with the block
// windows, overlap-add and frequency inversion.
#include "mpgdec3.h"

#include <math.h>

// These loops vectorise at -O3 with the same results (no fast-math, no contraction), and they
// are most of the time layer III decoding takes.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

namespace l3 {

// The IMDCT runs as a DCT-IV of 18 points (long blocks) or 6 points (short blocks) whose
// post-twiddle carries the window: value k of a transform is -w * DCT-IV[k], w being the
// window at the output sample that value becomes. Every other sample that holds the same
// value (the IMDCT's output is the DCT-IV mirrored and negated) is that value times the
// ratio of the two windows, so no output needs more than one product.
static float sec36[9];       // 1 / (2 cos((2k+1) pi/36))
static float cos18[9];       // cos(k pi/18)
static float sec72winl[18];  // sin(a - pi/4) / (2 cos a), a = (2k+1) pi/72
static float winlql[9];      // cot((2k+1) pi/72): long window at 18 + k over that at k
static float winsql[12];     // start window at 18 + k over the long window holding its value
static float sec12[3];       // 1 / (2 cos((2k+1) pi/12))
static float cos6[3];        // cos(k pi/6)
static float sec24wins[6];   // sin(b - pi/4) / (2 cos b), b = (2k+1) pi/24
static float winsqs[3];      // cot((2k+1) pi/24)
float sqrt05;

// Window values by sample: long sin(pi/36 (i + 1/2)) of 36, start of 36.
static double longwin(int i)
{
  return sin(M_PI / 36 * (i + 0.5));
}

static double startwin(int i)
{
  if (i < 18)
    return longwin(i);
  if (i < 24)
    return 1.0;
  if (i < 30)
    return sin(M_PI / 12 * (i - 17.5));
  return 0.0;
}

// The tables of an n-point IMDCT (36 for long blocks, 12 for short ones): secant and cosine
// of its half-size DCT, the secant times the window's skew at each output, the window ratio.
static void initimdct(int n, float* sec, float* cosv, float* secwin, float* winsq)
{
  for (int k = 0; k < n / 4; k++)
    sec[k] = (float)(1.0 / (2.0 * cos((2 * k + 1) * M_PI / n)));
  for (int k = 0; k < n / 4; k++)
    cosv[k] = (float)cos(k * M_PI / (n / 2));
  for (int k = 0; k < n / 2; k++)
  {
    double a = (2 * k + 1) * M_PI / (2 * n);
    secwin[k] = (float)(sin(a - M_PI / 4) / (2.0 * cos(a)));
  }
  for (int k = 0; k < n / 4; k++)
    winsq[k] = (float)(1.0 / tan((2 * k + 1) * M_PI / (2 * n)));
}

void inithybrid()
{
  initimdct(36, sec36, cos18, sec72winl, winlql);
  for (int k = 0; k < 12; k++)
    winsql[k] = (float)(startwin(18 + k) / (k < 9 ? sin((2 * k + 1) * M_PI / 72) : longwin(18 + k)));
  initimdct(12, sec12, cos6, sec24wins, winsqs);
  sqrt05 = (float)sqrt(0.5);
}

// e[m] = sum over j of x[2j] cos(j (2m+1) pi/18), j, m = 0..8: m and 8 - m share the
// products, those of odd j with the opposite sign, and j (2m+1) pi/18 folds onto one of
// the cos18 angles.
static inline void dct9(float* e, const float* x)
{
  float c1 = cos18[1], c2 = cos18[2], c3 = cos18[3], c4 = cos18[4];
  float c5 = cos18[5], c6 = cos18[6], c7 = cos18[7], c8 = cos18[8];
  float a = x[0] + x[12] * c6;
  float ev0 = a + x[4] * c2 + x[8] * c4 + x[16] * c8;
  float ev1 = x[0] - x[12] + (x[4] - x[8] - x[16]) * c6;
  float ev2 = a - x[4] * c8 - x[8] * c2 + x[16] * c4;
  float ev3 = a - x[4] * c4 + x[8] * c8 - x[16] * c2;
  float od0 = x[2] * c1 + x[6] * c3 + x[10] * c5 + x[14] * c7;
  float od1 = (x[2] - x[10] - x[14]) * c3;
  float od2 = x[2] * c5 - x[6] * c3 - x[10] * c7 + x[14] * c1;
  float od3 = x[2] * c7 - x[6] * c3 + x[10] * c1 - x[14] * c5;
  e[0] = ev0 + od0;
  e[8] = ev0 - od0;
  e[1] = ev1 + od1;
  e[7] = ev1 - od1;
  e[2] = ev2 + od2;
  e[6] = ev2 - od2;
  e[3] = ev3 + od3;
  e[5] = ev3 - od3;
  e[4] = x[0] - x[4] + x[8] - x[12] + x[16];
}

// With x'[k] = x[k] + x[k-1], sum x[k] cos((2k+1) f) = sum x'[k] cos(2k f) / (2 cos f) at
// the DCT-IV's frequencies f = (2m+1) pi/72 (the term past the end has cos(36 f) = 0). Done
// once more on the odd lines, that leaves two 9-point transforms, each symmetric about
// m = 8.5, of which the odd one is divided by 2 cos 2f.
void fdctd18(float* out, float* in)
{
  for (int i = 17; i >= 1; i--)
    in[i] += in[i - 1];
  for (int i = 17; i >= 3; i -= 2)
    in[i] += in[i - 2];
  float e[9], o[9];
  dct9(e, in);
  dct9(o, in + 1);
  for (int k = 0; k < 9; k++)
    o[k] *= sec36[k];
  // 2 cos 2f changes sign from k to 17 - k, so DCT-IV[17 - k] comes from e - o; it is
  // taken as o - e because sec72winl changes sign at k = 9 while the window does not,
  // and every value must come out as -w * DCT-IV.
  for (int k = 0; k < 9; k++)
  {
    out[k] = (e[k] + o[k]) * sec72winl[k];
    out[17 - k] = (o[k] - e[k]) * sec72winl[17 - k];
  }
}

// The same scheme at 6 points: f = (2m+1) pi/24, two 3-point transforms, over the lines
// x[0], x[s], ..., x[5s]: one block's lines, or one short window's of three interleaved.
static inline void dct6(float* out, float* x, int s)
{
  for (int i = 5; i >= 1; i--)
    x[s * i] += x[s * (i - 1)];
  for (int i = 5; i >= 3; i -= 2)
    x[s * i] += x[s * (i - 2)];
  float ae = x[0] + x[4 * s] * cos6[2];
  float e0 = ae + x[2 * s] * cos6[1];
  float e1 = x[0] - x[4 * s];
  float e2 = ae - x[2 * s] * cos6[1];
  float ao = x[s] + x[5 * s] * cos6[2];
  float o0 = (ao + x[3 * s] * cos6[1]) * sec12[0];
  float o1 = (x[s] - x[5 * s]) * sec12[1];
  float o2 = (ao - x[3 * s] * cos6[1]) * sec12[2];
  out[0] = (e0 + o0) * sec24wins[0];
  out[5] = (o0 - e0) * sec24wins[5];
  out[1] = (e1 + o1) * sec24wins[1];
  out[4] = (o1 - e1) * sec24wins[4];
  out[2] = (e2 + o2) * sec24wins[2];
  out[3] = (o2 - e2) * sec24wins[3];
}

void fdctd6(float* out, float* in)
{
  dct6(out, in, 1);
}

void imdct(float* out, float* in, float* prev, int type)
{
  if (type != 2)
  {
    // t[k] lands on the first half of the block as sample k - 9 (k >= 9, its own window)
    // and as sample 26 - k (the window ratio), and on the second half as samples 26 - k
    // and 27 + k (k <= 8).
    float t[18];
    fdctd18(t, in);
    if (type != 3)
    {
      for (int i = 0; i < 9; i++)
        out[i] = prev[i] - t[9 + i];
      for (int k = 0; k < 9; k++)
        out[9 + k] = prev[9 + k] + t[17 - k] * winlql[8 - k];
    }
    else
    {
      for (int i = 0; i < 6; i++)
        out[i] = prev[i];
      for (int k = 0; k < 3; k++)
        out[6 + k] = prev[6 + k] - t[15 + k] * winsql[11 - k];
      for (int k = 0; k < 9; k++)
        out[9 + k] = prev[9 + k] + t[17 - k] * winsql[8 - k];
    }
    if (type != 1)
    {
      for (int k = 0; k < 9; k++)
      {
        prev[k] = t[8 - k] * winlql[k];
        prev[9 + k] = t[k];
      }
    }
    else
    {
      for (int k = 0; k < 9; k++)
        prev[k] = t[8 - k] * winsql[k];
      for (int k = 0; k < 3; k++)
        prev[9 + k] = t[k] * winsql[9 + k];
      for (int k = 12; k < 18; k++)
        prev[k] = 0.0f;
    }
    return;
  }
  // Three short windows at offsets 6, 12 and 18 of the block; block[i] holds sample
  // 6 + i. Each window's 6-point transform runs over the interleaved lines in[3k + w];
  // its 12 samples are -t[3..5], then t[5..3] and t[2..0] times the winsqs ratios, then
  // t[0..2].
  float block[24];
  for (int i = 0; i < 24; i++)
    block[i] = 0.0f;
  for (int w = 0; w < 3; w++)
  {
    float t[6];
    dct6(t, in + w, 3);
    float* b = block + 6 * w;
    for (int k = 0; k < 3; k++)
    {
      b[k] -= t[3 + k];
      b[5 - k] += t[3 + k] * winsqs[k];
      b[6 + k] += t[2 - k] * winsqs[k];
      b[9 + k] += t[k];
    }
  }
  for (int i = 0; i < 6; i++)
    out[i] = prev[i];
  for (int i = 0; i < 12; i++)
    out[6 + i] = prev[6 + i] + block[i];
  for (int i = 0; i < 12; i++)
    prev[i] = block[12 + i];
  for (int i = 12; i < 18; i++)
    prev[i] = 0.0f;
}

void hybrid(const grsistruct& gr, float (*out)[32], float (*prev)[18], float* xr, int nsb,
            const bands& b, const float* linegain, const float* linegain3)
{
  // The low subbands of a block with the mixed flag use the normal window, also when the
  // flag comes with a start or stop block (as the standard's reference decoding does).
  int mixedsb = gr.mixed ? b.sfbands[3] / 18 : 0;
  int longsb;
  if (gr.blocktype != 2)
    longsb = 32;
  else
    longsb = mixedsb;

  for (int sb = 1; sb < longsb; sb++)
  {
    int base = 18 * sb;
    for (int i = 0; i < 8; i++)
    {
      float u = xr[base - 1 - i], d = xr[base + i];
      xr[base - 1 - i] = u * csatab[i][0] - d * csatab[i][1];
      xr[base + i] = d * csatab[i][0] + u * csatab[i][1];
    }
  }

  if (linegain)
  {
    int lines = 18 * nsb;
    int longlines = 18 * longsb;
    for (int i = 0; i < lines; i++)
      xr[i] *= i < longlines ? linegain3[i / 3] : linegain[i];
  }

  for (int sb = 0; sb < nsb; sb++)
  {
    float t[18];
    imdct(t, xr + 18 * sb, prev[sb], sb < mixedsb ? 0 : gr.blocktype);
    if (sb & 1)
      for (int i = 0; i < 18; i++)
        out[i][sb] = (i & 1) ? -t[i] : t[i];
    else
      for (int i = 0; i < 18; i++)
        out[i][sb] = t[i];
  }
}

}  // namespace l3
