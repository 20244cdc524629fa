// The view pass of one model: its frame lit and blended into the scratch arrays, haze and fog
// read from the view's tables per vertex, the vertices laid out per surface, and the surfaces
// drawn layer after layer, each surface blended by its translucency type. The debug colour
// display takes the place of the layers when the render type asks for no texturing.

#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/ModelProfile.h>
#include <Engine/Models/ModelRenderPrefs.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>

#include <algorithm>

INDEX mdl_bRenderBump = 1;

// Each value is packed red, green, blue, alpha from the top byte down. RenderColorDisplay picks an
// entry by GetBit of a surface's on or off mask. The alpha bytes are zero here, so an entry must
// be ORed with 0xFF before it is drawn as an opaque colour.
const COLOR PaletteColorValues[32] = {
  0xFF000000, 0x00FF0000, 0x0000FF00, 0x00FFFF00, 0xFF00FF00, 0xFFFF0000, 0xFF7F3F00, 0x8C271700,
  0xC8787800, 0x3F3F3F00, 0x7F7F7F00, 0xBFBFBF00, 0x7F000000, 0xFF7F7F00, 0x007F0000, 0x7FFF7F00,
  0x00007F00, 0x7F7FFF00, 0x007F7F00, 0x7FFFFF00, 0x7F007F00, 0xFF7FFF00, 0x7F7F0000, 0xFFFF7F00,
  0x7F3F0000, 0xFFBF7F00, 0x5F3F0F00, 0xBF7F1F00, 0xAA646400, 0xE68C8C00, 0xFFFFFF00, 0x00000000,
};

// RenderModel_View sets these for each model before the haze and fog code reads them. The first is
// the world-space axis that points away from the viewer into the scene, and the second is the same
// axis turned into the model's object space.
FLOAT3D _vViewer, _vViewerObj, _vLightObj;
BOOL _bForceTranslucency = FALSE;
ULONG _ulColorMask = 0;
// A working copy of the mip's flags, which RenderModel_View changes when translucency is forced.
// Code in the pass should test this copy and not mmpi_ulLayerFlags.
ULONG _ulMipLayerFlags = 0;
BOOL _bFlatFill = FALSE;
// Cleared for each model before the bump layer may run, so a former model's bump cannot change how
// this model's opaque surfaces blend.
BOOL _bHasBump = FALSE;

static INDEX _eAPI = GAT_NONE;   // the graphics API, read as a pass starts
static FLOAT _fHazeAdd = 0.0f;
static FLOAT3D _vFViewerObj, _vHDirObj;
static FLOAT _fFogAddZ = 0.0f, _fFogAddH = 0.0f;

static inline GFXColor ToGFXColor(COLOR col)
{
  // 0xFF7F3F00 becomes r 255, g 127, b 63, a 0.
  GFXColor gcol;
  gcol.r = (UBYTE)(col >> 24);
  gcol.g = (UBYTE)(col >> 16);
  gcol.b = (UBYTE)(col >> 8);
  gcol.a = (UBYTE)col;
  return gcol;
}

// ---------------------------------------------------------------- surface walks

INDEX CountVisibleSurfaces(const ModelMipInfo &mmi)
{
  // The count stops at the first invisible or empty surface, so a visible one behind it is left
  // out as well. Callers use the result as the end of a walk from surface 0, which needs the
  // drawable surfaces to come first in the mip.
  INDEX ct = 0;
  while (ct < mmi.mmpi_MappingSurfaces.Count()) {
    const MappingSurface &ms = mmi.mmpi_MappingSurfaces[ct];
    if ((ms.ms_ulRenderingFlags & SRF_INVISIBLE) || ms.ms_ctSrfVx == 0) {
      break;
    }
    ct++;
  }
  return ct;
}

static BOOL IsShownByColorMask(const MappingSurface &ms)
{
  // One shared bit with the on mask is enough to show a surface, and one shared bit with the off
  // mask hides it. With a model mask of 5, on 4 and off 2 give a shown surface, while off 1 would
  // hide it. A model mask of 0 hides every surface.
  return (ms.ms_ulOnColor & _ulColorMask) != 0 && (ms.ms_ulOffColor & _ulColorMask) == 0;
}

