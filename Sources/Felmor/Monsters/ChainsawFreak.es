342
%{
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/World/Common/Common.h>

// a walking model that meets models, brushes and projectiles, and climbs or slides when blocked
#define FREAK_PHYSICS 0x40000207UL
#define FREAK_COLLISION 0x37C02UL

// the model's animations and attachments
#define FREAK_ANIM_STAND 2
#define FREAK_ANIM_WALK 3
#define FREAK_ANIM_TURN 4
#define FREAK_ANIM_RUN 5        // and the two after it
#define FREAK_ANIM_RETREAT_END 6
#define FREAK_ANIM_SWING 8
#define FREAK_ANIM_DEATH 9
#define FREAK_ANIM_DEATH_RUNNING 10
#define FREAK_ANIM_CHARGE 11
#define FREAK_ATTACHMENT_SAW 0

// the swing reaches nearer than this
#define FREAK_SWING_REACH 4.0f
// sawings of one entity closer in time than this hurt once
#define FREAK_SAW_INTERVAL 0.25f
// the sawed mass of other kinds above which a charge gives up
#define FREAK_MASS_LIMIT 500.0f
// an attack this old starts the saw
#define FREAK_SAW_START 2.0f
// speeds and distances shorter than this have no direction
#define FREAK_EPSILON 1e-6f

// flesh of mass 350, seeing from 2.6 m and aimed at 1.6 m above its feet
static EntityInfo eiChainsawFreak = {EIBT_FLESH, 350.0f, FLOAT3D(0.0f, 2.625f, 0.0f), FLOAT3D(0.0f, 1.575f, 0.0f)};
%}

uses "Felmor/Enemies/EnemyRunInto";

