238
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/DrawPort.h>
%}

uses "Felmor/World/Global";

// Scrolls a text file up the screen. So far the drawing the player's view calls, which draws nothing yet; it takes its
// events and does nothing else.
class CScrollHolder : CRationalEntity {
name "ScrollHolder";
thumbnail "Thumbnails\\ScrollHolder.tbn";

properties:

components:

functions:
  // Draws the scroll into the port.
  static void Credits_Render(CScrollHolder *pen, CDrawPort *pdp)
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
