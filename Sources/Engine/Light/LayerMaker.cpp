/*
 * Works out which texels of a brush polygon's shadow map each waiting light reaches, and leaves
 * the answer on the light's layer as packed bits or as an all-dark or all-lit flag. CreateLayers
 * drives it: CalculateData sets up the texel frame, MakePolygonMask marks the texels inside the
 * polygon, then MakeShadowMask handles one layer at a time. That renders through
 * MakeOneShadowMaskMip, mends the edge texels with the spread methods and packs the bytes. The
 * steps hand data on through the maker's fields, so their order is fixed: the mask needs the
 * frame, and the spreading needs both masks.
 */
#include <Engine/Light/LayerMaker.h>

#include <Engine/Base/Memory.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Light/ShadowMapSpace.h>
#include <Engine/Math/Projection.h>
#include <Engine/Rendering/RenderShadows.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// The bytes are 0 or 255, so whichever bit the texel index selects gives the same answer. Texel
// 10, for example, lands in byte 1 as bit 2, value 4. The buffer is cleared first because bits are
// only ORed in; with a count that is no multiple of 8, the spare bits of the last byte stay 0.
void PackMaskBits(const UBYTE *pubBytes, SLONG ctTexels, UBYTE *pubBits)
{
  memset(pubBits, 0, (ctTexels + 7) / 8);
  for (SLONG i = 0; i < ctTexels; i++) {
    pubBits[i >> 3] |= pubBytes[i] & (1 << (i & 7));
  }
}

void CBrushPolygon::MakeShadowMap(CWorld *pwoWorld, BOOL bDoDirectionalLights)
{
  CLayerMaker lmMaker;
  // FALSE means that no directional layer was passed over, so the map has no more business in the
  // queue. While one still waits, the map stays linked.
  if (!lmMaker.CreateLayers(*this, *pwoWorld, bDoDirectionalLights) && bpo_smShadowMap.bsm_lnInQueue.IsLinked()) {
    bpo_smShadowMap.bsm_lnInQueue.Remove();
  }
}

BOOL CLayerMaker::CreateLayers(CBrushPolygon &bpo, CWorld &wo, BOOL bDoDirectionalLights)
{
  lm_pbpoPolygon = &bpo;
  lm_pbsmShadowMap = &bpo.bpo_smShadowMap;
  lm_pwoWorld = &wo;
  lm_pubPolygonMask = NULL;
  lm_pubLayer = NULL;
  BOOL bDirectionalWaits = FALSE;
  BOOL bMadeAny = FALSE;
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, lm_pbsmShadowMap->bsm_lhLayers, itbsl) {
    CBrushShadowLayer &bsl = *itbsl;
    CLightSource *pls = bsl.bsl_plsLightSource;
    // Dynamic lights never get a mask here; the mixer adds them unmasked on every dynamic mix.
    if ((bsl.bsl_ulFlags & BSLF_CALCULATED) || pls == NULL || (pls->ls_ulFlags & LSF_DYNAMIC)) {
      continue;
    }
    if ((pls->ls_ulFlags & LSF_DIRECTIONAL) && !bDoDirectionalLights) {
      bDirectionalWaits = TRUE;
      continue;
    }
    // Frame and polygon mask are the same for every layer, so they are made once, at the first
    // layer that needs work. A map with nothing to do pays for neither.
    if (!bMadeAny) {
      CalculateData();
      MakePolygonMask();
      bMadeAny = TRUE;
    }
    bsl.bsl_ulFlags |= BSLF_CALCULATED;
    const ULONG ulResult = MakeShadowMask(&bsl);
    // The old dark and light bits have to go before the new result is merged in, or a recalculated
    // layer could carry both answers.
    bsl.bsl_ulFlags = ulResult | (bsl.bsl_ulFlags & ~(BSLF_ALLDARK | BSLF_ALLLIGHT));
    if (ulResult & (BSLF_ALLDARK | BSLF_ALLLIGHT)) {
      // A uniform layer needs no bits, as its flag tells everything. An old mask must go as well,
      // because the mixer looks at bsl_pubLayer before it looks at the flags.
      FreeMemory(bsl.bsl_pubLayer);
      bsl.bsl_pubLayer = NULL;
    }
  }
  FreeMemory(lm_pubPolygonMask);
  lm_pubPolygonMask = NULL;
  if (bMadeAny) {
    lm_pbsmShadowMap->Invalidate(FALSE);
  }
  return bDirectionalWaits;
}

