/*
 * Draws lists of world polygons through the gfx layer in as few passes as the texture units allow.
 * RenderScene gives each polygon a mask of the passes it needs and chains polygons of equal mask
 * together; RSRenderGroup then merges layers into multi-texture passes and cuts the chain into
 * bursts, and RSRenderGroupInternal draws each burst. For a burst the vertices are copied once
 * into shared pass arrays, and each pass refills the texture coordinates and colours, gathers
 * indices and flushes them. The file-level statics carry the projection, the unit count and the
 * bind caches between these steps, so drawing is not reentrant. Two smaller entry points lay down
 * depth alone and fill the background.
 */
#include <Engine/Rendering/ScenePolygon.h>

#include <Engine/Base/Statistics_internal.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/DrawPort_internal.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/GfxProfile.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Light/ShadowMap.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Projection.h>
#include <Engine/Network/Network.h>

#include <algorithm>
#include <cstdlib>
#include <math.h>

// View-space vertices of the whole scene. A polygon owns spo_ctVertices of them starting at
// spo_iFirstVertex, and the passes work on copies, so drawing leaves this array unchanged.
CStaticStackArray<GFXVertex3> _avtxScene;

// Pass arrays, reused by every list drawn; they only ever grow.
static CStaticStackArray<GFXVertex4> _avtxPass;
// One array per texture unit, each as long as _avtxPass, so that one index addresses position,
// colour and all coordinates of a vertex.
static CStaticStackArray<GFXTexCoord> _atexPass[4];
static CStaticStackArray<GFXColor> _acolPass;
// Indices gathered for the next draw call. They must be flushed before any texture, blend or array
// state they depend on changes.
static CStaticStackArray<INDEX> _aiElements;

// Per-unit bind caches: a bind is skipped while the layer stays the same within one pass.
static CTextureData *_ptdLastTex[4];
static INDEX _iLastFrameNo[4];
static ULONG _ulLastFlags[4];
static ULONG _ulLastBlends[4];
// The unit RSSetTextureCoords takes to be selected. Code that selects another unit directly has to
// bring this back in step before that method runs again.
static INDEX _iLastUnit = -1;

// RenderScene sets this and the three statics below before it draws a group. RenderSceneZOnly does
// not, so the texture coordinate arrays are then sized for the unit count of the last RenderScene,
// or for none.
static INDEX _ctUsableTexUnits;
static BOOL _bTranslucentPass;
static COLOR _colSelection;
static CProjection3D *_ppr;

// Passes that draw several layers at once.
#define GF_TX0_TX1          0x00800UL
// The bits from 0x800 up are set only while RSRenderGroup merges layers. The lowest equals
// MAX_GROUPS, so a mask holding any of them must never be used as an index into the group table.
#define GF_TX0_TX2          0x01000UL
#define GF_TX0_SHD          0x02000UL
#define GF_TX2_SHD          0x04000UL
#define GF_TX0_TX1_TX2      0x08000UL
#define GF_TX0_TX1_SHD      0x10000UL
#define GF_TX0_TX2_SHD      0x20000UL
#define GF_TX0_TX1_TX2_SHD  0x40000UL
#define GF_MULTITEXTURE     0x7F800UL

#define MAX_GROUPS 2048
// Heads of the polygon lists, indexed directly by pass mask. RenderScene clears the table on every
// call because the lists link polygons that belong to the caller.
static ScenePolygon *_apspoGroups[MAX_GROUPS];
static INDEX _ctGroupsCount;

// Puts in values that no layer can match: layer flags come from a byte, so they never equal
// 0xFFFFFFFF. The next polygon is therefore certain to bind its texture and set its blend.
static void ClearCaches(INDEX iUnit)
{
  _ptdLastTex[iUnit] = NULL;
  _iLastFrameNo[iUnit] = -1;
  _ulLastFlags[iUnit] = 0xFFFFFFFFUL;
  _ulLastBlends[iUnit] = 0xFFFFFFFFUL;
}

// Leaves unit 0 selected with plain modulation, and _iLastUnit agreeing with it, for whatever is
// drawn after the scene.
static void ResetToUnitZero(void)
{
  gfxSetTextureUnit(0);
  gfxSetTextureModulation(1);
  _iLastUnit = 0;
}

// Draws the gathered indices and counts their triangles.
static void FlushElements(void)
{
  const INDEX ctElements = _aiElements.Count();
  // Fewer than three indices make no triangle and draw nothing, which lets callers flush freely
  // before a state change even when nothing has been gathered.
  if (ctElements >= 3) {
    gfxDrawElements(ctElements, &_aiElements[0]);
    const INDEX ctTris = ctElements / 3;
    _pfGfxProfile->IncrementCounter(GPC_SCENETRIANGLES, ctTris);
    _sfStats.IncrementCounter(CStatForm::SCI_SCENE_TRIANGLES, FLOAT(ctTris));
    _pGfx->gl_ctWorldTriangles += ctTris;
  }
  _aiElements.PopAll();
}

// A polygon's indices count from its own first vertex, so they are shifted to its place in the
// pass arrays: index 2 of a polygon placed at 40 becomes 42. RSMakeVertexCoordinates must have set
// spo_iPassVertex for the same list first.
static void AddElements(const ScenePolygon &spo)
{
  INDEX *pi = &_aiElements.Push(spo.spo_ctElements);
  for (INDEX i = 0; i < spo.spo_ctElements; i++) {
    pi[i] = spo.spo_piElements[i] + spo.spo_iPassVertex;
  }
}

// Packs the vertices of the list one polygon after another and records where each polygon starts.
// Colours and texture coordinates only get their room here; each pass fills them before it draws.
static void RSMakeVertexCoordinates(ScenePolygon *pspoGroup)
{
  _avtxPass.PopAll();
  for (ScenePolygon *pspo = pspoGroup; pspo != NULL; pspo = pspo->spo_pspoNext) {
    pspo->spo_iPassVertex = _avtxPass.Count();
    GFXVertex4 *pvtx = &_avtxPass.Push(pspo->spo_ctVertices);
    for (INDEX i = 0; i < pspo->spo_ctVertices; i++) {
      const GFXVertex3 &vtxScene = _avtxScene[pspo->spo_iFirstVertex + i];
      pvtx[i].x = vtxScene.x;
      pvtx[i].y = vtxScene.y;
      pvtx[i].z = vtxScene.z;
    }
  }
  const INDEX ctVertices = _avtxPass.Count();
  _acolPass.PopAll();
  _acolPass.Push(ctVertices);
  for (INDEX iUnit = 0; iUnit < _ctUsableTexUnits; iUnit++) {
    _atexPass[iUnit].PopAll();
    _atexPass[iUnit].Push(ctVertices);
  }
}

static void SetWrapping(UBYTE ubFlags)
{
  gfxSetTextureWrapping((ubFlags & STXF_CLAMPU) ? GFX_WRAP_CLAMP : GFX_WRAP_REPEAT,
                        (ubFlags & STXF_CLAMPV) ? GFX_WRAP_CLAMP : GFX_WRAP_REPEAT);
}

