#pragma once
// A stream over a POSIX file descriptor.

#include "binfile.h"

class sbinfile : public binfile
{
public:
  sbinfile();
  ~sbinfile() override;
  int open(const char *path, int mode);     // 0, or -1 when the file cannot be opened
  int rawclose() override;                  // closemode, truncate when asked, close the descriptor
  int rawread(void *p, int n) override;
  int rawpeek(void *p, int n) override;     // read, then seek back
  int rawwrite(const void *p, int n) override;
  int rawseek(int pos) override;
  int rawioctl(int cmd, void *p, int val) override;  // 36/37: truncate-on-close flag

protected:
  int fd;
  int trunc;
};
