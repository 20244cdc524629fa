/*
 * Keeps a light's shadow layers in step with its parameters, its place and the polygons around it,
 * and saves and restores the links between them. A changed light drops its layers or only has
 * their maps mixed again, and a search then renews the layers still valid and adds new ones. Both
 * searches work in two passes joined by BPOF_MARKEDLAYER: existing layers are renewed and their
 * polygons marked, unmarked polygons are tested for new layers, and the marks are cleared. The
 * point search passes its settings to its helpers through file-level statics, so one search must
 * end before another begins. The world's passes at the end turn queued maps into masks and start
 * searches for many lights at once.
 */
#include <Engine/Light/LightSource.h>

#include <Engine/Base/Anim.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/BrushShadowMap.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Rendering/LensFlares.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/World/World.h>

#include <cmath>

// NULL lifts the restriction, so the point search then considers the polygons of every brush
// entity.
CEntity *_penLightUpdating = NULL;
INDEX _ctShadowLayers = 0;
INDEX _ctShadowClusters = 0;

// The point search's state, set at its start and read by its polygon test.
static FLOAT _rRange;
// Points straight into the holder's placement rather than at a copy, so it is meaningful only
// while a search runs on that entity.
static const FLOAT3D *_pvOrigin;
static FLOATaabbox3D _boxLight;
static BOOL _bCastShadows;
static FLOAT _fEpsilon;
static INDEX _iDynamic;

// A polygon without a shadow map or a portal that is not drawn takes no light.
static BOOL CanCarryLayers(const CBrushPolygon &bpo)
{
  return !(bpo.bpo_ulFlags & BPOF_NOSHADOWMAP) && !IsNonDrawnPortal(bpo.bpo_ulFlags);
}

static BOOL TakesDirectionalLight(const CBrushPolygon &bpo)
{
  // Either flag is enough: a polygon that takes just the directional ambient still needs a layer.
  return (bpo.bpo_ulFlags & (BPOF_HASDIRECTIONALLIGHT | BPOF_HASDIRECTIONALAMBIENT)) != 0;
}

static CBrushPolygon &PolygonOf(CBrushShadowLayer &bsl)
{
  return *bsl.bsl_pbsmShadowMap->GetBrushPolygon();
}

static CEntity *BrushEntityOf(CBrushPolygon &bpo)
{
  return bpo.bpo_pbscSector->GetEntity();
}

static FLOATaabbox3D CubeAround(const FLOAT3D &v, FLOAT fRadius)
{
  return FLOATaabbox3D(v - FLOAT3D(fRadius, fRadius, fRadius), v + FLOAT3D(fRadius, fRadius, fRadius));
}

CLightSource::CLightSource(void)
{
  ls_penEntity = NULL;
  // All bits set includes LSF_DYNAMIC, so a light destroyed before its first set-up skips the
  // terrain update in the destructor.
  ls_ulFlags = 0xFFFFFFFFUL;
  ls_rHotSpot = -1.0f;
  ls_rFallOff = -1.0f;
  ls_colColor = 0;
  ls_colAmbient = 0;
  ls_ubPolygonIllumination = 255;
  ls_plftLensFlare = NULL;
  ls_paoAnimation = NULL;
  ls_paoAmbientAnimation = NULL;
}

CLightSource::~CLightSource(void)
{
  // The layers go while the flags are still intact, because InvalidateAndDelete reads them.
  DiscardShadowLayers();
  if (!(ls_ulFlags & LSF_DYNAMIC) && ls_penEntity != NULL) {
    UpdateTerrains(ls_penEntity->en_plPlacement, ls_penEntity->en_plPlacement);
  }
  DeleteLensFlare(this);
}

// The map is reached through the layer, so it is invalidated before the layer is deleted. Callers
// that walk a list must step past the layer first.
void CLightSource::InvalidateAndDelete(CBrushShadowLayer *pbsl)
{
  pbsl->bsl_pbsmShadowMap->Invalidate((ls_ulFlags & LSF_DYNAMIC) != 0);
  delete pbsl;
}

// A NaN on either side counts as a change.
static BOOL Differ(FLOAT f0, FLOAT f1)
{
  return !(f0 == f1);
}

