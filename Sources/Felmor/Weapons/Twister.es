507
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/World/Common/Common.h>
#include <Felmor/World/Common/Properties.h>

#include <cmath>

// the projectile's kind, an enum ProjectileType
#define PROPERTYID_PROJECTILE_TYPE 0x1F502

// an air body that weighs nothing, seeing from a metre up and aimed at below that
static EntityInfo _eiTwister = {EIBT_AIR, 0.0f, FLOAT3D(0.0f, 1.0f, 0.0f), FLOAT3D(0.0f, 0.75f, 0.0f)};

// the grenade, bomberman, lava comet, beast projectiles and the demon's and shooter's fireballs
static BOOL IsHeavyProjectileKind(INDEX iKind)
{
  return iKind == 1 || iKind == 13 || iKind == 50 || iKind == 51 || iKind == 52 || iKind == 62 || iKind == 71;
}
// the air elemental's wind blast
#define PROJECTILE_KIND_WIND_BLAST 75
%}

uses "Felmor/World/Global";
uses "Felmor/Weapons/Spinner";
uses "Felmor/Bosses/AirElemental";

// The launcher, the size and life of the twister and how it spins. It shares its code with the
// spawner projectile's event: each class takes only its own, as the one that starts it.
event ETwister {   // 0x1fb0000
  CEntityPointer penOwner,
  FLOAT fSize,
  FLOAT fDuration,
  INDEX iSgnSpin,      // 0 spins as 1
  BOOL bGrow,
  BOOL bMovingAllowed,
};

%{
void CTwister_OnPrecache(CDLLEntityClass *pdec, INDEX iUser)
{
  pdec->PrecacheClass(CLASS_SPINNER, -1);
  pdec->PrecacheModel(MODEL_TWISTER);
  pdec->PrecacheTexture(TEXTURE_TWISTER);
  pdec->PrecacheSound(SOUND_SPIN);
}
%}

