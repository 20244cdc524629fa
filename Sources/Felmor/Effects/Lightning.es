607
%{
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
%}

uses "Engine/Physics/Movable";
uses "Felmor/World/Common/Common";
uses "Felmor/World/WorldSettingsController";
uses "Felmor/World/Light";
uses "Felmor/Effects/Particles/Particles";

%{
// A thunder: its sound component, and how long after the sound starts the bolt strikes.
struct ThunderInfo {
  INDEX ti_iSound;
  FLOAT ti_fThunderStrikeDelay;
};

static const ThunderInfo _atiThunderSounds[] = {
  {SOUND_THUNDER1, 0.6f},
  {SOUND_THUNDER2, 0.0f},
  {SOUND_THUNDER3, 0.0f},
};
%}

// A bolt that strikes from here to a marker when triggered: it flashes the world through the
// world settings controller, plays a light animation on its light and thunders, with the flash
// or after a delay. A storm controller triggers its lightnings at random.
class CLightning : CMovableModelEntity {
name "Lightning";
thumbnail "Thumbnails\\Lightning.tbn";
features "HasName", "IsTargetable";

properties:
  1 CEntityPointer m_penTarget "Target" 'T' COLOR(0x0000FFFF),   // 0x25F01
  2 CEntityPointer m_penWSC,                                      // 0x25F02
  3 CTString m_strName "Name" 'N' = "Lightning",                  // 0x25F03
  4 FLOAT m_tmLightningStart = -1.0f,                             // 0x25F04: the last strike, -1 none
  5 CSoundObject m_soThunder,                                     // 0x25F05
  6 BOOL m_bBackground "Background" 'B' = FALSE,                  // 0x25F06
  7 CEntityPointer m_penLight "Light" 'L' COLOR(0x00FFFFFF),      // 0x25F07
  8 ANIMATION m_iLightAnim "Light Animation" 'A' = 0,             // 0x25F08
  9 INDEX m_iSoundPlaying = 0,                                    // 0x25F09: the thunder's row
 10 FLOAT m_fLightningPower "Lightning power" 'P' = 1.0f,         // 0x25F0A
 11 FLOAT m_tmSoundDelay "Sound delay" 'D' = 0.0f,                // 0x25F0B

components:
  1 model   MODEL_TELEPORT        "Models\\Editor\\Teleport.mdl",
  2 texture TEXTURE_BOUNDINGBOX   "Models\\Editor\\BoundingBox.tex",
  3 sound   SOUND_THUNDER1        "Sounds\\Environment\\Thunders\\Thunder1.wav",
  4 sound   SOUND_THUNDER2        "Sounds\\Environment\\Thunders\\Thunder2.wav",
  5 sound   SOUND_THUNDER3        "Sounds\\Environment\\Thunders\\Thunder3.wav",

functions:
  void Precache(void)
  {
    CMovableModelEntity::Precache();
    PrecacheSound(SOUND_THUNDER1);
    PrecacheSound(SOUND_THUNDER2);
    PrecacheSound(SOUND_THUNDER3);
  }

  // The editor lists the animations of the light's animation file.
  CAnimData *GetAnimData(SLONG slPropertyOffset)
  {
    if (slPropertyOffset != _offsetof(CLightning, m_iLightAnim) || m_penLight == NULL) {
      return NULL;
    }
    if (!IsOfClass(m_penLight, "Light")) {
      WarningMessage("Target '%s' is not of light class!", m_penLight->GetName().str_String);
      return NULL;
    }
    return ((CLight &)*m_penLight).m_aoLightAnimation.GetData();
  }

  // The bolt shows for 1.5 s after the strike.
  void RenderParticles(void)
  {
    if (m_penTarget == NULL || m_tmLightningStart == -1.0f) {
      return;
    }
    const FLOAT tmPassed = _pTimer->GetLerpedCurrentTick() - m_tmLightningStart;
    const FLOAT3D vSource = GetPlacement().pl_vPosition;
    const FLOAT3D vTarget = m_penTarget->GetPlacement().pl_vPosition;
    if (tmPassed > 0.0f && tmPassed < 1.5f && vSource != vTarget) {
      Particles_Lightning(vSource, vTarget, m_tmLightningStart);
    }
  }

  // The thunder playing. A saved game may hold any row there: one outside the table is taken as
  // the first, and told.
  INDEX ThunderRow(void)
  {
    const INDEX ctRows = (INDEX)(sizeof(_atiThunderSounds) / sizeof(_atiThunderSounds[0]));
    if (m_iSoundPlaying < 0 || m_iSoundPlaying >= ctRows) {
      CPrintF("Lightning: thunder %d is out of range, 0 is taken\n", m_iSoundPlaying);
      m_iSoundPlaying = 0;
    }
    return m_iSoundPlaying;
  }