static void SetBlendType(ULONG ulBlend)
{
  switch (ulBlend) {
  case STXF_BLEND_OPAQUE: gfxDisableBlend(); break;
  case STXF_BLEND_ALPHA: gfxEnableBlend(); gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA); break;
  case STXF_BLEND_ADD: gfxEnableBlend(); gfxBlendFunc(GFX_ONE, GFX_ONE); break;
  // Shade blending sums source times target twice, giving 2 * source * target. A texel of one half
  // thus leaves the target as it was, darker ones darken and brighter ones brighten.
  default: gfxEnableBlend(); gfxBlendFunc(GFX_DST_COLOR, GFX_SRC_COLOR); break;
  }
}

// Computes one layer's coordinates for every vertex of the list and hands them to the given unit.
// A plain layer projects the offset from the mapping origin onto the U and V axes; a reflective
// one ignores the mapping vectors and looks up by mirrored view direction.
static void RSSetTextureCoords(ScenePolygon *pspoGroup, INDEX iLayer, INDEX iUnit)
{
  if (iUnit != _iLastUnit) {
    gfxSetTextureUnit(iUnit);
    gfxEnableTexture();
    _iLastUnit = iUnit;
  }
  GFXTexCoord *ptex = &_atexPass[iUnit][0];
  for (ScenePolygon *pspo = pspoGroup; pspo != NULL; pspo = pspo->spo_pspoNext) {
    const CMappingVectors &mv = pspo->spo_amvMapping[iLayer];
    const BOOL bReflective = pspo->spo_aubFlags[iLayer] & STXF_REFLECTIVE;
    for (INDEX i = 0; i < pspo->spo_ctVertices; i++) {
      const GFXVertex4 &vtx = _avtxPass[pspo->spo_iPassVertex + i];
      GFXTexCoord &tex = ptex[pspo->spo_iPassVertex + i];
      if (!bReflective) {
        const FLOAT3D vRel(vtx.x - mv.mv_vOrigin(1), vtx.y - mv.mv_vOrigin(2), vtx.z - mv.mv_vOrigin(3));
        tex.u = mv.mv_vUAxis % vRel;
        tex.v = mv.mv_vVAxis % vRel;
        continue;
      }
      // the view direction mirrored on the plane, turned back into absolute space
      const DOUBLE dLen = sqrt(DOUBLE(vtx.x) * vtx.x + DOUBLE(vtx.y) * vtx.y + DOUBLE(vtx.z) * vtx.z);
      const FLOAT3D vDir(FLOAT(vtx.x / dLen), FLOAT(vtx.y / dLen), FLOAT(vtx.z / dLen));
      const FLOAT3D &vN = (const FLOAT3D &)pspo->spo_pbpoPolygon->bpo_pbplPlane->bpl_prplRender->rpl_plView;
      // Mirrors by r = d - 2(n.d)n. For d = (0,0,-1) and n = (0,0,1) the dot product is -1 and r
      // becomes (0,0,1), straight back at the viewer.
      const FLOAT3D vR = vDir - vN * (2.0f * (vN % vDir));
      const FLOATmatrix3D &m = _ppr->pr_mWorldToView;
      FLOAT3D vAbs;
      // The matrix is read with rows and columns exchanged. For a rotation the transpose is the
      // inverse, so this goes from view to absolute space without inverting anything.
      for (INDEX iRow = 1; iRow <= 3; iRow++) {
        vAbs(iRow) = m(1, iRow) * vR(1) + m(2, iRow) * vR(2) + m(3, iRow) * vR(3);
      }
      // Maps components from -1..1 to 0..1, so a zero component hits the middle of the texture.
      // The second absolute component is not used.
      tex.u = 0.5f + 0.5f * vAbs(1);
      tex.v = 0.5f + 0.5f * vAbs(3);
    }
  }
  gfxSetTexCoordArray(ptex, FALSE);
}

// Multiplies the colours of the layers named in the mask, bit 0 for layer 0 up to bit 3 for the
// shadow, into a single colour per polygon. That is how a multi-texture pass applies several layer
// colours with one colour array. A layer of all ones is skipped, so hue and saturation adjustment
// does not touch it.
static void RSSetTextureColors(ScenePolygon *pspoGroup, ULONG ulLayerMask)
{
  for (ScenePolygon *pspo = pspoGroup; pspo != NULL; pspo = pspo->spo_pspoNext) {
    COLOR col = 0xFFFFFFFFUL;
    for (INDEX iLayer = 0; iLayer < 4; iLayer++) {
      const COLOR colLayer = pspo->spo_acolColors[iLayer];
      if (!(ulLayerMask & (1UL << iLayer)) || colLayer == (0xFFFFFFFFUL)) {
        continue;
      }
      col = MulColors(col, iLayer < 3 ? AdjustColor(colLayer, _slTexHueShift, _slTexSaturation)
                                      : AdjustColor(colLayer, _slShdHueShift, _slShdSaturation));
    }
    GFXColor gcol = DP_ToGFXColor(col);
    for (INDEX i = 0; i < pspo->spo_ctVertices; i++) {
      _acolPass[pspo->spo_iPassVertex + i] = gcol;
    }
  }
  gfxSetColorArray(&_acolPass[0]);
}

static void SetAllColors(ScenePolygon *pspoGroup, COLOR col)
{
  const GFXColor gcol = DP_ToGFXColor(col);
  for (ScenePolygon *pspo = pspoGroup; pspo != NULL; pspo = pspo->spo_pspoNext) {
    for (INDEX i = 0; i < pspo->spo_ctVertices; i++) {
      _acolPass[pspo->spo_iPassVertex + i] = gcol;
    }
  }
  gfxSetColorArray(&_acolPass[0]);
}

// Draws the list in one call with whatever state is set, so the vertex and colour arrays must be
// in place beforehand.
static void DrawAll(ScenePolygon *pspoGroup)
{
  for (ScenePolygon *pspo = pspoGroup; pspo != NULL; pspo = pspo->spo_pspoNext) {
    AddElements(*pspo);
  }
  FlushElements();
}

// One layer on unit 0, the bind and blend state changed only between different layers.
static void RSRenderTEX(ScenePolygon *pspoGroup, INDEX iLayer)
{
  ClearCaches(0);
  gfxSetTextureModulation(1);
  gfxDisableBlend();
  // The cached blend is set together with the real one; if they disagreed, an opaque first polygon
  // could inherit the blending of an earlier pass.
  _ulLastBlends[0] = STXF_BLEND_OPAQUE;
  for (ScenePolygon *pspo = pspoGroup; pspo != NULL; pspo = pspo->spo_pspoNext) {
    CTextureObject *pto = pspo->spo_aptoTextures[iLayer];
    CTextureData *ptd = pto->GetData();
    const INDEX iFrame = pto->GetFrame();
    const ULONG ulFlags = pspo->spo_aubFlags[iLayer];
    if (ptd != _ptdLastTex[0] || iFrame != _iLastFrameNo[0] || ulFlags != _ulLastFlags[0]) {
      // What has been gathered belongs to the previous texture and must be drawn before the new
      // one is bound. For textures A, A, B the first flush is empty, the one at B draws both A
      // polygons, and the one after the loop draws B.
      FlushElements();
      _ptdLastTex[0] = ptd;
      _iLastFrameNo[0] = iFrame;
      _ulLastFlags[0] = ulFlags;
      SetWrapping(UBYTE(ulFlags));
      const ULONG ulBlend = ulFlags & STXF_BLEND_MASK;
      if (ulBlend != _ulLastBlends[0]) {
        SetBlendType(ulBlend);
        _ulLastBlends[0] = ulBlend;
      }
      ptd->SetAsCurrent(iFrame, FALSE);
    }
    AddElements(*pspo);
  }
  FlushElements();
}

