103
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Templates/DynamicContainer.h>
#include <Felmor/Cinematics/ShipMarker.h>

#include <algorithm>
#include <cmath>

#define SHIP_PHYSICS 0x80000210UL
#define SHIP_COLLISION 0x2F801UL
// a marker closer than this many ticks of travel is passed
#define SHIP_PASS_TICKS 5.0f
// the least banking speed, near the turning points of the rocking
#define SHIP_MIN_ROCKING_SPEED 2.0f
// what blocks the ship takes this much damage at every block
#define SHIP_BLOCK_DAMAGE 10.0f
// a ship this close to its marker has no direction to it and keeps its heading
#define SHIP_NEAR_EPSILON 1e-6f

// The angle wrapped into -180..180 and clamped to plus or minus the limit.
static FLOAT AdjustRotationSpeed(FLOAT aAngle, FLOAT aMax)
{
  const DOUBLE aWrapped = std::fmod(std::fmod((DOUBLE)aAngle + 180.0, 360.0) + 360.0, 360.0) - 180.0;
  return (FLOAT)Clamp(aWrapped, -(DOUBLE)aMax, (DOUBLE)aMax);
}
%}

uses "Engine/Physics/Movable";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/Cinematics/ShipMarker";

// The ship tells itself it has reached a harbour.
event EHarbor {   // 0x670000
};

// A sailing ship of brushes that players ride: started, it lets its sail down and sails from ship
// marker to ship marker, steering with a limited turn and taking new speeds and rocking from each
// marker it passes; at a harbour it stops and rolls its sail up until triggered. Once out it rocks
// from side to side for good. What blocks it is damaged.
class CShip : CMovableBrushEntity {
name "Ship";
thumbnail "Thumbnails\\Ship.tbn";
features "HasName";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Ship",                    // 0x6701
  2 CTString m_strDescription = "",                                              // 0x6702
  3 CEntityPointer m_penTarget "Target" 'T' COLOR(0x7F0000FF),                   // 0x6703: a ship marker
  4 FLOAT m_fSpeed "Speed [m/s]" 'S' COLOR(0x7F0000FF) = 10.0f,                  // 0x6704
  5 FLOAT m_fRotation "Rotation [deg/s]" 'R' COLOR(0x7F0000FF) = 30.0f,          // 0x6705: the greatest turn
  6 FLOAT m_fRockingV "Rocking V" 'V' COLOR(0x7F0000FF) = 10.0f,                 // 0x6706: 0 = no rocking
  7 FLOAT m_fRockingA "Rocking A" 'A' COLOR(0x7F0000FF) = 10.0f,                 // 0x6707: banking, degrees
  8 FLOAT m_fAcceleration "Acceleration" 'C' COLOR(0x7F0000FF) = 10.0f,          // 0x6708
 10 BOOL m_bSailing = TRUE,                                                      // 0x670A
 11 FLOAT m_fRockDirection = 1.0f,                                               // 0x670B: +1 or -1
 12 FLOAT m_fUnused = 3.0e38f,                                                   // 0x670C: stored only
 20 CEntityPointer m_penSail "Sail" 'L' COLOR(0x7F0000FF),                       // 0x6714: a model
 21 ANIMATION m_iSailUpAnim "Sail roll-up anim" COLOR(0x7F0000FF) = 0,           // 0x6715
 22 ANIMATION m_iSailDownAnim "Sail roll-down anim" COLOR(0x7F0000FF) = 0,
 23 ANIMATION m_iSailSailAnim "Sail sailing anim" COLOR(0x7F0000FF) = 0,
 24 ANIMATION m_iSailWaveingAnim "Sail wawing anim" COLOR(0x7F0000FF) = 0,
 30 FLOAT m_fRockingVStart = 0.0f,                                               // 0x671E: of the present change
 31 FLOAT m_fRockingAStart = 0.0f,
 32 FLOAT m_fRockingVEnd = 0.0f,
 33 FLOAT m_fRockingAEnd = 0.0f,
 34 FLOAT m_tmRockingChange = 1.0f,                                              // 0x6722: its length
 35 FLOAT m_tmRockingChangeStart = -1.0f,                                        // 0x6723

  {
    // The markers passed in the tick of m_tmPassed: a closed chain of close markers is passed
    // once a tick, not without end.
    CDynamicContainer<CEntity> m_cenPassed;
    FLOAT m_tmPassed;
  }

components:

functions:
  // A new entity's unsaved members, before anything reads them.
  void CShip(void)
  {
    m_tmPassed = -1.0f;
  }

  BOOL IsTargetable(void) const
  {
    return TRUE;
  }

  const CTString &GetDescription(void) const
  {
    CTString &strDescription = (CTString &)m_strDescription;
    if (m_penTarget != NULL) {
      strDescription.PrintF("->%s", (const char *)m_penTarget->GetName());
    } else {
      strDescription.PrintF("-><none>");
    }
    return m_strDescription;
  }

