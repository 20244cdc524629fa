305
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
#define BONEMAN_PHYSICS 0x40000207UL
#define BONEMAN_COLLISION 0x37C02UL
#define BONEMAN_ANIM_THROW 1          // also the punches
#define BONEMAN_ANIM_LEAP 2
#define BONEMAN_ANIM_DEATH_BACK 3
#define BONEMAN_ANIM_DEATH_FORWARD 4
#define BONEMAN_ANIM_RUN 7
#define BONEMAN_ANIM_STAND 8
#define BONEMAN_ANIM_WALK 10
// within this it punches, from it up to the leap's reach it leaps
#define BONEMAN_PUNCH_REACH 2.8f
#define BONEMAN_LEAP_REACH 10.0f

// bones of mass 250, seeing from and aimed at 1.9 m above its feet
static EntityInfo eiBoneman = {EIBT_BONES, 250.0f, FLOAT3D(0.0f, 1.9f, 0.0f), FLOAT3D(0.0f, 1.9f, 0.0f)};

// the wounds, by a draw modulo 5
static const INDEX _aiBonemanWounds[5] = {11, 12, 13, 5, 6};

// The unit vector of v; none for a vector without a direction.
static FLOAT3D BonemanDirection(const FLOAT3D &v)
{
  const FLOAT fLength = v.Length();
  return fLength > 1e-6f ? v / fLength : FLOAT3D(0.0f, 0.0f, 0.0f);
}
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Weapons/Projectile";

%{
// The pieces a blown-up boneman falls into.
static const SLONG _aidPieces[4] = {MODEL_BONEMAN_BODY, MODEL_BONEMAN_HAND, MODEL_BONEMAN_HAND, MODEL_BONEMAN_LEGS};
%}

