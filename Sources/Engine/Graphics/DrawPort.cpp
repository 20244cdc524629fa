// The rectangles of draw ports, their locking and their 2D and 3D mappings.

#include <Engine/Graphics/DrawPort.h>
#include <Engine/Base/CRC.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Raster.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/Projection.h>

#include <algorithm>
#include <cstdint>

CDrawPort::CDrawPort(CRaster *praBase)
{
  // Covers the whole raster in relative terms; the pixel rectangle is not worked out here but in
  // RecalculateDimensions.
  dp_pRaster = praBase;
  dp_pFont = NULL;
  dp_dRelWidth = dp_dRelHeight = 1.0;
  dp_dRelLeft = dp_dRelTop = 0.0;
  dp_pixLetterGap = 1;
  dp_pixLineGap = 0;
  dp_fTextScale = 1.0f;
  dp_fTextStretchX = 1.0f;
  dp_iCodeMode = 1;
  dp_fWideFactor = 1.0f;
  dp_ulExtra = 0;
  dp_ulBlendRed = dp_ulBlendGreen = dp_ulBlendBlue = dp_ulBlendAlpha = 0;
}

CDrawPort::CDrawPort(CDrawPort *pdpBase, DOUBLE rMinI, DOUBLE rMinJ, DOUBLE rSizeI, DOUBLE rSizeJ)
{
  InitCloned(pdpBase, rMinI, rMinJ, rSizeI, rSizeJ);
}

CDrawPort::CDrawPort(CDrawPort *pdpBase, const PIXaabbox2D &box)
{
  // The box is in the parent's pixels and its maximum is exclusive: 10..20 in a parent starting at
  // column 100 gives columns 110 to 119. Here pixels come first and the fractions of the raster
  // are derived from them, the reverse of InitCloned.
  dp_pRaster = pdpBase->dp_pRaster;
  dp_pixLeft = pdpBase->dp_pixLeft + box.Min()(1);
  dp_pixTop = pdpBase->dp_pixTop + box.Min()(2);
  dp_pixWidth = box.Max()(1) - box.Min()(1);
  dp_pixHeight = box.Max()(2) - box.Min()(2);
  dp_pixRight = dp_pixLeft + dp_pixWidth - 1;
  dp_pixBottom = dp_pixTop + dp_pixHeight - 1;
  ClipToParent(pdpBase);
  const DOUBLE dRasterW = dp_pRaster->ra_pixWidth, dRasterH = dp_pRaster->ra_pixHeight;
  dp_dRelLeft = dp_pixLeft / dRasterW;
  dp_dRelTop = dp_pixTop / dRasterH;
  dp_dRelWidth = dp_pixWidth / dRasterW;
  dp_dRelHeight = dp_pixHeight / dRasterH;
  CopySettings(pdpBase);
}

CDrawPort::CDrawPort(CDrawPort *pdpBase, INDEX iLeftHalf)
{
  // A dual head port is exactly 8:3, such as 2048 x 768, and splits into two 1024 x 768 halves;
  // other ports are cloned whole, whichever half is asked for.
  if (!pdpBase->IsDualHead()) {
    InitCloned(pdpBase, 0.0, 0.0, 1.0, 1.0);
  } else {
    InitCloned(pdpBase, iLeftHalf != 0 ? 0.0 : 0.5, 0.0, 0.5, 1.0);
  }
}

CDrawPort::~CDrawPort(void)
{
  // A port still linked must leave the list before its node is destroyed, or the list would point
  // to dead memory.
  if (dp_lnInRaster.IsLinked()) {
    dp_lnInRaster.Remove();
  }
}

void CDrawPort::CopySettings(const CDrawPort *pdpBase)
{
  dp_pFont = pdpBase->dp_pFont;
  dp_pixLetterGap = pdpBase->dp_pixLetterGap;
  dp_pixLineGap = pdpBase->dp_pixLineGap;
  dp_fTextScale = pdpBase->dp_fTextScale;
  dp_fTextStretchX = pdpBase->dp_fTextStretchX;
  dp_iCodeMode = pdpBase->dp_iCodeMode;
  dp_fWideFactor = pdpBase->dp_fWideFactor;
  dp_ulExtra = pdpBase->dp_ulExtra;
  // The blend sums are not inherited: a clone starts with none.
  dp_ulBlendRed = dp_ulBlendGreen = dp_ulBlendBlue = dp_ulBlendAlpha = 0;
}

// A clone may reach past its parent; it keeps its rectangle (its mapping stays the same) and
// only its clip rectangle stops at the parent's pixels.
void CDrawPort::ClipToParent(const CDrawPort *pdpBase)
{
  dp_pixClipLeft = std::max(dp_pixLeft, pdpBase->dp_pixLeft);
  dp_pixClipTop = std::max(dp_pixTop, pdpBase->dp_pixTop);
  dp_pixClipRight = std::min(dp_pixRight, pdpBase->dp_pixRight);
  dp_pixClipBottom = std::min(dp_pixBottom, pdpBase->dp_pixBottom);
  // With no overlap the axis collapses to the single pixel 0, so that right - left + 1 stays
  // positive for SetOrtho.
  if (dp_pixClipLeft > dp_pixClipRight) {
    dp_pixClipLeft = dp_pixClipRight = 0;
  }
  if (dp_pixClipTop > dp_pixClipBottom) {
    dp_pixClipTop = dp_pixClipBottom = 0;
  }
}

