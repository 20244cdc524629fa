311
%{
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/World/Common/Common.h>
#include <algorithm>
#include <cmath>

// the physics bits a flyer changes between the air and the ground: kept are all others
#define ENEMYFLY_PHYSICS_KEEP 0x9FFFFDF8UL
#define ENEMYFLY_PHYSICS_AIR 0x20000205UL
#define ENEMYFLY_PHYSICS_GROUND 0x40000207UL
// how often a landing looks whether it stands on something, or has nothing left to come down on
#define ENEMYFLY_LANDING_CHECK 0.5f
// the session's enemy speed factor, a FLOAT; one that is not positive or not finite counts as 1
// (the enemy base warns of it)
#define ENEMYFLY_SESSION_SPEED 23
%}

uses "Felmor/Enemies/EnemyBase";

// How a flyer moves and attacks: where it starts, and whether it attacks from the air.
enum EnemyFlyType {
  0 EFT_GROUND_ONLY "Ground only",
  1 EFT_FLY_ONLY "Fly only",
  2 EFT_FLY_GROUND_GROUND "Fly(ground) - ground attack",
  3 EFT_FLY_GROUND_AIR "Fly(ground) - air attack",
  4 EFT_FLY_AIR_GROUND "Fly(air) - ground attack",
  5 EFT_FLY_AIR_AIR "Fly(air) - air attack",
};

%{
// The members of the ground and their twins in the air, in the same order.
static FLOAT CEnemyFly::*const _afGroundMembers[13] = {
  &CEnemyFly::m_fWalkSpeed, &CEnemyFly::m_aWalkRotateSpeed, &CEnemyFly::m_fAttackRunSpeed,
  &CEnemyFly::m_aAttackRotateSpeed, &CEnemyFly::m_fCloseRunSpeed, &CEnemyFly::m_aCloseRotateSpeed,
  &CEnemyFly::m_fAttackDistance, &CEnemyFly::m_fCloseDistance, &CEnemyFly::m_fAttackFireTime,
  &CEnemyFly::m_fCloseFireTime, &CEnemyFly::m_fStopDistance, &CEnemyFly::m_fIgnoreRange,
  &CEnemyFly::m_fLockOnEnemyTime};
static FLOAT CEnemyFly::*const _afAirMembers[13] = {
  &CEnemyFly::m_fFlyWalkSpeed, &CEnemyFly::m_aFlyWalkRotateSpeed, &CEnemyFly::m_fFlyAttackRunSpeed,
  &CEnemyFly::m_aFlyAttackRotateSpeed, &CEnemyFly::m_fFlyCloseRunSpeed, &CEnemyFly::m_aFlyCloseRotateSpeed,
  &CEnemyFly::m_fFlyAttackDistance, &CEnemyFly::m_fFlyCloseDistance, &CEnemyFly::m_fFlyAttackFireTime,
  &CEnemyFly::m_fFlyCloseFireTime, &CEnemyFly::m_fFlyStopDistance, &CEnemyFly::m_fFlyIgnoreRange,
  &CEnemyFly::m_fFlyLockOnEnemyTime};

// How far an entity reaches along the axis: its lowest and highest points; FALSE for an entity
// without extent.
static BOOL ReachAlong(CEntity *pen, const FLOAT3D &vAxis, FLOAT &fLowest, FLOAT &fHighest)
{
  FLOATaabbox3D box;
  FLOAT3D vBoxAxis = vAxis;
  FLOAT fBase = 0.0f;
  if (pen->GetRenderType() == CEntity::RT_TERRAIN) {
    // the terrain's box is in its own space, which may be turned
    pen->GetSize(box);
    const FLOATmatrix3D &m = pen->GetRotationMatrix();
    for (INDEX i = 1; i <= 3; i++) {
      vBoxAxis(i) = m(1, i) * vAxis(1) + m(2, i) * vAxis(2) + m(3, i) * vAxis(3);
    }
    fBase = pen->GetPlacement().pl_vPosition % vAxis;
  } else if (IsBrushRenderType(pen->GetRenderType())) {
    // a brush is met through its sectors: their box, whatever its collision box says
    box = pen->en_pbrBrush->GetFirstMip()->bm_boxBoundingBox;
  } else {
    pen->GetBoundingBox(box);
  }
  if (box.IsEmpty()) {
    return FALSE;
  }
  fLowest = fBase;
  fHighest = fBase;
  for (INDEX i = 1; i <= 3; i++) {
    if (vBoxAxis(i) == 0.0f) {
      continue;
    }
    const FLOAT f1 = box.Min()(i) * vBoxAxis(i);
    const FLOAT f2 = box.Max()(i) * vBoxAxis(i);
    fLowest += std::min(f1, f2);
    fHighest += std::max(f1, f2);
  }
  return TRUE;
}
%}

