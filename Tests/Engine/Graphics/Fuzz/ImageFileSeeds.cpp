// Writes the seed corpus of ImageFileFuzz: TGA files and image-info chunks as the engine saves
// them, and run-length TGA and PCX files with planes and palette indices made byte by byte.
//   ImageFileSeeds <dir>

#include "../../FuzzSeedSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Graphics/ImageInfo.h>

#include <cstdio>
#include <string>
#include <vector>

// A picture of w x h pixels of the given depth, in a pattern.
static void Picture(CImageInfo &ii, INDEX pixW, INDEX pixH, INDEX iBits)
{
  const INDEX ctBytes = pixW * pixH * iBits / 8;
  UBYTE *pub = (UBYTE *)AllocMemory(ctBytes);
  for (INDEX i = 0; i < ctBytes; i++) {
    pub[i] = (UBYTE)(i * 37 + (i % 5 == 0 ? 255 : 0));
  }
  ii.Attach(pub, pixW, pixH, iBits);
}

static void Word(std::vector<UBYTE> &aub, size_t iAt, int iValue)
{
  aub[iAt] = (UBYTE)iValue;
  aub[iAt + 1] = (UBYTE)(iValue >> 8);
}

// An 18-byte TGA header followed by the given bytes.
static std::vector<UBYTE> TGA(UBYTE ubType, int iW, int iH, UBYTE ubBits, UBYTE ubDescriptor,
                              const std::vector<UBYTE> &aubData)
{
  std::vector<UBYTE> aub(18, 0);
  aub[2] = ubType;
  Word(aub, 12, iW);
  Word(aub, 14, iH);
  aub[16] = ubBits;
  aub[17] = ubDescriptor;
  aub.insert(aub.end(), aubData.begin(), aubData.end());
  return aub;
}

// A 128-byte PCX header followed by the given run-length bytes.
static std::vector<UBYTE> PCX(int iW, int iH, UBYTE ubPlanes, int iBytesPerLine, const std::vector<UBYTE> &aubData)
{
  std::vector<UBYTE> aub(128, 0);
  aub[0] = 10;
  aub[1] = 5;
  aub[2] = 1;
  aub[3] = 8;
  Word(aub, 8, iW - 1);
  Word(aub, 10, iH - 1);
  aub[65] = ubPlanes;
  Word(aub, 66, iBytesPerLine);
  aub.insert(aub.end(), aubData.begin(), aubData.end());
  return aub;
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: ImageFileSeeds <dir>\n");
    return 1;
  }
  const std::string strDir = argv[1];
  CTStream::EnableStreamHandling();
  _fnmApplicationPath = CTString((strDir + "/").c_str());
  try {
    for (INDEX iBits : {24, 32}) {
      CImageInfo ii;
      Picture(ii, 7, 5, iBits);
      ii.SaveTGA_t(CTString(iBits == 24 ? "Saved24.tga" : "Saved32.tga"));
      CTMemoryStream strm;
      ii.Write_t(&strm);
      SaveSeed(strDir, iBits == 24 ? "Chunk24.ii" : "Chunk32.ii", strm);
    }
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    return 1;
  }
  // runs: a repeated pixel, literal pixels, and a run past the picture, from each corner
  SaveSeed(strDir, "Runs24.tga", TGA(10, 3, 2, 24, 0x20, {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0x81, 10, 11, 12}));
  SaveSeed(strDir, "Runs32.tga", TGA(10, 2, 2, 32, 0x10, {0x80, 1, 2, 3, 4, 0x85, 5, 6, 7, 8}));
  SaveSeed(strDir, "Plain32.tga", TGA(2, 2, 1, 32, 0x30, {1, 2, 3, 4, 5, 6, 7, 8}));
  // palette indices with a run and a run of 0, and three planes of two bytes a line
  SaveSeed(strDir, "Indices.pcx", PCX(3, 2, 1, 4, {5, 0xC1, 200, 0xC0, 0x99, 7, 0, 0xC3, 9, 0}));
  SaveSeed(strDir, "Planes.pcx", PCX(2, 2, 3, 2, {10, 11, 0xC2, 20, 30, 31, 12, 13, 22, 23, 0xC2, 33}));
  // a run of 63 past the end of a 2 x 1 picture
  SaveSeed(strDir, "LongRun.pcx", PCX(2, 1, 1, 2, {0xFF, 7}));
  return 0;
}