void CDrawPort::InitCloned(CDrawPort *pdpBase, DOUBLE rMinI, DOUBLE rMinJ, DOUBLE rSizeI, DOUBLE rSizeJ)
{
  dp_pRaster = pdpBase->dp_pRaster;
  // Fractions are of the parent on the way in and of the raster once stored: the right half (0.5)
  // of a port that starts at 0.5 and is 0.5 wide starts at 0.75.
  dp_dRelLeft = pdpBase->dp_dRelWidth * rMinI + pdpBase->dp_dRelLeft;
  dp_dRelTop = pdpBase->dp_dRelHeight * rMinJ + pdpBase->dp_dRelTop;
  dp_dRelWidth = pdpBase->dp_dRelWidth * rSizeI;
  dp_dRelHeight = pdpBase->dp_dRelHeight * rSizeJ;
  // This resets the clip rectangle to the full port, so ClipToParent has to come after it.
  RecalculateDimensions();
  ClipToParent(pdpBase);
  CopySettings(pdpBase);
}

void CDrawPort::RecalculateDimensions(void)
{
  const DOUBLE dRasterW = dp_pRaster->ra_pixWidth, dRasterH = dp_pRaster->ra_pixHeight;
  // Size and position are truncated separately: on a 640 pixel raster the last third starts at
  // 426, is 213 wide and ends at column 638.
  dp_pixWidth = (INDEX)(dp_dRelWidth * dRasterW);
  dp_pixHeight = (INDEX)(dp_dRelHeight * dRasterH);
  dp_pixLeft = (INDEX)(dp_dRelLeft * dRasterW);
  dp_pixTop = (INDEX)(dp_dRelTop * dRasterH);
  dp_pixRight = dp_pixLeft + dp_pixWidth - 1;
  dp_pixBottom = dp_pixTop + dp_pixHeight - 1;
  dp_pixClipLeft = dp_pixLeft;
  dp_pixClipTop = dp_pixTop;
  dp_pixClipRight = dp_pixRight;
  dp_pixClipBottom = dp_pixBottom;
}

void CDrawPort::MakeWideScreen(CDrawPort *pdpWide)
{
  // The 16:9 height for this width: 640 x 480 gives 360 rows and two bars of 60. When the bars
  // would take fewer than 10 rows together, the port is cloned whole.
  const INDEX pixH = dp_pixWidth * 9 / 16;
  if (IsWideScreen() || pixH > dp_pixHeight - 10) {
    pdpWide->InitCloned(this, 0.0, 0.0, 1.0, 1.0);
    return;
  }
  const INDEX pixBar = (dp_pixHeight - pixH) / 2;
  // The bars are painted in opaque black only if both locks succeed; the wide port is set up in
  // either case.
  if (dp_pRaster->Lock()) {
    if (_pGfx->LockDrawPort(this)) {
      Fill(0, 0, dp_pixWidth, pixBar, 0x000000FF);
      Fill(0, pixH + pixBar, dp_pixWidth, pixBar, 0x000000FF);
      dp_pRaster->Unlock();
      _pGfx->UnlockDrawPort(this);
    } else {
      dp_pRaster->Unlock();
    }
  }
  // The casts keep the divisions from being integer ones, which would give 0: here 60 / 480 =
  // 0.125 and 360 / 480 = 0.75.
  pdpWide->InitCloned(this, 0.0, (FLOAT)pixBar / dp_pixHeight, 1.0, (FLOAT)pixH / dp_pixHeight);
  // Set after InitCloned, which copies this port's factor over it.
  pdpWide->dp_fWideFactor = 0.75f;
}

BOOL CDrawPort::IsDualHead(void) const
{
  return dp_pixWidth * 3 == dp_pixHeight * 8;
}

BOOL CDrawPort::IsWideScreen(void) const
{
  // Cross-multiplied, so only an exact 16:9 passes: 1366 x 768 gives 12294 against 12288 and
  // fails.
  return dp_pixWidth * 9 == dp_pixHeight * 16;
}

// The device's viewport cache and the per-view state of particles and flares key on this. The
// raster enters by the low 32 bits of its address.
ULONG CDrawPort::GetID(void) const
{
  // Neither the clip rectangle nor the text settings enter, so two ports over the same pixels of
  // one raster share an ID.
  ULONG ulCRC = 0xFFFFFFFFUL;
  CRC_AddLONG(ulCRC, (ULONG)(uintptr_t)dp_pRaster);
  CRC_AddLONG(ulCRC, (ULONG)dp_pixLeft);
  CRC_AddLONG(ulCRC, (ULONG)dp_pixTop);
  CRC_AddLONG(ulCRC, (ULONG)dp_pixRight);
  CRC_AddLONG(ulCRC, (ULONG)dp_pixBottom);
  return ~ulCRC;
}

