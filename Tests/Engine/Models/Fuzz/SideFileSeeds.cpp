// Writes the seed corpus of SideFileFuzz: side files as the modelling tool lays them out, with
// unrelated bytes between the chunks, every kind of texture chunk, both forms of attachment entry
// and attachments of the model beside the fuzzed one.
//   SideFileSeeds <dir>

#include "../../FuzzSeedSupport.h"
#include "../SideFileSupport.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: SideFileSeeds <dir>\n");
    return 1;
  }
  const std::string strDir = argv[1];
  CTStream::EnableStreamHandling();
  try {
    modeltest::SideFileWriter sfwTextures;
    sfwTextures.Junk("\x01\x02\x03").Texture("WTEX", "Textures/Skin.tex").Junk("x").Texture("FXTR", "Textures/Skin.tex")
               .Texture("FXTS", "Textures/Skin.tex").Texture("FXTB", "Textures/Skin.tex");
    SaveSeed(strDir, "Textures.ini", sfwTextures.sfw_strm);
    modeltest::SideFileWriter sfwAttachments;
    sfwAttachments.Junk("ATT").Attachments({{1, "Models/Part.mdl", 1}, {0, "Models/Part.mdl", 0},
                                            {1, "Models/Part.mdl", -1}}).Junk("tail");
    SaveSeed(strDir, "Attachments.ini", sfwAttachments.sfw_strm);
    modeltest::SideFileWriter sfwBoth;
    sfwBoth.Texture("WTEX", "Textures/Skin.tex").Junk("?").Attachments({{1, "Models/Part.mdl", 0}});
    SaveSeed(strDir, "Both.ini", sfwBoth.sfw_strm);
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    return 1;
  }
  return 0;
}
