402
%{
#include <Engine/Base/Shell.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>

#include <Felmor/Player/AmmoItem.h>
#include <Felmor/Player/AmmoPack.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/WeaponItem.h>
#include <Felmor/Player/PlayerAnimator.h>
#include <Felmor/World/Common/Properties.h>

#include <cmath>
#include <cstring>

// Words of the session properties the weapons read.
#define SESSION_COOPERATIVE 3   // cooperative game
#define SESSION_INFINITE_AMMO 21
#define SESSION_AMMO_FACTOR 26  // FLOAT: how much more ammunition a player may carry

static INDEX SessionINDEX(INDEX iWord)
{
  INDEX i;
  memcpy(&i, (const UBYTE *)_pNetwork->GetSessionProperties() + iWord * 4, sizeof(i));
  return i;
}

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

// The weapons' shell variables: the weapon in hand, mirrored for the console and the HUD.
static CShellDeclarations _sdsWeapons;
SHELL_SETTING(_sdsWeapons, "user ", INDEX, wpn_iCurrent, 0);

void CPlayerWeapons_Init(void)
{
  _pShell->DeclareSymbols(_sdsWeapons);
}

// The resources of the owned weapons' first-person models.
void CPlayerWeapons_Precache(ULONG ulAvailable)
{
}
%}