// Binds a layer's texture on a unit; FALSE when the unit's cache already holds it.
static BOOL BindLayer(const ScenePolygon &spo, INDEX iLayer, INDEX iUnit)
{
  CTextureObject *pto = spo.spo_aptoTextures[iLayer];
  CTextureData *ptd = pto->GetData();
  const INDEX iFrame = pto->GetFrame();
  const ULONG ulFlags = spo.spo_aubFlags[iLayer];
  if (ptd == _ptdLastTex[iUnit] && iFrame == _iLastFrameNo[iUnit] && ulFlags == _ulLastFlags[iUnit]) {
    return FALSE;
  }
  // From here on the unit's state changes, so the caller must already have flushed. The unit stays
  // selected on return.
  _ptdLastTex[iUnit] = ptd;
  _iLastFrameNo[iUnit] = iFrame;
  _ulLastFlags[iUnit] = ulFlags;
  gfxSetTextureUnit(iUnit);
  SetWrapping(UBYTE(ulFlags));
  ptd->SetAsCurrent(iFrame, FALSE);
  return TRUE;
}

// Set-up of the multi-texture passes: every cache cleared, the upper units doubling.
static void StartMultiTexture(void)
{
  for (INDEX iUnit = 0; iUnit < 4; iUnit++) {
    ClearCaches(iUnit);
  }
  gfxDisableBlend();
  _ulLastBlends[0] = STXF_BLEND_OPAQUE;
  for (INDEX iUnit = 1; iUnit < _ctUsableTexUnits; iUnit++) {
    gfxSetTextureUnit(iUnit);
    // Doubling makes an upper unit compute twice the product, the same formula as shade blending,
    // so a merged layer looks as it would in a pass of its own. This is why only shade layers are
    // admitted to the upper units.
    gfxSetTextureModulation(2);
  }
  gfxSetTextureUnit(0);
  gfxSetTextureModulation(1);
}

// Tests without changing anything. RSRenderMulti needs the answer for all units before it flushes,
// since binding even one of them would alter the state under the triangles still waiting.
static BOOL IsCached(const ScenePolygon &spo, INDEX iLayer, INDEX iUnit)
{
  CTextureObject *pto = spo.spo_aptoTextures[iLayer];
  return pto->GetData() == _ptdLastTex[iUnit] && pto->GetFrame() == _iLastFrameNo[iUnit] &&
         spo.spo_aubFlags[iLayer] == _ulLastFlags[iUnit];
}

// The multi-texture loops: texture layers on units 0 up, through the caches, and the shadow
// map, when there is one, on the unit above them, bound for every polygon. The layer on unit 0
// blends by its shade, or not at all.
static void RSRenderMulti(ScenePolygon *pspoGroup, const INDEX *aiLayers, INDEX ctLayers, BOOL bShadow)
{
  StartMultiTexture();
  for (ScenePolygon *pspo = pspoGroup; pspo != NULL; pspo = pspo->spo_pspoNext) {
    if (bShadow) {
      // Each polygon has its own shadow map, so the previous polygon has to be drawn before the
      // map on the shadow unit is replaced. With shadows on, every draw call holds a single
      // polygon.
      FlushElements();
      // Texture layers take units 0 to ctLayers - 1, which makes ctLayers the first free unit.
      gfxSetTextureUnit(ctLayers);
      SetWrapping(pspo->spo_aubFlags[3]);
      pspo->spo_psmShadowMap->SetAsCurrent();
    }
    BOOL bChanged = FALSE;
    for (INDEX iUnit = 0; iUnit < ctLayers; iUnit++) {
      bChanged |= !IsCached(*pspo, aiLayers[iUnit], iUnit);
    }
    if (bChanged) {
      FlushElements();
      for (INDEX iUnit = ctLayers - 1; iUnit >= 0; iUnit--) {
        BindLayer(*pspo, aiLayers[iUnit], iUnit);
      }
    }
    gfxSetTextureUnit(0);
    const ULONG ulBlend = (pspo->spo_aubFlags[aiLayers[0]] & STXF_BLEND_MASK) == STXF_BLEND_OPAQUE ? STXF_BLEND_OPAQUE
                                                                                               : STXF_BLEND_SHADE;
    // No flush is needed for a blend change here: the blend bits are part of the flags IsCached
    // compares, so a different blend has already counted as a change and flushed above.
    if (ulBlend != _ulLastBlends[0]) {
      SetBlendType(ulBlend);
      _ulLastBlends[0] = ulBlend;
    }
    AddElements(*pspo);
  }
  FlushElements();
}

// Draws the shadow maps as a pass of their own on unit 0. Each polygon is bound, gathered and
// flushed by itself, because the next one brings another map.
static void RSRenderSHD(ScenePolygon *pspoGroup)
{
  gfxSetTextureModulation(1);
  gfxDisableBlend();
  ClearCaches(0);
  _ulLastBlends[0] = STXF_BLEND_OPAQUE;
  for (ScenePolygon *pspo = pspoGroup; pspo != NULL; pspo = pspo->spo_pspoNext) {
    const ULONG ulFlags = pspo->spo_aubFlags[3];
    SetWrapping(UBYTE(ulFlags));
    const ULONG ulBlend = ulFlags & STXF_BLEND_MASK;
    if (ulBlend != _ulLastBlends[0]) {
      SetBlendType(ulBlend);
      _ulLastBlends[0] = ulBlend;
    }
    pspo->spo_psmShadowMap->SetAsCurrent();
    AddElements(*pspo);
    FlushElements();
  }
}

// Fog and haze: a clamped texture blended by its alpha over what is drawn.
static void StartBlendedTexture(ULONG &ulTexture, CTexParams &tpLocal)
{
  gfxEnableTexture();
  gfxSetTextureWrapping(GFX_WRAP_CLAMP, GFX_WRAP_CLAMP);
  gfxSetTexture(ulTexture, tpLocal);
  gfxEnableBlend();
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
}

