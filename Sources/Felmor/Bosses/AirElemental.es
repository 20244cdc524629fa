347
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Felmor/Enemies/EnemyBase";

// The air elemental boss. So far only what its twisters ask of it: how far it has grown, which
// a twister that stands in it takes for the size of its swirl.
class export CAirElemental : CEnemyBase {
name "AirElemental";
thumbnail "";

properties:

components:

functions:
  // Its growth, 0 not grown.
  FLOAT GetCurrentStretchRatio(void)
  {
    return 0.0f;
  }

procedures:
  Main() {
    InitAsVoid();
    wait() {
      on (EBegin) : { resume; }
      otherwise () : { resume; }
    }
  }
};
