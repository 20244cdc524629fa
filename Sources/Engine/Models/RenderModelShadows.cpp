// Simple shadows of models: a blob under the model's box dropped onto the floor below it,
// collected in the device's common arrays in view space and drawn in one batch when the view
// pass ends, darkening the floor by texture colour times the blob's colour.

#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Base/Statistics_internal.h>

#include <algorithm>
#include <cmath>

// The shadow plane in the model's object space, lifted towards the viewer by a little more the
// farther it is, so that the shadow does not fight with the floor's depth. FALSE when the
// viewer is not above the plane.
static BOOL PrepareShadowPlane(const CRenderModel &rm, const FLOATplane3D &plShadowPlane, FLOAT3D &vNormal,
                               FLOAT &fDistance)
{
  const FLOAT3D vNormalAbs = (const FLOAT3D &)plShadowPlane;
  if (vNormalAbs % _aprProjection->pr_vViewerPosition - plShadowPlane.pl_distance < 0.01f) {
    return FALSE;
  }
  // the transposed rotation turns absolute directions into the object's
  for (INDEX i = 1; i <= 3; i++) {
    vNormal(i) = rm.rm_mRotation(1, i) * vNormalAbs(1) + rm.rm_mRotation(2, i) * vNormalAbs(2) +
                 rm.rm_mRotation(3, i) * vNormalAbs(3);
  }
  const FLOAT fObjectDistance = plShadowPlane.pl_distance - vNormalAbs % rm.rm_vPosition;
  const FLOAT3D vNearest = vNormal * fObjectDistance;
  const FLOAT fZ = rm.rm_mViewRotation(3, 1) * vNearest(1) + rm.rm_mViewRotation(3, 2) * vNearest(2) +
                   rm.rm_mViewRotation(3, 3) * vNearest(3) + rm.rm_vViewPosition(3);
  fDistance = fObjectDistance + std::max(-0.001f * fZ, 0.01f);
  return TRUE;
}

void CModelObject::AddSimpleShadow(CRenderModel &rm, FLOAT fIntensity, const FLOATplane3D &plShadowPlane)
{
  const ULONG ulFlags = GetData()->md_ulFlags;
  if (!HasShadow(rm.rm_iMip) || fIntensity < 0.01f || !_aprProjection.IsPerspective() ||
      (ulFlags & (MF_FACE_FORWARD | MF_HALF_FACE_FORWARD))) {
    return;
  }
  _sfStats.IncrementCounter(CStatForm::SCI_MODELSHADOWS);
  CalculateBoundingBox(rm);
  AddSimpleShadow_View(rm, fIntensity, plShadowPlane);
}

// Opacity of a fog or haze table between two entries, mixed by the fraction in 1/256 steps.
static ULONG MixedOpacity(const UBYTE *pubRow, INDEX ctEntries, SLONG slPosition, ULONG ulAlpha)
{
  const INDEX i0 = std::clamp<INDEX>(slPosition >> 8, 0, ctEntries - 1);
  const INDEX i1 = std::clamp<INDEX>((slPosition >> 8) + 1, 0, ctEntries - 1);
  const SLONG slFraction = slPosition & 255;
  const ULONG ulMixed = (pubRow[i0] * (256 - slFraction) + pubRow[i1] * slFraction) >> 8;
  return (ulMixed * ulAlpha) >> 16;
}

static void Darken(GFXColor &col, ULONG ulOpacity)
{
  const ULONG ulKeep = 255 - std::min<ULONG>(ulOpacity, 255);
  col.r = (UBYTE)((col.r * ulKeep) >> 8);
  col.g = (UBYTE)((col.g * ulKeep) >> 8);
  col.b = (UBYTE)((col.b * ulKeep) >> 8);
}

