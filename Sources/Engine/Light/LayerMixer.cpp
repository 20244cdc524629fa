/*
 * Builds the texel colours of a shadow map, level by level, from ambient light, an optional
 * gradient and the map's light layers. The constructor does the whole job. A static mix starts
 * each level from the ambient colour and finishes with filter and dither; a dynamic mix starts
 * from the finished static level and adds the dynamic lights, so the static map must be mixed
 * first. CalculateData aims the mixer at one level, and AimAtLayer then leaves a layer's start,
 * counts and row skip in shared variables before the adding loops run.
 */
#include <Engine/Light/LayerMixer.h>

#include <Engine/Base/Statistics_internal.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushShadowMap.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/BitmapFilters.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Light/Gradient.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Light/MixerLoops.h>
#include <Engine/Light/ShadowMapSpace.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// A texel holds a colour's bytes from red down, in memory order.
static ULONG ColorToTexel(COLOR col)
{
  // Writing the bytes one by one makes the order the same on any host: 0x11223344 is stored as 11
  // 22 33 44, where a plain copy would follow the processor's byte order.
  const UBYTE aub[4] = {UBYTE(col >> 24), UBYTE(col >> 16), UBYTE(col >> 8), UBYTE(col)};
  ULONG ul;
  memcpy(&ul, aub, 4);
  return ul;
}

static BOOL IsDynamicLight(const CLightSource *pls)
{
  return pls != NULL && (pls->ls_ulFlags & LSF_DYNAMIC);
}

// A dynamic light's colour as the dynamic copy records it: without the fourth byte.
static COLOR DynamicColor(const CLightSource &ls)
{
  return ls.GetLightColor() & 0xFFFFFF00UL;
}

void CBrushShadowMap::MixLayers(INDEX iFirstMip, INDEX iLastMip, BOOL bDynamic)
{
  _sfStats.StartTimer(CStatForm::STI_SHADOWUPDATE);
  // Constructing the mixer is the mixing, so the timer around this line measures all of it.
  CLayerMixer lmMixer(this, iFirstMip, iLastMip, bDynamic);
  _sfStats.StopTimer(CStatForm::STI_SHADOWUPDATE);
}

CLayerMixer::CLayerMixer(CBrushShadowMap *pbsm, INDEX iFirstMip, INDEX iLastMip, BOOL bDynamic)
{
  lm_pbsmShadowMap = pbsm;
  lm_pbpoPolygon = pbsm->GetBrushPolygon();
  lm_bDynamic = bDynamic;
  lm_plsLight = NULL;
  lm_colLight = 0;
  if (!bDynamic) {
    for (INDEX iMip = iFirstMip; iMip <= iLastMip; iMip++) {
      MixOneMipmap(pbsm, iMip);
    }
    return;
  }
  pbsm->sm_ulFlags &= ~SMF_DYNAMICBLACK;
  BOOL bAnyLit = FALSE;
  // The loop does not stop at the first lit light, because each dynamic layer must have its
  // current colour recorded, black ones too.
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, pbsm->bsm_lhLayers, itbsl) {
    if (IsDynamicLight(itbsl->bsl_plsLightSource)) {
      itbsl->bsl_colLastAnim = DynamicColor(*itbsl->bsl_plsLightSource);
      bAnyLit |= !IsBlack(itbsl->bsl_colLastAnim);
    }
  }
  if (!bAnyLit) {
    // With all dynamic lights black, no texel of the dynamic map is written; the flag is the only
    // sign of that.
    pbsm->sm_ulFlags |= SMF_DYNAMICBLACK;
    return;
  }
  for (INDEX iMip = iFirstMip; iMip <= iLastMip; iMip++) {
    MixOneMipmapDynamic(pbsm, iMip);
  }
}

