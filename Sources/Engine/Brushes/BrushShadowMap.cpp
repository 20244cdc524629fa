// The brush side of light maps: sizing a polygon's map, its layers, the rectangle a light
// covers, the flat-colour shortcut, light strength for models and the layer chunks.

#include <Engine/Brushes/BrushShadowMap.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Light/Gradient.h>
#include <Engine/Light/LightSource.h>
#include <Engine/World/World.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

CWorld *_pwoCurrentLoading = NULL;

// The device's largest texture side; without a graphics library (the engine always makes one,
// programs that test brushes alone do not) what every device takes.
static INDEX MaxTextureSide(void)
{
  return _pGfx != NULL ? _pGfx->gl_pixMaxTextureDimension : 2048;
}

/*----------------------------------------------------------------- layers */

CBrushShadowLayer::CBrushShadowLayer(void)
{
  bsl_ulFlags = 0;
  bsl_pbsmShadowMap = NULL;
  bsl_plsLightSource = NULL;
  bsl_iMinU = bsl_iMinV = bsl_iSizeU = bsl_iSizeV = 0;
  bsl_slSizeInBits = 0;
  bsl_pubLayer = NULL;
  bsl_colLastAnim = 0;
}

CBrushShadowLayer::~CBrushShadowLayer(void)
{
  DiscardShadows();
  if (bsl_lnInShadowMap.IsLinked()) {
    bsl_lnInShadowMap.Remove();
  }
  if (bsl_lnInLightSource.IsLinked()) {
    bsl_lnInLightSource.Remove();
  }
}

void CBrushShadowLayer::DiscardShadows(void)
{
  FreeMemory(bsl_pubLayer);
  bsl_pubLayer = NULL;
  bsl_slSizeInBits = 0;
  bsl_ulFlags &= ~(BSLF_CALCULATED | BSLF_ALLDARK | BSLF_ALLLIGHT);
}

// Bit i of a chain is bit (i & 7) of byte (i >> 3).
static FLOAT MaskBit(const UBYTE *pub, SLONG slBit)
{
  return (pub[slBit >> 3] >> (slBit & 7)) & 1 ? 1.0f : 0.0f;
}

// An end fraction takes the end value itself.
static FLOAT LerpExact(FLOAT f0, FLOAT f1, FLOAT fRatio)
{
  if (fRatio == 0.0f) {
    return f0;
  }
  if (fRatio == 1.0f) {
    return f1;
  }
  return f0 + (f1 - f0) * fRatio;
}

FLOAT CBrushShadowLayer::GetLightStrength(INDEX iU, INDEX iV, FLOAT fU, FLOAT fV)
{
  if (bsl_ulFlags & BSLF_ALLDARK) {
    return 0.0f;
  }
  if ((bsl_ulFlags & BSLF_ALLLIGHT) || bsl_pubLayer == NULL) {
    return 1.0f;
  }
  // the oldest layer form brings rectangles nothing checked
  const SQUAD sqLU = (SQUAD)iU - bsl_iMinU, sqLV = (SQUAD)iV - bsl_iMinV;
  if (sqLU < 0 || sqLV < 0 || sqLU >= bsl_iSizeU || sqLV >= bsl_iSizeV) {
    return 1.0f;
  }
  const INDEX iLU = (INDEX)sqLU, iLV = (INDEX)sqLV;
  const INDEX iNextU = std::min(iLU + 1, bsl_iSizeU - 1), iNextV = std::min(iLV + 1, bsl_iSizeV - 1);
  const FLOAT fTop = LerpExact(MaskBit(bsl_pubLayer, iLV * bsl_iSizeU + iLU), MaskBit(bsl_pubLayer, iLV * bsl_iSizeU + iNextU), fU);
  const FLOAT fBottom = LerpExact(MaskBit(bsl_pubLayer, iNextV * bsl_iSizeU + iLU), MaskBit(bsl_pubLayer, iNextV * bsl_iSizeU + iNextU), fU);
  return LerpExact(fTop, fBottom, fV);
}

/*----------------------------------------------------------------- the map */

CBrushShadowMap::CBrushShadowMap(void)
{
  bsm_pubPolygonMask = NULL;
  sm_slPolygonSizeU = sm_slPolygonSizeV = -1;
}

