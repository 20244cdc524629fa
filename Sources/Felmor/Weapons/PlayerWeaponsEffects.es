405
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Engine/Physics/MovableEntity";
uses "Felmor/World/Global";

// An empty cartridge thrown from a player's weapon. So far its owner; it takes its events and
// ends.
class export CPlayerWeaponsEffects : CMovableEntity {
name "Player Weapons Effects";
thumbnail "";
features "CanBePredictable";

properties:
  1 CEntityPointer m_penOwner,   // 0x19501: the player that ejects it

components:

functions:

procedures:
  Main() {
    InitAsVoid();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    Destroy();
    return;
  }
};
