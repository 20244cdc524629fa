239
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/DrawPort.h>
%}

uses "Felmor/World/Global";

// Shows a text in the middle of the screen. So far the drawing the player's view calls, which draws nothing yet; it takes its
// events and does nothing else.
class CTextFXHolder : CRationalEntity {
name "TextFXHolder";
thumbnail "Thumbnails\\TextFXHodler.tbn";

properties:

components:

functions:
  // Draws the text into the port.
  static void TextFX_Render(CTextFXHolder *pen, CDrawPort *pdp)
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
