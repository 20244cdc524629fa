210
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";
uses "Felmor/Level/ModelDestruction";

// A model placed in the level. So far its model destruction, which other classes read; it
// takes its events and does nothing else.
class CModelHolder2 : CRationalEntity {
name "ModelHolder2";
thumbnail "Thumbnails\\ModelHolder.tbn";

properties:
  60 CEntityPointer m_penDestruction "Destruction" 'Q' COLOR(0x00000020),   // 0xD23C

components:

functions:
  // How the model bursts; NULL when it cannot be destroyed.
  CModelDestruction *GetDestruction(void)
  {
    if (!IsOfClass(m_penDestruction, "ModelDestruction")) {
      return NULL;
    }
    return (CModelDestruction *)(CEntity *)m_penDestruction;
  }

  // Sets the holder up for the classes built on it. So far it shows nothing.
  void InitModelHolder(void)
  {
    InitAsVoid();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
  }

procedures:
  Main() {
    wait() {
      on (EBegin) : { resume; }
      otherwise () : { resume; }
    }
  }
};