// The air elemental's whirlwind: it spins up, wanders along a slowly curving path catching every
// movable entity that passes through it (each gets a spinner), and fades out. Its body is an
// editor model; the player sees its particle swirl and hears its spin.
class CTwister : CMovableModelEntity {
name "Twister";
thumbnail "";
features "ImplementsOnPrecache";

properties:
  1 CEntityPointer m_penOwner,                        // 0x1fb01: inflictor of its damage
  2 FLOAT m_fSize = 1.0f,                             // 0x1fb02: model stretch and particle scale
  3 FLOAT3D m_vSpeed = FLOAT3D(0, 0, 0),              // 0x1fb03: wandering speed
  4 INDEX m_iSgnSpin = 1,                             // 0x1fb04: spin sense, 1 or -1
  5 BOOL m_bGrow = TRUE,                              // 0x1fb05: the growing animation at start
  6 FLOAT m_tmLastMove = 0.0f,                        // 0x1fb06: the last turn of m_vSpeed
  7 FLOAT3D m_aSpeedRotation = FLOAT3D(0, 0, 0),      // 0x1fb07: turning of the path, heading per second
  8 BOOL m_bMoving = FALSE,                           // 0x1fb08: wandering
  9 BOOL m_bMovingAllowed = TRUE,                     // 0x1fb09
 10 FLOAT3D m_vSpare1 = FLOAT3D(0, 0, 0),             // 0x1fb0a
 11 FLOAT3D m_vSpare2 = FLOAT3D(0, 0, 0),             // 0x1fb0b
 12 FLOAT m_tmEnd = 0.0f,                             // 0x1fb0c: end of the wandering
 13 FLOAT m_fSizeFactor1 = 0.0f,                      // 0x1fb0d
 14 FLOAT m_fSizeFactor2 = 0.0f,                      // 0x1fb0e
 15 FLOAT m_fUpSpeed = 0.0f,                          // 0x1fb0f: base lift given to spinners
 16 FLOAT m_fSizeFactor3 = 0.0f,                      // 0x1fb10
 20 BOOL m_bFadeOut = FALSE,                          // 0x1fb14
 21 FLOAT m_tmFadeOutStart = 1000000.0f,              // 0x1fb15
 22 FLOAT m_fFadeOutDuration = 2.0f,                  // 0x1fb16
 23 FLOAT m_tmSpawn = 0.0f,                           // 0x1fb17: particle age
 50 CSoundObject m_soSpin,                            // 0x1fb32

components:
  1 class CLASS_SPINNER "Classes\\Spinner.ecl",                                      // 0x1fb01
 10 model MODEL_TWISTER "ModelsMP\\Enemies\\AirElemental\\Twister.mdl",               // 0x1fb0a
 11 texture TEXTURE_TWISTER "ModelsMP\\Enemies\\AirElemental\\Twister.tex",           // 0x1fb0b
200 sound SOUND_SPIN "ModelsMP\\Enemies\\AirElemental\\Sounds\\TwisterSpin.wav",     // 0x1fbc8

functions:
  // Fades the model out: the alpha follows the time left of the fade.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    if (m_bFadeOut) {
      const FLOAT fLeft = std::max(m_tmFadeOutStart + m_fFadeOutDuration - _pTimer->CurrentTick(), 0.0f);
      const UBYTE ubAlpha = (UBYTE)(INDEX)(fLeft / m_fFadeOutDuration * 255.0f);
      COLOR col = GetModelColor();
      SetModelColor((col & 0xFFFFFF00) | ubAlpha);
    }
    return CEntity::AdjustShadingParameters(vLightDirection, colLight, colAmbient);
  }

  // The swirl; a twister that stands in an air elemental grows with it.
  void RenderParticles(void)
  {
    if (m_bMovingAllowed) {
      Particles_Twister(this, m_fSize / 15.0f, m_tmSpawn, m_tmFadeOutStart, 1.0f);
      return;
    }
    FLOAT fK = 1.0f;
    if (GetParent() != NULL && IsOfClass(GetParent(), "AirElemental")) {
      fK = ((CAirElemental *)GetParent())->GetCurrentStretchRatio() * 6.0f + 1.0f;
    }
    Particles_Twister(this, m_fSize / 15.0f * fK, m_tmSpawn, m_tmFadeOutStart, fK * 0.5f);
  }

  // It cannot be damaged.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
  }

  void *GetEntityInfo(void)
  {
    return &_eiTwister;
  }

  // The path turns before the engine moves the twister.
  void PreMoving(void)
  {
    if (m_bMoving) {
      const FLOAT tmNow = _pTimer->CurrentTick();
      FLOATmatrix3D mTurn;
      MakeRotationMatrix(mTurn, m_aSpeedRotation * (tmNow - m_tmLastMove));
      m_vSpeed = mTurn * m_vSpeed;
      SetDesiredTranslation(m_vSpeed);
      m_tmLastMove = tmNow;
    }
    CMovableModelEntity::PreMoving();
  }

  // Catches one entity: hangs a spinner on it and hurts it a little.
  void SpinEntity(CEntity *pen)
  {
    if (IsOfClass(pen, "AirElemental") || IsOfClass(pen, "Twister") || IsDerivedFromClass(pen, "Item") ||
        !(pen->GetPhysicsFlags() & EPF_ISMOVABLE) || pen->GetChildOfClass("Spinner") != NULL) {
      return;
    }
    const BOOL bProjectile = IsOfClass(pen, "Projectile");
    const INDEX iKind = PropertyValue<INDEX>(pen, CEntityProperty::EPT_ENUM, PROPERTYID_PROJECTILE_TYPE, -1);
    if (bProjectile && iKind == PROJECTILE_KIND_WIND_BLAST) {
      return;
    }
    ESpinnerInit esi;
    esi.penTarget = pen;
    esi.penTwister = this;
    esi.bImpulse = FALSE;
    FLOAT fRotation = 180.0f;
    if (bProjectile && IsHeavyProjectileKind(iKind)) {
      esi.tmSpinTime = 2.5f;
      fRotation = 250.0f;
      esi.fUpSpeed = m_fUpSpeed * 0.75f;
    } else if (bProjectile) {
      esi.tmSpinTime = 1.5f;
      esi.fUpSpeed = m_fUpSpeed / 5.0f;
    } else if (IsOfClass(pen, "Cannon ball")) {
      esi.tmSpinTime = 0.2f;
      fRotation = 500.0f;
      esi.fUpSpeed = m_fUpSpeed * 3.0f;
    } else if (IsOfClass(pen, "Player")) {
      esi.tmSpinTime = 3.0f;
      fRotation = 220.0f;
      esi.fUpSpeed = m_fUpSpeed * (FRnd() * 0.4f + 0.4f);
      esi.bImpulse = TRUE;
      esi.tmImpulseDuration = FRnd() * 0.5f + 1.4f;
    } else {
      esi.tmSpinTime = 0.5f;
      esi.fUpSpeed = m_fUpSpeed;
    }
    esi.aRotation = FLOAT3D(-m_iSgnSpin * fRotation, 0.0f, 0.0f);
    CEntity *penSpinner = CreateEntity(pen->GetPlacement(), CLASS_SPINNER);
    penSpinner->Initialize(esi);
    penSpinner->SetParent(pen);
    FLOAT3D vDirection;
    AnglesToDirectionVector(GetPlacement().pl_aOrientation, vDirection);
    InflictDirectDamage(pen, m_penOwner, DMT_IMPACT, 2.0f, GetPlacement().pl_vPosition, vDirection);
  }

