#include "TextureWriter.h"
#include "Glyphs.h"

#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Graphics/Font.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Texture.h>

#include <cstdio>
#include <cstring>

namespace {

const INDEX WALL_SIDE = 64;          // pixels of the wall and floor pictures
const INDEX WALL_MEXELS = 2048;      // 2 m
const INDEX WALL_MIPMAPS = 7;        // every level of a 64-pixel side
const INDEX FONT_CHARS_PER_ROW = 16;

const FontSpec _afsFonts[] = {
  {"Fonts/Console1", 8, 8, 128, 64, 1},
  {"Fonts/Display3-narrow", 8, 16, 128, 128, 2},
};

// A picture of zeroed pixels, 24 or 32 bits.
void BlankPicture(CImageInfo &ii, INDEX pixWidth, INDEX pixHeight, INDEX iBits)
{
  const INDEX ctBytes = pixWidth * pixHeight * iBits / 8;
  UBYTE *pub = (UBYTE *)AllocMemory(ctBytes);
  memset(pub, 0, ctBytes);
  ii.Clear();
  ii.Attach(pub, pixWidth, pixHeight, iBits);
}

void SetRGB(CImageInfo &ii, INDEX x, INDEX y, UBYTE ubR, UBYTE ubG, UBYTE ubB)
{
  UBYTE *pub = ii.ii_pubPicture + (y * ii.ii_pixWidth + x) * 3;
  pub[0] = ubR;
  pub[1] = ubG;
  pub[2] = ubB;
}

// Bricks of 16 x 8 pixels in half-offset courses, joined by one pixel of mortar; each brick a
// little lighter or darker than its neighbours, so that the wall does not look printed.
void DrawWall(CImageInfo &ii)
{
  BlankPicture(ii, WALL_SIDE, WALL_SIDE, 24);
  for (INDEX y = 0; y < WALL_SIDE; y++) {
    const INDEX iCourse = y / 8;
    for (INDEX x = 0; x < WALL_SIDE; x++) {
      const INDEX xShifted = (x + (iCourse & 1) * 8) % WALL_SIDE;
      if (y % 8 == 7 || xShifted % 16 == 15) {
        SetRGB(ii, x, y, 0xB4, 0xB0, 0xA4);
        continue;
      }
      const INDEX iShade = ((xShifted / 16) * 5 + iCourse * 3) % 4 * 8;
      SetRGB(ii, x, y, (UBYTE)(0x90 + iShade), (UBYTE)(0x44 + iShade / 2), (UBYTE)(0x30 + iShade / 2));
    }
  }
}

// Squares of 8 pixels in two greys.
void DrawFloor(CImageInfo &ii)
{
  BlankPicture(ii, WALL_SIDE, WALL_SIDE, 24);
  for (INDEX y = 0; y < WALL_SIDE; y++) {
    for (INDEX x = 0; x < WALL_SIDE; x++) {
      const UBYTE ubGrey = ((x / 8 + y / 8) & 1) ? 0x50 : 0x98;
      SetRGB(ii, x, y, ubGrey, ubGrey, ubGrey);
    }
  }
}

// The printable characters in rows of a font's cells, white ink on transparent black; a glyph
// sits one of its columns in from its cell's left edge.
void DrawAtlas(CImageInfo &ii, const FontSpec &fs)
{
  BlankPicture(ii, fs.pixAtlasWidth, fs.pixAtlasHeight, 32);
  for (INDEX iGlyph = 0; iGlyph < GLYPH_COUNT; iGlyph++) {
    const INDEX xCell = (iGlyph % FONT_CHARS_PER_ROW) * fs.pixCellWidth;
    const INDEX yCell = (iGlyph / FONT_CHARS_PER_ROW) * fs.pixCellHeight;
    for (INDEX iLine = 0; iLine < GLYPH_HEIGHT * fs.iGlyphScale; iLine++) {
      const UBYTE ubBits = _aaubGlyphs[iGlyph][iLine / fs.iGlyphScale];
      for (INDEX iCol = 0; iCol < GLYPH_WIDTH * fs.iGlyphWidthScale; iCol++) {
        if (ubBits & (0x10 >> (iCol / fs.iGlyphWidthScale))) {
          const INDEX x = xCell + fs.iGlyphWidthScale + iCol;
          memset(ii.ii_pubPicture + ((yCell + iLine) * fs.pixAtlasWidth + x) * 4, 0xFF, 4);
        }
      }
    }
  }
}

// The characters in the atlas's order, rows joined by line breaks.
CTString CharacterList(void)
{
  CTString strList;
  for (INDEX iGlyph = 0; iGlyph < GLYPH_COUNT; iGlyph++) {
    if (iGlyph > 0 && iGlyph % FONT_CHARS_PER_ROW == 0) {
      strList += "\n";
    }
    const char achChar[2] = {(char)(GLYPH_FIRST + iGlyph), 0};
    strList += achChar;
  }
  return strList;
}

// Where a file the host writes lies on the disk.
CTFileName WrittenPath(const CTFileName &fnm)
{
  CTFileName fnmFull;
  ExpandFilePath(EXPAND_WRITE, fnm, fnmFull);
  return fnmFull;
}

// One texture from a picture drawn in code, then its line. The file being made is noted for
// the error line.
void WriteTexture_t(const CTString &strTexture, const CImageInfo &ii, INDEX mexWidth, INDEX ctMipmaps,
                    CTString &strFile)
{
  strFile = strTexture;
  const CTFileName fnmTexture = strTexture;
  const CTFileName fnmPicture = CTString("Temp/" + fnmTexture.FileName() + ".tga");
  ii.SaveTGA_t(fnmPicture);
  CreateTexture_t(fnmPicture, fnmTexture, mexWidth, ctMipmaps, FALSE);
  CTextureData td;
  td.Load_t(fnmTexture);
  printf("%s: %s\n", (const char *)strTexture, (const char *)td.GetDescription());
}

}  // namespace

