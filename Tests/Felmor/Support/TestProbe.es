30001
%{
#include <Engine/Base/Console.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
%}

// A target, owner or listener a played level names: it prints every event it takes, with the
// time it took it, for the script that checks the level to read.
class export CTestProbe : CEntity {
name "TestProbe";
thumbnail "";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' = "Probe",   // 0x753101

components:

functions:
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    CPrintF("PROBE %s 0x%08X t=%g\n", (const char *)m_strName, (ULONG)ee.ee_slEvent, _pTimer->CurrentTick());
    return TRUE;
  }

procedures:
  Main() {
    return;
  }
};
