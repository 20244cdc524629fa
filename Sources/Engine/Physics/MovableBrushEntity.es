3
%{
#include <Engine/Physics/Movable.h>
%}
uses "Engine/Physics/MovableEntity";

// A movable entity with a brush: moving brushes, doors, destructible architecture. It moves
// exactly as any movable entity does; the game's classes give it its behaviour.
class export CMovableBrushEntity : CMovableEntity {
name      "MovableBrushEntity";
thumbnail "";

properties:

components:

functions:

procedures:
  Dummy() {};
};
