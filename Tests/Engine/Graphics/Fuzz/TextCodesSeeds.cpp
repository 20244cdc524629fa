// Writes the seed corpus of TextCodesFuzz: texts with every '^' code, codes cut short by the
// end of the text, unknown codes, tabs, newlines and high bytes, each under several settings
// bytes (the first byte of an input: code mode, fixed width, decorations, scale, position).
//   TextCodesSeeds <dir>

#include "../../FuzzSeedSupport.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: TextCodesSeeds <dir>\n");
    return 1;
  }
  const std::string strDir = argv[1];
  const char *const astrTexts[] = {
    "^cFF0000Red^C rest",
    "a^aFFb^Ac",
    "^f5blink^F still",
    "^bbold^B ^iitalic^I",
    "^o^bdecorated^r plain",
    "^c00FF00^a40^f9^b^icode^r reset",
    "100^^",
    "A^zB",
    "cut ^c12",
    "cut ^a1",
    "cut ^f",
    "cut ^",
    "^c-00001^a+F^c0x12zz",
    "tab\there\nnext line\n\nlast",
    "\xE9\xFF\x80 high bytes",
  };
  const UBYTE aubSettings[] = {0x00, 0x01, 0x02, 0x03, 0x0C, 0x08, 0x34, 0xC0, 0x7D};
  int iSeed = 0;
  for (const char *strText : astrTexts) {
    for (UBYTE ubSettings : aubSettings) {
      std::vector<UBYTE> aub = {ubSettings};
      aub.insert(aub.end(), strText, strText + std::string(strText).size());
      char strName[32];
      snprintf(strName, sizeof(strName), "text%03d", iSeed++);
      SaveSeed(strDir, strName, aub);
    }
  }
  return 0;
}
