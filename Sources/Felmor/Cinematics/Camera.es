220
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/Particles.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Ska/AnimSet.h>
#include <Felmor/Cinematics/CameraPath.h>
#include <Felmor/Player/Player.h>

#include <cmath>
%}

uses "Engine/Physics/MovableModelEntity";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/Effects/Particles/Particles";
uses "Felmor/Cinematics/CameraMarker";

%{
// Degrees to radians, as the rotation angle is converted.
static const FLOAT _fCameraDegToRad = 0.017453292f;

// The longest run of markers the flight skips in one tick; a loop whose markers were all made
// skipped while it played ends there.
static const INDEX _ctCameraMaxSkips = 500;

// The camera marker the entity is, or NULL when it is gone or of another class.
static CCameraMarker *CameraMarker(CEntity *pen)
{
  if (pen == NULL || (pen->GetFlags() & ENF_DELETED) || !IsOfClass(pen, "Camera Marker")) {
    return NULL;
  }
  return (CCameraMarker *)pen;
}

// The session's speed as the camera's own clock divides by it: a speed the session was given
// that is not a positive number counts as 1.
static FLOAT CameraRealTimeFactor(void)
{
  const FLOAT fFactor = _pNetwork->GetRealTimeFactor();
  return std::isfinite(fFactor) && fFactor > 0.0f ? fFactor : 1.0f;
}
%}