// Fog over the polygons that reach into its height band.
static void RSRenderFog(ScenePolygon *pspoGroup)
{
  StartBlendedTexture(_fog_ulTexture, _fog_tpLocal);
  // View depth is negative in front of the eye, hence the minus sign: with a far distance of 1000
  // a vertex at z = -250 gets u = 0.25.
  const FLOAT fFogMul = -1.0f / _fog_fp.fp_fFar;
  GFXTexCoord *ptex = &_atexPass[0][0];
  for (ScenePolygon *pspo = pspoGroup; pspo != NULL; pspo = pspo->spo_pspoNext) {
    BOOL bInside = FALSE;
    for (INDEX i = 0; i < pspo->spo_ctVertices; i++) {
      const GFXVertex4 &vtx = _avtxPass[pspo->spo_iPassVertex + i];
      GFXTexCoord &tex = ptex[pspo->spo_iPassVertex + i];
      tex.u = vtx.z * fFogMul;
      // The height of the vertex along the fog's view-space direction, offset and scaled into the
      // texture's second coordinate.
      tex.v = (_fog_vHDirView(1) * vtx.x + _fog_vHDirView(2) * vtx.y + _fog_vHDirView(3) * vtx.z + _fog_fAddH) * _fog_fMulH;
      // One vertex strictly between the start and end of the band is enough to draw the whole
      // polygon.
      bInside |= tex.v > _fog_fStart && tex.v < _fog_fEnd;
    }
    if (bInside) {
      AddElements(*pspo);
    }
  }
  // Gathering indices reads neither coordinates nor colours, so both arrays can be set after the
  // loop, but they must be set before the flush that draws from them.
  gfxSetTexCoordArray(ptex, FALSE);
  SetAllColors(pspoGroup, AdjustColor(_fog_fp.fp_colFog, _slTexHueShift, _slTexSaturation));
  FlushElements();
}

// Haze over the polygons that reach beyond where it starts.
static void RSRenderHaze(ScenePolygon *pspoGroup)
{
  StartBlendedTexture(_haze_ulTexture, _haze_tpLocal);
  const FLOAT fHazeMul = -1.0f / (_haze_hp.hp_fFar - _haze_hp.hp_fNear);
  const FLOAT fHazeAdd = _haze_hp.hp_fNear;
  GFXTexCoord *ptex = &_atexPass[0][0];
  for (ScenePolygon *pspo = pspoGroup; pspo != NULL; pspo = pspo->spo_pspoNext) {
    BOOL bBeyond = FALSE;
    for (INDEX i = 0; i < pspo->spo_ctVertices; i++) {
      const GFXVertex4 &vtx = _avtxPass[pspo->spo_iPassVertex + i];
      GFXTexCoord &tex = ptex[pspo->spo_iPassVertex + i];
      // Runs from 0 at the near distance to 1 at the far one. With near 100 and far 500, z = -300
      // gives (-300 + 100) * (-1/400) = 0.5. The second coordinate stays 0, as haze depends on
      // depth alone.
      tex.u = (vtx.z + fHazeAdd) * fHazeMul;
      tex.v = 0.0f;
      bBeyond |= tex.u > _haze_fStart;
    }
    if (bBeyond) {
      AddElements(*pspo);
    }
  }
  gfxSetTexCoordArray(ptex, FALSE);
  SetAllColors(pspoGroup, AdjustColor(_haze_hp.hp_colHaze, _slTexHueShift, _slTexSaturation));
  FlushElements();
}

// Draws one batch of polygons sharing a mask, pass by pass.
static void RSRenderGroupInternal(ScenePolygon *pspoGroup, ULONG ulGroupFlags)
{
  _pfGfxProfile->IncrementCounter(GPC_SCENEGROUPS);
  RSMakeVertexCoordinates(pspoGroup);
  gfxSetVertexArray(&_avtxPass[0], _avtxPass.Count());
  // Positions stay the same through all the passes below, which is what allows the array to be
  // locked; only colours and coordinates are refilled.
  if (CVA_bWorld) {
    gfxLockArrays();
  }
  if (ulGroupFlags & GF_KEY) {
    gfxEnableAlphaTest();
  } else {
    gfxDisableAlphaTest();
  }
  _iLastUnit = 0;

  // the multi-texture base pass, the first that applies: layers by unit from 0, 3 the shadow
  struct BasePass {
    ULONG ulBit;
    INDEX ctUnits;
    INDEX aiLayers[4];
  };
  // The layer-2 shadow pass has to stay last in the table, because it may follow one of the base
  // passes in the same batch and the loop runs in table order.
  static const BasePass abp[] = {
    {GF_TX0_SHD, 2, {0, 3}}, {GF_TX0_TX1, 2, {0, 1}}, {GF_TX0_TX2, 2, {0, 2}}, {GF_TX0_TX1_TX2, 3, {0, 1, 2}},
    {GF_TX0_TX1_SHD, 3, {0, 1, 3}}, {GF_TX0_TX2_SHD, 3, {0, 2, 3}}, {GF_TX0_TX1_TX2_SHD, 4, {0, 1, 2, 3}},
    {GF_TX2_SHD, 2, {2, 3}},
  };
  for (const BasePass &bp : abp) {
    if (!(ulGroupFlags & bp.ulBit)) {
      continue;
    }
    ULONG ulColors = 0;
    // Going down from the top unit leaves unit 0 selected at the end, as _iLastUnit then records.
    for (INDEX iUnit = bp.ctUnits - 1; iUnit >= 0; iUnit--) {
      RSSetTextureCoords(pspoGroup, bp.aiLayers[iUnit], iUnit);
      ulColors |= 1UL << bp.aiLayers[iUnit];
    }
    RSSetTextureColors(pspoGroup, ulColors);
    const BOOL bShadow = bp.aiLayers[bp.ctUnits - 1] == 3;
    // The comparison yields 0 or 1, so it can be subtracted as a unit. For layers {0, 1, 3} there
    // are two texture layers on units 0 and 1, and the shadow goes to unit 2.
    RSRenderMulti(pspoGroup, bp.aiLayers, bp.ctUnits - bShadow, bShadow);
    if (bp.ulBit == GF_TX2_SHD) {
      break;
    }
    // The alpha test of the first pass left holes without depth. Later passes draw only where
    // depth is equal to that pass's, which keeps the holes open without testing their own
    // textures' alpha.
    if (ulGroupFlags & GF_KEY) {
      gfxDepthFunc(GFX_EQUAL);
      gfxDisableAlphaTest();
    }
    // a layer-2 shadow pass may follow a base pass
    if (ulGroupFlags & GF_TX2_SHD) {
      continue;
    }
    break;
  }
  if (ulGroupFlags & GF_MULTITEXTURE) {
    // Upper units left on would go on modulating the single-texture passes below, so they are
    // switched off before anything else is drawn.
    for (INDEX iUnit = 1; iUnit < _ctUsableTexUnits; iUnit++) {
      gfxSetTextureUnit(iUnit);
      gfxDisableTexture();
    }
    _iLastUnit = 0;
    gfxSetTextureUnit(0);
  }

  if (ulGroupFlags & GF_FLAT) {
    // The low byte of a colour is its alpha. A flat colour of 0x11223344 is drawn as 0x112233FF in
    // the opaque pass and as 0x1122337F, about half transparent, in the translucent one.
    COLOR colAlpha = _bTranslucentPass ? 0x7F : 0xFF;
    gfxDisableTexture();
    if (_bTranslucentPass) {
      gfxEnableBlend();
      gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
    } else {
      gfxDisableBlend();
    }
    for (ScenePolygon *pspo = pspoGroup; pspo != NULL; pspo = pspo->spo_pspoNext) {
      const COLOR col = wld_bRenderTextures ? ((pspo->spo_colFlat & ~0xFFUL) | colAlpha)
                                            : (_bTranslucentPass ? 0x3F3F3F7FUL : 0x7F7F7FFFUL);
      const GFXColor gcol = DP_ToGFXColor(AdjustColor(col, _slTexHueShift, _slTexSaturation));
      for (INDEX i = 0; i < pspo->spo_ctVertices; i++) {
        _acolPass[pspo->spo_iPassVertex + i] = gcol;
      }
    }
    gfxSetColorArray(&_acolPass[0]);
    DrawAll(pspoGroup);
  }

  if (ulGroupFlags & GF_TX0) {
    RSSetTextureCoords(pspoGroup, 0, 0);
    RSSetTextureColors(pspoGroup, 0x1);
    RSRenderTEX(pspoGroup, 0);
    if (ulGroupFlags & GF_KEY) {
      gfxDepthFunc(GFX_EQUAL);
      gfxDisableAlphaTest();
    }
  }
  // First row: layers drawn before the shadow; second row: those drawn after it. The shadow pass
  // comes at the start of the second round, so it darkens the first set and leaves the second
  // alone.
  static const ULONG aulLayerBits[2][2] = {{GF_TX1, GF_TX2}, {GF_TA1, GF_TA2}};
  for (INDEX iAfter = 0; iAfter < 2; iAfter++) {
    if (iAfter == 1 && (ulGroupFlags & GF_SHD)) {
      RSSetTextureCoords(pspoGroup, 3, 0);
      RSSetTextureColors(pspoGroup, 0x8);
      RSRenderSHD(pspoGroup);
    }
    for (INDEX iLayer = 1; iLayer <= 2; iLayer++) {
      if (ulGroupFlags & aulLayerBits[iAfter][iLayer - 1]) {
        RSSetTextureCoords(pspoGroup, iLayer, 0);
        RSSetTextureColors(pspoGroup, 1UL << iLayer);
        RSRenderTEX(pspoGroup, iLayer);
        // a layer after the shadow is drawn as the first layer is, its key too
        if (iAfter == 1 && (ulGroupFlags & GF_KEY)) {
          gfxDepthFunc(GFX_EQUAL);
          gfxDisableAlphaTest();
        }
      }
    }
  }

  if (ulGroupFlags & GF_FOG) {
    RSRenderFog(pspoGroup);
  }
  if (ulGroupFlags & GF_HAZE) {
    RSRenderHaze(pspoGroup);
  }

  // Undoes the equal-depth test that keyed polygons switched on; otherwise it would carry over to
  // the next batch.
  gfxDepthFunc(GFX_LESS_EQUAL);
  gfxDisableAlphaTest();

  if (ulGroupFlags & GF_SEL) {
    gfxEnableBlend();
    gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
    gfxDisableTexture();
    // Setting bit 0x80 makes the overlay at least half opaque whatever alpha was given: 0x00
    // becomes 0x80 and 0x40 becomes 0xC0.
    SetAllColors(pspoGroup, AdjustColor(_colSelection | 0x80, _slTexHueShift, _slTexSaturation));
    DrawAll(pspoGroup);
  }
  if (wld_bShowTriangles) {
    gfxEnableBlend();
    gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
    gfxDisableTexture();
    SetAllColors(pspoGroup, AdjustColor(0xBFBF00DEUL, _slTexHueShift, _slTexSaturation));
    gfxPolygonMode(GFX_POLY_LINE);
    gfxEnableDepthTest();
    gfxEnableDepthWrite();
    // Lines always pass the test and are squeezed to depth 0, so they show through everything in
    // front of them. Since depth is written too, polygons drawn later do not cover them.
    gfxDepthFunc(GFX_ALWAYS);
    gfxDepthRange(0.0f, 0.0f);
    DrawAll(pspoGroup);
    gfxDepthRange(_ppr->pr_fDepthBufferNear, _ppr->pr_fDepthBufferFar);
    gfxDepthFunc(GFX_LESS_EQUAL);
    // The translucent pass runs without depth writes, and the wireframe has just turned them on.
    if (_bTranslucentPass) {
      gfxDisableDepthWrite();
    }
    gfxPolygonMode(GFX_POLY_FILL);
  }
  gfxUnlockArrays();
}

