102
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Marker";

// One point of a moving brush's route: the placement the brush travels to, and what changes for
// the leg that starts here. A negative number keeps the brush's own value. The brush reads the
// marker when it gets here; the marker itself does nothing in the game.
class CMovingBrushMarker : CMarker {
name "Moving Brush Marker";
thumbnail "Thumbnails\\MovingBrushMarker.tbn";

properties:
  1 BOOL m_bInverseRotate "Inverse Rotate" 'R' COLOR(0x7F0000FF) = FALSE,                     // 0x6601
  2 FLOAT m_fSpeed "Speed" 'S' COLOR(0x7F0000FF) = -1.0f,                                     // 0x6602: above 0
  3 FLOAT m_fWaitTime "Wait time" 'W' COLOR(0x7F0000FF) = -1.0f,                              // 0x6603: 0 or more
  4 BOOL m_bStopMoving "Stop moving" 'O' COLOR(0x7F0000FF) = FALSE,                           // 0x6604
  6 enum BoolEType m_betMoveOnTouch "Move on touch" 'M' COLOR(0x7F0000FF) = BOOLE_IGNORE,     // 0x6606
  7 FLOAT m_fBlockDamage "Block damage" 'D' COLOR(0x7F0000FF) = -1.0f,                        // 0x6607: 0 or more
  8 FLOAT m_fBankingRotationSpeed "Banking rotation speed" COLOR(0x7F0000FF) = -1.0f,          // 0x6608: 0 or more
  9 BOOL m_bBankingClockwise "Banking rotation clockwise" COLOR(0x7F0000FF) = TRUE,           // 0x6609
 14 BOOL m_bDontUseMarkerOrientation "Don't use marker orientation" COLOR(0x7F0000FF) = FALSE, // 0x660E
 10 enum EventEType m_eetMarkerEvent "Marker Event - Type" 'J' COLOR(0x7F0000FF) = EET_DONT_SEND_EVENT, // 0x660A
 11 CEntityPointer m_penMarkerEventTarget "Marker Event - Target" 'K' COLOR(0x7F0000FF),      // 0x660B
 16 enum EventEType m_eetTouchEvent "Touch Event - Type" 'U' COLOR(0x7F0000FF) = EET_DONT_SEND_EVENT,   // 0x6610
 17 CEntityPointer m_penTouchEventTarget "Touch Event - Target" 'I' COLOR(0x7F0000FF),        // 0x6611
 20 CEntityPointer m_penSoundStart "Sound start entity" 'Q' COLOR(0x7F0000FF),                // 0x6614
 21 CEntityPointer m_penSoundStop "Sound stop entity" 'Z' COLOR(0x7F0000FF),                  // 0x6615
 22 CEntityPointer m_penSoundFollow "Sound follow entity" 'F' COLOR(0x7F0000FF),              // 0x6616

components:
  1 model   MODEL_MOVINGBRUSHMARKER   "Models\\Editor\\MovingBrushMarker.mdl",
  2 texture TEXTURE_MOVINGBRUSHMARKER "Models\\Editor\\GravityMarker.tex",

functions:
  // The editor extends a route with markers of this class.
  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\MovingBrushMarker.ecl"));
    strTargetProperty = "Target";
    return TRUE;
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_MOVINGBRUSHMARKER);
    SetModelMainTexture(TEXTURE_MOVINGBRUSHMARKER);
    return;
  }
};
