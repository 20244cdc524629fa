// The layers a model's surfaces can carry besides the diffuse one: bump before it, then
// detail, reflection, specular, haze and fog over it. Each is one more drawing of the surface
// vertices the view pass laid out, with its own texture, coordinates, colours and blending,
// restricted to the surfaces whose render flag belongs to the layer.

#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/GfxDevice_internal.h>

#include <cmath>

// A reflected direction straight against the mapping's pole has no place on the sphere map;
// it is held just off it.
static const DOUBLE MIN_SPHERE_DIVISOR = 1e-6;

struct LayerColor {
  ULONG r, g, b, a;
};

static LayerColor Adjusted(COLOR col)
{
  const COLOR colAdj = AdjustColor(col, _slTexHueShift, _slTexSaturation);
  return {colAdj >> 24, (colAdj >> 16) & 0xFF, (colAdj >> 8) & 0xFF, colAdj & 0xFF};
}

static BOOL IsFilled(const CRenderModel &rm)
{
  return (rm.rm_ulRenderType & 0x88) && !_bFlatFill;
}

static void BindLayerTexture(CTextureObject &to)
{
  ((CTextureData *)to.GetData())->SetAsCurrent(to.GetFrame());
}

// Binds what a layer draws with and draws both sides of the surfaces with its flag.
static void DrawLayer(CRenderModel &rm, ULONG ulMask, GfxBlend eSrc, GfxBlend eDst)
{
  gfxSetTexCoordArray(_atexSrfBase.sa_pElements, FALSE);
  gfxSetColorArray(_acolSrfBase.sa_pElements);
  gfxBlendFunc(eSrc, eDst);
  RenderOneSide(rm, 1, ulMask);
  RenderOneSide(rm, 0, ulMask);
}

static FLOAT3D MipNormal(INDEX iMipVx)
{
  const GFXNormal3 &nor = _anorMipBase[iMipVx];
  return FLOAT3D(nor.nx, nor.ny, nor.nz);
}

// 0.5 over the length of a reflected unit vector plus the pole's, as the sphere map scales it.
// A vector rounded a hair past the opposite pole would take the root of a negative sum.
static DOUBLE SphereScale(FLOAT fAlongPole)
{
  return 0.5 / std::max(std::sqrt(std::max(2.0 * (DOUBLE)fAlongPole + 2.0, 0.0)), MIN_SPHERE_DIVISOR);
}

// ---------------------------------------------------------------- bump

