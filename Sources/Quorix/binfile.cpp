/*
 * Implements a buffered byte and bit stream on top of raw hooks that a derived class overrides.
 * Calls such as read, write and seek go to the pipe target if one is set, otherwise through the
 * buffer to the hooks. A seekable stream has one buffer, one position and one bit position for
 * both directions; any other stream keeps reading (buf, pos) apart from writing (wbuf, wpos). A
 * derived class calls openmode when it opens and closemode when it closes, while its hooks can
 * still reach the data. The typed helpers at the end use only the public calls.
 */
#include "binfile.h"

#include <cstdlib>
#include <cstring>

binfile::binfile()
{
  buf = nullptr;
  wbuf = nullptr;
  pipe = nullptr;
  logfile = nullptr;
  reset();
}

// Virtual calls made here no longer reach a derived class, so a derived class that must write back
// data has to call close in its own destructor.
binfile::~binfile()
{
  close();
  freebuffers();
}

// Clears the buffer pointers without freeing them, so close calls freebuffers first.
void binfile::reset()
{
  memset(smallbuf, 0, sizeof(smallbuf));
  memset(smallwbuf, 0, sizeof(smallwbuf));
  buf = nullptr; buflen = bufend = bufpos = bufstart = bufdirty = 0;
  wbuf = nullptr; wbuflen = wbuffill = 0;
  rbitmsb = rbitpos = rbitbyte = 0;
  wbitmsb = wbitpos = wbitbyte = 0;
  padbits = 0;
  fillbyte = -1;
  readerr = writeerr = 0;
  pos = wpos = len = 0;
  pipe = nullptr; pipeowned = 0;
  logfile = nullptr;
  mode = 0;
}

int binfile::rawclose() { closemode(); return 0; }
int binfile::rawread(void *, int) { return 0; }
int binfile::rawpeek(void *, int) { return 0; }
int binfile::rawwrite(const void *, int) { return 0; }
int binfile::rawseek(int) { return 0; }

// Unwritten data of an earlier mode is discarded, not flushed, so the stream must be closed
// before. Bit order returns to lowest bit first, while padbits keeps its value.
int binfile::openmode(int m, int p, int l)
{
  freebuffers();
  bufdirty = 0;
  rbitmsb = rbitpos = rbitbyte = 0;
  wbitmsb = wbitpos = wbitbyte = 0;
  readerr = writeerr = 0;
  wpos = 0;
  pipe = nullptr; pipeowned = 0;
  logfile = nullptr;
  fillbyte = -1;
  pos = p;
  len = l;
  mode = m | modeopen;
  return mode;
}

void binfile::freebuffers()
{
  // The small buffers are part of the object, so only memory from malloc is freed. Nothing is
  // written back here; callers flush first.
  if (buf && buf != smallbuf) free(buf);
  if (wbuf && wbuf != smallwbuf) free(wbuf);
  buf = nullptr; buflen = bufend = bufpos = 0; bufstart = pos;
  wbuf = nullptr; wbuflen = wbuffill = 0;
}

int binfile::close()
{
  if (pipe) {
    int r = pipe->close();
    // A target that fails to close stays attached, so the call can be repeated.
    if (r < 0) return r;
    if (pipeowned) delete pipe;
    pipe = nullptr; pipeowned = 0;
    return 0;
  }
  if (!(mode & modeopen)) return 0;
  int r = rawclose();
  // After a negative result the mode stays set and the stream still counts as open.
  if (r >= 0) {
    freebuffers();
    reset();
  }
  return r;
}

int binfile::closemode()
{
  // Bits come before bytes: completing a partial byte puts it into the write buffer, which is
  // emptied further down. The pending bits belong to the last stream of the pipe chain.
  binfile *f = this;
  while (f->pipe) f = f->pipe;
  if (f->seekable()) {
    if (f->rbitpos) { f->rbitpos = 0; f->seek(f->pos + 1); }
  } else if (f->wbitpos) {
    f->completewbits(true);
  }
  int r = 0;
  if (bufdirty) flushbuf(0);
  if (seekable()) {
    freebuffers();
    // Reading ahead leaves the raw position beyond pos. If 64 bytes were buffered from 0 and 10
    // were used, the raw position goes back from 64 to 10.
    r = rawseek(pos);
  } else {
    passwbuf(0);
    freebuffers();
  }
  return r;
}

int binfile::getmode()
{
  binfile *f = this;
  while (f->pipe) f = f->pipe;
  return f->mode;
}