static BOOL IsShade(UBYTE ubFlags) { return (ubFlags & STXF_BLEND_MASK) == STXF_BLEND_SHADE; }
// Tells whether a layer can sit on unit 0 of a merged pass. RSRenderMulti sets only opaque or
// shade blending there, so alpha and additive layers must be kept out.
static BOOL TakesMerges(UBYTE ubFlags)
{
  const ULONG ulBlend = ubFlags & STXF_BLEND_MASK;
  return ulBlend == STXF_BLEND_OPAQUE || ulBlend == STXF_BLEND_SHADE;
}

// Declared ahead because SplitOff and RSRenderGroup call each other.
static void RSRenderGroup(ScenePolygon *pspoGroup, ULONG ulGroupFlags, ULONG ulTestedFlags);

// Moves the polygons that can share a multi-texture pass to their own list; the others are
// drawn as they are. The merged layers' bits give way to the pass's bit.
static void SplitOff(ScenePolygon *&pspoGroup, ULONG &ulGroupFlags, ULONG &ulTestedFlags, ULONG ulMerged,
                     ULONG ulPass, bool (*pIsCandidate)(const ScenePolygon &spo))
{
  ScenePolygon *pspoCandidates = NULL, *pspoOthers = NULL;
  for (ScenePolygon *pspo = pspoGroup, *pspoNext; pspo != NULL; pspo = pspoNext) {
    // The link is read before the polygon is moved, since moving overwrites it. Both resulting
    // lists come out in reverse order.
    pspoNext = pspo->spo_pspoNext;
    ScenePolygon *&pspoHead = pIsCandidate(*pspo) ? pspoCandidates : pspoOthers;
    pspo->spo_pspoNext = pspoHead;
    pspoHead = pspo;
  }
  // Marked as tested before the recursion, so the polygons that failed are not tried for the same
  // merge again. Each split adds a bit, which bounds both the recursion and the caller's loop.
  ulTestedFlags |= ulPass;
  if (pspoOthers != NULL) {
    RSRenderGroup(pspoOthers, ulGroupFlags, ulTestedFlags);
  }
  // May be empty when nothing qualified; the caller's loop then ends and it returns without
  // drawing.
  pspoGroup = pspoCandidates;
  ulGroupFlags = (ulGroupFlags & ~ulMerged) | ulPass;
}

