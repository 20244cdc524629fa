345
%{
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Monsters/CannonCommon.h>
#include <Felmor/World/Common/Common.h>

#include <cmath>

// wood of mass 10000: it sees from the top of the turret and is aimed at below it
static EntityInfo eiCannonStatic = {EIBT_WOOD, 10000.0f, FLOAT3D(0.0f, 3.0f, 0.0f), FLOAT3D(0.0f, 1.0f, 0.0f)};

// the barrel on the carriage
#define CANNONS_ATTACHMENT_BARREL 0

#define CANNONS_PHYSICS_FLAGS 0x40000287UL
#define CANNONS_COLLISION_FLAGS 0x37C02UL
// the barrel turns at this many degrees a second; an aim this close is shot without turning
#define CANNONS_BARREL_SPEED 45.0f
#define CANNONS_AIM_SLACK 5.0f
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Effects/CannonBall";

// A wheeled cannon that does not turn: every fifth of a second it looks for a player in the plane
// in front of its barrel and lobs an iron ball at the first it finds, then waits its shooting
// period. It has states of its own: it never walks and has no watcher.
class export CCannonStatic : CEnemyBase {
name "CannonStatic";
thumbnail "Thumbnails\\CannonStatic.tbn";

properties:
  1 FLOAT m_fCannonHealth "Cannon Health" = 100.0f,                     // 0x15901: 0 or less means 1
  2 RANGE m_fFiringRangeClose "Cannon Firing Close Range" = 50.0f,      // 0x15902
  3 RANGE m_fFiringRangeFar "Cannon Firing Far Range" = 150.0f,         // 0x15903
  4 FLOAT m_fShootingPeriod "Cannon Shooting Period" = 5.0f,            // 0x15904: the wait after each shot
  5 FLOAT m_fSize = 2.0f,                                               // 0x15905: stretch, barrel length, debris
  6 FLOAT m_fMaxPitch "Cannon Max Pitch" = 20.0f,                       // 0x15906
  7 FLOAT m_fCannonViewAngle "Cannon View Angle" = 2.5f,                // 0x15907: half-width of its plane
  8 BOOL m_bActive "Cannon Active" = TRUE,                              // 0x15908
 20 FLOAT3D m_aBarrelRotationSpeed = FLOAT3D(0.0f, 0.0f, 0.0f),         // 0x15914: degrees a second
 25 FLOAT m_fDistanceToTarget = 0.0f,                                   // 0x15919: when acquired
 26 FLOAT m_fDesiredPitch = 0.0f,                                       // 0x1591A
 27 INDEX m_iUnusedIndex = 1,                                           // 0x1591B: stored only
 28 FLOAT3D m_vFiringPos = FLOAT3D(0.0f, 0.0f, 0.0f),                   // 0x1591C: the muzzle, in its frame
 29 FLOAT3D m_vTarget = FLOAT3D(0.0f, 0.0f, 0.0f),                      // 0x1591D: where the shot was aimed
 40 FLOAT3D m_aBarrelRotationLast = FLOAT3D(0.0f, 0.0f, 0.0f),          // 0x15928
 41 FLOAT3D m_aBarrelRotation = FLOAT3D(0.0f, 0.0f, 0.0f),              // 0x15929

components:
  1 class   CLASS_BASE             "Classes\\EnemyBase.ecl",                                       // 0x15901
  2 class   CLASS_BASIC_EFFECT     "Classes\\BasicEffect.ecl",                                     // 0x15902
  3 class   CLASS_PROJECTILE       "Classes\\Projectile.ecl",                                      // 0x15903
  4 class   CLASS_CANNONBALL       "Classes\\CannonBall.ecl",                                      // 0x15904
 10 model   MODEL_TURRET           "ModelsMP\\Enemies\\CannonStatic\\Turret.mdl",                  // 0x1590A
 11 model   MODEL_CANNON           "ModelsMP\\Enemies\\CannonStatic\\Cannon.mdl",                  // 0x1590B
 20 texture TEXTURE_TURRET         "ModelsMP\\Enemies\\CannonStatic\\Turret.tex",                  // 0x15914
 21 texture TEXTURE_CANNON         "Models\\Weapons\\Cannon\\Body.tex",                            // 0x15915
 30 model   MODEL_DEBRIS_MUZZLE    "ModelsMP\\Enemies\\CannonStatic\\Debris\\Cannon.mdl",          // 0x1591E
 31 model   MODEL_DEBRIS_WHEEL     "ModelsMP\\Enemies\\CannonStatic\\Debris\\Wheel.mdl",           // 0x1591F
 32 model   MODEL_DEBRIS_WOOD      "ModelsMP\\Enemies\\CannonStatic\\Debris\\Wood.mdl",            // 0x15920
 35 model   MODEL_BALL             "Models\\Weapons\\Cannon\\Projectile\\CannonBall.mdl",          // 0x15923
 36 texture TEXTURE_BALL           "Models\\Weapons\\Cannon\\Projectile\\IronBall.tex",            // 0x15924
 50 sound   SOUND_FIRE             "ModelsMP\\Enemies\\CannonStatic\\Sounds\\Fire.wav",            // 0x15932

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheModel(MODEL_DEBRIS_MUZZLE);
    PrecacheModel(MODEL_DEBRIS_WHEEL);
    PrecacheModel(MODEL_DEBRIS_WOOD);
    PrecacheModel(MODEL_BALL);
    PrecacheTexture(TEXTURE_BALL);
    PrecacheSound(SOUND_FIRE);
    PrecacheClass(CLASS_CANNONBALL, -1);
  }

  // The barrel's angles between the last tick and this one.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    CAttachmentModelObject *pamoBarrel = en_pmoModelObject->GetAttachmentModel(CANNONS_ATTACHMENT_BARREL);
    if (pamoBarrel != NULL) {
      pamoBarrel->amo_plRelative.pl_aOrientation =
        CannonLerpAngles(m_aBarrelRotationLast, m_aBarrelRotation, _pTimer->tm_fLerp);
    }
    return CEnemyBase::AdjustShadingParameters(vLightDirection, colLight, colAmbient);
  }

  // Heavy bullets do half their damage.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection)
  {
    if (dmtType == DMT_BULLET && fDamageAmmount > 100.0f) {
      fDamageAmmount *= 0.5f;
    }
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  void *GetEntityInfo(void)
  {
    return &eiCannonStatic;
  }

  // The barrel's angles advance a tick.
  void PreMoving(void)
  {
    m_aBarrelRotationLast = m_aBarrelRotation;
    m_aBarrelRotation += m_aBarrelRotationSpeed * CTimer::TickQuantum;
    CMovableModelEntity::PreMoving();
  }

  // Never at rest: it keeps moving every tick, so its angles keep advancing.
  void PostMoving(void)
  {
    CMovableModelEntity::PostMoving();
    SetFlags(GetFlags() & ~ENF_ATREST);
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TRANS("A Cannon killed %s"), (const char *)strPlayerName);
    return str;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnm = ComputerMessageFile("DataMP\\Messages\\Enemies\\CannonStatic.txt");
    return fnm;
  }

  INDEX AnimForDamage(FLOAT fDamage)
  {
    return 0;
  }

  INDEX AnimForDeath(void)
  {
    return 0;
  }

  // The barrel's rotation, of its angles at the last tick.
  FLOATmatrix3D BarrelMatrix(void)
  {
    FLOATmatrix3D m;
    MakeRotationMatrixFast(m, m_aBarrelRotationLast);
    return m;
  }

  // The entity lies within the angle (degrees) of the vertical plane in front of it: the cannon
  // does not turn, so its placement fixes the plane.
  BOOL IsInTheLineOfFire(CEntity *penTarget, FLOAT fAngle)
  {
    FLOAT3D vDelta = penTarget->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition;
    const FLOAT fLength = vDelta.Length();
    if (fLength < CANNON_EPSILON) {
      return FALSE;
    }
    vDelta /= fLength;
    const FLOAT3D vRight = GetRotationMatrix() * FLOAT3D(1.0f, 0.0f, 0.0f);
    const FLOAT3D vFront = GetRotationMatrix() * FLOAT3D(0.0f, 0.0f, -1.0f);
    const FLOAT fCos = (FLOAT)std::cos((90.0f - fAngle) * 0.017453292f);
    return std::fabs(vRight % vDelta) < fCos && vFront % vDelta > 0.0f;
  }

  // The first player by slot within the far range, in the barrel's plane and seen.
  CEntity *AcquireTarget(void)
  {
    for (INDEX iPlayer = 0; iPlayer < GetMaxPlayers(); iPlayer++) {
      CEntity *penPlayer = GetPlayerEntity(iPlayer);
      if (penPlayer == NULL) {
        continue;
      }
      const FLOAT fDistance = (penPlayer->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition).Length();
      if (fDistance < m_fFiringRangeFar && IsInTheLineOfFire(penPlayer, m_fCannonViewAngle) && IsVisible(penPlayer)) {
        return penPlayer;
      }
    }
    return NULL;
  }

  // The muzzle in the cannon's frame: the barrel's length, a little above its axis, turned by the
  // barrel, from the barrel's attachment on the carriage.
  void UpdateFiringPos(void)
  {
    m_vFiringPos = BarrelMatrix() * FLOAT3D(0.0f, 0.4f * m_fSize, -m_fSize);
    CAttachmentModelObject *pamoBarrel = en_pmoModelObject->GetAttachmentModel(CANNONS_ATTACHMENT_BARREL);
    if (pamoBarrel != NULL) {
      m_vFiringPos += pamoBarrel->amo_plRelative.pl_vPosition;
    }
  }

  // A ball at the player aimed at, at the chosen pitch.
  void ShootBall(void)
  {
    if (!HasEnemy()) {
      return;
    }
    const FLOAT3D vStart = GetPlacement().pl_vPosition + m_vFiringPos;
    const EntityInfo *peiTarget = (const EntityInfo *)m_penEnemy->GetEntityInfo();
    const FLOAT fHeight = (peiTarget != NULL ? peiTarget->vTargetCenter(2) : 0.0f) - 2.0f;
    FLOAT fLaunchSpeed = 0.0f;
    FLOAT fRelativeHdg = 0.0f;
    CalculateAngularLaunchParams(vStart, fHeight, m_vTarget, FLOAT3D(0.0f, 0.0f, 0.0f), m_fDesiredPitch,
                                 fLaunchSpeed, fRelativeHdg);
    FLOAT3D vShootTarget;
    GetEntityInfoPosition(m_penEnemy, peiTarget != NULL ? &peiTarget->vTargetCenter(1) : NULL, vShootTarget);
    CPlacement3D plBall;
    PrepareFreeFlyingProjectile(plBall, vShootTarget, m_vFiringPos, ANGLE3D(fRelativeHdg, m_fDesiredPitch, 0.0f));
    CEntityPointer penBall = CreateEntity(plBall, CLASS_CANNONBALL);
    ELaunchCannonBall eLaunch;
    eLaunch.penLauncher = this;
    eLaunch.cbtType = CBT_IRON;
    eLaunch.fLaunchPower = fLaunchSpeed;
    eLaunch.fSize = 1.0f;
    penBall->Initialize(eLaunch);
  }

  // A living player found becomes its enemy; TRUE when it is to be shot.
  BOOL TakeTarget(void)
  {
    CEntity *penTarget = AcquireTarget();
    if (penTarget == NULL || !(penTarget->GetFlags() & ENF_ALIVE) || (penTarget->GetFlags() & ENF_DELETED)) {
      return FALSE;
    }
    m_penEnemy = penTarget;
    m_fDistanceToTarget = (penTarget->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition).Length();
    return TRUE;
  }

  // The pitch for the enemy; FALSE when it was beyond the far range when acquired.
  BOOL Aim(void)
  {
    FLOAT3D vDelta = m_penEnemy->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition + m_vFiringPos;
    const FLOAT fLength = vDelta.Length();
    if (fLength >= CANNON_EPSILON) {
      vDelta /= fLength;
    }
    const FLOAT3D vFront = GetRotationMatrix() * FLOAT3D(0.0f, 0.0f, -1.0f);
    const FLOAT3D vUp = GetRotationMatrix() * FLOAT3D(0.0f, 1.0f, 0.0f);
    const FLOAT fTheta = (FLOAT)std::acos(Clamp(vFront % vDelta, -1.0f, 1.0f)) * 57.29578f;
    if (m_fDistanceToTarget > m_fFiringRangeFar) {
      return FALSE;
    }
    m_fDesiredPitch = CannonPitch(vUp % vDelta < 0.0f, fTheta, m_fDistanceToTarget, m_fFiringRangeClose,
                                  m_fFiringRangeFar, m_fMaxPitch, 80.0f);
    m_vTarget = m_penEnemy->GetPlacement().pl_vPosition;
    return TRUE;
  }

  // The barrel starts turning towards the chosen pitch; FALSE when it is close enough already.
  BOOL StartBarrelTurn(void)
  {
    const FLOAT fDelta = m_fDesiredPitch - m_aBarrelRotationLast(2);
    if (std::fabs(fDelta) < CANNONS_AIM_SLACK) {
      return FALSE;
    }
    m_aBarrelRotationSpeed = FLOAT3D(0.0f, fDelta > 0.0f ? CANNONS_BARREL_SPEED : -CANNONS_BARREL_SPEED, 0.0f);
    return TRUE;
  }

  // The killer (the player who hurt it last, else its enemy, else the player its enemy stands
  // for) gets the score, the kill and the message; the death and spawner targets are told.
  void AnnounceCannonDeath(const EDeath &eDeath)
  {
    CEntity *penKiller = eDeath.eLastDamage.penInflictor;
    if (penKiller == NULL || !IsOfClass(penKiller, "Player")) {
      penKiller = m_penEnemy;
      if (penKiller == NULL || !IsOfClass(penKiller, "Player")) {
        penKiller = FixupCausedToPlayer(this, penKiller, FALSE);
      }
    }
    if (penKiller != NULL) {
      EReceiveScore eScore;
      eScore.iPoints = (INDEX)m_iScore;
      penKiller->SendEvent(eScore);
      if (CountAsKill()) {
        penKiller->SendEvent(EKilledEnemy());
      }
      if (GetComputerMessageName() != "") {
        EComputerMessage eMessage;
        eMessage.fnmMessage = GetComputerMessageName();
        penKiller->SendEvent(eMessage);
      }
    }
    SendToTarget(m_penDeathTarget, m_eetDeathType, penKiller);
    if (m_penSpawnerTarget != NULL) {
      SendToTarget(m_penSpawnerTarget, EET_TRIGGER_EVENT, this);
    }
  }

  // One piece of the cannon at a random point of it.
  void SpawnDebris(SLONG idModel, SLONG idTexture, FLOAT fSize)
  {
    const FLOAT fX = 0.2f + 0.6f * FRnd();
    const FLOAT fY = 0.2f + 0.6f * FRnd();
    const FLOAT fZ = 0.2f + 0.6f * FRnd();
    Debris_Spawn(this, this, idModel, idTexture, 0, 0, 0, 0, fSize, FLOAT3D(fX, fY, fZ));
  }

  // It bursts into its pieces and two explosions; only its editor model is left.
  void CannonBlowUp(void)
  {
    const FLOAT3D vBlast = CannonBlast(m_vDamage, m_fBlowUpAmount);
    const FLOAT3D vSpawnerSpeed =
      en_vCurrentTranslation - en_vGravityDir * (en_vGravityDir % en_vCurrentTranslation);
    Debris_Begin(EIBT_WOOD, 0, 0, 1.0f, vBlast + FLOAT3D(0.0f, 10.0f + 10.0f * FRnd(), 0.0f), vSpawnerSpeed, 5.0f,
                 2.0f, 0xFFFFFF00);
    SpawnDebris(MODEL_DEBRIS_MUZZLE, TEXTURE_CANNON, m_fSize);
    SpawnDebris(MODEL_DEBRIS_WHEEL, TEXTURE_TURRET, m_fSize);
    SpawnDebris(MODEL_DEBRIS_WHEEL, TEXTURE_TURRET, m_fSize);
    SpawnDebris(MODEL_DEBRIS_WOOD, TEXTURE_TURRET, m_fSize);
    SpawnDebris(MODEL_DEBRIS_WOOD, TEXTURE_TURRET, m_fSize);
    SpawnDebris(MODEL_BALL, TEXTURE_BALL, m_fSize / 2.0f);

    ESpawnEffect eSpawnEffect;
    eSpawnEffect.colMultiplyColor = 0xFFFFFFFF;
    eSpawnEffect.vStretch = FLOAT3D(m_fBlowUpSize, m_fBlowUpSize, m_fBlowUpSize);
    eSpawnEffect.betType = BET_CANNON;
    CEntityPointer penExplosion = CreateEntity(GetPlacement(), CLASS_BASIC_EFFECT);
    penExplosion->Initialize(eSpawnEffect);
    eSpawnEffect.betType = BET_CANNON_SHOCKWAVE;
    CEntityPointer penShockwave = CreateEntity(GetPlacement(), CLASS_BASIC_EFFECT);
    penShockwave->Initialize(eSpawnEffect);

    SwitchToEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
  }