void RenderBumpLayer(CModelObject &mo, CRenderModel &rm)
{
  ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  _atexSrfBump.Push(_ctAllSrfVx);
  CTextureData &td = *(CTextureData *)mo.mo_toBump.GetData();
  const FLOAT fW = (FLOAT)td.td_mexWidth, fH = (FLOAT)td.td_mexHeight;
  const LayerColor colM = Adjusted(rm.rm_pmdModel->md_colBump);
  const FLOAT f = ((FLOAT)colM.a - 128.0f) * 3.8144e-06f;
  const INDEX ctSurfaces = CountVisibleSurfaces(mmi);
  for (INDEX iSurface = 0; iSurface < ctSurfaces; iSurface++) {
    const MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
    if (!(ms.ms_ulRenderingFlags & SRF_BUMP)) {
      continue;
    }
    const LayerColor colS = Adjusted(ms.ms_colBump);
    const FLOAT fS = ((FLOAT)colS.a - 128.0f) * f;
    const GFXColor col = {(UBYTE)((colS.r * (colM.r >> 1)) >> 8), (UBYTE)((colS.g * (colM.g >> 1)) >> 8),
                          (UBYTE)((colS.b * (colM.b >> 1)) >> 8), 0};
    for (INDEX iSrfVx = ms.ms_iSrfVx; iSrfVx < ms.ms_iSrfVx + ms.ms_ctSrfVx; iSrfVx++) {
      _acolSrfBase[iSrfVx] = col;
      const FLOAT3D vN = MipNormal(mmi.mmpi_auwSrfToMip[iSrfVx]);
      const FLOAT3D vH = _vViewerObj - vN * (2.0f * (vN % _vViewerObj)) + _vLightObj;
      const FLOAT a = (mmi.mmpi_avBumpU[iSrfVx] % vH) * fS, b = (mmi.mmpi_avBumpV[iSrfVx] % vH) * fS;
      const FLOAT u = mmi.mmpi_afTexCoords[iSrfVx * 2] / fW, v = mmi.mmpi_afTexCoords[iSrfVx * 2 + 1] / fH;
      _atexSrfBump[iSrfVx] = {u + a, v - b};
      _atexSrfBase[iSrfVx] = {u - a, v + b};
    }
  }
  // the bump texture shifted towards the light, then shifted away and blended in as its negative
  BindLayerTexture(mo.mo_toBump);
  gfxSetTexCoordArray(_atexSrfBump.sa_pElements, FALSE);
  gfxSetColorArray(_acolSrfBase.sa_pElements);
  gfxDisableAlphaTest();
  gfxDisableBlend();
  gfxEnableDepthWrite();
  RenderOneSide(rm, 1, SRF_BUMP);
  RenderOneSide(rm, 0, SRF_BUMP);
  gfxSetTexCoordArray(_atexSrfBase.sa_pElements, FALSE);
  devSetTextureBlendMode(TRUE);
  gfxEnableBlend();
  gfxBlendFunc(GFX_ONE, GFX_ONE);
  gfxDisableDepthWrite();
  RenderOneSide(rm, 1, SRF_BUMP);
  RenderOneSide(rm, 0, SRF_BUMP);
  devSetTextureBlendMode(FALSE);
  _bHasBump = TRUE;
}

// ---------------------------------------------------------------- detail

static void RenderDetailLayer(CModelObject &mo, CRenderModel &rm)
{
  ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  CTextureData &td = *(CTextureData *)mo.mo_toBump.GetData();
  const LayerColor colM = Adjusted(rm.rm_pmdModel->md_colBump);
  FLOAT fDU = 1.0f / td.td_mexWidth, fDV = 1.0f / td.td_mexHeight;
  // the detail keeps its size on the screen however the model is stretched
  if (!(rm.rm_pmdModel->md_ulFlags & MF_VIEWPASS)) {
    const FLOAT fStretch = mo.mo_Stretch.Length() * 0.57735f;
    fDU *= fStretch;
    fDV *= fStretch;
  }
  const INDEX ctSurfaces = CountVisibleSurfaces(mmi);
  for (INDEX iSurface = 0; iSurface < ctSurfaces; iSurface++) {
    const MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
    if (!(ms.ms_ulRenderingFlags & SRF_DETAIL)) {
      continue;
    }
    const LayerColor colS = Adjusted(ms.ms_colBump);
    const GFXColor col = {(UBYTE)((colS.r * colM.r) >> 8), (UBYTE)((colS.g * colM.g) >> 8),
                          (UBYTE)((colS.b * colM.b) >> 8), 0};
    for (INDEX iSrfVx = ms.ms_iSrfVx; iSrfVx < ms.ms_iSrfVx + ms.ms_ctSrfVx; iSrfVx++) {
      _acolSrfBase[iSrfVx] = col;
      _atexSrfBase[iSrfVx] = {mmi.mmpi_afTexCoords[iSrfVx * 2] * fDU, mmi.mmpi_afTexCoords[iSrfVx * 2 + 1] * fDV};
    }
  }
  BindLayerTexture(mo.mo_toBump);
  DrawLayer(rm, SRF_DETAIL, GFX_DST_COLOR, GFX_SRC_COLOR);
}

// ---------------------------------------------------------------- reflection and specular