// Blending of the diffuse layer for a translucency type; types without their own leave the
// state as it is.
static void SetDiffuseBlending(INDEX iType, BOOL bBump)
{
  // This test has to come first: a forced translucency overrides the opaque and alpha-tested
  // states further down, which would otherwise switch blending off and write depth.
  if (iType == STT_TRANSPARENT || ((iType == STT_OPAQUE || iType == STT_ALPHAGOURAUD) && _bForceTranslucency)) {
    gfxEnableBlend();
    gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
    gfxDisableAlphaTest();
    gfxDisableDepthWrite();
  } else if (iType == STT_OPAQUE && bBump) {
    gfxEnableBlend();
    // Source times destination is added twice, so the result is 2 * diffuse * what is already
    // there. Where the bump layer left 0.5, the diffuse colour comes out unchanged.
    gfxBlendFunc(GFX_DST_COLOR, GFX_SRC_COLOR);
    gfxDisableAlphaTest();
    gfxDisableDepthWrite();
  } else if (iType == STT_OPAQUE) {
    gfxDisableBlend();
    gfxDisableAlphaTest();
    gfxEnableDepthWrite();
  } else if (iType == STT_ADD) {
    gfxEnableBlend();
    gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE);
    gfxDisableAlphaTest();
    gfxDisableDepthWrite();
  } else if (iType == STT_ALPHAGOURAUD) {
    // The alpha test drops whole pixels instead of mixing them, so the remaining ones can write
    // depth like an opaque surface.
    gfxDisableBlend();
    gfxEnableAlphaTest();
    gfxEnableDepthWrite();
  } else if (iType == STT_MULTIPLY) {
    gfxEnableBlend();
    // The destination is multiplied by one minus the source colour, so a black source changes
    // nothing. ApplyHazeAndFog relies on this when it fades such surfaces through their colour.
    gfxBlendFunc(GFX_ZERO, GFX_ONE_MINUS_SRC_COLOR);
    gfxDisableAlphaTest();
    gfxDisableDepthWrite();
  }
}

void RenderOneSide(CRenderModel &rm, INDEX iSide, ULONG ulMask)
{
  _icol = 0;
  if (iSide == 1) {
    // Side 1 draws the back faces, which only double-sided surfaces show. If no surface of the mip
    // has the flag, the whole walk is saved.
    if (!(_ulMipLayerFlags & SRF_DOUBLESIDED)) {
      return;
    }
    gfxCullFace(GFX_FACE_FRONT);
  } else {
    gfxCullFace(GFX_FACE_BACK);
  }
  ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  const INDEX ctSurfaces = CountVisibleSurfaces(mmi);
  ElementBatch eb;
  INDEX iFirst = 0;
  BOOL bHasState = FALSE;
  INDEX iLastType = 0;
  BOOL bLastBump = FALSE;
  for (INDEX iSurface = 0; iSurface < ctSurfaces; iSurface++) {
    const MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
    // The surfaces' elements lie one after another, so the running offset must advance for skipped
    // surfaces too. Otherwise all later surfaces would draw the wrong triangles.
    const INDEX iSurfaceFirst = iFirst;
    iFirst += ms.ms_ctSrfEl;
    const BOOL bSelected = (ms.ms_ulRenderingFlags & ulMask) && (iSide == 0 || (ms.ms_ulRenderingFlags & SRF_DOUBLESIDED)) &&
                           IsShownByColorMask(ms);
    if (!bSelected) {
      // A skipped surface leaves a gap in the element range, so the run collected before it has to
      // be closed here.
      eb.Flush(mmi);
      continue;
    }
    // Only the diffuse layer sets blending per surface. For any other mask the state set by the
    // caller stays in force.
    if (ulMask == SRF_DIFFUSE) {
      const INDEX iType = ms.ms_sttTranslucencyType;
      const BOOL bBump = (ms.ms_ulRenderingFlags & SRF_BUMP) && _bHasBump && mdl_bRenderBump;
      // Elements already collected belong to the old blending, so they are flushed before the
      // state changes. Neighbours with the same type and bump use share one batch, and bHasState
      // makes the first selected surface set its state whatever its type.
      if (!bHasState || iType != iLastType || bBump != bLastBump) {
        eb.Flush(mmi);
        SetDiffuseBlending(iType, bBump);
        bHasState = TRUE;
        iLastType = iType;
        bLastBump = bBump;
      }
    }
    eb.Add(mmi, iSurfaceFirst, ms.ms_ctSrfEl);
  }
  eb.Flush(mmi);
}

// ---------------------------------------------------------------- haze and fog