void CLayerMixer::CalculateData(CBrushShadowMap *pbsm, INDEX iMipmap)
{
  lm_slOffsetU = pbsm->sm_slOffsetU;
  lm_slOffsetV = pbsm->sm_slOffsetV;
  lm_iFirstMipLevel = pbsm->sm_iFirstMipLevel;
  lm_iMipLevel = iMipmap;
  // Layer masks and the polygon's size count levels from the map's first one, so they are shifted
  // by this difference. With first level 5, level 7 has shift 2.
  lm_iMipShift = iMipmap - lm_iFirstMipLevel;
  lm_pixSizeU = pbsm->sm_slWidth >> iMipmap;
  lm_pixSizeV = pbsm->sm_slHeight >> iMipmap;
  // The extra texel covers a part lost in the shift, and the minimum keeps the result inside the
  // level: a size of 21 at shift 2 gives 5 + 1 = 6 texels.
  lm_pixPolygonSizeU = std::min((pbsm->sm_slPolygonSizeU >> lm_iMipShift) + 1, lm_pixSizeU);
  lm_pixPolygonSizeV = std::min((pbsm->sm_slPolygonSizeV >> lm_iMipShift) + 1, lm_pixSizeV);

  // levels are counted from the end of the chain
  const SLONG slLevelOffset = pbsm->sm_slMemoryUsed / 4 - GetMipmapOffset(15, lm_pixSizeU, lm_pixSizeV);
  // a flat map has no chain: only its colour
  lm_pulStaticShadowMap = pbsm->IsFlat() ? NULL : pbsm->sm_pulCachedShadowMap + slLevelOffset;
  // Static and dynamic chains have the same layout, so one offset serves both. A static mix writes
  // to the static map itself and so needs a map that is not flat.
  lm_pulShadowMap = lm_bDynamic ? pbsm->sm_pulDynamicShadowMap + slLevelOffset : lm_pulStaticShadowMap;

  // texel centres: half a texel in from the corner at (-offset u, -offset v)
  const CShadowMapSpace sms(*lm_pbpoPolygon);
  const FLOAT fTexel = ldexpf(1.0f, iMipmap);
  lm_vO = sms.At(fTexel / 2 - lm_slOffsetU, fTexel / 2 - lm_slOffsetV);
  lm_vStepU = sms.sms_vStepU * fTexel;
  lm_vStepV = sms.sms_vStepV * fTexel;
}

void CLayerMixer::FillLevel(ULONG ulTexel)
{
  std::fill(lm_pulShadowMap, lm_pulShadowMap + lm_pixSizeU * lm_pixSizeV, ulTexel);
}

