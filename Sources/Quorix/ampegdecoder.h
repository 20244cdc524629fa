#pragma once
// MPEG audio decoder (MPEG-1, MPEG-2 and MPEG-2.5, layers I, II and III) as a read-only
// stream of PCM bytes over a source stream. A decode unit is 1152 samples per channel before
// down-sampling: one layer II frame, three layer I frames, one MPEG-1 layer III frame or two
// MPEG-2/2.5 layer III frames. The decoder owns no heap memory; the source is borrowed.
//
// Files: mpgdec.cpp (stream, probe, framing, reading and seeking), mpgdec12.cpp (layers I and
// II), mpgdecsynth.cpp (synthesis and output controls), mpgdec3*.cpp (layer III).

#include "binfile.h"

class ampegdecoder : public binfile
{
public:
  // Side information of one layer III granule of one channel.
  struct grsistruct
  {
    int secondgr;        // second granule of an MPEG-1 frame (its scfsi applies)
    int chan;            // channel 0 or 1
    int blocktype;       // 0 normal, 1 start, 2 short, 3 stop
    int mixed;           // mixed-block flag
    int part2start;      // reservoir bit offset of the scale factors
    int tables[3];       // Huffman tables of regions 0..2
    int quadtable;       // 32 (table A) or 33 (table B)
    int regionlimit[4];  // end lines of regions 0, 1, the big values, then 576
    int part3end;        // reservoir bit offset where the granule ends
    int subgain[3];      // subblock gains x 4
    int preflag;
    int sfscale;
    int globalgain;
    int sfcomp;
    int sfsel[4];        // scale-factor selection per group
    int isrow;           // row of ktab for intensity stereo
  };

  // A layer II quantiser class.
  struct allocentry
  {
    int   levels;        // levels of a grouped class, 0 for an ungrouped one
    int   bits;          // bits read per code
    int   offset;        // subtracted from each code
    float scale;
  };

  ampegdecoder();

  int open(binfile &src, int &freq, int &stereo, int bits16, int down, int chn);  // 0 or -1
  static int getheader(binfile &src, int &layer, int &version, int &freq, int &stereo,
                       int &rate);                          // 1 when an MPEG audio header was found

  int rawclose() override;                                  // ends the mode, leaves the source open
  int rawread(void *p, int len) override;                   // PCM bytes delivered
  int rawpeek(void *p, int len) override;                   // never spans two units
  int rawseek(int pos) override;                            // by PCM byte offset, in units
  int rawioctl(int cmd, void *p, int val) override;         // 49, 4096..4101, then binfile's

  // ---- stream and framing (mpgdec.cpp)
  int  decode(void *out);                                   // next unit into out (null: discard)
  int  decodehdr(int first);                                // next acceptable frame header
  int  sync7FF();                                           // behind the next frame sync
  void refillbits();                                        // top up inbuf from the source
  int  openbits();                                          // empty frame buffer
  int  setbufsize(int size, int min);                       // inbufsize and refill threshold
  void getbytes(void *p, int n);                            // bytes from the active reader

  // Bit reader over the active buffer, most significant bit first, n = 1..25. Reads at or
  // beyond the filled bytes give 0 bits; the buffers keep zeroed slack bytes for the 32-bit load.
  int mpgetbits(int n)
  {
    int i = *rdbitidx;
    *rdbitidx = i + n;
    if (i < 0 || (i >> 3) >= *rdfill) return 0;
    const unsigned char *b = rdbase + (i >> 3);
    unsigned w = ((unsigned)b[0] << 24) | ((unsigned)b[1] << 16) | ((unsigned)b[2] << 8) | b[3];
    unsigned v = (w >> (32 - n - (i & 7))) & ((1u << n) - 1);
    int endbyte = (i + n - 1) >> 3;
    if (endbyte >= *rdfill)  // the last bits lie past the data: they read as 0
      v &= ~((1u << ((i + n) - (*rdfill << 3))) - 1);
    return (int)v;
  }
  int mpgetbit()
  {
    int i = (*rdbitidx)++;
    if (i < 0 || (i >> 3) >= *rdfill) return 0;
    return (rdbase[i >> 3] >> (7 - (i & 7))) & 1;
  }
  void setreader(unsigned char *base, int *bitidx, int *fill)
  {
    rdbase = base; rdbitidx = bitidx; rdfill = fill;
  }

  // ---- layers I and II (mpgdec12.cpp)
  static void init12();                                     // multiple, rangefac, alloc
  int  openlayer1(int rate);                                // nominal unit size, layer I
  int  openlayer2(int rate);                                // nominal unit size, layer II
  void setunitslots(int rate, int slotbytes, int perunit);  // unit size from the bit rate
  void decode1();                                           // three layer I frames
  void decode2();                                           // one layer II frame