void ApplyHazeAndFog(const CRenderModel &rm, const MappingSurface &ms)
{
  // These surfaces get their haze and fog from a separate layer, so shading the colours too would
  // apply it twice. Under forced translucency that layer is not used and the shade goes into the
  // colours after all.
  if ((ms.ms_ulRenderingFlags & SRF_LAYERFOG) && !_bForceTranslucency) {
    return;
  }
  const ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  const BOOL bColor = ms.ms_sttTranslucencyType == STT_MULTIPLY;
  // A NULL entry means the model is outside that effect. SetHazeValues and SetFogValues may have
  // cleared the flag without filling their shade array, so the flag must be tested here before the
  // array is read.
  const CStaticStackArray<UBYTE> *apashd[2] = {(rm.rm_ulFlags & RMF_INHAZE) ? &_ashdMipHaze : NULL,
                                               (rm.rm_ulFlags & RMF_INFOG) ? &_ashdMipFogy : NULL};
  for (const CStaticStackArray<UBYTE> *pashd : apashd) {
    if (pashd == NULL) {
      continue;
    }
    for (INDEX iSrfVx = ms.ms_iSrfVx; iSrfVx < ms.ms_iSrfVx + ms.ms_ctSrfVx; iSrfVx++) {
      const ULONG ulShade = (*pashd)[mmi.mmpi_auwSrfToMip[iSrfVx]];
      GFXColor &col = _acolSrfBase[iSrfVx];
      // Multiplying surfaces ignore alpha, so their colour is scaled towards black, which darkens
      // the floor of the blend less. The other types fade through alpha: alpha 200 with shade 128
      // gives 200 * 128 >> 8 = 100.
      if (bColor) {
        col.r = (UBYTE)((col.r * ulShade) >> 8);
        col.g = (UBYTE)((col.g * ulShade) >> 8);
        col.b = (UBYTE)((col.b * ulShade) >> 8);
      } else {
        col.a = (UBYTE)((col.a * ulShade) >> 8);
      }
    }
  }
}

static FLOAT Dot(const GFXVertex3 &vtx, const FLOAT3D &v)
{
  return vtx.x * v(1) + vtx.y * v(2) + vtx.z * v(3);
}

static FLOAT3D BoxCorner(const CRenderModel &rm, INDEX iCorner)
{
  // Bits 0, 1 and 2 of the corner number choose the maximum on x, y and z. Corner 5 is therefore
  // maximum x, minimum y, maximum z, and 0 to 7 visit all eight corners.
  return FLOAT3D((iCorner & 1) ? rm.rm_vBoxMax(1) : rm.rm_vBoxMin(1), (iCorner & 2) ? rm.rm_vBoxMax(2) : rm.rm_vBoxMin(2),
                 (iCorner & 4) ? rm.rm_vBoxMax(3) : rm.rm_vBoxMin(3));
}

// Which of the per-vertex haze and fog values the surfaces need: coordinates for layers,
// shades for colours.
static void FogNeeds(BOOL &bCoordinates, BOOL &bShades)
{
  // A mip whose surfaces are partly layered and partly not has neither flag and needs both kinds
  // of value. The flags read here must already be adjusted for forced translucency, or the shades
  // ApplyHazeAndFog reads would stay unfilled.
  bCoordinates = TRUE;
  bShades = TRUE;
  if (_ulMipLayerFlags & MLF_ALLLAYERFOG) {
    bShades = FALSE;
  } else if (_ulMipLayerFlags & MLF_NOLAYERFOG) {
    bCoordinates = FALSE;
  }
}

static void SetHazeValues(CRenderModel &rm, const CProjection3D &pr)
{
  const ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  // Depth of the model's origin beyond the near distance of the haze. A vertex then needs only its
  // own object-space depth added: with the origin 50 ahead, near at 10 and a vertex 2 deeper, the
  // sum is 42 before scaling.
  _fHazeAdd = (rm.rm_vPosition - pr.pr_vViewerPosition) % _vViewer - _haze_hp.hp_fNear;
  // Depth is linear across the box, so if all eight corners lie before the start of the haze,
  // everything inside the box does too. For a mip of 12 vertices or fewer the corner test would
  // save little, and the vertices are done directly.
  if (mmi.mmpi_ctMipVx > 12) {
    BOOL bAllBefore = TRUE;
    for (INDEX iCorner = 0; iCorner < 8 && bAllBefore; iCorner++) {
      bAllBefore = (BoxCorner(rm, iCorner) % _vViewerObj + _fHazeAdd) * _haze_fMul <= _haze_fStart;
    }
    if (bAllBefore) {
      rm.rm_ulFlags &= ~RMF_INHAZE;
      return;
    }
  }
  BOOL bCoordinates, bShades;
  FogNeeds(bCoordinates, bShades);
  for (INDEX iMipVx = 0; iMipVx < mmi.mmpi_ctMipVx; iMipVx++) {
    const FLOAT t = (Dot(_avtxMipBase[iMipVx], _vViewerObj) + _fHazeAdd) * _haze_fMul;
    if (bCoordinates) {
      _atx1MipHaze[iMipVx] = t;
    }
    if (bShades) {
      _ashdMipHaze[iMipVx] = (UBYTE)HazeTableLight(t);
    }
  }
}