// An enemy that flies and walks: a second set of speeds, distances and times for the air, the
// take-off and the landing, a hovering point above its target and steering in three dimensions.
// The species give the animations, the collision boxes and the attacks.
class export CEnemyFly : CEnemyBase {
name "Enemy Fly";
thumbnail "";

properties:
  1 enum EnemyFlyType m_eftType "Type" 'T' = EFT_FLY_GROUND_AIR,   // 0x13701
  2 BOOL m_bInAir = FALSE,                      // flying now: the air numbers and attacks
  3 BOOL m_bAirAttack = FALSE,                  // attacks from the air, else lands first
  4 BOOL m_bStartInAir = FALSE,
 16 FLOAT m_fGroundToAirSpeed = 2.0f,           // 0x13710: climbing while taking off
 17 FLOAT m_fAirToGroundSpeed = 4.0f,           // sinking while landing
 18 FLOAT m_tmGroundToAirMin = 1.0f,            // the climb after the take-off animation
 19 FLOAT m_tmGroundToAirMax = 2.0f,
 27 FLOAT m_fFlyHeight = 2.0f,                  // 0x1371B: the hovering point above the target
 10 FLOAT m_fFlyWalkSpeed = 1.0f,               // 0x1370A: the air twins of the base's numbers
 11 ANGLE m_aFlyWalkRotateSpeed = 10.0f,
 12 FLOAT m_fFlyAttackRunSpeed = 1.0f,
 13 ANGLE m_aFlyAttackRotateSpeed = 10.0f,
 14 FLOAT m_fFlyCloseRunSpeed = 1.0f,
 15 ANGLE m_aFlyCloseRotateSpeed = 10.0f,
 20 FLOAT m_fFlyAttackDistance = 50.0f,         // 0x13714
 21 FLOAT m_fFlyCloseDistance = 10.0f,          // beyond it the hovering point rises
 22 FLOAT m_fFlyAttackFireTime = 2.0f,
 23 FLOAT m_fFlyCloseFireTime = 1.0f,
 24 FLOAT m_fFlyStopDistance = 0.0f,
 25 FLOAT m_fFlyIgnoreRange = 200.0f,
 26 FLOAT m_fFlyLockOnEnemyTime = 0.0f,
100 BOOL m_bInAirAtStart = FALSE,               // 0x13764
  {
    // a landing under way, and where the enemy was at the last look (unknown in a landing read
    // from a saved game until its first look); not saved
    BOOL m_bDescending;
    BOOL m_bDescentLooked;
    FLOAT3D m_vDescentLastLook;
  }

components:
  1 class   CLASS_BASE    "Classes\\EnemyBase.ecl",

functions:
  // A new entity's unsaved members, before anything reads them.
  void CEnemyFly(void)
  {
    m_bDescending = FALSE;
    m_bDescentLooked = FALSE;
    m_vDescentLastLook = FLOAT3D(0.0f, 0.0f, 0.0f);
  }

  // A landing read from a saved game goes on; its first look only notes where the enemy is. The
  // members are read only while a landing runs, and each landing sets them anew.
  void Read_t(CTStream *istr)
  {
    CEnemyBase::Read_t(istr);
    m_bDescending = TRUE;
    m_bDescentLooked = FALSE;
    m_vDescentLastLook = GetPlacement().pl_vPosition;
  }

  /*------------------------------------------------------------ what species override */

  // The length of the landing animation the species starts here.
  virtual FLOAT AirToGroundAnim(void)
  {
    return CTimer::TickQuantum;
  }

  // The length of the take-off animation the species starts here.
  virtual FLOAT GroundToAirAnim(void)
  {
    return CTimer::TickQuantum;
  }

  virtual void ChangeCollisionToAir(void)
  {
  }