// Colours of a sphere-mapped layer's surfaces: coordinates from the mip vertices' mapping,
// colours lit or flat by the surface's shading for reflections, scaled by the shade for
// highlights; haze and fog as in the diffuse colours.
static void SetMappedColors(CRenderModel &rm, ULONG ulFlag, const LayerColor &colC, ULONG ulAlpha)
{
  ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  const BOOL bSpecular = ulFlag == SRF_SPECULAR;
  const INDEX ctSurfaces = CountVisibleSurfaces(mmi);
  for (INDEX iSurface = 0; iSurface < ctSurfaces; iSurface++) {
    const MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
    if (!(ms.ms_ulRenderingFlags & ulFlag)) {
      continue;
    }
    const LayerColor colS = Adjusted(bSpecular ? ms.ms_colSpecular : ms.ms_colReflections);
    const ULONG ulKR = (colS.r * colC.r) >> 8, ulKG = (colS.g * colC.g) >> 8, ulKB = (colS.b * colC.b) >> 8;
    const UBYTE ubAlpha = bSpecular ? 0 : (UBYTE)((colS.a * ulAlpha) >> 8);
    for (INDEX iSrfVx = ms.ms_iSrfVx; iSrfVx < ms.ms_iSrfVx + ms.ms_ctSrfVx; iSrfVx++) {
      const INDEX iMipVx = mmi.mmpi_auwSrfToMip[iSrfVx];
      _atexSrfBase[iSrfVx] = _atexMipBase[iMipVx];
      const GFXColor &colMip = _acolMipBase[iMipVx];
      GFXColor &col = _acolSrfBase[iSrfVx];
      if (bSpecular) {
        col = {(UBYTE)((ulKR * colMip.a) >> 8), (UBYTE)((ulKG * colMip.a) >> 8), (UBYTE)((ulKB * colMip.a) >> 8), 0};
      } else if (ms.ms_sstShadingType != SST_FULLBRIGHT) {
        col = {(UBYTE)((colMip.r * ulKR) >> 8), (UBYTE)((colMip.g * ulKG) >> 8), (UBYTE)((colMip.b * ulKB) >> 8), ubAlpha};
      } else {
        col = {(UBYTE)ulKR, (UBYTE)ulKG, (UBYTE)ulKB, ubAlpha};
      }
    }
    ApplyHazeAndFog(rm, ms);
  }
}

