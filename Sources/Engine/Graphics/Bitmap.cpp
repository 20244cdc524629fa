/*
 * Converts bitmaps between 24 and 32 bits a pixel, flips them, measures how much their colours
 * vary and shifts their hue and saturation. The flips work on 32-bit pixels, so FlipBitmap widens
 * a 24-bit image into a temporary buffer, flips it there and narrows it again. The loops are
 * ordered so that source and destination may be the same buffer.
 */
#include <Engine/Graphics/Bitmap.h>
#include <Engine/Base/Memory.h>
#include <Engine/Graphics/Color.h>

#include <algorithm>
#include <cmath>
#include <cstring>

void AddAlphaChannel(UBYTE *pubSrc, ULONG *pulDst, INDEX ctPixels, UBYTE *pubAlpha)
{
  // backwards, so that the wider pixels never overwrite source pixels still to be read
  UBYTE *pubDst = (UBYTE *)pulDst;
  for (INDEX i = ctPixels - 1; i >= 0; i--) {
    // All three bytes are read before any is written, since in place the two pixels can overlap:
    // pixel 1 is read from bytes 3 to 5 and written to bytes 4 to 7.
    const UBYTE ubR = pubSrc[i * 3 + 0], ubG = pubSrc[i * 3 + 1], ubB = pubSrc[i * 3 + 2];
    pubDst[i * 4 + 3] = pubAlpha != NULL ? pubAlpha[i] : 255;
    pubDst[i * 4 + 2] = ubB;
    pubDst[i * 4 + 1] = ubG;
    pubDst[i * 4 + 0] = ubR;
  }
}

void RemoveAlphaChannel(ULONG *pulSrc, UBYTE *pubDst, INDEX ctPixels)
{
  const UBYTE *pubSrc = (const UBYTE *)pulSrc;
  for (INDEX i = 0; i < ctPixels; i++) {
    // Going forwards suits narrowing in place: pixel 1 is read from bytes 4 to 7 and written to
    // bytes 3 to 5, behind the pixels still to be read.
    const UBYTE ubR = pubSrc[i * 4 + 0], ubG = pubSrc[i * 4 + 1], ubB = pubSrc[i * 4 + 2];
    pubDst[i * 3 + 0] = ubR;
    pubDst[i * 3 + 1] = ubG;
    pubDst[i * 3 + 2] = ubB;
  }
}

namespace {

// Pixels are moved as bytes: a bitmap in a file's buffer need not be aligned.
void MirrorRows(const ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight)
{
  for (INDEX y = 0; y < pixHeight; y++) {
    const UBYTE *pubSrcRow = (const UBYTE *)(pulSrc + (SQUAD)y * pixWidth);
    UBYTE *pubDstRow = (UBYTE *)(pulDst + (SQUAD)y * pixWidth);
    // in pairs from both ends, so the same buffer works
    for (INDEX x = 0; x < (pixWidth + 1) / 2; x++) {
      // Both pixels are held before either is written. With a width of 5, x runs from 0 to 2 and
      // the middle pixel is its own partner, which still copies it to a separate destination.
      UBYTE aubLeft[4], aubRight[4];
      memcpy(aubLeft, pubSrcRow + x * 4, 4);
      memcpy(aubRight, pubSrcRow + (pixWidth - 1 - x) * 4, 4);
      memcpy(pubDstRow + x * 4, aubRight, 4);
      memcpy(pubDstRow + (pixWidth - 1 - x) * 4, aubLeft, 4);
    }
  }
}

void SwapRows(const ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight)
{
  const size_t ctRowBytes = (size_t)pixWidth * sizeof(ULONG);
  // At least one byte is requested, so a bitmap of zero width does not ask for an empty block.
  ULONG *pulTemp = (ULONG *)AllocMemory((INDEX)std::max(ctRowBytes, (size_t)1));
  for (INDEX y = 0; y < (pixHeight + 1) / 2; y++) {
    const ULONG *pulTop = pulSrc + (SQUAD)y * pixWidth, *pulBottom = pulSrc + (SQUAD)(pixHeight - 1 - y) * pixWidth;
    memcpy(pulTemp, pulTop, ctRowBytes);
    // In place, the middle row of an odd height is its own partner, so source and destination
    // coincide here, which memcpy does not allow.
    memmove(pulDst + (SQUAD)y * pixWidth, pulBottom, ctRowBytes);
    memcpy(pulDst + (SQUAD)(pixHeight - 1 - y) * pixWidth, pulTemp, ctRowBytes);
  }
  FreeMemory(pulTemp);
}

void Flip32(ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight, INDEX iFlipType)
{
  switch (iFlipType) {
    case BMF_UPSIDEDOWN: SwapRows(pulSrc, pulDst, pixWidth, pixHeight); break;
    case BMF_MIRROR: MirrorRows(pulSrc, pulDst, pixWidth, pixHeight); break;
    case BMF_BOTH:
      MirrorRows(pulSrc, pulDst, pixWidth, pixHeight);
      // The second step works on the destination alone, so a separate source stays unchanged.
      SwapRows(pulDst, pulDst, pixWidth, pixHeight);
      break;
    default:
      if (pulSrc != pulDst) {
        memmove(pulDst, pulSrc, (size_t)pixWidth * pixHeight * sizeof(ULONG));
      }
      break;
  }
}

}  // namespace