  virtual void ChangeCollisionToGround(void)
  {
  }

  /*------------------------------------------------------------ the enemy base's virtuals */

  // In the air, the air twin of the member.
  FLOAT &GetProp(FLOAT &fMember)
  {
    if (!m_bInAir) {
      return fMember;
    }
    for (INDEX i = 0; i < 13; i++) {
      if (&fMember == &MemberOf(this, _afGroundMembers[i])) {
        return MemberOf(this, _afAirMembers[i]);
      }
    }
    return fMember;
  }

  // In the air, a point above the target along its up axis, higher the farther the target is.
  FLOAT3D PlayerDestinationPos(void)
  {
    if (!m_bInAir || m_penEnemy == NULL) {
      return CEnemyBase::PlayerDestinationPos();
    }
    FLOAT fHeight = m_fFlyHeight;
    const FLOAT fDistance = CalcDist(m_penEnemy);
    if (fDistance > m_fFlyCloseDistance) {
      fHeight += fDistance / 5.0f;
    }
    const FLOATmatrix3D &m = m_penEnemy->GetRotationMatrix();
    const FLOAT3D vUp(m(1, 2), m(2, 2), m(3, 2));
    return m_penEnemy->GetPlacement().pl_vPosition + vUp * fHeight;
  }

  // In the air the enemy climbs or sinks straight at the desired position while it turns to it;
  // it never flies backwards, and a position level beside it gives no translation.
  ULONG SetDesiredMovement(void)
  {
    const BOOL bInAir = m_bInAir;
    const ULONG ulFlags = CEnemyBase::SetDesiredMovement();
    if (bInAir && m_fMoveSpeed > 0.0f) {
      const FLOAT3D vDelta = m_vDesiredPosition - GetPlacement().pl_vPosition;
      const FLOATmatrix3D &m = GetRotationMatrix();
      const FLOAT fUp = vDelta % FLOAT3D(m(1, 2), m(2, 2), m(3, 2));
      FLOAT fBack = vDelta % FLOAT3D(m(1, 3), m(2, 3), m(3, 3));
      if (fBack > 0.0f) {
        fBack = 0.0f;
      }
      const FLOAT3D vFlight(0.0f, fUp, fBack);
      const FLOAT fLength = vFlight.Length();
      if (fLength > 0.0f) {
        SetDesiredTranslation(vFlight * (m_fMoveSpeed / fLength));
      } else {
        SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
      }
    }
    return ulFlags;
  }

  // No paths in the air: the enemy heads for its hovering point.
  void StartPathFinding(void)
  {
    if (!m_bInAir) {
      CEnemyBase::StartPathFinding();
      return;
    }
    m_dtDestination = DT_ENEMYSPOTTED;
    m_vPlayerSpotted = PlayerDestinationPos();
  }

  // In the flat cone ahead, and a ray that models stop meets the target first.
  BOOL CanHitEnemy(CEntity *penTarget, FLOAT fCosAngle)
  {
    return IsInPlaneFrustum(penTarget, fCosAngle) && IsVisibleCheckAll(penTarget);
  }

  // The air numbers by the session's enemy speed factor too, but for walking; then the ground's.
  void AdjustDifficulty(void)
  {
    FLOAT f = GetSessionFloat(ENEMYFLY_SESSION_SPEED);
    if (!(f > 0.0f && std::isfinite(f))) {
      f = 1.0f;
    }
    m_fFlyAttackRunSpeed *= f;
    m_aFlyAttackRotateSpeed *= f;
    m_fFlyCloseRunSpeed *= f;
    m_aFlyCloseRotateSpeed *= f;
    m_fGroundToAirSpeed *= f;
    m_fAirToGroundSpeed *= f;
    m_fFlyAttackFireTime *= 1.0f / f;
    m_fFlyCloseFireTime *= 1.0f / f;
    m_fFlyLockOnEnemyTime *= 1.0f / f;
    CEnemyBase::AdjustDifficulty();
  }

  /*------------------------------------------------------------------------------ helpers */

  void SetFlyingPhysics(void)
  {
    SetPhysicsFlags((GetPhysicsFlags() & ENEMYFLY_PHYSICS_KEEP) | ENEMYFLY_PHYSICS_AIR);
  }

