#include <Engine/Graphics/BitmapFilters.h>
#include <Engine/Base/Memory.h>

#include <algorithm>
#include <cstring>

// The arithmetic is that of 16-bit lanes, one per byte of a pixel: saturating adds and a
// signed multiply keeping the high half. Sums of a 3 x 3 neighbourhood never leave the
// signed 16-bit range, so plain integers give the lanes' results.

namespace {

inline ULONG Byte(ULONG ul, INDEX iByte) { return (ul >> (8 * iByte)) & 0xFF; }

void CopyCorner(const ULONG *pulSrc, ULONG *pulDst, INDEX pixCanvasWidth, INDEX pixCanvasHeight)
{
  if (pulSrc != pulDst) {
    memmove(pulDst, pulSrc, (size_t)pixCanvasWidth * pixCanvasHeight * sizeof(ULONG));
  }
}

// Weights of the last filter code used: kept between calls.
INDEX iLastFilter = 0;
SLONG slCorner, slEdge, slMiddle;
SLONG slFactor;  // ceil(65536 / sum of the weights)

void SetFilterWeights(INDEX iFilter)
{
  if (iFilter == iLastFilter) {
    return;
  }
  // corner, edge and middle weights of each code
  static const SLONG aiFilters[7][3] = {
    {0, 0, 1}, {0, 1, 16}, {0, 2, 8}, {1, 2, 7}, {1, 2, 3}, {3, 4, 5}, {1, 1, 1},
  };
  const SLONG *pslRow = aiFilters[std::abs(iFilter)];
  if (iFilter < 0) {
    // a negative code sharpens: the neighbours are taken away and the middle makes up for them
    slCorner = -pslRow[0];
    slEdge = -pslRow[1];
    slMiddle = pslRow[2] + 8 * (pslRow[0] + pslRow[1]);
  } else {
    slCorner = pslRow[0];
    slEdge = pslRow[1];
    slMiddle = pslRow[2];
  }
  const SLONG slDivisor = slMiddle + 4 * (slCorner + slEdge);
  slFactor = (65536 + slDivisor - 1) / slDivisor;
  iLastFilter = iFilter;
}

// One filtered row y of the corner into pulRow.
void FilterRow(const ULONG *pulSrc, ULONG *pulRow, INDEX y, INDEX pixWidth, INDEX pixHeight, INDEX pixStride)
{
  // rows and columns beyond the corner repeat its edge
  const ULONG *apulRows[3] = {
    pulSrc + (SQUAD)std::max(y - 1, 0) * pixStride,
    pulSrc + (SQUAD)y * pixStride,
    pulSrc + (SQUAD)std::min(y + 1, pixHeight - 1) * pixStride,
  };
  for (INDEX x = 0; x < pixWidth; x++) {
    const INDEX xL = std::max(x - 1, 0), xR = std::min(x + 1, pixWidth - 1);
    ULONG ulResult = 0;
    for (INDEX iByte = 0; iByte < 4; iByte++) {
      const SLONG slCorners = Byte(apulRows[0][xL], iByte) + Byte(apulRows[0][xR], iByte) +
                              Byte(apulRows[2][xL], iByte) + Byte(apulRows[2][xR], iByte);
      const SLONG slEdges = Byte(apulRows[0][x], iByte) + Byte(apulRows[2][x], iByte) +
                            Byte(apulRows[1][xL], iByte) + Byte(apulRows[1][xR], iByte);
      const SLONG slSum = slCorners * slCorner + slEdges * slEdge + (SLONG)Byte(apulRows[1][x], iByte) * slMiddle + 7;
      // the high half of the signed product, then packed to an unsigned byte
      const SLONG slValue = (slSum * slFactor) >> 16;
      ulResult |= (ULONG)std::clamp(slValue, 0, 255) << (8 * iByte);
    }
    pulRow[x] = ulResult;
  }
}

}  // namespace

