/*
 * Constant tables that describe the weapons, the ammunition kinds and the items that stand for
 * them. They are tied together by position: a weapon's number is its row in the first table, and
 * the cycle tables and the weapon items refer to it by that number. Moving a row therefore means
 * changing the other tables with it.
 */
#include <Felmor/Weapons/WeaponTables.h>

// For weapons 1 to 14 the fourth value is the partner that shares the third value, and it points
// both ways: knife 1 names chainsaw 10 and chainsaw names 1. Laser and iron cannon have no partner
// and name themselves.
const WeaponInfo _awiWeapons[16] = {
    {WAK_NONE, 0, 0, 0, 1, 0, 0},                 // none
    {WAK_NONE, 0, 1, 10, 1, 0, 0},                // knife
    {WAK_COLT, 0, 2, 3, 1, 0, 0},                 // colt
    {WAK_COLT, 0, 2, 2, 1, 0, 0},                 // double colt
    {WAK_SHELLS, 1, 3, 5, 2, 10, 70},             // single shotgun
    {WAK_SHELLS, 2, 3, 4, 3, 20, 70},             // double shotgun
    {WAK_BULLETS, 1, 4, 7, 4, 50, 10},            // tommygun
    {WAK_BULLETS, 1, 4, 6, 5, 100, 10},           // minigun
    {WAK_ROCKETS, 1, 5, 9, 6, 5, 150},            // rocket launcher
    {WAK_GRENADES, 1, 5, 8, 7, 5, 100},           // grenade launcher
    {WAK_NONE, 0, 1, 1, 11, 0, 0},                // chainsaw
    {WAK_NAPALM, 1, 6, 13, 9, 50, 15},            // flamer
    {WAK_ELECTRICITY, 1, 7, 12, 10, 50, 15},      // laser
    {WAK_SNIPERBULLETS, 1, 6, 11, 8, 15, 10},     // sniper
    {WAK_IRONBALLS, 1, 8, 14, 12, 1, 700},        // iron cannon
    {WAK_NONE, 0, 0, 0, 1, 0, 0},                 // past the last
};

// Each third value is a single bit of its own. No row is written for WAK_NONE or WAK_COLT, so
// those kinds must be sorted out before a lookup.
const AmmoKindInfo _aakiAmmoKinds[WAK_COUNT] = {
    {"Shells", 100, 0x2},   {"Bullets", 500, 0x1},    {"Rockets", 50, 0x4},      {"Grenades", 50, 0x8},
    {"Napalm", 500, 0x10},  {"Cells", 400, 0x20},     {"Cannonballs", 30, 0x80}, {"Sniper bullets", 50, 0x100},
};

// The inverse of aiWeaponsRemap, indexed by weapon number minus 1: chainsaw 10 is read at [9],
// which gives position 2, and aiWeaponsRemap[2] is 10 again. A change to one order must be made in
// both.
const INDEX _aiWeaponCyclePos[17] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 2, 11, 13, 12, 14, 15, 16, 17};

INDEX aiWeaponsRemap[17] = {0, 1, 10, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 12, 14, 15, 16};

// Item numbers differ from weapon numbers: item 8 is weapon 13, the sniper. Row 0 has NULL texts.
const WeaponItemInfo _awiiWeaponItems[WEAPONITEMS_COUNT + 1] = {
    {0, NULL, NULL},
    {2, "Shofield .45 w/ TMAR", "Data\\Messages\\Weapons\\colt.txt"},
    {4, "12 Gauge Pump Action Shotgun", "Data\\Messages\\Weapons\\singleshotgun.txt"},
    {5, "Double Barrel Coach Gun", "Data\\Messages\\Weapons\\doubleshotgun.txt"},
    {6, "M1-A2 Tommygun", "Data\\Messages\\Weapons\\tommygun.txt"},
    {7, "XM214-A Minigun", "Data\\Messages\\Weapons\\minigun.txt"},
    {8, "XPML21 Rocket Launcher", "Data\\Messages\\Weapons\\rocketlauncher.txt"},
    {9, "MKIII Grenade Launcher", "Data\\Messages\\Weapons\\grenadelauncher.txt"},
    {13, "RAPTOR 16mm Sniper", "DataMP\\Messages\\Weapons\\sniper.txt"},
    {11, "XOP Flamethrower", "DataMP\\Messages\\Weapons\\flamer.txt"},
    {12, "XL2 Lasergun", "Data\\Messages\\Weapons\\laser.txt"},
    {10, "'Bonecracker' P-LAH Chainsaw", "DataMP\\Messages\\Weapons\\chainsaw.txt"},
    {14, "ZBC Cannon", "Data\\Messages\\Weapons\\cannon.txt"},
};

// The WAK_NONE rows in the middle keep the later item numbers in place.
const AmmoItemInfo _aaiiAmmoItems[AMMOITEMS_COUNT + 1] = {
    {WAK_NONE, 0},           {WAK_SHELLS, 70},       {WAK_BULLETS, 10},  {WAK_ROCKETS, 150},
    {WAK_GRENADES, 150},     {WAK_ELECTRICITY, 250}, {WAK_NONE, 0},      {WAK_IRONBALLS, 700},
    {WAK_NONE, 0},           {WAK_NONE, 0},          {WAK_NAPALM, 200},  {WAK_SNIPERBULLETS, 200},
};
