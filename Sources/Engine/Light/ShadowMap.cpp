/*
 * Keeps a polygon's light map through its life: placed, cached as a mip chain or one flat colour,
 * uploaded, bound, freed and streamed. In a frame Prepare comes first: it picks the level, lets
 * Cache and UpdateDynamicLayers have the texels mixed, and leaves its decision in
 * sm_iFirstUploadMipLevel and the SMF_ flags. SetAsCurrent then acts on these, uploading or just
 * binding the full, probe or flat texture. Both chains are addressed from their end through
 * sm_slMemoryUsed, so that size and the two pointers have to change together. Mixing itself is
 * left to the virtual MixLayers.
 */
#include <Engine/Light/ShadowMap.h>
#include <Engine/Math/Functions.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Network/Network.h>

#include <algorithm>
#include <cmath>
#include <cstring>

BOOL _bShadowsUpdated = TRUE;


// Texels of a chain whose first level is w x h, down to the level with a side of one.
static SLONG ChainTexels(SLONG slWidth, SLONG slHeight)
{
  return GetMipmapOffset(15, slWidth, slHeight);
}

CShadowMap::CShadowMap(void)
{
  sm_ulFlags = 0;
  sm_iFirstMipLevel = 0;
  sm_iLastMipLevel = 0;
  sm_colFlat = 0;
  sm_slOffsetU = sm_slOffsetV = 0;
  sm_slWidth = sm_slHeight = 0;
  sm_pulCachedShadowMap = NULL;
  sm_pulDynamicShadowMap = NULL;
  sm_slMemoryUsed = 0;
  sm_iFirstCachedMipLevel = SM_NOTHINGCACHED;
  sm_iFirstUploadMipLevel = 0;
  sm_slPolygonSizeU = sm_slPolygonSizeV = 0;
  sm_slUploadedWidth = sm_slUploadedHeight = 0;
  sm_ulUploadedFormat = 0;
  sm_ulObject = 0;
  sm_ulProbeObject = 0;
  sm_iRenderFrame = -1;
  // Uncache tests the pointers, the texture names and the flat state, so it can run only after
  // they are set above.
  Uncache();
}

CShadowMap::~CShadowMap(void)
{
  Clear();
}

void CShadowMap::MixLayers(INDEX iFirstMip, INDEX iLastMip, BOOL bDynamic)
{
  // the level mixed first may be coarser than the map's first level: it is the one filled,
  // where it lies in the chain, so that a chain cut short by the size limit is not overrun
  if (sm_pulCachedShadowMap == NULL || IsFlat() || iFirstMip < sm_iFirstCachedMipLevel) {
    return;
  }
  const INDEX pixWidth = sm_slWidth >> iFirstMip, pixHeight = sm_slHeight >> iFirstMip;
  // With a chain from 4×4, 21 texels, the 2×2 level and its tail take 5, so that level starts at
  // texel 16.
  ULONG *pulLevel = sm_pulCachedShadowMap + sm_slMemoryUsed / 4 - ChainTexels(pixWidth, pixHeight);
  // texels are the bytes red, green, blue, fourth: white with a zero fourth byte
  ULONG ulWhite;
  const UBYTE aubWhite[4] = {255, 255, 255, 0};
  memcpy(&ulWhite, aubWhite, 4);
  std::fill(pulLevel, pulLevel + pixWidth * pixHeight, ulWhite);
}

void CShadowMap::CheckLayersUpToDate(void) {}
BOOL CShadowMap::HasDynamicLayers(void) { return FALSE; }
BOOL CShadowMap::IsShadowFlat(COLOR &colFlat) { return FALSE; }
void CShadowMap::ReadLayers_t(CTStream *pstrm) {}
void CShadowMap::WriteLayers_t(CTStream *pstrm) {}

void CShadowMap::Clear(void)
{
  // Has to come before the resets below: it frees what the pointers name and counts with
  // sm_slMemoryUsed.
  Uncache();
  sm_iFirstMipLevel = 0;
  sm_tvLastDrawn = CTimerValue((SQUAD)0);
  sm_ulFlags = 0;
  sm_slOffsetU = sm_slOffsetV = 0;
  sm_slWidth = sm_slHeight = 0;
  sm_slMemoryUsed = 0;
  sm_pulCachedShadowMap = NULL;
  sm_pulDynamicShadowMap = NULL;
}