CBrushShadowMap::~CBrushShadowMap(void)
{
  DiscardAllLayers();
  FreeMemory(bsm_pubPolygonMask);
  bsm_pubPolygonMask = NULL;
  if (bsm_lnInQueue.IsLinked()) {
    bsm_lnInQueue.Remove();
  }
}

CBrushShadowMap &CBrushShadowMap::operator=(const CBrushShadowMap &bsmOther)
{
  sm_iFirstMipLevel = bsmOther.sm_iFirstMipLevel;
  sm_iLastMipLevel = bsmOther.sm_iLastMipLevel;
  sm_slOffsetU = bsmOther.sm_slOffsetU;
  sm_slOffsetV = bsmOther.sm_slOffsetV;
  sm_slWidth = bsmOther.sm_slWidth;
  sm_slHeight = bsmOther.sm_slHeight;
  sm_slPolygonSizeU = bsmOther.sm_slPolygonSizeU;
  sm_slPolygonSizeV = bsmOther.sm_slPolygonSizeV;
  return *this;
}

// Every map is the member bpo_smShadowMap of a polygon.
CBrushPolygon *CBrushShadowMap::GetBrushPolygon(void)
{
  return (CBrushPolygon *)((UBYTE *)this - offsetof(CBrushPolygon, bpo_smShadowMap));
}

void CBrushShadowMap::InitializeShadowMap(void)
{
  GetBrushPolygon()->InitializeShadowMap();
}

SLONG CBrushShadowMap::DiscardAllLayers(void)
{
  while (!bsm_lhLayers.IsEmpty()) {
    delete &*LISTITER(CBrushShadowLayer, bsl_lnInShadowMap)(bsm_lhLayers);
  }
  return Uncache();
}

void CBrushShadowMap::DiscardShadows(void)
{
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bsm_lhLayers, itbsl) {
    itbsl->DiscardShadows();
  }
}

void CBrushShadowMap::RemoveDummyLayers(void)
{
  for (LISTITER(CBrushShadowLayer, bsl_lnInShadowMap) itbsl(bsm_lhLayers); !itbsl.IsPastEnd();) {
    CBrushShadowLayer *pbsl = &*itbsl;
    itbsl.MoveToNext();
    if (pbsl->bsl_plsLightSource == NULL) {
      delete pbsl;
    }
  }
}

// The world being read takes the maps of its file; otherwise the polygon's own world.
static CBrushArchive *ArchiveOf(CBrushPolygon &bpo)
{
  if (_pwoCurrentLoading != NULL) {
    return _pwoCurrentLoading->wo_baBrushes;
  }
  CEntity *pen = bpo.bpo_pbscSector != NULL ? bpo.bpo_pbscSector->GetEntity() : NULL;
  if (pen == NULL || pen->en_pwoWorld == NULL) {
    return NULL;
  }
  return pen->en_pwoWorld->wo_baBrushes;
}

void CBrushShadowMap::QueueForCalculation(void)
{
  if (bsm_lnInQueue.IsLinked()) {
    return;
  }
  CBrushArchive *pba = ArchiveOf(*GetBrushPolygon());
  if (pba != NULL) {
    pba->ba_lhQueuedShadowMaps.AddTail(bsm_lnInQueue);
  }
}

// Integer mapping coordinates of a point in the brush's space, on the polygon's shadow mapping.
static PIX2D MappingCoordinates(CBrushPolygon &bpo, const FLOAT3D &vRelative)
{
  CMappingVectors mvDefault;
  mvDefault.FromPlane(bpo.bpo_pbplPlane->bpl_plRelative);
  PIX2D vTexture;
  bpo.bpo_mdShadow.GetTextureCoordinates(mvDefault, vRelative, vTexture);
  return vTexture;
}

