#pragma once
// A window of given offset and length on another stream (a file stored inside an archive).
// The source is borrowed: closing the window leaves it open.

#include "binfile.h"

class abinfile : public binfile
{
public:
  abinfile();
  ~abinfile() override;
  int open(binfile &src, int offset, int length);  // 0, or -1 when the window does not fit
  int rawclose() override;
  int rawread(void *p, int n) override;
  int rawpeek(void *p, int n) override;
  int rawwrite(const void *p, int n) override;
  int rawseek(int pos) override;

protected:
  int fit(int n) const;  // n cut to what is left of the window (0 without a source)

  binfile *source;
  int start;        // window start in the source
  int winpos;       // position inside the window
  int winlen;       // window length
};
