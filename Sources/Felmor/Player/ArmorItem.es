804
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Felmor/Player/Item";

enum ArmorItemType {
  0 ARIT_SHARD "Shard",
  1 ARIT_SMALL "Small",
  2 ARIT_MEDIUM "Medium",
  3 ARIT_STRONG "Strong",
  4 ARIT_SUPER "Super",
  5 ARIT_HELM "Helm",
};

// Armour offered to a player, and whether it may go past the normal maximum.
event EArmor {   // 0x3240000
  FLOAT fArmor,
  BOOL bOverTopArmor,
};

// Armour to pick up. So far its type; it takes its events and does nothing else.
class CArmorItem : CItem {
name "Armor Item";
thumbnail "Thumbnails\\ArmorItem.tbn";

properties:
  1 enum ArmorItemType m_aritType "Type" = ARIT_SHARD,   // 0x32401

components:

functions:

procedures:
  Main() {
    return;
  }
};
