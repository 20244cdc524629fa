312
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/World/Common/Common.h>

#include <cmath>

// the target is within 15 degrees of the heading: the turn is over
#define RUNINTO_COS_15 0.9659258f
// the cosine of 90 degrees as a FLOAT: the front half of the view
#define RUNINTO_COS_90 -4.371139e-8f
// the cosine of 50 degrees: a face steeper than that from the floor stops a charge
#define RUNINTO_COS_50 0.6427876f
// the interval of the turning and running loops
#define RUNINTO_STEP 0.1f

// What a touch during a charge or the run-on does to it.
#define RUNINTO_TOUCH_GOES_ON 0   // a floor, a gentle slope, something movable, or someone knocked aside
#define RUNINTO_TOUCH_ENDS 1      // a wall or a mass too heavy: the state returns
#define RUNINTO_TOUCH_TARGET 2    // the target itself was run into

// The session's enemy speed factor; one that is not positive or not finite counts as 1 (the
// enemy base warns of it).
static FLOAT RunIntoSpeedFactor(void)
{
  const FLOAT f = GetSessionFloat(23);
  if (f > 0.0f && std::isfinite(f)) {
    return f;
  }
  return 1.0f;
}
%}

uses "Felmor/Enemies/EnemyBase";

// The mover of the enemies whose ranged attack is a charge: it turns on the spot until it faces
// its target, runs at it, hands everything alive it meets to the species, and runs on past it
// for a moment before the attack loop takes over again.
class export CEnemyRunInto : CEnemyBase {
name "Enemy Run Into";
thumbnail "";

properties:
  1 CEntityPointer m_penLastTouched,                   // 0x13801: the last living entity the charge hit
  2 FLOAT m_fLastTouchedTime = 0.0f,                   // 0x13802: when (kept by the species)
  3 BOOL m_bWhileLoop = FALSE,                         // 0x13803: the turning or running loop goes on
  5 FLOAT m_fMassKicked = 0.0f,                        // 0x13805: mass knocked aside in this charge
  7 FLOAT m_tmRunAway = 1.3f,                          // 0x13807: the run-on past the target
  8 FLOAT m_fRunIntoStopDistance = 6.75f,              // 0x13808: the charge ends nearer than this
  9 FLOAT m_fChargeDistance = 15.0f,                   // 0x13809: the charge animation within this
 10 BOOL m_bUseChargeAnimation = FALSE,                // 0x1380A
 20 ANGLE m_aRunIntoRotateSpeed = 1.0f,                // 0x13814: turning to the target and charging

components:
  1 class   CLASS_BASE          "Classes\\EnemyBase.ecl",

functions:
  /*------------------------------------------------------------ what species override */

  // Every living entity touched during the charge and the run-on, with a copy of the touch.
  virtual void LiveEntityTouched(ETouch etouch)
  {
  }

  // TRUE ends the charge or the run-on at once.
  virtual BOOL HigherMass(void)
  {
    return FALSE;
  }

  /*---------------------------------------------------------------- the base's virtuals */

  void AdjustDifficulty(void)
  {
    m_aRunIntoRotateSpeed *= RunIntoSpeedFactor();
    CEnemyBase::AdjustDifficulty();
  }

  // Species play their own.
  void ChargeAnim(void)
  {
  }

  /*------------------------------------------------------------------------ helpers */

  // The mass of an entity that carries entity information counts towards giving up.
  void IncreaseKickedMass(CEntity *pen)
  {
    const EntityInfo *pei = (const EntityInfo *)pen->GetEntityInfo();
    if (pei != NULL) {
      m_fMassKicked += pei->fMass;
    }
  }

  // The target is still one to charge: alive and not destroyed.
  BOOL RunIntoTargetAlive(void)
  {
    return m_penEnemy != NULL && !(m_penEnemy->GetFlags() & ENF_DELETED) && (m_penEnemy->GetFlags() & ENF_ALIVE);
  }

