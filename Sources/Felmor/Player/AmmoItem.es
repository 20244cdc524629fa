803
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Felmor/Player/Item";

enum AmmoItemType {
  1 AIT_SHELLS "Shells",
  2 AIT_BULLETS "Bullets",
  3 AIT_ROCKETS "Rockets",
  4 AIT_GRENADES "Grenades",
  5 AIT_ELECTRICITY "Electricity",
  6 AIT_NUKEBALL "obsolete",
  7 AIT_IRONBALLS "IronBalls",
  8 AIT_ZELKORPACK "ZelkorPack - don't use",
  9 AIT_BACKPACK "BackPack - don't use",
  10 AIT_NAPALM "Napalm",
  11 AIT_SNIPERBULLETS "Sniper bullets",
};

// The kind and amount of ammunition a player is given.
event EAmmoItem {   // 0x3230000
  enum AmmoItemType aitType,
  INDEX iQuantity,
};

// One kind of ammunition to pick up. So far its type; it takes its events and does nothing else.
class CAmmoItem : CItem {
name "Ammo Item";
thumbnail "Thumbnails\\AmmoItem.tbn";

properties:
  1 enum AmmoItemType m_aitType "Type" = AIT_SHELLS,   // 0x32301

components:

functions:

procedures:
  Main() {
    wait() {
      on (EBegin) : { resume; }
      otherwise () : { resume; }
    }
  }
};
