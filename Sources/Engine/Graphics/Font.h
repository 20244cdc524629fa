#pragma once
// A font: a texture holding a grid of character cells, and for each of the 256 character codes
// where its cell lies and which of its columns carry ink. Fonts are not stocked: their owners
// create them, load them with CSerial::Load_t and delete them.
//
// The font file, little-endian: "FTTF", the texture's file name, cell width and height, then for
// codes 0 to 255 the cell's left edge, top edge, first inked column and one past the last.

#include <Engine/Base/Types.h>
#include <Engine/Base/Serial.h>

class CTextureData;

class ENGINE_API CFontCharData {
public:
  INDEX fcd_pixX;        // left edge of the cell in the font texture
  INDEX fcd_pixY;        // top edge of the cell
  INDEX fcd_pixStart;    // first column of the cell with ink
  INDEX fcd_pixEnd;      // one past the last column with ink

  CFontCharData(void) : fcd_pixX(0), fcd_pixY(0), fcd_pixStart(0), fcd_pixEnd(0) {}
  void Read_t(CTStream *istr);           // the four fields as 32-bit integers
  void Write_t(CTStream *ostr);
};

class ENGINE_API CFontData : public CSerial {
public:
  INDEX fd_pixCharSpacing;               // extra pixels between characters
  INDEX fd_pixLineSpacing;               // extra pixels between lines
  INDEX fd_pixCharWidth;                 // cell width
  INDEX fd_pixCharHeight;                // cell height
  BOOL fd_bFixedWidth;                   // text uses whole cells, not the ink extent
  CTFileName fd_fnmTexture;              // the font texture's file name
  CFontCharData fd_afcdChars[256];       // one entry per character code
  CTextureData *fd_ptdTexture;           // the texture, one reference in the texture stock; or NULL

  CFontData(void);                       // empty font, no texture
  ~CFontData(void) override;             // releases the texture
  void Clear(void) override;             // releases the texture; the other fields stay
  void Read_t(CTStream *istr) override;  // "FTTF", texture name, cell sizes, 256 records
  void Write_t(CTStream *ostr) override; // the same

  // tools: the font of a texture whose cells hold the characters a text file lists row by row
  void Make_t(const CTFileName &fnTexture, INDEX pixCharWidth, INDEX pixCharHeight, const CTFileName &fnOrderFile,
              BOOL bUseAlpha);

private:
  void ScanInk(CFontCharData &fcd, BOOL bUseAlpha); // the columns of a cell with ink
};
