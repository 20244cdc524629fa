310
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Engine/Physics/MovableModelEntity";
uses "Felmor/World/Global";

// The base of every creature and boss. So far what other classes read of it: its target, whether
// it is a template, its full health, whether it is a boss, its tactics holder, and whether a
// cannon ball that hits it must explode. It takes its events and does nothing else.
class CEnemyBase : CMovableModelEntity {
name "Enemy Base";
thumbnail "";

properties:
  3 CEntityPointer m_penEnemy,                                  // 0x13603: the player it attacks
  86 BOOL m_bTemplate "Template" = FALSE,                       // 0x13656: a spawner's template
  143 FLOAT m_fMaxHealth = -1.0f,                               // 0x1368F
  144 BOOL m_bBoss = FALSE,                                     // 0x13690
  160 CEntityPointer m_penTacticsHolder "Tactics Holder",       // 0x136A0

components:

functions:
  // A cannon ball that hits the enemy explodes only when this answers TRUE.
  virtual BOOL ForcesCannonballToExplode(void)
  {
    return FALSE;
  }

  // The console's line of a player this enemy killed.
  virtual CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    return strPlayerName;
  }

procedures:
  Main() {
    wait() {
      on (EBegin) : { resume; }
      otherwise () : { resume; }
    }
  }
};
