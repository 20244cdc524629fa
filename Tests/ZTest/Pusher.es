312
%{
#include <Engine/Physics/Movable.h>
%}
uses "Engine/Physics/MovableBrushEntity";

// A moving brush that pushes what stands in its way; the test gives it its brush. Its log
// holds K<label> for every block (label -1 for an entity that is no mover).
class CZPusher : CMovableBrushEntity {
name "ZPusher";
thumbnail "";

properties:
  1 CTString m_strLog "Log" = "",

components:

functions:
  BOOL HandleEvent(const CEntityEvent &ee) {
    if (ee.ee_slEvent == EVENTCODE_EBlock) {
      CEntity *penOther = ((const EBlock &)ee).penOther;
      m_strLog += CTString(0, "K%d ", IsOfClass(penOther, "ZMover") ? *(INDEX *)((UBYTE *)penOther + penOther->PropertyForName("Label")->ep_slOffset) : -1);
    }
    return CMovableBrushEntity::HandleEvent(ee);
  }

procedures:
  Main() {
    InitAsBrush();
    SetPhysicsFlags(EPF_ISMOVABLE | EPF_MOVESINONEPIECE | EPF_BLOCKREACT_PUSH);
    SetCollisionFlags(0x801);
    return;
  }
};
