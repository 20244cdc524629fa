605
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
%}

uses "Felmor/World/Global";

%{
// A holder that starts takes the place of the one before; one that stops leaves it only when
// it is still its own.
static void KeepHolder(CEntityPointer &penHolder, BOOL bStart, CEntity *penSender)
{
  if (bStart) {
    penHolder = penSender;
  } else if (penHolder == penSender) {
    penHolder = NULL;
  }
}
%}

// The one entity of a level that holds what the whole level shares: the storm's timing and
// colours, the last lightning strike, the pyramid's plates and morph room, the screen's shake and
// glare, the environment particles holder and the scroll, text-effect, credits and HUD-picture
// holders that show now. Entities reach it through the background viewer and read and write its
// members themselves; it only keeps the four holders up to date and tells the storm's strength.
// All times are game times in seconds.
class CWorldSettingsController : CEntity {
name "WorldSettingsController";
thumbnail "Thumbnails\\WorldSettingsController.tbn";
features "HasName", "IsTargetable", "IsImportant";

properties:
  1 FLOAT m_tmStormStart = -1.0f,
  2 CTString m_strName "Name" 'N' = "World settings controller",
  3 FLOAT m_tmLightningStart = -1.0f,              // the last lightning strike; -1 none
  4 FLOAT m_fLightningPower = 1.0f,                // its brightness
  5 FLOAT m_tmStormEnd = -1.0f,
  6 FLOAT m_tmPyramidPlatesStart = 1000000.0f,     // the pyramid's plates start to appear
  7 FLOAT m_tmActivatedPlate1 = 1000000.0f,
  8 FLOAT m_tmDeactivatedPlate1 = 1000000.0f,
  9 FLOAT m_tmActivatedPlate2 = 1000000.0f,
 10 FLOAT m_tmDeactivatedPlate2 = 1000000.0f,
 11 FLOAT m_tmActivatedPlate3 = 1000000.0f,
 12 FLOAT m_tmDeactivatedPlate3 = 1000000.0f,
 13 FLOAT m_tmActivatedPlate4 = 1000000.0f,
 14 FLOAT m_tmDeactivatedPlate4 = 1000000.0f,
 15 FLOAT m_tmPyramidMorphRoomActivated = 1000000.0f,
 20 FLOAT m_tmShakeStarted = -1.0f,                // the current screen shake; below 0 none
 21 FLOAT3D m_vShakePos = FLOAT3D(0.0f, 0.0f, 0.0f), // its epicentre
 22 FLOAT m_fShakeFalloff = 100.0f,                // where the shake has faded to nothing
 23 FLOAT m_fShakeFade = 1.0f,                     // how fast it decays
 24 FLOAT m_fShakeIntensityY = 1.0f,
 25 FLOAT m_fShakeFrequencyY = 1.0f,               // Hz
 26 FLOAT m_fShakeIntensityB = 1.0f,               // degrees of banking
 27 FLOAT m_fShakeFrequencyB = 1.0f,
 31 FLOAT m_fShakeIntensityZ = 1.0f,
 32 FLOAT m_fShakeFrequencyZ = 1.0f,
 33 BOOL m_bShakeFadeIn = FALSE,                   // the shake builds up before it decays
 28 CEntityPointer m_penEnvPartHolder "Environment Particles Holder" 'T',
 29 BOOL m_bNoQuickSaveOnLevelStart "No QuickSave on level start" = FALSE,
 41 FLOAT m_tmGlaringStarted = -1.0f,              // a screen glare; below 0 none
 42 FLOAT m_tmGlaringEnded = -1.0f,
 43 FLOAT m_fGlaringFadeInRatio = 0.1f,            // parts of the glare spent fading in and out
 44 FLOAT m_fGlaringFadeOutRatio = 0.1f,
 45 COLOR m_colGlare = 0xFFFFFF00,                 // its alpha is the glare's strength
 50 COLOR m_colBlendStart = 0xFFFFFF00,            // the world's blend without storm ...
 51 COLOR m_colBlendStop = 0xFFFFFFFF,             // ... and in full storm
 52 COLOR m_colShadeStart = 0xFFFFFFFF,            // the world's shade without storm ...
 53 COLOR m_colShadeStop = 0x7F7F7FFF,             // ... and in full storm
 55 BOOL m_bApplyShadingToModels "Apply shading to models" = FALSE,
 62 FLOAT m_tmStormAppearTime = 10.0f,             // seconds the storm takes to build up
 63 FLOAT m_tmStormDisappearTime = 10.0f,          // and to die down
 70 CEntityPointer m_penScrollHolder,              // the holders that show now
 71 CEntityPointer m_penTextFXHolder,
 72 CEntityPointer m_penCreditsHolder,
 73 CEntityPointer m_penHudPicFXHolder,

components:
  1 model   MODEL_WORLDSETTINGSCONTROLLER   "Models\\Editor\\WorldSettingsController.mdl",
  2 texture TEXTURE_WORLDSETTINGSCONTROLLER "Models\\Editor\\WorldSettingsController.tex",

functions:
  // How strong the storm is now, from 0 (none) to 1 (full): it builds up from its start over the
  // appear time, holds until its end and dies down over the disappear time; the factor never
  // leaves 0 .. 1, not at the end of a storm stopped while it built up, nor with no build-up time.
  FLOAT GetStormFactor(void)
  {
    const FLOAT t = _pTimer->GetLerpedCurrentTick();
    const FLOAT tmAppear = m_tmStormAppearTime;
    const FLOAT tmDisappear = m_tmStormDisappearTime;
    FLOAT fFactor;
    if (t <= m_tmStormStart || t >= m_tmStormEnd + tmDisappear) {
      fFactor = 0.0f;
    } else if (t > m_tmStormStart + tmAppear && t < m_tmStormEnd) {
      fFactor = 1.0f;
    } else if (t > m_tmStormEnd) {
      fFactor = 1.0f - (t - m_tmStormEnd) / tmDisappear;
    } else {
      fFactor = (t - m_tmStormStart) / tmAppear;
    }
    return Clamp(fFactor, 0.0f, 1.0f);
  }

