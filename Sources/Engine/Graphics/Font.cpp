#include <Engine/Graphics/Font.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <algorithm>
#include <cstring>

namespace {

// A character list is named by its own path, not relative to the installation; the
// installation comes back however the reading ends.
class OwnPath {
public:
  OwnPath(void) : op_fnmApplication(_fnmApplicationPath) { IgnoreApplicationPath(); }
  ~OwnPath(void) { _fnmApplicationPath = op_fnmApplication; }

private:
  CTFileName op_fnmApplication;
};

}  // namespace

void CFontCharData::Read_t(CTStream *istr)
{
  *istr >> fcd_pixX >> fcd_pixY >> fcd_pixStart >> fcd_pixEnd;
}

void CFontCharData::Write_t(CTStream *ostr)
{
  *ostr << fcd_pixX << fcd_pixY << fcd_pixStart << fcd_pixEnd;
}

CFontData::CFontData(void)
{
  fd_pixCharSpacing = 0;
  fd_pixLineSpacing = 0;
  fd_pixCharWidth = 0;
  fd_pixCharHeight = 0;
  fd_bFixedWidth = FALSE;
  fd_ptdTexture = NULL;
}

CFontData::~CFontData(void)
{
  Clear();
}

void CFontData::Clear(void)
{
  if (fd_ptdTexture == NULL) {
    return;
  }
  fd_fnmTexture = CTString("");
  fd_ptdTexture->RemReference_internal();
  fd_ptdTexture = NULL;
}

void CFontData::Read_t(CTStream *istr)
{
  Clear();
  istr->ExpectID_t("FTTF");
  *istr >> fd_fnmTexture;
  *istr >> fd_pixCharWidth >> fd_pixCharHeight;
  for (INDEX iChar = 0; iChar < 256; iChar++) {
    fd_afcdChars[iChar].Read_t(istr);
  }
  fd_ptdTexture = _pTextureStock->Obtain_t(fd_fnmTexture);
  fd_ptdTexture->Force(TEX_CONSTANT);

  fd_bFixedWidth = FALSE;
  fd_pixCharSpacing = 1;
  fd_pixLineSpacing = 1;
  // the space is half a cell wide whatever the file says
  fd_afcdChars[INDEX(' ')].fcd_pixStart = 0;
  fd_afcdChars[INDEX(' ')].fcd_pixEnd = fd_pixCharWidth / 2;
}

void CFontData::Write_t(CTStream *ostr)
{
  ostr->WriteID_t("FTTF");
  *ostr << fd_fnmTexture;
  *ostr << fd_pixCharWidth << fd_pixCharHeight;
  for (INDEX iChar = 0; iChar < 256; iChar++) {
    fd_afcdChars[iChar].Write_t(ostr);
  }
}

void CFontData::Make_t(const CTFileName &fnTexture, INDEX pixCharWidth, INDEX pixCharHeight,
                       const CTFileName &fnOrderFile, BOOL bUseAlpha)
{
  // a font made again lets go of its earlier texture
  Clear();
  fd_fnmTexture = fnTexture;
  fd_ptdTexture = _pTextureStock->Obtain_t(fnTexture);
  // the cells are scanned in the frames, which must stay as the file holds them
  fd_ptdTexture->Force(TEX_STATIC | TEX_CONSTANT);
  CTString strList;
  {
    OwnPath op;
    strList.Load_t(fnOrderFile);
  }
  fd_pixCharWidth = pixCharWidth;
  fd_pixCharHeight = pixCharHeight;

  const char *pchList = strList;
  const INDEX ctChars = (INDEX)strlen(pchList);
  if (ctChars == 0 || pchList[0] == '\n') {
    FatalError("Invalid font definition ASCII file.");
  }
  // the first line holds one row's characters; each row ends with a line break
  const char *pchBreak = strchr(pchList, '\n');
  const INDEX ctPerRow = pchBreak != NULL ? (INDEX)(pchBreak - pchList) : ctChars;
  const SQUAD sqTexWidth = fd_ptdTexture->GetPixWidth(), sqTexHeight = fd_ptdTexture->GetPixHeight();
  INDEX iChar = 0;
  for (INDEX iRow = 0; iChar < ctChars; iRow++) {
    for (INDEX iCol = 0; iCol < ctPerRow && iChar < ctChars; iCol++) {
      const SQUAD sqX = (SQUAD)iCol * pixCharWidth, sqY = (SQUAD)iRow * pixCharHeight;
      if (fd_ptdTexture->td_pulFrames == NULL || pixCharWidth < 0 || pixCharHeight < 0
          || sqX + pixCharWidth > sqTexWidth || sqY + pixCharHeight > sqTexHeight) {
        ThrowF_t(TRANS("Characters of \"%s\" lie outside the font texture."), (const char *)fnOrderFile);
      }
      // a code of 128 or more is its own record, not one before the array
      CFontCharData &fcd = fd_afcdChars[(UBYTE)pchList[iChar++]];
      fcd.fcd_pixX = (INDEX)sqX;
      fcd.fcd_pixY = (INDEX)sqY;
      ScanInk(fcd, bUseAlpha);
    }
    iChar++;
  }
  fd_afcdChars[INDEX(' ')].fcd_pixStart = 0;
  fd_afcdChars[INDEX(' ')].fcd_pixEnd = fd_pixCharWidth / 2;
  fd_bFixedWidth = FALSE;
}

// Frame 0, level 0: a pixel has ink when its colour is not black, or with alpha counting, when
// any of its bytes is set.
void CFontData::ScanInk(CFontCharData &fcd, BOOL bUseAlpha)
{
  const INDEX pixTexWidth = fd_ptdTexture->GetPixWidth();
  const UBYTE *pubCell = (const UBYTE *)(fd_ptdTexture->td_pulFrames + fcd.fcd_pixY * pixTexWidth + fcd.fcd_pixX);
  const ULONG ulInk = bUseAlpha ? 0xFFFFFFFFUL : 0x00FFFFFFUL;
  fcd.fcd_pixStart = fd_pixCharWidth;
  fcd.fcd_pixEnd = 1;
  for (INDEX iCol = 0; iCol < fd_pixCharWidth; iCol++) {
    for (INDEX iLine = 0; iLine < fd_pixCharHeight; iLine++) {
      const UBYTE *pub = pubCell + (iLine * pixTexWidth + iCol) * 4;
      const ULONG ulPixel = pub[0] | (pub[1] << 8) | (pub[2] << 16) | ((ULONG)pub[3] << 24);
      if (ulPixel & ulInk) {
        fcd.fcd_pixStart = std::min(fcd.fcd_pixStart, iCol);
        fcd.fcd_pixEnd = iCol + 1;
        break;
      }
    }
  }
}
