// Lens flares: records made while a view adds its models, tested against the depth buffer,
// faded over real time and drawn as the last thing of the view.

#include <Engine/Rendering/LensFlares.h>
#include <Engine/Rendering/LensFlareType.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Math/Functions.h>

#include <algorithm>
#include <cmath>

INDEX _iNextLensFlareID = 1;

// Seconds a flare takes to fade in while visible, and out while covered.
static const FLOAT LENSFLARE_FADEIN = 0.2f;
static const FLOAT LENSFLARE_FADEOUT = 0.1f;
// A record of another draw port not updated for this long belongs to a view that is gone.
static const FLOAT LENSFLARE_OTHERPORTLIFE = 5.0f;
// Fog and haze coordinates beyond their tables all read the last entry; held this close, the
// texel index stays an int even for a light at any distance.
static const FLOAT FOGHAZE_COORDINATELIMIT = 2.0f;

// The record of the light in this renderer's draw port (or of a mirror, in any port); a new
// one when there is none.
static CLensFlareInfo &RecordOf(CStaticStackArray<CLensFlareInfo> &alfi, CLightSource *pls, ULONG ulDrawPortID,
                                INDEX iMirrorLevel)
{
  for (INDEX i = 0; i < alfi.Count(); i++) {
    CLensFlareInfo &lfi = alfi[i];
    if (lfi.lfi_plsLightSource == pls && (lfi.lfi_ulDrawPortID == ulDrawPortID || lfi.lfi_iMirrorLevel > 0)) {
      return lfi;
    }
  }
  CLensFlareInfo &lfi = alfi.Push();
  lfi.lfi_iID = _iNextLensFlareID++;
  // the first fade step then counts a little time, so a visible light shows at once
  lfi.lfi_tmLastFrame = _pTimer->GetRealTimeTick() - 0.05f;
  lfi.lfi_iMirrorLevel = iMirrorLevel;
  lfi.lfi_fFadeFactor = 0.0f;
  lfi.lfi_ulFlags = 0;
  return lfi;
}

void CRenderer::AddLensFlare(CEntity *penLight, CLightSource *pls, CProjection3D *pr, INDEX iMirrorLevel)
{
  if (_wrpWorldRenderPrefs.wrp_lftLensFlares == 0) {
    return;
  }
  FLOAT3D vView, vScreen;
  pr->PreClip(penLight->GetLerpedPlacement().pl_vPosition, vView);
  if (-vView(3) < pr->pr_fNearClipDistance) {
    return;
  }
  pr->PostClip(vView, vScreen);

  CLensFlareInfo &lfi = RecordOf(re_alfiLensFlares, pls, re_pdpDrawPort->GetID(), iMirrorLevel);
  lfi.lfi_ulDrawPortID = re_pdpDrawPort->GetID();
  lfi.lfi_plsLightSource = pls;
  lfi.lfi_fI = vScreen(1);
  lfi.lfi_fJ = vScreen(2);
  lfi.lfi_fViewX = vView(1);
  lfi.lfi_fViewY = vView(2);
  lfi.lfi_fViewZ = vView(3);
  lfi.lfi_fDistance = -vView(3);
  lfi.lfi_fOoK = (1.0f - pr->pr_fDepthBufferFactor / vView(3)) * pr->pr_fDepthBufferMul + pr->pr_fDepthBufferAdd;
  lfi.lfi_ulFlags &= ~(LFF_FOG | LFF_HAZE);
  if (re_bCurrentSectorHasFog) {
    lfi.lfi_ulFlags |= LFF_FOG;
  }
  if (re_bCurrentSectorHasHaze) {
    lfi.lfi_ulFlags |= LFF_HAZE;
  }
  lfi.lfi_ulFlags |= LFF_ACTIVE;
}

// 1 within the hot spot, 0 beyond the fall-off, linear between.
static FLOAT Attenuation(FLOAT fDistance, FLOAT fHotSpot, FLOAT fFallOff)
{
  if (fDistance > fFallOff) {
    return 0.0f;
  }
  if (fDistance <= fHotSpot) {
    return 1.0f;
  }
  return (fFallOff - fDistance) / (fFallOff - fHotSpot);
}

