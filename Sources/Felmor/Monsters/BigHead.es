340
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/AutoPrecache.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/World/Common/Common.h>

// a walking model that meets models, brushes and projectiles
#define BIGHEAD_PHYSICS 0x40000287UL
#define BIGHEAD_COLLISION 0x37c02UL
// it greets a little beyond where it stops
#define BIGHEAD_GREETING_REACH 1.1f
// this long after a greeting a walk gives back its hearing and its sense range
#define BIGHEAD_INTEREST_RETURNS 30.0f
#define BIGHEAD_SENSE_RANGE 10.0f

// the model's animations and attachments
#define BIGHEAD_ANIM_STAND 3
#define BIGHEAD_ANIM_WALK 4
#define BIGHEAD_ANIM_WOUND 6
#define BIGHEAD_ANIM_DEATH 7
#define BIGHEAD_ANIM_GREETING 12
#define BIGHEAD_ANIM_WALK_ZOMBIE 44
#define BIGHEAD_ANIM_WALK_SAINT 45
#define BIGHEAD_ANIM_SLEEP 46
#define BIGHEAD_ANIM_WAKE_UP 47
#define BIGHEAD_ATTACHMENT_HEAD 0
#define BIGHEAD_ATTACHMENT_HORNS 1
#define BIGHEAD_ATTACHMENT_AURA 2

// flesh of mass 200, seeing from 1.5 m and aimed at 1 m above its feet
static EntityInfo eiBigHead = {EIBT_FLESH, 200.0f, FLOAT3D(0.0f, 1.5f, 0.0f), FLOAT3D(0.0f, 1.0f, 0.0f)};
%}

uses "Engine/Entities/AutoPrecache";
uses "Felmor/Enemies/EnemyBase";

enum BigHeadType {
  0 BHT_NORMAL "Normal",
  1 BHT_ZOMBIE "Zombie",
  2 BHT_SAINT "Saint",
};

