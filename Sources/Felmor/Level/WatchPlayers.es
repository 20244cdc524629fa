702
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";

%{
// The distance that stands for "no player found".
static const FLOAT WATCH_NONE = 100000.0f;
// The shortest time between two checks.
static const FLOAT WATCH_MIN_DELAY = 0.1f;
// The entity flag of a player under invisibility, whom watchers ignore.
static const ULONG WATCH_INVISIBLE_FLAG = 0x1000UL;
%}

// Checks at a fixed interval whether a living player is near, of itself or of the entity it
// watches, and tells "Owner/Target" when the first one comes close and "Far Target" (or the
// owner) when all have gone away again.
class CWatchPlayers : CRationalEntity {
name "Watch Players";
thumbnail "Thumbnails\\WatchPlayers.tbn";
features "HasName", "IsTargetable";

properties:
  1 CEntityPointer m_penOwner "Owner/Target" 'O' COLOR(0x5F3F0FFF),    // 0x2BE01
  10 CEntityPointer m_penFarTarget "Far Target" 'F' COLOR(0x000000FF), // 0x2BE0A
  2 FLOAT m_tmDelay "Wait time" 'W' COLOR(0x7F0000FF) = 0.1f,                           // 0x2BE02
  3 RANGE m_fWatchDistance "Watch distance" 'D' COLOR(0x7F0000FF) = 100.0f,             // 0x2BE03
  4 BOOL m_bRangeWatcher "Range watcher" 'R' COLOR(0x7F0000FF) = TRUE,                  // 0x2BE04
  5 enum EventEType m_eetCloseEvent "Close Event type" 'T' COLOR(0x7F0000FF) = EET_TRIGGER_EVENT,         // 0x2BE05
  6 enum EventEType m_eetFarEvent "Far Event type" 'Y' COLOR(0x7F0000FF) = EET_STOP_ENVIRONMENT_EVENT,    // 0x2BE06
  7 CEntityPointer m_penCaused,                                       // 0x2BE07: the closest player of the last check
  8 BOOL m_bActive "Active" 'A' COLOR(0x7F0000FF) = TRUE,               // 0x2BE08: read only at start
  9 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "",               // 0x2BE09

components:
  1 model   MODEL_WATCHPLAYERS   "Models\\Editor\\WatchPlayers.mdl",
  2 texture TEXTURE_WATCHPLAYERS "Models\\Editor\\WatchPlayers.tex",

functions:
  // A living, visible player nearer than "Watch distance"; the nearest one becomes m_penCaused.
  // Measured from the watcher, or from "Owner/Target" when it is not a range watcher.
  BOOL IsAnyPlayerClose(void)
  {
    m_penCaused = NULL;
    FLOAT fBest = WATCH_NONE;
    for (INDEX iPlayer = 0; iPlayer < GetMaxPlayers(); iPlayer++) {
      CEntity *penPlayer = GetPlayerEntity(iPlayer);
      if (penPlayer == NULL || (penPlayer->GetFlags() & (ENF_ALIVE | WATCH_INVISIBLE_FLAG)) != ENF_ALIVE) {
        continue;
      }
      FLOAT fDistance = WATCH_NONE;
      if (m_bRangeWatcher) {
        fDistance = (penPlayer->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition).Length();
      } else if (m_penOwner != NULL) {
        fDistance = (penPlayer->GetPlacement().pl_vPosition - m_penOwner->GetPlacement().pl_vPosition).Length();
      }
      if (fDistance < fBest) {
        fBest = fDistance;
        m_penCaused = penPlayer;
      }
    }
    return fBest < m_fWatchDistance;
  }

  // A range watcher without an owner tells nobody.
  BOOL MaySend(void)
  {
    return !m_bRangeWatcher || m_penOwner != NULL;
  }

  void SendCloseEvent(void)
  {
    if (MaySend()) {
      SendToTarget(m_penOwner, m_eetCloseEvent, m_penCaused);
    }
  }

  void SendFarEvent(void)
  {
    if (MaySend()) {
      SendToTarget(m_penFarTarget != NULL ? (CEntity *)m_penFarTarget : (CEntity *)m_penOwner, m_eetFarEvent);
    }
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_WATCHPLAYERS);
    SetModelMainTexture(TEXTURE_WATCHPLAYERS);
    if (m_tmDelay < WATCH_MIN_DELAY) {
      m_tmDelay = WATCH_MIN_DELAY;
    }
    if (m_bActive) {
      jump Active();
    } else {
      jump Inactive();
    }
  }

  // Watching; a deactivation drops the running watch and sends nothing.
  Active() {
    wait() {
      on (EBegin) : { call FarWatch(); }
      on (EDeactivate) : { jump Inactive(); }
    }
  }

  Inactive() {
    wait() {
      on (EBegin) : { resume; }
      on (EActivate) : { jump Active(); }
      otherwise () : { resume; }
    }
  }

  // A player is close: checked at the start of every wait until none is.
  CloseWatch() {
    while (TRUE) {
      wait(m_tmDelay) {
        on (EBegin) : {
          if (!IsAnyPlayerClose()) {
            SendFarEvent();
            jump FarWatch();
          }
          resume;
        }
        on (ETimer) : { stop; }
      }
    }
  }

  // No player is close: checked at the start of every wait until one is.
  FarWatch() {
    while (TRUE) {
      wait(m_tmDelay) {
        on (EBegin) : {
          if (IsAnyPlayerClose()) {
            SendCloseEvent();
            jump CloseWatch();
          }
          resume;
        }
        on (ETimer) : { stop; }
      }
    }
  }
};
