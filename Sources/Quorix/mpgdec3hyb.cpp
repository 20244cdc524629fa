// Layer III hybrid filter bank: alias reduction, line equaliser, IMDCT with the block
// windows, overlap-add and frequency inversion.
#include "mpgdec3.h"

#include <math.h>
#include <string.h>

// These loops vectorise at -O3 with the same results (no fast-math, no contraction), and they
// are most of the time layer III decoding takes.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

namespace l3 {

// The IMDCT is a DCT-IV of 18 (long) or 6 (short) points followed by a fixed unfolding.
// The window is folded into the unfolding tables of each block type: for block type t,
// output sample i (0..17) = prev[i] + sum over m of dct[m] * outwin[t][i] (one term), and
// the new overlap likewise, so that a long block costs one 18x18 product and 36 scalings.
static float cos9[9][9];     // [m][j] = cos(j (2m+1) pi/18)
static float sec36[9];       // 1 / (2 cos((2m+1) pi/36))
static float sec72[18];      // 1 / (2 cos((2m+1) pi/72))
static float dct6[6][6];     // [k][m] = cos(pi/24 (2m+1)(2k+1))
static float win[4][36];     // block windows by type (type 2: the short window in [0..11])

void inithybrid()
{
  for (int m = 0; m < 9; m++)
    for (int j = 0; j < 9; j++)
      cos9[m][j] = (float)cos(M_PI / 18 * j * (2 * m + 1));
  for (int m = 0; m < 9; m++)
    sec36[m] = (float)(1.0 / (2.0 * cos(M_PI / 36 * (2 * m + 1))));
  for (int m = 0; m < 18; m++)
    sec72[m] = (float)(1.0 / (2.0 * cos(M_PI / 72 * (2 * m + 1))));
  for (int k = 0; k < 6; k++)
    for (int m = 0; m < 6; m++)
      dct6[k][m] = (float)cos(M_PI / 24 * (2 * m + 1) * (2 * k + 1));
  for (int i = 0; i < 36; i++)
  {
    double l = sin(M_PI / 36 * (i + 0.5));
    win[0][i] = (float)l;
    double s;
    if (i < 18)
      s = l;
    else if (i < 24)
      s = 1.0;
    else if (i < 30)
      s = sin(M_PI / 12 * (i - 17.5));
    else
      s = 0.0;
    win[1][i] = (float)s;
    win[3][35 - i] = (float)s;
  }
  for (int i = 0; i < 36; i++)
    win[2][i] = i < 12 ? (float)sin(M_PI / 12 * (i + 0.5)) : 0.0f;
}

// x[i] of the 36-point IMDCT from the 18-point DCT-IV y.
static inline float unfold18(const float* y, int i)
{
  if (i < 9)
    return y[i + 9];
  if (i < 27)
    return -y[26 - i];
  return -y[i - 27];
}

// x[i] of the 12-point IMDCT from the 6-point DCT-IV y.
static inline float unfold6(const float* y, int i)
{
  if (i < 3)
    return y[i + 3];
  if (i < 9)
    return -y[8 - i];
  return -y[i - 9];
}

void imdct(float* out, const float* in, float* prev, int type)
{
  if (type != 2)
  {
    // DCT-IV of 18 points. With x'[k] = x[k] + x[k-1], sum x[k] cos((2k+1)f) equals
    // sum x'[k] cos(2kf) / (2 cos f) for these frequencies f; applied once to all lines and
    // once more to the odd ones, it leaves two 9-point cosine sums whose outputs are
    // symmetric (m and 17 - m share a value), so only 9 of each are computed.
    float a[18];
    a[0] = in[0];
    for (int k = 1; k < 18; k++)
      a[k] = in[k] + in[k - 1];
    float e[9], o[9];
    float odd[9];
    odd[0] = a[1];
    for (int j = 1; j < 9; j++)
      odd[j] = a[2 * j + 1] + a[2 * j - 1];
    // Output m and 8 - m share the terms, the odd ones with the opposite sign.
    for (int m = 0; m < 5; m++)
    {
      const float* c = cos9[m];
      float ee = a[0] * c[0] + a[4] * c[2] + a[8] * c[4] + a[12] * c[6] + a[16] * c[8];
      float eo = a[2] * c[1] + a[6] * c[3] + a[10] * c[5] + a[14] * c[7];
      float oe = odd[0] * c[0] + odd[2] * c[2] + odd[4] * c[4] + odd[6] * c[6] + odd[8] * c[8];
      float oo = odd[1] * c[1] + odd[3] * c[3] + odd[5] * c[5] + odd[7] * c[7];
      e[m] = ee + eo;
      o[m] = oe + oo;
      e[8 - m] = ee - eo;
      o[8 - m] = oe - oo;
    }
    for (int m = 0; m < 9; m++)
      o[m] *= sec36[m];
    float y[18];
    for (int m = 0; m < 9; m++)
    {
      y[m] = (e[m] + o[m]) * sec72[m];
      y[17 - m] = (e[m] - o[m]) * sec72[17 - m];
    }
    const float* w = win[type];
    for (int i = 0; i < 18; i++)
    {
      out[i] = prev[i] + w[i] * unfold18(y, i);
      prev[i] = w[i + 18] * unfold18(y, i + 18);
    }
    return;
  }
  float block[36];
  for (int i = 0; i < 36; i++)
    block[i] = 0.0f;
  const float* w = win[2];
  for (int j = 0; j < 3; j++)
  {
    float y[6];
    for (int m = 0; m < 6; m++)
    {
      float s = 0.0f;
      for (int k = 0; k < 6; k++)
        s += in[3 * k + j] * dct6[k][m];
      y[m] = s;
    }
    for (int i = 0; i < 12; i++)
      block[6 + 6 * j + i] += w[i] * unfold6(y, i);
  }
  for (int i = 0; i < 18; i++)
  {
    out[i] = prev[i] + block[i];
    prev[i] = block[18 + i];
  }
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

  // Lines above the last nonzero one stay zero through alias reduction, except for the
  // eight that a butterfly across the next boundary reaches.
  int nz = 576;
  while (nz > 0 && xr[nz - 1] == 0.0f)
    nz--;

  for (int sb = 1; sb < longsb; sb++)
  {
    int base = 18 * sb;
    if (base - 8 >= nz)
      break;
    for (int i = 0; i < 8; i++)
    {
      float u = xr[base - 1 - i], d = xr[base + i];
      xr[base - 1 - i] = u * csatab[i][0] - d * csatab[i][1];
      xr[base + i] = d * csatab[i][0] + u * csatab[i][1];
    }
  }
  if (longsb > 0 && nz > 0)
  {
    int top = 18 * ((nz + 17) / 18) + 8;
    nz = top < 576 ? top : 576;
  }

  if (linegain)
  {
    int lines = 18 * nsb;
    int longlines = 18 * longsb;
    for (int i = 0; i < lines; i++)
      xr[i] *= i < longlines ? linegain3[i / 3] : linegain[i];
  }

  int active = (nz + 17) / 18;
  for (int sb = 0; sb < nsb; sb++)
  {
    float t[18];
    float* p = prev[sb];
    if (sb >= active)
    {
      // Zero lines: the output is the overlap alone, and the overlap becomes zero.
      for (int i = 0; i < 18; i++)
      {
        t[i] = p[i];
        p[i] = 0.0f;
      }
    }
    else
      imdct(t, xr + 18 * sb, p, sb < mixedsb ? 0 : gr.blocktype);
    if (sb & 1)
      for (int i = 0; i < 18; i++)
        out[i][sb] = (i & 1) ? -t[i] : t[i];
    else
      for (int i = 0; i < 18; i++)
        out[i][sb] = t[i];
  }
}

}  // namespace l3
