211
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/World/World.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Marker";

// The marker that tells the world which entity views its background, and which entity is its
// world settings controller: every entity reaches the controller through it.
class CBackgroundViewer : CMarker {
name "Background Viewer";
thumbnail "Thumbnails\\BackgroundViewer.tbn";
features "IsImportant";

properties:
  1 BOOL m_bActive "Active" 'A' = TRUE,                                            // 0xD301
  2 CEntityPointer m_penWorldSettingsController "World settings controller" 'W',  // 0xD302

components:
  1 model   MODEL_BACKGROUNDVIEWER   "Models\\Editor\\Axis.mdl",
  2 texture TEXTURE_BACKGROUNDVIEWER "Models\\Editor\\Vector.tex",

functions:
  // An inactive viewer takes the world's background when it is started.
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent == EVENTCODE_EStart) {
      GetWorld()->SetBackgroundViewer(this);
      return TRUE;
    }
    return FALSE;
  }

  // The controller must be exactly of its class: one derived from it is refused too.
  BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget)
  {
    if (penTarget == NULL) {
      return FALSE;
    }
    if (slPropertyOffset == _offsetof(CBackgroundViewer, m_penWorldSettingsController)) {
      return IsOfClass(penTarget, "WorldSettingsController");
    }
    return TRUE;
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_BACKGROUNDVIEWER);
    SetModelMainTexture(TEXTURE_BACKGROUNDVIEWER);
    // a viewer placed with the marker's default name is named after its kind
    if (m_strName == "Marker") {
      m_strName = "Background Viewer";
    }
    if (m_bActive) {
      GetWorld()->SetBackgroundViewer(this);
    }
    return;
  }
};
