609
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/LastPositions.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/Quaternion.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/CastRay.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Ska/AnimSet.h>
#include <Engine/World/World.h>
#include <Felmor/Cinematics/CameraPath.h>
#include <Felmor/Cinematics/PyramidSpaceShipMarker.h>

#include <algorithm>
#include <cmath>

// The ship flies the camera's curves (CameraPath.h): a Kochanek-Bartels spline for its position
// and its spin, a spherical quadrangle for its orientation.

// degrees to radians, as the flicker of the beam's flare takes them
static const FLOAT PSS_DEG_TO_RAD = 0.017453292f;
// A path that has not closed after this many markers is no loop.
static const INDEX PSS_MAX_MARKERS = 500;
// Where the beam machine's effects sit, in units of "Stretch": the flare ring's radius and height
// (200 x 0.414657 and 100 x (-1.72731 - 0.25)), the lightnings' start height, the beam's origin
// below the ship and the main flare's height.
static const FLOAT PSS_FLARE_RADIUS = 82.9314f;
static const FLOAT PSS_FLARE_HEIGHT = -197.731f;
static const FLOAT PSS_LIGHTNING_HEIGHT = -172.731f;
static const FLOAT PSS_BEAM_ORIGIN_HEIGHT = -176.648f;
static const FLOAT PSS_MAIN_FLARE_HEIGHT = -201.648f;

// A colour of that byte in all four channels (R, G, B, A).
static COLOR PSS_Grey(ULONG ulByte)
{
  return (ulByte << 24) | (ulByte << 16) | (ulByte << 8) | ulByte;
}

// The marker of a path, or NULL for anything else a stored world may hold there.
static CPyramidSpaceShipMarker *PSS_Marker(CEntity *pen)
{
  return IsDerivedFromClass(pen, "Pyramid Space Ship Marker") ? (CPyramidSpaceShipMarker *)pen : NULL;
}
%}

uses "Engine/Physics/MovableModelEntity";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/Effects/Effector";
uses "Felmor/Level/AnimationChanger";
uses "Felmor/Cinematics/PyramidSpaceShipMarker";

enum PSSState {
  0 PSS_IDLE "Idle",
  1 PSS_MOVING "Moving",
  2 PSS_REACHED_DESTINATION "Reached destination",
  3 PSS_KILLING_BEAM_FIREING "Killing beam fireing",
  4 PSS_KILLING_BEAM_DEACTIVATED "Killing beam deactivated",
  5 PSS_DOORS_CLOSED "Doors closed",
};

// Sends the ship on along the loop that starts at that marker.
event EForcePathMarker {   // 0x2610000
  CEntityPointer penForcedPathMarker,
};

%{
// The four points of the ring of the beam machine: +x, -z, -x, +z.
static const FLOAT _afRingX[4] = {1.0f, 0.0f, -1.0f, 0.0f};
static const FLOAT _afRingZ[4] = {0.0f, -1.0f, 0.0f, 1.0f};
%}

