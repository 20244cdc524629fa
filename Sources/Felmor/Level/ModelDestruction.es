217
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";

// Destroys the models in range of a destroyed brush.
event ERangeModelDestruction {};   // 0xD90000

// How a model holder bursts when destroyed. So far it only takes its event.
class CModelDestruction : CEntity {
name "ModelDestruction";
thumbnail "Thumbnails\\ModelDestruction.tbn";

properties:

components:

functions:
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    return ee.ee_slEvent == EVENTCODE_ERangeModelDestruction;
  }

procedures:
  Main() {
    return;
  }
};