void CBrushShadowMap::FindLightRectangle(CLightSource &ls, CLightRectangle &lr)
{
  CBrushPolygon &bpo = *GetBrushPolygon();
  const INDEX iLevel = sm_iFirstMipLevel;
  // extents come from files: held where the sums and clamps below stay sound
  const SLONG slLimitU = (SLONG)std::clamp(std::min((SQUAD)(sm_slWidth >> iLevel), (SQUAD)sm_slPolygonSizeU + 16), (SQUAD)0, (SQUAD)0x40000000);
  const SLONG slLimitV = (SLONG)std::clamp(std::min((SQUAD)(sm_slHeight >> iLevel), (SQUAD)sm_slPolygonSizeV + 16), (SQUAD)0, (SQUAD)0x40000000);
  if (ls.ls_ulFlags & LSF_DIRECTIONAL) {
    lr.lr_iMinU = lr.lr_iMinV = 0;
    lr.lr_iSizeU = slLimitU;
    lr.lr_iSizeV = slLimitV;
    return;
  }
  const FLOAT3D vLight = ls.ls_penEntity->en_plPlacement.pl_vPosition;
  const FLOATplane3D &plPlane = bpo.bpo_pbplPlane->bpl_plAbsolute;
  lr.lr_fLightDistance = plPlane.PointDistance(vLight);
  const FLOAT3D vFoot = vLight - (FLOAT3D &)plPlane * lr.lr_fLightDistance;

  // the foot point in the brush's space, where the mapping lies
  CEntity *penBrush = bpo.bpo_pbscSector->GetEntity();
  FLOATmatrix3D mInverse = penBrush->en_mRotation;
  mInverse.Transpose();
  const PIX2D vTexture = MappingCoordinates(bpo, mInverse * (vFoot - penBrush->en_plPlacement.pl_vPosition));
  const SQUAD sqU = (SQUAD)vTexture(1) + sm_slOffsetU, sqV = (SQUAD)vTexture(2) + sm_slOffsetV;
  const FLOAT fTexel = (FLOAT)(1L << iLevel);
  if (bpo.bpo_ulFlags & BPOF_DARKCORNERS) {
    lr.lr_fLightU = sqU / fTexel;
    lr.lr_fLightV = sqV / fTexel;
  } else {
    lr.lr_fLightU = (sqU + (1L << iLevel)) / fTexel;
    lr.lr_fLightV = (sqV + (1L << iLevel)) / fTexel;
  }

  // a light beyond its fall-off from the plane reaches nothing on it; one exactly at it touches
  // the plane in its foot point
  const FLOAT fFallOff2 = ls.ls_rFallOff * ls.ls_rFallOff, fDistance2 = lr.lr_fLightDistance * lr.lr_fLightDistance;
  if (!(fDistance2 <= fFallOff2)) {
    lr.lr_iMinU = lr.lr_iMinV = lr.lr_iSizeU = lr.lr_iSizeV = 0;
    return;
  }
  const FLOAT fDifference = fFallOff2 - fDistance2;
  // far beyond any map: held where the shifts below stay exact
  const SQUAD sqRadius = (SQUAD)std::min(sqrt((DOUBLE)fDifference) * 1024.0, 1e15);
  auto clampShift = [iLevel](SQUAD sq, SLONG slLimit) { return (SLONG)std::clamp(sq >> iLevel, (SQUAD)0, (SQUAD)slLimit); };
  const SLONG slMinU = clampShift(sqU - sqRadius, slLimitU), slMinV = clampShift(sqV - sqRadius, slLimitV);
  const SLONG slMaxU = (SLONG)std::clamp(((sqU + sqRadius) >> iLevel) + 1, (SQUAD)0, (SQUAD)slLimitU);
  const SLONG slMaxV = (SLONG)std::clamp(((sqV + sqRadius) >> iLevel) + 1, (SQUAD)0, (SQUAD)slLimitV);
  lr.lr_iMinU = slMinU;
  lr.lr_iMinV = slMinV;
  lr.lr_iSizeU = slMaxU - slMinU;
  lr.lr_iSizeV = slMaxV - slMinV;
}

SLONG CBrushShadowMap::GetUsedMemory(void)
{
  SLONG slUsed = sizeof(CBrushShadowMap);
  if (bsm_pubPolygonMask != NULL) {
    if (sm_slPolygonSizeU <= 0 || sm_slPolygonSizeV <= 0) {
      slUsed += 1;
    } else {
      ULONG ulU = sm_slPolygonSizeU, ulV = sm_slPolygonSizeV;
      SLONG slSum = 0;
      for (;;) {
        slSum += ulU * ulV;
        if (ulU <= 1 || ulV <= 1) {
          break;
        }
        ulU >>= 1;
        ulV >>= 1;
      }
      slUsed += (slSum + 8) / 8;
    }
  }
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bsm_lhLayers, itbsl) {
    slUsed += sizeof(CBrushShadowLayer);
    if (itbsl->bsl_pubLayer != NULL) {
      slUsed += itbsl->bsl_iSizeU * itbsl->bsl_iSizeV / 8;
    }
  }
  return slUsed;
}