BOOL CDrawPort::Lock(void)
{
  // The raster is locked first and given back if the port can't be locked, so a FALSE leaves
  // nothing to unlock.
  if (!dp_pRaster->Lock()) {
    return FALSE;
  }
  if (!_pGfx->LockDrawPort(this)) {
    dp_pRaster->Unlock();
    return FALSE;
  }
  return TRUE;
}

void CDrawPort::Unlock(void)
{
  // Pairs with a successful Lock and releases both the raster and the port.
  dp_pRaster->Unlock();
  _pGfx->UnlockDrawPort(this);
}

// Both finish settings are kept in range here, where every mapping passes; at 3 every
// mapping waits for the device to finish what it was given.
static void ApplyFinish(void)
{
  // The clamped values are written back to the settings themselves. The wait below is for OpenGL
  // only.
  ogl_iFinish = Clamp(ogl_iFinish, (INDEX)0, (INDEX)3);
  d3d_iFinish = Clamp(d3d_iFinish, (INDEX)0, (INDEX)3);
  if (ogl_iFinish == 3 && _pGfx->gl_eCurrentAPI == GAT_OGL) {
    gfxFinish();
  }
}

void CDrawPort::SetOrtho(void) const
{
  ApplyFinish();
  // Coordinates count from the port's own corner even where the clip cuts it off: a port 100 wide
  // starting at column -20 of a wider parent at 0 maps 20..100. The + 1 is there because right and
  // bottom are inclusive.
  gfxSetOrtho((FLOAT)(dp_pixClipLeft - dp_pixLeft), (FLOAT)(dp_pixClipRight - dp_pixLeft + 1),
              (FLOAT)(dp_pixClipTop - dp_pixTop), (FLOAT)(dp_pixClipBottom - dp_pixTop + 1), 0.0f, -1.0f, TRUE);
  // From here on, state that SetProjection may have left behind is undone: its depth range, back
  // face culling and mirror clip plane.
  gfxDepthRange(0.0f, 1.0f);
  gfxSetViewMatrix(NULL);
  gfxCullFace(GFX_FACE_NONE);
  gfxDisableClipPlane();
  gfxDisableTruform();
}

void CDrawPort::SetProjection(CAnyProjection3D &apr) const
{
  ApplyFinish();
  const CProjection3D &pr = *apr;
  const FLOAT fNear = pr.pr_fNearClipDistance;
  // A negative far distance means that none is set; 100000 takes its place.
  const FLOAT fFar = pr.pr_fFarClipDistance < 0 ? 100000.0f : pr.pr_fFarClipDistance;
  if (apr.IsIsometric()) {
    // the screen box back in view units, y turned to grow upwards
    const CIsometricProjection3D &ipr = apr.ap_Isometric;
    // The inverse of the pixels per view unit, turning offsets from the screen centre into view
    // units.
    const FLOAT fK = 1.0f / (ipr.ipr_fZoomFactor * ipr.pr_fViewStretch);
    const FLOAT2D &vMin = pr.pr_boxScreen.Min(), &vMax = pr.pr_boxScreen.Max(), &vCenter = pr.pr_vScreenCenter;
    gfxSetOrtho((vMin(1) - vCenter(1)) * fK, (vMax(1) - vCenter(1)) * fK, -(vMin(2) - vCenter(2)) * fK,
                -(vMax(2) - vCenter(2)) * fK, fNear, fFar, FALSE);
  } else {
    // where each side plane crosses the near plane
    const FLOAT fLeft = pr.pr_plClipLeft(3) / pr.pr_plClipLeft(1) * fNear;
    // A side plane through the eye satisfies a * x + c * z = 0, so at z = -near it lies at x = c /
    // a * near; a right side at 45 degrees lands at x = near. The top and bottom planes do the
    // same with y.
    const FLOAT fRight = pr.pr_plClipRight(3) / pr.pr_plClipRight(1) * fNear;
    const FLOAT fTop = pr.pr_plClipTop(3) / pr.pr_plClipTop(2) * fNear;
    const FLOAT fBottom = pr.pr_plClipBottom(3) / pr.pr_plClipBottom(2) * fNear;
    gfxSetFrustum(fLeft, fRight, fTop, fBottom, fNear, fFar);
  }
  // The projection brings its own slice of the depth buffer, so views can be kept apart in depth.
  gfxDepthRange(pr.pr_fDepthBufferNear, pr.pr_fDepthBufferFar);
  gfxCullFace(GFX_FACE_BACK);
  gfxSetViewMatrix(NULL);
  gfxDisableTruform();
  if (pr.pr_bMirror || pr.pr_bViewClipPlane) {
    // nothing behind the mirror (or in front of a warp's exit) is drawn
    const FLOATplane3D &pl = pr.pr_plMirrorView;
    // The engine's plane is normal * point = distance, while the device takes four factors whose
    // sum is compared with 0, hence the minus sign.
    const DOUBLE adPlane[4] = {pl(1), pl(2), pl(3), -pl.pl_distance};
    gfxEnableClipPlane();
    gfxClipPlane(adPlane);
  } else {
    // Turns off a plane that an earlier mirror or warp view may have left on.
    gfxDisableClipPlane();
  }
}
