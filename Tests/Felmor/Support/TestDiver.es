30134
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Felmor/Enemies/EnemyDive";

// A swimmer on the diving mover that counts what the mover does to it: the restarts it sends
// itself and the changes of its collision between swimming and walking. Its Main only sets it
// up as a model of the mover's defaults, alive, without entering the enemy base's loop.
class export CTestDiver : CEnemyDive {
name "TestDiver";
thumbnail "";

properties:
  1 INDEX m_ctRestarts = 0,    // 0x75B601: ERestartAttack taken
  2 INDEX m_ctToLiquid = 0,    // 0x75B602: ChangeCollisionToLiquid calls
  3 INDEX m_ctToGround = 0,    // 0x75B603: ChangeCollisionToGround calls

components:

functions:
  void ChangeCollisionToLiquid(void)
  {
    m_ctToLiquid++;
  }

  void ChangeCollisionToGround(void)
  {
    m_ctToGround++;
  }

  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent == EVENTCODE_ERestartAttack) {
      m_ctRestarts++;
    }
    return CEnemyDive::HandleEvent(ee);
  }

procedures:
  Main() {
    InitAsModel();
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fHealth = 100.0f;
    wait() {
      on (EBegin) : { resume; }
      otherwise () : { resume; }
    }
  }
};