// Decides how much must be redone. Fall-off, clip distances, illumination type and flags affect
// which polygons are reached or what their masks hold, so a change there rebuilds the layers; hot
// spot and colours only change the mixing, so the layers stay and their maps are mixed again.
void CLightSource::SetLightSource(const CLightSource &lsNew)
{
  const BOOL bShapeChanged = Differ(ls_rFallOff, lsNew.ls_rFallOff) ||
                             ls_ubPolygonIllumination != lsNew.ls_ubPolygonIllumination || ls_ulFlags != lsNew.ls_ulFlags ||
                             Differ(ls_fNearClipDistance, lsNew.ls_fNearClipDistance) ||
                             Differ(ls_fFarClipDistance, lsNew.ls_fFarClipDistance);
  if (bShapeChanged) {
    // Must run before the new parameters are taken: the maps are invalidated according to the old
    // LSF_DYNAMIC flag, the one the old layers were made under.
    DiscardShadowLayers();
  } else if (Differ(ls_rHotSpot, lsNew.ls_rHotSpot) || ls_colColor != lsNew.ls_colColor || ls_colAmbient != lsNew.ls_colAmbient) {
    UncacheShadowMaps();
  }
  // The searches below read the light's own fields, so these must hold the new values first.
  SetLightSourceWithNoDiscarding(lsNew);
  // The flags tested from here on are the new ones. A light that has become flare-only has lost
  // its layers above and gets none back.
  if (bShapeChanged && !(ls_ulFlags & LSF_LENSFLAREONLY)) {
    if (ls_ulFlags & LSF_DIRECTIONAL) {
      FindShadowLayersDirectional(FALSE);
    } else {
      FindShadowLayersPoint(FALSE);
    }
  }
  UpdateTerrains();
}

// Copies parameters only; the holder and the list of layers stay as they are. A caller using this
// directly must bring the layers up to date itself if the shape changed.
void CLightSource::SetLightSourceWithNoDiscarding(const CLightSource &lsNew)
{
  ls_ulFlags = lsNew.ls_ulFlags;
  ls_rHotSpot = lsNew.ls_rHotSpot;
  ls_rFallOff = lsNew.ls_rFallOff;
  // Clearing the low byte keeps the rule that stored colours carry only red, green and blue, in
  // the top three bytes.
  ls_colColor = lsNew.ls_colColor & ~0xFFUL;
  ls_colAmbient = lsNew.ls_colAmbient & ~0xFFUL;
  ls_ubPolygonIllumination = lsNew.ls_ubPolygonIllumination;
  ls_fNearClipDistance = lsNew.ls_fNearClipDistance;
  ls_fFarClipDistance = lsNew.ls_fFarClipDistance;
  ls_plftLensFlare = lsNew.ls_plftLensFlare;
  ls_paoAnimation = lsNew.ls_paoAnimation;
  ls_paoAmbientAnimation = lsNew.ls_paoAmbientAnimation;
}

// A channel times the animation's channel, 255 standing for one.
static UBYTE MulChannel(UBYTE ub, UBYTE ubAnim)
{
  // 66049 is 257 squared, which makes the shift act as a division by about 255. 255 with 255 gives
  // 65025 * 66049 = 4294836225, which still fits in 32 bits and shifts down to 255; 128 with 128
  // gives 64. With 255 on one side the other channel comes back unchanged.
  return (UBYTE)(((ULONG)ub * (ULONG)ubAnim * 66049UL) >> 24);
}

// The stored colour, times the colour an animation shows now.
static void AnimatedColor(COLOR col, CAnimObject *pao, UBYTE &ubR, UBYTE &ubG, UBYTE &ubB)
{
  ubR = (UBYTE)(col >> 24);
  ubG = (UBYTE)(col >> 16);
  ubB = (UBYTE)(col >> 8);
  if (pao == NULL) {
    return;
  }
  INDEX iFrame0, iFrame1;
  FLOAT fRatio;
  // Yields two frames and the ratio between them, so the colour fades from one to the other
  // instead of jumping.
  pao->GetFrame(iFrame0, iFrame1, fRatio);
  // a colour animation's frames are colours
  UBYTE ubAR, ubAG, ubAB;
  LerpColor((COLOR)iFrame0, (COLOR)iFrame1, fRatio, ubAR, ubAG, ubAB);
  ubR = MulChannel(ubR, ubAR);
  ubG = MulChannel(ubG, ubAG);
  ubB = MulChannel(ubB, ubAB);
}

