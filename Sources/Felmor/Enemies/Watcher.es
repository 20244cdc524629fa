700
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>

#include <Felmor/Enemies/EnemyBase.h>
%}

// The enemy that made the watcher.
event EWatcherInit {   // 0x2bc0000
  CEntityPointer penOwner,
};
// A player the watcher reports to its enemy.
event EWatch {   // 0x2bc0001
  CEntityPointer penSeen,
};

// The companion that looks around for an enemy while it does not fight. So far it keeps its
// enemy and does nothing else.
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

procedures:
  Main(EWatcherInit eInit) {
    m_penOwner = eInit.penOwner;
    return;
  }
};