// The angles of the rotation whose columns are the three axes.
static ANGLE3D AnglesOfAxes(const FLOAT3D &vX, const FLOAT3D &vY, const FLOAT3D &vZ)
{
  FLOATmatrix3D m;
  for (INDEX i = 1; i <= 3; i++) {
    m(i, 1) = vX(i);
    m(i, 2) = vY(i);
    m(i, 3) = vZ(i);
  }
  ANGLE3D a;
  DecomposeRotationMatrixNoSnap(a, m);
  return a;
}

void CLayerMaker::CalculateData(void)
{
  CBrushShadowMap &bsm = *lm_pbsmShadowMap;
  lm_mexWidth = bsm.sm_slWidth;
  lm_mexHeight = bsm.sm_slHeight;
  lm_mexOffsetX = bsm.sm_slOffsetU;
  lm_mexOffsetY = bsm.sm_slOffsetV;
  lm_iFirstLevel = bsm.sm_iFirstMipLevel;
  // Sizes are in mapping units, and a texel of level L spans 2^L of them: a width of 1024 at first
  // level 5 gives 32 texels.
  lm_pixSizeU = lm_mexWidth >> lm_iFirstLevel;
  lm_pixSizeV = lm_mexHeight >> lm_iFirstLevel;
  MakeMipmapTable(lm_pixSizeU, lm_pixSizeV, lm_mmtPolygon);

  const CShadowMapSpace sms(*lm_pbpoPolygon);
  const FLOAT fTexel = ldexpf(1.0f, lm_iFirstLevel);
  lm_vO = sms.At(-FLOAT(lm_mexOffsetX), -FLOAT(lm_mexOffsetY));
  lm_vU = sms.sms_vStepU * fTexel;
  lm_vV = sms.sms_vStepV * fTexel;

  FLOAT3D vU = lm_vU, vV = lm_vV;
  vU.Normalize();
  vV.Normalize();
  // With v × u as the third axis, both (û, -v̂, ĉ) and (-û, -v̂, -ĉ) are right-handed, as the
  // columns of a rotation must be. Swapping the factors would hand AnglesOfAxes a mirroring, which
  // no angles can express.
  FLOAT3D vC = lm_vV * lm_vU;
  vC.Normalize();
  lm_aPointViewer = AnglesOfAxes(vU, -vV, vC);
  lm_aParallelViewer = AnglesOfAxes(-vU, -vV, -vC);
  for (INDEX i = 1; i <= 3; i++) {
    lm_mToMap(1, i) = -vU(i);
    lm_mToMap(2, i) = -vV(i);
    lm_mToMap(3, i) = -vC(i);
  }
}

