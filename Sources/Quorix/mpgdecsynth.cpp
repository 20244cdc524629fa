// Polyphase synthesis at full, half and quarter rate, with the stereo matrix, mono mix,
// volume and subband equaliser applied to the subband samples first.
//
// Per channel the filter keeps the DCT-II results of the last 16 slots in the two halves of
// its ring: each slot's descending run C[N/2] .. C[0] in one half and its ascending run
// C[N/2] .. C[N - 1] in the other, 16 values apart, a column a slot. The standard's V vector
// is those results with their period and sign symmetries, so one half holds, column by
// column, every value an output sample needs, and the window table is laid out to match.
//
// The filter runs four samples at a time in SSE registers: a block of four rows of a half,
// turned into columns, gives for each age the values of four neighbouring samples side by side.
// The halves are turned once per call and each slot's runs are written into the turned copy
// as well as into the ring.
// Each sample's sum still takes its 16 terms one after another in order of age, so the lanes
// give what one sample at a time would.

#include "ampegdecoder.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// The window and DCT loops vectorise at -O3 with the same results (no fast-math, no
// contraction); the synthesis is most of the decoding time.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

float ampegdecoder::dwin[1024];
float ampegdecoder::dwin2[512];
float ampegdecoder::dwin4[256];
float ampegdecoder::sectab[32];

namespace {
// The window regrouped for the four-sample filter, per rate (N = 32, 16, 8). For the age q and the
// block g of rows 4g .. 4g + 3, eight taps: those of samples 4g + i, with the sign of their terms
// (negated for the even ages), then those of samples N - 4g - i, which read the same rows; the
// tap of sample N, which does not exist, is 0.
alignas(16) float quadwin32[16 * 4 * 8];
alignas(16) float quadwin16[16 * 2 * 8];
alignas(16) float quadwin8[16 * 1 * 8];

// The synthesis window D[0..256] of the MPEG audio standard in units of 2^-16; the other half
// follows by symmetry (see stdwindow). A closed-form cosine series comes within about 40 units
// only, which shows as aliasing of several LSB in the output, so the table is given as is.
const int stdwin[257] = {
  0, -1, -1, -1, -1, -1, -1, -2, -2, -2, -2, -3, -3, -4, -4, -5,
  -5, -6, -7, -7, -8, -9, -10, -11, -13, -14, -16, -17, -19, -21, -24, -26,
  -29, -31, -35, -38, -41, -45, -49, -53, -58, -63, -68, -73, -79, -85, -91, -97,
  -104, -111, -117, -125, -132, -139, -147, -154, -161, -169, -176, -183, -190, -196, -202, -208,
  213, 218, 222, 225, 227, 228, 228, 227, 224, 221, 215, 208, 200, 189, 177, 163,
  146, 127, 106, 83, 57, 29, -2, -36, -72, -111, -153, -197, -244, -294, -347, -401,
  -459, -519, -581, -645, -711, -779, -848, -919, -991, -1064, -1137, -1210, -1283, -1356, -1428, -1498,
  -1567, -1634, -1698, -1759, -1817, -1870, -1919, -1962, -2001, -2032, -2057, -2075, -2085, -2087, -2080, -2063,
  2037, 2000, 1952, 1893, 1822, 1739, 1644, 1535, 1414, 1280, 1131, 970, 794, 605, 402, 185,
  -45, -288, -545, -814, -1095, -1388, -1692, -2006, -2330, -2663, -3004, -3351, -3705, -4063, -4425, -4788,
  -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597, -7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585,
  -9727, -9838, -9916, -9959, -9966, -9935, -9863, -9750, -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134,
  6574, 5959, 5288, 4561, 3776, 2935, 2037, 1082, 70, -998, -2122, -3300, -4533, -5818, -7154, -8540,
  -9975, -11455, -12980, -14548, -16155, -17799, -19478, -21189, -22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640,
  -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137, -51853, -53534, -55178, -56778, -58333, -59838, -61289, -62684,
  -64019, -65290, -66494, -67629, -68692, -69679, -70590, -71420, -72169, -72835, -73415, -73908, -74313, -74630, -74856, -74992,
  75038,
};

double stdwindow(int n)
{
  if (n <= 256) return stdwin[n] / 65536.0;
  return (n % 64 ? -1 : 1) * stdwin[512 - n] / 65536.0;
}

} // namespace

// Eight floats to 16 bits: truncated toward zero and clipped. What cannot be converted (not
// finite, beyond the int range) truncates to the integer 0x80000000 and so clips to the most
// negative sample.
static inline __m128i pack16(__m128 a, __m128 b)
{
  return _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b));
}