void CLayerMixer::MixOneMipmap(CBrushShadowMap *pbsm, INDEX iMipmap)
{
  CalculateData(pbsm, iMipmap);
  CBrushPolygon &bpo = *lm_pbpoPolygon;
  const ULONG ulPolyFlags = bpo.bpo_ulFlags;
  const BOOL bFullBright = (ulPolyFlags & BPOF_FULLBRIGHT) != 0;

  COLOR colBase = 0x80808000UL;
  if (!bFullBright) {
    colBase = AdjustColor(bpo.bpo_pbscSector->bsc_colAmbient, _slShdHueShift, _slShdSaturation);
    if (ulPolyFlags & BPOF_HASDIRECTIONALAMBIENT) {
      FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, pbsm->bsm_lhLayers, itbsl) {
        CLightSource *pls = itbsl->bsl_plsLightSource;
        if (pls != NULL && (pls->ls_ulFlags & LSF_DIRECTIONAL)) {
          colBase = AddColors(colBase, AdjustColor(pls->GetLightAmbient(), _slShdHueShift, _slShdSaturation));
        }
      }
    }
  }
  // The fill replaces the level's old contents, including the texels beyond the polygon's part;
  // everything after it adds to or takes from this base.
  FillLevel(ColorToTexel(colBase));

  CGradientParameters gp;
  CEntity *penBrush = bpo.bpo_pbscSector->GetEntity();
  const INDEX iGradient = bpo.bpo_bppProperties.bpp_ubGradientType;
  const BOOL bGradient = iGradient != 0 && penBrush != NULL && penBrush->GetGradient(iGradient, gp);
  // A light gradient goes in before the lights, a dark one after them, because sums are clipped at
  // 0. With base 100, light 100 and dark 150, subtracting last gives 50; subtracting first would
  // clip to 0 and end at 100.
  if (bGradient && !gp.gp_bDark) {
    AddOneLayerGradient(gp);
  }

  // The flag is worked out afresh for each level. It is set before the mask is looked at, so an
  // animated light counts even when its layer is all dark.
  pbsm->sm_ulFlags &= ~SMF_ANIMATEDLAYERS;
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, pbsm->bsm_lhLayers, itbsl) {
    CBrushShadowLayer &bsl = *itbsl;
    CLightSource *pls = bsl.bsl_plsLightSource;
    if (pls == NULL || (pls->ls_ulFlags & LSF_DYNAMIC)) {
      continue;
    }
    // a full-bright polygon shows only passing lights
    if (bFullBright && !(pls->ls_ulFlags & LSF_NONPERSISTENT)) {
      continue;
    }
    if (pls->ls_paoAnimation != NULL) {
      pbsm->sm_ulFlags |= SMF_ANIMATEDLAYERS;
    }
    // A NULL mask stands for a light without shadows. All-lit layers take that path, and so do
    // layers not calculated yet, which shine through everything until their mask is made.
    UBYTE *pubMask = NULL;
    UBYTE ubMask = 0;
    if (bsl.bsl_pubLayer != NULL) {
      FindLayerMipmap(&bsl, pubMask, ubMask);
    } else if ((bsl.bsl_ulFlags & (BSLF_CALCULATED | BSLF_ALLLIGHT)) == BSLF_CALCULATED) {
      continue;   // calculated and not all lit: it adds nothing
    }
    if (pls->ls_ulFlags & LSF_DIRECTIONAL) {
      AddOneLayerDirectional(&bsl, pubMask, ubMask);
    } else {
      AddOneLayerPoint(&bsl, pubMask, ubMask);
    }
  }

  if (bGradient && gp.gp_bDark) {
    AddOneLayerGradient(gp);
  }

  // The clamped value is written back to the setting itself, so an out-of-range number does not
  // survive the first mix.
  shd_iFiltering = std::clamp(shd_iFiltering, 0, 6);
  if (shd_iFiltering > 0) {
    FilterBitmap(shd_iFiltering, lm_pulShadowMap, lm_pulShadowMap, lm_pixPolygonSizeU, lm_pixPolygonSizeV, lm_pixSizeU, lm_pixSizeV);
  }
  shd_iDithering = std::clamp(shd_iDithering, 0, 5);
  // Settings 3 to 5 become methods 4 to 6; method 3 cannot be chosen from here.
  const INDEX iDitherMethod = shd_iDithering > 2 ? shd_iDithering + 1 : shd_iDithering;
  if (!(_pGfx->gl_ulFlags & GLF_32BITTEXTURES)) {
    shd_bFineQuality = 0;
  }
  // Dithering comes last, since a filter run after it would smear the pattern.
  if (iDitherMethod != 0 && !shd_bFineQuality) {
    DitherBitmap(iDitherMethod, lm_pulShadowMap, lm_pulShadowMap, lm_pixPolygonSizeU, lm_pixPolygonSizeV, lm_pixSizeU, lm_pixSizeV);
  }
}

void CLayerMixer::MixOneMipmapDynamic(CBrushShadowMap *pbsm, INDEX iMipmap)
{
  CalculateData(pbsm, iMipmap);
  // Starting again from the static colours removes the dynamic light of the previous mix. A flat
  // map has no texels to copy, so its single colour fills the level.
  if (pbsm->IsFlat()) {
    FillLevel(ColorToTexel(pbsm->sm_colFlat));
  } else {
    std::copy(lm_pulStaticShadowMap, lm_pulStaticShadowMap + lm_pixSizeU * lm_pixSizeV, lm_pulShadowMap);
  }
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, pbsm->bsm_lhLayers, itbsl) {
    CLightSource *pls = itbsl->bsl_plsLightSource;
    if (IsDynamicLight(pls) && !IsBlack(DynamicColor(*pls))) {
      // Without a mask, dynamic lights cast no shadows and are cut to the polygon's part of the
      // level.
      AddOneLayerPoint(&*itbsl, NULL, 0);
    }
  }
}

void CLayerMixer::FindLayerMipmap(CBrushShadowLayer *pbsl, UBYTE *&pubMask, UBYTE &ubMask)
{
  MipmapTable mmt;
  MakeMipmapTable(pbsl->bsl_iSizeU, pbsl->bsl_iSizeV, mmt);
  // a level past the mask's chain has no texels: the end of the mask stands for it
  const SLONG slBit = lm_iMipShift < mmt.mmt_ctLevels ? mmt.mmt_aslOffsets[lm_iMipShift] : (SLONG)mmt.mmt_ctTotalPixels;
  pubMask = pbsl->bsl_pubLayer + (slBit >> 3);
  ubMask = UBYTE(1 << (slBit & 7));
}