// Whether a point of the polygon's plane lies inside its boundary, on the plane's two major axes:
// the boundary edges crossing the ray from the point toward +a are counted.
static BOOL IsInsidePolygon(CBrushPolygon &bpo, const FLOAT3D &vPoint)
{
  const INDEX iA = bpo.bpo_pbplPlane->bpl_iPlaneMajorAxis1, iB = bpo.bpo_pbplPlane->bpl_iPlaneMajorAxis2;
  const FLOATaabbox3D &box = bpo.bpo_boxBoundingBox;
  // The box test is a cheap way out for texels far from the polygon; the edge count alone would
  // give the same parity for them.
  if (vPoint(iA) < box.Min()(iA) || vPoint(iA) > box.Max()(iA) || vPoint(iB) < box.Min()(iB) || vPoint(iB) > box.Max()(iB)) {
    return FALSE;
  }
  INDEX ctCrossings = 0;
  for (INDEX iEdge = 0; iEdge < bpo.bpo_abpePolygonEdges.Count(); iEdge++) {
    const CBrushEdge &bed = *bpo.bpo_abpePolygonEdges[iEdge].bpe_pbedEdge;
    const FLOAT3D &v0 = bed.bed_pbvxVertex0->bvx_vAbsolute, &v1 = bed.bed_pbvxVertex1->bvx_vAbsolute;
    const FLOAT fB0 = v0(iB) - vPoint(iB), fB1 = v1(iB) - vPoint(iB);
    // Only edges with ends on opposite sides of the ray's line count, and an end exactly on the
    // line belongs to the lower side. A vertex shared by two edges is thus not counted twice for
    // one crossing, and fB1 - fB0 below cannot be zero.
    if ((fB0 > 0) == (fB1 > 0)) {
      continue;
    }
    const FLOAT fA0 = v0(iA) - vPoint(iA), fA1 = v1(iA) - vPoint(iA);
    if (fA0 > 0 && fA1 > 0) {
      ctCrossings++;
    } else if (fA0 > 0 || fA1 > 0) {
      // One end lies on each side of the point, so the crossing itself has to be found. From (-1,
      // -1) to (3, 1) it is -1 + 4 * 1 / 2 = 1, which is on the ray and counts.
      ctCrossings += (fA0 + (fA1 - fA0) * (-fB0) / (fB1 - fB0)) >= 0;
    }
  }
  return ctCrossings & 1;
}

void CLayerMaker::MakePolygonMask(void)
{
  const SLONG ctTexels = lm_mmtPolygon.mmt_ctTotalPixels;
  lm_pubPolygonMask = (UBYTE *)AllocMemory(ctTexels + 8);
  CBrushShadowMap &bsm = *lm_pbsmShadowMap;
  // The map keeps the packed mask between calls, so the costly point tests run only when it has
  // none. Unpacking restores the 0 and 255 bytes.
  if (bsm.bsm_pubPolygonMask != NULL) {
    for (SLONG i = 0; i < ctTexels; i++) {
      lm_pubPolygonMask[i] = (bsm.bsm_pubPolygonMask[i >> 3] & (1 << (i & 7))) ? 255 : 0;
    }
    return;
  }
  for (INDEX iMip = 0; iMip < lm_mmtPolygon.mmt_ctLevels; iMip++) {
    UBYTE *pub = lm_pubPolygonMask + lm_mmtPolygon.mmt_aslOffsets[iMip];
    const INDEX pixW = lm_pixSizeU >> iMip, pixH = lm_pixSizeV >> iMip;
    const FLOAT fScale = ldexpf(1.0f, iMip);
    for (INDEX y = 0; y < pixH; y++) {
      for (INDEX x = 0; x < pixW; x++) {
        // Every level is sampled at its own texel centres, not filtered from the one above. At
        // level 1, texel 3 has its centre at 2 * 3.5 = 7 first-level texels from the corner.
        const FLOAT3D vCentre = lm_vO + lm_vU * (fScale * (x + 0.5f)) + lm_vV * (fScale * (y + 0.5f));
        *pub++ = IsInsidePolygon(*lm_pbpoPolygon, vCentre) ? 255 : 0;
      }
    }
  }
  bsm.bsm_pubPolygonMask = (UBYTE *)AllocMemory((ctTexels + 7) / 8);
  PackMaskBits(lm_pubPolygonMask, ctTexels, bsm.bsm_pubPolygonMask);
}

