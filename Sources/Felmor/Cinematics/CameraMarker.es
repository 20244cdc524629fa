224
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Marker";

// One point of a moving camera's closed loop: where the camera passes and how it looks there,
// how long the flight to the next marker ("Target") takes and how the curve bends through here.
// The camera reads the marker as it passes; the marker itself does nothing in the game.
class CCameraMarker : CMarker {
name "Camera Marker";
thumbnail "Thumbnails\\CameraMarker.tbn";

properties:
  1 FLOAT m_fDeltaTime "Delta time" 'D' COLOR(0x7F0000FF) = 5.0f,           // 0xE001: above 0.001 after the start
  2 FLOAT m_fBias "Bias" 'B' COLOR(0x7F0000FF) = 0.0f,                      // 0xE002: -1 .. 1 after the start
  3 FLOAT m_fTension "Tension" 'E' COLOR(0x7F0000FF) = 0.0f,                // 0xE003: -1 .. 1
  4 FLOAT m_fContinuity "Continuity" 'C' COLOR(0x7F0000FF) = 0.0f,          // 0xE004: -1 .. 1
  5 BOOL m_bStopMoving "Stop moving" 'O' COLOR(0x7F0000FF) = FALSE,         // 0xE005
  6 FLOAT m_fFOV "FOV" 'F' COLOR(0x7F0000FF) = 90.0f,                       // 0xE006: degrees
  7 BOOL m_bSkipToNext "Skip to next" 'S' COLOR(0x7F0000FF) = FALSE,        // 0xE007
  8 COLOR m_colFade "Fade Color" 'C' COLOR(0x7F0000FF) = 0x00000000,        // 0xE008: alpha 0 no fade
  9 CEntityPointer m_penTrigger "Trigger" 'G' COLOR(0x7F0000FF),            // 0xE009
 10 CEntityPointer m_penViewTarget "View Target" 'V' COLOR(0x7F0000FF),     // 0xE00A
 11 FLOAT3D m_vViewRatio = FLOAT3D(0.0f, 0.0f, 0.0f),                       // 0xE00B: the three ratios, from the start
 12 FLOAT m_fViewRatioX "View pos ratio X" 'X' COLOR(0x7F0000FF) = 0.5f,    // 0xE00C: 0 minimum .. 1 maximum
 13 FLOAT m_fViewRatioY "View pos ratio Y" 'Y' COLOR(0x7F0000FF) = 0.5f,    // 0xE00D
 14 FLOAT m_fViewRatioZ "View pos ratio Z" 'Z' COLOR(0x7F0000FF) = 0.5f,    // 0xE00E

components:
  1 model   MODEL_CAMERAMARKER   "Models\\Editor\\CameraMarker.mdl",
  2 texture TEXTURE_CAMERAMARKER "Models\\Editor\\CameraMarker.tex",

functions:
  // The editor chains new markers through "Target".
  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\CameraMarker.ecl"));
    strTargetProperty = "Target";
    return TRUE;
  }

  SLONG GetUsedMemory(void)
  {
    SLONG slUsedMemory = CMarker::GetUsedMemory();
    slUsedMemory += sizeof(CCameraMarker) - sizeof(CMarker);
    return slUsedMemory;
  }

procedures:
  Main() {
    // a segment is never shorter than 0.001 s, so the camera's division by it is safe
    if (!(m_fDeltaTime > 0.001f)) {
      m_fDeltaTime = 0.001f;
    }
    m_fBias = Clamp(m_fBias, -1.0f, 1.0f);
    m_fTension = Clamp(m_fTension, -1.0f, 1.0f);
    m_fContinuity = Clamp(m_fContinuity, -1.0f, 1.0f);
    m_vViewRatio = FLOAT3D(m_fViewRatioX, m_fViewRatioY, m_fViewRatioZ);

    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_CAMERAMARKER);
    SetModelMainTexture(TEXTURE_CAMERAMARKER);

    if (m_penTarget != NULL && !IsOfClass(m_penTarget, "Camera Marker")) {
      WarningMessage("Entity '%s' is not of Camera Marker class!", m_penTarget->GetName().str_String);
      m_penTarget = NULL;
    }
    return;
  }
};
