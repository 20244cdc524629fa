// Textures on the device. Frames read from a file are prepared once, right after reading:
// transparency, filtering, colour adjustment, mip maps, size reduction, diagnostics, the
// equalized mark, the upload format and dithering. SetAsCurrent then binds a frame for drawing:
// it names and uploads lazily, drives an effect texture once per game tick, applies the wanted
// sampling parameters, and binds a long-unused texture through a small probe copy while the
// frame's probe budget is spent.

#include <Engine/Graphics/Texture.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Graphics/Bitmap.h>
#include <Engine/Graphics/BitmapFilters.h>
#include <Engine/Graphics/GfxOpenGL.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Graphics/TextureEffect.h>
#include <Engine/Math/Functions.h>

#include <algorithm>
#include <cstring>

namespace {

const INDEX MAX_CONSTANT_PIXELS = 4096 * 4096;        // a constant texture's size limit
const INDEX MAX_CONSTANT_EFFECT_PIXELS = 256 * 256;   // the same for a constant effect
const INDEX MIN_PROBED_PIXELS = 257;                  // smaller textures are their own probe
const INDEX MAX_PROBE_PIXELS = 256;
const INDEX MAX_FULL_16BIT_PIXELS = 1024;             // 16-bit saves too little below this
const INDEX MIN_COMPRESSED_PIXELS = 4096;             // compression blurs smaller textures too much

BOOL DeviceRuns(void)
{
  return _pGfx != NULL && _pGfx->gl_ctTextureUnits > 0;
}

BOOL UsingOpenGL(void)
{
  return _pGfx != NULL && _pGfx->gl_eCurrentAPI == GAT_OGL;
}

INDEX MaxTextureSide(void)
{
  return _pGfx != NULL ? _pGfx->gl_pixMaxTextureDimension : 8192;
}

// In memory a pixel is the bytes R, G, B, A; colours are 0xRRGGBBAA.
inline COLOR PixelColor(ULONG ulPixel)
{
  return __builtin_bswap32(ulPixel);
}
inline UBYTE PixelAlpha(ULONG ulPixel)
{
  return (UBYTE)(ulPixel >> 24);
}

// The reload that a bind asks for cannot throw into drawing: a texture whose file went away
// is reported and drawn as it is.
void ReloadForDrawing(CTextureData &td)
{
  try {
    td.Reload();
  } catch (char *strError) {
    CPrintF("%s\n", strError);
  }
}

}  // namespace

ULONG *CTextureData::Frame(INDEX iFrame)
{
  return td_pulFrames + (SQUAD)iFrame * (td_iFrameBytes / 4);
}

// ---- preparation -----------------------------------------------------------------------

void CTextureData::PrepareFrames(void)
{
  FindTransparency();
  const INDEX iFilter = FilterCode();
  if (!_bExport) {
    AdjustFrameColors();
  }
  MakeFrameMipmaps(iFilter);
  if (!_bExport) {
    ReduceFrames();
  }
  FindGrayOrColorize();
  FindEqualized();
  ChooseUploadFormat();
  DitherFrames();
  // the device has it at once; only a static texture keeps its frames for later
  if (DeviceRuns() && !_bExport && !(td_ulFlags & TEX_STATIC)) {
    SetAsCurrent(0, FALSE);
  }
}

void CTextureData::FindTransparency(void)
{
  if (!(td_ulFlags & TEX_ALPHACHANNEL)) {
    return;
  }
  td_ulFlags |= TEX_TRANSPARENT;
  const INDEX ctPixels = GetPixWidth() * GetPixHeight();
  for (INDEX iFrame = 0; iFrame < td_ctFrames; iFrame++) {
    const ULONG *pul = Frame(iFrame);
    for (INDEX i = 0; i < ctPixels; i++) {
      const UBYTE ubAlpha = PixelAlpha(pul[i]);
      if (ubAlpha >= 8 && ubAlpha <= 247) {
        td_ulFlags &= ~TEX_TRANSPARENT;
        return;
      }
    }
  }
}

