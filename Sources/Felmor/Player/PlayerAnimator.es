406
%{
#include <Engine/Base/Anim.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Network/Network.h>

#include <Felmor/Player/Player.h>
#include <Felmor/Player/PlayerSettings.h>
#include <Felmor/Weapons/PlayerWeapons.h>
#include <Felmor/World/Common/Common.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The damping of the eyes' and the weapon's height; the host may change them, and the animator
// clamps them in place before each use: the factor to 0 .. 1, the limits to 0 .. 2.
DECL_DLL FLOAT plr_fViewDampFactor = 0.4f;
DECL_DLL FLOAT plr_fViewDampLimitGroundUp = 0.1f;
DECL_DLL FLOAT plr_fViewDampLimitGroundDn = 0.4f;
DECL_DLL FLOAT plr_fViewDampLimitWater = 0.1f;

void CPlayerWeaponsEffects_Precache(void);

// Animation flags: once without restarting the same, looping without restarting.
#define PAF_KEEP APF_NORESTART
#define PAF_LOOPKEEP (APF_LOOPING | APF_NORESTART)

// The legs model's animations.
#define LEGS_STAND 1
#define LEGS_WALKBACK 2
#define LEGS_RUNBACK 3
#define LEGS_JUMP 4
#define LEGS_LAND 5
#define LEGS_TURNLEFT 6
#define LEGS_TURNRIGHT 7
#define LEGS_RUN 8
#define LEGS_WALK 9
#define LEGS_CROUCHDOWN 10
#define LEGS_RISE 11
#define LEGS_CROUCHSTAND 12
#define LEGS_CROUCHTURNLEFT 13
#define LEGS_CROUCHTURNRIGHT 14
#define LEGS_CROUCHWALK 15
#define LEGS_CROUCHWALKBACK 16
#define LEGS_SWIM 17
#define LEGS_FLOAT 18

// The body's animations of the held item.
#define BODY_PULLITEM 46
#define BODY_PICKITEM 55

// The reminders' values.
#define REMIND_LANDED 0
#define REMIND_CROUCHED 1
#define REMIND_RISEN 2
#define REMIND_CHANGED 3
#define REMIND_FIRED 4

// Attachment positions of the player model: the body on the legs, the head on the body, the held
// item on the body.
#define ATT_BODY 0
#define ATT_HEAD 0
#define ATT_ITEM 13
#define ATT_LASTWEAPON 13

// Interpolation that gives the second value whole at the factor 1.
static FLOAT LerpExact(FLOAT f0, FLOAT f1, FLOAT fFactor)
{
  return fFactor == 0.0f ? f0 : (fFactor == 1.0f ? f1 : f0 + (f1 - f0) * fFactor);
}

// The body animations' weapon groups: 0 none, 1 light, 2 medium, 3 heavy, -1 no weapon known.
static INDEX WeaponGroup(INDEX iWeapon)
{
  static const INDEX aiGroups[WEAPON_LAST] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 2, 2, 2, 3};
  return iWeapon >= 0 && iWeapon < WEAPON_LAST ? aiGroups[iWeapon] : -1;
}
%}

uses "Felmor/World/Global";
uses "Felmor/Player/PlayerGlobals";
uses "Felmor/Player/PlayerSettings";

// The player to its new animator.
event EAnimatorInit {   // 0x1960000
  CEntityPointer penPlayer,
};