// The stored colour itself without an animation, else the animated channels in a colour word.
static COLOR PackedColor(COLOR col, CAnimObject *pao)
{
  if (pao == NULL) {
    return col;
  }
  UBYTE ubR, ubG, ubB;
  AnimatedColor(col, pao, ubR, ubG, ubB);
  return ((COLOR)ubR << 24) | ((COLOR)ubG << 16) | ((COLOR)ubB << 8);
}

void CLightSource::GetLightColor(UBYTE &ubR, UBYTE &ubG, UBYTE &ubB) const
{
  AnimatedColor(ls_colColor, ls_paoAnimation, ubR, ubG, ubB);
}

COLOR CLightSource::GetLightColor(void) const
{
  return PackedColor(ls_colColor, ls_paoAnimation);
}

void CLightSource::GetLightAmbient(UBYTE &ubR, UBYTE &ubG, UBYTE &ubB) const
{
  AnimatedColor(ls_colAmbient, ls_paoAmbientAnimation, ubR, ubG, ubB);
}

COLOR CLightSource::GetLightAmbient(void) const
{
  return PackedColor(ls_colAmbient, ls_paoAmbientAnimation);
}

/*----------------------------------------------------------------- layer searches */

void CLightSource::FindShadowLayers(BOOL bSelectedOnly)
{
  // SetLightSource makes the same test itself, because it calls the two searches directly.
  if (ls_ulFlags & LSF_LENSFLAREONLY) {
    return;
  }
  if (ls_ulFlags & LSF_DIRECTIONAL) {
    FindShadowLayersDirectional(bSelectedOnly);
  } else {
    FindShadowLayersPoint(bSelectedOnly);
  }
}

// Calls fn for every mip of a brush entity's brush, most detailed first.
template<class Function>
static void ForEachMip(CEntity &en, Function fn)
{
  FOREACHINLIST(CBrushMip, bm_lnInBrush, en.en_pbrBrush->br_lhBrushMips, itbm) {
    fn(*itbm);
  }
}

// Clears the search mark on every polygon this light has a layer on.
static void ClearMarks(CListHead &lhLayers)
{
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInLightSource, lhLayers, itbsl) {
    // The mark is a flag on the polygon, shared by all lights: one left set would make the next
    // light's search pass the polygon over. Only polygons that still have a layer of this light
    // are visited, so whoever deletes a marked polygon's layer has to clear the mark itself, as
    // UpdateLayer does.
    PolygonOf(*itbsl).bpo_ulFlags &= ~BPOF_MARKEDLAYER;
  }
}

// The first pass renews or deletes the layers the light has, the second goes through the polygons
// of every brush in the world. There is no distance test, since a directional light has no range.
void CLightSource::FindShadowLayersDirectional(BOOL bSelectedOnly)
{
  for (LISTITER(CBrushShadowLayer, bsl_lnInLightSource) itbsl(ls_lhLayers); !itbsl.IsPastEnd();) {
    CBrushShadowLayer &bsl = *itbsl;
    // The iterator steps on before the layer is handled, because both branches below can delete
    // it.
    itbsl.MoveToNext();
    CBrushPolygon &bpo = PolygonOf(bsl);
    if (bSelectedOnly && !(bpo.bpo_ulFlags & BPOF_SELECTED)) {
      // The layer is kept untouched and its polygon unmarked. The second pass skips the polygon as
      // well, since it is not selected.
      continue;
    }
    if (!TakesDirectionalLight(bpo) || !CanCarryLayers(bpo)) {
      InvalidateAndDelete(&bsl);
    } else {
      // Set before UpdateLayer, which takes the mark off again if the layer turns out to be empty.
      bpo.bpo_ulFlags |= BPOF_MARKEDLAYER;
      UpdateLayer(bsl);
    }
  }
  CDynamicContainer<CEntity> &cen = ls_penEntity->en_pwoWorld->wo_cenEntities;
  for (INDEX iEntity = 0; iEntity < cen.Count(); iEntity++) {
    CEntity &en = cen[iEntity];
    if (en.en_RenderType != CEntity::RT_BRUSH) {
      continue;
    }
    ForEachMip(en, [&](CBrushMip &bm) {
      for (INDEX iSector = 0; iSector < bm.bm_abscSectors.Count(); iSector++) {
        CBrushSector &bsc = bm.bm_abscSectors[iSector];
        for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
          CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
          // An unmarked polygon that passes these tests has no layer of this light yet, which
          // keeps AddLayer from making a second one.
          if ((!bSelectedOnly || (bpo.bpo_ulFlags & BPOF_SELECTED)) && !(bpo.bpo_ulFlags & BPOF_MARKEDLAYER) &&
              TakesDirectionalLight(bpo) && CanCarryLayers(bpo)) {
            AddLayer(bpo);
          }
        }
      }
    });
  }
  ClearMarks(ls_lhLayers);
}

