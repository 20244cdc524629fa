324
%{
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/World/Common/Common.h>

#include <cmath>

// a walking model that meets models, brushes and projectiles
#define WALKER_PHYSICS 0x40000207UL
#define WALKER_COLLISION 0x37C02UL
#define WALKER_CORPSE_FLAG 0x40UL
#define WALKER_SESSION_DIFFICULTY 7

// the model's animations, attachments and boxes
#define WALKER_ANIM_STAND 1
#define WALKER_ANIM_STAND_FIGHT 2
#define WALKER_ANIM_FIRE_START 3
#define WALKER_ANIM_FIRE_END 4
#define WALKER_ANIM_FIRE_LEFT 5
#define WALKER_ANIM_FIRE_RIGHT 6
#define WALKER_ANIM_WALK_SERGEANT 7
#define WALKER_ANIM_WALK_SOLDIER 8
#define WALKER_ANIM_DEATH 9
#define WALKER_ATTACHMENT_ROCKET_RIGHT 0
#define WALKER_ATTACHMENT_ROCKET_LEFT 1
#define WALKER_ATTACHMENT_LASER_RIGHT 2
#define WALKER_ATTACHMENT_LASER_LEFT 3
#define WALKER_BOX_DEAD 1

// both variants: a machine of mass 1000 that sees from 5.4 m and is aimed at 4.5 m
static EntityInfo eiWalker = {EIBT_FLESH, 1000.0f, FLOAT3D(0.0f, 5.4f, 0.0f), FLOAT3D(0.0f, 4.5f, 0.0f)};
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Weapons/Projectile";

enum WalkerChar {
  0 WLC_SOLDIER "Soldier",
  1 WLC_SERGEANT "Sergeant",
};

%{
// Its four fire channels, in turn.
static CSoundObject CWalker::*const _asoFire[4] = {
  &CWalker::m_soFire1, &CWalker::m_soFire2, &CWalker::m_soFire3, &CWalker::m_soFire4};
%}

// The two-legged war machine: the small Soldier fires volleys of lasers from two guns, the big
// Sergeant a rocket from each launcher. When it falls it fires one last shot.
class export CWalker : CEnemyBase {
name "Walker";
thumbnail "Thumbnails\\Walker.tbn";

properties:
  1 enum WalkerChar m_wcCharacter "Character" 'C' = WLC_SOLDIER,   // 0x14401
  2 INDEX m_iLoopCounter = 0,             // 0x14402: lasers still to fire in the volley
  3 FLOAT m_fSize = 1.0f,                 // 0x14403: the model's size; scales the muzzles
  4 BOOL m_bWalkSoundPlaying = FALSE,     // 0x14404: the walking sound loops on m_soFeet
  5 FLOAT m_fThreatDistance = 5.0f,       // 0x14405
 10 CSoundObject m_soFeet,                // 0x1440a: walking
 11 CSoundObject m_soFire1,               // 0x1440b: the shots' four channels
 12 CSoundObject m_soFire2,               // 0x1440c
 13 CSoundObject m_soFire3,               // 0x1440d
 14 CSoundObject m_soFire4,               // 0x1440e

components:
  0 class   CLASS_BASE              "Classes\\EnemyBase.ecl",
  1 class   CLASS_PROJECTILE        "Classes\\Projectile.ecl",
  2 class   CLASS_BASIC_EFFECT      "Classes\\BasicEffect.ecl",
 10 model   MODEL_WALKER            "Models\\Enemies\\Walker\\Walker.mdl",
 11 texture TEXTURE_WALKER_SOLDIER  "Models\\Enemies\\Walker\\Walker02.tex",
 12 texture TEXTURE_WALKER_SERGEANT "Models\\Enemies\\Walker\\Walker01.tex",
 14 model   MODEL_LASER             "Models\\Enemies\\Walker\\Laser.mdl",
 15 texture TEXTURE_LASER           "Models\\Enemies\\Walker\\Laser.tex",
 16 model   MODEL_ROCKETLAUNCHER    "Models\\Enemies\\Walker\\RocketLauncher.mdl",
 17 texture TEXTURE_ROCKETLAUNCHER  "Models\\Enemies\\Walker\\RocketLauncher.tex",
 50 sound   SOUND_SOLDIER_IDLE      "Models\\Enemies\\Walker\\Sounds\\Soldier\\Idle.wav",
 51 sound   SOUND_SOLDIER_SIGHT     "Models\\Enemies\\Walker\\Sounds\\Soldier\\Sight.wav",
 53 sound   SOUND_SOLDIER_FIRE      "Models\\Enemies\\Walker\\Sounds\\Soldier\\Fire.wav",
 54 sound   SOUND_SOLDIER_DEATH     "Models\\Enemies\\Walker\\Sounds\\Soldier\\Death.wav",
 55 sound   SOUND_SOLDIER_WALK      "Models\\Enemies\\Walker\\Sounds\\Soldier\\Walk.wav",
 60 sound   SOUND_SERGEANT_IDLE     "Models\\Enemies\\Walker\\Sounds\\Sergeant\\Idle.wav",
 61 sound   SOUND_SERGEANT_SIGHT    "Models\\Enemies\\Walker\\Sounds\\Sergeant\\Sight.wav",
 63 sound   SOUND_SERGEANT_FIRE     "Models\\Enemies\\Walker\\Sounds\\Sergeant\\Fire.wav",
 64 sound   SOUND_SERGEANT_DEATH    "Models\\Enemies\\Walker\\Sounds\\Sergeant\\Death.wav",
 65 sound   SOUND_SERGEANT_WALK     "Models\\Enemies\\Walker\\Sounds\\Sergeant\\Walk.wav",

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheModel(MODEL_WALKER);
    if (m_wcCharacter != WLC_SOLDIER) {
      PrecacheSound(SOUND_SERGEANT_IDLE);
      PrecacheSound(SOUND_SERGEANT_SIGHT);
      PrecacheSound(SOUND_SERGEANT_DEATH);
      PrecacheSound(SOUND_SERGEANT_FIRE);
      PrecacheSound(SOUND_SERGEANT_WALK);
      PrecacheTexture(TEXTURE_WALKER_SERGEANT);
      PrecacheModel(MODEL_ROCKETLAUNCHER);
      PrecacheTexture(TEXTURE_ROCKETLAUNCHER);
      PrecacheClass(CLASS_PROJECTILE, PT_WALKERROCKET);
    } else {
      PrecacheSound(SOUND_SOLDIER_IDLE);
      PrecacheSound(SOUND_SOLDIER_SIGHT);
      PrecacheSound(SOUND_SOLDIER_DEATH);
      PrecacheSound(SOUND_SOLDIER_FIRE);
      PrecacheSound(SOUND_SOLDIER_WALK);
      PrecacheTexture(TEXTURE_WALKER_SOLDIER);
      PrecacheModel(MODEL_LASER);
      PrecacheTexture(TEXTURE_LASER);
      PrecacheClass(CLASS_PROJECTILE, PT_CYBORG_LASER);
    }
  }

  // Heavy bullets lose a third; walkers of one character never hurt each other.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (dmtType == DMT_BULLET && fDamageAmmount > 100.0f) {
      fDamageAmmount *= 0.666f;
    }
    if (penInflictor != NULL && IsOfClass(penInflictor, "Walker") &&
        ((CWalker *)penInflictor)->m_wcCharacter == m_wcCharacter) {
      return;
    }
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  void *GetEntityInfo(void)
  {
    return &eiWalker;
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TranslateConst("A Biomech blew %s away", 0), (const char *)strPlayerName);
    return str;
  }

  FLOAT GetCrushHealth(void)
  {
    if (m_wcCharacter == WLC_SERGEANT) {
      return 100.0f;
    }
    return 0.0f;
  }

  BOOL ForcesCannonballToExplode(void)
  {
    if (m_wcCharacter == WLC_SERGEANT) {
      return TRUE;
    }
    return CEnemyBase::ForcesCannonballToExplode();
  }

  FLOAT GetThreatDistance(void)
  {
    return m_fThreatDistance;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnmSoldier = ComputerMessageFile("Data\\Messages\\Enemies\\WalkerSmall.txt");
    static const CTFileName fnmSergeant = ComputerMessageFile("Data\\Messages\\Enemies\\WalkerBig.txt");
    if (m_wcCharacter == WLC_SERGEANT) {
      return fnmSergeant;
    }
    return fnmSoldier;
  }

  void StandingAnim(void)
  {
    DeactivateWalkingSound();
    StartModelAnim(WALKER_ANIM_STAND, APF_LOOPING | APF_NORESTART);
  }

  void StandingAnimFight(void)
  {
    DeactivateWalkingSound();
    StartModelAnim(WALKER_ANIM_STAND_FIGHT, APF_LOOPING | APF_NORESTART);
  }

  void WalkingAnim(void)
  {
    ActivateWalkingSound();
    if (m_wcCharacter == WLC_SERGEANT) {
      StartModelAnim(WALKER_ANIM_WALK_SERGEANT, APF_LOOPING | APF_NORESTART);
    } else {
      StartModelAnim(WALKER_ANIM_WALK_SOLDIER, APF_LOOPING | APF_NORESTART);
    }
  }

  void RunningAnim(void)
  {
    WalkingAnim();
  }

  void RotatingAnim(void)
  {
    WalkingAnim();
  }

  void IdleSound(void)
  {
    PlaySound(m_soSound, m_wcCharacter == WLC_SERGEANT ? SOUND_SERGEANT_IDLE : SOUND_SOLDIER_IDLE, SPF_3D);
  }

  void SightSound(void)
  {
    PlaySound(m_soSound, m_wcCharacter == WLC_SERGEANT ? SOUND_SERGEANT_SIGHT : SOUND_SOLDIER_SIGHT, SPF_3D);
  }

  void DeathSound(void)
  {
    PlaySound(m_soSound, m_wcCharacter == WLC_SERGEANT ? SOUND_SERGEANT_DEATH : SOUND_SOLDIER_DEATH, SPF_3D);
  }

  void EnemyPostInit(void)
  {
    m_soSound.Set3DParameters(160.0f, 50.0f, 1.0f, 1.0f);
    m_soFeet.Set3DParameters(160.0f, 50.0f, 1.0f, 1.0f);
    m_soFire1.Set3DParameters(160.0f, 50.0f, 1.0f, 1.0f);
    m_soFire2.Set3DParameters(160.0f, 50.0f, 1.0f, 1.0f);
    m_soFire3.Set3DParameters(160.0f, 50.0f, 1.0f, 1.0f);
    m_soFire4.Set3DParameters(160.0f, 50.0f, 1.0f, 1.0f);
  }

  /*---------------------------------------------------------------------------- helpers */

  // The walking sound loops once, however often walking starts.
  void ActivateWalkingSound(void)
  {
    if (!m_bWalkSoundPlaying) {
      PlaySound(m_soFeet, m_wcCharacter == WLC_SOLDIER ? SOUND_SOLDIER_WALK : SOUND_SERGEANT_WALK, SPF_3D | SPF_LOOP);
      m_bWalkSoundPlaying = TRUE;
    }
  }

  void DeactivateWalkingSound(void)
  {
    m_soFeet.Stop();
    m_bWalkSoundPlaying = FALSE;
  }

  // The lock-on pause between two shots, longer for the easy difficulties.
  FLOAT ShotPause(FLOAT tmEasy, FLOAT tmOther)
  {
    return GetSessionWord(WALKER_SESSION_DIFFICULTY) <= 0 ? tmEasy : tmOther;
  }

  // A rocket from one launcher (x 1 right, -1 left).
  void FireRocket(FLOAT fSide, CSoundObject &soChannel)
  {
    StartModelAnim(fSide > 0.0f ? WALKER_ANIM_FIRE_RIGHT : WALKER_ANIM_FIRE_LEFT, APF_LOOPING);
    ShootProjectile(PT_WALKERROCKET, FLOAT3D(2.5f * fSide * m_fSize, 5.0f * m_fSize, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f));
    PlaySound(soChannel, SOUND_SERGEANT_FIRE, SPF_3D);
  }

  // The volley's laser for the counter: even from the right gun, odd from the left, its sound on
  // the channel the counter picks.
  void FireLaser(void)
  {
    const BOOL bRight = (m_iLoopCounter % 2) == 0;
    StartModelAnim(bRight ? WALKER_ANIM_FIRE_RIGHT : WALKER_ANIM_FIRE_LEFT, APF_LOOPING);
    const FLOAT fSide = bRight ? 1.0f : -1.0f;
    ShootProjectile(PT_CYBORG_LASER, FLOAT3D(2.5f * fSide * m_fSize, 5.0f * m_fSize, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f));
    PlaySound(MemberOf(this, _asoFire[m_iLoopCounter % 4]), SOUND_SOLDIER_FIRE, SPF_3D);
  }

  // A projectile of that kind from the offset, pitched 5 to 15 degrees down.
  void FireDeathProjectile(const FLOAT3D &vOffset, enum ProjectileType eType)
  {
    CPlacement3D plProjectile(vOffset, ANGLE3D(0.0f, -5.0f - FRnd() * 10.0f, 0.0f));
    plProjectile.RelativeToAbsolute(GetPlacement());
    CEntityPointer penProjectile = CreateEntity(plProjectile, CLASS_PROJECTILE);
    ELaunchProjectile eLaunch;
    eLaunch.penLauncher = this;
    eLaunch.prtType = eType;
    penProjectile->Initialize(eLaunch);
  }

  void FireDeathRocket(const FLOAT3D &vOffset)
  {
    FireDeathProjectile(vOffset, PT_WALKERROCKET);
  }

  void FireDeathLaser(const FLOAT3D &vOffset)
  {
    FireDeathProjectile(vOffset, PT_CYBORG_LASER);
  }

  // The last shot as it falls, from above the body.
  void FireLastShot(void)
  {
    const FLOAT s = m_fSize;
    const FLOAT3D vOffset = (IRnd() & 1) == 0 ? FLOAT3D(0.0f, 7.0f * s, -2.0f * s) : FLOAT3D(3.75f * s, 4.2f * s, -2.5f * s);
    if (m_wcCharacter == WLC_SERGEANT) {
      FireDeathRocket(vOffset);
      PlaySound(m_soSound, SOUND_SERGEANT_FIRE, SPF_3D);
    } else if (m_wcCharacter == WLC_SOLDIER) {
      FireDeathLaser(vOffset);
      PlaySound(m_soFire2, SOUND_SOLDIER_FIRE, SPF_3D);
    }
  }

  // The dust of its fall.
  void SpawnFallDust(void)
  {
    const FLOAT x = m_wcCharacter == WLC_SERGEANT ? 4.0f : 2.0f;
    CPlacement3D plDust = GetPlacement();
    plDust.pl_vPosition += FLOAT3D(0.0f, 1.0f, 0.0f) * (0.35f * x);
    ESpawnEffect eSpawnEffect;
    eSpawnEffect.colMultiplyColor = 0xFFFFFFFF;
    eSpawnEffect.betType = BET_DUST_FALL;
    eSpawnEffect.vNormal = FLOAT3D(0.0f, 1.0f, 0.0f);
    eSpawnEffect.vStretch = FLOAT3D(1.5f * x, x, x);
    CEntityPointer penDust = CreateEntity(plDust, CLASS_BASIC_EFFECT);
    penDust->Initialize(eSpawnEffect);
  }

  // The end-of-fire animation's length; a tick's wait for one that is no number (a damaged
  // model), which would never end.
  FLOAT FireEndWait(void)
  {
    const FLOAT fLength = GetAnimLength(WALKER_ANIM_FIRE_END);
    return std::isfinite(fLength) ? fLength : 0.0f;
  }

