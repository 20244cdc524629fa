318
%{
#include <Engine/Entities/Entity.h>
%}

// Where a player of one slot enters the level: a joining player takes the start of its slot,
// or the next one that nobody stands on, so that players joining together never start inside
// each other.
class CZPlayerStart : CEntity {
name "ZPlayerStart";
thumbnail "";

properties:
  1 INDEX m_iSlot "Slot" = 0,

components:

functions:

procedures:
  Main() {
    InitAsVoid();
    return;
  }
};
