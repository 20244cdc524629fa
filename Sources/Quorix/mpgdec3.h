// Layer III of the MPEG audio decoder: side information record, tables and the
// per-granule stages (scale factors, Huffman, requantisation, stereo, hybrid filter bank)
// as functions over plain arrays. The decoder class drives them from its member functions.
#ifndef QUORIX_MPGDEC3_H
#define QUORIX_MPGDEC3_H

#include "ampegdecoder.h"

namespace l3 {

typedef ampegdecoder::grsistruct grsistruct;

// Bit reader over a buffer that keeps at least 4 readable bytes beyond its data.
struct bitreader
{
  const unsigned char* base;
  int idx;  // next bit, most significant first
};

static inline unsigned load32(const unsigned char* p)
{
  return (unsigned)p[0] << 24 | (unsigned)p[1] << 16 | (unsigned)p[2] << 8 | p[3];
}

// n = 1..25 bits.
static inline int getbits(bitreader& r, int n)
{
  unsigned v = load32(r.base + (r.idx >> 3)) << (r.idx & 7) >> (32 - n);
  r.idx += n;
  return (int)v;
}

static inline int getbit(bitreader& r)
{
  int v = (r.base[r.idx >> 3] >> (7 - (r.idx & 7))) & 1;
  r.idx++;
  return v;
}

// Band tables of one stream (version and sampling-frequency index).
struct bands
{
  const int* sfbandl;  // 23 long band boundaries in lines
  const int* sfbands;  // 14 short band boundaries x 3 (interleaved lines)
  int version;         // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
  int mixedlong;       // long scale-factor bands of a mixed block: 8 or 6
};

bands bandsfor(int version, int freqidx);

// Static tables, built once by init().
extern const int htablinbits[34];
extern const short* const htabs[34];
extern const int sfbandl[9][23];
extern const int sfbands[9][14];
extern const int sfbtab[7][3][5];
extern const int slentab[2][16];
extern const int pretab[22];
extern const float citab[8];
extern float pow43tab[8207];
extern float pow2tab[65];
extern float ggaintab[256];
extern float ktab[3][32][2];
extern float csatab[8][2];
extern float sqrt05;

void init();

// Position maps for long, short and mixed blocks.
void buildlinemap(int (*map)[576], const bands& b);

// Header fields of the frame whose side information is read.
struct frame
{
  int version;   // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
  int mono;      // single channel
  int joint;     // joint stereo mode
  int modeext;   // mode extension
  int crc;       // a CRC follows the header
  int pad;       // padding byte
  int kbps;      // bit rate
  int freq;      // sampling frequency in Hz
};

// Bytes of side information after the header (and CRC).
int sideinfobytes(const frame& f);

// Main data bytes of the frame after its side information; 0 when the frame is too short.
int maindatabytes(const frame& f);

// Side information of one granule and channel from the frame's bit reader;
// `offset` is the running bit offset in the reservoir.
void readgrsi(bitreader& r, grsistruct& gr, int& offset, const bands& b, int isright);

enum { RESSIZE = 4096 };

// Scale factors into sf[39]; the reader is left after them.
void readscalefac(bitreader& r, const grsistruct& gr, int* sf, const bands& b);

// Huffman-decoded magnitudes with signs into xr[576] through the position maps. Returns the
// count of decoded positions; the rest are zero.
int readhuffman(bitreader& r, const grsistruct& gr, float* xr, int (*map)[576]);

void doscale(const grsistruct& gr, float* xr, const int* sf, const bands& b);

// Mid/side and intensity stereo of one granule; `ispos` receives the intensity position
// of every line (NOIS for none).
enum { NOIS = -1 };
void jointstereo(const grsistruct& right, float (*xr)[576], const int* sfr, int modeext,
                 int* ispos, int lines, const bands& b);

// Alias reduction, line equaliser, IMDCT with overlap and frequency inversion of one
// granule and channel into 18 slots of out; `nsb` subbands are transformed.
// linegain/linegain3 are null when the line equaliser is off.
void hybrid(const grsistruct& gr, float (*out)[32], float (*prev)[18], float* xr, int nsb,
            const bands& b, const float* linegain, const float* linegain3);

// 18 lines to 18 samples with overlap; type 0..3. The lines serve as work space.
void imdct(float* out, float* in, float* prev, int type);

// The DCT-IVs of 18 and 6 points with the long and short windows folded in: out[k] =
// -w * DCT-IV[k], w the window at the sample value k becomes. `in` serves as work space.
void fdctd18(float* out, float* in);
void fdctd6(float* out, float* in);

}  // namespace l3

#endif
