321
%{
#include <Engine/Base/Anim.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/World/Common/Common.h>

// its body and how it moves and touches
#define DRAGONMAN_PHYSICS 0x40000287UL
#define DRAGONMAN_COLLISION 0x37c02UL
// the model's animations
#define DRAGONMAN_ANIM_AIR_STRIKE 1
#define DRAGONMAN_ANIM_AIR_FIRE 2
#define DRAGONMAN_ANIM_AIR_DEATH 3
#define DRAGONMAN_ANIM_AIR_FLY 4
#define DRAGONMAN_ANIM_AIR_HOVER 5
#define DRAGONMAN_ANIM_AIR_WOUND 6          // and the next
#define DRAGONMAN_ANIM_GROUND_FIRE 8
#define DRAGONMAN_ANIM_GROUND_FLAME 9
#define DRAGONMAN_ANIM_GROUND_DEATH 10      // and the next
#define DRAGONMAN_ANIM_GROUND_RUN 12
#define DRAGONMAN_ANIM_GROUND_STAND 13
#define DRAGONMAN_ANIM_TAKEOFF 14
#define DRAGONMAN_ANIM_LANDING 15
#define DRAGONMAN_ANIM_GROUND_WALK 16
#define DRAGONMAN_ANIM_GROUND_WOUND 17      // and the two next
// the collision boxes: on foot, flying, dead
#define DRAGONMAN_BOX_GROUND 0
#define DRAGONMAN_BOX_AIR 1
#define DRAGONMAN_BOX_DEAD 2
// a flame stream lasts until its first step this long after it began
#define DRAGONMAN_FLAME_TIME 1.29f
#define DRAGONMAN_FLAME_STEP 0.1f

// by size: soldier, sergeant, monster
static EntityInfo eiDragonmanFly[3] = {
  {EIBT_FLESH, 100.0f, FLOAT3D(0.0f, 0.0f, 0.0f), FLOAT3D(0.0f, 0.0f, 0.0f)},
  {EIBT_FLESH, 200.0f, FLOAT3D(0.0f, 0.0f, 0.0f), FLOAT3D(0.0f, 0.0f, 0.0f)},
  {EIBT_FLESH, 400.0f, FLOAT3D(0.0f, 0.0f, 0.0f), FLOAT3D(0.0f, 0.0f, 0.0f)},
};
static EntityInfo eiDragonmanStand[3] = {
  {EIBT_FLESH, 200.0f, FLOAT3D(0.0f, 1.55f, 0.0f), FLOAT3D(0.0f, 1.0f, 0.0f)},
  {EIBT_FLESH, 400.0f, FLOAT3D(0.0f, 3.1f, 0.0f), FLOAT3D(0.0f, 2.0f, 0.0f)},
  {EIBT_FLESH, 800.0f, FLOAT3D(0.0f, 6.2f, 0.0f), FLOAT3D(0.0f, 4.0f, 0.0f)},
};
// where the fireballs of Fire leave, by size, in its frame
static const FLOAT3D avDragonmanFirst[3] = {FLOAT3D(0.3f, 2.2f, -0.85f), FLOAT3D(0.6f, 4.4f, -1.7f), FLOAT3D(1.2f, 8.8f, -3.4f)};
static const FLOAT3D avDragonmanSecond[3] = {FLOAT3D(-0.3f, 1.7f, -0.85f), FLOAT3D(-0.6f, 3.4f, -1.7f), FLOAT3D(-1.2f, 6.8f, -3.4f)};
// where both fireballs of the air fire leave
static const FLOAT3D avDragonmanAirFire[3] = {FLOAT3D(0.0f, 0.25f, -1.5f), FLOAT3D(0.0f, 0.5f, -3.0f), FLOAT3D(0.0f, 1.0f, -6.0f)};
// where the flames leave, in the air and on the ground
static const FLOAT3D avDragonmanFlameAir[3] = {FLOAT3D(0.0f, 0.1f, -1.75f), FLOAT3D(0.0f, 0.2f, -3.5f), FLOAT3D(0.0f, 0.4f, -7.0f)};
static const FLOAT3D avDragonmanFlameGround[3] = {FLOAT3D(0.0f, 2.7f, -0.85f), FLOAT3D(0.0f, 5.4f, -1.7f), FLOAT3D(0.0f, 10.8f, -3.4f)};
%}