  void SetWalkingPhysics(void)
  {
    SetPhysicsFlags((GetPhysicsFlags() & ENEMYFLY_PHYSICS_KEEP) | ENEMYFLY_PHYSICS_GROUND);
  }

  // Where the type says the enemy starts, and whether it attacks from the air.
  void SetEntityPosition(void)
  {
    BOOL bKnown = TRUE;
    BOOL bStartInAir = FALSE;
    switch (m_eftType) {
    case EFT_GROUND_ONLY: m_bAirAttack = FALSE; bStartInAir = FALSE; break;
    case EFT_FLY_ONLY: m_bAirAttack = TRUE; bStartInAir = TRUE; break;
    case EFT_FLY_GROUND_GROUND: m_bAirAttack = FALSE; bStartInAir = FALSE; break;
    case EFT_FLY_GROUND_AIR: m_bAirAttack = TRUE; bStartInAir = FALSE; break;
    case EFT_FLY_AIR_GROUND: m_bAirAttack = FALSE; bStartInAir = TRUE; break;
    case EFT_FLY_AIR_AIR: m_bAirAttack = TRUE; bStartInAir = TRUE; break;
    default: bKnown = FALSE; break;
    }
    if (bKnown) {
      m_bInAir = bStartInAir;
      m_bStartInAir = bStartInAir;
      m_bInAirAtStart = bStartInAir;
      if (bStartInAir) {
        SetFlyingPhysics();
        ChangeCollisionToAir();
      } else {
        SetWalkingPhysics();
        ChangeCollisionToGround();
      }
    }
    StandingAnim();
  }

  // At a look during a landing: the enemy stands on something, or something has held it up since
  // the last look (flying, the engine names nothing it stands on), or it cannot sink, or it has
  // sunk below everything it could come down on and would sink for ever.
  BOOL DescentIsOver(void)
  {
    const FLOAT3D vPosition = GetPlacement().pl_vPosition;
    const FLOATmatrix3D &m = GetRotationMatrix();
    const FLOAT3D vUp(m(1, 2), m(2, 2), m(3, 2));
    const FLOAT fSunk = (m_vDescentLastLook - vPosition) % vUp;
    const BOOL bLooked = m_bDescentLooked;
    m_vDescentLastLook = vPosition;
    m_bDescentLooked = TRUE;
    if (en_penReference != NULL) {
      return TRUE;
    }
    if (!(m_fAirToGroundSpeed > 0.0f)) {
      return TRUE;
    }
    if (bLooked && fSunk < m_fAirToGroundSpeed * ENEMYFLY_LANDING_CHECK * 0.1f) {
      return TRUE;
    }
    return NothingBelow(vUp);
  }

  // Sinking along -vUp, the enemy can no longer come down on anything: every brush, terrain and
  // body the world holds (its own parts aside) lies wholly above its top, so it has sunk past them.
  BOOL NothingBelow(const FLOAT3D &vUp)
  {
    FLOAT fLowest, fTop;
    if (!ReachAlong(this, vUp, fLowest, fTop)) {
      fTop = GetPlacement().pl_vPosition % vUp;
    }
    CDynamicContainer<CEntity> &cen = GetWorld()->wo_cenEntities;
    for (INDEX i = 0; i < cen.Count(); i++) {
      CEntity *pen = cen.Pointer(i);
      if (pen == this || (pen->GetFlags() & ENF_DELETED)) {
        continue;
      }
      const CEntity::RenderType rt = pen->GetRenderType();
      if (rt == CEntity::RT_FIELDBRUSH) {
        continue;
      }
      if (rt != CEntity::RT_BRUSH && rt != CEntity::RT_TERRAIN && pen->en_pciCollisionInfo == NULL) {
        continue;
      }
      BOOL bOwn = FALSE;
      for (CEntity *penParent = pen->GetParent(); penParent != NULL; penParent = penParent->GetParent()) {
        if (penParent == this) {
          bOwn = TRUE;
          break;
        }
      }
      if (bOwn) {
        continue;
      }
      FLOAT fLow, fHigh;
      if (ReachAlong(pen, vUp, fLow, fHigh) && !(fLow > fTop)) {
        return FALSE;
      }
    }
    return TRUE;
  }