// One sample converted as the output loop converts them.
short ampegdecoder::pcm16(float v)
{
  return (short)_mm_cvtsi128_si32(pack16(_mm_set_ss(v), _mm_setzero_ps()));
}

// The taps of one rate's window `w` (rows of 32) regrouped as quadwinN holds them.
static void buildquadwin(float *qw, const float *w, int n)
{
  const int blocks = n / 8;
  for (int q = 0; q < 16; q++)
    for (int g = 0; g < blocks; g++)
      for (int i = 0; i < 4; i++) {
        const int j = 4 * g + i;
        float *e = qw + 8 * (blocks * q + g);
        e[i] = q & 1 ? w[32 * j + q] : -w[32 * j + q];
        e[4 + i] = j ? w[32 * (n - j) + q] : 0.0f;
      }
}

// The window in the layout of the filter's inner loop: entry 32r + c is 8192 times the
// window's curve at n = 32 (c mod 16) + r, negated when bit 1 of c is set, so row r holds the
// 16 taps of output sample r (the tap of the slot of age q in column q, and again in column
// q + 16). The curve is 4 D[n] of the standard's window D with the sign of its block of 64,
// (-1)^(n / 64 + 1), taken off; bit 1 of c is the parity of n / 64, so each entry is
// -32768 D[n]. The half- and quarter-rate tables take every second or fourth row.
void ampegdecoder::initsynth()
{
  for (int r = 0; r < 32; r++)
    for (int c = 0; c < 32; c++)
      dwin[32 * r + c] = (float)(-32768.0 * stdwindow(32 * (c % 16) + r));
  for (int r = 0; r < 16; r++)
    for (int c = 0; c < 32; c++)
      dwin2[32 * r + c] = dwin[32 * 2 * r + c];
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 32; c++)
      dwin4[32 * r + c] = dwin[32 * 4 * r + c];
  buildquadwin(quadwin32, dwin, 32);
  buildquadwin(quadwin16, dwin2, 16);
  buildquadwin(quadwin8, dwin4, 8);
  sectab[0] = 0;
  for (int s = 0; s <= 4; s++)
    for (int k = 0; k < (1 << s); k++)
      sectab[(1 << s) + k] = (float)(1.0 / (2.0 * cos((2 * k + 1) * M_PI / (1 << (s + 2)))));
}

// Four floats computed side by side, lane by lane (the type of __m128 without its aliasing
// attribute, so that it can be a template argument).
typedef float quad __attribute__((vector_size(16)));

// A value broadcast to the element type of a transform: one float, or four lanes.
template <class T> static inline T lanes(float v);
template <> inline float lanes<float>(float v) { return v; }
template <> inline quad lanes<quad>(float v) { return _mm_set1_ps(v); }

// Unscaled DCT-II of size n, X[k] = sum x[i] cos((2i + 1) k pi / 2n), by the recursive
// even/odd split: the sums give the even outputs, the differences times sectab the odd ones.
// A template on the size, so that the compiler unrolls the whole recursion, and on the element:
// a float, or four slots' values side by side in the lanes of a quad, each lane computed
// exactly as the float would be.
template <int n, class T> struct dct2n
{
  static inline void run(const T *x, T *out)
  {
    constexpr int h = n / 2;
    T g[h], d[h], G[h], D[h + 1];
    for (int i = 0; i < h; i++) {
      g[i] = x[i] + x[n - 1 - i];
      d[i] = (x[i] - x[n - 1 - i]) * lanes<T>(ampegdecoder::sectab[h + i]);
    }
    dct2n<h, T>::run(g, G);
    dct2n<h, T>::run(d, D);
    D[h] = lanes<T>(0.0f);
    for (int k = 0; k < h; k++) {
      out[2 * k] = G[k];
      out[2 * k + 1] = D[k] + D[k + 1];
    }
  }
};
template <class T> struct dct2n<1, T>
{
  static inline void run(const T *x, T *out) { out[0] = x[0]; }
};

// The DCT results c of one slot into the two runs: a gets C[n/2], C[n/2 - 1], .., C[0] and b
// gets C[n/2], C[n/2 + 1], .., C[n - 1], each 16 values apart.
template <int n>
static inline void storeruns(float *a, float *b, const float *c)
{
  for (int i = 0; i <= n / 2; i++) a[16 * i] = c[n / 2 - i];
  for (int i = 0; i < n / 2; i++) b[16 * i] = c[n / 2 + i];
}

template <int n>
static inline void fdctbn(float *a, float *b, float *in)
{
  float c[n];
  dct2n<n, float>::run(in, c);
  storeruns<n>(a, b, c);
}

