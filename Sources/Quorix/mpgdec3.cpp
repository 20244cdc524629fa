// Layer III of the decoder: the unit loop, side information and bit reservoir, and the
// seek pre-roll. The per-granule stages are the functions of mpgdec3core.cpp and
// mpgdec3hyb.cpp; the member functions hand them the decoder's arrays.

#include "mpgdec3.h"

#include <string.h>

void ampegdecoder::init3()
{
  l3::init();
}

int ampegdecoder::openlayer3(int rate)
{
  if (rate)
  {
    setunitslots(rate, 1, 144);
    // A unit carries at least 38 bytes of headers and side information; a nominal unit
    // that small (a damaged first header) would divide by zero or less.
    int payload = unitslots - 38;
    if (payload < 1)
      payload = 1;
    prerollunits = (stversion == 0 ? 510 : 254) / payload + 3;
  }
  l3::bands b = l3::bandsfor(stversion, stfreqidx);
  l3::buildlinemap(l3linemap, b);
  // Zeroed so that what a granule reads before the reservoir has filled depends on the
  // input alone.
  memset(resbuf, 0, sizeof resbuf);
  resfill = 0;
  resbitidx = 0;
  linegainon = 0;
  memset(l3overlap, 0, sizeof l3overlap);
  return 0;
}

void ampegdecoder::readsfsi(grsistruct& gr)
{
  for (int i = 0; i < 4; i++)
    gr.sfsel[i] = gr.secondgr ? mpgetbit() : 0;
}

void ampegdecoder::readgrsi(grsistruct& gr, int& offset)
{
  // At most 63 bits, read from a copy that is zero beyond the frame buffer's data.
  unsigned char si[16];
  int start = *rdbitidx;
  *rdbitidx = start & ~7;
  getbytes(si, sizeof si);
  l3::bitreader r{si, start & 7};
  l3::bands b = l3::bandsfor(stversion, stfreqidx);
  int isright = stversion != 0 && gr.chan == 1 && fhmode == 1 && (fhmodeext & 1);
  l3::readgrsi(r, gr, offset, b, isright);
  *rdbitidx = (start & ~7) + r.idx;
}

void ampegdecoder::readmain(grsistruct* gr)
{
  setreader(inbuf, &inbitidx, &inbuffill);
  l3::frame f;
  f.version = fhversion;
  f.mono = fhmode == 3;
  f.joint = fhmode == 1;
  f.modeext = fhmodeext;
  f.crc = fhcrc;
  f.pad = fhpad;
  f.kbps = ratetab[fhversion ? 1 : 0][2][fhrateidx];
  f.freq = freqtab[fhfreqidx] >> fhversion;
  int sibytes = l3::sideinfobytes(f);
  int start = inbitidx;
  int begin = mpgetbits(fhversion == 0 ? 9 : 8);
  if (gr)
  {
    mpgetbits(fhversion == 0 ? (f.mono ? 5 : 3) : (f.mono ? 1 : 2));
    int ngr = fhversion == 0 ? 2 : 1;
    int nch = f.mono ? 1 : 2;
    for (int g = 0; g < ngr; g++)
      for (int c = 0; c < nch; c++)
      {
        gr[2 * g + c].secondgr = fhversion == 0 && g == 1;
        gr[2 * g + c].chan = c;
        readsfsi(gr[2 * g + c]);
      }
    int offset = 0;
    for (int g = 0; g < ngr; g++)
      for (int c = 0; c < nch; c++)
        readgrsi(gr[2 * g + c], offset);
  }
  inbitidx = start + 8 * sibytes;

  // The reservoir holds only bytes that came from the stream. Main data that begins before
  // the first of them (the first frames of a stream cut in the middle, or read after a
  // seek) lies partly where nothing was read: the granules that start there are marked by a
  // negative offset, and only those whose data is held keep theirs, counted from the held
  // bytes.
  int keep = begin;
  if (keep > resfill)
  {
    keep = resfill;
    if (gr)
      for (int i = 0; i < 4; i++)
      {
        gr[i].part2start -= 8 * (begin - keep);
        gr[i].part3end -= 8 * (begin - keep);
      }
  }
  int n = l3::maindatabytes(f);
  memmove(resbuf, resbuf + resfill - keep, keep);
  getbytes(resbuf + keep, n);
  resfill = keep + n;
  memset(resbuf + resfill, 0, 8);
  resbitidx = 0;
  setreader(resbuf, &resbitidx, &resfill);
}

void ampegdecoder::readscalefac(grsistruct& gr, int* sf)
{
  l3::bitreader r{resbuf, gr.part2start};
  l3::readscalefac(r, gr, sf, l3::bandsfor(stversion, stfreqidx));
  resbitidx = r.idx;
}

