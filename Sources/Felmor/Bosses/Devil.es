332
%{
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/CastRay.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/World/World.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/Player/PlayerSettings.h>
#include <Felmor/World/Common/Common.h>

#include <cmath>
%}

uses "Engine/Light/LightSource";
uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Effects/Effector";
uses "Felmor/World/WorldSettingsController";

// The phase of the fight the devil is in.
enum DevilState {
  0 DS_NOT_EXISTING "Not existing",
  1 DS_DESTROYING_CITY "Destroying city",
  2 DS_ENEMY "Enemy",
  3 DS_JUMPING_INTO_PYRAMID "Jumping into pyramid",
  4 DS_PYRAMID_FIGHT "Pyramid fight",
  5 DS_REGENERATION_IMPULSE "Regenerating with impulse",
};

// How hard it attacks.
enum DevilAttackPower {
  1 DAP_PLAYER_HUNT "Player hunt",
  2 DAP_LOW_POWER "Low power attack",
  3 DAP_MEDIUM_POWER "Medium power attack",
  4 DAP_FULL_POWER "Full power attack",
  5 DAP_NOT_ATTACKING "Not attacking",
};

// What a devil marker asks of it.
enum DevilActionType {
  0 DAT_NONE "None",
  1 DAT_WALK "Walk",
  2 DAT_RISE "Rise",
  3 DAT_ROAR "Roar",
  4 DAT_PUNCH_LEFT "Punch left - obsolete",
  5 DAT_PUNCH_RIGHT "Punch right - obsolete",
  6 DAT_HIT_GROUND "Hit ground",
  7 DAT_JUMP "Jump",
  8 DAT_WAIT "Wait",
  9 DAT_STOP_DESTROYING "Stop destroying",
  10 DAT_NEXT_ACTION "Next action",
  11 DAT_GRAB_LOWER_WEAPONS "Grab lower weapons",
  12 DAT_STOP_MOVING "Stop moving",
  13 DAT_JUMP_INTO_PYRAMID "Jump into pyramid",
  14 DAT_SMASH_LEFT "Smash left - obsolete",
  15 DAT_SMASH_RIGHT "Smash right - obsolete",
  16 DAT_PUNCH "Punch",
  17 DAT_SMASH "Smash",
  18 DAT_FORCE_ATTACK_RADIUS "Force attack radius",
  19 DAT_TELEPORT_INTO_PYRAMID "Teleport into pyramid",
  20 DAT_DECREASE_ATTACK_RADIUS "Decrease attack radius",
};

// What a triggered devil marker commands.
enum DevilCommandType {
  0 DCT_GRAB_LOWER_WEAPONS "Grab lower weapons",
  1 DCT_FORCE_NEXT_ACTION "Force next action",
  2 DCT_STOP_MOVING "Stop moving",
  3 DCT_STOP_ATTACKING "Stop attacking",
  4 DCT_JUMP_INTO_PYRAMID "Jump into pyramid",
  5 DCT_FORCE_ATTACK_RADIUS "Force attack radius",
  6 DCT_DECREASE_ATTACK_RADIUS "Decrease attack radius",
  7 DCT_TELEPORT_INTO_PYRAMID "Teleport into pyramid",
};

// Sent by the final boss to the architecture it smashes: the direction of the blow, in which
// the architecture falls apart.
event EBrushDestroyedByDevil {   // 0x14C0000
  FLOAT3D vDamageDir,
};

// The devil to itself: its health is low enough for a regeneration impulse.
event ERegenerationImpuls {   // 0x14C0001
};

// A devil marker's command.
event EDevilCommand {   // 0x14C0002
  enum DevilCommandType dctType,
  CEntityPointer penForcedAction,   // the marker to go on from, or to jump to
  FLOAT fAttackRadius,
  FLOAT3D vCenter,
};

%{
#include <Felmor/Bosses/DevilMarker.h>

// animations of its model
#define DEVIL_ANIM_RISE 2
#define DEVIL_ANIM_ANGRY1 3
#define DEVIL_ANIM_ANGRY2 4
#define DEVIL_ANIM_CELEBRATE 5
#define DEVIL_ANIM_PUNCH 6
#define DEVIL_ANIM_SMASH 7
#define DEVIL_ANIM_GRAB_LOWER 8
#define DEVIL_ANIM_GRAB_UPPER 9
#define DEVIL_ANIM_HIT_GROUND 16
#define DEVIL_ANIM_WALK_START 20
#define DEVIL_ANIM_WALK 21
#define DEVIL_ANIM_WALK_STOP 22
#define DEVIL_ANIM_STAND 23
#define DEVIL_ANIM_BEAM_START 25
#define DEVIL_ANIM_BEAM 26
#define DEVIL_ANIM_BEAM_END 27
#define DEVIL_ANIM_RAISE_LOWER 10
#define DEVIL_ANIM_FIRE_LOWER 11
#define DEVIL_ANIM_PUT_DOWN_GUN 12
#define DEVIL_ANIM_RAISE_UPPER 13
#define DEVIL_ANIM_FIRE_UPPER 14
#define DEVIL_ANIM_PUT_DOWN_ELECTRICITY 15
#define DEVIL_ANIM_BREATH_START 17
#define DEVIL_ANIM_BREATH 18
#define DEVIL_ANIM_BREATH_END 19
#define DEVIL_ANIM_JUMP_INTO_PYRAMID 24
#define DEVIL_ANIM_REGENERATION 28
#define DEVIL_ANIM_DEATH 29
// animation flags: looping, leaving a playing one alone, starting at the end of the current frame
#define DEVIL_ANIM_LOOP 2UL
#define DEVIL_ANIM_NORESTART 4UL
#define DEVIL_ANIM_SMOOTH 8UL
// sound flags
#define DEVIL_SOUND_3D 2UL
#define DEVIL_SOUND_3D_LOOP 3UL
#define DEVIL_SOUND_3D_VOLUMETRIC 6UL
// light animations
#define DEVIL_LIGHT_FIRING 3
#define DEVIL_LIGHT_CALM 5

#define DEVIL_TICK 0.05f
#define DEVIL_NEVER 3e38f
#define DEVIL_STRETCH 50.0f
#define DEVIL_DAMAGE_THRESHOLD 1000.0f      // in "Enemy", no damage lands below this health
#define DEVIL_IMPULSE_HEALTH 5000.0f        // below it the devil asks for a regeneration impulse
#define DEVIL_BEAM_PAUSE 0.5f               // the beam holds regeneration back this long
#define DEVIL_HOOF_DAMAGE 1000.0f
#define DEVIL_HOOF_RANGE 12.5f
#define DEVIL_WEAPON_CHANNELS 5
#define DEVIL_COS_30 0.8660254f             // the frontal cone of the aims
#define DEVIL_MOUTH FLOAT3D(1.7933f, 70.0f, -39.6132f)
// a walk step's reach, and how many instant tour actions run in one tick at most
#define DEVIL_WALK_REACH 4.0f
#define DEVIL_INSTANT_ACTIONS 32

// flesh of mass 50000, seeing from 100 and aimed at 70 above its feet
static EntityInfo eiDevil = {EIBT_FLESH, 50000.0f, FLOAT3D(0.0f, 100.0f, 0.0f), FLOAT3D(0.0f, 70.0f, 0.0f)};

// Where each weapon sits on the devil's body, and where its muzzle lies on the weapon.
static const FLOAT3D _avDevilWeaponPosition[4] = {
  FLOAT3D(31.812998f, 56.920498f, -1.6531f),
  FLOAT3D(-35.1772f, 56.291f, -16.491701f),
  FLOAT3D(-38.2434f, 63.996f, -15.5542f),
  FLOAT3D(32.739403f, 65.159f, -12.967899f),
};
static const FLOAT3D _avDevilMuzzleOffset[4] = {
  FLOAT3D(0.86283004f, -6.1576f, -11.6114f),
  FLOAT3D(1.795115f, -0.0245372f, -19.72015f),
  FLOAT3D(-0.211808f, -1.083905f, -25.33065f),
  FLOAT3D(0.00234097f, 2.416955f, -23.756699f),
};

// The attack centre and radius the debug trace printed last, shared by every devil.
static FLOAT3D vLastStartPosition = FLOAT3D(0.0f, 0.0f, 0.0f);
static FLOAT vLastAttackRadius = 0.0f;

// The entity's id, which tells entities apart in the data dump, 0 for none.
static ULONG DevilDumpID(CEntity *pen)
{
  return pen == NULL ? 0 : pen->en_ulID;
}

static const char *DevilDumpName(CEntity *pen)
{
  return pen == NULL ? "Null ptr, no name" : (const char *)pen->GetName();
}

// The weapon channels in turn, and the other channels heard from afar.
static CSoundObject CDevil::*const _asoWeapons[DEVIL_WEAPON_CHANNELS] = {
  &CDevil::m_soWeapon0, &CDevil::m_soWeapon1, &CDevil::m_soWeapon2, &CDevil::m_soWeapon3, &CDevil::m_soWeapon4};
static CSoundObject CDevil::*const _asoLoud[6] = {
  &CDevil::m_soSound, &CDevil::m_soChannel4, &CDevil::m_soChannel5, &CDevil::m_soChannel6, &CDevil::m_soChannel1,
  &CDevil::m_soChannel2};
%}

// The final boss: a giant fifty times life size that tours the city along its devil markers,
// wrecking buildings, and then fights the player; outside the pyramid it cannot be killed.
class export CDevil : CEnemyBase {
name "Devil";
thumbnail "Thumbnails\\Devil.tbn";

properties:
  1 INDEX m_iCurrentWeapon = 0,                                   // 0x14C01: 0 laser, 1 projectile gun, 2 electricity, 3 rockets
  2 FLOAT m_fWeaponPitchStep = 0.0f,                              // 0x14C02
  3 FLOAT m_fWeaponHeadingStep = 0.0f,                            // 0x14C03
  4 FLOAT m_fFireTime = 0.0f,                                     // 0x14C04
  5 CAnimObject m_aoLightAnimation,                               // 0x14C05
  6 CEntityPointer m_penAction "Action" 'O' COLOR(0x7F0000FF),    // 0x14C06: the next devil marker
  8 INDEX m_iFiredProjectiles = 0,                                // 0x14C08
  9 INDEX m_iToFireProjectiles = 0,                               // 0x14C09
 10 FLOAT m_fPauseStretcher = 0.0f,                               // 0x14C0A
 11 FLOAT m_tmLastPause = 0.0f,                                   // 0x14C0B
 12 enum DevilState m_dsDevilState = DS_NOT_EXISTING,             // 0x14C0C
 13 FLOAT m_tmLastAngry = -1.0f,                                  // 0x14C0D
 14 CPlacement3D m_plPyramid = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)),   // 0x14C0E
 16 FLOAT m_tmPhaseStart = 0.0f,                                  // 0x14C10
 17 enum DevilState m_dsLastDebugState = DS_REGENERATION_IMPULSE, // 0x14C11
 18 enum DevilAttackPower m_dapAttackPower = DAP_PLAYER_HUNT,     // 0x14C12
 19 enum DevilAttackPower m_dapLastDebugAttackPower = DAP_NOT_ATTACKING,   // 0x14C13
 20 BOOL m_bHasUpperWeapons = FALSE,                              // 0x14C14
 21 FLOAT3D m_vElectricitySource = FLOAT3D(0, 0, 0),              // 0x14C15
 22 FLOAT3D m_vElectricityTarget = FLOAT3D(0, 0, 0),              // 0x14C16
 23 BOOL m_bRenderElectricity = FALSE,                            // 0x14C17
 24 FLOAT m_fAdjustWeaponTime = 0.0f,                             // 0x14C18
 25 BOOL m_bWasOnceInMainLoop = FALSE,                            // 0x14C19
 26 FLOAT m_tmHitBySpaceShipBeam = -1.0f,                         // 0x14C1A
 27 CSoundObject m_soChannel1,                                    // 0x14C1B: left foot
 28 CSoundObject m_soChannel2,                                    // 0x14C1C: right foot
 29 FLOAT m_fLastWalkTime = -1.0f,                                // 0x14C1D
 30 FLOAT m_tmFireBreathStart = 3e38f,                            // 0x14C1E: 3e38 none
 31 FLOAT m_tmFireBreathStop = 0.0f,                              // 0x14C1F
 32 FLOAT3D m_vFireBreathSource = FLOAT3D(0, 0, 0),               // 0x14C20
 33 FLOAT3D m_vFireBreathTarget = FLOAT3D(0, 0, 0),               // 0x14C21
 34 FLOAT m_tmRegenerationStart = 3e38f,                          // 0x14C22: 3e38 none
 35 FLOAT m_tmRegenerationStop = 0.0f,                            // 0x14C23
 36 FLOAT m_tmNextFXTime = 0.0f,                                  // 0x14C24
 37 INDEX m_iNextWeaponSound = 0,                                 // 0x14C25: 0..4
 38 CSoundObject m_soWeapon0,                                     // 0x14C26
 39 CSoundObject m_soWeapon1,                                     // 0x14C27
 40 CSoundObject m_soWeapon2,                                     // 0x14C28
 41 CSoundObject m_soWeapon3,                                     // 0x14C29
 42 CSoundObject m_soWeapon4,                                     // 0x14C2A
 43 INDEX m_iAngerAnim = 0,                                       // 0x14C2B
 44 INDEX m_iAngerSound = 0,                                      // 0x14C2C
 45 FLOAT m_tmDeathTime = -1.0f,                                  // 0x14C2D: -1 alive
 50 INDEX m_iLastDebugAnim = -1,                                  // 0x14C32
 51 INDEX m_iLastDebugNextAnim = -1,                              // 0x14C33
 52 enum DevilState m_dsStateBeforeRegeneration = DS_ENEMY,       // 0x14C34
 60 CSoundObject m_soChannel3,                                    // 0x14C3C: never played
 61 CSoundObject m_soChannel4,                                    // 0x14C3D: grabbing the lower weapons
 62 CSoundObject m_soChannel5,                                    // 0x14C3E: grabbing the upper weapons
 63 CSoundObject m_soChannel6,                                    // 0x14C3F: entering the pyramid
 70 BOOL m_bMPIntro "MP Intro" COLOR(0x7F0000FF) = FALSE,         // 0x14C46
  {
    CLightSource m_lsLightSource;   // not saved: built again when the devil is read
    // the tour's actions in a row that took no time, and the tick the last one began in
    INDEX m_ctInstantActions;
    FLOAT m_tmActionStarted;
    FLOAT m_tmTourWait;   // set just before the tour waits it
  }

