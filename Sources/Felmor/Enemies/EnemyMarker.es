302
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Marker";

// A waypoint of an enemy's route, which the editor drops along it. So far a marker with the
// enemy marker's look.
class CEnemyMarker : CMarker {
name "Enemy Marker";
thumbnail "Thumbnails\\EnemyMarker.tbn";

properties:

components:
  1 model   MODEL_MARKER     "Models\\Editor\\EnemyMarker.mdl",
  2 texture TEXTURE_MARKER   "Models\\Editor\\EnemyMarker.tex",

functions:

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_MARKER);
    SetModelMainTexture(TEXTURE_MARKER);
    return;
  }
};
