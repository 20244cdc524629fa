320
%{
#include <Engine/Base/Anim.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/World/World.h>
#include <Felmor/World/Common/Common.h>

// her body and how it moves and touches
#define WOMAN_PHYSICS 0x40000287UL
#define WOMAN_COLLISION 0x37c02UL
// the model's animations
#define WOMAN_ANIM_AIR_STRIKE 0
#define WOMAN_ANIM_AIR_FIRE 1
#define WOMAN_ANIM_AIR_DEATH 2
#define WOMAN_ANIM_AIR_FLY 3
#define WOMAN_ANIM_AIR_HOVER 4
#define WOMAN_ANIM_AIR_WOUND 5
#define WOMAN_ANIM_GROUND_DEATH 6
#define WOMAN_ANIM_TAKEOFF 8
#define WOMAN_ANIM_LANDING 9
#define WOMAN_ANIM_GROUND_WALK 10
#define WOMAN_ANIM_GROUND_RUN 11
#define WOMAN_ANIM_GROUND_STRIKE 12
#define WOMAN_ANIM_GROUND_FIRE 13
#define WOMAN_ANIM_GROUND_WOUND 14
#define WOMAN_ANIM_GROUND_STAND 15
// the collision boxes: on foot, flying, dead
#define WOMAN_BOX_GROUND 0
#define WOMAN_BOX_AIR 1
#define WOMAN_BOX_DEAD 2
// the carried kamikaze: where it hangs on her, where its bombs hang on it, its dangling, and
// where it is let go, in her frame
#define WOMAN_ATTACHMENT_KAMIKAZE 0
#define WOMAN_KAMIKAZE_BOMB_LEFT 3
#define WOMAN_KAMIKAZE_BOMB_RIGHT 4
#define WOMAN_KAMIKAZE_ANIM 6
#define WOMAN_KAMIKAZE_DROP FLOAT3D(0.0f, -0.43f, -0.28f)
// where her shots leave, in her frame
#define WOMAN_MUZZLE_AIR FLOAT3D(0.0f, 0.25f, -0.65f)
#define WOMAN_MUZZLE_GROUND FLOAT3D(0.0f, 1.3f, -0.5f)
// within it she swoops or shoots at close range; what a strike does
#define WOMAN_SWOOP_RANGE 5.0f
#define WOMAN_STRIKE_DAMAGE 20.0f
#define WOMAN_STRIKE_KICK 10.0f

static EntityInfo eiWomanFly = {EIBT_FLESH, 80.0f, FLOAT3D(0.0f, 0.0f, 0.0f), FLOAT3D(0.0f, 0.0f, 0.0f)};
static EntityInfo eiWomanStand = {EIBT_FLESH, 100.0f, FLOAT3D(0.0f, 1.55f, 0.0f), FLOAT3D(0.0f, 1.0f, 0.0f)};
%}

uses "Felmor/Enemies/EnemyFly";
uses "Felmor/Monsters/Headman";
uses "Felmor/Weapons/Projectile";