// One font: its atlas texture (one fine level, a mexel a pixel), then the font made from it
// and the list of its characters, handed over by its full path.
void WriteFont_t(const FontSpec &fs, CTString &strFile)
{
  CImageInfo ii;
  DrawAtlas(ii, fs);
  const CTString strTexture = CTString(fs.strName) + ".tex";
  WriteTexture_t(strTexture, ii, fs.pixAtlasWidth, 1, strFile);

  strFile = CTString(fs.strName) + ".fnt";
  const CTFileName fnmList = CTString("Temp/" + CTFileName(strFile).FileName() + ".txt");
  CharacterList().SaveKeepCRLF_t(fnmList);
  CFontData fd;
  fd.Make_t(strTexture, fs.pixCellWidth, fs.pixCellHeight, WrittenPath(fnmList), FALSE);
  fd.Save_t(strFile);
  CFontData fdLoaded;
  fdLoaded.Load_t(strFile);
  printf("%s: %dx%d cells, texture %s\n", (const char *)strFile, fdLoaded.fd_pixCharWidth, fdLoaded.fd_pixCharHeight,
         (const char *)fdLoaded.fd_fnmTexture);
}

int MakeTextures(void)
{
  CTString strFile;
  try {
    CImageInfo ii;
    DrawWall(ii);
    WriteTexture_t("Textures/ZT_Wall.tex", ii, WALL_MEXELS, WALL_MIPMAPS, strFile);
    DrawFloor(ii);
    WriteTexture_t("Textures/ZT_Floor.tex", ii, WALL_MEXELS, WALL_MIPMAPS, strFile);
    // the first layer of every new terrain, and under the other name the code uses the texture
    // of models and brushes whose own texture does not load
    WriteTexture_t("Textures/Editor/Default.TEX", ii, WALL_MEXELS, WALL_MIPMAPS, strFile);
    WriteTexture_t("Textures/Editor/Default.tex", ii, WALL_MEXELS, WALL_MIPMAPS, strFile);
    for (const FontSpec &fs : _afsFonts) {
      WriteFont_t(fs, strFile);
    }
  } catch (char *strError) {
    fprintf(stderr, "%s: %s\n", (const char *)strFile, strError);
    return 1;
  }
  return 0;
}
