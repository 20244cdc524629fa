// Texture placeholders: 64 x 64 pixels, 2 m wide, every mip level averaged. The picture goes by
// the path: the particle drawers read gradients and heat maps texel by texel, so those are a
// ramp from a colour to transparent; particles, flares and effects are a soft white blob; the
// simple model shadow a dark one; interface pictures a framed icon; everything else a checker
// of two colours taken from the path's CRC, labelled with the name's first letter, so that a
// screenshot tells which file lies where.

#include "Placeholders.h"
#include "Manifest.h"
#include "../../Host/Glyphs.h"

#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Memory.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Texture.h>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace datagen {

namespace {

const INDEX SIDE = TEXTURE_PIXELS;
const INDEX MIPMAPS = 7;       // every level of a 64-pixel side

struct Pixel {
  UBYTE r, g, b, a;
};

// Two bytes of colour from the path, never so dark that a label cannot be read on them.
Pixel ColourOf(const std::string &strPath, INDEX iShift)
{
  const std::string strLower = ToLower(strPath);
  const ULONG ulCRC = crc32(0, (const Bytef *)strLower.data(), (uInt)strLower.size());
  const ULONG ul = (ulCRC >> iShift) | (ulCRC << ((32 - iShift) & 31));
  return {(UBYTE)(0x40 | (ul & 0xBF)), (UBYTE)(0x40 | ((ul >> 8) & 0xBF)), (UBYTE)(0x40 | ((ul >> 16) & 0xBF)), 0xFF};
}

class Picture {
public:
  Picture(CImageInfo &ii, INDEX iBits) : m_ii(ii), m_ctBytes(iBits / 8)
  {
    UBYTE *pub = (UBYTE *)AllocMemory(SIDE * SIDE * m_ctBytes);
    memset(pub, 0, SIDE * SIDE * m_ctBytes);
    ii.Clear();
    ii.Attach(pub, SIDE, SIDE, iBits);
  }
  void Set(INDEX x, INDEX y, Pixel px) { memcpy(m_ii.ii_pubPicture + (y * SIDE + x) * m_ctBytes, &px, m_ctBytes); }
  // The glyph of the character, each of its dots a square of iScale pixels, its top left at x, y.
  void Letter(char ch, INDEX x0, INDEX y0, INDEX iScale, Pixel px)
  {
    const INDEX iGlyph = (unsigned char)ch - GLYPH_FIRST;
    if (iGlyph < 0 || iGlyph >= GLYPH_COUNT) {
      return;
    }
    for (INDEX y = 0; y < GLYPH_HEIGHT * iScale; y++) {
      for (INDEX x = 0; x < GLYPH_WIDTH * iScale; x++) {
        if (_aaubGlyphs[iGlyph][y / iScale] & (0x10 >> (x / iScale))) {
          Set(x0 + x, y0 + y, px);
        }
      }
    }
  }
  // The label of a picture: the name's first letter, large and in the middle.
  void Label(const std::string &strPath, Pixel px)
  {
    const std::string strName = std::filesystem::path(strPath).stem().string();
    const char ch = strName.empty() ? '?' : (char)toupper((unsigned char)strName[0]);
    const INDEX iScale = 6;
    Letter(ch, (SIDE - GLYPH_WIDTH * iScale) / 2, (SIDE - GLYPH_HEIGHT * iScale) / 2, iScale, px);
  }

private:
  CImageInfo &m_ii;
  INDEX m_ctBytes;   // 3 for an opaque picture, 4 with alpha
};

// 1 within a texel and a half of the middle, falling smoothly to 0 at the picture's edge.
UBYTE RadialAlpha(INDEX x, INDEX y)
{
  const double dMiddle = (SIDE - 1) * 0.5;
  const double dRadius = std::hypot(x - dMiddle, y - dMiddle);
  const double dLinear = std::clamp((dMiddle - dRadius) / (dMiddle - 1.5), 0.0, 1.0);
  return (UBYTE)std::lround(255.0 * dLinear * dLinear * (3.0 - 2.0 * dLinear));
}

bool Contains(const std::string &strLower, const char *strPart)
{
  return strLower.find(strPart) != std::string::npos;
}

}  // namespace

PictureKind PictureOf(const std::string &strPath)
{
  const std::string str = ToLower(strPath);
  if (Contains(str, "gradient") || Contains(str, "/heatmaps/")) {
    return PictureKind::Gradient;
  }
  if (Contains(str, "shadow/simplemodelshadow")) {
    return PictureKind::ModelShadow;
  }
  if (Contains(str, "/interface/")) {
    return PictureKind::Interface;
  }
  if (Contains(str, "/particles/") || Contains(str, "flare") || Contains(str, "/effects/")) {
    return PictureKind::Blob;
  }
  return PictureKind::Checker;
}

void DrawPicture(CImageInfo &ii, const std::string &strPath)
{
  const PictureKind pk = PictureOf(strPath);
  Picture pic(ii, pk == PictureKind::Checker ? 24 : 32);
  const Pixel pxColour = ColourOf(strPath, 0);
  switch (pk) {
  case PictureKind::Gradient:
    // the first column opaque, the last transparent, every row alike
    for (INDEX y = 0; y < SIDE; y++) {
      for (INDEX x = 0; x < SIDE; x++) {
        pic.Set(x, y, {pxColour.r, pxColour.g, pxColour.b, (UBYTE)((SIDE - 1 - x) * 255 / (SIDE - 1))});
      }
    }
    break;
  case PictureKind::ModelShadow:
  case PictureKind::Blob: {
    const UBYTE ubGrey = pk == PictureKind::Blob ? 0xFF : 0x00;
    for (INDEX y = 0; y < SIDE; y++) {
      for (INDEX x = 0; x < SIDE; x++) {
        pic.Set(x, y, {ubGrey, ubGrey, ubGrey, RadialAlpha(x, y)});
      }
    }
    break;
  }
  case PictureKind::Interface:
    // a frame of 3 pixels around a dim translucent field, the letter in white
    for (INDEX y = 0; y < SIDE; y++) {
      for (INDEX x = 0; x < SIDE; x++) {
        const bool bFrame = x < 3 || y < 3 || x >= SIDE - 3 || y >= SIDE - 3;
        pic.Set(x, y, bFrame ? pxColour : Pixel{(UBYTE)(pxColour.r / 4), (UBYTE)(pxColour.g / 4), (UBYTE)(pxColour.b / 4), 0x80});
      }
    }
    pic.Label(strPath, {0xFF, 0xFF, 0xFF, 0xFF});
    break;
  case PictureKind::Checker: {
    const Pixel pxSecond = ColourOf(strPath, 13);
    for (INDEX y = 0; y < SIDE; y++) {
      for (INDEX x = 0; x < SIDE; x++) {
        pic.Set(x, y, ((x / 8 + y / 8) & 1) ? pxSecond : pxColour);
      }
    }
    pic.Label(strPath, {0xFF, 0xFF, 0xFF, 0xFF});
    break;
  }
  }
}

void WriteTexture_t(const std::string &strPath)
{
  CImageInfo ii;
  DrawPicture(ii, strPath);
  CTextureData td;
  td.Create_t(&ii, TEXTURE_MEXELS, MIPMAPS, FALSE);
  SaveSerial_t(td, strPath);
}

}  // namespace datagen
