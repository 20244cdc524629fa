602
%{
#include <Engine/Base/Anim.h>
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/World/World.h>

#include <algorithm>
%}

uses "Engine/Physics/MovableModelEntity";
uses "Felmor/World/Common/Common";
uses "Felmor/World/Global";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Effects/Particles/Particles";

// The trail a flying piece draws.
enum DebrisParticlesType {
  0 DPT_NONE "",
  1 DPT_BLOOD_TRAIL "",
  2 DPT_GRENADE_TRAIL "",
  3 DPT_COLORED_STARS_TRAIL "",
  4 DPT_BOMB_TRAIL "",
  5 DPT_AFTERBURNER "",
};

// Creates a piece with the thrower's model and textures (borrowed from its class components,
// never owned), stretched by fSize and then axis by axis by vStretch.
event ESpawnDebris {   // 0x25A0000
  enum EntityInfoBodyType eibtBodyType,
  CModelData *pmdModel,
  FLOAT fSize,
  CTextureData *ptdTexture,
  CTextureData *ptdReflection,
  CTextureData *ptdSpecular,
  CTextureData *ptdBump,
  INDEX iModelAnim,
  enum DebrisParticlesType dptParticles,
  enum BasicEffectType betStain,
  COLOR colDebris,
  BOOL bCustomShading,
  ANGLE3D aShadingDirection,
  COLOR colCustomAmbient,
  COLOR colCustomDiffuse,
  BOOL bSmallCollisionOnTouch,
  FLOAT fDustStretch,
  FLOAT3D vStretch,
  CEntityPointer penTouchEffects,
};

%{
#define DEBRIS_PHYSICS 0x60001206UL
#define DEBRIS_COLLISION_SMALL 0x0420UL
#define DEBRIS_COLLISION_BIG 0x37C02UL
#define DEBRIS_FLAG 0x40UL
#define DEBRIS_NO_SHADING 0x400000UL

// The standard entity information of a body type.
static void *DebrisEntityInfo(INDEX iBodyType)
{
  return (void *)GetStdEntityInfo((EntityInfoBodyType)iBodyType);
}
%}

class CDebris : CMovableModelEntity {
name "Debris";
thumbnail "";

properties:
  1 enum DebrisParticlesType m_dptParticles = DPT_NONE,       // 0x25A01
  2 INDEX m_iBodyType = 0,                                    // 0x25A02: an EntityInfoBodyType
  3 BOOL m_bFade = FALSE,                                     // 0x25A03
  4 FLOAT m_tmFadeStart = 0.0f,                               // 0x25A04
  5 FLOAT m_tmFadeTime = 0.0f,                                // 0x25A05
  6 FLOAT3D m_vLastStain = FLOAT3D(0, 0, 0),                  // 0x25A06
  7 INDEX m_iStainType = 0,                                   // 0x25A07: a BasicEffectType, 0 none
  8 INDEX m_ctLeftStains = 0,                                 // 0x25A08
  9 FLOAT m_tmStarted = 0.0f,                                 // 0x25A09
 10 FLOAT m_fReserved = 1.0f,                                 // 0x25A0A
 11 ANGLE3D m_aShadingDirection = ANGLE3D(0, 0, 0),           // 0x25A0B
 12 BOOL m_bCustomShading = FALSE,                            // 0x25A0C
 13 COLOR m_colCustomAmbient = 0xFFFFFFFF,                    // 0x25A0D
 14 COLOR m_colCustomDiffuse = 0xFFFFFFFF,                    // 0x25A0E
 15 BOOL m_bSmallCollisionOnTouch = FALSE,                    // 0x25A0F
 16 FLOAT m_fDustStretch = 0.0f,                              // 0x25A10: 0 no dust
 17 BOOL m_bTouched = FALSE,                                  // 0x25A11: a brush was hit
 18 CEntityPointer m_penTouchEffects,                         // 0x25A12

components:
  1 class CLASS_BASIC_EFFECT "Classes\\BasicEffect.ecl",

functions:
  void *GetEntityInfo(void)
  {
    return DebrisEntityInfo(m_iBodyType);
  }