// The point search's test of one polygon.
static BOOL PointLightReaches(const CBrushPolygon &bpo)
{
  // The flag and box tests come first because they are cheap and rule out polygons before the
  // plane distance is needed.
  if (!CanCarryLayers(bpo) || !bpo.bpo_boxBoundingBox.HasContactWith(_boxLight)) {
    return FALSE;
  }
  const FLOAT fDistance = bpo.bpo_pbplPlane->bpl_plAbsolute.PointDistance(*_pvOrigin);
  // The plane must lie within the fall-off, and a light that casts shadows must also be farther
  // from it than the clip margin. With a fall-off of 10 and a margin of 2.2, a distance of 5
  // passes either way, while 2 passes only for a light without shadows.
  if (fDistance > _rRange || (_bCastShadows && !(fDistance > _fEpsilon))) {
    return FALSE;
  }
  // At 2 every polygon passes, at 1 only those without BPOF_NOTNONPERSISTENT, and at 0 none, so
  // the search then also removes the layers the light already has.
  return _iDynamic == 2 || (_iDynamic == 1 && !(bpo.bpo_ulFlags & BPOF_NOTNONPERSISTENT));
}

// FALSE means the layer is left exactly as it is, neither renewed nor deleted.
BOOL CLightSource::LayerMayBeRenewed(CBrushPolygon &bpo, BOOL bSelectedOnly)
{
  if (_penLightUpdating != NULL && BrushEntityOf(bpo) != _penLightUpdating) {
    return FALSE;
  }
  return !bSelectedOnly || (bpo.bpo_ulFlags & BPOF_SELECTED);
}

// Prepares the shared state, renews or deletes existing layers, then looks for new ones.
// PointLightReaches decides in both passes, so a layer is kept by the same rule by which it would
// be added.
void CLightSource::FindShadowLayersPoint(BOOL bSelectedOnly)
{
  _rRange = ls_rFallOff;
  _pvOrigin = &ls_penEntity->en_plPlacement.pl_vPosition;
  _boxLight = CubeAround(*_pvOrigin, ls_rFallOff);
  _bCastShadows = (ls_ulFlags & LSF_CASTSHADOWS) != 0;
  // Both clip distances plus a tenth: 0.5 and 1.5 give 2.2.
  _fEpsilon = (ls_fNearClipDistance + ls_fFarClipDistance) * 1.1f;
  // Lights that are saved are not limited by the setting; only LSF_NONPERSISTENT lights take its
  // value.
  _iDynamic = 2;
  if (ls_ulFlags & LSF_NONPERSISTENT) {
    if (shd_iAllowDynamic < 0 || shd_iAllowDynamic > 2) {
      // An out-of-range value is corrected in the setting itself, not just for this search.
      shd_iAllowDynamic = 1;
    }
    _iDynamic = shd_iAllowDynamic;
  }

  for (LISTITER(CBrushShadowLayer, bsl_lnInLightSource) itbsl(ls_lhLayers); !itbsl.IsPastEnd();) {
    CBrushShadowLayer &bsl = *itbsl;
    // Stepping on first keeps the iterator valid when the layer is deleted below.
    itbsl.MoveToNext();
    CBrushPolygon &bpo = PolygonOf(bsl);
    if (!LayerMayBeRenewed(bpo, bSelectedOnly)) {
      continue;
    }
    if (PointLightReaches(bpo)) {
      bpo.bpo_ulFlags |= BPOF_MARKEDLAYER;
      UpdateLayer(bsl);
    } else {
      InvalidateAndDelete(&bsl);
    }
  }

  if (ls_penEntity->en_ulPhysicsFlags & EPF_ISMOVABLE) {
    AddNearLayers();
  } else {
    AddWorldLayers(bSelectedOnly);
  }
  ClearMarks(ls_lhLayers);
}

