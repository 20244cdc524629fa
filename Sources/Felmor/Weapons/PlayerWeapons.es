402
%{
#include <Engine/Base/Shell.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/Base/IFeel.h>
#include <Engine/Graphics/Stereo.h>
#include <Engine/Math/Projection.h>
#include <Engine/Models/ModelRenderPrefs.h>
#include <Engine/Models/RenderModel.h>

#include <Felmor/Player/AmmoItem.h>
#include <Felmor/Player/AmmoPack.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/WeaponItem.h>
#include <Felmor/Player/PlayerAnimator.h>
#include <Felmor/Player/PlayerGlobals.h>
#include <Felmor/Player/PlayerSettings.h>
#include <Felmor/World/Common/Common.h>
#include <Felmor/Effects/Bullet.h>
#include <Felmor/Weapons/HitScan.h>
#include <Felmor/Weapons/Projectile.h>
#include <Felmor/Effects/CannonBall.h>
#include <Felmor/Level/ModelHolder2.h>
#include <Felmor/Level/ModelDestruction.h>
#include <Engine/Physics/CastRay.h>
#include <Engine/Base/Console.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Engine.h>
#include <Felmor/World/Common/Properties.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Words of the session properties the weapons read.
#define SESSION_COOPERATIVE 3   // cooperative game
#define SESSION_INFINITE_AMMO 21
#define SESSION_AMMO_FACTOR 26  // FLOAT: how much more ammunition a player may carry

// Sound flags of the weapon channels: once, looping, and either with a smooth change.
#define WSF_ONCE (SPF_3D | SPF_VOLUMETRIC)
#define WSF_LOOP (SPF_LOOP | SPF_3D | SPF_VOLUMETRIC)
#define WSF_ONCE_SMOOTH (SPF_3D | SPF_VOLUMETRIC | SPF_SMOOTHCHANGE)
#define WSF_LOOP_SMOOTH (SPF_LOOP | SPF_3D | SPF_VOLUMETRIC | SPF_SMOOTHCHANGE)
// The player's third-person view state.
#define WPN_VIEW_3RDPERSON 3
// Animation flags: looping, and looping without restarting the animation already playing.
#define WAF_LOOP 2
#define WAF_KEEP 6

// The session's ammunition factor as given: a word that is no number counts as 1, and it is kept
// within 0 .. 100.
static FLOAT SessionAmmoFactorRaw(void)
{
  FLOAT f;
  memcpy(&f, (const UBYTE *)_pNetwork->GetSessionProperties() + SESSION_AMMO_FACTOR * 4, sizeof(f));
  if (!std::isfinite(f)) {
    return 1.0f;
  }
  return f < 0.0f ? 0.0f : f > 100.0f ? 100.0f : f;
}
// The factor the maxima grow by: at least 1.
static FLOAT SessionAmmoFactor(void)
{
  const FLOAT f = SessionAmmoFactorRaw();
  return f < 1.0f ? 1.0f : f;
}

// A sum that stops at the ends of INDEX instead of wrapping.
static INDEX AddSaturated(INDEX i, long long llAdd)
{
  const long long ll = (long long)i + llAdd;
  return ll > 0x7FFFFFFFLL ? 0x7FFFFFFF : ll < -0x7FFFFFFFLL - 1 ? -0x7FFFFFFF - 1 : (INDEX)ll;
}

%}

uses "Felmor/World/Global";
uses "Felmor/Weapons/WeaponTables";
uses "Felmor/Weapons/WeaponView";
uses "Felmor/Weapons/HitScan";

enum WeaponType {
  0 WEAPON_NONE "",
  1 WEAPON_KNIFE "",
  2 WEAPON_COLT "",
  3 WEAPON_DOUBLECOLT "",
  4 WEAPON_SINGLESHOTGUN "",
  5 WEAPON_DOUBLESHOTGUN "",
  6 WEAPON_TOMMYGUN "",
  7 WEAPON_MINIGUN "",
  8 WEAPON_ROCKETLAUNCHER "",
  9 WEAPON_GRENADELAUNCHER "",
 10 WEAPON_CHAINSAW "",
 11 WEAPON_FLAMER "",
 12 WEAPON_LASER "",
 13 WEAPON_SNIPER "",
 14 WEAPON_IRONCANNON "",
 15 WEAPON_LAST "",
};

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
// The counts and the maxima of the ammunition kinds, by kind.
static INDEX CPlayerWeapons::*const _aiAmmoCounts[WAK_COUNT] = {
  &CPlayerWeapons::m_iShells, &CPlayerWeapons::m_iBullets, &CPlayerWeapons::m_iRockets,
  &CPlayerWeapons::m_iGrenades, &CPlayerWeapons::m_iNapalm, &CPlayerWeapons::m_iElectricity,
  &CPlayerWeapons::m_iIronBalls, &CPlayerWeapons::m_iSniperBullets};
static INDEX CPlayerWeapons::*const _aiAmmoMaxima[WAK_COUNT] = {
  &CPlayerWeapons::m_iMaxShells, &CPlayerWeapons::m_iMaxBullets, &CPlayerWeapons::m_iMaxRockets,
  &CPlayerWeapons::m_iMaxGrenades, &CPlayerWeapons::m_iMaxNapalm, &CPlayerWeapons::m_iMaxElectricity,
  &CPlayerWeapons::m_iMaxIronBalls, &CPlayerWeapons::m_iMaxSniperBullets};

// The player's weapon channels 0 to 3, and 4 the ambient one.
static CSoundObject CPlayer::*const _asoWeaponChannels[5] = {
  &CPlayer::m_soWeapon0, &CPlayer::m_soWeapon1, &CPlayer::m_soWeapon2, &CPlayer::m_soWeapon3,
  &CPlayer::m_soWeaponAmbient};

// The put-away, draw and default animations of the weapons, by weapon.
static const INDEX _aiPutDownAnims[15] = {-1, 2, 6, 6, 5, 8, 6, 6, 7, 5, 9, 4, 3, 2, 3};
static const INDEX _aiBringUpAnims[15] = {-1, 1, 5, 5, 4, 7, 5, 5, 6, 4, 10, 3, 2, 1, 2};
static const INDEX _aiDefaultAnims[15] = {-1, 3, 4, 4, 1, 3, 2, 1, 4, 2, 5, 5, 4, 4, 4};

// The laser's four barrels: where they sit, the attachment each animates and its sound channel.
static const FLOAT _afLaserBarrelX[4] = {0.0f, -0.1f, 0.8f, 0.9f};
static const INDEX _aiLaserBarrelAttachments[4] = {1, 2, 3, 4};
static const INDEX _aiLaserBarrelChannels[4] = {0, 2, 3, 1};

// What the chainsaw sprays from creatures of these classes, and how much (0 or less: the usual).
struct ClassSpray { const char *strClass; INDEX iType; FLOAT fAmount; };
static const ClassSpray _acsChainsawSprays[] = {
    {"Boneman", 2, 6.0f}, {"Gizmo", 6, 4.0f}, {"Beast", 6, 4.0f}, {"Woman", 3, 3.0f}, {"Elemental", 7, 3.0f},
    {"Walker", 8, 30.0f}, {"AirElemental", 11, 6.0f}, {"CannonRotating", 5, -1.0f}, {"CannonStatic", 5, -1.0f},
};

// The sniper scope's view angles, in from the widest.
static const FLOAT _afSniperSteps[4] = {90.0f, 53.1f, 28.0f, 14.2f};

// The stronger weapon of each group; the weaker and the stronger weapon of each weapon.
static const INDEX _aiGroupStronger[9] = {0, 10, 3, 5, 7, 8, 11, 12, 14};
static const INDEX _aiWeaker[15] = {0, 1, 2, 2, 4, 4, 6, 6, 9, 9, 1, 11, 12, 11, 14};
static const INDEX _aiStronger[15] = {0, 10, 3, 3, 5, 5, 7, 7, 8, 8, 10, 13, 12, 13, 14};

// The lists a new weapon is chosen by, best first, each ending with 0.
static const INDEX _aiNewCommon[] = {7, 6, 5, 4, 3, 2, 1, 0};
static const INDEX _aiNewLaunchers[] = {8, 9, 7, 6, 5, 4, 3, 2, 1, 0};
static const INDEX _aiNewEnergy[] = {12, 11, 7, 6, 5, 4, 3, 2, 1, 0};
static const INDEX _aiNewCannon[] = {8, 9, 7, 6, 5, 4, 3, 2, 1, 0};
static const INDEX _aiNewKnife[] = {1, 0};
%}

// The weapons a player holds: which it owns, its ammunition and their maxima, the weapon in hand
// and the one wanted next.
class export CPlayerWeapons : CRationalEntity {
name "Player Weapons";
thumbnail "";
features "CanBePredictable";

properties:
  1 CEntityPointer m_penPlayer,                 // 0x19201: the owning player
  2 BOOL m_bFireWeapon = FALSE,                 // 0x19202: fire is held
  3 BOOL m_bHasAmmo = FALSE,                    // 0x19203: ammunition at the last fire check
  4 enum WeaponType m_iCurrentWeapon = WEAPON_NONE,    // 0x19204: the weapon in hand
  5 enum WeaponType m_iWantedWeapon = WEAPON_NONE,     // 0x19205: the one to take into hand
  6 enum WeaponType m_iPreviousWeapon = WEAPON_KNIFE,  // 0x19206: held before the last change
 11 INDEX m_iAvailableWeapons = 1,              // 0x1920B: owned weapons, bit n-1 for weapon n
 12 BOOL m_bChangeWeapon = FALSE,               // 0x1920C: a change is pending
 13 BOOL m_bReloadWeapon = FALSE,               // 0x1920D: reload asked for
 14 BOOL m_bMirrorFire = FALSE,                 // 0x1920E: the left colt fires
 15 INDEX m_iAnim = 0,                          // 0x1920F: weapon animation of the state
 16 FLOAT m_fAnimWaitTime = 0.0f,               // 0x19210: time to wait in it
 17 FLOAT m_tmRangeSoundSpawned = 0.0f,         // 0x19211: the last range sound
 23 BOOL m_bSpare = FALSE,                      // 0x19217
 24 FLOAT m_fSniperFOV = 90.0f,                 // 0x19218: the scope's view angle
 28 FLOAT m_fSniperFOVLast = 90.0f,             // 0x1921C: and at the tick before
 18 CTString m_strLastTarget = "",              // 0x19212: text under the crosshair
 19 FLOAT m_tmTargetingStarted = -99.0f,        // 0x19213
 20 FLOAT m_tmLastTarget = -99.0f,              // 0x19214
 21 FLOAT m_tmSnoopingStarted = -99.0f,         // 0x19215
 22 CEntityPointer m_penTargeting,              // 0x19216: the player under the crosshair
 25 CModelObject m_moWeapon,                    // 0x19219: first-person model
 26 CModelObject m_moWeaponSecond,              // 0x1921A: its second model
 27 FLOAT m_tmWeaponChangeRequired = 0.0f,      // 0x1921B: the last selection request
 30 CEntityPointer m_penRayHit,                 // 0x1921E: the entity under the crosshair
 31 FLOAT m_fRayHitDistance = 100.0f,           // 0x1921F
 32 FLOAT m_fEnemyHealth = 0.0f,                // 0x19220
 33 FLOAT3D m_vRayHit = FLOAT3D(0.0f, 0.0f, 0.0f),         // 0x19221
 34 FLOAT3D m_vRayHitLast = FLOAT3D(0.0f, 0.0f, 0.0f),     // 0x19222
 35 FLOAT3D m_vBulletSource = FLOAT3D(0.0f, 0.0f, 0.0f),   // 0x19223: start of the last sniper bullet
 36 FLOAT3D m_vBulletTarget = FLOAT3D(0.0f, 0.0f, 0.0f),   // 0x19224: its end
 40 INDEX m_iBullets = 0,                       // 0x19228
 41 INDEX m_iMaxBullets = 500,                  // 0x19229
 42 INDEX m_iShells = 0,                        // 0x1922A
 43 INDEX m_iMaxShells = 100,                   // 0x1922B
 44 INDEX m_iRockets = 0,                       // 0x1922C
 45 INDEX m_iMaxRockets = 50,                   // 0x1922D
 46 INDEX m_iGrenades = 0,                      // 0x1922E
 47 INDEX m_iMaxGrenades = 50,                  // 0x1922F
 48 INDEX m_iNapalm = 0,                        // 0x19230
 49 INDEX m_iMaxNapalm = 500,                   // 0x19231
 50 INDEX m_iElectricity = 0,                   // 0x19232
 51 INDEX m_iMaxElectricity = 400,              // 0x19233
 52 INDEX m_iIronBalls = 0,                     // 0x19234
 53 INDEX m_iMaxIronBalls = 30,                 // 0x19235
 54 INDEX m_iSniperBullets = 0,                 // 0x19236
 55 INDEX m_iMaxSniperBullets = 50,             // 0x19237
210 INDEX m_iKnifeStand = 1,                    // 0x192D2
215 INDEX m_iColtBullets = 6,                   // 0x192D7: rounds in the colt's magazine
220 FLOAT m_fMiniGunAngle = 0.0f,               // 0x192DC: the minigun barrels' angle
221 FLOAT m_fMiniGunAngleLast = 0.0f,           // 0x192DD: and at the tick before
222 FLOAT m_fMiniGunSpeed = 0.0f,               // 0x192DE
230 FLOAT3D m_vLastHitPoint = FLOAT3D(32000.0f, 32000.0f, 32000.0f),   // 0x192E6
231 INDEX m_iBulletsOnFireStart = 0,            // 0x192E7
233 FLOAT m_fSniperMaxFOV = 90.0f,              // 0x192E9: the unzoomed view angle
234 FLOAT m_fSniperMinFOV = 14.2f,              // 0x192EA
235 FLOAT m_fSniperZoomSpeed = 2.0f,            // 0x192EB
236 BOOL m_bSniping = FALSE,                    // 0x192EC: the scope is raised
237 FLOAT m_fMinimumZoomFOV = 53.1f,            // 0x192ED
238 FLOAT m_tmLastSniperFire = 0.0f,            // 0x192EE: time of the last sniper shot
240 CEntityPointer m_penFlame,                  // 0x192F0: the flamer's last flame
245 INDEX m_iLaserBarrel = 0,                   // 0x192F5
251 INDEX m_iFlare = 1,                         // 0x192FB
252 INDEX m_iSecondFlare = 1,                   // 0x192FC
260 FLOAT m_fDrawPowerLast = 0.0f,              // 0x19304
261 FLOAT m_fDrawPower = 0.0f,                  // 0x19305
262 FLOAT m_tmDrawStart = 0.0f,                 // 0x19306
270 FLOAT m_tmFlamerStart = 1000000.0f,         // 0x1930E
271 FLOAT m_tmFlamerStop = 1000000000.0f,       // 0x1930F
272 FLOAT m_tmLastChainsawSpray = 0.0f,         // 0x19310

{
  class CBullet *m_penBullet;  // the bullet being fired
  CPlacement3D m_plBullet;     // where it starts
  // What this machine's own settings make of the targeting; the properties, which every machine
  // keeps, follow the settings' defaults.
  FLOAT m_tmLocalSnooping;     // the last tick a player was aimed at for this machine's snooping delay
  FLOAT m_tmLocalListShift;    // this machine's weapon list starts at m_tmWeaponChangeRequired plus this
  BOOL m_bLastTargetIsName;    // the text under the crosshair is a player's name
  INDEX m_iCannonChargeChannel; // the iron cannon's prepare sound's channel, chosen as the charge begins
}

components:
  1 class   CLASS_PROJECTILE        "Classes\\Projectile.ecl",
  2 class   CLASS_BULLET            "Classes\\Bullet.ecl",
  3 class   CLASS_WEAPONEFFECT      "Classes\\PlayerWeaponsEffects.ecl",
  4 class   CLASS_PIPEBOMB          "Classes\\Pipebomb.ecl",
  6 class   CLASS_CANNONBALL        "Classes\\CannonBall.ecl",
  7 class   CLASS_WEAPONITEM        "Classes\\WeaponItem.ecl",
  8 class   CLASS_BASIC_EFFECT      "Classes\\BasicEffect.ecl",
 10 texture TEXTURE_HAND            "Models\\Weapons\\Hand.tex",
 20 model   MODEL_KNIFE_KNIFEITEM            "Models\\Weapons\\Knife\\KnifeItem.mdl",
 21 texture TEXTURE_KNIFE_KNIFEITEM          "Models\\Weapons\\Knife\\KnifeItem.tex",
 22 model   MODEL_KNIFE                      "Models\\Weapons\\Knife\\Knife.mdl",
 23 sound   SOUND_KNIFE_BACK                 "Models\\Weapons\\Knife\\Sounds\\Back.wav",
 24 sound   SOUND_KNIFE_HIGH                 "Models\\Weapons\\Knife\\Sounds\\High.wav",
 25 sound   SOUND_KNIFE_LONG                 "Models\\Weapons\\Knife\\Sounds\\Long.wav",
 26 sound   SOUND_KNIFE_LOW                  "Models\\Weapons\\Knife\\Sounds\\Low.wav",
 30 model   MODEL_COLT                       "Models\\Weapons\\Colt\\Colt.mdl",
 31 model   MODEL_COLT_COLTCOCK              "Models\\Weapons\\Colt\\ColtCock.mdl",
 32 model   MODEL_COLT_COLTMAIN              "Models\\Weapons\\Colt\\ColtMain.mdl",
 33 model   MODEL_COLT_COLTBULLETS           "Models\\Weapons\\Colt\\ColtBullets.mdl",
 34 texture TEXTURE_COLT_COLTMAIN            "Models\\Weapons\\Colt\\ColtMain.tex",
 35 texture TEXTURE_COLT_COLTCOCK            "Models\\Weapons\\Colt\\ColtCock.tex",
 36 texture TEXTURE_COLT_COLTBULLETS         "Models\\Weapons\\Colt\\ColtBullets.tex",
 37 sound   SOUND_COLT_FIRE                  "Models\\Weapons\\Colt\\Sounds\\Fire.wav",
 38 sound   SOUND_COLT_RELOAD                "Models\\Weapons\\Colt\\Sounds\\Reload.wav",
 40 model   MODEL_SINGLESHOTGUN              "Models\\Weapons\\SingleShotgun\\SingleShotgun.mdl",
 41 model   MODEL_SINGLESHOTGUN_SLIDER       "Models\\Weapons\\SingleShotgun\\Slider.mdl",
 42 model   MODEL_SINGLESHOTGUN_HANDLE       "Models\\Weapons\\SingleShotgun\\Handle.mdl",
 43 model   MODEL_SINGLESHOTGUN_BARRELS      "Models\\Weapons\\SingleShotgun\\Barrels.mdl",
 44 texture TEXTURE_SINGLESHOTGUN_HANDLE     "Models\\Weapons\\SingleShotgun\\Handle.tex",
 45 texture TEXTURE_SINGLESHOTGUN_BARRELS    "Models\\Weapons\\SingleShotgun\\Barrels.tex",
 46 sound   SOUND_SINGLESHOTGUN_FIRE         "Models\\Weapons\\SingleShotgun\\Sounds\\_Fire.wav",
 50 model   MODEL_DOUBLESHOTGUN              "Models\\Weapons\\DoubleShotgun\\DoubleShotgun.mdl",
 51 model   MODEL_DOUBLESHOTGUN_DSHOTGUNHANDLE "Models\\Weapons\\DoubleShotgun\\Dshotgunhandle.mdl",
 52 model   MODEL_DOUBLESHOTGUN_DSHOTGUNBARRELS "Models\\Weapons\\DoubleShotgun\\Dshotgunbarrels.mdl",
 53 model   MODEL_DOUBLESHOTGUN_AMMO         "Models\\Weapons\\DoubleShotgun\\Ammo.mdl",
 54 model   MODEL_DOUBLESHOTGUN_SWITCH       "Models\\Weapons\\DoubleShotgun\\Switch.mdl",
 55 model   MODEL_DOUBLESHOTGUN_HANDWITHAMMO "Models\\Weapons\\DoubleShotgun\\HandWithAmmo.mdl",
 56 texture TEXTURE_DOUBLESHOTGUN_HANDLE     "Models\\Weapons\\DoubleShotgun\\Handle.tex",
 57 texture TEXTURE_DOUBLESHOTGUN_BARRELS    "Models\\Weapons\\DoubleShotgun\\Barrels.tex",
 58 texture TEXTURE_DOUBLESHOTGUN_AMMO       "Models\\Weapons\\DoubleShotgun\\Ammo.tex",
 59 texture TEXTURE_DOUBLESHOTGUN_SWITCH     "Models\\Weapons\\DoubleShotgun\\Switch.tex",
 60 sound   SOUND_DOUBLESHOTGUN_FIRE         "Models\\Weapons\\DoubleShotgun\\Sounds\\Fire.wav",
 61 sound   SOUND_DOUBLESHOTGUN_RELOAD       "Models\\Weapons\\DoubleShotgun\\Sounds\\Reload.wav",
 70 model   MODEL_TOMMYGUN                   "Models\\Weapons\\TommyGun\\TommyGun.mdl",
 71 model   MODEL_TOMMYGUN_BODY              "Models\\Weapons\\TommyGun\\Body.mdl",
 72 model   MODEL_TOMMYGUN_SLIDER            "Models\\Weapons\\TommyGun\\Slider.mdl",
 73 texture TEXTURE_TOMMYGUN_BODY            "Models\\Weapons\\TommyGun\\Body.tex",
 74 sound   SOUND_TOMMYGUN_FIRE              "Models\\Weapons\\TommyGun\\Sounds\\_Fire.wav",
 80 model   MODEL_MINIGUN                    "Models\\Weapons\\MiniGun\\MiniGun.mdl",
 81 model   MODEL_MINIGUN_BARRELS            "Models\\Weapons\\MiniGun\\Barrels.mdl",
 82 model   MODEL_MINIGUN_BODY               "Models\\Weapons\\MiniGun\\Body.mdl",
 83 model   MODEL_MINIGUN_ENGINE             "Models\\Weapons\\MiniGun\\Engine.mdl",
 84 texture TEXTURE_MINIGUN_BODY             "Models\\Weapons\\MiniGun\\Body.tex",
 85 sound   SOUND_MINIGUN_FIRE               "Models\\Weapons\\MiniGun\\Sounds\\Fire.wav",
 86 sound   SOUND_MINIGUN_ROTATE             "Models\\Weapons\\MiniGun\\Sounds\\Rotate.wav",
 87 sound   SOUND_MINIGUN_ROTATEUP           "Models\\Weapons\\MiniGun\\Sounds\\RotateUp.wav",
 88 sound   SOUND_MINIGUN_ROTATEDOWN         "Models\\Weapons\\MiniGun\\Sounds\\RotateDown.wav",
 89 sound   SOUND_MINIGUN_CLICK              "Models\\Weapons\\MiniGun\\Sounds\\Click.wav",
 99 texture TEXTURE_MINIGUN_BARRELS          "Models\\Weapons\\MiniGun\\Barrels.tex",
 90 model   MODEL_ROCKETLAUNCHER             "Models\\Weapons\\RocketLauncher\\RocketLauncher.mdl",
 91 model   MODEL_ROCKETLAUNCHER_BODY        "Models\\Weapons\\RocketLauncher\\Body.mdl",
 92 texture TEXTURE_ROCKETLAUNCHER_BODY      "Models\\Weapons\\RocketLauncher\\Body.tex",
 93 model   MODEL_ROCKETLAUNCHER_ROTATINGPART "Models\\Weapons\\RocketLauncher\\RotatingPart.mdl",
 94 texture TEXTURE_ROCKETLAUNCHER_ROTATINGPART "Models\\Weapons\\RocketLauncher\\RotatingPart.tex",
 95 model   MODEL_ROCKETLAUNCHER_ROCKET      "Models\\Weapons\\RocketLauncher\\Projectile\\Rocket.mdl",
 96 texture TEXTURE_ROCKETLAUNCHER_ROCKET    "Models\\Weapons\\RocketLauncher\\Projectile\\Rocket.tex",
 97 sound   SOUND_ROCKETLAUNCHER_FIRE        "Models\\Weapons\\RocketLauncher\\Sounds\\_Fire.wav",
100 model   MODEL_GRENADELAUNCHER            "Models\\Weapons\\GrenadeLauncher\\GrenadeLauncher.mdl",
101 model   MODEL_GRENADELAUNCHER_BODY       "Models\\Weapons\\GrenadeLauncher\\Body.mdl",
102 model   MODEL_GRENADELAUNCHER_MOVINGPIPE "Models\\Weapons\\GrenadeLauncher\\MovingPipe.mdl",
103 model   MODEL_GRENADELAUNCHER_GRENADEBACK "Models\\Weapons\\GrenadeLauncher\\GrenadeBack.mdl",
104 texture TEXTURE_GRENADELAUNCHER_BODY     "Models\\Weapons\\GrenadeLauncher\\Body.tex",
105 texture TEXTURE_GRENADELAUNCHER_MOVINGPIPE "Models\\Weapons\\GrenadeLauncher\\MovingPipe.tex",
106 sound   SOUND_GRENADELAUNCHER_FIRE       "Models\\Weapons\\GrenadeLauncher\\Sounds\\_Fire.wav",
110 model   MODEL_SNIPER                     "ModelsMP\\Weapons\\Sniper\\Sniper.mdl",
111 model   MODEL_SNIPER_BODY                "ModelsMP\\Weapons\\Sniper\\Body.mdl",
112 texture TEXTURE_SNIPER_BODY              "ModelsMP\\Weapons\\Sniper\\Body.tex",
113 sound   SOUND_SNIPER_FIRE                "ModelsMP\\Weapons\\Sniper\\Sounds\\Fire.wav",
130 model   MODEL_FLAMER                     "ModelsMP\\Weapons\\Flamer\\Flamer.mdl",
131 model   MODEL_FLAMER_BODY                "ModelsMP\\Weapons\\Flamer\\Body.mdl",
132 model   MODEL_FLAMER_FUELRESERVOIR       "ModelsMP\\Weapons\\Flamer\\FuelReservoir.mdl",
133 model   MODEL_FLAMER_FLAME               "ModelsMP\\Weapons\\Flamer\\Flame.mdl",
134 texture TEXTURE_FLAMER_BODY              "ModelsMP\\Weapons\\Flamer\\Body.tex",
135 texture TEXTURE_FLAME                    "ModelsMP\\Effects\\Flame\\Flame.tex",
136 sound   SOUND_FLAMER_FIRE                "ModelsMP\\Weapons\\Flamer\\Sounds\\Fire.wav",
137 sound   SOUND_FLAMER_START               "ModelsMP\\Weapons\\Flamer\\Sounds\\Start.wav",
138 sound   SOUND_FLAMER_STOP                "ModelsMP\\Weapons\\Flamer\\Sounds\\Stop.wav",
139 texture TEXTURE_FLAMER_FUELRESERVOIR     "ModelsMP\\Weapons\\Flamer\\FuelReservoir.tex",
140 model   MODEL_LASER                      "Models\\Weapons\\Laser\\Laser.mdl",
141 model   MODEL_LASER_BODY                 "Models\\Weapons\\Laser\\Body.mdl",
142 model   MODEL_LASER_BARREL               "Models\\Weapons\\Laser\\Barrel.mdl",
144 texture TEXTURE_LASER_BODY               "Models\\Weapons\\Laser\\Body.tex",
145 texture TEXTURE_LASER_BARREL             "Models\\Weapons\\Laser\\Barrel.tex",
146 sound   SOUND_LASER_FIRE                 "Models\\Weapons\\Laser\\Sounds\\_Fire.wav",
150 model   MODEL_CHAINSAW                   "ModelsMP\\Weapons\\Chainsaw\\Chainsaw.mdl",
151 model   MODEL_CHAINSAW_BODY              "ModelsMP\\Weapons\\Chainsaw\\Body.mdl",
152 model   MODEL_CHAINSAW_BLADE             "ModelsMP\\Weapons\\Chainsaw\\Blade.mdl",
153 texture TEXTURE_CHAINSAW_BODY            "ModelsMP\\Weapons\\Chainsaw\\Body.tex",
154 texture TEXTURE_CHAINSAW_BLADE           "ModelsMP\\Weapons\\Chainsaw\\Blade.tex",
155 sound   SOUND_CHAINSAW_FIRE              "ModelsMP\\Weapons\\Chainsaw\\Sounds\\Fire.wav",
156 sound   SOUND_CHAINSAW_BEGINFIRE         "ModelsMP\\Weapons\\Chainsaw\\Sounds\\BeginFire.wav",
157 sound   SOUND_CHAINSAW_ENDFIRE           "ModelsMP\\Weapons\\Chainsaw\\Sounds\\EndFire.wav",
158 sound   SOUND_CHAINSAW_BRINGUP           "ModelsMP\\Weapons\\Chainsaw\\Sounds\\BringUp.wav",
159 sound   SOUND_CHAINSAW_IDLE              "ModelsMP\\Weapons\\Chainsaw\\Sounds\\Idle.wav",
160 model   MODEL_CHAINSAW_TEETH             "ModelsMP\\Weapons\\Chainsaw\\Teeth.mdl",
161 texture TEXTURE_CHAINSAW_TEETH           "ModelsMP\\Weapons\\Chainsaw\\Teeth.tex",
162 sound   SOUND_CHAINSAW_BRINGDOWN         "ModelsMP\\Weapons\\Chainsaw\\Sounds\\BringDown.wav",
170 model   MODEL_CANNON                     "Models\\Weapons\\Cannon\\Cannon.mdl",
171 model   MODEL_CANNON_BODY                "Models\\Weapons\\Cannon\\Body.mdl",
173 texture TEXTURE_CANNON_BODY              "Models\\Weapons\\Cannon\\Body.tex",
174 sound   SOUND_CANNON_FIRE                "Models\\Weapons\\Cannon\\Sounds\\Fire.wav",
175 sound   SOUND_CANNON_PREPARE             "Models\\Weapons\\Cannon\\Sounds\\Prepare.wav",
200 texture TEXTURE_REFL_BWRIPLES01          "Models\\ReflectionTextures\\BWRiples01.tex",
201 texture TEXTURE_REFL_BWRIPLES02          "Models\\ReflectionTextures\\BWRiples02.tex",
202 texture TEXTURE_REFL_LIGHTMETAL01        "Models\\ReflectionTextures\\LightMetal01.tex",
203 texture TEXTURE_REFL_LIGHTBLUEMETAL01    "Models\\ReflectionTextures\\LightBlueMetal01.tex",
204 texture TEXTURE_REFL_DARKMETAL           "Models\\ReflectionTextures\\DarkMetal.tex",
205 texture TEXTURE_REFL_PURPLE01            "Models\\ReflectionTextures\\Purple01.tex",
210 texture TEXTURE_SPEC_WEAK                "Models\\SpecularTextures\\Weak.tex",
211 texture TEXTURE_SPEC_MEDIUM              "Models\\SpecularTextures\\Medium.tex",
212 texture TEXTURE_SPEC_STRONG              "Models\\SpecularTextures\\Strong.tex",
250 model   MODEL_FLARE                      "Models\\Effects\\Weapons\\Flare01\\Flare.mdl",
251 texture TEXTURE_FLARE                    "Models\\Effects\\Weapons\\Flare01\\Flare.tex",
280 sound   SOUND_SILENCE                    "Sounds\\Misc\\Silence.wav",

functions:
  void CPlayerWeapons(void)
  {
    m_penBullet = NULL;
    m_tmLocalSnooping = -99.0f;
    m_tmLocalListShift = 0.0f;
    m_bLastTargetIsName = FALSE;
    m_iCannonChargeChannel = 0;
  }
  // A predictor snoops and names as the entity it predicts, and charges the cannon on its channel.
  void Copy(CEntity &enOther, ULONG ulFlags)
  {
    CRationalEntity::Copy(enOther, ulFlags);
    const CPlayerWeapons &wpnOther = (const CPlayerWeapons &)enOther;
    m_tmLocalSnooping = wpnOther.m_tmLocalSnooping;
    m_tmLocalListShift = wpnOther.m_tmLocalListShift;
    m_bLastTargetIsName = wpnOther.m_bLastTargetIsName;
    m_iCannonChargeChannel = wpnOther.m_iCannonChargeChannel;
  }
  // A game loaded during a charge silences the prepare sound on the channel the count gives, as
  // the charge chose it (the channel is not saved).
  void Read_t(CTStream *istr)
  {
    CRationalEntity::Read_t(istr);
    m_iCannonChargeChannel = CannonPrepareChannel();
  }
  void AddDependentsToPrediction(void)
  {
    if (m_penPlayer != NULL) {
      m_penPlayer->AddToPrediction();
    }
    if (m_penFlame != NULL) {
      m_penFlame->AddToPrediction();
    }
  }
  void Precache(void)
  {
    CPlayerWeapons_Precache(m_iAvailableWeapons);
  }

