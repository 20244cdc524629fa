// Text on draw ports: every character a quad cut from the font's texture, the whole text one
// batch of the common arrays. Scales are 16.16 fixed point. In code mode 1 a '^' starts a code:
//   ^cRRGGBB colour   ^aAA alpha   ^fD blink at speed 2D+1   ^b bold   ^i italic
//   ^C ^A ^F ^B ^I    each back to how the call began   ^r all of them back
//   ^o                from here on codes apply only while gfx_bDecoratedText is set
//   ^^                one '^'
// Any other letter after '^' ends the text. Code mode -1 draws '^' as it is; any other mode
// skips the codes without applying them.

#include <Engine/Graphics/DrawPort.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/DrawPort_internal.h>
#include <Engine/Graphics/Font.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Functions.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Argument characters of a code letter.
INDEX CodeArguments(char chCode)
{
  return chCode == 'c' ? 6 : chCode == 'a' ? 2 : chCode == 'f' ? 1 : 0;
}

BOOL IsCode(char chCode)
{
  return chCode != 0 && strchr("cafbioCAFBIr", chCode) != NULL;
}

// A code's hexadecimal argument, read as strtoul reads it: up to the first character that is
// not part of a number.
ULONG ReadHex(const char *pchDigits, INDEX ctDigits)
{
  char achDigits[8] = {};
  memcpy(achDigits, pchDigits, ctDigits);
  return (ULONG)(strtoul(achDigits, NULL, 16) & 0xFFFFFFFFUL);
}

// Where the characters of a font go at a port's scale.
struct TextLayout {
  const CFontData &tl_fd;
  SLONG tl_slFX, tl_slFY;     // 16.16 horizontal and vertical scales
  INDEX tl_pixLetterGap;

  TextLayout(const CFontData &fd, const CDrawPort &dp)
    : tl_fd(fd),
      tl_slFX(FloatToInt(dp.dp_fTextScale * dp.dp_fTextStretchX * 65536.0f)),
      tl_slFY(FloatToInt(dp.dp_fTextScale * 65536.0f)),
      tl_pixLetterGap(dp.dp_pixLetterGap)
  {
  }
  const CFontCharData &Char(UBYTE ub) const { return tl_fd.fd_afcdChars[ub]; }
  // Pixels from one pen position to the next.
  INDEX Advance(UBYTE ub) const
  {
    if (tl_fd.fd_bFixedWidth) {
      return ((tl_fd.fd_pixCharWidth * tl_slFX) >> 16) + tl_pixLetterGap;
    }
    const CFontCharData &fcd = Char(ub);
    return (((fcd.fcd_pixEnd - fcd.fcd_pixStart) * tl_slFX) >> 16) + tl_pixLetterGap;
  }
  // Left edge of the character's cell: its ink starts at the pen, or, in a fixed-width font,
  // sits centred in a cell rounded up to whole pixels.
  INDEX CellLeft(UBYTE ub, INDEX pixPen) const
  {
    const CFontCharData &fcd = Char(ub);
    INDEX pixLeft = pixPen - ((fcd.fcd_pixStart * tl_slFX) >> 16);
    if (tl_fd.fd_bFixedWidth) {
      const SLONG slCell = (tl_fd.fd_pixCharWidth * tl_slFX + 65536) & ~65535;
      pixLeft += (slCell - (fcd.fcd_pixEnd - fcd.fcd_pixStart) * tl_slFX) >> 17;
    }
    return pixLeft;
  }
  INDEX CellWidth(void) const { return (tl_fd.fd_pixCharWidth * tl_slFX) >> 16; }
  // The cell's last texel row is not drawn.
  INDEX LineHeight(void) const { return ((tl_fd.fd_pixCharHeight - 1) * tl_slFY) >> 16; }
};

// The look of the characters while a text is walked.
struct TextLook {
  COLOR lk_colRGB;        // red, green and blue bits of a COLOR
  ULONG lk_ulAlpha;
  BOOL lk_bBold, lk_bItalic;
  INDEX lk_iBlink;        // blinking speed, 0 for none
};

} // namespace

void CDrawPort::SetFont(CFontData *pfd)
{
  dp_pFont = pfd;
  dp_pixLetterGap = pfd->fd_pixCharSpacing;
  dp_pixLineGap = pfd->fd_pixLineSpacing;
  dp_fTextScale = 1.0f;
  dp_fTextStretchX = 1.0f;
  dp_iCodeMode = 1;
}

