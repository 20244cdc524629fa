702
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";

// Watches whether a player comes within a distance and tells its owner. So far its properties,
// which the entities that make one set; it takes its events and does nothing else.
class CWatchPlayers : CRationalEntity {
name "Watch Players";
thumbnail "Thumbnails\\WatchPlayers.tbn";
features "HasName", "IsTargetable";

properties:
  1 CEntityPointer m_penOwner "Owner/Target" 'O' COLOR(0x5F3F0FFF),    // 0x2BE01
  10 CEntityPointer m_penFarTarget "Far Target" 'F' COLOR(0x000000FF), // 0x2BE0A
  2 FLOAT m_tmDelay "Wait time" 'W' = 0.1f,                           // 0x2BE02
  3 RANGE m_fWatchDistance "Watch distance" 'D' = 100.0f,             // 0x2BE03
  4 BOOL m_bRangeWatcher "Range watcher" 'R' = TRUE,                  // 0x2BE04
  5 enum EventEType m_eetCloseEvent "Close Event type" 'T' = EET_TRIGGER_EVENT,         // 0x2BE05
  6 enum EventEType m_eetFarEvent "Far Event type" 'Y' = EET_STOP_ENVIRONMENT_EVENT,    // 0x2BE06
  7 CEntityPointer m_penCaused,                                       // 0x2BE07
  8 BOOL m_bActive "Active" 'A' = TRUE,                               // 0x2BE08
  9 CTString m_strName "Name" 'N' = "",                               // 0x2BE09

components:
  1 model   MODEL_WATCHPLAYERS   "Models\\Editor\\WatchPlayers.mdl",
  2 texture TEXTURE_WATCHPLAYERS "Models\\Editor\\WatchPlayers.tex",

functions:

procedures:
  Main() {
    wait() {
      on (EBegin) : { resume; }
      otherwise () : { resume; }
    }
  }
};
