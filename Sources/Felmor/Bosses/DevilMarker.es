338
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
#include <Engine/World/World.h>
%}

uses "Felmor/World/Marker";
uses "Felmor/Bosses/Devil";

// The marker with which a level scripts the devil: chained through "Target", each one names an
// action the devil performs on its tour of the city; the command actions, triggered, send the
// devil named in "Devil" a command instead.
class CDevilMarker : CMarker {
name "Devil Marker";
thumbnail "Thumbnails\\EnemyMarker.tbn";

properties:
  1 enum DevilActionType m_datAction "Action" 'A' COLOR(0x7F0000FF) = DAT_NONE,     // 0x15201
  4 INDEX m_iWaitIdles "Wait idles" 'W' COLOR(0x7F0000FF) = 2,                        // 0x15204
  5 CEntityPointer m_penDevil "Devil" 'D' COLOR(0x7F0000FF),                          // 0x15205
  6 CEntityPointer m_penTrigger "Trigger" 'G' COLOR(0x7F0000FF),                      // 0x15206
  7 CEntityPointer m_penDestroyTarget1 "Destroy target 1" 'E' COLOR(0x7F0000FF),      // 0x15207
  8 CEntityPointer m_penDestroyTarget2 "Destroy target 2" 'R' COLOR(0x7F0000FF),      // 0x15208
  9 RANGE m_fForcedAttackRadius "Attack radius" 'S' COLOR(0x7F0000FF) = 100.0f,       // 0x15209

components:
  1 model   MODEL_MARKER     "Models\\Editor\\EnemyMarker.mdl",
  2 texture TEXTURE_MARKER   "Models\\Editor\\DevilMarker.tex",

functions:
  // Refreshed on every call: the name, the action and the next marker.
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = (CTString &)m_strDescription;
    const char *strAction = DevilActionType_enum.NameForValue(INDEX(m_datAction));
    if (m_penTarget != NULL) {
      strDescription.PrintF("%s (%s)->%s", (const char *)m_strName, strAction, (const char *)m_penTarget->GetName());
    } else {
      strDescription.PrintF("%s (%s)-><none>", (const char *)m_strName, strAction);
    }
    return m_strDescription;
  }

  BOOL MovesByTargetedRoute(CTString &strTargetProperty) const
  {
    strTargetProperty = "Target";
    return TRUE;
  }

  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\DevilMarker.ecl"));
    strTargetProperty = "Target";
    return TRUE;
  }

  // A trigger on a command marker sends its devil the command; nothing else is handled.
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent != EVENTCODE_ETrigger || m_penDevil == NULL) {
      return FALSE;
    }
    EDevilCommand eCommand;
    switch (m_datAction) {
    case DAT_NEXT_ACTION:
      if (m_penTarget == NULL) {
        return FALSE;
      }
      eCommand.dctType = DCT_FORCE_NEXT_ACTION;
      eCommand.penForcedAction = m_penTarget;
      break;
    case DAT_GRAB_LOWER_WEAPONS:
      eCommand.dctType = DCT_GRAB_LOWER_WEAPONS;
      break;
    case DAT_STOP_MOVING:
      eCommand.dctType = DCT_STOP_MOVING;
      break;
    case DAT_JUMP_INTO_PYRAMID:
      eCommand.dctType = DCT_JUMP_INTO_PYRAMID;
      eCommand.penForcedAction = this;
      break;
    case DAT_FORCE_ATTACK_RADIUS:
      eCommand.dctType = DCT_FORCE_ATTACK_RADIUS;
      eCommand.fAttackRadius = m_fForcedAttackRadius;
      eCommand.vCenter = GetPlacement().pl_vPosition;
      break;
    case DAT_TELEPORT_INTO_PYRAMID:
      eCommand.dctType = DCT_TELEPORT_INTO_PYRAMID;
      eCommand.penForcedAction = this;
      break;
    case DAT_DECREASE_ATTACK_RADIUS:
      eCommand.dctType = DCT_DECREASE_ATTACK_RADIUS;
      break;
    default: {
      return FALSE;
    }
    }
    m_penDevil->SendEvent(eCommand);
    return TRUE;
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    m_strName = DevilActionType_enum.NameForValue(INDEX(m_datAction));
    SetModel(MODEL_MARKER);
    SetModelMainTexture(TEXTURE_MARKER);
    return;
  }
};