// A moving light looks only at the polygons its movement keeps near it: a few per move.
void CLightSource::AddNearLayers(void)
{
  // The cast relies on the caller having tested EPF_ISMOVABLE.
  CStaticStackArray<CBrushPolygon *> &apbpoNear = ((CMovableEntity *)ls_penEntity)->en_apbpoNearPolygons;
  for (INDEX i = 0; i < apbpoNear.Count(); i++) {
    CBrushPolygon &bpo = *apbpoNear[i];
    if ((_penLightUpdating == NULL || BrushEntityOf(bpo) == _penLightUpdating) &&
        !(bpo.bpo_ulFlags & BPOF_MARKEDLAYER) && PointLightReaches(bpo)) {
      AddLayer(bpo);
    }
  }
}

// Every brush of the world whose boxes and sector trees the light's sphere reaches.
void CLightSource::AddWorldLayers(BOOL bSelectedOnly)
{
  CDynamicContainer<CEntity> &cen = ls_penEntity->en_pwoWorld->wo_cenEntities;
  // The sector's tree is tested in double precision, so the origin is converted once here for all
  // sectors.
  const DOUBLE3D vdOrigin((*_pvOrigin)(1), (*_pvOrigin)(2), (*_pvOrigin)(3));
  for (INDEX iEntity = 0; iEntity < cen.Count(); iEntity++) {
    CEntity &en = cen[iEntity];
    if (en.en_RenderType != CEntity::RT_BRUSH || (_penLightUpdating != NULL && &en != _penLightUpdating)) {
      continue;
    }
    ForEachMip(en, [&](CBrushMip &bm) {
      if (!bm.bm_boxBoundingBox.HasContactWith(_boxLight)) {
        // Leaves only the function called for this mip; ForEachMip goes on with the next one.
        return;
      }
      for (INDEX iSector = 0; iSector < bm.bm_abscSectors.Count(); iSector++) {
        CBrushSector &bsc = bm.bm_abscSectors[iSector];
        // The box test comes before the costlier tree test. A result of -1 rules the sector out;
        // with any other result its polygons are tested one by one.
        if (!bsc.bsc_boxBoundingBox.HasContactWith(_boxLight) || bsc.bsc_pbspBSPTree->TestSphere(vdOrigin, _rRange) == -1) {
          continue;
        }
        for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
          CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
          if ((!bSelectedOnly || (bpo.bpo_ulFlags & BPOF_SELECTED)) && !(bpo.bpo_ulFlags & BPOF_MARKEDLAYER) &&
              PointLightReaches(bpo)) {
            AddLayer(bpo);
          }
        }
      }
    });
  }
}

// A layer takes the light's rectangle; its map is mixed again, and made a mask for when the light
// casts shadows.
static void TakeRectangle(CLightSource &ls, CBrushShadowLayer &bsl, CBrushPolygon &bpo, CLightRectangle &lr)
{
  bsl.bsl_iMinU = lr.lr_iMinU;
  bsl.bsl_iMinV = lr.lr_iMinV;
  bsl.bsl_iSizeU = lr.lr_iSizeU;
  bsl.bsl_iSizeV = lr.lr_iSizeV;
  bsl.bsl_ulFlags |= BSLF_RECTANGLE;
  // The map is invalidated even when the rectangle comes out the same as before, because the
  // light's other parameters may have changed.
  bpo.bpo_smShadowMap.Invalidate((ls.ls_ulFlags & LSF_DYNAMIC) != 0);
  // Queueing only registers the map; the masks are made later, when CalculateQueuedShadows walks
  // the queue.
  if (ls.ls_ulFlags & LSF_CASTSHADOWS) {
    bpo.bpo_smShadowMap.QueueForCalculation();
  }
}

// Does not check whether the polygon already has a layer of this light. The searches make sure of
// that through the mark; other callers can ask PolygonHasLayer.
void CLightSource::AddLayer(CBrushPolygon &bpo)
{
  CBrushShadowMap &bsm = bpo.bpo_smShadowMap;
  CLightRectangle lr;
  bsm.FindLightRectangle(*this, lr);
  // An empty rectangle means no texel is lit, so no layer is made and the map stays valid.
  if (lr.lr_iSizeU == 0 || lr.lr_iSizeV == 0) {
    return;
  }
  CBrushShadowLayer *pbsl = new CBrushShadowLayer;
  pbsl->bsl_colLastAnim = BSL_FRESHCOLOR;
  pbsl->bsl_plsLightSource = this;
  ls_lhLayers.AddTail(pbsl->bsl_lnInLightSource);
  pbsl->bsl_pbsmShadowMap = &bsm;
  // dark lights are mixed after the others
  if (ls_ulFlags & LSF_DARKLIGHT) {
    bsm.bsm_lhLayers.AddTail(pbsl->bsl_lnInShadowMap);
  } else {
    // Adding lights A and B, then a dark light D, then C gives the order C, B, A, D: dark layers
    // stay behind all others whatever the order of adding. Write_t saves positions in this list,
    // so the order matters there too.
    bsm.bsm_lhLayers.AddHead(pbsl->bsl_lnInShadowMap);
  }
  TakeRectangle(*this, *pbsl, bpo, lr);
}

