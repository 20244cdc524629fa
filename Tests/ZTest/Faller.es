342
%{
#include <Engine/Base/Console.h>
#include <Engine/Base/Timer.h>
#include <Engine/Physics/Movable.h>
%}
uses "Engine/Physics/MovableModelEntity";

// A box that falls wherever the forces of its sectors pull it, and reports each tick where it
// is: "ZFaller <name> t=<tick> <x> <y> <z>". Its model, "Models\ZTest\Faller.mdl", the test
// writes. One not awake starts at rest: it moves once something wakes it.
class CZFaller : CMovableModelEntity {
name "ZFaller";
thumbnail "";

properties:
  1 CTString m_strName "Name" = "Faller",
  2 BOOL m_bAwake "Awake" = TRUE,

components:

functions:
  void Report(void) {
    const FLOAT3D &v = GetPlacement().pl_vPosition;
    CPrintF("ZFaller %s t=%.2f %.4f %.4f %.4f\n", m_strName.str_String, _pTimer->CurrentTick(), v(1), v(2), v(3));
  }

procedures:
  Main() {
    InitAsModel();
    SetModel(CTString(CTFileName::convertFromWin32("Models\\ZTest\\Faller.mdl")));
    SetPhysicsFlags(EPF_ISMOVABLE | EPF_FOLLOWSGRAVITY);
    SetCollisionFlags(0xC02);
    if (m_bAwake) {
      AddToMovers();
    }
    wait() {
      on (EBegin) : {
        SetTimerAfter(CTimer::TickQuantum);
        resume;
      }
      on (ETimer) : {
        Report();
        SetTimerAfter(CTimer::TickQuantum);
        resume;
      }
    }
  }
};
