// Shadows of models on the floor below them. A projected shadow flattens the model's own
// triangles onto the floor as a light casts them and darkens the floor at once, through the
// texture's alpha and a per-vertex alpha that fades between the light's hot spot and fall-off.
// A simple shadow is a blob under the model's box, collected in the device's common arrays in
// view space and drawn in one batch when the view pass ends, darkening the floor by texture
// colour times the blob's colour.

#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Base/Statistics_internal.h>

#include <algorithm>
#include <cmath>

// An absolute direction in the model's object space: the transposed rotation turns it back.
static FLOAT3D ToObjectSpace(const CRenderModel &rm, const FLOAT3D &vAbsolute)
{
  FLOAT3D v;
  for (INDEX i = 1; i <= 3; i++) {
    v(i) = rm.rm_mRotation(1, i) * vAbsolute(1) + rm.rm_mRotation(2, i) * vAbsolute(2) +
           rm.rm_mRotation(3, i) * vAbsolute(3);
  }
  return v;
}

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
  vNormal = ToObjectSpace(rm, vNormalAbs);
  const FLOAT fObjectDistance = plShadowPlane.pl_distance - vNormalAbs % rm.rm_vPosition;
  const FLOAT3D vNearest = vNormal * fObjectDistance;
  const FLOAT fZ = rm.rm_mViewRotation(3, 1) * vNearest(1) + rm.rm_mViewRotation(3, 2) * vNearest(2) +
                   rm.rm_mViewRotation(3, 3) * vNearest(3) + rm.rm_vViewPosition(3);
  fDistance = fObjectDistance + std::max(-0.001f * fZ, 0.01f);
  return TRUE;
}

// Both kinds darken the floor drawn already, over its depth and without changing it: the floor
// keeps the destination factor of its colour.
static void SetDarkening(GfxBlend eDestination)
{
  gfxEnableDepthTest();
  gfxDepthFunc(GFX_LESS_EQUAL);
  gfxDisableDepthWrite();
  gfxEnableBlend();
  gfxBlendFunc(GFX_ZERO, eDestination);
  gfxDisableAlphaTest();
  gfxEnableClipping();
  gfxDisableTruform();
}

// ---------------------------------------------------------------- projected shadows

void CModelObject::RenderShadow(CRenderModel &rm, const CPlacement3D &plLight, FLOAT fFallOff, FLOAT fHotSpot,
                                FLOAT fIntensity, const FLOATplane3D &plShadowPlane)
{
  // a model that turns to the viewer has no shape a light could cast
  if (!HasShadow(rm.rm_iMip) || (GetData()->md_ulFlags & (MF_FACE_FORWARD | MF_HALF_FACE_FORWARD))) {
    return;
  }
  _sfStats.IncrementCounter(CStatForm::SCI_MODELSHADOWS);
  rm.SetModelView();
  RenderShadow_View(rm, plLight, fFallOff, fHotSpot, fIntensity, plShadowPlane);
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo_lhAttachments, itamo) {
    if (itamo->amo_prmRenderModel != NULL) {
      itamo->amo_moModelObject.RenderShadow(*itamo->amo_prmRenderModel, plLight, fFallOff, fHotSpot, fIntensity,
                                            plShadowPlane);
    }
  }
}