ULONG CLayerMaker::MakeShadowMask(CBrushShadowLayer *pbsl)
{
  CLightSource &ls = *pbsl->bsl_plsLightSource;
  // No blocker can matter here, so nothing is rendered and the rectangle fields of the layer keep
  // their old values.
  if (!(ls.ls_ulFlags & LSF_CASTSHADOWS) || (lm_pbpoPolygon->bpo_ulFlags & BPOF_DOESNOTRECEIVESHADOWS)) {
    return BSLF_ALLLIGHT;
  }
  lm_pbslLayer = pbsl;
  lm_plsLight = &ls;
  lm_vLightPosition = ls.ls_penEntity->en_plPlacement.pl_vPosition;
  CLightRectangle &lr = lm_lrRectangle;
  lm_pbsmShadowMap->FindLightRectangle(ls, lr);
  // An empty rectangle means the light touches no texel of the map.
  if (lr.lr_iSizeU <= 0 || lr.lr_iSizeV <= 0) {
    return BSLF_ALLDARK;
  }
  MakeMipmapTable(lr.lr_iSizeU, lr.lr_iSizeV, lm_mmtLayer);
  pbsl->bsl_iMinU = lr.lr_iMinU;
  pbsl->bsl_iMinV = lr.lr_iMinV;
  pbsl->bsl_iSizeU = lr.lr_iSizeU;
  pbsl->bsl_iSizeV = lr.lr_iSizeV;
  const SLONG ctTexels = lm_mmtLayer.mmt_ctTotalPixels;
  pbsl->bsl_slSizeInBits = ctTexels;
  lm_pubLayer = (UBYTE *)AllocMemory(ctTexels + 8);

  ULONG ulResult;
  if (lm_pbpoPolygon->bpo_ulFlags & BPOF_ACCURATESHADOWS) {
    // Both bits start set and each level can only clear them, so the layer is uniform only if all
    // its levels are, in the same way.
    ulResult = BSLF_ALLDARK | BSLF_ALLLIGHT;
    for (INDEX iMip = 0; iMip < lm_mmtLayer.mmt_ctLevels; iMip++) {
      ulResult &= MakeOneShadowMaskMip(iMip);
    }
  } else {
    ulResult = MakeOneShadowMaskMip(0) & (BSLF_ALLDARK | BSLF_ALLLIGHT);
    // the smaller levels are the box filter of the first, then cut at half
    for (INDEX iMip = 1; iMip < lm_mmtLayer.mmt_ctLevels; iMip++) {
      const INDEX pixPrevW = lr.lr_iSizeU >> (iMip - 1);
      const INDEX pixW = lr.lr_iSizeU >> iMip, pixH = lr.lr_iSizeV >> iMip;
      const UBYTE *pubPrev = lm_pubLayer + lm_mmtLayer.mmt_aslOffsets[iMip - 1];
      UBYTE *pub = lm_pubLayer + lm_mmtLayer.mmt_aslOffsets[iMip];
      for (INDEX y = 0; y < pixH; y++) {
        for (INDEX x = 0; x < pixW; x++) {
          const UBYTE *pubQuad = pubPrev + 2 * y * pixPrevW + 2 * x;
          pub[y * pixW + x] = UBYTE((pubQuad[0] + pubQuad[1] + pubQuad[pixPrevW] + pubQuad[pixPrevW + 1]) >> 2);
        }
      }
    }
    if (lm_mmtLayer.mmt_ctLevels > 1) {
      // The cut waits until the whole chain is filtered, so that each level averages grey values
      // and not ones already rounded to 0 or 255. Two lit texels of four give 510 >> 2 = 127 and
      // go dark; three give 191 and stay lit.
      for (SLONG i = lm_mmtLayer.mmt_aslOffsets[1]; i < ctTexels; i++) {
        lm_pubLayer[i] = lm_pubLayer[i] > 128 ? 255 : 0;
      }
    }
  }

  // Inwards has to run first: it reads the rendered bytes outside the polygon, which the outward
  // pass then overwrites.
  if (lm_pbpoPolygon->bpo_ulFlags & BPOF_DARKCORNERS) {
    SpreadShadowMaskInwards();
  }
  SpreadShadowMaskOutwards();

  FreeMemory(pbsl->bsl_pubLayer);
  pbsl->bsl_pubLayer = (UBYTE *)AllocMemory((ctTexels + 7) / 8);
  PackMaskBits(lm_pubLayer, ctTexels, pbsl->bsl_pubLayer);
  FreeMemory(lm_pubLayer);
  lm_pubLayer = NULL;
  _ctShadowLayers++;
  _ctShadowClusters += ctTexels;
  return ulResult;
}

