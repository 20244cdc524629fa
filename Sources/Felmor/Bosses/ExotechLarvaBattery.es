351
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>

#include <algorithm>
%}

uses "Felmor/World/Common/Common";
uses "Felmor/World/Global";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Effects/BloodSpray";
uses "Felmor/Effects/Particles/Particles";

%{
#define BATTERY_COLLISION 0x37C02UL
#define BATTERY_SPRAY_TICKS 8        // at most one spray in this many ticks (0.4 s)
#define BATTERY_FIRST_MARK 0.66f     // of "Health": the glowing beam goes, and below it the battery burns
#define BATTERY_SECOND_MARK 0.33f    // of "Health": the plasma beam goes

// Positions of the model's attachments, and its animations.
#define BATTERY_ATTACHMENT_BEAM 0
#define BATTERY_ATTACHMENT_PLASMA_BEAM 1
#define BATTERY_ATTACHMENT_ELECTRICITY_1 2
#define BATTERY_ATTACHMENT_ELECTRICITY_2 3
#define BATTERY_ANIM_WORKING 0
#define BATTERY_ANIM_FIRST_DAMAGE 1
#define BATTERY_ANIM_SECOND_DAMAGE 2
#define BATTERY_ANIM_DEAD 3
#define BATTERY_ANIM_CHANGE 12UL      // no restart, smooth change
%}

// A wall battery that powers the larva's floor charger: the player shoots its glowing parts away
// in two steps until it explodes and goes dark. The charger reads m_bActive (0x15F01).
class CExotechLarvaBattery : CRationalEntity {
name "ExotechLarvaBattery";
thumbnail "Thumbnails\\ExotechLarvaBattery.tbn";

properties:
  1 BOOL m_bActive = TRUE,                                                            // 0x15F01
  2 FLOAT m_fHealth "Health" 'H' COLOR(0x7F0000FF) = 100.0f,                          // 0x15F02
  3 FLOAT m_fStretch "Stretch" 'S' COLOR(0x7F0000FF) = 1.0f,                          // 0x15F03
  4 FLOAT m_fBurnHealth = 0.0f,                                                       // 0x15F04
  5 CEntityPointer m_penSpray,                                                        // 0x15F05
  6 FLOAT m_tmLastSpray = 0.0f,                                                       // 0x15F06
  7 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "ExotechLarva Wall Battery",    // 0x15F07
 10 BOOL m_bCustomShading "Custom Shading" COLOR(0x7F0000FF) = FALSE,                 // 0x15F0A
 11 ANGLE3D m_aShadingDirection "Light direction" 'D' COLOR(0x7F0000FF) = ANGLE3D(45.0f, 45.0f, 45.0f), // 0x15F0B
 12 COLOR m_colLight "Light Color" COLOR(0x7F0000FF) = 0xFFFFFF00,                    // 0x15F0C
 13 COLOR m_colAmbient "Ambient Light Color" COLOR(0x7F0000FF) = 0x00000000,          // 0x15F0D
 20 CSoundObject m_soSound,                                                           // 0x15F14

components:
  1 class   CLASS_BASIC_EFFECT    "Classes\\BasicEffect.ecl",
  2 class   CLASS_BLOOD_SPRAY     "Classes\\BloodSpray.ecl",
  5 model   MODEL_WALL_CHARGER    "ModelsMP\\Enemies\\ExotechLarva\\Charger\\WallCharger.mdl",
  6 texture TEXTURE_WALL_CHARGER  "ModelsMP\\Enemies\\ExotechLarva\\Charger\\WallCharger.tex",
  7 model   MODEL_BEAM            "ModelsMP\\Enemies\\ExotechLarva\\Charger\\Beam.mdl",
  8 texture TEXTURE_BEAM          "ModelsMP\\Enemies\\ExotechLarva\\Charger\\Beam.tex",
 10 model   MODEL_PLASMA_BEAM     "ModelsMP\\Enemies\\ExotechLarva\\Charger\\PlasmaBeam.mdl",
 11 texture TEXTURE_PLASMA_BEAM   "ModelsMP\\Effects\\Laser\\Laser_Red.tex",
 12 model   MODEL_ELECTRICITY     "ModelsMP\\Enemies\\ExotechLarva\\Charger\\Electricity.mdl",
 13 texture TEXTURE_ELECTRICITY   "ModelsMP\\Enemies\\ExotechLarva\\Projectile\\Projectile.tex",
 50 sound   SOUND_SHUTDOWN        "ModelsMP\\Enemies\\ExotechLarva\\Charger\\Sounds\\WallChargerShutdown.wav",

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