// Casts the mip's blended vertices onto the working plane (normal n, distance e) from the light
// L at height g above it: the positions go in place, with the projective factor q and the
// shadow's alpha of each. A vertex below the plane casts nothing; one at or above the light's
// height is cast as if it stood just below the light.
static void CastMipVertices(const CRenderModel &rm, const FLOAT3D &vNormal, FLOAT fDistance, const FLOAT3D &vLight,
                            FLOAT fHeight, FLOAT fFallOff, FLOAT fHotSpot, FLOAT fIntensity)
{
  const INDEX ctMipVx = rm.rm_pmmiMipInfo->mmpi_ctMipVx;
  const UBYTE ubFull = (UBYTE)(fIntensity * 255.0f);
  for (INDEX iMipVx = 0; iMipVx < ctMipVx; iMipVx++) {
    GFXVertex3 &vtx = _avtxMipBase[iMipVx];
    const FLOAT3D v(vtx.x, vtx.y, vtx.z);
    const FLOAT fVertexHeight = vNormal % v - fDistance;
    FLOAT &fQ = _aooqMipShad[iMipVx];
    UBYTE &ubAlpha = _acolMipBase[iMipVx].a;
    fQ = 1.0f;
    ubAlpha = 0;
    if (fVertexHeight < 0.0f) {
      continue;
    }
    FLOAT3D vCast;
    if (fHeight - fVertexHeight < 0.01f) {
      vCast = (v * fHeight - vLight * (fHeight - 0.1f)) / 0.1f;
    } else {
      vCast = (v * fHeight - vLight * fVertexHeight) / (fHeight - fVertexHeight);
      fQ = fHeight / (fHeight - fVertexHeight);
      const FLOAT fDistanceToLight = (vCast - vLight).Length();
      if (fDistanceToLight < fHotSpot) {
        ubAlpha = ubFull;
      } else if (fDistanceToLight <= fFallOff && fFallOff > fHotSpot) {
        ubAlpha = (UBYTE)lrintf((fFallOff - fDistanceToLight) * fIntensity * 255.0f / (fFallOff - fHotSpot));
      }
    }
    vtx.x = vCast(1);
    vtx.y = vCast(2);
    vtx.z = vCast(3);
  }
}

