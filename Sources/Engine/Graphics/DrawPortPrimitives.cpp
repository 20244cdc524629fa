// The untextured drawing of draw ports: fills, depth clears, points and lines, the screen tint
// and the grab. Opaque fills
// and clears go to OpenGL as clears through a scissor; everything blended is a quad of the
// common arrays. With no API the state calls do nothing and nothing is drawn.

#include <Engine/Graphics/DrawPort.h>
#include <Engine/Base/Memory.h>
#include <Engine/Graphics/Bitmap.h>
#include <Engine/Graphics/DrawPort_internal.h>
#include <Engine/Graphics/GfxDevice_internal.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Raster.h>
#include <Engine/Math/Geometry.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Rows of the device run bottom-up.
void CDrawPort::SetScissor(INDEX pixLeft, INDEX pixTop, INDEX pixWidth, INDEX pixHeight) const
{
  devSetScissor(pixLeft, dp_pRaster->ra_pixHeight - pixTop - pixHeight, pixWidth, pixHeight);
}

void CDrawPort::RestoreScissor(void) const
{
  SetScissor(dp_pixClipLeft, dp_pixClipTop, dp_pixClipRight - dp_pixClipLeft + 1,
             dp_pixClipBottom - dp_pixClipTop + 1);
}

// A rectangle starting left of or above the port loses what lies outside; one starting right
// of or below it is dropped whole. Once moved to 0, a rectangle is not tested against the far
// edge again, only cut there.
BOOL CDrawPort::ClipRectangle(INDEX &pixI, INDEX &pixJ, INDEX &pixWidth, INDEX &pixHeight) const
{
  if (pixI < 0) {
    pixWidth += pixI;
    pixI = 0;
  } else if (pixI >= dp_pixWidth) {
    return FALSE;
  }
  if (pixJ < 0) {
    pixHeight += pixJ;
    pixJ = 0;
  } else if (pixJ >= dp_pixHeight) {
    return FALSE;
  }
  if (pixWidth <= 0 || pixHeight <= 0) {
    return FALSE;
  }
  pixWidth = std::min(pixWidth, dp_pixWidth - pixI);
  pixHeight = std::min(pixHeight, dp_pixHeight - pixJ);
  return TRUE;
}

void CDrawPort::Fill(INDEX pixI, INDEX pixJ, INDEX pixWidth, INDEX pixHeight, COLOR col) const
{
  if ((col & 0xFF) != 0xFF) {
    Fill(pixI, pixJ, pixWidth, pixHeight, col, col, col, col);
    return;
  }
  if (!ClipRectangle(pixI, pixJ, pixWidth, pixHeight)) {
    return;
  }
  const COLOR colAdjusted = DP_AdjustColor(col);
  if (!UsingOpenGL()) {
    return;
  }
  SetScissor(dp_pixLeft + pixI, dp_pixTop + pixJ, pixWidth, pixHeight);
  devClearColorBuffer(colAdjusted);
  RestoreScissor();
}

void CDrawPort::Fill(INDEX pixI, INDEX pixJ, INDEX pixWidth, INDEX pixHeight, COLOR colUL, COLOR colUR, COLOR colDL,
                     COLOR colDR) const
{
  if (!ClipRectangle(pixI, pixJ, pixWidth, pixHeight)) {
    return;
  }
  DP_Set2DState();
  gfxDisableTexture();
  const GFXColor gcolUL = DP_ToGFXColor(DP_AdjustColor(colUL)), gcolUR = DP_ToGFXColor(DP_AdjustColor(colUR));
  const GFXColor gcolDL = DP_ToGFXColor(DP_AdjustColor(colDL)), gcolDR = DP_ToGFXColor(DP_AdjustColor(colDR));
  if (!UsingOpenGL()) {
    return;
  }
  DP_EmptyCommonArrays();
  DP_PushPlainQuad((FLOAT)pixI, (FLOAT)pixJ, (FLOAT)(pixI + pixWidth), (FLOAT)(pixJ + pixHeight), 0.0f, gcolUL,
                   gcolUR, gcolDL, gcolDR);
  gfxFlushQuads();
}

// An opaque colour is cleared within the scissor the lock set to the clip rectangle.
void CDrawPort::Fill(COLOR col) const
{
  if ((col & 0xFF) != 0xFF) {
    Fill(0, 0, dp_pixWidth, dp_pixHeight, col, col, col, col);
    return;
  }
  const COLOR colAdjusted = DP_AdjustColor(col);
  if (UsingOpenGL()) {
    devClearColorBuffer(colAdjusted);
  }
}

