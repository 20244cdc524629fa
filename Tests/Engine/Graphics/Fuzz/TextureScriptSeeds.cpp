// Writes the seed corpus of TextureScriptFuzz: valid scripts naming the pictures of its sandbox,
// one script for each error, and valid scripts cut short.
//   TextureScriptSeeds <dir>

#include <cstdio>
#include <cstdlib>
#include <string>

static void Save(const std::string &strDir, const std::string &strName, const std::string &strScript)
{
  FILE *f = fopen((strDir + "/" + strName).c_str(), "wb");
  if (f == NULL) {
    perror(strName.c_str());
    exit(1);
  }
  fwrite(strScript.data(), 1, strScript.size(), f);
  fclose(f);
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: TextureScriptSeeds <dir>\n");
    return 1;
  }
  const std::string strDir = argv[1];
  const std::string astrValid[] = {
    "TEXTURE_WIDTH 1.0\nTEXTURE_MIPMAPS 3\nANIM_START\nANIMATION Blink\nSPEED 0.1\nSCR\\A.TGA\nSCR\\B.TGA\n"
    "ANIM_END\nEND\n",
    "; two animations, lower case\r\ntexture_width 0.5\r\ntexture_32bit\r\nanim_start\r\ndirectory SCR\r\n"
    "animation One\r\nspeed 0.2\r\na.tga\r\nanimation Both\r\nspeed 0.1\r\nanim One\r\nb.tga\r\nanim_end\r\nend\r\n",
    "ANIM_START\nANIMATION A\nSPEED 1\nSCR\\A.TGA\nANIM_END\nTEXTURE_WIDTH 4\nTEXTURE_MIPMAPS 15\nEND\n",
  };
  const std::string astrErrors[] = {
    "TEXTURE_WIDTH 1.0\nEND\n",                                                              // no animations
    "ANIM_START\nANIMATION A\nSPEED 1\nSCR\\A.TGA\nANIM_END\nEND\n",                          // no width
    "TEXTURE_WIDTH 1.0\nMIPMAPS 3\n",                                                        // unknown line
    "TEXTURE_WIDTH 1.0\nANIM_START\nANIMATION A\nSPEED 1\nSCR\\A.TGA\nANIM_END\n",            // no end
    "TEXTURE_WIDTH 1.0\nANIM_START\nANIMATION A\nSPEED 1\nSCR\\A.TGA\nSCR\\W.TGA\nANIM_END\nEND\n",  // sizes
    "TEXTURE_WIDTH 1.0\nANIM_START\nANIMATION A\nSPEED 1\nSCR\\NONE.TGA\nANIM_END\nEND\n",    // no picture
    "TEXTURE_WIDTH 1.0\nANIM_START\nANIMATION A\nFRAMES\nSCR\\A.TGA\nANIM_END\nEND\n",        // no speed
    "TEXTURE_WIDTH 1.0\nTEXTURE_WIDTH 2.0\nEND\n",                                           // twice the width
  };
  int iSeed = 0;
  for (const std::string &str : astrValid) {
    Save(strDir, "Valid" + std::to_string(iSeed) + ".scr", str);
    // cut short halfway and just before its end
    Save(strDir, "Short" + std::to_string(iSeed) + "a.scr", str.substr(0, str.size() / 2));
    Save(strDir, "Short" + std::to_string(iSeed) + "b.scr", str.substr(0, str.size() - 3));
    iSeed++;
  }
  iSeed = 0;
  for (const std::string &str : astrErrors) {
    Save(strDir, "Error" + std::to_string(iSeed++) + ".scr", str);
  }
  return 0;
}
