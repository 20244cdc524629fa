307
%{
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/World/Common/Common.h>

// a walking model that meets models, brushes and projectiles, and climbs or slides when blocked
#define WEREBULL_PHYSICS 0x40000207UL
#define WEREBULL_COLLISION 0x37C02UL

// the model's animations
#define WEREBULL_ANIM_STAND 1
#define WEREBULL_ANIM_RUN 2
#define WEREBULL_ANIM_WALK 3
#define WEREBULL_ANIM_HORN 4
#define WEREBULL_ANIM_DEATH 5
#define WEREBULL_ANIM_DEATH_RUNNING 6

// the horns reach nearer than this
#define WEREBULL_HORN_REACH 5.0f
// rams of one entity closer in time than this hurt once
#define WEREBULL_RAM_INTERVAL 0.25f
// the rammed mass of other kinds above which a charge gives up
#define WEREBULL_MASS_LIMIT 500.0f
// speeds shorter than this have no direction
#define WEREBULL_EPSILON 1e-6f

// flesh of mass 500, seeing from 3 m and aimed at 1.5 m above its hooves
static EntityInfo eiWerebull = {EIBT_FLESH, 500.0f, FLOAT3D(0.0f, 3.0f, 0.0f), FLOAT3D(0.0f, 1.5f, 0.0f)};
%}

uses "Felmor/Enemies/EnemyRunInto";

