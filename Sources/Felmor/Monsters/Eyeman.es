323
%{
#include <Engine/Base/Anim.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/World/Common/Common.h>
#include <cmath>

// its body and how it moves and touches
#define EYEMAN_PHYSICS 0x40000287UL
#define EYEMAN_COLLISION 0x37c02UL
// the model's animations
#define EYEMAN_ANIM_LANDING 1
#define EYEMAN_ANIM_TAKEOFF 2
#define EYEMAN_ANIM_PUNCH 3
#define EYEMAN_ANIM_AIR_FLY 4
#define EYEMAN_ANIM_BITE 5
#define EYEMAN_ANIM_GROUND_DEATH_FRONT 6
#define EYEMAN_ANIM_GROUND_DEATH_BACK 7
#define EYEMAN_ANIM_AIR_DEATH 8
#define EYEMAN_ANIM_HEAVY_WOUND_BACK 9
#define EYEMAN_ANIM_HEAVY_WOUND_FRONT 10
#define EYEMAN_ANIM_GROUND_STAND 11
#define EYEMAN_ANIM_GROUND_WOUND 12         // and the two next
#define EYEMAN_ANIM_AIR_WOUND 15            // and the next
#define EYEMAN_ANIM_GROUND_WALK 17
#define EYEMAN_ANIM_GROUND_RUN 18
// the collision boxes: on foot, flying, dead
#define EYEMAN_BOX_GROUND 0
#define EYEMAN_BOX_AIR 1
#define EYEMAN_BOX_DEAD 2
// its blows: reach of the bite and of the punches, and what each does
#define EYEMAN_BITE_RANGE 3.0f
#define EYEMAN_PUNCH_RANGE 2.0f
#define EYEMAN_BLOW_DAMAGE 3.5f
// a blow along the damage this strong or stronger throws it about on the ground
#define EYEMAN_HEAVY_BLOW 10.0f
// nearly transparent while invisible
#define EYEMAN_INVISIBLE_COLOR 0xFFFFFF25UL
#define EYEMAN_INVISIBLE_AMBIENT 0xFFFFFF00UL

static EntityInfo eiEyemanSoldier = {EIBT_FLESH, 120.0f, FLOAT3D(0.0f, 1.4f, 0.0f), FLOAT3D(0.0f, 1.0f, 0.0f)};
static EntityInfo eiEyemanSergeant = {EIBT_FLESH, 140.0f, FLOAT3D(0.0f, 1.4f, 0.0f), FLOAT3D(0.0f, 1.0f, 0.0f)};
%}

uses "Felmor/Enemies/EnemyFly";
uses "Felmor/Effects/BasicEffects";

enum EyemanChar {
  0 EYC_SOLDIER "Soldier",
  1 EYC_SERGEANT "Sergeant",
};

enum EyemanEnv {
  0 EYE_NORMAL "Normal",
  1 EYE_LAVA "Lava",
};

