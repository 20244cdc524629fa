402
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";

// The player to its new weapons.
event EWeaponsInit {   // 0x1920000
  CEntityPointer penOwner,
};
// A selection request: 1 to 8 a number key group, 0 put away, -1 next, -2 previous, -3 flip,
// -4 the best usable weapon.
event ESelectWeapon {   // 0x1920001
  INDEX iWeapon,
};
event EBoringWeapon {};    // 0x1920002: the animator asks for an idle animation
event EFireWeapon {};      // 0x1920003: fire pressed
event EReleaseWeapon {};   // 0x1920004: fire released, also at death and at a level's end
event EReloadWeapon {};    // 0x1920005: reload pressed
event EWeaponChanged {};   // 0x1920006: to the player, a change to another weapon begins

%{
#include <Felmor/Player/PlayerGlobals.h>

// The weapons' own settings and tables, made when the player class loads.
void CPlayerWeapons_Init(void)
{
}
%}

// The weapons a player holds. So far what the player reads and calls: its owner, the sniper
// scope's view angles, the last sniper shot and the minigun's barrels.
class export CPlayerWeapons : CRationalEntity {
name "Player Weapons";
thumbnail "";
features "CanBePredictable";

properties:
  1 CEntityPointer m_penPlayer,               // 0x19201: the owning player
  2 BOOL m_bFireWeapon = FALSE,               // 0x19202: fire is held
  4 INDEX m_iCurrentWeapon = 0,               // 0x19204: the weapon in hand, 0 none
 24 FLOAT m_fSniperFOV = 90.0f,               // 0x19218: the scope's view angle
 28 FLOAT m_fSniperFOVLast = 90.0f,           // 0x1921C: and at the tick before
 35 FLOAT3D m_vBulletSource = FLOAT3D(0.0f, 0.0f, 0.0f),   // 0x19223: start of the last sniper bullet
 36 FLOAT3D m_vBulletTarget = FLOAT3D(0.0f, 0.0f, 0.0f),   // 0x19224: its end
220 FLOAT m_fMiniGunAngle = 0.0f,              // 0x192DC: the minigun barrels' angle
221 FLOAT m_fMiniGunAngleLast = 0.0f,          // 0x192DD: and at the tick before
233 FLOAT m_fSniperMaxFOV = 90.0f,             // 0x192E9: the unzoomed view angle
236 BOOL m_bSniping = FALSE,                   // 0x192EC: the scope is raised
238 FLOAT m_tmLastSniperFire = 0.0f,           // 0x192EE: time of the last sniper shot

components:

functions:
  // What a start gives and takes; so far nothing.
  void InitializeWeapons(INDEX iGiveWeapons, INDEX iTakeWeapons, INDEX iTakeAmmo, FLOAT fMaxAmmoRatio)
  {
  }
  // The weapon in hand thrown when the player dies; so far nothing.
  void DropWeapon(void)
  {
  }
  // Every weapon and its ammunition gone before a rebirth; so far nothing.
  void ClearWeapons(void)
  {
  }

procedures:
  Main(EWeaponsInit ewi) {
    m_penPlayer = ewi.penOwner;
    InitAsVoid();
    SetFlags(GetFlags() | ENF_CROSSESLEVELS);
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    wait() {
      on (EBegin) : { resume; }
      on (EFireWeapon) : { m_bFireWeapon = TRUE; resume; }
      on (EReleaseWeapon) : { m_bFireWeapon = FALSE; resume; }
      on (EEnd) : { stop; }
      otherwise () : { resume; }
    }
    Destroy();
    return;
  }
};
