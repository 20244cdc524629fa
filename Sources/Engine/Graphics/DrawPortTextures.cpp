// Textures on draw ports: one picture into a pixel box at once, or a queue of quads and
// triangles of one texture gathered in the common arrays and drawn with one call (the HUD's
// icons, bars and digits).

#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/DrawPort_internal.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Geometry.h>

#include <algorithm>
#include <cmath>

// A texture object a level left empty draws nothing, as the shader interface does with one.
static BOOL IsEmpty(CTextureObject *pto)
{
  return pto->GetData() == NULL;
}

// Set by InitTexture for an empty object: the queue's quads and triangles are dropped.
static BOOL _bQueueEmpty = FALSE;

// The whole texture: its size in its own units.
static PIXaabbox2D WholeTexture(CTextureObject *pto)
{
  if (IsEmpty(pto)) {
    return PIXaabbox2D(PIX2D(0, 0), PIX2D(0, 0));
  }
  return PIXaabbox2D(PIX2D(0, 0), PIX2D(std::max(pto->GetWidth(), 0), std::max(pto->GetHeight(), 0)));
}

void CDrawPort::PutTexture(CTextureObject *pto, const PIXaabbox2D &boxScreen, const COLOR colBlend) const
{
  PutTexture(pto, boxScreen, WholeTexture(pto), colBlend, colBlend, colBlend, colBlend);
}

void CDrawPort::PutTexture(CTextureObject *pto, const PIXaabbox2D &boxScreen, const COLOR colUL, const COLOR colUR,
                           const COLOR colDL, const COLOR colDR) const
{
  PutTexture(pto, boxScreen, WholeTexture(pto), colUL, colUR, colDL, colDR);
}

void CDrawPort::PutTexture(CTextureObject *pto, const PIXaabbox2D &boxScreen, const PIXaabbox2D &boxTexture,
                           const COLOR colBlend) const
{
  PutTexture(pto, boxScreen, boxTexture, colBlend, colBlend, colBlend, colBlend);
}

// Texture coordinates count in whole textures of the nearest power of two at or below the
// texture's size. A part that does not tile is moved a quarter texel inwards at every edge,
// so that filtering does not reach the texels beside it.
void CDrawPort::PutTexture(CTextureObject *pto, const PIXaabbox2D &boxScreen, const PIXaabbox2D &boxTexture,
                           const COLOR colUL, const COLOR colUR, const COLOR colDL, const COLOR colDR) const
{
  const INDEX pixMinX = boxScreen.Min()(1), pixMinY = boxScreen.Min()(2);
  const INDEX pixMaxX = boxScreen.Max()(1), pixMaxY = boxScreen.Max()(2);
  if (pixMinX > dp_pixWidth || pixMinY > dp_pixHeight || pixMaxX < 0 || pixMaxY < 0 || IsEmpty(pto)) {
    return;
  }
  CTextureData *ptd = pto->GetData();
  gfxSetTextureWrapping(GFX_WRAP_REPEAT, GFX_WRAP_REPEAT);
  ptd->SetAsCurrent(pto->GetFrame());
  DP_Set2DState();
  DP_EmptyCommonArrays();

  const INDEX iMip = ptd->td_iFirstMip;
  const FLOAT fStepU = std::ldexp(1.0f, -FloorLog2(ptd->td_mexWidth >> iMip));
  const FLOAT fStepV = std::ldexp(1.0f, -FloorLog2(ptd->td_mexHeight >> iMip));
  FLOAT fUL = (boxTexture.Min()(1) >> iMip) * fStepU, fUR = (boxTexture.Max()(1) >> iMip) * fStepU;
  FLOAT fVT = (boxTexture.Min()(2) >> iMip) * fStepV, fVB = (boxTexture.Max()(2) >> iMip) * fStepV;
  if (std::fabs(fUL - fUR) <= 1.0f && std::fabs(fVT - fVB) <= 1.0f) {
    fUL += fStepU / 4;
    fUR -= fStepU / 4;
    fVT += fStepV / 4;
    fVB -= fStepV / 4;
  }
  const FLOAT fX0 = (FLOAT)pixMinX, fY0 = (FLOAT)pixMinY, fX1 = (FLOAT)pixMaxX, fY1 = (FLOAT)pixMaxY;
  DP_PushVertex(fX0, fY0, 0.0f, DP_ToGFXColor(DP_AdjustColor(colUL)));
  DP_PushVertex(fX0, fY1, 0.0f, DP_ToGFXColor(DP_AdjustColor(colDL)));
  DP_PushVertex(fX1, fY1, 0.0f, DP_ToGFXColor(DP_AdjustColor(colDR)));
  DP_PushVertex(fX1, fY0, 0.0f, DP_ToGFXColor(DP_AdjustColor(colUR)));
  _atexCommon.Push() = {fUL, fVT};
  _atexCommon.Push() = {fUL, fVB};
  _atexCommon.Push() = {fUR, fVB};
  _atexCommon.Push() = {fUR, fVT};
  gfxFlushQuads();
}

void CDrawPort::InitTexture(CTextureObject *pto, const BOOL bClamp) const
{
  _bQueueEmpty = pto != NULL && IsEmpty(pto);
  if (pto != NULL && !_bQueueEmpty) {
    const GfxWrap eWrap = bClamp ? GFX_WRAP_CLAMP : GFX_WRAP_REPEAT;
    gfxSetTextureWrapping(eWrap, eWrap);
    pto->GetData()->SetAsCurrent(pto->GetFrame());
  } else {
    gfxDisableTexture();
  }
  DP_Set2DState();
  DP_EmptyCommonArrays();
}

