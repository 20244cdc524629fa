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
  // A brush entity is never assigned as a whole (what it holds lives in the world's archive):
  // the entity's own assignment, which leaves it as it is, stays in force.
  FLOAT GetOpacity(void) {
    return 1.0f;
  }

procedures:
  Dummy() {};
};