void FlipBitmap(UBYTE *pubSrc, UBYTE *pubDst, INDEX pixWidth, INDEX pixHeight, INDEX iFlipType, BOOL bAlphaChannel)
{
  if (bAlphaChannel) {
    Flip32((ULONG *)pubSrc, (ULONG *)pubDst, pixWidth, pixHeight, iFlipType);
    return;
  }
  if (iFlipType == BMF_NONE) {
    if (pubSrc != pubDst) {
      memmove(pubDst, pubSrc, (size_t)pixWidth * pixHeight * 3);
    }
    return;
  }
  // 24-bit pixels are flipped as 32-bit ones in a buffer of their own
  const INDEX ctPixels = pixWidth * pixHeight;
  // The whole source is copied here before the destination is written, so both may be the same
  // buffer.
  ULONG *pulTemp = (ULONG *)AllocMemory(ctPixels * (INDEX)sizeof(ULONG));
  AddAlphaChannel(pubSrc, pulTemp, ctPixels, NULL);
  Flip32(pulTemp, pulTemp, pixWidth, pixHeight, iFlipType);
  RemoveAlphaChannel(pulTemp, pubDst, ctPixels);
  FreeMemory(pulTemp);
}

FLOAT CalcBitmapDeviation(void *pulBitmap, INDEX ctPixels)
{
  // a sample deviation needs two pixels
  if (ctPixels < 2) {
    return 0.0f;
  }
  const UBYTE *pub = (const UBYTE *)pulBitmap;
  // Sums need 64 bits: 65536 white pixels give squares of 65536 x 65025, about 4.26 billion.
  SQUAD asqSum[3] = {0, 0, 0}, asqSquares[3] = {0, 0, 0};
  for (INDEX i = 0; i < ctPixels; i++) {
    for (INDEX iChannel = 0; iChannel < 3; iChannel++) {
      const SQUAD sq = pub[i * 4 + iChannel];
      asqSum[iChannel] += sq;
      asqSquares[iChannel] += sq * sq;
    }
  }
  double dMax = 0.0;
  for (INDEX iChannel = 0; iChannel < 3; iChannel++) {
    const double dN = ctPixels, dMean = asqSum[iChannel] / dN;
    // Two pixels with red 0 and 10 have mean 5 and variance (100 - 100 + 50) / 1 = 50, a deviation
    // of about 7.07. The largest of the three channels is returned; alpha is ignored.
    const double dVariance = ((double)asqSquares[iChannel] - 2 * dMean * asqSum[iChannel] + dN * dMean * dMean) / (dN - 1);
    // Rounding can leave equal values slightly below zero, which sqrt would turn into a NaN.
    dMax = std::max(dMax, sqrt(std::max(0.0, dVariance)));
  }
  return (FLOAT)dMax;
}

void AdjustBitmapColor(ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight, SLONG slHueShift,
                       SLONG slSaturation)
{
  const INDEX ctPixels = pixWidth * pixHeight;
  for (INDEX i = 0; i < ctPixels; i++) {
    // the bytes R, G, B, A of a pixel are the colour word 0xRRGGBBAA read the other way round
    const COLOR col = __builtin_bswap32(pulSrc[i]);
    // The second swap restores the byte order of the bitmap. Each pixel depends on itself alone,
    // so working in place is possible.
    pulDst[i] = __builtin_bswap32(AdjustColor(col, slHueShift, slSaturation));
  }
}
