313
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
#include <Engine/World/World.h>
#include <Engine/World/WorldTypes.h>
#include <Felmor/World/Common/Common.h>

#include <cmath>

// a content with this flag is one to swim in
#define DIVE_CONTENT_SWIMMABLE 0x8UL
// immersion above this takes a walker into the water; below the other, out of it
#define DIVE_IMMERSION_IN 0.9f
#define DIVE_IMMERSION_OUT 0.5f

// The session's enemy speed factor; one that is not positive or not finite counts as 1 (the
// enemy base warns of it).
static FLOAT DiveSpeedFactor(void)
{
  const FLOAT f = GetSessionFloat(23);
  if (f > 0.0f && std::isfinite(f)) {
    return f;
  }
  return 1.0f;
}
%}

uses "Felmor/Enemies/EnemyBase";

// Where a diving enemy may move.
enum EnemyDiveType {
  0 EDT_GROUND_ONLY "Ground only",         // always walks
  1 EDT_DIVE_ONLY "Dive only",             // always swims
  2 EDT_GROUND_DIVE "Ground and dive",     // swims in liquid and walks out of it
};

%{
// The members of the ground and their swimming twins, in the same order.
static FLOAT CEnemyDive::*const _afGroundMembers[13] = {
  &CEnemyDive::m_fWalkSpeed, &CEnemyDive::m_aWalkRotateSpeed, &CEnemyDive::m_fAttackRunSpeed,
  &CEnemyDive::m_aAttackRotateSpeed, &CEnemyDive::m_fCloseRunSpeed, &CEnemyDive::m_aCloseRotateSpeed,
  &CEnemyDive::m_fAttackDistance, &CEnemyDive::m_fCloseDistance, &CEnemyDive::m_fAttackFireTime,
  &CEnemyDive::m_fCloseFireTime, &CEnemyDive::m_fStopDistance, &CEnemyDive::m_fIgnoreRange,
  &CEnemyDive::m_fLockOnEnemyTime};
static FLOAT CEnemyDive::*const _afDiveMembers[13] = {
  &CEnemyDive::m_fDiveWalkSpeed, &CEnemyDive::m_aDiveWalkRotateSpeed, &CEnemyDive::m_fDiveAttackRunSpeed,
  &CEnemyDive::m_aDiveAttackRotateSpeed, &CEnemyDive::m_fDiveCloseRunSpeed, &CEnemyDive::m_aDiveCloseRotateSpeed,
  &CEnemyDive::m_fDiveAttackDistance, &CEnemyDive::m_fDiveCloseDistance, &CEnemyDive::m_fDiveAttackFireTime,
  &CEnemyDive::m_fDiveCloseFireTime, &CEnemyDive::m_fDiveStopDistance, &CEnemyDive::m_fDiveIgnoreRange,
  &CEnemyDive::m_fDiveLockOnEnemyTime};
%}

// The mover of the enemies that swim: a second set of movement and attack numbers for the time
// in liquid, steering in three dimensions while swimming, and attacks split into a swimming and
// a walking variant. Whether it swims follows the liquid it is in, checked after every move.
class export CEnemyDive : CEnemyBase {
name "Enemy Dive";
thumbnail "";

properties:
  1 enum EnemyDiveType m_edtType "Type" 'T' = EDT_DIVE_ONLY,   // 0x13901
  2 BOOL m_bInLiquid "In liquid" 'Q' = TRUE,                   // 0x13902: swimming now
 // the swimming twins of the enemy base's movement, distance and timing members
 10 FLOAT m_fDiveWalkSpeed = 1.0f,                             // 0x1390A
 11 ANGLE m_aDiveWalkRotateSpeed = 10.0f,
 12 FLOAT m_fDiveAttackRunSpeed = 1.0f,
 13 ANGLE m_aDiveAttackRotateSpeed = 10.0f,
 14 FLOAT m_fDiveCloseRunSpeed = 1.0f,
 15 ANGLE m_aDiveCloseRotateSpeed = 10.0f,                     // 0x1390F
 20 FLOAT m_fDiveAttackDistance = 50.0f,                       // 0x13914
 21 FLOAT m_fDiveCloseDistance = 10.0f,
 22 FLOAT m_fDiveAttackFireTime = 2.0f,
 23 FLOAT m_fDiveCloseFireTime = 1.0f,
 24 FLOAT m_fDiveStopDistance = 0.0f,
 25 FLOAT m_fDiveIgnoreRange = 200.0f,
 26 FLOAT m_fDiveLockOnEnemyTime = 0.0f,                       // 0x1391A

components:
  1 class   CLASS_BASE          "Classes\\EnemyBase.ecl",

functions:
  /*------------------------------------------------------------ what species override */

  // The collision box and look of swimming, and of walking.
  virtual void ChangeCollisionToLiquid(void)
  {
  }

  virtual void ChangeCollisionToGround(void)
  {
  }

  /*---------------------------------------------------------------- the base's virtuals */