// The small one-eyed flyer: it bites in the air and punches twice on the ground, mumbles as it
// goes, and may be made nearly invisible.
class export CEyeman : CEnemyFly {
name "Eyeman";
thumbnail "Thumbnails\\Eyeman.tbn";

properties:
  1 enum EyemanChar m_ecCharacter "Character" 'C' COLOR(0x7F0000FF) = EYC_SOLDIER,     // 0x14301
  2 BOOL m_bInvisible "Invisible" 'I' COLOR(0x7F0000FF) = FALSE,
  3 enum EyemanEnv m_eeEnvironment "Environment" 'E' COLOR(0x7F0000FF) = EYE_NORMAL,
  4 BOOL m_bMumbleSoundPlaying = FALSE,
  5 CSoundObject m_soMumble,                                                           // 0x14305

components:
  0 class   CLASS_BASE              "Classes\\EnemyFly.ecl",
  1 model   MODEL_EYEMAN            "Models\\Enemies\\Eyeman\\Eyeman.mdl",
  2 texture TEXTURE_SOLDIER         "Models\\Enemies\\Eyeman\\Eyeman4.tex",
  3 texture TEXTURE_SERGEANT        "Models\\Enemies\\Eyeman\\Eyeman5.tex",
  4 class   CLASS_BLOOD             "Classes\\BasicEffect.ecl",
  5 texture TEXTURE_LAVA            "Models\\Enemies\\Eyeman\\Eyeman6.tex",
 50 sound   SOUND_IDLE              "Models\\Enemies\\Eyeman\\Sounds\\Idle.wav",
 51 sound   SOUND_SIGHT             "Models\\Enemies\\Eyeman\\Sounds\\Sight.wav",
 52 sound   SOUND_WOUND             "Models\\Enemies\\Eyeman\\Sounds\\Wound.wav",
 53 sound   SOUND_BITE              "Models\\Enemies\\Eyeman\\Sounds\\Bite.wav",
 54 sound   SOUND_PUNCH             "Models\\Enemies\\Eyeman\\Sounds\\Punch.wav",
 55 sound   SOUND_DEATH             "Models\\Enemies\\Eyeman\\Sounds\\Death.wav",
 56 sound   SOUND_MUMBLE            "Models\\Enemies\\Eyeman\\Sounds\\Mumble.wav",

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheSound(SOUND_IDLE);
    PrecacheSound(SOUND_SIGHT);
    PrecacheSound(SOUND_WOUND);
    PrecacheSound(SOUND_BITE);
    PrecacheSound(SOUND_PUNCH);
    PrecacheSound(SOUND_DEATH);
    PrecacheSound(SOUND_MUMBLE);
  }

  // Invisible: lit by a see-through white, and no shadow.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    if (m_bInvisible) {
      colAmbient = EYEMAN_INVISIBLE_AMBIENT;
      return FALSE;
    }
    return CEnemyBase::AdjustShadingParameters(vLightDirection, colLight, colAmbient);
  }

  // Eyemen never hurt one another; one killed by a chainsaw blows up.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (penInflictor != NULL && IsOfClass(penInflictor, "Eyeman")) {
      return;
    }
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
    if (dmtType == DMT_CHAINSAW && en_fHealth <= 0.0f) {
      m_fBlowUpAmount = 0.0f;
    }
  }

  void *GetEntityInfo(void)
  {
    return m_ecCharacter == EYC_SERGEANT ? &eiEyemanSergeant : &eiEyemanSoldier;
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    CEnemyBase::FillEntityStatistics(pes);
    if (m_ecCharacter == EYC_SOLDIER) {
      pes->es_strName += " Soldier";
    } else if (m_ecCharacter == EYC_SERGEANT) {
      pes->es_strName += " Sergeant";
    }
    if (m_bInvisible) {
      pes->es_strName += " Invisible";
    }
    return TRUE;
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    if (m_bInAir) {
      str.PrintF(TranslateConst("A Daved bit %s to death", 0), (const char *)strPlayerName);
    } else {
      str.PrintF(TranslateConst("%s was beaten up by a Daved", 0), (const char *)strPlayerName);
    }
    return str;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnmSoldier = ComputerMessageFile("Data\\Messages\\Enemies\\EyemanPurple.txt");
    static const CTFileName fnmSergeant = ComputerMessageFile("Data\\Messages\\Enemies\\EyemanGreen.txt");
    if (m_ecCharacter == EYC_SOLDIER) {
      return fnmSoldier;
    }
    return fnmSergeant;
  }

  // In the air it keeps within its attack radius; on the ground as any enemy.
  BOOL MayMoveToAttack(void)
  {
    if (m_bInAir) {
      return WouldNotLeaveAttackRadius();
    }
    return CEnemyBase::MayMoveToAttack();
  }

  void StandingAnim(void)
  {
    DeactivateMumblingSound();
    StartModelAnim(m_bInAir ? EYEMAN_ANIM_AIR_FLY : EYEMAN_ANIM_GROUND_STAND, APF_LOOPING | APF_NORESTART);
  }

  void WalkingAnim(void)
  {
    ActivateMumblingSound();
    StartModelAnim(m_bInAir ? EYEMAN_ANIM_AIR_FLY : EYEMAN_ANIM_GROUND_WALK, APF_LOOPING | APF_NORESTART);
  }

  void RunningAnim(void)
  {
    ActivateMumblingSound();
    StartModelAnim(m_bInAir ? EYEMAN_ANIM_AIR_FLY : EYEMAN_ANIM_GROUND_RUN, APF_LOOPING | APF_NORESTART);
  }

  void RotatingAnim(void)
  {
    StartModelAnim(m_bInAir ? EYEMAN_ANIM_AIR_FLY : EYEMAN_ANIM_GROUND_RUN, APF_LOOPING | APF_NORESTART);
  }

  // How hard the last damage came at it from ahead: negative from the front.
  FLOAT DamageAlongHeading(void)
  {
    FLOAT3D vFront;
    GetHeadingDirection(0.0f, vFront);
    return vFront % m_vDamage;
  }

  INDEX AnimForDamage(FLOAT fDamage)
  {
    DeactivateMumblingSound();
    INDEX iAnim;
    if (m_bInAir) {
      iAnim = EYEMAN_ANIM_AIR_WOUND + (INDEX)(IRnd() & 1);
    } else {
      const FLOAT fAlong = DamageAlongHeading();
      if (fabs(fAlong) > EYEMAN_HEAVY_BLOW) {
        iAnim = fAlong < 0.0f ? EYEMAN_ANIM_HEAVY_WOUND_BACK : EYEMAN_ANIM_HEAVY_WOUND_FRONT;
      } else {
        iAnim = EYEMAN_ANIM_GROUND_WOUND + (INDEX)(IRnd() % 3);
      }
    }
    StartModelAnim(iAnim, 0);
    return iAnim;
  }

  INDEX AnimForDeath(void)
  {
    DeactivateMumblingSound();
    INDEX iAnim = EYEMAN_ANIM_AIR_DEATH;
    if (!m_bInAir) {
      iAnim = DamageAlongHeading() < 0.0f ? EYEMAN_ANIM_GROUND_DEATH_BACK : EYEMAN_ANIM_GROUND_DEATH_FRONT;
    }
    StartModelAnim(iAnim, 0);
    return iAnim;
  }

  FLOAT WaitForDust(FLOAT3D &vStretch)
  {
    const INDEX iAnim = en_pmoModelObject->GetAnim();
    if (iAnim == EYEMAN_ANIM_GROUND_DEATH_FRONT || iAnim == EYEMAN_ANIM_GROUND_DEATH_BACK) {
      vStretch = FLOAT3D(0.75f, 0.75f, 0.75f);
      return 0.5f;
    }
    if (iAnim == EYEMAN_ANIM_AIR_DEATH) {
      vStretch = FLOAT3D(1.0f, 1.0f, 1.0f);
      return 0.5f;
    }
    return -1.0f;
  }

  void DeathNotify(void)
  {
    ChangeCollisionBoxIndexWhenPossible(EYEMAN_BOX_DEAD);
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
    StartModelAnim(EYEMAN_ANIM_LANDING, 0);
    return GetAnimLength(EYEMAN_ANIM_LANDING);
  }

  FLOAT GroundToAirAnim(void)
  {
    StartModelAnim(EYEMAN_ANIM_TAKEOFF, 0);
    return GetAnimLength(EYEMAN_ANIM_TAKEOFF);
  }

  void ChangeCollisionToAir(void)
  {
    ChangeCollisionBoxIndexWhenPossible(EYEMAN_BOX_AIR);
  }

  void ChangeCollisionToGround(void)
  {
    ChangeCollisionBoxIndexWhenPossible(EYEMAN_BOX_GROUND);
  }

  /*------------------------------------------------------------------------------ helpers */

  void ActivateMumblingSound(void)
  {
    if (!m_bMumbleSoundPlaying) {
      PlaySound(m_soMumble, SOUND_MUMBLE, SPF_3D | SPF_LOOP);
      m_bMumbleSoundPlaying = TRUE;
    }
  }

  void DeactivateMumblingSound(void)
  {
    m_soMumble.Stop();
    m_bMumbleSoundPlaying = FALSE;
  }

  // A blow to the target when it is nearer than the reach; whether it landed.
  BOOL Blow(FLOAT fReach)
  {
    if (!(CalcDist(m_penEnemy) < fReach)) {
      return FALSE;
    }
    const FLOAT3D vDelta = m_penEnemy->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition;
    const FLOAT fLength = vDelta.Length();
    const FLOAT3D vDirection = fLength < 0.000001f ? FLOAT3D(0.0f, 0.0f, -1.0f) : vDelta / fLength;
    InflictDirectDamage(m_penEnemy, this, DMT_CLOSERANGE, EYEMAN_BLOW_DAMAGE, FLOAT3D(0.0f, 0.0f, 0.0f), vDirection);
    return TRUE;
  }

  // Blood bursting from the bite, at a random point of its front.
  void BloodBurst(void)
  {
    FLOAT3D vRatio;
    vRatio(1) = -0.2f + 0.4f * FRnd();
    vRatio(2) = -0.2f + 0.4f * FRnd();
    vRatio(3) = -1.0f;
    CPlacement3D plBurst = GetPlacement();
    GetEntityPointRatio(vRatio, plBurst.pl_vPosition);
    ESpawnEffect eSpawnEffect;
    eSpawnEffect.colMultiplyColor = 0xFFFFFFFF;
    eSpawnEffect.betType = BET_BLOOD_EXPLODE;
    eSpawnEffect.vStretch = FLOAT3D(1.0f, 1.0f, 1.0f);
    CEntityPointer penBurst = CreateEntity(plBurst, CLASS_BLOOD);
    penBurst->Initialize(eSpawnEffect);
  }

