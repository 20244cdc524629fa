610
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Math/Functions.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Cinematics/PyramidSpaceShip.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Marker";

// One point of a pyramid space ship's loop: the placement the ship passes, how long it takes to
// the next one, the shape of the spline through it (tension, continuity, bias), the ship's spin
// there, whether it stops there and what it triggers. Triggered, it sends its ship on from its
// "Target".
class CPyramidSpaceShipMarker : CMarker {
name "Pyramid Space Ship Marker";
thumbnail "Thumbnails\\PyramidSpaceShipMarker.tbn";

properties:
  1 FLOAT m_fDeltaTime "Delta time" 'D' COLOR(0x7F0000FF) = 5.0f,            // 0x26201: seconds to the next marker
  2 FLOAT m_fBias "Bias" 'B' COLOR(0x7F0000FF) = 0.0f,                       // 0x26202
  3 FLOAT m_fTension "Tension" 'E' COLOR(0x7F0000FF) = 0.0f,                 // 0x26203
  4 FLOAT m_fContinuity "Continuity" 'C' COLOR(0x7F0000FF) = 0.0f,           // 0x26204
  5 BOOL m_bStopMoving "Stop moving" 'O' COLOR(0x7F0000FF) = FALSE,          // 0x26205
  6 CEntityPointer m_penTrigger "Trigger" 'G' COLOR(0x7F0000FF),             // 0x26206: triggered when reached
  7 FLOAT m_fRotationSpeed "Rotation speed" 'R' COLOR(0x7F0000FF) = 0.0f,    // 0x26207: degrees a tick
  8 CEntityPointer m_penSpaceShip "Space ship" 'S' COLOR(0x7F0000FF),        // 0x26208: redirected when triggered

components:
  1 model   MODEL_PSSMARKER   "Models\\Editor\\Axis.mdl",
  2 texture TEXTURE_PSSMARKER "Models\\Editor\\Vector.tex",

functions:
  // The editor extends a loop with markers of this class.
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
    if (slPropertyOffset == _offsetof(CMarker, m_penTarget)) {
      return IsDerivedFromClass(penTarget, "Pyramid Space Ship Marker") || IsDerivedFromClass(penTarget, "PyramidSpaceShip");
    }
    return TRUE;
  }

  // A trigger sends the ship on from this marker's successor.
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent == EVENTCODE_ETrigger && m_penSpaceShip != NULL && m_penTarget != NULL) {
      EForcePathMarker eForce;
      eForce.penForcedPathMarker = m_penTarget;
      m_penSpaceShip->SendEvent(eForce);
      return TRUE;
    }
    return FALSE;
  }

procedures:
  Main() {
    // a zero delta would divide the ship's segment time by zero
    if (!(m_fDeltaTime >= 0.001f)) {
      m_fDeltaTime = 0.001f;
    }
    m_fBias = Clamp(m_fBias, -1.0f, 1.0f);
    m_fTension = Clamp(m_fTension, -1.0f, 1.0f);
    m_fContinuity = Clamp(m_fContinuity, -1.0f, 1.0f);

    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_PSSMARKER);
    SetModelMainTexture(TEXTURE_PSSMARKER);
    en_pmoModelObject->StretchModel(FLOAT3D(4.0f, 4.0f, 4.0f));
    ModelChangeNotify();

    if (m_penTarget != NULL && !IsOfClass(m_penTarget, "Pyramid Space Ship Marker")) {
      WarningMessage("Entity '%s' is not of Pyramid Space Ship Marker class!", m_penTarget->GetName().str_String);
      m_penTarget = NULL;
    }
    return;
  }
};