// The rectangle of a layer at this level from its first texel, cut in rows to the polygon's part
// of the level and, unless its mask rows are read whole, in texels too (a masked rectangle lies
// in the level). A rectangle that starts before the level is left out: it would write outside.
BOOL CLayerMixer::AimAtLayer(CBrushShadowLayer *pbsl, BOOL bClipToPolygon, INDEX pixStartU, INDEX pixStartV)
{
  const INDEX iShift = lm_iMipShift;
  const INDEX pixSizeU = pbsl->bsl_iSizeU >> iShift, pixSizeV = pbsl->bsl_iSizeV >> iShift;
  if (pixStartU < 0 || pixStartV < 0) {
    return FALSE;
  }
  // An unmasked rectangle 16 wide, starting at texel 10 of a polygon part 20 wide, is cut to 10. A
  // masked one keeps its full width, as its bits run on from row to row and a shorter row would
  // put the next out of step. Rows at the end can be dropped either way.
  _iPixCt = bClipToPolygon ? std::min(pixSizeU, lm_pixPolygonSizeU - pixStartU) : pixSizeU;
  _iRowCt = std::min(pixSizeV, lm_pixPolygonSizeV - pixStartV);
  if (pixSizeU <= 0 || pixSizeV <= 0 || _iPixCt <= 0 || _iRowCt <= 0) {
    return FALSE;
  }
  // Bytes from the end of one row to the start of the next: 10 texels in a level 32 wide leave 22
  // * 4 = 88.
  _slModulo = (lm_pixSizeU - _iPixCt) * 4;
  _pulLayer = lm_pulShadowMap + pixStartV * lm_pixSizeU + pixStartU;
  return TRUE;
}

BOOL CLayerMixer::PrepareOneLayerPoint(CBrushShadowLayer *pbsl, BOOL bClipToPolygon)
{
  const BOOL bSomething = AimAtLayer(pbsl, bClipToPolygon, pbsl->bsl_iMinU >> lm_iMipShift, pbsl->bsl_iMinV >> lm_iMipShift);
  CLightSource &ls = *pbsl->bsl_plsLightSource;
  CBrushPolygon &bpo = *lm_pbpoPolygon;
  lm_plsLight = &ls;
  const FLOAT3D &vLight = ls.ls_penEntity->en_plPlacement.pl_vPosition;
  _vLight = &vLight;
  _fMinLightDistance = bpo.bpo_pbplPlane->bpl_plAbsolute.PointDistance(vLight);
  _f1oFallOff = 1.0f / ls.ls_rFallOff;
  _ulLightFlags = ls.ls_ulFlags;
  _ulPolyFlags = bpo.bpo_ulFlags;
  COLOR colLight = ls.GetLightColor();
  // The colour is recorded before the early return and before any ambient is taken off, so it is
  // the light's own colour even when nothing is drawn at this level.
  pbsl->bsl_colLastAnim = colLight;
  if (!bSomething) {
    return FALSE;
  }

  if (ls.ls_ulFlags & LSF_SUBSTRACTSECTORAMBIENT) {
    // Each channel stops at 0 instead of borrowing from its neighbour: 0x80 less 0x30 is 0x50, but
    // 0x40 less 0x60 is 0. The low byte passes through, and repeated calls add up because colLight
    // is captured by reference.
    auto subtract = [&colLight](COLOR colAmbient) {
      COLOR colResult = colLight & 0xFF;
      for (INDEX iShift = 8; iShift < 32; iShift += 8) {
        const SLONG sl = SLONG((colLight >> iShift) & 0xFF) - SLONG((colAmbient >> iShift) & 0xFF);
        colResult |= COLOR(std::max(sl, 0)) << iShift;
      }
      colLight = colResult;
    };
    subtract(bpo.bpo_pbscSector->bsc_colAmbient);
    if (bpo.bpo_ulFlags & BPOF_HASDIRECTIONALAMBIENT) {
      FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, lm_pbsmShadowMap->bsm_lhLayers, itbsl) {
        CLightSource *pls = itbsl->bsl_plsLightSource;
        if (pls != NULL && (pls->ls_ulFlags & LSF_DIRECTIONAL) && !IsBlack(pls->ls_colAmbient)) {
          subtract(pls->ls_colAmbient);
        }
      }
    }
  }

  // The rectangle's first texel, at its centre because lm_vO is one. The distance setup walks from
  // here by the two steps, so corner and steps must belong to the same level.
  const FLOAT3D vFirst = lm_vO + lm_vStepU * FLOAT(pbsl->bsl_iMinU >> lm_iMipShift) + lm_vStepV * FLOAT(pbsl->bsl_iMinV >> lm_iMipShift);
  SetPointLightDistances(vFirst, lm_vStepU, lm_vStepV, vLight, ls.ls_rFallOff);
  SetPointLightStrength(ls.ls_rHotSpot, ls.ls_rFallOff, (ls.ls_ulFlags & LSF_DARKLIGHT) != 0);
  // Hue and saturation are adjusted only after the ambient has been subtracted.
  lm_colLight = AdjustColor(colLight, _slShdHueShift, _slShdSaturation);
  return TRUE;
}

