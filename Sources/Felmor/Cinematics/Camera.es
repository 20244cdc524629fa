220
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Engine/Physics/MovableModelEntity";
uses "Felmor/World/Global";

// A cinematic camera that views the level along a route of markers. So far the properties the
// player reads and writes; it takes its events and does nothing else.
class CCamera : CMovableModelEntity {
name "Camera";
thumbnail "Thumbnails\\Camera.tbn";

properties:
  2 FLOAT m_fFOV "FOV" = 90.0f,                 // 0xDC02
  5 FLOAT m_fLastFOV = 90.0f,                   // 0xDC05: the previous tick's
  6 CEntityPointer m_penOnBreak "OnBreak",      // 0xDC06: triggered when the player breaks in
  7 BOOL m_bWideScreen "WideScreen" = TRUE,     // 0xDC07
  10 FLOAT m_tmStart = 0.0f,                    // 0xDC0A: start of the path segment, the fade's time base
  11 FLOAT m_tmDelta = 0.0f,                    // 0xDC0B: its length
  43 BOOL m_bStopMoving = FALSE,                // 0xDC2B: the play ends after this tick's move
  50 COLOR m_colFadeFrom = 0x00000000,          // 0xDC32
  51 COLOR m_colFadeTo = 0x00000000,            // 0xDC33

components:

functions:

procedures:
  Main() {
    wait() {
      on (EBegin) : { resume; }
      otherwise () : { resume; }
    }
  }
};
