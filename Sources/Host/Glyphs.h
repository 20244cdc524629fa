#pragma once
// The host's own glyphs of the printable characters 32 to 126, for the engine's default fonts:
// each 5 columns by 7 rows, row by row from the top, bit 4 the leftmost column.

#define GLYPH_FIRST 32
#define GLYPH_COUNT 95
#define GLYPH_WIDTH 5
#define GLYPH_HEIGHT 7

extern const unsigned char _aaubGlyphs[GLYPH_COUNT][GLYPH_HEIGHT];
