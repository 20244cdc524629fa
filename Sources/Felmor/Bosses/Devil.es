332
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";

// Sent by the final boss to the architecture it smashes: the direction of the blow, in which
// the architecture falls apart.
event EBrushDestroyedByDevil {   // 0x14C0000
  FLOAT3D vDamageDir,
};

// The final boss. So far only the event it smashes architecture with; it takes its events and
// does nothing else.
class CDevil : CRationalEntity {
name "Devil";
thumbnail "";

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
