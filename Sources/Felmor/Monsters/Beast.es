336
%{
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/World/Common/Common.h>

// a walking model that meets models, brushes and projectiles; fallen, it only lies there
#define BEAST_PHYSICS 0x40000207UL
#define BEAST_COLLISION 0x37C02UL
#define BEAST_CORPSE_PHYSICS 0x20000207UL
#define BEAST_CORPSE_COLLISION 0x3420UL
#define BEAST_CORPSE_FLAG 0x40UL

// the model's animations and boxes
#define BEAST_ANIM_FIRE 1
#define BEAST_ANIM_RAPID_FIRE 2
#define BEAST_ANIM_STAND 3
#define BEAST_ANIM_KICK 4
#define BEAST_ANIM_WOUND_HURT 5
#define BEAST_ANIM_WOUND 6
#define BEAST_ANIM_DEATH 7
#define BEAST_ANIM_DEATH_BIG 8
#define BEAST_ANIM_WALK 9
#define BEAST_ANIM_WALK_BIG 10
#define BEAST_ANIM_FIRE_START 11
#define BEAST_ANIM_FIRE_END 12
#define BEAST_BOX_DEAD 1

// where the shots leave, in the beast's frame at its size
#define BEAST_MUZZLE_SMALL FLOAT3D(0.0f, 3.0f, 0.0f)
#define BEAST_MUZZLE_BIG FLOAT3D(0.0f, 18.0f, 0.0f)
#define BEAST_MUZZLE_HUGE FLOAT3D(0.0f, 45.0f, 0.0f)

// flesh in three sizes: its eye and where it is aimed at grow with it
static EntityInfo eiBeastSmall = {EIBT_FLESH, 1500.0f, FLOAT3D(0.0f, 4.0f, 0.0f), FLOAT3D(0.0f, 3.0f, 0.0f)};
static EntityInfo eiBeastBig = {EIBT_FLESH, 5000.0f, FLOAT3D(0.0f, 24.0f, 0.0f), FLOAT3D(0.0f, 18.0f, 0.0f)};
static EntityInfo eiBeastHuge = {EIBT_FLESH, 10000.0f, FLOAT3D(0.0f, 60.0f, 0.0f), FLOAT3D(0.0f, 45.0f, 0.0f)};

// The unit vector of v; none for a vector without a direction.
static FLOAT3D BeastDirection(const FLOAT3D &v)
{
  const FLOAT fLength = v.Length();
  return fLength > 1e-6f ? v / fLength : FLOAT3D(0.0f, 0.0f, 0.0f);
}
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Weapons/Projectile";
uses "Felmor/World/WorldSettingsController";

enum BeastType {
  0 BT_SMALL "Small",
  1 BT_BIG "Big",
  2 BT_HUGE "Huge",
};

// The reptilian beast in three sizes: the small one spits single shots, the big and the huge
// fire volleys and shake the ground when they fall. All of them kick what comes close.
class export CBeast : CEnemyBase {
name "Beast";
thumbnail "Thumbnails\\Beast.tbn";

properties:
  1 enum BeastType m_btCharacter "Character" 'C' = BT_SMALL,   // 0x15001
  2 INDEX m_iCounter = 0,                                       // 0x15002: shots of the volley so far
  3 BOOL m_bBeastBoss "Boss" 'B' = FALSE,                       // 0x15003: the base's boss flag

components:
  0 class   CLASS_BASE            "Classes\\EnemyBase.ecl",
  1 class   CLASS_PROJECTILE      "Classes\\Projectile.ecl",
  2 class   CLASS_BASIC_EFFECT    "Classes\\BasicEffect.ecl",
 10 model   MODEL_BEAST           "Models\\Enemies\\Beast\\Beast.mdl",
 11 texture TEXTURE_BEAST_NORMAL  "Models\\Enemies\\Beast\\Beast.tex",
 12 texture TEXTURE_BEAST_BIG     "Models\\Enemies\\Beast\\BeastBig.tex",
 13 texture TEXTURE_BEAST_HUGE    "ModelsMP\\Enemies\\Beast\\BeastBiggest.tex",
 50 sound   SOUND_IDLE            "Models\\Enemies\\Beast\\Sounds\\Idle.wav",
 51 sound   SOUND_SIGHT           "Models\\Enemies\\Beast\\Sounds\\Sight.wav",
 52 sound   SOUND_WOUND           "Models\\Enemies\\Beast\\Sounds\\Wound.wav",
 53 sound   SOUND_FIRE            "Models\\Enemies\\Beast\\Sounds\\Fire.wav",
 54 sound   SOUND_KICK            "Models\\Enemies\\Beast\\Sounds\\Kick.wav",
 55 sound   SOUND_DEATH           "Models\\Enemies\\Beast\\Sounds\\Death.wav",
 56 sound   SOUND_DEATH_BIG       "Models\\Enemies\\Beast\\Sounds\\DeathBig.wav",
 57 sound   SOUND_ANGER           "Models\\Enemies\\Beast\\Sounds\\Anger.wav",

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheSound(SOUND_IDLE);
    PrecacheSound(SOUND_SIGHT);
    PrecacheSound(SOUND_WOUND);
    PrecacheSound(SOUND_ANGER);
    PrecacheSound(SOUND_FIRE);
    PrecacheSound(SOUND_KICK);
    PrecacheModel(MODEL_BEAST);
    PrecacheTexture(TEXTURE_BEAST_NORMAL);
    PrecacheTexture(TEXTURE_BEAST_BIG);
    if (m_btCharacter == BT_SMALL) {
      PrecacheSound(SOUND_DEATH);
      PrecacheClass(CLASS_PROJECTILE, PT_BEAST_PROJECTILE);
    } else {
      PrecacheSound(SOUND_DEATH_BIG);
      PrecacheClass(CLASS_PROJECTILE, PT_BEAST_BIG_PROJECTILE);
    }
  }

  // Heavy bullets count half; beasts never hurt each other; the big one shrugs off two thirds of
  // a cannon ball.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (dmtType == DMT_BULLET && fDamageAmmount > 100.0f) {
      fDamageAmmount *= 0.5f;
    }
    if (penInflictor != NULL && IsOfClass(penInflictor, "Beast")) {
      return;
    }
    if (m_btCharacter == BT_BIG && dmtType == DMT_CANNONBALL) {
      fDamageAmmount *= 0.3333f;
    }
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  void *GetEntityInfo(void)
  {
    if (m_btCharacter == BT_SMALL) {
      return &eiBeastSmall;
    }
    if (m_btCharacter == BT_HUGE) {
      return &eiBeastHuge;
    }
    return &eiBeastBig;
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TranslateConst("A Reptiloid killed %s", 0), (const char *)strPlayerName);
    return str;
  }

  FLOAT GetCrushHealth(void)
  {
    if (m_btCharacter == BT_BIG) {
      return 100.0f;
    }
    if (m_btCharacter == BT_HUGE) {
      return 200.0f;
    }
    return 0.0f;
  }

  BOOL ForcesCannonballToExplode(void)
  {
    return TRUE;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnmSmall = ComputerMessageFile("Data\\Messages\\Enemies\\BeastNormal.txt");
    static const CTFileName fnmBig = ComputerMessageFile("Data\\Messages\\Enemies\\BeastBig.txt");
    static const CTFileName fnmHuge = ComputerMessageFile("DataMP\\Messages\\Enemies\\BeastBiggest.txt");
    if (m_btCharacter == BT_BIG) {
      return fnmBig;
    }
    if (m_btCharacter == BT_HUGE) {
      return fnmHuge;
    }
    return fnmSmall;
  }

  void StandingAnim(void)
  {
    StartModelAnim(BEAST_ANIM_STAND, APF_LOOPING | APF_NORESTART);
  }

  void WalkingAnim(void)
  {
    if (IsLarge()) {
      StartModelAnim(BEAST_ANIM_WALK_BIG, APF_LOOPING | APF_NORESTART);
    } else {
      StartModelAnim(BEAST_ANIM_WALK, APF_LOOPING | APF_NORESTART);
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

  INDEX AnimForDamage(FLOAT fDamage)
  {
    const INDEX iAnim = IsLarge() && IsBadlyHurt() ? BEAST_ANIM_WOUND_HURT : BEAST_ANIM_WOUND;
    StartModelAnim(iAnim, 0);
    return iAnim;
  }

  INDEX AnimForDeath(void)
  {
    const INDEX iAnim = IsLarge() ? BEAST_ANIM_DEATH_BIG : BEAST_ANIM_DEATH;
    StartModelAnim(iAnim, 0);
    return iAnim;
  }

  // Only the small one's fall raises the enemy base's dust.
  FLOAT WaitForDust(FLOAT3D &vStretch)
  {
    const INDEX iAnim = en_pmoModelObject->GetAnim();
    if (iAnim == BEAST_ANIM_DEATH) {
      vStretch = FLOAT3D(2.0f, 2.0f, 4.0f);
      return 0.3f;
    }
    return -1.0f;
  }

  void DeathNotify(void)
  {
    ChangeCollisionBoxIndexWhenPossible(BEAST_BOX_DEAD);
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
    if (IsLarge() && IsBadlyHurt()) {
      PlaySound(m_soSound, SOUND_ANGER, SPF_3D);
    } else {
      PlaySound(m_soSound, SOUND_WOUND, SPF_3D);
    }
  }

  void DeathSound(void)
  {
    if (m_btCharacter == BT_SMALL) {
      PlaySound(m_soSound, SOUND_DEATH, SPF_3D);
    } else {
      PlaySound(m_soSound, SOUND_DEATH_BIG, SPF_3D);
    }
  }

  void EnemyPostInit(void)
  {
    m_soSound.Set3DParameters(160.0f, 50.0f, 2.0f, 1.0f);
  }

  /*---------------------------------------------------------------------------- helpers */

  BOOL IsLarge(void)
  {
    return m_btCharacter == BT_BIG || m_btCharacter == BT_HUGE;
  }

  // At or below half its health.
  BOOL IsBadlyHurt(void)
  {
    return en_fHealth <= m_fMaxHealth / 2.0f;
  }

  // One shot of a large beast's volley, from its size's muzzle.
  void VolleyShot(const FLOAT3D &vMuzzle)
  {
    ShootProjectile(PT_BEAST_BIG_PROJECTILE, vMuzzle, ANGLE3D(0.0f, 0.0f, 0.0f));
    m_iCounter++;
  }

  // The small beast's single shot, a little off to the side and up.
  void SingleShot(void)
  {
    const FLOAT aHeading = (FRnd() - 0.5f) * 30.0f;
    const FLOAT aPitch = FRnd() * 10.0f;
    ShootProjectile(PT_BEAST_PROJECTILE, BEAST_MUZZLE_SMALL, ANGLE3D(aHeading, aPitch, 0.0f));
  }

  // The screen shakes around the beast, harder with the power, through the world's settings
  // controller; a world without one does not shake.
  void ShakeItBaby(FLOAT tmShaketime, FLOAT fPower)
  {
    StartScreenShake(this, tmShaketime, PoweredShake(fPower, 400.0f, 3.0f, FALSE));
  }

  // The dust of the large beast's fall.
  void SpawnFallDust(void)
  {
    CPlacement3D plDust = GetPlacement();
    plDust.pl_vPosition += FLOAT3D(0.0f, 1.0f, 0.0f) * 5.25f;
    ESpawnEffect eSpawnEffect;
    eSpawnEffect.colMultiplyColor = 0xFFFFFFFF;
    eSpawnEffect.betType = BET_DUST_FALL;
    eSpawnEffect.vNormal = FLOAT3D(0.0f, 1.0f, 0.0f);
    eSpawnEffect.vStretch = FLOAT3D(15.0f, 15.0f, 30.0f);
    CEntityPointer penDust = CreateEntity(plDust, CLASS_BASIC_EFFECT);
    penDust->Initialize(eSpawnEffect);
  }

procedures:
  // The small beast falls as every enemy does; the large ones crash down and shake the ground
  // twice.
  Death() : CEnemyBase::Death {   // 0x1500000
    if (m_btCharacter == BT_SMALL) {
      jump CEnemyBase::Death();
    }
    StopMoving();
    DeathSound();
    LeaveStain(TRUE);
    SetPhysicsFlags(BEAST_CORPSE_PHYSICS);
    SetCollisionFlags(BEAST_CORPSE_COLLISION);
    SetFlags(GetFlags() | BEAST_CORPSE_FLAG);
    RemoveFromFuss();
    DeathNotify();
    AnimForDeath();
    autowait(0.9f);
    ShakeItBaby(_pTimer->CurrentTick(), m_btCharacter == BT_BIG ? 2.0f : 3.0f);
    autowait(1.4f);
    ShakeItBaby(_pTimer->CurrentTick(), m_btCharacter == BT_BIG ? 5.0f : 7.0f);
    SpawnFallDust();
    autowait(GetAnimLength(BEAST_ANIM_DEATH_BIG) - 2.3f);
    return EEnd();
  }

  // A single shot from the small beast; a volley of three from a large one, of six once it is
  // badly hurt, after which it waits longer between volleys.
  Fire() : CEnemyBase::Fire {   // 0x1500007
    StartModelAnim(BEAST_ANIM_FIRE_START, APF_SMOOTHCHANGE);
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;

    if (m_btCharacter == BT_SMALL) {
      StartModelAnim(BEAST_ANIM_FIRE, APF_SMOOTHCHANGE);
      autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
      PlaySound(m_soSound, SOUND_FIRE, SPF_3D);
      autowait(0.51f);
      SingleShot();
      autowait(0.3f);
    }

    if (m_btCharacter == BT_BIG) {
      if (IsBadlyHurt()) {
        m_iCounter = 0;
        while (m_iCounter <= 5) {
          StartModelAnim(BEAST_ANIM_RAPID_FIRE, APF_SMOOTHCHANGE);
          autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
          PlaySound(m_soSound, SOUND_FIRE, SPF_3D);
          autowait(0.34f);
          VolleyShot(BEAST_MUZZLE_BIG);
        }
        m_fAttackFireTime = 7.0f;
      } else {
        m_iCounter = 0;
        while (m_iCounter <= 2) {
          StartModelAnim(BEAST_ANIM_FIRE, APF_SMOOTHCHANGE);
          autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
          PlaySound(m_soSound, SOUND_FIRE, SPF_3D);
          autowait(0.5f);
          VolleyShot(BEAST_MUZZLE_BIG);
        }
      }
    }

    // the huge one, and a size of no other name
    if (m_btCharacter != BT_SMALL && m_btCharacter != BT_BIG) {
      if (IsBadlyHurt()) {
        m_iCounter = 0;
        while (m_iCounter <= 5) {
          StartModelAnim(BEAST_ANIM_RAPID_FIRE, APF_SMOOTHCHANGE);
          autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
          PlaySound(m_soSound, SOUND_FIRE, SPF_3D);
          autowait(0.34f);
          VolleyShot(BEAST_MUZZLE_HUGE);
        }
        m_fAttackFireTime = 7.0f;
      } else {
        m_iCounter = 0;
        while (m_iCounter <= 2) {
          StartModelAnim(BEAST_ANIM_FIRE, APF_SMOOTHCHANGE);
          autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
          PlaySound(m_soSound, SOUND_FIRE, SPF_3D);
          autowait(0.5f);
          VolleyShot(BEAST_MUZZLE_HUGE);
        }
      }
    }

    MaybeSwitchToAnotherPlayer();
    autowait(FRnd() * 0.5f + 0.05f);

    // a target still far off sees the beast lower its arms
    if (m_penEnemy != NULL) {
      if (CalcDist(m_penEnemy) > GetProp(m_fCloseDistance) * 1.25f) {
        StartModelAnim(BEAST_ANIM_FIRE_END, APF_SMOOTHCHANGE);
        autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
        autowait(GetAnimLength(BEAST_ANIM_FIRE_END) * 0.5f - 0.05f);
      }
    }
    return EReturn();
  }

  // A kick at what stands within the close distance when the foot lands.
  Hit() : CEnemyBase::Hit {   // 0x1500037
    StartModelAnim(BEAST_ANIM_KICK, 0);
    autowait(0.45f);
    PlaySound(m_soSound, SOUND_KICK, SPF_3D);
    if (CalcDist(m_penEnemy) < GetProp(m_fCloseDistance)) {
      FLOAT fDamage = 40.0f;
      if (m_btCharacter == BT_BIG) {
        fDamage = 80.0f;
      } else if (m_btCharacter == BT_HUGE) {
        fDamage = 120.0f;
      }
      InflictDirectDamage(m_penEnemy, this, DMT_CLOSERANGE, fDamage, FLOAT3D(0.0f, 0.0f, 0.0f),
                          BeastDirection(CalcDelta(m_penEnemy)));
    }
    autowait(0.45f);
    MaybeSwitchToAnotherPlayer();
    return EReturn();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(BEAST_PHYSICS);
    SetCollisionFlags(BEAST_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fDensity = 1100.0f;
    SetModel(MODEL_BEAST);
    StandingAnim();

    // the random speeds, drawn in this order
    m_fWalkSpeed = FRnd() * 2.0f + 5.0f;
    m_aWalkRotateSpeed = FRnd() * 20.0f + 50.0f;
    m_fCloseRunSpeed = FRnd() + 10.0f;
    m_aCloseRotateSpeed = FRnd() * 100.0f + 900.0f;

    m_fAttackDistance = 500.0f;
    m_fCloseFireTime = 1.0f;
    m_fIgnoreRange = 750.0f;
    m_bBoss = m_bBeastBoss;
    m_fStopDistance = 5.0f;
    m_fCloseDistance = 7.0f;
    if (m_tmGiveUp < 10.0f) {
      m_tmGiveUp = 10.0f;
    }

    FLOAT fStretch = 30.0f;
    if (m_btCharacter == BT_SMALL) {
      m_fAttackRunSpeed = 6.0f;
      m_aAttackRotateSpeed = 3600.0f;
      en_fHealth = 400.0f;
      m_fMaxHealth = 400.0f;
      SetModelMainTexture(TEXTURE_BEAST_NORMAL);
      m_fBlowUpAmount = 10000.0f;
      m_iBodyParts = 4;
      m_fDamageWounded = 250.0f;
      m_iScore = 5000.0f;
      m_fStopDistance = 5.0f;
      m_fCloseDistance = 7.0f;
      m_fAttackDistance = 500.0f;
      m_fIgnoreRange = 750.0f;
      fStretch = 2.0f;
      m_sptType = SPT_SLIME;
      m_fAttackFireTime = 3.0f;
    } else if (m_btCharacter == BT_BIG) {
      m_fAttackRunSpeed = 25.0f;
      m_aAttackRotateSpeed = 600.0f;
      en_fHealth = 3000.0f;
      m_fMaxHealth = 3000.0f;
      SetModelMainTexture(TEXTURE_BEAST_BIG);
      m_fBlowUpAmount = 10000.0f;
      m_iBodyParts = 6;
      m_fDamageWounded = 650.0f;
      m_iScore = 25000.0f;
      m_fStopDistance = 15.0f;
      m_fCloseDistance = 20.0f;
      m_fAttackDistance = 500.0f;
      m_fIgnoreRange = 750.0f;
      fStretch = 12.0f;
      m_sptType = SPT_BLOOD;
      m_fAttackFireTime = 5.0f;
    } else {
      m_fAttackRunSpeed = 35.0f;
      m_aAttackRotateSpeed = 600.0f;
      en_fHealth = 6000.0f;
      m_fMaxHealth = 6000.0f;
      SetModelMainTexture(TEXTURE_BEAST_HUGE);
      m_fBlowUpAmount = 100000.0f;
      m_iBodyParts = 6;
      m_fDamageWounded = 1650.0f;
      m_iScore = 40000.0f;
      m_fStopDistance = 75.0f;
      m_fCloseDistance = 80.0f;
      m_fAttackDistance = 1000.0f;
      m_fIgnoreRange = 1200.0f;
      fStretch = 30.0f;
      m_sptType = SPT_BLOOD;
      m_fAttackFireTime = 5.0f;
    }
    StretchModel(FLOAT3D(fStretch, fStretch, fStretch));
    ModelChangeNotify();

    jump CEnemyBase::MainLoop();
  }
};