void CShadowMap::Initialize(INDEX iFirstMipLevel, SLONG slOffsetU, SLONG slOffsetV, SLONG slWidth, SLONG slHeight)
{
  Clear();
  sm_iFirstMipLevel = iFirstMipLevel;
  sm_slOffsetU = slOffsetU;
  sm_slOffsetV = slOffsetV;
  sm_slWidth = slWidth;
  sm_slHeight = slHeight;
  // The shorter side decides: 256×64 gives 6, the level where the map is 4×1 texels.
  sm_iLastMipLevel = FloorLog2(std::min(slWidth, slHeight));
}

void CShadowMap::Invalidate(BOOL bDynamicOnly)
{
  if (bDynamicOnly) {
    sm_ulFlags |= SMF_DYNAMICINVALID;
  } else {
    // The block stays allocated. The next Prepare finds no valid level and calls Cache, which
    // replaces the block and mixes every level again.
    sm_iFirstCachedMipLevel = SM_NOTHINGCACHED;
  }
}

SLONG CShadowMap::Uncache(void)
{
  _bShadowsUpdated = TRUE;
  if (sm_ulObject != 0) {
    gfxDeleteTexture(sm_ulObject);
    // SetAsCurrent generates the full texture's name before the probe's, so a probe name without a
    // full one does not arise here.
    if (sm_ulProbeObject != 0) {
      gfxDeleteTexture(sm_ulProbeObject);
    }
    sm_ulUploadedFormat = 0;
  }
  SLONG slFreed = 0;
  if (sm_pulDynamicShadowMap != NULL) {
    FreeMemory(sm_pulDynamicShadowMap);
    sm_pulDynamicShadowMap = NULL;
    // The dynamic copy has the chain's size even over a flat map: with a chain of 1024 bytes, a
    // flat map with a copy reports 1028.
    slFreed = sm_slMemoryUsed;
  }
  // The flat colour is a member of this object and must not reach FreeMemory. The test works only
  // while the pointer is still set.
  if (IsFlat()) {
    slFreed += 4;
  } else if (sm_pulCachedShadowMap != NULL) {
    FreeMemory(sm_pulCachedShadowMap);
    slFreed += sm_slMemoryUsed;
  }
  sm_iFirstCachedMipLevel = SM_NOTHINGCACHED;
  sm_pulCachedShadowMap = NULL;
  sm_slMemoryUsed = 0;
  sm_tvLastDrawn = CTimerValue((SQUAD)0);
  sm_iRenderFrame = -1;
  sm_ulFlags = 0;
  sm_tpLocal.Clear();
  if (sm_lnInGfx.IsLinked()) {
    sm_lnInGfx.Remove();
  }
  return slFreed;
}

// The diagnostic colour of a chain by its first level: green up to 16 texels a side, yellow
// at 64, red at 256.
static COLOR SizeColor(SLONG slTexels)
{
  // Half the logarithm of the area is the logarithm of a square's side: 32×32 gives 5, then 0.25,
  // halfway from green to yellow.
  FLOAT fX = 0.5f * log2f((FLOAT)slTexels);
  fX = (std::max(4.0f, fX) - 4.0f) * 0.25f;
  if (fX > 0.5f) {
    return LerpColor(0x7F7F0000UL, 0x7F000000UL, (fX - 0.5f) * 2.0f);
  }
  return LerpColor(0x007F0000UL, 0x7F7F0000UL, fX * 2.0f);
}

// Texels hold the bytes red, green, blue, fourth in memory: a colour word reversed.
static ULONG TexelOf(COLOR col)
{
  const UBYTE aub[4] = {(UBYTE)(col >> 24), (UBYTE)(col >> 16), (UBYTE)(col >> 8), (UBYTE)col};
  ULONG ul;
  memcpy(&ul, aub, 4);
  return ul;
}