uses "Felmor/World/Global";
uses "Felmor/Weapons/WeaponTables";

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
  CEntity *m_penBullet;        // the bullet being fired
  CPlacement3D m_plBullet;     // where it starts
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

  CPlayer *GetPlayer(void)
  {
    return (CPlayer *)&*m_penPlayer;
  }
  CPlayerAnimator *GetAnimator(void)
  {
    CPlayer *pplr = GetPlayer();
    return pplr == NULL ? NULL : (CPlayerAnimator *)&*pplr->m_penAnimator;
  }

  // The count and the maximum of an ammunition kind.
  INDEX *AmmoCount(INDEX iKind)
  {
    INDEX *apiCounts[WAK_COUNT] = {&m_iShells, &m_iBullets, &m_iRockets, &m_iGrenades,
                                   &m_iNapalm, &m_iElectricity, &m_iIronBalls, &m_iSniperBullets};
    return iKind >= 0 && iKind < WAK_COUNT ? apiCounts[iKind] : NULL;
  }
  INDEX *AmmoMax(INDEX iKind)
  {
    INDEX *apiMaxima[WAK_COUNT] = {&m_iMaxShells, &m_iMaxBullets, &m_iMaxRockets, &m_iMaxGrenades,
                                   &m_iMaxNapalm, &m_iMaxElectricity, &m_iMaxIronBalls, &m_iMaxSniperBullets};
    return iKind >= 0 && iKind < WAK_COUNT ? apiMaxima[iKind] : NULL;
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
        const FLOAT fAmount = fPart > (FLOAT)wi.wi_iDefaultAmount ? fPart : (FLOAT)wi.wi_iDefaultAmount;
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
    if (!std::isfinite(fMaxAmmoRatio) || fMaxAmmoRatio < 0.0f) {
      fMaxAmmoRatio = 0.0f;
    } else if (fMaxAmmoRatio > 1.0f) {
      fMaxAmmoRatio = 1.0f;
    }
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

  // The first-person models of the weapon in hand, and its idle animation.
  void SetCurrentWeaponModel(void)
  {
  }
  void PlayDefaultAnim(void)
  {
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
  // A step of the raised scope's zoom, in (iDirection > 0) or out; whether the scope stays raised.
  // So far no step is taken.
  BOOL SniperZoomDiscrete(INDEX iDirection, BOOL &bZoomChanged)
  {
    bZoomChanged = FALSE;
    return m_bSniping;
  }
  // What lies under the crosshair, after the player moved; so far nothing.
  void UpdateTargetingInfo(void)
  {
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
    static const INDEX aiStronger[9] = {0, 10, 3, 5, 7, 8, 11, 12, 14};
    return iGroup >= 1 && iGroup <= 8 ? aiStronger[iGroup] : 0;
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
    static const INDEX aiWeaker[15] = {0, 1, 2, 2, 4, 4, 6, 6, 9, 9, 1, 11, 12, 11, 14};
    return wt >= 0 && wt <= WEAPONS_COUNT ? aiWeaker[wt] : wt;
  }
  INDEX SecondaryToPrimary(INDEX wt)
  {
    static const INDEX aiStronger[15] = {0, 10, 3, 3, 5, 5, 7, 7, 8, 8, 10, 13, 12, 13, 14};
    return wt >= 0 && wt <= WEAPONS_COUNT ? aiStronger[wt] : wt;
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
    for (;;) {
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

  // A selection request: 1 to 8 a group, 0 put away, -1 next, -2 previous, -3 flip, -4 the best.
  void SelectWeaponChange(INDEX iSelect)
  {
    m_tmWeaponChangeRequired = _pTimer->CurrentTick();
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
    static const INDEX aiCommon[] = {7, 6, 5, 4, 3, 2, 1, 0};
    static const INDEX aiLaunchers[] = {8, 9, 7, 6, 5, 4, 3, 2, 1, 0};
    static const INDEX aiEnergy[] = {12, 11, 7, 6, 5, 4, 3, 2, 1, 0};
    static const INDEX aiCannon[] = {8, 9, 7, 6, 5, 4, 3, 2, 1, 0};
    static const INDEX aiKnife[] = {1, 0};
    const INDEX *piList = aiKnife;
    switch (m_iCurrentWeapon) {
      case WEAPON_NONE: case WEAPON_KNIFE: case WEAPON_COLT: case WEAPON_DOUBLECOLT:
      case WEAPON_SINGLESHOTGUN: case WEAPON_DOUBLESHOTGUN: case WEAPON_TOMMYGUN: case WEAPON_MINIGUN:
      case WEAPON_SNIPER:
        piList = aiCommon; break;
      case WEAPON_ROCKETLAUNCHER: case WEAPON_GRENADELAUNCHER:
        piList = aiLaunchers; break;
      case WEAPON_CHAINSAW: case WEAPON_FLAMER: case WEAPON_LASER:
        piList = aiEnergy; break;
      case WEAPON_IRONCANNON:
        piList = aiCannon; break;
      default: break;
    }
    for (; *piList != 0; piList++) {
      if (OwnsUsable(*piList)) {
        if (*piList != m_iCurrentWeapon) {
          m_iWantedWeapon = (WeaponType)*piList;
          m_bChangeWeapon = TRUE;
        }
        return;
      }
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
    // no such weapon: the item stays
    if (wt < 1 || wt > WEAPONS_COUNT) {
      return FALSE;
    }
    const INDEX iOld = m_iAvailableWeapons;
    m_iAvailableWeapons |= WeaponBit(wt);
    Precache();
    CPlayer *pplr = GetPlayer();
    if (pplr != NULL && pwii != NULL) {
      pplr->ItemPicked(Translate(pwii->wii_strName, 0), 0.0f);
    }
    if (pplr != NULL && SessionINDEX(SESSION_COOPERATIVE) != 0) {
      EComputerMessage eMessage;
      eMessage.fnmMessage = CTString(pwii != NULL ? CTFileName::convertFromWin32(pwii->wii_strMessage) : "");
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
    if (SessionINDEX(SESSION_INFINITE_AMMO) != 0) {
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
    // no kind of ammunition: the item stays
    if (iKind == WAK_NONE) {
      return FALSE;
    }
    INDEX &iCount = *AmmoCount(iKind);
    if (iCount >= *AmmoMax(iKind)) {
      iCount = *AmmoMax(iKind);
      ClampAllAmmo();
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
    if (SessionINDEX(SESSION_INFINITE_AMMO) != 0) {
      return TRUE;
    }
    const EAmmoPackItem &eapi = (const EAmmoPackItem &)ee;
    const INDEX aiAmounts[WAK_COUNT] = {eapi.iShells, eapi.iBullets, eapi.iRockets, eapi.iGrenades,
                                        eapi.iNapalm, eapi.iElectricity, eapi.iIronBalls, eapi.iSniperBullets};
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
  Main(EWeaponsInit ewi) {
    m_penPlayer = ewi.penOwner;
    InitAsVoid();
    SetFlags(GetFlags() | ENF_NOTIFYLEVELCHANGE | ENF_CROSSESLEVELS);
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
