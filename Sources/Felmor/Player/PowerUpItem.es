808
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Felmor/Player/Item";

enum PowerUpItemType {
  0 PUIT_INVISIB "Invisibility",
  1 PUIT_INVULNER "Invulnerability",
  2 PUIT_DAMAGE "ZelkorDamage",
  3 PUIT_SPEED "ZelkorSpeed",
  4 PUIT_BOMB "ZelkorBomb",
};

// The power-up a player is given.
event EPowerUp {   // 0x3280000
  enum PowerUpItemType puitType,
};

// A power-up to pick up. So far its type; it takes its events and does nothing else.
class CPowerUpItem : CItem {
name "PowerUp Item";
thumbnail "Thumbnails\\PowerUpItem.tbn";

properties:
  1 enum PowerUpItemType m_puitType "Type" = PUIT_INVULNER,   // 0x32801

components:

functions:

procedures:
  Main() {
    return;
  }
};
