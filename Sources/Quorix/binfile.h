#pragma once
// Byte streams of the decoder library: a base class with optional buffers, bit-level I/O,
// a fill byte for short reads, sticky error flags and numbered control commands. Subclasses
// supply the six raw operations; everything else is shared.

#include <cstdint>

class binfile
{
public:
  // mode bits
  enum { modeopen = 1, moderead = 2, modewrite = 4, modeseek = 8, moderesize = 16 };

  binfile();                                              // closed, no buffers, no pipe
  virtual int rawclose();                                 // end of the raw stream; base: closemode, 0
  virtual int rawread(void *p, int n);                    // read up to n bytes; base: nothing
  virtual int rawpeek(void *p, int n);                    // look ahead without advancing; base: nothing
  virtual int rawwrite(const void *p, int n);             // write up to n bytes; base: nothing
  virtual int rawseek(int pos);                           // move to pos, return where it got; base: 0
  virtual int rawioctl(int cmd, void *p, int val);        // control commands (see ioctl)
  virtual ~binfile();                                     // closes

  void reset();                                           // back to the constructed state, no close
  int  openmode(int mode, int pos, int len);              // a subclass's open ends here
  int  close();                                           // rawclose, then the constructed state
  int  closemode();                                       // end of a subclass's rawclose: flush, free
  int  getmode();                                         // mode of the stream at the pipe's end

  int  read(void *p, int n);                              // bytes read; null p skips
  int  peek(void *p, int n);                              // bytes available without advancing
  int  write(const void *p, int n);                       // bytes written
  int  seek(int pos);                                     // absolute; negative goes to 0
  int  seekcur(int delta);                                // relative to the position
  int  seekend(int delta);                                // relative to the length
  int  ioctl(int cmd, void *p = nullptr, int val = 0);    // command door, follows the pipe

  int  getbit();                                          // next bit
  int  peekbit();                                         // next bit, not consumed
  int  getbits(int n);                                    // next n bits (1..25)
  int  peekbits(int n);                                   // next n bits, not consumed
  int  putbit(int b);                                     // 1 on success
  int  putbits(unsigned v, int n);                        // 1 on success
  void rflushbits(int n);                                 // skip n bits
  void rsyncbyte();                                       // skip to the next byte boundary
  int  wsyncbyte();                                       // complete the pending write byte
  int  getrbitpos();                                      // bits taken from the current byte
  int  getwbitpos();                                      // bits pending in the write byte

  int  getbyte();                                         // next byte, 0 when nothing came
  int  peekbyte();                                        // next byte, not consumed
  int  putbyte(unsigned b);                               // 1 on success

  int  setbuffer(int size);                               // read (seekable: read/write) buffer
  int  setwbuffer(int size);                              // write buffer of non-seekable streams
  int  invalidatebuffer(int how);                         // write back and empty the buffer
  int  invalidatewbuffer(int how);                        // pass on or drop the write buffer
  int  openpipe(binfile *target, int owned, int clearmode, int pos, int wpos, int len);

protected:
  uint8_t   smallbuf[8];  // inline storage of buffers of 1..8 bytes
  uint8_t  *buf;          // read buffer (seekable: read and write buffer)
  int       buflen;
  int       bufend;       // valid bytes in buf
  int       bufpos;       // next byte of buf
  int       bufstart;     // stream position of buf[0]
  int       bufdirty;     // buf holds bytes not yet written
  uint8_t   smallwbuf[8];
  uint8_t  *wbuf;         // write buffer of non-seekable streams
  int       wbuflen;
  int       wbuffill;
  int       rbitmsb;      // bit order of reads (seekable: of writes too)
  int       rbitpos;      // bits taken from the current byte
  int       rbitbyte;     // partly consumed byte of non-seekable reads
  int       wbitmsb;
  int       wbitpos;
  int       wbitbyte;
  int       padbits;      // 0 or -1
  int       fillbyte;     // pads short reads, -1 for none
  int       readerr;
  int       writeerr;
  int       pos;
  int       wpos;         // bytes written (non-seekable)
  int       len;
  binfile  *pipe;
  int       pipeowned;
  binfile  *logfile;
  int       mode;

private:
  bool seekable() const { return (mode & modeseek) != 0; }
  int  readraw(void *p, int n);                           // the read behind read()
  void shortread(void *p, int got, int n);                // readerr and fill byte
  int  flushbuf(int keep);                                // write a dirty buffer back
  void freebuffers();
  int  passwbuf(int keep);                                // hand wbuf to rawwrite
  int  writeraw(const void *p, int n);                    // unbuffered write with pos/len
  int  ngetbit();                                         // non-seekable bit read
  int  nputbit(int b);                                    // non-seekable bit write
  int  completewbits(bool ignorefail);                    // commands 43/44
};

// Typed helpers: get/peek/put, i signed / u unsigned, l little / b big endian, width in bytes.
int       geti1(binfile &f);   unsigned  getu1(binfile &f);
int       getil2(binfile &f);  unsigned  getul2(binfile &f);
int       getib2(binfile &f);  unsigned  getub2(binfile &f);
int32_t   getil4(binfile &f);  uint32_t  getul4(binfile &f);
int32_t   getib4(binfile &f);  uint32_t  getub4(binfile &f);
int64_t   getil8(binfile &f);  uint64_t  getul8(binfile &f);
int64_t   getib8(binfile &f);  uint64_t  getub8(binfile &f);
int       peeki1(binfile &f);  unsigned  peeku1(binfile &f);
int       peekil2(binfile &f); unsigned  peekul2(binfile &f);
int       peekib2(binfile &f); unsigned  peekub2(binfile &f);
int32_t   peekil4(binfile &f); uint32_t  peekul4(binfile &f);
int32_t   peekib4(binfile &f); uint32_t  peekub4(binfile &f);
int64_t   peekil8(binfile &f); uint64_t  peekul8(binfile &f);
int64_t   peekib8(binfile &f); uint64_t  peekub8(binfile &f);
int puti1(binfile &f, int v);
int putil2(binfile &f, int v);     int putib2(binfile &f, int v);
int putil4(binfile &f, int32_t v); int putib4(binfile &f, int32_t v);
int putil8(binfile &f, int64_t v); int putib8(binfile &f, int64_t v);
int getch(binfile &f);
int peekch(binfile &f);
int putch(binfile &f, int c);
int readline(binfile &f, char *buf, int size, int term);  // 1 when a whole line fitted
int readstrz(binfile &f, char *buf, int size);            // readline up to a zero byte
int writestrz(binfile &f, const char *s);                 // with the zero byte
int writestr(binfile &f, const char *s);                  // without it