void CDrawPort::FillZBuffer(INDEX pixI, INDEX pixJ, INDEX pixWidth, INDEX pixHeight, FLOAT fDepth) const
{
  if (!ClipRectangle(pixI, pixJ, pixWidth, pixHeight)) {
    return;
  }
  gfxEnableDepthWrite();
  if (!UsingOpenGL()) {
    return;
  }
  SetScissor(dp_pixLeft + pixI, dp_pixTop + pixJ, pixWidth, pixHeight);
  devClearDepthBuffer(fDepth);
  RestoreScissor();
}

void CDrawPort::FillZBuffer(FLOAT fDepth) const
{
  gfxEnableDepthWrite();
  if (UsingOpenGL()) {
    devClearDepthBuffer(fDepth);
  }
}

// Points and lines go to OpenGL as they are, at pixel centres in 2D.
static void Set3DState(void)
{
  gfxDisableDepthWrite();
  gfxDisableAlphaTest();
  gfxEnableBlend();
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
  gfxDisableTexture();
}

static void DrawOnePoint(FLOAT fX, FLOAT fY, FLOAT fZ, BOOL b3D, COLOR col, FLOAT fSize)
{
  const GFXColor gcol = DP_ToGFXColor(DP_AdjustColor(col));
  if (!UsingOpenGL()) {
    return;
  }
  devSetPointSize(fSize);
  devBegin(GFX_POINTS);
  devSetVertexColor(&gcol.r);
  if (b3D) {
    devAddVertex3(fX, fY, fZ);
  } else {
    devAddVertex2(fX, fY);
  }
  devEnd();
}

void CDrawPort::DrawPoint(INDEX pixI, INDEX pixJ, COLOR col, INDEX pixRadius) const
{
  if (pixRadius == 0) {
    return;
  }
  DP_Set2DState();
  gfxDisableTexture();
  DrawOnePoint(pixI + 0.5f, pixJ + 0.5f, 0.0f, FALSE, col, (FLOAT)pixRadius);
}

void CDrawPort::DrawPoint3D(FLOAT3D v, COLOR col, FLOAT fRadius) const
{
  if (fRadius == 0.0f) {
    return;
  }
  Set3DState();
  DrawOnePoint(v(1), v(2), v(3), TRUE, col, fRadius);
}

void CDrawPort::DrawLine3D(FLOAT3D v0, FLOAT3D v1, COLOR col) const
{
  Set3DState();
  const GFXColor gcol = DP_ToGFXColor(DP_AdjustColor(col));
  if (!UsingOpenGL()) {
    return;
  }
  devBegin(GFX_LINES);
  devSetVertexColor(&gcol.r);
  devAddVertex3(v0(1), v0(2), v0(3));
  devAddVertex3(v1(1), v1(2), v1(3));
  devEnd();
}

// 2D lines, each from (x0, y0) with u = 0 to (x1, y1) with u = the pattern span. A pattern is
// sampled from the 32-texel pattern texture, unfiltered, so that one bit covers one pixel
// along the longer axis of a span of the given pixels; the wanted filtering comes back after.
static void DrawLines2D(const FLOAT (*afLines)[4], INDEX ctLines, COLOR col, ULONG ulPattern, INDEX pixSpan)
{
  DP_Set2DState();
  const BOOL bPattern = ulPattern != 0xFFFFFFFF;
  INDEX iFilter = 0, iAnisotropy = 0;
  FLOAT fSpan = 0.0f;
  if (!bPattern) {
    gfxDisableTexture();
  } else {
    gfxGetTextureFiltering(iFilter, iAnisotropy);
    INDEX iNearest = 10, iNoAnisotropy = 1;
    gfxSetTextureFiltering(iNearest, iNoAnisotropy);
    gfxSetPattern(ulPattern);
    fSpan = pixSpan / 32.0f;
  }
  const GFXColor gcol = DP_ToGFXColor(DP_AdjustColor(col));
  if (UsingOpenGL()) {
    devBegin(GFX_LINES);
    devSetVertexColor(&gcol.r);
    for (INDEX iLine = 0; iLine < ctLines; iLine++) {
      devSetVertexTexCoord(0.0f, 0.0f);
      devAddVertex2(afLines[iLine][0], afLines[iLine][1]);
      devSetVertexTexCoord(fSpan, 0.0f);
      devAddVertex2(afLines[iLine][2], afLines[iLine][3]);
    }
    devEnd();
  }
  if (bPattern) {
    gfxSetTextureFiltering(iFilter, iAnisotropy);
  }
}