void ampegdecoder::fdctb32(float *a, float *b, float *in) { fdctbn<32>(a, b, in); }
void ampegdecoder::fdctb16(float *a, float *b, float *in) { fdctbn<16>(a, b, in); }
void ampegdecoder::fdctb8(float *a, float *b, float *in) { fdctbn<8>(a, b, in); }

// The DCTs of four slots at once, the slots in the lanes: the subbands of in[0..3] to their
// results, out[k] the n results of in[k].
template <int n>
static inline void fdct4(float (*in)[32], float (*out)[32])
{
  quad x[n], c[n];
  for (int i = 0; i < n; i += 4) {
    x[i] = _mm_loadu_ps(in[0] + i);
    x[i + 1] = _mm_loadu_ps(in[1] + i);
    x[i + 2] = _mm_loadu_ps(in[2] + i);
    x[i + 3] = _mm_loadu_ps(in[3] + i);
    _MM_TRANSPOSE4_PS(x[i], x[i + 1], x[i + 2], x[i + 3]);
  }
  dct2n<n, quad>::run(x, c);
  for (int i = 0; i < n; i += 4) {
    _MM_TRANSPOSE4_PS(c[i], c[i + 1], c[i + 2], c[i + 3]);
    for (int k = 0; k < 4; k++) _mm_store_ps(out[k] + i, c[i + k]);
  }
}

// The rows 0 .. n/2 - 1 of a channel's two ring halves turned into columns: cols[h][k][g] holds
// rows 4g .. 4g + 3 of column k of half h side by side, the values four neighbouring samples
// take from that column. synth keeps it beside the ring for the length of one call, writing
// each slot's runs into both, so that a slot's window reads its 16 columns without turning
// the rows around again.
typedef __m128 ringcols[2][16][4];

// The columns of both halves from the ring.
template <int n>
static inline void turnring(ringcols &cols, float (*ring)[272])
{
  for (int h = 0; h < 2; h++)
    for (int g = 0; g < n / 8; g++) {
      const float *r = ring[h] + 64 * g;
      for (int k = 0; k < 16; k += 4) {
        __m128 r0 = _mm_loadu_ps(r + k), r1 = _mm_loadu_ps(r + 16 + k);
        __m128 r2 = _mm_loadu_ps(r + 32 + k), r3 = _mm_loadu_ps(r + 48 + k);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        cols[h][k][g] = r0;
        cols[h][k + 1][g] = r1;
        cols[h][k + 2][g] = r2;
        cols[h][k + 3][g] = r3;
      }
    }
}

// The runs of one slot's DCT results c as columns: the descending run C[n/2], C[n/2 - 1], ..
// into column a, the ascending run C[n/2], C[n/2 + 1], .. into column b.
template <int n>
static inline void runcols(__m128 *a, __m128 *b, const float *c)
{
  for (int g = 0; g < n / 8; g++) {
    const __m128 d = _mm_loadu_ps(c + n / 2 - 4 * g - 3);
    a[g] = _mm_shuffle_ps(d, d, _MM_SHUFFLE(0, 1, 2, 3));
    b[g] = _mm_load_ps(c + n / 2 + 4 * g);
  }
}

// The samples of one slot from the half of the ring that holds them, its newest column at
// `col`: the slot of age q lies in column (col + q) mod 16, and its tap in column q of the
// window's row. Sample j takes row j of the half (row n - j past the middle) and the terms
// of the 16 ages in order of age, so a sample does not depend on where the ring stands. The
// window's entries are the negated taps. Below the middle the slots of odd age give the
// negated descending run, so their terms add and the others subtract (quadwin holds those
// taps negated, so that every term adds); in the middle only they count; above it every term
// adds.
//
// Rows 4g .. 4g + 3 serve samples 4g + i and n - 4g - i: each age adds the terms of its column
// (from `cols`, the half turned into columns) to the eight samples in two registers. `pcm` has
// room for n + 1 samples (the lane of sample n is written and unused).
template <int n>
static inline void windowslot(const float *qw, const float *w, const float *half,
                              const __m128 (*cols)[4], int col, float *pcm)
{
  constexpr int blocks = n / 8;
  __m128 low[blocks], high[blocks];
  for (int g = 0; g < blocks; g++) low[g] = high[g] = _mm_setzero_ps();
  for (int q = 0; q < 16; q++) {
    const __m128 *v = cols[(col + q) & 15];
    for (int g = 0; g < blocks; g++) {
      const float *e = qw + 8 * (blocks * q + g);
      low[g] = _mm_add_ps(low[g], _mm_mul_ps(_mm_load_ps(e), v[g]));
      high[g] = _mm_add_ps(high[g], _mm_mul_ps(_mm_load_ps(e + 4), v[g]));
    }
  }
  for (int g = 0; g < blocks; g++) {
    _mm_storeu_ps(pcm + 4 * g, low[g]);
    _mm_storeu_ps(pcm + n - 4 * g - 3, _mm_shuffle_ps(high[g], high[g], _MM_SHUFFLE(0, 1, 2, 3)));
  }
  // the middle sample: the odd ages, the columns from col + 1 up to the half's end, then on
  // from its start
  const float *v = half + 16 * (n / 2);
  const float *wm = w + 32 * (n / 2);
  float sum = 0;
  int q = 1;
  for (; col + q < 16; q += 2) sum += wm[q] * v[col + q];
  for (; q < 16; q += 2) sum += wm[q] * v[col + q - 16];
  pcm[n / 2] = sum;
}