  // After the move, whether it swims is checked against the liquid it is in now.
  void PostMoving(void)
  {
    CEnemyBase::PostMoving();
    if (m_edtType != EDT_GROUND_ONLY) {
      if (!m_bInLiquid && en_fImmersionFactor > DIVE_IMMERSION_IN && IsSwimmable(en_iDnContent)) {
        m_bInLiquid = TRUE;
        ChangeCollisionToLiquid();
        SendEvent(ERestartAttack());
      }
      if (m_edtType == EDT_DIVE_ONLY) {
        return;
      }
    }
    // exactly 1 with a dry upper point: wholly out of the liquid
    if (m_bInLiquid && (en_fImmersionFactor < DIVE_IMMERSION_OUT || en_fImmersionFactor == 1.0f) &&
        en_penReference != NULL && !IsSwimmable(en_iUpContent)) {
      m_bInLiquid = FALSE;
      ChangeCollisionToGround();
      SendEvent(ERestartAttack());
    }
  }

  // In liquid, the swimming twin of the member asked for.
  FLOAT &GetProp(FLOAT &fMember)
  {
    if (!m_bInLiquid) {
      return fMember;
    }
    for (INDEX i = 0; i < 13; i++) {
      if (&fMember == &MemberOf(this, _afGroundMembers[i])) {
        return MemberOf(this, _afDiveMembers[i]);
      }
    }
    return fMember;
  }

  // A swimmer goes up, down and forward to its desired position: the base's turn, and a
  // translation along its own up and forward axes, never backwards. With neither part it keeps
  // still.
  ULONG SetDesiredMovement(void)
  {
    const BOOL bInLiquid = m_bInLiquid;
    const ULONG ulFlags = CEnemyBase::SetDesiredMovement();
    if (bInLiquid && m_fMoveSpeed > 0.0f) {
      const FLOAT3D vDelta = m_vDesiredPosition - GetPlacement().pl_vPosition;
      const FLOATmatrix3D &m = GetRotationMatrix();
      const FLOAT fUp = vDelta % m.GetColumn(2);
      FLOAT fAlong = vDelta % m.GetColumn(3);
      if (fAlong > 0.0f) {
        fAlong = 0.0f;
      }
      const FLOAT3D vSwim(0.0f, fUp, fAlong);
      const FLOAT fLength = vSwim.Length();
      // a swim of no length has no direction
      if (fLength != 0.0f) {
        SetDesiredTranslation(vSwim * (m_fMoveSpeed / fLength));
      } else {
        SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
      }
    }
    return ulFlags;
  }

  // Navigation markers are never followed: it heads for where the target is.
  void StartPathFinding(void)
  {
    m_dtDestination = DT_ENEMYSPOTTED;
    m_vPlayerSpotted = PlayerDestinationPos();
  }

  BOOL CanHitEnemy(CEntity *penTarget, FLOAT fCosAngle)
  {
    return IsInPlaneFrustum(penTarget, fCosAngle) && IsVisibleCheckAll(penTarget);
  }

  BOOL MayMoveToAttack(void)
  {
    return WouldNotLeaveAttackRadius();
  }

  // The swimming attack speeds faster and swimming fire times shorter by the speed factor.
  void AdjustDifficulty(void)
  {
    const FLOAT f = DiveSpeedFactor();
    m_fDiveAttackRunSpeed *= f;
    m_aDiveAttackRotateSpeed *= f;
    m_fDiveCloseRunSpeed *= f;
    m_aDiveCloseRotateSpeed *= f;
    m_fDiveAttackFireTime *= 1.0f / f;
    m_fDiveCloseFireTime *= 1.0f / f;
    m_fDiveLockOnEnemyTime *= 1.0f / f;
    CEnemyBase::AdjustDifficulty();
  }

  /*------------------------------------------------------------------------ helpers */

  // The world's content of that index is one to swim in.
  BOOL IsSwimmable(INDEX iContent)
  {
    CWorld *pwo = GetWorld();
    if (pwo == NULL || iContent < 0 || iContent >= pwo->wo_actContentTypes.Count()) {
      return FALSE;
    }
    return (pwo->wo_actContentTypes[iContent].ct_ulFlags & DIVE_CONTENT_SWIMMABLE) != 0;
  }

  // The start-up choice between swimming and walking, standing.
  void ChooseLiquidOrGround(void)
  {
    if (m_edtType == EDT_DIVE_ONLY) {
      m_bInLiquid = TRUE;
    } else if (m_edtType == EDT_GROUND_ONLY) {
      m_bInLiquid = FALSE;
    }
    if (m_bInLiquid) {
      ChangeCollisionToLiquid();
    } else {
      ChangeCollisionToGround();
    }
  }

  void SetEntityPosition(void)
  {
    ChooseLiquidOrGround();
    StandingAnim();
  }

procedures:
  Hit() : CEnemyBase::Hit {   // 0x1390000
    if (m_bInLiquid) {
      jump DiveHit();
    }
    jump GroundHit();
  }

  Fire() : CEnemyBase::Fire {   // 0x1390001
    if (m_bInLiquid) {
      jump DiveFire();
    }
    jump GroundFire();
  }

  MainLoop() : CEnemyBase::MainLoop {   // 0x1390002
    ChooseLiquidOrGround();
    StandingAnim();
    jump CEnemyBase::MainLoop();
  }

  Main() {
    return;
  }

  // The attacks a species overrides.
  GroundHit() {   // 0x1390003
    return EReturn();
  }

  GroundFire() {   // 0x1390004
    return EReturn();
  }

  DiveHit() {   // 0x1390005
    return EReturn();
  }

  DiveFire() {   // 0x1390006
    return EReturn();
  }
};