static void SetFogValues(CRenderModel &rm, const CProjection3D &pr)
{
  const ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  const FLOATmatrix3D &mV = pr.pr_mWorldToView, &mView = rm.rm_mViewRotation;
  _vFViewerObj = FLOAT3D(-mView(3, 1), -mView(3, 2), -mView(3, 3));
  // the object's rotation as drawn: the viewer's rotation undone from the object-to-view one
  FLOATmatrix3D mVT = mV;
  // A rotation's transpose is its inverse, so the product takes object space to world space.
  // Transposing it once more gives the way back, which turns the fog's absolute direction into
  // object space.
  mVT.Transpose();
  FLOATmatrix3D mDrawn = mVT * mView;
  mDrawn.Transpose();
  _vHDirObj = mDrawn * _fog_vHDirAbs;
  _fFogAddZ = (rm.rm_vPosition - pr.pr_vViewerPosition) % _vViewer;
  _fFogAddH = _fog_vHDirAbs % rm.rm_vPosition + _fog_fp.fp_fTableTop;
  if (mmi.mmpi_ctMipVx > 16) {
    BOOL bAnyInside = FALSE;
    for (INDEX iCorner = 0; iCorner < 8 && !bAnyInside; iCorner++) {
      const FLOAT h = (BoxCorner(rm, iCorner) % _vHDirObj + _fFogAddH) * _fog_fMulH;
      bAnyInside = _fog_fStart < h && h < _fog_fEnd;
    }
    if (!bAnyInside) {
      rm.rm_ulFlags &= ~RMF_INFOG;
      return;
    }
  }
  BOOL bCoordinates, bShades;
  FogNeeds(bCoordinates, bShades);
  for (INDEX iMipVx = 0; iMipVx < mmi.mmpi_ctMipVx; iMipVx++) {
    const GFXVertex3 &vtx = _avtxMipBase[iMipVx];
    // The first coordinate runs with depth along the view and the second with height along the
    // fog's direction. Both are linear in the vertex position, so the model's origin contributes
    // one constant to each.
    const FLOAT u = (Dot(vtx, _vFViewerObj) + _fFogAddZ) * _fog_fMulZ;
    const FLOAT v = (Dot(vtx, _vHDirObj) + _fFogAddH) * _fog_fMulH;
    if (bCoordinates) {
      _atexMipFogy[iMipVx].u = u;
      _atexMipFogy[iMipVx].v = v;
    }
    if (bShades) {
      _ashdMipFogy[iMipVx] = (UBYTE)FogTableLight(u, v);
    }
  }
}

// ---------------------------------------------------------------- diffuse colours

static inline UBYTE Mul8(ULONG ul1, ULONG ul2)
{
  // The shift divides by 256 and not 255, so full times full gives 254 and each further product
  // loses a little more.
  return (UBYTE)((ul1 * ul2) >> 8);
}