void CBrushShadowMap::CheckLayersUpToDate(void)
{
  const BOOL bDynamicShown = sm_pulDynamicShadowMap != NULL && !(sm_ulFlags & SMF_DYNAMICBLACK);
  if (sm_pulCachedShadowMap == NULL || !(bDynamicShown || (sm_ulFlags & SMF_ANIMATEDLAYERS))) {
    return;
  }
  // a layer no light claimed (a world state of the old form keeps them) has nothing to follow
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bsm_lhLayers, itbsl) {
    CLightSource *pls = itbsl->bsl_plsLightSource;
    if ((itbsl->bsl_ulFlags & BSLF_ALLDARK) || pls == NULL || itbsl->bsl_colLastAnim == pls->GetLightColor()) {
      continue;
    }
    const BOOL bDynamic = (pls->ls_ulFlags & LSF_DYNAMIC) != 0;
    Invalidate(bDynamic);
    if (!bDynamic) {
      return;
    }
  }
}

BOOL CBrushShadowMap::HasDynamicLayers(void)
{
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bsm_lhLayers, itbsl) {
    if (itbsl->bsl_plsLightSource != NULL && (itbsl->bsl_plsLightSource->ls_ulFlags & LSF_DYNAMIC)) {
      return TRUE;
    }
  }
  return FALSE;
}

// Red, green and blue as separate signed sums.
struct FlatSum {
  SLONG fs_aslChannel[3] = {0, 0, 0};
  void Add(COLOR col, SLONG slSign = 1)
  {
    for (INDEX i = 0; i < 3; i++) {
      fs_aslChannel[i] += slSign * (SLONG)((col >> (24 - 8 * i)) & 0xFF);
    }
  }
};

// The direction a directional light shines along: its entity looks along -z.
static FLOAT3D LightDirection(CLightSource &ls)
{
  return ls.ls_penEntity->en_mRotation * FLOAT3D(0.0f, 0.0f, -1.0f);
}

