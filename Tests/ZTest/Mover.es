310
%{
#include <Engine/Light/LightSource.h>
#include <Engine/Physics/Movable.h>
#include <Engine/World/World.h>

// Every mover writes the tick's steps it takes here ("<step><label> "), so that a test sees
// their order across entities: c clear, p pre-move, d move, s move skipped, P post-move.
static CTString _strMoverLog;
extern "C" DECL_DLL CTString *ZTest_MoverLog(void)
{
  return &_strMoverLog;
}
%}
uses "Engine/Physics/MovableModelEntity";

// A movable box: a model whose collision box the test gives, moved by the engine. Its own log
// holds what befalls it: D<type>:<amount> for damage, X for death, B<ratio> for a breath,
// T<other's label> for a touch, K<label> for a block, P<label><1 when it moved> for a pass,
// F when it would fall, J for a teleport (label -1 for an entity that is no mover, 0 for none).
class CZMover : CMovableModelEntity {
name "ZMover";
thumbnail "";

properties:
  1 INDEX m_iLabel "Label" = 0,
  2 CTString m_strLog "Log" = "",
  3 CEntityPointer m_penMeets "Meets",    // its move meets this mover
  4 RANGE m_rLightRange "Light range" = 0.0f,   // above 0 it carries a light of that range
  5 INDEX m_iLightFlags "Light flags" = 0,
  {
    CLightSource m_lsLight;
  }

components:

functions:
  CLightSource *GetLightSource(void) {
    if (m_rLightRange <= 0.0f) {
      return NULL;
    }
    m_lsLight.ls_penEntity = this;
    m_lsLight.ls_rFallOff = m_rLightRange;
    m_lsLight.ls_ulFlags = (ULONG)m_iLightFlags;
    return &m_lsLight;
  }
  INDEX Label(CEntity *pen) {
    if (pen == NULL) {
      return 0;
    }
    return IsOfClass(pen, "ZMover") ? ((CZMover *)pen)->m_iLabel : -1;
  }
  void Step(const char *strStep) {
    _strMoverLog += CTString(0, "%s%d ", strStep, m_iLabel);
  }
  void ClearMovingTemp(void) {
    Step("c");
    CMovableModelEntity::ClearMovingTemp();
  }
  void PreMoving(void) {
    Step("p");
    CMovableModelEntity::PreMoving();
  }
  void DoMoving(void) {
    Step((en_ulPhysicsFlags & EPF_ADDEDDURINGMOVING) ? "s" : "d");
    if (m_penMeets != NULL) {
      ((CMovableEntity &)*m_penMeets).AddToMoversDuringMoving();
    }
    CMovableModelEntity::DoMoving();
  }
  void PostMoving(void) {
    Step("P");
    CMovableModelEntity::PostMoving();
  }
  BOOL HandleEvent(const CEntityEvent &ee) {
    if (ee.ee_slEvent == EVENTCODE_EDamage) {
      const EDamage &eDamage = (const EDamage &)ee;
      m_strLog += CTString(0, "D%d:%g ", (INDEX)eDamage.dmtType, eDamage.fAmount);
    } else if (ee.ee_slEvent == EVENTCODE_EDeath) {
      m_strLog += "X ";
    } else if (ee.ee_slEvent == EVENTCODE_ETakingBreath) {
      m_strLog += CTString(0, "B%g ", ((const ETakingBreath &)ee).fBreathRatio);
    } else if (ee.ee_slEvent == EVENTCODE_ETouch) {
      m_strLog += CTString(0, "T%d ", Label(((const ETouch &)ee).penOther));
    } else if (ee.ee_slEvent == EVENTCODE_EBlock) {
      m_strLog += CTString(0, "K%d ", Label(((const EBlock &)ee).penOther));
    } else if (ee.ee_slEvent == EVENTCODE_EPass) {
      const EPass &ePass = (const EPass &)ee;
      m_strLog += CTString(0, "P%d%d ", Label(ePass.penOther), (INDEX)ePass.bSelfMoving);
    } else if (ee.ee_slEvent == EVENTCODE_EWouldFall) {
      m_strLog += "F ";
    } else if (ee.ee_slEvent == EVENTCODE_ETeleport) {
      m_strLog += "J ";
    }
    return CMovableModelEntity::HandleEvent(ee);
  }

procedures:
  Main() {
    InitAsModel();
    SetPhysicsFlags(EPF_ISMOVABLE | EPF_FOLLOWSGRAVITY);
    SetCollisionFlags(0x400);
    return;
  }
};