static void SetDiffuseColors(CModelObject &mo, CRenderModel &rm, BOOL bOverbright)
{
  ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  CTextureData *ptd = (CTextureData *)mo.mo_toTexture.GetData();
  // The mapping coordinates are in the texture's own size units, and these factors bring them to
  // the 0 to 1 range of one repeat. Without a texture they are passed on unscaled.
  const FLOAT fTexMulU = ptd != NULL ? 1.0f / ptd->td_mexWidth : 1.0f;
  const FLOAT fTexMulV = ptd != NULL ? 1.0f / ptd->td_mexHeight : 1.0f;
  const GFXColor colT = ToGFXColor(AdjustColor(rm.rm_pmdModel->md_colDiffuse, _slTexHueShift, _slTexSaturation));
  const GFXColor colB = ToGFXColor(AdjustColor(rm.rm_colTint, _slTexHueShift, _slTexSaturation));
  const GFXColor colK = {Mul8(colT.r, colB.r), Mul8(colT.g, colB.g), Mul8(colT.b, colB.b), Mul8(colT.a, colB.a)};
  const INDEX ctSurfaces = CountVisibleSurfaces(mmi);
  for (INDEX iSurface = 0; iSurface < ctSurfaces; iSurface++) {
    const MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
    const GFXColor colS = ToGFXColor(AdjustColor(ms.ms_colDiffuse, _slTexHueShift, _slTexSaturation));
    const UBYTE ubAlpha = Mul8(colS.a, colK.a);
    const ULONG ulR = colS.r * colK.r, ulG = colS.g * colK.g, ulB = colS.b * colK.b;
    // Overbright drawing doubles the texture stage, so unlit colours are halved in advance. For
    // 200 * 200 = 40000 the shift by 9 gives 78, doubled to 156, the same as the plain shift by 8.
    // Lit colours need no extra shift, because SetLightComponents has already allowed for the
    // doubling.
    const INDEX iUnlitShift = bOverbright ? 9 : 8;
    const GFXColor colUnlit = {(UBYTE)(ulR >> iUnlitShift), (UBYTE)(ulG >> iUnlitShift), (UBYTE)(ulB >> iUnlitShift), ubAlpha};
    for (INDEX iSrfVx = ms.ms_iSrfVx; iSrfVx < ms.ms_iSrfVx + ms.ms_ctSrfVx; iSrfVx++) {
      _atexSrfBase[iSrfVx].u = mmi.mmpi_afTexCoords[iSrfVx * 2 + 0] * fTexMulU;
      _atexSrfBase[iSrfVx].v = mmi.mmpi_afTexCoords[iSrfVx * 2 + 1] * fTexMulV;
      GFXColor &col = _acolSrfBase[iSrfVx];
      if (ms.ms_sstShadingType != SST_FULLBRIGHT) {
        const GFXColor &colMip = _acolMipBase[mmi.mmpi_auwSrfToMip[iSrfVx]];
        col.r = Mul8(colMip.r, ulR >> 8);
        col.g = Mul8(colMip.g, ulG >> 8);
        col.b = Mul8(colMip.b, ulB >> 8);
        col.a = ubAlpha;
      } else {
        col = colUnlit;
      }
    }
    // Runs after the surface's colours are written, because it scales them in place. A second call
    // for the same surface would fade it twice.
    ApplyHazeAndFog(rm, ms);
  }
}

// ---------------------------------------------------------------- debug colour display

static void RenderColorDisplay(CRenderModel &rm)
{
  // The arrays were locked for the layers, and this path sets its own, so the lock ends first.
  gfxUnlockArrays();
  if (!(rm.rm_ulRenderType & RT_TEXTURE_NONE)) {
    _icol = 0;
    gfxCullFace(GFX_FACE_BACK);
    gfxDisableBlend();
    gfxDisableAlphaTest();
    gfxDisableTexture();
    gfxEnableDepthWrite();
    gfxSetVertexArray(_avtxSrfBase.sa_pElements, _avtxSrfBase.Count());
    gfxSetColorArray(_acolSrfBase.sa_pElements);
    ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
    ElementBatch eb;
    INDEX iFirst = 0;
    // Unlike the layer walks, this one goes through all surfaces and skips invisible or empty ones
    // singly, so a visible surface behind a hidden one is still shown.
    for (INDEX iSurface = 0; iSurface < mmi.mmpi_MappingSurfaces.Count(); iSurface++) {
      const MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
      const INDEX iSurfaceFirst = iFirst;
      iFirst += ms.ms_ctSrfEl;
      if (ms.ms_ctSrfVx == 0 || (ms.ms_ulRenderingFlags & SRF_INVISIBLE) || !IsShownByColorMask(ms)) {
        eb.Flush(mmi);
        continue;
      }
      COLOR col = ms.ms_colColor;
      // Bit 0x20 shows the on masks and wins over 0x40, which shows the off masks. With neither
      // set, the surface's own display colour is used.
      if (rm.rm_ulRenderType & 0x20) {
        col = PaletteColorValues[GetBit(ms.ms_ulOnColor)];
      } else if (rm.rm_ulRenderType & 0x40) {
        col = PaletteColorValues[GetBit(ms.ms_ulOffColor)];
      }
      const GFXColor gcol = ToGFXColor(col | 0xFF);
      for (INDEX iSrfVx = ms.ms_iSrfVx; iSrfVx < ms.ms_iSrfVx + ms.ms_ctSrfVx; iSrfVx++) {
        // This overwrites the diffuse colours computed earlier, which does no harm because the
        // layers are not drawn on this path.
        _acolSrfBase[iSrfVx] = gcol;
      }
      eb.Add(mmi, iSurfaceFirst, ms.ms_ctSrfEl);
    }
    eb.Flush(mmi);
  }
  RenderWireframe(rm);
  gfxDepthFunc(GFX_LESS_EQUAL);
}