// The running skeleton: it throws bones from afar, leaps at a target within ten metres, beats
// one beside it with both fists, and falls apart into its bones.
class export CBoneman : CEnemyBase {
name "Boneman";
thumbnail "Thumbnails\\Boneman.tbn";

properties:
  2 BOOL m_bFistHit = FALSE,           // 0x13102: the target came within reach during this punch
  3 BOOL m_bUnused = FALSE,            // 0x13103: kept in saved games, used by nothing
  4 CSoundObject m_soFeet,             // 0x13104: the running sound's channel
  5 BOOL m_bRunSoundPlaying = FALSE,   // 0x13105: the running sound loops on m_soFeet

components:
  0 class   CLASS_BASE          "Classes\\EnemyBase.ecl",
  1 model   MODEL_BONEMAN       "Models\\Enemies\\Boneman\\Boneman.mdl",
  2 texture TEXTURE_BONEMAN     "Models\\Enemies\\Boneman\\Boneman.tex",
  3 class   CLASS_PROJECTILE    "Classes\\Projectile.ecl",
 10 model   MODEL_BONEMAN_BODY  "Models\\Enemies\\Boneman\\Debris\\Body.mdl",
 11 model   MODEL_BONEMAN_HAND  "Models\\Enemies\\Boneman\\Debris\\Hand.mdl",
 12 model   MODEL_BONEMAN_LEGS  "Models\\Enemies\\Boneman\\Debris\\Legs.mdl",
 50 sound   SOUND_IDLE          "Models\\Enemies\\Boneman\\Sounds\\Idle.wav",
 51 sound   SOUND_SIGHT         "Models\\Enemies\\Boneman\\Sounds\\Sight.wav",
 52 sound   SOUND_WOUND         "Models\\Enemies\\Boneman\\Sounds\\Wound.wav",
 53 sound   SOUND_FIRE          "Models\\Enemies\\Boneman\\Sounds\\Fire.wav",
 54 sound   SOUND_KICK          "Models\\Enemies\\Boneman\\Sounds\\Kick.wav",
 55 sound   SOUND_PUNCH         "Models\\Enemies\\Boneman\\Sounds\\Punch.wav",
 56 sound   SOUND_DEATH         "Models\\Enemies\\Boneman\\Sounds\\Death.wav",
 57 sound   SOUND_RUN           "Models\\Enemies\\Boneman\\Sounds\\Run.wav",

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheSound(SOUND_IDLE);
    PrecacheSound(SOUND_SIGHT);
    PrecacheSound(SOUND_WOUND);
    PrecacheSound(SOUND_FIRE);
    PrecacheSound(SOUND_KICK);
    PrecacheSound(SOUND_PUNCH);
    PrecacheSound(SOUND_DEATH);
    PrecacheSound(SOUND_RUN);
    PrecacheModel(MODEL_BONEMAN_BODY);
    PrecacheModel(MODEL_BONEMAN_HAND);
    PrecacheModel(MODEL_BONEMAN_LEGS);
    PrecacheClass(CLASS_PROJECTILE, PT_BONEMAN);
  }

  // Bonemen never hurt each other.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (penInflictor != NULL && IsOfClass(penInflictor, "Boneman")) {
      return;
    }
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  void *GetEntityInfo(void)
  {
    return &eiBoneman;
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    if (eDeath.eLastDamage.dmtType == DMT_CLOSERANGE) {
      str.PrintF(TranslateConst("%s was ripped apart by a Rurod", 0), (const char *)strPlayerName);
    } else {
      str.PrintF(TranslateConst("%s was killed by a Rurod", 0), (const char *)strPlayerName);
    }
    return str;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnm = ComputerMessageFile("Data\\Messages\\Enemies\\Boneman.txt");
    return fnm;
  }

  // Its four bones fly apart instead of flesh.
  void BlowUp(void)
  {
    FLOATaabbox3D box;
    GetBoundingBox(box);
    const FLOAT fEntitySize = box.Size().MaxNorm();
    // the damage beyond the blow-up threshold, which grows the speed by its root; no damage,
    // no speed
    FLOAT3D vSpeed(0.0f, 0.0f, 0.0f);
    const FLOAT fDamage = m_vDamage.Length();
    if (fDamage > 0.0f) {
      const FLOAT3D vBeyond = m_vDamage * (1.0f - m_fBlowUpAmount / fDamage);
      const FLOAT fBeyond = vBeyond.Length();
      if (fBeyond > 0.0f) {
        vSpeed = vBeyond / (FLOAT)sqrt(fBeyond) * 0.75f;
      }
    }
    const FLOAT3D vSpawnerSpeed = en_vCurrentTranslation - en_vGravityDir * (en_vCurrentTranslation % en_vGravityDir);
    Debris_Begin(EIBT_BONES, DPT_NONE, BET_NONE, fEntitySize, vSpeed, vSpawnerSpeed, 5.0f, 2.0f, 0xFFFFFF00);
    for (INDEX i = 0; i < 4; i++) {
      const FLOAT fX = 0.2f + FRnd() * 0.6f;
      const FLOAT fY = 0.2f + FRnd() * 0.6f;
      const FLOAT fZ = 0.2f + FRnd() * 0.6f;
      Debris_Spawn(this, this, _aidPieces[i], TEXTURE_BONEMAN, 0, 0, 0, 0, 0.0f, FLOAT3D(fX, fY, fZ));
    }
    SwitchToEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
  }

  // Bones leave no stain.
  void LeaveStain(BOOL bGrow)
  {
  }

  void StandingAnim(void)
  {
    StartModelAnim(BONEMAN_ANIM_STAND, APF_LOOPING | APF_NORESTART);
    DeactivateRunningSound();
  }

  void WalkingAnim(void)
  {
    StartModelAnim(BONEMAN_ANIM_WALK, APF_LOOPING | APF_NORESTART);
    DeactivateRunningSound();
  }

  void RunningAnim(void)
  {
    StartModelAnim(BONEMAN_ANIM_RUN, APF_LOOPING | APF_NORESTART);
    ActivateRunningSound();
  }

  void RotatingAnim(void)
  {
    StartModelAnim(BONEMAN_ANIM_WALK, APF_LOOPING | APF_NORESTART);
    DeactivateRunningSound();
  }

  INDEX AnimForDamage(FLOAT fDamage)
  {
    const INDEX iAnim = _aiBonemanWounds[IRnd() % 5];
    StartModelAnim(iAnim, 0);
    DeactivateRunningSound();
    return iAnim;
  }

  INDEX AnimForDeath(void)
  {
    const INDEX iAnim = BONEMAN_ANIM_DEATH_BACK + (IRnd() & 1);
    StartModelAnim(iAnim, 0);
    DeactivateRunningSound();
    return iAnim;
  }

  FLOAT WaitForDust(FLOAT3D &vStretch)
  {
    const INDEX iAnim = en_pmoModelObject->GetAnim();
    if (iAnim == BONEMAN_ANIM_DEATH_BACK) {
      vStretch = FLOAT3D(1.0f, 1.0f, 2.0f);
      return 0.48f;
    }
    if (iAnim == BONEMAN_ANIM_DEATH_FORWARD) {
      vStretch = FLOAT3D(0.75f, 0.75f, 1.5f);
      return 0.48f;
    }
    return -1.0f;
  }

  void DeathNotify(void)
  {
    ChangeCollisionBoxIndexWhenPossible(1);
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

  /*---------------------------------------------------------------------------- helpers */

  void ActivateRunningSound(void)
  {
    if (!m_bRunSoundPlaying) {
      PlaySound(m_soFeet, SOUND_RUN, SPF_3D | SPF_LOOP);
      m_bRunSoundPlaying = TRUE;
    }
  }

  void DeactivateRunningSound(void)
  {
    m_soFeet.Stop();
    m_bRunSoundPlaying = FALSE;
  }

  // The target stands within a fist's reach.
  BOOL EnemyInPunchReach(void)
  {
    return CalcDist(m_penEnemy) < BONEMAN_PUNCH_REACH;
  }

  // 10 of close range, and the target knocked sideways, by aSide off its heading.
  void Punch(FLOAT aSide)
  {
    if (!HasEnemy()) {
      return;
    }
    const FLOAT3D vDirection = BonemanDirection(CalcDelta(m_penEnemy));
    InflictDirectDamage(m_penEnemy, this, DMT_CLOSERANGE, 10.0f, FLOAT3D(0.0f, 0.0f, 0.0f), vDirection);
    FLOAT3D vKick;
    GetHeadingDirection(aSide, vKick);
    KickEntity(m_penEnemy, vKick * 5.0f);
  }

  // Off the ground towards the target, in its own frame, with 2.5 upwards.
  void LeapAtEnemy(void)
  {
    FLOAT3D vDirection = BonemanDirection(CalcDelta(m_penEnemy));
    FLOATmatrix3D mToOwn = GetRotationMatrix();
    mToOwn.Transpose();
    vDirection = mToOwn * vDirection;
    const FLOAT fSpeed = GetProp(m_fCloseRunSpeed);
    SetDesiredTranslation(FLOAT3D(vDirection(1) * 1.5f * fSpeed, 2.5f, vDirection(3) * 1.5f * fSpeed));
  }

procedures:
  // A bone from each hand.
  Fire() : CEnemyBase::Fire {   // 0x1310000
    StartModelAnim(BONEMAN_ANIM_THROW, 0);
    DeactivateRunningSound();
    autowait(0.35f);
    ShootProjectile(PT_BONEMAN, FLOAT3D(0.25f, 1.5f, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f));
    PlaySound(m_soSound, SOUND_FIRE, SPF_3D);
    autowait(0.45f);
    ShootProjectile(PT_BONEMAN, FLOAT3D(-0.25f, 1.5f, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f));
    PlaySound(m_soSound, SOUND_FIRE, SPF_3D);
    autowait(0.6f + FRnd() / 3.0f);
    return EReturn();
  }

  // Fists beside it, a leap within ten metres, else another look in half a second.
  Hit() : CEnemyBase::Hit {   // 0x1310007
    if (CalcDist(m_penEnemy) < BONEMAN_PUNCH_REACH) {
      jump HitWithBones();
    } else if (CalcDist(m_penEnemy) < BONEMAN_LEAP_REACH) {
      jump JumpOnEnemy();
    }
    m_fShootTime = _pTimer->CurrentTick() + 0.5f;
    return EReturn();
  }

  // The leap lands a blow on what it touches in front; the reminder ends its flight.
  JumpOnEnemy() {   // 0x1310008
    StartModelAnim(BONEMAN_ANIM_LEAP, 0);
    DeactivateRunningSound();
    LeapAtEnemy();
    PlaySound(m_soSound, SOUND_KICK, SPF_3D);
    SpawnReminder(this, 0.5f, 0);
    m_iChargeHitAnimation = BONEMAN_ANIM_LEAP;
    m_fChargeHitDamage = 20.0f;
    m_fChargeHitAngle = 0.0f;
    m_fChargeHitSpeed = 15.0f;
    autocall CEnemyBase::ChargeHitEnemy() EReturn;
    autowait(0.3f);
    return EReturn();
  }

  // Two punches; each lands when the target was within reach at its wind-up or its blow.
  HitWithBones() {   // 0x131000D
    StartModelAnim(BONEMAN_ANIM_THROW, 0);
    DeactivateRunningSound();
    m_bFistHit = FALSE;
    autowait(0.35f);
    if (EnemyInPunchReach()) {
      m_bFistHit = TRUE;
    }
    PlaySound(m_soSound, SOUND_PUNCH, SPF_3D);
    autowait(0.1f);
    if (EnemyInPunchReach()) {
      m_bFistHit = TRUE;
    }
    if (m_bFistHit) {
      Punch(90.0f);
    }
    m_bFistHit = FALSE;
    autowait(0.25f);
    if (EnemyInPunchReach()) {
      m_bFistHit = TRUE;
    }
    PlaySound(m_soSound, SOUND_PUNCH, SPF_3D);
    autowait(0.1f);
    if (EnemyInPunchReach()) {
      m_bFistHit = TRUE;
    }
    if (!m_bFistHit) {
      return EReturn();
    }
    Punch(-90.0f);
    return EReturn();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(BONEMAN_PHYSICS);
    SetCollisionFlags(BONEMAN_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fHealth = 125.0f;
    m_fMaxHealth = 125.0f;
    en_fDensity = 2000.0f;
    SetModel(MODEL_BONEMAN);
    SetModelMainTexture(TEXTURE_BONEMAN);
    StandingAnim();
    m_sptType = SPT_BONES;
    m_fWalkSpeed = 2.5f + FRnd();
    m_aWalkRotateSpeed = 45.0f + FRnd() * 25.0f;
    m_fAttackRunSpeed = 10.0f + FRnd() * 3.0f;
    m_aAttackRotateSpeed = 600.0f + FRnd() * 200.0f;
    m_fCloseRunSpeed = 13.0f + FRnd();
    m_aCloseRotateSpeed = 1000.0f + FRnd() * 100.0f;
    m_fStopDistance = 2.0f;
    m_fAttackDistance = 100.0f;
    m_fCloseDistance = 30.0f;
    m_fAttackFireTime = 3.0f;
    m_fCloseFireTime = 2.0f;
    m_fIgnoreRange = 200.0f;
    m_fBlowUpAmount = 70.0f;
    m_iBodyParts = 4;
    m_fDamageWounded = 80.0f;
    m_iScore = 1000.0f;
    if (m_fStepHeight == -1.0f) {
      m_fStepHeight = 4.0f;
    }
    SizeModel();
    m_soFeet.Set3DParameters(80.0f, 5.0f, 1.0f, 1.0f);
    m_bRunSoundPlaying = FALSE;
    jump CEnemyBase::MainLoop();
  }
};
