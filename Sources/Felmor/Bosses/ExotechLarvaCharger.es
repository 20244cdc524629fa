351
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>

#include <algorithm>
#include <Felmor/World/Common/Properties.h>

#include <cmath>
%}

uses "Felmor/World/Common/Common";
uses "Felmor/World/Global";
uses "Felmor/Effects/Particles/Particles";

// TRUE asks for the energy beam to the larva, FALSE takes it away. It shares its code with the
// battery's state Destroyed: both classes have the id 351.
event EActivateBeam {   // 0x15F0000
  BOOL bTurnOn,
};

%{
#define CHARGER_BATTERIES 6
#define CHARGER_CHECK_TIME 0.5f               // seconds between two looks at the batteries
#define BATTERY_CLASS "ExotechLarvaBattery"
#define BATTERY_ACTIVE_PROPERTY 0x15F01UL     // the battery's m_bActive
#define CHARGER_ATTACHMENT_BEAM 0
#define CHARGER_ATTACHMENT_ELECTRICITY 1
#define CHARGER_PARTICLE_HEIGHT 0.2f          // the beams to the batteries start and end this high

// Where the battery slots lie in the charger, by slot.
static const SLONG _aslBatterySlotOffsets[CHARGER_BATTERIES] = {
  _offsetof(CExotechLarvaCharger, m_penBattery01), _offsetof(CExotechLarvaCharger, m_penBattery02),
  _offsetof(CExotechLarvaCharger, m_penBattery03), _offsetof(CExotechLarvaCharger, m_penBattery04),
  _offsetof(CExotechLarvaCharger, m_penBattery05), _offsetof(CExotechLarvaCharger, m_penBattery06),
};
%}

// The larva's floor charger: operational while at least one of its wall batteries works, it hums,
// shows its electricity and, when the larva asks, its energy beam and a beam from every working
// battery. When the last battery dies it shuts down for good. It cannot be damaged.
class CExotechLarvaCharger : CRationalEntity {
name "ExotechLarvaCharger";
thumbnail "Thumbnails\\ExotechLarvaCharger.tbn";

properties:
  1 BOOL m_bOperational = TRUE,                                                       // 0x15F01
  2 BOOL m_bBeamActive = FALSE,                                                       // 0x15F02
  3 FLOAT m_fStretch "Stretch" 'S' COLOR(0x7F0000FF) = 1.0f,                          // 0x15F03
  7 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "ExotechLarva Floor Charger",   // 0x15F07
  8 RANGE m_rSoundRange "Sound Range" COLOR(0x7F0000FF) = 100.0f,                     // 0x15F08
 10 CEntityPointer m_penBattery01 "Wall Battery 01" COLOR(0x7F0000FF),                // 0x15F0A
 11 CEntityPointer m_penBattery02 "Wall Battery 02" COLOR(0x7F0000FF),                // 0x15F0B
 12 CEntityPointer m_penBattery03 "Wall Battery 03" COLOR(0x7F0000FF),                // 0x15F0C
 13 CEntityPointer m_penBattery04 "Wall Battery 04" COLOR(0x7F0000FF),                // 0x15F0D
 14 CEntityPointer m_penBattery05 "Wall Battery 05" COLOR(0x7F0000FF),                // 0x15F0E
 15 CEntityPointer m_penBattery06 "Wall Battery 06" COLOR(0x7F0000FF),                // 0x15F0F
 20 BOOL m_bCustomShading "Custom Shading" COLOR(0x7F0000FF) = FALSE,                 // 0x15F14
 21 ANGLE3D m_aShadingDirection "Light direction" 'D' COLOR(0x7F0000FF) = ANGLE3D(45.0f, 45.0f, 45.0f), // 0x15F15
 22 COLOR m_colLight "Light Color" COLOR(0x7F0000FF) = 0xFFFFFF00,                    // 0x15F16
 23 COLOR m_colAmbient "Ambient Light Color" COLOR(0x7F0000FF) = 0x00000000,          // 0x15F17
 50 CSoundObject m_soSound,                                                           // 0x15F32

components:
  1 class   CLASS_BASIC_EFFECT        "Classes\\BasicEffect.ecl",
  2 class   CLASS_BLOOD_SPRAY         "Classes\\BloodSpray.ecl",
  5 model   MODEL_FLOOR_CHARGER       "ModelsMP\\Enemies\\ExotechLarva\\Charger\\FloorCharger.mdl",
  6 texture TEXTURE_FLOOR_CHARGER     "ModelsMP\\Enemies\\ExotechLarva\\Charger\\FloorCharger.tex",
  7 model   MODEL_BEAM                "ModelsMP\\Enemies\\ExotechLarva\\Charger\\Beam.mdl",
  8 texture TEXTURE_BEAM              "ModelsMP\\Enemies\\ExotechLarva\\Charger\\Beam.tex",
  9 model   MODEL_ELECTRICITY_BEAMS   "ModelsMP\\Enemies\\ExotechLarva\\Charger\\ElectricityBeams.mdl",
 10 texture TEXTURE_ELECTRICITY_BEAMS "ModelsMP\\Effects\\Laser\\Laser_Red.tex",
 50 sound   SOUND_HUM                 "ModelsMP\\Enemies\\ExotechLarva\\Charger\\Sounds\\FloorChargerHum.wav",
 51 sound   SOUND_SHUTDOWN            "ModelsMP\\Enemies\\ExotechLarva\\Charger\\Sounds\\FloorChargerShutdown.wav",

functions:
  const CTString &GetName(void) const
  {
    return m_strName;
  }

