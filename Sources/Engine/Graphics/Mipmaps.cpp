#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Graphics/BitmapFilters.h>
#include <Engine/Graphics/GfxLibrary.h>

#include <algorithm>

INDEX GetMipmapOffset(INDEX iMipLevel, INDEX pixWidth, INDEX pixHeight)
{
  INDEX slOffset = 0;
  for (INDEX iLevel = 0; iLevel < iMipLevel; iLevel++) {
    slOffset += pixWidth * pixHeight;
    if (pixWidth <= 1 || pixHeight <= 1) {
      break;
    }
    pixWidth >>= 1;
    pixHeight >>= 1;
  }
  return slOffset;
}

void MakeMipmapTable(INDEX pixWidth, INDEX pixHeight, MipmapTable &mmt)
{
  mmt.mmt_pixWidth = pixWidth;
  mmt.mmt_pixHeight = pixHeight;
  mmt.mmt_ctLevels = 0;
  mmt.mmt_ctTotalPixels = 0;
  const INDEX ctMaxLevels = sizeof(mmt.mmt_aslOffsets) / sizeof(mmt.mmt_aslOffsets[0]);
  while (pixHeight > 0 && mmt.mmt_ctLevels < ctMaxLevels) {
    mmt.mmt_aslOffsets[mmt.mmt_ctLevels++] = (INDEX)mmt.mmt_ctTotalPixels;
    mmt.mmt_ctTotalPixels += (ULONG)pixWidth * (ULONG)pixHeight;
    if (pixWidth < 2) {
      break;
    }
    pixWidth >>= 1;
    pixHeight >>= 1;
  }
}

INDEX GetMipmapOfSize(INDEX pixWantedSize, ULONG *&pulFrame, INDEX &pixWidth, INDEX &pixHeight)
{
  if (pixWidth < 2) {
    return 0;
  }
  INDEX ctSkipped = 0;
  while (pixHeight > 1 && pixWidth * pixHeight > pixWantedSize) {
    // callers that want only the sizes pass no frame
    if (pulFrame != NULL) {
      pulFrame += pixWidth * pixHeight;
    }
    pixWidth >>= 1;
    pixHeight >>= 1;
    ctSkipped++;
    if (pixWidth <= 1) {
      break;
    }
  }
  return ctSkipped;
}

INDEX ClampTextureSize(INDEX pixClampSize, INDEX pixClampDimension, INDEX pixWidth, INDEX pixHeight)
{
  INDEX pixSide = std::max(pixWidth, pixHeight);
  if (pixSide < 2) {
    return 0;
  }
  SQUAD sqPixels = (SQUAD)pixWidth * pixHeight;
  INDEX ctSkipped = 0;
  while (sqPixels > pixClampSize || pixSide > pixClampDimension) {
    // counted before the side test: a side of 2 over its limit still drops one level
    ctSkipped++;
    if (pixSide < 4) {
      break;
    }
    sqPixels /= 4;
    pixSide /= 2;
  }
  return ctSkipped;
}

namespace {

// Byte by byte, rounded to nearest with the halves up. Bytes 0 and 2, then 1 and 3, are summed
// side by side in 16-bit lanes, which four bytes and the rounding cannot overflow.
inline ULONG AverageOf4(ULONG ul0, ULONG ul1, ULONG ul2, ULONG ul3)
{
  const ULONG ulLanes = 0x00FF00FFUL, ulRounding = 0x00020002UL;
  const ULONG ulEven = (ul0 & ulLanes) + (ul1 & ulLanes) + (ul2 & ulLanes) + (ul3 & ulLanes) + ulRounding;
  const ULONG ulOdd = (ul0 >> 8 & ulLanes) + (ul1 >> 8 & ulLanes) + (ul2 >> 8 & ulLanes) + (ul3 >> 8 & ulLanes) + ulRounding;
  return (ulEven >> 2 & ulLanes) | (ulOdd >> 2 & ulLanes) << 8;
}

// The next level of a w x h level at pulSrc, written to pulDst.
void HalveLevel(const ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight, BOOL bAverage)
{
  const INDEX pixHalfW = pixWidth / 2, pixHalfH = pixHeight / 2;
  for (INDEX j = 0; j < pixHalfH; j++) {
    // the upper half of the output keeps the blocks' top rows, the lower half their bottom rows
    // (a single output row keeps the top row); columns likewise
    const INDEX iRow = 2 * j < pixHalfH ? 0 : 1;
    for (INDEX i = 0; i < pixHalfW; i++) {
      const ULONG *pul = pulSrc + 2 * j * pixWidth + 2 * i;
      if (bAverage) {
        pulDst[j * pixHalfW + i] = AverageOf4(pul[0], pul[1], pul[pixWidth], pul[pixWidth + 1]);
      } else {
        const INDEX iColumn = 2 * i < pixHalfW ? 0 : 1;
        pulDst[j * pixHalfW + i] = pul[iRow * pixWidth + iColumn];
      }
    }
  }
}

}  // namespace

