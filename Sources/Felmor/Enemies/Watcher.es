700
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>

#include <Felmor/Enemies/EnemyBase.h>

#include <cmath>

// session word: the game mode; -1 makes every watcher a dummy
#define WATCHER_SESSION_GAME_MODE 6
// the delay without a player in sight of any range, and the shortest one
#define WATCHER_DELAY_FAR 5.0f
#define WATCHER_DELAY_MIN 0.1f
// the delay reaches its far value at the ignore range
#define WATCHER_DELAY_SPAN 4.9f
// the closest distance when no player qualifies: in range, so that the enemy wakes
#define WATCHER_NO_PLAYER 10.0f
#define WATCHER_FAR 3e38f
// the entity flag a player carries while it is invisible
#define WATCHER_PLAYER_INVISIBLE 0x1000UL
%}

// The enemy that made the watcher.
event EWatcherInit {   // 0x2bc0000
  CEntityPointer penOwner,
};
// A player the watcher reports to its enemy.
event EWatch {   // 0x2bc0001
  CEntityPointer penSeen,
};

// The companion that looks around for an enemy while it does not fight: on a timer that grows
// with the distance of the closest player, it wakes its enemy when a player comes within the
// enemy's activity range, puts it to sleep when all leave, and reports the players the enemy
// sees or senses.
class export CWatcher : CRationalEntity {
name "Watcher";
thumbnail "";

properties:
  1 CEntityPointer m_penOwner,                 // 0x2bc01: a CEnemyBase
  2 FLOAT m_tmDelay = 5.0f,                    // until the next check
 20 FLOAT m_fClosestPlayer = 3e38f,            // distance of the closest player at the last check
 21 INDEX m_iPlayer = 0,                       // the player slot looked at last
255 CEntityPointer m_penPrediction,

components:

functions:
  CEntity *GetOwner(void)
  {
    return m_penOwner;
  }

  CEntity *GetPredictionPair(void)
  {
    return m_penPrediction;
  }

  void SetPredictionPair(CEntity *penPair)
  {
    m_penPrediction = penPair;
  }

  SLONG GetUsedMemory(void)
  {
    SLONG slUsedMemory = sizeof(CWatcher) - sizeof(CRationalEntity) + CRationalEntity::GetUsedMemory();
    slUsedMemory += en_stslStateStack.Count() * (SLONG)sizeof(SLONG);
    return slUsedMemory;
  }

  // The enemy it serves; NULL when the pointer, as a saved world may hold it, names none.
  CEntity *Owner(void)
  {
    CEntity *pen = m_penOwner;
    if (pen == NULL || (pen->GetFlags() & ENF_DELETED) || !IsDerivedFromClass(pen, "Enemy Base")) {
      return NULL;
    }
    return pen;
  }

  // The player in that slot when it is alive and not invisible.
  CEntity *QualifyingPlayer(INDEX iSlot)
  {
    CEntity *pen = GetPlayerEntity(iSlot);
    if (pen == NULL || !(pen->GetFlags() & ENF_ALIVE) || (pen->GetFlags() & WATCHER_PLAYER_INVISIBLE)) {
      return NULL;
    }
    return pen;
  }

  // The player is within the owner's view cone and nothing solid is between them.
  BOOL OwnerSees(CEntity *penEnemy, CEntity *penPlayer)
  {
    CEnemyBase *penOwner = (CEnemyBase *)penEnemy;
    return penOwner->SeeEntity(penPlayer, (FLOAT)cos(penOwner->m_fViewAngle * 0.5f * 0.017453292f));
  }

  // The slot of a player chosen at random among the occupied slots; 0 when none is.
  INDEX GetRandomPlayer(void)
  {
    const INDEX ctSlots = GetMaxPlayers();
    INDEX ctOccupied = 0;
    for (INDEX i = 0; i < ctSlots; i++) {
      ctOccupied += GetPlayerEntity(i) != NULL;
    }
    if (ctOccupied == 0) {
      return 0;
    }
    INDEX iChosen = (INDEX)(IRnd() % (ULONG)ctOccupied);
    for (INDEX i = 0; i < ctSlots; i++) {
      if (GetPlayerEntity(i) != NULL) {
        if (iChosen == 0) {
          return i;
        }
        iChosen--;
      }
    }
    return 0;
  }