// Four slots of one channel: their DCTs, then slot by slot, the ring standing at ringpos - k
// for slot k, the runs stored and the window.
template <int n>
static inline void synth4(const float *qw, const float *w, float (*ring)[272], ringcols &cols,
                          int ringpos, float (*in)[32], float (*pcm)[2][36], int c)
{
  alignas(16) float dct[4][32];
  fdct4<n>(in, dct);
  for (int k = 0; k < 4; k++) {
    // an even ring position puts the descending run into the first half at that column and
    // the ascending one into the second at the next; an odd one the other way round. The
    // slot of each age then lies in the second half (even) or the first (odd), its runs
    // alternating with the age.
    const int pos = (ringpos - k) & 15;
    const bool even = !(pos & 1);
    const int ha = even ? 0 : 1, ca = even ? pos : (pos + 1) & 15;
    const int hb = 1 - ha, cb = even ? pos + 1 : pos;
    storeruns<n>(ring[ha] + ca, ring[hb] + cb, dct[k]);
    runcols<n>(cols[ha][ca], cols[hb][cb], dct[k]);
    windowslot<n>(qw, w, ring[hb], cols[hb], cb, pcm[k][c]);
  }
}

int ampegdecoder::opensynth()
{
  resetsynth();
  int chn = outchans;
  if (chn == 0) outchans = chn = srcchans;
  if (chn == -2) {
    outchans = 2;
    dupmono = 1;
    if (srcchans == 2) mixdown = 1;
    synchans = 1;
  } else if (srcchans == 1) {
    if (outchans == 2) dupmono = 1;
    synchans = 1;
  } else if (outchans == 1) {
    mixdown = 1;
    synchans = 1;
  } else {
    synchans = 2;
  }
  matrixon = 0;
  gain = 1.0f;
  bandgainon = 0;
  return 1;
}

void ampegdecoder::resetsynth()
{
  ringpos = 0;
  memset(ring, 0, sizeof(ring));
}

void ampegdecoder::setvol(float v) { gain = v; }

void ampegdecoder::setstereo(const float *m)
{
  static const float neutral[9] = {1, 0, 1, 0, 1, 1, 0.5f, 0.5f, 1};
  bool same = true;
  if (m) for (int i = 0; i < 9; i++) same = same && m[i] == neutral[i];
  if (!m || same) {
    matrixon = 0;
    return;
  }
  memcpy(matrix, m, sizeof(matrix));
  matrixon = 1;
}

// The `count` gains reduced to those of the bands or lines left after down-sampling: each the
// mean of the 1, 2 or 4 it stands for. False (and `out` untouched) when there are no gains or
// all are neutral, so that no gain need be applied.
static bool reducegains(float *out, const float *g, int count, int downshift)
{
  bool neutral = true;
  if (g) for (int i = 0; i < count; i++) neutral = neutral && g[i] == 1.0f;
  if (!g || neutral) return false;
  int n = count >> downshift;
  for (int i = 0; i < n; i++) {
    if (downshift == 0) out[i] = g[i];
    else if (downshift == 1) out[i] = (g[2 * i] + g[2 * i + 1]) * 0.5f;
    else out[i] = (g[4 * i] + g[4 * i + 1] + g[4 * i + 2] + g[4 * i + 3]) * 0.25f;
  }
  return true;
}

void ampegdecoder::setequal(const float *g)
{
  bandgainon = reducegains(bandgain, g, 32, downshift) ? 1 : 0;
}

void ampegdecoder::setl3equal(const float *g)
{
  if (!reducegains(linegain, g, 576, downshift)) { linegainon = 0; return; }
  for (int i = 0; i < (192 >> downshift); i++)
    linegain3[i] = (linegain[3 * i] + linegain[3 * i + 1] + linegain[3 * i + 2]) / 3;
  linegainon = 1;
}

