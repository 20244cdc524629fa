/*
 * Presents a byte range of another stream as a stream of its own. open fixes the range and
 * attaches the source; afterwards the inherited read, peek and write reach the raw hooks here,
 * which cut each request with fit and pass it on.
 */
#include "abinfile.h"

abinfile::abinfile() : source(nullptr), start(0), winpos(0), winlen(0) {}

abinfile::~abinfile() { close(); }

int abinfile::open(binfile &src, int offset, int length)
{
  close();
  if (offset < 0 || length < 0) return -1;
  int m = src.getmode();
  if (!(m & ~moderesize)) return -1;
  int wm;
  if (m & modeseek) {
    int srclen = src.ioctl(4);
    if (offset > srclen) offset = srclen;
    if (length > srclen - offset) length = srclen - offset;
    wm = m & ~moderesize;
  } else {
    // A source that cannot seek must already stand at the window's first byte.
    if (!(m & moderead) || src.ioctl(0) != offset) return -1;
    wm = m & ~(modewrite | moderesize);
  }
  source = &src;
  start = offset;
  winlen = length;
  winpos = 0;
  openmode(wm, 0, length);
  return 0;
}

int abinfile::rawclose()
{
  // closemode may still write buffered bytes through rawwrite, so the source is dropped only
  // afterwards.
  int r = closemode();
  source = nullptr;
  start = winpos = winlen = 0;
  return r < 0 ? r : 0;
}

int abinfile::fit(int n) const
{
  if (!source) return 0;
  int avail = winlen - winpos;
  return n > avail ? avail : n;
}

int abinfile::rawread(void *p, int n)
{
  n = fit(n);
  if (n <= 0) return 0;
  if (mode & modeseek) source->seek(start + winpos);
  int got = source->read(p, n);
  if (got > 0) winpos += got;
  return got;
}

int abinfile::rawpeek(void *p, int n)
{
  n = fit(n);
  if (n <= 0) return 0;
  return source->peek(p, n);
}

int abinfile::rawwrite(const void *p, int n)
{
  n = fit(n);
  if (n <= 0) return 0;
  if (mode & modeseek) source->seek(start + winpos);
  int put = source->write(p, n);
  if (put > 0) winpos += put;
  return put;
}

int abinfile::rawseek(int p)
{
  winpos = p < winlen ? p : winlen;
  return winpos;
}