  // The owner; NULL also for an entity of another class, as a world, a demo or a saved game may
  // name there.
  CPlayer *GetPlayer(void)
  {
    CEntity *pen = m_penPlayer;
    return pen != NULL && IsDerivedFromClass(pen, "Player") ? (CPlayer *)pen : NULL;
  }
  CPlayerAnimator *GetAnimator(void)
  {
    CPlayer *pplr = GetPlayer();
    return pplr == NULL ? NULL : pplr->GetPlayerAnimator();
  }

  // The count and the maximum of an ammunition kind.
  INDEX *AmmoCount(INDEX iKind)
  {
    return iKind >= 0 && iKind < WAK_COUNT ? &MemberOf(this, _aiAmmoCounts[iKind]) : NULL;
  }
  INDEX *AmmoMax(INDEX iKind)
  {
    return iKind >= 0 && iKind < WAK_COUNT ? &MemberOf(this, _aiAmmoMaxima[iKind]) : NULL;
  }

  void ClampAllAmmo(void)
  {
    for (INDEX iKind = 0; iKind < WAK_COUNT; iKind++) {
      if (*AmmoCount(iKind) > *AmmoMax(iKind)) {
        *AmmoCount(iKind) = *AmmoMax(iKind);
      }
    }
  }
  // Mana to the player and to the HUD's sum of picked value.
  void AddManaToPlayer(INDEX iMana)
  {
    CPlayer *pplr = GetPlayer();
    if (pplr == NULL) {
      return;
    }
    pplr->m_iMana = AddSaturated(pplr->m_iMana, iMana);
    pplr->m_fPickedMana += iMana;
  }

  // The ammunition a newly owned weapon brings: the larger of its least amount and that part of
  // the maximum.
  void AddDefaultAmmoForWeapon(INDEX iWeapon, FLOAT fMaxAmmoRatio)
  {
    if (iWeapon >= 1 && iWeapon <= WEAPONS_COUNT) {
      const WeaponInfo &wi = _awiWeapons[iWeapon];
      if (wi.wi_iDefaultAmount > 0) {
        const FLOAT fPart = *AmmoMax(wi.wi_iAmmoKind) * fMaxAmmoRatio;
        FLOAT fAmount = fPart > (FLOAT)wi.wi_iDefaultAmount ? fPart : (FLOAT)wi.wi_iDefaultAmount;
        // a start marker's ratio is the world file's: however large, the count and the mana
        // it credits stay integers (the count is clamped below anyway)
        const FLOAT fAmountLimit = 1000000.0f;
        if (fAmount > fAmountLimit) {
          fAmount = fAmountLimit;
        }
        const INDEX iAmount = (INDEX)fAmount;
        *AmmoCount(wi.wi_iAmmoKind) += iAmount;
        AddManaToPlayer((INDEX)((FLOAT)iAmount * wi.wi_iDefaultValue * 0.1f));
      }
    }
    ClampAllAmmo();
  }

  // What a start marker gives and takes.
  void InitializeWeapons(INDEX iGiveWeapons, INDEX iTakeWeapons, INDEX iTakeAmmo, FLOAT fMaxAmmoRatio)
  {
    m_fDrawPowerLast = 0.0f;
    m_fDrawPower = 0.0f;
    m_tmDrawStart = 0.0f;
    const INDEX iOld = m_iAvailableWeapons;
    const INDEX iNew = (((iOld & ~iTakeWeapons) | iGiveWeapons) & 0x3FFC) | 0x3;
    m_iAvailableWeapons = iNew;
    for (INDEX iWeapon = 1; iWeapon <= WEAPONS_COUNT; iWeapon++) {
      const INDEX iBit = WeaponBit(iWeapon);
      if ((iNew & iBit) && !(iOld & iBit)) {
        AddDefaultAmmoForWeapon(iWeapon, fMaxAmmoRatio);
      }
    }
    CPlayer *pplr = GetPlayer();
    if (pplr != NULL) {
      pplr->m_soWeaponAmbient.Stop();
    }
    const FLOAT fFactor = SessionAmmoFactor();
    for (INDEX iKind = 0; iKind < WAK_COUNT; iKind++) {
      const INDEX iMax = (INDEX)std::ceil(_aakiAmmoKinds[iKind].aki_iDefaultMax * fFactor);
      *AmmoMax(iKind) = iMax < 999 ? iMax : 999;
      if (iTakeAmmo & _aakiAmmoKinds[iKind].aki_iTakeBit) {
        *AmmoCount(iKind) = 0;
      }
    }
    Precache();
    m_fMiniGunAngle = 0.0f;
    m_fMiniGunAngleLast = 0.0f;
    m_fMiniGunSpeed = 0.0f;
    SelectNewWeapon();
    m_iCurrentWeapon = m_iWantedWeapon;
    wpn_iCurrent = m_iCurrentWeapon;
    m_bChangeWeapon = FALSE;
    SetCurrentWeaponModel();
    PlayDefaultAnim();
    CPlayerAnimator *pplan = GetAnimator();
    if (pplan != NULL) {
      pplan->RemoveWeapon();
      pplan->SetWeapon();
    }
  }

  /* The state procedures' steps. */

  // How long a weapon animation of m_moWeapon is waited for: at least a tick, so that no
  // procedure goes round without the time going on.
  FLOAT AnimWait(INDEX iAnim)
  {
    const FLOAT fLength = m_moWeapon.GetAnimLength(iAnim);
    return fLength >= CTimer::TickQuantum ? fLength : CTimer::TickQuantum;
  }
  // Enough ammunition for the weapon in hand to fire.
  BOOL HasAmmoToFire(void)
  {
    switch (m_iCurrentWeapon) {
      case WEAPON_KNIFE: case WEAPON_COLT: case WEAPON_DOUBLECOLT: case WEAPON_CHAINSAW: return TRUE;
      case WEAPON_SINGLESHOTGUN: return m_iShells > 0;
      case WEAPON_DOUBLESHOTGUN: return m_iShells > 1;
      case WEAPON_TOMMYGUN: case WEAPON_MINIGUN: return m_iBullets > 0;
      case WEAPON_ROCKETLAUNCHER: return m_iRockets > 0;
      case WEAPON_GRENADELAUNCHER: return m_iGrenades > 0;
      case WEAPON_FLAMER: return m_iNapalm > 0;
      case WEAPON_LASER: return m_iElectricity > 0;
      case WEAPON_SNIPER: return m_iSniperBullets > 0;
      case WEAPON_IRONCANNON: return m_iIronBalls > 0;
      default: { return FALSE; }
    }
  }
  // The weapon channels heard near the player, the ambient one quieter.
  void SetWeaponSoundParameters(void)
  {
    CPlayer *pplr = GetPlayer();
    if (pplr == NULL) {
      return;
    }
    for (INDEX i = 0; i < 4; i++) {
      MemberOf(pplr, _asoWeaponChannels[i]).Set3DParameters(50.0f, 5.0f, 1.0f, 1.0f);
    }
    pplr->m_soWeaponAmbient.Set3DParameters(30.0f, 3.0f, 0.0f, 1.0f);
  }
  // The chainsaw's idle noise on the ambient channel, felt by a local player.
  void StartChainsawIdle(void)
  {
    CPlayer *pplr = GetPlayer();
    if (pplr == NULL) {
      return;
    }
    pplr->m_soWeaponAmbient.Set3DParameters(30.0f, 3.0f, 1.0f, 1.0f);
    PlaySound(pplr->m_soWeaponAmbient, SOUND_CHAINSAW_IDLE, SPF_LOOP | SPF_3D | SPF_VOLUMETRIC | SPF_SMOOTHCHANGE);
    if (_pNetwork->IsPlayerLocal(pplr)) {
      IFeel_PlayEffect("ChainsawIdle");
    }
  }
  // The put-away animation of the weapon in hand into m_iAnim.
  void ChoosePutDownAnim(void)
  {
    const INDEX iWeapon = m_iCurrentWeapon;
    if (iWeapon < 1 || iWeapon > WEAPONS_COUNT) {
      return;
    }
    m_iAnim = _aiPutDownAnims[iWeapon];
    CPlayer *pplr = GetPlayer();
    if (iWeapon == WEAPON_CHAINSAW && pplr != NULL) {
      PlaySound(pplr->m_soWeaponAmbient, SOUND_CHAINSAW_BRINGDOWN, SPF_3D | SPF_VOLUMETRIC | SPF_SMOOTHCHANGE);
      if (_pNetwork->IsPlayerLocal(pplr)) {
        IFeel_StopEffect("ChainsawIdle");
      }
    }
  }
  // The draw animation of the new weapon into m_iAnim, its flares taken away.
  void ChooseBringUpAnim(void)
  {
    const INDEX iWeapon = m_iCurrentWeapon;
    if (iWeapon < 1 || iWeapon > WEAPONS_COUNT) {
      return;
    }
    m_iAnim = _aiBringUpAnims[iWeapon];
    CPlayer *pplr = GetPlayer();
    switch (iWeapon) {
      case WEAPON_KNIFE: m_iKnifeStand = 1; break;
      case WEAPON_COLT: case WEAPON_DOUBLECOLT: RemoveFlares(TRUE); break;
      case WEAPON_SINGLESHOTGUN: case WEAPON_DOUBLESHOTGUN: case WEAPON_TOMMYGUN: case WEAPON_SNIPER:
        RemoveFlares(FALSE);
        break;
      case WEAPON_MINIGUN: {
        CAttachmentModelObject *pamoBarrels = m_moWeapon.GetAttachmentModel(1);
        const FLOAT fAngle = pamoBarrels != NULL ? pamoBarrels->amo_plRelative.pl_aOrientation(3) : 0.0f;
        m_fMiniGunAngle = fAngle;
        m_fMiniGunAngleLast = fAngle;
        RemoveFlares(FALSE);
        break;
      }
      case WEAPON_CHAINSAW:
        if (pplr != NULL) {
          pplr->m_soWeaponAmbient.Set3DParameters(30.0f, 3.0f, 1.0f, 1.0f);
          PlaySound(pplr->m_soWeaponAmbient, SOUND_CHAINSAW_BRINGUP, SPF_LOOP | SPF_3D | SPF_VOLUMETRIC);
        }
        break;
      default: break;
    }
  }

  /* Idle animations: each plays on the model smoothly and answers its length. */