// How much of the light the fog and haze of its sector let through, 0..1.
static FLOAT FogAndHazeFactor(const CLensFlareInfo &lfi)
{
  FLOAT f = 1.0f;
  if ((lfi.lfi_ulFlags & LFF_HAZE) && _haze_pubTable != NULL && _haze_pixSize > 0) {
    const FLOAT q = (_haze_fAdd - lfi.lfi_fViewZ) * _haze_fMul;
    f = HazeTableLight(Clamp(q, -FOGHAZE_COORDINATELIMIT, FOGHAZE_COORDINATELIMIT)) / 255.0f;
  }
  if ((lfi.lfi_ulFlags & LFF_FOG) && _fog_pubTable != NULL && _fog_pixSizeL > 0 && _fog_pixSizeH > 0) {
    const FLOAT3D vView(lfi.lfi_fViewX, lfi.lfi_fViewY, lfi.lfi_fViewZ);
    const FLOAT fH = (_fog_vHDirView % vView + _fog_fAddH) * _fog_fMulH;
    const FLOAT fZ = -(_fog_fMulZ * lfi.lfi_fViewZ);
    f *= FogTableLight(Clamp(fZ, -FOGHAZE_COORDINATELIMIT, FOGHAZE_COORDINATELIMIT),
                       Clamp(fH, -FOGHAZE_COORDINATELIMIT, FOGHAZE_COORDINATELIMIT)) / 255.0f;
  }
  return f;
}

// A light channel moved towards the grey of its light, kept inside a byte.
static FLOAT Desaturated(FLOAT fChannel, FLOAT fGrey, FLOAT fDesaturation)
{
  return (fGrey - fChannel) * fDesaturation + fChannel;
}

// What one record draws in this frame; the flare has faded in enough to be seen.
class CLensFlareDrawing {
public:
  const CLensFlareInfo &lfd_lfi;
  CLensFlareType &lfd_lft;
  CDrawPort &lfd_dp;
  FLOAT lfd_fW, lfd_fH;                    // draw-port size
  FLOAT lfd_fDI, lfd_fDJ;                  // from the light to the screen centre
  FLOAT lfd_fOnScreen;                     // 1 at the centre, 0 half a width away and beyond
  UBYTE lfd_aubLight[3];                   // the light's red, green and blue
  INDEX lfd_iGrey;                         // their average

  CLensFlareDrawing(const CLensFlareInfo &lfi, CDrawPort &dp);
  void DrawElements(INDEX ctElements, FLOAT fFogAndHaze); // the pieces, in order
  void AddGlare(void);                     // the glare into the port's screen-blend sums
};

CLensFlareDrawing::CLensFlareDrawing(const CLensFlareInfo &lfi, CDrawPort &dp)
  : lfd_lfi(lfi), lfd_lft(*lfi.lfi_plsLightSource->ls_plftLensFlare), lfd_dp(dp)
{
  lfd_fW = (FLOAT)dp.dp_pixWidth;
  lfd_fH = (FLOAT)dp.dp_pixHeight;
  lfd_fDI = lfd_fW / 2.0f - lfi.lfi_fI;
  lfd_fDJ = lfd_fH / 2.0f - lfi.lfi_fJ;
  const FLOAT fFromCentre = std::sqrt(lfd_fDI * lfd_fDI + lfd_fDJ * lfd_fDJ);
  lfd_fOnScreen = std::max(0.0f, 1.0f - 2.0f * fFromCentre / lfd_fW);
  lfi.lfi_plsLightSource->GetLightColor(lfd_aubLight[0], lfd_aubLight[1], lfd_aubLight[2]);
  lfd_iGrey = (lfd_aubLight[0] + lfd_aubLight[1] + lfd_aubLight[2]) / 3;
}