// Writes a dirty buffer back. On a short write keep != 0 keeps the unwritten bytes (result 0);
// otherwise they are dropped and, when the buffer held the end of the stream, the length shrinks.
int binfile::flushbuf(int keep)
{
  if (!bufdirty) return 1;
  rawseek(bufstart);
  int put = rawwrite(buf, bufend);
  if (put < 0) put = 0;
  if (put >= bufend) { bufdirty = 0; return 1; }
  writeerr = 1;
  // With bufstart 100, bufend 10 and 4 bytes written, the other 6 move to the front, bufstart
  // becomes 104 and a bufpos of 7 becomes 3.
  if (keep) {
    memmove(buf, buf + put, bufend - put);
    bufstart += put;
    bufend -= put;
    bufpos = bufpos > put ? bufpos - put : 0;
    return 0;
  }
  // With the same numbers and len 110, the dropped tail cuts len to 104. A buffer that ends before
  // len leaves the length alone.
  if (bufstart + bufend == len) {
    len = bufstart + put;
    if (pos > len) pos = len;
  }
  bufdirty = 0;
  return 0;
}

// Hands the waiting bytes of a non-seekable stream to rawwrite and returns 1 when none are left.
// wpos counts only bytes that were accepted, so it lags behind while data waits here.
int binfile::passwbuf(int keep)
{
  if (!wbuffill) return 1;
  int put = rawwrite(wbuf, wbuffill);
  if (put < 0) put = 0;
  if (put > wbuffill) put = wbuffill;
  wpos += put;
  if (put == wbuffill) { wbuffill = 0; return 1; }
  writeerr = 1;
  if (keep) {
    memmove(wbuf, wbuf + put, wbuffill - put);
    wbuffill -= put;
  } else {
    wbuffill = 0;
  }
  return 0;
}

// Records a short read and fills the missing tail unless fillbyte is -1. The caller still returns
// the smaller count, so filled bytes are not reported as read.
void binfile::shortread(void *p, int got, int n)
{
  if (got >= n) return;
  readerr = 1;
  if (p && fillbyte != -1) memset((uint8_t *)p + got, fillbyte & 0xFF, n - got);
}

int binfile::readraw(void *p, int n)
{
  uint8_t *d = (uint8_t *)p;
  if (!buflen) {
    int got = rawread(d, n);
    if (got < 0) got = 0;
    pos += got;
    shortread(d, got, n);
    return got;
  }
  // Buffered bytes are used first, and free room behind them is topped up. With buflen 16, bufpos
  // 12, bufend 16 and n 10 there is no room: 4 bytes are copied, the buffer is refilled and 6 more
  // are taken, leaving bufpos at 6.
  int avail = bufend - bufpos;
  if (avail < n && bufend < buflen) {
    // Seeks and write-backs can leave the raw position elsewhere, so it is set to the end of the
    // buffered bytes.
    if (seekable()) rawseek(bufstart + bufend);
    int got = rawread(buf + bufend, buflen - bufend);
    if (got > 0) bufend += got;
    avail = bufend - bufpos;
  }
  int take = avail < n ? avail : n;
  memcpy(d, buf + bufpos, take);
  bufpos += take;
  pos += take;
  int rest = n - take;
  if (rest <= 0) return take;
  // Must run before bufend is cleared, because flushbuf writes bufend bytes from bufstart.
  if (bufdirty) flushbuf(0);
  bufpos = bufend = 0;
  bufstart = pos;
  if (seekable()) rawseek(pos);
  int got;
  if (rest < buflen) {
    int in = rawread(buf, buflen);
    if (in < 0) in = 0;
    bufend = in;
    got = in < rest ? in : rest;
    memcpy(d + take, buf, got);
    bufpos = got;
  } else {
    // A rest at least as large as the buffer goes straight to the caller, and the buffer stays
    // empty at the new position.
    got = rawread(d + take, rest);
    if (got < 0) got = 0;
    bufstart = pos + got;
  }
  pos += got;
  shortread(d, take + got, n);
  return take + got;
}

int binfile::read(void *p, int n)
{
  if (pipe) return pipe->read(p, n);
  if (n <= 0 || !(mode & moderead)) return 0;
  if (p) {
    int got = readraw(p, n);
    if (logfile && got > 0) logfile->write(p, got);
    return got;
  }
  // A null pointer skips bytes by reading them in pieces of up to 256. Skipped bytes are not
  // copied to logfile.
  uint8_t tmp[256];
  int total = 0;
  while (total < n) {
    int part = n - total < 256 ? n - total : 256;
    int got = readraw(tmp, part);
    total += got;
    if (got < part) break;
  }
  return total;
}