// The entity through which cut-scenes are shown: the player who triggers it sees the level
// through it until it ends. It stands still for "Time" seconds, circles a point ("Auto rotate
// (AR)"), or flies the closed loop of camera markers that starts at its "Target".
class CCamera : CMovableModelEntity {
name "Camera";
thumbnail "Thumbnails\\Camera.tbn";
features "HasName", "IsTargetable", "IsImportant";

properties:
  1 FLOAT m_tmTime "Time" 'E' COLOR(0x7F0000FF) = 5.0f,                      // 0xDC01: a static camera's seconds
  2 FLOAT m_fFOV "FOV" 'F' COLOR(0x7F0000FF) = 90.0f,                        // 0xDC02: a moving camera's, every tick
  5 FLOAT m_fLastFOV = 90.0f,                                                // 0xDC05: the previous tick's
  3 CEntityPointer m_penTarget "Target" 'T' COLOR(0x7F7FFFFF),               // 0xDC03: first marker, then the next
  4 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Camera",              // 0xDC04
  6 CEntityPointer m_penOnBreak "OnBreak" 'B' COLOR(0xFF7F7FFF),             // 0xDC06: the player triggers it
  7 BOOL m_bWideScreen "WideScreen" 'W' COLOR(0x7F0000FF) = TRUE,            // 0xDC07
 10 FLOAT m_tmStart = 0.0f,                                                  // 0xDC0A: the segment's start, the fade's base
 11 FLOAT m_tmDelta = 0.0f,                                                  // 0xDC0B: its length
 13 FLOAT3D m_vPosFrom = FLOAT3D(0.0f, 0.0f, 0.0f),                          // 0xDC0D
 14 FLOAT3D m_vPosTo = FLOAT3D(0.0f, 0.0f, 0.0f),                            // 0xDC0E
 15 FLOAT3D m_vTangentFrom = FLOAT3D(0.0f, 0.0f, 0.0f),                      // 0xDC0F
 16 FLOAT3D m_vTangentTo = FLOAT3D(0.0f, 0.0f, 0.0f),                        // 0xDC10
 17 FLOAT m_fFOVFrom = 0.0f,                                                 // 0xDC11
 18 FLOAT m_fFOVTo = 0.0f,                                                   // 0xDC12
 19 FLOAT m_fFOVTangentFrom = 0.0f,                                          // 0xDC13
 20 FLOAT m_fFOVTangentTo = 0.0f,                                            // 0xDC14
 31 FLOATquat3D m_qRotFrom = FLOATquat3D(0.0f, 0.0f, 0.0f, 0.0f),            // 0xDC1F
 32 FLOATquat3D m_qRotTo = FLOATquat3D(0.0f, 0.0f, 0.0f, 0.0f),              // 0xDC20
 33 FLOATquat3D m_qInnerFrom = FLOATquat3D(0.0f, 0.0f, 0.0f, 0.0f),          // 0xDC21
 34 FLOATquat3D m_qInnerTo = FLOATquat3D(0.0f, 0.0f, 0.0f, 0.0f),            // 0xDC22
 40 CEntityPointer m_penLast,                                                // 0xDC28: the segment's start marker
 41 CEntityPointer m_penPlayer,                                              // 0xDC29: the player it plays for
 42 CTString m_strDescription = "",                                          // 0xDC2A
 43 BOOL m_bStopMoving = FALSE,                                              // 0xDC2B: the play ends after this tick's move
 50 COLOR m_colFadeFrom = 0x00000000,                                        // 0xDC32
 51 COLOR m_colFadeTo = 0x00000000,                                          // 0xDC33
 52 BOOL m_bMoving = FALSE,                                                  // 0xDC34: an auto-rotating or moving play runs
 53 CEntityPointer m_penViewTargetFrom,                                      // 0xDC35
 54 CEntityPointer m_penViewTargetTo,                                        // 0xDC36
 55 FLOAT3D m_vViewRatioFrom = FLOAT3D(0.0f, 0.0f, 0.0f),                    // 0xDC37
 56 FLOAT3D m_vViewRatioTo = FLOAT3D(0.0f, 0.0f, 0.0f),                      // 0xDC38
 60 FLOAT m_tmOwnClock = 0.0f,                                               // 0xDC3C: never reset
 61 FLOAT m_tmOwnClockLast = 0.0f,                                           // 0xDC3D
 62 BOOL m_bIgnoreTimeStretch "Ignore time stretch" COLOR(0x7F0000FF) = FALSE,    // 0xDC3E
 63 BOOL m_bAutoRotation "Auto rotate (AR)" 'A' COLOR(0x7F0000FF) = FALSE,        // 0xDC3F
 64 FLOAT m_fStartHeading "AR start heading" 'D' COLOR(0x7F0000FF) = 0.0f,        // 0xDC40: degrees
 65 FLOAT m_fRotateSpeed "AR Rotate speed" 'S' COLOR(0x7F0000FF) = 180.0f,        // 0xDC41: degrees a second
 66 FLOAT m_fRotateTime "AR Rotate time" 'I' COLOR(0x7F0000FF) = 8.0f,            // 0xDC42: on the camera's clock
 67 FLOAT m_fRadX "AR Radius X" 'X' COLOR(0x7F0000FF) = 8.0f,                     // 0xDC43
 68 FLOAT m_fHeight "AR Height (controlls pitch)" 'H' COLOR(0x7F0000FF) = 4.0f,   // 0xDC44
 69 FLOAT m_fRadZ "AR Radius Z" 'Z' COLOR(0x7F0000FF) = 8.0f,                     // 0xDC45
 70 CEntityPointer m_penAutoCameraEndTarget "Auto camera end target" COLOR(0x7F0000FF),                // 0xDC46
 71 enum EventEType m_eetAutoCameraEndEvent "Auto camera end event" COLOR(0x7F0000FF) = EET_STOP_EVENT, // 0xDC47
 72 FLOAT3D m_vCentreOffset = FLOAT3D(0.0f, 0.0f, 0.0f),                     // 0xDC48: circled entity's origin to the point

components:
  1 model   MODEL_CAMERA   "Models\\Editor\\Camera.mdl",
  2 texture TEXTURE_CAMERA "Models\\Editor\\Camera.tex",

functions:
  // Refreshed on every call: the target may have been renamed or removed since.
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = (CTString &)m_strDescription;
    strDescription.PrintF("-><none>");
    if (m_penTarget != NULL) {
      strDescription.PrintF("->%s", (const char *)m_penTarget->GetName());
    }
    return m_strDescription;
  }

  BOOL MovesByTargetedRoute(CTString &strTargetProperty) const
  {
    strTargetProperty = "Target";
    return TRUE;
  }

  // The editor drops camera markers into "Target".
  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\CameraMarker.ecl"));
    strTargetProperty = "Target";
    return TRUE;
  }

  // The weather around the viewer when the world is seen through this camera.
  void RenderParticles(void)
  {
    if (Particle_GetViewer() == this) {
      Particles_ViewerLocal(this);
    }
  }

  /*------------------------------------------------------------------------------- clock */

  // The camera's current time: the game's tick, or its own clock when it ignores time stretch.
  FLOAT Now(void) const
  {
    return m_bIgnoreTimeStretch ? m_tmOwnClock : _pTimer->CurrentTick();
  }

  // The own clock advanced by one tick at the session's speed.
  void AdvanceOwnClock(void)
  {
    m_tmOwnClockLast = m_tmOwnClock;
    m_tmOwnClock += CTimer::TickQuantum / CameraRealTimeFactor();
  }

  /*-------------------------------------------------------------------------- placements */

  // The entity that "Target"'s marker looks at, or NULL.
  CEntity *CircledEntity(void) const
  {
    CCameraMarker *pcm = CameraMarker(m_penTarget);
    return pcm == NULL ? NULL : (CEntity *)pcm->m_penViewTarget;
  }

  // The point circled at this tick: the view target's position plus the centre offset, or the
  // origin.
  FLOAT3D CircledPoint(BOOL bLerped) const
  {
    CEntity *penCircled = CircledEntity();
    if (penCircled == NULL) {
      return FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    const FLOAT3D vPos = bLerped ? penCircled->GetLerpedPlacement().pl_vPosition : penCircled->GetPlacement().pl_vPosition;
    return vPos + m_vCentreOffset;
  }

  // The auto-rotation at a clock time around a centre: the offset from the camera to the centre,
  // the rotation that looks along it and the placement. An offset of no length (no radii and no
  // height) leaves the camera on the centre with the orientation it has.
  void GetAutoRotatePlacement(FLOAT tmNow, FLOAT3D &vOffset, FLOATmatrix3D &mRotation, CPlacement3D &pl,
                              const FLOAT3D &vCentre) const
  {
    const double dAngle = double((tmNow * m_fRotateSpeed + m_fStartHeading) * _fCameraDegToRad);
    vOffset = FLOAT3D(m_fRadX * FLOAT(sin(dAngle)), -m_fHeight, m_fRadZ * FLOAT(cos(dAngle)));
    pl.pl_aOrientation = GetPlacement().pl_aOrientation;
    if (vOffset.Length() >= 1e-6f) {
      FLOAT3D vDirection = vOffset;
      vDirection.Normalize();
      DirectionVectorToAngles(vDirection, pl.pl_aOrientation);
    }
    MakeRotationMatrix(mRotation, pl.pl_aOrientation);
    pl.pl_vPosition = vCentre - vOffset;
  }

  // The rotation that looks from vPos at the point at vRatio within pen's box; a point on the
  // position itself keeps the rotation looking straight ahead.
  void CalcTargetedRotation(const FLOAT3D &vPos, CEntity *pen, const FLOAT3D &vRatio, FLOATmatrix3D &mRotation,
                            BOOL bLerped) const
  {
    FLOAT3D vPoint;
    pen->GetEntityPointRatio(vRatio, vPoint, bLerped);
    FLOAT3D vDirection = vPoint - vPos;
    vDirection.SafeNormalize();
    ANGLE3D aLook;
    DirectionVectorToAnglesNoSnap(vDirection, aLook);
    MakeRotationMatrixFast(mRotation, aLook);
  }

  // The placement the moving path or the rotation chose, with its rotation, as the physics would
  // set it.
  void PlaceCamera(const CPlacement3D &pl, const FLOATmatrix3D &mRotation)
  {
    en_vNextPosition = pl.pl_vPosition;
    en_mNextRotation = mRotation;
    CacheNearPolygons();
    SetPlacement_internal(pl, mRotation, TRUE);
  }

  // What the view of the player who holds the camera shows between two ticks.
  CPlacement3D GetLerpedPlacement(void) const
  {
    const FLOAT fLerp = IsPredictor() ? _pTimer->tm_fLerp : _pTimer->tm_fLerp2;
    if (m_bAutoRotation && m_bMoving) {
      FLOAT tmNow;
      if (m_bIgnoreTimeStretch) {
        tmNow = LerpClock(m_tmOwnClockLast, m_tmOwnClock, fLerp);
      } else {
        tmNow = _pTimer->CurrentTick() - CTimer::TickQuantum + fLerp * CTimer::TickQuantum;
      }
      FLOAT3D vOffset;
      FLOATmatrix3D mRotation;
      CPlacement3D pl;
      GetAutoRotatePlacement(tmNow, vOffset, mRotation, pl, CircledPoint(TRUE));
      return pl;
    }
    CPlacement3D pl = LerpPlacementsPrecise(en_plLastPlacement, en_plPlacement, fLerp);
    CEntity *penLook = m_penViewTargetFrom;
    if (penLook != NULL) {
      FLOATmatrix3D mRotation;
      CalcTargetedRotation(pl.pl_vPosition, penLook, m_vViewRatioFrom, mRotation, TRUE);
      DecomposeRotationMatrixNoSnap(pl.pl_aOrientation, mRotation);
    }
    return pl;
  }

  // Between two clock readings: exactly the first at 0 and the second at 1.
  static FLOAT LerpClock(FLOAT tm0, FLOAT tm1, FLOAT fLerp)
  {
    if (fLerp <= 0.0f) {
      return tm0;
    }
    if (fLerp >= 1.0f) {
      return tm1;
    }
    return tm0 + fLerp * (tm1 - tm0);
  }

  /*----------------------------------------------------------------------------- movement */

  // Physics never moves the camera: it places itself.
  void PreMoving(void)
  {
    en_plLastPlacement = en_plPlacement;
  }

  void DoMoving(void)
  {
    if (!m_bMoving) {
      return;
    }
    if (m_bIgnoreTimeStretch) {
      AdvanceOwnClock();
    }
    if (m_bAutoRotation) {
      AutoRotate();
    } else {
      MoveAlongPath();
    }
  }

  // A play that was told to stop ends after this tick's move: the camera leaves the movers and
  // tells itself.
  void PostMoving(void)
  {
    if (m_bMoving && m_bStopMoving) {
      m_bMoving = FALSE;
      en_ulFlags |= ENF_ATREST;   // a mover at rest leaves the movers after this tick
      SendEvent(EStop());
    }
  }

  // One tick of circling; past the rotation time the play ends instead.
  void AutoRotate(void)
  {
    const FLOAT tmNow = Now();
    if (tmNow > m_fRotateTime) {
      m_bStopMoving = TRUE;
      return;
    }
    FLOAT3D vOffset;
    FLOATmatrix3D mRotation;
    CPlacement3D pl;
    GetAutoRotatePlacement(tmNow, vOffset, mRotation, pl, CircledPoint(FALSE));
    PlaceCamera(pl, mRotation);
  }

  // The marker's "Trigger" fired for the player the camera plays for.
  void FireMarker(CCameraMarker *pcm)
  {
    if (pcm->m_penTrigger != NULL) {
      SendToTarget(pcm->m_penTrigger, EET_TRIGGER_EVENT, m_penPlayer);
    }
  }

  // The next marker reached: the segment from it to its "Target" set up. Whether the tick is a
  // cut (markers were skipped); FALSE with the play told to stop when the loop has lost a marker.
  BOOL ReachMarker(BOOL &bCut)
  {
    bCut = FALSE;
    CCameraMarker *pcmPrev = CameraMarker(m_penLast);
    CCameraMarker *pcmCur = CameraMarker(m_penTarget);
    CCameraMarker *pcmNext = pcmCur == NULL ? NULL : CameraMarker(pcmCur->m_penTarget);
    CCameraMarker *pcmAfter = pcmNext == NULL ? NULL : CameraMarker(pcmNext->m_penTarget);
    if (pcmPrev == NULL || pcmAfter == NULL) {
      m_bStopMoving = TRUE;
      return FALSE;
    }
    FireMarker(pcmCur);
    for (INDEX ctSkipped = 0; pcmCur->m_bSkipToNext; ctSkipped++) {
      CCameraMarker *pcmBeyond = CameraMarker(pcmAfter->m_penTarget);
      if (pcmBeyond == NULL || ctSkipped >= _ctCameraMaxSkips) {
        m_bStopMoving = TRUE;
        return FALSE;
      }
      pcmPrev = pcmCur;
      pcmCur = pcmNext;
      pcmNext = pcmAfter;
      pcmAfter = pcmBeyond;
      FireMarker(pcmCur);
      bCut = TRUE;
    }
    m_penTarget = pcmNext;
    m_penLast = pcmCur;
    m_tmStart += m_tmDelta;
    m_tmDelta = pcmCur->m_fDeltaTime;

    m_colFadeFrom = pcmCur->m_colFade;
    m_colFadeTo = pcmNext->m_colFade;
    m_penViewTargetFrom = pcmCur->m_penViewTarget;
    m_penViewTargetTo = pcmNext->m_penViewTarget;
    m_vViewRatioFrom = pcmCur->m_penViewTarget != NULL ? pcmCur->m_vViewRatio : FLOAT3D(0.0f, 0.0f, 0.0f);
    m_vViewRatioTo = pcmNext->m_penViewTarget != NULL ? pcmNext->m_vViewRatio : FLOAT3D(0.0f, 0.0f, 0.0f);

    // position and field of view: Kochanek-Bartels tangents at cur and next
    const CameraSplineWeights cswOut = CameraOutgoingWeights(pcmCur->m_fTension, pcmCur->m_fContinuity, pcmCur->m_fBias);
    const CameraSplineWeights cswIn = CameraIncomingWeights(pcmNext->m_fTension, pcmNext->m_fContinuity, pcmNext->m_fBias);
    const FLOAT fScaleOut = CameraOutgoingScale(pcmPrev->m_fDeltaTime, pcmCur->m_fDeltaTime);
    const FLOAT fScaleIn = CameraIncomingScale(pcmCur->m_fDeltaTime, pcmNext->m_fDeltaTime);
    const FLOAT3D vPrev = pcmPrev->GetPlacement().pl_vPosition, vCur = pcmCur->GetPlacement().pl_vPosition;
    const FLOAT3D vNext = pcmNext->GetPlacement().pl_vPosition, vAfter = pcmAfter->GetPlacement().pl_vPosition;
    m_vPosFrom = vCur;
    m_vPosTo = vNext;
    m_vTangentFrom = CameraTangent(fScaleOut, cswOut, vCur - vPrev, vNext - vCur);
    m_vTangentTo = CameraTangent(fScaleIn, cswIn, vNext - vCur, vAfter - vNext);
    m_fFOVFrom = pcmCur->m_fFOV;
    m_fFOVTo = pcmNext->m_fFOV;
    m_fFOVTangentFrom = CameraTangent(fScaleOut, cswOut, pcmCur->m_fFOV - pcmPrev->m_fFOV, pcmNext->m_fFOV - pcmCur->m_fFOV);
    m_fFOVTangentTo = CameraTangent(fScaleIn, cswIn, pcmNext->m_fFOV - pcmCur->m_fFOV, pcmAfter->m_fFOV - pcmNext->m_fFOV);

    // orientation: the same weights on the quaternions' logarithms
    FLOATquat3D aq[4];
    aq[0] = CameraAnglesToQuaternion(pcmPrev->GetPlacement().pl_aOrientation);
    aq[1] = CameraAnglesToQuaternion(pcmCur->GetPlacement().pl_aOrientation);
    aq[2] = CameraAnglesToQuaternion(pcmNext->GetPlacement().pl_aOrientation);
    aq[3] = CameraAnglesToQuaternion(pcmAfter->GetPlacement().pl_aOrientation);
    CameraFixSigns(aq);
    const CameraRotationSegment crs = CameraRotationControls(aq, fScaleOut, cswOut, fScaleIn, cswIn);
    m_qRotFrom = crs.crs_qRotFrom;
    m_qRotTo = crs.crs_qRotTo;
    m_qInnerFrom = crs.crs_qInnerFrom;
    m_qInnerTo = crs.crs_qInnerTo;

    if (pcmCur->m_bStopMoving) {
      m_bStopMoving = TRUE;
    }
    return TRUE;
  }

  // The rotation that looks at a view target, or the spline's when there is none.
  FLOATquat3D ViewTargetRotation(const FLOAT3D &vPos, CEntity *pen, const FLOAT3D &vRatio,
                                 const FLOATmatrix3D &mSpline) const
  {
    FLOATmatrix3D mLook = mSpline;
    if (pen != NULL) {
      CalcTargetedRotation(vPos, pen, vRatio, mLook, FALSE);
    }
    FLOATquat3D q;
    q.FromMatrix(mLook);
    return q;
  }

  // One tick of the flight along the loop.
  void MoveAlongPath(void)
  {
    const FLOAT tmNow = Now();
    BOOL bCut = FALSE;
    if (tmNow > m_tmStart + m_tmDelta - 1.5f * CTimer::TickQuantum) {
      if (!ReachMarker(bCut)) {
        return;
      }
    }

    // the curve at t, extrapolated past the segment's end while the schedule lags
    const FLOAT fT = (tmNow - m_tmStart) / m_tmDelta;
    CPlacement3D pl;
    pl.pl_vPosition = CameraHermite(fT, m_vPosFrom, m_vPosTo, m_vTangentFrom, m_vTangentTo);
    const FLOAT fFOV = CameraHermite(fT, m_fFOVFrom, m_fFOVTo, m_fFOVTangentFrom, m_fFOVTangentTo);
    CameraRotationSegment crs;
    crs.crs_qRotFrom = m_qRotFrom;
    crs.crs_qRotTo = m_qRotTo;
    crs.crs_qInnerFrom = m_qInnerFrom;
    crs.crs_qInnerTo = m_qInnerTo;
    FLOATmatrix3D mRotation;
    CameraQuaternionToMatrix(CameraQuadrangle(fT, crs), mRotation);

    // turned from looking at the start marker's view target to looking at the end marker's
    if (m_penViewTargetFrom != NULL || m_penViewTargetTo != NULL) {
      const FLOATquat3D qFrom = ViewTargetRotation(pl.pl_vPosition, m_penViewTargetFrom, m_vViewRatioFrom, mRotation);
      const FLOATquat3D qTo = ViewTargetRotation(pl.pl_vPosition, m_penViewTargetTo, m_vViewRatioTo, mRotation);
      CameraQuaternionToMatrix(Slerp(Clamp(fT, 0.0f, 1.0f), qFrom, qTo), mRotation);
    }

    DecomposeRotationMatrixNoSnap(pl.pl_aOrientation, mRotation);
    PlaceCamera(pl, mRotation);
    if (bCut) {
      en_plLastPlacement = en_plPlacement;
    }
    m_fLastFOV = m_fFOV;
    m_fFOV = fFOV;
  }

  /*------------------------------------------------------------------------------ the loop */

  // The check of the marker loop that starts at "Target": NULL when it can be flown, with its
  // last marker (the one whose "Target" is the first), else the warning.
  const char *CheckMarkerLoop(CEntity *&penLast) const
  {
    CCameraMarker *pcmFirst = CameraMarker(m_penTarget);
    if (pcmFirst == NULL || pcmFirst->m_penTarget == NULL || pcmFirst->m_penTarget == pcmFirst) {
      return "Movable camera requires at least 2 markers in order to work!";
    }
    INDEX ctMarkers = 0, ctNonSkipped = 0;
    CCameraMarker *pcm = pcmFirst;
    while (TRUE) {
      ctMarkers++;
      ctNonSkipped += !pcm->m_bSkipToNext;
      CCameraMarker *pcmNext = CameraMarker(pcm->m_penTarget);
      if (pcmNext == NULL) {
        return "Movable camera - broken link!";
      }
      if (pcmNext == pcmFirst) {
        break;
      }
      if (ctMarkers >= 500) {
        return "Movable camera - invalid marker loop!";
      }
      pcm = pcmNext;
    }
    if (ctMarkers < 2) {
      return "Movable camera requires at least 2 markers in order to work!";
    }
    if (ctNonSkipped == 0) {
      return "Movable camera requires at least 1 non-skipped marker!";
    }
    penLast = pcm;
    return NULL;
  }

  // The camera handed to or taken back from the player it plays for.
  void SendCameraStart(CEntity *penPlayer)
  {
    ECameraStart eStart;
    eStart.penCamera = this;
    penPlayer->SendEvent(eStart);
  }
  void SendCameraStop(CEntity *penPlayer)
  {
    ECameraStop eStop;
    eStop.penCamera = this;
    penPlayer->SendEvent(eStop);
  }

  // The player a trigger is for: its caused-by entity, or the nearest player; NULL when that is
  // no player.
  CEntity *TriggeringPlayer(CEntity *penCaused)
  {
    CEntity *penPlayer = FixupCausedToPlayer(this, penCaused, FALSE);
    return IsDerivedFromClass(penPlayer, "Player") ? penPlayer : NULL;
  }

procedures:
  // Stands still for "Time" seconds. A trigger meanwhile goes on to Main, which starts the play
  // again; one from another player first takes this view back from the one who has it.
  PlayStaticCamera() {
    m_bMoving = FALSE;
    SendCameraStart(m_penPlayer);
    wait(m_tmTime) {
      on (EBegin) : { resume; }
      on (ETimer) : {
        SendCameraStop(m_penPlayer);
        stop;
      }
      on (ETrigger eTrigger) : {
        CEntity *penNew = TriggeringPlayer(eTrigger.penCaused);
        if (penNew != NULL && penNew != m_penPlayer) {
          SendCameraStop(m_penPlayer);
        }
        pass;
      }
      otherwise () : { pass; }
    }
    return;
  }

  // Circles until the rotation time has passed on the camera's clock, then tells its end target.
  PlayAutoRotatingCamera() {
    AddToMovers();
    m_bMoving = TRUE;
    SendCameraStart(m_penPlayer);
    wait() {
      on (EStop) : {
        SendCameraStop(m_penPlayer);
        if (m_penAutoCameraEndTarget != NULL) {
          SendToTarget(m_penAutoCameraEndTarget, m_eetAutoCameraEndEvent, m_penPlayer);
        }
        stop;
      }
      otherwise () : { resume; }
    }
    return;
  }

  // Flies the marker loop from "Target" until a marker marked to stop is reached.
  PlayMovingCamera() {
    SendCameraStart(m_penPlayer);
    CEntity *penLast = NULL;
    const char *strError = CheckMarkerLoop(penLast);
    if (strError != NULL) {
      WarningMessage("%s", strError);
      // the view goes back to the player, who would otherwise keep a camera that never plays
      SendCameraStop(m_penPlayer);
      return;
    }
    m_tmStart = Now();
    m_tmDelta = 0.0f;
    m_bStopMoving = FALSE;
    m_penLast = penLast;
    m_colFadeFrom = ((CCameraMarker *)(CEntity *)m_penTarget)->m_colFade;
    m_colFadeTo = m_colFadeFrom;
    AddToMovers();
    m_bMoving = TRUE;
    wait() {
      on (EStop) : {
        SendCameraStop(m_penPlayer);
        stop;
      }
      otherwise () : { resume; }
    }
    return;
  }

  // The kind of play its properties choose.
  PlayCamera() {
    if (m_bAutoRotation) {
      jump PlayAutoRotatingCamera();
    } else if (m_penTarget != NULL) {
      jump PlayMovingCamera();
    } else {
      jump PlayStaticCamera();
    }
  }

  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0x00000200);
    SetCollisionFlags(0x00100402);
    SetModel(MODEL_CAMERA);
    SetModelMainTexture(TEXTURE_CAMERA);
    en_pmoModelObject->StretchModel(FLOAT3D(5.0f, 5.0f, 5.0f));
    ModelChangeNotify();
    m_fLastFOV = m_fFOV;

    if (m_penTarget != NULL && !IsOfClass(m_penTarget, "Camera Marker")) {
      WarningMessage("Entity '%s' is not of Camera Marker class!", m_penTarget->GetName().str_String);
      m_penTarget = NULL;
    }

    // the markers start first
    if (m_bAutoRotation || m_penTarget != NULL) {
      wait(0.1f) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
        otherwise () : { resume; }
      }
    }

    m_vCentreOffset = FLOAT3D(0.0f, 0.0f, 0.0f);
    CCameraMarker *pcm = CameraMarker(m_penTarget);
    if (pcm != NULL && pcm->m_penViewTarget != NULL) {
      CEntity *penCircled = pcm->m_penViewTarget;
      FLOAT3D vPoint;
      penCircled->GetEntityPointRatio(FLOAT3D(pcm->m_fViewRatioX, pcm->m_fViewRatioY, pcm->m_fViewRatioZ), vPoint, FALSE);
      m_vCentreOffset = vPoint - penCircled->GetPlacement().pl_vPosition;
    }

    wait() {
      on (ETrigger eTrigger) : {
        CEntity *penPlayer = TriggeringPlayer(eTrigger.penCaused);
        if (penPlayer != NULL) {
          m_penPlayer = penPlayer;
          call PlayCamera();
        }
        resume;
      }
      otherwise () : { resume; }
    }
  }
};
