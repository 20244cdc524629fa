#pragma once
// The player's weapons as tables: each weapon's bit, ammunition, number key group, alternative,
// place in the next/previous cycle and the item it drops as; the ammunition kinds with their
// default maxima and take-ammo bits; the ammunition a newly owned weapon brings.
// Weapons are numbered as WeaponType (1 knife .. 14 iron cannon); 0 is none.

#include <Engine/Base/Types.h>

class CPlayer;
class CPlayerAnimator;

// The last weapon that can be owned, and the mask of all of them.
#define WEAPONS_COUNT 14
#define WEAPONS_ALLMASK 0x3FFF

// The ammunition kinds, in the order of the item texts.
enum WeaponAmmoKind {
  WAK_NONE = -1,
  WAK_SHELLS = 0,
  WAK_BULLETS,
  WAK_ROCKETS,
  WAK_GRENADES,
  WAK_NAPALM,
  WAK_ELECTRICITY,
  WAK_IRONBALLS,
  WAK_SNIPERBULLETS,
  WAK_COUNT,
  WAK_COLT = 100,   // the colt magazine, not a carried kind
};

struct WeaponInfo {
  INDEX wi_iAmmoKind;        // WeaponAmmoKind
  INDEX wi_iMinAmmo;         // usable with at least this much of it
  INDEX wi_iGroup;           // number key group
  INDEX wi_iAlternative;     // the other weapon of the group
  INDEX wi_iDroppedAs;       // WeaponItemType of the item it drops as
  INDEX wi_iDefaultAmount;   // the least ammunition a newly owned one brings
  INDEX wi_iDefaultValue;    // mana per unit of it
};

struct AmmoKindInfo {
  const char *aki_strName;   // pick-up name, to be translated
  INDEX aki_iDefaultMax;     // maximum before any session factor
  INDEX aki_iTakeBit;        // bit of a marker's take-ammo mask
};

// Entries 0 (none) to 15 (past the last).
extern const WeaponInfo _awiWeapons[16];
extern const AmmoKindInfo _aakiAmmoKinds[WAK_COUNT];
// The cycle position of weapons 1 to 17 (entry n-1), and the inverse, the weapon at each position.
extern const INDEX _aiWeaponCyclePos[17];
extern INDEX aiWeaponsRemap[17];

// The bit of a weapon in an owned-weapons mask, 0 outside 1 .. 14.
inline INDEX WeaponBit(INDEX iWeapon)
{
  return iWeapon >= 1 && iWeapon <= WEAPONS_COUNT ? (1 << (iWeapon - 1)) : 0;
}

// The weapons' settings and the resources of their first-person models.
#include <Felmor/Weapons/WeaponView.h>

// A weapon item type: the weapon it gives, its pick-up name (to be translated) and its computer
// message. Entries 1 (colt) to 12 (cannon); the colt gives the double colts to a colt's owner.
struct WeaponItemInfo {
  INDEX wii_iWeapon;
  const char *wii_strName;
  const char *wii_strMessage;
};
#define WEAPONITEMS_COUNT 12
extern const WeaponItemInfo _awiiWeaponItems[WEAPONITEMS_COUNT + 1];

// An ammunition item type (AmmoItemType 1 .. 11): its kind and the mana of each unit; kind
// WAK_NONE for the types that are no single kind.
struct AmmoItemInfo {
  INDEX aii_iKind;
  INDEX aii_iValue;
};
#define AMMOITEMS_COUNT 11
extern const AmmoItemInfo _aaiiAmmoItems[AMMOITEMS_COUNT + 1];
