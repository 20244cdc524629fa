#include "sbinfile.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

sbinfile::sbinfile() : fd(-1), trunc(0) {}

sbinfile::~sbinfile() { close(); }

// mode bits 0-1: 2 read-only seekable, 3 read-write seekable resizable, 0 read-only stream,
// 1 write-only stream; bits 2-3: 1 create, 2 create and truncate, 3 create exclusively.
int sbinfile::open(const char *path, int m)
{
  close();
  if (!path) return -1;
  static const int access[4] = {O_RDONLY, O_WRONLY, O_RDONLY, O_RDWR};
  static const int bits[4] = {moderead, modewrite, moderead | modeseek,
                              moderead | modewrite | modeseek | moderesize};
  static const int create[4] = {0, O_CREAT, O_CREAT | O_TRUNC, O_CREAT | O_EXCL};
  // a program the host starts (the helper that shows a message box, say) inherits no stream
  int flags = access[m & 3] | create[(m >> 2) & 3] | O_CLOEXEC;
  int mbits = bits[m & 3];
  bool seekable = (mbits & modeseek) != 0;
  // A seekable stream must be a regular file: opening a FIFO or a device without O_NONBLOCK
  // could hang, and its length would be meaningless.
  int h = ::open(path, flags | (seekable ? O_NONBLOCK : 0), 0600);
  if (h < 0) return -1;
  if (seekable) {
    struct stat st;
    if (fstat(h, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT_MAX) {
      ::close(h);
      return -1;
    }
    int fl = fcntl(h, F_GETFL);
    if (fl < 0 || fcntl(h, F_SETFL, fl & ~O_NONBLOCK) < 0) {
      ::close(h);
      return -1;
    }
  }
  int length = 0;
  if ((m & 3) == 1) {
    lseek(h, 0, SEEK_END);
  } else {
    off_t end = lseek(h, 0, SEEK_END);
    if (end > INT_MAX) { ::close(h); return -1; }
    length = (int)end;
    lseek(h, 0, SEEK_SET);
  }
  fd = h;
  openmode(mbits, 0, length);
  trunc = 0;
  return 0;
}

int sbinfile::rawclose()
{
  closemode();
  if (fd >= 0) {
    if (trunc) {
      off_t at = lseek(fd, 0, SEEK_CUR);
      if (at >= 0 && ftruncate(fd, at) != 0) {}
    }
    ::close(fd);
  }
  fd = -1;
  trunc = 0;
  return 0;
}

int sbinfile::rawread(void *p, int n)
{
  if (n <= 0) return 0;
  ssize_t r = ::read(fd, p, n);
  return r < 0 ? 0 : (int)r;
}

int sbinfile::rawpeek(void *p, int n)
{
  int got = rawread(p, n);
  if (got > 0) lseek(fd, -(off_t)got, SEEK_CUR);
  return got;
}

int sbinfile::rawwrite(const void *p, int n)
{
  if (n <= 0) return 0;
  ssize_t r = ::write(fd, p, n);
  return r < 0 ? 0 : (int)r;
}

int sbinfile::rawseek(int p)
{
  return (int)lseek(fd, p, SEEK_SET);
}

int sbinfile::rawioctl(int cmd, void *p, int val)
{
  int r;
  switch (cmd) {
  case 36: r = trunc; trunc = val != 0 && (mode & moderesize); return r;
  case 37: return trunc;
  default: return binfile::rawioctl(cmd, p, val);
  }
}