// Merges layers into multi-texture passes as far as the units allow, then cuts the group into
// runs of at most the burst size in vertices; the polygon that reaches the size ends its run.
static void RSRenderGroup(ScenePolygon *pspoGroup, ULONG ulGroupFlags, ULONG ulTestedFlags)
{
  // Each turn makes one merge and later turns build on it. Take a group with layers 0, 1, 2 and
  // shadow, upper ones all shade: it becomes TX0_TX1, then gains TX2_SHD, and with four units both
  // fuse into a single pass. With two or three units it stays at two passes.
  while (pspoGroup != NULL && _ctUsableTexUnits >= 2) {
    const ULONG ulF = ulGroupFlags;
    if (!(ulTestedFlags & GF_TX0_SHD) && (ulF & GF_TX0) && (ulF & GF_SHD) && !(ulF & (GF_TX1 | GF_TX2))) {
      SplitOff(pspoGroup, ulGroupFlags, ulTestedFlags, GF_TX0 | GF_SHD, GF_TX0_SHD, [](const ScenePolygon &spo) {
        return TakesMerges(spo.spo_aubFlags[0]) && IsShade(spo.spo_aubFlags[3]);
      });
    } else if (!(ulTestedFlags & GF_TX0_TX1) && (ulF & GF_TX0) && (ulF & GF_TX1)) {
      SplitOff(pspoGroup, ulGroupFlags, ulTestedFlags, GF_TX0 | GF_TX1, GF_TX0_TX1, [](const ScenePolygon &spo) {
        return TakesMerges(spo.spo_aubFlags[0]) && IsShade(spo.spo_aubFlags[1]);
      });
    } else if (!(ulTestedFlags & GF_TX0_TX2) && (ulF & GF_TX0) && (ulF & GF_TX2) && !(ulF & GF_TX1)) {
      SplitOff(pspoGroup, ulGroupFlags, ulTestedFlags, GF_TX0 | GF_TX2, GF_TX0_TX2, [](const ScenePolygon &spo) {
        return TakesMerges(spo.spo_aubFlags[0]) && IsShade(spo.spo_aubFlags[2]);
      });
    } else if (!(ulTestedFlags & GF_TX2_SHD) && (ulF & GF_TX0_TX1) && (ulF & GF_TX2) && (ulF & GF_SHD)) {
      SplitOff(pspoGroup, ulGroupFlags, ulTestedFlags, GF_TX2 | GF_SHD, GF_TX2_SHD, [](const ScenePolygon &spo) {
        return TakesMerges(spo.spo_aubFlags[2]) && IsShade(spo.spo_aubFlags[3]);
      });
    } else if (_ctUsableTexUnits >= 4 && !(ulTestedFlags & GF_TX0_TX1_TX2_SHD) && (ulF & GF_TX0_TX1) && (ulF & GF_TX2_SHD)) {
      ulTestedFlags |= GF_TX0_TX1_TX2_SHD;
      ulGroupFlags = (ulGroupFlags & ~(GF_TX0_TX1 | GF_TX2_SHD)) | GF_TX0_TX1_TX2_SHD;
    } else if (_ctUsableTexUnits >= 3 && !(ulTestedFlags & GF_TX0_TX1_TX2) && (ulF & GF_TX0_TX1) && (ulF & GF_TX2)) {
      SplitOff(pspoGroup, ulGroupFlags, ulTestedFlags, GF_TX0_TX1 | GF_TX2, GF_TX0_TX1_TX2, [](const ScenePolygon &spo) {
        return IsShade(spo.spo_aubFlags[2]) != FALSE;
      });
    } else if (_ctUsableTexUnits >= 3 && !(ulTestedFlags & GF_TX0_TX1_SHD) && (ulF & GF_TX0_TX1) && (ulF & GF_SHD) && !(ulF & GF_TX2)) {
      SplitOff(pspoGroup, ulGroupFlags, ulTestedFlags, GF_TX0_TX1 | GF_SHD, GF_TX0_TX1_SHD, [](const ScenePolygon &spo) {
        return IsShade(spo.spo_aubFlags[3]) != FALSE;
      });
    } else if (_ctUsableTexUnits >= 3 && !(ulTestedFlags & GF_TX0_TX2_SHD) && (ulF & GF_TX0_TX2) && (ulF & GF_SHD) && !(ulF & GF_TX1)) {
      SplitOff(pspoGroup, ulGroupFlags, ulTestedFlags, GF_TX0_TX2 | GF_SHD, GF_TX0_TX2_SHD, [](const ScenePolygon &spo) {
        return IsShade(spo.spo_aubFlags[3]) != FALSE;
      });
    } else {
      break;
    }
  }
  if (pspoGroup == NULL) {
    return;
  }
  ogl_iMaxBurstSize = Clamp(ogl_iMaxBurstSize, INDEX(0), INDEX(9999));
  d3d_iMaxBurstSize = Clamp(d3d_iMaxBurstSize, INDEX(0), INDEX(9999));
  const INDEX ctMaxVertices = ogl_iMaxBurstSize;
  // A burst size of 0 turns cutting off and draws the group whole.
  if (ctMaxVertices == 0) {
    RSRenderGroupInternal(pspoGroup, ulGroupFlags);
    return;
  }
  ScenePolygon *pspoRun = pspoGroup;
  while (pspoRun != NULL) {
    INDEX ctVertices = 0;
    ScenePolygon *pspoLast = pspoRun;
    for (;;) {
      // The size is checked after adding, so the last polygon can carry a run past it. With a size
      // of 100 and polygons of 40, 40, 40 and 10 vertices, the first run takes three polygons
      // (120) and the second takes the remaining one.
      ctVertices += pspoLast->spo_ctVertices;
      if (ctVertices >= ctMaxVertices || pspoLast->spo_pspoNext == NULL) {
        break;
      }
      pspoLast = pspoLast->spo_pspoNext;
    }
    ScenePolygon *pspoNextRun = pspoLast->spo_pspoNext;
    // The passes walk a list until NULL, so the chain is cut behind the run while it is drawn and
    // joined again afterwards.
    pspoLast->spo_pspoNext = NULL;
    RSRenderGroupInternal(pspoRun, ulGroupFlags);
    pspoLast->spo_pspoNext = pspoNextRun;
    pspoRun = pspoNextRun;
  }
}

// The projection's focal length in pixels along x (1) or y (2); 1 for a projection without one.
static FLOAT ScaleOf(CProjection3D &pr, INDEX iAxis)
{
  // The result is used as a divisor, so 1 leaves the depth unscaled.
  if (!pr.IsPerspective()) {
    return 1.0f;
  }
  const CPerspectiveProjection3D &ppr = (const CPerspectiveProjection3D &)pr;
  return fabsf(iAxis == 1 ? ppr.ppr_fRatioX : ppr.ppr_fRatioY);
}

