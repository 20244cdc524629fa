344
%{
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/World/Common/Common.h>

// a walking model that meets models, brushes and projectiles
#define GUFFY_PHYSICS 0x40000207UL
#define GUFFY_COLLISION 0x37C02UL
#define GUFFY_ANIM_STAND 1
#define GUFFY_ANIM_FIRE 3
#define GUFFY_ANIM_WOUND 4
#define GUFFY_ANIM_DEATH_BACKWARD 5
#define GUFFY_ANIM_DEATH_FORWARD 6
#define GUFFY_ANIM_RUN 7
#define GUFFY_ATTACHMENT_LEFT_GUN 0
#define GUFFY_ATTACHMENT_RIGHT_GUN 1
// the gun on the target's side turns this much towards it
#define GUFFY_GUN_TURN 9.0f

// flesh of mass 800, seeing from 1.9 m and aimed at 1 m above its feet
static EntityInfo eiGuffy = {EIBT_FLESH, 800.0f, FLOAT3D(0.0f, 1.9f, 0.0f), FLOAT3D(0.0f, 1.0f, 0.0f)};
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Weapons/Projectile";

// The slow brute with a gun on each arm: each attack fires both, the one on the target's side
// turned towards it.
class export CGuffy : CEnemyBase {
name "Guffy";
thumbnail "Thumbnails\\Guffy.tbn";

properties:
  2 INDEX m_iReserved = 0,          // 0x15802: kept in saved games, used by nothing
  3 FLOAT m_fSize = 1.0f,           // 0x15803: the model's size, which the launch offsets scale with
  4 BOOL m_bReserved1 = FALSE,      // 0x15804: kept, unused
  5 FLOAT m_fReserved = 5.0f,       // 0x15805: kept, unused
  6 BOOL m_bReserved2 = FALSE,      // 0x15806: kept, unused
 10 CSoundObject m_soFire1,         // 0x1580A: the left gun's shot
 11 CSoundObject m_soFire2,         // 0x1580B: the right gun's shot

components:
  0 class   CLASS_BASE          "Classes\\EnemyBase.ecl",
  1 class   CLASS_PROJECTILE    "Classes\\Projectile.ecl",
 10 model   MODEL_GUFFY         "ModelsMP\\Enemies\\Guffy\\Guffy.mdl",
 11 texture TEXTURE_GUFFY       "ModelsMP\\Enemies\\Guffy\\Guffy.tex",
 12 model   MODEL_GUN           "ModelsMP\\Enemies\\Guffy\\Gun.mdl",
 13 texture TEXTURE_GUN         "ModelsMP\\Enemies\\Guffy\\Gun.tex",
 40 sound   SOUND_IDLE          "ModelsMP\\Enemies\\Guffy\\Sounds\\Idle.wav",
 41 sound   SOUND_SIGHT         "ModelsMP\\Enemies\\Guffy\\Sounds\\Sight.wav",
 43 sound   SOUND_FIRE          "ModelsMP\\Enemies\\Guffy\\Sounds\\Fire.wav",
 44 sound   SOUND_WOUND         "ModelsMP\\Enemies\\Guffy\\Sounds\\Wound.wav",
 45 sound   SOUND_DEATH         "ModelsMP\\Enemies\\Guffy\\Sounds\\Death.wav",

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheModel(MODEL_GUFFY);
    PrecacheModel(MODEL_GUN);
    PrecacheTexture(TEXTURE_GUFFY);
    PrecacheTexture(TEXTURE_GUN);
    PrecacheSound(SOUND_IDLE);
    PrecacheSound(SOUND_SIGHT);
    PrecacheSound(SOUND_DEATH);
    PrecacheSound(SOUND_FIRE);
    PrecacheSound(SOUND_WOUND);
    PrecacheClass(CLASS_PROJECTILE, PT_GUFFY_PROJECTILE);
  }

  // Guffies never hurt each other.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (penInflictor != NULL && IsOfClass(penInflictor, "Guffy")) {
      return;
    }
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  void *GetEntityInfo(void)
  {
    return &eiGuffy;
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TranslateConst("Guffy gunned %s down", 0), (const char *)strPlayerName);
    return str;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnm = ComputerMessageFile("DataMP\\Messages\\Enemies\\Guffy.txt");
    return fnm;
  }

  void StandingAnim(void)
  {
    StartModelAnim(GUFFY_ANIM_STAND, APF_LOOPING | APF_NORESTART);
  }

  void WalkingAnim(void)
  {
    RunningAnim();
  }

  void RunningAnim(void)
  {
    StartModelAnim(GUFFY_ANIM_RUN, APF_LOOPING | APF_NORESTART);
  }

  void RotatingAnim(void)
  {
    StartModelAnim(GUFFY_ANIM_RUN, APF_LOOPING | APF_NORESTART);
  }

  INDEX AnimForDamage(FLOAT fDamage)
  {
    StartModelAnim(GUFFY_ANIM_WOUND, 0);
    return GUFFY_ANIM_WOUND;
  }

  // Hit from the front it falls backward, from behind forward.
  INDEX AnimForDeath(void)
  {
    FLOAT3D vFront;
    GetHeadingDirection(0.0f, vFront);
    const INDEX iAnim = vFront % m_vDamage < 0.0f ? GUFFY_ANIM_DEATH_BACKWARD : GUFFY_ANIM_DEATH_FORWARD;
    StartModelAnim(iAnim, 0);
    return iAnim;
  }

  FLOAT WaitForDust(FLOAT3D &vStretch)
  {
    vStretch = FLOAT3D(1.5f, 1.5f, 3.0f);
    const INDEX iAnim = en_pmoModelObject->GetAnim();
    if (iAnim == GUFFY_ANIM_DEATH_BACKWARD) {
      return 0.48f;
    }
    if (iAnim == GUFFY_ANIM_DEATH_FORWARD) {
      return 1.0f;
    }
    return -1.0f;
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

  // Its voice and its guns carry far.
  void EnemyPostInit(void)
  {
    m_soSound.Set3DParameters(160.0f, 50.0f, 1.0f, 1.0f);
    m_soFire1.Set3DParameters(160.0f, 50.0f, 1.0f, 1.0f);
    m_soFire2.Set3DParameters(160.0f, 50.0f, 1.0f, 1.0f);
  }

  /*---------------------------------------------------------------------------- helpers */

  // The target counts as on the left only a whole unit or more to the left.
  BOOL EnemyOnTheLeft(void)
  {
    if (!HasEnemy()) {
      return FALSE;
    }
    FLOATmatrix3D m;
    MakeRotationMatrixFast(m, GetPlacement().pl_aOrientation);
    const FLOAT3D vRight = m.GetColumn(1);
    const INDEX iSide = (INDEX)((m_penEnemy->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition) % vRight);
    return iSide < 0;
  }

  // Both guns, the left first.
  void FireGuns(void)
  {
    const FLOAT s = m_fSize;
    const BOOL bLeft = EnemyOnTheLeft();
    ShootProjectile(PT_GUFFY_PROJECTILE, FLOAT3D(-0.56f * s, 1.125f * s, -1.32f * s),
                    ANGLE3D(bLeft ? GUFFY_GUN_TURN : 0.0f, 0.0f, 0.0f));
    PlaySound(m_soFire1, SOUND_FIRE, SPF_3D);
    ShootProjectile(PT_GUFFY_PROJECTILE, FLOAT3D(0.5f * s, 1.06f * s, -0.82f * s),
                    ANGLE3D(bLeft ? 0.0f : -GUFFY_GUN_TURN, 0.0f, 0.0f));
    PlaySound(m_soFire2, SOUND_FIRE, SPF_3D);
  }

procedures:
  // Both guns, then a second before it moves again.
  Fire() : CEnemyBase::Fire {   // 0x1580000
    StartModelAnim(GUFFY_ANIM_FIRE, APF_LOOPING);
    autowait(0.1f);
    FireGuns();
    autowait(1.0f);
    StopMoving();
    MaybeSwitchToAnotherPlayer();
    StandingAnimFight();
    autowait(0.25f + FRnd() * 0.25f);
    return EReturn();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(GUFFY_PHYSICS);
    SetCollisionFlags(GUFFY_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fHealth = 210.0f;
    m_fMaxHealth = 210.0f;
    en_fDensity = 2000.0f;
    SetModel(MODEL_GUFFY);
    m_fSize = 1.5f;
    SetModelMainTexture(TEXTURE_GUFFY);
    AddAttachmentToModel(this, *en_pmoModelObject, GUFFY_ATTACHMENT_LEFT_GUN, MODEL_GUN, TEXTURE_GUN, 0, 0, 0);
    AddAttachmentToModel(this, *en_pmoModelObject, GUFFY_ATTACHMENT_RIGHT_GUN, MODEL_GUN, TEXTURE_GUN, 0, 0, 0);
    en_pmoModelObject->StretchModel(FLOAT3D(m_fSize, m_fSize, m_fSize));
    ModelChangeNotify();
    // the left gun is the right one mirrored
    CAttachmentModelObject *pamoLeft = en_pmoModelObject->GetAttachmentModel(GUFFY_ATTACHMENT_LEFT_GUN);
    if (pamoLeft != NULL) {
      pamoLeft->amo_moModelObject.StretchModel(FLOAT3D(-1.0f, 1.0f, 1.0f));
    }
    m_fBlowUpAmount = 10000.0f;
    m_iScore = 3000.0f;
    if (m_fStepHeight == -1.0f) {
      m_fStepHeight = 4.0f;
    }
    StandingAnim();
    m_fWalkSpeed = 2.5f + FRnd();
    m_aWalkRotateSpeed = 500.0f + FRnd() * 10.0f;
    m_fAttackRunSpeed = 5.0f + FRnd();
    m_aAttackRotateSpeed = 245.0f + FRnd() * 50.0f;
    m_fCloseRunSpeed = 5.0f + FRnd();
    m_aCloseRotateSpeed = 245.0f + FRnd() * 50.0f;
    m_fStopDistance = 25.0f;
    m_fAttackDistance = 150.0f;
    m_fCloseDistance = 0.0f;
    m_fAttackFireTime = 5.0f;
    m_fCloseFireTime = 5.0f;
    m_fIgnoreRange = 250.0f;
    m_iBodyParts = 5;
    m_fDamageWounded = 100.0f;
    jump CEnemyBase::MainLoop();
  }
};
