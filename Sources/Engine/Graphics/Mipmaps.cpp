#include <Engine/Graphics/Mipmaps.h>

SLONG GetMipmapOffset(INDEX iMipLevel, INDEX pixWidth, INDEX pixHeight)
{
  SLONG slOffset = 0;
  for (INDEX iLevel = 0; iLevel < iMipLevel; iLevel++) {
    slOffset += pixWidth * pixHeight;
    if (pixWidth == 1 || pixHeight == 1) {
      break;
    }
    pixWidth >>= 1;
    pixHeight >>= 1;
  }
  return slOffset;
}

INDEX ClampTextureSize(INDEX pixClampSize, INDEX pixClampDimension, INDEX pixWidth, INDEX pixHeight)
{
  INDEX ctSkipped = 0;
  while (((SQUAD)pixWidth * pixHeight > pixClampSize || pixWidth > pixClampDimension || pixHeight > pixClampDimension) &&
         (pixWidth > 1 || pixHeight > 1)) {
    pixWidth = pixWidth > 1 ? pixWidth >> 1 : 1;
    pixHeight = pixHeight > 1 ? pixHeight >> 1 : 1;
    ctSkipped++;
  }
  return ctSkipped;
}

INDEX GetMipmapOfSize(INDEX pixWantedSize, ULONG *&pulFrame, INDEX &pixWidth, INDEX &pixHeight)
{
  INDEX ctSkipped = 0;
  while (pixWidth * pixHeight > pixWantedSize && pixWidth > 1 && pixHeight > 1) {
    pulFrame += pixWidth * pixHeight;
    pixWidth >>= 1;
    pixHeight >>= 1;
    ctSkipped++;
  }
  return ctSkipped;
}

void MakeMipmapTable(INDEX pixWidth, INDEX pixHeight, MipmapTable &mmt)
{
  mmt.mmt_ctMipmaps = 0;
  mmt.mmt_slTotalSize = 0;
  for (;;) {
    mmt.mmt_aslOffsets[mmt.mmt_ctMipmaps++] = mmt.mmt_slTotalSize;
    mmt.mmt_slTotalSize += pixWidth * pixHeight;
    if (pixWidth <= 1 || pixHeight <= 1 || mmt.mmt_ctMipmaps == 16) {
      break;
    }
    pixWidth >>= 1;
    pixHeight >>= 1;
  }
}

// A diagnostic: each level from the given one on gets its own tint, so the level a surface
// shows can be seen.
void ColorizeMipmaps(INDEX i1stMipmapToColorize, ULONG *pulMipmaps, INDEX pixWidth, INDEX pixHeight)
{
  static const ULONG aulTints[] = {0x00FF0000UL, 0x0000FF00UL, 0x000000FFUL, 0x00FFFF00UL, 0x00FF00FFUL, 0x0000FFFFUL};
  INDEX iLevel = 0;
  while (pixWidth >= 1 && pixHeight >= 1) {
    const INDEX ctTexels = pixWidth * pixHeight;
    if (iLevel >= i1stMipmapToColorize) {
      // texels are red, green, blue bytes in memory: a tint keeps half of each and adds half of its own
      const ULONG ulTint = aulTints[(iLevel - i1stMipmapToColorize) % 6];
      for (INDEX i = 0; i < ctTexels; i++) {
        pulMipmaps[i] = ((pulMipmaps[i] >> 1) & 0x7F7F7F7FUL) + ((ulTint >> 1) & 0x7F7F7F7FUL);
      }
    }
    pulMipmaps += ctTexels;
    if (pixWidth == 1 || pixHeight == 1) {
      break;
    }
    pixWidth >>= 1;
    pixHeight >>= 1;
    iLevel++;
  }
}