  FLOAT PlayBoring(CModelObject &mo, INDEX iAnim)
  {
    mo.PlayAnim(iAnim, APF_SMOOTHCHANGE);
    return mo.GetAnimLength(iAnim);
  }
  FLOAT KnifeBoring(void) { return PlayBoring(m_moWeapon, 3); }
  FLOAT ColtBoring(void) { return PlayBoring(m_moWeapon, IRnd() % 2 == 0 ? 7 : 8); }
  FLOAT DoubleColtBoring(void)
  {
    const INDEX iAnim = IRnd() % 2 == 0 ? 7 : 8;
    return PlayBoring(IRnd() % 2 == 1 ? m_moWeapon : m_moWeaponSecond, iAnim);
  }
  FLOAT SingleShotgunBoring(void) { return PlayBoring(m_moWeapon, IRnd() % 2 == 0 ? 2 : 3); }
  FLOAT DoubleShotgunBoring(void) { return PlayBoring(m_moWeapon, 4 + IRnd() % 3); }
  FLOAT TommyGunBoring(void) { return PlayBoring(m_moWeapon, IRnd() % 2 == 0 ? 3 : 4); }
  FLOAT MiniGunBoring(void) { return PlayBoring(m_moWeapon, 2 + IRnd() % 3); }
  FLOAT RocketLauncherBoring(void) { return PlayBoring(m_moWeapon, 5); }
  FLOAT GrenadeLauncherBoring(void) { return PlayBoring(m_moWeapon, 3); }
  FLOAT ChainsawBoring(void) { return PlayBoring(m_moWeapon, 6 + IRnd() % 3); }
  FLOAT FlamerBoring(void) { return PlayBoring(m_moWeapon, 6 + IRnd() % 4); }
  FLOAT LaserBoring(void) { return PlayBoring(m_moWeapon, 5); }
  FLOAT SniperBoring(void) { return PlayBoring(m_moWeapon, 4); }
  FLOAT CannonBoring(void) { return PlayBoring(m_moWeapon, 5 + IRnd() % 3); }
  // The idle animation of the weapon in hand; 0 with none.
  FLOAT PlayBoringAnim(void)
  {
    switch (m_iCurrentWeapon) {
      case WEAPON_KNIFE: return KnifeBoring();
      case WEAPON_COLT: return ColtBoring();
      case WEAPON_DOUBLECOLT: return DoubleColtBoring();
      case WEAPON_SINGLESHOTGUN: return SingleShotgunBoring();
      case WEAPON_DOUBLESHOTGUN: return DoubleShotgunBoring();
      case WEAPON_TOMMYGUN: return TommyGunBoring();
      case WEAPON_MINIGUN: return MiniGunBoring();
      case WEAPON_ROCKETLAUNCHER: return RocketLauncherBoring();
      case WEAPON_GRENADELAUNCHER: return GrenadeLauncherBoring();
      case WEAPON_CHAINSAW: return ChainsawBoring();
      case WEAPON_FLAMER: return FlamerBoring();
      case WEAPON_LASER: return LaserBoring();
      case WEAPON_SNIPER: return SniperBoring();
      case WEAPON_IRONCANNON: return CannonBoring();
      default: { return 0.0f; }
    }
  }

  /* The first-person view. */

  // A component of this class by its number; 0 names none.
  ULONG Component(INDEX iComponent)
  {
    return iComponent == 0 ? 0 : (ULONG)((402 << 8) + iComponent);
  }
  // The player's animator, through the player of that weapons entity.
  CEntity *AnimatorOf(CEntity *penWeapons)
  {
    CPlayer *pplr = penWeapons != NULL ? ((CPlayerWeapons *)penWeapons)->GetPlayer() : NULL;
    return pplr != NULL ? (CEntity *)pplr->m_penAnimator : NULL;
  }
  // An animator's FLOAT by its id, 0 without an animator or that property.
  FLOAT AnimatorFloat(ULONG ulID)
  {
    return PropertyValue<FLOAT>(AnimatorOf(this), CEntityProperty::EPT_FLOAT, ulID, 0.0f);
  }
  // The animator's flare states (0x1960E the weapon's, 0x1960F the left colt's).
  void SetAnimatorFlare(CEntity *penWeapons, ULONG ulID, INDEX iFlare)
  {
    INDEX *piFlare = PropertyByID<INDEX>(AnimatorOf(penWeapons), CEntityProperty::EPT_INDEX, ulID);
    if (piFlare != NULL) {
      *piFlare = iFlare;
    }
  }
  // The muzzle flares taken away on the prediction tail and its animator, by the head only.
  void RemoveFlares(BOOL bSecond)
  {
    if (!IsPredictionHead()) {
      return;
    }
    CPlayerWeapons *pwpnTail = (CPlayerWeapons *)GetPredictionTail();
    pwpnTail->m_iFlare = 1;
    SetAnimatorFlare(pwpnTail, 0x1960E, 1);
    if (bSecond) {
      pwpnTail->m_iSecondFlare = 1;
      SetAnimatorFlare(pwpnTail, 0x1960F, 1);
    }
  }

  // One model as its weapon's table assembles it, the flare last.
  void BuildWeaponModel(CModelObject &mo, const WeaponModelInfo &wmi, INDEX iWeapon)
  {
    SetComponents(this, mo, Component(wmi.wmi_iModel), Component(wmi.wmi_iTexture), 0, 0, 0);
    for (const WeaponAttachmentInfo *pwai = wmi.wmi_awai; pwai->wai_iModel != 0; pwai++) {
      AddAttachmentToModel(this, mo, pwai->wai_iPosition, Component(pwai->wai_iModel), Component(pwai->wai_iTexture),
                           Component(pwai->wai_iReflection), Component(pwai->wai_iSpecular), 0);
    }
    // the chainsaw's teeth ride on its blade
    CAttachmentModelObject *pamoBlade = iWeapon == WEAPON_CHAINSAW ? mo.GetAttachmentModel(1) : NULL;
    if (pamoBlade != NULL) {
      AddAttachmentToModel(this, pamoBlade->amo_moModelObject, 0, Component(160), Component(161), 0, 0, 0);
    }
    CAttachmentModelObject *pamoFlare = wmi.wmi_iFlareOn >= 0 ? mo.GetAttachmentModel(wmi.wmi_iFlareOn) : NULL;
    if (pamoFlare != NULL) {
      AddAttachmentToModel(this, pamoFlare->amo_moModelObject, 0, Component(250), Component(251), 0, 0, 0);
    }
    if (wmi.wmi_iAnim >= 0) {
      mo.PlayAnim(wmi.wmi_iAnim, 0);
    }
  }
  // The first-person models of the weapon in hand; none and unknown numbers leave them.
  void SetCurrentWeaponModel(void)
  {
    const WeaponModelInfo *pwmi = WeaponModelFor(m_iCurrentWeapon);
    if (pwmi == NULL) {
      return;
    }
    if (m_iCurrentWeapon == WEAPON_DOUBLECOLT) {
      // the left colt, the right one's mirror image
      BuildWeaponModel(m_moWeaponSecond, *pwmi, m_iCurrentWeapon);
      m_moWeaponSecond.StretchModel(FLOAT3D(-1.0f, 1.0f, 1.0f));
      m_moWeaponSecond.PlayAnim(4, 0);
    }
    BuildWeaponModel(m_moWeapon, *pwmi, m_iCurrentWeapon);
    if (m_iCurrentWeapon == WEAPON_DOUBLESHOTGUN) {
      // the hand that loads the shells
      SetComponents(this, m_moWeaponSecond, Component(55), Component(10), 0, 0, 0);
      m_moWeaponSecond.StretchModel(FLOAT3D(1.0f, 1.0f, 1.0f));
    }
  }
  // The looping animation of the weapon in hand, not restarted when it already plays.
  void PlayDefaultAnim(void)
  {
    const ULONG ulFlags = APF_LOOPING | APF_NORESTART | APF_SMOOTHCHANGE;
    const INDEX iWeapon = m_iCurrentWeapon;
    if (iWeapon < 1 || iWeapon > WEAPONS_COUNT) {
      return;
    }
    if (iWeapon == WEAPON_KNIFE && m_iKnifeStand != 1 && m_iKnifeStand != 3) {
      return;
    }
    if (iWeapon == WEAPON_DOUBLECOLT) {
      m_moWeaponSecond.PlayAnim(4, ulFlags);
    }
    m_moWeapon.PlayAnim(_aiDefaultAnims[iWeapon], ulFlags);
  }

  // The flare attachment of a model's attachment: shown at a random banking, or hidden.
  void ShowFlare(CModelObject &moWeapon, INDEX iAttachObject, INDEX iAttachFlare, FLOAT fSize)
  {
    CAttachmentModelObject *pamo = moWeapon.GetAttachmentModelList(iAttachObject, iAttachFlare, -1);
    if (pamo != NULL) {
      pamo->amo_plRelative.pl_aOrientation(3) = rand() * 360.0f / 2147483648.0f;
      pamo->amo_moModelObject.StretchModel(FLOAT3D(fSize, fSize, fSize));
    }
  }
  void HideFlare(CModelObject &moWeapon, INDEX iAttachObject, INDEX iAttachFlare)
  {
    CAttachmentModelObject *pamo = moWeapon.GetAttachmentModelList(iAttachObject, iAttachFlare, -1);
    if (pamo != NULL) {
      pamo->amo_moModelObject.StretchModel(FLOAT3D(0.0f, 0.0f, 0.0f));
    }
  }
  // A flare state applied: 1 hides, 2 shows for one rendered frame and goes back to 1.
  void ApplyFlare(CModelObject &mo, INDEX iAttachObject, INDEX &iState, FLOAT fSize)
  {
    if (iState == 1) {
      HideFlare(mo, iAttachObject, 0);
    } else if (iState == 2) {
      ShowFlare(mo, iAttachObject, 0, fSize);
      iState = 1;
    }
  }
  // The flare states of the prediction tail, so that a predicted shot flashes at once.
  void ControlFlareAttachment(void)
  {
    CPlayerWeapons *pwpnTail = (CPlayerWeapons *)GetPredictionTail();
    if (m_iCurrentWeapon == WEAPON_DOUBLECOLT) {
      ApplyFlare(m_moWeaponSecond, 0, pwpnTail->m_iSecondFlare, 1.0f);
    }
    const WeaponModelInfo *pwmi = WeaponModelFor(m_iCurrentWeapon);
    if (pwmi != NULL && pwmi->wmi_iFlareOn >= 0) {
      ApplyFlare(m_moWeapon, pwmi->wmi_iFlareOn, pwpnTail->m_iFlare, pwmi->wmi_fFlareSize);
    }
  }
  // iAction 0 the weapon's flare, any other the left colt's; on the tail and the animator.
  void SetFlare(INDEX iAction, INDEX iFlare)
  {
    if (!IsPredictionHead()) {
      return;
    }
    CPlayerWeapons *pwpnTail = (CPlayerWeapons *)GetPredictionTail();
    if (iAction == 0) {
      pwpnTail->m_iFlare = iFlare;
      SetAnimatorFlare(pwpnTail, 0x1960E, iFlare);
    } else {
      pwpnTail->m_iSecondFlare = iFlare;
      SetAnimatorFlare(pwpnTail, 0x1960F, iFlare);
    }
  }

  // The weapon's sway as the player walks, and the launchers' charge drawing it back and shaking.
  void WeaponMovingOffset(FLOAT3D &vOffset)
  {
    const FLOAT f = _pTimer->tm_fLerp;
    const FLOAT fBanking = Lerp(AnimatorFloat(0x1961F), AnimatorFloat(0x19620), f);
    const FLOAT fHeight = Lerp(AnimatorFloat(0x1961B), AnimatorFloat(0x1961C), f);
    const FLOAT fSway = -0.02f * fBanking;
    vOffset(1) += fSway;
    vOffset(2) += 30.0f * fSway * fSway + 0.15f * fHeight;
    if (m_iCurrentWeapon != WEAPON_IRONCANNON && m_iCurrentWeapon != WEAPON_GRENADELAUNCHER) {
      return;
    }
    const FLOAT fDraw = Lerp(m_fDrawPowerLast, m_fDrawPower, f);
    FLOAT fShake = 0.5f;
    if (m_iCurrentWeapon == WEAPON_IRONCANNON) {
      vOffset(3) += fDraw;
    } else {
      CAttachmentModelObject *pamoPipe = m_moWeapon.GetAttachmentModel(2);
      if (pamoPipe != NULL) {
        pamoPipe->amo_plRelative.pl_vPosition(3) = fDraw;
      }
      vOffset(3) += 0.5f * fDraw;
      fShake = 1.0f / 6.0f;
    }
    if (m_tmDrawStart != 0.0f) {
      const FLOAT tmHeld = _pTimer->GetLerpedCurrentTick() - m_tmDrawStart;
      vOffset(1) += sinf(ToRadians(tmHeld * 360.0f * 10.0f)) * 0.0125f * tmHeld * fShake;
      vOffset(2) += sinf(ToRadians(tmHeld * 270.0f * 8.0f)) * 0.01f * tmHeld * fShake;
    }
  }
  void ResetWeaponMovingOffset(void)
  {
    m_fDrawPowerLast = 0.0f;
    m_fDrawPower = 0.0f;
    m_tmDrawStart = 0.0f;
  }

  // Steps 1 to 3 of the weapon positions: the point relative to the eye as the weapon model is drawn.
  FLOAT3D WeaponRelativePoint(FLOAT3D vPos, BOOL bResetZ, BOOL bMirror, BOOL bFromEye)
  {
    const INDEX w = WeaponViewRow(m_iCurrentWeapon);
    FLOAT3D vWeapon(bMirror ? -wpn_fX[w] : wpn_fX[w], wpn_fY[w], wpn_fZ[w]);
    if (bFromEye) {
      vWeapon = FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    FLOAT3D v = vWeapon + vPos;
    const FLOAT fScale = sinf(ToRadians(wpn_fFOV[w] / 2.0f)) / 0.70710677f;
    v(1) *= fScale;
    v(2) *= fScale;
    v(3) = bResetZ ? 0.0f : v(3) * fScale;
    return v;
  }
  // Step 4: from the eye raised by the animator's damped offset, then from the player.
  void WeaponPointToWorld(CPlacement3D &plPos, FLOAT fEyeHeight, BOOL bEyeHeight)
  {
    CPlayer *pplr = GetPlayer();
    if (pplr == NULL) {
      return;
    }
    CPlacement3D plView = pplr->en_plViewpoint;
    if (bEyeHeight) {
      plView.pl_vPosition(2) = fEyeHeight;
    }
    plView.pl_vPosition(2) += AnimatorFloat(0x19616);
    plPos.RelativeToAbsoluteSmooth(plView);
    plPos.RelativeToAbsoluteSmooth(pplr->GetPlacement());
  }
  // Where a point given relative to the first-person weapon lies in the world.
  void CalcWeaponPosition(FLOAT3D vPos, CPlacement3D &plPos, BOOL bResetZ)
  {
    plPos.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
    plPos.pl_vPosition = WeaponRelativePoint(vPos, bResetZ, m_bMirrorFire, !m_bMirrorFire && m_bSniping);
    WeaponPointToWorld(plPos, 0.0f, FALSE);
  }
  void CalcWeaponPosition3rdPersonView(FLOAT3D vPos, CPlacement3D &plPos, BOOL bResetZ)
  {
    plPos.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
    plPos.pl_vPosition = WeaponRelativePoint(vPos, bResetZ, m_bMirrorFire, FALSE);
    WeaponPointToWorld(plPos, 1.25118f, TRUE);
  }
  void CalcLerpedWeaponPosition(FLOAT3D vPos, CPlacement3D &plPos, BOOL bResetZ)
  {
    const FLOAT3D v = WeaponRelativePoint(vPos, bResetZ, m_bMirrorFire, !m_bMirrorFire && m_bSniping);
    CPlayer *pplr = GetPlayer();
    if (pplr != NULL) {
      pplr->GetLerpedWeaponPosition(v, plPos);
    }
  }
  // The same turned by a random error within the angle, heading drawn first.
  void CalcWeaponPositionImprecise(FLOAT3D vPos, CPlacement3D &plPos, BOOL bResetZ, FLOAT fImprecissionAngle)
  {
    const FLOAT fHeading = (FRnd() - 0.5f) * fImprecissionAngle;
    const FLOAT fPitch = (FRnd() - 0.5f) * fImprecissionAngle;
    plPos.pl_aOrientation = ANGLE3D(fHeading, fPitch, 0.0f);
    plPos.pl_vPosition = WeaponRelativePoint(vPos, bResetZ, m_bMirrorFire, !m_bMirrorFire && m_bSniping);
    WeaponPointToWorld(plPos, 0.0f, FALSE);
  }

  // The minigun's barrels at their angle between the last two ticks.
  void RotateMinigun(void)
  {
    CAttachmentModelObject *pamo = m_moWeapon.GetAttachmentModel(1);
    if (pamo != NULL) {
      pamo->amo_plRelative.pl_aOrientation(3) = Lerp(m_fMiniGunAngleLast, m_fMiniGunAngle, _pTimer->tm_fLerp);
    }
  }
  // The chainsaw's teeth on the player's third-person body; NULL where a link is missing.
  CModelObject *GetChainSawTeeth(void)
  {
    CPlayer *pplr = GetPlayer();
    CModelObject *pmo = pplr != NULL ? (IsModelRenderType(pplr->GetRenderType()) ? pplr->en_pmoModelObject : NULL) : NULL;
    if (pmo == NULL) {
      return NULL;
    }
    CAttachmentModelObject *pamo = pmo->GetAttachmentModelList(0, 10, 1, 0, -1);
    return pamo != NULL ? &pamo->amo_moModelObject : NULL;
  }
  void PlayLightAnim(INDEX iAnim, ULONG ulFlags)
  {
    CPlayer *pplr = GetPlayer();
    if (pplr != NULL && pplr->m_aoLightAnimation.GetData() != NULL) {
      pplr->m_aoLightAnimation.PlayAnim(iAnim, ulFlags);
    }
  }

  /* Bullets, cuts and the records of the player's ring. */

  CBullet *Bullet(void)
  {
    return m_penBullet;
  }
  void PrepareBullet(FLOAT fX, FLOAT fY, FLOAT fDamage)
  {
    CalcWeaponPosition(FLOAT3D(fX, fY, 0.0f), m_plBullet, TRUE);
    StartBullet(fDamage);
  }
  void PrepareSniperBullet(FLOAT fX, FLOAT fY, FLOAT fDamage, FLOAT fImprecision)
  {
    CalcWeaponPositionImprecise(FLOAT3D(fX, fY, 0.0f), m_plBullet, TRUE, fImprecision);
    m_vBulletSource = m_plBullet.pl_vPosition;
    StartBullet(fDamage);
  }
  void StartBullet(FLOAT fDamage)
  {
    m_penBullet = (CBullet *)CreateEntity(m_plBullet, CLASS_BULLET);
    EBulletInit eInit;
    eInit.penOwner = m_penPlayer;
    eInit.fDamage = fDamage;
    ((CEntity *)m_penBullet)->Initialize(eInit);
  }
  // The bullet gone: it never outlives the shot that made it.
  void DestroyBullet(void)
  {
    m_penBullet->Destroy();
    m_penBullet = NULL;
  }
  // Straight ahead over the range, hit effects with sound.
  void LaunchStraight(FLOAT fRange, FLOAT fSize)
  {
    Bullet()->CalcTarget(fRange);
    Bullet()->m_fRayRadius = fSize;
    Bullet()->LaunchBullet(TRUE, FALSE, TRUE);
  }
  void FireSniperBullet(FLOAT fX, FLOAT fY, FLOAT fRange, FLOAT fDamage, FLOAT fImprecision)
  {
    PrepareSniperBullet(fX, fY, fDamage, fImprecision);
    LaunchStraight(fRange, 0.1f);
    const FLOAT3D vHit = Bullet()->m_vLastHit;
    if (vHit == FLOAT3D(0.0f, 0.0f, 0.0f)) {
      // nothing hit: the trail ends 500 ahead
      m_vBulletTarget = m_vBulletSource + Bullet()->GetRotationMatrix() * FLOAT3D(0.0f, 0.0f, -500.0f);
    } else {
      m_vBulletTarget = vHit;
    }
    DestroyBullet();
  }
  void FireOneBullet(FLOAT fX, FLOAT fY, FLOAT fRange, FLOAT fDamage)
  {
    PrepareBullet(fX, fY, fDamage);
    LaunchStraight(fRange, 0.1f);
    DestroyBullet();
  }
  // One bullet entity for all pellets; only the first two make hit sounds.
  void FireBullets(FLOAT fX, FLOAT fY, FLOAT fRange, FLOAT fDamage, INDEX iBullets, FLOAT *afPositions,
                   FLOAT fStretch, FLOAT fJitter)
  {
    PrepareBullet(fX, fY, fDamage);
    Bullet()->CalcTarget(fRange);
    Bullet()->m_fRayRadius = CoopOrDeathmatch(0.1f, 0.3f);
    for (INDEX i = 0; i < iBullets; i++) {
      Bullet()->CalcJitterTargetFixed(afPositions[i * 2] * fRange * fStretch, afPositions[i * 2 + 1] * fRange * fStretch,
                                      fJitter * fRange * fStretch);
      Bullet()->LaunchBullet(i < 2, FALSE, TRUE);
    }
    DestroyBullet();
  }
  void FireMachineBullet(FLOAT fX, FLOAT fY, FLOAT fRange, FLOAT fDamage, FLOAT fJitter, FLOAT fBulletSize)
  {
    PrepareBullet(fX, fY, fDamage);
    Bullet()->CalcTarget(fRange);
    Bullet()->m_fRayRadius = fBulletSize;
    Bullet()->CalcJitterTarget(fJitter * fRange);
    Bullet()->LaunchBullet(TRUE, FALSE, TRUE);
    DestroyBullet();
  }

  // A bullet of the tommy gun or the minigun: 10 damage, its jitter in units.
  void FireAutomaticBullet(INDEX iWeapon, FLOAT fRange, FLOAT fJitter)
  {
    PrepareBullet(FX(iWeapon), FY(iWeapon), 10.0f);
    Bullet()->CalcTarget(fRange);
    Bullet()->m_fRayRadius = CoopOrDeathmatch(0.5f, 0.0f);
    Bullet()->CalcJitterTarget(fJitter);
    Bullet()->LaunchBullet(TRUE, FALSE, TRUE);
    DestroyBullet();
  }

  // Enemies within the range hear the player, at most once in half a second.
  void SpawnRangeSound(FLOAT fRange)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (tmNow > m_tmRangeSoundSpawned + 0.5f) {
      m_tmRangeSoundSpawned = tmNow;
      ::SpawnRangeSound(m_penPlayer, m_penPlayer, ST_PLAYER, fRange);
    }
  }