// For a caller that already has the rectangle. Unlike UpdateLayer it neither tests for an empty
// one nor discards the layer's old shadows.
void CLightSource::SetLayerParameters(CBrushShadowLayer &bsl, CBrushPolygon &bpo, CLightRectangle &lr)
{
  TakeRectangle(*this, bsl, bpo, lr);
}

// May delete the layer, so the caller must not touch it afterwards.
void CLightSource::UpdateLayer(CBrushShadowLayer &bsl)
{
  CBrushPolygon &bpo = PolygonOf(bsl);
  CLightRectangle lr;
  bsl.bsl_pbsmShadowMap->FindLightRectangle(*this, lr);
  if (lr.lr_iSizeU == 0 || lr.lr_iSizeV == 0) {
    // Once the layer is gone ClearMarks can no longer reach this polygon through the light's list,
    // so the mark has to come off here.
    bpo.bpo_ulFlags &= ~BPOF_MARKEDLAYER;
    InvalidateAndDelete(&bsl);
    return;
  }
  // The old shadows belong to the old rectangle and are dropped before the new one is set.
  bsl.DiscardShadows();
  TakeRectangle(*this, bsl, bpo, lr);
}

BOOL CLightSource::PolygonHasLayer(CBrushPolygon &bpo)
{
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bpo.bpo_smShadowMap.bsm_lhLayers, itbsl) {
    if (itbsl->bsl_plsLightSource == this) {
      return TRUE;
    }
  }
  return FALSE;
}

// Keeps the layers and their masks, which is enough when only colour or hot spot has changed.
void CLightSource::UncacheShadowMaps(void)
{
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInLightSource, ls_lhLayers, itbsl) {
    itbsl->bsl_pbsmShadowMap->Invalidate((ls_ulFlags & LSF_DYNAMIC) != 0);
  }
}

void CLightSource::DiscardShadowLayers(void)
{
  // Takes the first layer afresh each time round. The loop ends only because deleting a layer also
  // unlinks it from this list.
  while (!ls_lhLayers.IsEmpty()) {
    InvalidateAndDelete(&*LISTITER(CBrushShadowLayer, bsl_lnInLightSource)(ls_lhLayers));
  }
}

/*----------------------------------------------------------------- terrains */

void CLightSource::UpdateTerrains(void)
{
  if (ls_penEntity != NULL) {
    // Passing the same place twice makes both boxes equal, so each terrain gets a single update.
    UpdateTerrains(ls_penEntity->en_plPlacement, ls_penEntity->en_plPlacement);
  }
}

// Needs a holder unless the light is dynamic: the dynamic flag is tested first, and after that the
// entity is used without a check.
void CLightSource::UpdateTerrains(CPlacement3D plOld, CPlacement3D plNew)
{
  if ((ls_ulFlags & LSF_DYNAMIC) || ls_penEntity->en_pwoWorld == NULL) {
    return;
  }
  FLOATaabbox3D boxOld = CubeAround(plOld.pl_vPosition, ls_rFallOff);
  FLOATaabbox3D boxNew = CubeAround(plNew.pl_vPosition, ls_rFallOff);
  CDynamicContainer<CEntity> &cen = ls_penEntity->en_pwoWorld->wo_cenEntities;
  for (INDEX iEntity = 0; iEntity < cen.Count(); iEntity++) {
    CEntity &en = cen[iEntity];
    if (en.en_RenderType != CEntity::RT_TERRAIN) {
      continue;
    }
    CTerrain *ptr = en.en_ptrTerrain;
    if (ls_ulFlags & LSF_DIRECTIONAL) {
      // A directional light has no place or range to bound its effect, so no box is given.
      ptr->UpdateShadowMap(NULL, FALSE);
    } else if (boxOld.HasContactWith(plNew.pl_vPosition)) {
      FLOATaabbox3D boxUnion = boxOld;
      boxUnion |= boxNew;
      ptr->UpdateShadowMap(&boxUnion, TRUE);
    } else {
      ptr->UpdateShadowMap(&boxOld, TRUE);
      ptr->UpdateShadowMap(&boxNew, TRUE);
    }
  }
}