  // The closest qualifying player, the lower slot of two as close; its distance is kept, 10
  // when there is none.
  CEntity *FindClosestPlayer(void)
  {
    CEnemyBase *penOwner = (CEnemyBase *)Owner();
    FLOAT fBest = WATCHER_FAR;
    CEntity *penFound = NULL;
    for (INDEX i = 0; penOwner != NULL && i < GetMaxPlayers(); i++) {
      CEntity *pen = QualifyingPlayer(i);
      if (pen == NULL) {
        continue;
      }
      const FLOAT fDistance = penOwner->CalcDist(pen);
      if (fBest > fDistance) {
        fBest = fDistance;
        penFound = pen;
      }
    }
    m_fClosestPlayer = penFound != NULL ? fBest : WATCHER_NO_PLAYER;
    return penFound;
  }

  void SendWatchEvent(CEntity *penSeen)
  {
    if (Owner() == NULL) {
      return;
    }
    EWatch eWatch;
    eWatch.penSeen = penSeen;
    m_penOwner->SendEvent(eWatch);
  }

  // The next occupied slot after the one looked at last; its player is reported when the owner
  // sees it.
  void CheckIfPlayerVisible(void)
  {
    CEnemyBase *penOwner = (CEnemyBase *)Owner();
    const INDEX ctSlots = GetMaxPlayers();
    if (penOwner == NULL || penOwner->m_bBlind || ctSlots <= 0) {
      return;
    }
    // a saved index may lie anywhere
    m_iPlayer = ((m_iPlayer + 1) % ctSlots + ctSlots) % ctSlots;
    const INDEX iStart = m_iPlayer;
    while (GetPlayerEntity(m_iPlayer) == NULL) {
      m_iPlayer = (m_iPlayer + 1) % ctSlots;
      if (m_iPlayer == iStart) {
        return;
      }
    }
    CEntity *pen = QualifyingPlayer(m_iPlayer);
    if (pen != NULL && OwnerSees(penOwner, pen)) {
      SendWatchEvent(pen);
    }
  }

  // The delay until the next check: a tick or two near the owner's close distance, rising to
  // 5 s at its ignore range and on beyond it, in whole ticks. An ignore range that does not lie
  // beyond the close distance gives the far delay.
  void SetWatchDelays(void)
  {
    CEnemyBase *penOwner = (CEnemyBase *)Owner();
    if (penOwner == NULL) {
      m_tmDelay = WATCHER_DELAY_FAR;
      return;
    }
    const FLOAT fClose = penOwner->m_fCloseDistance;
    const FLOAT fStop = penOwner->m_fStopDistance;
    const FLOAT fMin = fClose < fStop ? fClose : fStop;
    const FLOAT fSpan = penOwner->m_fIgnoreRange - fMin;
    if (m_fClosestPlayer <= fMin) {
      m_tmDelay = WATCHER_DELAY_MIN;
      return;
    }
    if (!(fSpan > 0.0f)) {
      m_tmDelay = WATCHER_DELAY_FAR;
      return;
    }
    const FLOAT fTicks = ((m_fClosestPlayer - fMin) * WATCHER_DELAY_SPAN / fSpan + WATCHER_DELAY_MIN) /
                         CTimer::TickQuantum;
    m_tmDelay = (FLOAT)floor(fTicks) * CTimer::TickQuantum;
    if (!std::isfinite(m_tmDelay)) {
      m_tmDelay = WATCHER_DELAY_FAR;
    }
  }