  BOOL IsLocal(void)
  {
    return m_penPlayer != NULL && _pNetwork->IsPlayerLocal(m_penPlayer);
  }
  void FeelEffect(const char *strEffect)
  {
    if (IsLocal()) {
      IFeel_PlayEffect(strEffect);
    }
  }
  BOOL PlayerDiving(void)
  {
    CPlayer *pplr = GetPlayer();
    return pplr != NULL && pplr->m_psState == PS_DIVE;
  }

  // Whether this machine shows the weapons' cosmetic records (cases, smoke). Only the records
  // follow it: a record's random numbers are drawn on every machine, shown or not, so that the
  // session's random numbers stay the same everywhere.
  BOOL ShellsShown(void)
  {
    return _pShell->GetINDEX("hud_bShowWeapon") != 0;
  }
  // The next record of the player's ring, or NULL while weapons are not shown.
  ShellLaunchData *NextShellRecord(void)
  {
    CPlayer *pplr = GetPlayer();
    if (pplr == NULL || !ShellsShown()) {
      return NULL;
    }
    ShellLaunchData &sld = pplr->m_asldShells[pplr->m_iNextShell];
    pplr->m_iNextShell = (pplr->m_iNextShell + 1) % MAX_FLYING_SHELLS;
    return &sld;
  }
  // A record at a weapon offset, its velocity along the offset's own axes.
  void AddShellRecord(INDEX iKind, const FLOAT3D &vOffset, const FLOAT3D &vVelocity, BOOL bPlayerUp)
  {
    ShellLaunchData *psld = NextShellRecord();
    if (psld == NULL) {
      return;
    }
    CPlacement3D pl;
    CalcWeaponPosition(vOffset, pl, FALSE);
    FLOATmatrix3D m;
    MakeRotationMatrixFast(m, pl.pl_aOrientation);
    const FLOATmatrix3D &mUp = bPlayerUp ? GetPlayer()->GetRotationMatrix() : m;
    psld->sld_vPosition = pl.pl_vPosition;
    psld->sld_vVelocity = m * vVelocity;
    psld->sld_vUpDir = FLOAT3D(mUp(1, 2), mUp(2, 2), mUp(3, 2));
    psld->sld_tmStart = _pTimer->CurrentTick();
    psld->sld_iKind = iKind;
  }
  // An empty case flying out to the right, each random part drawn in the order x, y, z; drawn
  // whether or not this machine shows it.
  void AddEmptyShell(INDEX iKind, const FLOAT3D &vOffset)
  {
    if (GetPlayer() == NULL) {
      return;
    }
    const FLOAT fX = FRnd() + 2.0f;
    const FLOAT fY = FRnd() + 5.0f;
    const FLOAT fZ = -FRnd() - 2.0f;
    AddShellRecord(iKind, vOffset, FLOAT3D(fX, fY, fZ), TRUE);
  }
  void AddBubble(const FLOAT3D &vOffset, const FLOAT3D &vVelocity)
  {
    AddShellRecord(SLK_BUBBLE, vOffset, vVelocity, FALSE);
  }
  // A smoke puff of a burst: i ticks later and moved on with the player.
  void AddBurstSmoke(const FLOAT3D &vOffset, BOOL b3rdPerson, const FLOAT3D &vVelocity, INDEX i, FLOAT fSize)
  {
    ShellLaunchData *psld = NextShellRecord();
    if (psld == NULL) {
      return;
    }
    CPlayer *pplr = GetPlayer();
    CPlacement3D pl;
    if (b3rdPerson) {
      CalcWeaponPosition3rdPersonView(vOffset, pl, FALSE);
    } else {
      CalcWeaponPosition(vOffset, pl, FALSE);
    }
    FLOATmatrix3D m;
    MakeRotationMatrixFast(m, pl.pl_aOrientation);
    const FLOAT3D vPlayer = pplr->en_vCurrentTranslation;
    const FLOAT tmTick = _pTimer->TickQuantum;
    psld->sld_vPosition = pl.pl_vPosition + vPlayer * (tmTick * i);
    psld->sld_vVelocity = m * vVelocity + vPlayer;
    psld->sld_vUpDir = FLOAT3D(m(1, 2), m(2, 2), m(3, 2));
    psld->sld_tmStart = _pTimer->CurrentTick() + tmTick * i;
    psld->sld_fScale = fSize;
    psld->sld_iKind = SLK_BARREL_SMOKE;
  }

  // A ray of a cut, from the hand to a target point.
  void CastCutRay(const FLOAT3D &vFrom, const FLOAT3D &vTo, FLOAT fThickness, CCastRay *&pcr)
  {
    pcr = new CCastRay(m_penPlayer, vFrom, vTo);
    pcr->cr_bStopAtTranslucentPassable = FALSE;
    pcr->cr_ttModelTest = CRT_COLLISIONBOX;
    pcr->cr_fTestRadius = fThickness;
    pcr->Cast(GetWorld());
  }
  // The spill of blood at the first ray's hit, or bullet dust at the end of the reach.
  void CutEffect(CCastRay &cr, const FLOAT3D &vFirstPerson, const FLOAT3D &vDirection, INDEX iSprayType,
                 FLOAT fAmount, COLOR col)
  {
    CPlayer *pplr = GetPlayer();
    CEntity *penHit = cr.cr_penHit;
    if (pplr == NULL) {
      return;
    }
    if (penHit->GetRenderType() == RT_MODEL) {
      if (iSprayType < 0) {
        return;
      }
      FLOATaabbox3D box;
      penHit->GetModelForRendering()->GetCurrentFrameBBox(box);
      const FLOAT3D vGravity = pplr->en_vGravityDir;
      pplr->AddGoreSpray(vFirstPerson, cr.cr_vHit, (SprayParticlesType)iSprayType, vGravity * -0.5f,
                         box, fAmount, col);
    } else if (penHit->GetRenderType() == RT_BRUSH) {
      const INDEX iSurface = cr.cr_pbpoHit->bpo_bppProperties.bpp_ubSurfaceType;
      const FLOAT3D vNormal = (FLOAT3D &)cr.cr_pbpoHit->bpo_pbplPlane->bpl_plAbsolute;
      const FLOAT3D vMirrored = vDirection - vNormal * (2.0f * (vDirection % vNormal));
      pplr->AddBulletSpray(vFirstPerson, GetParticleEffectTypeForSurface(iSurface), vMirrored);
    }
  }
  // A model holder sprays as its destruction says; without one it does not spray.
  INDEX ModelHolderSpray(CEntity *pen, COLOR &col)
  {
    CModelDestruction *pmd = ((CModelHolder2 *)pen)->GetDestruction();
    if (pmd == NULL) {
      return -1;
    }
    col = pen->GetModelForRendering()->mo_colBlendColor;
    return pmd->m_sptType;
  }
  BOOL CutWithKnife(FLOAT fX, FLOAT fY, FLOAT fRange, FLOAT fWide, FLOAT fThickness, FLOAT fDamage)
  {
    CPlacement3D pl;
    CalcWeaponPosition(FLOAT3D(fX, fY, 0.0f), pl, TRUE);
    FLOATmatrix3D m;
    MakeRotationMatrixFast(m, pl.pl_aOrientation);
    const FLOAT3D vBase = pl.pl_vPosition - m * FLOAT3D(0.0f, 0.0f, fRange);
    FLOAT3D avTargets[5];
    avTargets[0] = vBase;
    avTargets[1] = vBase + m * FLOAT3D(0.0f, fWide, 0.0f);
    avTargets[2] = vBase - m * FLOAT3D(0.0f, fWide, 0.0f);
    avTargets[3] = vBase + m * FLOAT3D(fWide, 0.0f, 0.0f);
    avTargets[4] = vBase - m * FLOAT3D(fWide, 0.0f, 0.0f);
    CEntity *penVictim = NULL;
    FLOAT fBest = 1E6f;
    FLOAT3D vHit(0.0f, 0.0f, 0.0f), vDirection(0.0f, 0.0f, -1.0f);
    for (INDEX i = 0; i < 5; i++) {
      CCastRay *pcr = NULL;
      CastCutRay(pl.pl_vPosition, avTargets[i], fThickness, pcr);
      if (pcr->cr_penHit != NULL && pcr->cr_fHitDistance < fBest) {
        penVictim = pcr->cr_penHit;
        fBest = pcr->cr_fHitDistance;
        vHit = pcr->cr_vHit;
        vDirection = (vHit - pl.pl_vPosition).SafeNormalize();
        if (i == 0) {
          COLOR col = 0xFFFFFFFF;
          const INDEX iSpray = IsOfClass(penVictim, "ModelHolder2") ? ModelHolderSpray(penVictim, col) : 0;
          CutEffect(*pcr, vBase, vDirection, iSpray, 4.0f, col);
          delete pcr;
          break;
        }
      }
      delete pcr;
    }
    if (penVictim == NULL) {
      return FALSE;
    }
    FLOAT fHurt = fDamage;
    if (!SessionIsCooperative() && IsOfClass(penVictim, "Player")) {
      FLOAT3D vToVictim = penVictim->GetPlacement().pl_vPosition - m_penPlayer->GetPlacement().pl_vPosition;
      vToVictim.SafeNormalize();
      const FLOATmatrix3D &mVictim = penVictim->GetRotationMatrix();
      const FLOAT3D vFacing = FLOAT3D(-mVictim(1, 3), -mVictim(2, 3), -mVictim(3, 3));
      if (vToVictim % vFacing > 0.64279f) {
        PrintCenterMessage(this, m_penPlayer, TRANS("Backstab!"), 4.0f, MS_NONE);
        fHurt *= 4.0f;
      }
    }
    InflictDirectDamage(penVictim, m_penPlayer, DMT_CLOSERANGE, fHurt * GetZelkorDamageMultiplier(m_penPlayer),
                        vHit, vDirection);
    return TRUE;
  }

  /* The steps of the fire procedures. */

  // A wait of at least one tick.
  FLOAT AtLeastTick(FLOAT fWait)
  {
    return fWait >= CTimer::TickQuantum ? fWait : CTimer::TickQuantum;
  }
  FLOAT FX(INDEX iWeapon) { return wpn_fFX[WeaponViewRow(iWeapon)]; }
  FLOAT FY(INDEX iWeapon) { return wpn_fFY[WeaponViewRow(iWeapon)]; }
  void BodyAnimation(INDEX iAnim, ULONG ulFlags)
  {
    CPlayerAnimator *pplan = GetAnimator();
    if (pplan != NULL) {
      pplan->FireAnimation(iAnim, ulFlags);
    }
  }
  void BodyAnimationOff(void)
  {
    CPlayerAnimator *pplan = GetAnimator();
    if (pplan != NULL) {
      pplan->FireAnimationOff();
    }
  }
  void SetAnimatorActivity(void)
  {
    FLOAT *ptmLastActivity = PropertyByID<FLOAT>(AnimatorOf(this), CEntityProperty::EPT_FLOAT, 0x19606);
    if (ptmLastActivity != NULL) {
      *ptmLastActivity = _pTimer->CurrentTick();
    }
  }
  CSoundObject *Channel(INDEX iChannel)
  {
    CPlayer *pplr = GetPlayer();
    if (pplr == NULL) {
      return NULL;
    }
    return &MemberOf(pplr, _asoWeaponChannels[iChannel]);
  }
  // A sound component on channel 0 .. 3, or 4 the ambient one.
  void WeaponSound(INDEX iChannel, SLONG idSound, ULONG ulFlags)
  {
    CSoundObject *pso = Channel(iChannel);
    if (pso != NULL) {
      PlaySound(*pso, idSound, ulFlags);
    }
  }
  void WeaponSound3D(INDEX iChannel, FLOAT fFalloff, FLOAT fHotSpot, FLOAT fVolume)
  {
    WeaponSound3DPitched(iChannel, fFalloff, fHotSpot, fVolume, 1.0f);
  }
  void WeaponSound3DPitched(INDEX iChannel, FLOAT fFalloff, FLOAT fHotSpot, FLOAT fVolume, FLOAT fPitch)
  {
    CSoundObject *pso = Channel(iChannel);
    if (pso != NULL) {
      pso->Set3DParameters(fFalloff, fHotSpot, fVolume, fPitch);
    }
  }
  void FeelStop(const char *strEffect)
  {
    if (IsLocal()) {
      IFeel_StopEffect(strEffect);
    }
  }
  // The left colt's flare, set directly on this entity and the player's animator.
  void ShowSecondFlare(void)
  {
    m_iSecondFlare = 2;
    SetAnimatorFlare(this, 0x1960F, 2);
  }
  // The knife's stance: animation, its hit time and the sound's channel by an even or odd draw.
  INDEX ChooseKnifeSwing(void)
  {
    if (IRnd() % 2 == 0) {
      m_iAnim = 4;
      m_fAnimWaitTime = 0.25f;
      return 0;
    }
    m_iAnim = 5;
    m_fAnimWaitTime = 0.35f;
    return 1;
  }
  FLOAT KnifeDamage(void) { return CoopOrDeathmatch(100.0f, 50.0f); }
  void MuzzleSmokeOrBubble(void)
  {
    if (PlayerDiving()) {
      AddBubble(FLOAT3D(0.2f, 0.0f, -0.31f), FLOAT3D(0.3f, 0.0f, 0.0f));
    } else {
      AddShellRecord(SLK_MUZZLE_SMOKE, FLOAT3D(0.2f, 0.0f, -1.25f), FLOAT3D(0.0f, 0.0f, -12.5f), FALSE);
    }
  }
  void DoubleMuzzleSmokeOrBubbles(void)
  {
    if (PlayerDiving()) {
      AddBubble(FLOAT3D(-0.11f, 0.1f, -0.3f), FLOAT3D(-0.1f, 0.0f, 0.01f));
      AddBubble(FLOAT3D(-0.11f, 0.1f, -0.3f), FLOAT3D(0.1f, 0.0f, -0.2f));
    } else {
      AddShellRecord(SLK_MUZZLE_SMOKE, FLOAT3D(0.2f, 0.0f, -1.25f), FLOAT3D(-1.0f, 0.0f, -12.5f), FALSE);
      AddShellRecord(SLK_MUZZLE_SMOKE, FLOAT3D(0.2f, 0.0f, -1.25f), FLOAT3D(1.0f, 0.0f, -12.5f), FALSE);
    }
  }
  // An empty case, and a bubble while diving.
  void EmptyShellAndBubble(const FLOAT3D &vShell, const FLOAT3D &vBubble)
  {
    AddEmptyShell(SLK_BULLET_SHELL, vShell);
    if (PlayerDiving()) {
      AddBubble(vBubble, FLOAT3D(0.3f, 0.0f, 0.0f));
    }
  }
  BOOL Has3rdPersonView(void)
  {
    CPlayer *pplr = GetPlayer();
    return pplr != NULL && (pplr->m_penCamera != NULL || pplr->m_pen3rdPersonView != NULL);
  }
  // The tommy gun's smoke after a burst: a puff for every six bullets begun.
  void TommyGunSmoke(void)
  {
    if (!ShellsShown() || PlayerDiving()) {
      return;
    }
    INDEX n = m_iBulletsOnFireStart - m_iBullets;
    n = n > 100 ? 100 : n;
    for (INDEX i = 0; i < n / 6.0f; i++) {
      AddBurstSmoke(FLOAT3D(-0.06f, 0.1f, -0.6f), FALSE, FLOAT3D(-0.06f, 0.0f, -0.06f), i, n / 75.0f + 0.5f);
    }
  }
  // The minigun's smoke: none below ten bullets, then one puff for every ten; its random rises
  // are drawn whether or not this machine shows them.
  void MinigunSmoke(void)
  {
    if (PlayerDiving()) {
      return;
    }
    INDEX n = m_iBulletsOnFireStart - m_iBullets;
    n = n > 200 ? 200 : n;
    if (n < 10) {
      return;
    }
    const BOOL b3rd = Has3rdPersonView();
    const FLOAT3D vOffset = b3rd ? FLOAT3D(0.25f, 0.3f, -2.5f) : FLOAT3D(-0.06f, 0.0f, -0.6f);
    for (INDEX i = 0; i < n / 10; i++) {
      const FLOAT fUp = 0.25f * FRnd();
      AddBurstSmoke(vOffset, b3rd, FLOAT3D(-0.06f, fUp, -0.06f), i, n / 50.0f + 0.75f);
    }
  }
  // The barrels turn on at their speed.
  void AdvanceMiniGun(void)
  {
    m_fMiniGunAngleLast = m_fMiniGunAngle;
    m_fMiniGunAngle += m_fMiniGunSpeed * CTimer::TickQuantum;
  }
  // The fire sound, light and body running; only a restart, when bullets are back, is felt.
  void StartMiniGunFire(BOOL bRestart)
  {
    WeaponSound(0, SOUND_MINIGUN_FIRE, WSF_LOOP);
    if (bRestart) {
      FeelEffect("Minigun_fire");
    }
    PlayLightAnim(3, WAF_LOOP);
    BodyAnimation(27, WAF_LOOP);
    m_bHasAmmo = TRUE;
  }
  // One tick of minigun fire: a bullet, or the fire stopping when they are out.
  void MiniGunShot(void)
  {
    if (!m_bHasAmmo && m_iBullets > 0) {
      StartMiniGunFire(TRUE);
    }
    if (m_iBullets <= 0) {
      // the fire stops once; the barrels keep turning
      if (m_bHasAmmo) {
        MinigunSmoke();
        m_bHasAmmo = FALSE;
        WeaponSound(0, SOUND_SILENCE, WSF_ONCE);
        PlayLightAnim(5, WAF_LOOP);
        BodyAnimationOff();
      }
      return;
    }
    FireAutomaticBullet(WEAPON_MINIGUN, 750.0f, CoopOrDeathmatch(7.5f, 22.5f));
    SpawnRangeSound(60.0f);
    DecAmmo(m_iBullets, 1);
    SetFlare(0, 2);
    if (Has3rdPersonView()) {
      AddEmptyShell3rdPerson(FLOAT3D(0.2f, 0.2f, -0.31f));
    } else {
      AddEmptyShell(SLK_BULLET_SHELL, FLOAT3D(0.2f, 0.0f, -0.31f));
    }
    if (PlayerDiving()) {
      AddBubble(FLOAT3D(0.2f, 0.0f, -0.31f), FLOAT3D(0.3f, 0.0f, 0.0f));
    }
  }
  /* The launchers: rockets, grenades, flames, laser bolts and iron balls. */