/*----------------------------------------------------------------- stream */

// Index of an element in an array by its address, or 0 when it is not there.
template<class Array, class Type>
static INDEX IndexIn(Array &a, Type *p)
{
  for (INDEX i = 0; i < a.Count(); i++) {
    if (&a[i] == p) {
      return i;
    }
  }
  return 0;
}

// Names each layer by five numbers: brush, mip, sector, polygon and position in the map's list.
// Read_t must take them in the same order.
void CLightSource::Write_t(CTStream *pstrm)
{
  // Not even the chunk id is written, which is why Read_t peeks before it expects one.
  if (ls_ulFlags & LSF_NONPERSISTENT) {
    return;
  }
  pstrm->WriteID_t(CChunkID("LIGH"));
  *pstrm << (INDEX)ls_lhLayers.Count();
  CBrushArchive &ba = *ls_penEntity->en_pwoWorld->wo_baBrushes;
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInLightSource, ls_lhLayers, itbsl) {
    CBrushPolygon &bpo = PolygonOf(*itbsl);
    CBrushSector &bsc = *bpo.bpo_pbscSector;
    CBrushMip &bm = *bsc.bsc_pbmBrushMip;
    const INDEX iBrush = IndexIn(ba.ba_abrBrushes, bm.bm_pbrBrush);
    const INDEX iSector = IndexIn(bm.bm_abscSectors, &bsc);
    const INDEX iPolygon = IndexIn(bsc.bsc_abpoPolygons, &bpo);
    // the position among the layers written with the map: those of saved lights
    INDEX iLayer = 0;
    FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bpo.bpo_smShadowMap.bsm_lhLayers, itbslMap) {
      if (&*itbslMap == &*itbsl) {
        break;
      }
      CLightSource *pls = itbslMap->bsl_plsLightSource;
      // Layers of passing lights are not counted, since they will be absent after loading. In a
      // map holding a passing light's layer, a saved light's layer and then this one, the position
      // written is 1, not 2.
      if (pls == NULL || !(pls->ls_ulFlags & LSF_NONPERSISTENT)) {
        iLayer++;
      }
    }
    *pstrm << iBrush << bm.GetMipIndex() << iSector << iPolygon << iLayer;
  }
}

// The polygon an entry names, or NULL when the world has no such polygon.
static CBrushPolygon *ResolvePolygon(CWorld &wo, INDEX iBrush, INDEX iMip, INDEX iSector, INDEX iPolygon)
{
  // Each index is checked before it is used, from the brush down to the polygon, so numbers from a
  // stream never reach outside an array.
  CDynamicArray<CBrush3D> &abr = wo.wo_baBrushes->ba_abrBrushes;
  if (iBrush < 0 || iBrush >= abr.Count()) {
    return NULL;
  }
  CBrushMip *pbm = abr[iBrush].GetBrushMipByIndex(iMip);
  if (pbm == NULL || iSector < 0 || iSector >= pbm->bm_abscSectors.Count()) {
    return NULL;
  }
  CBrushSector &bsc = pbm->bm_abscSectors[iSector];
  if (iPolygon < 0 || iPolygon >= bsc.bsc_abpoPolygons.Count()) {
    return NULL;
  }
  return &bsc.bsc_abpoPolygons[iPolygon];
}

