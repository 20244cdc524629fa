306
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/CastRay.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/World/World.h>
#include <Felmor/World/Common/Common.h>

// a walking model that meets models, brushes and projectiles, and swims
#define SCORPMAN_PHYSICS 0x40000287UL
#define SCORPMAN_COLLISION 0x37C02UL
#define SCORPMAN_PREDICTION_COPY 0x20000UL   // the entity flag of a copy made for prediction
#define SCORPMAN_SESSION_DIFFICULTY 7

// the body's animations and boxes
#define SCORPMAN_ANIM_WALK 1
#define SCORPMAN_ANIM_FIRE_TURNING 2
#define SCORPMAN_ANIM_FIRE 3
#define SCORPMAN_ANIM_KICK 4
#define SCORPMAN_ANIM_DEATH 5
#define SCORPMAN_ANIM_STAND 6
#define SCORPMAN_ANIM_SLEEP 7
#define SCORPMAN_ANIM_WAKE_UP 8
#define SCORPMAN_ANIM_FIRE_START 9
#define SCORPMAN_ANIM_FIRE_END 10
#define SCORPMAN_ANIM_WOUND1 11
#define SCORPMAN_BOX_DEAD 1
// the gun on the body, the flare on the gun, and the gun's animations
#define SCORPMAN_ATTACHMENT_GUN 0
#define SCORPMAN_ATTACHMENT_FLARE 0
#define SCORPMAN_GUN_ANIM_IDLE 1
#define SCORPMAN_GUN_ANIM_SPIN 2
// the muzzle light's animations
#define SCORPMAN_LIGHT_FLASHING 3
#define SCORPMAN_LIGHT_OFF 5

// where the bullets leave, in the scorpman's frame at its size
#define SCORPMAN_MUZZLE_SOLDIER FLOAT3D(0.75f, 1.2f, 0.0f)
#define SCORPMAN_MUZZLE_GENERAL FLOAT3D(1.125f, 1.8f, 0.0f)

static EntityInfo eiScorpman = {EIBT_FLESH, 1000.0f, FLOAT3D(0.0f, 3.2f, 0.0f), FLOAT3D(0.0f, 2.0f, 0.0f)};
static EntityInfo eiScorpmanGeneral = {EIBT_FLESH, 1500.0f, FLOAT3D(0.0f, 4.8f, 0.0f), FLOAT3D(0.0f, 3.0f, 0.0f)};

// The unit vector of v; none for a vector without a direction.
static FLOAT3D ScorpmanDirection(const FLOAT3D &v)
{
  const FLOAT fLength = v.Length();
  return fLength > 1e-6f ? v / fLength : FLOAT3D(0.0f, 0.0f, 0.0f);
}
%}

uses "Engine/Light/LightSource";
uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Effects/Bullet";

enum ScorpmanType {
  0 ST_SOLDIER "Soldier",
  1 ST_GENERAL "General",
  2 ST_OBSOLETE "Obsolete",
};