BOOL CBrushShadowMap::IsShadowFlat(COLOR &colFlat)
{
  shd_iForceFlats = std::clamp(shd_iForceFlats, 0, 2);
  if (!shd_bAllowFlats && shd_iForceFlats == 0) {
    return FALSE;
  }
  CBrushPolygon &bpo = *GetBrushPolygon();
  if (bpo.bpo_bppProperties.bpp_ubShadowBlend != 1) {
    return FALSE;
  }
  FlatSum fs;
  fs.Add(AdjustColor(bpo.bpo_pbscSector->bsc_colAmbient, _slShdHueShift, _slShdSaturation));

  const INDEX iGradient = bpo.bpo_bppProperties.bpp_ubGradientType;
  CEntity *penBrush = bpo.bpo_pbscSector->GetEntity();
  CGradientParameters gp;
  if (iGradient != 0 && penBrush != NULL && penBrush->GetGradient(iGradient, gp)) {
    if (shd_iForceFlats == 0) {
      return FALSE;
    }
    for (INDEX i = 0; i < 3; i++) {
      const INDEX iShift = 24 - 8 * i;
      const SLONG slMean = ((SLONG)((gp.gp_col0 >> iShift) & 0xFF) + (SLONG)((gp.gp_col1 >> iShift) & 0xFF)) >> 1;
      fs.fs_aslChannel[i] += gp.gp_bDark ? -slMean : slMean;
    }
  }

  const FLOAT3D &vNormal = (FLOAT3D &)bpo.bpo_pbplPlane->bpl_plAbsolute;
  BOOL bDirectionalLit = FALSE;
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bsm_lhLayers, itbsl) {
    CBrushShadowLayer &bsl = *itbsl;
    CLightSource *pls = bsl.bsl_plsLightSource;
    if (pls == NULL || (pls->ls_ulFlags & LSF_DYNAMIC)) {
      continue;
    }
    if (!(pls->ls_ulFlags & LSF_DIRECTIONAL)) {
      if (!(bsl.bsl_ulFlags & BSLF_ALLDARK) && shd_iForceFlats <= 0) {
        return FALSE;
      }
      continue;
    }
    const BOOL bRealMask = (bsl.bsl_ulFlags & BSLF_CALCULATED) && !(bsl.bsl_ulFlags & (BSLF_ALLDARK | BSLF_ALLLIGHT));
    if (bRealMask && shd_iForceFlats <= 0) {
      return FALSE;
    }
    if (bpo.bpo_ulFlags & BPOF_HASDIRECTIONALAMBIENT) {
      fs.Add(AdjustColor(pls->GetLightAmbient(), _slShdHueShift, _slShdSaturation));
    }
    if (!(bsl.bsl_ulFlags & BSLF_ALLDARK) && (bpo.bpo_ulFlags & BPOF_HASDIRECTIONALLIGHT)) {
      COLOR colLight = pls->GetLightColor();
      BOOL bAdds = TRUE;
      if (!(bpo.bpo_ulFlags & BPOF_NODIFFUSION)) {
        const FLOAT fCos = vNormal % LightDirection(*pls);
        bAdds = fCos <= -0.01f;
        const ULONG ulGrey = (ULONG)(INDEX)(-255.0f * fCos) & 0xFF;
        colLight = MulColors(colLight, (ulGrey << 24) | (ulGrey << 16) | (ulGrey << 8));
      }
      if (bAdds) {
        fs.Add(AdjustColor(colLight, _slShdHueShift, _slShdSaturation));
        bDirectionalLit = TRUE;
      }
    }
  }

  if (!bDirectionalLit && shd_iForceFlats > 0) {
    // a fixed light from above and aside, so that forced flats still show their shape
    const FLOAT fCos = vNormal % FLOAT3D(-0.8017837f, -0.5345225f, -0.2672612f);
    if (fCos < -0.01f) {
      const SLONG slAdd = (UBYTE)(INDEX)(-fCos * 0.49f * 255.0f);
      for (INDEX i = 0; i < 3; i++) {
        fs.fs_aslChannel[i] += slAdd;
      }
    }
  }
  colFlat = 0;
  for (INDEX i = 0; i < 3; i++) {
    colFlat |= (COLOR)std::clamp(fs.fs_aslChannel[i], 0, 255) << (24 - 8 * i);
  }
  return TRUE;
}

/*----------------------------------------------------------------- layer chunks */

void CBrushShadowMap::WriteLayers_t(CTStream *pstrm)
{
  pstrm->WriteID_t(CChunkID("SHAL"));
  INDEX ctLayers = 0;
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bsm_lhLayers, itbsl) {
    if (itbsl->bsl_plsLightSource == NULL || !(itbsl->bsl_plsLightSource->ls_ulFlags & LSF_NONPERSISTENT)) {
      ctLayers++;
    }
  }
  *pstrm << (INDEX)1 << sm_slPolygonSizeU << sm_slPolygonSizeV << ctLayers;
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bsm_lhLayers, itbsl) {
    CBrushShadowLayer &bsl = *itbsl;
    if (bsl.bsl_plsLightSource != NULL && (bsl.bsl_plsLightSource->ls_ulFlags & LSF_NONPERSISTENT)) {
      continue;
    }
    *pstrm << bsl.bsl_ulFlags;
    if (bsl.bsl_pubLayer != NULL) {
      *pstrm << bsl.bsl_slSizeInBits;
      pstrm->Write_t(bsl.bsl_pubLayer, (bsl.bsl_slSizeInBits + 7) / 8);
    } else {
      *pstrm << (SLONG)0;
    }
    *pstrm << bsl.bsl_iMinU << bsl.bsl_iMinV << bsl.bsl_iSizeU << bsl.bsl_iSizeV;
  }
}