  BOOL HandleEvent(const CEntityEvent &ee)
  {
    switch (ee.ee_slEvent) {
    case EVENTCODE_EScroll:
      KeepHolder(m_penScrollHolder, ((const EScroll &)ee).bStart, ((const EScroll &)ee).penSender);
      return TRUE;
    case EVENTCODE_ETextFX:
      KeepHolder(m_penTextFXHolder, ((const ETextFX &)ee).bStart, ((const ETextFX &)ee).penSender);
      return TRUE;
    case EVENTCODE_ECredits:
      KeepHolder(m_penCreditsHolder, ((const ECredits &)ee).bStart, ((const ECredits &)ee).penSender);
      return TRUE;
    case EVENTCODE_EHudPicFX:
      KeepHolder(m_penHudPicFXHolder, ((const EHudPicFX &)ee).bStart, ((const EHudPicFX &)ee).penSender);
      return TRUE;
    }
    return FALSE;
  }

  // The environment particles holder must be exactly of its class: one derived from it is
  // refused too.
  BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget)
  {
    if (slPropertyOffset == _offsetof(CWorldSettingsController, m_penEnvPartHolder)) {
      return penTarget != NULL && IsOfClass(penTarget, "EnvironmentParticlesHolder");
    }
    return CEntity::IsTargetValid(slPropertyOffset, penTarget);
  }

procedures:
  Main() {
    // the credits and HUD-picture holders are kept as they are
    m_penScrollHolder = NULL;
    m_penTextFXHolder = NULL;
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_WORLDSETTINGSCONTROLLER);
    SetModelMainTexture(TEXTURE_WORLDSETTINGSCONTROLLER);
    // no storm
    m_tmStormStart = 99999.0f;
    m_tmStormEnd = 100000.0f;
    return;
  }
};
