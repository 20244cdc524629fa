#pragma once
// A decoder opened directly on a file, for what the C interface does not reach. Only tests
// linked with the library's objects include this.

#include "ampegdecoder.h"
#include "sbinfile.h"

#include <cstdint>
#include <string>
#include <vector>

struct DirectDecoder
{
  sbinfile file;
  ampegdecoder dec;
  int freq = 0, stereo = 0;
  int Open(const std::string &path, int bits16 = 1, int down = 0, int chn = 2, int mode = 2)
  {
    if (file.open(path.c_str(), mode) < 0) return -1;
    return dec.open(file, freq, stereo, bits16, down, chn);
  }
  std::vector<uint8_t> Read(int n)
  {
    std::vector<uint8_t> b(n);
    b.resize(dec.read(b.data(), n));
    return b;
  }
  std::vector<uint8_t> ReadAll(int chunk = 10000)
  {
    std::vector<uint8_t> out;
    for (;;) {
      std::vector<uint8_t> b = Read(chunk);
      out.insert(out.end(), b.begin(), b.end());
      if ((int)b.size() < chunk) return out;
    }
  }
};