void CShadowMap::Cache(INDEX iMipLevel)
{
  _bShadowsUpdated = TRUE;
  sm_ulFlags |= SMF_DYNAMICINVALID;
  // The copy has to match sm_slMemoryUsed, which may change below. It is dropped here, and the
  // flag just set makes Prepare call UpdateDynamicLayers, which allocates it at the new size.
  if (sm_pulDynamicShadowMap != NULL) {
    FreeMemory(sm_pulDynamicShadowMap);
    sm_pulDynamicShadowMap = NULL;
  }
  const SLONG slSize = ChainTexels(sm_slWidth >> iMipLevel, sm_slHeight >> iMipLevel) * 4;

  // The override writes the colour straight into sm_colFlat, which the cached pointer then names.
  if (IsShadowFlat(sm_colFlat)) {
    if (sm_pulCachedShadowMap != NULL && !IsFlat()) {
      FreeMemory(sm_pulCachedShadowMap);
    }
    sm_pulCachedShadowMap = &sm_colFlat;
    sm_iFirstCachedMipLevel = iMipLevel;
    // Records the size of the chain the colour stands for, not 4 bytes, because the dynamic copy
    // is allocated and addressed by it.
    sm_slMemoryUsed = slSize;
  } else {
    // a new block holds no coarser levels, even where a flat colour stood for them
    const BOOL bNewBlock = sm_pulCachedShadowMap == NULL || IsFlat();
    const INDEX iOldFirst = bNewBlock ? SM_NOTHINGCACHED : sm_iFirstCachedMipLevel;
    if (bNewBlock) {
      sm_pulCachedShadowMap = (ULONG *)AllocMemory(slSize);
      sm_slMemoryUsed = slSize;
    } else if (sm_iFirstCachedMipLevel > iMipLevel) {
      // the coarser levels already mixed keep their place counted from the end
      ULONG *pulNew = (ULONG *)AllocMemory(slSize);
      if (slSize > sm_slMemoryUsed) {
        // Growing from a 2×2 chain of 20 bytes to a 4×4 chain of 84 puts the old texels at byte
        // 64, right behind the new level.
        memcpy((UBYTE *)pulNew + ((slSize - sm_slMemoryUsed) / 4) * 4, sm_pulCachedShadowMap, sm_slMemoryUsed);
      }
      FreeMemory(sm_pulCachedShadowMap);
      sm_pulCachedShadowMap = pulNew;
      sm_slMemoryUsed = slSize;
    }
    // Only levels finer than the kept ones are mixed. With nothing valid before, 31 - 1 = 30 is
    // cut to the last level, so the whole chain is mixed, including texels copied from an
    // invalidated block.
    const INDEX iLastMix = std::min(iOldFirst - 1, sm_iLastMipLevel);
    // Set before mixing, because MixLayers above refuses levels finer than this field; left at 31,
    // it would make that version return without filling anything.
    sm_iFirstCachedMipLevel = iMipLevel;
    if (_bMultiPlayer) {
      // This switches the setting itself off, so it stays off after the multiplayer game too,
      // until something sets it again.
      shd_bColorize = 0;
      MixLayers(iMipLevel, iLastMix, FALSE);
    } else if (shd_bColorize) {
      const SLONG slTexels = (sm_slWidth >> iMipLevel) * (sm_slHeight >> iMipLevel);
      // Paints the whole block, kept coarse levels included, in the colour of the new first level.
      std::fill(sm_pulCachedShadowMap, sm_pulCachedShadowMap + sm_slMemoryUsed / 4, TexelOf(SizeColor(slTexels)));
    } else {
      MixLayers(iMipLevel, iLastMix, FALSE);
    }
  }
  // The map may already be linked from an earlier, coarser caching; it must enter the list only
  // once.
  if (!sm_lnInGfx.IsLinked()) {
    _pGfx->gl_lhCachedShadows.AddTail(sm_lnInGfx);
  }
}