ULONG CLayerMaker::MakeOneShadowMaskMip(INDEX iMip)
{
  const CLightRectangle &lr = lm_lrRectangle;
  const INDEX pixW = lr.lr_iSizeU >> iMip, pixH = lr.lr_iSizeV >> iMip;
  UBYTE *pubMip = lm_pubLayer + lm_mmtLayer.mmt_aslOffsets[iMip];
  CBrushPolygon &bpo = *lm_pbpoPolygon;
  // The render methods mark the polygon as shadow receiver for the time of the render. Restoring
  // the saved flags keeps that mark from leaking into later work.
  const ULONG ulFlagsBefore = bpo.bpo_ulFlags;
  ULONG ulResult;
  if (lm_plsLight->ls_ulFlags & LSF_DIRECTIONAL) {
    ulResult = RenderDirectionalLightMip(iMip, pubMip, pixW, pixH);
  } else {
    ulResult = RenderPointLightMip(iMip, pubMip, pixW, pixH);
  }
  bpo.bpo_ulFlags = ulFlagsBefore;
  return ulResult & (BSLF_ALLDARK | BSLF_ALLLIGHT);
}

// A point light looks down at the plane from where it stands, one pixel to a texel.
ULONG CLayerMaker::RenderPointLightMip(INDEX iMip, UBYTE *pubMip, INDEX pixWidth, INDEX pixHeight)
{
  const CLightRectangle &lr = lm_lrRectangle;
  CLightSource &ls = *lm_plsLight;
  CBrushPolygon &bpo = *lm_pbpoPolygon;
  const FLOAT fLevel = ldexpf(1.0f, iMip);
  // The foot point is in texels of the first level, so it is halved with each further level, like
  // the rectangle's corner.
  const FLOAT fLightU = lr.lr_fLightU / fLevel, fLightV = lr.lr_fLightV / fLevel;
  const FLOAT fX0 = FLOAT(lr.lr_iMinU >> iMip), fY0 = FLOAT(lr.lr_iMinV >> iMip);
  // without dark corners the light's foot point counts one texel further in
  const FLOAT fShift = (bpo.bpo_ulFlags & BPOF_DARKCORNERS) ? 0.0f : 1.0f;
  // The screen box is measured from the light's foot point. With iMinU 64, light at 100 and level
  // 1, the left edge is 32 - 50 + 1 = -17, or -18 with dark corners.
  const FLOAT2D v0(fX0 - fLightU + fShift, fY0 - fLightV + fShift);
  const FLOAT2D v1(fX0 + pixWidth - fLightU + fShift, fY0 + pixHeight - fLightV + fShift);

  CPerspectiveProjection3D pr;
  pr.pr_plObject = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  pr.pr_plViewer = CPlacement3D(lm_vLightPosition, lm_aPointViewer);
  pr.pr_boxScreen = FLOATaabbox2D(v0, v1);
  pr.pr_fAspectRatio = 1.0f;
  pr.ppr_fFOVWidth = 90.0f;
  // At the reference distance, which is the polygon's plane, one pixel covers exactly one texel. A
  // level of 5 in all gives 32 / 1024 = 1/32 of a world unit.
  pr.ppr_fUnitsPerPixel = ldexpf(1.0f, lm_iFirstLevel + iMip) / 1024.0f;
  pr.ppr_fReferenceDistance = lr.lr_fLightDistance;
  pr.pr_fNearClipDistance = ls.ls_fNearClipDistance;
  // The far plane is measured from the light and stops ls_fFarClipDistance short of the polygon's
  // plane.
  pr.pr_fFarClipDistance = lr.lr_fLightDistance - ls.ls_fFarClipDistance;
  CAnyProjection3D apr;
  apr = pr;

  bpo.bpo_ulFlags |= BPOF_SHADOWRECEIVER;
  if (ls.ls_ubPolygonIllumination != 0) {
    FLOATaabbox3D box = bpo.bpo_boxBoundingBox;
    // Stretched to the light, the box holds everything that can stand between the light and the
    // polygon.
    box |= lm_vLightPosition;
    return RenderShadows(*lm_pwoWorld, NULL, apr, box, pubMip, pixWidth, pixHeight, ls.ls_ubPolygonIllumination);
  }
  return RenderShadows(*lm_pwoWorld, ls.ls_penEntity, apr, FLOATaabbox3D(), pubMip, pixWidth, pixHeight, 0);
}

