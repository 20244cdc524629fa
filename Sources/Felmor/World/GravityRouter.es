227
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Marker";

// To a router: the gravity marker that takes over its slot.
event EChangeGravity {   // 0xE30000
  CEntityPointer penNewGravity,
};

// Stands in a world base's gravity slot for the gravity marker it targets, so that a trigger
// can switch the gravity of every sector of that slot at once: a triggered gravity marker sends
// itself here, and the sectors' movers are woken to feel it. Without a gravity marker as its
// Target it answers nothing, and the records asked for keep what they held.
class CGravityRouter : CMarker {
name "Gravity Router";
thumbnail "Thumbnails\\GravityRouter.tbn";
features "IsImportant";

properties:

components:
  1 model   MODEL_GRAVITYROUTER   "Models\\Editor\\GravityRouter.mdl",
  2 texture TEXTURE_GRAVITYROUTER "Models\\Editor\\GravityRouter.tex",

functions:
  const CTString &GetForceName(INDEX iForce)
  {
    return m_strName;
  }

  void GetForce(INDEX iForce, const FLOAT3D &vPoint, CForceStrength &fsGravity, CForceStrength &fsField)
  {
    if (IsOfClass(m_penTarget, "Gravity Marker")) {
      m_penTarget->GetForce(iForce, vPoint, fsGravity, fsField);
    }
  }

  // The engine finds the sectors a switch changes by this controller.
  CEntity *GetForceController(INDEX iForce)
  {
    return this;
  }

  // The new marker is taken whatever its class: the force queries check it when they use it.
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent == EVENTCODE_EChangeGravity) {
      m_penTarget = ((const EChangeGravity &)ee).penNewGravity;
      NotifyGravityChanged();
      return TRUE;
    }
    return FALSE;
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_GRAVITYROUTER);
    SetModelMainTexture(TEXTURE_GRAVITYROUTER);
    if (m_strName == "Marker") {
      m_strName = "Gravity Router";
    }
    if (m_penTarget != NULL && !IsOfClass(m_penTarget, "Gravity Marker")) {
      WarningMessage("Entity '%s' is not of Gravity Marker class!", (const char *)m_penTarget->GetName());
      m_penTarget = NULL;
    }
    return;
  }
};
