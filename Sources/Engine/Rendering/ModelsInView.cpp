// Models in the view: while the visibility renderer walks the sectors it queues every model
// entity it meets, culled against the view and marked with how it is to be drawn. After the
// brushes the queue is sorted (opaque models far to near, then the translucent ones) and
// each model is lit from the shadow maps of the polygon or terrain below it, given its
// shadow and drawn; the viewer's own model is only lit, for the game's first-person weapon.
// While a light's shadow mask is made, the models that cast shadows into the shadow maps
// are drawn into the mask instead.

#include <Engine/Rendering/Renderer.h>
#include <Engine/Rendering/SelectOnRender.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushShadowMap.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/ShadingInfo.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Light/Gradient.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/RenderModel.h>
#include <Engine/Network/Network.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/World/World.h>
#include <Engine/World/WorldTypes.h>

#include <algorithm>
#include <cmath>
#include <stdlib.h>

// Shared working list: FindModelLights empties it, GatherLights fills it, and RenderOneModel reads
// it back for the shadows of single lights. It describes just the model lit last, so a model's
// shadows must be drawn before the next model is lit.
CDynamicStackArray<ModelLight> _amlLights;

// PublishViewerLight writes these three together when the viewer's own model comes up in the
// queue. Until then they hold the same values as the default lighting below, and afterwards the
// last published ones.
FLOAT3D _vViewerLightDirection(1.0f, -1.0f, 1.0f);
COLOR _colViewerLight = 0x7F7F7F00UL;
COLOR _colViewerAmbient = 0x3F3F3F00UL;

// What a model is lit with when nothing below it says otherwise.
static const COLOR _colDefaultLight = 0x7F7F7F00UL;
static const COLOR _colDefaultAmbient = 0x3F3F3F00UL;
static const FLOAT3D _vDefaultDirection(1.0f, -1.0f, 1.0f);

// A light far enough away to cast parallel shadows.
static const FLOAT _fFarLightDistance = 1000.0f;
// Both ranges lie far beyond the distance of 1000 at which such a light is placed, so the model
// stands deep within the hot spot.
static const FLOAT _fFarLightFallOff = 1e11f;
static const FLOAT _fFarLightHotSpot = 1e10f;

// Each channel must already be within 0..255, since a larger or negative one would spill into its
// neighbours. The low byte stays 0: three channels of 127 give 0x7F7F7F00.
static COLOR PackRGB(SLONG slR, SLONG slG, SLONG slB)
{
  return (ULONG(slR) << 24) | (ULONG(slG) << 16) | (ULONG(slB) << 8);
}

// Takes the stretch out of the entity's classification box and turns the box into view space
// around vHandle, the entity's view-space position. No component of the stretch may be zero, as
// the box is divided by it.
void CreateModelOBBox(CEntity *penModel, const FLOAT3D &vHandle, const FLOATmatrix3D &mViewer, FLOATobbox3D &boxModel)
{
  const FLOAT3D vStretch = penModel->GetClassificationBoxStretch();
  const FLOATaabbox3D &boxStretched = penModel->en_boxSpatialClassification;
  FLOAT3D vMin, vMax;
  for (INDEX i = 1; i <= 3; i++) {
    // The sign is dropped so that a mirrored model keeps its minimum below its maximum: -2..4 with
    // a stretch of -2 becomes -1..2, where the signed division would give 1..-2.
    const FLOAT fStretch = std::fabs(vStretch(i));
    vMin(i) = boxStretched.Min()(i) / fStretch;
    vMax(i) = boxStretched.Max()(i) / fStretch;
  }
  boxModel = FLOATobbox3D(FLOATaabbox3D(vMin, vMax), vHandle, mViewer * penModel->en_mRotation);
}

// Opaque models before translucent ones, each class by view z ascending: farthest first.
static int qsort_CompareDelayedModels(const void *pv0, const void *pv1)
{
  // The sorted table holds pointers, so each argument is a pointer to a pointer to a record.
  const CDelayedModel &dm0 = **(const CDelayedModel *const *)pv0;
  const CDelayedModel &dm1 = **(const CDelayedModel *const *)pv1;
  const ULONG ulAlpha0 = dm0.dm_ulFlags & DMF_HASALPHA, ulAlpha1 = dm1.dm_ulFlags & DMF_HASALPHA;
  if (ulAlpha0 != ulAlpha1) {
    return ulAlpha0 < ulAlpha1 ? -1 : 1;
  }
  // View z is negative in front of the viewer, so a model at -50 comes before one at -10 and the
  // nearer one is drawn over it. Equal depths return 0, and qsort promises no order among those.
  if (dm0.dm_fDistance < dm1.dm_fDistance) {
    return -1;
  }
  return dm0.dm_fDistance > dm1.dm_fDistance ? 1 : 0;
}