uses "Felmor/Enemies/EnemyFly";
uses "Felmor/Weapons/Projectile";

enum DragonmanType {
  0 DGT_SOLDIER "Soldier",
  1 DGT_SERGEANT "Sergeant",
  2 DGT_MONSTER "Monster",
};

// The winged dragon warrior in three sizes: two fireballs at range, and for the larger two a
// stream of flame at close range, the same in the air as on the ground.
class export CDragonman : CEnemyFly {
name "Dragonman";
thumbnail "Thumbnails\\Dragonman.tbn";

properties:
  1 enum DragonmanType m_dmtCharacter "Character" 'C' COLOR(0x7F0000FF) = DGT_SOLDIER,   // 0x14101
  2 FLOAT3D m_vFlameSource = FLOAT3D(0, 0, 0),   // where the last flame left
  3 CEntityPointer m_penFlame,                   // the newest flame of the stream
  4 BOOL m_bBurning = FALSE,                     // a flame stream runs
  5 FLOAT m_fFlameStartTime = 0.0f,

components:
  0 class   CLASS_BASE              "Classes\\EnemyFly.ecl",
  1 class   CLASS_DRAGONMAN_PROJECTILE "Classes\\Projectile.ecl",
  5 model   MODEL_DRAGONMAN         "Models\\Enemies\\Dragonman\\Dragonman.mdl",
  6 texture TEXTURE_SOLDIER         "Models\\Enemies\\Dragonman\\Dragonman01.tex",
  7 texture TEXTURE_SERGEANT        "Models\\Enemies\\Dragonman\\Dragonman02.tex",
  8 texture TEXTURE_MONSTER         "Models\\Enemies\\Dragonman\\Dragonman03.tex",
 50 sound   SOUND_IDLE              "Models\\Enemies\\Dragonman\\Sounds\\Idle.wav",
 51 sound   SOUND_SIGHT             "Models\\Enemies\\Dragonman\\Sounds\\Sight.wav",
 52 sound   SOUND_WOUND             "Models\\Enemies\\Dragonman\\Sounds\\Wound.wav",
 53 sound   SOUND_FIRE              "Models\\Enemies\\Dragonman\\Sounds\\Fire.wav",
 54 sound   SOUND_KICK              "Models\\Enemies\\Dragonman\\Sounds\\Kick.wav",
 55 sound   SOUND_DEATH             "Models\\Enemies\\Dragonman\\Sounds\\Death.wav",

functions:
  // Dragonmen never hurt one another.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (penInflictor != NULL && IsOfClass(penInflictor, "Dragonman")) {
      return;
    }
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  // The size as an index into the tables: the soldier's for any other value.
  INDEX SizeIndex(void) const
  {
    if (m_dmtCharacter == DGT_SERGEANT) {
      return 1;
    }
    if (m_dmtCharacter == DGT_MONSTER) {
      return 2;
    }
    return 0;
  }

  void *GetEntityInfo(void)
  {
    return m_bInAir ? &eiDragonmanFly[SizeIndex()] : &eiDragonmanStand[SizeIndex()];
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    CEnemyBase::FillEntityStatistics(pes);
    switch (m_dmtCharacter) {
    case DGT_SOLDIER: pes->es_strName += " Soldier"; break;
    case DGT_SERGEANT: pes->es_strName += " Sergeant"; break;
    case DGT_MONSTER: pes->es_strName += " Monster"; break;
    default: break;
    }
    return TRUE;
  }

  void StandingAnim(void)
  {
    StartModelAnim(m_bInAir ? DRAGONMAN_ANIM_AIR_HOVER : DRAGONMAN_ANIM_GROUND_STAND, APF_LOOPING | APF_NORESTART);
  }

  void WalkingAnim(void)
  {
    StartModelAnim(m_bInAir ? DRAGONMAN_ANIM_AIR_FLY : DRAGONMAN_ANIM_GROUND_WALK, APF_LOOPING | APF_NORESTART);
  }

  void RunningAnim(void)
  {
    StartModelAnim(m_bInAir ? DRAGONMAN_ANIM_AIR_FLY : DRAGONMAN_ANIM_GROUND_RUN, APF_LOOPING | APF_NORESTART);
  }

  void RotatingAnim(void)
  {
    StartModelAnim(m_bInAir ? DRAGONMAN_ANIM_AIR_FLY : DRAGONMAN_ANIM_GROUND_WALK, APF_LOOPING | APF_NORESTART);
  }

  // One random draw either way.
  INDEX AnimForDamage(FLOAT fDamage)
  {
    const ULONG ulRnd = IRnd();
    const INDEX iAnim = m_bInAir ? DRAGONMAN_ANIM_AIR_WOUND + (INDEX)(ulRnd & 1)
                                 : DRAGONMAN_ANIM_GROUND_WOUND + (INDEX)(ulRnd % 3);
    StartModelAnim(iAnim, 0);
    return iAnim;
  }

  INDEX AnimForDeath(void)
  {
    INDEX iAnim = DRAGONMAN_ANIM_AIR_DEATH;
    if (!m_bInAir) {
      iAnim = DRAGONMAN_ANIM_GROUND_DEATH + (INDEX)(IRnd() & 1);
    }
    StartModelAnim(iAnim, 0);
    return iAnim;
  }

  void DeathNotify(void)
  {
    ChangeCollisionBoxIndexWhenPossible(DRAGONMAN_BOX_DEAD);
    en_fDensity = 500.0f;
  }

  void IdleSound(void)
  {
    PlaySound(m_soSound, SOUND_IDLE, SPF_3D);
  }

  void SightSound(void)
  {
    PlaySound(m_soSound, SOUND_SIGHT, SPF_3D);
  }

  void WoundSound(void)
  {
    PlaySound(m_soSound, SOUND_WOUND, SPF_3D);
  }

  void DeathSound(void)
  {
    PlaySound(m_soSound, SOUND_DEATH, SPF_3D);
  }

  FLOAT AirToGroundAnim(void)
  {
    StartModelAnim(DRAGONMAN_ANIM_LANDING, 0);
    return GetAnimLength(DRAGONMAN_ANIM_LANDING);
  }

  FLOAT GroundToAirAnim(void)
  {
    StartModelAnim(DRAGONMAN_ANIM_TAKEOFF, 0);
    return GetAnimLength(DRAGONMAN_ANIM_TAKEOFF);
  }

  void ChangeCollisionToAir(void)
  {
    ChangeCollisionBoxIndexWhenPossible(DRAGONMAN_BOX_AIR);
  }

  void ChangeCollisionToGround(void)
  {
    ChangeCollisionBoxIndexWhenPossible(DRAGONMAN_BOX_GROUND);
  }

  /*------------------------------------------------------------------------------ helpers */

  // One fireball of its size from that offset, with its sound.
  void ShootFireball(const FLOAT3D &vOffset)
  {
    ShootProjectile(m_dmtCharacter == DGT_MONSTER ? PT_DRAGONMAN_STRONG : PT_DRAGONMAN, vOffset,
                    ANGLE3D(0.0f, 0.0f, 0.0f));
    PlaySound(m_soSound, SOUND_FIRE, SPF_3D);
  }

  // One flame of the stream: the one before draws towards it, it towards the dragonman.
  void FireFlame(void)
  {
    const FLOAT3D vOffset = m_bInAir ? avDragonmanFlameAir[SizeIndex()] : avDragonmanFlameGround[SizeIndex()];
    CEntityPointer penFlame = ShootProjectile(PT_FLAME, vOffset, ANGLE3D(0.0f, 0.0f, 0.0f));
    if (NewestFlame() != NULL) {
      NewestFlame()->m_penParticleSource = penFlame;
    }
    ((CProjectile *)&*penFlame)->m_penParticleSource = this;
    m_penFlame = penFlame;
    m_vFlameSource = GetPlacement().pl_vPosition + GetRotationMatrix() * vOffset;
  }

  // The end of a stream: its sound stops, and its newest flame draws towards nothing.
  void EndFlameStream(void)
  {
    m_soSound.Stop();
    if (NewestFlame() != NULL) {
      NewestFlame()->m_penParticleSource = NULL;
      m_penFlame = NULL;
    }
  }

  // The stream's newest flame while it lasts; NULL also for an entity of another class, as a saved
  // game may name there.
  CProjectile *NewestFlame(void)
  {
    CEntity *pen = m_penFlame;
    if (pen == NULL || (pen->GetFlags() & ENF_DELETED) || !IsOfClass(pen, "Projectile")) {
      return NULL;
    }
    return (CProjectile *)pen;
  }

  // The stream goes on until its time is up.
  BOOL FlameStreamGoesOn(void)
  {
    return _pTimer->CurrentTick() - m_fFlameStartTime < DRAGONMAN_FLAME_TIME;
  }

  // Turned at once to face the target, not moving.
  void FaceTarget(void)
  {
    if (HasEnemy()) {
      m_vDesiredPosition = m_penEnemy->GetPlacement().pl_vPosition;
    }
    m_fMoveSpeed = 0.0f;
    m_aRotateSpeed = 10000.0f;
  }

