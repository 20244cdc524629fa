// Layers I and II: bit allocation, scale factors, grouping and requantisation into the
// 36 x 32 subband samples of a decode unit.

#include "ampegdecoder.h"

#include <cmath>
#include <cstring>

// Scale factor table, 2^(1 - i/3): index 0 gives 2.0, index 3 gives 1.0, index 6 gives 0.5. Both
// layers index it directly with the 6-bit scale factor index read from the stream, so init12 must
// have run before decode1 or decode2.
float ampegdecoder::multiple[64];
float ampegdecoder::rangefac[16];
ampegdecoder::allocentry ampegdecoder::alloc[17];

// Number of coded subbands for each of the five tables. Tables 0 and 1 share one row of the two
// arrays below, as do 2 and 3, so within a pair only this limit differs.
const int ampegdecoder::alloctablens[5] = {27, 30, 8, 12, 30};

const int ampegdecoder::alloctabbits[3][32] = {
  // tables 0 and 1 (high rates)
  {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 0, 0},
  // tables 2 and 3 (low rates)
  {4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  // table 4 (lower sampling frequencies)
  {4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0},
};

namespace {
typedef ampegdecoder::allocentry ae;
// The tables below store addresses into alloc, not values, so they can be initialised statically
// although init12 fills the entries later.
ae *const A = ampegdecoder::alloc;
// Quantiser classes by allocation code. alloc[0..2] are the grouped 3, 5 and 9 levels,
// alloc[b] (b = 3..16) the ungrouped 2^b - 1 levels.
const ae *const atab0[16] = {nullptr, A + 0, A + 3, A + 4, A + 5, A + 6, A + 7, A + 8,
                             A + 9, A + 10, A + 11, A + 12, A + 13, A + 14, A + 15, A + 16};
// Codes run in order of rising level count, so alloc[3] (7 levels) comes before alloc[2] (9
// levels). The last code jumps straight to 16 bits.
const ae *const atab1[16] = {nullptr, A + 0, A + 1, A + 3, A + 2, A + 4, A + 5, A + 6,
                             A + 7, A + 8, A + 9, A + 10, A + 11, A + 12, A + 13, A + 16};
// A 3-bit code reaches only the first eight entries; the rest are null.
const ae *const atab2[16] = {nullptr, A + 0, A + 1, A + 3, A + 2, A + 4, A + 5, A + 16};
const ae *const atab3[16] = {nullptr, A + 0, A + 1, A + 16};
const ae *const atab4[16] = {nullptr, A + 0, A + 1, A + 2, A + 4, A + 5, A + 6, A + 7,
                             A + 8, A + 9, A + 10, A + 11, A + 12, A + 13, A + 14, A + 15};
const ae *const atab5[16] = {nullptr, A + 0, A + 1, A + 2, A + 4, A + 5, A + 6, A + 7};
const ae *const atab6[16] = {nullptr, A + 0, A + 1, A + 3, A + 2, A + 4, A + 5, A + 6,
                             A + 7, A + 8, A + 9, A + 10, A + 11, A + 12, A + 13, A + 14};
const ae *const atab7[16] = {nullptr, A + 0, A + 1, A + 2};
} // namespace

#define R4(x) x, x, x, x
const ampegdecoder::allocentry *const *const ampegdecoder::alloctabs[3][32] = {
  {atab0, atab0, atab0, atab1, atab1, atab1, atab1, atab1, atab1, atab1, atab1,
   atab2, atab2, atab2, atab2, atab2, atab2, atab2, atab2, atab2, atab2, atab2, atab2,
   atab3, atab3, atab3, atab3, atab3, atab3, atab3, nullptr, nullptr},
  {atab4, atab4, atab5, atab5, atab5, atab5, atab5, atab5, atab5, atab5, atab5, atab5,
   R4(nullptr), R4(nullptr), R4(nullptr), R4(nullptr), R4(nullptr)},
  {atab6, atab6, atab6, atab6, atab5, atab5, atab5, atab5, atab5, atab5, atab5,
   atab7, atab7, atab7, atab7, atab7, atab7, atab7, atab7, atab7, atab7, atab7, atab7,
   atab7, atab7, atab7, atab7, atab7, atab7, atab7, nullptr, nullptr},
};
#undef R4

void ampegdecoder::init12()
{
  for (int i = 0; i < 63; i++) multiple[i] = (float)exp(log(2.0) * (1.0 - i / 3.0));
  multiple[63] = 0;  // the forbidden index decodes as silence
  for (int i = 0; i < 16; i++) rangefac[i] = (float)(2.0 / ((1 << (i + 1)) - 1));
  alloc[0] = {3, 5, 1, (float)(2.0 / 3.0)};
  alloc[1] = {5, 7, 2, 0.4f};
  alloc[2] = {9, 10, 4, (float)(2.0 / 9.0)};
  // Three bits give offset 3 and scale 2/7, so raw values 0 to 6 become -3 to 3.
  for (int b = 3; b <= 16; b++)
    alloc[b] = {0, b, (1 << (b - 1)) - 1, (float)(2.0 / ((1 << b) - 1))};
}

int ampegdecoder::openlayer1(int rate)
{
  if (!rate) return 0;
  setunitslots(rate, 4, 36);
  return unitslots;
}

int ampegdecoder::openlayer2(int rate)
{
  if (!rate) return 0;
  setunitslots(rate, 1, 144);
  return unitslots;
}

// Three frames of 12 rows fill the 36 rows of a unit. The first header must already be decoded on
// entry; the loop decodes the other two itself.
void ampegdecoder::decode1()
{
  for (int j = 0; j < 3; j++) {
    if (j) decodehdr(0);
    float (*s0)[32] = sbsamples[0] + 12 * j;
    float (*s1)[32] = sbsamples[1] + 12 * j;
    if (!fhrateidx) {
      memset(s0, 0, 12 * sizeof(*s0));
      memset(s1, 0, 12 * sizeof(*s1));
      continue;
    }
    setreader(inbuf, &inbitidx, &inbuffill);
    int start = inbitidx;
    // First subband whose samples both channels share: 4, 8, 12 or 16 in joint stereo, 0 in mono,
    // and 32 when nothing is shared.
    int bound = fhmode == 1 ? 4 * (fhmodeext + 1) : fhmode == 3 ? 0 : 32;
    bool mono = fhmode == 3;
    for (int sb = 0; sb < 32; sb++) {
      l1alloc[0][sb] = mpgetbits(4);
      l1alloc[1][sb] = sb < bound ? mpgetbits(4) : l1alloc[0][sb];
    }
    for (int sb = 0; sb < 32; sb++) {
      l1scale[0][sb] = l1scale[1][sb] = 0;
      if (l1alloc[0][sb]) l1scale[0][sb] = multiple[mpgetbits(6)] * rangefac[l1alloc[0][sb]];
      // In mono the right allocation is a copy of the left, so without the mono test this would
      // consume 6 bits that belong to the next field.
      if (!mono && l1alloc[1][sb])
        l1scale[1][sb] = multiple[mpgetbits(6)] * rangefac[l1alloc[1][sb]];
    }
    for (int s = 0; s < 12; s++) {
      for (int sb = 0; sb < 32; sb++) {
        int a = l1alloc[0][sb];
        // With a = 3, four bits are read and 7 is subtracted: raw 0 becomes -7, raw 7 becomes 0
        // and raw 14 becomes 7.
        int v0 = a ? mpgetbits(a + 1) - (1 << a) + 1 : 0;
        s0[s][sb] = a ? v0 * l1scale[0][sb] : 0.0f;
        if (mono) continue;
        if (sb < bound) {
          int b = l1alloc[1][sb];
          s1[s][sb] = b ? (mpgetbits(b + 1) - (1 << b) + 1) * l1scale[1][sb] : 0.0f;
        } else {
          // The shared value was read once for the left channel; only the scale factor differs on
          // the right.
          s1[s][sb] = a ? v0 * l1scale[1][sb] : 0.0f;
        }
      }
    }
    // ancillary data is skipped by position, not by a search
    inbitidx = start + framebytes() * 8 - 32 - (fhcrc ? 16 : 0);
  }
}

void ampegdecoder::decode2()
{
  if (!fhrateidx) {
    memset(sbsamples, 0, sizeof(sbsamples));
    return;
  }
  setreader(inbuf, &inbitidx, &inbuffill);
  int start = inbitidx;
  bool mono = fhmode == 3;
  int table = 4;
  if (fhversion == 0) {
    // The table depends on the rate per channel: 192 in stereo at 44100 Hz counts as 96 and
    // selects table 1, while 128 counts as 64 and selects table 0.
    int br = ratetab[0][1][fhrateidx] / (mono ? 1 : 2);
    int freq = freqtab[fhfreqidx];
    if ((freq == 48000 && br >= 56) || (br >= 56 && br <= 80)) table = 0;
    else if (freq != 48000 && br >= 96) table = 1;
    else if (br <= 48 && freq != 32000) table = 2;
    else table = 3;
  }
  int sblimit = alloctablens[table];
  int row = table / 2;
  // In joint stereo this can exceed sblimit, for example 16 against 8. The loops stop at sblimit,
  // so every coded subband then has its own samples in each channel.
  int bound = mono ? 0 : fhmode == 1 ? 4 * (fhmodeext + 1) : sblimit;

  for (int sb = 0; sb < sblimit; sb++) {
    int nb = alloctabbits[row][sb];
    const allocentry *const *q = alloctabs[row][sb];
    // Code 0 yields a null quantiser, and such a subband has no further bits in the frame: no
    // selector, scale factors or samples.
    l2quant[0][sb] = nb ? q[mpgetbits(nb)] : nullptr;
    if (sb < bound) l2quant[1][sb] = nb ? q[mpgetbits(nb)] : nullptr;
    else l2quant[1][sb] = l2quant[0][sb];
  }
  int nch = mono ? 1 : 2;
  // Runs over both channels even from bound up, because subbands with shared samples still carry
  // separate scale factors.
  for (int sb = 0; sb < sblimit; sb++)
    for (int ch = 0; ch < nch; ch++)
      l2scfsi[ch][sb] = l2quant[ch][sb] ? mpgetbits(2) : 0;
  for (int sb = 0; sb < sblimit; sb++) {
    for (int ch = 0; ch < nch; ch++) {
      const allocentry *q = l2quant[ch][sb];
      if (!q) {
        l2scale[ch][0][sb] = l2scale[ch][1][sb] = l2scale[ch][2][sb] = 0;
        continue;
      }
      int i0, i1, i2;
      // The selector tells which of the three parts of the frame share an index, so 18, 12, 6 or
      // 12 bits are read for selectors 0 to 3.
      switch (l2scfsi[ch][sb]) {
      case 0: i0 = mpgetbits(6); i1 = mpgetbits(6); i2 = mpgetbits(6); break;
      case 1: i0 = i1 = mpgetbits(6); i2 = mpgetbits(6); break;
      case 2: i0 = i1 = i2 = mpgetbits(6); break;
      default: i0 = mpgetbits(6); i1 = i2 = mpgetbits(6); break;
      }
      l2scale[ch][0][sb] = multiple[i0] * q->scale;
      l2scale[ch][1][sb] = multiple[i1] * q->scale;
      l2scale[ch][2][sb] = multiple[i2] * q->scale;
    }
  }

  for (int g = 0; g < 12; g++) {
    // Four groups of three rows make a part: group 7 writes rows 21 to 23 with the scale factors
    // of part 1.
    int part = g >> 2;
    float (*s0)[32] = sbsamples[0] + 3 * g;
    float (*s1)[32] = sbsamples[1] + 3 * g;
    for (int sb = 0; sb < sblimit; sb++) {
      for (int ch = 0; ch < (sb < bound ? nch : 1); ch++) {
        const allocentry *q = l2quant[ch][sb];
        float (*o)[32] = ch ? s1 : s0;
        int v[3] = {0, 0, 0};
        if (q) {
          // One grouped code holds three samples as base-levels digits, the first sample lowest.
          // With 3 levels, code 14 has digits 2, 1, 1 and gives 1, 0, 0 after the offset.
          if (q->levels) {
            int c = mpgetbits(q->bits);
            v[0] = c % q->levels - q->offset;
            c /= q->levels;
            v[1] = c % q->levels - q->offset;
            c /= q->levels;
            v[2] = c % q->levels - q->offset;
          } else {
            for (int k = 0; k < 3; k++) v[k] = mpgetbits(q->bits) - q->offset;
          }
        }
        float sc = q ? l2scale[ch][part][sb] : 0.0f;
        for (int k = 0; k < 3; k++) o[k][sb] = v[k] * sc;
        // From bound up the channel loop runs once, so the right channel is written here from the
        // same three values. Mono also has sb >= bound and must be excluded.
        if (!mono && sb >= bound) {
          float sc1 = q ? l2scale[1][part][sb] : 0.0f;
          for (int k = 0; k < 3; k++) s1[k][sb] = v[k] * sc1;
        }
      }
    }
    // Subbands from the limit up are not in the stream; without clearing they would keep samples
    // of an earlier unit.
    for (int k = 0; k < 3; k++) {
      for (int sb = sblimit; sb < 32; sb++) {
        s0[k][sb] = 0;
        if (!mono) s1[k][sb] = 0;
      }
    }
  }
  // Moves to the next frame however many bits were consumed. start lies after the 32 header bits
  // and the optional 16 CRC bits, so these are taken off: a 417-byte frame with CRC ends at start
  // + 3288.
  inbitidx = start + framebytes() * 8 - 32 - (fhcrc ? 16 : 0);
}
