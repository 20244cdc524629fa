#pragma once
// The host's texture-writing mode: draws the sample level's wall and floor pictures and the atlases
// of the engine's two default fonts in code, makes them into textures and fonts with the engine's
// writers, loads each file back and prints a line for it. A failure prints "FILE: message".
//
//   Textures/ZT_Wall.tex         64 x 64 opaque bricks, 2 m wide, 7 fine levels
//   Textures/ZT_Floor.tex        64 x 64 opaque checker of two greys, 2 m wide, 7 fine levels
//   Fonts/Console1.tex, .fnt     8 x 8 cells on a 128 x 64 atlas
//   Fonts/Display3-narrow.tex, .fnt  8 x 16 cells on a 128 x 128 atlas
//
// The pictures and the fonts' character lists are written to Temp/ on the way.

#include <Engine/Base/Types.h>

class CTString;

int MakeTextures(void); // 0 when every file was written and loads back, else 1

// A font drawn from the host's glyphs, white ink on transparent black, 16 characters a row.
struct FontSpec {
  const char *strName;               // the files' path without extension
  INDEX pixCellWidth, pixCellHeight;
  INDEX pixAtlasWidth, pixAtlasHeight;
  INDEX iGlyphScale;                 // glyph rows drawn this many times
  INDEX iGlyphWidthScale = 1;        // and glyph columns
};

// Writes the font's atlas ("NAME.tex") and the font ("NAME.fnt") with the engine's writers, loads
// both back and prints a line for each; strFile names the file being made when it throws.
void WriteFont_t(const FontSpec &fs, CTString &strFile);