void CLayerMixer::AddOneLayerPoint(CBrushShadowLayer *pbsl, UBYTE *pubMask, UBYTE ubMask)
{
  if (!PrepareOneLayerPoint(pbsl, pubMask == NULL)) {
    return;
  }
  BOOL bDiffusion = (_ulLightFlags & LSF_DIFFUSION) && !(_ulPolyFlags & BPOF_NODIFFUSION);
  // Unmasked lights in a dynamic mix go without diffusion, whatever the light and polygon flags
  // say.
  if (pubMask == NULL && lm_bDynamic) {
    bDiffusion = FALSE;
  }
  AddPointLight(lm_colLight, bDiffusion, pubMask, ubMask);
}

void CLayerMixer::AddOneLayerDirectional(CBrushShadowLayer *pbsl, UBYTE *pubMask, UBYTE ubMask)
{
  CBrushPolygon &bpo = *lm_pbpoPolygon;
  if (!(bpo.bpo_ulFlags & BPOF_HASDIRECTIONALLIGHT)) {
    return;
  }
  // directional rectangles start at texel (0, 0)
  if (!AimAtLayer(pbsl, pubMask == NULL, 0, 0)) {
    return;
  }
  CLightSource &ls = *pbsl->bsl_plsLightSource;
  lm_plsLight = &ls;
  INDEX iIntensity = 255;
  if (!(bpo.bpo_ulFlags & BPOF_NODIFFUSION)) {
    FLOAT3D vDirection;
    AnglesToDirectionVector(ls.ls_penEntity->en_plPlacement.pl_aOrientation, vDirection);
    const FLOAT fCos = (FLOAT3D &)bpo.bpo_pbplPlane->bpl_plAbsolute % vDirection;
    // Light falling against the normal has a negative cosine: -0.5 gives an intensity of 127, and
    // a light from behind gives 0. With BPOF_NODIFFUSION the angle is ignored and the light stays
    // at 255.
    iIntensity = fCos > 0 ? 0 : INDEX(-255.0f * fCos);
  }
  COLOR colLight = ls.GetLightColor();
  pbsl->bsl_colLastAnim = colLight;
  colLight = MulColors(colLight, (COLOR(iIntensity) << 24) | (COLOR(iIntensity) << 16) | (COLOR(iIntensity) << 8));
  lm_colLight = AdjustColor(colLight, _slShdHueShift, _slShdSaturation);
  if (pubMask != NULL) {
    AddMaskDirectional(lm_colLight, pubMask, ubMask);
  } else {
    AddDirectional(lm_colLight);
  }
}

// Channel values of a gradient colour in 1/64 steps, 16 bits each.
struct GradientChannels {
  // The largest channel value, 255 * 64 = 16320, fits in 16 bits with either sign.
  SWORD aswValue[3];
  void Set(const SLONG *asl) { for (INDEX i = 0; i < 3; i++) aswValue[i] = SWORD(asl[i] * 64); }
  void Add(const SLONG *asl) { for (INDEX i = 0; i < 3; i++) aswValue[i] = SWORD(aswValue[i] + asl[i]); }
  // Where the parameter leaves 0..1 the colour is the end colour; inside it steps on.
  void Step(FLOAT fT, const SLONG *asl0, const SLONG *asl1, const SLONG *aslStep)
  {
    // The ends are set outright, which also throws away rounding gathered on the way. Stepping in
    // from below 0 therefore starts from exactly colour 0 and adds one whole step.
    if (fT < 0) {
      Set(asl0);
    } else if (fT > 1) {
      Set(asl1);
    } else {
      Add(aslStep);
    }
  }
};