void MakeMipmaps(INDEX ctFineMips, ULONG *pulMipmaps, INDEX pixWidth, INDEX pixHeight, INDEX iFilter)
{
  if (pixWidth < 2 || pixHeight < 2) {
    return;
  }
  const BOOL bFilterBefore = iFilter != 0 && tex_bProgressiveFilter;
  const BOOL bFilterAfter = iFilter != 0 && !tex_bProgressiveFilter;
  ULONG *pulLevel = pulMipmaps;
  for (INDEX iLevel = 1; pixWidth >= 2 && pixHeight >= 2; iLevel++) {
    ULONG *pulNext = pulLevel + pixWidth * pixHeight;
    if (bFilterBefore) {
      FilterBitmap(iFilter, pulLevel, pulLevel, pixWidth, pixHeight, 0, 0);
    }
    HalveLevel(pulLevel, pulNext, pixWidth, pixHeight, iLevel < ctFineMips);
    if (bFilterAfter) {
      FilterBitmap(iFilter, pulLevel, pulLevel, pixWidth, pixHeight, 0, 0);
    }
    pulLevel = pulNext;
    pixWidth /= 2;
    pixHeight /= 2;
  }
}

// Each colour is ANDed into a level's pixels with its red, green and blue ORed with 0x3F and
// its alpha 0xFF, so the level keeps its pattern under the tint.
static const COLOR _acolMips[10] = {
  0xFF000000UL, 0x00FF0000UL, 0x0000FF00UL, 0x00FFFF00UL, 0xFF00FF00UL,
  0xFFFF0000UL, 0xFF000000UL, 0x00FF0000UL, 0x0000FF00UL, 0xFFFFFF00UL,
};

void ColorizeMipmaps(INDEX i1stMipmapToColorize, ULONG *pulMipmaps, INDEX pixWidth, INDEX pixHeight)
{
  pulMipmaps += GetMipmapOffset(i1stMipmapToColorize, pixWidth, pixHeight);
  for (INDEX i = 0; i < i1stMipmapToColorize; i++) {
    pixWidth >>= 1;
    pixHeight >>= 1;
  }
  const INDEX pixLonger = std::max(pixWidth, pixHeight);
  if (pixLonger > 1024) {
    return;
  }
  INDEX iColor = 10;
  for (INDEX pix = pixLonger; pix > 1; pix >>= 1) {
    iColor--;
  }
  for (; pixWidth >= 2 && pixHeight >= 2; iColor++) {
    // the colour word 0xRRGGBBAA as the bytes R, G, B, A of a pixel in memory
    const COLOR col = _acolMips[iColor] | 0x3F3F3FFFUL;
    const ULONG ulMask = ((col >> 24) & 0xFF) | (((col >> 16) & 0xFF) << 8) | (((col >> 8) & 0xFF) << 16) |
                         ((col & 0xFF) << 24);
    const INDEX ctPixels = pixWidth * pixHeight;
    for (INDEX i = 0; i < ctPixels; i++) {
      pulMipmaps[i] &= ulMask;
    }
    pulMipmaps += ctPixels;
    pixWidth >>= 1;
    pixHeight >>= 1;
  }
}