// The final level's space ship: it flies closed loops of its markers on a smooth spline,
// spinning about the vertical as the markers ask, stops where a marker says, opens its doors on
// a trigger and fires its light beam down at a target point, hurting what the beam meets; a
// harmless last beam closes the doors and sends it away along a second path. The whole flight
// lies in its properties, so a saved game goes on in the middle of a segment.
class CPyramidSpaceShip : CMovableModelEntity {
name "PyramidSpaceShip";
thumbnail "Thumbnails\\PyramidSpaceShip.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Pyramid Space Ship",        // 0x26101
  3 FLOAT m_fUnused3 = 0.0f,                                                       // 0x26103, stored only
  5 CEntityPointer m_penBeamHit "Beam hit target marker" 'T' COLOR(0x7F0000FF),     // 0x26105
  6 CEntityPointer m_penLightBeam "Beam model holder" 'B' COLOR(0x7F0000FF),        // 0x26106
  7 FLOAT m_tmBeamFadeStart = -1.0f,                                                // 0x26107: -1 not fading
  8 CEntityPointer m_penHitPlaceFlare "Hit place flare" 'H' COLOR(0x7F0000FF),      // 0x26108
  9 FLOAT m_tmHitFlareStart = -1.0f,                                                // 0x26109: -1 off
 10 FLOAT m_fRingsSpawned = 0.0f,                                                   // 0x2610A
 11 FLOAT m_fUnused11 = 0.0f,                                                       // 0x2610B, stored only
 12 CTString m_strDescription = "",                                                 // 0x2610C
 13 enum PSSState m_eState = PSS_IDLE,                                              // 0x2610D
 14 FLOAT m_fStretch "Stretch" 'S' COLOR(0x7F0000FF) = 1.0f,                        // 0x2610E
 20 BOOL m_bStopMoving = FALSE,                                                     // 0x26114: stop after this tick's move
 21 CEntityPointer m_penTarget "Target" 'T' COLOR(0x7F7FFFFF),                      // 0x26115: the segment's end while flying
 29 CEntityPointer m_penFlyAwayTarget "Fly away path marker" COLOR(0x7F7FFFFF),     // 0x2611D
 22 CEntityPointer m_penLast,                                                       // 0x26116: the segment's start
 23 BOOL m_bMoving = FALSE,                                                         // 0x26117
 24 FLOAT m_fRotationAngle = 0.0f,                                                  // 0x26118: degrees spun
 25 FLOAT m_fLastRotationSpeed = 0.0f,                                              // 0x26119
 26 FLOAT m_fRotationSpeed = 0.0f,                                                  // 0x2611A: degrees a tick
 27 BOOL m_bUnused27 = TRUE,                                                        // 0x2611B, stored only
 28 FLOAT m_tmLastRing = 0.0f,                                                      // 0x2611C
 30 FLOAT m_tmStart = 0.0f,                                                         // 0x2611E: the segment's start time
 31 FLOAT m_tmDelta = 0.0f,                                                         // 0x2611F: its length
 32 FLOAT3D m_vPosFrom = FLOAT3D(0.0f, 0.0f, 0.0f),                                 // 0x26120
 33 FLOAT3D m_vPosTo = FLOAT3D(0.0f, 0.0f, 0.0f),                                   // 0x26121
 34 FLOAT3D m_vTangentFrom = FLOAT3D(0.0f, 0.0f, 0.0f),                             // 0x26122
 35 FLOAT3D m_vTangentTo = FLOAT3D(0.0f, 0.0f, 0.0f),                               // 0x26123
 36 FLOATquat3D m_qRotFrom = FLOATquat3D(0.0f, 0.0f, 0.0f, 0.0f),                  // 0x26124
 37 FLOATquat3D m_qRotTo = FLOATquat3D(0.0f, 0.0f, 0.0f, 0.0f),                    // 0x26125
 38 FLOATquat3D m_qInnerFrom = FLOATquat3D(0.0f, 0.0f, 0.0f, 0.0f),                // 0x26126
 39 FLOATquat3D m_qInnerTo = FLOATquat3D(0.0f, 0.0f, 0.0f, 0.0f),                  // 0x26127
 40 FLOAT m_fRotationFrom = 0.0f,                                                   // 0x26128
 41 FLOAT m_fRotationTo = 0.0f,                                                     // 0x26129
 42 FLOAT m_fRotationTangentFrom = 0.0f,                                            // 0x2612A
 43 FLOAT m_fRotationTangentTo = 0.0f,                                              // 0x2612B
 50 CSoundObject m_soPlates,                                                        // 0x26132
 51 CSoundObject m_soProbe,                                                         // 0x26133
 52 CSoundObject m_soBeam,                                                          // 0x26134
 53 CSoundObject m_soSpare,                                                         // 0x26135: set up, never played
 54 BOOL m_bHarmlessBeam = FALSE,                                                   // 0x26136
 55 BOOL m_bSkipWaits = FALSE,                                                      // 0x26137
 56 FLOAT m_fWaitAfterKillingBeam "Wait after auto killing beam" 'W' COLOR(0x7F0000FF) = 1.0f,   // 0x26138
 60 BOOL m_bInvisible "Invisible" 'I' COLOR(0x7F0000FF) = FALSE,                    // 0x2613C

components:
  1 model   MODEL_SPACESHIP        "Models\\CutSequences\\SpaceShip\\SpaceShip.mdl",
  2 model   MODEL_BODY             "Models\\CutSequences\\SpaceShip\\Body.mdl",
  3 texture TEXTURE_BODY           "Models\\CutSequences\\SpaceShip\\Body.tex",
  4 model   MODEL_DOOR             "Models\\CutSequences\\SpaceShip\\Door.mdl",
  5 texture TEXTURE_DOOR           "Models\\CutSequences\\SpaceShip\\Door.tex",
  6 model   MODEL_BEAMMACHINE      "Models\\CutSequences\\SpaceShip\\BeamMachine.mdl",
  7 texture TEXTURE_BEAMMACHINE    "Models\\CutSequences\\SpaceShip\\BeamMachine.tex",
  8 model   MODEL_BEAMRIM          "Models\\CutSequences\\SpaceShip\\BeamMachineRim.mdl",
  9 texture TEXTURE_BEAMRIM        "Models\\CutSequences\\SpaceShip\\BeamMachineRim.tex",
 10 class   CLASS_EFFECTOR         "Classes\\Effector.ecl",
 11 model   MODEL_FILLIN           "Models\\CutSequences\\SpaceShip\\Fillin.mdl",
 20 sound   SOUND_PLATES           "Sounds\\CutSequences\\SpaceShip\\SSPlates.wav",
 21 sound   SOUND_PROBE            "Sounds\\CutSequences\\SpaceShip\\SSProbe.wav",
 22 sound   SOUND_BEAM             "Sounds\\CutSequences\\SpaceShip\\LaserBeam.wav",
 23 sound   SOUND_WARMUP           "Sounds\\CutSequences\\SpaceShip\\Warmup.wav",

functions:
  /*------------------------------------------------------------------ what the engine asks */

