// Writes the seed corpus of FontFileFuzz: fonts made from the texture its sandbox holds,
// "Fonts/Fuzz.tex" (16 x 8 pixels), with Make_t and written with Write_t, and one naming a
// texture that is not there.
//   FontFileSeeds <dir>

#include "../../FuzzSeedSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/Font.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include "../../Base/Fuzz/FuzzSandbox.h"

#include <cstdio>
#include <cstring>
#include <string>

static SQUAD FrozenCounter(void) { return 0; }

static void Save(const std::string &strDir, const char *strName, CFontData &fd)
{
  CTMemoryStream strm;
  fd.Write_t(&strm);
  SaveSeed(strDir, strName, strm);
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: FontFileSeeds <dir>\n");
    return 1;
  }
  const std::string strDir = argv[1];
  fuzz::EnableStreamsInSandbox();
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pTextureStock = new CStock_CTextureData;
  try {
    // ink in every other column of the left half
    CImageInfo ii;
    UBYTE *pub = (UBYTE *)AllocMemory(16 * 8 * 4);
    memset(pub, 0, 16 * 8 * 4);
    for (INDEX i = 0; i < 16 * 8; i += 2) {
      pub[i * 4] = (i % 16) < 8 ? 0xFF : 0;
      pub[i * 4 + 3] = 0x80;
    }
    ii.Attach(pub, 16, 8, 32);
    CTextureData td;
    td.Create_t(&ii, 16, 1, FALSE);
    td.Save_t(CTString("Fonts/Fuzz.tex"));
    const std::string strList = fuzz::SandboxDir() + "List.txt";
    const CTFileName fnmList = CTString(strList.c_str());
    for (int iSeed = 0; iSeed < 3; iSeed++) {
      static const char *const astrLists[] = {"AB\n\xE9 ", "A", "ABCD\nEFGH"};
      static const INDEX apixCells[][2] = {{8, 4}, {16, 8}, {4, 4}};
      FILE *f = fopen(strList.c_str(), "wb");
      fputs(astrLists[iSeed], f);
      fclose(f);
      CFontData fd;
      fd.Make_t(CTString("Fonts/Fuzz.tex"), apixCells[iSeed][0], apixCells[iSeed][1], fnmList, iSeed == 2);
      const std::string strName = "Font" + std::to_string(iSeed) + ".fnt";
      Save(strDir, strName.c_str(), fd);
      if (iSeed == 0) {
        fd.fd_fnmTexture = CTString("Fonts/Missing.tex");
        Save(strDir, "Missing.fnt", fd);
      }
    }
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    return 1;
  }
  return 0;
}
