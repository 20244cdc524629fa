/*
 * Selects an eye's colour channels and offsets its projection, writing some gfx_ settings back in
 * normalised form.
 */
#include <Engine/Graphics/Stereo.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Projection.h>

#include <algorithm>

static const ULONG _ulRed = 0xFF000000;
static const ULONG _ulCyan = 0x00FFFF00;

BOOL Stereo_IsEnabled(void)
{
  return gfx_iStereo != 0;
}

void Stereo_SetBuffer(INDEX iEye)
{
  ULONG ulLeft = _ulRed, ulRight = _ulCyan;
  if (gfx_bStereoInvert) {
    gfx_bStereoInvert = 1;
    std::swap(ulLeft, ulRight);
  }
  if (iEye == 2 || gfx_iStereo == 0) {
    gfxSetColorMask(0xFFFFFFFF);
  } else if (iEye == 0) {
    gfxSetColorMask(ulLeft);
  } else if (iEye == 1) {
    gfxSetColorMask(ulRight);
  }
}

void Stereo_AdjustProjection(CProjection3D &pr, INDEX iEye, FLOAT fFactor)
{
  // Clamped before the early return, so the settings are corrected even with stereo off.
  gfx_fStereoSeparation = Clamp(gfx_fStereoSeparation, 0.01f, 1.0f);
  gfx_iStereoOffset = std::clamp(gfx_iStereoOffset, -100, 100);
  if (gfx_iStereo == 0 || (iEye != 0 && iEye != 1)) {
    return;
  }
  const FLOAT fSide = iEye == 0 ? -1.0f : +1.0f;
  // Separation 0.25 and factor 1 move eye 0 by -0.125 and eye 1 by +0.125.
  pr.pr_plViewer.Translate_OwnSystem(FLOAT3D(fSide * 0.5f * gfx_fStereoSeparation * fFactor, 0, 0));
  // Restarting from the screen box keeps shifts from adding up; offset 10 gives eye 0 +5 and eye 1
  // -5.
  pr.pr_boxCentering = pr.pr_boxScreen;
  const FLOAT fShift = -fSide * gfx_iStereoOffset / 2.0f;
  pr.pr_boxCentering.minvect(1) += fShift;
  pr.pr_boxCentering.maxvect(1) += fShift;
}
