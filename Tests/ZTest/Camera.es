321
%{
#include <Engine/Entities/Entity.h>
%}

// The host's viewer of a world it draws: an editor model of the player's body, whose frame box
// links it to the sectors around it, so that the view starts in the room it stands in. An
// installation without the player's model gets the axis model, which is boxed as well.
class CZCamera : CEntity {
name "ZCamera";
thumbnail "";

properties:

components:

functions:

procedures:
  Main() {
    InitAsEditorModel();
    SetModel(CTString(CTFileName::convertFromWin32("Models\\Player.mdl")));
    return;
  }
};
