/*
 * Fills the placement tables of the first-person weapons, declares the weapons' shell settings and
 * loads the components that a set of owned weapons needs. CPlayerWeapons_Init declares the
 * settings, copies the constant view table into the wpn_ arrays and precaches the two starting
 * weapons. Later calls to CPlayerWeapons_Precache take an owned-weapons mask, walk one component
 * list per matching bit and hand the same mask to the animator. WeaponModelFor serves a separate
 * constant table, indexed by weapon number, that says how each model is put together.
 */
#include <Felmor/Weapons/WeaponView.h>

#include <Engine/Base/Shell.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Entities/Entity.h>
#include <Felmor/Weapons/PlayerWeapons.h>

// One array per column, indexed by weapon row. All ten hold zeros until FillWeaponView has run, so
// nothing useful can be read from them before CPlayerWeapons_Init.
FLOAT wpn_fH[WEAPONVIEW_ROWS];
FLOAT wpn_fP[WEAPONVIEW_ROWS];
FLOAT wpn_fB[WEAPONVIEW_ROWS];
FLOAT wpn_fX[WEAPONVIEW_ROWS];
FLOAT wpn_fY[WEAPONVIEW_ROWS];
FLOAT wpn_fZ[WEAPONVIEW_ROWS];
FLOAT wpn_fFOV[WEAPONVIEW_ROWS];
FLOAT wpn_fClip[WEAPONVIEW_ROWS];
FLOAT wpn_fFX[WEAPONVIEW_ROWS];
FLOAT wpn_fFY[WEAPONVIEW_ROWS];

CShellDeclarations _sdsWeapons;
// Declared without "persistent", so the shell does not keep the weapon in hand between runs, as it
// does the settings below.
SHELL_SETTING(_sdsWeapons, "user ", INDEX, wpn_iCurrent, 0);
SHELL_SETTING(_sdsWeapons, "persistent user ", INDEX, hud_bCrosshairFixed, 0);
SHELL_SETTING(_sdsWeapons, "persistent user ", INDEX, hud_bCrosshairColoring, 1);
SHELL_SETTING(_sdsWeapons, "persistent user ", FLOAT, hud_fCrosshairScale, 1.0f);
SHELL_SETTING(_sdsWeapons, "persistent user ", FLOAT, hud_fCrosshairRatio, 0.5f);
SHELL_SETTING(_sdsWeapons, "persistent user ", FLOAT, hud_fCrosshairOpacity, 1.0f);
SHELL_SETTING(_sdsWeapons, "persistent user ", INDEX, hud_bShowPlayerName, 1);
SHELL_SETTING(_sdsWeapons, "persistent user ", INDEX, hud_bShowCoords, 0);
SHELL_SETTING(_sdsWeapons, "persistent user ", FLOAT, plr_tmSnoopingTime, 1.0f);
SHELL_SETTING(_sdsWeapons, "persistent user ", FLOAT, plr_tmSnoopingDelay, PLR_SNOOPINGDELAY_DEFAULT);

// The filled rows: heading, pitch, banking, x, y, z, field of view, near clip, ray x, ray y.
static const FLOAT _aafWeaponView[17][10] = {
    {10, 0, 0, 0.08f, 0, 0, 2, 0, 0, 0},                                // none
    {-1, 10, 6, 0.23f, -0.28f, -0.44f, 41.5f, 0.1f, 0, 0},              // knife
    {-1, 0, 0, 0.19f, -0.21f, -0.1f, 57, 0.1f, 0, 0},                   // colt
    {-1, 0, 0, 0.19f, -0.21f, -0.1f, 57, 0.1f, 0, 0},                   // double colt
    {2, 2, 0, 0.12f, -0.22f, -0.34f, 41, 0.1f, 0, 0},                   // single shotgun
    {2, 1, 0, 0.13f, -0.21f, -0.364f, 52.5f, 0.1f, 0, 0},               // double shotgun
    {4, 3, 0, 0.121f, -0.213f, -0.285f, 49, 0.1f, 0, 0},                // tommygun
    {2, 0, 0, 0.137f, -0.24f, -0.328f, 66.9f, 0.1f, 0, 0},              // minigun
    {2, 1, 0, 0.17f, -0.325f, -0.24f, 66, 0.1f, -0.1f, 0.11f},          // rocket launcher
    {2, 6, 0, 0.14f, -0.41f, -0.335001f, 44.5f, 0.1f, 0, 0},            // grenade launcher
    {5, 6, -1, 0.125f, -0.29f, -0.405f, 73.5f, 0.1f, 0, 0},             // chainsaw
    {4.6f, 2.8f, 0, 0.204f, -0.306f, -0.57f, 50, 0.1f, 0.05f, 0.03f},   // flamer
    {1, 3, 0, 0.141f, -0.174f, -0.175f, 70.5f, 0.1f, -0.1f, -0.4f},     // laser
    {4, 2.5f, -0.5f, 0.095f, -0.26f, -0.85f, 23, 0.1f, 0, 0},           // sniper
    {2.5f, 6, 0, 0.17f, -0.3f, -0.625f, 50, 0.1f, 0.25f, -0.5f},        // iron cannon
    {4, 0, 0, 0.169f, -0.102f, 0, 52.5f, 0, 0, 0},                      // 15
    {2.5f, 6, 0, 0.225f, -0.345f, -0.57f, 57, 0.1f, 0.25f, -0.5f},      // 16
};

