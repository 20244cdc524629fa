// Writes the seed corpus of PlayerAppearanceFuzz: appearance files as the data generator writes
// them, with every statement, comments, preview blocks, includes and a few broken ones.
//   PlayerAppearanceSeeds <dir>

#include "../../Engine/FuzzSeedSupport.h"

#include <cstdio>
#include <string>

// Turns fixed texts into seed files, passing each text's bytes without a terminating zero to
// SaveSeed. The model, texture and include paths in them must match what PlayerAppearanceFuzz puts
// in its sandbox.
static void Save(const std::string &strDir, const char *strName, const std::string &strText)
{
  SaveSeed(strDir, strName, std::vector<UBYTE>(strText.begin(), strText.end()));
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: PlayerAppearanceSeeds <dir>\n");
    return 1;
  }
  const std::string strDir = argv[1];
  // Attachment 15 is the last of the box model's 16 positions, counted from 0.
  Save(strDir, "Generated.amc",
       "Name: Box\n{\n  Model: TFNM Models\\Box.mdl\n  Texture: TFNM Models\\Skin.tex\n  Animation: 0\n"
       "  Attachment: 0\n  {\n    Model: TFNM Models\\Box.mdl\n    Texture: TFNM Models\\Skin.tex\n"
       "    Attachment: 15\n    {\n      Model: TFNM Models\\Box.mdl\n    }\n  }\n}\n");
  // Part.amc includes the fuzzed file in turn, so this seed starts an include cycle.
  Save(strDir, "Statements.amc",
       "// a comment\n\nname:   Every statement\n{\n  model: tfnm Models\\Box.mdl\n  Animation: 2\n"
       "  Specular: TFNM Models\\Skin.tex\n  Reflection: TFNM Models\\Skin.tex\n  Bump: TFNM Models\\Skin.tex\n"
       "  PreviewOnly\n  {\n    Attachment: 3\n    {\n      Model: TFNM Models\\Box.mdl\n    }\n  }\n"
       "  Include: TFNM Models\\Part.amc\n  Model: TFNM Models\\Box.mdl\n}\n");
  // Animation 3 is one past the model's last, 2; attachment -1 lies below the first, and the block
  // is never closed.
  Save(strDir, "Broken.amc", "Name: Broken\n{\n  Model: TFNM Models\\Box.mdl\n  Animation: 3\n  Attachment: -1\n");
  Save(strDir, "Deep.amc", "Name: Deep\n{\nPreviewOnly\n{\nPreviewOnly\n{\nPreviewOnly\n{\n}\n}\n}\n}\n");
  return 0;
}