// Appends a quad: its corners (x, y, u, v) in the order given, then its triangles (0, 1, 2)
// and (2, 3, 0).
static void PushQuad(const FLOAT (&afCorners)[4][4], const GFXColor (&agcol)[4])
{
  if (_bQueueEmpty) {
    return;
  }
  const INDEX iFirst = _avtxCommon.Count();
  for (INDEX i = 0; i < 4; i++) {
    DP_PushVertex(afCorners[i][0], afCorners[i][1], 0.0f, agcol[i]);
    _atexCommon.Push() = {afCorners[i][2], afCorners[i][3]};
  }
  MakeQuadElements(&_aiCommonElements.Push(6), iFirst);
}

void CDrawPort::AddTexture(const FLOAT fI0, const FLOAT fJ0, const FLOAT fI1, const FLOAT fJ1, const COLOR col) const
{
  AddTexture(fI0, fJ0, fI1, fJ1, 0.0f, 0.0f, 1.0f, 1.0f, col);
}

void CDrawPort::AddTexture(const FLOAT fI0, const FLOAT fJ0, const FLOAT fI1, const FLOAT fJ1, const FLOAT fU0,
                           const FLOAT fV0, const FLOAT fU1, const FLOAT fV1, const COLOR col) const
{
  const GFXColor gcol = DP_ToGFXColor(DP_AdjustColor(col));
  PushQuad({{fI0, fJ0, fU0, fV0}, {fI0, fJ1, fU0, fV1}, {fI1, fJ1, fU1, fV1}, {fI1, fJ0, fU1, fV0}},
           {gcol, gcol, gcol, gcol});
}

void CDrawPort::AddTexture(const FLOAT fI0, const FLOAT fJ0, const FLOAT fU0, const FLOAT fV0, const COLOR col0,
                           const FLOAT fI1, const FLOAT fJ1, const FLOAT fU1, const FLOAT fV1, const COLOR col1,
                           const FLOAT fI2, const FLOAT fJ2, const FLOAT fU2, const FLOAT fV2, const COLOR col2,
                           const FLOAT fI3, const FLOAT fJ3, const FLOAT fU3, const FLOAT fV3, const COLOR col3) const
{
  PushQuad({{fI0, fJ0, fU0, fV0}, {fI1, fJ1, fU1, fV1}, {fI2, fJ2, fU2, fV2}, {fI3, fJ3, fU3, fV3}},
           {DP_ToGFXColor(DP_AdjustColor(col0)), DP_ToGFXColor(DP_AdjustColor(col1)),
            DP_ToGFXColor(DP_AdjustColor(col2)), DP_ToGFXColor(DP_AdjustColor(col3))});
}

// Its texture coordinates are reserved and left as they are: the queue draws untextured.
void CDrawPort::AddTriangle(const FLOAT fI0, const FLOAT fJ0, const FLOAT fI1, const FLOAT fJ1, const FLOAT fI2,
                            const FLOAT fJ2, const COLOR col) const
{
  if (_bQueueEmpty) {
    return;
  }
  const INDEX iFirst = _avtxCommon.Count();
  const GFXColor gcol = DP_ToGFXColor(DP_AdjustColor(col));
  DP_PushVertex(fI0, fJ0, 0.0f, gcol);
  DP_PushVertex(fI1, fJ1, 0.0f, gcol);
  DP_PushVertex(fI2, fJ2, 0.0f, gcol);
  _atexCommon.Push(3);
  INDEX *pi = &_aiCommonElements.Push(3);
  pi[0] = iFirst;
  pi[1] = iFirst + 1;
  pi[2] = iFirst + 2;
}

void CDrawPort::FlushRenderingQueue(void) const
{
  gfxFlushElements();
  DP_EmptyCommonArrays();
}

// A flare adds light where its light is not covered: depth-tested against the scene without
// writing depth, in the hue and saturation of shadows like the rest of the light. The
// renderer has set the port's 2D mapping.
void CDrawPort::RenderLensFlare(CTextureObject *pto, FLOAT fI, FLOAT fJ, FLOAT fSizeI, FLOAT fSizeJ, FLOAT fAngle,
                                COLOR colLight) const
{
  if (IsEmpty(pto)) {
    return;
  }
  gfxEnableDepthTest();
  gfxDisableDepthWrite();
  gfxEnableBlend();
  gfxBlendFunc(GFX_ONE, GFX_ONE);
  gfxDisableAlphaTest();
  DP_EmptyCommonArrays();

  const FLOAT fSin = Sin(fAngle), fCos = Cos(fAngle);
  const FLOAT fA = fSizeI * 0.5f * fCos, fB = fSizeJ * 0.5f * fSin;
  const FLOAT fC = fSizeI * 0.5f * fSin, fD = fSizeJ * 0.5f * fCos;
  pto->GetData()->SetAsCurrent(pto->GetFrame());
  const GFXColor gcol = DP_ToGFXColor(AdjustColor(colLight, _slShdHueShift, _slShdSaturation));
  DP_PushVertex(fI - fA - fB, fJ - fC + fD, 0.01f, gcol);
  DP_PushVertex(fI - fA + fB, fJ - fC - fD, 0.01f, gcol);
  DP_PushVertex(fI + fA + fB, fJ + fC - fD, 0.01f, gcol);
  DP_PushVertex(fI + fA - fB, fJ + fC + fD, 0.01f, gcol);
  _atexCommon.Push() = {0.0f, 0.0f};
  _atexCommon.Push() = {0.0f, 1.0f};
  _atexCommon.Push() = {1.0f, 1.0f};
  _atexCommon.Push() = {1.0f, 0.0f};
  _pGfx->gl_ctWorldTriangles += 2;
  gfxFlushQuads();
}