void FilterBitmap(INDEX iFilter, ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight,
                  INDEX pixCanvasWidth, INDEX pixCanvasHeight)
{
  if (pixCanvasWidth == 0) {
    pixCanvasWidth = pixWidth;
  }
  if (pixCanvasHeight == 0) {
    pixCanvasHeight = pixHeight;
  }
  iFilter = std::clamp(iFilter, -6, 6);
  if (pixWidth < 4 || pixHeight < 4) {
    CopyCorner(pulSrc, pulDst, pixCanvasWidth, pixCanvasHeight);
    return;
  }
  SetFilterWeights(iFilter);
  // each row is written one row behind the one being filtered, so that the source rows it
  // reads are still unchanged when the two buffers are one
  ULONG *aulRows = (ULONG *)AllocMemory(2 * pixWidth * sizeof(ULONG));
  ULONG *apulRow[2] = {aulRows, aulRows + pixWidth};
  for (INDEX y = 0; y < pixHeight; y++) {
    FilterRow(pulSrc, apulRow[y & 1], y, pixWidth, pixHeight, pixCanvasWidth);
    if (y > 0) {
      memcpy(pulDst + (SQUAD)(y - 1) * pixCanvasWidth, apulRow[(y - 1) & 1], pixWidth * sizeof(ULONG));
    }
  }
  memcpy(pulDst + (SQUAD)(pixHeight - 1) * pixCanvasWidth, apulRow[(pixHeight - 1) & 1], pixWidth * sizeof(ULONG));
  FreeMemory(aulRows);
}

namespace {

// Ordered dithering patterns, rows y = 0..3, columns x = 0..3.
const UBYTE ulDither2[4][4] = {{2, 6, 2, 6}, {6, 2, 6, 2}, {2, 6, 2, 6}, {6, 2, 6, 2}};
const UBYTE ulDither3[4][4] = {{6, 2, 6, 2}, {0, 4, 0, 4}, {6, 2, 6, 2}, {0, 4, 0, 4}};
const UBYTE ulDither4[4][4] = {{15, 7, 13, 5}, {3, 11, 1, 9}, {12, 4, 14, 6}, {0, 8, 2, 10}};

// Adds a value to each byte, saturating at 255.
inline ULONG AddSaturated(ULONG ulPixel, ULONG ulByte0, ULONG ulByte1, ULONG ulByte2, ULONG ulByte3)
{
  const ULONG aulAdd[4] = {ulByte0, ulByte1, ulByte2, ulByte3};
  ULONG ulResult = 0;
  for (INDEX iByte = 0; iByte < 4; iByte++) {
    ulResult |= std::min(Byte(ulPixel, iByte) + aulAdd[iByte], (ULONG)255) << (8 * iByte);
  }
  return ulResult;
}

// Each byte of a pixel plus a bias below 128, saturating at 255: the low seven bits of each
// byte take the bias without carrying into the next byte, and a byte whose top bit was set
// and received a carry overflowed.
inline ULONG AddBiasSaturated(ULONG ulPixel, ULONG ulBias)
{
  const ULONG ulTops = 0x80808080UL;
  const ULONG ulLow = (ulPixel & ~ulTops) + ulBias;
  const ULONG ulOverflow = ulLow & ulPixel & ulTops;
  return (ulLow ^ (ulPixel & ulTops)) | (ulOverflow >> 7) * 0xFF;
}

void DitherOrdered(const UBYTE (*pubTable)[4], INDEX iShift, const ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth,
                   INDEX pixHeight, INDEX pixStride)
{
  // a row's bias repeats every four pixels and is the same in all four bytes of a pixel
  for (INDEX y = 0; y < pixHeight; y++) {
    ULONG aulBias[4];
    for (INDEX i = 0; i < 4; i++) {
      aulBias[i] = (ULONG)(pubTable[y & 3][i] >> iShift) * 0x01010101UL;
    }
    const ULONG *pulSrcRow = pulSrc + (SQUAD)y * pixStride;
    ULONG *pulDstRow = pulDst + (SQUAD)y * pixStride;
    for (INDEX x = 0; x < pixWidth; x++) {
      pulDstRow[x] = AddBiasSaturated(pulSrcRow[x], aulBias[x & 3]);
    }
  }
}

// Adds a share of each byte's error to the pixel, when it lies inside the corner.
inline void Spread(ULONG *pulDst, INDEX x, INDEX y, INDEX pixWidth, INDEX pixStride, const ULONG aulShare[4])
{
  if (x < 0 || x >= pixWidth) {
    return;
  }
  ULONG &ul = pulDst[(SQUAD)y * pixStride + x];
  ul = AddSaturated(ul, aulShare[0], aulShare[1], aulShare[2], aulShare[3]);
}

// Serpentine diffusion of the low bits of each byte, 7/16 ahead and 3, 5 and the rest of 16
// into the row below; the pixel itself keeps its value.
void DitherDiffusion(ULONG ulMask, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight, INDEX pixStride)
{
  for (INDEX y = 0; y < pixHeight - 1; y++) {
    const BOOL bRightwards = (y & 1) == 0;
    const INDEX iStep = bRightwards ? 1 : -1;
    for (INDEX x = bRightwards ? 0 : pixWidth - 1; bRightwards ? x < pixWidth - 1 : x > 0; x += iStep) {
      const ULONG ulPixel = pulDst[(SQUAD)y * pixStride + x];
      ULONG aulE7[4], aulE5[4], aulE3[4], aulE1[4];
      for (INDEX iByte = 0; iByte < 4; iByte++) {
        const ULONG ulE = Byte(ulPixel, iByte) & ulMask;
        aulE7[iByte] = ulE * 7 >> 4;
        aulE5[iByte] = ulE * 5 >> 4;
        aulE3[iByte] = ulE * 3 >> 4;
        aulE1[iByte] = ulE - aulE7[iByte] - aulE5[iByte] - aulE3[iByte];
      }
      Spread(pulDst, x + iStep, y, pixWidth, pixStride, aulE7);
      Spread(pulDst, x - iStep, y + 1, pixWidth, pixStride, aulE3);
      Spread(pulDst, x, y + 1, pixWidth, pixStride, aulE5);
      Spread(pulDst, x + iStep, y + 1, pixWidth, pixStride, aulE1);
    }
  }
}

}  // namespace