void CLensFlareDrawing::DrawElements(INDEX ctElements, FLOAT fFogAndHaze)
{
  const CLightSource &ls = *lfd_lfi.lfi_plsLightSource;
  for (INDEX i = 0; i < ctElements; i++) {
    CLensFlareElement &lfe = lfd_lft.lft_alfeElements[i];
    const FLOAT fReach = Attenuation(lfd_lfi.lfi_fDistance, ls.ls_rHotSpot * lfe.lfe_fFallOffFactor,
                                     ls.ls_rFallOff * lfe.lfe_fFallOffFactor);
    FLOAT fIntensity = lfd_lfi.lfi_fFadeFactor * fReach * fFogAndHaze;
    if (lfe.lfe_ulFlags & LFEF_EDGE_FADES) {
      fIntensity *= lfd_fOnScreen;
    }
    FLOAT fSize = lfd_fW;
    if (lfe.lfe_ulFlags & LFEF_SIZE_FADES) {
      fSize *= fIntensity;
    }
    FLOAT fBrightness = lfe.lfe_fIntensity;
    if (lfe.lfe_ulFlags & LFEF_INTENSITY_FADES) {
      fBrightness *= fIntensity;
    }
    const FLOAT fSizeI = fSize * lfe.lfe_fSizeI, fSizeJ = fSize * lfe.lfe_fSizeJ;
    if (fSizeJ < 2.0f || fBrightness < 0.01f || fSizeI < 2.0f) {
      continue;
    }
    COLOR col = 0;
    for (INDEX iChannel = 0; iChannel < 3; iChannel++) {
      const FLOAT fChannel = Desaturated(lfd_aubLight[iChannel], (FLOAT)lfd_iGrey, lfe.lfe_fDesaturation) * fBrightness;
      const ULONG ulChannel = (ULONG)Clamp(fChannel, 0.0f, 255.0f);
      col |= ulChannel << (24 - 8 * iChannel);
    }
    const FLOAT fI = lfd_lfi.lfi_fI + lfd_fDI * lfe.lfe_fAxisPosition;
    const FLOAT fJ = lfd_lfi.lfi_fJ + lfd_fDJ * lfe.lfe_fAxisPosition;
    const FLOAT fAngle = lfe.lfe_fRotationFactor * (lfd_lfi.lfi_fI - lfd_fW / 2.0f) / lfd_fW;
    lfd_dp.RenderLensFlare(&lfe.lfe_toTexture, fI, fJ, fSizeI, fSizeJ, fAngle, col);
  }
}

// A glare grows steeply as the light nears the screen centre; its colour is the desaturated
// light colour brought to full brightness. A black light has no colour to bring up, and no
// glare.
void CLensFlareDrawing::AddGlare(void)
{
  const CLightSource &ls = *lfd_lfi.lfi_plsLightSource;
  const FLOAT fReach = Attenuation(lfd_lfi.lfi_fDistance, ls.ls_rHotSpot * lfd_lft.lft_fGlareFallOffFactor,
                                   ls.ls_rFallOff * lfd_lft.lft_fGlareFallOffFactor);
  const FLOAT fOff = 1.0f - lfd_fOnScreen;
  const FLOAT fCurve = std::exp(1.0f / (lfd_lft.lft_fGlareCompression * fOff * fOff + 1.0f)) - 1.0f;
  const FLOAT fGlare = fCurve * lfd_lft.lft_fGlareIntensity * fReach / 1.718281828459045f * 255.0f;
  const INDEX iGlare = std::min((INDEX)fGlare, (INDEX)255);
  if (iGlare < 2) {
    return;
  }
  FLOAT afChannels[3];
  FLOAT fMax = 0.0f;
  for (INDEX iChannel = 0; iChannel < 3; iChannel++) {
    afChannels[iChannel] = Desaturated(lfd_aubLight[iChannel], (FLOAT)lfd_iGrey, lfd_lft.lft_fGlareDesaturation);
    fMax = std::max(fMax, afChannels[iChannel]);
  }
  if (fMax <= 0.0f) {
    return;
  }
  ULONG aulScaled[3];
  for (INDEX iChannel = 0; iChannel < 3; iChannel++) {
    aulScaled[iChannel] = (ULONG)Clamp(std::lround(afChannels[iChannel] * 255.0f / fMax), 0L, 255L);
  }
  lfd_dp.dp_ulBlendRed += iGlare * aulScaled[0];
  lfd_dp.dp_ulBlendGreen += iGlare * aulScaled[1];
  lfd_dp.dp_ulBlendBlue += iGlare * aulScaled[2];
  lfd_dp.dp_ulBlendAlpha += iGlare;
}

// A record goes when its light is gone; in its own port when the light was not added this
// frame or lost its flare type; in another port once that port has not updated it for a while.
static BOOL IsStale(const CLensFlareInfo &lfi, ULONG ulDrawPortID, FLOAT tmNow)
{
  if (lfi.lfi_plsLightSource == NULL) {
    return TRUE;
  }
  if (lfi.lfi_ulDrawPortID == ulDrawPortID) {
    return !(lfi.lfi_ulFlags & LFF_ACTIVE) || lfi.lfi_plsLightSource->ls_plftLensFlare == NULL;
  }
  return tmNow - lfi.lfi_tmLastFrame > LENSFLARE_OTHERPORTLIFE;
}