// TRUE when the layer is to be left out; the mapping is rescaled to the texture's size.
static BOOL RSMakeMipFactorAndAdjustMapping(ScenePolygon &spo, INDEX iLayer)
{
  BOOL bRemove = FALSE;
  CTextureData *ptd = spo.spo_aptoTextures[iLayer]->GetData();
  const ULONG ulBlend = spo.spo_aubFlags[iLayer] & STXF_BLEND_MASK;
  COLOR &col = spo.spo_acolColors[iLayer];
  // An alpha layer with alpha below 3 of 255 adds next to nothing and is dropped.
  if (ulBlend == STXF_BLEND_ALPHA) {
    bRemove = (col & 0xFFUL) < 3;
  } else if (ulBlend == STXF_BLEND_SHADE && (ptd->td_ulFlags & TEX_EQUALIZED) && col >= 0xFFFFFF00UL) {
    const CMappingVectors &mv = spo.spo_amvMapping[iLayer];
    const FLOAT fMulX = spo.spo_fNearestDepth / ScaleOf(*_ppr, 1);
    const FLOAT fMulY = spo.spo_fNearestDepth / ScaleOf(*_ppr, 2);
    // The largest change of a mapping coordinate from one pixel to the next at the polygon's
    // nearest depth, before the rescaling at the end of the method.
    const FLOAT fG = std::max(std::max(fabsf(mv.mv_vUAxis(1) * fMulX), fabsf(mv.mv_vUAxis(2) * fMulY)),
                              std::max(fabsf(mv.mv_vVAxis(1) * fMulX), fabsf(mv.mv_vVAxis(2) * fMulY)));
    ULONG ulBits;
    memcpy(&ulBits, &fG, sizeof(ulBits));
    // The exponent field of the float gives the floor of its base-2 logarithm without a call: 0.01
    // is 1.28 * 2^-7 and yields -7. A value of 0 yields -127, which keeps the layer.
    const INDEX iExp = INDEX((ulBits >> 23) & 0xFF) - 127;
    const INDEX iMip = ptd->td_iFirstMip;
    const INDEX iLog = FloorLog2(std::min(ptd->td_mexWidth >> iMip, ptd->td_mexHeight >> iMip));
    // The 10 stands for the 1024 units (2^10) that mappings are based on. For a 256 by 256 texture
    // with first mip 0 and no bias, the right side is 8, so the layer goes once the exponent
    // reaches -2, a step of 0.25 or more per pixel.
    bRemove = wld_iDetailRemovingBias + iExp + 10 >= iLog + iMip;
    if (wld_bShowDetailTextures) {
      col = (iLayer == 2) ? 0xFF00FFFFUL : 0x00FFFFFFUL;
    }
  }
  CMappingVectors &mv = spo.spo_amvMapping[iLayer];
  // Mapping axes are made for a size of 1024, so a width of 256 multiplies the U axis by 4. The
  // polygon itself is changed, so this may run only once per layer for each polygon.
  if (ptd->td_mexWidth != 1024) {
    mv.mv_vUAxis *= 1024.0f / ptd->td_mexWidth;
  }
  if (ptd->td_mexHeight != 1024) {
    mv.mv_vVAxis *= 1024.0f / ptd->td_mexHeight;
  }
  return bRemove;
}

// Only decides whether to draw; it changes no state, and the caller still has to set the
// projection.
static BOOL SetsUp(CDrawPort *pDP, CAnyProjection3D &apr, BOOL bRenderWorld)
{
  if (_pGfx->gl_eCurrentAPI != GAT_OGL) {
    return FALSE;
  }
  (void)pDP; (void)apr;
  return bRenderWorld;
}

// Uses up the list it is given: links are rewritten, empty polygons dropped, and colours and
// mappings changed in place. The polygons have to be built afresh before they are drawn by this
// method again.
void RenderScene(CDrawPort *pDP, ScenePolygon *pspoFirst, CAnyProjection3D &apr, COLOR colSelection, BOOL bTranslucent)
{
  if (_pGfx->gl_eCurrentAPI != GAT_OGL) {
    return;
  }
  if (_bMultiPlayer) {
    shd_bShowFlats = 0;
    gfx_bRenderWorld = 1;
    wld_bRenderShadowMaps = 1;
    wld_bRenderTextures = 1;
    wld_bRenderDetailPolygons = 1;
    wld_bShowDetailTextures = 0;
    wld_bShowTriangles = 0;
  } else if (!gfx_bRenderWorld) {
    return;
  }
  wld_iDetailRemovingBias = Clamp(wld_iDetailRemovingBias, INDEX(-9), INDEX(9));
  _ppr = &*apr;
  _colSelection = colSelection;
  _bTranslucentPass = bTranslucent;
  pDP->SetProjection(apr);

  // One unit is held back when the alternate clip plane is in use, provided that leaves at least
  // one for textures.
  INDEX ctUnits = _pGfx->gl_ctTextureUnits;
  if (ctUnits > 1 && GFX_bClipPlane && ogl_bAlternateClipPlane) {
    ctUnits--;
  }
  _ctUsableTexUnits = gap_iUseTextureUnits < 1 ? 1 : std::min(ctUnits, gap_iUseTextureUnits);
  // the pass arrays and bind caches hold four units: a device of more uses four
  _ctUsableTexUnits = std::min(_ctUsableTexUnits, (INDEX)4);

  gfxCullFace(GFX_FACE_NONE);
  gfxEnableDepthTest();
  gfxEnableClipping();
  if (bTranslucent) {
    gfxDisableDepthWrite();
  } else {
    gfxEnableDepthWrite();
  }

  // only polygons with triangles, the kept list reversed
  ScenePolygon *pspoKept = NULL;
  for (ScenePolygon *pspo = pspoFirst, *pspoNext; pspo != NULL; pspo = pspoNext) {
    pspoNext = pspo->spo_pspoNext;
    if (pspo->spo_ctElements > 0) {
      pspo->spo_pspoNext = pspoKept;
      pspoKept = pspo;
    }
  }
  for (ScenePolygon *pspo = pspoKept; pspo != NULL; pspo = pspo->spo_pspoNext) {
    if (pspo->spo_psmShadowMap != NULL) {
      pspo->spo_psmShadowMap->CheckLayersUpToDate();
    }
  }

  // the absolute value of the smallest INDEX does not fit an INDEX
  const long long iLayers = llabs((long long)wld_bTextureLayers);
  // Reduces the setting to one digit per layer, each 0 or 1: hundreds for layer 0, tens for layer
  // 1, ones for layer 2. So 57 becomes 11 and -120 becomes 110. In multiplayer the hundreds digit
  // is forced on.
  wld_bTextureLayers = (iLayers >= 100 || _bMultiPlayer ? 100 : 0) + ((iLayers / 10) % 10 != 0 ? 10 : 0) + (iLayers % 10 != 0 ? 1 : 0);
  const BOOL abLayerOn[3] = {wld_bRenderTextures && wld_bTextureLayers >= 100,
                             wld_bRenderTextures && (wld_bTextureLayers / 10) % 10 != 0,
                             wld_bRenderTextures && wld_bTextureLayers % 10 != 0};

  memset(_apspoGroups, 0, sizeof(_apspoGroups));
  // Collects the mask bits in use to limit the search through the table. The bits for layers 0 to
  // 2 and the shadow are not added below, so they have to lie within this starting value.
  _ctGroupsCount = 0x0F;
  for (ScenePolygon *pspo = pspoKept, *pspoNext; pspo != NULL; pspo = pspoNext) {
    pspoNext = pspo->spo_pspoNext;
    ScenePolygon &spo = *pspo;
    ULONG ulMask = 0;
    if (spo.spo_aptoTextures[0] != NULL && abLayerOn[0]) {
      // A first layer dropped here is not replaced by a flat fill; that is only for a missing
      // texture or a layer switched off.
      ulMask = RSMakeMipFactorAndAdjustMapping(spo, 0) ? 0 : GF_TX0;
    } else {
      ulMask = GF_FLAT;
      _ctGroupsCount |= GF_FLAT;
    }
    for (INDEX iLayer = 1; iLayer <= 2; iLayer++) {
      // The order of the tests counts: the mapping may be rescaled only for a texture that exists
      // and is switched on.
      if (spo.spo_aptoTextures[iLayer] == NULL || !abLayerOn[iLayer] || RSMakeMipFactorAndAdjustMapping(spo, iLayer)) {
        continue;
      }
      if (spo.spo_aubFlags[iLayer] & STXF_AFTERSHADOW) {
        const ULONG ulBit = iLayer == 1 ? GF_TA1 : GF_TA2;
        ulMask |= ulBit;
        _ctGroupsCount |= ulBit;
      } else {
        ulMask |= iLayer == 1 ? GF_TX1 : GF_TX2;
      }
    }
    CShadowMap *psm = spo.spo_psmShadowMap;
    if (psm != NULL && wld_bRenderShadowMaps) {
      psm->Prepare();
      const BOOL bFlat = psm->IsFlat() && (psm->sm_pulDynamicShadowMap == NULL || (psm->sm_ulFlags & 0x2));
      const COLOR colFlat = psm->sm_colFlat;
      const BOOL bBright = ((colFlat >> 24) & 0xFF) >= 0x80 || ((colFlat >> 16) & 0xFF) >= 0x80 || ((colFlat >> 8) & 0xFF) >= 0x80;
      // Shade blending doubles, so a flat map can be replaced by its doubled colour, sparing a
      // pass. That works without loss only if every channel is below 0x80: 0x40 doubles to 0x80,
      // but 0xC0 would be cut off at 255. Brighter maps keep their pass unless flats are forced.
      if (bFlat && (!bBright || shd_iForceFlats == 1)) {
        COLOR colFold = 0xBF00BF00UL;
        if (!shd_bShowFlats) {
          colFold = 0;
          for (INDEX iShift = 8; iShift <= 24; iShift += 8) {
            colFold |= COLOR(std::min(ULONG(((colFlat >> iShift) & 0xFF) * 2), ULONG(255))) << iShift;
          }
        }
        COLOR &col0 = spo.spo_acolColors[0];
        if (spo.spo_acolColors[3] != (0xFFFFFFFFUL)) {
          col0 = MulColors(col0, spo.spo_acolColors[3]);
        }
        col0 = MulColors(col0, colFold);
        // Without the shadow bit no pass will bind this map, so it is marked as drawn here.
        psm->MarkDrawn();
      } else {
        if (bFlat) {
          // A flat map that keeps its pass carries its colour in the vertex colours, and its
          // mapping is left unscaled.
          spo.spo_acolColors[3] = MulColors(spo.spo_acolColors[3], shd_bShowFlats ? 0xBF00UL : (colFlat & ~0xFFUL));
        } else {
          CMappingVectors &mv = spo.spo_amvMapping[3];
          if (psm->sm_slWidth != 1024) {
            mv.mv_vUAxis *= 1024.0f / psm->sm_slWidth;
          }
          if (psm->sm_slHeight != 1024) {
            mv.mv_vVAxis *= 1024.0f / psm->sm_slHeight;
          }
        }
        ulMask |= GF_SHD;
      }
    }
    static const ULONG aulPolygonBits[4][2] = {
      {SPOF_RENDERFOG, GF_FOG}, {SPOF_RENDERHAZE, GF_HAZE}, {SPOF_SELECTED, GF_SEL}, {SPOF_TRANSPARENT, GF_KEY}};
    for (const auto &aulBits : aulPolygonBits) {
      if (spo.spo_ulFlags & aulBits[0]) {
        ulMask |= aulBits[1];
        _ctGroupsCount |= aulBits[1];
      }
    }
    // Nothing to draw, for instance when the only layer was dropped and no polygon flag asks for a
    // pass. This also keeps entry 0 of the table empty.
    if (ulMask == 0) {
      continue;
    }
    // Adding at the head undoes the reversal of the kept list, so each group starts out in the
    // caller's order.
    spo.spo_pspoNext = _apspoGroups[ulMask];
    _apspoGroups[ulMask] = pspo;
  }

  // Rounds up to the power of two above the highest bit used, covering every combination of the
  // bits: 0x0F has its top bit at 3 and gives 2 << 3 = 16, so masks 1 to 15 are visited.
  _ctGroupsCount = 2 << FloorLog2(_ctGroupsCount);
  for (INDEX iGroup = 1; iGroup < _ctGroupsCount; iGroup++) {
    if (_apspoGroups[iGroup] != NULL) {
      RSRenderGroup(_apspoGroups[iGroup], ULONG(iGroup), 0);
    }
  }
  // each multi-texture batch has turned its other units off already
  ResetToUnitZero();
}