void ampegdecoder::synth(void *out, float (*ch0)[32], float (*ch1)[32])
{
  const int n = 32 >> downshift;
  const float *w = downshift == 0 ? dwin : downshift == 1 ? dwin2 : dwin4;
  const float *qw = downshift == 0 ? quadwin32 : downshift == 1 ? quadwin16 : quadwin8;
  unsigned char *o = (unsigned char *)out;
  const bool stereosrc = srcchans == 2;
  ringcols cols[2];
  for (int c = 0; c < synchans; c++) {
    if (n == 32) turnring<32>(cols[c], ring[c]);
    else if (n == 16) turnring<16>(cols[c], ring[c]);
    else turnring<8>(cols[c], ring[c]);
  }
  for (int s0 = 0; s0 < 36; s0 += 4) {
    for (int s = s0; s < s0 + 4; s++) {
      float *L = ch0[s], *R = ch1[s];
      if (matrixon) {
        if (mixdown) {
          for (int b = 0; b < n; b++) L[b] = matrix[6] * L[b] + matrix[7] * R[b];
        } else if (stereosrc) {
          for (int b = 0; b < n; b++) {
            float l = L[b], r = R[b];
            L[b] = matrix[0] * l + matrix[1] * r;
            R[b] = matrix[3] * l + matrix[4] * r;
          }
        } else {
          for (int b = 0; b < n; b++) L[b] = matrix[8] * L[b];
        }
      } else if (mixdown) {
        for (int b = 0; b < n; b++) L[b] = (L[b] + R[b]) * 0.5f;
      }
      const bool both = !mixdown && stereosrc;
      if (gain != 1.0f) {
        for (int b = 0; b < n; b++) L[b] *= gain;
        if (both) for (int b = 0; b < n; b++) R[b] *= gain;
      }
      if (bandgainon) {
        for (int b = 0; b < n; b++) L[b] *= bandgain[b];
        if (both) for (int b = 0; b < n; b++) R[b] *= bandgain[b];
      }
    }

    alignas(16) float pcm[4][2][36];
    for (int c = 0; c < synchans; c++) {
      float (*in)[32] = (c ? ch1 : ch0) + s0;
      if (n == 32) synth4<32>(qw, w, ring[c], cols[c], ringpos, in, pcm, c);
      else if (n == 16) synth4<16>(qw, w, ring[c], cols[c], ringpos, in, pcm, c);
      else synth4<8>(qw, w, ring[c], cols[c], ringpos, in, pcm, c);
    }
    ringpos = (ringpos + 12) & 15;  // four slots back
    if (!o) continue;

    for (int k = 0; k < 4; k++) {
      // left and right of each frame; one synthesised channel goes to both, through the
      // matrix's two factors when it is on
      float *l = pcm[k][0], *r = pcm[k][synchans == 2 ? 1 : 0];
      if (synchans != 2 && dupmono && matrixon) {
        for (int j = 0; j < n; j++) {
          pcm[k][1][j] = matrix[5] * l[j];
          l[j] = matrix[2] * l[j];
        }
        r = pcm[k][1];
      }
      for (int j = 0; j < n; j += 8) {
        const __m128 l0 = _mm_load_ps(l + j), l1 = _mm_load_ps(l + j + 4);
        if (outsamplebytes == 2) {
          const __m128i ls = pack16(l0, l1);
          if (outchans == 2) {
            const __m128i rs = pack16(_mm_load_ps(r + j), _mm_load_ps(r + j + 4));
            _mm_storeu_si128((__m128i *)o, _mm_unpacklo_epi16(ls, rs));
            _mm_storeu_si128((__m128i *)(o + 16), _mm_unpackhi_epi16(ls, rs));
          } else {
            _mm_storeu_si128((__m128i *)o, ls);
          }
        } else if (outchans == 2) {
          const __m128 r0 = _mm_load_ps(r + j), r1 = _mm_load_ps(r + j + 4);
          _mm_storeu_ps((float *)o, _mm_unpacklo_ps(l0, r0));
          _mm_storeu_ps((float *)o + 4, _mm_unpackhi_ps(l0, r0));
          _mm_storeu_ps((float *)o + 8, _mm_unpacklo_ps(l1, r1));
          _mm_storeu_ps((float *)o + 12, _mm_unpackhi_ps(l1, r1));
        } else {
          _mm_storeu_ps((float *)o, l0);
          _mm_storeu_ps((float *)o + 4, l1);
        }
        o += 8 * outchans * outsamplebytes;
      }
    }
  }
}