  // Whole ticks since a time, a thousandth of a tick of float error allowed either way.
  INDEX TicksSince(FLOAT tmSince)
  {
    return (INDEX)std::floor((_pTimer->CurrentTick() - tmSince) / CTimer::TickQuantum + 0.001f);
  }
  // A projectile of the player's from a point of the weapon; fSpeed 0 leaves the kind's own.
  CEntity *LaunchProjectile(FLOAT fX, FLOAT fY, FLOAT fZ, INDEX iKind, FLOAT fSpeed)
  {
    CPlacement3D pl;
    CalcWeaponPosition(FLOAT3D(fX, fY, fZ), pl, TRUE);
    CEntityPointer pen = CreateEntity(pl, CLASS_PROJECTILE);
    ELaunchProjectile elp;
    elp.penLauncher = m_penPlayer;
    elp.prtType = (ProjectileType)iKind;
    elp.fSpeed = fSpeed;
    pen->Initialize(elp);
    return pen;
  }
  void FireRocket(void)
  {
    LaunchProjectile(FX(WEAPON_ROCKETLAUNCHER), FY(WEAPON_ROCKETLAUNCHER), 0.0f, PT_ROCKET, 0.0f);
  }
  void FireGrenade(INDEX iPower)
  {
    LaunchProjectile(FX(WEAPON_GRENADELAUNCHER), FY(WEAPON_GRENADELAUNCHER), 0.0f, PT_GRENADE, iPower * 5.0f + 20.0f);
  }
  // The particle source of a flame: the next newer flame, or these weapons for the newest; NULL
  // for none, or a flame gone.
  CEntityPointer *FlameSource(CEntity *penFlame)
  {
    if (penFlame == NULL || (penFlame->GetFlags() & ENF_DELETED)) {
      return NULL;
    }
    return &((CProjectile *)penFlame)->m_penParticleSource;
  }
  // A flame chained to the stream: the newest so far points to it, it to the weapons.
  void FireFlame(void)
  {
    CEntity *penNew = LaunchProjectile(FX(WEAPON_FLAMER), FY(WEAPON_FLAMER), -0.15f, PT_FLAME, 0.0f);
    CEntityPointer *ppenLast = FlameSource(m_penFlame);
    if (ppenLast != NULL) {
      *ppenLast = penNew;
    }
    ((CProjectile *)penNew)->m_penParticleSource = this;
    m_penFlame = penNew;
  }
  // The stream let go: the newest flame no longer points to the weapons, which no longer hold
  // it, so that neither keeps the other once the fire stops, the player dies or leaves.
  void EndFlameChain(void)
  {
    CEntityPointer *ppenLast = FlameSource(m_penFlame);
    if (ppenLast != NULL) {
      *ppenLast = NULL;
    }
    m_penFlame = NULL;
  }
  // Where the flame stream leaves the flamer in the view drawn, and a unit in front of it.
  void GetFlamerSourcePlacement(CPlacement3D &plSource, CPlacement3D &plInFront)
  {
    CalcLerpedWeaponPosition(FLOAT3D(FX(WEAPON_FLAMER), FY(WEAPON_FLAMER), -0.15f), plSource, FALSE);
    FLOAT3D vFront;
    AnglesToDirectionVector(plSource.pl_aOrientation, vFront);
    plInFront = plSource;
    plInFront.pl_vPosition += vFront;
  }
  // A bolt from the barrel that fires next; barrels 1 and 3 sit lower standing than crouching.
  void FireLaserRay(void)
  {
    CPlayer *pplr = GetPlayer();
    const FLOAT fY1 = pplr != NULL && pplr->m_psState == PS_CROUCH ? -0.1f : -0.3f;
    const INDEX i = m_iLaserBarrel & 3;
    const FLOAT fY = (i & 1) ? fY1 : 0.0f;
    LaunchProjectile(FX(WEAPON_LASER) + _afLaserBarrelX[i], FY(WEAPON_LASER) + fY, 0.0f, PT_LASER, 0.0f);
  }
  void FireCannonBall(INDEX iPower)
  {
    CPlacement3D pl;
    CalcWeaponPosition(FLOAT3D(FX(WEAPON_IRONCANNON), FY(WEAPON_IRONCANNON), 0.0f), pl, TRUE);
    CEntityPointer pen = CreateEntity(pl, CLASS_CANNONBALL);
    ELaunchCannonBall elcb;
    elcb.penLauncher = m_penPlayer;
    elcb.cbtType = CBT_IRON;
    elcb.fLaunchPower = iPower * 4.0f + 60.0f;
    elcb.fSize = 3.0f;
    pen->Initialize(elcb);
  }

  // The loaded rocket on the launcher, hidden while the next one comes up.
  void StretchLoadedRocket(FLOAT fStretch)
  {
    CAttachmentModelObject *pamoRocket = m_moWeapon.GetAttachmentModel(2);
    if (pamoRocket != NULL) {
      pamoRocket->amo_moModelObject.StretchModel(FLOAT3D(fStretch, fStretch, fStretch));
    }
  }
  // The rocket's sound on channel 0, or on channel 1 while channel 0 still sounds the last one.
  void RocketFireSound(void)
  {
    CSoundObject *pso = Channel(0);
    WeaponSound(pso != NULL && pso->IsPlaying() ? 1 : 0, SOUND_ROCKETLAUNCHER_FIRE, WSF_ONCE);
  }
  // Steps 4 of the grenade launcher: the shot of the charge held.
  void LaunchChargedGrenade(INDEX iTicks)
  {
    FireGrenade(iTicks);
    SpawnRangeSound(10.0f);
    FeelEffect("Gnadelauncher");
    DecAmmo(m_iGrenades, 1);
    WeaponSound(0, SOUND_GRENADELAUNCHER_FIRE, WSF_ONCE);
    BodyAnimation(26, 0);
  }
  // One tick of a charge: its step shrinks as the ticks held grow.
  void ChargeStep(FLOAT fStep)
  {
    m_fMiniGunAngleLast = fStep;
    m_fDrawPowerLast = m_fDrawPower;
    m_fDrawPower += fStep;
  }
  // One tick of the pull-back's return, faster each tick by the factor.
  void ReleaseStep(FLOAT fFactor)
  {
    m_fDrawPowerLast = m_fDrawPower;
    m_fDrawPower = std::max(m_fDrawPower - m_fMiniGunAngleLast, 0.0f);
    m_fMiniGunAngleLast *= fFactor;
  }
  // The iron cannon's channels: the prepare sound on 0 or 1, the shot on 2 or 3, by the
  // iron balls' count odd or even, so that two shots in a row never cut each other off.
  INDEX CannonPrepareChannel(void) { return (m_iIronBalls & 1) ? 0 : 1; }
  INDEX CannonFireChannel(void) { return (m_iIronBalls & 1) ? 2 : 3; }
  // Step 4 of the iron cannon: the shot, louder the longer it was charged.
  void LaunchChargedCannonBall(INDEX iTicks)
  {
    BodyAnimation(26, 0);
    WeaponSound3D(CannonFireChannel(), CoopOrDeathmatch(100.0f, 150.0f), CoopOrDeathmatch(25.0f, 30.0f),
                  2.0f + 0.05f * iTicks);
    WeaponSound(CannonFireChannel(), SOUND_CANNON_FIRE, WSF_ONCE);
    m_moWeapon.PlayAnim(1, 0);
    FireCannonBall(iTicks);
    FeelEffect("Canon");
    DecAmmo(m_iIronBalls, 1);
    SpawnRangeSound(30.0f);
  }
  // The barrel of the laser that fires: its attachment's animation and its sound channel.
  void LaserBarrelShot(void)
  {
    const INDEX i = m_iLaserBarrel & 3;
    CAttachmentModelObject *pamoBarrel = m_moWeapon.GetAttachmentModel(_aiLaserBarrelAttachments[i]);
    if (pamoBarrel != NULL) {
      pamoBarrel->amo_moModelObject.PlayAnim(1, 0);
    }
    WeaponSound(_aiLaserBarrelChannels[i], SOUND_LASER_FIRE, WSF_ONCE);
    m_iLaserBarrel = (i + 1) % 4;
  }
  void AddEmptyShell3rdPerson(const FLOAT3D &vOffset)
  {
    if (GetPlayer() == NULL) {
      return;
    }
    const FLOAT fX = FRnd() + 2.0f;
    const FLOAT fY = FRnd() + 5.0f;
    const FLOAT fZ = -FRnd() - 2.0f;
    ShellLaunchData *psld = NextShellRecord();
    if (psld == NULL) {
      return;
    }
    CPlacement3D pl;
    CalcWeaponPosition3rdPersonView(vOffset, pl, FALSE);
    FLOATmatrix3D m;
    MakeRotationMatrixFast(m, pl.pl_aOrientation);
    const FLOATmatrix3D &mUp = GetPlayer()->GetRotationMatrix();
    psld->sld_vPosition = pl.pl_vPosition;
    psld->sld_vVelocity = m * FLOAT3D(fX, fY, fZ);
    psld->sld_vUpDir = FLOAT3D(mUp(1, 2), mUp(2, 2), mUp(3, 2));
    psld->sld_tmStart = _pTimer->CurrentTick();
    psld->sld_iKind = SLK_BULLET_SHELL;
  }
  // The teeth of the chainsaw in the first-person model, or NULL.
  CModelObject *FirstPersonTeeth(void)
  {
    CAttachmentModelObject *pamoBody = m_moWeapon.GetAttachmentModel(1);
    if (pamoBody == NULL) {
      return NULL;
    }
    CAttachmentModelObject *pamoTeeth = pamoBody->amo_moModelObject.GetAttachmentModel(0);
    return pamoTeeth != NULL ? &pamoTeeth->amo_moModelObject : NULL;
  }
  void PlayTeeth(INDEX iAnim, ULONG ulFirstFlags, ULONG ulBodyFlags)
  {
    CModelObject *pmoBody = GetChainSawTeeth();
    if (pmoBody != NULL) {
      pmoBody->PlayAnim(iAnim, ulBodyFlags);
    }
    CModelObject *pmoFirst = FirstPersonTeeth();
    if (pmoFirst != NULL) {
      pmoFirst->PlayAnim(iAnim, ulFirstFlags);
    }
  }
  // The gore of a chainsaw cut by the victim's class; -1 for none.
  INDEX ChainsawSpray(CEntity *pen, FLOAT &fAmount, COLOR &col)
  {
    INDEX iType = IsDerivedFromClass(pen, "Enemy Base") ? 1 : 0;
    fAmount = 4.0f;
    col = 0xFFFFFFFF;
    for (INDEX i = 0; i < INDEX(ARRAYCOUNT(_acsChainsawSprays)); i++) {
      const ClassSpray &cs = _acsChainsawSprays[i];
      if (IsOfClass(pen, cs.strClass)) {
        iType = cs.iType;
        if (cs.fAmount > 0.0f) {
          fAmount = cs.fAmount;
        }
      }
    }
    if (IsOfClass(pen, "ModelHolder2")) {
      CModelDestruction *pmd = ((CModelHolder2 *)pen)->GetDestruction();
      if (pmd == NULL) {
        return -1;
      }
      iType = pmd->m_sptType;
      col = pen->GetModelForRendering()->mo_colBlendColor;
      if (iType == 16) {
        col = MulColors(col, pmd->m_colParticles);
      }
    }
    return iType;
  }
  void ShakeView(FLOAT fStrength)
  {
    CPlayer *pplr = GetPlayer();
    if (pplr != NULL) {
      pplr->m_fShakeStrength = fStrength;
      pplr->m_fShakeFrequency = 1.0f;
      pplr->m_tmShakeEnd = _pTimer->CurrentTick() + 0.075f;
    }
  }
  BOOL CutWithChainsaw(FLOAT fX, FLOAT fY, FLOAT fRange, FLOAT fWide, FLOAT fThickness, FLOAT fDamage)
  {
    CPlacement3D pl;
    CalcWeaponPosition(FLOAT3D(fX, fY, 0.0f), pl, TRUE);
    FLOATmatrix3D m;
    MakeRotationMatrixFast(m, pl.pl_aOrientation);
    const FLOAT3D vBase = pl.pl_vPosition - m * FLOAT3D(0.0f, 0.0f, fRange);
    FLOAT3D avTargets[3];
    avTargets[0] = vBase;
    avTargets[1] = vBase + m * FLOAT3D(fWide, 0.0f, 0.0f);
    avTargets[2] = vBase - m * FLOAT3D(fWide, 0.0f, 0.0f);
    CEntity *penVictim = NULL;
    FLOAT3D vHit(0.0f, 0.0f, 0.0f), vDirection(0.0f, 0.0f, -1.0f);
    for (INDEX i = 0; i < 3; i++) {
      CCastRay *pcr = NULL;
      CastCutRay(pl.pl_vPosition, avTargets[i], fThickness, pcr);
      CEntity *penHit = pcr->cr_penHit;
      if (penHit != NULL) {
        penVictim = penHit;
        vHit = pcr->cr_vHit;
        vDirection = (vHit - pl.pl_vPosition).SafeNormalize();
      }
      if (i == 0) {
        if (penHit == NULL) {
          ShakeView(0.1f);
        } else if (penHit->GetRenderType() == RT_MODEL) {
          ShakeView(1.1f);
          const FLOAT tmNow = _pTimer->CurrentTick();
          // half a tick spare for the rounding of the tick times
          if (tmNow >= m_tmLastChainsawSpray + 0.2f - CTimer::TickQuantum / 2.0f) {
            m_tmLastChainsawSpray = tmNow;
            FLOAT fAmount;
            COLOR col;
            const INDEX iSpray = ChainsawSpray(penHit, fAmount, col);
            CutEffect(*pcr, vBase, vDirection, iSpray, fAmount, col);
          }
        } else if (penHit->GetRenderType() == RT_BRUSH) {
          ShakeView(0.85f);
          CutEffect(*pcr, vBase, vDirection, 0, 0.0f, 0xFFFFFFFF);
        }
      }
      delete pcr;
      // a model the first ray hits is the victim at once
      if (i == 0 && penHit != NULL && penHit->GetRenderType() == RT_MODEL) {
        break;
      }
    }
    if (penVictim == NULL) {
      return FALSE;
    }
    InflictDirectDamage(penVictim, m_penPlayer, DMT_CHAINSAW, fDamage, vHit, vDirection);
    return TRUE;
  }

  /* What lies under the crosshair, and the crosshair itself. */