INDEX CShadowMap::UpdateDynamicLayers(void)
{
  // Cleared before the mix, so the copy is not mixed again until Invalidate or Cache sets the
  // flag.
  sm_ulFlags &= ~SMF_DYNAMICINVALID;
  if (HasDynamicLayers()) {
    if (sm_pulDynamicShadowMap == NULL) {
      // Allocated at the full chain's size although mixing may start at a coarser level, so
      // offsets from the end hold for both chains.
      sm_pulDynamicShadowMap = (ULONG *)AllocMemory(sm_slMemoryUsed);
    }
    shd_iDynamicSize = shd_iStaticSize;
    const INDEX iSkip = ClampTextureSize(1 << (2 * shd_iStaticSize), _pGfx->gl_pixMaxTextureDimension,
                                         sm_slWidth >> sm_iFirstCachedMipLevel, sm_slHeight >> sm_iFirstCachedMipLevel);
    const INDEX iFirst = sm_iFirstCachedMipLevel + iSkip;
    // SetAsCurrent uses the same condition to choose a single-level texture. The two must agree,
    // or levels that were not mixed would be uploaded.
    const INDEX iLast = (!shd_bDynamicMipmaps && gap_bAllowSingleMipmap) ? iFirst : sm_iLastMipLevel;
    MixLayers(iFirst, iLast, TRUE);
    if (sm_ulFlags & SMF_DYNAMICBLACK) {
      // Read after the mix, which may have changed the flag. Returning 31 leaves the upload level
      // chosen by Prepare as it is.
      return SM_NOTHINGCACHED;
    }
    _bShadowsUpdated = TRUE;
    return iFirst;
  }
  if (sm_pulDynamicShadowMap != NULL) {
    // the static chain must show again
    _bShadowsUpdated = TRUE;
    FreeMemory(sm_pulDynamicShadowMap);
    sm_pulDynamicShadowMap = NULL;
    // Naming a level forces an upload, which replaces the dynamic texels still held by the
    // texture.
    return sm_iFirstCachedMipLevel;
  }
  return SM_NOTHINGCACHED;
}

void CShadowMap::Prepare(void)
{
  const BOOL bProbe = ProbeMode(sm_tvLastDrawn);
  // The setting is half the base-2 logarithm of a texel count: 5 allows 1024 texels, 8 allows
  // 65536, which is 256×256.
  shd_iStaticSize = std::clamp(shd_iStaticSize, 5, 8);
  const INDEX iSkip = ClampTextureSize(1 << (2 * shd_iStaticSize), _pGfx->gl_pixMaxTextureDimension,
                                       sm_slWidth >> sm_iFirstMipLevel, sm_slHeight >> sm_iFirstMipLevel);
  const INDEX iWanted = sm_iFirstMipLevel + iSkip;
  INDEX iKeep = std::min(iWanted, sm_iLastMipLevel);
  sm_iFirstUploadMipLevel = SM_NOTHINGCACHED;
  BOOL bProbed = FALSE;

  INDEX pixWidth = sm_slWidth >> iWanted, pixHeight = sm_slHeight >> iWanted;
  const SLONG slTexels = pixWidth * pixHeight;
  // Probing is considered only for larger maps, and a map whose probe is already uploaded probes
  // again only while the budget is overdrawn.
  if (slTexels > 1024 && bProbe && (!(sm_ulFlags & SMF_PROBEUPLOADED) || _pGfx->gl_slProbeBudget < 0)) {
    ULONG *pulDummy = NULL;
    const INDEX ctProbeSkip = GetMipmapOfSize(256, pulDummy, pixWidth, pixHeight);
    // A probe has to save at least two levels, as from 64×64 down to the 256 texels of 16×16.
    // iKeep then lets Cache mix just the coarse part.
    if (ctProbeSkip >= 2) {
      iKeep += ctProbeSkip;
      bProbed = TRUE;
    }
  }

  // A cached chain that is finer than needed is kept as it is; only a missing or too coarse one is
  // cached.
  if (sm_pulCachedShadowMap == NULL || iKeep < sm_iFirstCachedMipLevel) {
    Cache(iKeep);
    sm_iFirstUploadMipLevel = sm_iFirstCachedMipLevel;
  }
  // Comes after Cache, which sets this flag and fixes the size the dynamic copy is allocated with.
  if (sm_ulFlags & SMF_DYNAMICINVALID) {
    const INDEX iUpload = UpdateDynamicLayers();
    // 31 means the dynamic pass has nothing to upload; a level set after Cache above must then
    // survive.
    if (iUpload <= 30) {
      sm_iFirstUploadMipLevel = iUpload;
    }
  }

  // Prepare may run several times in a frame, but the statistics count the map once.
  if (sm_iRenderFrame != _pGfx->gl_iFrameNumber) {
    sm_iRenderFrame = _pGfx->gl_iFrameNumber;
    SLONG slBytes = gfxGetFormatPixRatio(sm_ulUploadedFormat) * slTexels;
    if (!sm_tpLocal.tp_bSingleMipmap) {
      // The coarser levels add 1/4, 1/16 and so on, a third of the first level in total.
      slBytes = slBytes * 4 / 3;
    }
    _sfStats.IncrementCounter(CStatForm::SCI_CACHEDSHADOWS);
    _sfStats.IncrementCounter(CStatForm::SCI_CACHEDSHADOWBYTES, (FLOAT)slBytes);
  }

  if (!bProbed && sm_iFirstUploadMipLevel <= 30) {
    const INDEX iUpload = sm_iFirstUploadMipLevel;
    // Only the first level is charged: 128×128 in fine quality costs 65536. Once the budget falls
    // below zero, the tests here and in SetAsCurrent favour probes.
    _pGfx->gl_slProbeBudget -= (sm_slWidth >> iUpload) * (sm_slHeight >> iUpload) * (shd_bFineQuality ? 4 : 2);
  }
  if (bProbed) {
    sm_ulFlags |= SMF_PROBED;
  } else {
    sm_ulFlags &= ~SMF_PROBED;
  }
}