procedures:
  // Not entered: the enemy base calls its own wound state, which ends in the flying mover's.
  BeWounded(EDamage eDamage) : CEnemyFly::BeWounded {   // 0x1410000
    m_penFlame = NULL;
    jump CEnemyFly::BeWounded(eDamage);
  }

  // Not entered: its Fire replaces the enemy base's.
  FlyFire() : CEnemyFly::FlyFire {   // 0x1410001
    StartModelAnim(DRAGONMAN_ANIM_AIR_FIRE, 0);
    autowait(0.4f);
    ShootFireball(avDragonmanAirFire[SizeIndex()]);
    autowait(0.15f);
    ShootFireball(avDragonmanAirFire[SizeIndex()]);
    autowait(0.85f);
    return EReturn();
  }

  // Not entered: its Hit replaces the enemy base's.
  FlyHit() : CEnemyFly::FlyHit {   // 0x1410008
    if (CalcDist(m_penEnemy) <= 7.5f) {
      if (m_dmtCharacter == DGT_SERGEANT || m_dmtCharacter == DGT_MONSTER) {
        jump FlyBurn();
      }
      jump FlyOnEnemy();
    }
    m_fShootTime = _pTimer->CurrentTick() + 0.25f;
    return EReturn();
  }

  // Not entered: a swoop at the point above the target.
  FlyOnEnemy() {   // 0x1410009
    StartModelAnim(DRAGONMAN_ANIM_AIR_STRIKE, 0);
    {
      FLOAT3D vDirection = PlayerDestinationPos() - GetPlacement().pl_vPosition;
      vDirection.SafeNormalize();   // from the point itself: no swoop
      FLOATmatrix3D mT = GetRotationMatrix();
      mT.Transpose();
      SetDesiredTranslation(mT * vDirection * (1.9f * m_fFlyCloseRunSpeed));
    }
    PlaySound(m_soSound, SOUND_KICK, SPF_3D);
    SpawnReminder(this, 0.9f, 0);
    m_iChargeHitAnimation = DRAGONMAN_ANIM_AIR_STRIKE;
    m_fChargeHitDamage = m_dmtCharacter == DGT_SERGEANT || m_dmtCharacter == DGT_MONSTER ? 30.0f : 25.0f;
    m_fChargeHitSpeed = m_dmtCharacter == DGT_SERGEANT || m_dmtCharacter == DGT_MONSTER ? 20.0f : 15.0f;
    m_fChargeHitAngle = 0.0f;
    autocall CEnemyBase::ChargeHitEnemy() EReturn;
    StandingAnim();
    autowait(0.3f);
    return EReturn();
  }

  // Not entered: a flame stream in the air, moving as it burns.
  FlyBurn() {   // 0x141000E
    StartModelAnim(DRAGONMAN_ANIM_AIR_FIRE, 0);
    m_fFlameStartTime = _pTimer->CurrentTick();
    FireFlame();
    m_bBurning = TRUE;
    PlaySound(m_soSound, SOUND_FIRE, SPF_3D | SPF_LOOP);
    while (m_bBurning) {
      m_fMoveFrequency = DRAGONMAN_FLAME_STEP;
      wait(DRAGONMAN_FLAME_STEP) {
        on (EBegin) : {
          FaceTarget();
          FireFlame();
          if (!FlameStreamGoesOn()) {
            m_bBurning = FALSE;
            stop;
          }
          MovementAnimation(SetDesiredMovement());
          resume;
        }
        on (ETimer) : { stop; }
      }
    }
    EndFlameStream();
    StandingAnim();
    autowait(0.3f);
    return EReturn();
  }

  // Two fireballs, in the air as on the ground.
  Fire() : CEnemyBase::Fire {   // 0x1410015
    StartModelAnim(DRAGONMAN_ANIM_GROUND_FIRE, 0);
    autowait(0.3f);
    ShootFireball(avDragonmanFirst[SizeIndex()]);
    autowait(0.8f);
    ShootFireball(avDragonmanSecond[SizeIndex()]);
    autowait(0.55f);
    StandingAnim();
    autowait(0.05f + FRnd());
    return EReturn();
  }

  // The flame stream for the larger two when the target is near enough; the soldier only waits.
  Hit() : CEnemyBase::Hit {   // 0x141001E
    if ((m_dmtCharacter == DGT_SERGEANT && CalcDist(m_penEnemy) <= 6.0f) ||
        (m_dmtCharacter == DGT_MONSTER && CalcDist(m_penEnemy) <= 20.0f)) {
      jump BurnEnemy();
    }
    m_fShootTime = _pTimer->CurrentTick() + 0.25f;
    return EReturn();
  }

  // A flame at once and one every step, turning to the target without moving, for 1.3 s.
  BurnEnemy() {   // 0x141001F
    StartModelAnim(DRAGONMAN_ANIM_GROUND_FLAME, 0);
    m_fFlameStartTime = _pTimer->CurrentTick();
    FireFlame();
    m_bBurning = TRUE;
    PlaySound(m_soSound, SOUND_FIRE, SPF_3D | SPF_LOOP);
    while (m_bBurning) {
      m_fMoveFrequency = DRAGONMAN_FLAME_STEP;
      wait(DRAGONMAN_FLAME_STEP) {
        on (EBegin) : {
          FaceTarget();
          SetDesiredMovement();
          FireFlame();
          if (!FlameStreamGoesOn()) {
            m_bBurning = FALSE;
            stop;
          }
          resume;
        }
        on (ETimer) : { stop; }
      }
    }
    EndFlameStream();
    StandingAnim();
    autowait(0.3f);
    return EReturn();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(DRAGONMAN_PHYSICS);
    SetCollisionFlags(DRAGONMAN_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);

    // the size: any other value is the monster
    FLOAT fStretch = 4.0f;
    FLOAT fWalkFactor = 2.0f;
    FLOAT fAttackFactor = 4.0f;
    SLONG idTexture = TEXTURE_MONSTER;
    if (m_dmtCharacter == DGT_SOLDIER) {
      fStretch = 1.0f;
      fWalkFactor = 1.0f;
      fAttackFactor = 1.0f;
      idTexture = TEXTURE_SOLDIER;
    } else if (m_dmtCharacter == DGT_SERGEANT) {
      fStretch = 2.0f;
      fWalkFactor = 1.5f;
      fAttackFactor = 2.0f;
      idTexture = TEXTURE_SERGEANT;
    }
    StretchModel(FLOAT3D(fStretch, fStretch, fStretch));
    ModelChangeNotify();
    if (m_dmtCharacter == DGT_SOLDIER) {
      en_fHealth = 150.0f;
      m_fDamageWounded = 100.0f;
      m_fCloseDistance = 0.0f;
      m_fStopDistance = 10.0f;
      m_fFlyCloseDistance = 12.5f;
      m_iScore = 1000;
    } else if (m_dmtCharacter == DGT_SERGEANT) {
      en_fHealth = 450.0f;
      m_fDamageWounded = 300.0f;
      m_fCloseDistance = 20.0f;
      m_fStopDistance = 0.0f;
      m_fFlyCloseDistance = 25.0f;
      m_iScore = 2000;
    } else {
      en_fHealth = 1350.0f;
      m_fDamageWounded = 1000.0f;
      m_fCloseDistance = 40.0f;
      m_fStopDistance = 0.0f;
      m_fFlyCloseDistance = 50.0f;
      m_iScore = 10000;
    }
    m_fMaxHealth = en_fHealth;

    en_tmMaxHoldBreath = 10.0f;
    en_fDensity = 2000.0f;
    SetModel(MODEL_DRAGONMAN);
    SetModelMainTexture(idTexture);

    // on the ground, its random draws in this order
    m_fWalkSpeed = (FRnd() * 1.5f + 2.5f) * fWalkFactor;
    m_aWalkRotateSpeed = FRnd() * 20.0f + 50.0f;
    m_fAttackRunSpeed = (FRnd() * 2.0f + 11.0f) * fAttackFactor;
    m_aAttackRotateSpeed = FRnd() * 75.0f + 350.0f;
    m_fCloseRunSpeed = (FRnd() * 2.0f + 6.0f) * fWalkFactor;
    m_aCloseRotateSpeed = FRnd() * 50.0f + 500.0f;
    m_fAttackDistance = 100.0f;
    m_fAttackFireTime = 3.0f;
    m_fCloseFireTime = 2.0f;
    m_fIgnoreRange = 200.0f;
    // in the air
    m_fFlyWalkSpeed = FRnd() * 0.5f + 2.0f;
    m_aFlyWalkRotateSpeed = FRnd() * 10.0f + 50.0f;
    m_fFlyAttackRunSpeed = FRnd() * 2.0f + 10.0f;
    m_aFlyAttackRotateSpeed = FRnd() * 75.0f + 350.0f;
    m_fFlyCloseRunSpeed = FRnd() * 2.0f + 9.0f;
    m_aFlyCloseRotateSpeed = FRnd() * 50.0f + 600.0f;
    m_fFlyAttackDistance = 100.0f;
    m_fFlyStopDistance = 0.0f;
    m_fFlyAttackFireTime = 3.0f;
    m_fFlyCloseFireTime = 2.0f;
    m_fFlyIgnoreRange = 200.0f;

    m_fBlowUpAmount = 100.0f;
    m_iBodyParts = 8;
    m_vFlameSource = FLOAT3D(0.0f, 0.0f, 0.0f);
    m_fGroundToAirSpeed = m_fFlyAttackRunSpeed;
    m_fAirToGroundSpeed = m_fFlyAttackRunSpeed * 2.0f;
    m_tmGroundToAirMin = 0.1f;
    m_tmGroundToAirMax = 0.1f;

    jump CEnemyFly::MainLoop();
  }
};