  void Precache(void)
  {
    CRationalEntity::Precache();
    PrecacheSound(SOUND_SHUTDOWN);
    PrecacheModel(MODEL_WALL_CHARGER);
    PrecacheModel(MODEL_PLASMA_BEAM);
    PrecacheModel(MODEL_ELECTRICITY);
    PrecacheTexture(TEXTURE_WALL_CHARGER);
    PrecacheTexture(TEXTURE_PLASMA_BEAM);
    PrecacheTexture(TEXTURE_ELECTRICITY);
  }

  // Sparks at most every 0.4 s (none from fire), then the hit; each of the two marks of "Health"
  // it crosses downwards takes a glowing part and sets off explosions, the first mark first.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    // 1.
    if (en_fHealth < 0.0f) {
      return;
    }
    // 2.
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (dmtType != DMT_BURNING && m_tmLastSpray <= tmNow - BATTERY_SPRAY_TICKS * CTimer::TickQuantum) {
      SpawnSpray(vHitPoint);
      m_tmLastSpray = tmNow;
    }
    // 3.
    const FLOAT fBefore = en_fHealth;
    CLiveEntity::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
    const FLOAT fAfter = en_fHealth;
    // 4.
    const FLOAT fFirstMark = m_fHealth * BATTERY_FIRST_MARK;
    const FLOAT fSecondMark = m_fHealth * BATTERY_SECOND_MARK;
    if (fBefore > fFirstMark && fFirstMark >= fAfter) {
      RemoveAttachment(BATTERY_ATTACHMENT_BEAM);
      en_pmoModelObject->PlayAnim(BATTERY_ANIM_FIRST_DAMAGE, BATTERY_ANIM_CHANGE);
      SpawnExplosions();
    } else if (fBefore > fSecondMark && fSecondMark >= fAfter) {
      RemoveAttachment(BATTERY_ATTACHMENT_PLASMA_BEAM);
      en_pmoModelObject->PlayAnim(BATTERY_ANIM_SECOND_DAMAGE, BATTERY_ANIM_CHANGE);
      SpawnExplosions();
    }
  }

  // Electric sparks at the hit point, carried along with the battery.
  void SpawnSpray(const FLOAT3D &vHitPoint)
  {
    CEntityPointer penSpray = CreateEntity(CPlacement3D(vHitPoint, ANGLE3D(0.0f, 0.0f, 0.0f)), CLASS_BLOOD_SPRAY);
    m_penSpray = penSpray;
    penSpray->SetParent(this);
    ESpawnSpray eSpawnSpray;
    eSpawnSpray.sptType = SPT_ELECTRICITY_WO_BLOOD;
    eSpawnSpray.fDamagePower = 3.0f;
    eSpawnSpray.fSizeMultiplier = 1.0f;
    eSpawnSpray.vDirection = FLOAT3D(0.0f, 1.0f, 0.0f);
    eSpawnSpray.penOwner = this;
    eSpawnSpray.colTintColor = 0xFFFFFFFF;
    penSpray->Initialize(eSpawnSpray);
  }

  void RenderParticles(void)
  {
    if (en_fHealth < m_fBurnHealth) {
      Particles_Burning(this, 1.0f, std::min(0.99f, 1.0f - en_fHealth / m_fBurnHealth));
    }
    if (en_fHealth < 1.0f) {
      Particles_Smoke(this, FLOAT3D(0.0f, 0.0f, 0.25f * m_fStretch), 100, 6.0f, 0.4f, 4.0f * m_fStretch, 2.5f);
    }
  }

  void AddAttachments(void)
  {
    CModelObject &mo = *en_pmoModelObject;
    AddAttachmentToModel(this, mo, BATTERY_ATTACHMENT_BEAM, MODEL_BEAM, TEXTURE_BEAM, 0, 0, 0);
    AddAttachmentToModel(this, mo, BATTERY_ATTACHMENT_PLASMA_BEAM, MODEL_PLASMA_BEAM, TEXTURE_PLASMA_BEAM, 0, 0, 0);
    AddAttachmentToModel(this, mo, BATTERY_ATTACHMENT_ELECTRICITY_1, MODEL_ELECTRICITY, TEXTURE_ELECTRICITY, 0, 0, 0);
    AddAttachmentToModel(this, mo, BATTERY_ATTACHMENT_ELECTRICITY_2, MODEL_ELECTRICITY, TEXTURE_ELECTRICITY, 0, 0, 0);
  }

  void RemoveAttachment(INDEX iAttachment)
  {
    RemoveAttachmentFromModel(*en_pmoModelObject, iAttachment);
  }

  // Three cannon blasts strewn from the battery's placement, and the blast's damage around it.
  void SpawnExplosions(void)
  {
    ESpawnEffect ese;
    ese.betType = BET_CANNON;
    ese.colMultiplyColor = 0xFFFFFFFF;
    ese.vStretch = FLOAT3D(1.5f, 1.5f, 1.5f) * m_fStretch;
    CPlacement3D pl = GetPlacement();
    for (INDEX i = 0; i < 3; i++) {
      if (i > 0) {
        // two draws, in this order
        const FLOAT fDX = 0.5f * FRnd();
        const FLOAT fDY = 0.5f * FRnd();
        pl.pl_vPosition += FLOAT3D(fDX, fDY, 0.0f);
      }
      CEntityPointer penEffect = CreateEntity(pl, CLASS_BASIC_EFFECT);
      penEffect->Initialize(ese);
    }
    InflictRangeDamage(this, DMT_EXPLOSION, 25.0f, GetPlacement().pl_vPosition, 5.0f, 25.0f);
  }