  void Precache(void)
  {
    PrecacheModel(MODEL_SPACESHIP);
    PrecacheModel(MODEL_BODY);
    PrecacheModel(MODEL_DOOR);
    PrecacheModel(MODEL_BEAMMACHINE);
    PrecacheModel(MODEL_BEAMRIM);
    PrecacheModel(MODEL_FILLIN);
    PrecacheTexture(TEXTURE_BODY);
    PrecacheTexture(TEXTURE_DOOR);
    PrecacheTexture(TEXTURE_BEAMMACHINE);
    PrecacheTexture(TEXTURE_BEAMRIM);
    PrecacheClass(CLASS_EFFECTOR, EET_SIZING_RING_FLARE);
    PrecacheClass(CLASS_EFFECTOR, EET_SIZING_BIG_BLUE_FLARE);
    PrecacheClass(CLASS_EFFECTOR, EET_LIGHTNING);
    PrecacheClass(CLASS_EFFECTOR, EET_MOVING_RING);
    PrecacheSound(SOUND_PLATES);
    PrecacheSound(SOUND_PROBE);
    PrecacheSound(SOUND_BEAM);
    PrecacheSound(SOUND_WARMUP);
  }

  // Refreshed on every call: the target may have been renamed or removed since.
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = ((CPyramidSpaceShip *)this)->m_strDescription;
    strDescription.PrintF("-><none>");
    if (m_penTarget != NULL) {
      strDescription.PrintF("->%s", m_penTarget->GetName().str_String);
    }
    return m_strDescription;
  }

  BOOL MovesByTargetedRoute(CTString &strTargetProperty) const
  {
    strTargetProperty = "Target";
    return TRUE;
  }

  // The editor lays a loop by dropping markers that chain through their "Target".
  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\PyramidSpaceShipMarker.ecl"));
    strTargetProperty = "Target";
    return TRUE;
  }

  BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget)
  {
    if (penTarget == NULL) {
      return FALSE;
    }
    if (slPropertyOffset == _offsetof(CPyramidSpaceShip, m_penTarget) ||
        slPropertyOffset == _offsetof(CPyramidSpaceShip, m_penFlyAwayTarget)) {
      return IsDerivedFromClass(penTarget, "Pyramid Space Ship Marker");
    }
    return TRUE;
  }

  CPlacement3D GetLerpedPlacement(void) const
  {
    return CMovableEntity::GetLerpedPlacement();
  }

  // The ship is moved by its flight alone, never by physics.
  void PreMoving(void)
  {
    en_plLastPlacement = GetPlacement();
  }

  void DoMoving(void)
  {
    if (!m_bMoving) {
      return;
    }
    FlyOneTick();
  }

  void PostMoving(void)
  {
    if (!m_bMoving) {
      return;
    }
    if (en_plpLastPositions != NULL) {
      en_plpLastPositions->AddPosition(en_vNextPosition);
    }
    if (m_bStopMoving) {
      StopWhereItIs();
      m_eState = PSS_REACHED_DESTINATION;
    }
  }

  // Only the two holders are tinted; the ship is shaded as usual.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    FLOAT fStrength = 1.0f;
    CEntity *penBeam = Holder(m_penLightBeam);
    if (penBeam != NULL && penBeam->en_pmoModelObject != NULL && m_tmBeamFadeStart > -1.0f) {
      fStrength = 1.0f - std::min((tmNow - m_tmBeamFadeStart) * 0.5f, 1.0f);
      const ULONG ulByte = (ULONG)(INDEX)(255.0f * fStrength) & 0xFF;
      penBeam->en_pmoModelObject->mo_colBlendColor = PSS_Grey(ulByte);
    }
    CEntity *penFlare = Holder(m_penHitPlaceFlare);
    if (penFlare != NULL && penFlare->en_pmoModelObject != NULL && m_tmHitFlareStart > -1.0f) {
      const FLOAT fD = tmNow - m_tmHitFlareStart;
      const FLOAT fFlicker = (sinf(2000.0f * fD * PSS_DEG_TO_RAD) * 0.5f + 0.5f) *
                             (sinf(1333.0f * fD * PSS_DEG_TO_RAD) * 0.5f + 0.5f) * 55.0f + 200.0f;
      const ULONG ulByte = (ULONG)(INDEX)(fStrength * fFlicker) & 0xFF;
      penFlare->en_pmoModelObject->mo_colBlendColor = PSS_Grey(ulByte);
    }
    return FALSE;
  }

  /*------------------------------------------------------------------ the flight */

  // Starts the loop at that marker: "Target" and the state first, then the loop check, whose
  // failures leave the rest as it was.
  void InitializePathMoving(CEntity *penFirst)
  {
    m_penTarget = penFirst;
    m_eState = PSS_MOVING;
    if (penFirst == NULL) {
      return;
    }
    CPyramidSpaceShipMarker *pmFirst = PSS_Marker(penFirst);
    if (pmFirst == NULL) {
      WarningMessage("Space ship path - broken link!");
      return;
    }
    if (pmFirst->m_penTarget == NULL || pmFirst->m_penTarget == pmFirst) {
      WarningMessage("Space ship path requires at least 2 markers in order to work!");
      return;
    }
    CPyramidSpaceShipMarker *pmLast = pmFirst;
    INDEX ctMarkers = 1;
    while (TRUE) {
      CPyramidSpaceShipMarker *pmNext = PSS_Marker(pmLast->m_penTarget);
      if (pmNext == NULL) {
        WarningMessage("Space ship path - broken link!");
        return;
      }
      if (pmNext == pmFirst) {
        break;
      }
      if (ctMarkers >= PSS_MAX_MARKERS) {
        WarningMessage("Space ship path - invalid marker loop!");
        return;
      }
      pmLast = pmNext;
      ctMarkers++;
    }
    m_tmStart = _pTimer->CurrentTick();
    m_tmDelta = 0.0f;
    m_bStopMoving = FALSE;
    m_penLast = pmLast;
    m_bMoving = TRUE;
    AddToMovers();
  }

  // The flight ends here and the ship leaves the movers.
  void StopWhereItIs(void)
  {
    m_bMoving = FALSE;
    en_ulFlags |= ENF_ATREST;
    en_plLastPlacement = GetPlacement();
  }

  void FlyOneTick(void)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (tmNow > m_tmStart + m_tmDelta - 1.5f * CTimer::TickQuantum) {
      if (!AdvanceToNextMarker()) {
        return;
      }
    }
    // the segment's curves at t, extrapolated past its end while the schedule catches up
    const FLOAT fT = (tmNow - m_tmStart) / m_tmDelta;
    const FLOAT3D vPos = CameraHermite(fT, m_vPosFrom, m_vPosTo, m_vTangentFrom, m_vTangentTo);
    const FLOAT fSpin = CameraHermite(fT, m_fRotationFrom, m_fRotationTo, m_fRotationTangentFrom, m_fRotationTangentTo);
    // the ends and the inner points by the skeletal animations' slerp, then the camera's blend
    const FLOATquat3D qOuter = Slerp(fT, m_qRotFrom, m_qRotTo);
    const FLOATquat3D qInner = Slerp(fT, m_qInnerFrom, m_qInnerTo);
    const FLOATquat3D q = Slerp(2.0f * fT * (1.0f - fT), qOuter, qInner);
    FLOATmatrix3D mSpline;
    q.ToMatrix(mSpline);
    FLOATmatrix3D mSpin;
    MakeRotationMatrixFast(mSpin, ANGLE3D(m_fRotationAngle, 0.0f, 0.0f));
    const FLOATmatrix3D mRotation = mSpin * mSpline;

    en_vNextPosition = vPos;
    en_mNextRotation = mRotation;
    CacheNearPolygons();
    CPlacement3D plNew;
    plNew.pl_vPosition = vPos;
    DecomposeRotationMatrixNoSnap(plNew.pl_aOrientation, mRotation);
    SetPlacement_internal(plNew, mRotation, TRUE);

    m_fLastRotationSpeed = m_fRotationSpeed;
    m_fRotationSpeed = fSpin;
    m_fRotationAngle += fSpin;
  }

  // The ship reaches "Target": the next segment's schedule and curves. A link that is gone or
  // leads to something other than a marker stops the ship where it is; FALSE then.
  BOOL AdvanceToNextMarker(void)
  {
    CPyramidSpaceShipMarker *pmPrev = PSS_Marker(m_penLast);
    CPyramidSpaceShipMarker *pmCur = PSS_Marker(m_penTarget);
    CPyramidSpaceShipMarker *pmNext = pmCur == NULL ? NULL : PSS_Marker(pmCur->m_penTarget);
    CPyramidSpaceShipMarker *pmAfter = pmNext == NULL ? NULL : PSS_Marker(pmNext->m_penTarget);
    if (pmPrev == NULL || pmCur == NULL || pmNext == NULL || pmAfter == NULL) {
      WarningMessage("Space ship path - broken link!");
      StopWhereItIs();
      return FALSE;
    }
    SendToTarget(pmCur->m_penTrigger, EET_TRIGGER_EVENT, NULL);
    m_penTarget = pmNext;
    m_penLast = pmCur;
    m_tmStart += m_tmDelta;
    m_tmDelta = pmCur->m_fDeltaTime;

    // Kochanek-Bartels tangents, outgoing at cur and incoming at next
    const CameraSplineWeights cswOut = CameraOutgoingWeights(pmCur->m_fTension, pmCur->m_fContinuity, pmCur->m_fBias);
    const CameraSplineWeights cswIn = CameraIncomingWeights(pmNext->m_fTension, pmNext->m_fContinuity, pmNext->m_fBias);
    const FLOAT fScaleOut = CameraOutgoingScale(pmPrev->m_fDeltaTime, pmCur->m_fDeltaTime);
    const FLOAT fScaleIn = CameraIncomingScale(pmCur->m_fDeltaTime, pmNext->m_fDeltaTime);

    const FLOAT3D vPrev = pmPrev->GetPlacement().pl_vPosition;
    const FLOAT3D vCur = pmCur->GetPlacement().pl_vPosition;
    const FLOAT3D vNext = pmNext->GetPlacement().pl_vPosition;
    const FLOAT3D vAfter = pmAfter->GetPlacement().pl_vPosition;
    m_vPosFrom = vCur;
    m_vPosTo = vNext;
    m_vTangentFrom = CameraTangent(fScaleOut, cswOut, vCur - vPrev, vNext - vCur);
    m_vTangentTo = CameraTangent(fScaleIn, cswIn, vNext - vCur, vAfter - vNext);

    const FLOAT fRPrev = pmPrev->m_fRotationSpeed, fRCur = pmCur->m_fRotationSpeed;
    const FLOAT fRNext = pmNext->m_fRotationSpeed, fRAfter = pmAfter->m_fRotationSpeed;
    m_fRotationFrom = fRCur;
    m_fRotationTo = fRNext;
    m_fRotationTangentFrom = CameraTangent(fScaleOut, cswOut, fRCur - fRPrev, fRNext - fRCur);
    m_fRotationTangentTo = CameraTangent(fScaleIn, cswIn, fRNext - fRCur, fRAfter - fRNext);

    // the orientations on the shorter arcs, and the inner control points of the squad curve
    FLOATquat3D aq[4];
    aq[0] = CameraAnglesToQuaternion(pmPrev->GetPlacement().pl_aOrientation);
    aq[1] = CameraAnglesToQuaternion(pmCur->GetPlacement().pl_aOrientation);
    aq[2] = CameraAnglesToQuaternion(pmNext->GetPlacement().pl_aOrientation);
    aq[3] = CameraAnglesToQuaternion(pmAfter->GetPlacement().pl_aOrientation);
    CameraFixSigns(aq);
    const CameraRotationSegment crs = CameraRotationControls(aq, fScaleOut, cswOut, fScaleIn, cswIn);
    m_qRotFrom = crs.crs_qRotFrom;
    m_qRotTo = crs.crs_qRotTo;
    m_qInnerFrom = crs.crs_qInnerFrom;
    m_qInnerTo = crs.crs_qInnerTo;

    // a stop marker holds the ship only when it comes without spin
    if (pmCur->m_bStopMoving && m_fRotationSpeed == 0.0f) {
      m_bStopMoving = TRUE;
    }
    return TRUE;
  }

  /*------------------------------------------------------------------ models and effects */

  // The size of every model of the ship.
  FLOAT3D ModelStretch(void)
  {
    const FLOAT fS2 = m_fStretch * m_fStretch;
    return FLOAT3D(200.0f * fS2, 100.0f * fS2, 200.0f * fS2);
  }

  // The attachment at that position, NULL when there is none.
  CAttachmentModelObject *Attachment(INDEX iPosition)
  {
    CModelObject *pmo = en_pmoModelObject;
    return pmo == NULL ? NULL : pmo->GetAttachmentModel(iPosition);
  }

  // A model and texture attached at that position and stretched to the ship's size, unless one
  // is there already.
  void AttachStretched(INDEX iPosition, ULONG ulIDModel, ULONG ulIDTexture)
  {
    if (Attachment(iPosition) == NULL) {
      AddAttachment(iPosition, ulIDModel, ulIDTexture);
    }
    CAttachmentModelObject *pamo = Attachment(iPosition);
    if (pamo != NULL) {
      pamo->amo_moModelObject.StretchModel(ModelStretch());
    }
  }

  void RemoveAttachmentIfPresent(INDEX iPosition)
  {
    if (Attachment(iPosition) != NULL) {
      RemoveAttachment(iPosition);
    }
  }

  // The eight doors play that animation once.
  void PlayDoorAnimation(INDEX iAnim)
  {
    for (INDEX iDoor = 3; iDoor <= 10; iDoor++) {
      CAttachmentModelObject *pamo = Attachment(iDoor);
      if (pamo != NULL) {
        pamo->amo_moModelObject.PlayAnim(iAnim, 0);
      }
    }
  }

  FLOAT DoorAnimationLength(INDEX iAnim)
  {
    CAttachmentModelObject *pamo = Attachment(3);
    return pamo == NULL ? 0.0f : pamo->amo_moModelObject.GetAnimLength(iAnim);
  }

  FLOAT ProbeAnimationLength(INDEX iAnim)
  {
    return en_pmoModelObject->GetAnimLength(iAnim);
  }

  // The ship's child lights start their looping animations: "Pulsating" 3, "Motors" 4.
  void StartChildLights(void)
  {
    FOREACHINLIST(CEntity, en_lnInParent, en_lhChildren, itenChild) {
      CEntity *penChild = &*itenChild;
      if (!IsOfClass(penChild, "Light")) {
        continue;
      }
      INDEX iAnim = -1;
      if (penChild->GetName() == "Pulsating") {
        iAnim = 3;
      } else if (penChild->GetName() == "Motors") {
        iAnim = 4;
      }
      if (iAnim >= 0) {
        EChangeAnim eChange;
        eChange.iDiffuseLightAnim = iAnim;
        eChange.bDiffuseLightLoop = TRUE;
        penChild->SendEvent(eChange);
      }
    }
  }

  // A point of the beam machine given in the ship's frame, in units of "Stretch".
  CPlacement3D ShipPoint(FLOAT fX, FLOAT fY, FLOAT fZ)
  {
    CPlacement3D pl(FLOAT3D(fX, fY, fZ) * m_fStretch, ANGLE3D(0.0f, 0.0f, 0.0f));
    pl.RelativeToAbsolute(GetPlacement());
    return pl;
  }

  // Where the beam leaves the ship: straight below it, whichever way it is turned.
  FLOAT3D BeamOrigin(void)
  {
    return GetPlacement().pl_vPosition + FLOAT3D(0.0f, PSS_BEAM_ORIGIN_HEIGHT * m_fStretch, 0.0f);
  }

  // The four points of the ring of the beam machine at that height: +x, -z, -x, +z.
  CPlacement3D RingPoint(INDEX iPoint, FLOAT fHeight)
  {
    return ShipPoint(_afRingX[iPoint] * PSS_FLARE_RADIUS, fHeight, _afRingZ[iPoint] * PSS_FLARE_RADIUS);
  }

  void SpawnEffector(const CPlacement3D &pl, enum EffectorEffectType eetType, FLOAT tmLifeTime, FLOAT fSize,
                     INDEX ctCount, const FLOAT3D &vDestination)
  {
    CEntity *penEffector = CreateEntity(pl, CLASS_EFFECTOR);
    ESpawnEffector ese;
    ese.eetType = eetType;
    ese.tmLifeTime = tmLifeTime;
    ese.fSize = fSize;
    ese.ctCount = ctCount;
    ese.vDestination = vDestination;
    penEffector->Initialize(ese);
  }

  void SpawnBeamMachineFlares(void)
  {
    for (INDEX iFlare = 0; iFlare < 4; iFlare++) {
      ESpawnEffector eseDefaults;
      SpawnEffector(RingPoint(iFlare, PSS_FLARE_HEIGHT), EET_SIZING_RING_FLARE, 10.5f, eseDefaults.fSize,
                    eseDefaults.ctCount, eseDefaults.vDestination);
    }
  }

  void SpawnBeamMachineMainFlare(void)
  {
    ESpawnEffector eseDefaults;
    SpawnEffector(ShipPoint(0.0f, PSS_MAIN_FLARE_HEIGHT, 0.0f), EET_SIZING_BIG_BLUE_FLARE, 20.0f, 1.0f,
                  eseDefaults.ctCount, eseDefaults.vDestination);
  }

  void SpawnBeamMachineLightnings(void)
  {
    const FLOAT3D vEnd = ShipPoint(0.0f, PSS_BEAM_ORIGIN_HEIGHT, 0.0f).pl_vPosition;
    for (INDEX iLightning = 0; iLightning < 4; iLightning++) {
      SpawnEffector(RingPoint(iLightning, PSS_LIGHTNING_HEIGHT), EET_LIGHTNING, 11.5f, 16.0f, 16, vEnd);
    }
  }

  void SpawnBeamMachineMainLightning(void)
  {
    if (m_penBeamHit == NULL) {
      return;
    }
    const CPlacement3D pl(m_penBeamHit->GetPlacement().pl_vPosition, ANGLE3D(0.0f, 0.0f, 0.0f));
    SpawnEffector(pl, EET_LIGHTNING, 8.0f, 32.0f, 32, BeamOrigin());
  }

  void SpawnMovingRing(void)
  {
    if (m_penBeamHit == NULL) {
      return;
    }
    SpawnEffector(CPlacement3D(BeamOrigin(), ANGLE3D(0.0f, 0.0f, 0.0f)), EET_MOVING_RING, 8.0f, 16.0f, 2,
                  m_penBeamHit->GetPlacement().pl_vPosition);
  }

  // The beam and flare holders are used only when they are model holders.
  CEntity *Holder(CEntity *pen)
  {
    return IsOfClass(pen, "ModelHolder2") ? pen : NULL;
  }

  void TurnOnLightBeam(void)
  {
    CEntity *penBeam = Holder(m_penLightBeam);
    if (penBeam == NULL) {
      return;
    }
    penBeam->SwitchToModel();
    if (penBeam->en_pmoModelObject != NULL) {
      penBeam->en_pmoModelObject->mo_colBlendColor = (COLOR)0xFFFFFFFF;
    }
  }

  void TurnOffLightBeam(void)
  {
    m_tmBeamFadeStart = -1.0f;
    CEntity *penBeam = Holder(m_penLightBeam);
    if (penBeam != NULL) {
      penBeam->SwitchToEditorModel();
    }
  }

  void ShowBeamMachineHitFlare(void)
  {
    CEntity *penFlare = Holder(m_penHitPlaceFlare);
    if (penFlare != NULL && penFlare->en_pmoModelObject != NULL) {
      penFlare->SwitchToModel();
    }
  }

  void HideBeamMachineHitFlare(void)
  {
    m_tmHitFlareStart = -1.0f;
    CEntity *penFlare = Holder(m_penHitPlaceFlare);
    if (penFlare != NULL && penFlare->en_pmoModelObject != NULL) {
      penFlare->SwitchToEditorModel();
      penFlare->en_pmoModelObject->mo_colBlendColor = (COLOR)0xFFFFFFFF;
    }
  }

  // The beam machine, never shown apart from the doors' sequences.
  void ShowBeamMachine(void)
  {
    AttachStretched(2, MODEL_BEAMRIM, TEXTURE_BEAMRIM);
    AttachStretched(1, MODEL_BEAMMACHINE, TEXTURE_BEAMMACHINE);
  }

  void HideBeamMachine(void)
  {
    RemoveAttachmentIfPresent(2);
    RemoveAttachmentIfPresent(1);
  }

  // One tick of the beam: what it meets between the ship and the target point is hurt and told.
  void BeamHit(void)
  {
    if (m_bHarmlessBeam || m_penBeamHit == NULL) {
      return;
    }
    const FLOAT3D vOrigin = BeamOrigin();
    const FLOAT3D vTarget = m_penBeamHit->GetPlacement().pl_vPosition;
    CCastRay crRay(this, vOrigin, vTarget);
    crRay.cr_bStopAtTranslucentPassable = FALSE;
    crRay.cr_ttModelTest = CRT_COLLISIONBOX;
    crRay.cr_fTestRadius = 16.0f;
    GetWorld()->CastRay(crRay);
    if (crRay.cr_penHit == NULL) {
      return;
    }
    CEntityPointer penHit = crRay.cr_penHit;
    FLOAT3D vDirection = vOrigin - vTarget;
    vDirection.SafeNormalize();
    const FLOAT fDamage = 10000.0f / GetGameDamageMultiplier() * CTimer::TickQuantum * 2.0f * 0.0625f;
    InflictDirectDamage(penHit, this, DMT_BULLET, fDamage, FLOAT3D(0.0f, 0.0f, 0.0f), vDirection);
    penHit->SendEvent(EHitBySpaceShipBeam());
  }

  // The beam sound fades with the beam.
  void FadeBeamSound(void)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    FLOAT fRatio = 0.0f;
    if (tmNow > m_tmBeamFadeStart) {
      fRatio = Clamp(1.0f - (tmNow - m_tmBeamFadeStart) / 2.0f, 0.0f, 1.0f);
    }
    m_soBeam.Set3DParameters(1000.0f, 250.0f, 2.0f * fRatio, 1.0f);
  }