INDEX CTextureData::FilterCode(void)
{
  tex_iFiltering = std::clamp(tex_iFiltering, -6, 6);
  if (_bExport || (td_ulFlags & TEX_CONSTANT) || tex_iFiltering == 0) {
    return 0;
  }
  td_ulFlags |= TEX_FILTERED;
  return tex_iFiltering;
}

void CTextureData::AdjustFrameColors(void)
{
  if ((td_ulFlags & TEX_KEEPCOLOR) || (_slTexSaturation == 256 && _slTexHueShift == 0)) {
    return;
  }
  td_ulFlags |= TEX_SATURATED;
  for (INDEX iFrame = 0; iFrame < td_ctFrames; iFrame++) {
    AdjustBitmapColor(Frame(iFrame), Frame(iFrame), GetPixWidth(), GetPixHeight(), _slTexHueShift, _slTexSaturation);
  }
}

void CTextureData::MakeFrameMipmaps(INDEX iFilter)
{
  for (INDEX iFrame = 0; iFrame < td_ctFrames; iFrame++) {
    MakeMipmaps(td_ctFineMips, Frame(iFrame), GetPixWidth(), GetPixHeight(), iFilter);
  }
}

// The dropped levels go; each frame keeps its chain from the first level that fits.
void CTextureData::ReduceFrames(void)
{
  td_ulFlags &= ~TEX_RESIZED;
  const INDEX pixWidth = GetPixWidth(), pixHeight = GetPixHeight();
  const INDEX ctMaxPixels = (td_ulFlags & TEX_CONSTANT) ? MAX_CONSTANT_PIXELS
                            : td_ctFrames > 1            ? TS.ts_ctMaxAnimPixels
                                                         : TS.ts_ctMaxNormalPixels;
  INDEX ctDrop = ClampTextureSize(ctMaxPixels, MaxTextureSide(), pixWidth, pixHeight);
  if (ctDrop <= 0) {
    return;
  }
  // a side of one pixel cannot shrink: the frames stay as they are, counted as reduced
  ctDrop = std::min(ctDrop, FloorLog2(std::min(pixWidth, pixHeight)));
  const INDEX ctSkipped = GetMipmapOffset(ctDrop, pixWidth, pixHeight);
  const INDEX iNewFrameBytes = td_iFrameBytes - 4 * ctSkipped;
  ULONG *pulNew = (ULONG *)AllocMemory(std::max(td_ctFrames * iNewFrameBytes, 4));
  for (INDEX iFrame = 0; iFrame < td_ctFrames; iFrame++) {
    memcpy(pulNew + (SQUAD)iFrame * (iNewFrameBytes / 4), Frame(iFrame) + ctSkipped, iNewFrameBytes);
  }
  FreeMemory(td_pulFrames);
  td_pulFrames = pulNew;
  td_iFrameBytes = iNewFrameBytes;
  td_iFirstMip += ctDrop;
  td_ctFineMips = std::max(td_ctFineMips - ctDrop, 1);
  td_ulFlags |= TEX_RESIZED;
}

void CTextureData::FindGrayOrColorize(void)
{
  const INDEX pixWidth = GetPixWidth(), pixHeight = GetPixHeight();
  if (tex_bColorizeMipmaps && !_bExport && !(td_ulFlags & TEX_CONSTANT)) {
    td_ulFlags |= TEX_COLORIZED;
    for (INDEX iFrame = 0; iFrame < td_ctFrames; iFrame++) {
      ColorizeMipmaps(1, Frame(iFrame), pixWidth, pixHeight);
    }
    return;
  }
  td_ulFlags |= TEX_GRAY;
  for (INDEX iFrame = 0; iFrame < td_ctFrames; iFrame++) {
    const ULONG *pul = Frame(iFrame);
    for (INDEX i = 0; i < pixWidth * pixHeight; i++) {
      if (!IsGray(PixelColor(pul[i]))) {
        td_ulFlags &= ~TEX_GRAY;
        return;
      }
    }
  }
}