%{
// One model of a weapon's third-person tree: its path of attachment positions from the body down
// (ended by -1), its model, main texture, reflection and specular components (0 none).
struct WeaponTreePart {
  INDEX wtp_iWeapon;
  INDEX wtp_aiPath[4];
  ULONG wtp_ulModel, wtp_ulTexture, wtp_ulReflection, wtp_ulSpecular;
};

#define COLT_TREE(weapon, at) \
  {weapon, {at, -1}, MODEL_COLT, TEXTURE_COLT_MAIN, 0, 0}, \
  {weapon, {at, 1, -1}, MODEL_COLT_BULLETS, TEXTURE_COLT_BULLETS, TEXTURE_REFL_LIGHTBLUEMETAL01, TEXTURE_SPEC_MEDIUM}, \
  {weapon, {at, 2, -1}, MODEL_COLT_COCK, TEXTURE_COLT_COCK, TEXTURE_REFL_LIGHTBLUEMETAL01, TEXTURE_SPEC_MEDIUM}, \
  {weapon, {at, 0, -1}, MODEL_COLT_MAIN, TEXTURE_COLT_MAIN, TEXTURE_REFL_LIGHTBLUEMETAL01, TEXTURE_SPEC_MEDIUM}, \
  {weapon, {at, 0, 0, -1}, MODEL_FLARE, TEXTURE_FLARE, 0, 0}

static const WeaponTreePart _awtpWeaponTrees[] = {
  {WEAPON_KNIFE, {2, -1}, MODEL_KNIFE, TEXTURE_KNIFE, TEXTURE_REFL_BWRIPLES02, TEXTURE_SPEC_WEAK},
  COLT_TREE(WEAPON_COLT, 1),
  // the left colt, then the right
  COLT_TREE(WEAPON_DOUBLECOLT, 12),
  COLT_TREE(WEAPON_DOUBLECOLT, 1),
  {WEAPON_SINGLESHOTGUN, {3, -1}, MODEL_SINGLESHOTGUN, TEXTURE_SS_HANDLE, 0, 0},
  {WEAPON_SINGLESHOTGUN, {3, 1, -1}, MODEL_SS_BARRELS, TEXTURE_SS_BARRELS, TEXTURE_REFL_DARKMETAL, TEXTURE_SPEC_WEAK},
  {WEAPON_SINGLESHOTGUN, {3, 0, -1}, MODEL_SS_HANDLE, TEXTURE_SS_HANDLE, TEXTURE_REFL_DARKMETAL, TEXTURE_SPEC_MEDIUM},
  {WEAPON_SINGLESHOTGUN, {3, 2, -1}, MODEL_SS_SLIDER, TEXTURE_SS_BARRELS, TEXTURE_REFL_DARKMETAL, TEXTURE_SPEC_MEDIUM},
  {WEAPON_SINGLESHOTGUN, {3, 1, 0, -1}, MODEL_FLARE, TEXTURE_FLARE, 0, 0},
  {WEAPON_DOUBLESHOTGUN, {4, -1}, MODEL_DOUBLESHOTGUN, TEXTURE_DS_HANDLE, 0, 0},
  {WEAPON_DOUBLESHOTGUN, {4, 1, -1}, MODEL_DS_BARRELS, TEXTURE_DS_BARRELS, TEXTURE_REFL_BWRIPLES01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_DOUBLESHOTGUN, {4, 0, -1}, MODEL_DS_HANDLE, TEXTURE_DS_HANDLE, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_DOUBLESHOTGUN, {4, 2, -1}, MODEL_DS_SWITCH, TEXTURE_DS_SWITCH, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_DOUBLESHOTGUN, {4, 1, 0, -1}, MODEL_FLARE, TEXTURE_FLARE, 0, 0},
  {WEAPON_TOMMYGUN, {6, -1}, MODEL_TOMMYGUN, TEXTURE_TG_BODY, 0, 0},
  {WEAPON_TOMMYGUN, {6, 0, -1}, MODEL_TG_BODY, TEXTURE_TG_BODY, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_TOMMYGUN, {6, 1, -1}, MODEL_TG_SLIDER, TEXTURE_TG_BODY, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_TOMMYGUN, {6, 0, 0, -1}, MODEL_FLARE, TEXTURE_FLARE, 0, 0},
  {WEAPON_MINIGUN, {10, -1}, MODEL_MINIGUN, TEXTURE_MG_BODY, 0, 0},
  {WEAPON_MINIGUN, {10, 1, -1}, MODEL_MG_BARRELS, TEXTURE_MG_BARRELS, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_MINIGUN, {10, 0, -1}, MODEL_MG_BODY, TEXTURE_MG_BODY, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_MINIGUN, {10, 2, -1}, MODEL_MG_ENGINE, TEXTURE_MG_BARRELS, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_MINIGUN, {10, 0, 0, -1}, MODEL_FLARE, TEXTURE_FLARE, 0, 0},
  {WEAPON_ROCKETLAUNCHER, {11, -1}, MODEL_ROCKETLAUNCHER, TEXTURE_RL_BODY, 0, 0},
  {WEAPON_ROCKETLAUNCHER, {11, 0, -1}, MODEL_RL_BODY, TEXTURE_RL_BODY, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_ROCKETLAUNCHER, {11, 1, -1}, MODEL_RL_ROTATINGPART, TEXTURE_RL_ROTATINGPART, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_ROCKETLAUNCHER, {11, 2, -1}, MODEL_RL_ROCKET, TEXTURE_RL_ROCKET, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_ROCKETLAUNCHER, {11, 3, -1}, MODEL_RL_ROCKET, TEXTURE_RL_ROCKET, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_ROCKETLAUNCHER, {11, 4, -1}, MODEL_RL_ROCKET, TEXTURE_RL_ROCKET, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_ROCKETLAUNCHER, {11, 5, -1}, MODEL_RL_ROCKET, TEXTURE_RL_ROCKET, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_GRENADELAUNCHER, {8, -1}, MODEL_GRENADELAUNCHER, TEXTURE_GL_BODY, 0, 0},
  {WEAPON_GRENADELAUNCHER, {8, 1, -1}, MODEL_GL_BODY, TEXTURE_GL_BODY, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_GRENADELAUNCHER, {8, 2, -1}, MODEL_GL_MOVINGPIPE, TEXTURE_GL_MOVINGPIPE, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_GRENADELAUNCHER, {8, 0, -1}, MODEL_GL_GRENADEBACK, TEXTURE_GL_MOVINGPIPE, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_CHAINSAW, {10, -1}, MODEL_CHAINSAW, TEXTURE_CS_BODY, 0, 0},
  {WEAPON_CHAINSAW, {10, 0, -1}, MODEL_CS_BODY, TEXTURE_CS_BODY, TEXTURE_REFL_BWRIPLES02, TEXTURE_SPEC_MEDIUM},
  {WEAPON_CHAINSAW, {10, 1, -1}, MODEL_CS_BLADE, TEXTURE_CS_BLADE, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_CHAINSAW, {10, 1, 0, -1}, MODEL_CS_TEETH, TEXTURE_CS_TEETH, 0, 0},
  {WEAPON_FLAMER, {5, -1}, MODEL_FLAMER, TEXTURE_FL_BODY, 0, 0},
  {WEAPON_FLAMER, {5, 0, -1}, MODEL_FL_BODY, TEXTURE_FL_BODY, TEXTURE_REFL_BWRIPLES02, TEXTURE_SPEC_MEDIUM},
  {WEAPON_FLAMER, {5, 1, -1}, MODEL_FL_RESERVOIR, TEXTURE_FL_RESERVOIR, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_FLAMER, {5, 2, -1}, MODEL_FL_FLAME, TEXTURE_FL_FLAME, 0, 0},
  {WEAPON_LASER, {9, -1}, MODEL_LASER, TEXTURE_LS_BODY, 0, 0},
  {WEAPON_LASER, {9, 0, -1}, MODEL_LS_BODY, TEXTURE_LS_BODY, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_LASER, {9, 1, -1}, MODEL_LS_BARREL, TEXTURE_LS_BARREL, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_LASER, {9, 2, -1}, MODEL_LS_BARREL, TEXTURE_LS_BARREL, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_LASER, {9, 3, -1}, MODEL_LS_BARREL, TEXTURE_LS_BARREL, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_LASER, {9, 4, -1}, MODEL_LS_BARREL, TEXTURE_LS_BARREL, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_SNIPER, {5, -1}, MODEL_SNIPER, TEXTURE_SNIPER_BODY, 0, 0},
  {WEAPON_SNIPER, {5, 0, -1}, MODEL_SNIPER_BODY, TEXTURE_SNIPER_BODY, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
  {WEAPON_SNIPER, {5, 0, 0, -1}, MODEL_FLARE, TEXTURE_FLARE, 0, 0},
  {WEAPON_IRONCANNON, {7, -1}, MODEL_CANNON, TEXTURE_CANNON_BODY, 0, 0},
  {WEAPON_IRONCANNON, {7, 0, -1}, MODEL_CANNON_BODY, TEXTURE_CANNON_BODY, TEXTURE_REFL_LIGHTMETAL01, TEXTURE_SPEC_MEDIUM},
};
#undef COLT_TREE

// The body attachments a weapon's tree hangs on, by weapon (-1 ends; the knife's position also
// stands for no weapon).
static const INDEX _aaiWeaponPositions[WEAPON_LAST][3] = {
  {2, -1}, {2, -1}, {1, -1}, {12, 1, -1}, {3, -1}, {4, -1}, {6, -1}, {10, -1},
  {11, -1}, {8, -1}, {10, -1}, {5, -1}, {9, -1}, {5, -1}, {7, -1},
};

// Where a weapon's muzzle flare hangs below the body, by weapon; no flare where the first is -1.
static const INDEX _aaiFlarePositions[WEAPON_LAST][3] = {
  {-1}, {-1}, {1, 0, 0}, {1, 0, 0}, {3, 1, 0}, {4, 1, 0}, {6, 0, 0}, {10, 0, 0},
  {-1}, {-1}, {-1}, {-1}, {-1}, {5, 0, 0}, {-1},
};
static const INDEX _aiLeftColtFlare[3] = {12, 0, 0};

// The components each owned weapon adds to the precache, by the weapon's bit (0 ends).
static const struct {
  ULONG ulBit;
  ULONG aulModels[8];
  ULONG aulTextures[8];
} _awpPrecache[] = {
  {0x1, {MODEL_KNIFE}, {TEXTURE_KNIFE}},
  {0x2, {MODEL_COLT, MODEL_COLT_COCK, MODEL_COLT_MAIN, MODEL_COLT_BULLETS},
   {TEXTURE_COLT_MAIN, TEXTURE_COLT_BULLETS, TEXTURE_COLT_COCK}},
  {0x8, {MODEL_SINGLESHOTGUN, MODEL_SS_SLIDER, MODEL_SS_HANDLE, MODEL_SS_BARRELS}, {TEXTURE_SS_HANDLE, TEXTURE_SS_BARRELS}},
  {0x10, {MODEL_DOUBLESHOTGUN, MODEL_DS_HANDLE, MODEL_DS_BARRELS, MODEL_DS_SWITCH},
   {TEXTURE_DS_HANDLE, TEXTURE_DS_BARRELS, TEXTURE_DS_SWITCH}},
  {0x20, {MODEL_TOMMYGUN, MODEL_TG_BODY, MODEL_TG_SLIDER}, {TEXTURE_TG_BODY}},
  {0x40, {MODEL_MINIGUN, MODEL_MG_BARRELS, MODEL_MG_BODY, MODEL_MG_ENGINE}, {TEXTURE_MG_BODY, TEXTURE_MG_BARRELS}},
  {0x80, {MODEL_ROCKETLAUNCHER, MODEL_RL_BODY, MODEL_RL_ROTATINGPART, MODEL_RL_ROCKET},
   {TEXTURE_RL_BODY, TEXTURE_RL_ROCKET, TEXTURE_RL_ROTATINGPART}},
  {0x100, {MODEL_GRENADELAUNCHER, MODEL_GL_BODY, MODEL_GL_MOVINGPIPE, MODEL_GL_GRENADEBACK},
   {TEXTURE_GL_BODY, TEXTURE_GL_MOVINGPIPE}},
  {0x200, {MODEL_CHAINSAW, MODEL_CS_BODY, MODEL_CS_BLADE, MODEL_CS_TEETH}, {TEXTURE_CS_BODY, TEXTURE_CS_BLADE, TEXTURE_CS_TEETH}},
  // the fuel reservoir's texture is not among the flamer's
  {0x400, {MODEL_FLAMER, MODEL_FL_BODY, MODEL_FL_RESERVOIR, MODEL_FL_FLAME}, {TEXTURE_FL_BODY, TEXTURE_FL_FLAME}},
  {0x800, {MODEL_LASER, MODEL_LS_BODY, MODEL_LS_BARREL}, {TEXTURE_LS_BODY, TEXTURE_LS_BARREL}},
  {0x1000, {MODEL_SNIPER, MODEL_SNIPER_BODY}, {TEXTURE_SNIPER_BODY}},
  {0x2000, {MODEL_CANNON, MODEL_CANNON_BODY}, {TEXTURE_CANNON_BODY}},
};

// The third-person models of the weapons in that owned-weapons mask, with what every player needs.
void CPlayerAnimator_Precache(ULONG ulAvailable)
{
  CDLLEntityClass &dec = CPlayerAnimator_DLLClass;
  for (ULONG ulTexture = TEXTURE_REFL_BWRIPLES01; ulTexture <= TEXTURE_REFL_PURPLE01; ulTexture++) {
    dec.PrecacheTexture(ulTexture);
  }
  for (ULONG ulTexture = TEXTURE_SPEC_WEAK; ulTexture <= TEXTURE_SPEC_STRONG; ulTexture++) {
    dec.PrecacheTexture(ulTexture);
  }
  dec.PrecacheModel(MODEL_FLARE);
  dec.PrecacheTexture(TEXTURE_FLARE);
  dec.PrecacheModel(MODEL_AMONTHING);
  dec.PrecacheTexture(TEXTURE_AMONTHING);
  dec.PrecacheTexture(TEXTURE_REFL_GOLD01);
  dec.PrecacheClass(CLASS_REMINDER, -1);
  CPlayerWeaponsEffects_Precache();
  for (const auto &wp : _awpPrecache) {
    if (!(ulAvailable & wp.ulBit)) {
      continue;
    }
    for (INDEX i = 0; i < 8 && wp.aulModels[i] != 0; i++) {
      dec.PrecacheModel(wp.aulModels[i]);
    }
    for (INDEX i = 0; i < 8 && wp.aulTextures[i] != 0; i++) {
      dec.PrecacheTexture(wp.aulTextures[i]);
    }
  }
}
%}

// Animates the player's third-person model: the legs by the player's movement, the body by its
// weapon, the weapon's models in the body's hand with their flares, and the view's sway, banking
// and damped eye height. The player calls it each tick and each frame.
class export CPlayerAnimator : CRationalEntity {
name "Player Animator";
thumbnail "";
features "CanBePredictable";

properties:
  1 CEntityPointer m_penPlayer,             // 0x19601: the owning player
  5 BOOL m_bOnGround = FALSE,               // 0x19605: the player stands on something
  6 FLOAT m_tmLastActivity = 0.0f,          // 0x19606: the last movement, jump or weapon activity
  7 INDEX m_iSpare = 0,                     // 0x19607: saved; nothing reads it
  8 BOOL m_bWaitJumpAnim = FALSE,           // 0x19608: the landing animation runs
  9 BOOL m_bCrouch = FALSE,                 // 0x19609: the player is crouched
 10 BOOL m_iCrouchDownWait = 0,             // 0x1960A: crouch-down animations still running (a count)
 11 BOOL m_iRiseUpWait = 0,                 // 0x1960B: rising animations still running (a count)
 12 BOOL m_bChangeWeapon = FALSE,           // 0x1960C: a weapon or item change animation runs
 13 BOOL m_bSwim = FALSE,                   // 0x1960D: the player swims
 14 INDEX m_iFlare = 1,                     // 0x1960E: the weapon's muzzle flare: 1 hidden, 2 shown
 15 INDEX m_iSecondFlare = 1,               // 0x1960F: the left colt's
 16 BOOL m_bAttacking = FALSE,              // 0x19610: a body fire animation runs
 19 FLOAT m_tmAttackingDue = -1.0f,         // 0x19613: when the body fire animation ends
 17 FLOAT m_tmFlareAdded = -1.0f,           // 0x19611: when the weapon's flare was shown
 18 BOOL m_bDisableAnimating = FALSE,       // 0x19612: movement animations are off
 20 FLOAT3D m_vLastPlayerPosition = FLOAT3D(0, 0, 0),   // 0x19614: the player at the end of the tick before
 21 FLOAT m_fEyesYLastOffset = 0.0f,        // 0x19615: eye height offset of the tick before
 22 FLOAT m_fEyesYOffset = 0.0f,            // 0x19616: damped eye height offset
 23 FLOAT m_fEyesYSpeed = 0.0f,             // 0x19617: speed term of the eye damping
 27 FLOAT m_fWeaponYLastOffset = 0.0f,      // 0x1961B: weapon height offset of the tick before
 28 FLOAT m_fWeaponYOffset = 0.0f,          // 0x1961C: damped weapon height offset
 29 FLOAT m_fWeaponYSpeed = 0.0f,           // 0x1961D: speed term of the weapon damping
 30 BOOL m_bMoving = FALSE,                 // 0x1961E: the player walks on the ground
 31 FLOAT m_fMoveLastBanking = 0.0f,        // 0x1961F: walking sway of the tick before
 32 FLOAT m_fMoveBanking = 0.0f,            // 0x19620: walking sway, -1 to 1
 33 BOOL m_bMoveBankingDown = FALSE,        // 0x19621: the sway swings toward -1
 34 BOOL m_bSidestepsLeft = FALSE,          // 0x19622: stepping sideways toward -x
 35 BOOL m_bSidestepsRight = FALSE,         // 0x19623: stepping sideways toward +x
 36 FLOAT m_fSidestepLastBanking = 0.0f,    // 0x19624: sidestep banking of the tick before
 37 FLOAT m_fSidestepBanking = 0.0f,        // 0x19625: sidestep banking, -1 to 1
 38 INDEX m_iWeaponLast = -1,               // 0x19626: the weapon whose models hang on the body
 39 FLOAT m_fBodyAnimTime = -1.0f,          // 0x19627: length of the body animation started last

{
  CModelObject *m_pmoModel;   // where the weapon tree's next attachment is added
}

components:
  1 class   CLASS_REMINDER            "Classes\\Reminder.ecl",
 20 model   MODEL_KNIFE               "Models\\Weapons\\Knife\\KnifeItem.mdl",
 22 texture TEXTURE_KNIFE             "Models\\Weapons\\Knife\\KnifeItem.tex",
 30 model   MODEL_COLT                "Models\\Weapons\\Colt\\ColtItem.mdl",
 31 model   MODEL_COLT_COCK           "Models\\Weapons\\Colt\\ColtCock.mdl",
 32 model   MODEL_COLT_MAIN           "Models\\Weapons\\Colt\\ColtMain.mdl",
 33 model   MODEL_COLT_BULLETS        "Models\\Weapons\\Colt\\ColtBullets.mdl",
 34 texture TEXTURE_COLT_BULLETS      "Models\\Weapons\\Colt\\ColtBullets.tex",
 35 texture TEXTURE_COLT_MAIN         "Models\\Weapons\\Colt\\ColtMain.tex",
 36 texture TEXTURE_COLT_COCK         "Models\\Weapons\\Colt\\ColtCock.tex",
 40 model   MODEL_SINGLESHOTGUN       "Models\\Weapons\\SingleShotgun\\SingleShotgunItem.mdl",
 41 model   MODEL_SS_SLIDER           "Models\\Weapons\\SingleShotgun\\Slider.mdl",
 42 model   MODEL_SS_HANDLE           "Models\\Weapons\\SingleShotgun\\Handle.mdl",
 43 model   MODEL_SS_BARRELS          "Models\\Weapons\\SingleShotgun\\Barrels.mdl",
 44 texture TEXTURE_SS_HANDLE         "Models\\Weapons\\SingleShotgun\\Handle.tex",
 45 texture TEXTURE_SS_BARRELS        "Models\\Weapons\\SingleShotgun\\Barrels.tex",
 50 model   MODEL_DOUBLESHOTGUN       "Models\\Weapons\\DoubleShotgun\\DoubleShotgunItem.mdl",
 51 model   MODEL_DS_HANDLE           "Models\\Weapons\\DoubleShotgun\\Dshotgunhandle.mdl",
 52 model   MODEL_DS_BARRELS          "Models\\Weapons\\DoubleShotgun\\Dshotgunbarrels.mdl",
 54 model   MODEL_DS_SWITCH           "Models\\Weapons\\DoubleShotgun\\Switch.mdl",
 56 texture TEXTURE_DS_HANDLE         "Models\\Weapons\\DoubleShotgun\\Handle.tex",
 57 texture TEXTURE_DS_BARRELS        "Models\\Weapons\\DoubleShotgun\\Barrels.tex",
 58 texture TEXTURE_DS_SWITCH         "Models\\Weapons\\DoubleShotgun\\Switch.tex",
 70 model   MODEL_TOMMYGUN            "Models\\Weapons\\TommyGun\\TommyGunItem.mdl",
 71 model   MODEL_TG_BODY             "Models\\Weapons\\TommyGun\\Body.mdl",
 72 model   MODEL_TG_SLIDER           "Models\\Weapons\\TommyGun\\Slider.mdl",
 73 texture TEXTURE_TG_BODY           "Models\\Weapons\\TommyGun\\Body.tex",
 80 model   MODEL_MINIGUN             "Models\\Weapons\\MiniGun\\MiniGunItem.mdl",
 81 model   MODEL_MG_BARRELS          "Models\\Weapons\\MiniGun\\Barrels.mdl",
 82 model   MODEL_MG_BODY             "Models\\Weapons\\MiniGun\\Body.mdl",
 83 model   MODEL_MG_ENGINE           "Models\\Weapons\\MiniGun\\Engine.mdl",
 84 texture TEXTURE_MG_BODY           "Models\\Weapons\\MiniGun\\Body.tex",
 99 texture TEXTURE_MG_BARRELS        "Models\\Weapons\\MiniGun\\Barrels.tex",
 90 model   MODEL_ROCKETLAUNCHER      "Models\\Weapons\\RocketLauncher\\RocketLauncherItem.mdl",
 91 model   MODEL_RL_BODY             "Models\\Weapons\\RocketLauncher\\Body.mdl",
 92 texture TEXTURE_RL_BODY           "Models\\Weapons\\RocketLauncher\\Body.tex",
 93 model   MODEL_RL_ROTATINGPART     "Models\\Weapons\\RocketLauncher\\RotatingPart.mdl",
 94 texture TEXTURE_RL_ROTATINGPART   "Models\\Weapons\\RocketLauncher\\RotatingPart.tex",
 95 model   MODEL_RL_ROCKET           "Models\\Weapons\\RocketLauncher\\Projectile\\Rocket.mdl",
 96 texture TEXTURE_RL_ROCKET         "Models\\Weapons\\RocketLauncher\\Projectile\\Rocket.tex",
100 model   MODEL_GRENADELAUNCHER     "Models\\Weapons\\GrenadeLauncher\\GrenadeLauncherItem.mdl",
101 model   MODEL_GL_BODY             "Models\\Weapons\\GrenadeLauncher\\Body.mdl",
102 model   MODEL_GL_MOVINGPIPE       "Models\\Weapons\\GrenadeLauncher\\MovingPipe.mdl",
103 model   MODEL_GL_GRENADEBACK      "Models\\Weapons\\GrenadeLauncher\\GrenadeBack.mdl",
104 texture TEXTURE_GL_BODY           "Models\\Weapons\\GrenadeLauncher\\Body.tex",
105 texture TEXTURE_GL_MOVINGPIPE     "Models\\Weapons\\GrenadeLauncher\\MovingPipe.tex",
110 model   MODEL_SNIPER              "ModelsMP\\Weapons\\Sniper\\Sniper.mdl",
111 model   MODEL_SNIPER_BODY         "ModelsMP\\Weapons\\Sniper\\Body.mdl",
112 texture TEXTURE_SNIPER_BODY       "ModelsMP\\Weapons\\Sniper\\Body.tex",
130 model   MODEL_FLAMER              "ModelsMP\\Weapons\\Flamer\\FlamerItem.mdl",
131 model   MODEL_FL_BODY             "ModelsMP\\Weapons\\Flamer\\Body.mdl",
132 model   MODEL_FL_RESERVOIR        "ModelsMP\\Weapons\\Flamer\\FuelReservoir.mdl",
133 model   MODEL_FL_FLAME            "ModelsMP\\Weapons\\Flamer\\Flame.mdl",
134 texture TEXTURE_FL_BODY           "ModelsMP\\Weapons\\Flamer\\Body.tex",
135 texture TEXTURE_FL_FLAME          "ModelsMP\\Effects\\Flame\\Flame.tex",
136 texture TEXTURE_FL_RESERVOIR      "ModelsMP\\Weapons\\Flamer\\FuelReservoir.tex",
140 model   MODEL_LASER               "Models\\Weapons\\Laser\\LaserItem.mdl",
141 model   MODEL_LS_BODY             "Models\\Weapons\\Laser\\Body.mdl",
142 model   MODEL_LS_BARREL           "Models\\Weapons\\Laser\\Barrel.mdl",
143 texture TEXTURE_LS_BODY           "Models\\Weapons\\Laser\\Body.tex",
144 texture TEXTURE_LS_BARREL         "Models\\Weapons\\Laser\\Barrel.tex",
150 model   MODEL_CHAINSAW            "ModelsMP\\Weapons\\Chainsaw\\ChainsawForPlayer.mdl",
151 model   MODEL_CS_BODY             "ModelsMP\\Weapons\\Chainsaw\\BodyForPlayer.mdl",
152 model   MODEL_CS_BLADE            "ModelsMP\\Weapons\\Chainsaw\\Blade.mdl",
153 model   MODEL_CS_TEETH            "ModelsMP\\Weapons\\Chainsaw\\Teeth.mdl",
154 texture TEXTURE_CS_BODY           "ModelsMP\\Weapons\\Chainsaw\\Body.tex",
155 texture TEXTURE_CS_BLADE          "ModelsMP\\Weapons\\Chainsaw\\Blade.tex",
156 texture TEXTURE_CS_TEETH          "ModelsMP\\Weapons\\Chainsaw\\Teeth.tex",
170 model   MODEL_CANNON              "Models\\Weapons\\Cannon\\Cannon.mdl",
171 model   MODEL_CANNON_BODY         "Models\\Weapons\\Cannon\\Body.mdl",
173 texture TEXTURE_CANNON_BODY       "Models\\Weapons\\Cannon\\Body.tex",
180 model   MODEL_AMONTHING           "Models\\Ages\\Egypt\\Gods\\Amon\\AmonGold.mdl",
181 texture TEXTURE_AMONTHING         "Models\\Ages\\Egypt\\Gods\\Amon\\AmonGold.tex",
200 texture TEXTURE_REFL_BWRIPLES01   "Models\\ReflectionTextures\\BWRiples01.tex",
201 texture TEXTURE_REFL_BWRIPLES02   "Models\\ReflectionTextures\\BWRiples02.tex",
202 texture TEXTURE_REFL_LIGHTMETAL01 "Models\\ReflectionTextures\\LightMetal01.tex",
203 texture TEXTURE_REFL_LIGHTBLUEMETAL01 "Models\\ReflectionTextures\\LightBlueMetal01.tex",
204 texture TEXTURE_REFL_DARKMETAL    "Models\\ReflectionTextures\\DarkMetal.tex",
205 texture TEXTURE_REFL_PURPLE01     "Models\\ReflectionTextures\\Purple01.tex",
206 texture TEXTURE_REFL_GOLD01       "Models\\ReflectionTextures\\Gold01.tex",
210 texture TEXTURE_SPEC_WEAK         "Models\\SpecularTextures\\Weak.tex",
211 texture TEXTURE_SPEC_MEDIUM       "Models\\SpecularTextures\\Medium.tex",
212 texture TEXTURE_SPEC_STRONG       "Models\\SpecularTextures\\Strong.tex",
250 model   MODEL_FLARE               "Models\\Effects\\Weapons\\Flare02\\Flare.mdl",
251 texture TEXTURE_FLARE             "Models\\Effects\\Weapons\\Flare02\\Flare.tex",

functions:
  // Only the rational entity's part is read: the properties come with it.
  void Read_t(CTStream *istr)
  {
    CRationalEntity::Read_t(istr);
  }

  void Precache(void)
  {
    CPlayerWeapons *pwpn = GetWeapons();
    CPlayerAnimator_Precache(pwpn != NULL ? (ULONG)pwpn->m_iAvailableWeapons : 0);
  }

  /*------------------------------------------------------------------ the player's parts */

  CPlayer *GetPlayer(void)
  {
    CEntity *pen = m_penPlayer;
    return pen != NULL && IsDerivedFromClass(pen, "Player") ? (CPlayer *)pen : NULL;
  }
  CPlayerWeapons *GetWeapons(void)
  {
    CPlayer *pplr = GetPlayer();
    return pplr != NULL ? pplr->GetPlayerWeapons() : NULL;
  }
  // The weapon in hand, WEAPON_NONE without weapons.
  INDEX CurrentWeapon(void)
  {
    CPlayerWeapons *pwpn = GetWeapons();
    return pwpn != NULL ? (INDEX)pwpn->m_iCurrentWeapon : (INDEX)WEAPON_NONE;
  }
  // The legs model: the player's own.
  CModelObject *GetLegs(void)
  {
    CPlayer *pplr = GetPlayer();
    return pplr != NULL ? pplr->en_pmoModelObject : NULL;
  }
  // The legs model's body, which the weapons hang on.
  CModelObject *GetBody(void)
  {
    CModelObject *pmoLegs = GetLegs();
    CAttachmentModelObject *pamo = pmoLegs != NULL ? pmoLegs->GetAttachmentModel(ATT_BODY) : NULL;
    return pamo != NULL ? &pamo->amo_moModelObject : NULL;
  }
  // The rendered appearance's body.
  CModelObject *GetBodyRen(void)
  {
    CPlayer *pplr = GetPlayer();
    CAttachmentModelObject *pamo = pplr != NULL ? pplr->m_moAppearance.GetAttachmentModel(ATT_BODY) : NULL;
    return pamo != NULL ? &pamo->amo_moModelObject : NULL;
  }
  // A legs animation and its length (1 without a model).
  void PlayLegsAnim(INDEX iAnim, ULONG ulFlags)
  {
    CModelObject *pmoLegs = GetLegs();
    if (pmoLegs != NULL) {
      pmoLegs->PlayAnim(iAnim, ulFlags);
    }
  }
  FLOAT LegsAnimLength(INDEX iAnim)
  {
    CModelObject *pmoLegs = GetLegs();
    return pmoLegs != NULL ? pmoLegs->GetAnimLength(iAnim) : 1.0f;
  }

  /*------------------------------------------------------------------ a (re)born player */

  void Initialize(void)
  {
    m_bOnGround = TRUE;
    m_bAttacking = FALSE;
    m_bCrouch = FALSE;
    m_bWaitJumpAnim = FALSE;
    m_bSwim = FALSE;
    m_bChangeWeapon = FALSE;
    m_bMoving = FALSE;
    m_bMoveBankingDown = FALSE;
    m_bSidestepsLeft = FALSE;
    m_bSidestepsRight = FALSE;
    // a crouch's or a rise's reminder still on its way finds the count at 0 and leaves it there
    m_iCrouchDownWait = 0;
    m_iRiseUpWait = 0;
    m_fEyesYOffset = m_fEyesYLastOffset = m_fEyesYSpeed = 0.0f;
    m_fWeaponYOffset = m_fWeaponYLastOffset = m_fWeaponYSpeed = 0.0f;
    m_fMoveBanking = m_fMoveLastBanking = 0.0f;
    m_fSidestepBanking = m_fSidestepLastBanking = 0.0f;
    SetWeapon();
    SetBodyAnimation(1, PAF_LOOPKEEP);
  }

  /*------------------------------------------------------------------ body animations */

  // A body animation by the weapon in hand; none while a fire or change animation runs.
  void BodyAnimationTemplate(INDEX iNone, INDEX iLight, INDEX iMedium, INDEX iHeavy, ULONG ulFlags)
  {
    INDEX iAnim;
    switch (WeaponGroup(CurrentWeapon())) {
      case 0: iAnim = iNone; break;
      case 1: iAnim = m_bSwim ? iLight + 6 : iLight; break;
      case 2: iAnim = m_bSwim ? iMedium + 5 : iMedium; break;
      case 3: iAnim = m_bSwim ? iHeavy + 5 : iHeavy; break;
      default: { return; }
    }
    SetBodyAnimation(iAnim, ulFlags);
  }

  void SetBodyAnimation(INDEX iAnim, ULONG ulFlags)
  {
    CModelObject *pmoBody = GetBody();
    if (m_bChangeWeapon || m_bAttacking || pmoBody == NULL) {
      return;
    }
    pmoBody->PlayAnim(iAnim, ulFlags);
    m_fBodyAnimTime = pmoBody->GetAnimLength(iAnim);
  }

  void BodyStillAnimation(void)
  {
    BodyAnimationTemplate(48, 1, 13, 23, PAF_LOOPKEEP);
  }

  void BodyWalkAnimation(void)
  {
    BodyAnimationTemplate(52, 1, 13, 23, PAF_LOOPKEEP);
  }

  // A shot's body animation; a looping one holds the attack until FireAnimationOff.
  void FireAnimation(INDEX iAnim, ULONG ulFlags)
  {
    if (m_bSwim) {
      const INDEX iGroup = WeaponGroup(CurrentWeapon());
      if (iGroup == 1) {
        iAnim += 6;
      } else if (iGroup == 2 || iGroup == 3) {
        iAnim += 5;
      }
    }
    m_bAttacking = FALSE;
    m_bChangeWeapon = FALSE;
    CModelObject *pmoBody = GetBody();
    if (pmoBody == NULL) {
      return;
    }
    pmoBody->PlayAnim(iAnim, ulFlags);
    m_fBodyAnimTime = pmoBody->GetAnimLength(iAnim);
    if (!(ulFlags & APF_LOOPING)) {
      SpawnReminder(this, m_fBodyAnimTime, REMIND_FIRED);
      m_tmAttackingDue = _pTimer->CurrentTick() + m_fBodyAnimTime;
    }
    m_bAttacking = TRUE;
  }

  void FireAnimationOff(void)
  {
    m_bAttacking = FALSE;
  }

  // The weapon lowered.
  void BodyPushAnimation(void)
  {
    m_bAttacking = FALSE;
    m_bChangeWeapon = FALSE;
    BodyAnimationTemplate(48, 2, 14, 24, 0);
    m_bChangeWeapon = TRUE;
  }

  // The new weapon raised.
  void BodyPullAnimation(void)
  {
    RemoveWeapon();
    SetWeapon();
    m_bChangeWeapon = FALSE;
    BodyAnimationTemplate(48, 3, 15, 25, 0);
    if (CurrentWeapon() != WEAPON_NONE) {
      m_bChangeWeapon = TRUE;
      SpawnReminder(this, m_fBodyAnimTime, REMIND_CHANGED);
    }
    SyncWeapon();
  }

  // An item pulled out or picked up in an auto action, in place of the weapon.
  void BodyItemAnimation(INDEX iAnim)
  {
    RemoveWeapon();
    m_bChangeWeapon = FALSE;
    FLOAT tmWait = m_fBodyAnimTime;
    CModelObject *pmoBody = GetBody();
    if (!m_bAttacking && pmoBody != NULL) {
      pmoBody->PlayAnim(iAnim, 0);
      tmWait = m_fBodyAnimTime = pmoBody->GetAnimLength(iAnim);
    }
    m_bChangeWeapon = TRUE;
    SpawnReminder(this, tmWait, REMIND_CHANGED);
    SyncWeapon();
  }
  void BodyPullItemAnimation(void)
  {
    BodyItemAnimation(BODY_PULLITEM);
  }
  void BodyPickItemAnimation(void)
  {
    BodyItemAnimation(BODY_PICKITEM);
  }

  /*------------------------------------------------------------------ the body's states */

  void Crouch(void)
  {
    if (m_bDisableAnimating) {
      return;
    }
    PlayLegsAnim(LEGS_CROUCHDOWN, PAF_KEEP);
    SpawnReminder(this, LegsAnimLength(LEGS_CROUCHDOWN), REMIND_CROUCHED);
    m_iCrouchDownWait += 1;
    m_bCrouch = TRUE;
    m_bSwim = FALSE;
  }

  void Rise(void)
  {
    if (m_bDisableAnimating) {
      return;
    }
    PlayLegsAnim(LEGS_RISE, PAF_KEEP);
    SpawnReminder(this, LegsAnimLength(LEGS_RISE), REMIND_RISEN);
    m_iRiseUpWait += 1;
    m_bCrouch = FALSE;
    m_bSwim = FALSE;
  }

  // Old demos (game-stream versions below 7) keep the crouch while falling.
  void Fall(void)
  {
    if (m_bDisableAnimating) {
      return;
    }
    PlayLegsAnim(LEGS_JUMP, PAF_KEEP);
    if (_pNetwork->nl_iGameVersion >= 7) {
      m_bCrouch = FALSE;
    }
    m_bOnGround = FALSE;
  }

  // Demos older than version 3 keep the crouch while swimming and standing.
  void Swim(void)
  {
    if (m_bDisableAnimating) {
      return;
    }
    PlayLegsAnim(LEGS_SWIM, PAF_LOOPKEEP);
    if (_pNetwork->nl_iGameVersion >= 3) {
      m_bCrouch = FALSE;
    }
    m_bSwim = TRUE;
  }

  void Stand(void)
  {
    if (m_bDisableAnimating) {
      return;
    }
    PlayLegsAnim(LEGS_STAND, PAF_LOOPKEEP);
    if (_pNetwork->nl_iGameVersion >= 3) {
      m_bCrouch = FALSE;
    }
    m_bSwim = FALSE;
  }

  /*------------------------------------------------------------------ each tick */

  // The legs by the player's movement, the body still with them, the weapons asked for an idle
  // animation after 10 s without activity, and the state of the view's sway.
  void AnimatePlayer(void)
  {
    CPlayer *pplr = GetPlayer();
    if (m_bDisableAnimating || pplr == NULL) {
      return;
    }
    const FLOAT tmNow = _pTimer->CurrentTick();
    const FLOAT3D vDesired = pplr->en_vDesiredTranslation;
    const ANGLE3D aDesired = pplr->en_aDesiredRotation;
    FLOATmatrix3D mToPlayer = pplr->en_mRotation;
    mToPlayer.Transpose();
    const FLOAT3D vCurrent = mToPlayer * pplr->en_vCurrentTranslation;
    const FLOAT fDesired = vDesired.Length(), fCurrent = vCurrent.Length();

    // 1. activity
    if (fabsf(vDesired(1)) + fabsf(vDesired(2)) + fabsf(vDesired(3)) > 0.01f ||
        fabsf(aDesired(1)) + fabsf(aDesired(2)) + fabsf(aDesired(3)) > 0.01f) {
      m_tmLastActivity = tmNow;
    }

    // 2. the legs, and the body with them
    BOOL bBody = TRUE;
    if (m_bSwim) {
      PlayLegsAnim(fDesired > 1.0f && fCurrent > 1.0f ? LEGS_SWIM : LEGS_FLOAT, PAF_LOOPKEEP);
    } else if (m_bOnGround) {
      INDEX iAnim = -1;
      // a jump taken off in the last tick's move (with half a tick to spare: sums of tick times
      // do not add up exactly)
      if (pplr->en_tmJumped <= tmNow && tmNow <= pplr->en_tmJumped + _pTimer->TickQuantum * 1.5f) {
        m_bOnGround = FALSE;
        PlayLegsAnim(LEGS_JUMP, PAF_KEEP);
        m_tmLastActivity = tmNow;
      } else if (m_bWaitJumpAnim || m_iCrouchDownWait || m_iRiseUpWait) {
        bBody = FALSE;
      } else if (m_bCrouch) {
        if (fDesired > 2.0f && fCurrent > 2.0f) {
          iAnim = vCurrent(3) < 0.0f ? LEGS_CROUCHWALK : LEGS_CROUCHWALKBACK;
        } else if (aDesired(1) > 0.5f) {
          iAnim = LEGS_CROUCHTURNLEFT;
        } else if (aDesired(1) < -0.5f) {
          iAnim = LEGS_CROUCHTURNRIGHT;
        } else {
          iAnim = LEGS_CROUCHSTAND;
        }
      } else {
        if (fDesired > 5.0f && fCurrent > 5.0f) {
          iAnim = vCurrent(3) < 0.0f ? LEGS_RUN : LEGS_RUNBACK;
        } else if (fDesired > 2.0f && fCurrent > 2.0f) {
          iAnim = vCurrent(3) < 0.0f ? LEGS_WALK : LEGS_WALKBACK;
        } else if (aDesired(1) > 0.5f) {
          iAnim = LEGS_TURNLEFT;
        } else if (aDesired(1) < -0.5f) {
          iAnim = LEGS_TURNRIGHT;
        } else {
          iAnim = LEGS_STAND;
        }
      }
      if (iAnim >= 0) {
        PlayLegsAnim(iAnim, PAF_LOOPKEEP);
        if (iAnim != LEGS_CROUCHSTAND && iAnim != LEGS_STAND) {
          m_tmLastActivity = tmNow;
        }
      }
    } else if (pplr->en_penReference != NULL) {
      // landed
      m_bOnGround = TRUE;
      PlayLegsAnim(LEGS_LAND, PAF_KEEP);
      SpawnReminder(this, LegsAnimLength(LEGS_LAND), REMIND_LANDED);
      m_bWaitJumpAnim = TRUE;
    } else {
      bBody = FALSE;
    }
    if (bBody) {
      BodyStillAnimation();
    }

    // 3. boredom
    if (tmNow - m_tmLastActivity > 10.0f) {
      m_tmLastActivity = tmNow;
      CEntity *penWeapons = pplr->m_penWeapons;
      if (penWeapons != NULL) {
        penWeapons->SendEvent(EBoringWeapon());
      }
    }

    // 4. the sway's state
    if (m_bOnGround && fDesired > 1.0f && fCurrent > 1.0f) {
      m_bMoving = TRUE;
      if (vDesired(1) > 1.0f && vCurrent(1) > 1.0f) {
        m_bSidestepsRight = TRUE;
        m_bSidestepsLeft = FALSE;
      } else if (vDesired(1) < -1.0f && vCurrent(1) < -1.0f) {
        m_bSidestepsLeft = TRUE;
        m_bSidestepsRight = FALSE;
      } else {
        m_bSidestepsLeft = FALSE;
        m_bSidestepsRight = FALSE;
      }
    } else {
      m_bMoving = FALSE;
      m_bSidestepsLeft = FALSE;
      m_bSidestepsRight = FALSE;
    }
  }

  // The walking sway swings, the sidestep banks; both settle when the player stops.
  void AnimateBanking(void)
  {
    if (m_bMoving) {
      if (m_bMoveBankingDown) {
        m_fMoveBanking -= 0.35f;
        if (m_fMoveBanking < -1.0f) {
          m_fMoveBanking = -1.0f;
          m_bMoveBankingDown = FALSE;
        }
      } else {
        m_fMoveBanking += 0.35f;
        if (m_fMoveBanking > 1.0f) {
          m_fMoveBanking = 1.0f;
          m_bMoveBankingDown = TRUE;
        }
      }
      if (m_bSidestepsLeft) {
        m_fSidestepBanking = std::min(m_fSidestepBanking + 0.4f, 1.0f);
      }
      if (m_bSidestepsRight) {
        m_fSidestepBanking = std::max(m_fSidestepBanking - 0.4f, -1.0f);
      }
    } else {
      m_fMoveBanking = m_fMoveBanking > 0.0f ? std::max(m_fMoveBanking - 0.1f, 0.0f) : std::min(m_fMoveBanking + 0.1f, 0.0f);
      m_fSidestepBanking =
          m_fSidestepBanking > 0.0f ? std::max(m_fSidestepBanking - 0.4f, 0.0f) : std::min(m_fSidestepBanking + 0.4f, 0.0f);
    }
    CPlayer *pplr = GetPlayer();
    if (pplr != NULL && (pplr->GetSettings()->ps_ulFlags & PSF_NOBOBBING)) {
      m_fMoveBanking = 0.0f;
      m_fSidestepBanking = 0.0f;
    }
  }

  // The eyes and the weapon follow the player's height softly: steps and landings are damped.
  void AnimateSoftEyes(void)
  {
    plr_fViewDampFactor = Clamp(plr_fViewDampFactor, 0.0f, 1.0f);
    plr_fViewDampLimitGroundUp = Clamp(plr_fViewDampLimitGroundUp, 0.0f, 2.0f);
    plr_fViewDampLimitGroundDn = Clamp(plr_fViewDampLimitGroundDn, 0.0f, 2.0f);
    plr_fViewDampLimitWater = Clamp(plr_fViewDampLimitWater, 0.0f, 2.0f);
    CPlayer *pplr = GetPlayer();
    if (pplr == NULL) {
      return;
    }
    const FLOATmatrix3D &m = pplr->en_mRotation;
    const FLOAT3D vUp(m(1, 2), m(2, 2), m(3, 2));
    FLOAT fUp = (pplr->GetPlacement().pl_vPosition - m_vLastPlayerPosition) % vUp;
    // a jump's rise is not damped
    if (pplr->en_tmJumped > _pTimer->CurrentTick() - 0.5f && fUp > 0.0f) {
      fUp = 0.0f;
    }
    const FLOAT fDown = std::min(fUp, 0.0f);
    const FLOAT k = plr_fViewDampFactor;
    const FLOAT fLimitUp = m_bSwim ? plr_fViewDampLimitWater : plr_fViewDampLimitGroundUp;
    const FLOAT fLimitDn = m_bSwim ? plr_fViewDampLimitWater : plr_fViewDampLimitGroundDn;
    const FLOAT fEyes = m_fEyesYOffset - fUp;
    m_fEyesYSpeed = (m_fEyesYSpeed - fEyes * k) * (1.0f - k);
    m_fEyesYOffset = Clamp(fEyes + m_fEyesYSpeed, -fLimitDn, fLimitUp);
    const FLOAT fWeapon = m_fWeaponYOffset - fDown;
    m_fWeaponYSpeed = (m_fWeaponYSpeed - fWeapon * k) * (1.0f - k);
    m_fWeaponYOffset = Clamp(fWeapon + m_fWeaponYSpeed, -fLimitDn, fLimitUp);
  }

  void StoreLast(void)
  {
    CPlayer *pplr = GetPlayer();
    if (pplr != NULL) {
      m_vLastPlayerPosition = pplr->GetPlacement().pl_vPosition;
    }
    m_fEyesYLastOffset = m_fEyesYOffset;
    m_fWeaponYLastOffset = m_fWeaponYOffset;
    m_fMoveLastBanking = m_fMoveBanking;
    m_fSidestepLastBanking = m_fSidestepBanking;
  }

  /*------------------------------------------------------------------ the view, each frame */

  // The sway, the swimming sway, the damped eye height and the breathing on the lerped view.
  void ChangeView(CPlacement3D &plView)
  {
    CPlayer *pplr = GetPlayer();
    const FLOAT f = _pTimer->tm_fLerp;
    const double t = _pTimer->GetLerpedCurrentTick();
    if (pplr == NULL || !(pplr->GetSettings()->ps_ulFlags & PSF_NOBOBBING)) {
      FLOAT fMove = LerpExact(m_fMoveLastBanking, m_fMoveBanking, f);
      fMove = Sgn(fMove) * fMove * fMove * 0.25f;
      const FLOAT fSidestep = LerpExact(m_fSidestepLastBanking, m_fSidestepBanking, f);
      plView.pl_aOrientation(3) += Clamp(fMove + fSidestep, -5.0f, 5.0f);
    }
    if (m_bSwim) {
      plView.pl_aOrientation(1) += (FLOAT)(2.0 * sin(0.9 * t));
      plView.pl_aOrientation(2) += (FLOAT)(2.0 * sin(1.7 * t));
      plView.pl_aOrientation(3) += (FLOAT)(2.0 * sin(2.5 * t));
    }
    const FLOAT fEyes =
        LerpExact(m_fEyesYLastOffset, m_fEyesYOffset, f) + (FLOAT)(plr_fBreathingStrength * sin(1.5 * t) * 0.05);
    plView.pl_vPosition(2) += Clamp(fEyes, -1.0f, 1.0f);
  }

  // The body turns with the living player's view, the head banks with the body.
  void BodyAndHeadOrientation(CPlacement3D &plView)
  {
    CPlayer *pplr = GetPlayer();
    CModelObject *pmoLegs = GetLegs();
    CAttachmentModelObject *pamoBody = pmoLegs != NULL ? pmoLegs->GetAttachmentModel(ATT_BODY) : NULL;
    if (pamoBody == NULL) {
      return;
    }
    ANGLE3D &aBody = pamoBody->amo_plRelative.pl_aOrientation;
    if (pplr->GetFlags() & ENF_ALIVE) {
      aBody = ANGLE3D(plView.pl_aOrientation(1), plView.pl_aOrientation(2), plView.pl_aOrientation(3) * 4.0f);
    } else {
      aBody = ANGLE3D(0.0f, 0.0f, 0.0f);
    }
    aBody(3) = Clamp(aBody(3), -5.0f, 5.0f);
    CAttachmentModelObject *pamoHead = pamoBody->amo_moModelObject.GetAttachmentModel(ATT_HEAD);
    if (pamoHead != NULL) {
      pamoHead->amo_plRelative.pl_aOrientation = ANGLE3D(0.0f, 0.0f, aBody(3));
    }
  }

  /*------------------------------------------------------------------ the weapon's models */

  // The model object and textures of those components; 0 leaves a texture empty.
  void SetComponents(CModelObject &mo, ULONG ulIDModel, ULONG ulIDTexture, ULONG ulIDReflection, ULONG ulIDSpecular,
                     ULONG ulIDBump)
  {
    ::SetComponents(this, mo, ulIDModel, ulIDTexture, ulIDReflection, ulIDSpecular, ulIDBump);
    ModelChangeNotify();
  }

  // A new attachment of mo at that position, dressed from those components; NULL when mo has no
  // positions.
  CAttachmentModelObject *AddAttachmentModel(CModelObject &mo, INDEX iAttachment, ULONG ulIDModel, ULONG ulIDTexture,
                                             ULONG ulIDReflection, ULONG ulIDSpecular, ULONG ulIDBump)
  {
    CAttachmentModelObject *pamo = mo.AddAttachmentModel(iAttachment);
    if (pamo != NULL) {
      SetComponents(pamo->amo_moModelObject, ulIDModel, ulIDTexture, ulIDReflection, ulIDSpecular, ulIDBump);
    }
    return pamo;
  }

  // The same on the model the tree is being built on.
  CAttachmentModelObject *AddWeaponAttachment(INDEX iAttachment, ULONG ulIDModel, ULONG ulIDTexture,
                                              ULONG ulIDReflection, ULONG ulIDSpecular, ULONG ulIDBump)
  {
    if (m_pmoModel == NULL) {
      return NULL;
    }
    return AddAttachmentModel(*m_pmoModel, iAttachment, ulIDModel, ulIDTexture, ulIDReflection, ulIDSpecular,
                              ulIDBump);
  }

  // The tree is built on that attachment next (on nothing when there is none).
  void SetAttachment(INDEX iAttachment)
  {
    CAttachmentModelObject *pamo = m_pmoModel != NULL ? m_pmoModel->GetAttachmentModel(iAttachment) : NULL;
    m_pmoModel = pamo != NULL ? &pamo->amo_moModelObject : NULL;
  }

  // The weapon in hand's tree on the body.
  void SetWeapon(void)
  {
    m_iWeaponLast = CurrentWeapon();
    if (GetBody() == NULL) {
      return;
    }
    for (INDEX iPart = 0; iPart < (INDEX)ARRAYCOUNT(_awtpWeaponTrees); iPart++) {
      const WeaponTreePart &wtp = _awtpWeaponTrees[iPart];
      if (wtp.wtp_iWeapon != m_iWeaponLast) {
        continue;
      }
      m_pmoModel = GetBody();
      INDEX i;
      for (i = 0; wtp.wtp_aiPath[i + 1] >= 0; i++) {
        SetAttachment(wtp.wtp_aiPath[i]);
      }
      AddWeaponAttachment(wtp.wtp_aiPath[i], wtp.wtp_ulModel, wtp.wtp_ulTexture, wtp.wtp_ulReflection,
                          wtp.wtp_ulSpecular, 0);
    }
    SyncWeapon();
  }

  // The tree of the weapon last set taken off the body.
  void RemoveWeapon(void)
  {
    m_pmoModel = GetBody();
    if (m_pmoModel == NULL) {
      return;
    }
    if (m_iWeaponLast >= 0 && m_iWeaponLast < WEAPON_LAST) {
      for (INDEX i = 0; _aaiWeaponPositions[m_iWeaponLast][i] >= 0; i++) {
        m_pmoModel->RemoveAttachmentModel(_aaiWeaponPositions[m_iWeaponLast][i]);
      }
    }
    SyncWeapon();
  }

  // The rendered appearance's body gets the legs model's body's weapon and item attachments;
  // the head stays.
  void SyncWeapon(void)
  {
    CModelObject *pmoBody = GetBody();
    CModelObject *pmoBodyRen = GetBodyRen();
    if (pmoBody == NULL || pmoBodyRen == NULL) {
      return;
    }
    for (INDEX i = 1; i <= ATT_LASTWEAPON; i++) {
      CAttachmentModelObject *pamo = pmoBody->GetAttachmentModel(i);
      CAttachmentModelObject *pamoRen = pmoBodyRen->GetAttachmentModel(i);
      if (pamo == NULL && pamoRen == NULL) {
        continue;
      }
      if (pamo == NULL) {
        pmoBodyRen->RemoveAttachmentModel(i);
      } else if (pamoRen == NULL) {
        pamoRen = pmoBodyRen->AddAttachmentModel(i);
        if (pamoRen != NULL) {
          pamoRen->amo_plRelative = pamo->amo_plRelative;
          pamoRen->amo_moModelObject.Copy(pamo->amo_moModelObject);
        }
      } else {
        pamoRen->amo_plRelative = pamo->amo_plRelative;
        pamoRen->amo_moModelObject.Synchronize(pamo->amo_moModelObject);
      }
    }
  }

  // The held item in the body's hand: the default one, or a copy of pmoItem.
  void SetItem(CModelObject *pmoItem)
  {
    m_pmoModel = GetBody();
    if (m_pmoModel == NULL) {
      return;
    }
    CAttachmentModelObject *pamo = AddWeaponAttachment(ATT_ITEM, MODEL_AMONTHING, TEXTURE_AMONTHING,
                                                       TEXTURE_REFL_GOLD01, TEXTURE_SPEC_MEDIUM, 0);
    if (pmoItem != NULL && pamo != NULL) {
      pamo->amo_moModelObject.Copy(*pmoItem);
      pamo->amo_moModelObject.StretchModel(FLOAT3D(1.0f, 1.0f, 1.0f));
      pamo->amo_plRelative = CPlacement3D(FLOAT3D(0.0f, 0.0f, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f));
    }
    SyncWeapon();
  }

  void BodyRemoveItem(void)
  {
    m_pmoModel = GetBody();
    if (m_pmoModel == NULL) {
      return;
    }
    m_pmoModel->RemoveAttachmentModel(ATT_ITEM);
    SyncWeapon();
  }

  /*------------------------------------------------------------------ flares */

  // The flare at legs -> body -> i1 -> i2 -> i3, shown at a random roll, or hidden.
  CAttachmentModelObject *FlareAttachment(INDEX i1, INDEX i2, INDEX i3)
  {
    CModelObject *pmoLegs = GetLegs();
    return pmoLegs != NULL ? pmoLegs->GetAttachmentModelList(ATT_BODY, i1, i2, i3, -1) : NULL;
  }
  void ShowFlare(INDEX i1, INDEX i2, INDEX i3)
  {
    CAttachmentModelObject *pamo = FlareAttachment(i1, i2, i3);
    if (pamo != NULL) {
      pamo->amo_plRelative.pl_aOrientation(3) = (FLOAT)rand() * 360.0f / 2147483648.0f;
      pamo->amo_moModelObject.StretchModel(FLOAT3D(1.0f, 1.0f, 1.0f));
    }
  }
  void HideFlare(INDEX i1, INDEX i2, INDEX i3)
  {
    CAttachmentModelObject *pamo = FlareAttachment(i1, i2, i3);
    if (pamo != NULL) {
      pamo->amo_moModelObject.StretchModel(FLOAT3D(0.0f, 0.0f, 0.0f));
    }
  }

  // The flares the weapons asked for (on the newest predictor) shown, and the old ones hidden:
  // the weapon's once a whole tick has passed after the one that showed it (ticks are compared
  // with half a tick to spare, as sums of tick times do not add up exactly), the left colt's on
  // the next render.
  void ControlFlareAttachment(void)
  {
    CPlayerAnimator *panTail = (CPlayerAnimator *)GetPredictionTail();
    const INDEX iWeapon = panTail->CurrentWeapon();
    if (iWeapon == WEAPON_DOUBLECOLT) {
      if (panTail->m_iSecondFlare == 2) {
        panTail->m_iSecondFlare = 1;
        ShowFlare(_aiLeftColtFlare[0], _aiLeftColtFlare[1], _aiLeftColtFlare[2]);
      } else if (m_iSecondFlare == 1) {
        HideFlare(_aiLeftColtFlare[0], _aiLeftColtFlare[1], _aiLeftColtFlare[2]);
      }
    }
    // the weapons without a flare of their own have none to show or hide
    const BOOL bFlare = iWeapon >= 0 && iWeapon < WEAPON_LAST && _aaiFlarePositions[iWeapon][0] >= 0;
    const INDEX *aiFlare = bFlare ? _aaiFlarePositions[iWeapon] : _aaiFlarePositions[0];
    if (panTail->m_iFlare == 2) {
      panTail->m_iFlare = 1;
      panTail->m_tmFlareAdded = _pTimer->CurrentTick();
      if (bFlare) {
        ShowFlare(aiFlare[0], aiFlare[1], aiFlare[2]);
      }
    } else if (m_iFlare == 1 && _pTimer->CurrentTick() > panTail->m_tmFlareAdded + _pTimer->TickQuantum * 1.5f && bFlare) {
      HideFlare(aiFlare[0], aiFlare[1], aiFlare[2]);
    }
  }

  // Before the player's model renders: the flares, and the minigun's barrels turned.
  void OnPreRender(void)
  {
    ControlFlareAttachment();
    CPlayerWeapons *pwpn = GetWeapons();
    if (pwpn == NULL || pwpn->m_iCurrentWeapon != WEAPON_MINIGUN) {
      return;
    }
    CModelObject *pmoLegs = GetLegs();
    CAttachmentModelObject *pamo = pmoLegs != NULL ? pmoLegs->GetAttachmentModelList(ATT_BODY, 10, 1, -1) : NULL;
    if (pamo != NULL) {
      pamo->amo_plRelative.pl_aOrientation(3) =
          LerpExact(pwpn->m_fMiniGunAngleLast, pwpn->m_fMiniGunAngle, _pTimer->tm_fLerp);
    }
  }

procedures:
  // The reminders of the animations started: each clears its guard. The counts of crouches and
  // rises never go below 0 (Initialize may have reset them before their reminders came).
  ReminderAction(EReminder er) {   // 0x1960001
    switch (er.iValue) {
      case REMIND_LANDED: m_bWaitJumpAnim = FALSE; break;
      case REMIND_CROUCHED: if (m_iCrouchDownWait > 0) { m_iCrouchDownWait -= 1; } break;
      case REMIND_RISEN: if (m_iRiseUpWait > 0) { m_iRiseUpWait -= 1; } break;
      case REMIND_CHANGED: m_bChangeWeapon = FALSE; break;
      // a later fire animation moved the end on
      case REMIND_FIRED: if (_pTimer->CurrentTick() >= m_tmAttackingDue) { m_bAttacking = FALSE; } break;
      default: break;
    }
    return;
  }

  Main(EAnimatorInit eai) {
    m_penPlayer = eai.penPlayer;
    InitAsVoid();
    SetFlags(GetFlags() | ENF_CROSSESLEVELS);
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    m_tmLastActivity = _pTimer->CurrentTick();
    UnsetTimer();
    wait() {   // 0x1960002
      on (EBegin) : { resume; }
      on (EReminder er) : { call ReminderAction(er); }
      on (EEnd) : { stop; }
    }
    Destroy();   // 0x1960003
    return;
  }
};