components:
  0 class   CLASS_BASE                  "Classes\\EnemyBase.ecl",
  1 class   CLASS_PROJECTILE            "Classes\\Projectile.ecl",
  2 class   CLASS_EFFECTOR              "Classes\\Effector.ecl",
 10 model   MODEL_DEVIL                 "Models\\Enemies\\Devil\\Devil.mdl",
 11 texture TEXTURE_DEVIL               "Models\\Enemies\\Devil\\Devil.tex",
 20 model   MODEL_LASER                 "Models\\Enemies\\Devil\\Weapons\\Laser.mdl",
 21 texture TEXTURE_LASER               "Models\\Enemies\\Devil\\Weapons\\Laser.tex",
 22 model   MODEL_ROCKETLAUNCHER        "Models\\Enemies\\Devil\\Weapons\\RocketLauncher.mdl",
 23 texture TEXTURE_ROCKETLAUNCHER      "Models\\Enemies\\Devil\\Weapons\\RocketLauncher.tex",
 24 model   MODEL_PROJECTILEGUN         "Models\\Enemies\\Devil\\Weapons\\ProjectileGun.mdl",
 25 texture TEXTURE_PROJECTILEGUN       "Models\\Enemies\\Devil\\Weapons\\ProjectileGun.tex",
 26 model   MODEL_ELECTRICITYGUN        "Models\\Enemies\\Devil\\Weapons\\ElectricityGun.mdl",
 27 texture TEXTURE_ELECTRICITYGUN      "Models\\Enemies\\Devil\\Weapons\\ElectricityGun.tex",
 60 sound   SOUND_ANGER01               "Models\\Enemies\\Devil\\Sounds\\Anger01.wav",
 61 sound   SOUND_ANGER02               "Models\\Enemies\\Devil\\Sounds\\Anger02.wav",
 62 sound   SOUND_ATTACKCLOSE           "Models\\Enemies\\Devil\\Sounds\\AttackClose.wav",
 63 sound   SOUND_CELEBRATE01           "Models\\Enemies\\Devil\\Sounds\\Celebrate01.wav",
 65 sound   SOUND_DEATH                 "Models\\Enemies\\Devil\\Sounds\\Death.wav",
 66 sound   SOUND_GRABWEAPONSLOWER      "Models\\Enemies\\Devil\\Sounds\\GrabWeaponsLower.wav",
 67 sound   SOUND_GRABWEAPONSUPPER      "Models\\Enemies\\Devil\\Sounds\\GrabWeaponsUpper.wav",
 68 sound   SOUND_GETUP                 "Models\\Enemies\\Devil\\Sounds\\Getup.wav",
 69 sound   SOUND_IDLE                  "Models\\Enemies\\Devil\\Sounds\\Idle.wav",
 70 sound   SOUND_PUNCH                 "Models\\Enemies\\Devil\\Sounds\\Punch.wav",
 71 sound   SOUND_SMASH                 "Models\\Enemies\\Devil\\Sounds\\Smash.wav",
 72 sound   SOUND_WALK_LEFT             "Models\\Enemies\\Devil\\Sounds\\WalkL.wav",
 73 sound   SOUND_WALK_RIGHT            "Models\\Enemies\\Devil\\Sounds\\WalkR.wav",
 74 sound   SOUND_WOUND                 "Models\\Enemies\\Devil\\Sounds\\Wound.wav",
 75 sound   SOUND_ATTACK_BREATH_START   "Models\\Enemies\\Devil\\Sounds\\AttackBreathStart.wav",
 76 sound   SOUND_BREATH_PROJECTILE     "Models\\Enemies\\Devil\\Sounds\\BreathProjectile.wav",
 77 sound   SOUND_ATTACK_BREATH_END     "Models\\Enemies\\Devil\\Sounds\\AttackBreathEnd.wav",
 78 sound   SOUND_HEAL                  "Models\\Enemies\\Devil\\Sounds\\Heal.wav",
 79 sound   SOUND_ROCKETLAUNCHER        "Models\\Enemies\\Devil\\Sounds\\RocketLauncher.wav",
 80 sound   SOUND_LASER                 "Models\\Enemies\\Devil\\Sounds\\Laser.wav",
 81 sound   SOUND_LAVABOMB              "Models\\Enemies\\Devil\\Sounds\\LavaBomb.wav",
 82 sound   SOUND_GHOSTBUSTER           "Models\\Enemies\\Devil\\Sounds\\Ghostbuster.wav",
 83 sound   SOUND_ATTACK_BREATH         "Models\\Enemies\\Devil\\Sounds\\AttackBreath.wav",
 84 sound   SOUND_ENTER                 "Models\\Enemies\\Devil\\Sounds\\Enter.wav",
 85 sound   SOUND_DEATHPARTICLES        "Models\\Enemies\\Devil\\Sounds\\DeathParticles.wav",
 86 sound   SOUND_DISAPPEAR             "Models\\Enemies\\Devil\\Sounds\\Disappear.wav",