// A texture whose smallest level is mid-grey (a detail texture) may be drawn sharper than the
// rest: the LOD bias never blurs it.
void CTextureData::FindEqualized(void)
{
  if (td_ctFrames > 1 || (gap_bAllowSingleMipmap && td_ctFineMips < 2)) {
    return;
  }
  const INDEX pixWidth = GetPixWidth(), pixHeight = GetPixHeight();
  const INDEX ctSmallest = std::max(pixWidth, pixHeight) / std::min(pixWidth, pixHeight);
  const INDEX ctChain = td_iFrameBytes / 4;
  ULONG aulSums[3] = {0, 0, 0};
  const UBYTE *pub = (const UBYTE *)(td_pulFrames + ctChain - ctSmallest);
  for (INDEX i = 0; i < ctSmallest; i++) {
    for (INDEX iChannel = 0; iChannel < 3; iChannel++) {
      aulSums[iChannel] += pub[i * 4 + iChannel];
    }
  }
  for (ULONG ulSum : aulSums) {
    const ULONG ulMean = ulSum / ctSmallest;
    if (ulMean < 125 || ulMean > 130) {
      return;
    }
  }
  td_ulFlags |= TEX_EQUALIZED;
}

void CTextureData::ChooseUploadFormat(void)
{
  const BOOL bAlpha = (td_ulFlags & TEX_ALPHACHANNEL) != 0;
  const BOOL bAnimated = td_ctFrames > 1;
  const INDEX iQuality = bAnimated ? (bAlpha ? TS.ts_iAnimTranslucent : TS.ts_iAnimOpaque)
                                   : (bAlpha ? TS.ts_iNormalTranslucent : TS.ts_iNormalOpaque);
  const ULONG ulFull = bAlpha ? TS.ts_ulRGBA8 : TS.ts_ulRGB8;
  const ULONG ulHalf = bAlpha ? TS.ts_ulRGBA4 : TS.ts_ulRGB5;
  const INDEX ctPixels = GetPixWidth() * GetPixHeight();

  ULONG ulFormat = ulHalf;
  if (iQuality == TS_QUALITY_32BIT || iQuality == TS_QUALITY_COMPRESSED ||
      (iQuality == TS_QUALITY_OPTIMAL && (td_ulFlags & TEX_32BIT))) {
    ulFormat = ulFull;
  }
  if (ulFormat == ulHalf && ctPixels <= MAX_FULL_16BIT_PIXELS) {
    ulFormat = ulFull;
  }
  if (gap_bAllowGrayTextures && (td_ulFlags & TEX_GRAY)) {
    ulFormat = bAlpha ? TS.ts_ulLA8 : TS.ts_ulL8;
  }
  if (_iTexForcedQuality == 16) {
    ulFormat = ulHalf;
  } else if (_iTexForcedQuality == 32) {
    ulFormat = ulFull;
  }
  // alpha that is only on or off keeps its edges sharper in one bit than in four
  if (bAlpha && (td_ulFlags & TEX_TRANSPARENT) && ulFormat == TS.ts_ulRGBA4) {
    ulFormat = TS.ts_ulRGB5A1;
  }
  if (iQuality == TS_QUALITY_COMPRESSED && ctPixels >= MIN_COMPRESSED_PIXELS) {
    if (ulFormat == TS.ts_ulRGB5A1 || ulFormat == TS.ts_ulRGB5 || ulFormat == TS.ts_ulRGB8) {
      ulFormat = TS.ts_ulCompressedRGB;
    } else if (ulFormat == TS.ts_ulRGBA4 || ulFormat == TS.ts_ulRGBA8) {
      ulFormat = TS.ts_ulCompressedRGBA;
    }
  }
  td_ulFormat = ulFormat;
}