// ---------------------------------------------------------------- the pass

static void ChooseTruform(const CRenderModel &rm)
{
  const INDEX iLibraryLevel = _pGfx->gl_iTessellationLevel;
  if (((rm.rm_ulFlags & RMF_WEAPON) && !mdl_bTruformWeapons) || iLibraryLevel <= 0) {
    gfxDisableTruform();
  } else if (gap_bForceTruform) {
    gfxEnableTruform();
  } else {
    // The model's level is capped by the library's: a model asking for 4 with a library level of 2
    // gets 2. A model level of 0 turns tessellation off.
    const INDEX iLevel = std::min(rm.rm_iTruformLevel, iLibraryLevel);
    if (iLevel > 0) {
      gfxSetTruform(iLevel, ogl_bTruformLinearNormals);
      gfxEnableTruform();
    } else {
      gfxDisableTruform();
    }
  }
}

void CountMipStatistics(const CRenderModel &rm, INDEX iFirstCounter, INDEX iStatTriangles0, INDEX iStatTriangles)
{
  const ModelMipInfo &mmi0 = rm.rm_pmdModel->md_MipInfos[0];
  const ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  // The order is tied to the profile's counters: six in a row from iFirstCounter, the full model's
  // three first and then those of the mip in use. The shadow pass passes its own first counter, so
  // its block must be laid out the same way.
  const INDEX aiCounts[6] = {mmi0.mmpi_ctMipVx, mmi0.mmpi_ctSrfVx, mmi0.mmpi_ctTriangles,
                             mmi.mmpi_ctMipVx,  mmi.mmpi_ctSrfVx,  mmi.mmpi_ctTriangles};
  for (INDEX i = 0; i < 6; i++) {
    mpModelProfile.IncrementCounter(iFirstCounter + i, aiCounts[i]);
  }
  _sfStats.IncrementCounter(iStatTriangles0, (FLOAT)mmi0.mmpi_ctTriangles);
  _sfStats.IncrementCounter(iStatTriangles, (FLOAT)mmi.mmpi_ctTriangles);
}

static void SetLightComponents(const CRenderModel &rm, BOOL bOverbright)
{
  const COLOR colL = AdjustColor(rm.rm_colLight, _slShdHueShift, _slShdSaturation);
  const COLOR colA = AdjustColor(rm.rm_colAmbient, _slShdHueShift, _slShdSaturation);
  const INDEX iL[3] = {(INDEX)(colL >> 24), (INDEX)((colL >> 16) & 0xFF), (INDEX)((colL >> 8) & 0xFF)};
  const INDEX iA[3] = {(INDEX)(colA >> 24), (INDEX)((colA >> 16) & 0xFF), (INDEX)((colA >> 8) & 0xFF)};
  // With overbright the light stays as it is and the texture stage doubles it later; without it
  // the doubling happens here. A light of 100 ends at 200 either way. Overbright ambient is capped
  // at 127 so that its doubled value, 254, still fits a byte.
  INDEX *apslL[3] = {&_slLR, &_slLG, &_slLB}, *apslA[3] = {&_slAR, &_slAG, &_slAB};
  for (INDEX i = 0; i < 3; i++) {
    *apslL[i] = bOverbright ? iL[i] : 2 * iL[i];
    *apslA[i] = bOverbright ? std::min(iA[i], (INDEX)127) : 2 * iA[i];
  }
}

