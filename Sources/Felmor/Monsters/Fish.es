337
%{
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/World/Common/Common.h>

#include <cstdlib>

// a swimming model that meets models, brushes and projectiles, breathing with gills
#define FISH_PHYSICS 0x20000307UL
#define FISH_COLLISION 0x37C02UL
// its sounds leave the listener's filter out of their 3D update
#define FISH_SOUND_FLAGS (SPF_3D | SPF_NOFILTER)

// the model's animations and attachments
#define FISH_ANIM_ATTACK 1
#define FISH_ANIM_DEATH_A 2
#define FISH_ANIM_SWIM 3
#define FISH_ANIM_FLOP 4   // out of liquid; also the wound and the death there
#define FISH_ANIM_STAND 5
#define FISH_ANIM_DEATH_B 6
#define FISH_ANIM_DEATH_C 7
#define FISH_ATTACHMENT_GLOW 0

// the zap reaches nearer than this, at full strength within the inner radius
#define FISH_ZAP_REACH 8.0f
#define FISH_ZAP_FULL 1.0f
// the glow is full for this long, then fades over twice as long
#define FISH_GLOW_FULL 0.25f

// flesh of mass 100, seeing and aimed at its centre
static EntityInfo eiFish = {EIBT_FLESH, 100.0f, FLOAT3D(0.0f, 0.0f, 0.0f), FLOAT3D(0.0f, 0.0f, 0.0f)};

// A value in [0, 1) of the process's own generator: the flicker of the glow and the sparks are
// drawn on each machine as they fall, not kept in step with the session.
static FLOAT LocalRandom(void)
{
  return (FLOAT)((DOUBLE)rand() / 2147483648.0);
}
%}

uses "Felmor/Enemies/EnemyDive";

%{
// Its deaths in water, drawn among.
static const INDEX _aiDeathAnims[3] = {FISH_ANIM_DEATH_A, FISH_ANIM_DEATH_B, FISH_ANIM_DEATH_C};
%}