void CModelObject::RenderShadow_View(CRenderModel &rm, const CPlacement3D &plLight, FLOAT fFallOff, FLOAT fHotSpot,
                                     FLOAT fIntensity, const FLOATplane3D &plShadowPlane)
{
  // texture mode 0x80 is the textured one
  if (!_aprProjection.IsPerspective() || !(rm.rm_ulRenderType & 0x80)) {
    return;
  }
  FLOAT3D vNormal;
  FLOAT fDistance;
  if (!PrepareShadowPlane(rm, plShadowPlane, vNormal, fDistance)) {
    return;
  }
  const FLOAT3D vLight = ToObjectSpace(rm, plLight.pl_vPosition - rm.rm_vPosition);
  const FLOAT fHeight = vNormal % vLight - fDistance;
  if (fHeight < 0.1f) {
    return;
  }
  CountMipStatistics(rm, MPC_SHADOWVERTICES0, CStatForm::SCI_SHADOWTRIANGLES0, CStatForm::SCI_SHADOWTRIANGLES);

  ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  const INDEX ctMipVx = mmi.mmpi_ctMipVx, ctSrfVx = mmi.mmpi_ctSrfVx;
  _avtxMipBase.Push(ctMipVx);
  _acolMipBase.Push(ctMipVx);
  _aooqMipShad.Push(ctMipVx);
  _avtxSrfBase.Push(ctSrfVx);
  _acolSrfBase.Push(ctSrfVx);
  _atx4SrfShad.Push(ctSrfVx);
  UnpackFrame(rm, FALSE);
  CastMipVertices(rm, vNormal, fDistance, vLight, fHeight, fFallOff, fHotSpot, fIntensity);

  // texture coordinates carry q, so that the texture stays put on the slanted projection
  CTextureData *ptd = (CTextureData *)mo_toTexture.GetData();
  const FLOAT fTexWidth = ptd != NULL ? (FLOAT)ptd->td_mexWidth : 1.0f;
  const FLOAT fTexHeight = ptd != NULL ? (FLOAT)ptd->td_mexHeight : 1.0f;
  LayOutSurfaceVertices(rm, FALSE);
  const INDEX ctSurfaces = CountVisibleSurfaces(mmi);
  for (INDEX iSurface = 0; iSurface < ctSurfaces; iSurface++) {
    const MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
    for (INDEX iSrfVx = ms.ms_iSrfVx; iSrfVx < ms.ms_iSrfVx + ms.ms_ctSrfVx; iSrfVx++) {
      const INDEX iMipVx = mmi.mmpi_auwSrfToMip[iSrfVx];
      _acolSrfBase[iSrfVx].a = _acolMipBase[iMipVx].a;
      const FLOAT fQ = _aooqMipShad[iMipVx];
      GFXTexCoord4 &tex = _atx4SrfShad[iSrfVx];
      tex.s = mmi.mmpi_afTexCoords[iSrfVx * 2 + 0] / fTexWidth * fQ;
      tex.t = mmi.mmpi_afTexCoords[iSrfVx * 2 + 1] / fTexHeight * fQ;
      tex.q = fQ;
    }
  }

  gfxSetVertexArray(_avtxSrfBase.sa_pElements, ctSrfVx);
  if (CVA_bModels) {
    gfxLockArrays();
  }
  gfxSetTexCoordArray((GFXTexCoord *)_atx4SrfShad.sa_pElements, TRUE);
  gfxSetColorArray(_acolSrfBase.sa_pElements);
  gfxSetTextureWrapping(GFX_WRAP_REPEAT, GFX_WRAP_REPEAT);
  if (ptd != NULL && !_bFlatFill) {
    ptd->SetAsCurrent(mo_toTexture.GetFrame());
  } else {
    gfxDisableTexture();
  }
  // the floor keeps one minus texture alpha times vertex alpha of its colour
  SetDarkening(GFX_ONE_MINUS_SRC_ALPHA);
  gfxCullFace(GFX_FACE_BACK);
  // surfaces that take no diffuse layer cast nothing
  ElementBatch eb;
  INDEX iFirst = 0;
  for (INDEX iSurface = 0; iSurface < ctSurfaces; iSurface++) {
    const MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
    if (ms.ms_ulRenderingFlags & SRF_DIFFUSE) {
      eb.Add(mmi, iFirst, ms.ms_ctSrfEl);
    } else {
      eb.Flush(mmi);
    }
    iFirst += ms.ms_ctSrfEl;
  }
  eb.Flush(mmi);
  gfxUnlockArrays();

  _avtxMipBase.PopAll();
  _acolMipBase.PopAll();
  _aooqMipShad.PopAll();
  _avtxSrfBase.PopAll();
  _acolSrfBase.PopAll();
  _atx4SrfShad.PopAll();
}

// ---------------------------------------------------------------- simple shadows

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

// Opacity of a fog or haze table between two entries, mixed by the fraction in 1/256 steps:
// the mix keeps its 8 fraction bits, and with the alpha's 8 both go in the one shift.
static ULONG MixedOpacity(const UBYTE *pubRow, INDEX ctEntries, SLONG slPosition, ULONG ulAlpha)
{
  const INDEX i0 = std::clamp<INDEX>(slPosition >> 8, 0, ctEntries - 1);
  const INDEX i1 = std::clamp<INDEX>((slPosition >> 8) + 1, 0, ctEntries - 1);
  const SLONG slFraction = slPosition & 255;
  const ULONG ulMixed = pubRow[i0] * (256 - slFraction) + pubRow[i1] * slFraction;
  return (ulMixed * ulAlpha) >> 16;
}

static void Darken(GFXColor &col, ULONG ulOpacity)
{
  const ULONG ulKeep = 255 - ulOpacity;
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
  // the floor keeps one minus texture colour times vertex colour of its own
  SetDarkening(GFX_ONE_MINUS_SRC_COLOR);
  _pGfx->gl_ctModelTriangles += ctVertices / 2;
  gfxFlushQuads();
  _avtxCommon.PopAll();
  _atexCommon.PopAll();
  _acolCommon.PopAll();
  _aiCommonElements.PopAll();
}