functions:
  /*---------------------------------------------------------------- class and saving */

  // The tour's count starts empty in a new devil and in one read from a saved game.
  void CDevil(void)
  {
    m_ctInstantActions = 0;
    m_tmActionStarted = -1.0f;
    m_tmTourWait = 0.0f;
  }

  // The light is not saved: it is built again around the loaded light animation.
  void Read_t(CTStream *istr)
  {
    CEnemyBase::Read_t(istr);
    SetupLightSource();
  }

  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheModel(MODEL_DEVIL);
    PrecacheTexture(TEXTURE_DEVIL);
    PrecacheModel(MODEL_LASER);
    PrecacheTexture(TEXTURE_LASER);
    PrecacheModel(MODEL_ROCKETLAUNCHER);
    PrecacheTexture(TEXTURE_ROCKETLAUNCHER);
    PrecacheModel(MODEL_ELECTRICITYGUN);
    PrecacheTexture(TEXTURE_ELECTRICITYGUN);
    PrecacheModel(MODEL_PROJECTILEGUN);
    PrecacheTexture(TEXTURE_PROJECTILEGUN);
    PrecacheClass(CLASS_PROJECTILE, PT_LAVAMAN_BIG_BOMB);
    PrecacheClass(CLASS_PROJECTILE, PT_DEVIL_GUIDED_PROJECTILE);
    PrecacheClass(CLASS_PROJECTILE, PT_DEVIL_LASER);
    PrecacheClass(CLASS_PROJECTILE, PT_DEVIL_ROCKET);
    PrecacheSound(SOUND_ANGER01);
    PrecacheSound(SOUND_ANGER02);
    PrecacheSound(SOUND_ATTACKCLOSE);
    PrecacheSound(SOUND_CELEBRATE01);
    for (SLONG idSound = SOUND_DEATH; idSound <= SOUND_DISAPPEAR; idSound++) {
      PrecacheSound(idSound);
    }
  }

  /*------------------------------------------------------------------- engine overrides */

  // Commands 5 and 6 change the attack radius before the states see them.
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent == EVENTCODE_EDevilCommand) {
      const EDevilCommand &edc = (const EDevilCommand &)ee;
      if (edc.dctType == DCT_DECREASE_ATTACK_RADIUS) {
        if (m_fAttackRadius > 21.0f) {
          m_fAttackRadius -= 20.0f;
        }
      } else if (edc.dctType == DCT_FORCE_ATTACK_RADIUS) {
        m_fAttackRadius = edc.fAttackRadius;
        m_vStartPosition = edc.vCenter;
      }
    }
    return CEnemyBase::HandleEvent(ee);
  }

  CLightSource *GetLightSource(void)
  {
    if (IsPredictor()) {
      return NULL;
    }
    return &m_lsLightSource;
  }

  // The editor offers only devil markers.
  BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget)
  {
    return penTarget != NULL && IsDerivedFromClass(penTarget, "Devil Marker");
  }

  // The debug traces, then a fixed warm light from above.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    DebugTraces();
    vLightDirection = FLOAT3D(0.0f, 270.0f, 0.0f);
    colLight = 0xFFEB9100;
    colAmbient = 0x20202000;
    return CEntity::AdjustShadingParameters(vLightDirection, colLight, colAmbient);
  }

  void RenderParticles(void)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (m_bRenderElectricity) {
      Particles_Ghostbuster(m_vElectricitySource, m_vElectricityTarget, 24, 2.0f, 2.0f, 96.0f);
    }
    if (tmNow > m_tmFireBreathStart) {
      if (!Particles_FireBreath(this, m_vFireBreathSource, m_vFireBreathTarget, m_tmFireBreathStart,
                                m_tmFireBreathStop) &&
          tmNow > m_tmFireBreathStop) {
        m_tmFireBreathStart = DEVIL_NEVER;
      }
    }
    if (tmNow > m_tmRegenerationStart) {
      if (!Particles_Regeneration(this, m_tmRegenerationStart, m_tmRegenerationStop, 1.0f, FALSE) &&
          tmNow > m_tmRegenerationStop) {
        m_tmRegenerationStart = DEVIL_NEVER;
      }
    }
    if (m_tmDeathTime != -1.0f && tmNow > m_tmDeathTime && tmNow < m_tmDeathTime + 4.0f) {
      Particles_Regeneration(this, m_tmDeathTime, m_tmDeathTime + 2.0f, 0.25f, TRUE);
    }
    CEnemyBase::RenderParticles();
  }

  // Outside the pyramid each hit takes at most half the health, and none lands below 1000, so
  // that the devil cannot die there; its own blows and teleports never hurt it.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection)
  {
    if (dmtType == DMT_TELEPORT) {
      return;
    }
    if ((m_dsDevilState != DS_ENEMY && m_dsDevilState != DS_PYRAMID_FIGHT) || penInflictor == this) {
      return;
    }
    if (m_dsDevilState == DS_ENEMY) {
      if (en_fHealth < DEVIL_DAMAGE_THRESHOLD) {
        return;
      }
      const FLOAT fHalf = en_fHealth / 2.0f;
      if (fDamageAmmount > fHalf) {
        fDamageAmmount = fHalf;
      }
    }
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  void *GetEntityInfo(void)
  {
    return &eiDevil;
  }

  // Footfalls, then movement's own bookkeeping; the devil never rests out of the movers, so
  // that its footfalls and regeneration come every tick.
  void PostMoving(void)
  {
    ApplyFootQuake();
    CEnemyBase::PostMoving();
    en_ulFlags &= ~ENF_ATREST;
    ApplyTickRegeneration();
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TRANS("Diz Dud killed %s"), (const char *)strPlayerName);
    return str;
  }

  FLOAT GetCrushHealth(void)
  {
    return 1000.0f;
  }

  BOOL ForcesCannonballToExplode(void)
  {
    return TRUE;
  }

  // It runs the faster the farther its target is: 6 up to 75, 14 from 200 on.
  void SetSpeedsToDesiredPosition(FLOAT3D vPosDelta, FLOAT fPosDistance, BOOL bGoingToPlayer)
  {
    if (m_penEnemy != NULL) {
      const FLOAT fDistance = CalcDist(m_penEnemy);
      const FLOAT fSpeed = RunningSpeed(fDistance);
      m_fAttackRunSpeed = fSpeed;
      m_fCloseRunSpeed = fSpeed;
      if (cht_bDebugFinalBoss) {
        CPrintF("Enm dist:%g, Speed=%g\n", fDistance, fSpeed);
      }
    }
    CEnemyBase::SetSpeedsToDesiredPosition(vPosDelta, fPosDistance, bGoingToPlayer);
  }

  void StandingAnim(void)
  {
    StartModelAnim(DEVIL_ANIM_STAND, DEVIL_ANIM_LOOP | DEVIL_ANIM_NORESTART | DEVIL_ANIM_SMOOTH);
  }

  // Called every move step, it starts walking once and then keeps the walk going.
  void WalkingAnim(void)
  {
    if (m_bMPIntro) {
      return;
    }
    const INDEX iAnim = en_pmoModelObject->GetAnim();
    if (iAnim == DEVIL_ANIM_WALK) {
      return;
    }
    if (iAnim == DEVIL_ANIM_WALK_START) {
      StartModelAnim(DEVIL_ANIM_WALK, DEVIL_ANIM_LOOP | DEVIL_ANIM_SMOOTH);
    } else {
      StartModelAnim(DEVIL_ANIM_WALK_START, DEVIL_ANIM_SMOOTH);
    }
  }

  void RunningAnim(void)
  {
    WalkingAnim();
  }

  void RotatingAnim(void)
  {
    WalkingAnim();
  }

  INDEX AnimForDamage(FLOAT fDamage)
  {
    StartModelAnim(DEVIL_ANIM_BEAM, 0);
    return DEVIL_ANIM_BEAM;
  }

  INDEX AnimForDeath(void)
  {
    StartModelAnim(DEVIL_ANIM_DEATH, 0);
    return DEVIL_ANIM_DEATH;
  }

  void DeathNotify(void)
  {
    m_tmFireBreathStop = _pTimer->CurrentTick();
    m_tmRegenerationStop = _pTimer->CurrentTick();
  }

  void IdleSound(void)
  {
    PlaySound(m_soSound, SOUND_IDLE, DEVIL_SOUND_3D);
  }

  void SightSound(void)
  {
  }

  void WoundSound(void)
  {
    PlaySound(m_soSound, SOUND_WOUND, DEVIL_SOUND_3D);
  }

  void DeathSound(void)
  {
    PlaySound(m_soSound, SOUND_DEATH, DEVIL_SOUND_3D_VOLUMETRIC);
  }

  FLOAT GetLockRotationSpeed(void)
  {
    return m_aAttackRotateSpeed * 4.0f;
  }

  /*------------------------------------------------------------------------- helpers */

  static FLOAT RunningSpeed(FLOAT fDistance)
  {
    if (fDistance <= 75.0f) {
      return 6.0f;
    }
    if (fDistance >= 200.0f) {
      return 14.0f;
    }
    return 6.0f + 8.0f * (fDistance - 75.0f) / 125.0f;
  }

  void SetupLightSource(void)
  {
    CLightSource lsNew;
    lsNew.ls_ulFlags = LSF_NONPERSISTENT | LSF_DYNAMIC;
    lsNew.ls_rHotSpot = 2.0f;
    lsNew.ls_rFallOff = 8.0f;
    lsNew.ls_colColor = 0x80808000;
    lsNew.ls_plftLensFlare = NULL;
    lsNew.ls_ubPolygonIllumination = 0;
    lsNew.ls_paoAnimation = &m_aoLightAnimation;
    m_lsLightSource.ls_penEntity = this;
    m_lsLightSource.SetLightSource(lsNew);
  }

  void PlayLightAnim(INDEX iAnim, ULONG ulFlags)
  {
    if (m_aoLightAnimation.GetData() != NULL) {
      m_aoLightAnimation.PlayAnim(iAnim, ulFlags);
    }
  }

  void StartFireLaser(void)
  {
    PlayLightAnim(DEVIL_LIGHT_FIRING, DEVIL_ANIM_LOOP);
  }

  void StopFireLaser(void)
  {
    m_soSound.Stop();
    PlayLightAnim(DEVIL_LIGHT_CALM, 0);
  }

  void StartFireRocket(void)
  {
    PlayLightAnim(DEVIL_LIGHT_FIRING, DEVIL_ANIM_LOOP);
  }

  void StopFireRocket(void)
  {
    m_soSound.Stop();
    PlayLightAnim(DEVIL_LIGHT_CALM, 0);
  }

  // Up to five weapon sounds overlap, each on the next channel in turn.
  void PlayWeaponSound(SLONG idSound)
  {
    const INDEX iChannel = ((m_iNextWeaponSound % DEVIL_WEAPON_CHANNELS) + DEVIL_WEAPON_CHANNELS) % DEVIL_WEAPON_CHANNELS;
    PlaySound(MemberOf(this, _asoWeapons[iChannel]), idSound, DEVIL_SOUND_3D);
    m_iNextWeaponSound = (iChannel + 1) % DEVIL_WEAPON_CHANNELS;
  }

  void SelectRandomAnger(void)
  {
    if (IRnd() & 1) {
      m_iAngerAnim = DEVIL_ANIM_ANGRY1;
      m_iAngerSound = SOUND_ANGER01;
    } else {
      m_iAngerAnim = DEVIL_ANIM_ANGRY2;
      m_iAngerSound = SOUND_ANGER02;
    }
  }

  // The screen shake around the devil, on the world settings controller.
  void ShakeItBaby(FLOAT tmStart, FLOAT fPower)
  {
    StartScreenShake(this, tmStart, PoweredShake(fPower, 400.0f, 3.0f, FALSE));
  }

  void ShakeItFarBaby(FLOAT tmStart, FLOAT fPower)
  {
    StartScreenShake(this, tmStart, PoweredShake(fPower, 2048.0f, 2.0f, FALSE));
  }

  void InflictHoofDamage(const FLOAT3D &vOffset)
  {
    const FLOAT3D vCenter = GetPlacement().pl_vPosition + GetRotationMatrix() * vOffset;
    InflictRangeDamage(this, DMT_IMPACT, DEVIL_HOOF_DAMAGE, vCenter, DEVIL_HOOF_RANGE, DEVIL_HOOF_RANGE);
  }

  // Each walking cycle (animation 21, and its stop, 22) lands two feet at fixed times after its
  // start; each footfall hurts what stands there, shakes the ground and sounds, once.
  void ApplyFootQuake(void)
  {
    CModelObject *pmo = en_pmoModelObject;
    const FLOAT tmNow = _pTimer->CurrentTick();
    const FLOAT fLength = pmo->GetAnimLength(DEVIL_ANIM_WALK);
    const BOOL bPending = pmo->ao_tmStart > tmNow;
    FLOAT tmOrigin, fLeft, fRight;
    if (bPending && pmo->ao_iPreviousAnim == DEVIL_ANIM_WALK) {
      tmOrigin = pmo->ao_tmStart - fLength;
      fLeft = 0.4f;
      fRight = 2.05f;
    } else if (!bPending && pmo->GetAnim() == DEVIL_ANIM_WALK) {
      tmOrigin = pmo->ao_tmStart;
      fLeft = 0.4f;
      fRight = 2.05f;
    } else if (bPending && pmo->ao_iPreviousAnim == DEVIL_ANIM_WALK_STOP) {
      tmOrigin = pmo->ao_tmStart - fLength;
      fLeft = 0.6f;
      fRight = 1.7f;
    } else if (!bPending && pmo->GetAnim() == DEVIL_ANIM_WALK_STOP) {
      tmOrigin = pmo->ao_tmStart;
      fLeft = 0.6f;
      fRight = 1.7f;
    } else {
      return;
    }
    // a cycle without length has no footfalls
    if (tmOrigin == -1.0f || !(fLength > 0.0f)) {
      return;
    }
    CWorldSettingsController *pwsc = GetWSC(this);
    if (pwsc == NULL) {
      return;
    }
    const FLOAT tmCycle = tmOrigin + fLength * (FLOAT)(INDEX)((tmNow - tmOrigin) / fLength);
    const FLOAT tmRight = tmCycle + fRight;
    const FLOAT tmLeft = tmCycle + fLeft;
    if (tmNow >= tmRight && tmRight - 0.1f > pwsc->m_tmShakeStarted) {
      InflictHoofDamage(FLOAT3D(-20.1153f, 4.322975f, 14.619849f));
      ShakeItBaby(tmRight, 1.0f);
      PlaySound(m_soChannel2, SOUND_WALK_RIGHT, DEVIL_SOUND_3D);
    } else if (tmNow >= tmLeft && tmLeft - 0.1f > pwsc->m_tmShakeStarted) {
      InflictHoofDamage(FLOAT3D(18.73625f, 3.883565f, 3.7712648f));
      ShakeItBaby(tmLeft, 1.0f);
      PlaySound(m_soChannel1, SOUND_WALK_LEFT, DEVIL_SOUND_3D);
    }
  }

  void StopFireBreathParticles(void)
  {
    m_tmFireBreathStop = _pTimer->CurrentTick();
  }

  void StopRegenerationParticles(void)
  {
    m_tmRegenerationStop = _pTimer->CurrentTick();
  }

  void TurnOnPhysics(void)
  {
    SetPhysicsFlags(0x40000207);
    SetCollisionFlags(0x37C02);
  }

  void TurnOffPhysics(void)
  {
    SetPhysicsFlags(0x40000205);
    SetCollisionFlags(0x200810);
  }

  void AddLowerWeapons(void)
  {
    AddAttachmentToModel(this, *en_pmoModelObject, 0, MODEL_LASER, TEXTURE_LASER, 0, 0, 0);
    AddAttachmentToModel(this, *en_pmoModelObject, 1, MODEL_PROJECTILEGUN, TEXTURE_PROJECTILEGUN, 0, 0, 0);
    en_pmoModelObject->StretchModel(FLOAT3D(DEVIL_STRETCH, DEVIL_STRETCH, DEVIL_STRETCH));
  }

  void AddUpperWeapons(void)
  {
    AddAttachmentToModel(this, *en_pmoModelObject, 3, MODEL_ROCKETLAUNCHER, TEXTURE_ROCKETLAUNCHER, 0, 0, 0);
    AddAttachmentToModel(this, *en_pmoModelObject, 2, MODEL_ELECTRICITYGUN, TEXTURE_ELECTRICITYGUN, 0, 0, 0);
    en_pmoModelObject->StretchModel(FLOAT3D(DEVIL_STRETCH, DEVIL_STRETCH, DEVIL_STRETCH));
  }

  void RemoveWeapons(void)
  {
    for (INDEX i = 0; i < 4; i++) {
      RemoveAttachmentFromModel(*en_pmoModelObject, i);
    }
  }

  // The current weapon's place on the devil's body; none outside the four weapons.
  FLOAT3D GetWeaponPositionRelative(void)
  {
    if (m_iCurrentWeapon < 0 || m_iCurrentWeapon > 3) {
      return FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    return _avDevilWeaponPosition[m_iCurrentWeapon];
  }

  FLOAT3D GetWeaponPositionAbsolute(void)
  {
    return GetPlacement().pl_vPosition + GetRotationMatrix() * GetWeaponPositionRelative();
  }

  FLOAT3D GetMuzzleOffset(void)
  {
    if (m_iCurrentWeapon < 0 || m_iCurrentWeapon > 3) {
      return FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    return _avDevilMuzzleOffset[m_iCurrentWeapon];
  }

  // The muzzle in the devil's frame: the weapon turned by its aim.
  FLOAT3D GetFireingPositionRelative(void)
  {
    FLOATmatrix3D mWeapon;
    MakeRotationMatrixFast(mWeapon, WeaponAngles());
    return GetWeaponPositionRelative() + mWeapon * GetMuzzleOffset();
  }

  FLOAT3D GetFireingPositionAbsolute(void)
  {
    return GetPlacement().pl_vPosition + GetRotationMatrix() * GetFireingPositionRelative();
  }

  // The current weapon's aim pitch.
  FLOAT GetWeaponPitch(void)
  {
    return WeaponAngles()(2);
  }

  // The target's velocity, none for an entity that does not move; called with a target only.
  FLOAT3D TargetVelocity(void)
  {
    CEntity *pen = m_penEnemy;
    if (!(pen->GetPhysicsFlags() & EPF_ISMOVABLE)) {
      return FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    return ((CMovableEntity *)pen)->en_vCurrentTranslation;
  }

  // One predicted shot of the current weapon.
  void FirePredicted(SLONG idSound, FLOAT fSpeed, enum ProjectileType eType, FLOAT fPrediction, FLOAT aPitch)
  {
    PlayWeaponSound(idSound);
    if (m_penEnemy != NULL) {
      const FLOAT3D vRelative = GetFireingPositionRelative();
      const FLOAT3D vAbsolute = GetFireingPositionAbsolute();
      m_vDesiredPosition = CalculatePredictedPosition(vAbsolute, m_penEnemy->GetPlacement().pl_vPosition, fSpeed,
                                                      TargetVelocity() * fPrediction, GetPlacement().pl_vPosition(2));
      ShootPredictedProjectile(eType, m_vDesiredPosition, vRelative, ANGLE3D(0.0f, aPitch, 0.0f));
    }
    PlayLightAnim(DEVIL_LIGHT_FIRING, DEVIL_ANIM_LOOP);
  }

  void FireOneLaser(FLOAT fPrediction, FLOAT aPitch)
  {
    FirePredicted(SOUND_LASER, 100.0f, PT_DEVIL_LASER, fPrediction, aPitch);
  }

  void FireOneRocket(FLOAT fPrediction)
  {
    FirePredicted(SOUND_ROCKETLAUNCHER, 60.0f, PT_DEVIL_ROCKET, fPrediction, 0.0f);
  }

  // A lava bomb lobbed at the target's body from the current weapon.
  void F_FirePredictedProjectile(void)
  {
    PlayWeaponSound(SOUND_LAVABOMB);
    if (m_penEnemy == NULL) {
      return;
    }
    const FLOAT3D vRelative = GetFireingPositionRelative();
    const FLOAT3D vAbsolute = GetFireingPositionAbsolute();
    const FLOAT aPitch = GetWeaponPitch();
    FLOAT fLaunchSpeed = 0.0f;
    FLOAT aRelativeHeading = 0.0f;
    CalculateAngularLaunchParams(vAbsolute, 0.0f, m_penEnemy->GetPlacement().pl_vPosition, TargetVelocity(), aPitch,
                                 fLaunchSpeed, aRelativeHeading);
    const EntityInfo *pei = (const EntityInfo *)m_penEnemy->GetEntityInfo();
    FLOAT3D vTarget;
    GetEntityInfoPosition(m_penEnemy, pei == NULL ? NULL : &pei->vTargetCenter(1), vTarget);
    CPlacement3D plProjectile;
    PrepareFreeFlyingProjectile(plProjectile, vTarget, vRelative, ANGLE3D(aRelativeHeading, aPitch, 0.0f));
    CEntityPointer penProjectile = CreateEntity(plProjectile, CLASS_PROJECTILE);
    ELaunchProjectile eLaunch;
    eLaunch.penLauncher = this;
    eLaunch.prtType = PT_LAVAMAN_BIG_BOMB;
    eLaunch.fSpeed = fLaunchSpeed;
    penProjectile->Initialize(eLaunch);
  }

  CEntity *GetAction(void)
  {
    return m_penAction;
  }

  // Health comes back every tick, the faster the lower it is; below 5000 the devil asks itself
  // for a regeneration impulse instead. The kill cheat of a single-player game ends it here
  // (not while an impulse runs: the cheat then waits for its end).
  void ApplyTickRegeneration(void)
  {
    if (m_dsDevilState == DS_REGENERATION_IMPULSE) {
      return;
    }
    if (cht_bKillFinalBoss && GetSessionWord(4) != 0) {
      cht_bKillFinalBoss = 0;
      en_fHealth = -1.0f;
      SendEvent(EDeath());
      return;
    }
    const FLOAT fHealth = en_fHealth;
    if (fHealth <= 0.0f || fHealth >= 15000.0f) {
      return;
    }
    if (_pTimer->CurrentTick() - m_tmHitBySpaceShipBeam < DEVIL_BEAM_PAUSE) {
      return;
    }
    if (fHealth < DEVIL_IMPULSE_HEALTH) {
      SendEvent(ERegenerationImpuls());
      return;
    }
    FLOAT fPerSecond;
    if (fHealth < 7500.0f) {
      fPerSecond = 295.9f * 0.75f;
    } else if (fHealth < 10000.0f) {
      fPerSecond = 180.0f * 0.75f;
    } else {
      fPerSecond = 180.0f * 0.25f;
    }
    en_fHealth = fHealth + fPerSecond * _pTimer->TickQuantum;
  }

  /*--------------------------------------------------------------------- debug traces */

  void DebugTraces(void)
  {
    if (cht_bDebugFinalBoss) {
      if (m_dsDevilState != m_dsLastDebugState) {
        m_dsLastDebugState = m_dsDevilState;
        CPrintF("New devil state: %s\n", DevilState_enum.NameForValue(INDEX(m_dsDevilState)));
      }
      if (m_dapAttackPower != m_dapLastDebugAttackPower) {
        m_dapLastDebugAttackPower = m_dapAttackPower;
        CPrintF("New attack power: %s\n", DevilAttackPower_enum.NameForValue(INDEX(m_dapAttackPower)));
      }
      if (m_vStartPosition != vLastStartPosition || m_fAttackRadius != vLastAttackRadius) {
        vLastStartPosition = m_vStartPosition;
        vLastAttackRadius = m_fAttackRadius;
        CPrintF("Coordinate of attack (%g, %g, %g), Radius of attack: %g\n", m_vStartPosition(1),
                m_vStartPosition(2), m_vStartPosition(3), m_fAttackRadius);
      }
    }
    if (cht_bDebugFinalBossAnimations) {
      DebugAnimations();
    }
    if (cht_bDumpFinalBossData) {
      cht_bDumpFinalBossData = 0;
      DumpData();
    }
  }

  void DebugAnimations(void)
  {
    CModelObject *pmo = en_pmoModelObject;
    INDEX iShown = pmo->GetAnim();
    INDEX iNext = -1;
    if (pmo->ao_tmStart > _pTimer->CurrentTick()) {
      iShown = pmo->ao_iPreviousAnim;
      iNext = pmo->GetAnim();
    }
    if (iShown == m_iLastDebugAnim && iNext == m_iLastDebugNextAnim) {
      return;
    }
    CAnimInfo aiShown;
    pmo->GetAnimInfo(iShown, aiShown);
    CTString strNext = ".....";
    if (iNext != -1) {
      CAnimInfo aiNext;
      pmo->GetAnimInfo(iNext, aiNext);
      strNext = aiNext.ai_AnimName;
    }
    CPrintF("Time: %-10g %20s, %s\n", _pTimer->GetLerpedCurrentTick(), aiShown.ai_AnimName, (const char *)strNext);
    m_iLastDebugAnim = iShown;
    m_iLastDebugNextAnim = iNext;
  }

  void DumpData(void)
  {
    CPrintF("\n\n\n\n\n\n\n");
    CPrintF("Devil class data ...................\n");
    CPrintF("\n\n");
    CPrintF("Attack power: %s\n", DevilAttackPower_enum.NameForValue(INDEX(m_dapAttackPower)));
    CPrintF("Devil state: %s\n", DevilState_enum.NameForValue(INDEX(m_dsDevilState)));
    CPrintF("m_fFireTime = %g\n", m_fFireTime);
    CPrintF("m_iFiredProjectiles = %d\n", m_iFiredProjectiles);
    CPrintF("m_iToFireProjectiles = %d\n", m_iToFireProjectiles);
    CPrintF("m_tmLastPause = %g\n", m_tmLastPause);
    CPrintF("m_fPauseStretcher = %g\n", m_fPauseStretcher);
    CPrintF("m_tmLastAngry = %g\n", m_tmLastAngry);
    CPrintF("m_bHasUpperWeapons = %d\n", m_bHasUpperWeapons);
    CPrintF("m_fAdjustWeaponTime = %g\n", m_fAdjustWeaponTime);
    CPrintF("m_bWasOnceInMainLoop = %d\n", m_bWasOnceInMainLoop);
    CPrintF("m_tmHitBySpaceShipBeam = %g\n", m_tmHitBySpaceShipBeam);
    CPrintF("m_fLastWalkTime = %g\n", m_fLastWalkTime);
    CPrintF("m_tmFireBreathStart = %g\n", m_tmFireBreathStart);
    CPrintF("m_tmFireBreathStop = %g\n", m_tmFireBreathStop);
    CPrintF("m_tmRegenerationStart = %g\n", m_tmRegenerationStart);
    CPrintF("m_tmRegenerationStop = %g\n", m_tmRegenerationStop);
    CPrintF("m_tmNextFXTime = %g\n", m_tmNextFXTime);
    CPrintF("m_tmDeathTime = %g\n", m_tmDeathTime);
    CPrintF("Health = %g\n", en_fHealth);
    CPrintF("\n\n\n\n\n\n\n");
    CPrintF("Enemy base data ...................\n");
    CPrintF("\n\n");
    CPrintF("m_ttTarget (type): %d\n", INDEX(m_ttTarget));
    CPrintF("m_penWatcher %x\n", DevilDumpID(m_penWatcher));
    CPrintF("m_penEnemy %x, enemy name: %s\n", DevilDumpID(m_penEnemy), DevilDumpName(m_penEnemy));
    CPrintF("m_vStartPosition (%g, %g, %g)\n", m_vStartPosition(1), m_vStartPosition(2), m_vStartPosition(3));
    CPrintF("m_vStartDirection (%g, %g, %g)\n", m_vStartDirection(1), m_vStartDirection(2), m_vStartDirection(3));
    CPrintF("m_bOnStartPosition = %d\n", m_bOnStartPosition);
    CPrintF("m_fFallHeight = %g\n", m_fFallHeight);
    CPrintF("m_fStepHeight = %g\n", m_fStepHeight);
    CPrintF("m_fSenseRange = %g\n", m_fSenseRange);
    CPrintF("m_fViewAngle = %g\n", m_fViewAngle);
    CPrintF("m_fWalkSpeed = %g\n", m_fWalkSpeed);
    CPrintF("m_aWalkRotateSpeed = %g\n", m_aWalkRotateSpeed);
    CPrintF("m_fAttackRunSpeed = %g\n", m_fAttackRunSpeed);
    CPrintF("m_aAttackRotateSpeed = %g\n", m_aAttackRotateSpeed);
    CPrintF("m_fCloseRunSpeed = %g\n", m_fCloseRunSpeed);
    CPrintF("m_aCloseRotateSpeed = %g\n", m_aCloseRotateSpeed);
    CPrintF("m_fAttackDistance = %g\n", m_fAttackDistance);
    CPrintF("m_fCloseDistance = %g\n", m_fCloseDistance);
    CPrintF("m_fAttackFireTime = %g\n", m_fAttackFireTime);
    CPrintF("m_fCloseFireTime = %g\n", m_fCloseFireTime);
    CPrintF("m_fStopDistance = %g\n", m_fStopDistance);
    CPrintF("m_fIgnoreRange = %g\n", m_fIgnoreRange);
    CPrintF("m_fLockOnEnemyTime = %g\n", m_fLockOnEnemyTime);
    CPrintF("m_fMoveTime = %g\n", m_fMoveTime);
    CPrintF("m_vDesiredPosition (%g, %g, %g)\n", m_vDesiredPosition(1), m_vDesiredPosition(2), m_vDesiredPosition(3));
    CPrintF("m_dtDestination: %s\n", DestinationType_enum.NameForValue(INDEX(m_dtDestination)));
    CPrintF("m_penPathMarker %x\n", DevilDumpID(m_penPathMarker));
    CPrintF("m_vPlayerSpotted (%g, %g, %g)\n", m_vPlayerSpotted(1), m_vPlayerSpotted(2), m_vPlayerSpotted(3));
    CPrintF("m_fMoveFrequency = %g\n", m_fMoveFrequency);
    CPrintF("m_fMoveSpeed = %g\n", m_fMoveSpeed);
    CPrintF("m_aRotateSpeed = %g\n", m_aRotateSpeed);
    CPrintF("m_fLockStartTime = %g\n", m_fLockStartTime);
    CPrintF("m_fRangeLast = %g\n", m_fRangeLast);
    CPrintF("m_fShootTime = %g\n", m_fShootTime);
    CPrintF("m_fAttackRadius = %g\n", m_fAttackRadius);
    CPrintF("m_tmGiveUp = %g\n", m_tmGiveUp);
    CPrintF("m_fActivityRange = %g\n", m_fActivityRange);
    CPrintF("m_penMarker %x, marker name: %s\n", DevilDumpID(m_penMarker), DevilDumpName(m_penMarker));
    CPrintF("m_penMainMusicHolder %x, MainMusicHolder name: %s\n", DevilDumpID(m_penMainMusicHolder),
            DevilDumpName(m_penMainMusicHolder));
    CPrintF("m_tmLastFussTime = %g\n", m_tmLastFussTime);
    CPrintF("m_iScore = %d\n", INDEX(m_iScore));
    CPrintF("m_fMaxHealth = %g\n", m_fMaxHealth);
    CPrintF("m_bBoss = %d\n", m_bBoss);
    CPrintF("m_fSpiritStartTime = %g\n", m_fSpiritStartTime);
    CPrintF("m_tmSpraySpawned = %g\n", m_tmSpraySpawned);
    CPrintF("m_fSprayDamage = %g\n", m_fSprayDamage);
    CPrintF("m_fMaxDamageAmmount  = %g\n", m_fMaxDamageAmmount);
  }

  /*------------------------------------------------------------------------ the tour */

  // The marker at m_penAction, or NULL when it is none or no devil marker.
  CEntity *ActionMarker(void)
  {
    CEntity *pen = m_penAction;
    if (pen == NULL || !IsDerivedFromClass(pen, "Devil Marker")) {
      return NULL;
    }
    return pen;
  }

  INDEX ActionType(void)
  {
    CDevilMarker *pdm = (CDevilMarker *)ActionMarker();
    return pdm == NULL ? INDEX(DAT_NONE) : INDEX(pdm->m_datAction);
  }

  // The tour goes on to the marker's target and triggers what that marker names; it ends, with
  // a warning, when the target is no devil marker.
  BOOL TakeNextAction(void)
  {
    CDevilMarker *pdm = (CDevilMarker *)ActionMarker();
    CEntity *penNext = pdm == NULL ? NULL : (CEntity *)pdm->m_penTarget;
    if (penNext == NULL || !IsDerivedFromClass(penNext, "Devil Marker")) {
      CPrintF("Devil: the city tour ends at marker %s, which leads to no devil marker\n",
              pdm == NULL ? "<none>" : (const char *)pdm->GetName());
      m_penAction = penNext;
      return FALSE;
    }
    m_penAction = penNext;
    CDevilMarker *pdmNext = (CDevilMarker *)penNext;
    if (pdmNext->m_penTrigger != NULL) {
      SendToTarget(pdmNext->m_penTrigger, EET_TRIGGER_EVENT, NULL);
    }
    return TRUE;
  }

  // What the tour waits after an action: a "Wait" stands its lengths of the standing animation,
  // the others have waited already. So that a ring of actions that take no time cannot spin,
  // after 32 of them in a row one tick passes.
  FLOAT TourWait(void)
  {
    m_tmTourWait = 0.0f;
    if (ActionType() == DAT_WAIT) {
      m_tmTourWait = GetAnimLength(DEVIL_ANIM_STAND) * ((CDevilMarker *)ActionMarker())->m_iWaitIdles;
    }
    if (m_tmTourWait > 0.0f || _pTimer->CurrentTick() != m_tmActionStarted) {
      m_ctInstantActions = 0;
      return m_tmTourWait;
    }
    m_ctInstantActions++;
    if (m_ctInstantActions >= DEVIL_INSTANT_ACTIONS) {
      m_ctInstantActions = 0;
      m_tmTourWait = DEVIL_TICK;
    }
    return m_tmTourWait;
  }

  // What is left of the model's animation's current cycle.
  FLOAT CurrentAnimLeft(void)
  {
    return GetCurrentAnimLength() - GetPassedTime();
  }

  // One blow of a "Punch" or a "Smash" at the marker's destroy target.
  void DestroyTarget(BOOL bSecond, const FLOAT3D &vDirection)
  {
    CDevilMarker *pdm = (CDevilMarker *)ActionMarker();
    if (pdm == NULL) {
      return;
    }
    CEntity *penTarget = bSecond ? pdm->m_penDestroyTarget2 : pdm->m_penDestroyTarget1;
    if (penTarget == NULL) {
      return;
    }
    EBrushDestroyedByDevil ebdd;
    ebdd.vDamageDir = vDirection;
    penTarget->SendEvent(ebdd);
  }

  /*------------------------------------------------------------------ the ranged attacks */

  // Whether now is a tick or more before the time; tick times summed in floats may come out a
  // hair below the time of the tick they should equal.
  BOOL IsBefore(FLOAT tm)
  {
    return _pTimer->CurrentTick() < tm - DEVIL_TICK * 0.5f;
  }

  // The current weapon's attachment on the model, NULL when the devil does not hold it.
  CAttachmentModelObject *WeaponAttachment(void)
  {
    return en_pmoModelObject->GetAttachmentModel(m_iCurrentWeapon);
  }

  // The current weapon's heading and pitch relative to its place on the body, 0 without it.
  ANGLE3D WeaponAngles(void)
  {
    CAttachmentModelObject *pamo = WeaponAttachment();
    return pamo == NULL ? ANGLE3D(0.0f, 0.0f, 0.0f) : pamo->amo_plRelative.pl_aOrientation;
  }

  // One step of an aiming turn: the steps added (or taken away) once.
  void TurnWeapon(FLOAT fSign)
  {
    CAttachmentModelObject *pamo = WeaponAttachment();
    if (pamo == NULL) {
      return;
    }
    pamo->amo_plRelative.pl_aOrientation(1) += fSign * m_fWeaponHeadingStep;
    pamo->amo_plRelative.pl_aOrientation(2) += fSign * m_fWeaponPitchStep;
  }

  // The steps of an aiming turn of the current weapon towards the target, over
  // m_fAdjustWeaponTime; with the target gone the weapon keeps its angles.
  void StartWeaponAim(void)
  {
    m_fFireTime = _pTimer->CurrentTick() + m_fAdjustWeaponTime;
    const ANGLE3D aNow = WeaponAngles();
    FLOAT aHeading = aNow(1);
    FLOAT aPitch = aNow(2);
    if (m_penEnemy != NULL) {
      FLOAT3D vDirection = m_penEnemy->GetPlacement().pl_vPosition - GetWeaponPositionAbsolute();
      vDirection.SafeNormalize();
      ANGLE3D aDirection;
      DirectionVectorToAngles(vDirection, aDirection);
      CPlacement3D plAim(FLOAT3D(0.0f, 0.0f, 0.0f), aDirection);
      plAim.AbsoluteToRelative(GetPlacement());
      aHeading = plAim.pl_aOrientation(1);
      aPitch = plAim.pl_aOrientation(2);
      // the projectile gun lobs: -30 degrees at point-blank range, up to 20 from 250 on
      if (m_iCurrentWeapon == 1) {
        const FLOAT fNear = CalcDist(m_penEnemy) / 250.0f;
        aPitch = 20.0f - 50.0f * (1.0f - (fNear < 1.0f ? fNear : 1.0f));
      }
    }
    const FLOAT fSteps = m_fAdjustWeaponTime / _pTimer->TickQuantum;
    m_fWeaponHeadingStep = (aHeading - aNow(1)) / fSteps;
    m_fWeaponPitchStep = (aPitch - aNow(2)) / fSteps;
  }

  // The steps that bring the current weapon back to heading and pitch 0 in a quarter second.
  void StartWeaponStraightening(void)
  {
    const FLOAT fSteps = 0.25f / _pTimer->TickQuantum;
    const ANGLE3D aNow = WeaponAngles();
    m_fFireTime = _pTimer->CurrentTick() + 0.25f;
    m_fWeaponHeadingStep = aNow(1) / fSteps;
    m_fWeaponPitchStep = aNow(2) / fSteps;
  }

  // A burst ends after its cycle once the target is out of the frontal cone, or gone.
  void EndBurstOutsideCone(void)
  {
    if (!IsInFrustum(m_penEnemy, DEVIL_COS_30)) {
      m_iFiredProjectiles = 10000;
    }
  }

  // The point of the target that aims take, its position when it has no entity info; the
  // devil's own position without a target.
  FLOAT3D EnemyTargetPoint(void)
  {
    if (m_penEnemy == NULL) {
      return GetPlacement().pl_vPosition;
    }
    const EntityInfo *pei = (const EntityInfo *)m_penEnemy->GetEntityInfo();
    FLOAT3D vTarget;
    GetEntityInfoPosition(m_penEnemy, pei == NULL ? NULL : &pei->vTargetCenter(1), vTarget);
    return vTarget;
  }

  // The electricity beam before it lights: from the muzzle to where the target is now.
  void AimElectricity(void)
  {
    m_vElectricitySource = GetFireingPositionAbsolute();
    m_vElectricityTarget = EnemyTargetPoint();
  }

  void LightElectricity(void)
  {
    m_bRenderElectricity = TRUE;
    m_tmPhaseStart = _pTimer->CurrentTick();
    m_tmNextFXTime = _pTimer->CurrentTick() - _pTimer->TickQuantum;
    PlayWeaponSound(SOUND_GHOSTBUSTER);
  }

  // One tick of the beam: its end trails the target, hurts what the beam meets and now and then
  // leaves an effect on the ground.
  void ElectricityTick(void)
  {
    const FLOAT3D vTarget = EnemyTargetPoint();
    if (m_penEnemy != NULL && (vTarget - m_vElectricityTarget).Length() > 1.0f) {
      FLOAT3D vStep = vTarget - m_vElectricityTarget;
      vStep.SafeNormalize();
      m_vElectricityTarget += vStep * (10.0f * _pTimer->TickQuantum);
    }
    CCastRay crRay(this, m_vElectricitySource, m_vElectricityTarget);
    crRay.cr_ttModelTest = CRT_COLLISIONBOX;
    crRay.cr_bStopAtTranslucentPassable = FALSE;
    GetWorld()->CastRay(crRay);
    if (crRay.cr_penHit != NULL) {
      FLOAT3D vDirection = m_vElectricitySource - m_vElectricityTarget;
      vDirection.SafeNormalize();
      InflictDirectDamage(crRay.cr_penHit, this, DMT_BULLET, 2.0f * 50.0f * _pTimer->TickQuantum,
                          FLOAT3D(0.0f, 0.0f, 0.0f), vDirection);
    }
    if (_pTimer->CurrentTick() > m_tmNextFXTime) {
      m_tmNextFXTime = _pTimer->CurrentTick() + 0.125f + 0.125f * FRnd();
      CEntityPointer penEffector =
          CreateEntity(CPlacement3D(m_vElectricityTarget, ANGLE3D(0.0f, 0.0f, 0.0f)), CLASS_EFFECTOR);
      ESpawnEffector ese;
      ese.eetType = EET_HIT_GROUND;
      ese.vDamageDir = FLOAT3D(0.0f, 2.0f, 0.0f);
      ese.tmLifeTime = 6.0f;
      ese.fSize = 0.025f;
      penEffector->Initialize(ese);
    }
  }

  // The fire breath shows from the mouth to below the target until it is stopped.
  void StartFireBreath(void)
  {
    PlaySound(m_soChannel2, SOUND_ATTACK_BREATH, DEVIL_SOUND_3D_LOOP);
    m_tmFireBreathStart = _pTimer->CurrentTick();
    m_tmFireBreathStop = DEVIL_NEVER;
    m_vFireBreathSource = GetPlacement().pl_vPosition + GetRotationMatrix() * DEVIL_MOUTH;
    m_vFireBreathTarget = m_penEnemy == NULL ? m_vFireBreathSource
                                             : m_penEnemy->GetPlacement().pl_vPosition + FLOAT3D(0.0f, -20.0f, 0.0f);
  }

  // The breath's shots fan out: shot i at heading 10 cos(60 i), pitch -20 sin(30 i) degrees.
  void FireBreathProjectile(void)
  {
    const FLOAT fShot = (FLOAT)m_iFiredProjectiles;
    const ANGLE3D aShot(10.0f * Cos(fShot * 60.0f), -20.0f * Sin(fShot * 30.0f), 0.0f);
    ShootProjectile(PT_DEVIL_GUIDED_PROJECTILE, DEVIL_MOUTH, aShot);
    PlayWeaponSound(SOUND_BREATH_PROJECTILE);
  }

  // One laser shot: odd shots lead the target by its whole motion, even ones by a random eighth
  // at most either way; both numbers are drawn for every shot.
  void FireLaserShot(void)
  {
    const FLOAT fLead = FRnd();
    const FLOAT fPitch = FRnd();
    FireOneLaser((m_iFiredProjectiles & 1) ? 1.0f : 0.25f * (fLead - 0.5f), fPitch - 0.5f);
    m_iFiredProjectiles++;
  }

  // The close blow: the target itself only when it stands within the close distance, and what
  // stands at the hoof in any case.
  void InflictCloseBlow(void)
  {
    if (m_penEnemy != NULL && CalcDist(m_penEnemy) < m_fCloseDistance) {
      InflictDirectDamage(m_penEnemy, this, DMT_IMPACT, DEVIL_HOOF_DAMAGE, m_penEnemy->GetPlacement().pl_vPosition,
                          FLOAT3D(0.0f, 1.0f, 0.0f));
    }
    InflictHoofDamage(FLOAT3D(-7.45105f, 4.22315f, -14.72125f));
  }

  /*------------------------------------------------------------- pyramid, death, main loop */

  // The player to credit becomes the soft target, unless it is the target already.
  void TargetPlayerToCredit(void)
  {
    CEntity *penPlayer = FixupCausedToPlayer(this, m_penEnemy, FALSE);
    if (penPlayer != m_penEnemy) {
      SetTargetSoft(penPlayer);
    }
  }

  // The lowered heading of one tick of the turn at the end of the jump into the pyramid.
  void TurnInPyramid(void)
  {
    CPlacement3D pl = GetPlacement();
    pl.pl_aOrientation(1) -= 50.0f * _pTimer->TickQuantum;
    SetPlacement(pl);
  }

  // The end of both entries into the pyramid.
  void FightInPyramid(void)
  {
    m_dsDevilState = DS_PYRAMID_FIGHT;
    m_dapAttackPower = DAP_MEDIUM_POWER;
    m_fAttackRadius = 1000000.0f;
    m_fAttackRunSpeed = 8.0f;
  }

  // The white glare of the death, a second long, 1.5 s after the death particles start.
  void StartDeathGlare(void)
  {
    CWorldSettingsController *pwsc = GetWSC(this);
    if (pwsc == NULL) {
      return;
    }
    pwsc->m_colGlare = 0xFFFFFF00;
    pwsc->m_tmGlaringStarted = _pTimer->CurrentTick() + 1.5f;
    pwsc->m_tmGlaringEnded = pwsc->m_tmGlaringStarted + 1.0f;
    pwsc->m_fGlaringFadeInRatio = 0.2f;
    pwsc->m_fGlaringFadeOutRatio = 0.7f;
  }

  // Every sound channel of the devil heard from afar; the never played third keeps its own.
  void SetSoundParameters(void)
  {
    for (INDEX i = 0; i < 6; i++) {
      MemberOf(this, _asoLoud[i]).Set3DParameters(1000.0f, 500.0f, 2.0f, 1.0f);
    }
    for (INDEX i = 0; i < DEVIL_WEAPON_CHANNELS; i++) {
      MemberOf(this, _asoWeapons[i]).Set3DParameters(1000.0f, 500.0f, 1.0f, 1.0f);
    }
  }

  // The weapon Fire chooses (0 the projectile gun, 1 the laser, 2 the breath, 3 the rockets, 4
  // the electricity): any of five with the upper weapons, else one of the first three, drawn a
  // second time.
  INDEX ChooseRangedAttack(void)
  {
    const ULONG ulFirst = IRnd();
    if (m_bHasUpperWeapons) {
      return INDEX(ulFirst % 5);
    }
    return INDEX(IRnd() % 3);
  }

  void CreateHitGroundEffector(void)
  {
    CEntityPointer penEffector = CreateEntity(GetPlacement(), CLASS_EFFECTOR);
    ESpawnEffector ese;
    ese.eetType = EET_HIT_GROUND;
    ese.vDamageDir = FLOAT3D(0.0f, 2.0f, 0.0f);
    ese.tmLifeTime = 6.0f;
    ese.fSize = 1.0f;
    penEffector->Initialize(ese);
  }

procedures:
  // The ids saved games hold stay put: each state takes the next id after the continuations of
  // the one before it, in this order.

  // The walk to the marker at m_penAction, in steps of a quarter second, until it is within 15
  // in the plane or its time is up.
  WalkTo() {   // 0x14C0003
    autocall WaitCurrentAnimEnd() EReturn;
    WalkingAnim();
    m_vDesiredPosition = m_penAction->GetPlacement().pl_vPosition;
    m_fMoveFrequency = 0.25f;
    m_fMoveSpeed = 15.0f;
    m_aRotateSpeed = 60.0f;
    m_fMoveTime = _pTimer->CurrentTick() + CalcDistanceInPlaneToDestination() / m_fMoveSpeed + 5.0f;
    while (CalcDistanceInPlaneToDestination() > m_fMoveSpeed * m_fMoveFrequency * DEVIL_WALK_REACH &&
           m_fMoveTime > _pTimer->CurrentTick()) {
      wait(m_fMoveFrequency) {
        on (EBegin) : {
          MovementAnimation(SetDesiredMovement());
          resume;
        }
        on (ETimer) : { stop; }
        otherwise () : { pass; }
      }
    }
    StopMoving();
    return EReturn();
  }

  // The tour of the city: each marker's action, then on to its target.
  DestroyCity() {   // 0x14C000A
    m_soSound.Set3DParameters(1000.0f, 500.0f, 3.0f, 1.0f);
    m_ctInstantActions = 0;
    while (TRUE) {
      if (ActionMarker() == NULL) {
        CPrintF("Devil: the city tour ends: its action is no devil marker\n");
        return EReturn();
      }
      m_tmActionStarted = _pTimer->CurrentTick();
      if (ActionType() == DAT_WALK) {
        autocall WalkTo() EReturn;
      } else if (ActionType() == DAT_RISE) {
        autocall Rise() EReturn;
      } else if (ActionType() == DAT_ROAR) {
        SelectRandomAnger();
        autocall Angry() EReturn;
      } else if (ActionType() == DAT_HIT_GROUND) {
        autocall HitGround() EReturn;
      } else if (ActionType() == DAT_JUMP) {
        // on at once
      } else if (ActionType() == DAT_WAIT) {
        autocall WaitCurrentAnimEnd() EReturn;
        StartModelAnim(DEVIL_ANIM_STAND, 0);
      } else if (ActionType() == DAT_STOP_DESTROYING) {
        return EReturn();
      } else if (ActionType() == DAT_PUNCH) {
        autocall Punch() EReturn;
      } else if (ActionType() == DAT_SMASH) {
        autocall Smash() EReturn;
      } else {
        // the command actions and the obsolete ones stand once
        StartModelAnim(DEVIL_ANIM_STAND, 0);
        autowait(GetAnimLength(DEVIL_ANIM_STAND));
      }
      if (TourWait() > 0.0f) {
        autowait(m_tmTourWait);
      }
      if (!TakeNextAction()) {
        return EReturn();
      }
    }
  }

  // Until the playing animation comes to its end.
  WaitCurrentAnimEnd() {   // 0x14C0032
    autowait(DEVIL_TICK);
    if (CurrentAnimLeft() > DEVIL_TICK) {
      if (CurrentAnimLeft() - 2.0f * DEVIL_TICK >= DEVIL_TICK) {
        autowait(CurrentAnimLeft() - 2.0f * DEVIL_TICK);
      }
    }
    return EReturn();
  }

  // A walk is brought to a stop first.
  WaitWalkToEnd() {   // 0x14C0039
    if (en_pmoModelObject->GetAnim() == DEVIL_ANIM_WALK) {
      autocall WaitCurrentAnimEnd() EReturn;
      StartModelAnim(DEVIL_ANIM_WALK_STOP, DEVIL_ANIM_SMOOTH);
      autowait(GetAnimLength(DEVIL_ANIM_WALK_STOP) - 0.1f);
    }
    autocall WaitCurrentAnimEnd() EReturn;
    return EReturn();
  }

  WaitWalkOrIdleToEnd() {   // 0x14C0041
    if (en_pmoModelObject->GetAnim() == DEVIL_ANIM_WALK) {
      autocall WaitCurrentAnimEnd() EReturn;
      StartModelAnim(DEVIL_ANIM_WALK_STOP, DEVIL_ANIM_SMOOTH);
      autowait(GetAnimLength(DEVIL_ANIM_WALK_STOP) - 0.1f);
    } else if (en_pmoModelObject->GetAnim() == DEVIL_ANIM_WALK_START) {
      autocall WaitCurrentAnimEnd() EReturn;
      StartModelAnim(DEVIL_ANIM_WALK_STOP, DEVIL_ANIM_SMOOTH);
      autowait(GetAnimLength(DEVIL_ANIM_WALK_STOP) - 0.1f);
    } else if (en_pmoModelObject->GetAnim() == DEVIL_ANIM_STAND) {
      autocall WaitCurrentAnimEnd() EReturn;
    }
    return EReturn();
  }

  // Gets up; the next state waits for the rise to end.
  Rise() {   // 0x14C0051
    autocall WaitCurrentAnimEnd() EReturn;
    PlaySound(m_soSound, SOUND_GETUP, DEVIL_SOUND_3D);
    StartModelAnim(DEVIL_ANIM_RISE, 0);
    return EReturn();
  }

  Celebrate() {   // 0x14C0054
    autocall WaitWalkToEnd() EReturn;
    PlaySound(m_soSound, SOUND_CELEBRATE01, DEVIL_SOUND_3D);
    StartModelAnim(DEVIL_ANIM_CELEBRATE, DEVIL_ANIM_SMOOTH);
    autowait(GetAnimLength(DEVIL_ANIM_CELEBRATE) - 0.1f);
    return EReturn();
  }

  // The roar SelectRandomAnger chose.
  Angry() {   // 0x14C0059
    autocall WaitWalkToEnd() EReturn;
    StartModelAnim(m_iAngerAnim, DEVIL_ANIM_SMOOTH);
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    PlaySound(m_soSound, m_iAngerSound, DEVIL_SOUND_3D);
    autowait(GetAnimLength(m_iAngerAnim) - 0.1f);
    return EReturn();
  }

  // The space ship's beam: it staggers, writhes while the hits keep coming and recovers.
  SubBeamDamage1() {   // 0x14C0060
    StopMoving();
    PlaySound(m_soSound, SOUND_WOUND, DEVIL_SOUND_3D);
    StartModelAnim(DEVIL_ANIM_BEAM_START, DEVIL_ANIM_SMOOTH);
    autowait(GetAnimLength(DEVIL_ANIM_BEAM_START) - 0.1f);
    StartModelAnim(DEVIL_ANIM_BEAM, DEVIL_ANIM_LOOP | DEVIL_ANIM_SMOOTH);
    jump SubBeamDamage2();
  }

  SubBeamDamage2() {   // 0x14C0063
    while (TRUE) {
      wait(0.1f) {
        on (EBegin) : { resume; }
        on (EHitBySpaceShipBeam) : {
          m_tmHitBySpaceShipBeam = _pTimer->CurrentTick();
          stop;
        }
        on (ETimer) : { jump SubBeamDamage3(); }
        otherwise () : { pass; }
      }
    }
  }

  SubBeamDamage3() {   // 0x14C0068
    StartModelAnim(DEVIL_ANIM_BEAM_END, DEVIL_ANIM_SMOOTH);
    autowait(GetAnimLength(DEVIL_ANIM_BEAM_END) - 0.1f);
    StartModelAnim(DEVIL_ANIM_STAND, DEVIL_ANIM_LOOP | DEVIL_ANIM_SMOOTH);
    return EReturn();
  }

  BeamDamage() {   // 0x14C006B
    wait() {
      on (EBegin) : { call SubBeamDamage1(); }
      on (EHitBySpaceShipBeam) : {
        m_tmHitBySpaceShipBeam = _pTimer->CurrentTick();
        resume;
      }
      on (EReturn) : { stop; }
      otherwise () : { pass; }
    }
    return EReturn();
  }

  // The blows that wreck the marker's two destroy targets.
  Smash() {   // 0x14C006E
    StartModelAnim(DEVIL_ANIM_WALK_STOP, DEVIL_ANIM_SMOOTH);
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    StartModelAnim(DEVIL_ANIM_SMASH, DEVIL_ANIM_SMOOTH);
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    autowait(0.05f);
    PlaySound(m_soSound, SOUND_SMASH, DEVIL_SOUND_3D);
    autowait(0.7f);
    DestroyTarget(FALSE, FLOAT3D(-0.125f, 0.0f, -0.5f));
    autowait(1.8f);
    DestroyTarget(TRUE, FLOAT3D(-0.125f, 0.0f, -0.5f));
    return EReturn();
  }

  Punch() {   // 0x14C0079
    StartModelAnim(DEVIL_ANIM_WALK_STOP, DEVIL_ANIM_SMOOTH);
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    StartModelAnim(DEVIL_ANIM_PUNCH, DEVIL_ANIM_SMOOTH);
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    autowait(0.05f);
    PlaySound(m_soSound, SOUND_PUNCH, DEVIL_SOUND_3D);
    autowait(0.8f);
    DestroyTarget(FALSE, FLOAT3D(-0.125f, 0.0f, -0.5f));
    // the float just below 1.7
    autowait(1.69999993f);
    DestroyTarget(TRUE, FLOAT3D(0.125f, 0.0f, -0.5f));
    return EReturn();
  }

  // The ground slam: a quake and its effect, no damage.
  HitGround() {   // 0x14C0084
    autocall WaitWalkToEnd() EReturn;
    PlaySound(m_soSound, SOUND_ATTACKCLOSE, DEVIL_SOUND_3D);
    StartModelAnim(DEVIL_ANIM_HIT_GROUND, DEVIL_ANIM_SMOOTH);
    autowait(1.44f);
    ShakeItBaby(_pTimer->CurrentTick(), 5.0f);
    CreateHitGroundEffector();
    return EReturn();
  }

  // It takes its weapons from its back.
  GrabLowerWeapons() {   // 0x14C0089
    autocall WaitWalkToEnd() EReturn;
    StartModelAnim(DEVIL_ANIM_GRAB_LOWER, DEVIL_ANIM_SMOOTH);
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    PlaySound(m_soSound, SOUND_GRABWEAPONSLOWER, DEVIL_SOUND_3D);
    autowait(0.84f);
    AddLowerWeapons();
    WalkingAnim();
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    return EReturn();
  }

  GrabUpperWeapons() {   // 0x14C0092
    autocall WaitWalkToEnd() EReturn;
    StartModelAnim(DEVIL_ANIM_GRAB_UPPER, DEVIL_ANIM_SMOOTH);
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    PlaySound(m_soSound, SOUND_GRABWEAPONSUPPER, DEVIL_SOUND_3D);
    autowait(0.84f);
    AddUpperWeapons();
    m_bHasUpperWeapons = TRUE;
    WalkingAnim();
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    return EReturn();
  }

  GrabBothWeapons() {   // 0x14C009B
    autocall WaitWalkToEnd() EReturn;
    StartModelAnim(DEVIL_ANIM_GRAB_LOWER, DEVIL_ANIM_SMOOTH);
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    PlaySound(m_soChannel4, SOUND_GRABWEAPONSLOWER, DEVIL_SOUND_3D);
    autowait(0.84f);
    AddLowerWeapons();
    StartModelAnim(DEVIL_ANIM_GRAB_UPPER, DEVIL_ANIM_SMOOTH);
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    PlaySound(m_soChannel5, SOUND_GRABWEAPONSUPPER, DEVIL_SOUND_3D);
    autowait(0.84f);
    AddUpperWeapons();
    m_bHasUpperWeapons = TRUE;
    WalkingAnim();
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    return EReturn();
  }

  /*----------------------------------------------------- the base's attack machinery */

  PreMainLoop() : CEnemyBase::PreMainLoop {   // 0x14C00A8
    SetSoundParameters();
    TurnOnPhysics();
    if (m_penEnemy == NULL) {
      TargetPlayerToCredit();
    }
    return EReturn();
  }

  BeWounded(EDamage eDamage) : CEnemyBase::BeWounded {   // 0x14C00A9
    StopMoving();
    autowait(GetAnimLength(AnimForDamage(eDamage.fAmount)));
    return EReturn();
  }

  // The hoof comes down 1.4 s into the blow.
  Hit() : CEnemyBase::Hit {   // 0x14C00AC
    autocall WaitCurrentAnimEnd() EReturn;
    StartModelAnim(DEVIL_ANIM_HIT_GROUND, DEVIL_ANIM_SMOOTH);
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    PlaySound(m_soSound, SOUND_ATTACKCLOSE, DEVIL_SOUND_3D);
    autowait(1.4f);
    ShakeItBaby(_pTimer->CurrentTick(), 5.0f);
    InflictCloseBlow();
    autowait(GetAnimLength(DEVIL_ANIM_HIT_GROUND) - 1.4f - DEVIL_TICK);
    return EReturn();
  }

  InitializeAttack() : CEnemyBase::InitializeAttack {   // 0x14C00B5
    jump CEnemyBase::InitializeAttack();
  }

  // The ranged attack by attack power. The base's attack step has already timed the next attack
  // from m_fAttackFireTime, so what is set here times the one after it. A step that fires nothing
  // returns no EReturn: the base's step does not go on, and its loop goes on at the timer set
  // here, a tick away.
  Fire() : CEnemyBase::Fire {   // 0x14C00B6
    m_iToFireProjectiles = 0;
    m_fAttackFireTime = 10.0f;
    m_fPauseStretcher = 1.0f;
    // at medium power the devil stops firing for a while every 6 s
    if (m_dapAttackPower == DAP_MEDIUM_POWER && _pTimer->CurrentTick() - m_fLastWalkTime > 6.0f) {
      m_fAttackFireTime = 6.0f;
      m_fLastWalkTime = _pTimer->CurrentTick() + 6.0f;
      SetTimerAfter(DEVIL_TICK);
      return EVoid();
    }
    if (m_dapAttackPower == DAP_PLAYER_HUNT) {
      if (_pTimer->CurrentTick() - m_tmLastAngry > 10.0f) {
        m_fAttackFireTime = 7.5f + 5.0f * FRnd();
        m_tmLastAngry = _pTimer->CurrentTick();
        SelectRandomAnger();
        jump Angry();
      }
      SetTimerAfter(DEVIL_TICK);
      return EVoid();
    }
    if (m_dapAttackPower == DAP_LOW_POWER) {
      m_iToFireProjectiles = 2;
      m_fAttackFireTime = 5.0f;
      m_fPauseStretcher = 1.0f;
    } else if (m_dapAttackPower == DAP_MEDIUM_POWER) {
      m_iToFireProjectiles = 3;
      m_fAttackFireTime = 0.1f;
      m_fPauseStretcher = 0.5f;
    } else if (m_dapAttackPower == DAP_FULL_POWER) {
      m_iToFireProjectiles = 4;
      m_fAttackFireTime = 0.1f;
      m_fPauseStretcher = 0.1f;
    }
    const INDEX iAttack = ChooseRangedAttack();
    if (iAttack == 0) {
      jump FirePredictedProjectile();
    } else if (iAttack == 1) {
      jump FireLaser();
    } else if (iAttack == 2) {
      jump FireGuidedProjectile();
    } else if (iAttack == 3) {
      jump FireRocketLauncher();
    }
    jump FireElectricityGun();
  }

  /*------------------------------------------------------------------- aiming */

  // A tick's pause that ends at once when the target is not in front, within 30 degrees.
  DevilLockOnEnemy() {   // 0x14C00B7
    StopMoving();
    ChargeAnim();
    m_fLockStartTime = _pTimer->CurrentTick();
    while (IsBefore(m_fLockStartTime + GetProp(m_fLockOnEnemyTime))) {
      m_fMoveFrequency = 0.05f;
      wait(0.05f) {
        on (EBegin) : {
          m_vDesiredPosition = PlayerDestinationPos();
          if (!IsInPlaneFrustum(m_penEnemy, DEVIL_COS_30)) {
            m_fLockStartTime = -10000.0f;
            stop;
          }
          resume;
        }
        on (ETimer) : { stop; }
        otherwise () : { pass; }
      }
    }
    StopRotating();
    return EReturn();
  }

  // The current weapon turns towards the target in equal steps, the first at once.
  AdjustWeaponForFire() {   // 0x14C00BC
    StartWeaponAim();
    while (IsBefore(m_fFireTime)) {
      wait(DEVIL_TICK) {
        on (EBegin) : {
          TurnWeapon(1.0f);
          resume;
        }
        on (ETimer) : { stop; }
        otherwise () : { pass; }
      }
    }
    return EReturn();
  }

  StraightenUpWeapon() {   // 0x14C00C1
    StartWeaponStraightening();
    while (IsBefore(m_fFireTime)) {
      wait(DEVIL_TICK) {
        on (EBegin) : {
          TurnWeapon(-1.0f);
          resume;
        }
        on (ETimer) : { stop; }
        otherwise () : { pass; }
      }
    }
    return EReturn();
  }

  /*------------------------------------------------------------- the five attacks */

  // Ten shots a cycle, every other one leading the target by its whole motion.
  FireLaser() {   // 0x14C00C6
    autocall WaitWalkOrIdleToEnd() EReturn;
    StartModelAnim(DEVIL_ANIM_RAISE_LOWER, DEVIL_ANIM_SMOOTH);
    autowait(GetAnimLength(DEVIL_ANIM_RAISE_LOWER) - 0.1f);
    StartModelAnim(DEVIL_ANIM_FIRE_LOWER, DEVIL_ANIM_SMOOTH | DEVIL_ANIM_LOOP);
    m_iCurrentWeapon = 0;
    m_fAdjustWeaponTime = 0.25f;
    autocall AdjustWeaponForFire() EReturn;
    StartFireLaser();
    m_iFiredProjectiles = 0;
    while (m_iFiredProjectiles < m_iToFireProjectiles * 10) {
      autocall DevilLockOnEnemy() EReturn;
      m_tmLastPause = 0.1f * m_fPauseStretcher;
      autowait(m_tmLastPause);
      FireLaserShot();
      EndBurstOutsideCone();
    }
    autocall StraightenUpWeapon() EReturn;
    StopFireLaser();
    MaybeSwitchToAnotherPlayer();
    return EReturn();
  }

  FireRocketLauncher() {   // 0x14C00D5
    autocall WaitWalkOrIdleToEnd() EReturn;
    StartModelAnim(DEVIL_ANIM_RAISE_UPPER, DEVIL_ANIM_SMOOTH);
    autowait(GetAnimLength(DEVIL_ANIM_RAISE_UPPER) - 0.1f);
    StartModelAnim(DEVIL_ANIM_FIRE_UPPER, DEVIL_ANIM_SMOOTH | DEVIL_ANIM_LOOP);
    m_iCurrentWeapon = 3;
    m_fAdjustWeaponTime = 0.5f;
    autocall AdjustWeaponForFire() EReturn;
    StartFireRocket();
    m_iFiredProjectiles = 0;
    while (m_iFiredProjectiles < m_iToFireProjectiles) {
      autocall DevilLockOnEnemy() EReturn;
      m_tmLastPause = 0.5f + 0.3f * m_fPauseStretcher;
      autowait(m_tmLastPause);
      m_iFiredProjectiles++;
      FireOneRocket(1.0f);
      EndBurstOutsideCone();
    }
    autocall StraightenUpWeapon() EReturn;
    StopFireRocket();
    MaybeSwitchToAnotherPlayer();
    return EReturn();
  }

  // Lava bombs lobbed from the projectile gun, aimed anew for each.
  FirePredictedProjectile() {   // 0x14C00E4
    autocall WaitWalkOrIdleToEnd() EReturn;
    StartModelAnim(DEVIL_ANIM_RAISE_LOWER, DEVIL_ANIM_SMOOTH);
    autowait(GetAnimLength(DEVIL_ANIM_RAISE_LOWER) - 0.1f);
    StartModelAnim(DEVIL_ANIM_FIRE_LOWER, DEVIL_ANIM_SMOOTH | DEVIL_ANIM_LOOP);
    m_iCurrentWeapon = 1;
    m_fAdjustWeaponTime = 0.5f;
    autocall AdjustWeaponForFire() EReturn;
    m_iFiredProjectiles = 0;
    while (m_iFiredProjectiles < m_iToFireProjectiles) {
      m_fAdjustWeaponTime = 0.45f;
      autocall AdjustWeaponForFire() EReturn;
      F_FirePredictedProjectile();
      autowait(0.8f - m_fAdjustWeaponTime);
      m_iFiredProjectiles++;
      EndBurstOutsideCone();
    }
    autocall StraightenUpWeapon() EReturn;
    StartModelAnim(DEVIL_ANIM_PUT_DOWN_GUN, DEVIL_ANIM_SMOOTH);
    MaybeSwitchToAnotherPlayer();
    return EReturn();
  }

  // Beams of 0.75 s that start where the target was 0.4 s before they light.
  FireElectricityGun() {   // 0x14C00F3
    autocall WaitWalkOrIdleToEnd() EReturn;
    StartModelAnim(DEVIL_ANIM_RAISE_UPPER, DEVIL_ANIM_SMOOTH);
    autowait(GetAnimLength(DEVIL_ANIM_RAISE_UPPER) - 0.1f);
    StartModelAnim(DEVIL_ANIM_FIRE_UPPER, DEVIL_ANIM_SMOOTH | DEVIL_ANIM_LOOP);
    m_iCurrentWeapon = 2;
    m_iFiredProjectiles = 0;
    while (m_iFiredProjectiles < m_iToFireProjectiles) {
      m_fAdjustWeaponTime = 0.45f;
      autocall AdjustWeaponForFire() EReturn;
      AimElectricity();
      autowait(0.4f);
      LightElectricity();
      while (IsBefore(m_tmPhaseStart + 0.75f)) {
        wait(DEVIL_TICK) {
          on (EBegin) : {
            ElectricityTick();
            resume;
          }
          on (ETimer) : { stop; }
          otherwise () : { pass; }
        }
      }
      m_soSound.Stop();
      m_bRenderElectricity = FALSE;
      autowait(0.8f - m_fAdjustWeaponTime);
      m_iFiredProjectiles++;
      EndBurstOutsideCone();
    }
    autocall StraightenUpWeapon() EReturn;
    StartModelAnim(DEVIL_ANIM_PUT_DOWN_ELECTRICITY, DEVIL_ANIM_SMOOTH);
    MaybeSwitchToAnotherPlayer();
    return EReturn();
  }

  // The fire breath: guided projectiles fanned out, to the end even when the target turns away.
  FireGuidedProjectile() {   // 0x14C0106
    autocall WaitWalkOrIdleToEnd() EReturn;
    StartModelAnim(DEVIL_ANIM_BREATH_START, DEVIL_ANIM_SMOOTH);
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    PlaySound(m_soChannel1, SOUND_ATTACK_BREATH_START, DEVIL_SOUND_3D);
    StartModelAnim(DEVIL_ANIM_BREATH, DEVIL_ANIM_SMOOTH);
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    StartFireBreath();
    m_iFiredProjectiles = 0;
    while (m_iFiredProjectiles < m_iToFireProjectiles) {
      m_tmLastPause = 0.45f;
      autowait(0.45f);
      FireBreathProjectile();
      autowait(0.8f - m_tmLastPause);
      m_iFiredProjectiles++;
    }
    m_tmFireBreathStop = _pTimer->CurrentTick();
    autocall WaitCurrentAnimEnd() EReturn;
    PlaySound(m_soSound, SOUND_ATTACK_BREATH_END, DEVIL_SOUND_3D);
    m_soChannel2.Stop();
    StartModelAnim(DEVIL_ANIM_BREATH_END, DEVIL_ANIM_SMOOTH);
    MaybeSwitchToAnotherPlayer();
    return EReturn();
  }

  /*------------------------------------------------------- pyramid and regeneration */

  // Over the wall into the pyramid, a turn as it lands, a roar, and all four weapons.
  JumpIntoPyramid() {   // 0x14C0115
    TurnOffPhysics();
    StopMoving();
    RemoveWeapons();
    SetTargetNone();
    SetPlacement(m_plPyramid);
    StartModelAnim(DEVIL_ANIM_JUMP_INTO_PYRAMID, 0);
    PlaySound(m_soChannel6, SOUND_ENTER, DEVIL_SOUND_3D);
    autowait(7.0f);
    m_tmPhaseStart = _pTimer->CurrentTick();
    while (IsBefore(m_tmPhaseStart + 0.7f)) {
      wait(DEVIL_TICK) {
        on (EBegin) : { resume; }
        on (ETimer) : {
          TurnInPyramid();
          stop;
        }
        otherwise () : { resume; }
      }
    }
    ShakeItFarBaby(_pTimer->CurrentTick(), 1.5f);
    // a short animation gives a wait below zero, which ends on the next tick
    autowait(GetAnimLength(DEVIL_ANIM_JUMP_INTO_PYRAMID) - 7.335f - DEVIL_TICK);
    SelectRandomAnger();
    StartModelAnim(m_iAngerAnim, 0);
    PlaySound(m_soSound, m_iAngerSound, DEVIL_SOUND_3D);
    autowait(GetAnimLength(m_iAngerAnim) - 0.1f);
    StopMoving();
    StopRotating();
    TurnOnPhysics();
    autocall GrabBothWeapons() EReturn;
    FightInPyramid();
    return EReturn();
  }

  TeleportIntoPyramid() {   // 0x14C0122
    RemoveWeapons();
    SetTargetNone();
    Teleport(m_plPyramid, FALSE);
    StopMoving();
    StopRotating();
    SelectRandomAnger();
    StartModelAnim(m_iAngerAnim, 0);
    PlaySound(m_soSound, m_iAngerSound, DEVIL_SOUND_3D);
    autowait(GetAnimLength(m_iAngerAnim) - 0.1f);
    StopMoving();
    StopRotating();
    TurnOnPhysics();
    autocall GrabBothWeapons() EReturn;
    FightInPyramid();
    return EReturn();
  }

  // 10000 health in 4 s, untouchable meanwhile: every event but the timer is lost.
  RegenerationImpulse() {   // 0x14C0127
    m_dsStateBeforeRegeneration = m_dsDevilState;
    m_dsDevilState = DS_REGENERATION_IMPULSE;
    StartModelAnim(DEVIL_ANIM_REGENERATION, 0);
    PlaySound(m_soSound, SOUND_HEAL, DEVIL_SOUND_3D);
    StopFireBreathParticles();
    m_tmRegenerationStart = _pTimer->CurrentTick();
    m_tmRegenerationStop = _pTimer->CurrentTick() + 4.0f - 1.5f;
    m_tmPhaseStart = _pTimer->CurrentTick();
    while (IsBefore(m_tmPhaseStart + 4.0f)) {
      wait(DEVIL_TICK) {
        on (EBegin) : { resume; }
        on (ETimer) : {
          en_fHealth += DEVIL_TICK * 10000.0f * 0.25f;
          stop;
        }
        otherwise () : { resume; }
      }
    }
    m_dsDevilState = m_dsStateBeforeRegeneration;
    return EReturn();
  }

  // Having lost its target, it celebrates first.
  StopAttack() : CEnemyBase::StopAttack {   // 0x14C012C
    if (m_penEnemy == NULL) {
      autocall Celebrate() EReturn;
    }
    jump CEnemyBase::StopAttack();
  }

  /*------------------------------------------------------------- the base behaviour */

  // Into the base's behaviour: its start-up the first time, its bottom state after that.
  ContinueInMainLoop() {   // 0x14C0130
    SwitchToModel();
    if (m_bWasOnceInMainLoop) {
      TargetPlayerToCredit();
      jump CEnemyBase::StandardBehavior();
    }
    m_bWasOnceInMainLoop = TRUE;
    jump CEnemyBase::MainLoop();
  }

  MPIntro() {   // 0x14C0131
    m_dsDevilState = DS_PYRAMID_FIGHT;
    jump ContinueInMainLoop();
  }

  // It falls, and after the death particles vanishes in a white glare.
  Death() : CEnemyBase::Death {   // 0x14C0132
    SetFlags(GetFlags() & ~ENF_ALIVE);
    StopFireBreathParticles();
    StopRegenerationParticles();
    StopMoving();
    DeathSound();
    SetCollisionFlags(0x37C02);
    AnimForDeath();
    autowait(4.66f);
    ShakeItFarBaby(_pTimer->CurrentTick(), 5.0f);
    autowait(GetAnimLength(DEVIL_ANIM_DEATH) - 4.66f);
    m_tmDeathTime = _pTimer->CurrentTick();
    StartDeathGlare();
    autowait(1.5f);
    PlaySound(m_soChannel1, SOUND_DISAPPEAR, DEVIL_SOUND_3D_VOLUMETRIC);
    autowait(0.25f);
    SwitchToEditorModel();
    PlaySound(m_soChannel2, SOUND_DEATHPARTICLES, DEVIL_SOUND_3D);
    return EEnd();
  }

  // Hidden until the level triggers it, then the tour of the city, the space ship's beam and
  // the markers' first commands.
  Main() {
    m_sptType = SPT_NONE;
    InitAsEditorModel();
    TurnOffPhysics();
    // in the movers for good: its footfalls and regeneration come every tick
    AddToMovers();
    SetFlags(GetFlags() | ENF_ALIVE);
    m_bBoss = TRUE;
    en_fHealth = m_bMPIntro ? 5000.0f : 40000.0f;
    m_fMaxHealth = 40000.0f;
    m_fBlowUpAmount = 1000000.0f;
    m_iBodyParts = 6;
    m_fDamageWounded = 1000000000.0f;
    en_fDensity = 2500.0f;
    en_fAcceleration = 50.0f;
    en_fDeceleration = 50.0f;
    m_bHasUpperWeapons = FALSE;
    m_bRenderElectricity = FALSE;
    m_bOnStartPosition = FALSE;
    m_tmGiveUp = DEVIL_NEVER;
    m_tmDeathTime = -1.0f;
    m_fLockOnEnemyTime = 0.05f;
    m_fPauseStretcher = 1.0f;
    m_bWasOnceInMainLoop = FALSE;
    SetComponents(this, *en_pmoModelObject, MODEL_DEVIL, TEXTURE_DEVIL, 0, 0, 0);
    en_pmoModelObject->StretchModel(FLOAT3D(DEVIL_STRETCH, DEVIL_STRETCH, DEVIL_STRETCH));
    ModelChangeNotify();
    StandingAnim();
    m_fWalkSpeed = 10.0f;
    m_aWalkRotateSpeed = 90.0f;
    m_fAttackRunSpeed = 8.0f;
    m_aAttackRotateSpeed = 90.0f;
    m_fCloseRunSpeed = 8.0f;
    m_aCloseRotateSpeed = 90.0f;
    m_fAttackDistance = 1e24f;
    m_fCloseDistance = 50.0f;
    m_fAttackFireTime = 10.0f;
    m_fCloseFireTime = 5.0f;
    m_fStopDistance = 10.0f;
    m_fIgnoreRange = DEVIL_NEVER;
    SetupLightSource();
    try {
      m_aoLightAnimation.SetData_t(CTString(CTFileName::convertFromWin32("Animations\\BasicEffects.ani")));
    } catch (char *strError) {
      WarningMessage(TRANS("Cannot load Animations\\BasicEffects.ani: %s"), strError);
    }
    PlayLightAnim(DEVIL_LIGHT_CALM, 0);
    autowait(0.1f);
    m_iScore = 0;
    if (m_bMPIntro) {
      StartModelAnim(0, 0);
    } else {
      StartModelAnim(1, 0);
      wait() {
        on (EBegin) : { resume; }
        on (ETrigger) : { stop; }
        otherwise () : { pass; }
      }
    }
    SwitchToModel();
    m_dsDevilState = DS_NOT_EXISTING;
    UnsetTimer();

    // The main loop. What it calls first ends whatever runs above it; when that returns, the
    // fight goes on in the base's behaviour.
    wait() {
      on (EBegin) : {
        if (cht_bDebugFinalBoss) {
          CPrintF("Main loop, event: Begin\n");
        }
        if (!m_bMPIntro && m_dsDevilState == DS_NOT_EXISTING) {
          m_dsDevilState = DS_DESTROYING_CITY;
          call DestroyCity();
        }
        resume;
      }
      on (EEnvironmentStart) : { call MPIntro(); }
      on (ETrigger) : {
        if (cht_bDebugFinalBoss) {
          CPrintF("Main loop, event: Trigger\n");
        }
        resume;
      }
      on (EHitBySpaceShipBeam) : {
        if (cht_bDebugFinalBoss) {
          CPrintF("Main loop, event: Hit by space ship beam\n");
        }
        m_bRenderElectricity = FALSE;
        m_tmHitBySpaceShipBeam = _pTimer->CurrentTick();
        call BeamDamage();
      }
      on (ERegenerationImpuls) : {
        if (cht_bDebugFinalBoss) {
          CPrintF("Main loop, event: Regeneration impulse\n");
        }
        m_bRenderElectricity = FALSE;
        call RegenerationImpulse();
      }
      on (EReturn) : {
        if (cht_bDebugFinalBoss) {
          CPrintF("Main loop, event: Return\n");
        }
        if (m_dsDevilState == DS_DESTROYING_CITY) {
          m_soSound.Set3DParameters(1000.0f, 500.0f, 2.0f, 1.0f);
          m_dsDevilState = DS_ENEMY;
          if (m_dapAttackPower == DAP_NOT_ATTACKING) {
            m_dapAttackPower = DAP_PLAYER_HUNT;
          }
        }
        call ContinueInMainLoop();
      }
      on (EDeath eDeath) : {
        // the death runs once
        if (!(GetFlags() & ENF_ALIVE)) {
          resume;
        }
        if (cht_bDebugFinalBoss) {
          CPrintF("Main loop, event: Death\n");
        }
        m_bRenderElectricity = FALSE;
        jump CEnemyBase::Die(eDeath);
      }
      on (EDevilCommand eCommand) : {
        if (cht_bDebugFinalBoss) {
          CPrintF("Main loop, event: Devil command: %s\n", DevilCommandType_enum.NameForValue(INDEX(eCommand.dctType)));
        }
        if (eCommand.dctType == DCT_GRAB_LOWER_WEAPONS) {
          m_dapAttackPower = DAP_LOW_POWER;
          m_dsDevilState = DS_ENEMY;
          call GrabLowerWeapons();
        } else if (eCommand.dctType == DCT_FORCE_NEXT_ACTION) {
          m_penAction = eCommand.penForcedAction;
          call DestroyCity();
        } else if (eCommand.dctType == DCT_STOP_MOVING) {
          m_vStartPosition = GetPlacement().pl_vPosition;
          m_fAttackRadius = 0.0f;
        } else if (eCommand.dctType == DCT_STOP_ATTACKING) {
          SetTargetNone();
        } else if (eCommand.dctType == DCT_JUMP_INTO_PYRAMID || eCommand.dctType == DCT_TELEPORT_INTO_PYRAMID) {
          // without the marker to go to, the command is lost
          if (eCommand.penForcedAction != NULL) {
            StartModelAnim(DEVIL_ANIM_STAND, 0);
            m_plPyramid = eCommand.penForcedAction->GetPlacement();
            m_dsDevilState = DS_JUMPING_INTO_PYRAMID;
            if (eCommand.dctType == DCT_JUMP_INTO_PYRAMID) {
              call JumpIntoPyramid();
            }
            call TeleportIntoPyramid();
          }
        }
        resume;
      }
      otherwise () : { pass; }
    }
  }
};
