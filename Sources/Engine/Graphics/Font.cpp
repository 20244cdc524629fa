#include <Engine/Graphics/Font.h>

#include <Engine/Base/Stream.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Templates/Stock_CTextureData.h>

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