  // One check: wakes or puts the owner to sleep as the closest player crosses its waking
  // range, reports a player seen and one sensed, and sets the delay to the next.
  void Watch(void)
  {
    CEnemyBase *penOwner = (CEnemyBase *)Owner();
    if (penOwner == NULL) {
      m_tmDelay = WATCHER_DELAY_FAR;
      return;
    }
    const FLOAT fOld = m_fClosestPlayer;
    CEntity *penClosest = FindClosestPlayer();
    const FLOAT fNew = m_fClosestPlayer;
    const FLOAT fIgnore = penOwner->m_fIgnoreRange;
    const FLOAT fActivity = penOwner->m_fActivityRange;
    const FLOAT fWake = fActivity > fIgnore * 1.5f ? fActivity : fIgnore * 1.5f;
    if (fOld < fWake && fNew >= fWake) {
      m_penOwner->SendEvent(EStop());
    } else if (fOld >= fWake && fNew < fWake) {
      m_penOwner->SendEvent(EStart());
    }
    if (fNew < fIgnore) {
      CheckIfPlayerVisible();
    }
    const FLOAT fSense = penOwner->m_fSenseRange;
    if (penClosest != NULL && fSense > 0.0f && fSense > fNew) {
      SendWatchEvent(penClosest);
    }
    SetWatchDelays();
  }

  // The nearest qualifying player other than the current one that the owner sees, nearer than
  // both the range and the current player; NULL when none is, or the owner is blind.
  CEntity *CheckCloserPlayer(CEntity *penCurrent, FLOAT fRange)
  {
    CEnemyBase *penOwner = (CEnemyBase *)Owner();
    if (penOwner == NULL || penOwner->m_bBlind) {
      return NULL;
    }
    const FLOAT fCurrent = penOwner->CalcDist(penCurrent);
    FLOAT fBest = fRange < fCurrent ? fRange : fCurrent;
    CEntity *penCloser = NULL;
    for (INDEX i = 0; i < GetMaxPlayers(); i++) {
      CEntity *pen = QualifyingPlayer(i);
      if (pen == NULL || pen == penCurrent) {
        continue;
      }
      const FLOAT fDistance = penOwner->CalcDist(pen);
      if (fDistance < fBest && OwnerSees(penOwner, pen)) {
        fBest = fDistance;
        penCloser = pen;
      }
    }
    return penCloser;
  }

  // Another player the owner sees within 1.5 times the current one's distance, looked for from
  // a random slot on; the current player when there is none.
  CEntity *CheckAnotherPlayer(CEntity *penCurrent)
  {
    CEnemyBase *penOwner = (CEnemyBase *)Owner();
    if (penCurrent == NULL || penOwner == NULL || penOwner->m_bBlind) {
      return NULL;
    }
    const INDEX iStart = GetRandomPlayer();
    const FLOAT fRange = penOwner->CalcDist(penCurrent) * 1.5f;
    const INDEX ctSlots = GetMaxPlayers();
    for (INDEX i = 0; i < ctSlots; i++) {
      CEntity *pen = QualifyingPlayer((iStart + i) % ctSlots);
      if (pen == NULL || pen == penCurrent) {
        continue;
      }
      if (penOwner->CalcDist(pen) < fRange && OwnerSees(penOwner, pen)) {
        return pen;
      }
    }
    return penCurrent;
  }

procedures:
  // Checking on the timer, and at once when the owner asks or is teleported.
  Active() {
    while (TRUE) {
      Watch();
      wait (m_tmDelay) {
        on (EBegin) : { resume; }
        on (EStop) : { jump Inactive(); }
        on (EStart) : { stop; }
        on (ETimer) : { stop; }
        on (ETeleport) : { stop; }
        otherwise () : { pass; }
      }
    }
  }

  // No timer until the owner asks again.
  Inactive() {
    wait () {
      on (EBegin) : { resume; }
      on (EStart) : { jump Active(); }
      otherwise () : { pass; }
    }
  }

  // A watcher of a game without enemies' senses: it takes every event and does nothing, its
  // owner's end too.
  Dummy() {
    wait () {
      otherwise () : { resume; }
    }
  }

  // A void entity that never moves, collides or shows; it sleeps until the owner wakes it and
  // ends with the owner.
  Main(EWatcherInit eInit) {
    m_penOwner = eInit.penOwner;
    InitAsVoid();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    wait () {
      on (EBegin) : {
        if (GetSessionWord(WATCHER_SESSION_GAME_MODE) == -1) {
          jump Dummy();
        }
        // the first sight check looks at a random player
        m_iPlayer = GetRandomPlayer() - 1;
        call Inactive();
      }
      on (EEnd) : {
        Destroy();
        stop;
      }
      otherwise () : { resume; }
    }
    return;
  }
};