// -1 wholly behind the view's mirror or warp plane, +1 wholly in front, 0 across it; the
// box is built when the sphere does not decide.
static INDEX TestToClipPlane(CEntity &en, const CProjection3D &pr, const FLOAT3D &vView, FLOAT fRadius,
                             FLOATobbox3D &boxView, BOOL &bBoxMade)
{
  const FLOATplane3D &plView = pr.pr_plMirrorView;
  const FLOAT3D vNormal = plView.Normal();
  const FLOAT fDistance = vNormal % vView - plView.pl_distance;
  if (fDistance < -fRadius) {
    return -1;
  }
  if (fDistance > fRadius) {
    return +1;
  }
  // The frustum test of QueueModelEntity may have built the box already; bBoxMade lets it be used
  // again instead of being built twice.
  if (!bBoxMade) {
    CreateModelOBBox(&en, vView, pr.pr_mWorldToView, boxView);
    bBoxMade = TRUE;
  }
  // How far the box reaches from its centre along the plane's normal. With a normal of (0.6, 0.8,
  // 0) and an axis-aligned box of sizes 1, 2, 3 this is 0.6 + 1.6 = 2.2, so a centre 2.5 in front
  // gives +1 and one 1.0 in front gives 0. Axes count from 0, sizes from 1.
  FLOAT fExtent = 0.0f;
  for (INDEX i = 0; i < 3; i++) {
    fExtent += std::fabs(vNormal % boxView.box_avAxis[i]) * boxView.box_vSize(i + 1);
  }
  const FLOAT fCentre = vNormal % boxView.box_vO - plView.pl_distance;
  if (fCentre > fExtent) {
    return +1;
  }
  return fCentre < -fExtent ? -1 : 0;
}

// The tests both kinds of model share: the queue record, its depth, the frustum and the clip
// plane, the lens flare and the flags. NULL when the entity is culled (it stays queued).
CDelayedModel *CRenderer::QueueModelEntity(CEntity &en, CModelObject *pmo, BOOL bSka, FLOAT fRadius,
                                           FLOAT &fMipFactor)
{
  // Marked before any culling, so that an entity rejected below is not tested again when another
  // sector brings it: IsQueueable turns away whatever carries the flag.
  en.en_ulFlags |= ENF_DELAYEDMODEL;
  re_cenDrawn.Add(&en);
  CDelayedModel &dm = re_admDelayedModels.Push();
  dm.dm_penModel = &en;
  dm.dm_pmoModel = pmo;
  // A culled record keeps its place in the queue and is sorted with the rest. Only
  // MarkModelVisible sets DMF_VISIBLE, and RenderModels skips records without it.
  dm.dm_ulFlags = 0;

  CProjection3D &pr = *ProjectionOf(en);
  FLOAT3D vView;
  pr.PreClip(en.en_plPlacement.pl_vPosition, vView);
  // The entity's offset shifts both its place in the sorting and its mip factor. A Ska model uses
  // the plain distance as its factor, so a depth of -20 gives 20; for the other kind the
  // projection works the factor out.
  dm.dm_fDistance = vView(3) + en.GetDepthSortOffset();
  fMipFactor = bSka ? -dm.dm_fDistance : pr.MipFactor(dm.dm_fDistance);
  en.AdjustMipFactor(fMipFactor);
  dm.dm_fMipFactor = fMipFactor;

  FLOATobbox3D boxView;
  BOOL bBoxMade = FALSE;
  // The cheap sphere test goes first, and the box is built only when the sphere neither lies
  // inside nor outside. A box that still gives 0 crosses the frustum's edge: the model is kept,
  // but without DMF_INSIDE, so it will be clipped.
  INDEX iFrustum = pr.TestSphereToFrustum(vView, fRadius);
  if (iFrustum == 0) {
    CreateModelOBBox(&en, vView, pr.pr_mWorldToView, boxView);
    bBoxMade = TRUE;
    iFrustum = pr.TestBoxToFrustum(boxView);
  }
  if (iFrustum < 0) {
    return NULL;
  }
  INDEX iClipPlane = 0;
  // When the test is skipped iClipPlane stays 0, which counts as lying across the plane: the model
  // is not culled and does not get DMF_INFRONT.
  if (gap_iOptimizeClipping > 0 && (pr.pr_bMirror || pr.pr_bViewClipPlane)) {
    iClipPlane = TestToClipPlane(en, pr, vView, fRadius, boxView, bBoxMade);
    if (iClipPlane < 0) {
      return NULL;
    }
  }

  // Reached only by entities that passed the culling, though they need no model to show. A light
  // culled here is not marked active for this frame, and RenderLensFlares then drops its record in
  // this draw port.
  CLightSource *pls = en.GetLightSource();
  if (pls != NULL && pls->ls_plftLensFlare != NULL && !re_bRenderingShadows) {
    AddLensFlare(&en, pls, &pr, re_iIndex);
  }
  // Fog and haze are those of the sector being walked now. As an entity is queued once, the first
  // sector that brings it decides for a model that stands in several.
  if (re_bCurrentSectorHasFog) {
    dm.dm_ulFlags |= DMF_FOG;
  }
  if (re_bCurrentSectorHasHaze) {
    dm.dm_ulFlags |= DMF_HAZE;
  }
  if (iFrustum > 0) {
    dm.dm_ulFlags |= DMF_INSIDE;
  }
  if (iClipPlane > 0) {
    dm.dm_ulFlags |= DMF_INFRONT;
  }
  return &dm;
}