// A directional light is an oblique parallel view along the light onto the plane.
ULONG CLayerMaker::RenderDirectionalLightMip(INDEX iMip, UBYTE *pubMip, INDEX pixWidth, INDEX pixHeight)
{
  const CLightRectangle &lr = lm_lrRectangle;
  CLightSource &ls = *lm_plsLight;
  CBrushPolygon &bpo = *lm_pbpoPolygon;
  FLOAT3D vDirection;
  AnglesToDirectionVector(ls.ls_penEntity->en_plPlacement.pl_aOrientation, vDirection);
  const FLOAT3D &vNormal = (const FLOAT3D &)bpo.bpo_pbplPlane->bpl_plAbsolute;
  const DOUBLE dCos = DOUBLE(vNormal(1)) * vDirection(1) + DOUBLE(vNormal(2)) * vDirection(2) + DOUBLE(vNormal(3)) * vDirection(3);
  // The direction is the one the light travels in, so a lit front has a negative cosine. Leaving
  // early also keeps the division by vMapDirection(3) below away from zero.
  if (dCos > -0.001) {
    return BSLF_ALLDARK;   // the light shines on the back or along the plane
  }
  const INDEX iX0 = lr.lr_iMinU >> iMip, iY0 = lr.lr_iMinV >> iMip;
  const FLOAT fScale = 1024.0f / ldexpf(1.0f, lm_iFirstLevel + iMip);
  const FLOAT3D vMapDirection = lm_mToMap * vDirection;

  CParallelProjection3D pr;
  pr.pr_plObject = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(FLOAT(iX0), FLOAT(iY0)), FLOAT2D(FLOAT(iX0 + pixWidth), FLOAT(iY0 + pixHeight)));
  pr.pr_fAspectRatio = 1.0f;
  pr.pr_fNearClipDistance = 0.0f;
  pr.pap_fScaleX = pr.pap_fScaleY = fScale;
  // The shear moves a point sideways with its depth, so that all points on one light ray fall on
  // the same pixel. A map direction of (0.6, 0, 0.8) at 32 pixels per unit shifts by -24 pixels
  // per unit of depth.
  pr.pap_fZToScreenX = -vMapDirection(1) / vMapDirection(3) * fScale;
  pr.pap_fZToScreenY = -vMapDirection(2) / vMapDirection(3) * fScale;
  // the centre of the level's texel (0, 0), then to the middle of the rectangle, half a texel
  // less along u than along v
  const FLOAT fLevel = ldexpf(1.0f, iMip);
  const FLOAT3D vViewer = lm_vO + (lm_vU + lm_vV) * (fLevel / 2) + lm_vU * (fLevel * (pixWidth / 2.0f - 0.5f)) +
                          lm_vV * (fLevel * (pixHeight / 2.0f));
  pr.pr_plViewer = CPlacement3D(vViewer, lm_aParallelViewer);
  CAnyProjection3D apr;
  apr = pr;

  bpo.bpo_ulFlags |= BPOF_SHADOWRECEIVER;
  const ULONG ulResult = RenderShadows(*lm_pwoWorld, NULL, apr, bpo.bpo_boxBoundingBox, pubMip, pixWidth, pixHeight,
                                       ls.ls_ubPolygonIllumination);
  // The viewer's x axis is -û, so the rows come out mirrored and must be turned round before they
  // match the map.
  FlipShadowMask(iMip);
  return ulResult;
}

void CLayerMaker::FlipShadowMask(INDEX iMip)
{
  const INDEX pixW = lm_lrRectangle.lr_iSizeU >> iMip, pixH = lm_lrRectangle.lr_iSizeV >> iMip;
  UBYTE *pub = lm_pubLayer + lm_mmtLayer.mmt_aslOffsets[iMip];
  for (INDEX y = 0; y < pixH; y++) {
    std::reverse(pub + y * pixW, pub + (y + 1) * pixW);
  }
}

