#include <Engine/Graphics/BitmapFilters.h>

#include <cstring>

static void CopyCorner(ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight, INDEX pixCanvasWidth)
{
  if (pulSrc == pulDst) {
    return;
  }
  for (INDEX iRow = 0; iRow < pixHeight; iRow++) {
    memmove(pulDst + iRow * pixCanvasWidth, pulSrc + iRow * pixCanvasWidth, pixWidth * sizeof(ULONG));
  }
}

void FilterBitmap(INDEX iFilter, ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight,
                  INDEX pixCanvasWidth, INDEX pixCanvasHeight)
{
  (void)iFilter;
  (void)pixCanvasHeight;
  CopyCorner(pulSrc, pulDst, pixWidth, pixHeight, pixCanvasWidth);
}

void DitherBitmap(INDEX iDitherType, ULONG *pulSrc, ULONG *pulDst, INDEX pixWidth, INDEX pixHeight,
                  INDEX pixCanvasWidth, INDEX pixCanvasHeight)
{
  (void)iDitherType;
  (void)pixCanvasHeight;
  CopyCorner(pulSrc, pulDst, pixWidth, pixHeight, pixCanvasWidth);
}