int binfile::peek(void *p, int n)
{
  if (pipe) return pipe->peek(p, n);
  if (n <= 0 || !(mode & moderead)) return 0;
  uint8_t *d = (uint8_t *)p;
  if (seekable()) {
    // Filling is off and readerr is restored around this trial read; the shortread after seeking
    // back is what flags a short peek and fills its tail.
    int save = readerr, savefill = fillbyte;
    fillbyte = -1;
    int got = readraw(d, n);
    fillbyte = savefill;
    readerr = save;
    if (got > 0) seek(pos - got);
    shortread(d, got, n);
    return got;
  }
  if (buflen) {
    // A source that cannot seek cannot be read twice, so peeked bytes must stay in the buffer.
    // Unread bytes move to the front to make room, and a peek delivers at most buflen bytes.
    if (bufpos) {
      memmove(buf, buf + bufpos, bufend - bufpos);
      bufend -= bufpos;
      bufstart += bufpos;
      bufpos = 0;
    }
    if (bufend < n && bufend < buflen) {
      int got = rawread(buf + bufend, buflen - bufend);
      if (got > 0) bufend += got;
    }
    int got = bufend < n ? bufend : n;
    memcpy(d, buf, got);
    shortread(d, got, n);
    return got;
  }
  int got = rawpeek(d, n);
  if (got < 0) got = 0;
  shortread(d, got, n);
  return got;
}

int binfile::writeraw(const void *p, int n)
{
  int put = rawwrite(p, n);
  if (put < 0) put = 0;
  if (put < n) writeerr = 1;
  if (seekable()) {
    pos += put;
    if (pos > len) len = pos;
  } else {
    wpos += put;
  }
  return put;
}

int binfile::write(const void *p, int n)
{
  if (pipe) return pipe->write(p, n);
  if (n <= 0 || !(mode & modewrite)) return 0;
  const uint8_t *s = (const uint8_t *)p;
  if (seekable()) {
    if (!buflen) return writeraw(s, n);
    // A block at least as large as the buffer bypasses it. Older buffered bytes are written first,
    // and the raw position is then set again because the flush or reading ahead has moved it.
    if (n >= buflen) {
      flushbuf(0);
      bufpos = bufend = 0;
      bufstart = pos;
      rawseek(pos);
      int put = writeraw(s, n);
      bufstart = pos;
      return put;
    }
    // a full buffer (filled by writes, or by reads up to here) is written back at once and
    // starts again at the position
    auto restart = [this] {
      flushbuf(0);
      bufpos = bufend = 0;
      bufstart = pos;
    };
    // With buflen 8, bufpos 6 and n 5, 2 bytes fill the buffer, it is written back, and the other
    // 3 start the next one.
    int done = 0;
    while (done < n) {
      if (bufpos >= buflen) restart();
      int c = buflen - bufpos;
      if (c > n - done) c = n - done;
      memcpy(buf + bufpos, s + done, c);
      bufpos += c;
      // Overwriting inside bytes already read must not shorten the buffer: 4 bytes written at
      // bufpos 2 with bufend 10 leave bufend at 10.
      if (bufpos > bufend) bufend = bufpos;
      bufdirty = 1;
      pos += c;
      if (pos > len) len = pos;
      done += c;
      if (bufpos >= buflen) restart();
    }
    // All bytes count as accepted even if a write-back failed; that shows only in writeerr.
    return n;
  }
  if (!wbuflen) return writeraw(s, n);
  if (wbuffill + n <= wbuflen) {
    memcpy(wbuf + wbuffill, s, n);
    wbuffill += n;
    if (wbuffill == wbuflen) passwbuf(1);
    return n;
  }
  int done = 0;
  if (wbuffill) {
    // A buffer still full after a failed pass gives c = 0, so this becomes a plain retry and
    // returns 0 if it fails again.
    int c = wbuflen - wbuffill;
    memcpy(wbuf + wbuffill, s, c);
    wbuffill += c;
    done = c;
    if (!passwbuf(1)) return done;
  }
  // The buffer is empty here, so writing the large rest directly keeps the byte order.
  if (n - done >= wbuflen) return done + writeraw(s + done, n - done);
  memcpy(wbuf, s + done, n - done);
  wbuffill = n - done;
  return n;
}

// Returns the position reached, which is the unchanged one on a stream that cannot seek. The bit
// position is left alone; the bit functions rely on that when they step back onto a partly used
// byte.
int binfile::seek(int target)
{
  if (pipe) return pipe->seek(target);
  if (!seekable() || target == pos) return pos;
  if (target < 0) target = 0;
  if (!buflen) {
    pos = rawseek(target);
  } else if (target >= bufstart && target <= bufstart + bufend) {
    bufpos = target - bufstart;
    pos = target;
  } else {
    flushbuf(0);
    bufpos = bufend = 0;
    // The limit is taken after the flush, since a failed write may have shortened len.
    pos = bufstart = rawseek(target < len ? target : len);
  }
  if (logfile) logfile->seek(pos);
  return pos;
}

