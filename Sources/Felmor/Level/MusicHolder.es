222
%{
#include <Engine/Entities/Entity.h>
#include <Engine/World/World.h>

// "Template" of the enemy base
#define PROPERTYID_ENEMYBASE_TEMPLATE 0x13656
%}

uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";

// Plays the level's music by how hard the fight is. So far what the other classes read and
// write of it: the level's boss and enemy counter, its counts of enemies and secrets, the last
// player marker, and the enemies now fighting a player.
class CMusicHolder : CRationalEntity {
name "MusicHolder";
thumbnail "Thumbnails\\MusicHolder.tbn";
features "HasName";

properties:
  1 CTString m_strName = "MusicHolder",       // 0xDE01: not editable, every holder has this name
  100 CEntityPointer m_penLevelBoss,          // 0xDE64
  102 CEntityPointer m_penHudCounter,         // 0xDE66
  104 INDEX m_ctLevelEnemies = 0,             // 0xDE68
  105 CEntityPointer m_penLastPlayerMarker,   // 0xDE69
  106 INDEX m_ctLevelSecrets = 0,             // 0xDE6A
  {
    // the enemies fighting a player; not saved, each enemy adds itself again when loaded
    CDynamicContainer<CEntity> m_cenFightingEnemies;
  }

components:

functions:
  // The level's enemies and secrets, counted from its live entities.
  void CountEnemies(void)
  {
    m_ctLevelEnemies = 0;
    m_ctLevelSecrets = 0;
    CDynamicContainer<CEntity> &cen = GetWorld()->wo_cenEntities;
    for (INDEX i = 0; i < cen.Count(); i++) {
      CEntity *pen = &cen[i];
      // a spawner's template never fights
      if (IsDerivedFromClass(pen, "Enemy Base") &&
          !PropertyValue<BOOL>(pen, CEntityProperty::EPT_BOOL, PROPERTYID_ENEMYBASE_TEMPLATE, FALSE)) {
        m_ctLevelEnemies++;
      }
    }
  }

procedures:
  Main() {
    wait() {
      on (EBegin) : { resume; }
      otherwise () : { resume; }
    }
  }
};