// Ages are measured against the timer's last handler pass (the frame end and probing take it
// as now), so a map is stamped with that pass and not with the counter itself.
void CShadowMap::MarkDrawn(void)
{
  sm_tvLastDrawn = _pTimer->tm_tvLastHandlerPass;
  // The node has to be linked already, which Cache sees to. Moving it to the tail lets maps not
  // drawn for long gather at the head.
  sm_lnInGfx.Remove();
  _pGfx->gl_lhCachedShadows.AddTail(sm_lnInGfx);
}

void CShadowMap::SetAsCurrent(void)
{
  // the device takes the bias only when it changed
  if (_fCurrentLODBias != _pGfx->gl_fTextureLODBias) {
    UpdateLODBias(_pGfx->gl_fTextureLODBias);
  }
  // The copy can exist while all its lights are black; the static chain is then shown and the copy
  // stays allocated.
  const BOOL bDynamicShown = sm_pulDynamicShadowMap != NULL && !(sm_ulFlags & SMF_DYNAMICBLACK);
  if (IsFlat() && !bDynamicShown) {
    _ptdFlat->SetAsCurrent(0);
    MarkDrawn();
    return;
  }

  // The texture still holds dynamic texels although the static chain should show, so an upload is
  // needed even when Prepare named no level.
  const BOOL bStaleDynamic = (sm_ulFlags & SMF_DYNAMICBLACK) && (sm_ulFlags & SMF_DYNAMICUPLOADED);
  if (sm_iFirstUploadMipLevel == SM_NOTHINGCACHED && !bStaleDynamic) {
    if ((sm_ulFlags & SMF_PROBED) && sm_ulProbeObject != 0 &&
        ((sm_ulFlags & SMF_PROBEUPLOADED) || _pGfx->gl_slProbeBudget < 0)) {
      // A copy takes the probe's parameters, so that sm_tpLocal goes on describing sm_ulObject.
      CTexParams tpProbe = sm_tpLocal;
      gfxSetTexture(sm_ulProbeObject, tpProbe);
      // Leaves without MarkDrawn: the stamp stays that of the last full draw, which is what
      // Prepare hands to ProbeMode.
      return;
    }
    gfxSetTexture(sm_ulObject, sm_tpLocal);
    MarkDrawn();
    return;
  }

  if (sm_ulObject == 0) {
    gfxGenerateTexture(sm_ulObject);
    // A new name has no texels yet; zero sizes make the comparison for bSame fail.
    sm_slUploadedWidth = sm_slUploadedHeight = 0;
    sm_ulUploadedFormat = 0;
  }
  sm_ulFlags &= ~SMF_DYNAMICUPLOADED;
  ULONG *pulSource = sm_pulCachedShadowMap;
  BOOL bSingle = FALSE;
  BOOL bProbe = (sm_ulFlags & SMF_PROBED) != 0;
  if (bDynamicShown) {
    pulSource = sm_pulDynamicShadowMap;
    sm_ulFlags |= SMF_DYNAMICUPLOADED;
    bProbe = FALSE;
    bSingle = !shd_bDynamicMipmaps && gap_bAllowSingleMipmap;
  }
  if (bSingle != sm_tpLocal.tp_bSingleMipmap) {
    sm_tpLocal.Clear();
    sm_tpLocal.tp_bSingleMipmap = bSingle;
    // Changing between one level and a full chain also counts as a new texture, even at equal size
    // and format.
    sm_slUploadedWidth = sm_slUploadedHeight = 0;
  }
  // Only the stale dynamic case gets here without an upload level; it takes the finest static
  // level.
  const INDEX iLevel = sm_iFirstUploadMipLevel == SM_NOTHINGCACHED ? sm_iFirstCachedMipLevel : sm_iFirstUploadMipLevel;
  const INDEX pixWidth = sm_slWidth >> iLevel, pixHeight = sm_slHeight >> iLevel;
  ULONG *pulUpload = pulSource + (sm_slMemoryUsed / 4 - ChainTexels(pixWidth, pixHeight));

  if (!(_pGfx->gl_ulFlags & GLF_32BITTEXTURES)) {
    shd_bFineQuality = 0;
  }
  ULONG ulFormat = shd_bFineQuality ? TS.ts_ulRGB8 : TS.ts_ulRGB5;
  if (_slShdSaturation < 4) {
    ulFormat = TS.ts_ulL8;
  }
  // Compared before the three fields are overwritten below.
  BOOL bSame = sm_slUploadedWidth == pixWidth && sm_slUploadedHeight == pixHeight && sm_ulUploadedFormat == ulFormat;
  sm_slUploadedWidth = pixWidth;
  sm_slUploadedHeight = pixHeight;
  sm_ulUploadedFormat = ulFormat;

  // The size fields now describe the probe while sm_ulObject keeps its old texels;
  // SMF_PROBEUPLOADED remembers this for the next full upload.
  if (bProbe) {
    sm_ulFlags |= SMF_PROBEUPLOADED;
    if (sm_ulProbeObject == 0) {
      gfxGenerateTexture(sm_ulProbeObject);
    }
    CTexParams tpProbe = sm_tpLocal;
    gfxSetTexture(sm_ulProbeObject, tpProbe);
    gfxUploadTexture(pulUpload, pixWidth, pixHeight, TS.ts_ulRGB5, FALSE);
    return;
  }
  if (sm_ulFlags & SMF_PROBEUPLOADED) {
    sm_ulFlags &= ~SMF_PROBEUPLOADED;
    // The recorded size may be that of the probe, so a match would say nothing about sm_ulObject.
    bSame = FALSE;
  }
  if (pixWidth >= 2 && pixHeight >= 2 && tex_bColorizeMipmaps) {
    // Gets the chain's own texels, not a copy of them. The size test above makes sure there is a
    // level below the first.
    ColorizeMipmaps(1, pulUpload, pixWidth, pixHeight);
  }
  MarkDrawn();
  gfxSetTexture(sm_ulObject, sm_tpLocal);
  gfxUploadTexture(pulUpload, pixWidth, pixHeight, ulFormat, bSame);
}