int binfile::seekcur(int delta) { return seek((pipe ? pipe->pos : pos) + delta); }
// Moving back from the end takes a negative delta: with len 100, seekend(-10) goes to 90.
int binfile::seekend(int delta) { return seek((pipe ? pipe->len : len) + delta); }

// ---- bits --------------------------------------------------------------------------------

int binfile::ngetbit()
{
  // The byte is consumed with its first bit and held in rbitbyte for the other seven.
  if (!rbitpos) rbitbyte = getbyte();
  int b = rbitmsb ? (rbitbyte >> (7 - rbitpos)) & 1 : (rbitbyte >> rbitpos) & 1;
  rbitpos = (rbitpos + 1) & 7;
  return b;
}

int binfile::getbit()
{
  if (pipe) return pipe->getbit();
  if (!seekable()) return ngetbit();
  // On a seekable stream pos stays on the current byte until its eighth bit is taken, so the byte
  // is only peeked until then.
  int byte = peekbyte();
  int b = rbitmsb ? (byte >> (7 - rbitpos)) & 1 : (byte >> rbitpos) & 1;
  if (++rbitpos == 8) { rbitpos = 0; read(nullptr, 1); }
  return b;
}

int binfile::peekbit()
{
  if (pipe) return pipe->peekbit();
  if (!seekable()) {
    int byte = rbitpos ? rbitbyte : peekbyte();
    return rbitmsb ? (byte >> (7 - rbitpos)) & 1 : (byte >> rbitpos) & 1;
  }
  int byte = peekbyte();
  return rbitmsb ? (byte >> (7 - rbitpos)) & 1 : (byte >> rbitpos) & 1;
}

// Shifting a 32-bit value by 32 is undefined in C++, hence the separate case.
static unsigned bitmask(int n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1; }

int binfile::getbits(int n)
{
  if (pipe) return pipe->getbits(n);
  if (n <= 0) return 0;
  // Up to 7 bits of the first byte may be used already, and 7 + 25 = 32 bits is what four bytes
  // hold.
  if (n > 25) n = 25;
  if (!seekable()) {
    unsigned v = 0;
    for (int i = 0; i < n; i++) {
      unsigned b = ngetbit();
      if (rbitmsb) v = (v << 1) | b; else v |= b << i;
    }
    return (int)v;
  }
  // With rbitpos 3 and n 7, two bytes are read. Bit 10 lies inside the second, so the position
  // steps back by one and rbitpos becomes 2.
  int nbytes = (rbitpos + n + 7) / 8;
  uint8_t b[4] = {0, 0, 0, 0};
  int save = fillbyte;
  fillbyte = -1;
  int got = read(b, nbytes);
  fillbyte = save;
  // Bytes beyond the end come from padbits, not from fillbyte. After such a short read the
  // position stays at the end instead of stepping back.
  for (int i = got; i < nbytes; i++) b[i] = (uint8_t)(padbits & 0xFF);
  if (((rbitpos + n) & 7) && got == nbytes) seek(pos - 1);
  uint32_t w = b[0] | (b[1] << 8) | (b[2] << 16) | ((uint32_t)b[3] << 24);
  unsigned v;
  // For a first byte of 0xA5 and n 4 at bit 0, this order gives 0xA and the other gives 5.
  if (rbitmsb) {
    uint32_t s = __builtin_bswap32(w);
    v = (s >> (32 - n - rbitpos)) & bitmask(n);
  } else {
    v = (w >> rbitpos) & bitmask(n);
  }
  rbitpos = (rbitpos + n) & 7;
  return (int)v;
}

int binfile::peekbits(int n)
{
  if (pipe) return pipe->peekbits(n);
  if (n <= 0) return 0;
  if (n > 25) n = 25;
  if (seekable()) {
    int savepos = pos, savebit = rbitpos, saveerr = readerr;
    int v = getbits(n);
    seek(savepos);
    rbitpos = savebit;
    readerr = saveerr;
    return v;
  }
  // the held byte first, then the bytes still waiting in the source
  uint8_t b[5] = {0, 0, 0, 0, 0};
  int held = rbitpos ? 1 : 0;
  if (held) b[0] = (uint8_t)rbitbyte;
  // With rbitpos 5 and n 10, the bits span two bytes, one of them already held, so one more is
  // peeked.
  int need = (rbitpos + n + 7) / 8 - held;
  peek(b + held, need);
  unsigned v = 0;
  for (int i = 0; i < n; i++) {
    int bit = rbitpos + i;
    int byte = b[bit >> 3];
    unsigned x = rbitmsb ? (byte >> (7 - (bit & 7))) & 1 : (byte >> (bit & 7)) & 1;
    if (rbitmsb) v = (v << 1) | x; else v |= x << i;
  }
  return (int)v;
}

