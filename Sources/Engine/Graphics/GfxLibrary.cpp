#include <Engine/Graphics/GfxLibrary.h>

#include <Engine/Base/ReplaceFile.h>
#include <Engine/Base/Shell.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Light/ShadowMap.h>

#include <algorithm>
#include <cstdlib>

CGfxLibrary *_pGfx = NULL;
CProfileForm _pfGfxProfile("Gfx", "frames", 0, 0);
INDEX wed_bIgnoreTJunctions = 0;

INDEX _slShdSaturation = 256;
INDEX _slShdHueShift = 0;

INDEX shd_iStaticSize = 8;
INDEX shd_iDynamicSize = 8;
INDEX shd_bDynamicMipmaps = 1;
INDEX shd_bFineQuality = 0;
INDEX shd_bAllowFlats = 1;
INDEX shd_iForceFlats = 0;
INDEX shd_bColorize = 0;
INDEX shd_iFiltering = 3;
INDEX shd_iDithering = 1;
INDEX shd_iAllowDynamic = 1;
INDEX shd_bCacheAll = 0;
FLOAT shd_fCacheSize = 8.0f;
FLOAT shd_tmFlushDelay = 30.0f;
INDEX shd_iHueShift = 0;
FLOAT shd_fSaturation = 1.0f;
INDEX gfx_iHueShift = 0;
FLOAT gfx_fSaturation = 1.0f;
INDEX gap_bAllowSingleMipmap = 1;
INDEX gfx_iProbeSize = 256;
FLOAT gfx_tmProbeDecay = 30.0f;
INDEX tex_bColorizeMipmaps = 0;

// Without a graphics API there are no texture names and nothing to bind or upload.
static void NoGenerateTexture(ULONG &ulTexObject) { ulTexObject = 0; }
static void NoDeleteTexture(ULONG &ulTexObject) { ulTexObject = 0; }
static void NoSetTexture(ULONG &ulTexObject, CTexParams &tpLocal) {}
static void NoUploadTexture(ULONG *pulTexture, INDEX pixWidth, INDEX pixHeight, ULONG ulFormat, BOOL bNoDiscard) {}
static INDEX NoPixRatio(ULONG ul) { return 0; }

void (*gfxGenerateTexture)(ULONG &ulTexObject) = NoGenerateTexture;
void (*gfxDeleteTexture)(ULONG &ulTexObject) = NoDeleteTexture;
void (*gfxSetTexture)(ULONG &ulTexObject, CTexParams &tpLocal) = NoSetTexture;
void (*gfxUploadTexture)(ULONG *pulTexture, INDEX pixWidth, INDEX pixHeight, ULONG ulFormat, BOOL bNoDiscard) = NoUploadTexture;
INDEX (*gfxGetTexturePixRatio)(ULONG ulTextureObject) = NoPixRatio;
INDEX (*gfxGetFormatPixRatio)(ULONG ulTextureFormat) = NoPixRatio;

void ResetTextureFunctions(void)
{
  gfxGenerateTexture = NoGenerateTexture;
  gfxDeleteTexture = NoDeleteTexture;
  gfxSetTexture = NoSetTexture;
  gfxUploadTexture = NoUploadTexture;
  gfxGetTexturePixRatio = NoPixRatio;
  gfxGetFormatPixRatio = NoPixRatio;
}

// The desktop mode is never changed on this platform, so there is nothing to restore.
void CDS_ResetMode(void)
{
}

CGfxLibrary::CGfxLibrary(void)
{
  gl_eCurrentAPI = GAT_NONE;
  gl_bInitialized = FALSE;
  gl_ulFlags = 0;
  gl_pixMaxTextureDimension = 2048;
  gl_fTextureLODBias = 0.0f;
  gl_iFrameNumber = 0;
  gl_slProbeBudget = gfx_iProbeSize * 1024;
  _ptdFlat = new CTextureData;
}

CGfxLibrary::~CGfxLibrary(void)
{
  gl_eCurrentAPI = GAT_NONE;
  // the maps stay with their polygons; they only leave the list
  while (!gl_lhCachedShadows.IsEmpty()) {
    gl_lhCachedShadows.RemHead();
  }
  delete _ptdFlat;
  _ptdFlat = NULL;
}