procedures:
  Main(ETwister et) {
    // 1: a size below 0 or not a number counts as 0, which the roots below cannot take
    m_penOwner = et.penOwner;
    m_iSgnSpin = et.iSgnSpin != 0 ? et.iSgnSpin : 1;
    m_fSize = et.fSize > 0.0f ? et.fSize : 0.0f;
    m_tmEnd = _pTimer->CurrentTick() + et.fDuration;
    m_bGrow = et.bGrow;
    m_bMovingAllowed = et.bMovingAllowed;
    // 2
    InitAsEditorModel();
    SetPhysicsFlags(0x40000223);
    SetCollisionFlags(0x3E0FC02);
    SetFlags(GetFlags() | ENF_TRANSPARENTTORAYS);
    SetModel(MODEL_TWISTER);
    SetModelMainTexture(TEXTURE_TWISTER);
    // 3
    const FLOAT fCube = pow(m_fSize, 0.33333f);
    m_fSizeFactor1 = 10.0f * fCube;
    m_fSizeFactor2 = 10.0f * fCube;
    m_fSizeFactor3 = 5.0f * fCube;
    m_fUpSpeed = sqrt(m_fSize);
    // 4-5
    en_pmoModelObject->StretchModel(FLOAT3D(m_fSize, m_fSize, m_fSize));
    ModelChangeNotify();
    m_tmSpawn = _pTimer->CurrentTick();

    // 0x1fb0001: the start delay
    wait(FRnd() * 0.25f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
    }

    // 0x1fb0002: the spin, its sound and the growing animation; 0x1fb0003 waits its length
    m_soSpin.Set3DParameters(50.0f, 10.0f, 1.0f, 1.0f);
    PlaySound(m_soSpin, SOUND_SPIN, SPF_3D | SPF_LOOP);
    SetDesiredRotation(ANGLE3D((FRnd() * 50.0f + 50.0f) * m_iSgnSpin, 0.0f, 0.0f));
    if (m_bGrow) {
      StartModelAnim(0, 12);
    }
    wait(en_pmoModelObject->GetAnimLength(0)) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
    }

    // 0x1fb0004: the path
    const FLOAT fSpeed = FRnd() * 5.0f + 5.0f;
    const FLOAT fHeading = FRnd() * 360.0f;
    m_vSpeed = FLOAT3D(Cos(fHeading) * fSpeed, 0.0f, Sin(fHeading) * fSpeed);
    m_bMoving = m_bMovingAllowed;

    // 0x1fb0007: the loop head, a new turning rate; 0x1fb0005 wanders and catches; 0x1fb0006 back
    while (_pTimer->CurrentTick() < m_tmEnd) {
      const FLOAT tmWait = FRnd() * 2.0f + 2.0f;
      m_aSpeedRotation = FLOAT3D(FRnd() * 8.0f + 8.0f, 0.0f, 0.0f);
      m_tmLastMove = _pTimer->CurrentTick();
      wait(tmWait) {
        on (EBegin) : { resume; }
        on (EPass ePass) : {
          CEntity *penPassing = ePass.penOther;
          if ((penPassing->GetRenderType() & 3) && (penPassing->GetPhysicsFlags() & EPF_ISMOVABLE) &&
              !IsOfClass(penPassing, "Twister")) {
            SpinEntity(penPassing);
          }
          resume;
        }
        on (ETimer) : { stop; }
      }
    }

    // 0x1fb0008: the fade-out, while it wanders on; 0x1fb0009 waits it out
    m_tmFadeOutStart = _pTimer->CurrentTick();
    m_bFadeOut = TRUE;
    m_fFadeOutDuration = 2.0f;
    wait(2.0f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
    }

    // 0x1fb000a
    Destroy();
    return;
  }
};
