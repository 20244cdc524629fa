353
%{
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/World/Common/Properties.h>

#include <algorithm>
#include <cmath>
%}

uses "Engine/Physics/MovableModelEntity";
uses "Felmor/World/Common/Common";
uses "Felmor/World/Global";
uses "Felmor/Effects/BasicEffects";

// Launches an offspring from the creature that spits it.
event ELaunchLarvaOffspring {   // 0x1610000
  CEntityPointer penLauncher,
};

%{
#define OFFSPRING_PHYSICS 0x20000207UL
#define OFFSPRING_COLLISION 0x00237C02UL
#define OFFSPRING_SPEED 30.0f          // units per second straight ahead, at launch and at full pace
#define OFFSPRING_STEP 0.1f            // seconds between two steering steps
#define OFFSPRING_STAIN_DISTANCE 3.5f  // a brush polygon this near gets a stain and a shock wave
#define ENEMY_TARGET_PROPERTY 0x13603UL  // the enemy base's m_penEnemy
%}

// The larva's tail projectile: a squeaking creature that flies on its own drive, steers at its
// launcher's enemy for at most 12 s, bites the first thing it flies through and bursts. It can
// be shot down.
class CLarvaOffspring : CMovableModelEntity {
name "LarvaOffspring";
thumbnail "";
features "CanBePredictable";

properties:
  1 CEntityPointer m_penLauncher,                  // 0x16101: inflicts its damage
  5 CEntityPointer m_penTarget,                    // 0x16105
 11 FLOAT m_tmIgnoreLauncher = 0.0f,               // 0x1610B
 12 FLOAT m_fFlyTime = 0.0f,                       // 0x1610C
 13 FLOAT m_tmLaunched = 0.0f,                     // 0x1610D
 14 FLOAT m_fDamageAmount = 0.0f,                  // 0x1610E
 15 FLOAT m_fRangeDamageAmount = 0.0f,             // 0x1610F
 16 FLOAT m_fDamageHotSpotRange = 0.0f,            // 0x16110
 17 FLOAT m_fDamageFallOffRange = 0.0f,            // 0x16111
 18 FLOAT m_fSoundRange = 0.0f,                    // 0x16112
 19 BOOL m_bExplode = FALSE,                       // 0x16113
 24 FLOAT m_aRotateSpeed = 0.0f,                   // 0x16118: degrees per second
 25 FLOAT m_tmExpandBox = 0.0f,                    // 0x16119
 30 CSoundObject m_soEffect,                       // 0x1611E
 50 BOOL m_bUnused = TRUE,                         // 0x16132: kept for the worlds that hold it

components:
  1 class   CLASS_BASIC_EFFECT      "Classes\\BasicEffect.ecl",
 10 model   MODEL_OFFSPRING         "ModelsMP\\Enemies\\ExotechLarva\\Projectile\\TailProjectile.mdl",
 11 texture TEXTURE_OFFSPRING       "ModelsMP\\Enemies\\ExotechLarva\\Projectile\\TailProjectile.tex",
 12 sound   SOUND_SQUEAK            "ModelsMP\\Enemies\\ExotechLarva\\Sounds\\Squeak.wav",

functions:
  void Precache(void)
  {
    PrecacheSound(SOUND_SQUEAK);
    PrecacheModel(MODEL_OFFSPRING);
    PrecacheTexture(TEXTURE_OFFSPRING);
    PrecacheClass(CLASS_BASIC_EFFECT, BET_ROCKET);
    PrecacheClass(CLASS_BASIC_EFFECT, BET_SHOCKWAVE);
  }

  void PreMoving(void)
  {
    if (m_tmExpandBox > 0.0f && _pTimer->CurrentTick() > m_tmLaunched + m_tmExpandBox) {
      ChangeCollisionBoxIndexWhenPossible(1);
      m_tmExpandBox = 0.0f;
    }
    CMovableModelEntity::PreMoving();
  }

  // Who its damage comes from: the launcher, or the offspring itself without one.
  CEntity *Inflictor(void)
  {
    CEntity *pen = m_penLauncher;
    return pen != NULL ? pen : (CEntity *)this;
  }