// A drawn model: the editor's selection hears of it, and the queue marks it visible.
void CRenderer::MarkModelVisible(CEntity &en, CDelayedModel &dm)
{
  if (_pselenSelectOnRender != NULL) {
    SelectEntityOnRender(*re_prProjection, en);
  }
  dm.dm_ulFlags |= DMF_VISIBLE;
  // The mip factor found from the view does not apply to a shadow mask: RenderModels passes this 0
  // on as the distance factor instead.
  if (re_bRenderingShadows) {
    dm.dm_fMipFactor = 0.0f;
  }
}

// What the model itself tells of a queued entity: whether it needs blending, and whether it
// is shown at all (an editor model only while the editor shows them, a model only until it
// has gone past its last mip; a shadow mask takes every mip).
template<class ModelType>
static BOOL IsModelShown(CDelayedModel &dm, ModelType &model, CEntity::RenderType rtEditor, FLOAT fMipFactor,
                         BOOL bRenderingShadows)
{
  // Set before the tests that may reject the model, so the record is sorted among the translucent
  // ones either way.
  if (model.HasAlpha()) {
    dm.dm_ulFlags |= DMF_HASALPHA;
  }
  // Tested before the shadow-mask case, so editor models that are switched off stay out of the
  // masks as well.
  if (dm.dm_penModel->en_RenderType == rtEditor && !_wrpWorldRenderPrefs.wrp_bEditorModelsOn) {
    return FALSE;
  }
  return bRenderingShadows || model.IsModelVisible(fMipFactor);
}

// Asked before anything is recorded, so a refused entity leaves no trace in the queue. Predicted
// entities pass only while gfx_bRenderPredicted is set.
static BOOL IsQueueable(const CEntity &en)
{
  if (en.en_ulFlags & (ENF_DELAYEDMODEL | ENF_HIDDEN)) {
    return FALSE;
  }
  return !(en.en_ulFlags & ENF_PREDICTED) || gfx_bRenderPredicted;
}

// A brush entity is shown by the preferences' empty-brush model with a radius of 1. An entity
// without a usable model is still queued, which lets its light get a lens flare, but it never
// becomes visible; RenderModels relies on that when it dereferences dm_pmoModel.
void CRenderer::AddModelEntity(CEntity *penModel)
{
  CEntity &en = *penModel;
  if (!IsQueueable(en)) {
    return;
  }
  const BOOL bBrush = IsBrushRenderType(en.en_RenderType);
  CModelObject *pmo = bBrush ? _wrpWorldRenderPrefs.wrp_pmoEmptyBrush : en.GetModelForRendering();
  // a model object bound to no data has nothing to show
  if (pmo != NULL && pmo->GetData() == NULL) {
    pmo = NULL;
  }
  const FLOAT fRadius = bBrush ? 1.0f : en.en_fSpatialClassificationRadius;
  FLOAT fMipFactor;
  CDelayedModel *pdm = QueueModelEntity(en, pmo, FALSE, fRadius, fMipFactor);
  if (pdm != NULL && pmo != NULL && IsModelShown(*pdm, *pmo, CEntity::RT_EDITORMODEL, fMipFactor, re_bRenderingShadows)) {
    MarkModelVisible(en, *pdm);
  }
}

// The record holds no model object for this kind: the drawing asks the entity for its model
// instance again.
void CRenderer::AddSkaModelEntity(CEntity *penModel)
{
  CEntity &en = *penModel;
  if (!IsQueueable(en)) {
    return;
  }
  CModelInstance *pmi = en.GetModelInstanceForRendering();
  FLOAT fMipFactor;
  CDelayedModel *pdm = QueueModelEntity(en, NULL, TRUE, en.en_fSpatialClassificationRadius, fMipFactor);
  if (pdm != NULL && pmi != NULL && IsModelShown(*pdm, *pmi, CEntity::RT_SKAEDITORMODEL, fMipFactor, re_bRenderingShadows)) {
    MarkModelVisible(en, *pdm);
  }
}

// ---------------------------------------------------------------- lights

// Terrains and polygons without light maps light models with fixed parts of their colour.
static void SetShadingDefaults(COLOR &colLight, COLOR &colAmbient, FLOAT3D &vDirection)
{
  // Both uses are for shadows switched off, where the caller then returns FALSE and no shadow is
  // drawn. The model gets an even grey ambient and no directed light.
  colLight = 0;
  colAmbient = 0x7F7F7F00UL;
  vDirection = _vDefaultDirection;
}

