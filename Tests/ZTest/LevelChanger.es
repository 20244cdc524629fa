317
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
%}

// Asks the game for a level change when its timer reaches a game time: every machine runs the
// same ticks, so every one asks in the same tick. Its log notes the level-change events
// ("pre<flags>" and "post<flags>").
class CZLevelChanger : CRationalEntity {
name "ZLevelChanger";
thumbnail "";

properties:
  1 CTFileNameNoDep m_fnmLevel "Level" = "",
  2 BOOL m_bRemember "Remember" = FALSE,
  3 INDEX m_iFlags "Flags" = 0,
  4 FLOAT m_tmChange "Change time" = 1.0f,
  5 CTString m_strLog "Log" = "",

components:

functions:
  BOOL HandleEvent(const CEntityEvent &ee) {
    if (ee.ee_slEvent == EVENTCODE_EPreLevelChange) {
      m_strLog += CTString(0, "pre%d ", ((const EPreLevelChange &)ee).iUserData);
    } else if (ee.ee_slEvent == EVENTCODE_EPostLevelChange) {
      m_strLog += CTString(0, "post%d ", ((const EPostLevelChange &)ee).iUserData);
    }
    return CRationalEntity::HandleEvent(ee);
  }

procedures:
  Main() {
    en_ulFlags |= ENF_NOTIFYLEVELCHANGE;
    wait() {
      on (EBegin) : {
        SetTimerAt(m_tmChange);
        resume;
      }
      on (ETimer) : {
        _pNetwork->ChangeLevel(m_fnmLevel, m_bRemember, m_iFlags);
        resume;
      }
    }
  }
};
