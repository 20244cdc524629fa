335
%{
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/World/Common/Common.h>

// a walking model that meets models, brushes and projectiles
#define GIZMO_PHYSICS 0x40000287UL
#define GIZMO_COLLISION 0x37C02UL
#define GIZMO_ANIM_JUMP 2
// the cosine of the cone of its high leap, 30 degrees to each side
#define GIZMO_COS_30 0.8660254f
// a target nearer than this in the plane is leapt at from where it stands
#define GIZMO_CLOSE 10.0f
// a leap that meets nothing it lands on (a fall into the void, a terrain's ground) would go on
// for ever: it ends after this long
#define GIZMO_LONGEST_LEAP 10.0f
// the render types it lands on: those with this bit (brushes, editor models, voids)
#define GIZMO_LANDING_RENDER_BIT 4

// flesh of mass 100, seeing from 1.3 m and aimed at 1 m above its feet
static EntityInfo eiGizmo = {EIBT_FLESH, 100.0f, FLOAT3D(0.0f, 1.3f, 0.0f), FLOAT3D(0.0f, 1.0f, 0.0f)};
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Effects/BloodSpray";

// The marsh hopper: it neither fires nor hits but leaps at its target, and bursts into slime on
// a player it lands on, as it does whenever it dies.
class export CGizmo : CEnemyBase {
name "Gizmo";
thumbnail "Thumbnails\\Gizmo.tbn";

properties:
  1 BOOL m_bExploded = FALSE,   // 0x14F01: Explode has run

components:
  1 class   CLASS_BASE          "Classes\\EnemyBase.ecl",
  2 class   CLASS_BLOOD_SPRAY   "Classes\\BloodSpray.ecl",
  3 class   CLASS_BASIC_EFFECT  "Classes\\BasicEffect.ecl",
 10 model   MODEL_GIZMO         "Models\\Enemies\\Gizmo\\Gizmo.mdl",
 20 texture TEXTURE_GIZMO       "Models\\Enemies\\Gizmo\\Gizmo.tex",
 50 sound   SOUND_IDLE          "Models\\Enemies\\Gizmo\\Sounds\\Idle.wav",
 51 sound   SOUND_JUMP          "Models\\Enemies\\Gizmo\\Sounds\\Jump.wav",
 52 sound   SOUND_DEATH_JUMP    "Models\\Enemies\\Gizmo\\Sounds\\JumpDeath.wav",
 53 sound   SOUND_SIGHT         "Models\\Enemies\\Gizmo\\Sounds\\Sight.wav",

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheSound(SOUND_SIGHT);
    PrecacheSound(SOUND_IDLE);
    PrecacheSound(SOUND_JUMP);
    PrecacheSound(SOUND_DEATH_JUMP);
    PrecacheClass(CLASS_BASIC_EFFECT, BET_GIZMO_SPLASH_FX);
    PrecacheClass(CLASS_BLOOD_SPRAY);
  }

  void *GetEntityInfo(void)
  {
    return &eiGizmo;
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TranslateConst("%s ate a marsh hopper", 0), (const char *)strPlayerName);
    return str;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnm = ComputerMessageFile("Data\\Messages\\Enemies\\Gizmo.txt");
    return fnm;
  }

  // Every death is a burst.
  BOOL ShouldBlowUp(void)
  {
    return TRUE;
  }

  // A slime stain on the floor right under it; none for a gizmo that dies in the air.
  void LeaveStain(BOOL bGrow)
  {
    FLOATaabbox3D box;
    GetBoundingBox(box);
    FLOAT3D vStain;
    FLOATplane3D plPlane;
    FLOAT fDistanceToEdge;
    if (GetNearestPolygon(vStain, plPlane, fDistanceToEdge) == NULL) {
      return;
    }
    if (!((vStain - GetPlacement().pl_vPosition).Length() < 0.5f)) {
      return;
    }
    const FLOAT3D vNormal = (FLOAT3D &)plPlane;
    const FLOAT3D vLifted = vStain + vNormal * (0.02f * (FRnd() + 0.5f));
    const FLOAT fSize = box.Size().Length() * 0.75f;
    ESpawnEffect eSpawnEffect;
    eSpawnEffect.colMultiplyColor = 0xFFFFFFFF;
    eSpawnEffect.betType = BET_GIZMO_STAIN;
    eSpawnEffect.vNormal = vNormal;
    eSpawnEffect.vDirection = FLOAT3D(0.0f, 0.0f, 0.0f);
    eSpawnEffect.vStretch = FLOAT3D(fSize, fSize, 1.0f);
    CEntityPointer penStain = CreateEntity(CPlacement3D(vLifted, ANGLE3D(0.0f, 0.0f, 0.0f)), CLASS_BASIC_EFFECT);
    penStain->Initialize(eSpawnEffect);
  }

  void RunningAnim(void)
  {
    StartModelAnim(GIZMO_ANIM_JUMP, 0);
  }

  void BlowUpNotify(void)
  {
    Explode();
  }

  void IdleSound(void)
  {
    PlaySound(m_soSound, SOUND_IDLE, SPF_3D);
  }

  void SightSound(void)
  {
    PlaySound(m_soSound, SOUND_SIGHT, SPF_3D);
  }

  /*---------------------------------------------------------------------------- helpers */

  // The burst, once: slime sprayed along its flight and the splash.
  void Explode(void)
  {
    if (m_bExploded) {
      return;
    }
    m_bExploded = TRUE;
    CEntityPointer penSpray = CreateEntity(GetPlacement(), CLASS_BLOOD_SPRAY);
    penSpray->SetParent(this);
    ESpawnSpray eSpawnSpray;
    eSpawnSpray.sptType = SPT_SLIME;
    eSpawnSpray.fDamagePower = 2.0f;
    eSpawnSpray.fSizeMultiplier = 1.0f;
    eSpawnSpray.vDirection = en_vCurrentTranslation * 0.125f;
    eSpawnSpray.penOwner = this;
    penSpray->Initialize(eSpawnSpray);
    ESpawnEffect eSpawnEffect;
    eSpawnEffect.betType = BET_GIZMO_SPLASH_FX;
    CEntityPointer penSplash = CreateEntity(GetPlacement(), CLASS_BASIC_EFFECT);
    penSplash->Initialize(eSpawnEffect);
  }

  // The leap off the ground: high and straight at a target close ahead, a low hop while turning
  // to one close beside or behind, a long leap at one farther away.
  void TakeOff(void)
  {
    FLOAT3D vTranslation;
    if (CalcPlaneDist(m_penEnemy) < GIZMO_CLOSE) {
      m_fMoveSpeed = GetProp(m_fCloseRunSpeed) * 1.5f;
      m_aRotateSpeed = GetProp(m_aCloseRotateSpeed) * 0.5f;
      if (IsInFrustum(m_penEnemy, GIZMO_COS_30)) {
        vTranslation = FLOAT3D(0.0f, 10.0f, -m_fMoveSpeed);
        PlaySound(m_soSound, SOUND_DEATH_JUMP, SPF_3D);
      } else {
        m_aRotateSpeed = GetProp(m_aCloseRotateSpeed) * 1.5f;
        vTranslation = FLOAT3D(0.0f, 5.0f, -m_fMoveSpeed * 0.25f);
        PlaySound(m_soSound, SOUND_JUMP, SPF_3D);
      }
      SetDesiredTranslation(vTranslation);
      StartModelAnim(GIZMO_ANIM_JUMP, 0);
      return;
    }
    m_fMoveSpeed = GetProp(m_fCloseRunSpeed);
    m_aRotateSpeed = GetProp(m_aCloseRotateSpeed);
    const FLOAT fSide = (FRnd() - 0.5f) * 10.0f;
    const FLOAT fUp = 5.0f + FRnd() * 5.0f;
    const FLOAT fAhead = -2.5f * FRnd() - m_fMoveSpeed;
    SetDesiredTranslation(FLOAT3D(fSide, fUp, fAhead));
    RunningAnim();
    PlaySound(m_soSound, SOUND_JUMP, SPF_3D);
  }

  // One step of the flight: it turns towards where it leapt at, keeping its leap.
  void SteerInFlight(void)
  {
    m_fMoveSpeed = 0.0f;
    m_aRotateSpeed = GetProp(m_aCloseRotateSpeed);
    const FLOAT3D vTranslation = GetDesiredTranslation();
    SetDesiredMovement();
    SetDesiredTranslation(vTranslation);
  }

  // Brushes, editor models and voids end a leap; the ground of a terrain and fields do not.
  BOOL LandsOn(CEntity *penOther)
  {
    return (penOther->GetRenderType() & GIZMO_LANDING_RENDER_BIT) != 0;
  }

  // On a player: 10 of impact, then the gizmo dies as it bursts. Once it has burst, further
  // touches hurt nobody.
  void BurstOn(CEntity *penPlayer)
  {
    if (en_fHealth <= 0.0f) {
      return;
    }
    InflictDirectDamage(penPlayer, this, DMT_IMPACT, 10.0f, GetPlacement().pl_vPosition, -en_vGravityDir);
    en_fHealth = -10000.0f;
    m_vDamage = FLOAT3D(0.0f, 10000.0f, 0.0f);
    SendEvent(EDeath());
  }