// Fills the depth buffer in one draw call. Neither textures nor colours matter, so the list needs
// no sorting into groups and its links, colours and mappings are left alone.
void RenderSceneZOnly(CDrawPort *pDP, ScenePolygon *pspoFirst, CAnyProjection3D &apr)
{
  if (_bMultiPlayer) {
    gfx_bRenderWorld = 1;
  }
  if (!SetsUp(pDP, apr, gfx_bRenderWorld)) {
    return;
  }
  pDP->SetProjection(apr);
  gfxCullFace(GFX_FACE_NONE);
  gfxEnableDepthTest();
  gfxEnableClipping();
  // The caller's colour mask is kept and put back after drawing, as a mask of 0 left in place
  // would make everything later invisible.
  const ULONG ulColorMask = gfxGetColorMask();
  gfxSetColorMask(0);
  gfxEnableDepthWrite();
  gfxDisableTexture();
  RSMakeVertexCoordinates(pspoFirst);
  gfxSetVertexArray(&_avtxPass[0], _avtxPass.Count());
  gfxDisableColorArray();
  DrawAll(pspoFirst);
  gfxSetColorMask(ulColorMask);
  ResetToUnitZero();
}

// Fills the draw port with one opaque quad at z = 1 in the orthographic projection. Depth writes
// are off, so the depth buffer stays as it was for the scene.
void RenderSceneBackground(CDrawPort *pDP, COLOR col)
{
  if (_bMultiPlayer) {
    gfx_bRenderWorld = 1;
  }
  if (_pGfx->gl_eCurrentAPI != GAT_OGL || !gfx_bRenderWorld) {
    return;
  }
  pDP->SetOrtho();
  gfxEnableDepthTest();
  gfxDisableDepthWrite();
  gfxDisableBlend();
  gfxDisableAlphaTest();
  gfxDisableTexture();
  gfxEnableClipping();
  const GFXColor gcol = DP_ToGFXColor(AdjustColor(col, _slTexHueShift, _slTexSaturation) | 0xFFUL);
  const FLOAT fW = FLOAT(pDP->dp_pixWidth), fH = FLOAT(pDP->dp_pixHeight);
  const FLOAT afCorners[4][2] = {{0, 0}, {0, fH}, {fW, fH}, {fW, 0}};
  for (INDEX i = 0; i < 4; i++) {
    GFXVertex4 &vtx = _avtxCommon.Push();
    vtx.x = afCorners[i][0];
    vtx.y = afCorners[i][1];
    vtx.z = 1.0f;
    // With texturing off the coordinates are left unset; the entry only keeps the common arrays
    // equally long, which a shared index requires.
    _atexCommon.Push();
    _acolCommon.Push() = gcol;
  }
  _pGfx->gl_ctWorldTriangles += 2;
  gfxFlushQuads();
}
