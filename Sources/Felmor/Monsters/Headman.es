303
%{
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/World/Common/Common.h>

// a walking model that meets models, brushes and projectiles
#define HEADMAN_PHYSICS 0x40000287UL
#define HEADMAN_COLLISION 0x37C02UL
// the cosine of the bomberman's view cone, 80 degrees to each side
#define HEADMAN_COS_80 0.17364822f
// a kamikaze this near its target goes off
#define HEADMAN_KAMIKAZE_REACH 2.5f

// the model's animations and attachments
#define HEADMAN_ANIM_FIRECRACKER_FIRE 3
#define HEADMAN_ANIM_ROCKETMAN_FIRE 4
#define HEADMAN_ANIM_BOMBERMAN_THROW 5
#define HEADMAN_ANIM_KAMIKAZE_RUN 6
#define HEADMAN_ANIM_DEATH_BACK_HARD 7
#define HEADMAN_ANIM_DEATH_FORWARD_HARD 8
#define HEADMAN_ANIM_DEATH_FORWARD 9
#define HEADMAN_ANIM_DEATH_BACK 10
#define HEADMAN_ANIM_WOUND 12         // and the one before it
#define HEADMAN_ANIM_RUN 13
#define HEADMAN_ANIM_FIGHT 14
#define HEADMAN_ANIM_STAND 15
#define HEADMAN_ANIM_WALK 16
#define HEADMAN_ATTACHMENT_HEAD 0
#define HEADMAN_ATTACHMENT_ROCKET_LAUNCHER 1
#define HEADMAN_ATTACHMENT_CHAINSAW 2
#define HEADMAN_ATTACHMENT_BOMB_RIGHT 3
#define HEADMAN_ATTACHMENT_BOMB_LEFT 4

// flesh of mass 100, seeing from 1.9 m and aimed at 1 m above its feet
static EntityInfo eiHeadman = {EIBT_FLESH, 100.0f, FLOAT3D(0.0f, 1.9f, 0.0f), FLOAT3D(0.0f, 1.0f, 0.0f)};

// the heading offsets of the firecracker's fan, in the order it fires
static const FLOAT _aFirecrackerFan[5] = {-16.0f, -8.0f, 0.0f, 8.0f, 16.0f};
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Weapons/Projectile";

enum HeadmanType {
  0 HDT_FIRECRACKER "Fire Cracker",
  1 HDT_ROCKETMAN "Rocketman",
  2 HDT_BOMBERMAN "Bomberman",
  3 HDT_KAMIKAZE "Kamikaze",
};

%{
// The three effects of an explosion.
static const BasicEffectType _abetExplosion[3] = {BET_BOMB, BET_EXPLOSION_DEBRIS, BET_EXPLOSION_SMOKE};

// The numbers of the variants, by type:  Firecracker Rocketman Bomberman Kamikaze
static const FLOAT _afAttackDistance[4] = {50.0f, 50.0f, 45.0f, 50.0f};
static const FLOAT _afCloseDistance[4] = {0.0f, 0.0f, 0.0f, 10.0f};
static const FLOAT _afCloseFireTime[4] = {1.0f, 1.0f, 1.5f, 0.5f};
static const FLOAT _afStopDistance[4] = {8.0f, 8.0f, 20.0f, 0.0f};
static const FLOAT _afIgnoreRange[4] = {200.0f, 200.0f, 150.0f, 250.0f};
static const FLOAT _afBlowUpAmount[4] = {65.0f, 65.0f, 65.0f, 0.0f};
static const FLOAT _afScore[4] = {200.0f, 100.0f, 500.0f, 2500.0f};
%}

// The small foot soldier in four variants: a fan of firecrackers, a rocket, a lobbed bomb, or
// the kamikaze who runs screaming at his target with a bomb in each hand and goes off by it.
class export CHeadman : CEnemyBase {
name "Headman";
thumbnail "Thumbnails\\Headman.tbn";

properties:
  1 enum HeadmanType m_htType "Type" 'Y' = HDT_FIRECRACKER,   // 0x12F01
  5 BOOL m_bExploded = FALSE,                                 // 0x12F05: Explode has run
  6 BOOL m_bKamikazeSoundOn = FALSE,                          // 0x12F06: the scream loops on m_soSound

components:
  1 class   CLASS_BASE                  "Classes\\EnemyBase.ecl",
  2 class   CLASS_BASIC_EFFECT          "Classes\\BasicEffect.ecl",
  3 class   CLASS_PROJECTILE            "Classes\\Projectile.ecl",
 10 model   MODEL_HEADMAN               "Models\\Enemies\\Headman\\Headman.mdl",
 11 model   MODEL_HEAD                  "Models\\Enemies\\Headman\\Head.mdl",
 12 model   MODEL_FIRECRACKER_HEAD      "Models\\Enemies\\Headman\\FirecrackerHead.mdl",
 13 model   MODEL_CHAINSAW              "Models\\Enemies\\Headman\\ChainSaw.mdl",
 15 model   MODEL_ROCKET_LAUNCHER       "Models\\Enemies\\Headman\\RocketLauncher.mdl",
 17 model   MODEL_BOMB                  "Models\\Enemies\\Headman\\Projectile\\Bomb.mdl",
 20 texture TEXTURE_BOMBERMAN           "Models\\Enemies\\Headman\\Bomberman.tex",
 21 texture TEXTURE_FIRECRACKER         "Models\\Enemies\\Headman\\Firecracker.tex",
 22 texture TEXTURE_KAMIKAZE            "Models\\Enemies\\Headman\\Kamikaze.tex",
 23 texture TEXTURE_ROCKETMAN           "Models\\Enemies\\Headman\\Rocketman.tex",
 24 texture TEXTURE_HEAD                "Models\\Enemies\\Headman\\Head.tex",
 25 texture TEXTURE_FIRECRACKER_HEAD    "Models\\Enemies\\Headman\\FirecrackerHead.tex",
 26 texture TEXTURE_CHAINSAW            "Models\\Enemies\\Headman\\Chainsaw.tex",
 28 texture TEXTURE_ROCKET_LAUNCHER     "Models\\Enemies\\Headman\\RocketLauncher.tex",
 29 texture TEXTURE_BOMB                "Models\\Enemies\\Headman\\Projectile\\Bomb.tex",
 50 sound   SOUND_IDLE                  "Models\\Enemies\\Headman\\Sounds\\Idle.wav",
 51 sound   SOUND_IDLE_KAMIKAZE         "Models\\Enemies\\Headman\\Sounds\\IdleKamikaze.wav",
 52 sound   SOUND_SIGHT                 "Models\\Enemies\\Headman\\Sounds\\Sight.wav",
 53 sound   SOUND_WOUND                 "Models\\Enemies\\Headman\\Sounds\\Wound.wav",
 54 sound   SOUND_FIRE_ROCKETMAN        "Models\\Enemies\\Headman\\Sounds\\FireRocketman.wav",
 55 sound   SOUND_FIRE_FIRECRACKER      "Models\\Enemies\\Headman\\Sounds\\FireFirecracker.wav",
 56 sound   SOUND_FIRE_BOMBERMAN        "Models\\Enemies\\Headman\\Sounds\\FireBomberman.wav",
 57 sound   SOUND_ATTACK_KAMIKAZE       "Models\\Enemies\\Headman\\Sounds\\AttackKamikaze.wav",
 58 sound   SOUND_DEATH                 "Models\\Enemies\\Headman\\Sounds\\Death.wav",

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheSound(SOUND_IDLE);
    PrecacheSound(SOUND_SIGHT);
    PrecacheSound(SOUND_WOUND);
    PrecacheSound(SOUND_DEATH);
    switch (m_htType) {
    case HDT_FIRECRACKER:
      PrecacheSound(SOUND_FIRE_FIRECRACKER);
      PrecacheClass(CLASS_PROJECTILE, PT_FIRECRACKER);
      break;
    case HDT_ROCKETMAN:
      PrecacheSound(SOUND_FIRE_ROCKETMAN);
      PrecacheClass(CLASS_PROJECTILE, PT_ROCKETMAN);
      break;
    case HDT_BOMBERMAN:
      PrecacheSound(SOUND_FIRE_BOMBERMAN);
      PrecacheClass(CLASS_PROJECTILE, PT_BOMBERMAN);
      PrecacheModel(MODEL_BOMB);
      PrecacheTexture(TEXTURE_BOMB);
      break;
    case HDT_KAMIKAZE:
      PrecacheSound(SOUND_ATTACK_KAMIKAZE);
      PrecacheSound(SOUND_IDLE_KAMIKAZE);
      PrecacheClass(CLASS_BASIC_EFFECT, BET_BOMB);
      PrecacheModel(MODEL_BOMB);
      PrecacheTexture(TEXTURE_BOMB);
      break;
    default:
      break;
    }
  }

  // Shots of firecrackers and rockets never hurt a headman; after the rest, a killing saw drops
  // the blow-up threshold, so that a body sawn to death blows up wherever bodies may.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (penInflictor != NULL && IsOfClass(penInflictor, "Headman")) {
      const INDEX iType = ((CHeadman *)penInflictor)->m_htType;
      if (iType == HDT_FIRECRACKER || iType == HDT_ROCKETMAN) {
        return;
      }
    }
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
    if (dmtType == DMT_CHAINSAW && en_fHealth <= 0.0f) {
      m_fBlowUpAmount = 0.0f;
    }
  }

  void *GetEntityInfo(void)
  {
    return &eiHeadman;
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    CEnemyBase::FillEntityStatistics(pes);
    switch (m_htType) {
    case HDT_FIRECRACKER: pes->es_strName += " Firecracker"; break;
    case HDT_ROCKETMAN: pes->es_strName += " Rocketman"; break;
    case HDT_BOMBERMAN: pes->es_strName += " Bomberman"; break;
    case HDT_KAMIKAZE: pes->es_strName += " Kamikaze"; break;
    default: break;
    }
    return TRUE;
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    const char *strFormat = "";
    if (eDeath.eLastDamage.dmtType == DMT_EXPLOSION) {
      strFormat = m_htType == HDT_BOMBERMAN ? "%s was bombed by a Bomberman" : "%s fell victim of a Kamikaze";
    } else if (m_htType == HDT_FIRECRACKER) {
      strFormat = "A Firecracker tickled %s to death";
    } else if (m_htType == HDT_ROCKETMAN) {
      strFormat = "A Rocketeer tickled %s to death";
    }
    CTString str;
    if (strFormat[0] != 0) {
      str.PrintF(TranslateConst(strFormat, 0), (const char *)strPlayerName);
    }
    return str;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnmFirecracker = ComputerMessageFile("Data\\Messages\\Enemies\\Firecracker.txt");
    static const CTFileName fnmRocketman = ComputerMessageFile("Data\\Messages\\Enemies\\Rocketman.txt");
    static const CTFileName fnmBomberman = ComputerMessageFile("Data\\Messages\\Enemies\\Bomberman.txt");
    static const CTFileName fnmKamikaze = ComputerMessageFile("Data\\Messages\\Enemies\\Kamikaze.txt");
    switch (m_htType) {
    case HDT_FIRECRACKER: return fnmFirecracker;
    case HDT_BOMBERMAN: return fnmBomberman;
    case HDT_KAMIKAZE: return fnmKamikaze;
    default: { return fnmRocketman; }
    }
  }

  // A kamikaze within his close distance steps every tenth of a second.
  FLOAT GetAttackMoveFrequency(FLOAT fEnemyDistance)
  {
    if (m_htType == HDT_KAMIKAZE && fEnemyDistance < GetProp(m_fCloseDistance)) {
      return 0.1f;
    }
    return CEnemyBase::GetAttackMoveFrequency(fEnemyDistance);
  }

  // A kamikaze that has reached his target goes off instead of moving on.
  void SetSpeedsToDesiredPosition(FLOAT3D vPosDelta, FLOAT fPosDistance, BOOL bGoingToPlayer)
  {
    if (m_htType == HDT_KAMIKAZE && CalcDist(m_penEnemy) < HEADMAN_KAMIKAZE_REACH) {
      en_fHealth = -10000.0f;
      m_vDamage = FLOAT3D(0.0f, 10000.0f, 0.0f);
      SendEvent(EDeath());
      return;
    }
    CEnemyBase::SetSpeedsToDesiredPosition(vPosDelta, fPosDistance, bGoingToPlayer);
  }

  // A dead kamikaze always blows up, whatever the session and the damage.
  BOOL ShouldBlowUp(void)
  {
    if (m_htType == HDT_KAMIKAZE && en_fHealth <= 0.0f) {
      return TRUE;
    }
    return CEnemyBase::ShouldBlowUp();
  }

  void StandingAnim(void)
  {
    StartModelAnim(HEADMAN_ANIM_STAND, APF_LOOPING | APF_NORESTART);
    StopScream();
  }

  void StandingAnimFight(void)
  {
    StartModelAnim(HEADMAN_ANIM_FIGHT, APF_LOOPING | APF_NORESTART);
    StopScream();
  }

  void WalkingAnim(void)
  {
    StartModelAnim(HEADMAN_ANIM_WALK, APF_LOOPING | APF_NORESTART);
  }

  void RunningAnim(void)
  {
    if (m_htType == HDT_KAMIKAZE) {
      StartScream();
      StartModelAnim(HEADMAN_ANIM_KAMIKAZE_RUN, APF_LOOPING | APF_NORESTART);
    } else {
      StartModelAnim(HEADMAN_ANIM_RUN, APF_LOOPING | APF_NORESTART);
    }
  }

  void RotatingAnim(void)
  {
    RunningAnim();
  }

  INDEX AnimForDamage(FLOAT fDamage)
  {
    const INDEX iAnim = HEADMAN_ANIM_WOUND - (IRnd() & 1);
    StartModelAnim(iAnim, 0);
    return iAnim;
  }

  void BlowUpNotify(void)
  {
    if (m_htType == HDT_BOMBERMAN || m_htType == HDT_KAMIKAZE) {
      Explode();
    }
  }

  // Hit from behind (the damage along its heading) it falls forward, from the front backward;
  // hard hits of 10 and more throw it.
  INDEX AnimForDeath(void)
  {
    FLOAT3D vFront;
    GetHeadingDirection(0.0f, vFront);
    const FLOAT f = vFront % m_vDamage;
    INDEX iAnim;
    if (f < 0.0f) {
      iAnim = -f < 10.0f ? HEADMAN_ANIM_DEATH_BACK : HEADMAN_ANIM_DEATH_BACK_HARD;
    } else {
      iAnim = f < 10.0f ? HEADMAN_ANIM_DEATH_FORWARD : HEADMAN_ANIM_DEATH_FORWARD_HARD;
    }
    StartModelAnim(iAnim, 0);
    return iAnim;
  }

  FLOAT WaitForDust(FLOAT3D &vStretch)
  {
    const INDEX iAnim = en_pmoModelObject->GetAnim();
    const FLOAT3D vDust(1.0f, 1.0f, 2.0f);
    switch (iAnim) {
    case HEADMAN_ANIM_DEATH_BACK: vStretch = vDust * 0.3f; return 0.864f;
    case HEADMAN_ANIM_DEATH_BACK_HARD: vStretch = vDust * 0.75f; return 0.48f;
    case HEADMAN_ANIM_DEATH_FORWARD: vStretch = vDust * 0.3f; return 1.12f;
    case HEADMAN_ANIM_DEATH_FORWARD_HARD: vStretch = vDust * 0.75f; return 1.035f;
    default: { return -1.0f; }
    }
  }

  void DeathNotify(void)
  {
    ChangeCollisionBoxIndexWhenPossible(1);
    en_fDensity = 500.0f;
  }

  // The one sound object is busy while the scream loops.
  void IdleSound(void)
  {
    if (!m_bKamikazeSoundOn) {
      PlaySound(m_soSound, m_htType == HDT_KAMIKAZE ? SOUND_IDLE_KAMIKAZE : SOUND_IDLE, SPF_3D);
    }
  }

  void SightSound(void)
  {
    if (!m_bKamikazeSoundOn) {
      PlaySound(m_soSound, SOUND_SIGHT, SPF_3D);
    }
  }

  void WoundSound(void)
  {
    if (!m_bKamikazeSoundOn) {
      PlaySound(m_soSound, SOUND_WOUND, SPF_3D);
    }
  }

  void DeathSound(void)
  {
    if (!m_bKamikazeSoundOn) {
      PlaySound(m_soSound, SOUND_DEATH, SPF_3D);
    }
  }

  /*---------------------------------------------------------------------------- helpers */

  void StartScream(void)
  {
    if (!m_bKamikazeSoundOn) {
      PlaySound(m_soSound, SOUND_ATTACK_KAMIKAZE, SPF_3D | SPF_LOOP);
      m_bKamikazeSoundOn = TRUE;
    }
  }

  void StopScream(void)
  {
    if (m_bKamikazeSoundOn) {
      m_soSound.Stop();
      m_bKamikazeSoundOn = FALSE;
    }
  }

  // How high the target stands above the headman, along its gravity.
  FLOAT EnemyHeight(void)
  {
    return -(CalcDelta(m_penEnemy) % en_vGravityDir);
  }

  void ShootFirecracker(INDEX iShot)
  {
    ShootProjectile(PT_FIRECRACKER, FLOAT3D(0.0f, 0.5f, 0.0f), ANGLE3D(_aFirecrackerFan[iShot], 0.0f, 0.0f));
  }

  // The bomb lobbed at 45 degrees, as fast as reaches where the target stands.
  void ThrowBomb(void)
  {
    if (!HasEnemy()) {
      return;
    }
    FLOAT fLaunchSpeed, fRelativeHeading;
    CalculateAngularLaunchParams(GetPlacement().pl_vPosition, 0.0f, m_penEnemy->GetPlacement().pl_vPosition,
                                 FLOAT3D(0.0f, 0.0f, 0.0f), 45.0f, fLaunchSpeed, fRelativeHeading);
    CPlacement3D plBomb;
    PrepareFreeFlyingProjectile(plBomb, AimPoint(m_penEnemy), FLOAT3D(0.0f, 1.5f, 0.0f), ANGLE3D(0.0f, 45.0f, 0.0f));
    CEntityPointer penBomb = CreateEntity(plBomb, CLASS_PROJECTILE);
    ELaunchProjectile eLaunch;
    eLaunch.penLauncher = this;
    eLaunch.prtType = PT_BOMBERMAN;
    eLaunch.fSpeed = fLaunchSpeed;
    penBomb->Initialize(eLaunch);
  }

  // The self-destruction of the bomb carriers, once: a blow to itself, a blast around, and the
  // bomb's fire, debris and smoke.
  void Explode(void)
  {
    if (m_bExploded) {
      return;
    }
    m_bExploded = TRUE;
    FLOAT3D vCentre;
    GetEntityInfoPosition(this, &eiHeadman.vTargetCenter(1), vCentre);
    const BOOL bBomberman = m_htType == HDT_BOMBERMAN;
    InflictDirectDamage(this, this, bBomberman ? DMT_EXPLOSION : DMT_CLOSERANGE, 100.0f, vCentre, -en_vGravityDir);
    if (bBomberman) {
      InflictRangeDamage(this, DMT_EXPLOSION, 15.0f, vCentre, 1.0f, 6.0f);
    } else {
      InflictRangeDamage(this, DMT_EXPLOSION, 30.0f, vCentre, 2.75f, 8.0f);
    }
    for (INDEX i = 0; i < 3; i++) {
      ESpawnEffect eSpawnEffect;
      eSpawnEffect.colMultiplyColor = 0xFFFFFFFF;
      eSpawnEffect.betType = _abetExplosion[i];
      eSpawnEffect.vStretch = FLOAT3D(1.0f, 1.0f, 1.0f);
      CEntityPointer penEffect = CreateEntity(GetPlacement(), CLASS_BASIC_EFFECT);
      penEffect->Initialize(eSpawnEffect);
    }
  }

  // The variant's look, speeds, distances and score; the draws in this order.
  void SetUpVariant(void)
  {
    CModelObject &mo = *en_pmoModelObject;
    switch (m_htType) {
    case HDT_FIRECRACKER:
      SetModelMainTexture(TEXTURE_FIRECRACKER);
      AddAttachmentToModel(this, mo, HEADMAN_ATTACHMENT_HEAD, MODEL_FIRECRACKER_HEAD, TEXTURE_FIRECRACKER_HEAD, 0, 0, 0);
      AddAttachmentToModel(this, mo, HEADMAN_ATTACHMENT_CHAINSAW, MODEL_CHAINSAW, TEXTURE_CHAINSAW, 0, 0, 0);
      break;
    case HDT_ROCKETMAN:
      SetModelMainTexture(TEXTURE_ROCKETMAN);
      AddAttachmentToModel(this, mo, HEADMAN_ATTACHMENT_HEAD, MODEL_HEAD, TEXTURE_HEAD, 0, 0, 0);
      AddAttachmentToModel(this, mo, HEADMAN_ATTACHMENT_ROCKET_LAUNCHER, MODEL_ROCKET_LAUNCHER, TEXTURE_ROCKET_LAUNCHER,
                           0, 0, 0);
      break;
    case HDT_BOMBERMAN:
      SetModelMainTexture(TEXTURE_BOMBERMAN);
      AddAttachmentToModel(this, mo, HEADMAN_ATTACHMENT_HEAD, MODEL_HEAD, TEXTURE_HEAD, 0, 0, 0);
      break;
    case HDT_KAMIKAZE:
      SetModelMainTexture(TEXTURE_KAMIKAZE);
      AddAttachmentToModel(this, mo, HEADMAN_ATTACHMENT_BOMB_RIGHT, MODEL_BOMB, TEXTURE_BOMB, 0, 0, 0);
      AddAttachmentToModel(this, mo, HEADMAN_ATTACHMENT_BOMB_LEFT, MODEL_BOMB, TEXTURE_BOMB, 0, 0, 0);
      break;
    default: {
      // an unknown variant keeps the base's numbers
      return;
    }
    }
    const BOOL bKamikaze = m_htType == HDT_KAMIKAZE;
    m_fWalkSpeed = 1.5f + FRnd();
    m_aWalkRotateSpeed = 500.0f + FRnd() * 10.0f;
    if (m_htType == HDT_ROCKETMAN) {
      m_fAttackRunSpeed = 6.0f + FRnd() * 2.0f;
    } else if (bKamikaze) {
      m_fAttackRunSpeed = 10.0f + FRnd() * 2.0f;
    } else if (m_htType == HDT_BOMBERMAN) {
      m_fAttackRunSpeed = 4.0f + FRnd();
    } else {
      m_fAttackRunSpeed = 5.0f + FRnd();
    }
    m_aAttackRotateSpeed = bKamikaze ? 600.0f + FRnd() * 100.0f : 245.0f + FRnd() * 50.0f;
    if (m_htType == HDT_ROCKETMAN) {
      m_fCloseRunSpeed = 6.0f + FRnd() * 2.0f;
    } else if (bKamikaze) {
      m_fCloseRunSpeed = 10.0f + FRnd() * 2.0f;
    } else if (m_htType == HDT_BOMBERMAN) {
      m_fCloseRunSpeed = 4.0f + FRnd();
    } else {
      m_fCloseRunSpeed = 5.0f + FRnd();
    }
    m_aCloseRotateSpeed = bKamikaze ? 600.0f + FRnd() * 100.0f : 245.0f + FRnd() * 50.0f;

    const INDEX i = m_htType;
    m_fAttackDistance = _afAttackDistance[i];
    m_fCloseDistance = _afCloseDistance[i];
    m_fAttackFireTime = 2.0f;
    m_fCloseFireTime = _afCloseFireTime[i];
    m_fStopDistance = _afStopDistance[i];
    m_fIgnoreRange = _afIgnoreRange[i];
    m_fBlowUpAmount = _afBlowUpAmount[i];
    m_iBodyParts = 4;
    m_fDamageWounded = 0.0f;
    m_iScore = _afScore[i];
  }