void CModelObject::AddSimpleShadow_View(CRenderModel &rm, FLOAT fIntensity, const FLOATplane3D &plShadowPlane)
{
  FLOAT3D vNormal;
  FLOAT fDistance;
  if (!PrepareShadowPlane(rm, plShadowPlane, vNormal, fDistance)) {
    return;
  }
  const FLOAT fScale = (rm.rm_ulFlags & RMF_VIEWER) ? 2.5f : 1.25f;
  const FLOAT fX0 = rm.rm_vBoxMin(1) * fScale, fX1 = rm.rm_vBoxMax(1) * fScale;
  const FLOAT fZ0 = rm.rm_vBoxMin(3) * fScale, fZ1 = rm.rm_vBoxMax(3) * fScale;
  const FLOAT fY = rm.rm_vBoxMin(2) * fScale;
  FLOAT3D avCorners[4] = {FLOAT3D(fX0, fY, fZ0), FLOAT3D(fX0, fY, fZ1), FLOAT3D(fX1, fY, fZ1), FLOAT3D(fX1, fY, fZ0)};
  static const GFXTexCoord atex[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
  for (FLOAT3D &v : avCorners) {
    v = v - vNormal * (vNormal % v - fDistance);
    v = rm.rm_mViewRotation * v + rm.rm_vViewPosition;
  }
  // a mirrored record winds the other way round
  if (rm.rm_ulFlags & RMF_MIRRORED) {
    std::swap(avCorners[1], avCorners[3]);
  }
  const UBYTE ubShade = (UBYTE)(fIntensity * 255.0f);
  for (INDEX i = 0; i < 4; i++) {
    const FLOAT3D &v = avCorners[i];
    GFXVertex4 &vtx = _avtxCommon.Push();
    vtx.x = v(1);
    vtx.y = v(2);
    vtx.z = v(3);
    vtx.shade = 0;
    _atexCommon.Push() = atex[i];
    GFXColor col;
    col.r = col.g = col.b = ubShade;
    col.a = 0;
    if ((rm.rm_ulFlags & RMF_INFOG) && _fog_pubTable != NULL && _fog_pixSizeH > 0 && _fog_pixSizeL > 0) {
      const FLOAT fH = (v % _fog_vHDirView + _fog_fAddH) * _fog_fMulH;
      const INDEX iRow = std::clamp<INDEX>((INDEX)lrintf(_fog_pixSizeH * fH), 0, _fog_pixSizeH - 1);
      const SLONG slColumn = (SLONG)lrintf(_fog_pixSizeL * v(3) * _fog_fMulZ * -255.499f);
      Darken(col, MixedOpacity(_fog_pubTable + iRow * _fog_pixSizeL, _fog_pixSizeL, slColumn, _fog_ulAlpha));
    }
    if ((rm.rm_ulFlags & RMF_INHAZE) && _haze_pubTable != NULL && _haze_pixSize > 0) {
      const SLONG slPosition = (SLONG)lrintf(_haze_pixSize * (_haze_fAdd - v(3)) * _haze_fMul * 255.4999f);
      Darken(col, MixedOpacity(_haze_pubTable, _haze_pixSize, slPosition, _haze_ulAlpha));
    }
    _acolCommon.Push() = col;
  }
}

void RenderBatchedSimpleShadows_View(void)
{
  const INDEX ctVertices = _avtxCommon.Count();
  if (ctVertices == 0) {
    return;
  }
  _bFlatFill = FALSE;
  gfxSetViewMatrix(NULL);
  gfxCullFace(GFX_FACE_BACK);
  gfxSetTextureWrapping(GFX_WRAP_REPEAT, GFX_WRAP_REPEAT);
  CTextureData *ptd = (CTextureData *)_toSimpleModelShadow.GetData();
  if (ptd != NULL) {
    ptd->SetAsCurrent(_toSimpleModelShadow.GetFrame(), 0);
  } else {
    gfxDisableTexture();
  }
  gfxEnableDepthTest();
  gfxDepthFunc(GFX_LESS_EQUAL);
  gfxDisableDepthWrite();
  gfxEnableBlend();
  gfxBlendFunc(GFX_ZERO, GFX_ONE_MINUS_SRC_COLOR);
  gfxDisableAlphaTest();
  gfxEnableClipping();
  gfxDisableTruform();
  _pGfx->gl_ctModelTriangles += ctVertices / 2;
  gfxFlushQuads();
  _avtxCommon.PopAll();
  _atexCommon.PopAll();
  _acolCommon.PopAll();
  _aiCommonElements.PopAll();
}