void CTextureData::DitherFrames(void)
{
  tex_iDithering = std::clamp(tex_iDithering, 0, 10);
  const BOOL bStaticConstant = (td_ulFlags & (TEX_STATIC | TEX_CONSTANT)) == (TEX_STATIC | TEX_CONSTANT);
  if (!UsingOpenGL() || bStaticConstant || _bExport) {
    return;
  }
  const INDEX iMethod = AdjustDitheringType_OGL(td_ulFormat, tex_iDithering);
  if (iMethod == 0) {
    return;
  }
  td_ulFlags |= TEX_DITHERED;
  for (INDEX iFrame = 0; iFrame < td_ctFrames; iFrame++) {
    DitherMipmaps(iMethod, Frame(iFrame), Frame(iFrame), GetPixWidth(), GetPixHeight());
  }
}

// ---- binding ---------------------------------------------------------------------------

// Without a graphics API nothing can be bound: an upload then would free the frames of a
// texture no reload gives back (a terrain's shadow map read before the display mode starts).
void CTextureData::SetAsCurrent(INDEX iFrame, BOOL bForceUpload)
{
  if (_pGfx == NULL || _pGfx->gl_eCurrentAPI == GAT_NONE) {
    return;
  }
  iFrame = std::clamp(iFrame, 0, std::max(td_ctFrames - 1, 0));
  ApplyLODBias();
  const BOOL bProbe = td_ptegEffect == NULL && ProbeMode(td_tvLastBound);
  BOOL bUpload = bForceUpload;
  BOOL bInPlace = TRUE;
  INDEX pixWidth = GetPixWidth(), pixHeight = GetPixHeight();
  if (td_ptegEffect != NULL) {
    DriveEffect(pixWidth, pixHeight, bUpload, bInPlace);
  }

  tex_iEffectFiltering = std::clamp(tex_iEffectFiltering, -6, 6);
  const BOOL bSingleMipmap =
    gap_bAllowSingleMipmap && (td_ptegEffect != NULL ? !tex_bDynamicMipmaps : td_ctFineMips < 2);
  td_tpParams.tp_bSingleMipmap = bSingleMipmap;
  if (bUpload && td_ptegEffect != NULL) {
    MakeEffectMipmaps(pixWidth, pixHeight, bSingleMipmap);
  }

  // frames are freed once uploaded unless the texture is static: one that was not reloaded
  // since has nothing to upload and is drawn untextured rather than from no pixels
  if ((bUpload || !HasNames()) && td_pulFrames == NULL) {
    gfxDisableTexture();
    return;
  }
  const INDEX ctPixels = pixWidth * pixHeight;
  if (MakeNames(ctPixels)) {
    bUpload = TRUE;
    bInPlace = FALSE;
  }
  CountBind(ctPixels, bSingleMipmap);
  if (bUpload) {
    Upload(iFrame, pixWidth, pixHeight, bSingleMipmap, bInPlace);
  } else {
    Bind(iFrame, bProbe, ctPixels);
  }
}

// A constant texture is never blurred by a positive bias, and an equalized one never sharpened
// by a negative one; both take the wanted bias when it goes their way.
void CTextureData::ApplyLODBias(void)
{
  const FLOAT fWanted = _pGfx->gl_fTextureLODBias, fCurrent = _fCurrentLODBias;
  if (td_ulFlags & TEX_CONSTANT) {
    if (fCurrent > 0) {
      UpdateLODBias(0);
    } else if (fCurrent > fWanted) {
      UpdateLODBias(fWanted);
    }
  } else if (td_ulFlags & TEX_EQUALIZED) {
    if (fCurrent < 0) {
      UpdateLODBias(0);
    } else if (fWanted > fCurrent) {
      UpdateLODBias(fWanted);
    }
  } else if (fCurrent != fWanted) {
    UpdateLODBias(fWanted);
  }
}