// The brushes must have been read before: their layers exist by then with no light source, and
// this links them to the light.
void CLightSource::Read_t(CTStream *pstrm)
{
  // Without the chunk the stream is left where it was and the light has no layers to claim.
  if (!(pstrm->PeekID_t() == CChunkID("LIGH"))) {
    return;
  }
  pstrm->ExpectID_t(CChunkID("LIGH"));
  INDEX ctLayers;
  *pstrm >> ctLayers;
  CWorld &wo = *ls_penEntity->en_pwoWorld;
  for (INDEX iEntry = 0; iEntry < ctLayers; iEntry++) {
    INDEX iBrush, iMip, iSector, iPolygon, iLayer;
    *pstrm >> iBrush >> iMip >> iSector >> iPolygon >> iLayer;
    // an entry that names nothing is skipped; the layer it meant goes with the unclaimed ones
    CBrushPolygon *pbpo = ResolvePolygon(wo, iBrush, iMip, iSector, iPolygon);
    // All five numbers have been read by now, so skipping an entry keeps the stream in step for
    // the next one.
    if (pbpo == NULL || iLayer < 0) {
      continue;
    }
    INDEX iPosition = 0;
    FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, pbpo->bpo_smShadowMap.bsm_lhLayers, itbsl) {
      // Compares first and counts afterwards, so position 0 is the first layer. A position past
      // the end matches nothing and claims nothing.
      if (iPosition++ == iLayer) {
        // A layer that already has a light stays with it, so a repeated entry cannot link the same
        // layer into a list twice.
        if (itbsl->bsl_plsLightSource == NULL) {
          itbsl->bsl_plsLightSource = this;
          ls_lhLayers.AddTail(itbsl->bsl_lnInLightSource);
        }
        break;
      }
    }
  }
}

/*----------------------------------------------------------------- the world's passes */

// Every queued map makes its masks; a map may leave the queue while it is handled.
static void CalculateQueuedShadows(CWorld &wo, BOOL bDoDirectionalLights)
{
  CListHead &lhQueue = wo.wo_baBrushes->ba_lhQueuedShadowMaps;
  for (LISTITER(CBrushShadowMap, bsm_lnInQueue) itbsm(lhQueue); !itbsm.IsPastEnd();) {
    CBrushShadowMap &bsm = *itbsm;
    itbsm.MoveToNext();
    bsm.GetBrushPolygon()->MakeShadowMap(&wo, bDoDirectionalLights);
  }
}

void CWorld::CalculateDirectionalShadows(void)
{
  const CTimerValue tvStart = _pTimer->GetHighPrecisionTimer();
  // Reset here so that the figures printed below cover this pass alone.
  _ctShadowLayers = 0;
  _ctShadowClusters = 0;
  CalculateQueuedShadows(*this, TRUE);
  const DOUBLE dSeconds = (_pTimer->GetHighPrecisionTimer() - tvStart).GetSeconds();
  CPrintF("Shadow calculation: total %d clusters in %d layers, %fs\n", _ctShadowClusters, _ctShadowLayers, dSeconds);
}

void CWorld::CalculateNonDirectionalShadows(void)
{
  // Walks the same queue as the directional pass but tells the polygons to leave directional
  // lights out.
  CalculateQueuedShadows(*this, FALSE);
}

void CWorld::FindShadowLayers(const FLOATaabbox3D &boxNear, BOOL bSelectedOnly, BOOL bDirectional)
{
  for (INDEX iEntity = 0; iEntity < wo_cenEntities.Count(); iEntity++) {
    CEntity &en = wo_cenEntities[iEntity];
    CLightSource *pls = en.GetLightSource();
    if (pls == NULL) {
      continue;
    }
    // With bDirectional set, directional lights are searched wherever their entity stands.
    // Otherwise the light's fall-off cube must touch the box.
    if ((bDirectional && (pls->ls_ulFlags & LSF_DIRECTIONAL)) ||
        CubeAround(en.en_plPlacement.pl_vPosition, pls->ls_rFallOff).HasContactWith(boxNear)) {
      pls->FindShadowLayers(bSelectedOnly);
    }
  }
}

// Rebuilds all shadow layers in two steps: every polygon of every brush drops its shadows, then
// all lights near any brush search again.
void CWorld::DiscardAllShadows(void)
{
  // Grows to enclose every mip of every brush, so it is complete only after the loop. The search
  // below needs it then, to pass over point lights that are far from all brushes.
  FLOATaabbox3D boxAll;
  for (INDEX iEntity = 0; iEntity < wo_cenEntities.Count(); iEntity++) {
    CEntity &en = wo_cenEntities[iEntity];
    if (en.en_RenderType != CEntity::RT_BRUSH) {
      continue;
    }
    ForEachMip(en, [&](CBrushMip &bm) {
      boxAll |= bm.bm_boxBoundingBox;
      for (INDEX iSector = 0; iSector < bm.bm_abscSectors.Count(); iSector++) {
        CBrushSector &bsc = bm.bm_abscSectors[iSector];
        for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
          bsc.bsc_abpoPolygons[iPolygon].DiscardShadows();
        }
      }
    });
  }
  FindShadowLayers(boxAll, FALSE, TRUE);
}
