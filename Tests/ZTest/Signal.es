343
%{
#include <Engine/Entities/Entity.h>
%}

// An event of any code with one entity pointer, the entity that caused it (none): the layout
// of a game's trigger.
event EZSignal {
  CEntityPointer penCaused,
};

// Sends its Target an event of the code Event, laid out as EZSignal, once At seconds of game
// time have passed.
class CZSignal : CRationalEntity {
name "ZSignal";
thumbnail "";

properties:
  1 CEntityPointer m_penTarget "Target" 'T',
  2 INDEX m_iEvent "Event" = 0,
  3 FLOAT m_tmAt "At" = 0.0f,

components:

functions:

procedures:
  Main() {
    wait() {
      on (EBegin) : {
        SetTimerAt(m_tmAt);
        resume;
      }
      on (ETimer) : {
        if (m_penTarget != NULL) {
          EZSignal eSignal;
          eSignal.ee_slEvent = m_iEvent;
          m_penTarget->SendEvent(eSignal);
        }
        stop;
      }
    }
    return;
  }
};