BOOL CShadowMap::GetUsedMemory(SLONG &slStaticSize, SLONG &slDynamicSize, SLONG &slUploadSize, FLOAT &fWastedFactor)
{
  slStaticSize = sm_pulCachedShadowMap != NULL ? sm_slMemoryUsed : 0;
  slDynamicSize = sm_pulDynamicShadowMap != NULL ? sm_slMemoryUsed : 0;
  slUploadSize = 0;
  const SLONG slMax = std::max(slStaticSize, slDynamicSize);
  // With nothing cached, fWastedFactor is not written and keeps the caller's value.
  if (slMax >= 4) {
    const SLONG slTexels = slMax / 4;
    if (sm_ulObject != 0) {
      slUploadSize = gfxGetTexturePixRatio(sm_ulObject);
      // A flat map without a dynamic copy counts one texel; otherwise the texel size is multiplied
      // by the chain's texels.
      if (!(IsFlat() && sm_pulDynamicShadowMap == NULL)) {
        slUploadSize *= slTexels;
      }
    }
    // The 4/3 gives the polygon a mip chain of its own: 32×32 makes about 1365 texels, which in
    // the 5461 of a 64×64 chain leaves 0.75 wasted.
    fWastedFactor = 1.0f - std::min(1.0f, (sm_slPolygonSizeU * sm_slPolygonSizeV * 4.0f / 3.0f) / slTexels);
  }
  return IsFlat();
}