  // Damage counts only after the first second, a cannon ball's explosion only after five.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    const FLOAT tmAge = _pTimer->CurrentTick() - m_tmStarted;
    if (tmAge < 1.0f || (dmtType == DMT_CANNONBALL_EXPLOSION && tmAge < 5.0f)) {
      return;
    }
    CMovableModelEntity::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  // The custom light when set; the fade in the model colour's alpha; never a shadow.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    if (m_bCustomShading) {
      colLight = m_colCustomDiffuse;
      colAmbient = m_colCustomAmbient;
      FLOAT3D vDirection;
      AnglesToDirectionVector(m_aShadingDirection, vDirection);
      vLightDirection = -vDirection;
    }
    if (m_bFade) {
      const FLOAT fLeft = std::max(m_tmFadeStart + m_tmFadeTime - _pTimer->CurrentTick(), 0.0f);
      const UBYTE ubAlpha = (UBYTE)(fLeft / m_tmFadeTime * 255.0f);
      SetModelColor((GetModelColor() & 0xFFFFFF00) | ubAlpha);
    }
    return FALSE;
  }

  void RenderParticles(void)
  {
    if (en_vCurrentTranslation.Length() < 0.1f) {
      return;
    }
    switch ((INDEX)m_dptParticles) {
      case DPT_BLOOD_TRAIL: Particles_BloodTrail(this); break;
      case DPT_GRENADE_TRAIL: Particles_GrenadeTrail(this); break;
      case DPT_COLORED_STARS_TRAIL: Particles_ColoredStarsTrail(this); break;
      case DPT_BOMB_TRAIL: Particles_BombTrail(this); break;
      case DPT_AFTERBURNER: Particles_AfterBurner(this, m_tmStarted, 0.5f, 0); break;
      default: break;
    }
  }

  void SpawnEffect(const CPlacement3D &plEffect, const ESpawnEffect &eSpawnEffect)
  {
    CEntityPointer penEffect = CreateEntity(plEffect, CLASS_BASIC_EFFECT);
    penEffect->Initialize(eSpawnEffect);
  }

  // A stain on the nearest brush polygon, when it is near, not near the last one and not the
  // seventh.
  void LeaveStain(void)
  {
    if (m_iStainType == 0 || m_ctLeftStains > 5) {
      return;
    }
    FLOAT3D vPoint;
    FLOATplane3D plPlane;
    FLOAT fDistanceToEdge;
    if (GetNearestPolygon(vPoint, plPlane, fDistanceToEdge) == NULL) {
      return;
    }
    if ((vPoint - m_vLastStain).Length() < 3.0f || (vPoint - GetPlacement().pl_vPosition).Length() >= 3.5f) {
      return;
    }
    m_vLastStain = vPoint;
    const FLOAT3D vNormal = (FLOAT3D &)plPlane;
    const FLOAT3D &v = en_vCurrentTranslation;
    const FLOAT3D vAlong = v - vNormal * (vNormal % v);
    ESpawnEffect ese;
    ese.colMultiplyColor = 0xFFFFFFFF;
    ese.betType = (BasicEffectType)m_iStainType;
    ese.vNormal = vNormal;
    ese.vDirection = vAlong;
    ese.vStretch = FLOAT3D(1.0f, Clamp(vAlong.Length() / 7.5f, 1.0f, 15.0f), 1.0f);
    const CPlacement3D plStain(vPoint + vNormal * (0.02f * (FRnd() + 0.5f)), ANGLE3D(0, 0, 0));
    SpawnEffect(plStain, ese);
    m_ctLeftStains++;
  }

  void Explode(void)
  {
    ESpawnEffect ese;
    ese.colMultiplyColor = 0xFFFFFFFF;
    ese.betType = BET_BOMB;
    ese.vStretch = FLOAT3D(0.3f, 0.3f, 0.3f);
    SpawnEffect(GetPlacement(), ese);
  }

  // The first brush hit's touch effects: copies of the holder's children, collected before any
  // copy is made (a copy joins the same children until it is detached), each started once.
  void StartTouchEffects(void)
  {
    CEntity *penHolder = m_penTouchEffects;
    CDynamicContainer<CEntity> cenChildren;
    FOREACHINLIST(CEntity, en_lnInParent, penHolder->en_lhChildren, itenChild) {
      cenChildren.Add(&*itenChild);
    }
    for (INDEX i = 0; i < cenChildren.Count(); i++) {
      CEntity *penCopy = GetWorld()->CopyEntityInWorld(cenChildren[i], GetPlacement(), TRUE);
      penCopy->SetParent(NULL);
      if (IsOfClass(penCopy, "SoundHolder")) {
        EStart eStart;
        eStart.penCaused = NULL;
        penCopy->SendEvent(eStart);
      } else {
        ETrigger eTrigger;
        eTrigger.penCaused = NULL;
        penCopy->SendEvent(eTrigger);
      }
    }
  }

  // The dust of the first brush hit, a quarter of its size above the piece.
  void RaiseDust(void)
  {
    ESpawnEffect ese;
    ese.colMultiplyColor = 0xFFFFFFFF;
    ese.betType = BET_DUST_FALL;
    ese.vNormal = FLOAT3D(0, 1, 0);
    ese.vStretch = FLOAT3D(m_fDustStretch, m_fDustStretch, m_fDustStretch);
    CPlacement3D plDust = GetPlacement();
    plDust.pl_vPosition += FLOAT3D(0, 1, 0) * (m_fDustStretch * 0.25f);
    SpawnEffect(plDust, ese);
  }

  // What a touch does; TRUE when the piece is to go (a robot piece at its first brush hit).
  BOOL Touched(const ETouch &eTouch)
  {
    if (eTouch.penOther->GetRenderType() == CEntity::RT_BRUSH) {
      if (m_penTouchEffects != NULL && !m_bTouched) {
        StartTouchEffects();
      }
      if (m_fDustStretch > 0.0f && !m_bTouched) {
        RaiseDust();
      }
      m_bTouched = TRUE;
      LeaveStain();
      if (m_iBodyType == EIBT_ROBOT) {
        Explode();
        SendEvent(EDeath());
        return TRUE;
      }
    }
    if (m_bSmallCollisionOnTouch) {
      SetCollisionFlags(DEBRIS_COLLISION_SMALL);
    }
    return FALSE;
  }

  void SetUp(const ESpawnDebris &eSpawn)
  {
    // 1.
    InitAsModel();
    SetPhysicsFlags(DEBRIS_PHYSICS);
    SetCollisionFlags(DEBRIS_COLLISION_SMALL);
    SetFlags(GetFlags() | DEBRIS_FLAG);
    en_fHealth = 25.0f;
    en_fBounceDampNormal = 0.15f;
    en_fBounceDampParallel = 0.5f;
    en_fJumpControlMultiplier = 0.0f;   // damps its spin: a piece at rest stops turning at once
    // 2.
    if (eSpawn.eibtBodyType == EIBT_WOOD || eSpawn.eibtBodyType == EIBT_ICE) {
      en_fDensity = 500.0f;
    } else {
      en_fDensity = 5000.0f;
      if (eSpawn.eibtBodyType == EIBT_FLESH) {
        en_fBounceDampNormal = 0.25f;
        en_fBounceDampParallel = 0.75f;
      }
    }
    // 3.
    m_dptParticles = eSpawn.dptParticles;
    if (m_dptParticles == DPT_AFTERBURNER) {
      Particles_AfterBurner_Prepare(this);
    }
    m_iStainType = eSpawn.betStain;
    m_iBodyType = eSpawn.eibtBodyType;
    // 4.
    CModelObject &mo = *en_pmoModelObject;
    mo.SetData(eSpawn.pmdModel);
    mo.mo_toTexture.SetData(eSpawn.ptdTexture);
    mo.mo_toReflection.SetData(eSpawn.ptdReflection);
    mo.mo_toSpecular.SetData(eSpawn.ptdSpecular);
    mo.mo_toBump.SetData(eSpawn.ptdBump);
    mo.PlayAnim(eSpawn.iModelAnim, APF_LOOPING);
    const FLOAT3D &v = eSpawn.vStretch;
    mo.StretchModel(FLOAT3D(eSpawn.fSize * v(1), eSpawn.fSize * v(2), eSpawn.fSize * v(3)));
    SetModelColor(eSpawn.colDebris | 0xFF);
    // 5.
    m_bCustomShading = eSpawn.bCustomShading;
    if (m_bCustomShading) {
      SetFlags(GetFlags() | DEBRIS_NO_SHADING);
    }
    m_aShadingDirection = eSpawn.aShadingDirection;
    m_colCustomAmbient = eSpawn.colCustomAmbient;
    m_colCustomDiffuse = eSpawn.colCustomDiffuse;
    m_bSmallCollisionOnTouch = eSpawn.bSmallCollisionOnTouch;
    m_fDustStretch = eSpawn.fDustStretch;
    m_penTouchEffects = eSpawn.penTouchEffects;
    // 6.
    ModelChangeNotify();
    FLOATaabbox3D box;
    GetBoundingBox(box);
    const FLOAT3D vSize = box.Size();
    const FLOAT fExtent = std::max(vSize(1), std::max(vSize(2), vSize(3)));
    if (fExtent > 0.5f) {
      SetCollisionFlags(DEBRIS_COLLISION_BIG);
    }
    en_fCollisionSpeedLimit += 10.0f * fExtent;
    // 7.
    m_bFade = FALSE;
    m_vLastStain = FLOAT3D(32000.0f, 32000.0f, 32000.0f);
    m_ctLeftStains = 0;
    m_tmStarted = _pTimer->CurrentTick();
    m_bTouched = FALSE;
  }

procedures:
  Main(ESpawnDebris eSpawn) {
    // a thrower without the model gives none: the piece goes at once
    if (eSpawn.pmdModel == NULL) {
      Destroy();
      return;
    }
    SetUp(eSpawn);
    // 8. the flight
    wait(3.0f + 2.0f * FRnd()) {
      on (EBegin) : { resume; }
      on (ETouch eTouch) : {
        Touched(eTouch);
        resume;
      }
      on (EDeath) : {
        Destroy();
        return;
      }
      on (ETimer) : { stop; }
    }
    // 9. the fade
    SetCollisionFlags(DEBRIS_COLLISION_SMALL);
    m_tmFadeStart = _pTimer->CurrentTick();
    m_tmFadeTime = 5.0f;
    m_bFade = TRUE;
    wait(5.0f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
    }
    Destroy();
    return;
  }
};