  // ---- layer III (mpgdec3*.cpp)
  static void init3();                                      // layer III and hybrid tables
  int  openlayer3(int rate);                                // unit size, pre-roll, line maps
  void decode3();                                           // one or two layer III frames
  void readmain(grsistruct *gr);                            // side information, reservoir
  void readsfsi(grsistruct &gr);                            // scale-factor selection
  void readgrsi(grsistruct &gr, int &offset);               // granule side information
  void readscalefac(grsistruct &gr, int *sf);               // scale factors
  void readhuffman(grsistruct &gr, float *xr);              // big values and count1
  void doscale(grsistruct &gr, float *xr, int *sf);         // requantisation
  void jointstereo(grsistruct &right, float (*xr)[576], int *sfright);  // M/S and intensity
  void hybrid(grsistruct &gr, float (*out)[32], float (*prev)[18], float *xr);
  static void imdct(float *out, float *in, float *prev, int type);
  static void fdctd18(float *out, float *in);                // long-block DCT-IV, windowed
  static void fdctd6(float *out, float *in);                 // short-block DCT-IV, windowed
  void seekinit3(int skipped);                              // pre-roll after a seek

  // ---- synthesis and output controls (mpgdecsynth.cpp)
  static void initsynth();                                  // dwin, dwin2, dwin4, sectab, regroupings
  int  opensynth();                                         // channel configuration, controls off
  void resetsynth();                                        // clear the filter history
  void synth(void *out, float (*ch0)[32], float (*ch1)[32]);  // 36 slots of one unit
  static void fdctb32(float *a, float *b, float *in);
  static void fdctb16(float *a, float *b, float *in);
  static void fdctb8(float *a, float *b, float *in);
  void setvol(float v);
  void setstereo(const float *m);                           // 9 values, null or neutral: off
  void setequal(const float *g);                            // 32 subband gains
  void setl3equal(const float *g);                          // 576 line gains (layer III)

  static short pcm16(float v);                              // truncated, clipped 16-bit sample
  static void inittables();                                 // every static table, once per process

  // ---- shared tables
  static const int freqtab[4];                              // Hz by index
  static const int ratetab[2][3][16];                       // kbit/s [lower freqs][layer][index]
  static const int lsftab[4];                               // version field to version code

  // layers I and II
  static float multiple[64];
  static float rangefac[16];
  static allocentry alloc[17];
  static const int alloctablens[5];
  static const int alloctabbits[3][32];
  static const allocentry *const *const alloctabs[3][32];

  // layer III: its tables live in namespace l3 (mpgdec3.h)

  // synthesis
  static float dwin[1024], dwin2[512], dwin4[256];
  static float sectab[32];

protected:
  // bit reader and frame buffer
  unsigned char *rdbase;
  int  *rdbitidx;
  int  *rdfill;            // bytes held by the active buffer
  binfile *source;
  unsigned char inbuf[16384 + 8];
  int inbufsize;
  int inbuflow;
  int inbuffill;
  int inbitidx;

  // header last decoded
  int fhlayer, fhcrc, fhrateidx, fhfreqidx, fhpad, fhmode, fhmodeext, fhversion;

  // stream constants
  int opening;
  int stlayer, stfreqidx, stversion, stchanclass;
  int noseek;
  int unitslotbytes, unitslots, unitslotsrem, unitslotsdiv;
  int prerollunits;
  int quickseek;
  int audiostart;          // source offset of the first frame (behind an ID3v2 tag)

  // output unit
  unsigned char pcmbuf[9216];
  int unitno;
  int pcmpos;
  int unitcount;
  int unitbytes;
  int streamend;

  float sbsamples[2][36][32];

  // layers I and II
  float l1scale[2][32];
  int   l1alloc[2][32];
  float l2scale[2][3][32];
  int   l2scfsi[2][32];
  const allocentry *l2quant[2][32];

  // layer III
  int   l3linemap[3][576];
  float l3overlap[2][576];
  unsigned char resbuf[4096 + 8];
  int   resbitidx;
  int   resfill;
  int   l3ispos[576];
  int   l3sf[2][39];
  float l3lines[2][576];

  // synthesis and output controls
  int   ringpos;
  float ring[2][2][272];
  int   mixdown;
  int   dupmono;
  int   outchans;
  int   downshift;
  int   matrixon;
  int   srcchans;
  int   synchans;
  int   outsamplebytes;
  float matrix[9];
  float bandgain[32];
  int   bandgainon;
  float gain;
  float linegain[576];
  float linegain3[192];
  int   linegainon;

  int  framebytes() const;                                  // bytes of the current frame
  long unitoffset(int k) const;                             // nominal source offset of unit k
  static int probe(binfile &src, int &layer, int &version, int &freq, int &stereo, int &rate,
                   int &start);                             // getheader, with the audio start
};
