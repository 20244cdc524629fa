305
%{
#include <Engine/Entities/Entity.h>
#include <Engine/World/World.h>

// The world hooks leave their marks in the world's description.
void CZWorldBase_OnWorldInit(CWorld *pwo) { pwo->wo_strDescription += "init;"; }
void CZWorldBase_OnWorldEnd(CWorld *pwo) { pwo->wo_strDescription += "end;"; }

// The game tick's hook only counts its calls.
static INDEX _ctWorldTicks = 0;
void CZWorldBase_OnWorldTick(CWorld *pwo) { _ctWorldTicks++; }
extern "C" DECL_DLL INDEX *ZTest_WorldTicks(void)
{
  return &_ctWorldTicks;
}
%}

// The world base of the test levels: a plain entity whose Main returns.
class CZWorldBase : CEntity {
name "WorldBase";
thumbnail "";
features "ImplementsOnWorldInit", "ImplementsOnWorldEnd", "ImplementsOnWorldTick";

properties:
  1 CTString m_strLog "Log" = "",

components:

functions:

procedures:
  Main() {
    m_strLog += "main;";
    return;
    m_strLog += "after return;";
  }
};