// The lights of the polygon's shadow layers as the model at plModel sees them, with the
// sector's ambient and the light ambients the polygon takes in slAmbient.
static void GatherLights(CEntity &en, const CPlacement3D &plModel, CBrushPolygon &bpo, const CShadingInfo &si,
                         SLONG aslAmbient[3], FLOAT &fTotalShadowIntensity)
{
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bpo.bpo_smShadowMap.bsm_lhLayers, itbsl) {
    CLightSource *pls = itbsl->bsl_plsLightSource;
    // a layer read from a file waits for its light to claim it
    if (pls == NULL) {
      continue;
    }
    UBYTE aubLight[3], aubAmbient[3];
    pls->GetLightColor(aubLight[0], aubLight[1], aubLight[2]);
    pls->GetLightAmbient(aubAmbient[0], aubAmbient[1], aubAmbient[2]);
    // Added before the strength and range tests, so a light that is blocked or too far away still
    // gives its ambient.
    if (bpo.bpo_ulFlags & BPOF_HASDIRECTIONALAMBIENT) {
      for (INDEX i = 0; i < 3; i++) {
        aslAmbient[i] += aubAmbient[i];
      }
    }
    // Models with ENF_SHADOWMAPCASTER are drawn into the shadow masks themselves, so the map below
    // one can hold its own shadow. Full strength keeps it from being darkened by that.
    const FLOAT fStrength = (en.en_ulFlags & ENF_SHADOWMAPCASTER)
                              ? 1.0f
                              : itbsl->GetLightStrength(si.shi_iPixX, si.shi_iPixY, si.shi_fRatioA, si.shi_fRatioB);
    if (fStrength < 0.01f) {
      continue;
    }

    FLOAT3D vDirection;
    FLOAT fDistance, fIntensity;
    if (pls->ls_ulFlags & LSF_DIRECTIONAL) {
      AnglesToDirectionVector(pls->ls_penEntity->en_plPlacement.pl_aOrientation, vDirection);
      fDistance = 1.0f;
      fIntensity = 1.0f;
      // The light stays in the list but as black: it adds neither brightness nor shadow.
      if (!(bpo.bpo_ulFlags & BPOF_HASDIRECTIONALLIGHT)) {
        aubLight[0] = aubLight[1] = aubLight[2] = 0;
      }
    } else {
      vDirection = plModel.pl_vPosition - pls->ls_penEntity->en_plPlacement.pl_vPosition;
      fDistance = vDirection.Length();
      if (fDistance > pls->ls_rFallOff) {
        continue;
      }
      // Full up to the hot spot, then linear: with a hot spot of 10 and a fall-off of 30, a
      // distance of 20 gives 0.5. If both are equal the division is never reached, because
      // anything farther was left out above.
      fIntensity = fDistance <= pls->ls_rHotSpot
                     ? 1.0f
                     : (pls->ls_rFallOff - fDistance) / (pls->ls_rFallOff - pls->ls_rHotSpot);
    }

    ModelLight &ml = _amlLights.Push();
    ml.ml_plsLight = pls;
    // A light practically at the model's position has no direction. The zero vector makes
    // FindModelLights count all of its colour as ambient.
    ml.ml_vDirection = fDistance > 0.001f ? vDirection / fDistance : FLOAT3D(0.0f, 0.0f, 0.0f);
    // Takes off what aslAmbient holds at this point, the sector's ambient plus that of the layers
    // up to this one, so the order of layers matters. A channel of 200 with an ambient of 60
    // leaves 140; with 220 it leaves 0.
    if (pls->ls_ulFlags & LSF_SUBSTRACTSECTORAMBIENT) {
      for (INDEX i = 0; i < 3; i++) {
        aubLight[i] = UBYTE(Clamp(SLONG(aubLight[i]) - aslAmbient[i], SLONG(0), SLONG(255)));
      }
    }
    // 382.5 is half of 3 * 255, so a white light at strength 0.5 already gives 1. Values up to 2
    // can arise and are clamped where a shadow is drawn.
    ml.ml_fShadowIntensity = fStrength * (aubLight[0] + aubLight[1] + aubLight[2]) / 382.5f;
    fTotalShadowIntensity += ml.ml_fShadowIntensity;
    // A dark light gets negative channels, which lower the sums in FindModelLights.
    const FLOAT fSign = (pls->ls_ulFlags & LSF_DARKLIGHT) ? -1.0f : 1.0f;
    ml.ml_fR = fSign * aubLight[0] * fIntensity;
    ml.ml_fG = fSign * aubLight[1] * fIntensity;
    ml.ml_fB = fSign * aubLight[2] * fIntensity;
  }
}

// A gradient of the polygon's brush lights the shading point by where it lies along it.
static void AddGradient(CBrushPolygon &bpo, const CShadingInfo &si, SLONG aslAmbient[3])
{
  const INDEX iGradient = bpo.bpo_bppProperties.bpp_ubGradientType;
  CGradientParameters gp;
  if (iGradient == 0 || !bpo.bpo_pbscSector->bsc_pbmBrushMip->bm_pbrBrush->br_penEntity->GetGradient(iGradient, gp)) {
    return;
  }
  // Position between the two ends of the gradient, held at the ends: with gp_fH0 at 2 and gp_fH1
  // at 6, a point at 3 gives 0.25. The two must differ.
  const FLOAT fRatio = Clamp(((si.shi_vNearPoint % gp.gp_vGradientDir) - gp.gp_fH0) / (gp.gp_fH1 - gp.gp_fH0), 0.0f, 1.0f);
  UBYTE aub[3];
  LerpColor(gp.gp_col0, gp.gp_col1, fRatio, aub[0], aub[1], aub[2]);
  for (INDEX i = 0; i < 3; i++) {
    // A dark gradient can push the ambient below zero; FindModelLights clamps it afterwards.
    aslAmbient[i] += gp.gp_bDark ? -SLONG(aub[i]) : SLONG(aub[i]);
  }
}