procedures:
  // The intro: the whole sequence at once, without the waits of the warm-up.
  MPIntro() {
    SwitchToModel();
    m_bSkipWaits = TRUE;
    autocall OpenDoors() EReturn;
    autocall FireLightBeam() EReturn;
    m_eState = PSS_KILLING_BEAM_DEACTIVATED;
    autowait(m_fWaitAfterKillingBeam);
    // harmless: it ends by closing the doors
    autocall FireLightBeam() EReturn;
    m_bSkipWaits = FALSE;
    // the fill-in is gone, so this only starts the fly-away path again
    autocall CloseDoors() EReturn;
    return EReturn();
  }

  // Does not wait for the doors.
  OpenDoors() {
    // 1.-2.
    if (Attachment(11) == NULL) {
      AddAttachment(11, MODEL_FILLIN, TEXTURE_BODY);
      en_pmoModelObject->StretchModel(ModelStretch());
    }
    ShowBeamMachine();
    // 3.
    if (m_bSkipWaits) {
      PlayDoorAnimation(3);
    } else {
      PlaySound(m_soPlates, SOUND_PLATES, SPF_3D);
      PlayDoorAnimation(1);
    }
    // 4.
    StartChildLights();
    // 5.
    m_eState = PSS_KILLING_BEAM_FIREING;
    return EReturn();
  }

  CloseDoors() {
    m_eState = PSS_DOORS_CLOSED;
    if (Attachment(11) != NULL) {
      PlaySound(m_soPlates, SOUND_PLATES, SPF_3D);
      PlayDoorAnimation(2);
      autowait(DoorAnimationLength(2));
      RemoveAttachmentIfPresent(11);
    }
    HideBeamMachine();
    InitializePathMoving(m_penFlyAwayTarget);
    return EReturn();
  }

  FireLightBeam() {
    // 1.
    if (m_eState == PSS_KILLING_BEAM_DEACTIVATED) {
      m_bHarmlessBeam = TRUE;
    }
    if (m_eState == PSS_DOORS_CLOSED) {
      return EReturn();
    }
    // 2. the probe
    if (m_bSkipWaits) {
      en_pmoModelObject->PlayAnim(3, 0);
    } else {
      PlaySound(m_soProbe, SOUND_PROBE, SPF_3D);
      en_pmoModelObject->PlayAnim(1, 0);
      autowait(ProbeAnimationLength(1));
    }
    // 3. warm-up
    if (!m_bSkipWaits) {
      PlaySound(m_soProbe, SOUND_WARMUP, SPF_3D);
    }
    SpawnBeamMachineFlares();
    if (!m_bSkipWaits) {
      autowait(2.0f);
    }
    // 4.
    SpawnBeamMachineLightnings();
    if (!m_bSkipWaits) {
      autowait(1.5f);
    }
    // 5.
    SpawnBeamMachineMainFlare();
    if (!m_bSkipWaits) {
      autowait(1.0f);
    }
    // 6. the beam comes on
    TurnOnLightBeam();
    if (!m_bHarmlessBeam) {
      SpawnBeamMachineMainLightning();
    }
    m_soBeam.Set3DParameters(1000.0f, 250.0f, 2.0f, 1.0f);
    PlaySound(m_soBeam, SOUND_BEAM, SPF_3D | SPF_LOOP);
    ShowBeamMachineHitFlare();
    m_tmHitFlareStart = _pTimer->CurrentTick();
    m_fRingsSpawned = 0.0f;
    // 7. a ring every half second, a hit every tick
    while (_pTimer->CurrentTick() < m_tmHitFlareStart + 8.0f) {
      if (m_fRingsSpawned < 16.0f) {
        SpawnMovingRing();
        m_fRingsSpawned += 1.0f;
      }
      m_tmLastRing = _pTimer->CurrentTick();
      while (_pTimer->CurrentTick() < m_tmLastRing + 0.49f) {
        autowait(CTimer::TickQuantum);
        BeamHit();
      }
    }
    // 8. the fade
    m_tmBeamFadeStart = _pTimer->CurrentTick();
    while (_pTimer->CurrentTick() < m_tmBeamFadeStart + 2.0f) {
      autowait(CTimer::TickQuantum);
      FadeBeamSound();
    }
    // 9.
    TurnOffLightBeam();
    HideBeamMachineHitFlare();
    autowait(2.0f);
    // 10. the probe retracts
    en_pmoModelObject->PlayAnim(2, 0);
    PlaySound(m_soProbe, SOUND_PROBE, SPF_3D);
    autowait(ProbeAnimationLength(2));
    // 11.
    m_tmHitFlareStart = -1.0f;
    m_tmBeamFadeStart = -1.0f;
    if (m_bHarmlessBeam) {
      // CloseDoors returns to this procedure's caller
      jump CloseDoors();
    }
    return EReturn();
  }

  Main() {
    // 1.
    InitAsEditorModel();
    SetPhysicsFlags(EPF_ISMOVABLE);
    SetCollisionFlags(0x3F840);
    m_bSkipWaits = FALSE;
    en_fAcceleration = 1000000.0f;
    en_fDeceleration = 1000000.0f;
    // 2.
    m_soBeam.Set3DParameters(1000.0f, 250.0f, 2.0f, 1.0f);
    m_soProbe.Set3DParameters(1000.0f, 250.0f, 1.0f, 1.0f);
    m_soPlates.Set3DParameters(1000.0f, 250.0f, 1.0f, 1.0f);
    m_soSpare.Set3DParameters(1000.0f, 250.0f, 2.0f, 1.0f);
    // 3. the body and the eight doors
    SetModel(MODEL_SPACESHIP);
    SetModelMainTexture(TEXTURE_BODY);
    AddAttachment(0, MODEL_BODY, TEXTURE_BODY);
    for (INDEX iDoor = 3; iDoor <= 10; iDoor++) {
      AddAttachment(iDoor, MODEL_DOOR, TEXTURE_DOOR);
    }
    en_pmoModelObject->StretchModel(ModelStretch());
    ModelChangeNotify();
    // 4.
    m_bMoving = FALSE;
    m_eState = PSS_IDLE;
    m_bHarmlessBeam = FALSE;
    autowait(0.25f);
    // 5.
    TurnOffLightBeam();
    HideBeamMachineHitFlare();
    wait() {
      on (EBegin) : { resume; }
      on (EActivate) : {
        if (!m_bInvisible) {
          SwitchToModel();
        }
        InitializePathMoving(m_penTarget);
        resume;
      }
      on (EDeactivate) : {
        m_eState = PSS_KILLING_BEAM_DEACTIVATED;
        resume;
      }
      on (EEnvironmentStart) : {
        call MPIntro();
      }
      on (EEnvironmentStop) : {
        m_bMoving = FALSE;
        resume;
      }
      on (ETrigger) : {
        if (m_eState == PSS_REACHED_DESTINATION) {
          call OpenDoors();
        } else if (m_eState == PSS_KILLING_BEAM_FIREING || m_eState == PSS_KILLING_BEAM_DEACTIVATED) {
          call FireLightBeam();
        }
        resume;
      }
      on (EForcePathMarker eForce) : {
        if (m_eState != PSS_IDLE) {
          m_penTarget = eForce.penForcedPathMarker;
          InitializePathMoving(eForce.penForcedPathMarker);
        }
        resume;
      }
      on (EReturn) : { resume; }
    }
  }
};