procedures:
  InitializeAttack() : CEnemyBase::InitializeAttack {   // 0x12F0000
    if (m_htType == HDT_KAMIKAZE) {
      StartScream();
    }
    jump CEnemyBase::InitializeAttack();
  }

  StopAttack() : CEnemyBase::StopAttack {   // 0x12F0001
    StopScream();
    jump CEnemyBase::StopAttack();
  }

  // The variant's attack; the kamikaze never fires.
  Fire() : CEnemyBase::Fire {   // 0x12F0002
    if (m_htType == HDT_FIRECRACKER) {
      autocall FirecrackerAttack() EEnd;
    } else if (m_htType == HDT_ROCKETMAN) {
      autocall RocketmanAttack() EEnd;
    } else if (m_htType == HDT_BOMBERMAN) {
      autocall BombermanAttack() EEnd;
    } else {
      // the kamikaze: his detonation is his attack
    }
    return EReturn();
  }

  // Only at what it sees within 80 degrees of its front.
  BombermanAttack() {   // 0x12F000F
    if (!IsInFrustum(m_penEnemy, HEADMAN_COS_80)) {
      return EEnd();
    }
    autowait(0.2f + FRnd() * 0.25f);
    StartModelAnim(HEADMAN_ANIM_BOMBERMAN_THROW, 0);
    PlaySound(m_soSound, SOUND_FIRE_BOMBERMAN, SPF_3D);
    autowait(0.15f);
    AddAttachmentToModel(this, *en_pmoModelObject, HEADMAN_ATTACHMENT_BOMB_RIGHT, MODEL_BOMB, TEXTURE_BOMB, 0, 0, 0);
    autowait(0.3f);
    RemoveAttachmentFromModel(*en_pmoModelObject, HEADMAN_ATTACHMENT_BOMB_RIGHT);
    ThrowBomb();
    RemoveAttachmentFromModel(*en_pmoModelObject, HEADMAN_ATTACHMENT_BOMB_RIGHT);
    autowait(0.45f + FRnd() * 0.5f);
    return EEnd();
  }

  // A fan of five, 0.05 s apart; nothing at a target more than 45 degrees above.
  FirecrackerAttack() {   // 0x12F0018
    if (EnemyHeight() > CalcDist(m_penEnemy) / 1.41421f) {
      return EEnd();
    }
    autowait(0.2f + FRnd() * 0.25f);
    StartModelAnim(HEADMAN_ANIM_FIRECRACKER_FIRE, 0);
    autowait(0.15f);
    PlaySound(m_soSound, SOUND_FIRE_FIRECRACKER, SPF_3D);
    autowait(0.52f);
    ShootFirecracker(0);
    autowait(0.05f);
    ShootFirecracker(1);
    autowait(0.05f);
    ShootFirecracker(2);
    autowait(0.05f);
    ShootFirecracker(3);
    autowait(0.05f);
    ShootFirecracker(4);
    autowait(0.5f + FRnd() / 3.0f);
    return EEnd();
  }

  RocketmanAttack() {   // 0x12F0029
    StandingAnimFight();
    autowait(0.2f + FRnd() * 0.25f);
    StartModelAnim(HEADMAN_ANIM_ROCKETMAN_FIRE, 0);
    ShootProjectile(PT_ROCKETMAN, FLOAT3D(0.0f, 1.0f, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f));
    PlaySound(m_soSound, SOUND_FIRE_ROCKETMAN, SPF_3D);
    autowait(1.0f + FRnd() / 3.0f);
    return EEnd();
  }

  // A bomberman's bomb goes off once he has fallen.
  Death() : CEnemyBase::Death {   // 0x12F002E
    StopScream();
    autocall CEnemyBase::Death() EEnd;
    if (m_htType == HDT_BOMBERMAN) {
      Explode();
    }
    return EEnd();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(HEADMAN_PHYSICS);
    SetCollisionFlags(HEADMAN_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fHealth = 19.5f;
    m_fMaxHealth = 19.5f;
    en_tmMaxHoldBreath = 5.0f;
    en_fDensity = 2000.0f;
    m_fBlowUpSize = 2.0f;
    SetModel(MODEL_HEADMAN);
    SetUpVariant();
    en_pmoModelObject->StretchModel(FLOAT3D(1.25f, 1.25f, 1.25f));
    ModelChangeNotify();
    StandingAnim();
    jump CEnemyBase::MainLoop();
  }
};
