336
%{
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/World/Common/Common.h>

// a walking model that meets models, brushes and projectiles
#define DEMON_PHYSICS 0x40000207UL
#define DEMON_COLLISION 0x37C02UL

// the model's animations, attachments and boxes
#define DEMON_ANIM_STAND 3
#define DEMON_ANIM_CAST 4
#define DEMON_ANIM_CLAW 5
#define DEMON_ANIM_RUN 6
#define DEMON_ANIM_DEATH 7
#define DEMON_ATTACHMENT_FIREBALL 0
#define DEMON_BOX_DEAD 1

// the reminder that takes the fireball out of the hand of an interrupted cast
#define DEMON_REMINDER_FIREBALL 666
// the claw is tried within this, and lands within the reach in the cone of 60 degrees
#define DEMON_CLAW_TRY 6.0f
#define DEMON_CLAW_REACH 10.0f
#define DEMON_COS_60 0.49999997f

// where the fireball is held and thrown from, in the demon's frame at its size
static const FLOAT3D vFireballLaunchPos = FLOAT3D(0.06f * 2.5f, 6.5f, 0.375f);

static EntityInfo eiDemon = {EIBT_FLESH, 1600.0f, FLOAT3D(0.0f, 2.0f, 0.0f), FLOAT3D(0.0f, 1.5f, 0.0f)};

// The unit vector of v; none for a vector without a direction.
static FLOAT3D DemonDirection(const FLOAT3D &v)
{
  const FLOAT fLength = v.Length();
  return fLength > 1e-6f ? v / fLength : FLOAT3D(0.0f, 0.0f, 0.0f);
}
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Weapons/Projectile";

// The tall, fast spell-caster: at range it gathers energy in its hand and hurls a fireball,
// up close it strikes with its claw.
class export CDemon : CEnemyBase {
name "Demon";
thumbnail "Thumbnails\\Demon.tbn";

properties:
  2 INDEX m_iUnused = 0,              // 0x15002: kept in saved games, read by nothing
  3 CEntityPointer m_penCastEffect,   // 0x15003: the energy of the last cast; stopped at death

components:
  0 class   CLASS_BASE            "Classes\\EnemyBase.ecl",
  1 class   CLASS_PROJECTILE      "Classes\\Projectile.ecl",
  2 class   CLASS_BASIC_EFFECT    "Classes\\BasicEffect.ecl",
 10 model   MODEL_DEMON           "ModelsMP\\Enemies\\Demon\\Demon.mdl",
 11 texture TEXTURE_DEMON         "ModelsMP\\Enemies\\Demon\\Demon.tex",
 15 model   MODEL_FIREBALL        "ModelsMP\\Enemies\\Demon\\Projectile\\Projectile.mdl",
 16 texture TEXTURE_FIREBALL      "ModelsMP\\Enemies\\Demon\\Projectile\\Projectile.tex",
 50 sound   SOUND_IDLE            "ModelsMP\\Enemies\\Demon\\Sounds\\Idle.wav",
 51 sound   SOUND_SIGHT           "ModelsMP\\Enemies\\Demon\\Sounds\\Sight.wav",
 52 sound   SOUND_WOUND           "ModelsMP\\Enemies\\Demon\\Sounds\\Wound.wav",
 55 sound   SOUND_DEATH           "ModelsMP\\Enemies\\Demon\\Sounds\\Death.wav",
 57 sound   SOUND_CAST            "ModelsMP\\Enemies\\Demon\\Sounds\\Cast.wav",

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheSound(SOUND_IDLE);
    PrecacheSound(SOUND_SIGHT);
    PrecacheSound(SOUND_WOUND);
    PrecacheSound(SOUND_DEATH);
    PrecacheSound(SOUND_CAST);
    PrecacheModel(MODEL_DEMON);
    PrecacheModel(MODEL_FIREBALL);
    PrecacheTexture(TEXTURE_DEMON);
    PrecacheTexture(TEXTURE_FIREBALL);
    PrecacheClass(CLASS_PROJECTILE, PT_DEMON_FIREBALL);
  }

  // The reminder of an interrupted cast takes the fireball out of the hand.
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent == EVENTCODE_EReminder) {
      if (((const EReminder &)ee).iValue == DEMON_REMINDER_FIREBALL) {
        RemoveFireball();
      }
      return TRUE;
    }
    return CEnemyBase::HandleEvent(ee);
  }

  // Demons never hurt each other; heavy bullets count half.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (penInflictor != NULL && IsOfClass(penInflictor, "Demon")) {
      return;
    }
    if (dmtType == DMT_BULLET && fDamageAmmount > 100.0f) {
      fDamageAmmount *= 0.5f;
    }
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  void *GetEntityInfo(void)
  {
    return &eiDemon;
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TranslateConst("A Demon executed %s", 0), (const char *)strPlayerName);
    return str;
  }

  BOOL ForcesCannonballToExplode(void)
  {
    return TRUE;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnm = ComputerMessageFile("DataMP\\Messages\\Enemies\\Demon.txt");
    return fnm;
  }

  void StandingAnim(void)
  {
    StartModelAnim(DEMON_ANIM_STAND, APF_LOOPING | APF_NORESTART);
  }

  void WalkingAnim(void)
  {
    RunningAnim();
  }

  void RunningAnim(void)
  {
    StartModelAnim(DEMON_ANIM_RUN, APF_LOOPING | APF_NORESTART);
  }

  void RotatingAnim(void)
  {
    StartModelAnim(DEMON_ANIM_RUN, APF_LOOPING | APF_NORESTART);
  }

  // A wound interrupts the cast: the fireball is gone at once.
  INDEX AnimForDamage(FLOAT fDamage)
  {
    RemoveFireball();
    StartModelAnim(DEMON_ANIM_CLAW, 0);
    return DEMON_ANIM_CLAW;
  }

  // The energy of its last cast dies with it, when it has cast.
  INDEX AnimForDeath(void)
  {
    if (m_penCastEffect != NULL) {
      m_penCastEffect->SendEvent(EStop());
    }
    m_penCastEffect = NULL;
    RemoveFireball();
    StartModelAnim(DEMON_ANIM_DEATH, 0);
    return DEMON_ANIM_DEATH;
  }

  FLOAT WaitForDust(FLOAT3D &vStretch)
  {
    vStretch = FLOAT3D(3.0f, 3.0f, 6.0f);
    return 1.1f;
  }

  void DeathNotify(void)
  {
    ChangeCollisionBoxIndexWhenPossible(DEMON_BOX_DEAD);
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

  void EnemyPostInit(void)
  {
    m_soSound.Set3DParameters(160.0f, 50.0f, 2.0f, 1.0f);
  }

  /*---------------------------------------------------------------------------- helpers */

  // A saved game can store the demon with another render type and a reminder still due.
  void RemoveFireball(void)
  {
    if (en_pmoModelObject != NULL) {
      RemoveAttachmentFromModel(*en_pmoModelObject, DEMON_ATTACHMENT_FIREBALL);
    }
  }

  // The fireball in the hand.
  void HoldFireball(void)
  {
    AddAttachmentToModel(this, *en_pmoModelObject, DEMON_ATTACHMENT_FIREBALL, MODEL_FIREBALL, TEXTURE_FIREBALL, 0, 0, 0);
    CAttachmentModelObject *pamo = en_pmoModelObject->GetAttachmentModel(DEMON_ATTACHMENT_FIREBALL);
    if (pamo != NULL) {
      pamo->amo_moModelObject.StretchModel(FLOAT3D(2.5f, 2.5f, 2.5f));
    }
  }

  // The energy gathering at the hand.
  void SpawnCastEffect(void)
  {
    CPlacement3D plEffect(vFireballLaunchPos, ANGLE3D(0.0f, 0.0f, 0.0f));
    plEffect.RelativeToAbsolute(GetPlacement());
    ESpawnEffect eSpawnEffect;
    eSpawnEffect.colMultiplyColor = 0xFFFFFFFF;
    eSpawnEffect.betType = BET_COLLECT_ENERGY;
    eSpawnEffect.vStretch = FLOAT3D(1.0f, 1.0f, 1.0f);
    CEntityPointer penEffect = CreateEntity(plEffect, CLASS_BASIC_EFFECT);
    penEffect->Initialize(eSpawnEffect);
    m_penCastEffect = penEffect;
  }

  // At the target it sees; else at the place it last saw it.
  void ThrowFireball(void)
  {
    if (IsVisible(m_penEnemy)) {
      ShootProjectile(PT_DEMON_FIREBALL, vFireballLaunchPos, ANGLE3D(0.0f, 0.0f, 0.0f));
    } else {
      ShootProjectileAt(m_vPlayerSpotted, PT_DEMON_FIREBALL, vFireballLaunchPos, ANGLE3D(0.0f, 0.0f, 0.0f));
    }
  }

  // The claw lands on a target still close and in front.
  void ClawStrike(void)
  {
    if (CalcDist(m_penEnemy) >= DEMON_CLAW_REACH || !IsInPlaneFrustum(m_penEnemy, DEMON_COS_60)) {
      return;
    }
    InflictDirectDamage(m_penEnemy, this, DMT_CLOSERANGE, 50.0f, FLOAT3D(0.0f, 0.0f, 0.0f),
                        DemonDirection(CalcDelta(m_penEnemy)));
  }

procedures:
  // The cast: energy gathers, a fireball forms in the hand and flies.
  Fire() : CEnemyBase::Fire {   // 0x1500000
    if (m_fMoveSpeed > 0.0f) {
      SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, -m_fMoveSpeed));
    }
    StartModelAnim(DEMON_ANIM_CAST, 0);
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;

    SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
    PlaySound(m_soSound, SOUND_CAST, SPF_3D);
    SpawnReminder(this, 3.0f, DEMON_REMINDER_FIREBALL);
    autowait(1.0f);

    SpawnCastEffect();
    autowait(1.4f);

    HoldFireball();
    autowait(0.54f);

    RemoveFireball();
    MaybeSwitchToAnotherPlayer();
    ThrowFireball();
    autowait(1.0f);
    return EReturn();
  }

  // The claw, tried only beside the target; further off another try in half a second.
  Hit() : CEnemyBase::Hit {   // 0x150000B
    if (CalcDist(m_penEnemy) < DEMON_CLAW_TRY) {
      StartModelAnim(DEMON_ANIM_CLAW, 0);
      autowait(0.45f);
      PlaySound(m_soSound, SOUND_WOUND, SPF_3D);
      ClawStrike();
      autowait(1.5f);
      MaybeSwitchToAnotherPlayer();
    } else {
      m_fShootTime = _pTimer->CurrentTick() + 0.5f;
    }
    return EReturn();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(DEMON_PHYSICS);
    SetCollisionFlags(DEMON_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fDensity = 1100.0f;
    SetModel(MODEL_DEMON);
    StandingAnim();

    // the random speeds, drawn in this order
    m_fWalkSpeed = FRnd() + 12.0f;
    m_aWalkRotateSpeed = FRnd() * 20.0f + 50.0f;
    m_fCloseRunSpeed = FRnd() + 13.0f;
    m_aCloseRotateSpeed = FRnd() * 100.0f + 900.0f;
    m_fAttackRunSpeed = FRnd() + 9.0f;
    m_aAttackRotateSpeed = FRnd() * 100.0f + 900.0f;

    m_fAttackDistance = 650.0f;
    m_fCloseDistance = 12.0f;
    m_fAttackFireTime = 5.0f;
    m_fCloseFireTime = 1.0f;
    m_fIgnoreRange = 800.0f;
    m_fStopDistance = 5.0f;
    if (m_tmGiveUp < 10.0f) {
      m_tmGiveUp = 10.0f;
    }
    en_fHealth = 500.0f;
    m_fMaxHealth = 500.0f;
    SetModelMainTexture(TEXTURE_DEMON);
    m_fBlowUpAmount = 10000.0f;
    m_iBodyParts = 4;
    m_fDamageWounded = 1000.0f;
    m_iScore = 5000.0f;
    m_fLockOnEnemyTime = 3.0f;

    StretchModel(FLOAT3D(4.2f, 4.2f, 4.2f));
    ModelChangeNotify();

    jump CEnemyBase::MainLoop();
  }
};
