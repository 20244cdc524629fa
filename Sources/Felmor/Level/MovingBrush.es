101
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Engine/Physics/MovableBrushEntity";
uses "Felmor/World/Global";

// Sent by a moving brush to itself when damage starts its route.
event EHit {};              // 0x650000
// Sent by a destroyed moving brush to each entity attached to it.
event EBrushDestroyed {};   // 0x650001

// A brush of the level that moves along a route of markers. So far only what other classes
// read of it: its name, the switch it stands for and its health; it takes its events and does
// nothing else.
class CMovingBrush : CMovableBrushEntity {
name "Moving Brush";
thumbnail "Thumbnails\\MovingBrush.tbn";
features "HasName";

properties:
  1 CTString m_strName "Name" 'N' = "Moving Brush",   // 0x6501
  15 CEntityPointer m_penSwitch "Switch",              // 0x650F
  65 FLOAT m_fHealth "Health" 'H' = -1.0f,             // 0x6541: below 0 it cannot be destroyed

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
