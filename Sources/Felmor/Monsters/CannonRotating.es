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
static EntityInfo eiCannonRotating = {EIBT_WOOD, 10000.0f, FLOAT3D(0.0f, 3.0f, 0.0f), FLOAT3D(0.0f, 1.0f, 0.0f)};

// the mechanism on the turret, the barrel on the mechanism
#define CANNONR_ATTACHMENT_MECHANISM 0
#define CANNONR_ATTACHMENT_BARREL 0

#define CANNONR_PHYSICS_FLAGS 0x40000287UL
#define CANNONR_COLLISION_FLAGS 0x37C02UL
// the barrel turns at this many degrees a second; an aim this close is shot without turning
#define CANNONR_BARREL_SPEED 45.0f
#define CANNONR_AIM_SLACK 5.0f
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Effects/CannonBall";

// A turret whose mechanism sweeps its arc and whose barrel lobs iron balls at the players it sees
// in the barrel's plane. It has states of its own: it never walks and has no watcher.
class export CCannonRotating : CEnemyBase {
name "CannonRotating";
thumbnail "Thumbnails\\CannonRotating.tbn";

properties:
  1 FLOAT m_fCannonHealth "Cannon Health" = 100.0f,                     // 0x15901: 0 or less means 1
  2 RANGE m_fFiringRangeClose "Cannon Firing Close Range" = 50.0f,      // 0x15902
  3 RANGE m_fFiringRangeFar "Cannon Firing Far Range" = 150.0f,         // 0x15903
  4 FLOAT m_fWaitAfterFire "Cannon Wait After Fire" = 3.0f,             // 0x15904
  5 FLOAT m_fSize = 2.0f,                                               // 0x15905: stretch, barrel length, debris
  6 FLOAT m_fMaxPitch "Cannon Max Pitch" = 20.0f,                       // 0x15906
  7 FLOAT m_fCannonViewAngle "Cannon View Angle" = 2.5f,                // 0x15907: half-width of its plane
  8 FLOAT m_fScanAngle "Cannon Scanning Angle" = 60.0f,                 // 0x15908: full width of the sweep
  9 FLOAT m_fRotationSpeed "Cannon Rotation Speed" = 20.0f,             // 0x15909
 10 BOOL m_bActive "Cannon Active" = TRUE,                              // 0x1590A
 20 FLOAT3D m_aBarrelRotationSpeed = FLOAT3D(0.0f, 0.0f, 0.0f),         // 0x15914: degrees a second
 21 FLOAT3D m_aMechanismRotationSpeed = FLOAT3D(0.0f, 0.0f, 0.0f),      // 0x15915
 25 FLOAT m_fDistanceToTarget = 0.0f,                                   // 0x15919: when acquired
 26 FLOAT m_fDesiredPitch = 0.0f,                                       // 0x1591A
 27 FLOAT m_fScanDirection = 1.0f,                                      // 0x1591B: +1 or -1
 28 FLOAT3D m_vFiringPos = FLOAT3D(0.0f, 0.0f, 0.0f),                   // 0x1591C: the muzzle, in its frame
 29 FLOAT3D m_vTarget = FLOAT3D(0.0f, 0.0f, 0.0f),                      // 0x1591D: where the shot was aimed
 30 FLOAT m_tmLastFire = -1000.0f,                                      // 0x1591E
 40 FLOAT3D m_aBarrelRotationLast = FLOAT3D(0.0f, 0.0f, 0.0f),          // 0x15928
 41 FLOAT3D m_aBarrelRotation = FLOAT3D(0.0f, 0.0f, 0.0f),              // 0x15929
 42 FLOAT3D m_aMechanismRotationLast = FLOAT3D(0.0f, 0.0f, 0.0f),       // 0x1592A
 43 FLOAT3D m_aMechanismRotation = FLOAT3D(0.0f, 0.0f, 0.0f),           // 0x1592B

components:
  1 class   CLASS_BASE             "Classes\\EnemyBase.ecl",                                       // 0x15901
  2 class   CLASS_BASIC_EFFECT     "Classes\\BasicEffect.ecl",                                     // 0x15902
  3 class   CLASS_PROJECTILE       "Classes\\Projectile.ecl",                                      // 0x15903
  4 class   CLASS_CANNONBALL       "Classes\\CannonBall.ecl",                                      // 0x15904
 10 model   MODEL_TURRET           "ModelsMP\\Enemies\\CannonRotating\\Turret.mdl",                // 0x1590A
 11 model   MODEL_ROTATOR          "ModelsMP\\Enemies\\CannonRotating\\RotatingMechanism.mdl",     // 0x1590B
 12 model   MODEL_CANNON           "ModelsMP\\Enemies\\CannonStatic\\Cannon.mdl",                  // 0x1590C
 20 texture TEXTURE_TURRET         "ModelsMP\\Enemies\\CannonRotating\\Turret.tex",                // 0x15914
 21 texture TEXTURE_ROTATOR        "ModelsMP\\Enemies\\CannonRotating\\RotatingMechanism.tex",     // 0x15915
 22 texture TEXTURE_CANNON         "Models\\Weapons\\Cannon\\Body.tex",                            // 0x15916
 30 model   MODEL_DEBRIS_MUZZLE    "ModelsMP\\Enemies\\CannonRotating\\Debris\\Cannon.mdl",        // 0x1591E
 31 model   MODEL_DEBRIS_ROTATE    "ModelsMP\\Enemies\\CannonRotating\\Debris\\RotatingMechanism.mdl", // 0x1591F
 32 model   MODEL_DEBRIS_BASE      "ModelsMP\\Enemies\\CannonRotating\\Debris\\Turret.mdl",        // 0x15920
 35 model   MODEL_BALL             "Models\\Weapons\\Cannon\\Projectile\\CannonBall.mdl",          // 0x15923
 36 texture TEXTURE_BALL           "Models\\Weapons\\Cannon\\Projectile\\IronBall.tex",            // 0x15924
 50 sound   SOUND_FIRE             "ModelsMP\\Enemies\\CannonRotating\\Sounds\\Fire.wav",          // 0x15932

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheModel(MODEL_DEBRIS_MUZZLE);
    PrecacheModel(MODEL_DEBRIS_ROTATE);
    PrecacheModel(MODEL_DEBRIS_BASE);
    PrecacheModel(MODEL_BALL);
    PrecacheTexture(TEXTURE_BALL);
    PrecacheSound(SOUND_FIRE);
    PrecacheClass(CLASS_CANNONBALL, -1);
  }

  // The mechanism's and the barrel's angles between the last tick and this one.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    CAttachmentModelObject *pamoMechanism = en_pmoModelObject->GetAttachmentModel(CANNONR_ATTACHMENT_MECHANISM);
    if (pamoMechanism != NULL) {
      pamoMechanism->amo_plRelative.pl_aOrientation =
        CannonLerpAngles(m_aMechanismRotationLast, m_aMechanismRotation, _pTimer->tm_fLerp);
      CAttachmentModelObject *pamoBarrel =
        pamoMechanism->amo_moModelObject.GetAttachmentModel(CANNONR_ATTACHMENT_BARREL);
      if (pamoBarrel != NULL) {
        pamoBarrel->amo_plRelative.pl_aOrientation =
          CannonLerpAngles(m_aBarrelRotationLast, m_aBarrelRotation, _pTimer->tm_fLerp);
      }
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
    return &eiCannonRotating;
  }

  // Both angle sets advance a tick.
  void PreMoving(void)
  {
    m_aMechanismRotationLast = m_aMechanismRotation;
    m_aMechanismRotation += m_aMechanismRotationSpeed * CTimer::TickQuantum;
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
    static const CTFileName fnm = ComputerMessageFile("DataMP\\Messages\\Enemies\\CannonRotating.txt");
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

  // The mechanism's and the barrel's rotation, of their angles at the last tick.
  FLOATmatrix3D MechanismMatrix(void)
  {
    FLOATmatrix3D m;
    MakeRotationMatrixFast(m, m_aMechanismRotationLast);
    return m;
  }

  FLOATmatrix3D BarrelMatrix(void)
  {
    FLOATmatrix3D m;
    MakeRotationMatrixFast(m, m_aBarrelRotationLast);
    return m;
  }

  // The entity lies within the angle (degrees) of the barrel's vertical plane, in front.
  BOOL IsInTheLineOfFire(CEntity *penTarget, FLOAT fAngle)
  {
    FLOAT3D vDelta = penTarget->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition;
    const FLOAT fLength = vDelta.Length();
    if (fLength < CANNON_EPSILON) {
      return FALSE;
    }
    vDelta /= fLength;
    const FLOATmatrix3D mMechanism = MechanismMatrix();
    const FLOATmatrix3D &mCannon = GetRotationMatrix();
    const FLOAT3D vRight = mMechanism * (mCannon * FLOAT3D(1.0f, 0.0f, 0.0f));
    const FLOAT3D vFront = mMechanism * (mCannon * FLOAT3D(0.0f, 0.0f, -1.0f));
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

  // The muzzle in the cannon's frame: the barrel's length turned by both, from the barrel's
  // attachment on the mechanism's.
  void UpdateFiringPos(void)
  {
    m_vFiringPos = BarrelMatrix() * (MechanismMatrix() * FLOAT3D(0.0f, 0.0f, -m_fSize));
    CAttachmentModelObject *pamoMechanism = en_pmoModelObject->GetAttachmentModel(CANNONR_ATTACHMENT_MECHANISM);
    if (pamoMechanism != NULL) {
      m_vFiringPos += pamoMechanism->amo_plRelative.pl_vPosition;
      CAttachmentModelObject *pamoBarrel =
        pamoMechanism->amo_moModelObject.GetAttachmentModel(CANNONR_ATTACHMENT_BARREL);
      if (pamoBarrel != NULL) {
        m_vFiringPos += pamoBarrel->amo_plRelative.pl_vPosition;
      }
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

  // The sweep's speed for the mechanism's heading; TRUE when it has just reached an end of its
  // arc and pauses there.
  BOOL Sweep(void)
  {
    const FLOAT fHeading = m_aMechanismRotationLast(1);
    if (fHeading > m_fScanAngle / 2.0f) {
      m_aMechanismRotationSpeed = FLOAT3D(-m_fRotationSpeed, 0.0f, 0.0f);
      if (m_fScanDirection != -1.0f) {
        m_fScanDirection = -1.0f;
        m_aMechanismRotationSpeed = FLOAT3D(0.0f, 0.0f, 0.0f);
        return TRUE;
      }
    } else if (fHeading < -m_fScanAngle / 2.0f) {
      m_aMechanismRotationSpeed = FLOAT3D(m_fRotationSpeed, 0.0f, 0.0f);
      if (m_fScanDirection != 1.0f) {
        m_fScanDirection = 1.0f;
        m_aMechanismRotationSpeed = FLOAT3D(0.0f, 0.0f, 0.0f);
        return TRUE;
      }
    } else {
      m_aMechanismRotationSpeed = FLOAT3D(m_fScanDirection * m_fRotationSpeed, 0.0f, 0.0f);
    }
    return FALSE;
  }

  // A living player found stops the sweep and becomes its enemy; TRUE when the wait after the
  // last shot is over and it is to be shot.
  BOOL TakeTarget(void)
  {
    CEntity *penTarget = AcquireTarget();
    if (penTarget == NULL || !(penTarget->GetFlags() & ENF_ALIVE) || (penTarget->GetFlags() & ENF_DELETED)) {
      return FALSE;
    }
    m_aMechanismRotationSpeed = FLOAT3D(0.0f, 0.0f, 0.0f);
    m_penEnemy = penTarget;
    m_fDistanceToTarget = (penTarget->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition).Length();
    return _pTimer->CurrentTick() > m_tmLastFire + m_fWaitAfterFire;
  }

  // The pitch for the enemy; FALSE when it was beyond the far range when acquired.
  BOOL Aim(void)
  {
    FLOAT3D vDelta = m_penEnemy->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition + m_vFiringPos;
    const FLOAT fLength = vDelta.Length();
    if (fLength >= CANNON_EPSILON) {
      vDelta /= fLength;
    }
    const FLOAT3D vFront = MechanismMatrix() * (GetRotationMatrix() * FLOAT3D(0.0f, 0.0f, -1.0f));
    const FLOAT3D vUp = GetRotationMatrix() * FLOAT3D(0.0f, 1.0f, 0.0f);
    const FLOAT fTheta = (FLOAT)std::acos(Clamp(vFront % vDelta, -1.0f, 1.0f)) * 57.29578f;
    if (m_fDistanceToTarget > m_fFiringRangeFar) {
      return FALSE;
    }
    m_fDesiredPitch = CannonPitch(vUp % vDelta < 0.0f, fTheta, m_fDistanceToTarget, m_fFiringRangeClose,
                                  m_fFiringRangeFar, m_fMaxPitch, 60.0f);
    m_vTarget = m_penEnemy->GetPlacement().pl_vPosition;
    return TRUE;
  }

  // The barrel starts turning towards the chosen pitch; FALSE when it is close enough already.
  BOOL StartBarrelTurn(void)
  {
    const FLOAT fDelta = m_fDesiredPitch - m_aBarrelRotationLast(2);
    if (std::fabs(fDelta) < CANNONR_AIM_SLACK) {
      return FALSE;
    }
    m_aBarrelRotationSpeed = FLOAT3D(0.0f, fDelta > 0.0f ? CANNONR_BARREL_SPEED : -CANNONR_BARREL_SPEED, 0.0f);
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
    Debris_Begin(EIBT_WOOD, 0, 0, 1.0f, vBlast + FLOAT3D(0.0f, 15.0f + 10.0f * FRnd(), 0.0f), vSpawnerSpeed, 5.0f,
                 2.0f, 0xFFFFFF00);
    SpawnDebris(MODEL_DEBRIS_MUZZLE, TEXTURE_CANNON, m_fSize);
    SpawnDebris(MODEL_DEBRIS_ROTATE, TEXTURE_ROTATOR, m_fSize);
    SpawnDebris(MODEL_DEBRIS_ROTATE, TEXTURE_ROTATOR, m_fSize);
    SpawnDebris(MODEL_DEBRIS_BASE, TEXTURE_TURRET, m_fSize);
    SpawnDebris(MODEL_BALL, TEXTURE_BALL, m_fSize / 2.0f);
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
  // Active: it scans until deactivated or destroyed.
  MainLoop() {   // 0x1590000
    wait() {
      on (EBegin) : { call Scan(); }
      on (EDeactivate) : { jump Inactive(); }
      on (EDeath eDeath) : { jump Die(eDeath); }
    }
  }

  // The sweep, pausing at each end of the arc, and a shot at each player it finds.
  Scan() {   // 0x1590003
    while (TRUE) {
      autowait(0.2f);
      if (Sweep()) {
        autowait(0.5f);
      }
      if (TakeTarget()) {
        autocall FireCannon() EReturn;
      }
    }
    // never reached: the ids the state's continuations keep in saved games
    autowait(0.0f);
  }

  // Credit to the killer, the death and spawner targets told, then the cannon bursts.
  Die(EDeath eDeath) {   // 0x1590010
    SetFlags(GetFlags() & ~ENF_ALIVE);
    AnnounceCannonDeath(eDeath);
    CannonBlowUp();
    Destroy();
    return;
  }

  // The barrel turns to the chosen pitch unless it is already close to it.
  RotateMuzzle() {   // 0x1590011
    if (!StartBarrelTurn()) {
      return EReturn();
    }
    autowait(std::fabs((m_fDesiredPitch - m_aBarrelRotationLast(2)) / CANNONR_BARREL_SPEED));
    m_aBarrelRotationSpeed = FLOAT3D(0.0f, 0.0f, 0.0f);
    return EReturn();
  }

  // Aims at its enemy by the distance it had when acquired, turns the barrel and shoots.
  FireCannon() {   // 0x1590014
    UpdateFiringPos();
    if (!Aim()) {
      return EReturn();
    }
    autocall RotateMuzzle() EReturn;
    ShootBall();
    m_tmLastFire = _pTimer->CurrentTick();
    return EReturn();
  }

  // Still: only activation or its death reach it.
  Inactive() {   // 0x1590017
    m_aMechanismRotationSpeed = FLOAT3D(0.0f, 0.0f, 0.0f);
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
    SetPhysicsFlags(CANNONR_PHYSICS_FLAGS);
    SetCollisionFlags(CANNONR_COLLISION_FLAGS);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fDensity = 2000.0f;

    SetComponents(this, *en_pmoModelObject, MODEL_TURRET, TEXTURE_TURRET, 0, 0, 0);
    AddAttachmentToModel(this, *en_pmoModelObject, CANNONR_ATTACHMENT_MECHANISM, MODEL_ROTATOR, TEXTURE_ROTATOR, 0, 0, 0);
    {
      CAttachmentModelObject *pamoMechanism = en_pmoModelObject->GetAttachmentModel(CANNONR_ATTACHMENT_MECHANISM);
      if (pamoMechanism != NULL) {
        AddAttachmentToModel(this, pamoMechanism->amo_moModelObject, CANNONR_ATTACHMENT_BARREL, MODEL_CANNON,
                             TEXTURE_CANNON, 0, 0, 0);
      }
    }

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
    m_iScore = 1000.0f;
    m_sptType = SPT_WOOD;

    if (m_fCannonHealth <= 0.0f) {
      m_fCannonHealth = 1.0f;
    }
    m_fAttackFireTime = m_fWaitAfterFire;
    m_fCloseFireTime = m_fWaitAfterFire;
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