// Turns the table's rows into the separate columns. The table has 17 rows and the arrays 31, so
// rows 17 to 30 are set to zero; WeaponViewRow relies on this when it sends an unknown weapon
// number to row 17.
static void FillWeaponView(void)
{
  // The order here must match the order of the values in a table row, as the column index alone
  // links them. Column 6 of row 4, for example, is 41 and lands in wpn_fFOV[4].
  FLOAT *apfColumns[10] = {wpn_fH, wpn_fP, wpn_fB, wpn_fX, wpn_fY, wpn_fZ, wpn_fFOV, wpn_fClip, wpn_fFX, wpn_fFY};
  for (INDEX iColumn = 0; iColumn < 10; iColumn++) {
    for (INDEX iRow = 0; iRow < WEAPONVIEW_ROWS; iRow++) {
      apfColumns[iColumn][iRow] = iRow < 17 ? _aafWeaponView[iRow][iColumn] : 0.0f;
    }
  }
}

void CPlayerWeapons_Init(void)
{
  _pShell->DeclareSymbols(_sdsWeapons);
  FillWeaponView();
  // 0x3 is WeaponBit(1) | WeaponBit(2), that is 1 + 2: knife and colt.
  CPlayerWeapons_Precache(0x3);
}

/* Precaching: each weapon's components, as (kind, number) pairs ended by a 0 kind. */

enum PrecacheKind { PK_END = 0, PK_MODEL, PK_TEXTURE, PK_SOUND, PK_CLASS };
struct PrecacheItem {
  INDEX pi_iKind;
  INDEX pi_iComponent;
  // Passed on for PK_CLASS items only; the other macros fill it with 0.
  INDEX pi_iUser;   // a class's precache argument
};
#define M(n) {PK_MODEL, n, 0}
#define T(n) {PK_TEXTURE, n, 0}
#define S(n) {PK_SOUND, n, 0}
#define C(n, user) {PK_CLASS, n, user}
#define END {PK_END, 0, 0}

static const PrecacheItem _apiAlways[] = {
    T(200), T(201), T(202), T(203), T(204), T(205), T(210), T(211), T(212), T(10), T(251), M(250), C(2, -1), S(280), END};

// In the order the bits are precached.
static const struct {
  // Compared with the owned-weapons mask. The double colt's bit, 0x4, has no row: its model is
  // built from the same components as the colt's, which the 0x2 row loads.
  ULONG ulBit;
  // Room for 23 items and the end mark. The longest list, the chainsaw's, has 13; a longer one
  // than 23 needs a larger array, or the walk would run past the row.
  PrecacheItem api[24];
} _awpWeapons[] = {
    {0x1, {M(22), M(20), T(21), S(23), S(24), S(25), S(26), END}},
    {0x2, {M(30), M(31), M(32), M(33), T(34), T(35), T(36), S(37), S(38), END}},
    {0x8, {M(40), M(41), M(42), M(43), T(44), T(45), S(46), END}},
    {0x10, {M(50), M(51), M(52), M(53), M(54), M(55), T(56), T(57), T(58), T(59), S(60), S(61), END}},
    {0x20, {M(70), M(71), M(72), T(73), S(74), END}},
    {0x1000, {M(110), M(111), T(112), S(113), END}},
    {0x40, {M(80), M(81), M(82), M(83), T(84), T(99), S(85), S(86), S(87), S(88), S(89), END}},
    {0x80, {M(90), M(91), M(93), M(95), T(92), T(96), S(97), C(1, 0), END}},
    {0x100, {M(100), M(101), M(102), M(103), T(104), T(105), S(106), C(1, 1), END}},
    {0x200, {M(150), M(151), M(152), M(160), T(153), T(154), T(161), S(155), S(156), S(157), S(158), S(162), S(159), END}},
    {0x400, {M(130), M(131), M(132), M(133), T(134), T(135), T(139), S(136), S(137), S(138), C(1, 2), END}},
    {0x800, {M(140), M(141), M(142), T(144), T(145), S(146), C(1, 3), END}},
    {0x2000, {M(170), M(171), T(173), S(174), S(175), C(6, -1), END}},
};
#undef M
#undef T
#undef S
#undef C
#undef END

