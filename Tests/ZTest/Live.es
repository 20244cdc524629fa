312
%{
#include <Engine/Entities/Entity.h>
%}

// A live model without a state machine: damage lowers its health, and its log shows every
// EDamage as D<amount>(<direction>) and every EDeath as X.
class CZLive : CLiveEntity {
name "ZLive";
thumbnail "";

properties:
  1 CTString m_strLog "Log" = "",

components:

functions:
  BOOL HandleEvent(const CEntityEvent &ee) {
    if (ee.ee_slEvent == EVENTCODE_EDamage) {
      const EDamage &eDamage = (const EDamage &)ee;
      m_strLog += CTString(0, "D%g(%g,%g,%g) ", eDamage.fAmount, eDamage.vDirection(1), eDamage.vDirection(2),
                           eDamage.vDirection(3));
      return TRUE;
    }
    if (ee.ee_slEvent == EVENTCODE_EDeath) {
      m_strLog += "X ";
      return TRUE;
    }
    return FALSE;
  }

procedures:
  Main() {
    InitAsModel();
    SetCollisionFlags(0x400);
    return;
  }
};
