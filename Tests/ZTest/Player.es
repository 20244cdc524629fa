311
%{
#include <Engine/Physics/Movable.h>
%}
uses "Engine/Physics/PlayerEntity";

// The game's player as the tests need it: a movable box with a character, whose actions it
// keeps only as a count.
class CZPlayer : CPlayerEntity {
name "ZPlayer";
thumbnail "";

properties:
  1 INDEX m_ctActions "Actions" = 0,

components:

functions:
  void ApplyAction(const CPlayerAction &pa, FLOAT tmLatency) {
    m_ctActions++;
  }

procedures:
  Main() {
    InitAsModel();
    SetPhysicsFlags(EPF_ISMOVABLE | EPF_FOLLOWSGRAVITY);
    SetCollisionFlags(0xC02);
    return;
  }
};