  // The touch rule of the charge and the run-on: the living go to the species, movable things
  // are pushed through, and a face steeper than 50 degrees from the floor ends the state.
  INDEX RunIntoTouch(const ETouch &eTouch)
  {
    CEntity *penOther = eTouch.penOther;
    if (penOther->GetFlags() & ENF_ALIVE) {
      LiveEntityTouched(eTouch);
      if (HigherMass()) {
        m_penLastTouched = NULL;
        return RUNINTO_TOUCH_ENDS;
      }
      return penOther == m_penEnemy ? RUNINTO_TOUCH_TARGET : RUNINTO_TOUCH_GOES_ON;
    }
    if (penOther->GetPhysicsFlags() & EPF_ISMOVABLE) {
      return RUNINTO_TOUCH_GOES_ON;
    }
    const FLOAT fUp = -(en_vGravityDir % (const FLOAT3D &)eTouch.plCollision);
    if (fUp < RUNINTO_COS_50) {
      m_penLastTouched = NULL;
      return RUNINTO_TOUCH_ENDS;
    }
    return RUNINTO_TOUCH_GOES_ON;
  }

procedures:
  // The ranged attack is the charge.
  Fire() : CEnemyBase::Fire {   // 0x1380000
    m_fMassKicked = 0.0f;
    m_penLastTouched = NULL;
    jump RotateToEnemy();
  }

  // On the spot, in steps of a tenth of a second, until the target lies within 15 degrees.
  RotateToEnemy() {   // 0x1380001
    if (!RunIntoTargetAlive()) {
      SetTargetNone();
      return EReturn();
    }
    m_bWhileLoop = TRUE;
    while (m_penEnemy != NULL && m_bWhileLoop) {
      m_fMoveFrequency = RUNINTO_STEP;
      wait(RUNINTO_STEP) {
        on (EBegin) : {
          m_vDesiredPosition = m_penEnemy->GetPlacement().pl_vPosition;
          if (IsInPlaneFrustum(m_penEnemy, RUNINTO_COS_15)) {
            m_aRotateSpeed = 0.0f;
            m_fMoveSpeed = 0.0f;
            m_bWhileLoop = FALSE;
          } else {
            m_aRotateSpeed = m_aRunIntoRotateSpeed;
            m_fMoveSpeed = 0.0f;
            MovementAnimation(SetDesiredMovement());
          }
          resume;
        }
        on (ETimer) : { stop; }
        on (ESound) : { resume; }
        on (EWatch) : { resume; }
      }
    }
    jump RunIntoEnemy();
  }

  // The charge: straight at the target while it is ahead and not yet near.
  RunIntoEnemy() {   // 0x1380006
    if (!RunIntoTargetAlive()) {
      SetTargetNone();
      return EReturn();
    }
    m_bWhileLoop = TRUE;
    while (m_penEnemy != NULL && m_bWhileLoop) {
      m_fMoveFrequency = RUNINTO_STEP;
      wait(RUNINTO_STEP) {
        on (EBegin) : {
          if (!SeeEntity(m_penEnemy, RUNINTO_COS_90) || CalcDist(m_penEnemy) < m_fRunIntoStopDistance) {
            m_bWhileLoop = FALSE;
            stop;
          }
          // the member itself: a species' substitute for the attack speed does not charge
          m_fMoveSpeed = m_fAttackRunSpeed;
          m_aRotateSpeed = m_aRunIntoRotateSpeed;
          m_vDesiredPosition = m_penEnemy->GetPlacement().pl_vPosition;
          SetDesiredMovement();
          if (m_bUseChargeAnimation && CalcDist(m_penEnemy) < m_fChargeDistance) {
            ChargeAnim();
          } else {
            RunningAnim();
          }
          AddToFuss();
          resume;
        }
        on (ETimer) : { stop; }
        on (ETouch eTouch) : {
          const INDEX iTouch = RunIntoTouch(eTouch);
          if (iTouch == RUNINTO_TOUCH_ENDS) {
            return EReturn();
          }
          if (iTouch == RUNINTO_TOUCH_TARGET) {
            m_bWhileLoop = FALSE;
            stop;
          }
          resume;
        }
        on (EDeath) : { pass; }
        otherwise () : { resume; }
      }
    }
    jump RunAwayFromEnemy();
  }

  // The run-on: the last speed and heading kept for a while.
  RunAwayFromEnemy() {   // 0x138000B
    if (!RunIntoTargetAlive()) {
      SetTargetNone();
      return EReturn();
    }
    StopRotating();
    wait(m_tmRunAway) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      on (ETouch eTouch) : {
        if (RunIntoTouch(eTouch) == RUNINTO_TOUCH_ENDS) {
          return EReturn();
        }
        resume;
      }
      on (EDeath) : { pass; }
      otherwise () : { resume; }
    }
    m_penLastTouched = NULL;
    autocall PostRunAwayFromEnemy() EReturn;
    return EReturn();
  }

  // A species' end of the run-on.
  PostRunAwayFromEnemy() {   // 0x1380010
    return EReturn();
  }

  MainLoop() : CEnemyBase::MainLoop {   // 0x1380011
    jump CEnemyBase::MainLoop();
  }

  // The species supply the real one.
  Main() {
    return;
  }
};