// Returns TRUE only when there is a surface to take a shadow, with the floor plane and shadow
// intensity filled in. On FALSE the caller's values stay as they were, except when shadows are
// switched off, which sets fixed colours.
BOOL CRenderer::FindModelLights(CEntity &en, const CPlacement3D &plModel, COLOR &colLight, COLOR &colAmbient,
                                FLOAT &fTotalShadowIntensity, FLOAT3D &vTotalLightDirection, FLOATplane3D &plFloorPlane)
{
  if (en.en_psiShadingInfo != NULL && !(en.en_ulFlags & ENF_SHADINGVALID)) {
    if (en.en_ulFlags & ENF_NOSHADING) {
      delete en.en_psiShadingInfo;
      en.en_psiShadingInfo = NULL;
    } else {
      en.FindShadingInfo();
    }
  }
  // Emptied before any of the early returns, so the lights of the previous model cannot reach this
  // one.
  _amlLights.PopAll();
  if (en.en_psiShadingInfo == NULL) {
    return FALSE;
  }
  CShadingInfo &si = *en.en_psiShadingInfo;

  if (si.shi_ptrTerrain != NULL) {
    if (_wrpWorldRenderPrefs.wrp_shtShadows == 0) {
      SetShadingDefaults(colLight, colAmbient, vTotalLightDirection);
      return FALSE;
    }
    const COLOR colShade = si.shi_ptrTerrain->GetShadeColor(&si);
    colLight = MulColors(colShade, 0xD8D8D8FFUL);
    colAmbient = MulColors(colShade, 0xB2B2B2FFUL);
    vTotalLightDirection = _vDefaultDirection;
    fTotalShadowIntensity = 0.5f;
    plFloorPlane = si.shi_ptrTerrain->GetPlaneFromPoint(si.shi_vNearPoint);
    return TRUE;
  }

  CBrushPolygon *pbpo = si.shi_pbpoPolygon;
  if (pbpo == NULL) {
    return FALSE;
  }
  if (_wrpWorldRenderPrefs.wrp_shtShadows == 0) {
    SetShadingDefaults(colLight, colAmbient, vTotalLightDirection);
    return FALSE;
  }
  CBrushPolygon &bpo = *pbpo;
  plFloorPlane = bpo.bpo_pbplPlane->bpl_plAbsolute;
  // Without a shadow map there are no layers to gather, so the polygon's own shadow colour
  // supplies light and ambient, and its low byte the shadow intensity: 0x80 gives about 0.5.
  if (bpo.bpo_ulFlags & BPOF_NOSHADOWMAP) {
    colLight = LerpColor(0, bpo.bpo_colShadow, 0.25f);
    colAmbient = LerpColor(0, bpo.bpo_colShadow, 0.33f);
    fTotalShadowIntensity = (bpo.bpo_colShadow & 0xFF) / 255.0f;
    vTotalLightDirection = _vDefaultDirection;
    return TRUE;
  }

  const COLOR colSector = bpo.bpo_pbscSector->bsc_colAmbient;
  // Kept as signed integers because lights and gradients may carry the sums outside 0..255 before
  // the final clamp.
  SLONG aslAmbient[3] = {SLONG((colSector >> 24) & 0xFF), SLONG((colSector >> 16) & 0xFF), SLONG((colSector >> 8) & 0xFF)};
  fTotalShadowIntensity = 0.0f;
  GatherLights(en, plModel, bpo, si, aslAmbient, fTotalShadowIntensity);

  // the lights' directions weighted by their brightness
  FLOAT3D vDirection(0.0f, 0.0f, 0.0f);
  for (INDEX i = 0; i < _amlLights.Count(); i++) {
    const ModelLight &ml = _amlLights[i];
    // White at full intensity weighs 765 / 765 = 1. The absolute value lets a dark light pull the
    // direction as strongly as a bright one.
    vDirection += ml.ml_vDirection * (std::fabs(ml.ml_fR + ml.ml_fG + ml.ml_fB) / 765.0f);
  }
  const FLOAT fLength = vDirection.Length();
  // Lights that cancel out leave a zero direction, and then everything below ends up as ambient.
  vDirection = fLength > 0.001f ? vDirection / fLength : FLOAT3D(0.0f, 0.0f, 0.0f);
  vTotalLightDirection = vDirection;

  // what comes along that direction lights, the rest is ambient
  FLOAT afDirectional[3] = {0.0f, 0.0f, 0.0f}, afAll[3] = {0.0f, 0.0f, 0.0f};
  for (INDEX i = 0; i < _amlLights.Count(); i++) {
    const ModelLight &ml = _amlLights[i];
    // A red of 200 arriving at 60 degrees to the common direction gives 100 to the light and
    // leaves 100 for the ambient. A light from the opposite side goes wholly to the ambient.
    const FLOAT fAlong = std::max(0.0f, ml.ml_vDirection % vDirection);
    const FLOAT afLight[3] = {ml.ml_fR, ml.ml_fG, ml.ml_fB};
    for (INDEX c = 0; c < 3; c++) {
      afDirectional[c] += fAlong * afLight[c];
      afAll[c] += afLight[c];
    }
  }
  // Added after the lights are gathered, so that lights which subtract the ambient do not subtract
  // the gradient too.
  AddGradient(bpo, si, aslAmbient);

  SLONG aslOutAmbient[3], aslOutLight[3];
  for (INDEX c = 0; c < 3; c++) {
    const SLONG slRest = FloatToInt(afAll[c] - afDirectional[c]);
    // The inner clamp comes before the rest of the lights is added: an ambient of 300 with a rest
    // of -40 from a dark light gives 215, where a single clamp at the end would give 255.
    aslOutAmbient[c] = Clamp(Clamp(aslAmbient[c], SLONG(0), SLONG(255)) + slRest, SLONG(0), SLONG(255));
    aslOutLight[c] = Clamp(FloatToInt(afDirectional[c]), SLONG(0), SLONG(255));
  }
  CWorld &wo = *bpo.bpo_pbscSector->bsc_pbmBrushMip->bm_pbrBrush->br_penEntity->en_pwoWorld;
  const COLOR colShadow = MulColors(bpo.bpo_colShadow,
                                    wo.wo_atbTextureBlendings[bpo.bpo_bppProperties.bpp_ubShadowBlend].tb_colMultiply);
  colLight = MulColors(PackRGB(aslOutLight[0], aslOutLight[1], aslOutLight[2]), colShadow);
  colAmbient = MulColors(PackRGB(aslOutAmbient[0], aslOutAmbient[1], aslOutAmbient[2]), colShadow);
  return TRUE;
}

