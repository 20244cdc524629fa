308
%{
#include <Engine/Entities/Entity.h>
%}

uses "ZTest/Room";

// The room as the world base of a level: game code finds the world's brushes by this name.
class CZRoomBase : CZRoom {
name "WorldBase";
thumbnail "";

properties:

components:

functions:

procedures:
};