void DitherBitmap(INDEX iDitherType, ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight,
                  INDEX pixCanvasWidth, INDEX pixCanvasHeight)
{
  if (pixCanvasWidth == 0) {
    pixCanvasWidth = pixWidth;
  }
  if (pixCanvasHeight == 0) {
    pixCanvasHeight = pixHeight;
  }
  if (pixWidth < 4 || pixHeight < 2 || iDitherType < 1 || iDitherType > 10) {
    CopyCorner(pulSrc, pulDst, pixCanvasWidth, pixCanvasHeight);
    return;
  }
  switch (iDitherType) {
    case 1: DitherOrdered(ulDither2, 2, pulSrc, pulDst, pixWidth, pixHeight, pixCanvasWidth); return;
    case 2: DitherOrdered(ulDither2, 1, pulSrc, pulDst, pixWidth, pixHeight, pixCanvasWidth); return;
    case 4: DitherOrdered(ulDither2, 0, pulSrc, pulDst, pixWidth, pixHeight, pixCanvasWidth); return;
    case 5: DitherOrdered(ulDither3, 1, pulSrc, pulDst, pixWidth, pixHeight, pixCanvasWidth); return;
    case 6: DitherOrdered(ulDither4, 1, pulSrc, pulDst, pixWidth, pixHeight, pixCanvasWidth); return;
    case 8: DitherOrdered(ulDither3, 0, pulSrc, pulDst, pixWidth, pixHeight, pixCanvasWidth); return;
    case 9: DitherOrdered(ulDither4, 0, pulSrc, pulDst, pixWidth, pixHeight, pixCanvasWidth); return;
    default: break;
  }
  CopyCorner(pulSrc, pulDst, pixCanvasWidth, pixCanvasHeight);
  const ULONG ulMask = iDitherType == 3 ? 0x03 : iDitherType == 7 ? 0x07 : 0x0F;
  DitherDiffusion(ulMask, pulDst, pixWidth, pixHeight, pixCanvasWidth);
}

void DitherMipmaps(INDEX iDitherType, ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight)
{
  for (;;) {
    DitherBitmap(iDitherType, pulSrc, pulDst, pixWidth, pixHeight, 0, 0);
    if (pixWidth <= 1 || pixHeight <= 1) {
      break;
    }
    pulSrc += pixWidth * pixHeight;
    pulDst += pixWidth * pixHeight;
    pixWidth >>= 1;
    pixHeight >>= 1;
  }
}
