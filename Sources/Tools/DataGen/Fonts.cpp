// Fonts, made by the engine's font maker over atlases of the host's glyphs (the host's texture
// writer draws them), and the plain texts the game names: computer messages and the like, which
// the game passes on by name and a reader shows as they are.

#include "Placeholders.h"
#include "Manifest.h"
#include "../../Host/TextureWriter.h"

#include <Engine/Base/CTString.h>

namespace datagen {

namespace {

// The console's and the display's fonts the engine loads at start-up, the menus' wider one and
// the HUD's numbers; any other font takes the display font's layout. The display font's narrow
// glyphs sit in cells as wide as the wider font's: the HUD's player list makes its column unit of
// the cell width (less two), and a column holds a number of four digits.
const FontSpec _afsFonts[] = {
  {"Fonts/Console1", 8, 8, 128, 64, 1},
  {"Fonts/Display3-narrow", 16, 16, 256, 128, 2},
  {"Fonts/Display3-normal", 16, 16, 256, 128, 2, 2},
  {"Fonts/Numbers3", 32, 32, 512, 256, 4, 4},
};

}  // namespace

void WriteFont_t(const std::string &strPath)
{
  const std::string strName = strPath.substr(0, strPath.size() - 4);
  FontSpec fs = _afsFonts[1];
  for (const FontSpec &fsKnown : _afsFonts) {
    if (ToLower(strName) == ToLower(fsKnown.strName)) {
      fs = fsKnown;
    }
  }
  fs.strName = strName.c_str();
  CTString strFile;
  ::WriteFont_t(fs, strFile);
}

void WriteText(const std::string &strPath)
{
  WriteInstalled(strPath, BaseName(strPath) + "\n\nThis text stands in for the game's own.\n");
}

}  // namespace datagen