// The electric fish: it swims close, lights up and zaps everything near it, in the water and
// flopping about out of it alike.
class export CFish : CEnemyDive {
name "Fish";
thumbnail "Thumbnails\\Fish.tbn";

properties:
  0 BOOL m_bZapping = FALSE,                           // 0x15100: the lightning and the glow lighting
  1 FLOAT m_tmZapStart = 0.0f,                         // 0x15101: when the running zap began

components:
  0 class   CLASS_BASE          "Classes\\EnemyDive.ecl",
  1 model   MODEL_FISH          "Models\\Enemies\\Fish\\Fish.mdl",
  2 texture TEXTURE_FISH        "Models\\Enemies\\Fish\\Fish1.tex",
  3 model   MODEL_GLOW          "Models\\Enemies\\Fish\\Glow.mdl",
  4 texture TEXTURE_GLOW        "Models\\Enemies\\Fish\\Glow.tex",
  5 texture TEXTURE_SPECULAR    "Models\\SpecularTextures\\Medium.tex",
 50 sound   SOUND_IDLE          "Models\\Enemies\\Fish\\Sounds\\Idle.wav",
 51 sound   SOUND_SIGHT         "Models\\Enemies\\Fish\\Sounds\\Sight.wav",
 52 sound   SOUND_WOUND         "Models\\Enemies\\Fish\\Sounds\\Wound.wav",
 53 sound   SOUND_DEATH         "Models\\Enemies\\Fish\\Sounds\\Death.wav",
 54 sound   SOUND_ATTACK        "Models\\Enemies\\Fish\\Sounds\\Attack.wav",
 55 sound   SOUND_WOUND_AIR     "Models\\Enemies\\Fish\\Sounds\\WoundAir.wav",
 56 sound   SOUND_DEATH_AIR     "Models\\Enemies\\Fish\\Sounds\\DeathAir.wav",

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheModel(MODEL_GLOW);
    PrecacheTexture(TEXTURE_GLOW);
    PrecacheSound(SOUND_IDLE);
    PrecacheSound(SOUND_SIGHT);
    PrecacheSound(SOUND_WOUND);
    PrecacheSound(SOUND_DEATH);
    PrecacheSound(SOUND_WOUND_AIR);
    PrecacheSound(SOUND_DEATH_AIR);
    PrecacheSound(SOUND_ATTACK);
  }

  // While it zaps: white light, and an ambient glow full for a quarter second that then fades,
  // flickering; in the zap's first tick the model is lit normally.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    const FLOAT t = _pTimer->GetLerpedCurrentTick() - m_tmZapStart;
    if (m_bZapping && t > 0.0f) {
      const FLOAT fPast = t - FISH_GLOW_FULL;
      const FLOAT a = t <= FISH_GLOW_FULL ? 1.0f : 1.0f - 2.0f * (fPast < 0.5f ? fPast : 0.5f);
      colLight = (COLOR)0xFFFFFF00;
      const UBYTE ubR = (UBYTE)(INDEX)((0.7f + 0.1f * LocalRandom()) * 128.0f * a);
      const UBYTE ubG = (UBYTE)(INDEX)((0.7f + 0.2f * LocalRandom()) * 128.0f * a);
      const UBYTE ubB = (UBYTE)(INDEX)((0.7f + 0.3f * LocalRandom()) * 128.0f * a);
      colAmbient = ((COLOR)ubR << 24) | ((COLOR)ubG << 16) | ((COLOR)ubB << 8);
    }
    return CEnemyBase::AdjustShadingParameters(vLightDirection, colLight, colAmbient);
  }

  // While it zaps: a bolt to the target and four short sparks around itself.
  void RenderParticles(void)
  {
    if (m_bZapping && m_penEnemy != NULL) {
      const FLOAT3D vFrom = GetPlacement().pl_vPosition;
      Particles_Ghostbuster(vFrom, m_penEnemy->GetPlacement().pl_vPosition, 32, 1.0f, 1.0f, 33.333332f);
      for (INDEX i = 0; i < 4; i++) {
        const FLOAT fX = (LocalRandom() - 0.5f) * 8.0f;
        const FLOAT fY = (LocalRandom() - 0.5f) * 8.0f;
        const FLOAT fZ = (LocalRandom() - 0.5f) * 8.0f;
        Particles_Ghostbuster(vFrom, vFrom + FLOAT3D(fX, fY, fZ), 32, 1.0f, 1.0f, 33.333332f);
      }
    }
    CEnemyBase::RenderParticles();
  }

  // Fish do not hurt fish; drowning counts half.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (penInflictor != NULL && IsOfClass(penInflictor, "Fish")) {
      return;
    }
    if (dmtType == DMT_DROWNING) {
      fDamageAmmount *= 0.5f;
    }
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  void *GetEntityInfo(void)
  {
    return &eiFish;
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TranslateConst("%s was electrocuted by a fish", 0), (const char *)strPlayerName);
    return str;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnm = ComputerMessageFile("Data\\Messages\\Enemies\\Fish.txt");
    return fnm;
  }

  void StandingAnim(void)
  {
    StartModelAnim(FISH_ANIM_STAND, APF_LOOPING | APF_NORESTART);
  }

  void WalkingAnim(void)
  {
    StartModelAnim(m_bInLiquid ? FISH_ANIM_SWIM : FISH_ANIM_FLOP, APF_LOOPING | APF_NORESTART);
  }

  void RunningAnim(void)
  {
    WalkingAnim();
  }

  void RotatingAnim(void)
  {
    WalkingAnim();
  }

  // A wound ends a zap's lightning and glow at once.
  INDEX AnimForDamage(FLOAT fDamage)
  {
    m_bZapping = FALSE;
    StartModelAnim(FISH_ANIM_FLOP, 0);
    return FISH_ANIM_FLOP;
  }

  INDEX AnimForDeath(void)
  {
    if (!m_bInLiquid) {
      return AnimForDamage(10.0f);
    }
    const INDEX iAnim = _aiDeathAnims[((ULONG)IRnd()) % 3];
    StartModelAnim(iAnim, 0);
    return iAnim;
  }

  // The corpse floats in water.
  void DeathNotify(void)
  {
    m_bZapping = FALSE;
    en_fDensity = 500.0f;
  }

  void IdleSound(void)
  {
    PlaySound(m_soSound, SOUND_IDLE, FISH_SOUND_FLAGS);
  }

  void SightSound(void)
  {
    PlaySound(m_soSound, SOUND_SIGHT, FISH_SOUND_FLAGS);
  }

  void WoundSound(void)
  {
    PlaySound(m_soSound, m_bInLiquid ? SOUND_WOUND : SOUND_WOUND_AIR, FISH_SOUND_FLAGS);
  }

  void DeathSound(void)
  {
    PlaySound(m_soSound, m_bInLiquid ? SOUND_DEATH : SOUND_DEATH_AIR, FISH_SOUND_FLAGS);
  }

  /*------------------------------------------------------------------------ helpers */

  // The glow model at its place, four times the size.
  void AttachGlow(void)
  {
    CModelObject *pmo = en_pmoModelObject;
    AddAttachmentToModel(this, *pmo, FISH_ATTACHMENT_GLOW, MODEL_GLOW, TEXTURE_GLOW, 0, 0, 0);
    // the glow just added is the last at its position: a zap cut short by a wound leaves its own
    // before it; a model without attachment positions takes none
    CAttachmentModelObject *pamo = NULL;
    FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, pmo->mo_lhAttachments, itamo) {
      if (itamo->amo_iAttachedPosition == FISH_ATTACHMENT_GLOW) {
        pamo = itamo;
      }
    }
    if (pamo != NULL) {
      pamo->amo_moModelObject.StretchModel(FLOAT3D(4.0f, 4.0f, 4.0f));
    }
  }

  void DetachGlow(void)
  {
    RemoveAttachmentFromModel(*en_pmoModelObject, FISH_ATTACHMENT_GLOW);
  }