int binfile::nputbit(int bit)
{
  if (wbitmsb) wbitbyte |= (bit & 1) << (7 - wbitpos);
  else wbitbyte |= (bit & 1) << wbitpos;
  // A byte reaches write only with its eighth bit, so a failure is reported by that bit alone. The
  // collected bits are cleared either way.
  if (++wbitpos == 8) {
    uint8_t c = (uint8_t)wbitbyte;
    wbitpos = 0;
    wbitbyte = 0;
    return write(&c, 1) == 1;
  }
  return 1;
}

int binfile::putbit(int b) { return putbits(b & 1, 1); }

int binfile::putbits(unsigned v, int n)
{
  if (pipe) return pipe->putbits(v, n);
  if (n <= 0) return 1;
  if (n > 25) n = 25;
  if (!seekable()) {
    for (int i = 0; i < n; i++) {
      int bit = wbitmsb ? (v >> (n - 1 - i)) & 1 : (v >> i) & 1;
      if (!nputbit(bit)) return 0;
    }
    return 1;
  }
  // A seekable stream changes bits in place: the bytes touched are read, altered and written
  // again. Bytes at or beyond len, or of a stream without read mode, start out as padbits.
  int nbytes = (rbitpos + n + 7) / 8;
  int start = pos;
  uint8_t b[4];
  for (int i = 0; i < 4; i++) b[i] = (uint8_t)(padbits & 0xFF);
  if (mode & moderead) {
    int save = fillbyte, saveerr = readerr;
    fillbyte = -1;
    read(b, nbytes);
    for (int i = 0; i < nbytes; i++) if (start + i >= len) b[i] = (uint8_t)(padbits & 0xFF);
    fillbyte = save;
    readerr = saveerr;
    seek(start);
  }
  uint32_t w = b[0] | (b[1] << 8) | (b[2] << 16) | ((uint32_t)b[3] << 24);
  uint32_t m = bitmask(n);
  if (rbitmsb) {
    uint32_t s = __builtin_bswap32(w);
    int sh = 32 - n - rbitpos;
    // Writing the value 5 with n 3 at bit 0 of a zero byte gives 0xA0 in this order and 0x05 in
    // the other.
    s = (s & ~(m << sh)) | ((v & m) << sh);
    w = __builtin_bswap32(s);
  } else {
    w = (w & ~(m << rbitpos)) | ((v & m) << rbitpos);
  }
  for (int i = 0; i < 4; i++) b[i] = (uint8_t)(w >> (8 * i));
  int put = write(b, nbytes);
  if (put < nbytes) return 0;
  // A last byte that is only partly used becomes the current one again, so the next bits join it.
  if ((rbitpos + n) & 7) seek(pos - 1);
  rbitpos = (rbitpos + n) & 7;
  return 1;
}

void binfile::rflushbits(int n)
{
  if (pipe) { pipe->rflushbits(n); return; }
  if (n <= 0) return;
  if (seekable()) {
    // With rbitpos 6 and n 12, the total of 18 skips two bytes and leaves rbitpos at 2.
    int total = rbitpos + n;
    read(nullptr, total >> 3);
    rbitpos = total & 7;
    return;
  }
  // The same 12 bits here are 2 from the held byte, one whole byte, then 2 bits of the next.
  while (n > 0 && rbitpos) { ngetbit(); n--; }
  if (n >= 8) { read(nullptr, n >> 3); n &= 7; }
  while (n-- > 0) ngetbit();
}

void binfile::rsyncbyte()
{
  if (pipe) { pipe->rsyncbyte(); return; }
  if (!rbitpos) return;
  rbitpos = 0;
  // Only a seekable stream still stands on the partial byte; otherwise it was consumed with its
  // first bit.
  if (seekable()) read(nullptr, 1);
}

int binfile::completewbits(bool ignorefail)
{
  if (!wbitpos) return 1;
  // Each nputbit advances wbitpos even when the write fails, so the loop ends with ignorefail too.
  while (wbitpos) {
    if (!nputbit(padbits & 1) && !ignorefail) return 0;
  }
  return 1;
}