// A small harmless figure with a big head: it walks up to the player, says its name and loses
// interest; a Zombie or a Saint calls out while it walks; it may sleep until it is triggered.
class export CBigHead : CEnemyBase {
name "BigHead";
thumbnail "Thumbnails\\Mental.tbn";

properties:
  1 CTFileName m_fnmHeadTexture "Head texture" 'H' = CTString(""),   // 0x15401
  2 CTFileName m_fnmNameSound "Name sound" 'S' = CTString(""),       // 0x15402
  3 FLOAT m_tmLastNameSaid = -100.0f,                                 // 0x15403
  4 enum BigHeadType m_bhtType "Type" 'Y' = BHT_NORMAL,               // 0x15404
  5 BOOL m_bIgnorePlayer "Ignore player" 'I' = FALSE,                 // 0x15405
  6 BOOL m_bWalkSoundPlayed = FALSE,                                  // 0x15406: the last sound was the walking call
  7 BOOL m_bSleeping "Sleeping" 'S' = FALSE,                          // 0x15407
  8 FLOAT m_tmLastWalkSound = -100.0f,                                // 0x15408
  9 FLOAT m_fWalkSoundFrequency "Walk sound frequency" = 5.0f,        // 0x15409

{
  CAutoPrecacheSound m_apsNameSound;
  CAutoPrecacheTexture m_aptHeadTexture;
  BOOL m_bHeadTextureFailed;   // Main reported that the head texture does not load
}

components:
  1 class   CLASS_BASE          "Classes\\EnemyBase.ecl",
  2 class   CLASS_BLOOD_SPRAY   "Classes\\BloodSpray.ecl",
  3 class   CLASS_BASIC_EFFECT  "Classes\\BasicEffect.ecl",
 10 model   MODEL_BIGHEAD       "ModelsMP\\Enemies\\Mental\\Mental.mdl",
 11 texture TEXTURE_BIGHEAD     "ModelsMP\\Enemies\\Mental\\Mental.tex",
 12 model   MODEL_HEAD          "ModelsMP\\Enemies\\Mental\\Head.mdl",
 13 model   MODEL_HORNS         "ModelsMP\\Enemies\\Mental\\Horns.mdl",
 14 texture TEXTURE_HORNS       "ModelsMP\\Enemies\\Mental\\Horns.tex",
 15 model   MODEL_AURA          "ModelsMP\\Enemies\\Mental\\Aura.mdl",
 16 texture TEXTURE_AURA        "ModelsMP\\Enemies\\Mental\\Aura.tex",
 50 sound   SOUND_IDLE          "Models\\Enemies\\Mental\\Sounds\\Idle.wav",
 51 sound   SOUND_SIGHT         "Models\\Enemies\\Mental\\Sounds\\Sight.wav",
 52 sound   SOUND_WOUND         "Models\\Enemies\\Mental\\Sounds\\Wound.wav",
 53 sound   SOUND_DEATH         "Models\\Enemies\\Mental\\Sounds\\Death.wav",
 54 sound   SOUND_COMETODADDY   "ModelsMP\\Enemies\\Mental\\Sounds\\ComeToDaddy.wav",
 55 sound   SOUND_PEACEWITHYOU  "ModelsMP\\Enemies\\Mental\\Sounds\\PeaceWithYou.wav",

functions:
  // A new entity's unsaved members, before anything reads them.
  void CBigHead(void)
  {
    m_bHeadTextureFailed = FALSE;
  }

  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheSound(SOUND_SIGHT);
    PrecacheSound(SOUND_IDLE);
    PrecacheSound(SOUND_WOUND);
    PrecacheSound(SOUND_DEATH);
    PrecacheSound(SOUND_COMETODADDY);
    PrecacheSound(SOUND_PEACEWITHYOU);
    m_apsNameSound.Precache(m_fnmNameSound);
    // a head texture that does not load has been reported once already
    if (!m_bHeadTextureFailed) {
      m_aptHeadTexture.Precache(m_fnmHeadTexture);
    }
  }

  // A player's touch means nothing to one that ignores players.
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (m_bIgnorePlayer && ee.ee_slEvent == EVENTCODE_ETouch) {
      CEntity *penOther = ((const ETouch &)ee).penOther;
      if (penOther != NULL && IsOfClass(penOther, "Player")) {
        return TRUE;
      }
    }
    return CEnemyBase::HandleEvent(ee);
  }

  void *GetEntityInfo(void)
  {
    return &eiBigHead;
  }

  // The look's own walk.
  INDEX GetWalkAnim(void)
  {
    if (m_bhtType == BHT_ZOMBIE) {
      return BIGHEAD_ANIM_WALK_ZOMBIE;
    }
    if (m_bhtType == BHT_SAINT) {
      return BIGHEAD_ANIM_WALK_SAINT;
    }
    return BIGHEAD_ANIM_WALK;
  }

  // A Zombie's or a Saint's call while it walks: at once after any other sound, else at most
  // once in the walk sound frequency.
  void PlayWalkSound(void)
  {
    if (m_bhtType != BHT_ZOMBIE && m_bhtType != BHT_SAINT) {
      return;
    }
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (m_bWalkSoundPlayed && tmNow - m_tmLastWalkSound <= m_fWalkSoundFrequency) {
      return;
    }
    PlaySound(m_soSound, m_bhtType == BHT_ZOMBIE ? SOUND_COMETODADDY : SOUND_PEACEWITHYOU, SPF_3D);
    m_bWalkSoundPlayed = TRUE;
    m_tmLastWalkSound = tmNow;
  }

  void StandingAnim(void)
  {
    StartModelAnim(BIGHEAD_ANIM_STAND, APF_LOOPING | APF_NORESTART);
  }

  // Walking, long enough after its greeting, it hears again and senses what comes near.
  void WalkingAnim(void)
  {
    PlayWalkSound();
    StartModelAnim(GetWalkAnim(), APF_LOOPING | APF_NORESTART);
    if (!m_bIgnorePlayer && _pTimer->CurrentTick() - m_tmLastNameSaid > BIGHEAD_INTEREST_RETURNS) {
      m_fSenseRange = BIGHEAD_SENSE_RANGE;
      m_bDeaf = FALSE;
    }
  }

  void RunningAnim(void)
  {
    PlayWalkSound();
    StartModelAnim(GetWalkAnim(), APF_LOOPING | APF_NORESTART);
  }

  void RotatingAnim(void)
  {
    RunningAnim();
  }

  INDEX AnimForDamage(FLOAT fDamage)
  {
    StartModelAnim(BIGHEAD_ANIM_WOUND, 0);
    return BIGHEAD_ANIM_WOUND;
  }

  INDEX AnimForDeath(void)
  {
    StartModelAnim(BIGHEAD_ANIM_DEATH, 0);
    return BIGHEAD_ANIM_DEATH;
  }

  // The dead body keeps its box.
  void DeathNotify(void)
  {
    en_fDensity = 500.0f;
  }

  void IdleSound(void)
  {
    if (!m_bIgnorePlayer) {
      PlaySound(m_soSound, SOUND_IDLE, SPF_3D);
    }
    m_bWalkSoundPlayed = FALSE;
  }

  void SightSound(void)
  {
    PlaySound(m_soSound, SOUND_SIGHT, SPF_3D);
    m_bWalkSoundPlayed = FALSE;
  }

  void WoundSound(void)
  {
    PlaySound(m_soSound, SOUND_WOUND, SPF_3D);
    m_bWalkSoundPlayed = FALSE;
  }

  void DeathSound(void)
  {
    PlaySound(m_soSound, SOUND_DEATH, SPF_3D);
    m_bWalkSoundPlayed = FALSE;
  }

  // The greeting's sound, when it has one; greeted, it is blind, deaf and without a target.
  void SayName(void)
  {
    if (m_fnmNameSound != "") {
      PlaySound(m_soSound, m_fnmNameSound, SPF_3D);
      m_bWalkSoundPlayed = FALSE;
    }
    m_bBlind = TRUE;
    m_bDeaf = TRUE;
    m_fSenseRange = 0.0f;
    m_tmLastNameSaid = _pTimer->CurrentTick();
    SetTargetNone();
  }

  // The designer's head texture on the head; one that does not load leaves the default head.
  void DressHead(void)
  {
    if (m_fnmHeadTexture == "") {
      return;
    }
    CAttachmentModelObject *pamo = en_pmoModelObject->GetAttachmentModel(BIGHEAD_ATTACHMENT_HEAD);
    if (pamo == NULL) {
      return;
    }
    try {
      pamo->amo_moModelObject.mo_toTexture.SetData_t(m_fnmHeadTexture);
    } catch (char *strError) {
      m_bHeadTextureFailed = TRUE;
      CPrintF("%s\n", strError);
      AddAttachment(BIGHEAD_ATTACHMENT_HEAD, MODEL_HEAD, TEXTURE_BIGHEAD);
    }
  }