// The charging bull: it rams and tosses everything alive in its way, and gores and throws what
// stands within reach of its horns.
class export CWerebull : CEnemyRunInto {
name "Werebull";
thumbnail "Thumbnails\\Werebull.tbn";

properties:
  1 BOOL m_bReservedFlag = FALSE,                      // 0x13301
  2 BOOL m_bHitGiven = FALSE,                          // 0x13302: the target was within the horns' reach
  3 CEntityPointer m_penLastRammed,                    // 0x13303
  4 CSoundObject m_soRunning,                          // 0x13304: the hooves
  5 BOOL m_bRunSoundPlaying = FALSE,                   // 0x13305

components:
  0 class   CLASS_BASE          "Classes\\EnemyRunInto.ecl",
  1 model   MODEL_WEREBULL      "Models\\Enemies\\Werebull\\Werebull.mdl",
  2 texture TEXTURE_WEREBULL    "Models\\Enemies\\Werebull\\Werebull.tex",
 50 sound   SOUND_IDLE          "Models\\Enemies\\Werebull\\Sounds\\Idle.wav",
 51 sound   SOUND_SIGHT         "Models\\Enemies\\Werebull\\Sounds\\Sight.wav",
 53 sound   SOUND_KICKHORN      "Models\\Enemies\\Werebull\\Sounds\\KickHorn.wav",
 54 sound   SOUND_IMPACT        "Models\\Enemies\\Werebull\\Sounds\\Impact.wav",
 55 sound   SOUND_DEATH         "Models\\Enemies\\Werebull\\Sounds\\Death.wav",
 56 sound   SOUND_RUN           "Models\\Enemies\\Werebull\\Sounds\\Run.wav",

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheSound(SOUND_IDLE);
    PrecacheSound(SOUND_SIGHT);
    PrecacheSound(SOUND_KICKHORN);
    PrecacheSound(SOUND_IMPACT);
    PrecacheSound(SOUND_DEATH);
    PrecacheSound(SOUND_RUN);
  }

  // The dust of its hooves.
  void RenderParticles(void)
  {
    Particles_RunningDust(this);
    CEnemyBase::RenderParticles();
  }

  // Bulls do not hurt bulls.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (penInflictor != NULL && IsOfClass(penInflictor, "Werebull")) {
      return;
    }
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  void *GetEntityInfo(void)
  {
    return &eiWerebull;
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TranslateConst("Sirian werebull sent %s flying", 0), (const char *)strPlayerName);
    return str;
  }

  FLOAT GetCrushHealth(void)
  {
    return 60.0f;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnm = ComputerMessageFile("Data\\Messages\\Enemies\\Bull.txt");
    return fnm;
  }

  // The same bull at every difficulty and speed factor.
  void AdjustDifficulty(void)
  {
  }

  void StandingAnim(void)
  {
    StartModelAnim(WEREBULL_ANIM_STAND, APF_LOOPING | APF_NORESTART);
    DeactivateRunningSound();
  }

  void WalkingAnim(void)
  {
    StartModelAnim(WEREBULL_ANIM_WALK, APF_LOOPING | APF_NORESTART);
    DeactivateRunningSound();
  }

  void RunningAnim(void)
  {
    StartModelAnim(WEREBULL_ANIM_RUN, APF_LOOPING | APF_NORESTART);
    ActivateRunningSound();
  }

  void RotatingAnim(void)
  {
    StartModelAnim(WEREBULL_ANIM_RUN, APF_LOOPING | APF_NORESTART);
    ActivateRunningSound();
  }

  // Killed at a run it falls over forwards.
  INDEX AnimForDeath(void)
  {
    const INDEX iAnim = en_vCurrentTranslation.Length() > 5.0f ? WEREBULL_ANIM_DEATH_RUNNING : WEREBULL_ANIM_DEATH;
    StartModelAnim(iAnim, 0);
    DeactivateRunningSound();
    return iAnim;
  }

  FLOAT WaitForDust(FLOAT3D &vStretch)
  {
    const INDEX iAnim = en_pmoModelObject->GetAnim();
    if (iAnim == WEREBULL_ANIM_DEATH_RUNNING) {
      vStretch = FLOAT3D(2.0f, 2.0f, 4.0f);
      return 0.6f;
    }
    if (iAnim == WEREBULL_ANIM_DEATH) {
      vStretch = FLOAT3D(2.0f, 2.0f, 4.0f);
      return 0.7f;
    }
    return -1.0f;
  }

  void DeathNotify(void)
  {
    ChangeCollisionBoxIndexWhenPossible(1);
    SetCollisionFlags(WEREBULL_COLLISION);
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

  // The ram: whatever lives and is run into is hurt by how squarely it was met and thrown up
  // and to the side it already leans to. A bull standing still rams nothing.
  void LiveEntityTouched(ETouch eTouch)
  {
    CEntity *penTouched = eTouch.penOther;
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (penTouched == m_penLastRammed && tmNow - m_fLastTouchedTime < WEREBULL_RAM_INTERVAL) {
      return;
    }
    const FLOAT fSpeed = en_vCurrentTranslation.Length();
    if (!(fSpeed >= WEREBULL_EPSILON)) {
      return;
    }
    const FLOAT3D vNormal = (const FLOAT3D &)eTouch.plCollision;
    const FLOAT fSquare = (en_vCurrentTranslation / fSpeed) % vNormal;
    if (fSquare >= 0.0f) {
      return;
    }
    if (!IsOfClass(penTouched, "Werebull")) {
      IncreaseKickedMass(penTouched);
    }
    PlaySound(m_soSound, SOUND_IMPACT, SPF_3D);
    m_penLastRammed = penTouched;
    m_fLastTouchedTime = tmNow;

    InflictDirectDamage(penTouched, this, DMT_CLOSERANGE, -40.0f * fSquare, FLOAT3D(0.0f, 0.0f, 0.0f),
                        DamageDirection());
    const FLOATmatrix3D &m = GetRotationMatrix();
    FLOATmatrix3D mT = m;
    mT.Transpose();
    FLOAT3D vKick = mT * (vNormal * -10.0f);
    vKick(1) += vKick(1) < -0.1f ? -15.0f : 15.0f;
    vKick(2) = 15.0f;
    KickEntity(penTouched, m * vKick);
  }

  BOOL HigherMass(void)
  {
    return m_fMassKicked > WEREBULL_MASS_LIMIT;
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

  // Blows go from the bull to its target.
  FLOAT3D DamageDirection(void)
  {
    if (!HasEnemy()) {
      return FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    const FLOAT3D vDelta = m_penEnemy->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition;
    const FLOAT fLength = vDelta.Length();
    if (!(fLength >= WEREBULL_EPSILON)) {
      return FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    return vDelta / fLength;
  }

procedures:
  // The horns: a target within reach at any of three looks is gored and thrown up along the
  // bull's own up axis.
  Hit() : CEnemyBase::Hit {   // 0x1330000
    if (CalcDist(m_penEnemy) < WEREBULL_HORN_REACH) {
      StartModelAnim(WEREBULL_ANIM_HORN, 0);
      DeactivateRunningSound();
      m_bHitGiven = FALSE;
      autowait(0.4f);
      PlaySound(m_soSound, SOUND_KICKHORN, SPF_3D);
      if (CalcDist(m_penEnemy) < WEREBULL_HORN_REACH) {
        m_bHitGiven = TRUE;
      }
      autowait(0.1f);
      if (CalcDist(m_penEnemy) < WEREBULL_HORN_REACH) {
        m_bHitGiven = TRUE;
      }
      autowait(0.1f);
      if (CalcDist(m_penEnemy) < WEREBULL_HORN_REACH) {
        m_bHitGiven = TRUE;
      }
      if (m_bHitGiven && HasEnemy()) {
        InflictDirectDamage(m_penEnemy, this, DMT_CLOSERANGE, 20.0f, FLOAT3D(0.0f, 0.0f, 0.0f),
                            DamageDirection());
        FLOAT3D vUp;
        GetPitchDirection(90.0f, vUp);
        KickEntity(m_penEnemy, vUp * 10.0f);
      }
    }
    m_fShootTime = _pTimer->CurrentTick() + 0.5f;
    return EReturn();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(WEREBULL_PHYSICS);
    SetCollisionFlags(WEREBULL_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fHealth = 250.0f;
    m_fMaxHealth = 250.0f;
    en_fDensity = 2000.0f;
    SetModel(MODEL_WEREBULL);
    SetModelMainTexture(TEXTURE_WEREBULL);
    StandingAnim();

    m_fWalkSpeed = 2.5f + FRnd();
    m_aWalkRotateSpeed = 45.0f + FRnd() * 25.0f;
    m_fAttackRunSpeed = 22.5f + FRnd() * 5.0f;
    m_aAttackRotateSpeed = 100.0f + FRnd() * 60.0f;
    m_aRunIntoRotateSpeed = m_aAttackRotateSpeed;
    m_fCloseRunSpeed = 15.0f + FRnd() * 5.0f;
    m_aCloseRotateSpeed = 500.0f + FRnd() * 50.0f;

    m_fStopDistance = 0.0f;
    m_fAttackDistance = 100.0f;
    m_fCloseDistance = 7.0f;
    m_fAttackFireTime = 0.05f;
    m_fCloseFireTime = 1.0f;
    m_fIgnoreRange = 250.0f;

    // it never blows up nor flinches in practice
    m_fBlowUpAmount = 1e10f;
    m_iBodyParts = 12;
    m_fDamageWounded = 100000.0f;
    m_iScore = 2000.0f;
    if (m_fStepHeight == -1.0f) {
      m_fStepHeight = 4.0f;
    }
    Particles_RunningDust_Prepare(this);
    jump CEnemyRunInto::MainLoop();
  }
};