  void InitializeProjectile(void)
  {
    // 1. it hunts its launcher's enemy
    CEntity *penLauncher = m_penLauncher;
    if (IsDerivedFromClass(penLauncher, "Enemy Base")) {
      m_penTarget = PropertyValue<CEntityPointer>(penLauncher, CEntityProperty::EPT_ENTITYPTR, ENEMY_TARGET_PROPERTY,
                                                  CEntityPointer());
    }
    // 2.
    InitAsModel();
    SetPhysicsFlags(OFFSPRING_PHYSICS);
    SetCollisionFlags(OFFSPRING_COLLISION);
    SetModel(MODEL_OFFSPRING);
    SetModelMainTexture(TEXTURE_OFFSPRING);
    en_pmoModelObject->StretchModel(FLOAT3D(4.0f, 4.0f, 4.0f));
    ModelChangeNotify();
    // 3.
    m_soEffect.Set3DParameters(50.0f, 10.0f, 1.0f, 1.0f);
    PlaySound(m_soEffect, SOUND_SQUEAK, SPF_LOOP | SPF_3D);
    // 4.
    CMovableEntity *penMover = NULL;
    if (penLauncher != NULL && (penLauncher->en_ulPhysicsFlags & EPF_ISMOVABLE)) {
      penMover = (CMovableEntity *)penLauncher;
    }
    LaunchAsPropelledProjectile(FLOAT3D(0.0f, 0.0f, -OFFSPRING_SPEED), penMover);
    SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
    // 5.
    m_fFlyTime = 12.0f;
    m_fDamageAmount = 10.0f;
    m_aRotateSpeed = 275.0f;
    en_fHealth = 10.0f;
  }

  // The bite: the explosion's share first, then the damage along the way it flew.
  void ProjectileTouch(CEntity *penHit)
  {
    ProjectileHit();
    FLOAT3D vDirection = -en_vGravityDir;
    const FLOAT fMove = en_vIntendedTranslation.Length();
    if (fMove > 0.5f) {
      vDirection = en_vIntendedTranslation / fMove;
    }
    InflictDirectDamage(penHit, Inflictor(), DMT_PROJECTILE, m_fDamageAmount * GetZelkorDamageMultiplier(m_penLauncher),
                        GetPlacement().pl_vPosition, vDirection);
  }

  void ProjectileHit(void)
  {
    const FLOAT3D vPos = GetPlacement().pl_vPosition;
    // 1.
    if (m_bExplode) {
      InflictRangeDamage(Inflictor(), DMT_EXPLOSION, m_fRangeDamageAmount * GetZelkorDamageMultiplier(m_penLauncher),
                         vPos, m_fDamageHotSpotRange, m_fDamageFallOffRange);
    }
    // 2.
    if (m_fSoundRange > 0.0f) {
      ESound eSound;
      eSound.stType = ST_PROJECTILE_HIT;
      eSound.penTarget = m_penLauncher;
      const FLOAT3D vRange(m_fSoundRange, m_fSoundRange, m_fSoundRange);
      SendEventInRange(eSound, FLOATaabbox3D(vPos - vRange, vPos + vRange));
    }
  }

  // The burst: a rocket's explosion with debris and smoke, and on a brush close by a stain, a
  // shock wave and a flash along it.
  void LarvaTailExplosion(void)
  {
    ESpawnEffect ese;
    ese.colMultiplyColor = 0xFFFFFFFF;
    ese.vStretch = FLOAT3D(1.0f, 1.0f, 1.0f);
    // 1.
    ese.betType = BET_ROCKET;
    SpawnEffect(GetPlacement(), ese);
    // 2.
    CEntity *penLauncher = m_penLauncher;
    if (IsDerivedFromClass(penLauncher, "Player")) {
      SpawnRangeSound(penLauncher, this, ST_PLAYER, m_fSoundRange);
    }
    // 3.
    ese.betType = BET_EXPLOSION_DEBRIS;
    SpawnEffect(GetPlacement(), ese);
    ese.betType = BET_EXPLOSION_SMOKE;
    SpawnEffect(GetPlacement(), ese);
    // 4.
    FLOAT3D vPoint;
    FLOATplane3D plPlane;
    FLOAT fDistanceToEdge;
    if (GetNearestPolygon(vPoint, plPlane, fDistanceToEdge) == NULL ||
        (vPoint - GetPlacement().pl_vPosition).Length() > OFFSPRING_STAIN_DISTANCE) {
      return;
    }
    const FLOAT3D vNormal = (FLOAT3D &)plPlane;
    ese.vNormal = vNormal;
    ese.betType = BET_EXPLOSIONSTAIN;
    SpawnEffect(CPlacement3D(vPoint, ANGLE3D(0.0f, 0.0f, 0.0f)), ese);
    ese.betType = BET_SHOCKWAVE;
    SpawnEffect(CPlacement3D(vPoint, ANGLE3D(0.0f, 0.0f, 0.0f)), ese);
    ese.betType = BET_ROCKET_PLANE;
    SpawnEffect(CPlacement3D(vPoint + vNormal * 0.02f, ANGLE3D(0.0f, 0.0f, 0.0f)), ese);
  }

