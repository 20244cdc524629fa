806
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Felmor/Player/Item";

// A back pack's ammunition of every kind.
event EAmmoPackItem {   // 0x3260000
  INDEX iShells,
  INDEX iBullets,
  INDEX iRockets,
  INDEX iGrenades,
  INDEX iNapalm,
  INDEX iElectricity,
  INDEX iIronBalls,
  INDEX iSniperBullets,
};

// A back pack of ammunition. So far its class; it takes its events and does nothing else.
class CAmmoPack : CItem {
name "Ammo Pack";
thumbnail "Thumbnails\\AmmoPack.tbn";

properties:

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