// The madman with a chainsaw: he charges, sawing everything alive he runs into, lunges and saws
// at what stands near, and two seconds into an attack his saw starts running.
class export CChainsawFreak : CEnemyRunInto {
name "ChainsawFreak";
thumbnail "Thumbnails\\ChainsawFreak.tbn";

properties:
  1 BOOL m_bReservedFlag = FALSE,                      // 0x15601
  2 BOOL m_bHitGiven = FALSE,                          // 0x15602: the target was within the swing's reach
  3 CEntityPointer m_penLastRammed,                    // 0x15603: the last sawed on contact
  4 CSoundObject m_soRunning,                          // 0x15604: the running saw
  5 BOOL m_bRunSoundPlaying = FALSE,                   // 0x15605
  6 INDEX m_iRunAnimation = 0,                         // 0x15606: which of the three runs
 10 BOOL m_bAttacking = FALSE,                         // 0x1560A: an attack is under way
 11 FLOAT m_tmAttackStart = 0.0f,                      // 0x1560B

components:
  0 class   CLASS_BASE          "Classes\\EnemyRunInto.ecl",
  1 model   MODEL_FREAK         "ModelsMP\\Enemies\\ChainsawFreak\\Freak.mdl",
  2 model   MODEL_SAW           "ModelsMP\\Enemies\\ChainsawFreak\\Saw.mdl",
  3 texture TEXTURE_FREAK       "ModelsMP\\Enemies\\ChainsawFreak\\Freak.tex",
  4 texture TEXTURE_SAW         "ModelsMP\\Enemies\\ChainsawFreak\\Saw.tex",
 50 sound   SOUND_IDLE          "ModelsMP\\Enemies\\ChainsawFreak\\Sounds\\Idle.wav",
 51 sound   SOUND_RUN           "ModelsMP\\Enemies\\ChainsawFreak\\Sounds\\Run.wav",
 54 sound   SOUND_ATTACK        "ModelsMP\\Enemies\\ChainsawFreak\\Sounds\\Attack.wav",
 55 sound   SOUND_WOUND         "ModelsMP\\Enemies\\ChainsawFreak\\Sounds\\Wound.wav",
 56 sound   SOUND_DEATH         "ModelsMP\\Enemies\\ChainsawFreak\\Sounds\\Death.wav",
 57 sound   SOUND_SIGHT         "ModelsMP\\Enemies\\ChainsawFreak\\Sounds\\Sight.wav",

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheSound(SOUND_IDLE);
    PrecacheSound(SOUND_RUN);
    PrecacheSound(SOUND_ATTACK);
    PrecacheSound(SOUND_WOUND);
    PrecacheSound(SOUND_DEATH);
    PrecacheSound(SOUND_SIGHT);
  }

  // Freaks do not hurt freaks.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (penInflictor != NULL && IsOfClass(penInflictor, "ChainsawFreak")) {
      return;
    }
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  void *GetEntityInfo(void)
  {
    return &eiChainsawFreak;
  }

  // The saw starts once an attack has lasted two seconds.
  void PreMoving(void)
  {
    if (!m_bRunSoundPlaying && _pTimer->CurrentTick() > m_tmAttackStart + FREAK_SAW_START && m_bAttacking) {
      ActivateRunningSound();
    }
    CEnemyRunInto::PreMoving();
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TranslateConst("Chainsaw freak dismembered %s", 0), (const char *)strPlayerName);
    return str;
  }

  FLOAT GetCrushHealth(void)
  {
    return 60.0f;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnm = ComputerMessageFile("DataMP\\Messages\\Enemies\\ChainsawFreak.txt");
    return fnm;
  }

  // The same freak at every difficulty and speed factor.
  void AdjustDifficulty(void)
  {
  }

  void StandingAnim(void)
  {
    StartModelAnim(FREAK_ANIM_STAND, APF_LOOPING | APF_NORESTART);
  }

  void WalkingAnim(void)
  {
    StartModelAnim(FREAK_ANIM_WALK, APF_LOOPING | APF_NORESTART);
  }

  void RunningAnim(void)
  {
    if (m_iRunAnimation >= 0 && m_iRunAnimation <= 2) {
      StartModelAnim(FREAK_ANIM_RUN + m_iRunAnimation, APF_LOOPING | APF_NORESTART);
    }
  }

  // Each turn picks the run that follows it.
  void RotatingAnim(void)
  {
    m_iRunAnimation = IRnd() % 3;
    StartModelAnim(FREAK_ANIM_TURN, APF_LOOPING | APF_NORESTART);
  }

  void ChargeAnim(void)
  {
    StartModelAnim(FREAK_ANIM_CHARGE, APF_LOOPING | APF_NORESTART);
  }

  // Killed at a run he falls headlong; the saw stops.
  INDEX AnimForDeath(void)
  {
    ChangeCollisionBoxIndexWhenPossible(2);
    const INDEX iAnim = en_vCurrentTranslation.Length() > 5.0f ? FREAK_ANIM_DEATH_RUNNING : FREAK_ANIM_DEATH;
    StartModelAnim(iAnim, 0);
    m_bAttacking = FALSE;
    DeactivateRunningSound();
    return iAnim;
  }

  FLOAT WaitForDust(FLOAT3D &vStretch)
  {
    const INDEX iAnim = en_pmoModelObject->GetAnim();
    if (iAnim == FREAK_ANIM_DEATH_RUNNING) {
      vStretch = FLOAT3D(1.0f, 1.0f, 2.0f);
      return 0.65f;
    }
    if (iAnim == FREAK_ANIM_DEATH) {
      vStretch = FLOAT3D(1.5f, 1.5f, 3.0f);
      return 0.72f;
    }
    return -1.0f;
  }

  void DeathNotify(void)
  {
    ChangeCollisionBoxIndexWhenPossible(1);
    SetCollisionFlags(FREAK_COLLISION);
  }

  void IdleSound(void)
  {
    PlaySound(m_soSound, SOUND_IDLE, SPF_3D);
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
    m_soRunning.Set3DParameters(500.0f, 50.0f, 1.0f, 1.0f);
    m_soSound.Set3DParameters(160.0f, 50.0f, 1.0f, 1.0f);
    m_bRunSoundPlaying = FALSE;
  }

  // Sawing on contact: whatever lives and is run into is hurt by how squarely it was met and
  // knocked aside. A freak standing still saws nothing this way.
  void LiveEntityTouched(ETouch eTouch)
  {
    CEntity *penTouched = eTouch.penOther;
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (penTouched == m_penLastRammed && tmNow - m_fLastTouchedTime < FREAK_SAW_INTERVAL) {
      return;
    }
    const FLOAT fSpeed = en_vCurrentTranslation.Length();
    if (!(fSpeed >= FREAK_EPSILON)) {
      return;
    }
    const FLOAT3D vNormal = (const FLOAT3D &)eTouch.plCollision;
    const FLOAT fSquare = (en_vCurrentTranslation / fSpeed) % vNormal;
    if (fSquare >= 0.0f) {
      return;
    }
    if (!IsOfClass(penTouched, "ChainsawFreak")) {
      IncreaseKickedMass(penTouched);
    }
    PlaySound(m_soSound, SOUND_ATTACK, SPF_3D);
    m_penLastRammed = penTouched;
    m_fLastTouchedTime = tmNow;

    InflictDirectDamage(penTouched, this, DMT_CHAINSAW, -40.0f * fSquare, FLOAT3D(0.0f, 0.0f, 0.0f),
                        DamageDirection());
    const FLOATmatrix3D &m = GetRotationMatrix();
    FLOATmatrix3D mT = m;
    mT.Transpose();
    FLOAT3D vKick = mT * (vNormal * -10.0f);
    vKick(1) += vKick(1) < -0.1f ? -5.0f : 5.0f;
    vKick(2) = 5.0f;
    KickEntity(penTouched, m * vKick);
  }

  BOOL HigherMass(void)
  {
    return m_fMassKicked > FREAK_MASS_LIMIT;
  }

  /*------------------------------------------------------------------------ helpers */

  void ActivateRunningSound(void)
  {
    if (!m_bRunSoundPlaying) {
      PlaySound(m_soRunning, SOUND_RUN, SPF_3D | SPF_LOOP);
      m_bRunSoundPlaying = TRUE;
    }
  }

  void DeactivateRunningSound(void)
  {
    m_soRunning.Stop();
    m_bRunSoundPlaying = FALSE;
  }

  // The unit vector from the freak to the entity, none when they stand at one place.
  FLOAT3D DirectionTo(CEntity *pen)
  {
    const FLOAT3D vDelta = pen->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition;
    const FLOAT fLength = vDelta.Length();
    if (!(fLength >= FREAK_EPSILON)) {
      return FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    return vDelta / fLength;
  }

  // Blows go from the freak to its target.
  FLOAT3D DamageDirection(void)
  {
    if (!HasEnemy()) {
      return FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    return DirectionTo(m_penEnemy);
  }

  // The lunge of the swing: towards the target along the ground, with a little hop.
  void Lunge(void)
  {
    const FLOATmatrix3D &m = GetRotationMatrix();
    FLOATmatrix3D mT = m;
    mT.Transpose();
    FLOAT3D vLunge = mT * DirectionTo(m_penEnemy);
    const FLOAT fReach = 1.5f * m_fCloseRunSpeed;
    vLunge(1) *= fReach;
    vLunge(3) *= fReach;
    vLunge(2) = 1.0f;
    GiveImpulseTranslationRelative(vLunge);
  }

procedures:
  // The swing: a lunge, three looks, and a cut of a target that was within reach at any of them.
  Hit() : CEnemyBase::Hit {   // 0x1560000
    if (CalcDist(m_penEnemy) < FREAK_SWING_REACH) {
      StartModelAnim(FREAK_ANIM_SWING, 0);
      Lunge();
      m_bHitGiven = FALSE;
      autowait(0.4f);
      PlaySound(m_soSound, SOUND_ATTACK, SPF_3D);
      if (CalcDist(m_penEnemy) < FREAK_SWING_REACH) {
        m_bHitGiven = TRUE;
      }
      autowait(0.1f);
      if (CalcDist(m_penEnemy) < FREAK_SWING_REACH) {
        m_bHitGiven = TRUE;
      }
      autowait(0.1f);
      if (CalcDist(m_penEnemy) < FREAK_SWING_REACH) {
        m_bHitGiven = TRUE;
      }
      if (m_bHitGiven && HasEnemy()) {
        const FLOAT3D vDirection = DirectionTo(m_penEnemy);
        InflictDirectDamage(m_penEnemy, this, DMT_CHAINSAW, 20.0f, FLOAT3D(0.0f, 0.0f, 0.0f), vDirection);
        FLOATmatrix3D mPitch;
        MakeRotationMatrixFast(mPitch, ANGLE3D(0.0f, 30.0f, 0.0f));
        KickEntity(m_penEnemy, mPitch * (vDirection * 10.0f));
      }
      autowait(0.6f);
    }
    m_fShootTime = _pTimer->CurrentTick() + 0.5f;
    return EReturn();
  }

  AttackEnemy() : CEnemyBase::AttackEnemy {   // 0x156000A
    m_bAttacking = TRUE;
    PlaySound(m_soSound, SOUND_SIGHT, SPF_3D | SPF_SMOOTHCHANGE);
    m_tmAttackStart = _pTimer->CurrentTick();
    jump CEnemyBase::AttackEnemy();
  }

  BeIdle() : CEnemyBase::BeIdle {   // 0x156000B
    m_bAttacking = FALSE;
    DeactivateRunningSound();
    jump CEnemyBase::BeIdle();
  }

  // The end of the run-on: a stop, and a stand.
  PostRunAwayFromEnemy() : CEnemyRunInto::PostRunAwayFromEnemy {   // 0x156000C
    StartModelAnim(FREAK_ANIM_RETREAT_END, 0);
    autowait(0.25f);
    SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
    StartModelAnim(FREAK_ANIM_STAND, 0);
    autowait(0.25f);
    return EReturn();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(FREAK_PHYSICS);
    SetCollisionFlags(FREAK_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fHealth = 175.0f;
    m_fMaxHealth = 175.0f;
    en_fDensity = 2000.0f;
    SetModel(MODEL_FREAK);
    SetModelMainTexture(TEXTURE_FREAK);
    AddAttachmentToModel(this, *en_pmoModelObject, FREAK_ATTACHMENT_SAW, MODEL_SAW, TEXTURE_SAW, 0, 0, 0);
    StandingAnim();

    m_fWalkSpeed = 2.5f + FRnd();
    m_aWalkRotateSpeed = 45.0f + FRnd() * 25.0f;
    m_fAttackRunSpeed = 13.0f + FRnd() * 2.0f;
    m_aAttackRotateSpeed = 50.0f + FRnd() * 30.0f;
    m_aRunIntoRotateSpeed = m_aAttackRotateSpeed;
    m_fCloseRunSpeed = 10.5f + FRnd();
    m_aCloseRotateSpeed = 250.0f + FRnd() * 50.0f;

    m_fStopDistance = 0.0f;
    m_fAttackDistance = 50.0f;
    m_fCloseDistance = 7.0f;
    m_fAttackFireTime = 0.05f;
    m_fCloseFireTime = 1.0f;
    m_fIgnoreRange = 150.0f;

    // he never blows up nor flinches in practice
    m_fBlowUpAmount = 1e10f;
    m_iBodyParts = 6;
    m_fDamageWounded = 100000.0f;
    m_iScore = 1500.0f;
    if (m_fStepHeight == -1.0f) {
      m_fStepHeight = 4.0f;
    }

    // his charge does not end by distance
    m_fRunIntoStopDistance = 0.0f;
    m_bUseChargeAnimation = TRUE;
    m_fChargeDistance = 20.0f;
    m_tmRunAway = 0.15f;

    m_iRunAnimation = IRnd() % 3;
    en_pmoModelObject->StretchModel(FLOAT3D(1.05f, 1.05f, 1.05f));
    ModelChangeNotify();
    m_bAttacking = FALSE;
    jump CEnemyRunInto::MainLoop();
  }
};