void ampegdecoder::readhuffman(grsistruct& gr, float* xr)
{
  l3::bitreader r{resbuf, resbitidx};
  l3::readhuffman(r, gr, xr, l3linemap);
  resbitidx = r.idx;
}

void ampegdecoder::doscale(grsistruct& gr, float* xr, int* sf)
{
  l3::doscale(gr, xr, sf, l3::bandsfor(stversion, stfreqidx));
}

void ampegdecoder::jointstereo(grsistruct& right, float (*xr)[576], int* sfright)
{
  l3::jointstereo(right, xr, sfright, fhmodeext, l3ispos, 576 >> downshift,
                  l3::bandsfor(stversion, stfreqidx));
}

void ampegdecoder::hybrid(grsistruct& gr, float (*out)[32], float (*prev)[18], float* xr)
{
  l3::hybrid(gr, out, prev, xr, 32 >> downshift, l3::bandsfor(stversion, stfreqidx),
             linegainon ? linegain : nullptr, linegainon ? linegain3 : nullptr);
}

void ampegdecoder::imdct(float* out, float* in, float* prev, int type)
{
  l3::imdct(out, in, prev, type);
}

void ampegdecoder::fdctd18(float* out, float* in)
{
  l3::fdctd18(out, in);
}

void ampegdecoder::fdctd6(float* out, float* in)
{
  l3::fdctd6(out, in);
}

void ampegdecoder::decode3()
{
  int frames = stversion == 0 ? 1 : 2;
  int granules = stversion == 0 ? 2 : 1;
  int nch = stchanclass == 3 ? 1 : 2;
  for (int a = 0; a < frames; a++)
  {
    if (a)
      decodehdr(0);
    if (!fhrateidx)
    {
      // No frame: the pending overlap ends the sound in the next granule, then silence
      // (the tail once; a second copy would be heard as an echo of it).
      for (int g = a; g < 2; g++)
        for (int c = 0; c < 2; c++)
          for (int t = 0; t < 18; t++)
            for (int sb = 0; sb < 32; sb++)
            {
              float v = g == a ? l3overlap[c][18 * sb + t] : 0.0f;
              sbsamples[c][18 * g + t][sb] = (sb & t & 1) ? -v : v;
            }
      memset(l3overlap, 0, sizeof l3overlap);
      return;
    }
    grsistruct gr[4];
    memset(gr, 0, sizeof gr);
    readmain(gr);
    int held = 1;  // whether the granule before was decoded
    for (int g = 0; g < granules; g++)
    {
      grsistruct* grg = gr + 2 * g;
      // A granule whose data was not read is silent in both channels: decoded from other
      // bytes it would be noise. So is one that reuses the scale factors of a silent one.
      // The filter bank still ends the sound of the granule before it.
      int decoded = 1;
      for (int c = 0; c < nch; c++)
      {
        int reuses = grg[c].sfsel[0] | grg[c].sfsel[1] | grg[c].sfsel[2] | grg[c].sfsel[3];
        decoded = decoded && grg[c].part2start >= 0 && (held || !reuses);
      }
      held = decoded;
      if (!held)
      {
        memset(l3lines, 0, sizeof l3lines);
        for (int c = 0; c < nch; c++)
          grg[c].blocktype = grg[c].mixed = 0;
      }
      for (int c = 0; c < nch && held; c++)
      {
        readscalefac(grg[c], l3sf[c]);
        readhuffman(grg[c], l3lines[c]);
        doscale(grg[c], l3lines[c], l3sf[c]);
      }
      if (held && nch == 2 && fhmode == 1)
        jointstereo(grg[1], l3lines, l3sf[1]);
      for (int c = 0; c < nch; c++)
        hybrid(grg[c], sbsamples[c] + 18 * (a + g), (float (*)[18])l3overlap[c], l3lines[c]);
    }
  }
}

void ampegdecoder::seekinit3(int skipped)
{
  int e = prerollunits;
  if (!quickseek && skipped >= e)
    memset(l3overlap, 0, sizeof l3overlap);
  memset(resbuf, 0, sizeof resbuf);
  resfill = 0;
  int frames = stversion == 0 ? 1 : 2;
  for (int u = skipped; u < e; u++)
  {
    if (u < e - 1 || quickseek)
    {
      for (int a = 0; a < frames; a++)
      {
        if (!decodehdr(0))
          return;
        readmain(nullptr);
      }
    }
    else
    {
      if (!decodehdr(0))
        return;
      decode3();
    }
  }
  setreader(inbuf, &inbitidx, &inbuffill);
}
