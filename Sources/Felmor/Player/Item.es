800
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Engine/Physics/MovableModelEntity";
uses "Felmor/World/Global";

// The base of every pick-up. So far only its class; the items that the effects already give
// derive from it.
class CItem : CMovableModelEntity {
name "Item";
thumbnail "";

properties:
 14 BOOL m_bDropped = FALSE,   // 0x3200E: thrown by a dying player

components:

functions:

procedures:
};