// The effect's size follows tex_iEffectSize and the device; it animates and renders at most
// once per game tick, however often it is bound.
void CTextureData::DriveEffect(INDEX &pixWidth, INDEX &pixHeight, BOOL &bUpload, BOOL &bInPlace)
{
  CTextureEffectGlobal &teg = *td_ptegEffect;
  tex_iEffectSize = std::clamp(tex_iEffectSize, 4, 8);
  const INDEX ctMaxPixels = (td_ulFlags & TEX_CONSTANT) ? MAX_CONSTANT_EFFECT_PIXELS : 1 << (2 * tex_iEffectSize);
  const INDEX ctDrop = ClampTextureSize(ctMaxPixels, MaxTextureSide(), pixWidth, pixHeight);
  INDEX iMipLevel = ClampMipLevel((FLOAT)(td_iFirstMip + ctDrop));
  pixWidth >>= iMipLevel - td_iFirstMip;
  pixHeight >>= iMipLevel - td_iFirstMip;

  // water displaces its base and is never finer than it: the level becomes the base's level to read
  CTextureData *ptdBase = td_ptdBase;
  if (teg.IsWater() && ptdBase != NULL) {
    INDEX iBaseLevel = std::min(FloorLog2(ptdBase->GetPixWidth()) - FloorLog2(pixWidth),
                                FloorLog2(ptdBase->GetPixHeight()) - FloorLog2(pixHeight));
    if (iBaseLevel < 0) {
      pixWidth = std::max(pixWidth >> -iBaseLevel, 1);
      pixHeight = std::max(pixHeight >> -iBaseLevel, 1);
      iBaseLevel = 0;
    }
    iMipLevel = iBaseLevel;
  }

  // (an effect of a file without sizes still has a pixel to draw into)
  const INDEX iFrameBytes = std::max(4 * GetMipmapOffset(15, pixWidth, pixHeight), 4);
  if (td_pulFrames == NULL || td_iFrameBytes != iFrameBytes) {
    FreeMemory(td_pulFrames);
    td_pulFrames = (ULONG *)AllocMemory(iFrameBytes);
    memset(td_pulFrames, 0, iFrameBytes);
    td_iFrameBytes = iFrameBytes;
    bInPlace = FALSE;
  }

  if (teg.teg_updAnimated.LastUpdateTime() == _pTimer->CurrentTick()) {
    return;
  }
  MarkChanged();
  teg.Animate();
  td_ulFlags |= TEX_STATIC;
  ULONG ulBaseFlags = 0;
  if (ptdBase != NULL) {
    ptdBase->td_ulFlags |= TEX_STATIC;
    if (ptdBase->td_pulFrames == NULL) {
      ReloadForDrawing(*ptdBase);
    }
    ulBaseFlags = ptdBase->td_ulFlags;
  }
  const ULONG ulFromBase = TEX_ALPHACHANNEL | TEX_TRANSPARENT | TEX_GRAY;
  td_ulFlags = (td_ulFlags & ~ulFromBase) | (ulBaseFlags & ulFromBase);
  teg.Render(iMipLevel, pixWidth, pixHeight);

  const BOOL bAlpha = (td_ulFlags & TEX_ALPHACHANNEL) != 0;
  ULONG ulFormat;
  if (td_ulFlags & TEX_GRAY) {
    ulFormat = bAlpha ? TS.ts_ulLA8 : TS.ts_ulL8;
  } else if (td_ulFlags & TEX_TRANSPARENT) {
    ulFormat = TS.ts_ulRGB5A1;
  } else {
    ulFormat = bAlpha ? TS.ts_ulRGBA4 : TS.ts_ulRGB5;
  }
  // a dithered base shows its banding through 16 bits
  if (tex_bFineEffect && (ulBaseFlags & TEX_DITHERED)) {
    if (ulFormat == TS.ts_ulRGB5) {
      ulFormat = TS.ts_ulRGB8;
    } else if (ulFormat == TS.ts_ulRGB5A1 || ulFormat == TS.ts_ulRGBA4) {
      ulFormat = TS.ts_ulRGBA8;
    }
  }
  bUpload = TRUE;
  if (ulFormat != td_ulFormat) {
    td_ulFormat = ulFormat;
    bInPlace = FALSE;
  }
}