procedures:
  // The zap: a wind-up, then the glow, the sound and, to a target still within reach, the
  // electric blast around the fish and a kick along its heading.
  DiveHit() : CEnemyDive::DiveHit {   // 0x1510000
    if (CalcDist(m_penEnemy) > FISH_ZAP_REACH) {
      m_fShootTime = _pTimer->CurrentTick() + 0.25f;
      return EReturn();
    }
    autowait(0.6f);
    m_bZapping = TRUE;
    m_tmZapStart = _pTimer->CurrentTick();
    AttachGlow();
    StartModelAnim(FISH_ANIM_ATTACK, 0);
    PlaySound(m_soSound, SOUND_ATTACK, FISH_SOUND_FLAGS);
    if (CalcDist(m_penEnemy) < FISH_ZAP_REACH) {
      InflictRangeDamage(this, DMT_CLOSERANGE, 15.0f, GetPlacement().pl_vPosition, FISH_ZAP_FULL, FISH_ZAP_REACH);
      FLOAT3D vHeading;
      GetHeadingDirection(0.0f, vHeading);
      KickEntity(m_penEnemy, vHeading * 30.0f);
    }
    autowait(0.5f);
    m_bZapping = FALSE;
    DetachGlow();
    StandingAnim();
    autowait(0.2f + FRnd() / 3.0f);
    return EReturn();
  }

  // In and out of liquid alike.
  Hit() : CEnemyBase::Hit {   // 0x1510007
    jump DiveHit();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(FISH_PHYSICS);
    SetCollisionFlags(FISH_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fHealth = 30.0f;
    m_fMaxHealth = 30.0f;
    en_tmMaxHoldBreath = 15.0f;
    en_fDensity = 1000.0f;
    // it swims in liquid and flops out of it, whatever the editor chose; the editor's "In
    // liquid" is where it starts
    m_edtType = EDT_GROUND_DIVE;
    SetModel(MODEL_FISH);
    SetModelMainTexture(TEXTURE_FISH);
    SetModelSpecularTexture(TEXTURE_SPECULAR);

    m_fWalkSpeed = 15.0f;
    m_aWalkRotateSpeed = 360.0f;
    m_fAttackRunSpeed = 10.0f;
    m_aAttackRotateSpeed = 1800.0f;
    m_fCloseRunSpeed = 12.0f;
    m_aCloseRotateSpeed = 3600.0f;
    m_fAttackDistance = 100.0f;
    m_fCloseDistance = 15.0f;
    m_fAttackFireTime = 0.0f;
    m_fCloseFireTime = 0.0f;
    m_fStopDistance = 2.0f;
    m_fIgnoreRange = 200.0f;

    m_fDiveWalkSpeed = 15.0f;
    m_aDiveWalkRotateSpeed = 360.0f;
    m_fDiveAttackRunSpeed = 20.0f;
    m_aDiveAttackRotateSpeed = 1800.0f;
    m_fDiveCloseRunSpeed = 25.0f;
    m_aDiveCloseRotateSpeed = 3600.0f;
    m_fDiveAttackDistance = 100.0f;
    m_fDiveCloseDistance = 15.0f;
    m_fDiveAttackFireTime = 0.0f;
    m_fDiveCloseFireTime = 0.0f;
    m_fDiveStopDistance = 2.0f;
    m_fDiveIgnoreRange = 200.0f;

    m_fBlowUpAmount = 80.0f;
    m_iBodyParts = 2;
    m_fDamageWounded = 1.0f;
    m_iScore = 500.0f;

    en_pmoModelObject->StretchModel(FLOAT3D(1.0f, 1.0f, 1.0f));
    ModelChangeNotify();
    en_fAcceleration = 200.0f;
    en_fDeceleration = 200.0f;
    jump CEnemyDive::MainLoop();
  }
};