  // The flash: the world's shading through the controller, and the light's animation.
  void Strike(void)
  {
    m_tmLightningStart = _pTimer->CurrentTick();
    // the controller Main found; a saved game may name an entity of another class there
    CEntity *penWSC = m_penWSC;
    if (penWSC != NULL && IsOfClass(penWSC, "WorldSettingsController")) {
      CWorldSettingsController *pwsc = (CWorldSettingsController *)penWSC;
      pwsc->m_tmLightningStart = m_tmLightningStart;
      pwsc->m_fLightningPower = m_fLightningPower;
    }
    if (m_penLight != NULL) {
      EChangeAnim eChange;
      eChange.iDiffuseLightAnim = m_iLightAnim;
      eChange.bDiffuseLightLoop = FALSE;
      m_penLight->SendEvent(eChange);
    }
  }

procedures:
  // Declared first, so that its state is 0x25F0000.
  LightningStike() {
    // 1. Thunder2 or Thunder3 with the flash, Thunder1 after a delay
    m_iSoundPlaying = (IRnd() & 1) ? 2 : 1;
    if (m_tmSoundDelay != 0.0f) {
      m_iSoundPlaying = 0;
    }
    // 2.
    m_soThunder.so_spNew.sp_fLeftVolume = m_fLightningPower * 1.5f * 0.25f;
    m_soThunder.so_spNew.sp_fRightVolume = m_fLightningPower * 1.5f * 0.25f;
    m_soThunder.so_spNew.sp_fPitchShift = 0.9f + 0.3f * FRnd();
    // 3.
    if (m_tmSoundDelay == 0.0f) {
      PlaySound(m_soThunder, _atiThunderSounds[ThunderRow()].ti_iSound, 0);
    }
    // 4. a trigger meanwhile goes down to Main, which strikes anew
    if (_atiThunderSounds[ThunderRow()].ti_fThunderStrikeDelay > 0.0f) {
      autowait(_atiThunderSounds[ThunderRow()].ti_fThunderStrikeDelay);
    }
    // 5.
    Strike();
    // 6.
    if (m_tmSoundDelay != 0.0f) {
      autowait(m_tmSoundDelay);
      PlaySound(m_soThunder, _atiThunderSounds[ThunderRow()].ti_iSound, 0);
    }
    // 7. the rest of the thunder, deaf to triggers
    wait(GetSoundLength(_atiThunderSounds[ThunderRow()].ti_iSound) -
         _atiThunderSounds[ThunderRow()].ti_fThunderStrikeDelay) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { resume; }
    }
    UnsetTimer();
    return;
  }

  Main() {
    // 1.
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_TELEPORT);
    SetModelMainTexture(TEXTURE_BOUNDINGBOX);
    if (m_bBackground) {
      SetFlags(GetFlags() | ENF_BACKGROUND);
    } else {
      SetFlags(GetFlags() & ~ENF_BACKGROUND);
    }

    // 2. and 3. inert without a controller or a marker to strike
    m_penWSC = GetWSC(this);
    if (m_penWSC == NULL || m_penTarget == NULL) {
      return;
    }
    if (!IsOfClass(m_penTarget, "Marker")) {
      WarningMessage("Target '%s' is not of Marker class!", m_penTarget->GetName().str_String);
      return;
    }

    // 4. the editor model spans the gap to the target
    const FLOAT3D vSource = GetPlacement().pl_vPosition;
    const FLOAT3D vToTarget = m_penTarget->GetPlacement().pl_vPosition - vSource;
    const FLOAT fDistance = vToTarget.Length();
    if (fDistance > 0.0f) {
      ANGLE3D aAim;
      DirectionVectorToAngles(vToTarget / fDistance, aAim);
      SetPlacement(CPlacement3D(vSource, aAim));
    }
    en_pmoModelObject->StretchModel(FLOAT3D(1.0f, 1.0f, -fDistance));
    ModelChangeNotify();

    // 5.
    m_fLightningPower = Clamp(m_fLightningPower, 0.0f, 1.0f);

    // 6.
    wait(0.1f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { resume; }
    }
    wait() {
      on (EBegin) : { resume; }
      on (ETrigger) : {
        call LightningStike();
        resume;
      }
      otherwise () : { resume; }
    }
  }
};