  // The clamp of a turn wanted within one step to the turning speed.
  FLOAT GetRotationSpeed(FLOAT aWanted, FLOAT aLimit, FLOAT tmStep)
  {
    if (aWanted < -aLimit * tmStep) {
      return -aLimit;
    }
    if (aWanted > aLimit * tmStep) {
      return aLimit;
    }
    return aWanted / tmStep;
  }

  void SpawnEffect(const CPlacement3D &plEffect, const ESpawnEffect &eSpawnEffect)
  {
    CEntityPointer penEffect = CreateEntity(plEffect, CLASS_BASIC_EFFECT);
    penEffect->Initialize(eSpawnEffect);
  }

  // One steering step: slower and turning harder while the target is off to the side or behind,
  // faster when it is far, and with a wobble while it lies ahead. Without a target the wanted
  // speeds of the last step stay; a target destroyed in flight is steered at where it was.
  void SteeringStep(void)
  {
    CEntity *penTarget = m_penTarget;
    if (penTarget == NULL) {
      return;
    }
    // 1.
    const EntityInfo *pei = (const EntityInfo *)penTarget->GetEntityInfo();
    FLOAT3D vAim;
    GetEntityInfoPosition(penTarget, pei != NULL ? (const FLOAT *)&pei->vSourceCenter : NULL, vAim);
    const FLOAT3D vToAim = vAim - GetPlacement().pl_vPosition;
    const FLOAT fDist = vToAim.Length();
    // at the aim point the heading is that of no direction, straight behind
    const FLOAT aH = GetRelativeHeading(fDist > 0.0f ? vToAim / fDist : vToAim);
    // 2. - 5.
    FLOAT aRotation = GetRotationSpeed(aH, m_aRotateSpeed, OFFSPRING_STEP);
    const FLOAT fAhead = (180.0f - std::fabs(aH)) / 180.0f * 0.5f;
    SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, -(0.5f + fAhead) * std::max(fDist / 100.0f, 1.0f) * OFFSPRING_SPEED));
    m_aRotateSpeed = (fAhead + 1.0f) * 75.0f;
    // 6. drawn at every step
    const FLOAT fRnd = FRnd();
    if (std::fabs(aH) < 30.0f) {
      aRotation += (fRnd - 0.5f) * 180.0f * std::min(fDist / 50.0f, 4.0f);
    }
    // 7.
    SetDesiredRotation(ANGLE3D(aRotation, 0.0f, 0.0f));
  }

  // What it flies through without biting: its launcher in the first second, its own kind, twisters.
  BOOL PassBites(CEntity *pen)
  {
    if (pen == m_penLauncher && !(_pTimer->CurrentTick() > m_tmIgnoreLauncher)) {
      return FALSE;
    }
    return !IsOfClass(pen, "LarvaOffspring") && !IsOfClass(pen, "Twister");
  }

procedures:
  LarvaOffspringGuidedSlide() {   // 0x1610001
    // 1. launched into something
    CEntity *penObstacle = NULL;
    if (CheckForCollisionNow(en_iCollisionBox, &penObstacle)) {
      ProjectileTouch(penObstacle);
      return EEnd();
    }
    // 2.
    while (_pTimer->CurrentTick() < m_tmLaunched + m_fFlyTime) {
      SteeringStep();
      wait(OFFSPRING_STEP) {
        on (EBegin) : { resume; }
        on (EPass ePass) : {
          if (PassBites(ePass.penOther)) {
            ProjectileTouch(ePass.penOther);
            return EEnd();
          }
          resume;
        }
        on (EDeath) : {
          ProjectileHit();
          return EEnd();
        }
        on (ETimer) : { stop; }
      }
    }
    return EEnd();
  }

  Main(ELaunchLarvaOffspring eLaunch) {
    // 1.
    m_penLauncher = eLaunch.penLauncher;
    SetPredictable(TRUE);
    m_tmIgnoreLauncher = _pTimer->CurrentTick() + 1.0f;
    // 2.
    InitializeProjectile();
    m_tmLaunched = _pTimer->CurrentTick();
    // 3.
    wait() {
      on (EBegin) : { call LarvaOffspringGuidedSlide(); }
      on (EEnd) : { stop; }
    }
    LarvaTailExplosion();
    Destroy();
    return;
  }
};