// ---------------------------------------------------------------- drawing

// How a model is lit and whether it casts a shadow, found the same for both kinds of model.
struct ModelLighting {
  COLOR ml_colLight = _colDefaultLight;
  COLOR ml_colAmbient = _colDefaultAmbient;
  FLOAT3D ml_vDirection = _vDefaultDirection;
  // Read only where ml_bShadows is set, which needs FindModelLights to have returned TRUE, and it
  // fills the plane before it does so.
  FLOATplane3D ml_plFloor = FLOATplane3D(FLOAT3D(0.0f, 1.0f, 0.0f), 0.0f);
  FLOAT ml_fTotalShadowIntensity = 0.0f;
  BOOL ml_bShadows = FALSE;
};

void CRenderer::LightModel(CEntity &en, const CPlacement3D &plModel, BOOL bRenderShadow, ModelLighting &ml)
{
  BOOL bLit = FALSE;
  if (!re_bRenderingShadows) {
    bLit = FindModelLights(en, plModel, ml.ml_colLight, ml.ml_colAmbient, ml.ml_fTotalShadowIntensity,
                           ml.ml_vDirection, ml.ml_plFloor);
  }
  mdl_iShadowQuality = Clamp(mdl_iShadowQuality, INDEX(0), INDEX(3));
  // The entity may change the lighting, and its answer can also forbid the shadow. It is asked for
  // shadow masks too, where no lights are looked up.
  const BOOL bAdjusted = en.AdjustShadingParameters(ml.ml_vDirection, ml.ml_colLight, ml.ml_colAmbient);
  ml.ml_bShadows = bRenderShadow && bLit && bAdjusted && mdl_iShadowQuality > 0 && &en != re_penViewer &&
                   !(en.en_ulFlags & ENF_SHADOWMAPCASTER);
}

// The viewer's own model is not drawn: its light is published instead.
BOOL CRenderer::PublishViewerLight(CEntity &en, const ModelLighting &ml)
{
  if (&en != re_penViewer) {
    return FALSE;
  }
  _vViewerLightDirection = ml.ml_vDirection;
  _colViewerLight = ml.ml_colLight;
  _colViewerAmbient = ml.ml_colAmbient;
  return TRUE;
}

// Clipping is left out only where QueueModelEntity found the model wholly inside the frustum or
// wholly in front of the clip plane.
static ULONG RenderFlagsOf(ULONG ulDMFlags, BOOL bViewer)
{
  ULONG ulFlags = 0;
  ulFlags |= (ulDMFlags & DMF_FOG) ? RMF_INFOG : 0;
  ulFlags |= (ulDMFlags & DMF_HAZE) ? RMF_INHAZE : 0;
  ulFlags |= (ulDMFlags & DMF_INSIDE) ? RMF_NOCLIP : 0;
  ulFlags |= (ulDMFlags & DMF_INFRONT) ? RMF_NOCLIPPLANE : 0;
  ulFlags |= bViewer ? RMF_VIEWER : 0;
  return ulFlags;
}

// How dark the model's shadow is: its colour's opacity times the light it stands in.
static FLOAT ShadowIntensityOf(COLOR colModel, FLOAT fTotalShadowIntensity)
{
  // A colour with a low byte of 0x80 in a total of 1.5 gives about 0.75.
  return Clamp((colModel & 0xFF) / 255.0f * fTotalShadowIntensity, 0.0f, 1.0f);
}

