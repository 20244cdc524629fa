233
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Felmor/Player/PlayerGlobals.h>
%}

uses "Felmor/World/Global";

// A debugging aid: while it exists the HUD's debug display shows its target's state stack.
class CEntityStateDisplay : CRationalEntity {
name "EntityStateDisplay";
thumbnail "Thumbnails\\EntityStateDisplay.tbn";
features "HasName", "HasTarget";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "EntityStateDisplay",   // 0xE901
  2 CEntityPointer m_penTarget "Target" 'T' COLOR(0x007F00FF),                  // 0xE902

components:
  1 model   MODEL_STACKDISPLAY   "ModelsMP\\Editor\\Debug_EntityStack.mdl",
  2 texture TEXTURE_STACKDISPLAY "ModelsMP\\Editor\\Debug_EntityStack.tex",

functions:
  void ~CEntityStateDisplay(void)
  {
    HUD_SetEntityForStackDisplay(NULL);
  }

  // Only a rational entity has a state stack to show.
  void ShowTarget(void)
  {
    HUD_SetEntityForStackDisplay(dynamic_cast<CRationalEntity *>(m_penTarget.ep_pen));
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_STACKDISPLAY);
    SetModelMainTexture(TEXTURE_STACKDISPLAY);
    en_pmoModelObject->StretchModel(FLOAT3D(0.4f, 0.4f, 0.4f));
    while (TRUE) {
      wait(0.1f) {
        on (EBegin) : {
          ShowTarget();
          resume;
        }
        on (ETimer) : { stop; }
      }
    }
  }
};
