#pragma once
// A font for the text tests and the text fuzz target, made with the engine's own texture
// writer: 8 x 16 cells in a 128 x 256 texture, character c in column c % 16 and row c / 16,
// ink in columns 1..5 of every cell ("end" one past the last) and rows 0..14; the last row,
// never drawn, is red.

#include <Engine/Base/Memory.h>
#include <Engine/Graphics/Font.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <functional>

namespace fonttest {

inline const INDEX _pixCellW = 8, _pixCellH = 16;

// A texture file of the given size in pixels, at first mip 0, its pixels (0xAABBGGRR words)
// from the function; its directory must exist.
inline void WriteTexture(const CTFileName &fnm, INDEX pixWidth, INDEX pixHeight,
                         const std::function<ULONG(INDEX, INDEX)> &funPixel)
{
  ULONG *pul = (ULONG *)AllocMemory(pixWidth * pixHeight * 4);
  for (INDEX j = 0; j < pixHeight; j++) {
    for (INDEX i = 0; i < pixWidth; i++) {
      pul[j * pixWidth + i] = funPixel(i, j);
    }
  }
  CImageInfo ii;
  ii.Attach((UBYTE *)pul, pixWidth, pixHeight, 32);
  CTextureData td;
  td.Create_t(&ii, pixWidth, 1, TRUE);
  td.Save_t(fnm);
}

// The font, its texture written to the given file and taken from the stock.
inline void MakeFont(CFontData &fd, const CTFileName &fnmTexture, BOOL bFixedWidth = FALSE)
{
  WriteTexture(fnmTexture, 16 * _pixCellW, 16 * _pixCellH, [](INDEX i, INDEX j) {
    const INDEX iCol = i % _pixCellW, iRow = j % _pixCellH;
    if (iRow == _pixCellH - 1) {
      return (ULONG)0xFF0000FF;
    }
    return (ULONG)(iCol >= 1 && iCol <= 5 ? 0xFFFFFFFF : 0x00FFFFFF);
  });
  fd.fd_ptdTexture = _pTextureStock->Obtain_t(fnmTexture);
  fd.fd_pixCharWidth = _pixCellW;
  fd.fd_pixCharHeight = _pixCellH;
  fd.fd_bFixedWidth = bFixedWidth;
  fd.fd_pixCharSpacing = 1;
  fd.fd_pixLineSpacing = 2;
  for (INDEX c = 0; c < 256; c++) {
    CFontCharData &fcd = fd.fd_afcdChars[c];
    fcd.fcd_pixX = (c % 16) * _pixCellW;
    fcd.fcd_pixY = (c / 16) * _pixCellH;
    fcd.fcd_pixStart = 1;
    fcd.fcd_pixEnd = 6;
  }
}

} // namespace fonttest
