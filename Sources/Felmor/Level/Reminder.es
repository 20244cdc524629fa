703
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";

// The owner, the wait in seconds and the number the owner gets back: the reminder's start.
event EReminderInit {   // 0x2BF0000
  CEntityPointer penOwner,
  FLOAT fWaitTime,
  INDEX iValue,
};

// Sends its owner EReminder with the owner's number once the wait is over, then ends. A wait
// of 0 or less ends it at once, and nothing is sent.
class CReminder : CRationalEntity {
name "Reminder";
thumbnail "";

properties:
  1 CEntityPointer m_penOwner,   // 0x2BF01
  2 FLOAT m_fWaitTime = 0.0f,    // 0x2BF02
  3 INDEX m_iValue = 0,          // 0x2BF03

components:

functions:

procedures:
  Main(EReminderInit eri) {
    m_penOwner = eri.penOwner;
    m_fWaitTime = eri.fWaitTime;
    m_iValue = eri.iValue;
    InitAsVoid();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    if (m_fWaitTime > 0.0f) {
      // what arrives meanwhile is not handled
      autowait(m_fWaitTime);
      if (m_penOwner != NULL) {
        EReminder eReminder;
        eReminder.iValue = m_iValue;
        m_penOwner->SendEvent(eReminder);
      }
    }
    Destroy();
    return;
  }
};