static void RenderReflectionLayer(CModelObject &mo, CRenderModel &rm)
{
  const FLOATmatrix3D &mR = rm.rm_mRotation;
  for (INDEX iMipVx = 0; iMipVx < _ctAllMipVx; iMipVx++) {
    const FLOAT3D vN = mR * MipNormal(iMipVx);
    const FLOAT3D vR = _vViewer - vN * (2.0f * (vN % _vViewer));
    const DOUBLE dK = SphereScale(vR(2));
    _atexMipBase[iMipVx] = {(FLOAT)(vR(1) * dK + 0.5), (FLOAT)(vR(3) * dK + 0.5)};
  }
  const LayerColor colC = Adjusted(rm.rm_pmdModel->md_colReflections);
  SetMappedColors(rm, SRF_REFLECTIONS, colC, (colC.a * (rm.rm_colTint & 0xFF)) >> 8);
  BindLayerTexture(mo.mo_toReflection);
  DrawLayer(rm, SRF_REFLECTIONS, GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
}

static void RenderSpecularLayer(CModelObject &mo, CRenderModel &rm)
{
  const FLOATmatrix3D &mView = rm.rm_mViewRotation;
  for (INDEX iMipVx = 0; iMipVx < _ctAllMipVx; iMipVx++) {
    const FLOAT3D vN = MipNormal(iMipVx);
    const FLOAT3D vQ = mView * (_vLightObj - vN * (2.0f * (vN % _vLightObj)));
    const DOUBLE dK = SphereScale(vQ(3));
    _atexMipBase[iMipVx] = {(FLOAT)(vQ(1) * dK + 0.5), (FLOAT)(vQ(2) * dK + 0.5)};
  }
  const LayerColor colC = Adjusted(rm.rm_pmdModel->md_colSpecular);
  const ULONG ulT = rm.rm_colTint & 0xFF;
  auto Highlight = [ulT](ULONG ulC, INDEX slL) { return std::min(((((ulC * ulT) >> 8) * (ULONG)slL) >> 8), (ULONG)255); };
  const LayerColor colP = {Highlight(colC.r, _slLR), Highlight(colC.g, _slLG), Highlight(colC.b, _slLB), 0};
  SetMappedColors(rm, SRF_SPECULAR, colP, 0);
  BindLayerTexture(mo.mo_toSpecular);
  DrawLayer(rm, SRF_SPECULAR, GFX_ONE_MINUS_SRC_ALPHA, GFX_ONE);
}

// ---------------------------------------------------------------- haze and fog

// A fog or haze layer over the surfaces that take it as a layer, which it marks with its flag.
static void RenderFogLayer(CRenderModel &rm, BOOL bFog)
{
  ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  const COLOR colAdj = AdjustColor(bFog ? _fog_fp.fp_colFog : _haze_hp.hp_colHaze, _slTexHueShift, _slTexSaturation);
  const GFXColor col = {(UBYTE)(colAdj >> 24), (UBYTE)(colAdj >> 16), (UBYTE)(colAdj >> 8), (UBYTE)colAdj};
  const ULONG ulFlag = bFog ? SRF_FOGLAYER : SRF_HAZELAYER;
  const INDEX ctSurfaces = CountVisibleSurfaces(mmi);
  for (INDEX iSurface = 0; iSurface < ctSurfaces; iSurface++) {
    MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
    if (!(ms.ms_ulRenderingFlags & SRF_LAYERFOG)) {
      continue;
    }
    for (INDEX iSrfVx = ms.ms_iSrfVx; iSrfVx < ms.ms_iSrfVx + ms.ms_ctSrfVx; iSrfVx++) {
      const INDEX iMipVx = mmi.mmpi_auwSrfToMip[iSrfVx];
      _atexSrfBase[iSrfVx] = bFog ? _atexMipFogy[iMipVx] : GFXTexCoord{_atx1MipHaze[iMipVx], 0.0f};
      _acolSrfBase[iSrfVx] = col;
    }
    ms.ms_ulRenderingFlags |= ulFlag;
  }
  gfxSetTextureWrapping(GFX_WRAP_CLAMP, GFX_WRAP_CLAMP);
  if (bFog) {
    gfxSetTexture(_fog_ulTexture, _fog_tpLocal);
    gfxDisableAlphaTest();
  } else {
    gfxSetTexture(_haze_ulTexture, _haze_tpLocal);
  }
  DrawLayer(rm, ulFlag, GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
}

void RenderEffectLayers(CModelObject &mo, CRenderModel &rm)
{
  const BOOL bFilled = IsFilled(rm);
  if (!_bHasBump && (_ulMipLayerFlags & SRF_DETAIL) && mo.mo_toBump.GetData() != NULL && (rm.rm_colTint & 0xFF) > 192 &&
      mdl_bRenderDetail && bFilled) {
    RenderDetailLayer(mo, rm);
  }
  if ((_ulMipLayerFlags & SRF_REFLECTIONS) && mo.mo_toReflection.GetData() != NULL && mdl_bRenderReflection && bFilled) {
    RenderReflectionLayer(mo, rm);
  }
  if ((_ulMipLayerFlags & SRF_SPECULAR) && mo.mo_toSpecular.GetData() != NULL && mdl_bRenderSpecular && bFilled) {
    RenderSpecularLayer(mo, rm);
  }
  const BOOL bLayers = !(_ulMipLayerFlags & MLF_NOLAYERFOG);
  if ((rm.rm_ulFlags & RMF_INHAZE) && bLayers) {
    RenderFogLayer(rm, FALSE);
  }
  if ((rm.rm_ulFlags & RMF_INFOG) && bLayers) {
    RenderFogLayer(rm, TRUE);
  }
}