// One fade step over the real time since the last; visible flares fade in, covered ones out.
static void Fade(CLensFlareInfo &lfi, FLOAT tmNow)
{
  const FLOAT tmPassed = tmNow - lfi.lfi_tmLastFrame;
  if (lfi.lfi_ulFlags & LFF_VISIBLE) {
    lfi.lfi_fFadeFactor += tmPassed / LENSFLARE_FADEIN;
  } else {
    lfi.lfi_fFadeFactor += tmPassed / -LENSFLARE_FADEOUT;
  }
  lfi.lfi_fFadeFactor = Clamp(lfi.lfi_fFadeFactor, 0.0f, 1.0f);
  lfi.lfi_tmLastFrame = tmNow;
}

void CRenderer::RenderLensFlares(void)
{
  CDrawPort &dp = *re_pdpDrawPort;
  dp.SetOrtho();
  gfx_iLensFlareQuality = Clamp(gfx_iLensFlareQuality, (INDEX)0, (INDEX)3);
  if (gfx_iLensFlareQuality == 0 || re_alfiLensFlares.Count() == 0) {
    return;
  }
  const ULONG ulDrawPortID = dp.GetID();

  // the answers may come from the depth read of an earlier frame
  for (INDEX i = 0; i < re_alfiLensFlares.Count(); i++) {
    CLensFlareInfo &lfi = re_alfiLensFlares[i];
    if (lfi.lfi_ulDrawPortID != ulDrawPortID && lfi.lfi_iMirrorLevel == 0) {
      continue;
    }
    lfi.lfi_ulFlags &= ~LFF_VISIBLE;
    if (dp.IsPointVisible((INDEX)lfi.lfi_fI, (INDEX)lfi.lfi_fJ, lfi.lfi_fOoK, lfi.lfi_iID, lfi.lfi_iMirrorLevel)) {
      lfi.lfi_ulFlags |= LFF_VISIBLE;
    }
  }

  const FLOAT tmNow = _pTimer->GetRealTimeTick();
  INDEX ctRecords = re_alfiLensFlares.Count();
  for (INDEX i = 0; i < ctRecords;) {
    if (IsStale(re_alfiLensFlares[i], ulDrawPortID, tmNow)) {
      re_alfiLensFlares[i] = re_alfiLensFlares[ctRecords - 1];
      ctRecords--;
    } else {
      i++;
    }
  }
  re_alfiLensFlares.PopUntil(ctRecords - 1);

  for (INDEX i = 0; i < re_alfiLensFlares.Count(); i++) {
    CLensFlareInfo &lfi = re_alfiLensFlares[i];
    if (lfi.lfi_ulDrawPortID != ulDrawPortID || lfi.lfi_plsLightSource->ls_plftLensFlare == NULL) {
      continue;
    }
    lfi.lfi_ulFlags &= ~LFF_ACTIVE;
    Fade(lfi, tmNow);
    if (lfi.lfi_fFadeFactor < 0.01f) {
      continue;
    }
    CLensFlareDrawing lfd(lfi, dp);
    INDEX ctElements = lfd.lfd_lft.lft_alfeElements.Count();
    if (_wrpWorldRenderPrefs.wrp_lftLensFlares == 1 || gfx_iLensFlareQuality < 2) {
      ctElements = std::min(ctElements, (INDEX)1);
    }
    lfd.DrawElements(ctElements, FogAndHazeFactor(lfi));
    if (gfx_iLensFlareQuality == 3 && _wrpWorldRenderPrefs.wrp_lftLensFlares > 2 &&
        lfd.lfd_lft.lft_fGlareIntensity > 0.01f) {
      lfd.AddGlare();
    }
  }
}

void DeleteLensFlare(CLightSource *pls)
{
  for (CRenderer &re : _areRenderers) {
    for (INDEX i = 0; i < re.re_alfiLensFlares.Count(); i++) {
      CLensFlareInfo &lfi = re.re_alfiLensFlares[i];
      if (lfi.lfi_plsLightSource == pls) {
        lfi.lfi_plsLightSource = NULL;
      }
    }
  }
}
