#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Raster.h>
#include <Engine/Graphics/SDL/SDLOpenGL.h>

#include <algorithm>

CDrawPort::CDrawPort(CRaster *praBase)
{
  dp_Raster = praBase;
  dp_pixLeft = 0;
  dp_pixTop = 0;
  dp_pixWidth = -1;
  dp_pixHeight = -1;
  dp_Width = dp_Height = 0;
  dp_MinI = dp_MinJ = 0;
  dp_MaxI = dp_MaxJ = -1;
  RecalculateDimensions();
}

CDrawPort::CDrawPort(CDrawPort *pdpBase, INDEX pixLeft, INDEX pixTop, INDEX pixWidth, INDEX pixHeight)
{
  dp_Raster = pdpBase->dp_Raster;
  dp_pixLeft = pixLeft;
  dp_pixTop = pixTop;
  dp_pixWidth = pixWidth;
  dp_pixHeight = pixHeight;
  if (dp_Raster != NULL) {
    dp_Raster->ra_lhDrawPorts.AddTail(dp_NodeInRaster);
  }
  RecalculateDimensions();
}

// The wanted rectangle cut to the raster; what lies outside has no pixels.
void CDrawPort::RecalculateDimensions(void)
{
  const INDEX pixRasterW = dp_Raster != NULL ? dp_Raster->ra_pixWidth : 0;
  const INDEX pixRasterH = dp_Raster != NULL ? dp_Raster->ra_pixHeight : 0;
  const INDEX pixRight = dp_pixWidth < 0 ? pixRasterW : dp_pixLeft + dp_pixWidth;
  const INDEX pixBottom = dp_pixHeight < 0 ? pixRasterH : dp_pixTop + dp_pixHeight;
  dp_MinI = std::max(dp_pixLeft, 0);
  dp_MinJ = std::max(dp_pixTop, 0);
  dp_MaxI = std::min(pixRight, pixRasterW) - 1;
  dp_MaxJ = std::min(pixBottom, pixRasterH) - 1;
  dp_Width = std::max(dp_MaxI - dp_MinI + 1, 0);
  dp_Height = std::max(dp_MaxJ - dp_MinJ + 1, 0);
}

// The device viewport of a port depends on its clip rectangle and the raster's height; 0 is
// kept for "none".
ULONG CDrawPort::GetID(void) const
{
  const INDEX pixRasterH = dp_Raster != NULL ? dp_Raster->ra_pixHeight : 0;
  ULONG ulID = 2166136261UL;
  for (INDEX i : {dp_MinI, dp_MinJ, dp_MaxI, dp_MaxJ, pixRasterH}) {
    ulID = (ulID ^ (ULONG)i) * 16777619UL;
  }
  return ulID != 0 ? ulID : 1;
}

void CDrawPort::SetOrtho(void) const
{
  gfxSetOrtho(0.0f, (FLOAT)dp_Width, 0.0f, (FLOAT)dp_Height, 0.0f, -1.0f, TRUE);
  gfxDepthRange(0.0f, 1.0f);
  gfxSetViewMatrix(NULL);
  gfxCullFace(GFX_FACE_BACK);
}

BOOL CDrawPort::Lock(void)
{
  if (dp_Raster == NULL || !dp_Raster->Lock()) {
    return FALSE;
  }
  if (!_pGfx->LockDrawPort(this)) {
    dp_Raster->Unlock();
    return FALSE;
  }
  return TRUE;
}

void CDrawPort::Unlock(void)
{
  _pGfx->UnlockDrawPort(this);
  dp_Raster->Unlock();
}

void CDrawPort::Fill(COLOR col)
{
  const UBYTE ubR = col >> 24, ubG = col >> 16, ubB = col >> 8, ubA = col;
  if (ubA == 255) {
    if (_pGfx->gl_eCurrentAPI == GAT_OGL) {
      pglClearColor(ubR / 255.0f, ubG / 255.0f, ubB / 255.0f, 1.0f);
      pglClear(GL_COLOR_BUFFER_BIT);
    }
    return;
  }
  const FLOAT fW = (FLOAT)dp_Width, fH = (FLOAT)dp_Height;
  GFXVertex4 avtx[4] = {{0, 0, 0, 0, 0}, {0, fH, 0, 0, 0}, {fW, fH, 0, 0, 0}, {fW, 0, 0, 0, 0}};
  GFXTexCoord atex[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  GFXColor acol[4];
  std::fill(acol, acol + 4, GFXColor{ubR, ubG, ubB, ubA});
  INDEX aiElements[6] = {0, 1, 2, 0, 2, 3};
  gfxDisableTexture();
  gfxDisableDepthTest();
  gfxDisableDepthWrite();
  gfxDisableAlphaTest();
  gfxEnableBlend();
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
  gfxSetVertexArray(avtx, 4);
  gfxSetTexCoordArray(atex, FALSE);
  gfxSetColorArray(acol);
  gfxDrawElements(6, aiElements);
  gfxDisableBlend();
}

void CDrawPort::FillZBuffer(FLOAT fDepth)
{
  gfxEnableDepthWrite();
  if (_pGfx->gl_eCurrentAPI == GAT_OGL) {
    pglClearDepth(fDepth);
    pglClearStencil(0);
    pglClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
}