procedures:
  // Two rockets from the Sergeant; a volley of lasers from alternating guns from the Soldier.
  Fire() : CEnemyBase::Fire {   // 0x1440000
    DeactivateWalkingSound();
    StartModelAnim(WALKER_ANIM_FIRE_START, 0);
    m_fLockOnEnemyTime = GetAnimLength(WALKER_ANIM_FIRE_START);
    autocall CEnemyBase::LockOnEnemy() EReturn;

    if (m_wcCharacter == WLC_SERGEANT) {
      FireRocket(1.0f, m_soFire1);
      m_fLockOnEnemyTime = ShotPause(1.0f, 0.5f);
      autocall CEnemyBase::LockOnEnemy() EReturn;
      FireRocket(-1.0f, m_soFire2);
    }

    if (m_wcCharacter == WLC_SOLDIER) {
      m_iLoopCounter = GetSessionWord(WALKER_SESSION_DIFFICULTY) <= 0 ? 4 : 8;
      while (m_iLoopCounter >= 1) {
        FireLaser();
        // no pause after the last
        if (m_iLoopCounter > 1) {
          m_fLockOnEnemyTime = ShotPause(0.4f, 0.1f);
          autocall CEnemyBase::LockOnEnemy() EReturn;
        }
        m_iLoopCounter--;
      }
    }

    StopMoving();
    MaybeSwitchToAnotherPlayer();
    StartModelAnim(WALKER_ANIM_FIRE_END, 0);
    autowait(FireEndWait());
    StandingAnimFight();
    autowait(0.1f + FRnd() * 0.1f);
    return EReturn();
  }

  // It falls, fires a last shot and raises the dust; the base's death sequence does the rest.
  Death() : CEnemyBase::Death {   // 0x1440010
    StopMoving();
    DeathSound();
    DeactivateWalkingSound();
    SetCollisionFlags(WALKER_COLLISION);
    SetFlags(GetFlags() | WALKER_CORPSE_FLAG);
    ChangeCollisionBoxIndexWhenPossible(WALKER_BOX_DEAD);
    StartModelAnim(WALKER_ANIM_DEATH, 0);
    autowait(0.9f);
    FireLastShot();
    autowait(0.25f);
    SpawnFallDust();
    autowait(0.35f);
    return EEnd();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(WALKER_PHYSICS);
    SetCollisionFlags(WALKER_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    if (m_wcCharacter == WLC_SERGEANT) {
      en_fHealth = 750.0f;
      m_fMaxHealth = 750.0f;
    } else {
      en_fHealth = 150.0f;
      m_fMaxHealth = 150.0f;
    }
    en_fDensity = 3000.0f;
    m_sptType = SPT_ELECTRICITY_SPARKS;
    SetModel(MODEL_WALKER);

    if (m_wcCharacter == WLC_SERGEANT) {
      m_fSize = 1.0f;
      SetModelMainTexture(TEXTURE_WALKER_SERGEANT);
      AddAttachment(WALKER_ATTACHMENT_ROCKET_RIGHT, MODEL_ROCKETLAUNCHER, TEXTURE_ROCKETLAUNCHER);
      AddAttachment(WALKER_ATTACHMENT_ROCKET_LEFT, MODEL_ROCKETLAUNCHER, TEXTURE_ROCKETLAUNCHER);
      StretchModel(FLOAT3D(1.0f, 1.0f, 1.0f));
      ModelChangeNotify();
      CAttachmentModelObject *pamoLeft = en_pmoModelObject->GetAttachmentModel(WALKER_ATTACHMENT_ROCKET_LEFT);
      if (pamoLeft != NULL) {
        pamoLeft->amo_moModelObject.StretchModel(FLOAT3D(-1.0f, 1.0f, 1.0f));
      }
      m_iScore = 7500.0f;
      m_fThreatDistance = 15.0f;
    } else {
      m_fSize = 0.5f;
      SetModelMainTexture(TEXTURE_WALKER_SOLDIER);
      AddAttachment(WALKER_ATTACHMENT_LASER_RIGHT, MODEL_LASER, TEXTURE_LASER);
      AddAttachment(WALKER_ATTACHMENT_LASER_LEFT, MODEL_LASER, TEXTURE_LASER);
      StretchModel(FLOAT3D(0.5f, 0.5f, 0.5f));
      ModelChangeNotify();
      CAttachmentModelObject *pamoLeft = en_pmoModelObject->GetAttachmentModel(WALKER_ATTACHMENT_LASER_LEFT);
      if (pamoLeft != NULL) {
        pamoLeft->amo_moModelObject.StretchModel(FLOAT3D(-0.5f, 0.5f, 0.5f));
      }
      m_iScore = 2000.0f;
      m_fThreatDistance = 5.0f;
    }

    m_fBlowUpAmount = 1e10f;
    if (m_fStepHeight == -1.0f) {
      m_fStepHeight = 4.0f;
    }
    StandingAnim();

    // the random speeds, drawn in this order
    const FLOAT fSpeed = FRnd() * 1.5f + 9.0f;
    const FLOAT aRotation = FRnd() * 50.0f + 500.0f;
    m_fAttackRunSpeed = fSpeed;
    m_fCloseRunSpeed = fSpeed;
    m_aWalkRotateSpeed = aRotation;
    m_aAttackRotateSpeed = aRotation / 2.0f;
    m_aCloseRotateSpeed = aRotation / 2.0f;
    m_fWalkSpeed = fSpeed / 2.0f;

    m_fStopDistance = 15.0f;
    m_fAttackDistance = 150.0f;
    m_fCloseDistance = 0.0f;
    m_fAttackFireTime = 3.0f;
    m_fCloseFireTime = 1.0f;
    m_fIgnoreRange = 300.0f;
    m_iBodyParts = 8;
    m_fDamageWounded = 100000.0f;

    jump CEnemyBase::MainLoop();
  }
};