// The scorpion-bodied soldier with a minigun on its arm: bursts of bullets at range, a kick up
// close. A level may lay it down asleep, to be woken by a wound or a trigger.
class export CScorpman : CEnemyBase {
name "Scorpman";
thumbnail "Thumbnails\\Scorpman.tbn";

properties:
  1 enum ScorpmanType m_stType "Type" 'Y' = ST_SOLDIER,   // 0x13201
  2 INDEX m_iBulletToggle = 0,                           // 0x13202: a bullet flies when it comes back to 0
  3 INDEX m_iFireCounter = 0,                            // 0x13203
  4 FLOAT m_fFireTime = 0.0f,                            // 0x13204: the burst's length, then its end
  5 CAnimObject m_aoLightAnimation,                      // 0x13205: the muzzle light's colour
  6 BOOL m_bSleeping "Sleeping" 'S' = FALSE,             // 0x13206: starts asleep
  {
    CEntityPointer m_penBullet;     // the bullet of one burst step
    CLightSource m_lsLightSource;   // the muzzle light; not saved, built again when read
  }

components:
  0 class   CLASS_BASE            "Classes\\EnemyBase.ecl",
  1 class   CLASS_BULLET          "Classes\\Bullet.ecl",
  5 model   MODEL_SCORPMAN        "Models\\Enemies\\Scorpman\\Scorpman.mdl",
  6 texture TEXTURE_SOLDIER       "Models\\Enemies\\Scorpman\\Soldier.tex",
  7 texture TEXTURE_GENERAL       "Models\\Enemies\\Scorpman\\General.tex",
  9 model   MODEL_GUN             "Models\\Enemies\\Scorpman\\Gun.mdl",
 10 model   MODEL_FLARE           "Models\\Enemies\\Scorpman\\Flare.mdl",
 11 texture TEXTURE_GUN           "Models\\Enemies\\Scorpman\\Gun.tex",
 12 texture TEXTURE_SPECULAR      "Models\\SpecularTextures\\Medium.tex",
 50 sound   SOUND_IDLE            "Models\\Enemies\\Scorpman\\Sounds\\Idle.wav",
 51 sound   SOUND_SIGHT           "Models\\Enemies\\Scorpman\\Sounds\\Sight.wav",
 52 sound   SOUND_WOUND           "Models\\Enemies\\Scorpman\\Sounds\\Wound.wav",
 53 sound   SOUND_FIRE            "Models\\Enemies\\Scorpman\\Sounds\\Fire.wav",
 54 sound   SOUND_KICK            "Models\\Enemies\\Scorpman\\Sounds\\Kick.wav",
 55 sound   SOUND_DEATH           "Models\\Enemies\\Scorpman\\Sounds\\Death.wav",

functions:
  // The light is not saved: it is built again around the loaded light animation.
  void Read_t(CTStream *istr)
  {
    CEnemyBase::Read_t(istr);
    SetupLightSource();
  }

  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheModel(MODEL_FLARE);
    PrecacheSound(SOUND_IDLE);
    PrecacheSound(SOUND_SIGHT);
    PrecacheSound(SOUND_WOUND);
    PrecacheSound(SOUND_FIRE);
    PrecacheSound(SOUND_KICK);
    PrecacheSound(SOUND_DEATH);
  }

  CLightSource *GetLightSource(void)
  {
    if (GetFlags() & SCORPMAN_PREDICTION_COPY) {
      return NULL;
    }
    return &m_lsLightSource;
  }

  // Scorpmen never hurt each other.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (penInflictor != NULL && IsOfClass(penInflictor, "Scorpman")) {
      return;
    }
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  void *GetEntityInfo(void)
  {
    if (m_stType == ST_SOLDIER) {
      return &eiScorpman;
    }
    return &eiScorpmanGeneral;
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    CEnemyBase::FillEntityStatistics(pes);
    pes->es_strName += m_stType == ST_SOLDIER ? " Soldier" : " General";
    return TRUE;
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    if (eDeath.eLastDamage.dmtType == DMT_CLOSERANGE) {
      str.PrintF(TranslateConst("%s was stabbed by an Arachnoid", 0), (const char *)strPlayerName);
    } else {
      str.PrintF(TranslateConst("An Arachnoid poured lead into %s", 0), (const char *)strPlayerName);
    }
    return str;
  }

  BOOL ForcesCannonballToExplode(void)
  {
    if (m_stType == ST_GENERAL) {
      return TRUE;
    }
    return CEnemyBase::ForcesCannonballToExplode();
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnmSoldier = ComputerMessageFile("Data\\Messages\\Enemies\\ScorpmanSoldier.txt");
    static const CTFileName fnmGeneral = ComputerMessageFile("Data\\Messages\\Enemies\\ScorpmanGeneral.txt");
    if (m_stType == ST_SOLDIER) {
      return fnmSoldier;
    }
    return fnmGeneral;
  }

  void StandingAnim(void)
  {
    StartModelAnim(SCORPMAN_ANIM_STAND, APF_LOOPING | APF_NORESTART);
  }

  void WalkingAnim(void)
  {
    StartModelAnim(SCORPMAN_ANIM_WALK, APF_LOOPING | APF_NORESTART);
  }

  void RunningAnim(void)
  {
    StartModelAnim(SCORPMAN_ANIM_WALK, APF_LOOPING | APF_NORESTART);
  }

  void RotatingAnim(void)
  {
    StartModelAnim(SCORPMAN_ANIM_WALK, APF_LOOPING | APF_NORESTART);
  }

  INDEX AnimForDamage(FLOAT fDamage)
  {
    const INDEX iAnim = SCORPMAN_ANIM_WOUND1 + IRnd() % 3;
    StartModelAnim(iAnim, 0);
    MinigunOff();
    return iAnim;
  }

  INDEX AnimForDeath(void)
  {
    StartModelAnim(SCORPMAN_ANIM_DEATH, 0);
    MinigunOff();
    return SCORPMAN_ANIM_DEATH;
  }

  FLOAT WaitForDust(FLOAT3D &vStretch)
  {
    const INDEX iAnim = en_pmoModelObject->GetAnim();
    if (iAnim == SCORPMAN_ANIM_DEATH) {
      vStretch = FLOAT3D(1.5f, 1.5f, 1.5f);
      return 1.3f;
    }
    return -1.0f;
  }

  // The dead body keeps meeting what the living one met.
  void DeathNotify(void)
  {
    ChangeCollisionBoxIndexWhenPossible(SCORPMAN_BOX_DEAD);
    SetCollisionFlags(SCORPMAN_COLLISION);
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

  void EnemyPostInit(void)
  {
    m_soSound.Set3DParameters(160.0f, 50.0f, 1.0f, 1.0f);
  }

  /*---------------------------------------------------------------------------- helpers */

  // The muzzle flash's light, mid grey, coloured by the light animation.
  void SetupLightSource(void)
  {
    CLightSource lsNew;
    lsNew.ls_ulFlags = LSF_NONPERSISTENT | LSF_DYNAMIC;
    lsNew.ls_rHotSpot = 2.0f;
    lsNew.ls_rFallOff = 8.0f;
    lsNew.ls_colColor = 0x80808000;
    lsNew.ls_plftLensFlare = NULL;
    lsNew.ls_paoAnimation = &m_aoLightAnimation;
    m_lsLightSource.ls_penEntity = this;
    m_lsLightSource.SetLightSource(lsNew);
  }

  void PlayLightAnim(INDEX iAnim, ULONG ulFlags)
  {
    if (m_aoLightAnimation.GetData() != NULL) {
      m_aoLightAnimation.PlayAnim(iAnim, ulFlags);
    }
  }

  // The gun, when the body carries one.
  CModelObject *GunModel(void)
  {
    CAttachmentModelObject *pamo = en_pmoModelObject->GetAttachmentModel(SCORPMAN_ATTACHMENT_GUN);
    return pamo == NULL ? NULL : &pamo->amo_moModelObject;
  }

  // The gun spins, its flare shows and the light flashes.
  void MinigunOn(void)
  {
    PlayLightAnim(SCORPMAN_LIGHT_FLASHING, APF_LOOPING);
    CModelObject *pmoGun = GunModel();
    if (pmoGun == NULL) {
      return;
    }
    pmoGun->PlayAnim(SCORPMAN_GUN_ANIM_SPIN, APF_LOOPING);
    AddAttachmentToModel(this, *pmoGun, SCORPMAN_ATTACHMENT_FLARE, MODEL_FLARE, TEXTURE_GUN, 0, 0, 0);
    const FLOAT fStretch = m_stType == ST_SOLDIER ? 2.0f : 3.0f;
    pmoGun->StretchModel(FLOAT3D(fStretch, fStretch, fStretch));
  }

  // The gun idles without its flare and the light goes out.
  void MinigunOff(void)
  {
    PlayLightAnim(SCORPMAN_LIGHT_OFF, 0);
    CModelObject *pmoGun = GunModel();
    if (pmoGun == NULL) {
      return;
    }
    pmoGun->PlayAnim(SCORPMAN_GUN_ANIM_IDLE, APF_LOOPING);
    RemoveAttachmentFromModel(*pmoGun, SCORPMAN_ATTACHMENT_FLARE);
  }

  // Where the bullets leave, in the scorpman's frame.
  FLOAT3D MuzzleOffset(void)
  {
    return m_stType == ST_GENERAL ? SCORPMAN_MUZZLE_GENERAL : SCORPMAN_MUZZLE_SOLDIER;
  }

  // Nothing but brushes and terrain lies between the muzzle and the target.
  BOOL CanFireAtPlayer(void)
  {
    FLOAT3D vSource, vTarget;
    GetPositionCastRay(this, m_penEnemy, vSource, vTarget);
    vSource = GetPlacement().pl_vPosition + GetRotationMatrix() * MuzzleOffset();
    CCastRay crRay(this, vSource, vTarget);
    crRay.cr_ttModelTest = CRT_NONE;
    crRay.cr_bStopAtPassable = FALSE;
    crRay.cr_bStopAtTranslucentPassable = FALSE;
    GetWorld()->CastRay(crRay);
    return crRay.cr_penHit == NULL;
  }

  // A bullet of that damage at the muzzle, owned by the scorpman.
  void PrepareBullet(FLOAT fDamage)
  {
    CPlacement3D plBullet(MuzzleOffset(), ANGLE3D(0.0f, 0.0f, 0.0f));
    plBullet.RelativeToAbsolute(GetPlacement());
    m_penBullet = CreateEntity(plBullet, CLASS_BULLET);
    EBulletInit eInit;
    eInit.penOwner = this;
    eInit.fDamage = fDamage;
    m_penBullet->Initialize(eInit);
  }

  // One step of a burst: every second one shoots a bullet towards the target, scattered at the
  // end of its range.
  void FireBullet(void)
  {
    m_iBulletToggle = m_iBulletToggle > 0 ? 0 : m_iBulletToggle + 1;
    if (m_iBulletToggle == 1 || !HasEnemy()) {
      return;
    }
    PrepareBullet(3.0f);
    CBullet *penBullet = (CBullet *)&*m_penBullet;
    penBullet->CalcTarget(m_penEnemy, 250.0f);
    penBullet->CalcJitterTarget(10.0f);
    penBullet->LaunchBullet(TRUE, TRUE, TRUE);
    penBullet->DestroyBullet();
  }

  // One step of the burst: stand, turn to the target and shoot.
  void BurstStep(void)
  {
    AddToFuss();
    FireBullet();
    if (HasEnemy()) {
      m_vDesiredPosition = m_penEnemy->GetPlacement().pl_vPosition;
    }
    m_fMoveSpeed = 0.0f;
    if (IsInPlaneFrustum(m_penEnemy, 0.9961947f)) {
      m_aRotateSpeed = 0.0f;
      StartModelAnim(SCORPMAN_ANIM_FIRE, APF_LOOPING | APF_NORESTART);
    } else {
      m_aRotateSpeed = 4000.0f;
      StartModelAnim(SCORPMAN_ANIM_FIRE_TURNING, APF_LOOPING | APF_NORESTART);
    }
    SetDesiredMovement();
  }

  // The burst is over: the sound stops, the gun idles, the next attack waits.
  void EndBurst(void)
  {
    m_soSound.Stop();
    MinigunOff();
    m_fShootTime = _pTimer->CurrentTick() + GetProp(m_fAttackFireTime) * (1.0f + FRnd() / 3.0f);
  }

procedures:
  // A burst of the minigun while the line of fire is free.
  Fire() : CEnemyBase::Fire {   // 0x1320000
    if (!CanFireAtPlayer()) {
      return EReturn();
    }
    if (m_stType == ST_SOLDIER) {
      m_fDamageUntilWound = 50.0f;
      m_fFireTime = 2.0f;
    } else if (m_stType == ST_GENERAL) {
      m_fDamageUntilWound = 100.0f;
      m_fFireTime = 4.0f;
    }
    if (GetSessionWord(SCORPMAN_SESSION_DIFFICULTY) <= 0) {
      m_fFireTime /= 2.0f;
    }
    StartModelAnim(SCORPMAN_ANIM_FIRE_START, 0);
    m_fLockOnEnemyTime = GetAnimLength(SCORPMAN_ANIM_FIRE_START) + 0.5f + FRnd() / 3.0f;
    autocall CEnemyBase::LockOnEnemy() EReturn;

    m_iFireCounter = 0;
    m_fFireTime += _pTimer->CurrentTick();
    m_iBulletToggle = 0;
    PlaySound(m_soSound, SOUND_FIRE, SPF_3D | SPF_LOOP);
    MinigunOn();

    while (m_fFireTime > _pTimer->CurrentTick()) {
      m_fMoveFrequency = 0.1f;
      wait(0.1f) {
        on (EBegin) : {
          BurstStep();
          resume;
        }
        on (ETimer) : { stop; }
        otherwise () : { pass; }
      }
    }

    EndBurst();
    StartModelAnim(SCORPMAN_ANIM_FIRE_END, 0);
    autowait(GetAnimLength(SCORPMAN_ANIM_FIRE_END));
    MaybeSwitchToAnotherPlayer();
    return EReturn();
  }

  // The kick lands on a target still within the close distance after the wind-up.
  Hit() : CEnemyBase::Hit {   // 0x1320009
    StartModelAnim(SCORPMAN_ANIM_KICK, 0);
    autowait(0.5f);
    PlaySound(m_soSound, SOUND_KICK, SPF_3D);
    if (CalcDist(m_penEnemy) < GetProp(m_fCloseDistance)) {
      const FLOAT fDamage = m_stType == ST_GENERAL ? 40.0f : 20.0f;
      InflictDirectDamage(m_penEnemy, this, DMT_CLOSERANGE, fDamage, FLOAT3D(0.0f, 0.0f, 0.0f),
                          ScorpmanDirection(CalcDelta(m_penEnemy)));
    }
    autowait(0.3f);
    MaybeSwitchToAnotherPlayer();
    return EReturn();
  }

  // Asleep it answers nothing but a wound or a trigger.
  Sleep() {   // 0x132000E
    StartModelAnim(SCORPMAN_ANIM_SLEEP, APF_LOOPING);
    UnsetTimer();
    wait() {
      on (EDamage) : { jump WakeUp(); }
      on (ETrigger eTrigger) : {
        SetTargetSoft(eTrigger.penCaused);
        jump WakeUp();
      }
      otherwise () : { resume; }
    }
  }

  // Up on its legs, it tells its death target it woke.
  WakeUp() {   // 0x1320011
    SightSound();
    StartModelAnim(SCORPMAN_ANIM_WAKE_UP, 0);
    autowait(GetCurrentAnimLength());
    SendToTarget(m_penDeathTarget, m_eetDeathType, NULL);
    return EReturn();
  }

  // A sleeper sleeps before it enters the main loop; killed asleep, it dies as any enemy does.
  PreMainLoop() : CEnemyBase::PreMainLoop {   // 0x1320014
    if (m_bSleeping) {
      m_bSleeping = FALSE;
      UnsetTimer();
      wait() {
        on (EBegin) : { call Sleep(); }
        on (EReturn) : {
          UnsetTimer();
          stop;
        }
        on (EDeath eDeath) : { jump CEnemyBase::Die(eDeath); }
        otherwise () : { pass; }
      }
    }
    return EReturn();
  }

  Main() {
    if (m_stType == ST_OBSOLETE) {
      m_stType = ST_GENERAL;
    }
    InitAsModel();
    SetPhysicsFlags(SCORPMAN_PHYSICS);
    SetCollisionFlags(SCORPMAN_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_tmMaxHoldBreath = 25.0f;
    en_fDensity = 3000.0f;
    SetModel(MODEL_SCORPMAN);

    FLOAT fStretch = 0.0f;
    if (m_stType == ST_SOLDIER) {
      SetModelMainTexture(TEXTURE_SOLDIER);
      SetModelSpecularTexture(TEXTURE_SPECULAR);
      en_fHealth = 300.0f;
      m_fMaxHealth = 300.0f;
      m_fDamageWounded = 200.0f;
      m_fAttackFireTime = 0.5f;
      m_iScore = 1000.0f;
      fStretch = 2.0f;
    } else if (m_stType == ST_GENERAL) {
      SetModelMainTexture(TEXTURE_GENERAL);
      SetModelSpecularTexture(TEXTURE_SPECULAR);
      en_fHealth = 600.0f;
      m_fMaxHealth = 600.0f;
      m_fDamageWounded = 400.0f;
      m_fAttackFireTime = 2.0f;
      m_iScore = 5000.0f;
      fStretch = 3.0f;
    }
    if (fStretch > 0.0f) {
      m_fBlowUpAmount = 1e10f;
      m_iBodyParts = 30;
      m_fAttackDistance = 200.0f;
      m_fCloseDistance = 5.0f;
      m_fStopDistance = 4.5f;
      m_fCloseFireTime = 1.0f;
      m_fIgnoreRange = 350.0f;
    }
    AddAttachment(SCORPMAN_ATTACHMENT_GUN, MODEL_GUN, TEXTURE_GUN);
    if (fStretch > 0.0f) {
      StretchModel(FLOAT3D(fStretch, fStretch, fStretch));
    }
    ModelChangeNotify();

    // the random speeds, drawn in this order
    m_fWalkSpeed = FRnd() + 1.5f;
    m_aWalkRotateSpeed = FRnd() * 20.0f + 550.0f;
    m_fAttackRunSpeed = FRnd() * 1.5f + 4.5f;
    m_aAttackRotateSpeed = FRnd() * 50.0f + 275.0f;
    m_fCloseRunSpeed = FRnd() * 1.5f + 4.5f;
    m_aCloseRotateSpeed = FRnd() * 50.0f + 275.0f;

    // the stretch multipliers act here and once more in the main loop
    CEnemyBase::SizeModel();

    SetupLightSource();
    try {
      m_aoLightAnimation.SetData_t(CTString(CTFileName::convertFromWin32("Animations\\BasicEffects.ani")));
    } catch (char *strError) {
      WarningMessage(TRANS("Cannot load Animations\\BasicEffects.ani: %s"), strError);
    }
    MinigunOff();

    jump CEnemyBase::MainLoop();
  }
};