  // Once a tick after the player's movement: the entity, point and distance under the
  // crosshair, and what the crosshair shows for it.
  void UpdateTargetingInfo(void)
  {
    CPlayer *pplr = GetPlayer();
    if (pplr == NULL) {
      return;
    }
    const INDEX w = WeaponViewRow(m_iCurrentWeapon);
    FLOAT3D vOffset(wpn_fFX[w], wpn_fFY[w], 0.0f);
    if (pplr->m_iViewState == WPN_VIEW_3RDPERSON) {
      vOffset = FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    CPlacement3D pl;
    CalcWeaponPosition(vOffset, pl, FALSE);
    CCastRay crRay(pplr, pl);
    crRay.cr_ttModelTest = CRT_COLLISIONBOX;
    crRay.cr_bPhysical = FALSE;   // portals pass it as they pass sight
    GetWorld()->CastRay(crRay);
    m_vRayHitLast = m_vRayHit;
    m_penRayHit = crRay.cr_penHit;
    m_fRayHitDistance = crRay.cr_fHitDistance;
    m_fEnemyHealth = 0.0f;
    const FLOAT tmNow = _pTimer->CurrentTick();
    CEntity *penHit = crRay.cr_penHit;
    if (penHit == NULL) {
      m_tmTargetingStarted = 0.0f;
      FLOAT3D vDirection;
      AnglesToDirectionVector(pl.pl_aOrientation, vDirection);
      m_vRayHit = pl.pl_vPosition + vDirection * 50.0f;
      return;
    }
    m_vRayHit = crRay.cr_vHit;
    if (!(penHit->GetFlags() & ENF_ALIVE)) {
      m_tmTargetingStarted = 0.0f;
      TargetUsable(penHit, tmNow);
    } else {
      TargetLiving(penHit, tmNow);
    }
    if (m_tmTargetingStarted > 0.0f && tmNow - m_tmTargetingStarted > PLR_SNOOPINGDELAY_DEFAULT) {
      m_tmSnoopingStarted = tmNow;
    }
    if (m_tmTargetingStarted > 0.0f && plr_tmSnoopingDelay > 0.0f && tmNow - m_tmTargetingStarted > plr_tmSnoopingDelay) {
      m_tmLocalSnooping = tmNow;
    }
  }
  // A switch or an unread message holder under the crosshair names what it offers.
  void TargetUsable(CEntity *penHit, FLOAT tmNow)
  {
    if (IsOfClass(penHit, "Moving Brush")) {
      CEntityPointer *ppenSwitch = PropertyByID<CEntityPointer>(penHit, CEntityProperty::EPT_ENTITYPTR, 0x650F);
      if (ppenSwitch != NULL && *ppenSwitch != NULL) {
        penHit = *ppenSwitch;
      }
    }
    if (IsOfClass(penHit, "Switch") && m_fRayHitDistance < 2.0f) {
      BOOL *pbUse = PropertyByID<BOOL>(penHit, CEntityProperty::EPT_BOOL, 0xD116);
      CTString *pstrMessage = PropertyByID<CTString>(penHit, CEntityProperty::EPT_STRING, 0xD113);
      if (pbUse != NULL && *pbUse) {
        m_strLastTarget = (pstrMessage != NULL && *pstrMessage != "") ? *pstrMessage : CTString(TRANS("Use"));
        m_tmLastTarget = tmNow + 0.5f;
        m_bLastTargetIsName = FALSE;
      }
    }
    if (IsOfClass(penHit, "MessageHolder")) {
      CTFileName *pfnm = PropertyByID<CTFileName>(penHit, CEntityProperty::EPT_FILENAME, 0xE202);
      FLOAT *pfDistance = PropertyByID<FLOAT>(penHit, CEntityProperty::EPT_FLOAT, 0xE204);
      BOOL *pbActive = PropertyByID<BOOL>(penHit, CEntityProperty::EPT_BOOL, 0xE205);
      if (pfnm != NULL && pfDistance != NULL && pbActive != NULL && m_fRayHitDistance < *pfDistance && *pbActive &&
          GetPlayer() != NULL && !GetPlayer()->HasMessage(*pfnm)) {
        m_strLastTarget = TRANS("Analyze");
        m_tmLastTarget = tmNow + 0.5f;
        m_bLastTargetIsName = FALSE;
      }
    }
  }
  // A living target: a player's name and health, an enemy's health.
  void TargetLiving(CEntity *penHit, FLOAT tmNow)
  {
    CheckTargetPrediction(penHit);
    if (IsOfClass(penHit, "Player")) {
      if (m_tmTargetingStarted == 0.0f) {
        m_penTargeting = penHit;
        m_tmTargetingStarted = tmNow;
      }
      CPlayer *pplrTarget = (CPlayer *)penHit;
      m_fEnemyHealth = HealthFraction(((CLiveEntity *)penHit)->en_fHealth, pplrTarget->m_fTopHealth);
      m_strLastTarget.PrintF("%s", (const char *)pplrTarget->GetPlayerName());
      if (GetSessionWord(6) == 1) {
        CTString strMana;
        strMana.PrintF(" (%d)", pplrTarget->m_iMana);
        m_strLastTarget += strMana;
      }
      // shown or not, as this machine's setting says when the crosshair is drawn
      m_tmLastTarget = tmNow + 1.5f;
      m_bLastTargetIsName = TRUE;
    } else {
      m_tmTargetingStarted = 0.0f;
    }
    if (IsDerivedFromClass(penHit, "Enemy Base")) {
      FLOAT *pfMax = PropertyByID<FLOAT>(penHit, CEntityProperty::EPT_FLOAT, 0x1368F);
      m_fEnemyHealth = HealthFraction(((CLiveEntity *)penHit)->en_fHealth, pfMax != NULL ? *pfMax : 0.0f);
    }
    if (m_bFireWeapon) {
      m_tmTargetingStarted = 0.0f;
    }
  }
  // Health over its top; a top at or below 0 gives none (a white crosshair).
  FLOAT HealthFraction(FLOAT fHealth, FLOAT fTop)
  {
    return fTop > 0.0f ? fHealth / fTop : 0.0f;
  }
  // Targets seen are predicted further ahead in network play, as the client settings say.
  void CheckTargetPrediction(CEntity *penTarget)
  {
    if (!(penTarget->GetFlags() & ENF_PREDICTABLE)) {
      return;
    }
    CEntity *penMe = m_penPlayer;
    if (penMe == NULL) {
      return;
    }
    if (IsPredictor()) {
      penMe = penMe->GetPredicted();
    }
    if (penTarget->IsPredictor()) {
      penTarget = penTarget->GetPredicted();
    }
    const BOOL bMeLocal = _pNetwork->IsPlayerLocal(penMe);
    const FLOAT cli_tmPredictAlly = _pShell->GetFLOAT("cli_tmPredictAlly");
    const FLOAT cli_tmPredictFoe = _pShell->GetFLOAT("cli_tmPredictFoe");
    const FLOAT cli_tmPredictEnemy = _pShell->GetFLOAT("cli_tmPredictEnemy");
    if (IsOfClass(penTarget, "Player")) {
      if (SessionIsCooperative() && cli_tmPredictAlly > 0.0f) {
        if (bMeLocal) {
          penTarget->SetPredictionTime(cli_tmPredictAlly);
        }
      } else if (cli_tmPredictFoe > 0.0f) {
        if (bMeLocal) {
          penTarget->SetPredictionTime(cli_tmPredictFoe);
        }
        if (_pNetwork->IsPlayerLocal(penTarget)) {
          penMe->SetPredictionTime(cli_tmPredictFoe);
        }
      }
    } else if (cli_tmPredictEnemy > 0.0f && IsDerivedFromClass(penTarget, "Enemy Base") && bMeLocal) {
      penTarget->SetPredictionTime(cli_tmPredictEnemy);
    }
  }

  // Once a frame while not sniping and alive: the crosshair, the target's text and the coordinates.
  void RenderCrosshair(CProjection3D &prProjection, CDrawPort *pdp, CPlacement3D &plViewSource)
  {
    CPlayer *pplr = GetPlayer();
    if (pplr == NULL) {
      return;
    }
    CPlayerSettings *pps = pplr->GetSettings();
    const INDEX iType = pps != NULL ? (INDEX)(SBYTE)pps->ps_iCrossHairType : -1;
    INDEX n = 0;
    if (iType < 0) {
      _iLastCrosshairType = 0;
    } else {
      n = iType + 1;
      if (n != _iLastCrosshairType) {
        _iLastCrosshairType = n;
        CTString strName;
        strName.PrintF("Textures\\Interface\\Crosshairs\\Crosshair%d.tex", n);
        try {
          _toCrosshair.SetData_t(CTString(CTFileName::convertFromWin32(strName.str_String)));
        } catch (const char *strError) {
          // not retried until the type changes; later frames draw what the texture still holds
          CPrintF("%s\n", strError);
          return;
        }
      }
    }
    const FLOAT tmNow = _pTimer->CurrentTick();
    FLOAT d = m_fRayHitDistance;
    const FLOAT3D p = m_vRayHit;
    const INDEX pixWidth = pdp->dp_pixWidth;
    const INDEX pixHeight = pdp->dp_pixHeight;
    FLOAT3D vOnScreen((FLOAT)pixWidth * 0.5f, (FLOAT)pixHeight * 0.5f, 0.0f);
    COLOR col = 0xFFFFFF00;
    if (m_penRayHit == NULL) {
      d = 100.0f;
    } else {
      prProjection.pr_plViewer = plViewSource;
      prProjection.pr_plObject = CPlacement3D(FLOAT3D(0.0f, 0.0f, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f));
      prProjection.Prepare();
      prProjection.ProjectCoordinate(p, vOnScreen);
      if (hud_bCrosshairColoring && m_fEnemyHealth > 0.0f) {
        col = CrosshairColor(m_fEnemyHealth);
      }
      if (hud_bCrosshairFixed || pplr->m_iViewState == WPN_VIEW_3RDPERSON) {
        vOnScreen = FLOAT3D((FLOAT)pixWidth * 0.5f, (FLOAT)pixHeight * 0.5f, 0.0f);
      }
    }
    hud_fCrosshairScale = Clamp(hud_fCrosshairScale, 0.1f, 2.0f);
    hud_fCrosshairRatio = Clamp(hud_fCrosshairRatio, 0.1f, 1.0f);
    hud_fCrosshairOpacity = Clamp(hud_fCrosshairOpacity, 0.1f, 1.0f);
    const INDEX iAlpha = (INDEX)(hud_fCrosshairOpacity * 255.0f);
    if (n > 0 && _toCrosshair.GetData() != NULL) {
      const FLOAT fSize = CrosshairSize(d, pixWidth, hud_fCrosshairScale, hud_fCrosshairRatio);
      const INDEX x = (INDEX)vOnScreen(1);
      const INDEX y = (INDEX)vOnScreen(2);
      pdp->PutTexture(&_toCrosshair, PIXaabbox2D(PIX2D((INDEX)(x - fSize), (INDEX)(pixHeight - y - fSize)),
                                                 PIX2D((INDEX)(x + fSize), (INDEX)(pixHeight - y + fSize))),
                      col | iAlpha);
      pdp->FlushRenderingQueue();
    }
    if (m_tmLastTarget - tmNow > 0.0f && (hud_bShowPlayerName || !m_bLastTargetIsName)) {
      FLOAT fFade = Clamp((m_tmLastTarget - tmNow) * 2.0f, 0.0f, 1.0f);
      pdp->SetFont(_pfdDisplayFont);
      pdp->dp_fTextScale = pixWidth / 640.0f;
      pdp->dp_fTextStretchX = 1.0f;
      pdp->PutTextC(m_strLastTarget, (INDEX)(pixWidth * 0.5f), (INDEX)(pixHeight * 0.75f),
                    0x5C7A9900 | (INDEX)(fFade * iAlpha));
    }
    if (hud_bShowCoords && std::fabs(p(1)) < 100000.0f && std::fabs(p(2)) < 100000.0f && std::fabs(p(3)) < 100000.0f) {
      CTString strCoords;
      strCoords.PrintF("%.0f,%.0f,%.0f", p(1), p(2), p(3));
      pdp->SetFont(_pfdDisplayFont);
      pdp->dp_fTextScale = pixWidth / 640.0f;
      pdp->dp_fTextStretchX = 1.0f;
      pdp->PutTextC(strCoords, (INDEX)(pixWidth * 0.5f), (INDEX)(pixHeight * 0.1f), 0xFFFFFFFF);
    }
  }

  // The scope's next step in (iDirection > 0) or out; the answer is whether it still zooms.
  BOOL SniperZoomDiscrete(INDEX iDirection, BOOL &bZoomChanged)
  {
    bZoomChanged = FALSE;
    FLOAT fNew = m_fSniperFOV;
    if (iDirection > 0) {
      for (INDEX i = 0; i < 4; i++) {
        if (_afSniperSteps[i] < m_fSniperFOV) {
          fNew = _afSniperSteps[i];
          break;
        }
      }
    } else {
      for (INDEX i = 3; i >= 1; i--) {
        if (_afSniperSteps[i] > m_fSniperFOV) {
          fNew = _afSniperSteps[i];
          break;
        }
      }
    }
    if (fNew != m_fSniperFOV) {
      m_fSniperFOV = fNew;
      m_fSniperFOVLast = fNew;
      bZoomChanged = TRUE;
    }
    m_bSniping = m_fSniperFOV < 90.0f;
    return m_bSniping;
  }

  // A light colour lifted so that its darkest channel is at least 32, with no alpha.
  COLOR LiftWeaponLight(COLOR col)
  {
    INDEX aiChannels[3];
    aiChannels[0] = INDEX((col >> 24) & 0xFF);
    aiChannels[1] = INDEX((col >> 16) & 0xFF);
    aiChannels[2] = INDEX((col >> 8) & 0xFF);
    const INDEX iDarkest = std::min(std::min(aiChannels[0], aiChannels[1]), aiChannels[2]);
    const INDEX iAdd = iDarkest < 32 ? 32 - iDarkest : 0;
    for (INDEX i = 0; i < 3; i++) {
      aiChannels[i] = std::min(aiChannels[i] + iAdd, (INDEX)255);
    }
    return ((COLOR)aiChannels[0] << 24) | ((COLOR)aiChannels[1] << 16) | ((COLOR)aiChannels[2] << 8);
  }
  // The model's alpha while the player is invisible, pulsing in the last 3 seconds; 255 when seen.
  UBYTE InvisibleAlpha(void)
  {
    CPlayer *pplr = GetPlayer();
    const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
    const FLOAT tmLeft = pplr != NULL ? pplr->m_tmInvisibility - tmNow : 0.0f;
    if (!(tmLeft > 0.0f)) {
      return 255;
    }
    if (tmLeft >= 3.0f) {
      return 85;
    }
    return (UBYTE)(INDEX)((0.5f - 0.5f * cosf(ToRadians(360.0f * tmLeft))) * 169.0f + 85.0f);
  }
  // One model drawn in front of everything at its placement relative to the view.
  void RenderOneWeaponModel(CModelObject &mo, CPerspectiveProjection3D &prProjection, CDrawPort *pdp, INDEX iEye,
                            CPlacement3D plWeapon, const CPlacement3D &plView, const FLOAT3D &vLightDirection,
                            COLOR colLight, COLOR colAmbient, UBYTE ubAlpha)
  {
    CPerspectiveProjection3D prEye = prProjection;
    Stereo_AdjustProjection(prEye, iEye, 0.1f);
    CAnyProjection3D apr;
    apr = prEye;
    BeginModelRenderingView(apr, pdp);
    FLOAT3D vOffset(0.0f, 0.0f, 0.0f);
    WeaponMovingOffset(vOffset);
    plWeapon.pl_vPosition += vOffset;
    plWeapon.RelativeToAbsoluteSmooth(plView);
    CRenderModel rm;
    rm.SetObjectPlacement(plWeapon);
    rm.rm_colLight = colLight;
    rm.rm_colAmbient = colAmbient;
    rm.rm_vLightDir = vLightDirection;
    rm.rm_ulFlags |= RMF_WEAPON;
    if (ubAlpha != 255) {
      rm.rm_colTint = (rm.rm_colTint & 0xFFFFFF00) | ubAlpha;
    }
    mo.SetupModelRendering(rm);
    mo.RenderModel(rm);
    EndModelRenderingView(TRUE);   // the HUD draws on in 2D
  }
  // The weapon in hand drawn into the player's view for one eye.
  void RenderWeaponModel(CPerspectiveProjection3D &prProjection, CDrawPort *pdp, FLOAT3D vViewerLightDirection,
                         COLOR colViewerLight, COLOR colViewerAmbient, BOOL bRender, INDEX iEye)
  {
    _mrpModelRenderPrefs.SetRenderType(0x480);
    ControlFlareAttachment();
    CPlayer *pplr = GetPlayer();
    if (!bRender || m_iCurrentWeapon == WEAPON_NONE || pplr == NULL || (pplr->GetSettings()->ps_ulFlags & PSF_HIDEWEAPON)) {
      return;
    }
    const FLOAT fSavedFOV = prProjection.ppr_fFOVWidth;
    CPlacement3D plView = pplr->en_plViewpoint;
    plView.RelativeToAbsolute(pplr->GetPlacement());
    const INDEX w = WeaponViewRow(m_iCurrentWeapon);
    CPlacement3D plWeapon(FLOAT3D(wpn_fX[w], wpn_fY[w], wpn_fZ[w]), ANGLE3D(wpn_fH[w], wpn_fP[w], wpn_fB[w]));
    if (m_iCurrentWeapon == WEAPON_CHAINSAW) {
      plWeapon.pl_vPosition(1) += 0.35f * pplr->m_fShakeOffsetX;
      plWeapon.pl_vPosition(2) += 0.35f * pplr->m_fShakeOffsetZ;
    }
    const COLOR colLight = LiftWeaponLight(colViewerLight);
    const COLOR colAmbient = LiftWeaponLight(colViewerAmbient);
    const UBYTE ubAlpha = InvisibleAlpha();
    prProjection.pr_plViewer = plView;
    prProjection.pr_fNearClipDistance = wpn_fClip[w];
    prProjection.pr_fDepthBufferNear = 0.0f;
    prProjection.pr_fDepthBufferFar = 0.1f;
    prProjection.ppr_fFOVWidth = wpn_fFOV[w] * _fWeaponFOVAdjuster;
    if (m_iCurrentWeapon == WEAPON_DOUBLECOLT || m_iCurrentWeapon == WEAPON_DOUBLESHOTGUN) {
      CPlacement3D plSecond = plWeapon;
      if (m_iCurrentWeapon == WEAPON_DOUBLECOLT) {
        plSecond.pl_vPosition(1) = -plSecond.pl_vPosition(1);
        plSecond.pl_aOrientation(1) = -plSecond.pl_aOrientation(1);
        plSecond.pl_aOrientation(3) = -plSecond.pl_aOrientation(3);
      }
      RenderOneWeaponModel(m_moWeaponSecond, prProjection, pdp, iEye, plSecond, plView, vViewerLightDirection,
                           colLight, colAmbient, ubAlpha);
    } else if (m_iCurrentWeapon == WEAPON_MINIGUN) {
      RotateMinigun();
    }
    RenderOneWeaponModel(m_moWeapon, prProjection, pdp, iEye, plWeapon, plView, vViewerLightDirection, colLight,
                         colAmbient, ubAlpha);
    prProjection.ppr_fFOVWidth = fSavedFOV;
  }


  // Every weapon but the knife and the colt, and all ammunition, gone before a rebirth.
  void ClearWeapons(void)
  {
    m_iAvailableWeapons = 0x3;
    m_iColtBullets = 6;
    for (INDEX iKind = 0; iKind < WAK_COUNT; iKind++) {
      *AmmoCount(iKind) = 0;
    }
  }
  void CheatGiveAll(void)
  {
    m_iAvailableWeapons = WEAPONS_ALLMASK;
    for (INDEX iKind = 0; iKind < WAK_COUNT; iKind++) {
      *AmmoCount(iKind) = *AmmoMax(iKind);
    }
    Precache();
  }
  // A door's moving brush under the crosshair is triggered.
  void CheatOpen(void)
  {
    if (m_penRayHit != NULL && IsOfClass(m_penRayHit, "Moving Brush")) {
      m_penRayHit->SendEvent(ETrigger());
    }
  }

  // The weapon in hand thrown as an item when the player dies.
  void DropWeapon(void)
  {
    CPlayer *pplr = GetPlayer();
    if (pplr == NULL) {
      return;
    }
    const INDEX iWeapon = m_iCurrentWeapon;
    const INDEX iType = iWeapon >= 4 && iWeapon <= WEAPONS_COUNT ? _awiWeapons[iWeapon].wi_iDroppedAs : 1;
    CEntityPointer penItem = CreateEntity(pplr->GetPlacement(), CLASS_WEAPONITEM);
    INDEX *piType = PropertyByID<INDEX>(penItem, CEntityProperty::EPT_ENUM, 0x32201);
    BOOL *pbDropped = PropertyByID<BOOL>(penItem, CEntityProperty::EPT_BOOL, 0x3200E);
    if (piType != NULL) {
      *piType = iType;
    }
    if (pbDropped != NULL) {
      *pbDropped = TRUE;
    }
    penItem->Initialize(EVoid());
    const FLOAT3D vImpulse = pplr->GetRotationMatrix() * FLOAT3D(5.0f, 10.0f, -7.5f);
    ((CMovableEntity &)*penItem).GiveImpulseTranslationAbsolute(vImpulse);
  }

  // Table lookups, each 0 outside its table.
  INDEX FindRemapedPos(INDEX wt)
  {
    return wt >= 1 && wt <= 17 ? _aiWeaponCyclePos[wt - 1] : 0;
  }
  INDEX GetStrongerWeapon(INDEX iGroup)
  {
    return iGroup >= 1 && iGroup <= 8 ? _aiGroupStronger[iGroup] : 0;
  }
  INDEX GetSelectedWeapon(INDEX wt)
  {
    return wt >= 1 && wt <= WEAPONS_COUNT ? _awiWeapons[wt].wi_iGroup : 0;
  }
  INDEX GetAltWeapon(INDEX wt)
  {
    return wt >= 1 && wt <= WEAPONS_COUNT ? _awiWeapons[wt].wi_iAlternative : 0;
  }
  // The weaker weapon of a group for the stronger, and back; other weapons stay.
  INDEX PrimaryToSecondary(INDEX wt)
  {
    return wt >= 0 && wt <= WEAPONS_COUNT ? _aiWeaker[wt] : wt;
  }
  INDEX SecondaryToPrimary(INDEX wt)
  {
    return wt >= 0 && wt <= WEAPONS_COUNT ? _aiStronger[wt] : wt;
  }

  // Usable: enough of its ammunition, or none needed.
  BOOL HasAmmo(INDEX wt)
  {
    if (wt < 1 || wt > WEAPONS_COUNT) {
      return FALSE;
    }
    const WeaponInfo &wi = _awiWeapons[wt];
    INDEX *piCount = AmmoCount(wi.wi_iAmmoKind);
    return piCount == NULL || *piCount >= wi.wi_iMinAmmo;
  }
  BOOL OwnsUsable(INDEX wt)
  {
    return (m_iAvailableWeapons & WeaponBit(wt)) && HasAmmo(wt);
  }
  INDEX GetAmmo(void)
  {
    const INDEX wt = m_iCurrentWeapon;
    if (wt == WEAPON_COLT || wt == WEAPON_DOUBLECOLT) {
      return m_iColtBullets;
    }
    INDEX *piCount = wt >= 1 && wt <= WEAPONS_COUNT ? AmmoCount(_awiWeapons[wt].wi_iAmmoKind) : NULL;
    return piCount == NULL ? 0 : *piCount;
  }
  INDEX GetMaxAmmo(void)
  {
    const INDEX wt = m_iCurrentWeapon;
    if (wt == WEAPON_COLT || wt == WEAPON_DOUBLECOLT) {
      return 6;
    }
    if (wt == WEAPON_CHAINSAW) {
      return m_iMaxNapalm;
    }
    INDEX *piMax = wt >= 1 && wt <= WEAPONS_COUNT ? AmmoMax(_awiWeapons[wt].wi_iAmmoKind) : NULL;
    return piMax == NULL ? 0 : *piMax;
  }
  BOOL HoldingFire(void)
  {
    return m_bFireWeapon && !m_bChangeWeapon;
  }
  void DoRecoil(void)
  {
  }

  // Selects a weapon if it is owned and usable.
  BOOL WeaponSelectOk(INDEX wt)
  {
    if (wt < 1 || wt > WEAPONS_COUNT || !OwnsUsable(wt)) {
      return FALSE;
    }
    if (wt != m_iCurrentWeapon) {
      m_iWantedWeapon = (WeaponType)wt;
      m_bChangeWeapon = TRUE;
    }
    return TRUE;
  }

  // The next owned and usable weapon in the cycle order in that direction.
  INDEX FindWeaponInDirection(INDEX iDir)
  {
    const INDEX iStart = FindRemapedPos(m_iWantedWeapon);
    INDEX iPos = iStart;
    while (TRUE) {
      iPos += iDir;
      if (iPos <= 0) {
        iPos = WEAPONS_COUNT;
      } else if (iPos > WEAPONS_COUNT) {
        iPos = 1;
      }
      if (iPos == iStart) {
        return m_iWantedWeapon;
      }
      const INDEX wt = aiWeaponsRemap[iPos];
      if (OwnsUsable(wt)) {
        return wt;
      }
      if (iStart < 1 || iStart > WEAPONS_COUNT) {
        // started before the first: one round at most
        if ((iDir > 0 && iPos == WEAPONS_COUNT) || (iDir < 0 && iPos == 1)) {
          return m_iWantedWeapon;
        }
      }
    }
  }

  // The last selection request (0: none), from which the weapon list shows.
  void SetWeaponChangeRequired(FLOAT tmRequest)
  {
    m_tmWeaponChangeRequired = tmRequest;
    m_tmLocalListShift = 0.0f;
  }
  // Once the new weapon is up the list has half its time left: the property by the setting's
  // default, which every machine keeps, this machine's list by its own setting.
  void HalveWeaponListTime(void)
  {
    m_tmWeaponChangeRequired -= HUD_WEAPONSONSCREEN_DEFAULT / 2.0f;
    m_tmLocalListShift += (HUD_WEAPONSONSCREEN_DEFAULT - hud_tmWeaponsOnScreen) / 2.0f;
  }
  // When this machine's weapon list started.
  FLOAT LocalWeaponChangeRequired(void) const
  {
    return m_tmWeaponChangeRequired + m_tmLocalListShift;
  }

  // A selection request: 1 to 8 a group, 0 put away, -1 next, -2 previous, -3 flip, -4 the best.
  void SelectWeaponChange(INDEX iSelect)
  {
    SetWeaponChangeRequired(_pTimer->CurrentTick());
    INDEX wtCandidate = WEAPON_NONE;
    if (iSelect == -4) {
      SelectNewWeapon();
      return;
    } else if (iSelect == 0) {
      m_iWantedWeapon = WEAPON_NONE;
      m_bChangeWeapon = TRUE;
      return;
    } else if (iSelect == -3) {
      wtCandidate = GetAltWeapon(m_iWantedWeapon);
    } else if (iSelect == -1) {
      wtCandidate = FindWeaponInDirection(+1);
    } else if (iSelect == -2) {
      wtCandidate = FindWeaponInDirection(-1);
    } else if (iSelect >= 1 && iSelect <= 8) {
      if (iSelect == GetSelectedWeapon(m_iWantedWeapon)) {
        wtCandidate = GetAltWeapon(m_iWantedWeapon);
      } else {
        wtCandidate = GetStrongerWeapon(iSelect);
        if (!(m_iAvailableWeapons & WeaponBit(wtCandidate))) {
          wtCandidate = GetAltWeapon(wtCandidate);
        } else if (!HasAmmo(wtCandidate)) {
          switch (wtCandidate) {
            case WEAPON_DOUBLESHOTGUN: wtCandidate = WEAPON_SINGLESHOTGUN; break;
            case WEAPON_MINIGUN: wtCandidate = WEAPON_TOMMYGUN; break;
            case WEAPON_ROCKETLAUNCHER: wtCandidate = WEAPON_GRENADELAUNCHER; break;
            case WEAPON_FLAMER: wtCandidate = WEAPON_SNIPER; break;
            default: break;
          }
        }
      }
    } else {
      return;
    }
    if (OwnsUsable(wtCandidate)) {
      m_iWantedWeapon = (WeaponType)wtCandidate;
      m_bChangeWeapon = TRUE;
    }
  }

  // The best usable weapon, by a list that depends on the weapon in hand.
  void SelectNewWeapon(void)
  {
    const INDEX *piList = _aiNewKnife;
    switch (m_iCurrentWeapon) {
      case WEAPON_NONE: case WEAPON_KNIFE: case WEAPON_COLT: case WEAPON_DOUBLECOLT:
      case WEAPON_SINGLESHOTGUN: case WEAPON_DOUBLESHOTGUN: case WEAPON_TOMMYGUN: case WEAPON_MINIGUN:
      case WEAPON_SNIPER:
        piList = _aiNewCommon; break;
      case WEAPON_ROCKETLAUNCHER: case WEAPON_GRENADELAUNCHER:
        piList = _aiNewLaunchers; break;
      case WEAPON_CHAINSAW: case WEAPON_FLAMER: case WEAPON_LASER:
        piList = _aiNewEnergy; break;
      case WEAPON_IRONCANNON:
        piList = _aiNewCannon; break;
      default: break;
    }
    while (*piList != 0) {
      if (OwnsUsable(*piList)) {
        if (*piList != m_iCurrentWeapon) {
          m_iWantedWeapon = (WeaponType)*piList;
          m_bChangeWeapon = TRUE;
        }
        return;
      }
      piList++;
    }
  }

  /* Pick-ups: each answers whether the item is taken. */

  // A weapon item: the weapon, its least ammunition and, by the player's choice, the weapon in hand.
  BOOL ReceiveWeapon(const CEntityEvent &ee)
  {
    const EWeaponItem &ewi = (const EWeaponItem &)ee;
    const INDEX iType = ewi.iWeapon;
    const WeaponItemInfo *pwii = iType >= 1 && iType <= WEAPONITEMS_COUNT ? &_awiiWeaponItems[iType] : NULL;
    INDEX wt = pwii != NULL ? pwii->wii_iWeapon : iType;
    if (iType == WIT_COLT && (m_iAvailableWeapons & WeaponBit(WEAPON_COLT))) {
      wt = WEAPON_DOUBLECOLT;
    }
    const INDEX iOld = m_iAvailableWeapons;
    m_iAvailableWeapons |= WeaponBit(wt);
    Precache();
    CPlayer *pplr = GetPlayer();
    if (pplr != NULL && pwii != NULL) {
      pplr->ItemPicked(Translate(pwii->wii_strName, 0), 0.0f);
    }
    if (pplr != NULL && GetSessionWord(SESSION_COOPERATIVE) != 0) {
      EComputerMessage eMessage;
      eMessage.fnmMessage = pwii != NULL ? ComputerMessageFile(pwii->wii_strMessage) : CTFileName();
      pplr->SendEvent(eMessage);
    }
    AddDefaultAmmoForWeapon(wt, 0.0f);
    const INDEX iMode = pplr != NULL ? pplr->GetSettings()->ps_iWeaponAutoSelect : 1;
    BOOL bSelect = FALSE;
    if (iMode == 0) {
      bSelect = !(iOld & WeaponBit(wt));
    } else if (iMode == 2) {
      bSelect = TRUE;
    } else if (iMode == 3) {
      bSelect = (ULONG)FindRemapedPos(m_iCurrentWeapon) < (ULONG)FindRemapedPos(wt);
    }
    if (bSelect && WeaponSelectOk(wt)) {
      SendEvent(EBegin());
    }
    return TRUE;
  }

  // Ammunition of one kind, added up to its maximum and credited as mana.
  BOOL ReceiveAmmo(const CEntityEvent &ee)
  {
    if (GetSessionWord(SESSION_INFINITE_AMMO) != 0) {
      return TRUE;
    }
    const EAmmoItem &eai = (const EAmmoItem &)ee;
    const INDEX iType = eai.aitType;
    const INDEX iQuantity = eai.iQuantity;
    CPlayer *pplr = GetPlayer();
    if (iType == AIT_BACKPACK) {
      const FLOAT f = SessionAmmoFactorRaw();
      m_iShells = AddSaturated(m_iShells, (INDEX)(f * 20.0f));
      m_iBullets = AddSaturated(m_iBullets, (INDEX)(f * 200.0f));
      m_iRockets = AddSaturated(m_iRockets, (INDEX)(f * 5.0f));
      if (pplr != NULL) {
        pplr->ItemPicked(Translate("Ammo pack", 0), 0.0f);
      }
      AddManaToPlayer(10000000);
      ClampAllAmmo();
      return TRUE;
    }
    INDEX iKind = WAK_NONE;
    INDEX iValue = 0;
    if (iType == AIT_ZELKORPACK) {
      const FLOAT f = SessionAmmoFactorRaw();
      m_iShells = AddSaturated(m_iShells, (INDEX)(f * 100.0f));
      m_iBullets = AddSaturated(m_iBullets, (INDEX)(f * 500.0f));
      m_iGrenades = AddSaturated(m_iGrenades, (INDEX)(f * 50.0f));
      m_iRockets = AddSaturated(m_iRockets, (INDEX)(f * 50.0f));
      m_iElectricity = AddSaturated(m_iElectricity, (INDEX)(f * 400.0f));
      m_iIronBalls = AddSaturated(m_iIronBalls, (INDEX)(f * 30.0f));
      iKind = _aaiiAmmoItems[AIT_SNIPERBULLETS].aii_iKind;
      iValue = _aaiiAmmoItems[AIT_SNIPERBULLETS].aii_iValue;
    } else if (iType >= 1 && iType <= AMMOITEMS_COUNT) {
      iKind = _aaiiAmmoItems[iType].aii_iKind;
      iValue = _aaiiAmmoItems[iType].aii_iValue;
    }
    // no kind of ammunition: taken all the same, nothing added
    if (iKind == WAK_NONE) {
      ClampAllAmmo();
      return TRUE;
    }
    INDEX &iCount = *AmmoCount(iKind);
    // full: the item stays; what the obsolete pack added above waits for the next clamp
    if (iCount >= *AmmoMax(iKind)) {
      iCount = *AmmoMax(iKind);
      return FALSE;
    }
    iCount = AddSaturated(iCount, iQuantity);
    if (pplr != NULL) {
      pplr->ItemPicked(Translate(_aakiAmmoKinds[iKind].aki_strName, 0), (FLOAT)iQuantity);
    }
    AddManaToPlayer(AddSaturated(0, (long long)((double)iQuantity * iValue * 0.1)));
    ClampAllAmmo();
    return TRUE;
  }

  // A back pack: taken when it has some kind the player can carry more of; every kind added and
  // named, no mana.
  BOOL ReceivePackAmmo(const CEntityEvent &ee)
  {
    if (GetSessionWord(SESSION_INFINITE_AMMO) != 0) {
      return TRUE;
    }
    const EAmmoPackItem &eapi = (const EAmmoPackItem &)ee;
    INDEX aiAmounts[WAK_COUNT];
    aiAmounts[0] = eapi.iShells;
    aiAmounts[1] = eapi.iBullets;
    aiAmounts[2] = eapi.iRockets;
    aiAmounts[3] = eapi.iGrenades;
    aiAmounts[4] = eapi.iNapalm;
    aiAmounts[5] = eapi.iElectricity;
    aiAmounts[6] = eapi.iIronBalls;
    aiAmounts[7] = eapi.iSniperBullets;
    BOOL bTake = FALSE;
    for (INDEX iKind = 0; iKind < WAK_COUNT; iKind++) {
      if (aiAmounts[iKind] > 0 && *AmmoCount(iKind) < *AmmoMax(iKind)) {
        bTake = TRUE;
      }
    }
    if (!bTake) {
      return FALSE;
    }
    CTString strPicked;
    INDEX ctNamed = 0;
    for (INDEX iKind = 0; iKind < WAK_COUNT; iKind++) {
      *AmmoCount(iKind) = AddSaturated(*AmmoCount(iKind), aiAmounts[iKind]);
      if (aiAmounts[iKind] != 0) {
        CTString strPart;
        strPart.PrintF("%s %d %s,", (const char *)strPicked, aiAmounts[iKind],
                       Translate(_aakiAmmoKinds[iKind].aki_strName, 0));
        strPicked = strPart;
        ctNamed++;
      }
    }
    ClampAllAmmo();
    const INDEX ctChars = strlen(strPicked.str_String);
    if (ctChars > 0 && strPicked.str_String[ctChars - 1] == ',') {
      strPicked.TrimRight(ctChars - 1);
    }
    if (ctNamed > 4) {
      strPicked = TRANS("Ammo pack");
    }
    CPlayer *pplr = GetPlayer();
    if (pplr != NULL) {
      pplr->ItemPicked(strPicked, 0.0f);
    }
    return TRUE;
  }

procedures:
  // The state ids are stored on saved state stacks: each procedure takes the next id after the
  // continuations of the one before it, in this order, and its own continuations the ids after
  // it; a procedure that waits at fewer points than its ids count ends with waits never reached.

  // 0x1920007: the old weapon put away and the wanted one brought up.
  ChangeWeapon() {
    if (m_iCurrentWeapon != m_iWantedWeapon) {
      m_fSniperFOV = m_fSniperMaxFOV;
      m_fSniperFOVLast = m_fSniperMaxFOV;
      m_bSniping = FALSE;
      if (m_penPlayer != NULL) {
        m_penPlayer->SendEvent(EWeaponChanged());
      }
    }
    m_bChangeWeapon = FALSE;
    if (m_iCurrentWeapon != m_iWantedWeapon) {
      m_iPreviousWeapon = m_iCurrentWeapon;
      autocall PutDown() EEnd;
      m_iCurrentWeapon = m_iWantedWeapon;
      wpn_iCurrent = m_iCurrentWeapon;
      autocall BringUp() EEnd;
      if (m_iCurrentWeapon == WEAPON_CHAINSAW) {
        StartChainsawIdle();
      }
    } else if (m_iWantedWeapon == WEAPON_KNIFE) {
      SetWeaponChangeRequired(0.0f);
      autocall ChangeKnifeStand() EEnd;
    }
    jump Idle();
  }

  // 0x1920011: the weapon in hand put away.
  PutDown() {
    ChoosePutDownAnim();
    CPlayerAnimator *pplan = GetAnimator();
    if (pplan != NULL) {
      pplan->BodyPushAnimation();
    }
    if (m_iCurrentWeapon == WEAPON_NONE) {
      return EEnd();
    }
    // the right colt stays in hand
    if (m_iCurrentWeapon == WEAPON_COLT && m_iWantedWeapon == WEAPON_DOUBLECOLT) {
      return EEnd();
    }
    // only the left colt goes away
    if (m_iCurrentWeapon == WEAPON_DOUBLECOLT && m_iWantedWeapon == WEAPON_COLT) {
      m_moWeaponSecond.PlayAnim(m_iAnim, 0);
      autowait(AnimWait(m_iAnim));
      return EEnd();
    }
    if (m_iCurrentWeapon == WEAPON_DOUBLECOLT) {
      m_moWeaponSecond.PlayAnim(m_iAnim, 0);
    }
    if ((m_iCurrentWeapon == WEAPON_COLT || m_iCurrentWeapon == WEAPON_DOUBLECOLT) &&
        m_iWantedWeapon != WEAPON_COLT && m_iWantedWeapon != WEAPON_DOUBLECOLT) {
      m_iColtBullets = 6;
    }
    m_moWeapon.PlayAnim(m_iAnim, 0);
    autowait(AnimWait(m_iAnim));
    return EEnd();
  }

  // 0x1920017: the new weapon in hand brought up.
  BringUp() {
    ResetWeaponMovingOffset();
    SetCurrentWeaponModel();
    ChooseBringUpAnim();
    CPlayerAnimator *pplan = GetAnimator();
    if (pplan != NULL) {
      pplan->BodyPullAnimation();
    }
    // from the double colts to the colt: the right one was never put away
    if (m_iPreviousWeapon == WEAPON_DOUBLECOLT && m_iCurrentWeapon == WEAPON_COLT) {
      HalveWeaponListTime();
      return EEnd();
    }
    // from the colt to the double colts: only the left one comes up
    if (m_iCurrentWeapon == WEAPON_DOUBLECOLT && m_iPreviousWeapon == WEAPON_COLT) {
      m_moWeaponSecond.PlayAnim(m_iAnim, 0);
      autowait(AnimWait(m_iAnim));
      HalveWeaponListTime();
      return EEnd();
    }
    if (m_iCurrentWeapon == WEAPON_DOUBLECOLT) {
      m_moWeaponSecond.PlayAnim(m_iAnim, 0);
    }
    m_moWeapon.PlayAnim(m_iAnim, 0);
    autowait(AnimWait(m_iAnim));
    HalveWeaponListTime();
    return EEnd();
  }

  // 0x192001d: the fire loop of the weapon in hand.
  Fire() {
    CPlayer *pplr = GetPlayer();
    if (pplr != NULL) {
      PlaySound(pplr->m_soWeapon0, SOUND_SILENCE, SPF_3D | SPF_VOLUMETRIC);
    }
    SetWeaponChangeRequired(0.0f);
    m_bFireWeapon = TRUE;
    m_bHasAmmo = HasAmmoToFire();
    if (!m_bHasAmmo) {
      SelectNewWeapon();
      jump Idle();
    }
    SetWeaponSoundParameters();
    // the weapons with a loop of their own
    if (m_iCurrentWeapon == WEAPON_MINIGUN) {
      jump MiniGunSpinUp();
    } else if (m_iCurrentWeapon == WEAPON_FLAMER) {
      jump FlamerStart();
    } else if (m_iCurrentWeapon == WEAPON_CHAINSAW) {
      jump ChainsawFire();
    } else if (m_iCurrentWeapon == WEAPON_IRONCANNON) {
      jump CannonFireStart();
    }
    if (m_iCurrentWeapon == WEAPON_LASER) {
      CPlayerAnimator *pplan = GetAnimator();
      if (pplan != NULL) {
        pplan->FireAnimation(17, APF_LOOPING);
      }
    }
    if (m_iCurrentWeapon == WEAPON_TOMMYGUN) {
      autocall TommyGunStart() EEnd;
    }
    m_vLastHitPoint = FLOAT3D(32000.0f, 32000.0f, 32000.0f);
    m_iLaserBarrel = 0;
    while (HoldingFire() && m_bHasAmmo) {
      FLOAT *ptmLastActivity = PropertyByID<FLOAT>(AnimatorOf(this), CEntityProperty::EPT_FLOAT, 0x19606);
      if (ptmLastActivity != NULL) {
        *ptmLastActivity = _pTimer->CurrentTick();
      }
      // one shot of the weapon's own procedure
      wait() {
        on (EBegin) : {
          if (m_iCurrentWeapon == WEAPON_KNIFE) {
            call SwingKnife();
          } else if (m_iCurrentWeapon == WEAPON_COLT) {
            call FireColt();
          } else if (m_iCurrentWeapon == WEAPON_DOUBLECOLT) {
            call FireDoubleColt();
          } else if (m_iCurrentWeapon == WEAPON_SINGLESHOTGUN) {
            call FireSingleShotgun();
          } else if (m_iCurrentWeapon == WEAPON_DOUBLESHOTGUN) {
            call FireDoubleShotgun();
          } else if (m_iCurrentWeapon == WEAPON_TOMMYGUN) {
            call FireTommyGun();
          } else if (m_iCurrentWeapon == WEAPON_ROCKETLAUNCHER) {
            call FireRocketLauncher();
          } else if (m_iCurrentWeapon == WEAPON_GRENADELAUNCHER) {
            call FireGrenadeLauncher();
          } else if (m_iCurrentWeapon == WEAPON_LASER) {
            call FireLaser();
          } else if (m_iCurrentWeapon == WEAPON_SNIPER) {
            call FireSniper();
          }
          // no fire procedure: the loop ends
          m_bFireWeapon = FALSE;
          stop;
        }
        on (EEnd) : { stop; }
      }
    }
    if (m_iCurrentWeapon == WEAPON_TOMMYGUN) {
      jump TommyGunStop();
    }
    if (m_iCurrentWeapon == WEAPON_LASER) {
      CPlayerAnimator *pplan = GetAnimator();
      if (pplan != NULL) {
        pplan->FireAnimationOff();
      }
    }
    jump Idle();
    // never reached: the ids the state's continuations keep in saved games
    if (FALSE) {
      autowait(0.0f);
      autowait(0.0f);
      autowait(0.0f);
      autowait(0.0f);
    }
  }

  // A swing of the knife: a hit waits out the animation, a miss cuts once more halfway.
  SwingKnife() {
    BodyAnimation(6, 0);
    WeaponSound(ChooseKnifeSwing(), SOUND_KNIFE_BACK, WSF_ONCE);
    FeelEffect("Knife_back");
    m_moWeapon.PlayAnim(m_iAnim, 0);
    if (CutWithKnife(0.0f, 0.0f, 3.0f, 2.0f, 0.5f, KnifeDamage())) {
      autowait(m_fAnimWaitTime);
    } else {
      autowait(m_fAnimWaitTime / 2.0f);
      CutWithKnife(0.0f, 0.0f, 3.0f, 2.0f, 0.5f, KnifeDamage());
      autowait(m_fAnimWaitTime / 2.0f);
    }
    // the outer if gives the state the ids its continuations keep in saved games
    if (TRUE) {
      if (m_moWeapon.GetAnimLength(m_iAnim) - m_fAnimWaitTime >= CTimer::TickQuantum) {
        autowait(m_moWeapon.GetAnimLength(m_iAnim) - m_fAnimWaitTime);
      }
    }
    return EEnd();
  }

  // One colt shot; the sixth goes straight into the reload.
  FireColt() {
    BodyAnimation(4, 0);
    FireOneBullet(FX(WEAPON_COLT), FY(WEAPON_COLT), 500.0f, CoopOrDeathmatch(10.0f, 20.0f));
    FeelEffect("Colt_fire");
    SpawnRangeSound(40.0f);
    m_iColtBullets--;
    SetFlare(0, 2);
    PlayLightAnim(4, 0);
    WeaponSound(0, SOUND_COLT_FIRE, WSF_ONCE);
    m_iAnim = 1 + IRnd() % 3;
    m_moWeapon.PlayAnim(m_iAnim, 0);
    autowait(AtLeastTick(m_moWeapon.GetAnimLength(m_iAnim) - 0.05f));
    m_moWeapon.PlayAnim(4, WAF_KEEP);
    if (m_iColtBullets <= 0) {
      jump ReloadColt();
    }
    return EEnd();
  }

  ReloadColt() {
    if (m_iColtBullets >= 6) {
      return EEnd();
    }
    WeaponSound(1, SOUND_COLT_RELOAD, WSF_ONCE);
    m_moWeapon.PlayAnim(9, 0);
    FeelEffect("Colt_reload");
    autowait(AnimWait(9));
    m_iColtBullets = 6;
    return EEnd();
  }

  // A pair of shots, right then left from the mirrored position, for one magazine round.
  FireDoubleColt() {
    BodyAnimation(4, 0);
    FireOneBullet(FX(WEAPON_DOUBLECOLT), FY(WEAPON_DOUBLECOLT), 500.0f, 10.0f);
    FeelEffect("Colt_fire");
    SpawnRangeSound(50.0f);
    m_iColtBullets--;
    SetFlare(0, 2);
    PlayLightAnim(4, 0);
    WeaponSound(0, SOUND_COLT_FIRE, WSF_ONCE);
    m_iAnim = 1 + IRnd() % 3;
    m_moWeapon.PlayAnim(m_iAnim, 0);
    autowait(AtLeastTick(m_moWeapon.GetAnimLength(m_iAnim) / 2.0f));
    BodyAnimation(5, 0);
    m_bMirrorFire = TRUE;
    FireOneBullet(FX(WEAPON_DOUBLECOLT), FY(WEAPON_DOUBLECOLT), 500.0f, 10.0f);
    FeelEffect("Colt_fire");
    ShowSecondFlare();
    PlayLightAnim(4, 0);
    m_bMirrorFire = FALSE;
    WeaponSound(1, SOUND_COLT_FIRE, WSF_ONCE);
    m_moWeaponSecond.PlayAnim(m_iAnim, 0);
    autowait(AtLeastTick(m_moWeapon.GetAnimLength(m_iAnim) / 2.0f));
    if (m_iColtBullets <= 0) {
      jump ReloadDoubleColt();
    }
    return EEnd();
  }

  ReloadDoubleColt() {
    if (m_iColtBullets >= 6) {
      return EEnd();
    }
    m_moWeapon.PlayAnim(9, 0);
    WeaponSound(2, SOUND_COLT_RELOAD, WSF_ONCE);
    autowait(AtLeastTick(m_moWeapon.GetAnimLength(9) / 2.0f));
    m_moWeaponSecond.PlayAnim(9, 0);
    WeaponSound(3, SOUND_COLT_RELOAD, WSF_ONCE);
    FeelEffect("Colt_reload");
    autowait(AtLeastTick(m_moWeapon.GetAnimLength(9) - 0.25f));
    m_iColtBullets = 6;
    return EEnd();
  }

  FireSingleShotgun() {
    if (m_iShells <= 0) {
      m_bFireWeapon = FALSE;
      m_bHasAmmo = FALSE;
      return EEnd();
    }
    BodyAnimation(16, 0);
    FireBullets(FX(WEAPON_SINGLESHOTGUN), FY(WEAPON_SINGLESHOTGUN), 500.0f, 10.0f, SINGLESHOTGUN_PELLETS,
                afSingleShotgunPellets, 0.2f, 0.03f);
    FeelEffect("Snglshotgun_fire");
    SpawnRangeSound(60.0f);
    DecAmmo(m_iShells, 1);
    SetFlare(0, 2);
    PlayLightAnim(4, 0);
    m_iAnim = SessionIsCooperative() ? 6 : 7;
    m_moWeapon.PlayAnim(m_iAnim, 0);
    WeaponSound(0, SOUND_SINGLESHOTGUN_FIRE, WSF_ONCE);
    MuzzleSmokeOrBubble();
    m_fAnimWaitTime = CoopOrDeathmatch(0.5f, 0.375f);
    autowait(m_fAnimWaitTime);
    AddEmptyShell(SLK_SHOTGUN_SHELL, FLOAT3D(0.2f, 0.0f, -0.31f));
    autowait(AtLeastTick(m_moWeapon.GetAnimLength(m_iAnim) - m_fAnimWaitTime));
    if (m_iShells <= 0) {
      SelectNewWeapon();
    }
    return EEnd();
    // never reached: the ids the state's continuations keep in saved games
    autowait(0.0f);
  }

  FireDoubleShotgun() {
    if (m_iShells < 2) {
      m_bFireWeapon = FALSE;
      m_bHasAmmo = FALSE;
      return EEnd();
    }
    BodyAnimation(16, 0);
    FireBullets(FX(WEAPON_DOUBLESHOTGUN), FY(WEAPON_DOUBLESHOTGUN), 500.0f, 10.0f, DOUBLESHOTGUN_PELLETS,
                afDoubleShotgunPellets, 0.3f, 0.03f);
    FeelEffect("Dblshotgun_fire");
    SpawnRangeSound(70.0f);
    DecAmmo(m_iShells, 2);
    SetFlare(0, 2);
    PlayLightAnim(4, 0);
    m_iAnim = SessionIsCooperative() ? 1 : 2;
    m_moWeapon.PlayAnim(m_iAnim, 0);
    m_moWeaponSecond.PlayAnim(m_iAnim, 0);
    WeaponSound3D(0, 50.0f, 5.0f, 1.5f);
    WeaponSound(0, SOUND_DOUBLESHOTGUN_FIRE, WSF_ONCE);
    DoubleMuzzleSmokeOrBubbles();
    m_fAnimWaitTime = CoopOrDeathmatch(0.25f, 0.15f);
    autowait(m_fAnimWaitTime);
    if (m_iShells > 1) {
      WeaponSound(1, SOUND_DOUBLESHOTGUN_RELOAD, WSF_ONCE);
    }
    autowait(AtLeastTick(m_moWeapon.GetAnimLength(m_iAnim) - m_fAnimWaitTime));
    if (m_iShells < 2) {
      SelectNewWeapon();
    }
    return EEnd();
    // never reached: the ids the state's continuations keep in saved games
    autowait(0.0f);
  }

  // Before the tommy gun's loop: its looping fire sound, light and body animation.
  TommyGunStart() {
    m_iBulletsOnFireStart = m_iBullets;
    WeaponSound(0, SOUND_SILENCE, WSF_ONCE);
    WeaponSound3D(0, 50.0f, 5.0f, 1.5f);
    WeaponSound(0, SOUND_TOMMYGUN_FIRE, WSF_LOOP);
    PlayLightAnim(3, WAF_LOOP);
    BodyAnimation(17, WAF_LOOP);
    return EEnd();
  }

  // After the burst: its smoke, the fire sound silenced.
  TommyGunStop() {
    TommyGunSmoke();
    WeaponSound3D(0, 50.0f, 5.0f, 0.0f);
    PlayLightAnim(5, 0);
    BodyAnimationOff();
    jump Idle();
  }

  FireTommyGun() {
    if (m_iBullets <= 0) {
      m_bFireWeapon = FALSE;
      m_bHasAmmo = FALSE;
      return EEnd();
    }
    FireAutomaticBullet(WEAPON_TOMMYGUN, 500.0f, CoopOrDeathmatch(5.0f, 15.0f));
    SpawnRangeSound(50.0f);
    FeelEffect("Tommygun_fire");
    DecAmmo(m_iBullets, 1);
    SetFlare(0, 2);
    m_moWeapon.PlayAnim(1, WAF_KEEP);
    EmptyShellAndBubble(FLOAT3D(0.2f, 0.0f, -0.31f), FLOAT3D(0.2f, 0.0f, -0.31f));
    autowait(0.1f);
    if (m_iBullets <= 0) {
      SelectNewWeapon();
    }
    return EEnd();
    // never reached: the ids the state's continuations keep in saved games
    autowait(0.0f);
  }

  FireSniper() {
    if (m_iSniperBullets <= 0) {
      m_bFireWeapon = FALSE;
      m_bHasAmmo = FALSE;
      return EEnd();
    }
    if (m_bSniping) {
      FireSniperBullet(0.0f, 0.0f, 1500.0f, CoopOrDeathmatch(300.0f, 90.0f), 0.0f);
    } else {
      FireSniperBullet(FX(WEAPON_SNIPER), FY(WEAPON_SNIPER), 1000.0f, CoopOrDeathmatch(75.0f, 30.0f), 5.0f);
    }
    m_tmLastSniperFire = _pTimer->CurrentTick();
    SpawnRangeSound(50.0f);
    DecAmmo(m_iSniperBullets, 1);
    if (!m_bSniping) {
      SetFlare(0, 2);
    }
    PlayLightAnim(4, 0);
    WeaponSound3D(0, CoopOrDeathmatch(50.0f, 250.0f), CoopOrDeathmatch(5.0f, 75.0f), 1.5f);
    WeaponSound(0, SOUND_SNIPER_FIRE, WSF_ONCE);
    FeelEffect("SniperFire");
    m_moWeapon.PlayAnim(3, 0);
    autowait(1.0f);
    EmptyShellAndBubble(FLOAT3D(0.2f, 0.0f, -0.15f), FLOAT3D(0.2f, 0.0f, -0.31f));
    autowait(0.35f);
    if (m_iSniperBullets <= 0) {
      SelectNewWeapon();
    }
    return EEnd();
    // never reached: the ids the state's continuations keep in saved games
    autowait(0.0f);
  }

  // The barrels brought to speed; from rest it takes half a second.
  MiniGunSpinUp() {
    m_moWeapon.PlayAnim(1, WAF_KEEP);
    SetAnimatorActivity();
    m_vLastHitPoint = FLOAT3D(32000.0f, 32000.0f, 32000.0f);
    WeaponSound(0, SOUND_SILENCE, WSF_ONCE);
    WeaponSound3D(0, 50.0f, 5.0f, 2.0f);
    WeaponSound3D(1, 50.0f, 5.0f, 1.0f);
    WeaponSound3D(2, 50.0f, 5.0f, 1.0f);
    WeaponSound(2, SOUND_MINIGUN_CLICK, WSF_ONCE);
    WeaponSound(1, SOUND_MINIGUN_ROTATEUP, WSF_ONCE);
    FeelEffect("Minigun_rotateup");
    while (m_fMiniGunSpeed < 500.0f && m_bFireWeapon && !m_bChangeWeapon) {
      AdvanceMiniGun();
      m_fMiniGunSpeed += 1000.0f * CTimer::TickQuantum;
      autowait(CTimer::TickQuantum);
    }
    if (m_fMiniGunSpeed > 500.0f) {
      m_fMiniGunSpeed = 500.0f;
    }
    if (!m_bFireWeapon || m_bChangeWeapon) {
      jump MiniGunSpinDown();
    }
    jump MiniGunFire();
  }

  // A bullet every tick at full speed while fire is held.
  MiniGunFire() {
    WeaponSound(1, SOUND_MINIGUN_ROTATE, WSF_LOOP_SMOOTH);
    FeelEffect("Minigun_rotate");
    m_bHasAmmo = FALSE;
    if (m_bFireWeapon && !m_bChangeWeapon && m_iBullets > 0) {
      StartMiniGunFire(FALSE);
    }
    m_iBulletsOnFireStart = m_iBullets;
    while (m_bFireWeapon && !m_bChangeWeapon) {
      MiniGunShot();
      autowait(CTimer::TickQuantum);
      AdvanceMiniGun();
    }
    if (m_bHasAmmo) {
      MinigunSmoke();
    }
    BodyAnimationOff();
    WeaponSound3D(0, 50.0f, 5.0f, 0.0f);
    PlayLightAnim(5, WAF_LOOP);
    jump MiniGunSpinDown();
  }

  // The barrels slowing down, three seconds from full speed; fire held again spins them up.
  MiniGunSpinDown() {
    WeaponSound(3, SOUND_MINIGUN_CLICK, WSF_ONCE);
    WeaponSound(1, SOUND_MINIGUN_ROTATEDOWN, WSF_ONCE_SMOOTH);
    FeelStop("Minigun_rotate");
    FeelEffect("Minigun_rotatedown");
    while (m_fMiniGunSpeed > 0.0f && (!m_bFireWeapon || m_bChangeWeapon || m_iBullets <= 0)) {
      AdvanceMiniGun();
      m_fMiniGunSpeed -= 166.66667f * CTimer::TickQuantum;
      if (m_iBullets <= 0) {
        SelectNewWeapon();
      }
      if (m_bChangeWeapon) {
        m_fMiniGunSpeed = 0.0f;
        m_fMiniGunAngleLast = m_fMiniGunAngle;
        BodyAnimationOff();
        jump Idle();
      }
      autowait(CTimer::TickQuantum);
    }
    if (m_fMiniGunSpeed < 0.0f) {
      m_fMiniGunSpeed = 0.0f;
    }
    m_fMiniGunAngleLast = m_fMiniGunAngle;
    if (m_bFireWeapon && m_iBullets > 0 && !m_bChangeWeapon) {
      jump MiniGunSpinUp();
    }
    SetAnimatorActivity();
    if (m_iBullets <= 0) {
      while (m_bFireWeapon && !m_bChangeWeapon) {
        autowait(0.1f);
      }
      if (m_iBullets <= 0) {
        SelectNewWeapon();
      }
    }
    jump Idle();
  }

  // 0x192007b: one rocket; the loaded one on the launcher is hidden until the next comes up.
  FireRocketLauncher() {
    if (m_iRockets <= 0) {
      m_bFireWeapon = FALSE;
      m_bHasAmmo = FALSE;
      return EEnd();
    }
    BodyAnimation(26, 0);
    m_moWeapon.PlayAnim(3, 0);
    FireRocket();
    SpawnRangeSound(20.0f);
    FeelEffect("Rocketlauncher_fire");
    DecAmmo(m_iRockets, 1);
    RocketFireSound();
    autowait(0.05f);
    StretchLoadedRocket(0.0f);
    autowait(AtLeastTick(m_moWeapon.GetAnimLength(3) - 0.05f));
    StretchLoadedRocket(1.0f);
    if (m_iRockets <= 0) {
      SelectNewWeapon();
    }
    return EEnd();
    // never reached: the ids the state's continuations keep in saved games
    autowait(0.0f);
  }

  // 0x1920082: a grenade thrown the harder the longer fire is held, for at most 15 ticks. The
  // press time is kept in m_fMiniGunAngle (and m_fMiniGunSpeed), the charge step in
  // m_fMiniGunAngleLast.
  FireGrenadeLauncher() {
    // 1.
    m_fMiniGunAngle = _pTimer->CurrentTick();
    m_fMiniGunSpeed = m_fMiniGunAngle;
    m_fMiniGunAngleLast = 0.0f;
    m_fDrawPower = 0.0f;
    m_tmDrawStart = m_fMiniGunAngle;
    // 2.
    while (HoldingFire() && TicksSince(m_fMiniGunAngle) < 15) {
      ChargeStep(0.125f / (TicksSince(m_fMiniGunAngle) + 2));
      // a release ends the charge at once, so a tap counts no tick
      wait(CTimer::TickQuantum) {
        on (EBegin) : { resume; }
        on (EReleaseWeapon) : { m_bFireWeapon = FALSE; stop; }
        on (ETimer) : { stop; }
        otherwise () : { pass; }
      }
    }
    // 3.
    m_tmDrawStart = 0.0f;
    if (m_iGrenades <= 0) {
      m_bFireWeapon = FALSE;
      m_bHasAmmo = FALSE;
      return EEnd();
    }
    // 4.
    LaunchChargedGrenade(TicksSince(m_fMiniGunAngle));
    m_fMiniGunAngle = _pTimer->CurrentTick();
    m_fDrawPowerLast = m_fDrawPower;
    // 5.
    while (m_fDrawPower > 0.0f) {
      ReleaseStep(10.0f);
      autowait(CTimer::TickQuantum);
    }
    // 6. the minigun's speed was only borrowed for the press time
    m_fDrawPowerLast = 0.0f;
    m_fDrawPower = 0.0f;
    m_tmDrawStart = 0.0f;
    m_fMiniGunSpeed = 0.0f;
    if (m_iGrenades <= 0) {
      SelectNewWeapon();
      return EEnd();
    }
    autowait(0.25f);
    return EEnd();
    // never reached: the ids the state's continuations keep in saved games
    if (FALSE) {
      autowait(0.0f);
      autowait(0.0f);
    }
  }

  // 0x1920092: the flamer lit, its first flame out.
  FlamerStart() {
    m_tmFlamerStart = _pTimer->CurrentTick();
    m_tmFlamerStop = 1000000000.0f;
    m_moWeapon.PlayAnim(1, 0);
    autowait(AnimWait(1));
    WeaponSound3DPitched(0, 50.0f, 5.0f, 2.0f, 0.31f);
    WeaponSound3DPitched(2, 50.0f, 5.0f, 2.0f, 0.3f);
    WeaponSound(0, SOUND_FLAMER_FIRE, WSF_LOOP);
    FeelEffect("FlamethrowerFire");
    WeaponSound(2, SOUND_FLAMER_START, WSF_ONCE);
    FeelEffect("FlamethrowerStart");
    FireFlame();
    DecAmmo(m_iNapalm, 1);
    autowait(0.05f);
    jump FlamerFire();
  }

  // 0x1920097: a flame every 0.1 seconds while fire is held and napalm lasts.
  FlamerFire() {
    while (HoldingFire() && m_iNapalm > 0) {
      FireFlame();
      DecAmmo(m_iNapalm, 1);
      SpawnRangeSound(30.0f);
      autowait(0.1f);
    }
    if (m_iNapalm <= 0) {
      m_bHasAmmo = FALSE;
    }
    jump FlamerStop();
  }

  // 0x192009c: a last flame for free, and the stream let go.
  FlamerStop() {
    m_tmFlamerStop = _pTimer->CurrentTick();
    WeaponSound(0, SOUND_FLAMER_STOP, WSF_ONCE_SMOOTH);
    FeelStop("FlamethrowerFire");
    FeelEffect("FlamethrowerStop");
    FireFlame();
    EndFlameChain();
    m_moWeapon.PlayAnim(2, 0);
    autowait(AnimWait(2));
    if (m_iNapalm <= 0) {
      SelectNewWeapon();
    }
    jump Idle();
  }

  // The chainsaw started, cutting every 0.05 seconds while fire is held, then stopped.
  ChainsawFire() {
    WeaponSound3D(0, 50.0f, 5.0f, 1.5f);
    WeaponSound(0, SOUND_CHAINSAW_BEGINFIRE, WSF_ONCE);
    FeelEffect("ChainsawBeginFire");
    m_moWeapon.PlayAnim(1, 0);
    autowait(AtLeastTick(m_moWeapon.GetAnimLength(1) - 0.05f));
    BodyAnimation(26, 0);
    PlayTeeth(1, WAF_LOOP, WAF_KEEP);
    WeaponSound3D(4, 30.0f, 3.0f, 0.5f);
    WeaponSound(0, SOUND_CHAINSAW_FIRE, WSF_LOOP_SMOOTH);
    FeelStop("ChainsawIdle");
    FeelEffect("ChainsawFire");
    m_moWeapon.PlayAnim(3, WAF_KEEP);
    while (m_bFireWeapon && !m_bChangeWeapon) {
      autowait(0.05f);
      CutWithChainsaw(0.0f, 0.0f, 3.0f, 2.0f, 1.0f, CoopOrDeathmatch(10.0f, 12.5f));
    }
    WeaponSound(0, SOUND_CHAINSAW_ENDFIRE, WSF_ONCE_SMOOTH);
    FeelStop("ChainsawFire");
    FeelEffect("ChainsawEnd");
    FeelEffect("ChainsawIdle");
    WeaponSound3D(4, 30.0f, 3.0f, 1.0f);
    m_moWeapon.PlayAnim(2, 0);
    autowait(AnimWait(2));
    PlayTeeth(0, 0, 0);
    jump Idle();
  }

  // The chainsaw's own bring-up animation.
  ChainsawBringUp() {
    m_moWeapon.PlayAnim(2, 0);
    autowait(AnimWait(2));
    jump Idle();
  }

  // 0x19200ab: a bolt from the next of the four barrels, a tenth of a second after the last.
  FireLaser() {
    if (m_iElectricity <= 0) {
      m_bFireWeapon = FALSE;
      m_bHasAmmo = FALSE;
      return EEnd();
    }
    autowait(0.1f);
    m_moWeapon.PlayAnim(1, WAF_KEEP);
    FireLaserRay();
    FeelEffect("Laser_fire");
    DecAmmo(m_iElectricity, 1);
    SpawnRangeSound(20.0f);
    LaserBarrelShot();
    if (m_iElectricity <= 0) {
      SelectNewWeapon();
    }
    return EEnd();
    // never reached: the ids the state's continuations keep in saved games
    autowait(0.0f);
  }

  // 0x19200b0: an iron ball launched the harder the longer fire is held, for at most 20 ticks.
  // The press time is kept in m_fMiniGunAngle, the charge step in m_fMiniGunAngleLast.
  CannonFireStart() {
    // 1.
    m_tmDrawStart = _pTimer->CurrentTick();
    m_fMiniGunAngle = m_tmDrawStart;
    m_fMiniGunAngleLast = 0.0f;
    m_fDrawPower = 0.0f;
    m_iCannonChargeChannel = CannonPrepareChannel();
    WeaponSound3D(m_iCannonChargeChannel, 50.0f, 5.0f, 3.0f);
    WeaponSound(m_iCannonChargeChannel, SOUND_CANNON_PREPARE, WSF_ONCE);
    FeelEffect("Canon_prepare");
    // 2.
    while (HoldingFire() && TicksSince(m_fMiniGunAngle) < 20) {
      ChargeStep(0.25f / (TicksSince(m_fMiniGunAngle) + 2));
      // a release ends the charge at once, so a tap counts no tick
      wait(CTimer::TickQuantum) {
        on (EBegin) : { resume; }
        on (EReleaseWeapon) : { m_bFireWeapon = FALSE; stop; }
        on (ETimer) : { stop; }
        otherwise () : { pass; }
      }
    }
    // 3.
    m_tmDrawStart = 0.0f;
    // the channel the charge began on, though a pick-up may have changed the count since
    WeaponSound3D(m_iCannonChargeChannel, 50.0f, 5.0f, 0.0f);
    if (m_iIronBalls <= 0 || m_iCurrentWeapon != WEAPON_IRONCANNON) {
      m_bFireWeapon = FALSE;
      m_bHasAmmo = FALSE;
      jump Idle();
    }
    // 4.
    LaunchChargedCannonBall(TicksSince(m_fMiniGunAngle));
    m_fMiniGunAngle = _pTimer->CurrentTick();
    m_fDrawPowerLast = m_fDrawPower;
    // 5.
    while (m_fDrawPower > 0.0f || _pTimer->CurrentTick() - m_fMiniGunAngle < m_moWeapon.GetAnimLength(1)) {
      ReleaseStep(2.0f);
      autowait(CTimer::TickQuantum);
    }
    // 6.
    m_fDrawPowerLast = 0.0f;
    m_fDrawPower = 0.0f;
    m_tmDrawStart = 0.0f;
    if (m_iIronBalls <= 0 && m_iCurrentWeapon == WEAPON_IRONCANNON) {
      SelectNewWeapon();
    }
    jump Idle();
    // never reached: the ids the state's continuations keep in saved games
    autowait(0.0f);
  }

  // The colts' magazines filled again; other weapons do not reload.
  Reload() {
    m_bReloadWeapon = FALSE;
    if (m_iCurrentWeapon == WEAPON_COLT) {
      autocall ReloadColt() EEnd;
    } else if (m_iCurrentWeapon == WEAPON_DOUBLECOLT) {
      autocall ReloadDoubleColt() EEnd;
    }
    jump Idle();
  }

  ChangeKnifeStand() {
    return EEnd();
  }

  ChangeToIronCannon() {
    m_iPreviousWeapon = m_iCurrentWeapon;
    m_iCurrentWeapon = WEAPON_IRONCANNON;
    m_iWantedWeapon = WEAPON_IRONCANNON;
    return EEnd();
  }

  // An idle animation of the weapon in hand, then Idle's checks again.
  BoringWeaponAnimation() {
    m_fAnimWaitTime = PlayBoringAnim();
    if (m_fAnimWaitTime > 0.0f) {
      autowait(m_fAnimWaitTime);
    }
    return EBegin();
  }

  // Waits for fire, a change or a reload; the default animation plays.
  Idle() {
    wait() {
      on (EBegin) : {
        PlayDefaultAnim();
        if (m_bChangeWeapon) {
          jump ChangeWeapon();
        }
        if (m_bFireWeapon) {
          jump Fire();
        }
        if (m_bReloadWeapon) {
          jump Reload();
        }
        resume;
      }
      on (ESelectWeapon esw) : {
        SelectWeaponChange(esw.iWeapon);
        if (m_bChangeWeapon) {
          jump ChangeWeapon();
        }
        resume;
      }
      on (EBoringWeapon) : { call BoringWeaponAnimation(); }
      on (EFireWeapon) : { jump Fire(); }
      on (EReloadWeapon) : { jump Reload(); }
    }
  }

  // After death and across a level change: everything stops until the player starts again.
  Stopped() {
    EndFlameChain();
    // a grenade's charge cut short leaves its press time where the minigun keeps its speed
    if (m_iCurrentWeapon == WEAPON_GRENADELAUNCHER) {
      m_fMiniGunSpeed = 0.0f;
    }
    if (m_iCurrentWeapon == WEAPON_ROCKETLAUNCHER) {
      CAttachmentModelObject *pamoRocket = m_moWeapon.GetAttachmentModel(2);
      if (pamoRocket != NULL) {
        pamoRocket->amo_moModelObject.StretchModel(FLOAT3D(1.0f, 1.0f, 1.0f));
      }
    }
    ResetWeaponMovingOffset();
    CPlayer *pplr = GetPlayer();
    if (pplr != NULL) {
      pplr->m_soWeapon0.Stop();
      pplr->m_soWeapon1.Stop();
      pplr->m_soWeapon2.Stop();
      pplr->m_soWeapon3.Stop();
    }
    PlayLightAnim(5, 0);
    wait() {
      on (EStart) : { return EBegin(); }
      on (EPostLevelChange) : { return EBegin(); }
      otherwise () : { resume; }
    }
  }

  Main(EWeaponsInit ewi) {
    m_penPlayer = ewi.penOwner;
    InitAsVoid();
    SetFlags(GetFlags() | ENF_NOTIFYLEVELCHANGE | ENF_CROSSESLEVELS);
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetCurrentWeaponModel();
    PlayDefaultAnim();
    wait() {
      on (EBegin) : { call Idle(); }
      on (ESelectWeapon esw) : { SelectWeaponChange(esw.iWeapon); resume; }
      on (EFireWeapon) : { m_bFireWeapon = TRUE; resume; }
      on (EReleaseWeapon) : { m_bFireWeapon = FALSE; resume; }
      on (EReloadWeapon) : { m_bReloadWeapon = TRUE; resume; }
      on (EStop) : { call Stopped(); }
      on (EPreLevelChange) : { m_bFireWeapon = FALSE; call Stopped(); }
      on (EEnd) : { stop; }
    }
    EndFlameChain();
    UnsetTimer();
    Destroy();
    return;
  }
};