void CDrawPort::DrawLine(INDEX pixI0, INDEX pixJ0, INDEX pixI1, INDEX pixJ1, COLOR col, ULONG ulLineType) const
{
  const FLOAT afLine[1][4] = {{pixI0 + 0.5f, pixJ0 + 0.5f, pixI1 + 0.5f, pixJ1 + 0.5f}};
  const INDEX pixSpan = std::max(std::abs(pixI0 - pixI1), std::abs(pixJ0 - pixJ1));
  DrawLines2D(afLine, 1, col, ulLineType, pixSpan);
}

// The bottom line reaches one pixel further and the left one starts a pixel lower, so that
// every corner pixel is drawn once.
void CDrawPort::DrawBorder(INDEX pixI, INDEX pixJ, INDEX pixWidth, INDEX pixHeight, COLOR col, ULONG ulLineType) const
{
  const FLOAT fL = pixI + 0.5f, fR = pixI + pixWidth - 0.5f;
  const FLOAT fT = pixJ + 0.5f, fB = pixJ + pixHeight - 0.5f;
  const FLOAT afLines[4][4] = {
    {fL, fT, fR, fT},
    {fR, fT, fR, fB},
    {fL, fB, fR + 1, fB},
    {fL, fT + 1, fL, fB},
  };
  DrawLines2D(afLines, 4, col, ulLineType, std::max(pixWidth, pixHeight));
}

// The tint is the alpha-weighted mean of the colours asked for, at their summed alpha.
void CDrawPort::BlendScreen(void)
{
  if (dp_ulBlendAlpha == 0) {
    return;
  }
  const ULONG ulF = 65536 / dp_ulBlendAlpha;
  const ULONG ulR = ((dp_ulBlendRed * ulF) >> 16) & 255;
  const ULONG ulG = ((dp_ulBlendGreen * ulF) >> 16) & 255;
  const ULONG ulB = ((dp_ulBlendBlue * ulF) >> 16) & 255;
  const ULONG ulA = std::min(dp_ulBlendAlpha, (ULONG)255);
  gfxEnableDepthTest();
  gfxDisableDepthWrite();
  gfxEnableBlend();
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
  gfxDisableAlphaTest();
  gfxDisableTexture();
  const GFXColor gcol = DP_ToGFXColor(DP_AdjustColor(ulR << 24 | ulG << 16 | ulB << 8 | ulA));
  DP_EmptyCommonArrays();
  DP_PushPlainQuad(0.0f, 0.0f, (FLOAT)dp_pixWidth, (FLOAT)dp_pixHeight, 0.01f, gcol, gcol, gcol, gcol);
  gfxFlushQuads();
  dp_ulBlendRed = dp_ulBlendGreen = dp_ulBlendBlue = dp_ulBlendAlpha = 0;
}

// Without OpenGL the picture stays mid-grey. Depth becomes alpha: near is opaque, the far
// plane transparent.
void CDrawPort::GrabScreen(CImageInfo &iiGrabbed, INDEX iGrabZBuffer) const
{
  const BOOL bOpenGL = UsingOpenGL();
  const BOOL bAlpha = bOpenGL && (iGrabZBuffer == 2 || (iGrabZBuffer == 1 && ogl_bGrabDepthBuffer));
  iiGrabbed.Clear();
  const INDEX pixWidth = dp_pixWidth, pixHeight = dp_pixHeight, ctPixels = pixWidth * pixHeight;
  const INDEX iBits = bAlpha ? 32 : 24;
  UBYTE *pubPicture = (UBYTE *)AllocMemory(ctPixels * iBits / 8);
  memset(pubPicture, 128, (size_t)ctPixels * iBits / 8);
  iiGrabbed.Attach(pubPicture, pixWidth, pixHeight, iBits);
  if (!bOpenGL) {
    return;
  }
  const INDEX pixX = dp_pixLeft, pixY = dp_pRaster->ra_pixHeight - dp_pixTop - pixHeight;
  devReadColorBuffer(pixX, pixY, pixWidth, pixHeight, pubPicture);
  if (bAlpha) {
    FLOAT *pfDepth = (FLOAT *)AllocMemory(ctPixels * (INDEX)sizeof(FLOAT));
    devReadDepthBuffer(pixX, pixY, pixWidth, pixHeight, pfDepth);
    // each byte is written over its own float or one already read
    UBYTE *pubAlpha = (UBYTE *)pfDepth;
    for (INDEX i = 0; i < ctPixels; i++) {
      pubAlpha[i] = (UBYTE)(255 - (INDEX)(pfDepth[i] * 255));
    }
    AddAlphaChannel(pubPicture, (ULONG *)pubPicture, ctPixels, pubAlpha);
    FreeMemory(pfDepth);
  }
  FlipBitmap(pubPicture, pubPicture, pixWidth, pixHeight, BMF_UPSIDEDOWN, bAlpha);
}
