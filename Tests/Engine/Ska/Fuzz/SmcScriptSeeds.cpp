// Writes the seed corpus of SmcScriptFuzz: scripts that build every kind of node part over the
// target's assets, includes of its included script, and each syntax and scanner error.
//   SmcScriptSeeds <dir>

#include "../../FuzzSeedSupport.h"

#include <cstdio>
#include <string>

// Each row is a file name and the script text saved under it. The asset paths must match what
// SmcScriptFuzz writes into its sandbox under Models/Fuzz, or a row meant to load fails at the
// missing file instead. Include.smc relies on Part.smc stopping after PARENTBONE "Head": the
// semicolon, NAME "Hat" and block that follow the include finish that child. SelfInclude.smc names
// Input.smc, the name the target gives the text it parses.
static const char *const aastrSeeds[][2] = {
    {"Smallest.smc", "NAME \"R\"; { }"},
    {"Everything.smc",
     "// a soldier\nOFFSET 1, 2, 3, 90, 0.0, 0;\nOFFSET 9, 9, 9, 0, 0, 0;\nNAME \"Soldier\";\n{\n"
     "  /* meshes * / MESH TFNM \"Models\\Fuzz\\Box.bm\";\n"
     "    TEXTURES { \"Skin\" TFNM \"Models\\Fuzz\\Red.tex\"; }\n    TEXTURES { }\n"
     "  PARENTBONE \"Tail\"; NAME \"Early\"; { }\n"
     "  SKELETON TFNM \"Models/Fuzz/Body.bs\";\n"
     "  ANIMSET TFNM \"Models/Fuzz/Moves.ba\";\n"
     "  ANIMSET { TFNM \"Models/Fuzz/Moves.ba\"; TFNM \"Models/Fuzz/Moves.ba\"; }\n"
     "  COLISION { \"Stand\" { -1, 0, -1, 1, 2.5, 1; } \"Crouch\" { -1, 0, -1, 1, 1e0, 1.0f; } }\n"
     "  COLISION { }\n  ALLFRAMESBBOX 0x10, -2, -3, -4.5, 5, 6;\n  COLOR 5;\n"
     "  ANIMATION \"Walk\"; ANIMATION \"Jump\";\n"
     "  PARENTBONE \"Head\"; OFFSET 0, 1, 0, 0, 0, 0; NAME \"Helmet\";\n"
     "  {\n    MESH TFNM \"Models/Fuzz/Box.bm\";\n    PARENTBONE \"Spine\"; NAME \"Plume\"; { }\n  }\n}\n"},
    {"Include.smc", "NAME \"R\";\n{\n  #INCLUDE \"Models\\Fuzz\\Part.smc\"; NAME \"Hat\"; { }\n}\n"},
    {"SelfInclude.smc", "NAME \"R\"; { #INCLUDE \"Models/Fuzz/Input.smc\" }"},
    {"MissingInclude.smc", "NAME \"R\"; {\n #INCLUDE \"Models/Fuzz/Missing.smc\" }"},
    {"WrongInclude.smc", "NAME \"R\"; {\n #INCLUDE x }"},
    {"MissingMesh.smc", "NAME \"R\"; { MESH TFNM \"Models/Fuzz/Missing.bm\"; }"},
    {"Empty.smc", ""},
    {"NoSemicolon.smc", "NAME \"R\"\n{ }"},
    {"TwoBlocks.smc", "NAME \"R\"; { }\nNAME \"S\"; { }"},
    {"EmptyAnimSet.smc", "NAME \"R\"; { ANIMSET {} }"},
    {"FloatColor.smc", "NAME \"R\"; { COLOR 1.5; }"},
    {"AnimSpeed.smc", "NAME \"R\"; { ANIMSPEED 2; }"},
    {"TexturesAfterSkeleton.smc", "NAME \"R\"; { SKELETON TFNM \"Models/Fuzz/Body.bs\"; TEXTURES { } }"},
    {"OffsetInBlock.smc", "NAME \"R\"; { OFFSET 0,0,0,0,0,0; }"},
    {"MinusHex.smc", "NAME \"R\"; { ALLFRAMESBBOX -0x10, 0, 0, 0, 0, 0; }"},
    {"Names.smc", "NAMES \"R\"; { }"},
    {"OpenComment.smc", "/* old */ NAME \"R\"; { }"},
    {"LastLineComment.smc", "NAME \"R\"; { }\n// no newline"},
    {"EscapedQuote.smc", "NAME \"a\\\"b\n\"; { }"},
};

// Nothing is parsed here, so even the malformed scripts are written as they stand, and no stocks
// or sandbox are set up first.
int main(int argc, char **argv)
{
  // The count includes the program's own name, so 2 means one directory.
  if (argc != 2) {
    fprintf(stderr, "Usage: SmcScriptSeeds <dir>\n");
    return 1;
  }
  for (const auto &astrSeed : aastrSeeds) {
    // The string ends before the literal's terminating zero, so that byte stays out of the seed;
    // Empty.smc becomes a vector of no bytes.
    const std::string str = astrSeed[1];
    SaveSeed(argv[1], astrSeed[0], std::vector<UBYTE>(str.begin(), str.end()));
  }
  return 0;
}
