218
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";

// The animations and colours a model holder or a light takes; every field is 32 bits. Class id
// 218 is also the mirror marker's, which declares no event and does not wait in its Main, so
// that this code and the changer's state ids stay the changer's own.
event EChangeAnim {   // 0xDA0000
  INDEX iModelAnim,
  BOOL bModelLoop,
  INDEX iTextureAnim,
  BOOL bTextureLoop,
  INDEX iDiffuseLightAnim,
  INDEX iAmbientLightAnim,
  BOOL bDiffuseLightLoop,
  BOOL bAmbientLightLoop,
  COLOR colAmbientLight,
  COLOR colDiffuseLight,
};

// Sends its target EChangeAnim when triggered. So far it takes its events and does nothing else.
class CAnimationChanger : CRationalEntity {
name "AnimationChanger";
thumbnail "Thumbnails\\AnimationChanger.tbn";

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