static void PushArrays(void)
{
  // The sizes come from _ctAllMipVx and _ctAllSrfVx, which must be set for this mip before the
  // call. Each call needs a matching PopArrays, or the next model's vertices would no longer start
  // at index 0.
  _avtxMipBase.Push(_ctAllMipVx);
  _atexMipBase.Push(_ctAllMipVx);
  _anorMipBase.Push(_ctAllMipVx);
  _acolMipBase.Push(_ctAllMipVx);
  _atexMipFogy.Push(_ctAllMipVx);
  _ashdMipFogy.Push(_ctAllMipVx);
  _atx1MipHaze.Push(_ctAllMipVx);
  _ashdMipHaze.Push(_ctAllMipVx);
  _avtxSrfBase.Push(_ctAllSrfVx);
  _anorSrfBase.Push(_ctAllSrfVx);
  _atexSrfBase.Push(_ctAllSrfVx);
  _acolSrfBase.Push(_ctAllSrfVx);
}

static void PopArrays(void)
{
  _avtxMipBase.PopAll();
  _atexMipBase.PopAll();
  _anorMipBase.PopAll();
  _acolMipBase.PopAll();
  _atexMipFogy.PopAll();
  _ashdMipFogy.PopAll();
  _atx1MipHaze.PopAll();
  _ashdMipHaze.PopAll();
  _avtxSrfBase.PopAll();
  _anorSrfBase.PopAll();
  _atexSrfBase.PopAll();
  _atexSrfBump.PopAll();
  _acolSrfBase.PopAll();
}

void LayOutSurfaceVertices(const CRenderModel &rm, BOOL bNormals)
{
  const ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  const INDEX ctSurfaces = CountVisibleSurfaces(mmi);
  for (INDEX iSurface = 0; iSurface < ctSurfaces; iSurface++) {
    const MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
    for (INDEX iSrfVx = ms.ms_iSrfVx; iSrfVx < ms.ms_iSrfVx + ms.ms_ctSrfVx; iSrfVx++) {
      // Surfaces sharing a mip vertex each get their own copy, since texture coordinates and
      // colours differ per surface. Positions are read as they stand, so the shadow pass must cast
      // them onto the plane before calling this.
      const INDEX iMipVx = mmi.mmpi_auwSrfToMip[iSrfVx];
      const GFXVertex3 &vtx = _avtxMipBase[iMipVx];
      GFXVertex4 &vtx4 = _avtxSrfBase[iSrfVx];
      vtx4.x = vtx.x;
      vtx4.y = vtx.y;
      vtx4.z = vtx.z;
      vtx4.shade = 0;
      // The shadow pass does not push the normal arrays, so it has to pass FALSE here.
      if (bNormals) {
        const GFXNormal3 &nor = _anorMipBase[iMipVx];
        GFXNormal4 &nor4 = _anorSrfBase[iSrfVx];
        nor4.nx = nor.nx;
        nor4.ny = nor.ny;
        nor4.nz = nor.nz;
        nor4.ul = 0;
      }
    }
  }
}