  BOOL IsTargetable(void) const
  {
    return TRUE;
  }

  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    if (m_bCustomShading) {
      colLight = m_colLight;
      colAmbient = m_colAmbient;
      AnglesToDirectionVector(m_aShadingDirection, vLightDirection);
      vLightDirection = -vLightDirection;
    }
    return TRUE;
  }

  // The battery slots take only batteries.
  BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget)
  {
    for (INDEX i = 0; i < CHARGER_BATTERIES; i++) {
      if (slPropertyOffset == BatterySlotOffset(i)) {
        return IsOfClass(penTarget, BATTERY_CLASS);
      }
    }
    return CEntity::IsTargetValid(slPropertyOffset, penTarget);
  }

  void Precache(void)
  {
    CRationalEntity::Precache();
    PrecacheModel(MODEL_ELECTRICITY_BEAMS);
    PrecacheModel(MODEL_BEAM);
    PrecacheTexture(TEXTURE_ELECTRICITY_BEAMS);
    PrecacheTexture(TEXTURE_BEAM);
    PrecacheSound(SOUND_HUM);
    PrecacheSound(SOUND_SHUTDOWN);
  }

  // The charger cannot be damaged.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
  }

  SLONG BatterySlotOffset(INDEX iSlot)
  {
    return _aslBatterySlotOffsets[iSlot];
  }

  // The battery in that slot while it works; NULL for an empty slot, a dead battery, or a slot
  // that holds anything but a battery (a world may hold what the editor would refuse).
  CEntity *WorkingBattery(INDEX iSlot)
  {
    CEntity *pen = *(CEntityPointer *)((UBYTE *)this + BatterySlotOffset(iSlot));
    if (pen == NULL || (pen->GetFlags() & ENF_DELETED) || !IsOfClass(pen, BATTERY_CLASS)) {
      return NULL;
    }
    return PropertyValue<BOOL>(pen, CEntityProperty::EPT_BOOL, BATTERY_ACTIVE_PROPERTY, FALSE) ? pen : NULL;
  }

  // Operational while a battery works; otherwise it shuts down: the beam off, the shut-down
  // sound in place of the hum, the electricity gone.
  void UpdateOperationalState(void)
  {
    for (INDEX i = 0; i < CHARGER_BATTERIES; i++) {
      if (WorkingBattery(i) != NULL) {
        m_bOperational = TRUE;
        return;
      }
    }
    m_bOperational = FALSE;
    EActivateBeam eab;
    eab.bTurnOn = FALSE;
    SendEvent(eab);
    PlaySound(m_soSound, SOUND_SHUTDOWN, SPF_3D);
    RemoveAttachmentFromModel(*en_pmoModelObject, CHARGER_ATTACHMENT_ELECTRICITY);
  }

  // While the beam is on, an energy beam from each working battery, which glows.
  void RenderParticles(void)
  {
    if (!m_bBeamActive) {
      return;
    }
    const FLOAT3D vUp(0.0f, CHARGER_PARTICLE_HEIGHT, 0.0f);
    const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
    for (INDEX i = 0; i < CHARGER_BATTERIES; i++) {
      CEntity *penBattery = WorkingBattery(i);
      if (penBattery == NULL) {
        continue;
      }
      Particles_Ghostbuster(GetPlacement().pl_vPosition + vUp, penBattery->GetPlacement().pl_vPosition + vUp, 32, 1.0f,
                            1.0f, 33.333332f);
      Particles_ModelGlow(penBattery, 1000000.0f, PT_STAR05, 1.0f + 0.5f * sin(4.0f * tmNow), 4.0f, 0.0f, 0xFFFFFF00);
    }
  }

