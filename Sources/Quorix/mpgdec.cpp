// The decoder as a stream: probe, frame synchronisation, header decoding, the frame buffer,
// the unit loop and the PCM-side raw operations.

#include "ampegdecoder.h"

#include <cmath>
#include <cstring>
#include <mutex>

// The sampling frequency index of a header selects the entry and the version shifts it right:
// 44100 becomes 22050 for version 1 and 11025 for version 2. The 0 marks the reserved index, which
// must be refused before anything divides by it.
const int ampegdecoder::freqtab[4] = {44100, 48000, 32000, 0};

// Kilobits per second by version (0, or 1 for both lower ones), layer counted from 0, and the
// header's rate index. Indexes 0 and 15 hold 0, and decodehdr refuses both.
const int ampegdecoder::ratetab[2][3][16] = {
  {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
   {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
   {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
  {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
   {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
   {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

// Turns the two version bits into the shift applied to freqtab; 3 is the reserved value.
const int ampegdecoder::lsftab[4] = {2, 3, 1, 0};

// The cleared range runs from rdbase through linegainon in declaration order, so a member declared
// outside it is not zeroed, and one with a constructor must not be placed inside.
ampegdecoder::ampegdecoder()
{
  // every decoder member is plain data: start from all zeros
  memset((void *)&rdbase, 0, (size_t)((char *)(&linegainon + 1) - (char *)&rdbase));
}

void ampegdecoder::inittables()
{
  // The tables are shared by all decoders; call_once lets one thread build them while others
  // opening at the same time wait.
  static std::once_flag once;
  std::call_once(once, [] {
    init12();
    init3();
    initsynth();
  });
}

// ---- probe -------------------------------------------------------------------------------

int ampegdecoder::probe(binfile &src, int &layer, int &version, int &freq, int &stereo,
                        int &rate, int &start)
{
  // Checks the header at the front of the source. With a seekable layer III source it walks eight
  // frames to average their rates, then returns to the first frame.
  bool seekable = (src.getmode() & modeseek) != 0;
  if (seekable) src.seek(0);
  start = 0;
  long long sum = 0;
  int frames = 0;
  unsigned char h[4] = {0, 0, 0, 0};
  for (;;) {
    unsigned char t[10];
    int got = src.peek(t, 4);
    if (got >= 4 && t[0] == 'I' && t[1] == 'D' && t[2] == '3' && t[3] == 3) {
      if (src.peek(t, 10) < 10) return 0;
      // Tag sizes carry seven bits per byte and leave out the 10-byte tag header: size bytes 0, 0,
      // 2, 1 give 257, so 267 bytes are skipped.
      int size = ((t[6] & 0x7F) << 21 | (t[7] & 0x7F) << 14 | (t[8] & 0x7F) << 7 | (t[9] & 0x7F)) + 10;
      if (frames == 0) start += size;
      // a tag further in is skipped where it stands
      if (!seekable) return 0;
      src.seek(src.ioctl(0) + size);
      got = src.peek(t, 4);
    }
    // When the source ends before eight frames, h keeps the last header, whose rate then fills the
    // remaining rounds, so short streams still get an average.
    if (got > 0) memcpy(h, t, got < 4 ? got : 4);
    if (frames == 0 && got < 4) return 0;
    if (h[0] != 0xFF || h[1] < 0xE0) return 0;
    int ver = lsftab[(h[1] >> 3) & 3];
    int layerfield = (h[1] >> 1) & 3;
    int lay = layerfield ^ 3;
    int fr = freqtab[(h[2] >> 2) & 3] >> (ver & 3);
    // These tests come before the ratetab lookup because layer field 0 would give layer index 3,
    // outside the table. Version 2 is accepted with layer III alone.
    if (ver == 3 || layerfield == 0 || (ver == 2 && lay != 2) || fr == 0) return 0;
    int r = ratetab[ver ? 1 : 0][lay][h[2] >> 4] * 1000;
    layer = lay;
    version = ver;
    freq = fr;
    stereo = h[3] < 192;
    rate = r;
    if (!seekable || r == 0) return r != 0;
    if (lay != 2) return 1;
    sum += r;
    // At 128000 bit/s and 44100 Hz a version 0 frame has 144 * 128000 / 44100 = 417 bytes, plus
    // one if the padding bit is set.
    int framelen = ((h[2] >> 1) & 1) + (ver == 0 ? 144 : 72) * r / fr;
    if (++frames == 8) {
      rate = (int)(sum / 8);
      src.seek(start);
      return 1;
    }
    src.seek(src.ioctl(0) + framelen);
  }
}

int ampegdecoder::getheader(binfile &src, int &layer, int &version, int &freq, int &stereo,
                            int &rate)
{
  int start;
  return probe(src, layer, version, freq, stereo, rate, start);
}

// ---- frame buffer ------------------------------------------------------------------------

int ampegdecoder::openbits()
{
  inbufsize = 16384;
  // With the low mark at the full buffer size, refillbits tops up a non-seekable source on each
  // call; a seekable one waits until 2048 bytes or fewer are unread.
  inbuflow = noseek ? 16384 : 2048;
  inbitidx = 0;
  inbuffill = 0;
  return 1;
}

int ampegdecoder::setbufsize(int size, int min)
{
  inbufsize = size < 16384 ? size : 16384;
  // The low mark is at least 2048 but stays 16 below size when min asks for more: size 4096 with
  // min 5000 gives 4080. The caller gets min back, not the mark chosen.
  if (min > size - 16) inbuflow = size - 16;
  else inbuflow = min > 2048 ? min : 2048;
  return min;
}

void ampegdecoder::refillbits()
{
  // Readers can run past the data; without this clamp unread would go negative and memmove would
  // receive a huge length.
  if (inbitidx > 8 * inbuffill) inbitidx = 8 * inbuffill;
  int unread = inbuffill - (inbitidx >> 3);
  if (unread > inbuflow) return;
  int drop = inbitidx >> 3;
  memmove(inbuf, inbuf + drop, unread);
  inbuffill = unread;
  // Whole bytes are dropped and the bit offset within the current byte survives: index 83 drops 10
  // bytes and becomes 3.
  inbitidx -= 8 * drop;
  // a read that brings nothing ends the loop, whatever the end-of-data query says
  while (inbuffill < inbufsize) {
    int got = source->read(inbuf + inbuffill, inbufsize - inbuffill);
    if (got <= 0) break;
    inbuffill += got;
    if (inbuffill >= 2048 || source->ioctl(2)) break;
  }
  // Zeros behind the data give defined bits to a reader that runs over the end.
  memset(inbuf + inbuffill, 0, sizeof(inbuf) - inbuffill);
}

void ampegdecoder::getbytes(void *p, int n)
{
  // Copies from the byte holding the current bit of the active reader. Bytes outside the filled
  // range come out as 0, yet the position still advances by the full n bytes.
  unsigned char *d = (unsigned char *)p;
  int byte = *rdbitidx >> 3;
  for (int i = 0; i < n; i++, byte++)
    d[i] = (byte >= 0 && byte < *rdfill) ? rdbase[byte] : 0;
  *rdbitidx += 8 * n;
}

int ampegdecoder::sync7FF()
{
  inbitidx = (inbitidx + 7) & ~7;
  for (;;) {
    refillbits();
    int p = inbitidx >> 3;
    if (inbuffill - p < 4) return 0;
    while (p + 1 < inbuffill && !(inbuf[p] == 0xFF && inbuf[p + 1] >= 0xE0)) p++;
    if (p + 1 >= inbuffill) {
      // nothing here: consume the scanned bytes (the last one may begin a sync) and refill;
      // at the end of the data fewer than 4 bytes remain and the search ends
      inbitidx = 8 * p;
      continue;
    }
    while (p + 2 < inbuffill && inbuf[p + 1] == 0xFF && inbuf[p + 2] >= 0xE0) p++;
    // Eleven sync bits are consumed, so a sync at byte 10 leaves the index at 91, on the version
    // bits. In a run such as FF FF FB the loop above has moved to the last FF that still starts a
    // sync.
    inbitidx = 8 * p + 11;
    if (inbitidx > 8 * inbuffill) inbitidx = 8 * inbuffill;
    // This may move the data to the front of inbuf and lower inbitidx to match, so p is stale from
    // here on.
    refillbits();
    return 1;
  }
}

int ampegdecoder::decodehdr(int first)
{
  for (;;) {
    if (!sync7FF()) {
      // No accepted header has rate index 0, so it tells the rest of the unit that there is no
      // frame.
      fhrateidx = 0;
      return 0;
    }
    setreader(inbuf, &inbitidx, &inbuffill);
    fhversion = lsftab[mpgetbits(2)];
    fhlayer = mpgetbits(2) ^ 3;
    fhcrc = mpgetbit() ^ 1;
    fhrateidx = mpgetbits(4);
    fhfreqidx = mpgetbits(2);
    fhpad = mpgetbit();
    mpgetbit();
    fhmode = mpgetbits(2);
    fhmodeext = mpgetbits(2);
    mpgetbits(4);
    // Modes 0 and 1 count as the same class, so a stream may switch between plain and joint stereo
    // from frame to frame.
    int chanclass = fhmode == 1 ? 0 : fhmode;
    bool ok = true;
    if (first) {
      // the reserved frequency has no rate to divide by; the other reserved values define a
      // stream that the layer decoders take or, for the layer, refuse
      if (fhfreqidx == 3) {
        ok = false;
      } else {
        // If the rate test below refuses this header, the next candidate overwrites these values,
        // because first still holds.
        stversion = fhversion;
        stlayer = fhlayer;
        stfreqidx = fhfreqidx;
        stchanclass = chanclass;
      }
    } else if (fhversion != stversion) {
      ok = false;
    }
    ok = ok && fhlayer == stlayer && fhrateidx != 0 && fhrateidx != 15 &&
         fhfreqidx == stfreqidx && chanclass == stchanclass;
    if (!ok) {
      // The 21 bits after the sync were read. Going back 20 leaves the index 12 bits past the sync
      // start, which sync7FF rounds up to 16, so the search resumes two bytes on: a sync at byte
      // 10 continues at byte 12.
      inbitidx -= 20;
      continue;
    }
    // The checksum is skipped without being compared.
    if (fhcrc) mpgetbits(16);
    return 1;
  }
}

int ampegdecoder::framebytes() const
{
  int rate = ratetab[fhversion ? 1 : 0][fhlayer][fhrateidx] * 1000;
  int freq = freqtab[fhfreqidx] >> fhversion;
  if (freq <= 0) return 0;
  if (fhlayer == 0) return (12 * rate / freq + fhpad) * 4;
  return (fhlayer == 2 && fhversion ? 72 : 144) * rate / freq + fhpad;
}

// A unit holds `perunit` * rate / frequency slots of `slotbytes` bytes; the remainder is kept
// so that unit offsets add up without drift.
void ampegdecoder::setunitslots(int rate, int slotbytes, int perunit)
{
  unitslotbytes = slotbytes;
  // Needs the stream parameters that decodehdr stored. With perunit 144, 128000 bit/s and 44100
  // Hz, unitslots is 417 and the remainder 42300.
  unitslotsdiv = freqtab[stfreqidx] >> stversion;
  unitslots = (int)((long long)perunit * rate / unitslotsdiv);
  unitslotsrem = (int)((long long)perunit * rate % unitslotsdiv);
}

long ampegdecoder::unitoffset(int k) const
{
  if (unitslotsdiv <= 0) return 0;
  long long kk = k;
  // With 417 slots and remainder 42300 of 44100, unit 10 starts at 4170 + 423000 / 44100 = 4179
  // slots. The product needs 64 bits on long streams.
  return (long)((kk * unitslots + kk * unitslotsrem / unitslotsdiv) * unitslotbytes);
}

// ---- unit loop ---------------------------------------------------------------------------

int ampegdecoder::decode(void *out)
{
  int rate = 0;
  if (opening) {
    noseek = !(source->getmode() & modeseek);
    int layer, version, freq, stereo, start;
    if (!probe(*source, layer, version, freq, stereo, rate, start)) return 0;
    audiostart = start;
    // A zero rate keeps unitcount at 0, so open reports length 0 for a source that cannot seek.
    if (noseek) rate = 0;
    streamend = 0;
  } else if (streamend) {
    return 0;
  }
  if (!decodehdr(opening)) {
    if (opening) return 0;
    // The unit in progress is still decoded and synthesised after the input runs out; the next
    // call returns 0.
    streamend = 1;
  }
  if (opening) {
    prerollunits = 0;
    int r;
    switch (stlayer) {
    case 0: r = openlayer1(rate); break;
    case 1: r = openlayer2(rate); break;
    case 2: r = openlayer3(rate); break;
    default: return 0;
    }
    if (r < 0) return 0;
    unitcount = 0;
    if (rate && unitslotbytes && unitslotsdiv) {
      double l = source->ioctl(4);
      double d = (double)unitslotsdiv * (l + unitslotbytes) /
                 ((double)unitslotbytes * ((double)unitslotsdiv * unitslots + unitslotsrem));
      // Source length divided by the exact unit size, fraction included, rounded to the nearest
      // unit: 4179 one-byte slots at 417.96 per unit give 10.
      unitcount = (int)floor(d + 0.5);
    }
  }
  switch (stlayer) {
  case 0: decode1(); break;
  case 1: decode2(); break;
  default: decode3(); break;
  }
  if (opening) {
    srcchans = stchanclass == 3 ? 1 : 2;
    opensynth();
    pcmpos = 0;
    unitbytes = outsamplebytes * outchans * (1152 >> downshift);
    // unitno is the unit decoded next; unit 0 is already going into the caller's buffer.
    unitno = 1;
  }
  synth(out, sbsamples[0], sbsamples[1]);
  return 1;
}

int ampegdecoder::open(binfile &src, int &freq, int &stereo, int bits16, int down, int chn)
{
  close();
  // other channel settings would overflow the PCM buffer
  if (chn != -2 && chn != 0 && chn != 1 && chn != 2) return -1;
  inittables();
  // The source is borrowed: it must outlive the decoding, and rawclose does not close it.
  source = &src;
  noseek = !(src.getmode() & modeseek);
  openbits();
  setreader(inbuf, &inbitidx, &inbuffill);
  outchans = chn;
  downshift = down < 0 ? 0 : down > 2 ? 2 : down;
  outsamplebytes = bits16 ? 2 : 4;
  // Makes decode probe the source, fix the stream parameters and set up layer and synthesis; the
  // output settings above must be in place by then. Unit 0 lands in pcmbuf for the first read.
  opening = 1;
  streamend = 0;
  if (!decode(pcmbuf)) return -1;
  opening = 0;
  freq = freqtab[stfreqidx] >> (stversion + downshift);
  stereo = outchans == 2;
  quickseek = 0;
  long long length = (long long)unitbytes * unitcount;
  if (length > 0x7FFFFFFF) length = 0x7FFFFFFF;
  openmode(noseek ? moderead : moderead | modeseek, 0, (int)length);
  return 0;
}

// ---- raw operations ----------------------------------------------------------------------

int ampegdecoder::rawread(void *p, int len)
{
  unsigned char *d = (unsigned char *)p;
  int done = 0;
  while (done < len) {
    // Once pcmbuf is used up, whole units go straight to the caller. With 4608-byte units, 608
    // bytes left and 10000 wanted, 608 are copied, two units are decoded in place and 176 come
    // from a fresh pcmbuf.
    if (pcmpos >= unitbytes && len - done >= unitbytes) {
      if (!decode(d + done)) break;
      unitno++;
      done += unitbytes;
      continue;
    }
    if (pcmpos >= unitbytes) {
      if (!decode(pcmbuf)) break;
      pcmpos = 0;
      unitno++;
    }
    int c = unitbytes - pcmpos;
    if (c > len - done) c = len - done;
    memcpy(d + done, pcmbuf + pcmpos, c);
    pcmpos += c;
    done += c;
  }
  return done;
}

int ampegdecoder::rawpeek(void *p, int len)
{
  // Decodes just when pcmbuf is spent, so no unread samples are lost. The look-ahead ends with the
  // current unit and may return less than asked.
  if (pcmpos >= unitbytes) {
    if (!decode(pcmbuf)) return 0;
    pcmpos = 0;
    unitno++;
  }
  int c = unitbytes - pcmpos;
  if (c > len) c = len;
  if (c < 0) c = 0;
  memcpy(p, pcmbuf + pcmpos, c);
  return c;
}

int ampegdecoder::rawseek(int target)
{
  if (noseek) return 0;
  long long total = (long long)unitbytes * unitcount;
  long long pp = target < 0 ? 0 : target;
  if (pp > total) pp = total;
  int t = (int)(pp / unitbytes);
  int r = (int)(pp % unitbytes);
  // pcmbuf holds unit unitno - 1 only while some of it is unread: a read that decodes whole
  // units straight into the caller's memory counts them without refreshing pcmbuf, which
  // then still holds an older unit
  if (unitno == t + 1 && pcmpos < unitbytes) {
    pcmpos = r;
    return (int)pp;
  }
  unitno = t;
  // Decoding restarts early by the preroll and, unless quickseek is set, one more unit to warm up
  // the synthesis. d counts the units that would lie before the stream: t = 0 without preroll
  // gives s = -1 and d = 1.
  int s = t - prerollunits - (quickseek ? 0 : 1);
  int d = s < 0 ? -s : 0;
  source->seek((int)(audiostart + unitoffset(s + d)));
  // The buffered input belongs to the old position, and clearing streamend lets decoding resume
  // after the end was reached.
  inbitidx = 0;
  inbuffill = 0;
  streamend = 0;
  if (stlayer == 2) seekinit3(d);
  if (!quickseek) {
    // At the very start there is no earlier unit to warm up with, so the synthesis is reset
    // instead.
    if (d == prerollunits + 1) resetsynth();
    else decode(nullptr);
  }
  if (r > 0 && decode(pcmbuf)) {
    unitno = t + 1;
    pcmpos = r;
    return t * unitbytes + r;
  }
  // Marks pcmbuf as spent, so the next read decodes unit t. This also covers a failed decode,
  // where the position falls back to the start of the unit.
  pcmpos = unitbytes;
  return t * unitbytes;
}

int ampegdecoder::rawclose()
{
  closemode();
  return 0;
}

int ampegdecoder::rawioctl(int cmd, void *p, int val)
{
  int r;
  switch (cmd) {
  case 49:
    // The end is reported once the last unit has been both decoded and read out.
    return pcmpos >= unitbytes && streamend;
  case 4096:
    setvol(p ? *(const float *)p : 1.0f);
    return 0;
  case 4097:
    setstereo((const float *)p);
    return 0;
  case 4098:
    // Setting band gains on a layer III stream first drops its separate equalizer, so the two do
    // not add up.
    if (stlayer == 2) setl3equal(nullptr);
    setequal((const float *)p);
    return 0;
  case 4099:
    if (stlayer == 2) {
      setl3equal((const float *)p);
    } else if (!p) {
      setequal(nullptr);
    } else {
      const float *g = (const float *)p;
      float bands[32];
      for (int i = 0; i < 32; i++) {
        float sum = 0;
        for (int k = 0; k < 18; k++) sum += g[18 * i + k];
        bands[i] = sum / 18;
      }
      setequal(bands);
    }
    return 0;
  case 4100:
    r = quickseek;
    quickseek = val != 0;
    return r;
  case 4101:
    return quickseek;
  default:
    return binfile::rawioctl(cmd, p, val);
  }
}
