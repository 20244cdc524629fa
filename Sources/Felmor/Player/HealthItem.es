801
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Felmor/Player/Item";

enum HealthItemType {
  0 HIT_PILL "Pill",
  1 HIT_SMALL "Small",
  2 HIT_MEDIUM "Medium",
  3 HIT_LARGE "Large",
  4 HIT_SUPER "Super",
};

// Health offered to a player, and whether it may go past the normal maximum.
event EHealth {   // 0x3210000
  FLOAT fHealth,
  BOOL bOverTopHealth,
};

// Health to pick up. So far its type; it takes its events and does nothing else.
class CHealthItem : CItem {
name "Health Item";
thumbnail "Thumbnails\\HealthItem.tbn";

properties:
  1 enum HealthItemType m_hitType "Type" = HIT_SMALL,   // 0x32101

components:

functions:

procedures:
  Main() {
    return;
  }
};