procedures:
  // The greeting: near enough, its name, then it loses interest in the one it greeted.
  Fire() : CEnemyBase::Fire {   // 0x1540000
    if (CalcDist(m_penEnemy) <= BIGHEAD_GREETING_REACH * m_fStopDistance) {
      SayName();
      StartModelAnim(BIGHEAD_ANIM_GREETING, 0);
      autowait(GetCurrentAnimLength());
      StandingAnim();
      // with no target the attack is left for the markers, the start position or idling
      return EReconsiderBehavior();
    }
    return EReturn();
  }

  // Asleep until triggered; what else comes is swallowed, damage and death included, so that a
  // sleeper shot meanwhile shows no wound and dies only once it is awake.
  Sleep() {   // 0x1540004
    StartModelAnim(BIGHEAD_ANIM_SLEEP, APF_LOOPING);
    wait() {
      on (EBegin) : { resume; }
      on (ETrigger) : { jump WakeUp(); }
      otherwise() : { resume; }
    }
  }

  // A death while it wakes goes down to PreMainLoop.
  WakeUp() {   // 0x1540007
    SightSound();
    StartModelAnim(BIGHEAD_ANIM_WAKE_UP, 0);
    autowait(GetCurrentAnimLength());
    return EReturn();
  }

  // A sleeper sleeps before it behaves; it is awake for good once triggered.
  PreMainLoop() : CEnemyBase::PreMainLoop {   // 0x154000a
    if (m_bSleeping) {
      m_bSleeping = FALSE;
      wait() {
        on (EBegin) : { call Sleep(); }
        on (EReturn) : { stop; }
        on (EDeath eDeath) : { jump CEnemyBase::Die(eDeath); }
        otherwise() : { pass; }
      }
    }
    return EReturn();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(BIGHEAD_PHYSICS);
    SetCollisionFlags(BIGHEAD_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fHealth = 20.0f;
    m_fMaxHealth = 20.0f;
    en_tmMaxHoldBreath = 5.0f;
    en_fDensity = 2000.0f;
    m_fBlowUpSize = 2.0f;

    SetModel(MODEL_BIGHEAD);
    SetModelMainTexture(TEXTURE_BIGHEAD);
    AddAttachment(BIGHEAD_ATTACHMENT_HEAD, MODEL_HEAD, TEXTURE_BIGHEAD);
    DressHead();
    if (m_bhtType == BHT_ZOMBIE) {
      AddAttachment(BIGHEAD_ATTACHMENT_HORNS, MODEL_HORNS, TEXTURE_HORNS);
    } else if (m_bhtType == BHT_SAINT) {
      AddAttachment(BIGHEAD_ATTACHMENT_AURA, MODEL_AURA, TEXTURE_AURA);
    }

    // its random draws in this order
    m_fWalkSpeed = FRnd() + 1.5f;
    m_aWalkRotateSpeed = FRnd() * 10.0f + 500.0f;
    m_fAttackRunSpeed = FRnd() * 2.0f + 6.0f;
    m_aAttackRotateSpeed = FRnd() * 50.0f + 245.0f;
    m_fCloseRunSpeed = FRnd() * 2.0f + 6.0f;
    m_aCloseRotateSpeed = FRnd() * 50.0f + 245.0f;

    m_fStopDistance = 5.0f;
    m_fAttackDistance = 50.0f;
    m_fCloseDistance = 0.0f;
    m_fAttackFireTime = 0.1f;
    m_fCloseFireTime = 0.1f;
    m_fIgnoreRange = 200.0f;
    m_fBlowUpAmount = 65.0f;
    m_iBodyParts = 4;
    m_fDamageWounded = 1.0f;
    m_iScore = 0.0f;

    m_bBlind = TRUE;
    if (m_bIgnorePlayer) {
      m_bDeaf = TRUE;
    }
    m_fSenseRange = BIGHEAD_SENSE_RANGE;

    StretchModel(FLOAT3D(0.6f, 0.6f, 0.6f));
    ModelChangeNotify();
    StandingAnim();

    jump CEnemyBase::MainLoop();
  }
};