// Visits every texel of every level of the rectangle with the bytes of the 5 × 5 block around it
// that lie in the rectangle, each with whether the polygon covers it.
template<class Visit>
static void ForEachMaskTexel(CLayerMaker &lm, Visit visit)
{
  // The visitor gets the texel's byte by reference and changes it in place while the walk goes on.
  // That works because each spread pass writes on one side of the polygon's boundary and counts
  // neighbours only on the other, so no result feeds a later one.
  const CLightRectangle &lr = lm.lm_lrRectangle;
  const INDEX ctMips = lm.lm_mmtLayer.mmt_ctLevels;
  for (INDEX iMip = 0; iMip < ctMips; iMip++) {
    const INDEX pixW = lr.lr_iSizeU >> iMip, pixH = lr.lr_iSizeV >> iMip;
    const INDEX iX0 = lr.lr_iMinU >> iMip, iY0 = lr.lr_iMinV >> iMip;
    const INDEX pixPolygonW = lm.lm_pixSizeU >> iMip;
    UBYTE *pubLayer = lm.lm_pubLayer + lm.lm_mmtLayer.mmt_aslOffsets[iMip];
    const UBYTE *pubPolygon = lm.lm_pubPolygonMask + lm.lm_mmtPolygon.mmt_aslOffsets[iMip];
    // The polygon mask covers the whole map and the layer only its rectangle, so coordinates are
    // shifted by the rectangle's corner at this level.
    auto inside = [&](INDEX x, INDEX y) { return pubPolygon[(iY0 + y) * pixPolygonW + iX0 + x] != 0; };
    for (INDEX y = 0; y < pixH; y++) {
      for (INDEX x = 0; x < pixW; x++) {
        visit(pubLayer[y * pixW + x], inside(x, y), [&](auto neighbour) {
          for (INDEX dy = -2; dy <= 2; dy++) {
            for (INDEX dx = -2; dx <= 2; dx++) {
              const INDEX nx = x + dx, ny = y + dy;
              // Neighbours beyond the rectangle are left out, not taken as dark: its corner texel
              // sees 8 of them instead of 24.
              if ((dx != 0 || dy != 0) && nx >= 0 && ny >= 0 && nx < pixW && ny < pixH) {
                neighbour(dx, dy, inside(nx, ny), pubLayer[ny * pixW + nx] != 0);
              }
            }
          }
        });
      }
    }
  }
}

void CLayerMaker::SpreadShadowMaskOutwards(void)
{
  ForEachMaskTexel(*this, [](UBYTE &ub, BOOL bInside, auto neighbours) {
    if (bInside) {
      return;
    }
    INDEX ctInside = 0, ctLit = 0;
    neighbours([&](INDEX, INDEX, BOOL bNeighbourInside, BOOL bLit) {
      ctInside += bNeighbourInside;
      ctLit += bNeighbourInside && bLit;
    });
    // A strict majority of the inside neighbours must be lit: 2 of 3, but 3 of 4. With none inside
    // the texel goes dark, whatever was rendered there.
    ub = (ctInside > 0 && ctLit > ctInside / 2) ? 255 : 0;
  });
}

void CLayerMaker::SpreadShadowMaskInwards(void)
{
  ForEachMaskTexel(*this, [](UBYTE &ub, BOOL bInside, auto neighbours) {
    if (!bInside) {
      return;
    }
    INDEX ctOutside = 0, ctLit = 0;
    neighbours([&](INDEX dx, INDEX dy, BOOL bNeighbourInside, BOOL bLit) {
      if (abs(dx) == 2 && abs(dy) == 2) {
        return;   // the block's corners are too far
      }
      ctOutside += !bNeighbourInside;
      ctLit += !bNeighbourInside && bLit;
    });
    // One dark neighbour outside is enough to darken the texel. The pass never lights one, and
    // texels without outside neighbours keep their value.
    if (ctOutside > 0 && ctLit < ctOutside) {
      ub = 0;
    }
  });
}
