#pragma once
// The first-person weapon's tables and resources: where each weapon's model sits in front of the
// eye and how wide it is drawn, the weapons' own settings, and what a set of owned weapons loads.
// Rows are WeaponType (1 knife .. 14 iron cannon; 0, 15 and 16 belong to no drawn weapon, 17 to
// 30 are zero).

#include <Engine/Base/Types.h>

class CDrawPort;
class CPerspectiveProjection3D;   // the weapons draw into the player's view

#define WEAPONVIEW_ROWS 31
#define WEAPONVIEW_ZEROROW 17   // the row read for a weapon number outside the tables

extern FLOAT wpn_fH[WEAPONVIEW_ROWS];      // heading of the model, degrees
extern FLOAT wpn_fP[WEAPONVIEW_ROWS];      // pitch
extern FLOAT wpn_fB[WEAPONVIEW_ROWS];      // banking
extern FLOAT wpn_fX[WEAPONVIEW_ROWS];      // position relative to the viewpoint, metres; -Z is forward
extern FLOAT wpn_fY[WEAPONVIEW_ROWS];
extern FLOAT wpn_fZ[WEAPONVIEW_ROWS];
extern FLOAT wpn_fFOV[WEAPONVIEW_ROWS];    // field of view the model is drawn with, degrees
extern FLOAT wpn_fClip[WEAPONVIEW_ROWS];   // near clip distance of the model
extern FLOAT wpn_fFX[WEAPONVIEW_ROWS];     // x offset of the targeting ray's origin
extern FLOAT wpn_fFY[WEAPONVIEW_ROWS];     // y offset

// The row of a weapon number; a number outside the tables (a saved value) reads the zero row.
inline INDEX WeaponViewRow(INDEX iWeapon)
{
  return iWeapon >= 0 && iWeapon < WEAPONVIEW_ROWS ? iWeapon : WEAPONVIEW_ZEROROW;
}

// The weapons' settings, read by the crosshair and the HUD, declared in the order of their list.
class CShellDeclarations;
extern CShellDeclarations _sdsWeapons;
extern INDEX wpn_iCurrent;               // the weapon in hand
extern INDEX hud_bCrosshairFixed;
extern INDEX hud_bCrosshairColoring;
extern FLOAT hud_fCrosshairScale;
extern FLOAT hud_fCrosshairRatio;
extern FLOAT hud_fCrosshairOpacity;
extern INDEX hud_bShowPlayerName;
extern INDEX hud_bShowCoords;
extern FLOAT plr_tmSnoopingTime;
extern FLOAT plr_tmSnoopingDelay;
// The snooping delay at start-up: the targeting every machine keeps snoops after it, whatever a
// machine sets (what a machine's HUD shows follows its own delay).
#define PLR_SNOOPINGDELAY_DEFAULT 1.0f

void CPlayerWeapons_Init(void);                      // the settings declared, the tables filled, knife and colt loaded
void CPlayerWeapons_Precache(ULONG ulAvailable);     // the first-person resources of an owned-weapons mask
void CPlayerAnimator_Precache(ULONG ulAvailable);    // the third-person ones, the animator's

// How a weapon's first-person model is assembled: its model and skin, its attachments in the order
// they are added (components of the weapons' class, 0 none), the attachment that carries the
// muzzle flare and the flare's size, and the animation it starts with.
struct WeaponAttachmentInfo {
  INDEX wai_iPosition;
  INDEX wai_iModel;       // 0 ends the list
  INDEX wai_iTexture;
  INDEX wai_iReflection;
  INDEX wai_iSpecular;
};
struct WeaponModelInfo {
  INDEX wmi_iModel;
  INDEX wmi_iTexture;
  WeaponAttachmentInfo wmi_awai[6];
  INDEX wmi_iFlareOn;     // -1 no flare
  FLOAT wmi_fFlareSize;
  INDEX wmi_iAnim;        // -1 none
};
const WeaponModelInfo *WeaponModelFor(INDEX iWeapon);   // NULL for none and numbers above the iron cannon