/*----------------------------------------------------------------- stream */

void CShadowMap::Write_t(CTStream *pstrm)
{
  pstrm->WriteID_t(CChunkID("LSHM"));
  *pstrm << sm_ulFlags << sm_iFirstMipLevel << sm_slOffsetU << sm_slOffsetV << sm_slWidth << sm_slHeight;
  WriteLayers_t(pstrm);
}

static BOOL IsPowerOfTwo(SLONG sl)
{
  // A power of two shares no bit with its predecessor: 64 & 63 is 0, while 96 & 95 is 64. Zero
  // would pass that test, hence the first one.
  return sl > 0 && (sl & (sl - 1)) == 0;
}

void CShadowMap::Read_t(CTStream *pstrm)
{
  Clear();
  const CChunkID cid = pstrm->GetID_t();
  if (cid == CChunkID("CTSM")) {
    Read_old_t(pstrm);
    return;
  }
  if (!(cid == CChunkID("LSHM"))) {
    FatalError(TRANS("Error loading shadow map! Wrong header chunk."));
  }
  *pstrm >> sm_ulFlags >> sm_iFirstMipLevel >> sm_slOffsetU >> sm_slOffsetV >> sm_slWidth >> sm_slHeight;
  // a map whose sizes the chain arithmetic cannot take stays uninitialised, for the brush to size again
  if (!IsPowerOfTwo(sm_slWidth) || !IsPowerOfTwo(sm_slHeight) || sm_iFirstMipLevel < 0 || sm_iFirstMipLevel > 30 ||
      (sm_slWidth >> sm_iFirstMipLevel) < 1 || (sm_slHeight >> sm_iFirstMipLevel) < 1) {
    Clear();
    sm_slPolygonSizeU = sm_slPolygonSizeV = -1;
    ThrowF_t(TRANS("Invalid shadow map size."));
  }
  // The last level is not in the stream; it is derived again as in Initialize, before the layers
  // are read.
  sm_iLastMipLevel = FloorLog2(std::min(sm_slWidth, sm_slHeight));
  ReadLayers_t(pstrm);
}

// Skips a counted run of bytes, which a damaged stream may claim to be negative or longer than what is left.
static void SkipBytes_t(CTStream *pstrm, SLONG slBytes)
{
  // Compares against the bytes left in 64 bits, so a huge count cannot overflow a sum with the
  // position.
  if (slBytes < 0 || (SQUAD)slBytes > (SQUAD)pstrm->GetStreamSize() - pstrm->GetPos_t()) {
    ThrowF_t(TRANS("Invalid shadow cluster map file."));
  }
  pstrm->SetPos_t(pstrm->GetPos_t() + slBytes);
}

void CShadowMap::Read_old_t(CTStream *pstrm)
{
  SLONG slSize;
  *pstrm >> slSize;
  // Read_t has already taken the chunk ID, so the stream stands at the size, and only 20 is
  // accepted.
  if (slSize != 20) {
    ThrowF_t(TRANS("Invalid shadow cluster map file."));
  }
  SLONG slIgnored;
  BOOL bStatic, bAnimated;
  *pstrm >> sm_iFirstMipLevel >> slIgnored >> sm_slOffsetU >> sm_slOffsetV >> sm_slWidth >> sm_slHeight;
  *pstrm >> bStatic >> bAnimated;
  SkipBytes_t(pstrm, 40);
  // the old texels are made anew from the polygon
  const char *astrChunks[2] = {"SMSI", "SMAI"};
  const BOOL abHas[2] = {bStatic, bAnimated};
  for (INDEX i = 0; i < 2; i++) {
    // Each block is in the stream only if its flag was set, static before animated, and begins
    // with its ID and byte count.
    if (abHas[i]) {
      pstrm->ExpectID_t(CChunkID(astrChunks[i]));
      SLONG slBytes;
      *pstrm >> slBytes;
      SkipBytes_t(pstrm, slBytes);
    }
  }
  // the brush sizes such a map again from its polygon
  sm_slPolygonSizeU = sm_slPolygonSizeV = -1;
}
