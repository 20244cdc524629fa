#pragma once
// The seed programs of the engine's fuzz targets write what the engine's writers made.

#include <Engine/Base/Stream.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Stores the data of a memory stream as one seed file of the directory.
inline void SaveSeed(const std::string &strDir, const char *strName, CTMemoryStream &strm)
{
  void *pv;
  SLONG slSize;
  strm.LockBuffer(&pv, &slSize);
  FILE *f = fopen((strDir + "/" + strName).c_str(), "wb");
  if (f != NULL) {
    fwrite(pv, 1, (size_t)slSize, f);
    fclose(f);
  }
  strm.UnlockBuffer();
}

// Stores bytes as one seed file of the directory; a seed that cannot be written ends the program.
inline void SaveSeed(const std::string &strDir, const char *strName, const std::vector<UBYTE> &aubSeed)
{
  FILE *f = fopen((strDir + "/" + strName).c_str(), "wb");
  if (f == NULL) {
    perror(strName);
    exit(1);
  }
  fwrite(aubSeed.data(), 1, aubSeed.size(), f);
  fclose(f);
}