void CModelObject::RenderModel_View(CRenderModel &rm)
{
  _eAPI = _pGfx->gl_eCurrentAPI;
  // Leaves before anything is pushed, so no PopArrays is owed on this path.
  if (_eAPI == GAT_NONE) {
    return;
  }
  ChooseTruform(rm);
  // Mirroring reverses the winding of the triangles. Swapping the front face here lets all later
  // culling calls ignore it.
  gfxFrontFace((rm.rm_ulFlags & RMF_MIRRORED) ? GFX_FACE_CW : GFX_FACE_CCW);

  const CProjection3D &pr = *_aprProjection;
  const FLOATmatrix3D &mV = pr.pr_mWorldToView, &mR = rm.rm_mRotation;
  _vViewer = FLOAT3D(-mV(3, 1), -mV(3, 2), -mV(3, 3));
  for (INDEX i = 1; i <= 3; i++) {
    // The rotation is applied transposed, which turns the world axis back into object space.
    _vViewerObj(i) = mR(1, i) * _vViewer(1) + mR(2, i) * _vViewer(2) + mR(3, i) * _vViewer(3);
  }
  CountMipStatistics(rm, MPC_VERTICES0, CStatForm::SCI_MODELTRIANGLES0, CStatForm::SCI_MODELTRIANGLES);

  ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  _ctAllMipVx = mmi.mmpi_ctMipVx;
  _ctAllSrfVx = mmi.mmpi_ctSrfVx;
  PushArrays();

  const BOOL bOverbright = mdl_bAllowOverbright && _pGfx->gl_ctTextureUnits > 1;
  SetLightComponents(rm, bOverbright);
  _bForceTranslucency = (rm.rm_colTint & 0xFF) != 0xFF;
  _ulColorMask = mo_ColorMask;
  _ulMipLayerFlags = mmi.mmpi_ulLayerFlags;
  // Forced translucency moves all haze and fog into the vertex colours. This has to happen before
  // SetHazeValues and SetFogValues, which choose what to compute from these flags.
  if (_bForceTranslucency) {
    _ulMipLayerFlags = (_ulMipLayerFlags & ~MLF_ALLLAYERFOG) | MLF_NOLAYERFOG;
  }
  // The light components must be set before this call, and the haze and fog values come after it
  // because they read the unpacked positions.
  UnpackFrame(rm, (_ulMipLayerFlags & (SRF_BUMP | SRF_SPECULAR | SRF_REFLECTIONS)) || GFX_bTruform);
  if (rm.rm_ulFlags & RMF_INHAZE) {
    SetHazeValues(rm, pr);
  }
  if (rm.rm_ulFlags & RMF_INFOG) {
    SetFogValues(rm, pr);
  }

  _sfStats.StartTimer(CStatForm::STI_MODELRENDERING);
  LayOutSurfaceVertices(rm, GFX_bTruform);
  gfxEnableDepthTest();
  gfxSetVertexArray(_avtxSrfBase.sa_pElements, _ctAllSrfVx);
  if (GFX_bTruform) {
    gfxSetNormalArray(_anorSrfBase.sa_pElements);
  }
  if (CVA_bModels) {
    gfxLockArrays();
  }
  _vLightObj = rm.rm_vLightDirObj;
  gfxSetTextureWrapping(GFX_WRAP_REPEAT, GFX_WRAP_REPEAT);

  CTextureData *ptdMain = (CTextureData *)mo_toTexture.GetData();
  _bFlatFill = (rm.rm_ulRenderType & 0x08) || ptdMain == NULL;
  const BOOL bFilled = (rm.rm_ulRenderType & 0x88) && !_bFlatFill;
  _bHasBump = FALSE;
  // The bump layer goes down first, so that opaque diffuse surfaces can multiply themselves onto
  // it.
  if (_eAPI == GAT_OGL && bFilled && mo_toBump.GetData() != NULL && (_ulMipLayerFlags & SRF_BUMP) && mdl_bRenderBump) {
    RenderBumpLayer(*this, rm);
  }
  SetDiffuseColors(*this, rm, bOverbright);

  if (!(rm.rm_ulRenderType & 0x88) && _eAPI == GAT_OGL) {
    RenderColorDisplay(rm);
  } else {
    if (ptdMain == NULL || (_ulMipLayerFlags & SRF_DIFFUSE)) {
      if (bOverbright) {
        // Doubles texture times colour, to match the halved range of the vertex colours. It is set
        // back to 1 after the diffuse layer so that the effect layers are not doubled.
        gfxSetTextureModulation(2);
      }
      if (ptdMain != NULL && !_bFlatFill) {
        ptdMain->SetAsCurrent(mo_toTexture.GetFrame());
      } else {
        gfxDisableTexture();
      }
      gfxSetTexCoordArray(_atexSrfBase.sa_pElements, FALSE);
      gfxSetColorArray(_acolSrfBase.sa_pElements);
      // Back faces go first, so that on blended double-sided surfaces the near side is laid over
      // the far one.
      RenderOneSide(rm, 1, SRF_DIFFUSE);
      RenderOneSide(rm, 0, SRF_DIFFUSE);
      if (bOverbright) {
        gfxSetTextureModulation(1);
      }
    }
    // The equal test keeps the layers to pixels where the model's own depth is stored. Forced
    // translucency writes no depth and would fail that test everywhere, but it has cleared this
    // flag above and so gets the less-or-equal test.
    gfxDepthFunc((_ulMipLayerFlags & MLF_ALLLAYERFOG) ? GFX_EQUAL : GFX_LESS_EQUAL);
    gfxDisableDepthWrite();
    gfxDisableAlphaTest();
    gfxEnableBlend();
    RenderEffectLayers(*this, rm);
    gfxDepthFunc(GFX_LESS_EQUAL);
    gfxUnlockArrays();
    RenderWireframe(rm);
  }
  // Both branches meet here, so the arrays are emptied whichever way the model was drawn.
  PopArrays();
  gfxCullFace(GFX_FACE_BACK);
  _sfStats.StopTimer(CStatForm::STI_MODELRENDERING);
}