// The winged harpy: shots and swoops in the air, shots and leaps on the ground, and a kamikaze
// she may carry and let fall when a player comes near, when she lands, dies or is blown up.
class export CWoman : CEnemyFly {
name "Woman";
thumbnail "Thumbnails\\Woman.tbn";

properties:
 10 BOOL m_bKamikazeCarrier "Kamikaze Carrier" COLOR(0x7F0000FF) = FALSE,        // 0x1400A
 11 RANGE m_fKamikazeDropRange "Kamikaze Drop Range" COLOR(0x7F0000FF) = 40.0f,  // 0x1400B
 20 BOOL m_bKamikazeAttached = FALSE,                                            // 0x14014

components:
  0 class   CLASS_BASE              "Classes\\EnemyFly.ecl",
  1 model   MODEL_WOMAN             "ModelsMP\\Enemies\\Woman\\Woman.mdl",
  2 texture TEXTURE_WOMAN           "Models\\Enemies\\Woman\\Woman.tex",
  3 class   CLASS_WOMAN_PROJECTILE  "Classes\\Projectile.ecl",
  5 class   CLASS_HEADMAN           "Classes\\Headman.ecl",
  7 model   MODEL_KAMIKAZE          "Models\\Enemies\\Headman\\Headman.mdl",
  8 texture TEXTURE_KAMIKAZE        "Models\\Enemies\\Headman\\Kamikaze.tex",
  9 model   MODEL_BOMB              "Models\\Enemies\\Headman\\Projectile\\Bomb.mdl",
 10 texture TEXTURE_BOMB            "Models\\Enemies\\Headman\\Projectile\\Bomb.tex",
 50 sound   SOUND_IDLE              "Models\\Enemies\\Woman\\Sounds\\Idle.wav",
 51 sound   SOUND_SIGHT             "Models\\Enemies\\Woman\\Sounds\\Sight.wav",
 52 sound   SOUND_WOUND             "Models\\Enemies\\Woman\\Sounds\\Wound.wav",
 53 sound   SOUND_FIRE              "Models\\Enemies\\Woman\\Sounds\\Fire.wav",
 54 sound   SOUND_KICK              "Models\\Enemies\\Woman\\Sounds\\Kick.wav",
 55 sound   SOUND_DEATH             "Models\\Enemies\\Woman\\Sounds\\Death.wav",

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheSound(SOUND_IDLE);
    PrecacheSound(SOUND_SIGHT);
    PrecacheSound(SOUND_WOUND);
    PrecacheSound(SOUND_FIRE);
    PrecacheSound(SOUND_KICK);
    PrecacheSound(SOUND_DEATH);
    PrecacheClass(CLASS_WOMAN_PROJECTILE, PT_WOMAN);
  }

  // Women never hurt one another.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (penInflictor != NULL && IsOfClass(penInflictor, "Woman")) {
      return;
    }
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  void *GetEntityInfo(void)
  {
    return m_bInAir ? &eiWomanFly : &eiWomanStand;
  }

  // A visible player within the drop range makes her let the kamikaze go.
  void PreMoving(void)
  {
    if (m_bKamikazeAttached && m_bKamikazeCarrier) {
      for (INDEX iPlayer = 0; iPlayer < GetMaxPlayers(); iPlayer++) {
        CEntity *penPlayer = GetPlayerEntity(iPlayer);
        if (penPlayer == NULL) {
          continue;
        }
        const FLOAT fDistance = (penPlayer->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition).Length();
        if (fDistance < m_fKamikazeDropRange && IsVisible(penPlayer)) {
          DropKamikaze();
        }
      }
    }
    CMovableModelEntity::PreMoving();
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    if (eDeath.eLastDamage.dmtType == DMT_CLOSERANGE) {
      str.PrintF(TranslateConst("%s was beaten by a Scythian Harpy", 0), (const char *)strPlayerName);
    } else {
      str.PrintF(TranslateConst("A Scythian Harpy got %s spellbound", 0), (const char *)strPlayerName);
    }
    return str;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnm = ComputerMessageFile("Data\\Messages\\Enemies\\Woman.txt");
    return fnm;
  }

  // The kamikaze falls before the body flies apart.
  void BlowUp(void)
  {
    DropKamikaze();
    CEnemyBase::BlowUp();
  }

  void StandingAnim(void)
  {
    StartModelAnim(m_bInAir ? WOMAN_ANIM_AIR_HOVER : WOMAN_ANIM_GROUND_STAND, APF_LOOPING | APF_NORESTART);
  }

  void WalkingAnim(void)
  {
    StartModelAnim(m_bInAir ? WOMAN_ANIM_AIR_FLY : WOMAN_ANIM_GROUND_WALK, APF_LOOPING | APF_NORESTART);
  }

  void RunningAnim(void)
  {
    StartModelAnim(m_bInAir ? WOMAN_ANIM_AIR_FLY : WOMAN_ANIM_GROUND_RUN, APF_LOOPING | APF_NORESTART);
  }

  void RotatingAnim(void)
  {
    StartModelAnim(m_bInAir ? WOMAN_ANIM_AIR_FLY : WOMAN_ANIM_GROUND_WALK, APF_LOOPING | APF_NORESTART);
  }

  INDEX AnimForDamage(FLOAT fDamage)
  {
    const INDEX iAnim = m_bInAir ? WOMAN_ANIM_AIR_WOUND : WOMAN_ANIM_GROUND_WOUND;
    StartModelAnim(iAnim, 0);
    return iAnim;
  }

  INDEX AnimForDeath(void)
  {
    const INDEX iAnim = m_bInAir ? WOMAN_ANIM_AIR_DEATH : WOMAN_ANIM_GROUND_DEATH;
    StartModelAnim(iAnim, 0);
    return iAnim;
  }

  FLOAT WaitForDust(FLOAT3D &vStretch)
  {
    const INDEX iAnim = en_pmoModelObject->GetAnim();
    if (iAnim == WOMAN_ANIM_AIR_DEATH) {
      vStretch = FLOAT3D(1.0f, 1.0f, 2.0f);
      return 0.6f;
    }
    if (iAnim == WOMAN_ANIM_GROUND_DEATH) {
      vStretch = FLOAT3D(0.75f, 0.75f, 1.5f);
      return 0.525f;
    }
    return -1.0f;
  }

  void DeathNotify(void)
  {
    ChangeCollisionBoxIndexWhenPossible(WOMAN_BOX_DEAD);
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
    StartModelAnim(WOMAN_ANIM_LANDING, 0);
    return GetAnimLength(WOMAN_ANIM_LANDING);
  }

  FLOAT GroundToAirAnim(void)
  {
    StartModelAnim(WOMAN_ANIM_TAKEOFF, 0);
    return GetAnimLength(WOMAN_ANIM_TAKEOFF);
  }

  void ChangeCollisionToAir(void)
  {
    ChangeCollisionBoxIndexWhenPossible(WOMAN_BOX_AIR);
  }

  void ChangeCollisionToGround(void)
  {
    ChangeCollisionBoxIndexWhenPossible(WOMAN_BOX_GROUND);
  }

  /*------------------------------------------------------------------------------ helpers */

  // The kamikaze under her body, the bombs in its hands, dangling.
  void AttachKamikaze(void)
  {
    AddAttachmentToModel(this, *en_pmoModelObject, WOMAN_ATTACHMENT_KAMIKAZE, MODEL_KAMIKAZE, TEXTURE_KAMIKAZE, 0, 0, 0);
    CAttachmentModelObject *pamo = en_pmoModelObject->GetAttachmentModel(WOMAN_ATTACHMENT_KAMIKAZE);
    if (pamo != NULL) {
      CModelObject &moKamikaze = pamo->amo_moModelObject;
      AddAttachmentToModel(this, moKamikaze, WOMAN_KAMIKAZE_BOMB_LEFT, MODEL_BOMB, TEXTURE_BOMB, 0, 0, 0);
      AddAttachmentToModel(this, moKamikaze, WOMAN_KAMIKAZE_BOMB_RIGHT, MODEL_BOMB, TEXTURE_BOMB, 0, 0, 0);
      moKamikaze.PlayAnim(WOMAN_KAMIKAZE_ANIM, APF_LOOPING);
    }
    m_bKamikazeAttached = TRUE;
  }

  // The carried kamikaze let go below her, a live one of his own; once only.
  void DropKamikaze(void)
  {
    if (!m_bKamikazeAttached) {
      return;
    }
    CPlacement3D plDrop = GetPlacement();
    plDrop.pl_vPosition += GetRotationMatrix() * WOMAN_KAMIKAZE_DROP;
    CEntityPointer penKamikaze = CreateEntity(plDrop, CLASS_HEADMAN);
    CHeadman *penHeadman = (CHeadman *)&*penKamikaze;
    penHeadman->m_htType = HDT_KAMIKAZE;
    penHeadman->End();
    penHeadman->m_bTemplate = FALSE;
    penHeadman->Initialize(EVoid());
    m_bKamikazeAttached = FALSE;
    RemoveAttachmentFromModel(*en_pmoModelObject, WOMAN_ATTACHMENT_KAMIKAZE);
  }

  // The target stands in something lungs breathe, down where its feet are.
  BOOL TargetStandsInAir(void)
  {
    CMovableEntity *penTarget = dynamic_cast<CMovableEntity *>(&*m_penEnemy);
    if (penTarget == NULL) {
      return FALSE;
    }
    CWorld *pwo = GetWorld();
    const INDEX iContent = penTarget->en_iDnContent;
    if (iContent < 0 || iContent >= pwo->wo_actContentTypes.Count()) {
      return FALSE;
    }
    return (pwo->wo_actContentTypes[iContent].ct_ulFlags & 1) != 0;
  }

  // A world direction in her own frame.
  FLOAT3D InOwnFrame(const FLOAT3D &v)
  {
    FLOATmatrix3D mT = GetRotationMatrix();
    mT.Transpose();
    return mT * v;
  }

  // The unit vector from her to the point, none when she is there.
  FLOAT3D DirectionTo(const FLOAT3D &vPoint)
  {
    const FLOAT3D vDelta = vPoint - GetPlacement().pl_vPosition;
    const FLOAT fLength = vDelta.Length();
    if (!(fLength > 0.0f)) {
      return FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    return vDelta / fLength;
  }

procedures:
  // A shot in the air, unless she carries the kamikaze.
  FlyFire() : CEnemyFly::FlyFire {   // 0x1400000
    if (m_bKamikazeAttached) {
      return EReturn();
    }
    StartModelAnim(WOMAN_ANIM_AIR_FIRE, 0);
    autowait(0.6f);
    ShootProjectile(PT_WOMAN, WOMAN_MUZZLE_AIR, ANGLE3D(0.0f, 0.0f, 0.0f));
    PlaySound(m_soSound, SOUND_FIRE, SPF_3D);
    autowait(0.6f);
    StandingAnim();
    autowait(0.05f + FRnd() * 0.5f);
    return EReturn();
  }

  // Close in the air: a swoop at a target in breathable air, else a shot.
  FlyHit() : CEnemyFly::FlyHit {   // 0x1400007
    if (m_bKamikazeAttached) {
      return EReturn();
    }
    if (CalcDist(m_penEnemy) <= WOMAN_SWOOP_RANGE) {
      if (TargetStandsInAir()) {
        jump FlyOnEnemy();
      }
      jump FlyFire();
    }
    m_fShootTime = _pTimer->CurrentTick() + 0.25f;
    return EReturn();
  }

  // The kamikaze falls as she dies.
  Death() : CEnemyBase::Death {   // 0x1400008
    DropKamikaze();
    jump CEnemyFly::Death();
  }

  // The kamikaze falls as she lands.
  AirToGround() : CEnemyFly::AirToGround {   // 0x1400009
    DropKamikaze();
    jump CEnemyFly::AirToGround();
  }

  // The swoop: down at the point above the target, the first live thing ahead struck.
  FlyOnEnemy() {   // 0x140000A
    StartModelAnim(WOMAN_ANIM_AIR_STRIKE, 0);
    SetDesiredTranslation(InOwnFrame(DirectionTo(PlayerDestinationPos())) * (1.9f * m_fFlyCloseRunSpeed));
    PlaySound(m_soSound, SOUND_KICK, SPF_3D);
    SpawnReminder(this, 0.9f, 0);
    m_iChargeHitAnimation = WOMAN_ANIM_AIR_STRIKE;
    m_fChargeHitDamage = WOMAN_STRIKE_DAMAGE;
    m_fChargeHitAngle = 0.0f;
    m_fChargeHitSpeed = WOMAN_STRIKE_KICK;
    autocall CEnemyBase::ChargeHitEnemy() EReturn;
    StandingAnim();
    autowait(0.3f);
    return EReturn();
  }

  // A shot from the ground.
  GroundFire() : CEnemyFly::GroundFire {   // 0x140000F
    StartModelAnim(WOMAN_ANIM_GROUND_FIRE, 0);
    autowait(0.3f);
    ShootProjectile(PT_WOMAN, WOMAN_MUZZLE_GROUND, ANGLE3D(0.0f, 0.0f, 0.0f));
    PlaySound(m_soSound, SOUND_FIRE, SPF_3D);
    autowait(0.3f);
    StandingAnim();
    autowait(0.05f + FRnd() * 0.5f);
    return EReturn();
  }

  // The leap: up and at the target, the first live thing ahead struck.
  GroundHit() : CEnemyFly::GroundHit {   // 0x1400016
    StartModelAnim(WOMAN_ANIM_GROUND_STRIKE, 0);
    FLOAT3D vLeap = InOwnFrame(DirectionTo(m_penEnemy->GetPlacement().pl_vPosition));
    vLeap(1) *= 1.75f * m_fCloseRunSpeed;
    vLeap(2) = 2.5f;
    vLeap(3) *= 1.75f * m_fCloseRunSpeed;
    SetDesiredTranslation(vLeap);
    PlaySound(m_soSound, SOUND_KICK, SPF_3D);
    SpawnReminder(this, 0.9f, 0);
    m_iChargeHitAnimation = WOMAN_ANIM_GROUND_STRIKE;
    m_fChargeHitDamage = WOMAN_STRIKE_DAMAGE;
    m_fChargeHitAngle = 0.0f;
    m_fChargeHitSpeed = WOMAN_STRIKE_KICK;
    autocall CEnemyBase::ChargeHitEnemy() EReturn;
    StandingAnim();
    autowait(0.3f);
    return EReturn();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(WOMAN_PHYSICS);
    SetCollisionFlags(WOMAN_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fHealth = 100.0f;
    m_fMaxHealth = 100.0f;
    en_tmMaxHoldBreath = 5.0f;
    en_fDensity = 2000.0f;
    m_sptType = SPT_FEATHER;
    SetModel(MODEL_WOMAN);
    SetModelMainTexture(TEXTURE_WOMAN);

    // on the ground, her random draws in this order
    m_fWalkSpeed = FRnd() + 1.5f;
    m_aWalkRotateSpeed = FRnd() * 10.0f + 25.0f;
    m_fAttackRunSpeed = FRnd() * 2.0f + 9.0f;
    m_aAttackRotateSpeed = FRnd() * 50.0f + 245.0f;
    m_fCloseRunSpeed = FRnd() * 2.0f + 4.0f;
    m_aCloseRotateSpeed = FRnd() * 50.0f + 245.0f;
    m_fStopDistance = 0.0f;
    m_fAttackDistance = 50.0f;
    m_fCloseDistance = 5.0f;
    m_fAttackFireTime = 3.0f;
    m_fCloseFireTime = 2.0f;
    m_fIgnoreRange = 200.0f;
    // in the air
    m_fFlyWalkSpeed = FRnd() * 0.5f + 1.0f;
    m_aFlyWalkRotateSpeed = FRnd() * 10.0f + 25.0f;
    m_fFlyAttackRunSpeed = FRnd() * 2.0f + 10.0f;
    m_aFlyAttackRotateSpeed = FRnd() * 25.0f + 150.0f;
    m_fFlyCloseRunSpeed = FRnd() * 2.0f + 10.0f;
    m_aFlyCloseRotateSpeed = FRnd() * 50.0f + 500.0f;
    m_fGroundToAirSpeed = m_fFlyCloseRunSpeed;
    m_fAirToGroundSpeed = m_fFlyCloseRunSpeed;
    m_tmGroundToAirMin = 0.1f;
    m_tmGroundToAirMax = 0.1f;
    m_fFlyStopDistance = 0.0f;
    m_fFlyAttackDistance = 50.0f;
    m_fFlyCloseDistance = 12.5f;
    m_fFlyAttackFireTime = 3.0f;
    m_fFlyCloseFireTime = 2.0f;
    m_fFlyIgnoreRange = 200.0f;

    m_fBlowUpAmount = 100.0f;
    m_iBodyParts = 4;
    m_fDamageWounded = 20.0f;
    m_iScore = 1000;
    if (m_bKamikazeCarrier) {
      AttachKamikaze();
    }

    autowait(0.05f);
    jump CEnemyFly::MainLoop();
  }
};
