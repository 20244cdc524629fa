104
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Marker";

// One point of a ship's route: the ship steers to it, takes from it its new speeds and the rocking
// it changes to (a negative value keeps the ship's own), and stops here when it is a harbour.
class CShipMarker : CMarker {
name "Ship Marker";
thumbnail "Thumbnails\\ShipMarker.tbn";

properties:
  1 BOOL m_bHarbor "Harbor" 'H' COLOR(0x7F0000FF) = FALSE,                       // 0x6801
  2 FLOAT m_fSpeed "Speed [m/s]" 'S' COLOR(0x7F0000FF) = -1.0f,                  // 0x6802
  3 FLOAT m_fRotation "Rotation [deg/s]" 'R' COLOR(0x7F0000FF) = -1.0f,          // 0x6803
  4 FLOAT m_fAcceleration "Acceleration" 'C' COLOR(0x7F0000FF) = 10.0f,          // 0x6804
  5 FLOAT m_fRockingV "Rocking V" 'V' COLOR(0x7F0000FF) = -1.0f,                 // 0x6805
  6 FLOAT m_fRockingA "Rocking A" 'A' COLOR(0x7F0000FF) = -1.0f,                 // 0x6806
  7 FLOAT m_tmRockingChange "Rocking Change Time" COLOR(0x7F0000FF) = 3.0f,      // 0x6807: seconds

components:
  1 model   MODEL_SHIPMARKER   "Models\\Editor\\ShipMarker.mdl",      // 0x6801
  2 texture TEXTURE_SHIPMARKER "Models\\Editor\\ShipMarker.tex",      // 0x6802

functions:
  // The editor extends a route with markers of this class.
  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\ShipMarker.ecl"));
    strTargetProperty = "Target";
    return TRUE;
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_SHIPMARKER);
    SetModelMainTexture(TEXTURE_SHIPMARKER);
    return;
  }
};