// A layer read from a stream: no light yet, not mixed yet, last in the list.
static CBrushShadowLayer *NewReadLayer(CBrushShadowMap &bsm, ULONG ulFlags)
{
  CBrushShadowLayer *pbsl = new CBrushShadowLayer;
  pbsl->bsl_pbsmShadowMap = &bsm;
  pbsl->bsl_ulFlags = ulFlags;
  pbsl->bsl_colLastAnim = BSL_FRESHCOLOR;
  bsm.bsm_lhLayers.AddTail(pbsl->bsl_lnInShadowMap);
  return pbsl;
}

// Counts and sizes from a damaged stream must not ask for more than the stream holds.
static void CheckCount_t(CTStream *pstrm, SLONG slCount, SLONG slUnit)
{
  if (slCount < 0 || (SQUAD)slCount * slUnit > (SQUAD)pstrm->GetStreamSize() - pstrm->GetPos_t()) {
    ThrowF_t(TRANS("Invalid shadow layers."));
  }
}

// Whether a layer's rectangle lies in the map's first level, as a mask's rectangle must: the
// mixer reads its rows whole.
static BOOL RectangleFits(CBrushShadowMap &bsm, CBrushShadowLayer &bsl)
{
  const SLONG slW = bsm.sm_slWidth >> bsm.sm_iFirstMipLevel, slH = bsm.sm_slHeight >> bsm.sm_iFirstMipLevel;
  return bsl.bsl_iMinU >= 0 && bsl.bsl_iMinV >= 0 && bsl.bsl_iSizeU > 0 && bsl.bsl_iSizeV > 0 &&
         (SQUAD)bsl.bsl_iMinU + bsl.bsl_iSizeU <= slW && (SQUAD)bsl.bsl_iMinV + bsl.bsl_iSizeV <= slH;
}

// A mask is kept only when it fits the map: the rectangle lies in the first level and the bit
// count is that of the rectangle's chain. Otherwise the layer waits for a new one.
static BOOL MaskFits(CBrushShadowMap &bsm, CBrushShadowLayer &bsl)
{
  if (!RectangleFits(bsm, bsl)) {
    return FALSE;
  }
  // the first level alone already needs that many bits
  if ((SQUAD)bsl.bsl_iSizeU * bsl.bsl_iSizeV > bsl.bsl_slSizeInBits) {
    return FALSE;
  }
  MipmapTable mmt;
  MakeMipmapTable(bsl.bsl_iSizeU, bsl.bsl_iSizeV, mmt);
  return bsl.bsl_slSizeInBits == (SLONG)mmt.mmt_ctTotalPixels;
}

// Reads a counted run of mask bytes into a new block.
static UBYTE *ReadMask_t(CTStream *pstrm, SLONG slBytes)
{
  CheckCount_t(pstrm, slBytes, 1);
  UBYTE *pub = (UBYTE *)AllocMemory(std::max(slBytes, (SLONG)1));
  try {
    pstrm->Read_t(pub, slBytes);
  } catch (...) {
    FreeMemory(pub);
    throw;
  }
  return pub;
}

static void Skip_t(CTStream *pstrm, SLONG slBytes)
{
  CheckCount_t(pstrm, slBytes, 1);
  pstrm->SetPos_t(pstrm->GetPos_t() + slBytes);
}