procedures:
  // Active: it watches until deactivated or destroyed.
  MainLoop() {   // 0x1590000
    wait() {
      on (EBegin) : { call WatchPlayers(); }
      on (EDeactivate) : { jump Inactive(); }
      on (EDeath eDeath) : { jump Die(eDeath); }
    }
  }

  // Credit to the killer, the death and spawner targets told, then the cannon bursts.
  Die(EDeath eDeath) {   // 0x1590003
    SetFlags(GetFlags() & ~ENF_ALIVE);
    AnnounceCannonDeath(eDeath);
    CannonBlowUp();
    Destroy();
    return;
  }

  // The barrel turns to the chosen pitch unless it is already close to it; the muzzle follows.
  RotateMuzzle() {   // 0x1590004
    if (!StartBarrelTurn()) {
      return EReturn();
    }
    autowait(std::fabs((m_fDesiredPitch - m_aBarrelRotationLast(2)) / CANNONS_BARREL_SPEED));
    m_aBarrelRotationSpeed = FLOAT3D(0.0f, 0.0f, 0.0f);
    UpdateFiringPos();
    return EReturn();
  }

  // Aims at its enemy by the distance it had when acquired, turns the barrel and shoots.
  FireCannon() {   // 0x1590007
    if (!Aim()) {
      return EReturn();
    }
    autocall RotateMuzzle() EReturn;
    ShootBall();
    return EReturn();
  }

  // Every fifth of a second a look along its plane; each player found costs a shooting period.
  WatchPlayers() {   // 0x159000A
    while (TRUE) {
      autowait(0.2f);
      if (TakeTarget()) {
        autocall FireCannon() EReturn;
        // the if gives the state the ids its continuations keep in saved games
        if (TRUE) {
          autowait(m_fShootingPeriod);
        }
      }
    }
  }

  // Still: only activation or its death reach it.
  Inactive() {   // 0x1590015
    m_aBarrelRotationSpeed = FLOAT3D(0.0f, 0.0f, 0.0f);
    wait() {
      on (EBegin) : { resume; }
      on (EDeath eDeath) : { jump Die(eDeath); }
      on (EActivate) : { jump MainLoop(); }
      otherwise () : { resume; }
    }
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(CANNONS_PHYSICS_FLAGS);
    SetCollisionFlags(CANNONS_COLLISION_FLAGS);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fDensity = 2000.0f;

    SetComponents(this, *en_pmoModelObject, MODEL_TURRET, TEXTURE_TURRET, 0, 0, 0);
    AddAttachmentToModel(this, *en_pmoModelObject, CANNONS_ATTACHMENT_BARREL, MODEL_CANNON, TEXTURE_CANNON, 0, 0, 0);

    m_fWalkSpeed = 0.0f;
    m_aWalkRotateSpeed = 0.0f;
    m_fAttackRunSpeed = 0.0f;
    m_aAttackRotateSpeed = 0.0f;
    m_fCloseRunSpeed = 0.0f;
    m_aCloseRotateSpeed = 0.0f;
    m_fStopDistance = 100.0f;
    m_fBlowUpAmount = 100.0f;
    m_iBodyParts = 4;
    m_fDamageWounded = 0.0f;
    m_iScore = 750.0f;
    m_sptType = SPT_WOOD;

    if (m_fCannonHealth <= 0.0f) {
      m_fCannonHealth = 1.0f;
    }
    m_fAttackFireTime = m_fShootingPeriod;
    m_fCloseFireTime = m_fShootingPeriod;
    en_fHealth = m_fCannonHealth;
    m_fMaxHealth = m_fCannonHealth;
    if (m_fFiringRangeClose > m_fFiringRangeFar) {
      m_fFiringRangeFar = m_fFiringRangeClose + 1.0f;
    }

    en_pmoModelObject->StretchModel(FLOAT3D(m_fSize, m_fSize, m_fSize));
    ModelChangeNotify();
    StandingAnim();
    autowait(0.05f);

    SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
    UpdateFiringPos();
    if (m_bActive) {
      jump MainLoop();
    }
    jump Inactive();
  }
};