int binfile::wsyncbyte()
{
  if (pipe) return pipe->wsyncbyte();
  if (seekable()) {
    // putbits has already written the partial byte, so moving past it is enough and no padding is
    // added.
    if (rbitpos) { rbitpos = 0; seek(pos + 1); }
    return 1;
  }
  return completewbits(false);
}

int binfile::getrbitpos() { return pipe ? pipe->getrbitpos() : rbitpos; }
int binfile::getwbitpos() { return pipe ? pipe->getwbitpos() : (seekable() ? rbitpos : wbitpos); }

int binfile::getbyte()
{
  uint8_t c = 0;
  int save = fillbyte;
  // The result alone does not tell a missing byte from a real one; readerr does.
  if (read(&c, 1) < 1) c = save == -1 ? 0 : (uint8_t)save;
  return c;
}

int binfile::peekbyte()
{
  uint8_t c = 0;
  if (peek(&c, 1) < 1) c = fillbyte == -1 ? 0 : (uint8_t)fillbyte;
  return c;
}

int binfile::putbyte(unsigned b)
{
  uint8_t c = (uint8_t)b;
  return write(&c, 1) == 1;
}

// ---- buffers -----------------------------------------------------------------------------

int binfile::setbuffer(int size)
{
  if (pipe) return pipe->setbuffer(size);
  if (buflen) {
    // The change is refused while bytes cannot be written back, or while a non-seekable stream
    // holds unread bytes that could not be fetched again.
    if (!flushbuf(1)) return 0;
    if (!seekable() && bufpos < bufend) return 0;
  }
  if (buf && buf != smallbuf) free(buf);
  buf = nullptr; buflen = bufend = bufpos = 0; bufdirty = 0; bufstart = pos;
  if (seekable()) rawseek(pos);
  if (size == 0) return 1;
  // Sizes up to 8 need no allocation. If malloc fails, the stream goes on unbuffered.
  if (size <= 8) buf = smallbuf;
  else if (!(buf = (uint8_t *)malloc(size))) return 0;
  buflen = size;
  return 1;
}

int binfile::setwbuffer(int size)
{
  if (pipe) return pipe->setwbuffer(size);
  // Waiting bytes must leave first; if they cannot, the old buffer stays in use.
  if (!passwbuf(1)) return 0;
  if (wbuf && wbuf != smallwbuf) free(wbuf);
  wbuf = nullptr; wbuflen = wbuffill = 0;
  if (size == 0) return 1;
  if (size <= 8) wbuf = smallwbuf;
  else if (!(wbuf = (uint8_t *)malloc(size))) return 0;
  wbuflen = size;
  return 1;
}

int binfile::invalidatebuffer(int how)
{
  if (pipe) return pipe->invalidatebuffer(how);
  // A how of 0 keeps bytes that cannot be written and reports 0; other values drop them.
  int all = flushbuf(how == 0);
  if (!all && how == 0) return 0;
  if (seekable()) {
    bufpos = bufend = 0;
    bufstart = pos;
    if (buflen) rawseek(pos);
    return all;
  }
  // Without seeking, discarded read-ahead is lost for good, so only a how of 2 does it. Otherwise
  // the result is 0 while unread bytes remain.
  if (how == 2) { bufpos = bufend = 0; }
  return bufpos == bufend;
}

int binfile::invalidatewbuffer(int how)
{
  if (pipe) return pipe->invalidatewbuffer(how);
  if (seekable()) return invalidatebuffer(how);
  if (!wbuffill) return 1;
  // Drops the waiting bytes unwritten, and returns 0 because data was lost.
  if (how == 2) { wbuffill = 0; return 0; }
  return passwbuf(how == 0);
}

// Sends later calls to target; an owned target is deleted once close has closed it. A value of -1
// leaves that field of the target as it is.
int binfile::openpipe(binfile *target, int owned, int clearmode, int p, int wp, int l)
{
  if (!target) return 0;
  pipe = target;
  pipeowned = owned;
  target->mode &= ~clearmode;
  if (p != -1) target->pos = p;
  if (wp != -1) target->wpos = wp;
  if (l != -1) target->len = l;
  return 1;
}

int binfile::ioctl(int cmd, void *p, int val)
{
  if (pipe) return pipe->ioctl(cmd, p, val);
  return rawioctl(cmd, p, val);
}