void CBrushShadowMap::ReadLayers_t(CTStream *pstrm)
{
  const CChunkID cid = pstrm->PeekID_t();
  BOOL bQueue = FALSE;
  if (cid == CChunkID("SHAL")) {
    pstrm->ExpectID_t(cid);
    SLONG slVersion, ctLayers;
    *pstrm >> slVersion >> sm_slPolygonSizeU >> sm_slPolygonSizeV >> ctLayers;
    CheckCount_t(pstrm, ctLayers, 24);
    for (INDEX iLayer = 0; iLayer < ctLayers; iLayer++) {
      ULONG ulFlags;
      *pstrm >> ulFlags;
      CBrushShadowLayer &bsl = *NewReadLayer(*this, ulFlags);
      *pstrm >> bsl.bsl_slSizeInBits;
      if (bsl.bsl_slSizeInBits > 0) {
        bsl.bsl_pubLayer = ReadMask_t(pstrm, (SLONG)(((SQUAD)bsl.bsl_slSizeInBits + 7) / 8));
      }
      *pstrm >> bsl.bsl_iMinU >> bsl.bsl_iMinV >> bsl.bsl_iSizeU >> bsl.bsl_iSizeV;
      if (bsl.bsl_slSizeInBits != 0 && (bsl.bsl_pubLayer == NULL || !MaskFits(*this, bsl))) {
        // a mask that does not fit the map is made again
        bsl.DiscardShadows();
      } else if (bsl.bsl_pubLayer == NULL && (bsl.bsl_ulFlags & BSLF_CALCULATED) && !(bsl.bsl_ulFlags & BSLF_ALLDARK)) {
        bsl.bsl_ulFlags |= BSLF_ALLLIGHT;
      }
      if (bsl.bsl_pubLayer == NULL) {
        bQueue = TRUE;
      }
    }
  } else if (cid == CChunkID("SHLA")) {
    pstrm->ExpectID_t(cid);
    SLONG ctLayers;
    *pstrm >> sm_slPolygonSizeU >> sm_slPolygonSizeV >> ctLayers;
    CheckCount_t(pstrm, ctLayers, 24);
    for (INDEX iLayer = 0; iLayer < ctLayers; iLayer++) {
      ULONG ulFlags;
      SLONG slBytes;
      *pstrm >> ulFlags >> slBytes;
      Skip_t(pstrm, slBytes);
      CBrushShadowLayer &bsl = *NewReadLayer(*this, ulFlags & ~BSLF_CALCULATED);
      *pstrm >> bsl.bsl_iMinU >> bsl.bsl_iMinV >> bsl.bsl_iSizeU >> bsl.bsl_iSizeV;
    }
    bQueue = ctLayers > 0;
  } else if (cid == CChunkID("SHLY")) {
    pstrm->ExpectID_t(cid);
    SLONG ctLayers;
    *pstrm >> ctLayers;
    CheckCount_t(pstrm, ctLayers, 8);
    for (INDEX iLayer = 0; iLayer < ctLayers; iLayer++) {
      ULONG ulFlags;
      SLONG slBytes;
      *pstrm >> ulFlags >> slBytes;
      if (!(ulFlags & BSLF_RECTANGLE)) {
        Skip_t(pstrm, slBytes);
        bQueue = TRUE;
        continue;
      }
      CBrushShadowLayer &bsl = *NewReadLayer(*this, ulFlags);
      // the layer owns the bytes at once, so that a stream ending early frees them with it
      bsl.bsl_pubLayer = ReadMask_t(pstrm, slBytes);
      *pstrm >> bsl.bsl_iMinU >> bsl.bsl_iMinV >> bsl.bsl_iSizeU >> bsl.bsl_iSizeV;
      // the old form kept no bit count: the bytes count only when they cover the chain of a
      // rectangle that lies in the map
      const BOOL bSized = RectangleFits(*this, bsl) && (SQUAD)bsl.bsl_iSizeU * bsl.bsl_iSizeV <= (SQUAD)slBytes * 8;
      MipmapTable mmt;
      if (bSized) {
        MakeMipmapTable(bsl.bsl_iSizeU, bsl.bsl_iSizeV, mmt);
      }
      if (slBytes <= 0 || !bSized || slBytes != (SLONG)((mmt.mmt_ctTotalPixels + 7) / 8)) {
        FreeMemory(bsl.bsl_pubLayer);
        bsl.bsl_pubLayer = NULL;
        bsl.bsl_ulFlags &= ~BSLF_CALCULATED;
        bQueue = TRUE;
      }
    }
  } else {
    return;
  }
  if (bQueue) {
    QueueForCalculation();
  }
}

/*----------------------------------------------------------------- the polygon's side */

SLONG CShadowMap::GetShadowSize(void)
{
  // the only shadow maps are those of brush polygons
  CBrushPolygon &bpo = *static_cast<CBrushShadowMap *>(this)->GetBrushPolygon();
  if (IsFlat() || (bpo.bpo_ulFlags & BPOF_NOSHADOWMAP) || IsNonDrawnPortal(bpo.bpo_ulFlags)) {
    return 0;
  }
  return (sm_slWidth >> sm_iFirstMipLevel) * (sm_slHeight >> sm_iFirstMipLevel) * 4;
}

