// Texture scripts from outside: each input is a script in the target's sandbox, beside small
// pictures it may name (upper-case, as scripts name their frames): "SCR\A.TGA" and "SCR\B.TGA"
// (4 x 4, 24 and 32 bits) and "SCR\W.TGA" (8 x 4). A script that makes its texture writes
// "SCR/Fuzz.TEX", which goes again before the next input.

#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Texture.h>

#include "../../Base/Fuzz/FuzzSandbox.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

static SQUAD FrozenCounter(void) { return 0; }

static void SavePicture(const char *strName, INDEX pixWidth, INDEX pixHeight, INDEX iBits)
{
  CImageInfo ii;
  const INDEX ctBytes = pixWidth * pixHeight * iBits / 8;
  UBYTE *pub = (UBYTE *)AllocMemory(ctBytes);
  for (INDEX i = 0; i < ctBytes; i++) {
    pub[i] = (UBYTE)(i * 37 + 11);
  }
  ii.Attach(pub, pixWidth, pixHeight, iBits);
  ii.SaveTGA_t(CTString(strName));
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  // textures stamp their changes with the game clock, which stands still here
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  try {
    SavePicture("SCR/A.TGA", 4, 4, 24);
    SavePicture("SCR/B.TGA", 4, 4, 32);
    SavePicture("SCR/W.TGA", 8, 4, 24);
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const std::string strScript = fuzz::SandboxDir() + "SCR/Fuzz.scr";
  FILE *f = fopen(strScript.c_str(), "wb");
  if (f == NULL) {
    abort();
  }
  fwrite(data, 1, size, f);
  fclose(f);
  try {
    ProcessScript_t(CTString("SCR/Fuzz.scr"));
  } catch (char *) {
  }
  remove((fuzz::SandboxDir() + "SCR/Fuzz.TEX").c_str());
  return 0;
}