void CTextureData::MakeEffectMipmaps(INDEX pixWidth, INDEX pixHeight, BOOL bSingleMipmap)
{
  _sfStats.StartTimer(CStatForm::STI_EFFECTRENDER);
  const INDEX iFilter = td_ptegEffect->IsWater() ? 0 : tex_iEffectFiltering;
  if (bSingleMipmap) {
    if (iFilter != 0) {
      FilterBitmap(iFilter, td_pulFrames, td_pulFrames, pixWidth, pixHeight);
    }
  } else {
    MakeMipmaps(tex_bDynamicMipmaps ? 15 : 0, td_pulFrames, pixWidth, pixHeight, iFilter);
  }
  _sfStats.StopTimer(CStatForm::STI_EFFECTRENDER);
}

BOOL CTextureData::HasNames(void) const
{
  return td_ctFrames > 1 ? td_pulNames != NULL : td_ulName != 0;
}

ULONG &CTextureData::FrameName(INDEX iFrame)
{
  return td_ctFrames > 1 ? td_pulNames[iFrame] : td_ulName;
}

BOOL CTextureData::MakeNames(INDEX ctPixels)
{
  BOOL bMade = FALSE;
  if (td_ctFrames > 1 && td_pulNames == NULL) {
    td_pulNames = (ULONG *)AllocMemory(td_ctFrames * sizeof(ULONG));
    for (INDEX iFrame = 0; iFrame < td_ctFrames; iFrame++) {
      td_pulNames[iFrame] = 0;
      gfxGenerateTexture(td_pulNames[iFrame]);
    }
    bMade = TRUE;
  } else if (td_ctFrames <= 1 && td_ulName == 0) {
    gfxGenerateTexture(td_ulName);
    bMade = TRUE;
  }
  const BOOL bProbed = ctPixels >= MIN_PROBED_PIXELS && td_ptegEffect == NULL;
  if (bMade && bProbed && td_ulProbeName == 0) {
    gfxGenerateTexture(td_ulProbeName);
  }
  // a constant texture is always drawn at full size
  if (td_ulFlags & TEX_CONSTANT) {
    gfxDeleteTexture(td_ulProbeName);
    td_ulProbeName = 0;
  }
  return bMade;
}

void CTextureData::CountBind(INDEX ctPixels, BOOL bSingleMipmap)
{
  if (td_iLastCountedFrame == _pGfx->gl_iFrameNumber) {
    return;
  }
  td_iLastCountedFrame = _pGfx->gl_iFrameNumber;
  SQUAD sqBytes = (SQUAD)gfxGetFormatPixRatio(td_ulFormat) * ctPixels;
  if (!bSingleMipmap) {
    sqBytes = sqBytes * 4 / 3;
  }
  _sfStats.IncrementCounter(CStatForm::SCI_TEXTUREBINDS);
  _sfStats.IncrementCounter(CStatForm::SCI_TEXTUREBINDBYTES, (FLOAT)sqBytes);
}

void CTextureData::Upload(INDEX iFrame, INDEX pixWidth, INDEX pixHeight, BOOL bSingleMipmap, BOOL bInPlace)
{
  // an image with other levels cannot be updated in place
  const BOOL bWasSingle = (td_ulFlags & TEX_SINGLEMIPMAP) != 0;
  bInPlace = bInPlace && bWasSingle == bSingleMipmap;
  td_ulFlags = bSingleMipmap ? td_ulFlags | TEX_SINGLEMIPMAP : td_ulFlags & ~TEX_SINGLEMIPMAP;

  for (INDEX i = 0; i < td_ctFrames; i++) {
    gfxSetTexture(FrameName(i), td_tpParams);
    gfxUploadTexture(Frame(i), pixWidth, pixHeight, td_ulFormat, bInPlace);
  }
  if (td_ulProbeName != 0 && td_ctFrames > 0) {
    ULONG *pulProbe = Frame(iFrame);
    INDEX pixProbeWidth = pixWidth, pixProbeHeight = pixHeight;
    GetMipmapOfSize(MAX_PROBE_PIXELS, pulProbe, pixProbeWidth, pixProbeHeight);
    gfxSetTexture(td_ulProbeName, td_tpParams);
    gfxUploadTexture(pulProbe, pixProbeWidth, pixProbeHeight, TS.ts_ulRGBA4, FALSE);
  }
  // the next bind applies every parameter to the new images
  td_tpParams.Clear();
  // the rest of this draw shows the frame asked for; a copy keeps the record cleared
  if (td_ulProbeName != 0 || iFrame != td_ctFrames - 1) {
    CTexParams tpCopy = td_tpParams;
    gfxSetTexture(FrameName(iFrame), tpCopy);
  }
  if (!(td_ulFlags & TEX_STATIC)) {
    FreeMemory(td_pulFrames);
    td_pulFrames = NULL;
  }
}