int binfile::rawioctl(int cmd, void *p, int val)
{
  if (pipe) return pipe->ioctl(cmd, p, val);
  int r;
  switch (cmd) {
  case 0: return pos;
  case 1: return seekable() ? pos : wpos;
  case 2:
    if (!(mode & moderead)) return 1;
    // Unread buffered bytes mean the end is not reached, whatever the source says. Command 49 goes
    // through the virtual call, so a derived class can answer it.
    if (bufpos < bufend) return 0;
    return rawioctl(49, p, val);
  case 3:
    if (!(mode & modewrite)) return 1;
    if (seekable()) return pos == len && !(mode & moderesize);
    return rawioctl(50, p, val);
  case 4: return len;
  case 9: return readerr;
  case 10: r = readerr; readerr = 0; return r;
  case 11: return writeerr;
  case 12: r = writeerr; writeerr = 0; return r;
  case 13: case 14: return len - pos;
  case 15: return setbuffer(val);
  case 16: return buflen;
  case 17: return bufend - bufpos;
  case 18: return seekable() ? setbuffer(val) : setwbuffer(val);
  case 19: return seekable() ? buflen : wbuflen;
  case 20: return seekable() ? bufpos : wbuffill;
  // This and the other setters for fill byte, bit order and padding return the previous value, so
  // a caller can restore it.
  case 21: r = fillbyte; fillbyte = val; return r;
  case 22: return fillbyte;
  case 23: r = rbitmsb; rbitmsb = val != 0; return r;
  case 24: return rbitmsb;
  case 25:
    if (seekable()) { r = rbitmsb; rbitmsb = val != 0; } else { r = wbitmsb; wbitmsb = val != 0; }
    return r;
  case 26: return seekable() ? rbitmsb : wbitmsb;
  case 27: r = padbits; padbits = val ? -1 : 0; return r;
  case 28: return padbits;
  case 29: return invalidatebuffer(0);
  case 30: return invalidatebuffer(1);
  case 31: return invalidatebuffer(2);
  case 32: return seekable() ? invalidatebuffer(0) : invalidatewbuffer(0);
  case 33: return seekable() ? invalidatebuffer(1) : invalidatewbuffer(1);
  case 34: return seekable() ? invalidatebuffer(1) : invalidatewbuffer(2);
  case 42:
    // Ends reading and discards read-ahead, but only a non-seekable stream loses moderead.
    if (mode & moderead) {
      rsyncbyte();
      if (!invalidatebuffer(2)) return 0;
      if (!seekable()) mode &= ~moderead;
    }
    return 1;
  case 43:
    // Ends writing only once everything is written; on failure modewrite stays set and the command
    // can be repeated.
    if (mode & modewrite) {
      if (seekable()) { if (rbitpos) { rbitpos = 0; seek(pos + 1); } }
      else if (!completewbits(false)) return 0;
      if (!(seekable() ? invalidatebuffer(0) : invalidatewbuffer(0))) return 0;
      mode &= ~modewrite;
    }
    return 1;
  case 44:
    // Writes out what it can, ignoring failures, and leaves the stream writable.
    if (mode & modewrite) {
      if (seekable()) { if (rbitpos) { rbitpos = 0; seek(pos + 1); } }
      else completewbits(true);
      if (seekable()) invalidatebuffer(1); else invalidatewbuffer(1);
    }
    return 1;
  case 49: return pos == len;
  case 51: logfile = (binfile *)p; return 0;
  default: return 0;
  }
}

// ---- typed helpers -----------------------------------------------------------------------

namespace {
// Bytes a short read did not deliver count as 0, or as the fill byte when read() put it there.
uint64_t getle(binfile &f, int n, bool adv)
{
  uint8_t b[8] = {0};
  if (adv) f.read(b, n); else f.peek(b, n);
  uint64_t v = 0;
  // Going from the last byte down makes b[0] the lowest: 0x34 0x12 gives 0x1234, and 0x3412 in
  // getbe.
  for (int i = n - 1; i >= 0; i--) v = (v << 8) | b[i];
  return v;
}
uint64_t getbe(binfile &f, int n, bool adv)
{
  uint8_t b[8] = {0};
  if (adv) f.read(b, n); else f.peek(b, n);
  uint64_t v = 0;
  for (int i = 0; i < n; i++) v = (v << 8) | b[i];
  return v;
}
int putle(binfile &f, uint64_t v, int n)
{
  uint8_t b[8];
  for (int i = 0; i < n; i++) b[i] = (uint8_t)(v >> (8 * i));
  return f.write(b, n) == n;
}
int putbe(binfile &f, uint64_t v, int n)
{
  uint8_t b[8];
  for (int i = 0; i < n; i++) b[n - 1 - i] = (uint8_t)(v >> (8 * i));
  return f.write(b, n) == n;
}
}