  // What a landing may come down on: a brush (or an editor model or a void), or terrain.
  BOOL IsLandingSurface(CEntity *pen)
  {
    if (pen == NULL) {
      return FALSE;
    }
    return (pen->GetRenderType() & 4) != 0 || pen->GetRenderType() == CEntity::RT_TERRAIN;
  }

procedures:
  // Flyers never walk back to where they started.
  ReturnToStartPosition() : CEnemyBase::ReturnToStartPosition {
    jump CEnemyBase::BeIdle();
  }

  // A wound in the air may bring a flyer down to fight on foot for good.
  BeWounded(EDamage eDamage) : CEnemyBase::BeWounded {
    if (m_eftType == EFT_FLY_ONLY || !m_bInAir || (IRnd() & 3) != 0) {
      jump CEnemyBase::BeWounded(eDamage);
    } else {
      m_bAirAttack = FALSE;
      autocall AirToGround() EReturn;
      return EReturn();
    }
  }

  // Straight down until it stands; only its death reaches the states below meanwhile.
  AirToGround() {
    SetDesiredTranslation(FLOAT3D(0.0f, -m_fAirToGroundSpeed, 0.0f));
    SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
    WalkingAnim();
    m_bDescending = TRUE;
    m_bDescentLooked = TRUE;
    m_vDescentLastLook = GetPlacement().pl_vPosition;
    // a brush ends it as soon as it is touched; so does terrain; anything that holds the enemy up
    // ends it at the next look, and so does having nothing left below
    while (m_bDescending) {
      wait(ENEMYFLY_LANDING_CHECK) {
        on (EBegin) : { resume; }
        on (ETouch eTouch) : {
          if (IsLandingSurface(eTouch.penOther)) {
            m_bDescending = FALSE;
            stop;
          }
          resume;
        }
        on (ETimer) : {
          if (DescentIsOver()) {
            m_bDescending = FALSE;
          }
          stop;
        }
        on (EDeath) : { pass; }
        otherwise () : { resume; }
      }
    }
    SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
    SetWalkingPhysics();
    m_bInAir = FALSE;
    ChangeCollisionToGround();
    wait(AirToGroundAnim()) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      on (EDeath) : { pass; }
      otherwise () : { resume; }
    }
    return EReturn();
  }

  // Straight up for the take-off animation and a little longer; only its death reaches the
  // states below meanwhile.
  GroundToAir() {
    SetFlyingPhysics();
    m_bInAir = TRUE;
    SetDesiredTranslation(FLOAT3D(0.0f, m_fGroundToAirSpeed, 0.0f));
    SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
    ChangeCollisionToAir();
    wait(GroundToAirAnim()) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      on (EDeath) : { pass; }
      otherwise () : { resume; }
    }
    WalkingAnim();
    wait(m_tmGroundToAirMin + FRnd() * (m_tmGroundToAirMax - m_tmGroundToAirMin)) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      on (EDeath) : { pass; }
      otherwise () : { resume; }
    }
    SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
    return EReturn();
  }

  // Up into the air or down to the ground as the enemy attacks, then the attack.
  AttackEnemy() : CEnemyBase::AttackEnemy {
    if (m_bAirAttack) {
      if (!m_bInAir) {
        autocall GroundToAir() EReturn;
      }
      jump CEnemyBase::AttackEnemy();
    } else {
      if (m_bInAir) {
        autocall AirToGround() EReturn;
      }
      jump CEnemyBase::AttackEnemy();
    }
  }

  Hit() : CEnemyBase::Hit {
    if (m_bInAir) {
      jump FlyHit();
    }
    jump GroundHit();
  }

  Fire() : CEnemyBase::Fire {
    if (m_bInAir) {
      jump FlyFire();
    }
    jump GroundFire();
  }

  // A flyer falls when it dies.
  Death() : CEnemyBase::Death {
    SetWalkingPhysics();
    ChangeCollisionToGround();
    jump CEnemyBase::Death();
  }

  MainLoop() : CEnemyBase::MainLoop {
    SetEntityPosition();
    jump CEnemyBase::MainLoop();
  }

  // The species' own Main starts the enemy.
  Main() {
    return;
  }

  GroundHit() {
    return EReturn();
  }

  GroundFire() {
    return EReturn();
  }

  FlyHit() {
    return EReturn();
  }

  FlyFire() {
    return EReturn();
  }
};