procedures:
  // Dead: dark, smoking and burning where it is, for ever.
  Destroyed() {   // 0x15F0000
    m_bActive = FALSE;
    RemoveAttachment(BATTERY_ATTACHMENT_ELECTRICITY_1);
    RemoveAttachment(BATTERY_ATTACHMENT_ELECTRICITY_2);
    PlaySound(m_soSound, SOUND_SHUTDOWN, SPF_3D);
    en_pmoModelObject->PlayAnim(BATTERY_ANIM_DEAD, BATTERY_ANIM_CHANGE);
    SpawnExplosions();
    while (TRUE) {
      autowait(1.0f);
    }
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(BATTERY_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    SetModel(MODEL_WALL_CHARGER);
    SetModelMainTexture(TEXTURE_WALL_CHARGER);
    AddAttachments();
    en_pmoModelObject->StretchModel(FLOAT3D(m_fStretch, m_fStretch, m_fStretch));
    ModelChangeNotify();
    en_fHealth = m_fHealth;
    autowait(0.05f);

    m_soSound.Set3DParameters(100.0f, 50.0f, 3.5f, 1.0f);
    m_bActive = TRUE;
    m_fBurnHealth = m_fHealth * BATTERY_FIRST_MARK;
    en_pmoModelObject->PlayAnim(BATTERY_ANIM_WORKING, 0);
    wait() {
      on (EBegin) : { resume; }
      on (EDeath) : { jump Destroyed(); }
    }
  }
};
