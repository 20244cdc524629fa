// The formulas of the player's view.

#include <Felmor/Player/ViewMath.h>

#include <Engine/Base/Types.h>

#include <cmath>

static const DOUBLE dPi = 3.14159265358979323846;

static FLOAT ClampUnit(FLOAT f)
{
  return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

COLOR GlareColor(const ViewGlare &vg, FLOAT tmNow)
{
  if (vg.vg_tmStart < 0.0f) {
    return 0;
  }
  FLOAT fRatio = 0.0f;
  // Strict bounds leave the strength at 0 at the exact start and end, and an end not after the
  // start never reaches the division. For a glare from 10 to 20 with a fade-in ratio of 0.2, time
  // 11 gives f = 0.1, strength 0.5 and alpha 127.
  if (tmNow > vg.vg_tmStart && tmNow < vg.vg_tmEnd) {
    const FLOAT f = (tmNow - vg.vg_tmStart) / (vg.vg_tmEnd - vg.vg_tmStart);
    if (f < vg.vg_fFadeInRatio) {
      fRatio = ClampUnit(f / vg.vg_fFadeInRatio);
    } else if (f > 1.0f - vg.vg_fFadeOutRatio) {
      fRatio = ClampUnit((1.0f - f) / vg.vg_fFadeOutRatio);
    } else {
      fRatio = 1.0f;
    }
  }
  return (vg.vg_col & 0xFFFFFF00) | (UBYTE)(fRatio * 255.0f);
}

void PlayerShakeOffsets(FLOAT fStrength, FLOAT fFrequency, FLOAT tmNow, FLOAT &fOffsetX, FLOAT &fOffsetZ)
{
  const FLOAT fAmplitude = fStrength * 0.03f;
  const FLOAT fPhase = tmNow * fFrequency;
  fOffsetX = fAmplitude * sin(3300.0f * fPhase * dPi / 180.0f);
  fOffsetZ = fAmplitude * sin(2900.0f * fPhase * dPi / 180.0f);
}

void ApplyEarthquake(const ViewEarthquake &ve, FLOAT tmNow, CPlacement3D &plView)
{
  if (ve.ve_tmStart < 0.0f) {
    return;
  }
  const FLOAT d = tmNow - ve.ve_tmStart;
  if (d < 0.0f) {
    return;
  }
  // no falloff distance reaches nothing
  const FLOAT fDistance = (plView.pl_vPosition - ve.ve_vPos).Length();
  FLOAT fFalloff = 0.0f;
  if (ve.ve_fFalloff > 0.0f && fDistance <= ve.ve_fFalloff) {
    fFalloff = (ve.ve_fFalloff - fDistance) / ve.ve_fFalloff;
  }
  // a quake that builds up is nothing at its very start
  FLOAT fEnvelope;
  if (ve.ve_bFadeIn) {
    // With a fade of 1 this is exp(-1), about 0.37, after 1 s and exactly 1 after 2 s; the test on
    // d keeps 1 / d finite.
    fEnvelope = d > 0.0f ? exp((d - 2.0f) * (1.0f / d) * ve.ve_fFade) : 0.0f;
  } else {
    fEnvelope = exp(-ve.ve_fFade * d);
  }
  // each wave is scaled by the envelope and then by the falloff, in that order
  const FLOAT fTurn = d * 2.0f * dPi;
  plView.pl_vPosition(2) += ve.ve_fIntensityY * sin(ve.ve_fFrequencyY * fTurn) * fEnvelope * fFalloff;
  plView.pl_aOrientation(3) += ve.ve_fIntensityB * sin(ve.ve_fFrequencyB * fTurn) * fEnvelope * fFalloff;
  plView.pl_vPosition(3) += ve.ve_fIntensityZ * sin(ve.ve_fFrequencyZ * fTurn) * fEnvelope * fFalloff;
}

INDEX DamageRed(FLOAT fDamageAmount, BOOL bWoundTick)
{
  INDEX iRed = (INDEX)(fDamageAmount * 5.0f);
  if (bWoundTick) {
    // Halving comes before the cap: 20 points give 100, or 82 in the wound tick, while 100 points
    // give 282 there and are cut to 224.
    iRed = (iRed + 64) / 2;
  }
  return iRed > 224 ? 224 : iRed;
}

FLOAT AppearanceFade(FLOAT tmNow, FLOAT tmFadeStart, FLOAT tmSpawned, FLOAT tmSpawnProtection)
{
  FLOAT fFade = 1.0f;
  if (tmFadeStart != 0.0f) {
    fFade = ClampUnit((tmNow - tmFadeStart) / 5.0f);
  }
  const FLOAT tmSinceSpawn = tmNow - tmSpawned;
  if (tmSpawnProtection > 0.0f && tmSinceSpawn < tmSpawnProtection) {
    // Two blinks a second, multiplied into the fade-in, so the two together can go below 0.5.
    fFade *= 0.75f + 0.25f * sin(tmSinceSpawn * 2.0f * 2.0f * dPi);
  }
  return fFade;
}

UBYTE InvisibleAlpha(FLOAT tmLeft, BOOL bOwnView)
{
  // Whole seconds left give 0 and half seconds 1, so the blink sets in smoothly at 3 s and ends at
  // 0.
  const FLOAT fBlink = tmLeft < 3.0f ? 0.5f - 0.5f * cos(tmLeft * 2.0f * dPi) : 0.0f;
  if (bOwnView) {
    return (UBYTE)(fBlink * 169.0f + 85.0f);
  }
  // The blink is already under way here, so others see the alpha jump from 17 to about 157.
  if (tmLeft < 1.28f) {
    return (UBYTE)(fBlink * 237.0f + 17.0f);
  }
  return 17;
}
