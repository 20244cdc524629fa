348
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Physics/Movable.h>

#include <cmath>
%}

uses "Felmor/World/Global";

// What the twister gives the spinner it hangs on an entity it caught.
event ESpinnerInit {   // 0x15c0000
  CEntityPointer penTarget,
  CEntityPointer penTwister,
  FLOAT3D aRotation,
  FLOAT tmSpinTime,
  FLOAT fUpSpeed,
  BOOL bImpulse,
  FLOAT tmImpulseDuration,
};

// An invisible helper that a twister attaches to what it caught: for a few seconds it lifts the
// entity, pushes it and turns it, then lets it go and removes itself. A player (impulse mode) is
// lifted but not turned, and held a while after. While it lives it is its target's child, which
// keeps the twister from catching the same entity again.
class CSpinner : CRationalEntity {
name "Spinner";
thumbnail "";

properties:
  1 CEntityPointer m_penTarget,                        // 0x15c01: the caught entity
  2 FLOAT3D m_aRotation = FLOAT3D(0, 0, 0),            // 0x15c02: imposed rotation, degrees per second
  3 FLOAT3D m_vTranslation = FLOAT3D(0, 0, 0),         // 0x15c03: lift added each tick, absolute
  4 FLOAT m_tmExpire = 0.0f,                           // 0x15c04: end of the active phase
  5 FLOAT3D m_vLastTargetSpeed = FLOAT3D(0, 0, 0),     // 0x15c05: the target's speed after the last push
  6 BOOL m_bImpulse = FALSE,                           // 0x15c06: impulse mode (players)
  7 FLOAT m_tmImpulse = 0.0f,                          // 0x15c07: length of the holding phase
 10 FLOAT m_tmSpawn = 0.0f,                            // 0x15c0a
 11 FLOAT3D m_vSpeedRelative = FLOAT3D(0, 0, 0),       // 0x15c0b: drive given when nothing else moved it

components:

functions:
  // Whether the caught entity is there to spin: a saved game may name none there, or one that
  // does not move.
  BOOL TargetMoves(void)
  {
    return m_penTarget != NULL && !(m_penTarget->GetFlags() & ENF_DELETED) &&
           IsDerivedFromClass(m_penTarget, "MovableEntity");
  }

  CMovableEntity &Target(void)
  {
    return (CMovableEntity &)*m_penTarget;
  }

  // One push: the lift is added unless nothing but the spinner moved the target since the last
  // push, in which case the target drives on by itself.
  void Push(void)
  {
    const FLOAT3D vSpeed = Target().en_vCurrentTranslation;
    BOOL bChanged = vSpeed == FLOAT3D(0.0f, 0.0f, 0.0f);
    for (INDEX i = 1; i <= 3; i++) {
      bChanged = bChanged || !(vSpeed(i) == m_vLastTargetSpeed(i));
    }
    if (bChanged) {
      Target().en_vCurrentTranslation = vSpeed + m_vTranslation;
      m_vLastTargetSpeed = Target().en_vCurrentTranslation;
    } else {
      Target().SetDesiredTranslation(m_vSpeedRelative);
    }
    if (!m_bImpulse) {
      Target().en_aDesiredRotation = m_aRotation;
    }
  }

procedures:
  Main(ESpinnerInit esi) {
    // 1: only a movable entity is spun
    if (esi.penTarget == NULL || !(esi.penTarget->GetPhysicsFlags() & EPF_ISMOVABLE)) {
      Destroy();
      return;
    }
    // 2-3
    m_penTarget = esi.penTarget;
    m_aRotation = esi.aRotation;
    m_bImpulse = esi.bImpulse;
    if (m_bImpulse) {
      m_tmImpulse = esi.tmSpinTime - esi.tmImpulseDuration;
      if (m_tmImpulse <= 0.0f) {
        m_tmImpulse = 0.01f;
      }
    }
    m_vSpeedRelative = FLOAT3D(0.0f, 0.0f, Target().en_vCurrentTranslation.Length());
    // 4-5
    InitAsVoid();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    m_tmExpire = _pTimer->CurrentTick() + (m_bImpulse ? esi.tmImpulseDuration : esi.tmSpinTime);
    m_tmSpawn = _pTimer->CurrentTick();
    // 6: the twister's up axis, leant up to 30 degrees towards a random heading
    const FLOATmatrix3D &mTwister = esi.penTwister->GetRotationMatrix();
    const FLOAT3D vUp(mTwister(1, 2), mTwister(2, 2), mTwister(3, 2));
    m_vTranslation = vUp * esi.fUpSpeed;
    const FLOAT fLeanHeading = FRnd() * 360.0f;
    const FLOAT fLean = FRnd() * 30.0f;
    FLOATmatrix3D mLean;
    MakeRotationMatrixFast(mLean, ANGLE3D(fLeanHeading, fLean, 0.0f));
    m_vTranslation = mLean * m_vTranslation;

    // 0x15c0003: the tick of the loop, 0x15c0001 its wait, 0x15c0002 back to the head
    while (_pTimer->CurrentTick() < m_tmExpire) {
      if (!TargetMoves()) {
        Destroy();
        return;
      }
      Push();
      wait(CTimer::TickQuantum) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
      }
    }

    // 0x15c0004: the target is let go; a player is held still a while longer (0x15c0005-6)
    if (!TargetMoves()) {
      Destroy();
      return;
    }
    Target().en_aDesiredRotation = ANGLE3D(0.0f, 0.0f, 0.0f);
    if (m_bImpulse) {
      Target().SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
      wait(m_tmImpulse) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
      }
    }
    // 0x15c0007
    Destroy();
    return;
  }
};