// Loads a list in its order up to the PK_END item, which every list must have because no length is
// passed.
static void PrecacheItems(const PrecacheItem *pi)
{
  CDLLEntityClass &dec = CPlayerWeapons_DLLClass;
  for (; pi->pi_iKind != PK_END; pi++) {
    // The class id sits above the low eight bits and the component number is added to it. It has
    // to be a sum: component 280 exceeds 255 and carries into the upper part, so with a class id
    // of 1 the result is 256 + 280 = 536, where a bitwise OR would give 280.
    const SLONG slID = (dec.dec_iID << 8) + pi->pi_iComponent;
    switch (pi->pi_iKind) {
      case PK_MODEL: dec.PrecacheModel(slID); break;
      case PK_TEXTURE: dec.PrecacheTexture(slID); break;
      case PK_SOUND: dec.PrecacheSound(slID); break;
      // Takes whatever is not a model, texture or sound, so a new kind needs a case of its own
      // above or it would be loaded as a class.
      default: dec.PrecacheClass(slID, pi->pi_iUser); break;
    }
  }
}

// Loads the shared components first, whatever the mask, then the list of each owned weapon. A mask
// of 0x9 gives the knife (0x1) and the single shotgun (0x8); a mask of 0 still loads the shared
// list. Bits without a row are ignored here but still reach the animator.
void CPlayerWeapons_Precache(ULONG ulAvailable)
{
  PrecacheItems(_apiAlways);
  for (const auto &wp : _awpWeapons) {
    if (ulAvailable & wp.ulBit) {
      PrecacheItems(wp.api);
    }
  }
  CPlayerAnimator_Precache(ulAvailable);
}

/* The first-person models. */

static const WeaponModelInfo _awmiWeapons[15] = {
    {0, 0, {{0, 0, 0, 0, 0}}, -1, 0.0f, -1},   // none
    {22, 10, {{0, 20, 21, 201, 210}, {0, 0, 0, 0, 0}}, -1, 0.0f, 3},   // knife
    {30, 10, {{1, 33, 36, 203, 211}, {2, 31, 35, 203, 211}, {0, 32, 34, 203, 211}, {0, 0, 0, 0, 0}}, 0, 0.75f, 4},  // colt
    {30, 10, {{1, 33, 36, 203, 211}, {2, 31, 35, 203, 211}, {0, 32, 34, 203, 211}, {0, 0, 0, 0, 0}}, 0, 0.75f, 4},  // double colt
    {40, 10, {{1, 43, 45, 204, 210}, {0, 42, 44, 204, 211}, {2, 41, 45, 204, 211}, {0, 0, 0, 0, 0}}, 1, 1.0f, 1},  // single shotgun
    {50, 10, {{1, 52, 57, 200, 211}, {0, 51, 56, 202, 211}, {2, 54, 59, 202, 211}, {3, 53, 58, 0, 0}, {0, 0, 0, 0, 0}},
     1, 1.75f, 3},   // double shotgun
    {70, 10, {{0, 71, 73, 202, 211}, {1, 72, 73, 0, 211}, {0, 0, 0, 0, 0}}, 0, 0.5f, -1},   // tommygun
    {80, 10, {{1, 81, 99, 202, 211}, {0, 82, 84, 202, 211}, {2, 83, 99, 202, 211}, {0, 0, 0, 0, 0}}, 0, 1.25f, -1},  // minigun
    {90, 92, {{0, 91, 92, 202, 211}, {1, 93, 94, 202, 211}, {2, 95, 96, 202, 211}, {3, 95, 96, 202, 211},
              {4, 95, 96, 202, 211}, {0, 0, 0, 0, 0}}, -1, 0.0f, -1},   // rocket launcher
    {100, 104, {{1, 101, 104, 202, 211}, {2, 102, 105, 202, 211}, {0, 103, 105, 202, 211}, {0, 0, 0, 0, 0}}, -1, 0.0f, -1},
    {150, 10, {{0, 151, 153, 202, 211}, {1, 152, 154, 202, 211}, {0, 0, 0, 0, 0}}, -1, 0.0f, -1},   // chainsaw
    {130, 10, {{0, 131, 134, 202, 211}, {1, 132, 139, 202, 211}, {2, 133, 135, 0, 0}, {0, 0, 0, 0, 0}}, -1, 0.0f, -1},  // flamer
    {140, 10, {{0, 141, 144, 202, 211}, {1, 142, 145, 202, 211}, {2, 142, 145, 202, 211}, {3, 142, 145, 202, 211},
               {4, 142, 145, 202, 211}, {0, 0, 0, 0, 0}}, -1, 0.0f, -1},   // laser
    {110, 112, {{0, 111, 112, 202, 211}, {0, 0, 0, 0, 0}}, 0, 0.5f, -1},    // sniper
    {170, 173, {{0, 171, 173, 202, 211}, {0, 0, 0, 0, 0}}, -1, 0.0f, -1},   // iron cannon
};

// Returns a pointer into the constant table, which the caller must not free. The weapon number is
// the index, so the table's rows must stay in WeaponType order: 13 gives the sniper. Row 0 only
// keeps that numbering and is never returned. A caller must check for NULL and stop at the first
// attachment whose model is 0; the rocket launcher uses all six slots, five attachments and the
// end mark.
const WeaponModelInfo *WeaponModelFor(INDEX iWeapon)
{
  return iWeapon >= 1 && iWeapon <= 14 ? &_awmiWeapons[iWeapon] : NULL;
}