  BOOL MovesByTargetedRoute(CTString &strTargetProperty) const
  {
    strTargetProperty = "Target";
    return TRUE;
  }

  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\ShipMarker.ecl"));
    strTargetProperty = "Target";
    return TRUE;
  }

  // The sail's animations are the sail model's.
  CAnimData *GetAnimData(SLONG slPropertyOffset)
  {
    if (slPropertyOffset == _offsetof(CShip, m_iSailUpAnim) || slPropertyOffset == _offsetof(CShip, m_iSailDownAnim)
        || slPropertyOffset == _offsetof(CShip, m_iSailSailAnim)
        || slPropertyOffset == _offsetof(CShip, m_iSailWaveingAnim)) {
      CModelObject *pmo = SailModel();
      return pmo == NULL ? NULL : pmo->GetData();
    }
    return CMovableBrushEntity::GetAnimData(slPropertyOffset);
  }

  void PreMoving(void)
  {
    SetMovingSpeeds();
    CMovableBrushEntity::PreMoving();
  }

  static BOOL IsModel(CEntity *pen)
  {
    return pen != NULL && (pen->GetRenderType() == RT_MODEL || pen->GetRenderType() == RT_EDITORMODEL);
  }

  CModelObject *SailModel(void) const
  {
    return IsModel(m_penSail) ? m_penSail->en_pmoModelObject : NULL;
  }

  // The sail plays the animation, once or looping; its length.
  FLOAT PlaySailAnim(INDEX iAnim, ULONG ulFlags)
  {
    CModelObject *pmo = SailModel();
    if (pmo == NULL) {
      return 0.0f;
    }
    pmo->PlayAnim(iAnim, ulFlags);
    return pmo->GetAnimLength(iAnim);
  }

  // The banking speed of a pendulum-like rocking, in degrees a second; a rocking change in
  // progress moves "Rocking V" and "Rocking A" on towards their new values first.
  FLOAT GetRockingSpeed(void)
  {
    const FLOAT t = _pTimer->CurrentTick() - m_tmRockingChangeStart;
    if (t < m_tmRockingChange) {
      // from the start by f of the way; a change that ends in rounding lands on the end values
      const FLOAT f = t / m_tmRockingChange;
      m_fRockingV = f < 1.0f ? m_fRockingVStart + f * (m_fRockingVEnd - m_fRockingVStart) : m_fRockingVEnd;
      m_fRockingA = f < 1.0f ? m_fRockingAStart + f * (m_fRockingAEnd - m_fRockingAStart) : m_fRockingAEnd;
    }
    if (m_fRockingV == 0.0f) {
      return 0.0f;
    }
    const FLOAT aBanking = GetPlacement().pl_aOrientation(3);
    const FLOAT fSpeed = m_fRockingV * std::sqrt(std::max(m_fRockingA * m_fRockingA - aBanking * aBanking, 0.0f));
    if (fSpeed >= SHIP_MIN_ROCKING_SPEED) {
      return m_fRockDirection * fSpeed;
    }
    // near a turning point: back towards upright at the least speed
    if (aBanking * m_fRockDirection > 0.0f) {
      m_fRockDirection = -m_fRockDirection;
    }
    return m_fRockDirection * SHIP_MIN_ROCKING_SPEED;
  }

  // Whether the marker was passed already in this tick; notes it as passed.
  BOOL PassedThisTick(CEntity *penMarker)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (m_tmPassed != tmNow) {
      m_cenPassed.Clear();
      m_tmPassed = tmNow;
    }
    if (m_cenPassed.IsMember(penMarker)) {
      return TRUE;
    }
    m_cenPassed.Add(penMarker);
    return FALSE;
  }

  // Steering to "Target", passing it when it is closer than five ticks of travel.
  void SetMovingSpeeds(void)
  {
    if (!m_bSailing || m_penTarget == NULL) {
      SetDesiredRotation(ANGLE3D(0.0f, 0.0f, GetRockingSpeed()));
      return;
    }
    const FLOAT3D vDelta = m_penTarget->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition;
    const FLOAT fDistance = vDelta.Length();
    if (m_fSpeed * SHIP_PASS_TICKS * _pTimer->TickQuantum > fDistance && !PassedThisTick(m_penTarget)) {
      NextMarker();
      return;
    }
    FLOAT aHeadingSpeed = 0.0f;
    if (fDistance >= SHIP_NEAR_EPSILON) {
      ANGLE3D aToMarker;
      DirectionVectorToAngles(vDelta / fDistance, aToMarker);
      aHeadingSpeed = AdjustRotationSpeed(aToMarker(1) - GetPlacement().pl_aOrientation(1), m_fRotation);
    }
    SetDesiredRotation(ANGLE3D(aHeadingSpeed, 0.0f, GetRockingSpeed()));
    SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, -m_fSpeed));
    en_fAcceleration = m_fAcceleration;
    en_fDeceleration = m_fAcceleration;
  }

  // A ship becomes a mover when it first sets out: the stop of its set-up lists it, and the
  // movers' steering would sail it at once, sail or no sail.
  void LeaveTheMovers(void)
  {
    if (en_lnInMovers.IsLinked()) {
      en_lnInMovers.Remove();
    }
  }

  // Stops sailing where it is; the rocking goes on.
  void Halt(void)
  {
    m_bSailing = FALSE;
    SetDesiredRotation(ANGLE3D(0.0f, 0.0f, GetDesiredRotation()(3)));
    SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
  }

  // "Target" reached: a harbour stops the ship; the marker's values are taken and the ship steers
  // on to the marker after it, or stops at the end of the route.
  void NextMarker(void)
  {
    // a route may lead on to an entity of another class: the route ends there
    if (!IsOfClass(m_penTarget, "Ship Marker")) {
      Halt();
      return;
    }
    CShipMarker *psm = (CShipMarker *)(CEntity *)m_penTarget;
    CEntity *penNext = psm->m_penTarget;
    if (psm->m_bHarbor) {
      Halt();
      SendEvent(EHarbor());
    }
    if (penNext == NULL) {
      Halt();
      return;
    }
    if (psm->m_fSpeed >= 0.0f) {
      m_fSpeed = psm->m_fSpeed;
    }
    if (psm->m_fRotation >= 0.0f) {
      m_fRotation = psm->m_fRotation;
    }
    if (psm->m_fAcceleration >= 0.0f) {
      m_fAcceleration = psm->m_fAcceleration;
    }
    m_fRockingVStart = m_fRockingV;
    m_fRockingAStart = m_fRockingA;
    m_fRockingVEnd = psm->m_fRockingV >= 0.0f ? psm->m_fRockingV : m_fRockingV;
    m_fRockingAEnd = psm->m_fRockingA >= 0.0f ? psm->m_fRockingA : m_fRockingA;
    m_tmRockingChange = psm->m_tmRockingChange;
    m_tmRockingChangeStart = _pTimer->CurrentTick();
    m_penTarget = penNext;
    SetMovingSpeeds();
  }

  // Never called: the procedures set the sailing flag themselves.
  void StartSailing(void)
  {
    m_bSailing = TRUE;
    SetMovingSpeeds();
  }

  void StopSailing(void)
  {
    Halt();
  }

