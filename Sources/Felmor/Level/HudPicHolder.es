241
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/DrawPort.h>
%}

uses "Felmor/World/Global";

// Shows a picture over the player's view. So far the drawing the player's view calls, which draws nothing yet; it takes its
// events and does nothing else.
class CHudPicHolder : CRationalEntity {
name "HudPicHolder";
thumbnail "Thumbnails\\HudPicHolder.tbn";

properties:

components:

functions:
  // Draws the picture into the port.
  static void HudPic_Render(CHudPicHolder *pen, CDrawPort *pdp)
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