void CLayerMixer::AddOneLayerGradient(CGradientParameters &gp)
{
  // a gradient without length has no direction to run along
  if (gp.gp_fH0 == gp.gp_fH1) {
    return;
  }
  const FLOAT fR = 1.0f / (gp.gp_fH1 - gp.gp_fH0);
  FLOAT fDU = (gp.gp_vGradientDir % lm_vStepU) * fR;
  FLOAT fDV = (gp.gp_vGradientDir % lm_vStepV) * fR;
  // Each step is made longer by one part in the polygon's size: 16 texels at 1/16 cover 17/16 of
  // the range.
  fDU += fDU / lm_pixPolygonSizeU;
  fDV += fDV / lm_pixPolygonSizeV;
  const SLONG slNU = lrintf(fDU * 32767.0f), slNV = lrintf(fDV * 32767.0f);
  // Half a step back along both axes moves the start from the first texel's centre towards its
  // corner.
  FLOAT fRowT = ((gp.gp_vGradientDir % lm_vO) - gp.gp_fH0) * fR - (fDU + fDV) / 2;

  SLONG asl0[3], asl1[3], aslStepU[3], aslStepV[3];
  GradientChannels gcRow;
  // The first colour is blended directly, so a start outside 0..1 must be held to an end colour;
  // fRowT itself stays unclamped for Step to judge.
  const FLOAT fStart = std::clamp(fRowT, 0.0f, 1.0f);
  for (INDEX i = 0; i < 3; i++) {
    const INDEX iShift = 24 - 8 * i;
    // Negated colours let the same adding loop subtract a dark gradient.
    const SLONG slSign = gp.gp_bDark ? -1 : 1;
    asl0[i] = slSign * SLONG((gp.gp_col0 >> iShift) & 0xFF);
    asl1[i] = slSign * SLONG((gp.gp_col1 >> iShift) & 0xFF);
    // The shifts turn the 32767 scale into 1/64 units. A difference of 255 with fDU 0.1 gives 255
    // * 1638 >> 8 = 1631, about 25.5 per texel.
    aslStepU[i] = ((asl1[i] - asl0[i]) * (slNU >> 1)) >> 8;
    aslStepV[i] = ((asl1[i] - asl0[i]) * (slNV >> 1)) >> 8;
    gcRow.aswValue[i] = SWORD(SLONG((asl1[i] - asl0[i]) * fStart + asl0[i]) * 64);
  }

  for (INDEX iRow = 0; iRow < lm_pixPolygonSizeV; iRow++) {
    UBYTE *pubTexel = (UBYTE *)(lm_pulShadowMap + iRow * lm_pixSizeU);
    // Each row starts from the row value and not from the end of the last row, so rounding along u
    // does not pass from row to row.
    GradientChannels gc = gcRow;
    FLOAT fT = fRowT;
    for (INDEX iPix = 0; iPix < lm_pixPolygonSizeU; iPix++, pubTexel += 4) {
      for (INDEX i = 0; i < 3; i++) {
        // The shift drops the 1/64 part. The clamp keeps the sum at 510 or less, which bounds the
        // index into pubClipByte; sums below 0 are caught before the table is read.
        const SLONG slAdd = std::clamp(SLONG(gc.aswValue[i] >> 6), SLONG(-255), SLONG(255));
        const SLONG slSum = pubTexel[i] + slAdd;
        pubTexel[i] = slSum < 0 ? 0 : pubClipByte[slSum];
      }
      fT += fDU;
      // The parameter moves first, so Step sees the position of the next texel and not of the one
      // just written.
      gc.Step(fT, asl0, asl1, aslStepU);
    }
    fRowT += fDV;
    gcRow.Step(fRowT, asl0, asl1, aslStepV);
  }
}