procedures:
  // 0x670001
  Sail() {
    autowait(PlaySailAnim(m_iSailDownAnim, 0));
    PlaySailAnim(m_iSailWaveingAnim, APF_LOOPING);
    wait() {
      on (EBegin) : { resume; }
      on (EStart) : { stop; }
      on (ETouch eTouch) : {
        if (IsDerivedFromClass(eTouch.penOther, "PlayerEntity")) {
          stop;
        }
        resume;
      }
    }
    PlaySailAnim(m_iSailSailAnim, 0);
    m_bSailing = TRUE;
    SetMovingSpeeds();
    wait() {
      on (EBegin) : { resume; }
      on (EHarbor) : { jump Harbor(); }
    }
  }

  // 0x670008
  Harbor() {
    PlaySailAnim(m_iSailUpAnim, 0);
    wait() {
      on (EBegin) : { resume; }
      on (ETrigger) : { jump Sail(); }
    }
  }

  Main() {
    InitAsBrush();
    SetPhysicsFlags(SHIP_PHYSICS);
    SetCollisionFlags(SHIP_COLLISION);
    ForceFullStop();
    LeaveTheMovers();

    if (m_penTarget != NULL && !IsOfClass(m_penTarget, "Ship Marker")) {
      WarningMessage("Target '%s' is not of ShipMarker class!", m_penTarget->GetName().str_String);
      m_penTarget = NULL;
    }
    if (m_penSail != NULL && !IsModel(m_penSail)) {
      WarningMessage("Sail '%s' is not a model!", m_penSail->GetName().str_String);
      m_penSail = NULL;
    }

    autowait(0.1f);

    if (m_penSail == NULL) {
      WarningMessage("Ship will not work without a valid sail!");
      return;
    }

    wait() {
      on (EBegin) : { call Sail(); }
      on (EBlock eBlock) : {
        InflictDirectDamage(eBlock.penOther, this, DMT_BRUSH, SHIP_BLOCK_DAMAGE, FLOAT3D(0.0f, 0.0f, 0.0f),
                            (const FLOAT3D &)eBlock.plCollision);
        resume;
      }
    }
  }
};