void CRenderer::RenderOneModel(CEntity &en, CModelObject &moModel, const CPlacement3D &plModel, FLOAT fDistanceFactor,
                               BOOL bRenderShadow, ULONG ulDMFlags)
{
  if (moModel.mo_Stretch == FLOAT3D(0.0f, 0.0f, 0.0f) ||
      (re_bRenderingShadows && !(en.en_ulFlags & ENF_SHADOWMAPCASTER))) {
    return;
  }
  ModelLighting ml;
  LightModel(en, plModel, bRenderShadow, ml);

  CRenderModel rm;
  rm.rm_vLightDir = ml.ml_vDirection;
  rm.rm_fDistanceMip = fDistanceFactor;
  rm.rm_colLight = ml.ml_colLight;
  rm.rm_colAmbient = ml.ml_colAmbient;
  rm.SetObjectPlacement(plModel);
  rm.rm_ulFlags |= RenderFlagsOf(ulDMFlags, &en == re_penViewer);
  if (IsOfClass(&en, "Player Weapons")) {
    rm.rm_ulFlags |= RMF_WEAPON;
  }
  rm.rm_iTruformLevel = en.GetMaxTessellationLevel();
  // Must follow the filling of rm and precede the shadow, which reads the mip level from it.
  moModel.SetupModelRendering(rm);

  const FLOAT fShadowIntensity = ShadowIntensityOf(moModel.mo_colBlendColor, ml.ml_fTotalShadowIntensity);
  if (ml.ml_bShadows && moModel.HasShadow(rm.rm_iMip)) {
    // Quality 3 draws one shadow for each light that casts them, 2 a single shadow along the
    // common direction, and 1 the simple shadow.
    if (mdl_iShadowQuality == 3) {
      for (INDEX i = 0; i < _amlLights.Count(); i++) {
        const ModelLight &mlLight = _amlLights[i];
        const CLightSource &ls = *mlLight.ml_plsLight;
        if (!(ls.ls_ulFlags & LSF_CASTSHADOWS)) {
          continue;
        }
        CPlacement3D plLight = ls.ls_penEntity->en_plPlacement;
        FLOAT fFallOff = ls.ls_rFallOff, fHotSpot = ls.ls_rHotSpot;
        if (ls.ls_ulFlags & LSF_DIRECTIONAL) {
          // A directional light has no useful position, so it is set 1000 units back from the
          // model against its direction.
          plLight.pl_vPosition = plModel.pl_vPosition - mlLight.ml_vDirection * _fFarLightDistance;
          fFallOff = _fFarLightFallOff;
          fHotSpot = _fFarLightHotSpot;
        }
        moModel.RenderShadow(rm, plLight, fFallOff, fHotSpot, Clamp(mlLight.ml_fShadowIntensity, 0.0f, 1.0f),
                             ml.ml_plFloor);
      }
    } else if (mdl_iShadowQuality == 2) {
      const CPlacement3D plLight(plModel.pl_vPosition - ml.ml_vDirection * _fFarLightDistance, ANGLE3D(0, 0, 0));
      moModel.RenderShadow(rm, plLight, _fFarLightFallOff, _fFarLightHotSpot, fShadowIntensity, ml.ml_plFloor);
    } else {
      // Keeps even the weakest simple shadow at 0.1: an intensity of 0.5 becomes 0.55, and 1 stays
      // 1.
      moModel.AddSimpleShadow(rm, 0.9f * fShadowIntensity + 0.1f, ml.ml_plFloor);
    }
  }
  if (!PublishViewerLight(en, ml)) {
    moModel.RenderModel(rm);
  }
}

void CRenderer::RenderOneSkaModel(CEntity &en, const CPlacement3D &plModel, FLOAT fDistanceFactor, BOOL bRenderShadow,
                                  ULONG ulDMFlags)
{
  CModelInstance *pmi = en.GetModelInstanceForRendering();
  if (pmi == NULL || pmi->mi_vStretch == FLOAT3D(0.0f, 0.0f, 0.0f) ||
      (re_bRenderingShadows && !(en.en_ulFlags & ENF_SHADOWMAPCASTER))) {
    return;
  }
  ModelLighting ml;
  LightModel(en, plModel, bRenderShadow, ml);

  *RM_GetRenderFlags() = RenderFlagsOf(ulDMFlags, &en == re_penViewer);
  RM_SetObjectPlacement(plModel);
  RM_SetLightColor(ml.ml_colAmbient, ml.ml_colLight);
  RM_SetLightDirection(ml.ml_vDirection);

  const FLOAT fShadowIntensity = ShadowIntensityOf(pmi->GetModelColor(), ml.ml_fTotalShadowIntensity);
  // Ska models get the simple shadow at every quality above 0.
  if (ml.ml_bShadows && pmi->HasShadow(1.0f)) {
    pmi->AddSimpleShadow(0.9f * fShadowIntensity + 0.1f, ml.ml_plFloor);
  }
  if (!PublishViewerLight(en, ml)) {
    // The callbacks receive this entity, so they are set anew for each model just before it is
    // drawn.
    RM_SetBoneAdjustCallback(&EntityAdjustBonesCallback, &en);
    RM_SetShaderParamsAdjustCallback(&EntityAdjustShaderParamsCallback, &en);
    RM_RenderSKA(*pmi);
  }
}

