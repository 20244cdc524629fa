313
%{
#include <Engine/Physics/Movable.h>
%}
uses "Engine/Physics/PlayerEntity";

// The game's player for the tests: its log holds what the network library tells it,
// "disconnect" and "character <name>".
class CZPlayer : CPlayerEntity {
name "ZPlayer";
thumbnail "";

properties:
  1 CTString m_strLog "Log" = "",

components:

functions:
  void Disconnect(void) {
    m_strLog += "disconnect ";
  }
  void CharacterChanged(const CPlayerCharacter &pcNew) {
    m_strLog += CTString(0, "character %s ", (const char *)pcNew.GetName());
    CPlayerEntity::CharacterChanged(pcNew);
  }

procedures:
  Main() {
    InitAsModel();
    wait() {
      on (EBegin) : { resume; }
    }
  }
};
