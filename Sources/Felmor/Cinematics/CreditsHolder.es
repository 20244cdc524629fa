240
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/DrawPort.h>
%}

uses "Felmor/World/Global";

// Rolls the end credits. So far the drawing the player's view calls, which draws nothing yet; it takes its
// events and does nothing else.
class CCreditsHolder : CRationalEntity {
name "CreditsHolder";
thumbnail "Thumbnails\\ScrollHolder.tbn";

properties:

components:

functions:
  // Draws the credits into the port.
  static void Credits_Render(CCreditsHolder *pen, CDrawPort *pdp)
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