procedures:
  // Pause, leap, land, until the target is given up; noises and the watcher go unheard.
  PerformAttack() : CEnemyBase::PerformAttack {   // 0x14F0000
    while (TRUE) {
      if (ShouldCeaseAttack()) {
        SetTargetNone();
        return EReturn();
      }
      StopMoving();
      wait(0.25f + FRnd() * 0.4f) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
        on (ESound) : { resume; }
        on (EWatch) : { resume; }
      }
      autocall JumpOnce() EReturn;
    }
  }

  // One leap, until it lands; at the latest after the longest leap.
  JumpOnce() {   // 0x14F0007
    if (HasEnemy()) {
      m_vDesiredPosition = m_penEnemy->GetPlacement().pl_vPosition;
    }
    m_fMoveFrequency = 0.1f;
    TakeOff();
    // the leap's end, kept in the member a walk to a destination keeps its own in
    m_fMoveTime = _pTimer->CurrentTick() + GIZMO_LONGEST_LEAP;
    while (_pTimer->CurrentTick() < m_fMoveTime) {
      SteerInFlight();
      wait(m_fMoveFrequency) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
        on (ETouch eTouch) : {
          if (LandsOn(eTouch.penOther)) {
            return EReturn();
          }
          if (IsDerivedFromClass(eTouch.penOther, "Player")) {
            BurstOn(eTouch.penOther);
          }
          resume;
        }
        on (ESound) : { resume; }
        on (EWatch) : { resume; }
      }
    }
    return EReturn();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(GIZMO_PHYSICS);
    SetCollisionFlags(GIZMO_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fHealth = 9.5f;
    m_fMaxHealth = 9.5f;
    en_tmMaxHoldBreath = 5.0f;
    en_fDensity = 2000.0f;
    m_fBlowUpSize = 2.0f;
    SetModel(MODEL_GIZMO);
    SetModelMainTexture(TEXTURE_GIZMO);
    m_fWalkSpeed = 1.5f + FRnd();
    m_aWalkRotateSpeed = 500.0f + FRnd() * 10.0f;
    m_fAttackRunSpeed = 15.0f + FRnd() * 5.0f;
    m_aAttackRotateSpeed = 600.0f + FRnd() * 100.0f;
    m_fCloseRunSpeed = 15.0f + FRnd() * 5.0f;
    m_aCloseRotateSpeed = 360.0f;
    m_fStopDistance = 0.0f;
    m_fAttackDistance = 400.0f;
    m_fCloseDistance = 250.0f;
    m_fAttackFireTime = 2.0f;
    m_fCloseFireTime = 0.5f;
    m_fIgnoreRange = 500.0f;
    m_fBlowUpAmount = 0.0f;
    m_iBodyParts = 0;
    m_fDamageWounded = 0.0f;
    m_iScore = 500.0f;
    m_sptType = SPT_SLIME;
    en_fDeceleration = 150.0f;
    en_pmoModelObject->StretchModel(FLOAT3D(1.25f, 1.25f, 1.25f));
    ModelChangeNotify();
    StandingAnim();
    jump CEnemyBase::MainLoop();
  }
};