void CTextureData::Bind(INDEX iFrame, BOOL bProbe, INDEX ctPixels)
{
  // the frames share one record: each name is brought in line on its own
  if (td_ctFrames > 1) {
    const CTexParams &tpWanted = _tpGlobal[0], &tpUnit = _tpGlobal[GFX_iActiveTexUnit];
    if (td_tpParams.tp_iFilter != tpWanted.tp_iFilter || td_tpParams.tp_iAnisotropy != tpWanted.tp_iAnisotropy ||
        td_tpParams.tp_eWrapU != tpUnit.tp_eWrapU || td_tpParams.tp_eWrapV != tpUnit.tp_eWrapV) {
      for (INDEX i = 0; i < td_ctFrames; i++) {
        td_tpParams.Clear();
        gfxSetTexture(td_pulNames[i], td_tpParams);
      }
    }
  }
  ULONG &ulName = FrameName(iFrame);
  if (bProbe && td_ulProbeName != 0) {
    // the probe stands in until the budget allows the whole texture again; it stays unused meanwhile
    if (_pGfx->gl_slProbeBudget < 0) {
      CTexParams tpProbe = td_tpParams;
      gfxSetTexture(td_ulProbeName, tpProbe);
      return;
    }
    _pGfx->gl_slProbeBudget -= 4 * ctPixels;
  }
  gfxSetTexture(ulName, td_tpParams);
  td_tvLastBound = _pTimer->tm_tvLastHandlerPass;
}

void CTextureData::Unbind(void)
{
  td_tvLastBound = CTimerValue(0);
  if (td_ctFrames <= 1) {
    if (td_ulName == 0) {
      return;
    }
    gfxDeleteTexture(td_ulName);
  } else {
    if (td_pulNames == NULL) {
      return;
    }
    for (INDEX iFrame = 0; iFrame < td_ctFrames; iFrame++) {
      gfxDeleteTexture(td_pulNames[iFrame]);
    }
    FreeMemory(td_pulNames);
  }
  // without a device the names are forgotten all the same
  td_pulNames = NULL;
  gfxDeleteTexture(td_ulProbeName);
  td_ulProbeName = 0;
}

void CTextureData::Force(ULONG ulTexFlags)
{
  ulTexFlags &= TEX_STATIC | TEX_CONSTANT | TEX_KEEPCOLOR;
  td_ulFlags |= ulTexFlags;
  // frames that are gone, smaller or colour-adjusted come back from the file as they are
  const BOOL bReload = ((ulTexFlags & TEX_STATIC) && td_pulFrames == NULL) ||
                       ((ulTexFlags & TEX_CONSTANT) && (td_ulFlags & TEX_RESIZED)) ||
                       ((ulTexFlags & TEX_KEEPCOLOR) && (td_ulFlags & TEX_SATURATED));
  if (bReload) {
    Reload();
  }
}

INDEX CTextureData::ClampMipLevel(FLOAT fMipLevel) const
{
  const INDEX iFirst = td_iFirstMip;
  const INDEX iLast = iFirst + FloorLog2(std::min(GetPixWidth(), GetPixHeight()));
  // compared as a float first: a huge or undefined level has no whole number
  if (!(fMipLevel > iFirst)) {
    return iFirst;
  }
  if (fMipLevel >= iLast) {
    return iLast;
  }
  return (INDEX)fMipLevel;
}
