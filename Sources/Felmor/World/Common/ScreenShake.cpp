// ScreenShake: a shake of every player's view, written into the world settings controller that
// the background viewer names, where each player's view reads it.

#include <Felmor/World/Common/Common.h>

#include <Felmor/World/WorldSettingsController.h>

void StartScreenShake(CEntity *pen, FLOAT tmStart, const ScreenShake &ss)
{
  CWorldSettingsController *pwsc = GetWSC(pen);
  if (pwsc == NULL) {
    return;
  }
  pwsc->m_tmShakeStarted = tmStart;
  pwsc->m_vShakePos = pen->GetPlacement().pl_vPosition;
  pwsc->m_fShakeFalloff = ss.ss_fFalloff;
  pwsc->m_fShakeFade = ss.ss_fFade;
  pwsc->m_fShakeIntensityY = ss.ss_fIntensityY;
  pwsc->m_fShakeFrequencyY = ss.ss_fFrequencyY;
  pwsc->m_fShakeIntensityB = ss.ss_fIntensityB;
  pwsc->m_fShakeFrequencyB = ss.ss_fFrequencyB;
  pwsc->m_fShakeIntensityZ = ss.ss_fIntensityZ;
  pwsc->m_fShakeFrequencyZ = ss.ss_fFrequencyZ;
  pwsc->m_bShakeFadeIn = ss.ss_bFadeIn;
}

ScreenShake PoweredShake(FLOAT fPower, FLOAT fFalloff, FLOAT fFade, BOOL bFadeIn)
{
  return {fFalloff, fFade, 0.1f * fPower, 5.0f, 2.5f * fPower, 7.2f, 0.0f, 5.0f, bFadeIn};
}