INDEX CDrawPort::GetTextWidth(const CTString &strText) const
{
  if (dp_pFont == NULL) {
    return 0;
  }
  const TextLayout tl(*dp_pFont, *this);
  const char *pchText = strText;
  const INDEX ctChars = (INDEX)strlen(pchText);
  INDEX pixWidest = 0, pixLine = 0;
  for (INDEX i = 0; i < ctChars; i++) {
    char ch = pchText[i];
    if (ch == '\t') {
      continue;
    }
    if (ch == '\n') {
      pixWidest = std::max(pixWidest, pixLine);
      pixLine = 0;
      continue;
    }
    if (ch == '^' && dp_iCodeMode != -1) {
      const char chCode = pchText[i + 1];
      if (IsCode(chCode)) {
        i = std::min(i + 1 + CodeArguments(chCode), ctChars);
        continue;
      }
      if (chCode == 0) {
        break;
      }
      // the letter of an unknown code, or the second '^', is measured
      ch = chCode;
      i++;
    }
    pixLine += tl.Advance((UBYTE)ch);
  }
  return std::max(pixWidest, pixLine);
}

void CDrawPort::PutText(const CTString &strText, INDEX pixX0, INDEX pixY0, const COLOR colBlend) const
{
  if (pixY0 > dp_pixHeight || pixX0 > dp_pixWidth || dp_pFont == NULL) {
    return;
  }
  const CFontData &fd = *dp_pFont;
  const TextLayout tl(fd, *this);
  gfxSetTextureWrapping(GFX_WRAP_REPEAT, GFX_WRAP_REPEAT);
  fd.fd_ptdTexture->SetAsCurrent(0);
  DP_Set2DState();

  const COLOR colBase = DP_AdjustColor(colBlend);
  const TextLook lookBase = {colBase & 0xFFFFFF00U, colBlend & 0xFFU, FALSE, FALSE, 0};
  TextLook look = lookBase;
  const FLOAT fTime = (FLOAT)((DOUBLE)_pGfx->gl_tvLastSwap.tv_llValue / (DOUBLE)_pTimer->tm_llCounterFrequency);

  const char *pchText = strText;
  const INDEX ctChars = (INDEX)strlen(pchText);
  DP_EmptyCommonArrays();
  if (ctChars == 0) {
    return;
  }
  // room for every character in bold
  GFXVertex4 *pvtx = &_avtxCommon.Push(ctChars * 8);
  GFXTexCoord *ptex = &_atexCommon.Push(ctChars * 8);
  GFXColor *pcol = &_acolCommon.Push(ctChars * 8);
  INDEX ctQuads = 0;

  const FLOAT fTexWidth = (FLOAT)fd.fd_ptdTexture->GetPixWidth();
  const FLOAT fTexHeight = (FLOAT)fd.fd_ptdTexture->GetPixHeight();
  const INDEX pixCellW = tl.CellWidth(), pixLineH = tl.LineHeight();
  const FLOAT fItalic = pixLineH * dp_fTextScale * dp_fTextStretchX * 0.2f;
  const FLOAT fBold = fd.fd_pixCharWidth * dp_fTextScale * dp_fTextStretchX * 0.1f;
  BOOL bDecorationGated = FALSE;
  INDEX pixX = pixX0, pixY = pixY0;

  for (INDEX i = 0; i < ctChars; i++) {
    char ch = pchText[i];
    if (ch == '\t') {
      continue;
    }
    if (ch == '\n') {
      pixY += pixLineH + dp_pixLineGap;
      pixX = pixX0;
      if (pixY > dp_pixHeight) {
        break;
      }
      continue;
    }
    if (ch == '^' && dp_iCodeMode != -1) {
      const char chCode = pchText[++i];
      const BOOL bApply = dp_iCodeMode == 1 && (!bDecorationGated || gfx_bDecoratedText);
      if (chCode != '^') {
        if (!IsCode(chCode)) {
          break;
        }
        const INDEX ctArguments = CodeArguments(chCode);
        if (i + ctArguments >= ctChars) {
          // a code cut short by the end of the text does nothing
          break;
        }
        const char *pchArguments = pchText + i + 1;
        i += ctArguments;
        if (chCode == 'o') {
          bDecorationGated = TRUE;
        }
        if (!bApply) {
          continue;
        }
        switch (chCode) {
        case 'c': look.lk_colRGB = DP_AdjustColor(ReadHex(pchArguments, 6) << 8) & 0xFFFFFF00U; break;
        case 'a': look.lk_ulAlpha = ReadHex(pchArguments, 2) & 0xFF; break;
        case 'f': look.lk_iBlink = 2 * (Clamp((INDEX)(UBYTE)pchArguments[0], (INDEX)'0', (INDEX)'9') - '0') + 1; break;
        case 'b': look.lk_bBold = TRUE; break;
        case 'i': look.lk_bItalic = TRUE; break;
        case 'C': look.lk_colRGB = lookBase.lk_colRGB; break;
        case 'A': look.lk_ulAlpha = lookBase.lk_ulAlpha; break;
        case 'F': look.lk_iBlink = 0; break;
        case 'B': look.lk_bBold = FALSE; break;
        case 'I': look.lk_bItalic = FALSE; break;
        case 'r': look = lookBase; break;
        }
        continue;
      }
    }

    const UBYTE ub = (UBYTE)ch;
    const CFontCharData &fcd = tl.Char(ub);
    const INDEX pixLeft = tl.CellLeft(ub, pixX);
    pixX += tl.Advance(ub);
    if (pixLeft > dp_pixWidth || pixLeft + fcd.fcd_pixEnd < 0) {
      continue;
    }
    ULONG ulAlpha = look.lk_ulAlpha;
    if (look.lk_iBlink > 0) {
      const FLOAT fPhase = look.lk_iBlink * fTime;
      ulAlpha = (ULONG)(INDEX)((std::sin((DOUBLE)fPhase) * 0.5 + 0.5) * look.lk_ulAlpha);
    }
    const GFXColor gcol = DP_ToGFXColor(look.lk_colRGB | (ulAlpha & 0xFF));
    const FLOAT fL = (FLOAT)pixLeft, fR = (FLOAT)(pixLeft + pixCellW);
    const FLOAT fT = (FLOAT)pixY, fB = (FLOAT)(pixY + pixLineH);
    const FLOAT fShift = look.lk_bItalic ? fItalic : 0.0f;
    const FLOAT fU0 = fcd.fcd_pixX / fTexWidth, fU1 = (fcd.fcd_pixX + fd.fd_pixCharWidth) / fTexWidth;
    const FLOAT fV0 = fcd.fcd_pixY / fTexHeight, fV1 = (fcd.fcd_pixY + fd.fd_pixCharHeight - 1) / fTexHeight;
    for (INDEX iCopy = 0; iCopy < (look.lk_bBold ? 2 : 1); iCopy++) {
      const FLOAT fMove = iCopy * fBold;
      pvtx[0] = {fL + fShift + fMove, fT, 0.0f, 0, 0.0f};
      pvtx[1] = {fL + fMove, fB, 0.0f, 0, 0.0f};
      pvtx[2] = {fR + fMove, fB, 0.0f, 0, 0.0f};
      pvtx[3] = {fR + fShift + fMove, fT, 0.0f, 0, 0.0f};
      ptex[0] = {fU0, fV0};
      ptex[1] = {fU0, fV1};
      ptex[2] = {fU1, fV1};
      ptex[3] = {fU1, fV0};
      pcol[0] = pcol[1] = pcol[2] = pcol[3] = gcol;
      pvtx += 4;
      ptex += 4;
      pcol += 4;
      ctQuads++;
    }
  }
  _avtxCommon.ssa_ctUsed = _atexCommon.ssa_ctUsed = _acolCommon.ssa_ctUsed = ctQuads * 4;
  gfxFlushQuads();
}

void CDrawPort::PutTextC(const CTString &strText, INDEX pixX0, INDEX pixY0, const COLOR colBlend) const
{
  PutText(strText, pixX0 - (INDEX)((ULONG)GetTextWidth(strText) >> 1), pixY0, colBlend);
}

void CDrawPort::PutTextCXY(const CTString &strText, INDEX pixX0, INDEX pixY0, const COLOR colBlend) const
{
  const INDEX pixTextHeight = dp_pFont != NULL ? (INDEX)(dp_pFont->fd_pixCharHeight * dp_fTextScale) : 0;
  PutText(strText, pixX0 - GetTextWidth(strText) / 2, pixY0 - pixTextHeight / 2, colBlend);
}

void CDrawPort::PutTextR(const CTString &strText, INDEX pixX0, INDEX pixY0, const COLOR colBlend) const
{
  PutText(strText, pixX0 - GetTextWidth(strText), pixY0, colBlend);
}