// The cast to the exact width decides the sign: a byte of 0xFF is -1 here and 255 from getu1.
int      geti1(binfile &f)   { return (int8_t)getle(f, 1, true); }
unsigned getu1(binfile &f)   { return (uint8_t)getle(f, 1, true); }
int      getil2(binfile &f)  { return (int16_t)getle(f, 2, true); }
unsigned getul2(binfile &f)  { return (uint16_t)getle(f, 2, true); }
int      getib2(binfile &f)  { return (int16_t)getbe(f, 2, true); }
unsigned getub2(binfile &f)  { return (uint16_t)getbe(f, 2, true); }
int32_t  getil4(binfile &f)  { return (int32_t)getle(f, 4, true); }
uint32_t getul4(binfile &f)  { return (uint32_t)getle(f, 4, true); }
int32_t  getib4(binfile &f)  { return (int32_t)getbe(f, 4, true); }
uint32_t getub4(binfile &f)  { return (uint32_t)getbe(f, 4, true); }
int64_t  getil8(binfile &f)  { return (int64_t)getle(f, 8, true); }
uint64_t getul8(binfile &f)  { return getle(f, 8, true); }
int64_t  getib8(binfile &f)  { return (int64_t)getbe(f, 8, true); }
uint64_t getub8(binfile &f)  { return getbe(f, 8, true); }
int      peeki1(binfile &f)  { return (int8_t)getle(f, 1, false); }
unsigned peeku1(binfile &f)  { return (uint8_t)getle(f, 1, false); }
int      peekil2(binfile &f) { return (int16_t)getle(f, 2, false); }
unsigned peekul2(binfile &f) { return (uint16_t)getle(f, 2, false); }
int      peekib2(binfile &f) { return (int16_t)getbe(f, 2, false); }
unsigned peekub2(binfile &f) { return (uint16_t)getbe(f, 2, false); }
int32_t  peekil4(binfile &f) { return (int32_t)getle(f, 4, false); }
uint32_t peekul4(binfile &f) { return (uint32_t)getle(f, 4, false); }
int32_t  peekib4(binfile &f) { return (int32_t)getbe(f, 4, false); }
uint32_t peekub4(binfile &f) { return (uint32_t)getbe(f, 4, false); }
int64_t  peekil8(binfile &f) { return (int64_t)getle(f, 8, false); }
uint64_t peekul8(binfile &f) { return getle(f, 8, false); }
int64_t  peekib8(binfile &f) { return (int64_t)getbe(f, 8, false); }
uint64_t peekub8(binfile &f) { return getbe(f, 8, false); }
// Only the low bytes are stored and no range is checked: putil2 of 70000 writes 4464.
int puti1(binfile &f, int v)      { return putle(f, (uint64_t)v, 1); }
int putil2(binfile &f, int v)     { return putle(f, (uint64_t)v, 2); }
int putib2(binfile &f, int v)     { return putbe(f, (uint64_t)v, 2); }
int putil4(binfile &f, int32_t v) { return putle(f, (uint64_t)(int64_t)v, 4); }
int putib4(binfile &f, int32_t v) { return putbe(f, (uint64_t)(int64_t)v, 4); }
int putil8(binfile &f, int64_t v) { return putle(f, (uint64_t)v, 8); }
int putib8(binfile &f, int64_t v) { return putbe(f, (uint64_t)v, 8); }
int getch(binfile &f)         { return geti1(f); }
int peekch(binfile &f)        { return peeki1(f); }
int putch(binfile &f, int c)  { return puti1(f, c); }

int readline(binfile &f, char *out, int size, int term)
{
  if (size <= 0 || !out) return 0;
  int n = 0;
  out[0] = 0;
  for (;;) {
    uint8_t c = 0;
    f.read(&c, 1);
    // readerr stays set until command 10 clears it, so an error left from an earlier read ends the
    // line at once. A last line without terminator returns 0 with its text in out.
    if (f.ioctl(9)) { out[n] = 0; return 0; }
    if (c == (uint8_t)term) { out[n] = 0; return 1; }
    // Testing the terminator first lets a line of size - 1 characters fit. With size 4, "abc"
    // succeeds, while "abcd" stores "abc" and returns 0.
    if (n >= size - 1) {
      out[n] = 0;
      // the line does not fit: skip its rest with the terminator
      for (;;) {
        f.read(&c, 1);
        if (f.ioctl(9) || c == (uint8_t)term) return 0;
      }
    }
    out[n++] = (char)c;
  }
}

int readstrz(binfile &f, char *out, int size) { return readline(f, out, size, 0); }

int writestrz(binfile &f, const char *s)
{
  int n = (int)strlen(s) + 1;
  return f.write(s, n) == n;
}

int writestr(binfile &f, const char *s)
{
  // No terminator is written, so readstrz cannot find the end of such a string.
  int n = (int)strlen(s);
  return n == 0 || f.write(s, n) == n;
}