// The editor's box over a selected entity: the selection model stretched to the entity's
// box and set on its top.
void CRenderer::RenderSelectionBox(CEntity &en, const CDelayedModel &dm)
{
  CModelObject *pmoSelection = _wrpWorldRenderPrefs.wrp_pmoSelectedEntity;
  if (re_bRenderingShadows || _wrpWorldRenderPrefs.wrp_stSelection != ST_ENTITIES || pmoSelection == NULL ||
      !(en.en_ulFlags & ENF_SELECTED)) {
    return;
  }
  const INDEX iBox = en.GetCollisionBoxIndex();
  FLOATaabbox3D box;
  FLOAT3D vStretch;
  if (IsSkaModelRenderType(en.en_RenderType)) {
    CModelInstance &mi = *en.GetModelInstanceForRendering();
    mi.GetCurrentColisionBox(box);
    if (en.en_pciCollisionInfo != NULL) {
      box |= FLOATaabbox3D(mi.GetCollisionBoxMin(iBox), mi.GetCollisionBoxMax(iBox));
    }
    vStretch = mi.mi_vStretch;
  } else {
    CModelObject &mo = *dm.dm_pmoModel;
    mo.GetCurrentFrameBBox(box);
    if (en.en_pciCollisionInfo != NULL && IsModelRenderType(en.en_RenderType)) {
      box |= FLOATaabbox3D(mo.GetCollisionBoxMin(iBox), mo.GetCollisionBoxMax(iBox));
    }
    vStretch = mo.mo_Stretch;
  }
  FLOAT3D vMin, vMax;
  for (INDEX i = 1; i <= 3; i++) {
    vMin(i) = box.Min()(i) * std::fabs(vStretch(i));
    vMax(i) = box.Max()(i) * std::fabs(vStretch(i));
  }
  box = FLOATaabbox3D(vMin, vMax);
  // A box of 3 by 4 by 12 has a diagonal of 13 and gets a marker of size 3.9. The selection model
  // is shared, so its stretch is overwritten for each selected entity.
  const FLOAT fSize = 0.3f * box.Size().Length();
  pmoSelection->mo_Stretch = FLOAT3D(fSize, fSize, fSize);
  CPlacement3D plSelection = en.GetLerpedPlacement();
  plSelection.Translate_OwnSystem(FLOAT3D(0.0f, box.Max()(2), 0.0f));
  // Drawn without a shadow, and with no flags: it gets no fog or haze and keeps its clipping,
  // since the culling results belong to the entity's own model.
  RenderOneModel(en, *pmoSelection, plSelection, dm.dm_fMipFactor, FALSE, 0);
}

void CRenderer::RenderModels(BOOL bBackground)
{
  // Multiplayer forces models on, and shadow masks are made even when models are switched off.
  if (_bMultiPlayer) {
    gfx_bRenderModels = 1;
  } else if (!gfx_bRenderModels && !re_bRenderingShadows) {
    return;
  }
  // the queue's members lie in blocks: its table of pointers is what is sorted
  if (re_admDelayedModels.Count() > 1) {
    qsort(re_admDelayedModels.GetArrayOfPointers(), re_admDelayedModels.Count(), sizeof(CDelayedModel *),
          qsort_CompareDelayedModels);
  }

  CAnyProjection3D &apr = bBackground ? re_prBackgroundProjection : re_prProjection;
  if (re_bRenderingShadows) {
    BeginModelRenderingMask(apr, re_pubShadow, re_slShadowWidth, re_slShadowHeight);
    RM_BeginModelRenderingMask(apr, re_pubShadow, re_slShadowWidth, re_slShadowHeight);
  } else {
    BeginModelRenderingView(apr, re_pdpDrawPort);
    RM_BeginRenderingView(apr, re_pdpDrawPort);
  }

  for (INDEX iModel = 0; iModel < re_admDelayedModels.Count(); iModel++) {
    CDelayedModel &dm = re_admDelayedModels[iModel];
    CEntity &en = *dm.dm_penModel;
    // Both passes walk the same queue. With a background each takes only its own entities; without
    // one the background pass draws nothing and the main pass takes them all.
    if (re_bBackgroundEnabled) {
      if (((en.en_ulFlags & ENF_BACKGROUND) != 0) != (bBackground != 0)) {
        continue;
      }
    } else if (bBackground) {
      continue;
    }
    if (!(dm.dm_ulFlags & DMF_VISIBLE)) {
      continue;
    }
    if (IsSkaModelRenderType(en.en_RenderType)) {
      RenderOneSkaModel(en, en.GetLerpedPlacement(), dm.dm_fMipFactor, TRUE, dm.dm_ulFlags);
    } else {
      RenderOneModel(en, *dm.dm_pmoModel, en.GetLerpedPlacement(), dm.dm_fMipFactor, TRUE, dm.dm_ulFlags);
    }
    RenderSelectionBox(en, dm);
  }

  // Must close the same kind of rendering that was begun above, for both model systems.
  if (re_bRenderingShadows) {
    EndModelRenderingMask();
    RM_EndModelRenderingMask();
  } else {
    EndModelRenderingView(FALSE);
    RM_EndRenderingView(FALSE);
  }
}