void CGfxLibrary::Init(void)
{
  // an old 3dfx driver shows its logo on every context it makes unless told not to
  setenv("FX_GLIDE_NO_SPLASH", "1", 1);
  _pShell->DeclareSymbol("persistent user INDEX wed_bUseBaseForReplacement;", &wed_bUseBaseForReplacement);
  _pShell->DeclareSymbol("user INDEX wed_bIgnoreTJunctions;", &wed_bIgnoreTJunctions);
  _pShell->DeclareSymbol("persistent user INDEX shd_iStaticSize;", &shd_iStaticSize);
  _pShell->DeclareSymbol("persistent user INDEX shd_iDynamicSize;", &shd_iDynamicSize);
  _pShell->DeclareSymbol("persistent user INDEX shd_bDynamicMipmaps;", &shd_bDynamicMipmaps);
  _pShell->DeclareSymbol("persistent user INDEX shd_bFineQuality;", &shd_bFineQuality);
  _pShell->DeclareSymbol("persistent user INDEX shd_bAllowFlats;", &shd_bAllowFlats);
  _pShell->DeclareSymbol("persistent user INDEX shd_iForceFlats;", &shd_iForceFlats);
  _pShell->DeclareSymbol("user INDEX shd_bColorize;", &shd_bColorize);
  _pShell->DeclareSymbol("persistent user INDEX shd_iFiltering;", &shd_iFiltering);
  _pShell->DeclareSymbol("persistent user INDEX shd_iDithering;", &shd_iDithering);
  _pShell->DeclareSymbol("persistent user INDEX shd_iAllowDynamic;", &shd_iAllowDynamic);
  _pShell->DeclareSymbol("persistent user INDEX shd_bCacheAll;", &shd_bCacheAll);
  _pShell->DeclareSymbol("persistent user FLOAT shd_fCacheSize;", &shd_fCacheSize);
  _pShell->DeclareSymbol("persistent user FLOAT shd_tmFlushDelay;", &shd_tmFlushDelay);
  _pShell->DeclareSymbol("persistent user INDEX shd_iHueShift;", &shd_iHueShift);
  _pShell->DeclareSymbol("persistent user FLOAT shd_fSaturation;", &shd_fSaturation);
  _pShell->DeclareSymbol("persistent user INDEX gfx_iHueShift;", &gfx_iHueShift);
  _pShell->DeclareSymbol("persistent user FLOAT gfx_fSaturation;", &gfx_fSaturation);
  _pShell->DeclareSymbol("persistent user INDEX gap_bAllowSingleMipmap;", &gap_bAllowSingleMipmap);
  _pShell->DeclareSymbol("persistent user INDEX gfx_iProbeSize;", &gfx_iProbeSize);
  _pShell->DeclareSymbol("persistent user FLOAT gfx_tmProbeDecay;", &gfx_tmProbeDecay);
  _pShell->DeclareSymbol("user INDEX tex_bColorizeMipmaps;", &tex_bColorizeMipmaps);
  _pfGfxProfile.Reset();
  // no graphics API is built yet, and a dedicated server never has one
  gl_eCurrentAPI = GAT_NONE;
  gl_bInitialized = TRUE;
}

static DOUBLE SecondsSince(const CTimerValue &tv)
{
  return (_pTimer->GetHighPrecisionTimer() - tv).GetSeconds();
}

void CGfxLibrary::ReduceShadows(void)
{
  shd_fCacheSize = std::clamp(shd_fCacheSize, 0.1f, 128.0f);
  shd_tmFlushDelay = std::clamp(shd_tmFlushDelay, 0.1f, 120.0f);
  if (!_bShadowsUpdated) {
    return;
  }
  _bShadowsUpdated = FALSE;

  // maps long out of sight go whatever the budget; the rest are counted
  const DOUBLE tmLongLimit = std::clamp(3.0 * shd_tmFlushDelay, 60.0, 300.0);
  SLONG slTotal = 0;
  for (LISTITER(CShadowMap, sm_lnInGfx) itsm(gl_lhCachedShadows); !itsm.IsPastEnd();) {
    CShadowMap &sm = *itsm;
    itsm.MoveToNext();
    if (!shd_bCacheAll && !(sm.sm_ulFlags & SMF_PROBEUPLOADED) && SecondsSince(sm.sm_tvLastDrawn) > tmLongLimit) {
      sm.Uncache();
      continue;
    }
    if (sm.sm_pulDynamicShadowMap != NULL) {
      slTotal += sm.sm_slMemoryUsed;
    }
    slTotal += sm.IsFlat() ? 4 : sm.sm_slMemoryUsed;
  }
  const SLONG slBudget = (SLONG)(shd_fCacheSize * 1048576.0f);
  if (shd_bCacheAll || slTotal <= slBudget) {
    return;
  }
  // the further over budget, the sooner maps go
  FLOAT tmDelay = shd_tmFlushDelay;
  if (tmDelay > 2.0f) {
    const FLOAT fLerp = std::min(0.5f * slTotal / slBudget, 1.0f);
    tmDelay = tmDelay + fLerp * (2.0f - tmDelay);
  }
  while (slTotal >= slBudget && !gl_lhCachedShadows.IsEmpty()) {
    LISTITER(CShadowMap, sm_lnInGfx) itsm(gl_lhCachedShadows);
    if (SecondsSince(itsm->sm_tvLastDrawn) <= tmDelay) {
      break;
    }
    slTotal -= itsm->Uncache();
  }
}

// Colour adjustments of shadow maps are taken anew, then every cached map goes.
void UncacheShadows(void)
{
  gfx_fSaturation = std::max(gfx_fSaturation, 0.0f);
  shd_fSaturation = std::max(shd_fSaturation, 0.0f);
  gfx_iHueShift = std::clamp(gfx_iHueShift, 0, 359);
  shd_iHueShift = std::clamp(shd_iHueShift, 0, 359);
  _slShdSaturation = (INDEX)(gfx_fSaturation * shd_fSaturation * 256);
  _slShdHueShift = std::min((INDEX)((ULONG)(gfx_iHueShift + shd_iHueShift) * 255 / 359), 255);
  if (_pGfx == NULL) {
    return;
  }
  while (!_pGfx->gl_lhCachedShadows.IsEmpty()) {
    LISTITER(CShadowMap, sm_lnInGfx) itsm(_pGfx->gl_lhCachedShadows);
    itsm->Uncache();
  }
}

// Probing is off below a second of decay and capped at 999 seconds.
BOOL ProbeMode(CTimerValue tvLast)
{
  if (gfx_tmProbeDecay < 1.0f) {
    return FALSE;
  }
  const FLOAT tmDecay = std::min(gfx_tmProbeDecay, 999.0f);
  return SecondsSince(tvLast) > tmDecay;
}

void UpdateLODBias(FLOAT fLODBias)
{
  if (_pGfx != NULL) {
    _pGfx->gl_fTextureLODBias = fLODBias;
  }
}