// The smallest power of two not below a size, at least 1.
static SQUAD CeilPowerOfTwo(SQUAD sq)
{
  SQUAD sqPower = 1;
  while (sqPower < sq) {
    sqPower <<= 1;
  }
  return sqPower;
}

void CBrushPolygon::InitializeShadowMap(void)
{
  bpo_mdShadow = CMappingDefinition();
  SQUAD sqMinU = 0x7FFFFFFF, sqMinV = 0x7FFFFFFF, sqMaxU = (SLONG)0x80000000, sqMaxV = (SLONG)0x80000000;
  for (INDEX iEdge = 0; iEdge < bpo_abpePolygonEdges.Count(); iEdge++) {
    CBrushVertex *pbvxStart, *pbvxEnd;
    bpo_abpePolygonEdges[iEdge].GetVertices(pbvxStart, pbvxEnd);
    // the brush's own space, as the lights' rectangles and the shading of models read it
    const PIX2D vTexture = MappingCoordinates(*this, pbvxStart->bvx_vRelative);
    sqMinU = std::min(sqMinU, (SQUAD)vTexture(1));
    sqMaxU = std::max(sqMaxU, (SQUAD)vTexture(1));
    sqMinV = std::min(sqMinV, (SQUAD)vTexture(2));
    sqMaxV = std::max(sqMaxV, (SQUAD)vTexture(2));
  }
  if (bpo_abpePolygonEdges.Count() == 0) {
    sqMinU = sqMaxU = sqMinV = sqMaxV = 0;
  }
  const SQUAD sqDU = sqMaxU - sqMinU, sqDV = sqMaxV - sqMinV;
  // shifts need a level of at least 0, whatever the cluster size says
  const INDEX iCluster = std::clamp((INDEX)bpo_bppProperties.bpp_sbShadowClusterSize + 9, 0, 24);
  const BOOL bDarkCorners = (bpo_ulFlags & BPOF_DARKCORNERS) != 0;
  const SQUAD sqMargin = bDarkCorners ? (SQUAD)1 << (iCluster + 1) : 0;
  INDEX pixU = (INDEX)std::min(CeilPowerOfTwo(sqDU + sqMargin) >> iCluster, (SQUAD)0x40000000);
  INDEX pixV = (INDEX)std::min(CeilPowerOfTwo(sqDV + sqMargin) >> iCluster, (SQUAD)0x40000000);
  const INDEX iSkip = ClampTextureSize(65536, MaxTextureSide(), pixU, pixV);
  pixU = std::max(1, pixU >> iSkip);
  pixV = std::max(1, pixV >> iSkip);
  const INDEX iLevel = iCluster + iSkip;
  if (bDarkCorners) {
    sqMinU -= (SQUAD)1 << iLevel;
    sqMinV -= (SQUAD)1 << iLevel;
  }
  bpo_smShadowMap.sm_slPolygonSizeU = (SLONG)std::min((SQUAD)pixU, (sqDU >> iLevel) + 3);
  bpo_smShadowMap.sm_slPolygonSizeV = (SLONG)std::min((SQUAD)pixV, (sqDV >> iLevel) + 3);
  // sizes of absurdly long polygons are held within 32 bits, still powers of two
  const SLONG slWidth = (SLONG)std::min((SQUAD)pixU << iLevel, (SQUAD)0x40000000);
  const SLONG slHeight = (SLONG)std::min((SQUAD)pixV << iLevel, (SQUAD)0x40000000);
  bpo_smShadowMap.Initialize(iLevel, (SLONG)-sqMinU, (SLONG)-sqMinV, slWidth, slHeight);
  // a mask read against the sizes a file stored is made again when it does not fit these: the
  // mixer reads and writes its rows whole
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bpo_smShadowMap.bsm_lhLayers, itbsl) {
    if (itbsl->bsl_pubLayer != NULL && !MaskFits(bpo_smShadowMap, *itbsl)) {
      itbsl->DiscardShadows();
    }
  }
  FreeMemory(bpo_smShadowMap.bsm_pubPolygonMask);
  bpo_smShadowMap.bsm_pubPolygonMask = NULL;
  DiscardShadingInfos();
}

void CBrushPolygon::DiscardShadows(void)
{
  // each layer leaves its light as it goes
  bpo_smShadowMap.DiscardAllLayers();
  InitializeShadowMap();
}