procedures:
  ActivateBeam() {   // 0x15F0001
    CModelObject &mo = *en_pmoModelObject;
    AddAttachmentToModel(this, mo, CHARGER_ATTACHMENT_BEAM, MODEL_BEAM, TEXTURE_BEAM, 0, 0, 0);
    CAttachmentModelObject *pamo = mo.GetAttachmentModel(CHARGER_ATTACHMENT_BEAM);
    if (pamo != NULL) {
      pamo->amo_moModelObject.StretchModelRelative(FLOAT3D(m_fStretch, m_fStretch, m_fStretch));
    }
    m_bBeamActive = TRUE;
    return;
  }

  DeactivateBeam() {   // 0x15F0002
    RemoveAttachmentFromModel(*en_pmoModelObject, CHARGER_ATTACHMENT_BEAM);
    m_bBeamActive = FALSE;
    return;
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetFlags(GetFlags() | ENF_ALIVE);
    SetModel(MODEL_FLOOR_CHARGER);
    SetModelMainTexture(TEXTURE_FLOOR_CHARGER);
    en_pmoModelObject->StretchModel(FLOAT3D(m_fStretch, m_fStretch, m_fStretch));
    ModelChangeNotify();
    autowait(0.05f);

    m_soSound.Set3DParameters(m_rSoundRange, 0.5f * m_rSoundRange, 2.0f, 1.0f);
    m_bOperational = FALSE;
    m_bBeamActive = FALSE;
    // asleep until triggered: a beam asked for now is never shown
    wait() {
      on (EBegin) : { resume; }
      on (ETrigger) : { stop; }
      otherwise () : { resume; }
    }

    UpdateOperationalState();
    if (m_bOperational) {
      CModelObject &mo = *en_pmoModelObject;
      AddAttachmentToModel(this, mo, CHARGER_ATTACHMENT_ELECTRICITY, MODEL_ELECTRICITY_BEAMS, TEXTURE_ELECTRICITY_BEAMS,
                           0, 0, 0);
      CAttachmentModelObject *pamo = mo.GetAttachmentModel(CHARGER_ATTACHMENT_ELECTRICITY);
      if (pamo != NULL) {
        pamo->amo_moModelObject.StretchModel(FLOAT3D(m_fStretch, m_fStretch, m_fStretch));
      }
      PlaySound(m_soSound, SOUND_HUM, SPF_LOOP | SPF_3D);
    }
    while (TRUE) {
      wait(CHARGER_CHECK_TIME) {
        on (EBegin) : { resume; }
        on (EActivateBeam eab) : {
          if (eab.bTurnOn && !m_bBeamActive) {
            call ActivateBeam();
          }
          if (!eab.bTurnOn && m_bBeamActive) {
            call DeactivateBeam();
          }
          resume;
        }
        on (ETimer) : { stop; }
      }
      // once shut down, it never looks again
      if (m_bOperational) {
        UpdateOperationalState();
      }
    }
  }
};
