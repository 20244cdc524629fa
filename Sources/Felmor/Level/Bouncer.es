105
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";

// Throws what stands on it. So far the throw the player asks for, which does nothing yet; it
// takes its events and does nothing else.
class CBouncer : CRationalEntity {
name "Bouncer";
thumbnail "Thumbnails\\Bouncer.tbn";

properties:

components:

functions:
  // Throws pen, when it is a movable model standing on ground, the bouncer's way at its speed.
  static void JumpFromBouncer(CEntity *pen, CEntity *penBouncer)
  {
  }

procedures:
  Main() {
    wait() {
      on (EBegin) : { resume; }
      otherwise () : { resume; }
    }
  }
};