procedures:
  // The bite in the air.
  FlyHit() : CEnemyFly::FlyHit {   // 0x1430000
    if (CalcDist(m_penEnemy) > EYEMAN_BITE_RANGE) {
      m_fShootTime = _pTimer->CurrentTick() + 0.25f;
      return EReturn();
    }
    StartModelAnim(EYEMAN_ANIM_BITE, 0);
    StopMoving();
    PlaySound(m_soSound, SOUND_BITE, SPF_3D);
    autowait(0.4f);
    // a target that stepped back is missed
    if (Blow(EYEMAN_BITE_RANGE)) {
      BloodBurst();
    }
    autowait(0.24f);
    StandingAnim();
    return EReturn();
  }

  // Two punches on the ground, each landing when the target is in reach at that moment.
  GroundHit() : CEnemyFly::GroundHit {   // 0x1430005
    if (CalcDist(m_penEnemy) > EYEMAN_PUNCH_RANGE) {
      m_fShootTime = _pTimer->CurrentTick() + 0.25f;
      return EReturn();
    }
    StartModelAnim(EYEMAN_ANIM_PUNCH, 0);
    StopMoving();
    autowait(0.2f);
    if (Blow(EYEMAN_PUNCH_RANGE)) {
      PlaySound(m_soSound, SOUND_PUNCH, SPF_3D);
    }
    autowait(0.3f);
    if (Blow(EYEMAN_PUNCH_RANGE)) {
      PlaySound(m_soSound, SOUND_PUNCH, SPF_3D);
    }
    autowait(0.4f);
    StandingAnim();
    return EReturn();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(EYEMAN_PHYSICS);
    SetCollisionFlags(EYEMAN_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);

    // the character: any other value is the soldier
    FLOAT fStretch = 1.0f;
    FLOAT fRunBase = 9.0f;
    FLOAT fFlyAttackRotateBase = 300.0f;
    FLOAT fFlyCloseRotateBase = 300.0f;
    SLONG idTexture = m_eeEnvironment == EYE_LAVA ? TEXTURE_LAVA : TEXTURE_SOLDIER;
    if (m_ecCharacter == EYC_SERGEANT) {
      en_fHealth = 90.0f;
      m_fBlowUpAmount = 130.0f;
      m_fBlowUpSize = 2.5f;
      m_fDamageWounded = 40.0f;
      idTexture = TEXTURE_SERGEANT;
      fStretch = 1.3f;
      m_iScore = 1000;
      fRunBase = 10.0f;
      fFlyAttackRotateBase = 350.0f;
      fFlyCloseRotateBase = 400.0f;
    } else {
      en_fHealth = 60.0f;
      m_fBlowUpAmount = 100.0f;
      m_fBlowUpSize = 2.0f;
      m_fDamageWounded = 25.0f;
      m_iScore = 500;
    }
    m_fMaxHealth = en_fHealth;

    m_iBodyParts = 5;
    en_fDensity = 2000.0f;
    en_tmMaxHoldBreath = m_eftType == EFT_GROUND_ONLY ? 5.0f : 30.0f;
    SetModel(MODEL_EYEMAN);
    SetModelMainTexture(idTexture);
    StretchModel(FLOAT3D(fStretch, fStretch, fStretch));
    ModelChangeNotify();
    if (m_bInvisible) {
      SetModelColor(EYEMAN_INVISIBLE_COLOR);
      m_iScore *= 2;
    }

    // on the ground, its random draws in this order
    m_fWalkSpeed = FRnd() + 1.5f;
    m_aWalkRotateSpeed = FRnd() * 10.0f + 500.0f;
    m_fAttackRunSpeed = FRnd() * 2.0f + fRunBase;
    m_aAttackRotateSpeed = FRnd() * 100.0f + 600.0f;
    m_fCloseRunSpeed = FRnd() * 2.0f + fRunBase;
    m_aCloseRotateSpeed = FRnd() * 100.0f + 600.0f;
    m_fStopDistance = 1.5f;
    m_fAttackDistance = 100.0f;
    m_fCloseDistance = 3.5f;
    m_fAttackFireTime = 2.0f;
    m_fCloseFireTime = 0.5f;
    m_fIgnoreRange = 200.0f;
    // in the air
    m_fFlyWalkSpeed = FRnd() * 2.0f + 3.0f;
    m_aFlyWalkRotateSpeed = FRnd() * 20.0f + 600.0f;
    m_fFlyAttackRunSpeed = FRnd() * 2.0f + 9.5f;
    m_aFlyAttackRotateSpeed = FRnd() * 25.0f + fFlyAttackRotateBase;
    m_fFlyCloseRunSpeed = FRnd() * 2.0f + 9.5f;
    m_aFlyCloseRotateSpeed = FRnd() * 50.0f + fFlyCloseRotateBase;
    m_fGroundToAirSpeed = 2.5f;
    m_fAirToGroundSpeed = 2.5f;
    m_tmGroundToAirMin = 0.1f;
    m_tmGroundToAirMax = 0.1f;
    m_fFlyHeight = 1.0f;
    m_fFlyStopDistance = 1.5f;
    m_fFlyAttackDistance = 100.0f;
    m_fFlyCloseDistance = 10.0f;
    m_fFlyAttackFireTime = 2.0f;
    m_fFlyCloseFireTime = 0.5f;
    m_fFlyIgnoreRange = 200.0f;

    m_soMumble.Set3DParameters(25.0f, 0.0f, 1.0f, 1.0f);
    jump CEnemyFly::MainLoop();
  }
};
