802
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Felmor/Player/Item";

enum WeaponItemType {
  1 WIT_COLT "Colt",
  2 WIT_SINGLESHOTGUN "Single shotgun",
  3 WIT_DOUBLESHOTGUN "Double shotgun",
  4 WIT_TOMMYGUN "Tommygun",
  5 WIT_MINIGUN "Minigun",
  6 WIT_ROCKETLAUNCHER "Rocket launcher",
  7 WIT_GRENADELAUNCHER "Grenade launcher",
  8 WIT_SNIPER "Sniper",
  9 WIT_FLAMER "Flamer",
  10 WIT_LASER "Laser",
  11 WIT_CHAINSAW "Chainsaw",
  12 WIT_CANNON "Cannon",
  13 WIT_OBSOLETE "obsolete",
};

// A weapon offered to a player: its type, the ammunition with it (-1 the weapon's default) and
// whether a dying player threw it.
event EWeaponItem {   // 0x3220000
  INDEX iWeapon,
  INDEX iAmmo,
  BOOL bDropped,
};

// A weapon lying in the world. So far its type; it takes its events and does nothing else.
class export CWeaponItem : CItem {
name "Weapon Item";
thumbnail "Thumbnails\\WeaponItem.tbn";

properties:
  1 enum WeaponItemType m_witType "Type" = WIT_COLT,   // 0x32201

components:

functions:

procedures:
  Main() {
    InitAsVoid();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    wait() {
      on (EBegin) : { resume; }
      otherwise () : { resume; }
    }
  }
};
