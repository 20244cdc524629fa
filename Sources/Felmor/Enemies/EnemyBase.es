310
%{
#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Network/Network.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/CastRay.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/World/World.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/Player/PlayerSettings.h>
#include <Felmor/World/Common/Common.h>
#include <Felmor/Enemies/PathFinding/PathFinding.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// directions shorter than this have none
#define ENEMY_DIRECTION_EPSILON 1e-6f
// the prediction loops stop once the flight time changes by at most a tick
#define ENEMY_PREDICTION_ITERATIONS 10
#define ENEMY_PREDICTION_TICK 0.05f
// what lies out of reach: a missing target is as far
#define ENEMY_FAR 3e38f
// half-sizes of the boxes an enemy alarms when it sees its target and when it is wounded
#define ENEMY_ALARM_SEEN 50.0f
#define ENEMY_ALARM_WOUNDED 25.0f

// The unit vector of v, or straight ahead (0, 0, -1) when v has no direction.
static FLOAT3D DirectionOrAhead(const FLOAT3D &v)
{
  const FLOAT fLength = v.Length();
  if (!(fLength >= ENEMY_DIRECTION_EPSILON)) {
    return FLOAT3D(0.0f, 0.0f, -1.0f);
  }
  return v / fLength;
}

// The orientation of the frame of axes X, Y, Z (the columns), turned by the angle offset.
static ANGLE3D FrameAngles(const FLOAT3D &vX, const FLOAT3D &vY, const FLOAT3D &vZ, const ANGLE3D &aOffset)
{
  FLOATmatrix3D mFrame;
  mFrame.SetColumn(1, vX);
  mFrame.SetColumn(2, vY);
  mFrame.SetColumn(3, vZ);
  FLOATmatrix3D mOffset;
  MakeRotationMatrixFast(mOffset, aOffset);
  const FLOATmatrix3D mOrientation = mFrame * mOffset;
  ANGLE3D a;
  DecomposeRotationMatrixNoSnap(a, mOrientation);
  return a;
}

// the bits SetDesiredMovement answers
#define ENEMY_MOVE_TRANSLATES 1UL
#define ENEMY_MOVE_ROTATES 2UL
// cosines of the cones the enemy turns, runs and hits within
#define ENEMY_COS_5 0.9961947f
#define ENEMY_COS_15 0.9659258f
#define ENEMY_COS_45 0.70710677f
#define ENEMY_COS_60 0.49999997f   // 0.5 less one unit in the last place
// the session word of computer messages for kills
#define ENEMY_SESSION_KILL_MESSAGES 3
// the tactics holder's "Type", its activation time, and "Parameter 1" (the other four follow)
#define HOLDER_TYPE 0xEB0AUL
#define HOLDER_ACTIVATION 0xEB14UL
#define HOLDER_PARAMETER1 0xEB0BUL
// the enemy marker's wait time, "Marker Range", patrol ring and time, "Run to marker", "Blind",
// "Deaf" and "Start Tactics"; a marker's "Target"
#define MARKER_WAIT_TIME 0x12E01UL
#define MARKER_RANGE 0x12E03UL
#define MARKER_PATROL_INNER 0x12E0BUL
#define MARKER_PATROL_OUTER 0x12E0CUL
#define MARKER_PATROL_TIME 0x12E0DUL
#define MARKER_RUN 0x12E0EUL
#define MARKER_BLIND 0x12E10UL
#define MARKER_DEAF 0x12E11UL
#define MARKER_START_TACTICS 0x12E12UL
#define MARKER_TARGET 0xCA02UL
// the navigation marker's "Marker Range"
#define NAVIGATION_MARKER_RANGE 0x2C002UL
// what dying makes of the body: physics, collision and entity flags
#define ENEMY_CORPSE_PHYSICS 0x20000207UL
#define ENEMY_CORPSE_COLLISION 0x3420UL
#define ENEMY_FADING_COLLISION 0x420UL
#define ENEMY_CORPSE_ENTITY_FLAG 0x40UL

// the session words a body reads
#define ENEMY_SESSION_SINGLE_PLAYER 4 // nonzero: enemies keep the player they fight
#define ENEMY_SESSION_MENTAL 9        // nonzero: living enemies blink, dead ones are unseen
#define ENEMY_SESSION_SPEED 23        // FLOAT: attack speeds times it, fire times divided by it
#define ENEMY_SESSION_GORE 34         // 2 red flesh, 3 fruit, else green flesh
#define ENEMY_SESSION_BLOWUP 35       // nonzero: corpses that took enough blow up
// hits closer than this in time add up to one push
#define ENEMY_DAMAGE_TICKS 3
#define ENEMY_SPRAY_INTERVAL 0.4f
#define ENEMY_SPRAY_DAMAGE 50.0f
// times are whole ticks: this much slack keeps a comparison of two of them exact
#define ENEMY_TIME_SLACK 0.001f

// v without its part along the unit direction.
static FLOAT3D WithoutComponent(const FLOAT3D &v, const FLOAT3D &vDir)
{
  return v - vDir * (v % vDir);
}

// The push of an accumulated damage vector: it grows with the root of its length; a zero vector
// pushes nothing.
static FLOAT3D RootPush(const FLOAT3D &vDamage)
{
  const FLOAT fLength = vDamage.Length();
  if (fLength == 0.0f) {
    return FLOAT3D(0.0f, 0.0f, 0.0f);
  }
  return vDamage / (FLOAT)sqrt(fLength);
}

// The white of a model with that opacity, 0 to 1.
static COLOR WhiteWithAlpha(FLOAT fAlpha)
{
  return 0xFFFFFF00UL | (COLOR)(UBYTE)(Clamp(fAlpha, 0.0f, 1.0f) * 255.0f);
}

// How visible a living enemy is in mental mode at that time: each blinks out for the "out" time
// of a cycle, fading in and out, shifted by its ID.
static FLOAT MentalVisibility(FLOAT tm, ULONG ulID)
{
  if (tm <= 0.1f) {
    return 1.0f;
  }
  const FLOAT fVisible = ent_tmMentalIn + 2.0f * ent_tmMentalFade;
  const FLOAT fPeriod = fVisible + ent_tmMentalOut;
  const FLOAT fPhase = (FLOAT)fmod(tm + ulID * 123.456f, fPeriod);
  if (fPhase <= 0.0f || fPhase >= fVisible) {
    return 0.0f;
  }
  const FLOAT fFade = ent_tmMentalFade / fVisible;
  const FLOAT fPart = fPhase / fVisible;
  if (fPart < fFade) {
    return Clamp(fPart / fFade, 0.0f, 1.0f);
  }
  if (fPart > 1.0f - fFade) {
    return Clamp((1.0f - fPart) / fFade, 0.0f, 1.0f);
  }
  return 1.0f;
}

// The enemy speed factor of the session; one that is not positive or not finite counts as 1,
// with a warning once for each level: a level is its file, as long as neither its time nor its
// count of entities made goes back.
static FLOAT EnemySpeedFactor(CWorld *pwo)
{
  static CTFileName fnmWarned;
  static FLOAT tmWarned = -1.0f;
  static ULONG ulNextIDWarned = 0;
  const FLOAT f = GetSessionFloat(ENEMY_SESSION_SPEED);
  if (f > 0.0f && std::isfinite(f)) {
    return f;
  }
  const FLOAT tmNow = _pTimer->CurrentTick();
  if (tmWarned < 0.0f || fnmWarned != pwo->wo_fnmFileName || tmNow < tmWarned ||
      pwo->wo_ulNextEntityID < ulNextIDWarned) {
    CPrintF("Enemy speed factor %g is not a positive number: enemies keep their speeds\n", f);
  }
  fnmWarned = pwo->wo_fnmFileName;
  tmWarned = tmNow;
  ulNextIDWarned = pwo->wo_ulNextEntityID;
  return 1.0f;
}
%}

uses "Engine/Physics/MovableModelEntity";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Effects/BloodSpray";
uses "Felmor/Effects/Debris";
uses "Felmor/Enemies/Watcher";
uses "Felmor/Level/MusicHolder";
uses "Felmor/Effects/Flame";
uses "Felmor/Weapons/Projectile";

// How firmly an enemy holds its target: a soft one may give way to a hard one, a hard one only
// to force.
enum TargetType {
  0 TT_NONE "",
  1 TT_SOFT "",
  2 TT_HARD "",
};

// How the point an enemy moves to is chosen.
enum DestinationType {
  0 DT_ENEMYCURRENT "",   // where the target is now, bent by tactics
  1 DT_ENEMYSPOTTED "",   // where the target was last seen
  2 DT_PATHUNSEEN "",     // along navigation markers, left once the target is seen
  3 DT_PATHSEEN "",       // along navigation markers, kept while the target is seen
};

// An enemy re-enters its attack.
event ERestartAttack {   // 0x1360000
};
// An enemy chooses what to do anew.
event EReconsiderBehavior {   // 0x1360001
};
// An enemy plays a wound at once, as if an empty damage had wounded it.
event EForceWound {   // 0x1360002
};

// The base of every creature and boss: the data they share, the virtual functions a species
// overrides, and the helpers with which a species launches aimed, predicted and lobbed
// projectiles.
class export CEnemyBase : CMovableModelEntity {
name "Enemy Base";
thumbnail "";

properties:
  1 CEntityPointer m_penWatcher,                                  // 0x13601: its watcher
  2 FLOAT3D m_vStartPosition = FLOAT3D(0, 0, 0),                  // home
  3 CEntityPointer m_penEnemy,                                    // the player it attacks
  4 enum TargetType m_ttTarget = TT_NONE,
  5 CTString m_strDescription = "Enemy base",
  6 CTString m_strName "Name" 'N' = "Enemy base",
  7 CSoundObject m_soSound,                                       // its voice
  8 FLOAT3D m_vStartDirection = FLOAT3D(0, 0, -1),
  9 BOOL m_bOnStartPosition = TRUE,
 29 FLOAT m_fFallHeight "Fall height" = 8.0f,
 31 FLOAT m_fStepHeight "Step height" = -1.0f,                    // exactly -1: 2
 17 RANGE m_fSenseRange "Sense Range" = 0.0f,
 28 FLOAT m_fViewAngle "View angle" 'V' = 360.0f,
 10 FLOAT m_fWalkSpeed = 1.0f,
 11 ANGLE m_aWalkRotateSpeed = 10.0f,
 12 FLOAT m_fAttackRunSpeed = 1.0f,
 13 ANGLE m_aAttackRotateSpeed = 10.0f,
 14 FLOAT m_fCloseRunSpeed = 1.0f,
 15 ANGLE m_aCloseRotateSpeed = 10.0f,
 20 FLOAT m_fAttackDistance = 50.0f,
 21 FLOAT m_fCloseDistance = 10.0f,
 22 FLOAT m_fAttackFireTime = 2.0f,
 23 FLOAT m_fCloseFireTime = 1.0f,
 24 FLOAT m_fStopDistance = 0.0f,
 25 FLOAT m_fIgnoreRange = 200.0f,
 26 FLOAT m_fLockOnEnemyTime = 0.0f,
 40 FLOAT m_fBlowUpAmount = 0.0f,
 41 INDEX m_iBodyParts = 4,
 42 FLOAT m_fDamageWounded = 0.0f,
 43 FLOAT3D m_vDamage = FLOAT3D(0, 0, 0),
 44 FLOAT m_tmLastDamage = -1000.0f,
 46 BOOL m_bRobotBlowup = FALSE,
 47 FLOAT m_fBlowUpSize = 2.0f,
133 FLOAT m_fMoveTime = 0.0f,
 52 FLOAT3D m_vDesiredPosition = FLOAT3D(0, 0, 0),
 53 enum DestinationType m_dtDestination = DT_ENEMYCURRENT,
 59 CEntityPointer m_penPathMarker,
 18 FLOAT3D m_vPlayerSpotted = FLOAT3D(0, 0, 0),
 54 FLOAT m_fMoveFrequency = 0.0f,
 55 FLOAT m_fMoveSpeed = 0.0f,
 56 ANGLE m_aRotateSpeed = 0.0f,
 57 FLOAT m_fLockStartTime = 0.0f,
 58 FLOAT m_fRangeLast = 0.0f,
130 BOOL m_bFadeOut = FALSE,
131 FLOAT m_fFadeStartTime = 0.0f,
132 FLOAT m_fFadeTime = 0.0f,
 60 FLOAT m_fShootTime = 0.0f,
 61 FLOAT m_fDamageUntilWound = 0.0f,
 62 INDEX m_iChargeHitAnimation = 0,
 63 FLOAT m_fChargeHitDamage = 0.0f,
 64 FLOAT m_fChargeHitAngle = 0.0f,
 65 FLOAT m_fChargeHitSpeed = 0.0f,
 83 CEntityPointer m_penSpawnerTarget,
 84 CEntityPointer m_penDeathTarget "Death target" 'D',
 85 enum EventEType m_eetDeathType "Death event type" 'F' = EET_TRIGGER_EVENT,
 86 BOOL m_bTemplate "Template" = FALSE,                             // a spawner's template
 88 RANGE m_fAttackRadius "Radius of attack" 'A' = 10000.0f,
 89 COLOR m_colColor "Color" 'L' = 0x00000000,
 90 BOOL m_bDeaf "Deaf" = FALSE,
 91 BOOL m_bBlind "Blind" = FALSE,
 92 FLOAT m_tmGiveUp "Give up time" = 5.0f,
 93 FLOAT m_tmReflexMin "Reflex Min" = 0.0f,
 94 FLOAT m_tmReflexMax "Reflex Max" = 0.0f,
 95 FLOAT m_fActivityRange "Activity Range" = 0.0f,
106 BOOL m_bApplyRandomStretch "Apply random stretch" = FALSE,
107 FLOAT m_fRandomStretchFactor "Random stretch factor" = 0.1f,
108 FLOAT m_fStretchMultiplier "Stretch multiplier" = 1.0f,
109 FLOAT m_fRandomStretchMultiplier = 1.0f,
120 CEntityPointer m_penMarker "Marker" 'M' COLOR(0xFF0000FF),      // the next enemy marker
140 CEntityPointer m_penMainMusicHolder,                            // while in the fuss
141 FLOAT m_tmLastFussTime = 0.0f,
142 FLOAT m_iScore = -100000.0f,                                    // the killer's score; a FLOAT
143 FLOAT m_fMaxHealth = -1.0f,
144 BOOL m_bBoss = FALSE,
145 FLOAT m_fSpiritStartTime = 0.0f,
146 FLOAT m_tmSpraySpawned = 0.0f,
147 FLOAT m_fSprayDamage = 0.0f,
148 CEntityPointer m_penSpray,
149 FLOAT m_fMaxDamageAmmount = 0.0f,
150 FLOAT3D m_vLastStain = FLOAT3D(0, 0, 0),
151 enum SprayParticlesType m_sptType = SPT_BLOOD,
160 CEntityPointer m_penTacticsHolder "Tactics Holder",
161 BOOL m_bTacticActive = FALSE,
162 FLOAT m_tmTacticsActivation = 0.0f,
163 FLOAT3D m_vTacticsStartPosition = FLOAT3D(0, 0, 0),
165 FLOAT m_fTacticVar1 = 0.0f,
166 FLOAT m_fTacticVar2 = 0.0f,
167 FLOAT m_fTacticVar3 = 0.0f,
168 FLOAT m_fTacticVar4 = 0.0f,
169 FLOAT m_fTacticVar5 = 0.0f,
170 BOOL m_bTacticsStartOnSense "Tactics start on sense" = FALSE,
180 COLOR m_colBurning = 0xFFFFFFFF,
181 BOOL m_bStretchAttachments "Stretch attachments" = FALSE,
255 CEntityPointer m_penPrediction,
  {
    FLOAT m_tmPredictionTime;   // predicted until then; not saved
  }

components:
  1 class   CLASS_WATCHER           "Classes\\Watcher.ecl",
  2 class   CLASS_PROJECTILE        "Classes\\Projectile.ecl",
  3 class   CLASS_DEBRIS            "Classes\\Debris.ecl",
  4 class   CLASS_BASIC_EFFECT      "Classes\\BasicEffect.ecl",
  5 class   CLASS_BLOOD_SPRAY       "Classes\\BloodSpray.ecl",
 10 model   MODEL_FLESH             "Models\\Effects\\Debris\\Flesh\\Flesh.mdl",
 11 model   MODEL_FLESH_APPLE       "Models\\Effects\\Debris\\Fruits\\Apple.mdl",
 12 model   MODEL_FLESH_BANANA      "Models\\Effects\\Debris\\Fruits\\Banana.mdl",
 13 model   MODEL_FLESH_BURGER      "Models\\Effects\\Debris\\Fruits\\CheeseBurger.mdl",
 14 model   MODEL_FLESH_LOLLY       "Models\\Effects\\Debris\\Fruits\\LollyPop.mdl",
 15 model   MODEL_FLESH_ORANGE      "Models\\Effects\\Debris\\Fruits\\Orange.mdl",
 20 texture TEXTURE_FLESH_RED       "Models\\Effects\\Debris\\Flesh\\FleshRed.tex",
 21 texture TEXTURE_FLESH_GREEN     "Models\\Effects\\Debris\\Flesh\\FleshGreen.tex",
 22 texture TEXTURE_FLESH_APPLE     "Models\\Effects\\Debris\\Fruits\\Apple.tex",
 23 texture TEXTURE_FLESH_BANANA    "Models\\Effects\\Debris\\Fruits\\Banana.tex",
 24 texture TEXTURE_FLESH_BURGER    "Models\\Effects\\Debris\\Fruits\\CheeseBurger.tex",
 25 texture TEXTURE_FLESH_LOLLY     "Models\\Effects\\Debris\\Fruits\\LollyPop.tex",
 26 texture TEXTURE_FLESH_ORANGE    "Models\\Effects\\Debris\\Fruits\\Orange.tex",
 31 model   MODEL_MACHINE           "Models\\Effects\\Debris\\Stone\\Stone.mdl",
 32 texture TEXTURE_MACHINE         "Models\\Effects\\Debris\\Stone\\Stone.tex",

functions:
  // A new entity's unsaved members, before anything reads them.
  void CEnemyBase(void)
  {
    m_tmPredictionTime = 0.0f;
  }

  /*------------------------------------------------------------ what species override */

  // What a player shows when this enemy killed them.
  virtual CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TRANS("%s killed %s"), (const char *)GetClass()->ecl_pdecDLLClass->dec_strName,
               (const char *)strPlayerName);
    return str;
  }

  // Nonzero: what touching breakable props does to them.
  virtual FLOAT GetCrushHealth(void)
  {
    return 0.0f;
  }

  // The killer is told of the kill.
  virtual BOOL CountAsKill(void)
  {
    return TRUE;
  }

  // A cannon ball that hits the enemy explodes only when this answers TRUE.
  virtual BOOL ForcesCannonballToExplode(void)
  {
    return FALSE;
  }

  // Every speed, rotation speed, distance and fire time is read through this, so that a species
  // may answer with a member of its own.
  virtual FLOAT &GetProp(FLOAT &fMember)
  {
    return fMember;
  }

  // Within it the watcher turns to a closer player.
  virtual FLOAT GetThreatDistance(void)
  {
    const FLOAT fClose = GetProp(m_fCloseDistance);
    const FLOAT fStop = GetProp(m_fStopDistance);
    return fClose > fStop ? fClose : fStop;
  }

  // Where moving to the target itself means to go.
  virtual FLOAT3D PlayerDestinationPos(void)
  {
    if (m_penEnemy == NULL) {
      return GetPlacement().pl_vPosition;
    }
    return m_penEnemy->GetPlacement().pl_vPosition;
  }

  // The computer message the killer is sent; none.
  virtual const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnmNone;
    return fnmNone;
  }

  // The stretch properties applied to the model, once: each call stretches it again.
  virtual void SizeModel(void)
  {
    FLOAT3D vStretch = GetModelStretch() * m_fStretchMultiplier;
    if (m_bApplyRandomStretch) {
      m_bApplyRandomStretch = FALSE;
      m_fRandomStretchMultiplier = (FRnd() - 0.5f) * m_fRandomStretchFactor + 1.0f;
    }
    vStretch *= m_fRandomStretchMultiplier;
    if (m_bStretchAttachments) {
      StretchModel(vStretch);
    } else {
      StretchSingleModel(vStretch);
    }
    ModelChangeNotify();
  }

  // The interval of the attack loop.
  virtual FLOAT GetAttackMoveFrequency(FLOAT fEnemyDistance)
  {
    if (fEnemyDistance > GetProp(m_fCloseDistance)) {
      return 0.5f;
    }
    return 0.25f;
  }

  // The speeds of the approach to the desired position: run at the target while that keeps
  // the enemy where it may attack (or a tactic leads), turn in place when it lies more than 15
  // degrees off, else stand, or close in within the attack radius.
  virtual void SetSpeedsToDesiredPosition(FLOAT3D vPosDelta, FLOAT fPosDistance, BOOL bGoingToPlayer)
  {
    const FLOAT fEnemyDistance = CalcDist(m_penEnemy);
    const FLOAT fClose = GetProp(m_fCloseDistance);
    const FLOAT fStop = GetProp(m_fStopDistance);
    const FLOAT fCos = GetPlaneFrustumAngle(vPosDelta);
    const BOOL bInsideClose = fClose > fEnemyDistance;
    if ((MayMoveToAttack() && fEnemyDistance > fStop && fCos > ENEMY_COS_45) || m_bTacticActive) {
      if (bInsideClose) {
        m_fMoveSpeed = GetProp(m_fCloseRunSpeed);
        m_aRotateSpeed = GetProp(m_aCloseRotateSpeed);
      } else {
        m_fMoveSpeed = GetProp(m_fAttackRunSpeed);
        m_aRotateSpeed = GetProp(m_aAttackRotateSpeed);
      }
      return;
    }
    if (fCos < ENEMY_COS_15) {
      m_fMoveSpeed = 0.0f;
      m_aRotateSpeed = bInsideClose ? GetProp(m_aCloseRotateSpeed) : GetProp(m_aAttackRotateSpeed);
      return;
    }
    const FLOAT fRadius = GetProp(m_fAttackRadius);
    if (bGoingToPlayer || fRadius <= 0.0f || !(m_penEnemy != NULL)) {
      m_fMoveSpeed = 0.0f;
      m_aRotateSpeed = 0.0f;
      return;
    }
    const FLOAT3D vS = m_vStartPosition;
    const FLOAT3D vE = GetPlacement().pl_vPosition;
    const FLOAT3D vT = m_penEnemy->GetPlacement().pl_vPosition;
    if ((vS - vE).Length() >= fRadius && (vS - vT).Length() >= (vE - vT).Length()) {
      m_fMoveSpeed = 0.0f;
      m_aRotateSpeed = 0.0f;
      return;
    }
    m_fMoveSpeed = GetProp(m_fCloseRunSpeed);
    m_aRotateSpeed = GetProp(m_aCloseRotateSpeed);
  }

  // Running, walking, turning or standing, by the movement flags and the speed.
  virtual void MovementAnimation(ULONG ulFlags)
  {
    if (ulFlags & ENEMY_MOVE_TRANSLATES) {
      if (m_fMoveSpeed == GetProp(m_fAttackRunSpeed) || m_fMoveSpeed == GetProp(m_fCloseRunSpeed) ||
          m_fMoveSpeed > GetProp(m_fWalkSpeed)) {
        RunningAnim();
      } else {
        WalkingAnim();
      }
    } else if (ulFlags & ENEMY_MOVE_ROTATES) {
      RotatingAnim();
    } else if (m_penEnemy != NULL) {
      StandingAnimFight();
    } else {
      StandingAnim();
    }
  }

  // The desired position and speeds made into the entity's movement: it turns so as to face the
  // desired position within one movement interval, no faster than its rotation speed, and runs
  // straight ahead. An interval of 0 or less counts as one tick.
  virtual ULONG SetDesiredMovement(void)
  {
    ULONG ulFlags = 0;
    FLOAT3D vDelta = m_vDesiredPosition - GetPlacement().pl_vPosition;
    if (m_dtDestination == DT_ENEMYCURRENT) {
      ApplyTactics(vDelta);
    }
    if (m_aRotateSpeed > 0.0f) {
      const FLOAT fFrequency = m_fMoveFrequency > 0.0f ? m_fMoveFrequency : CTimer::TickQuantum;
      FLOAT aHeading = GetRelativeHeading(DirectionOrAhead(vDelta));
      aHeading = (FLOAT)(fmod(fmod(aHeading + 180.0f, 360.0f) + 360.0f, 360.0f) - 180.0f);
      FLOAT aSpeed;
      if (aHeading < -m_aRotateSpeed * fFrequency) {
        aSpeed = -m_aRotateSpeed;
      } else if (aHeading > m_aRotateSpeed * fFrequency) {
        aSpeed = m_aRotateSpeed;
      } else {
        aSpeed = aHeading / fFrequency;
      }
      SetDesiredRotation(ANGLE3D(aSpeed, 0.0f, 0.0f));
      if (fabs(aSpeed) > 1.0f) {
        ulFlags |= ENEMY_MOVE_ROTATES;
      }
    } else {
      SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
    }
    if (m_fMoveSpeed > 0.0f) {
      SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, -m_fMoveSpeed));
      ulFlags |= ENEMY_MOVE_TRANSLATES;
    } else {
      SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
    }
    return ulFlags;
  }

  // The first navigation marker towards the target, when the way to it is open; else the enemy
  // heads for where the target is.
  virtual void StartPathFinding(void)
  {
    const FLOAT3D vTarget = m_penEnemy == NULL ? GetPlacement().pl_vPosition : m_penEnemy->GetPlacement().pl_vPosition;
    CEntity *penMarker = NULL;
    FLOAT3D vPath;
    PATH_FindFirstMarker(this, GetPlacement().pl_vPosition, vTarget, penMarker, vPath);
    TakePathMarker(penMarker, vPath);
  }

  // The next navigation marker after the one reached.
  virtual void FindNextPathMarker(void)
  {
    if (m_penPathMarker == NULL) {
      m_dtDestination = DT_ENEMYCURRENT;
      return;
    }
    const FLOAT3D vTarget = m_penEnemy == NULL ? GetPlacement().pl_vPosition : m_penEnemy->GetPlacement().pl_vPosition;
    CEntity *penMarker = m_penPathMarker;
    FLOAT3D vPath;
    PATH_FindNextMarker(this, GetPlacement().pl_vPosition, vTarget, penMarker, vPath);
    TakePathMarker(penMarker, vPath);
  }

  // The direction to the target, turned by the tactic of the enemy's holder about the enemy's
  // own up axis.
  virtual void ApplyTactics(FLOAT3D &vDesiredPos)
  {
    CEntity *penHolder = m_penTacticsHolder;
    if (!IsOfClass(penHolder, "TacticsHolder") || m_penEnemy == NULL) {
      return;
    }
    const FLOAT tmHolder = PropertyValue<FLOAT>(penHolder, CEntityProperty::EPT_FLOAT, HOLDER_ACTIVATION, -1.0f);
    const INDEX iType = PropertyValue<INDEX>(penHolder, CEntityProperty::EPT_ENUM, HOLDER_TYPE, 0);
    if (tmHolder == -1.0f || iType == 0) {
      m_bTacticActive = FALSE;
      return;
    }
    if (tmHolder > m_tmTacticsActivation) {
      InitializeTactics();
      m_bTacticActive = TRUE;
    } else if (!m_bTacticActive) {
      return;
    }
    const FLOAT3D vE = GetPlacement().pl_vPosition;
    const FLOAT3D vT = m_penEnemy->GetPlacement().pl_vPosition;
    const FLOAT fDistance = (vE - vT).Length();
    FLOAT aHeading = 0.0f;
    if (iType == 1) {
      if (m_fTacticVar5 > fDistance) {
        m_bTacticActive = FALSE;
      }
      FLOAT fDamp = 1.0f;
      if (m_fTacticVar3 > 0.0f) {
        const FLOAT fDivisor = (1.0f - m_fTacticVar3) * m_fTacticVar4;
        if (fDivisor != 0.0f) {
          fDamp = Clamp(fDistance - m_fTacticVar3 * m_fTacticVar4, 0.0f, m_fTacticVar4) / fDivisor;
        }
      }
      FLOAT fTime = 1.0f;
      if (m_fTacticVar2 > 0.0f) {
        const FLOAT fPassed = (_pTimer->CurrentTick() - m_tmTacticsActivation) / m_fTacticVar2;
        fTime = 1.0f - (fPassed < 1.0f ? fPassed : 1.0f);
      }
      aHeading = fDamp * m_fTacticVar1 * fTime;
    } else if (iType == 2) {
      const FLOAT3D vN = DirectionOrAhead(m_vTacticsStartPosition - vT);
      if (m_fTacticVar1 > fDistance) {
        m_bTacticActive = FALSE;
        return;
      }
      const FLOAT3D vP = vT + vN * ((vE - vT) % vN);
      const FLOAT fLine = (vE - vP).Length();
      const FLOAT fSteer = m_fTacticVar4 / (fLine > 1.0f ? fLine : 1.0f);
      if (fLine < m_fTacticVar1) {
        aHeading = fSteer;
      } else if (fLine > m_fTacticVar1 + m_fTacticVar2) {
        aHeading = -fSteer;
      } else {
        vDesiredPos = -vN;
        return;
      }
    } else if (iType == 3) {
      if (_pTimer->CurrentTick() < m_tmTacticsActivation + m_fTacticVar2) {
        aHeading = m_fTacticVar1;
      } else {
        m_bTacticActive = FALSE;
      }
    }
    FLOATmatrix3D mHeading;
    MakeRotationMatrixFast(mHeading, ANGLE3D(aHeading, 0.0f, 0.0f));
    const FLOATmatrix3D &m = GetRotationMatrix();
    FLOATmatrix3D mT = m;
    mT.Transpose();
    vDesiredPos = m * (mHeading * (mT * vDesiredPos));
  }

  // The target is in the cone in space, and a ray that models stop meets it first.
  virtual BOOL CanHitEnemy(CEntity *penTarget, FLOAT fCosAngle)
  {
    return IsInFrustum(penTarget, fCosAngle) && IsVisibleCheckAll(penTarget);
  }

  // Moving towards the target keeps the enemy where it may attack, and the target stands where
  // lungs breathe.
  virtual BOOL MayMoveToAttack(void)
  {
    const FLOAT fRadius = GetProp(m_fAttackRadius);
    if (fRadius <= 0.0f || m_penEnemy == NULL) {
      return FALSE;
    }
    const FLOAT3D vS = m_vStartPosition;
    const FLOAT3D vE = GetPlacement().pl_vPosition;
    const FLOAT3D vT = m_penEnemy->GetPlacement().pl_vPosition;
    if ((vS - vE).Length() < fRadius || (vS - vT).Length() < (vE - vT).Length()) {
      return TargetBreathesAir();
    }
    return FALSE;
  }

  // The dead enemy explodes into debris: a larva always, others when the session lets corpses
  // blow up and the damage of the last hits went past the amount.
  virtual BOOL ShouldBlowUp(void)
  {
    if (IsOfClass(this, "ExotechLarva")) {
      return TRUE;
    }
    return GetSessionWord(ENEMY_SESSION_BLOWUP) != 0 && en_fHealth <= 0.0f &&
           m_vDamage.Length() > m_fBlowUpAmount && m_fSpiritStartTime == 0.0f;
  }

  // Flesh, fruit or stones thrown by the damage beyond the amount; then the body is gone.
  virtual void BlowUp(void)
  {
    BlowUpNotify();
    FLOAT3D vBlast(0.0f, 0.0f, 0.0f);
    // a larva blows up whatever it took: without damage there is nothing beyond the amount
    const FLOAT fDamage = m_vDamage.Length();
    if (fDamage != 0.0f) {
      const FLOAT3D vBeyond = m_vDamage * (1.0f - m_fBlowUpAmount / fDamage);
      vBlast = RootPush(vBeyond) * 0.75f;
    }
    const FLOAT3D vBodySpeed = WithoutComponent(en_vCurrentTranslation, en_vGravityDir);

    if (GetSessionWord(ENEMY_SESSION_BLOWUP) != 0) {
      // a saved game may hold any count of parts
      const INDEX ctParts = Debris_Count(this, "body parts", m_iBodyParts);
      if (!m_bRobotBlowup) {
        Debris_Begin(EIBT_FLESH, DPT_BLOOD_TRAIL, BET_BLOOD_STAIN, m_fBlowUpSize, vBlast, vBodySpeed, 1.0f, 0.0f,
                     0xFFFFFF00);
        const INDEX iGore = GetSessionWord(ENEMY_SESSION_GORE);
        for (INDEX iPart = 0; iPart < ctParts; iPart++) {
          SLONG idModel = MODEL_FLESH;
          SLONG idTexture = iGore == 2 ? TEXTURE_FLESH_RED : TEXTURE_FLESH_GREEN;
          if (iGore == 3) {
            switch (IRnd() % 5) {
            case 0: idModel = MODEL_FLESH_ORANGE; idTexture = TEXTURE_FLESH_ORANGE; break;
            case 1: idModel = MODEL_FLESH_APPLE; idTexture = TEXTURE_FLESH_APPLE; break;
            case 2: idModel = MODEL_FLESH_BANANA; idTexture = TEXTURE_FLESH_BANANA; break;
            case 3: idModel = MODEL_FLESH_BURGER; idTexture = TEXTURE_FLESH_BURGER; break;
            default: idModel = MODEL_FLESH_LOLLY; idTexture = TEXTURE_FLESH_LOLLY; break;
            }
          }
          SpawnBodyPart(idModel, idTexture, 0.5f);
        }
        LeaveStain(FALSE);
      } else {
        Debris_Begin(EIBT_ROBOT, DPT_GRENADE_TRAIL, BET_EXPLOSIONSTAIN, m_fBlowUpSize, vBlast, vBodySpeed, 1.0f,
                     0.0f, 0xFFFFFF00);
        for (INDEX iPart = 0; iPart < ctParts; iPart++) {
          SpawnBodyPart(MODEL_MACHINE, TEXTURE_MACHINE, 0.2f);
        }
        ESpawnEffect eSpawnEffect;
        eSpawnEffect.colMultiplyColor = 0xFFFFFFFF;
        eSpawnEffect.betType = BET_BOMB;
        const FLOAT fSize = m_fBlowUpSize * 0.3f;
        eSpawnEffect.vStretch = FLOAT3D(fSize, fSize, fSize);
        CEntityPointer penExplosion = CreateEntity(GetPlacement(), CLASS_BASIC_EFFECT);
        penExplosion->Initialize(eSpawnEffect);
      }
    }

    SwitchToEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
  }

  // A blood stain on the floor below the enemy, bigger while it grows; none in the air or within
  // a metre of the last one.
  virtual void LeaveStain(BOOL bGrow)
  {
    FLOAT3D vStain;
    FLOATplane3D plPlane;
    FLOAT fDistanceToEdge;
    if (GetNearestPolygon(vStain, plPlane, fDistanceToEdge) == NULL) {
      return;
    }
    if ((vStain - GetPlacement().pl_vPosition).Length() >= 0.5f) {
      return;
    }
    if ((vStain - m_vLastStain).Length() <= 1.0f) {
      return;
    }
    m_vLastStain = vStain;
    const FLOAT3D vNormal = (FLOAT3D &)plPlane;
    const FLOAT3D vLifted = vStain + vNormal * (0.02f * (FRnd() + 0.5f));
    FLOATaabbox3D box;
    GetBoundingBox(box);
    const FLOAT fSize = box.Size().Length() * (bGrow ? 1.5f : 0.75f);
    ESpawnEffect eSpawnEffect;
    eSpawnEffect.colMultiplyColor = 0xFFFFFFFF;
    eSpawnEffect.betType = bGrow ? BET_BLOOD_STAINGROW : BET_BLOOD_STAIN;
    eSpawnEffect.vStretch = FLOAT3D(fSize, fSize, 1.0f);
    eSpawnEffect.vNormal = vNormal;
    CEntityPointer penStain = CreateEntity(CPlacement3D(vLifted, ANGLE3D(0.0f, 0.0f, 0.0f)), CLASS_BASIC_EFFECT);
    penStain->Initialize(eSpawnEffect);
  }

  // Speeds and fire times by the session's enemy speed factor: attacks and closing in faster,
  // walking as it was.
  virtual void AdjustDifficulty(void)
  {
    const FLOAT f = EnemySpeedFactor(GetWorld());
    m_fAttackRunSpeed *= f;
    m_aAttackRotateSpeed *= f;
    m_fCloseRunSpeed *= f;
    m_aCloseRotateSpeed *= f;
    m_fAttackFireTime *= 1.0f / f;
    m_fCloseFireTime *= 1.0f / f;
  }

  virtual void StandingAnim(void)
  {
  }

  virtual void StandingAnimFight(void)
  {
    StandingAnim();
  }

  virtual void WalkingAnim(void)
  {
  }

  virtual void RunningAnim(void)
  {
  }

  virtual void RotatingAnim(void)
  {
  }

  // While locking on the target.
  virtual void ChargeAnim(void)
  {
  }

  // The wound animation, whose length the wound waits.
  virtual INDEX AnimForDamage(FLOAT fDamage)
  {
    return 0;
  }

  // First thing of a blow-up.
  virtual void BlowUpNotify(void)
  {
  }

  // The death animation, whose length the death waits.
  virtual INDEX AnimForDeath(void)
  {
    return 0;
  }

  // The delay of the death's dust cloud, -1 for none; the stretch of the cloud may be changed.
  virtual FLOAT WaitForDust(FLOAT3D &vStretch)
  {
    return -1.0f;
  }

  // The enemy has left the fuss on its death.
  virtual void DeathNotify(void)
  {
  }

  virtual void IdleSound(void)
  {
  }

  virtual void SightSound(void)
  {
  }

  virtual void WoundSound(void)
  {
  }

  virtual void DeathSound(void)
  {
  }

  // The rotation speed of the turn to the target while locking on it.
  virtual FLOAT GetLockRotationSpeed(void)
  {
    return 2000.0f;
  }

  // Once the watcher exists, before the difficulty is applied.
  virtual void EnemyPostInit(void)
  {
  }

  /*--------------------------------------------------------------- the engine's virtuals */

  const CTString &GetName(void) const
  {
    return m_strName;
  }

  BOOL IsTargetable(void) const
  {
    return TRUE;
  }

  // The marker it goes to next.
  const CTString &GetDescription(void) const
  {
    CEnemyBase *penThis = (CEnemyBase *)this;
    if (m_penMarker == NULL) {
      penThis->m_strDescription = "-><none>";
    } else {
      penThis->m_strDescription.PrintF("->%s", (const char *)m_penMarker->GetName());
    }
    return m_strDescription;
  }

  BOOL MovesByTargetedRoute(CTString &strTargetProperty) const
  {
    strTargetProperty = "Marker";
    return TRUE;
  }

  // The editor drops enemy markers along the route.
  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\EnemyMarker.ecl"));
    strTargetProperty = "Marker";
    return TRUE;
  }

  CEntity *GetPredictionPair(void)
  {
    return m_penPrediction;
  }

  void SetPredictionPair(CEntity *penPair)
  {
    m_penPrediction = penPair;
  }

  void SetPredictionTime(FLOAT tmAdvance)
  {
    m_tmPredictionTime = _pTimer->CurrentTick() + tmAdvance;
  }

  FLOAT GetPredictionTime(void)
  {
    return m_tmPredictionTime;
  }

  void AddDependentsToPrediction(void)
  {
    if (m_penSpray != NULL) {
      m_penSpray->AddToPrediction();
    }
    if (m_penWatcher != NULL) {
      m_penWatcher->AddToPrediction();
    }
  }

  void ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck)
  {
    CMovableModelEntity::ChecksumForSync(ulCRC, iExtensiveSyncCheck);
  }

  void DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck)
  {
    CMovableModelEntity::DumpSync_t(strm, iExtensiveSyncCheck);
    strm.FPrintF_t("enemy: ");
    if (m_penEnemy != NULL) {
      strm.FPrintF_t("id: %08X\n", (ULONG)m_penEnemy->en_ulID);
    } else {
      strm.FPrintF_t("none\n");
    }
  }

  void Copy(CEntity &enOther, ULONG ulFlags)
  {
    CMovableEntity::Copy(enOther, ulFlags);
  }

  // The music holder's list of fuss makers is not saved: the enemy joins it again. A saved
  // pointer that names no music holder is dropped.
  void Read_t(CTStream *istr)
  {
    CMovableModelEntity::Read_t(istr);
    if (m_penMainMusicHolder == NULL) {
      return;
    }
    if (!IsOfClass(m_penMainMusicHolder, "MusicHolder")) {
      m_penMainMusicHolder = NULL;
      return;
    }
    ((CMusicHolder *)&*m_penMainMusicHolder)->AddFussMaker(this);
  }

  void Precache(void)
  {
    PrecacheModel(MODEL_FLESH);
    PrecacheModel(MODEL_FLESH_APPLE);
    PrecacheModel(MODEL_FLESH_BANANA);
    PrecacheModel(MODEL_FLESH_BURGER);
    PrecacheModel(MODEL_MACHINE);
    PrecacheTexture(TEXTURE_MACHINE);
    PrecacheTexture(TEXTURE_FLESH_RED);
    PrecacheTexture(TEXTURE_FLESH_GREEN);
    PrecacheTexture(TEXTURE_FLESH_APPLE);
    PrecacheTexture(TEXTURE_FLESH_BANANA);
    PrecacheTexture(TEXTURE_FLESH_BURGER);
    PrecacheTexture(TEXTURE_FLESH_LOLLY);
    PrecacheTexture(TEXTURE_FLESH_ORANGE);
    PrecacheClass(CLASS_BASIC_EFFECT, BET_BLOOD_SPILL);
    PrecacheClass(CLASS_BASIC_EFFECT, BET_BLOOD_STAIN);
    PrecacheClass(CLASS_BASIC_EFFECT, BET_BLOOD_STAINGROW);
    PrecacheClass(CLASS_BASIC_EFFECT, BET_BLOOD_EXPLODE);
    PrecacheClass(CLASS_BASIC_EFFECT, BET_BOMB);
    PrecacheClass(CLASS_BASIC_EFFECT, BET_EXPLOSIONSTAIN);
    PrecacheClass(CLASS_DEBRIS);
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    pes->es_strName = GetClass()->ecl_pdecDLLClass->dec_strName;
    pes->es_ctCount = m_bTemplate ? 0 : 1;
    pes->es_ctAmmount = 1;
    pes->es_fValue = en_fHealth;
    pes->es_iScore = (INDEX)m_iScore;
    return TRUE;
  }

  SLONG GetUsedMemory(void)
  {
    return CMovableModelEntity::GetUsedMemory() + 680 + (SLONG)(strlen(m_strDescription) + strlen(m_strName));
  }

  // Breakable props the enemy touches take its crush damage before its states see the touch.
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent == EVENTCODE_ETouch) {
      const FLOAT fCrush = GetCrushHealth();
      const ETouch &eTouch = (const ETouch &)ee;
      CEntity *penOther = eTouch.penOther;
      if (fCrush != 0.0f &&
          (IsOfClass(penOther, "ModelHolder2") || IsOfClass(penOther, "MovingBrush") ||
           IsOfClass(penOther, "DestroyableArchitecture"))) {
        const FLOAT3D vNormal = (FLOAT3D &)eTouch.plCollision;
        InflictDirectDamage(penOther, this, DMT_EXPLOSION, fCrush, penOther->GetPlacement().pl_vPosition, -vNormal);
      }
    }
    return CMovableModelEntity::HandleEvent(ee);
  }

  /*------------------------------------------------------------------------------ helpers */

  // The animation's length, in the skeletal model when the enemy is one.
  FLOAT GetAnimLength(INDEX iAnim)
  {
    if (IsSkaModelRenderType(en_RenderType)) {
      // a skeletal enemy whose type names no model has no instance
      return en_pmiModelInstance == NULL ? 0.0f : en_pmiModelInstance->GetAnimLength(iAnim);
    }
    return en_pmoModelObject->GetAnimLength(iAnim);
  }

  FLOAT GetCurrentAnimLength(void)
  {
    if (IsSkaModelRenderType(en_RenderType)) {
      return 0.5f;
    }
    return en_pmoModelObject->GetCurrentAnimLength();
  }

  BOOL IsAnimFinished(void)
  {
    if (IsSkaModelRenderType(en_RenderType)) {
      return TRUE;
    }
    return en_pmoModelObject->IsAnimFinished();
  }

  FLOAT GetPassedTime(void)
  {
    if (IsSkaModelRenderType(en_RenderType)) {
      return 0.0f;
    }
    return en_pmoModelObject->GetPassedTime();
  }

  CEntity *GetWatcher(void)
  {
    return m_penWatcher;
  }

  /*------------------------------------------------------------------------ movement */

  void StopMoving(void)
  {
    SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
    SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
  }

  void StopRotating(void)
  {
    SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
  }

  void StopTranslating(void)
  {
    SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
  }

  // Across gravity.
  FLOAT CalcDistanceInPlaneToDestination(void)
  {
    return InPlane(m_vDesiredPosition - GetPlacement().pl_vPosition).Length();
  }

  // Still within the attack radius of home, or heading nearer the target than home is.
  BOOL WouldNotLeaveAttackRadius(void)
  {
    const FLOAT fRadius = GetProp(m_fAttackRadius);
    if (fRadius <= 0.0f) {
      return FALSE;
    }
    const FLOAT3D vS = m_vStartPosition;
    const FLOAT3D vE = GetPlacement().pl_vPosition;
    const FLOAT3D vT = m_penEnemy == NULL ? vE : m_penEnemy->GetPlacement().pl_vPosition;
    return (vS - vE).Length() < fRadius || (vE - vT).Length() > (vS - vT).Length();
  }

  // Lungs breathe what the target's upper part is in.
  BOOL TargetBreathesAir(void)
  {
    CMovableEntity *penTarget = dynamic_cast<CMovableEntity *>(&*m_penEnemy);
    if (penTarget == NULL) {
      return FALSE;
    }
    CWorld *pwo = GetWorld();
    const INDEX iContent = penTarget->en_iUpContent;
    if (iContent < 0 || iContent >= pwo->wo_actContentTypes.Count()) {
      return FALSE;
    }
    return (pwo->wo_actContentTypes[iContent].ct_ulFlags & 1) != 0;
  }

  // A marker path finding named, when no brush lies between the enemy's eye and it; else the
  // enemy heads for where the target is.
  void TakePathMarker(CEntity *penMarker, const FLOAT3D &vPath)
  {
    if (penMarker != NULL && IsVisible(penMarker)) {
      m_vDesiredPosition = vPath;
      m_penPathMarker = penMarker;
      return;
    }
    m_penPathMarker = NULL;
    m_dtDestination = DT_ENEMYSPOTTED;
    m_vPlayerSpotted = PlayerDestinationPos();
  }

  BOOL IsFollowingPath(void)
  {
    return m_dtDestination == DT_PATHUNSEEN || m_dtDestination == DT_PATHSEEN;
  }

  // Path finding towards the target, kept while the target is seen when it is seen now; whether
  // it named a marker.
  BOOL StartPathFindingAround(void)
  {
    m_dtDestination = IsVisible(m_penEnemy) ? DT_PATHSEEN : DT_PATHUNSEEN;
    StartPathFinding();
    return m_penPathMarker != NULL;
  }

  // Running into what it touched starts path finding; whether a marker leads on.
  BOOL CheckTouchForPathFinding(const ETouch &eTouch)
  {
    if (m_penEnemy == NULL || IsFollowingPath()) {
      return FALSE;
    }
    const FLOAT3D vDirection = GetRotationMatrix() * DirectionOrAhead(GetDesiredTranslation());
    if (vDirection % (const FLOAT3D &)eTouch.plCollision < -0.5f) {
      return StartPathFindingAround();
    }
    return FALSE;
  }

  // A drop ahead starts path finding; whether a marker leads on.
  BOOL CheckFallForPathFinding(const EWouldFall &eWouldFall)
  {
    if (m_penEnemy == NULL || IsFollowingPath()) {
      return FALSE;
    }
    return StartPathFindingAround();
  }

  // The tactic's variables drawn anew from the holder, from where the enemy stands now.
  void InitializeTactics(void)
  {
    CEntity *penHolder = m_penTacticsHolder;
    if (!IsOfClass(penHolder, "TacticsHolder") || m_penEnemy == NULL) {
      return;
    }
    FLOAT afParam[5];
    for (INDEX i = 0; i < 5; i++) {
      afParam[i] = PropertyValue<FLOAT>(penHolder, CEntityProperty::EPT_FLOAT, HOLDER_PARAMETER1 + i, 0.0f);
    }
    const INDEX iType = PropertyValue<INDEX>(penHolder, CEntityProperty::EPT_ENUM, HOLDER_TYPE, 0);
    // every random number is a draw of its own: the side's (when the signs leave it open) first,
    // then the variables in their order
    FLOAT fSide;
    if (afParam[0] > 0.0f && afParam[1] > 0.0f) {
      fSide = 1.0f;
    } else if (afParam[0] < 0.0f && afParam[1] < 0.0f) {
      fSide = -1.0f;
    } else {
      const FLOAT fRnd = FRnd();
      fSide = fRnd > 0.5f ? 1.0f : (fRnd < 0.5f ? -1.0f : 0.0f);
    }
    const FLOAT fDistance = CalcDist(m_penEnemy);
    if (iType == 1) {
      m_fTacticVar1 = fSide * LerpWithEnds((FLOAT)fabs(afParam[0]), (FLOAT)fabs(afParam[1]), FRnd());
      m_fTacticVar2 = afParam[3];
      m_fTacticVar3 = afParam[2];
      m_fTacticVar4 = fDistance;
      m_fTacticVar5 = afParam[4];
    } else if (iType == 2) {
      m_fTacticVar1 = LerpWithEnds(afParam[3], afParam[4], FRnd());
      const FLOAT fBand = 2.0f * GetProp(m_fAttackRunSpeed) * 90.0f / GetProp(m_aAttackRotateSpeed);
      m_fTacticVar2 = fBand > 2.0f ? fBand : 2.0f;
      m_fTacticVar3 = afParam[2];
      m_fTacticVar4 = fSide * LerpWithEnds((FLOAT)fabs(afParam[0]), (FLOAT)fabs(afParam[1]), FRnd());
      m_fTacticVar5 = fDistance;
    } else if (iType == 3) {
      m_fTacticVar1 = fSide * LerpWithEnds((FLOAT)fabs(afParam[0]), (FLOAT)fabs(afParam[1]), FRnd());
      m_fTacticVar2 = LerpWithEnds(afParam[2], afParam[3], FRnd());
    }
    m_tmTacticsActivation = _pTimer->CurrentTick();
    m_vTacticsStartPosition = GetPlacement().pl_vPosition;
  }

  // The next ApplyTactics starts the tactic afresh.
  void StartTacticsNow(void)
  {
    m_tmTacticsActivation = -1.0f;
  }

  // The attack loop's step while it is not yet time to attack: where to head for, and how fast.
  void AttackMoveStep(void)
  {
    if (m_dtDestination == DT_ENEMYSPOTTED || m_dtDestination == DT_PATHUNSEEN) {
      if (IsVisible(m_penEnemy)) {
        m_dtDestination = DT_ENEMYCURRENT;
        m_vPlayerSpotted = PlayerDestinationPos();
      }
    }
    BOOL bSettled = FALSE;
    if (m_dtDestination != DT_ENEMYCURRENT) {
      FLOAT fReach;
      if (IsFollowingPath()) {
        fReach = PropertyValue<FLOAT>(m_penPathMarker, CEntityProperty::EPT_RANGE, NAVIGATION_MARKER_RANGE, 0.0f);
      } else {
        fReach = m_fMoveSpeed * m_fMoveFrequency * 2.0f;
      }
      if (fReach < 0.1f || fReach > CalcDistanceInPlaneToDestination()) {
        if (IsFollowingPath()) {
          FindNextPathMarker();
        } else if (m_dtDestination == DT_ENEMYSPOTTED) {
          if (IsVisible(m_penEnemy)) {
            m_dtDestination = DT_ENEMYCURRENT;
            m_vDesiredPosition = PlayerDestinationPos();
            bSettled = TRUE;
          } else {
            m_dtDestination = DT_PATHUNSEEN;
            StartPathFinding();
          }
        }
      }
    }
    if (!bSettled) {
      if (m_dtDestination == DT_ENEMYSPOTTED) {
        m_vDesiredPosition = m_vPlayerSpotted;
      } else if (m_dtDestination == DT_ENEMYCURRENT) {
        m_vDesiredPosition = PlayerDestinationPos();
      }
    }
    const FLOAT3D vDelta = m_vDesiredPosition - GetPlacement().pl_vPosition;
    SetSpeedsToDesiredPosition(vDelta, vDelta.Length(), m_dtDestination == DT_ENEMYCURRENT);
    MovementAnimation(SetDesiredMovement());
  }

  // The step's decision when it is time to attack: a closer player to turn to (TRUE), else
  // where the target was seen.
  BOOL CheckCloserPlayerOrSight(void)
  {
    if (IsOfClass(m_penWatcher, "Watcher")) {
      CEntity *penCloser = ((CWatcher *)&*m_penWatcher)->CheckCloserPlayer(m_penEnemy, GetThreatDistance());
      if (penCloser != NULL) {
        SetTargetHardForce(penCloser);
        SendEvent(EReconsiderBehavior());
        return TRUE;
      }
    }
    if (IsVisible(m_penEnemy)) {
      m_vPlayerSpotted = PlayerDestinationPos();
      if (m_dtDestination == DT_ENEMYSPOTTED || m_dtDestination == DT_PATHUNSEEN) {
        m_dtDestination = DT_ENEMYCURRENT;
      }
    } else if (m_dtDestination == DT_ENEMYCURRENT) {
      m_dtDestination = DT_ENEMYSPOTTED;
    }
    return FALSE;
  }

  /*------------------------------------------------------------------ behaviour helpers */

  void SendToWatcher(const CEntityEvent &ee)
  {
    if (m_penWatcher != NULL) {
      m_penWatcher->SendEvent(ee);
    }
  }

  // An entity of the enemy marker's class.
  BOOL IsEnemyMarker(CEntity *pen)
  {
    return pen != NULL && IsOfClass(pen, "Enemy Marker");
  }

  FLOAT MarkerFloat(ULONG ulType, ULONG ulID)
  {
    return PropertyValue<FLOAT>(m_penMarker, ulType, ulID, 0.0f);
  }

  INDEX MarkerEnum(ULONG ulID)
  {
    return PropertyValue<INDEX>(m_penMarker, CEntityProperty::EPT_ENUM, ulID, BOOLE_IGNORE);
  }

  // Its way to the current marker of the route: to a random point within the marker's range, run
  // or walked as the marker says.
  void HeadForMarker(void)
  {
    m_vStartPosition = m_penMarker->GetPlacement().pl_vPosition;
    const FLOAT fR = MarkerFloat(CEntityProperty::EPT_RANGE, MARKER_RANGE) * FRnd();
    const FLOAT fA = 360.0f * FRnd();
    m_vDesiredPosition = m_vStartPosition + FLOAT3D(Cos(fA) * fR, 0.0f, Sin(fA) * fR);
    if (MarkerEnum(MARKER_RUN) == BOOLE_TRUE) {
      m_fMoveSpeed = GetProp(m_fAttackRunSpeed);
      m_aRotateSpeed = GetProp(m_aAttackRotateSpeed);
      RunningAnim();
    } else {
      m_fMoveSpeed = GetProp(m_fWalkSpeed);
      m_aRotateSpeed = GetProp(m_aWalkRotateSpeed);
      WalkingAnim();
    }
  }

  // What the marker reached sets: blindness, deafness, and the start of the tactic.
  void ApplyMarkerSenses(void)
  {
    SetBoolFromBoolEType(m_bBlind, (BoolEType)MarkerEnum(MARKER_BLIND));
    SetBoolFromBoolEType(m_bDeaf, (BoolEType)MarkerEnum(MARKER_DEAF));
    if (PropertyValue<BOOL>(m_penMarker, CEntityProperty::EPT_BOOL, MARKER_START_TACTICS, FALSE)) {
      m_bBlind = FALSE;
      m_bDeaf = FALSE;
      m_tmTacticsActivation = -1.0f;
    }
  }

  // A random point of the marker's patrol ring, around home.
  void HeadForPatrolPosition(void)
  {
    FLOAT fInner = MarkerFloat(CEntityProperty::EPT_RANGE, MARKER_PATROL_INNER);
    fInner = fInner > 0.0f ? fInner : 0.0f;
    const FLOAT fOuter = MarkerFloat(CEntityProperty::EPT_RANGE, MARKER_PATROL_OUTER);
    const FLOAT fR = fInner + ((fOuter > fInner ? fOuter : fInner) - fInner) * FRnd();
    FLOAT3D vDirection;
    GetHeadingDirection(360.0f * FRnd(), vDirection);
    m_vDesiredPosition = m_vStartPosition + vDirection * fR;
    m_fMoveSpeed = GetProp(m_fWalkSpeed);
    m_aRotateSpeed = GetProp(m_aWalkRotateSpeed);
    WalkingAnim();
  }

  // The target for the attack loop, the time it may attack and the wound count.
  void PrepareAttack(void)
  {
    m_bBlind = FALSE;
    m_bDeaf = FALSE;
    SeeNotify();
    SendToWatcher(EStop());
    AddToFuss();
    m_vPlayerSpotted = PlayerDestinationPos();
    if (CalcDist(m_penEnemy) < GetProp(m_fCloseDistance)) {
      m_fShootTime = 0.0f;
    } else {
      m_fShootTime = _pTimer->CurrentTick() + FRnd();
    }
    m_fDamageUntilWound = GetProp(m_fDamageWounded);
  }

  // The end-of-step bookkeeping: a target that has just come close is attacked at once; the
  // interval of the next step.
  void PrepareAttackStep(void)
  {
    const FLOAT fDistance = CalcDist(m_penEnemy);
    const FLOAT fClose = GetProp(m_fCloseDistance);
    if (m_fRangeLast > fClose && fClose >= fDistance) {
      m_fShootTime = 0.0f;
    }
    m_fRangeLast = fDistance;
    m_fMoveFrequency = IsFollowingPath() ? 0.1f : GetAttackMoveFrequency(fDistance);
  }

  // A touch during the attack: TRUE when it is dealt with (crushed, or while a tactic runs,
  // which a wall against its direction ends), and through bPathFound when it started path
  // finding.
  BOOL AttackTouch(const ETouch &eTouch, BOOL &bPathFound)
  {
    bPathFound = FALSE;
    if (IfTargetCrushed(eTouch.penOther, (const FLOAT3D &)eTouch.plCollision)) {
      return TRUE;
    }
    if (CheckTouchForPathFinding(eTouch)) {
      bPathFound = TRUE;
      return TRUE;
    }
    if (!m_bTacticActive) {
      return FALSE;
    }
    // a touch sent by a script names no other: no wall
    if (eTouch.penOther != NULL && eTouch.penOther->GetRenderType() == RT_BRUSH) {
      const FLOAT3D vDirection = GetRotationMatrix() * DirectionOrAhead(GetDesiredTranslation());
      if (vDirection % (const FLOAT3D &)eTouch.plCollision < -0.5f) {
        m_bTacticActive = FALSE;
      }
    }
    return TRUE;
  }

  // The player who gets the kill.
  CEntity *Killer(const EDeath &eDeath)
  {
    CEntity *penInflictor = eDeath.eLastDamage.penInflictor;
    if (penInflictor != NULL && IsOfClass(penInflictor, "Player")) {
      return penInflictor;
    }
    if (m_penEnemy != NULL && IsOfClass(m_penEnemy, "Player")) {
      return m_penEnemy;
    }
    return FixupCausedToPlayer(this, m_penEnemy, FALSE);
  }

  // Score, kill and message to the killer; the watcher, the death target and the spawner told.
  void AnnounceDeath(const EDeath &eDeath)
  {
    CEntity *penKiller = Killer(eDeath);
    if (penKiller != NULL) {
      EReceiveScore eScore;
      eScore.iPoints = (INDEX)m_iScore;
      penKiller->SendEvent(eScore);
      if (CountAsKill()) {
        penKiller->SendEvent(EKilledEnemy());
      }
      if (GetSessionWord(ENEMY_SESSION_KILL_MESSAGES) != 0 && GetComputerMessageName() != "") {
        EComputerMessage eMessage;
        eMessage.fnmMessage = GetComputerMessageName();
        penKiller->SendEvent(eMessage);
      }
    }
    SendToWatcher(EStop());
    SendToWatcher(EEnd());
    SendToTarget(m_penDeathTarget, m_eetDeathType, penKiller);
    if (m_penSpawnerTarget != NULL) {
      SendToTarget(m_penSpawnerTarget, EET_TRIGGER_EVENT, this);
    }
  }

  // What dying makes of the body; the dust's stretch, delay, start and mark kept in the tactic's
  // members, which a corpse does not need. The death animation starts before the dust is asked
  // for, since a species times its dust by the animation that plays. Returns that animation.
  INDEX BecomeCorpse(void)
  {
    StopMoving();
    DeathSound();
    LeaveStain(FALSE);
    SetPhysicsFlags(ENEMY_CORPSE_PHYSICS);
    SetCollisionFlags(ENEMY_CORPSE_COLLISION);
    SetFlags(GetFlags() | ENEMY_CORPSE_ENTITY_FLAG);
    RemoveFromFuss();
    DeathNotify();
    const INDEX iDeathAnim = AnimForDeath();
    m_vTacticsStartPosition = FLOAT3D(1.0f, 1.0f, 1.0f);
    m_fTacticVar4 = WaitForDust(m_vTacticsStartPosition);
    m_fTacticVar5 = _pTimer->CurrentTick();
    m_fTacticVar3 = -1.0f;
    return iDeathAnim;
  }

  // The dust of a fall once the enemy lies on something and its delay has passed.
  void MaybeSpawnDust(void)
  {
    if (en_penReference == NULL || m_fTacticVar3 >= 0.0f ||
        _pTimer->CurrentTick() < m_fTacticVar5 + m_fTacticVar4) {
      return;
    }
    CPlacement3D plDust = GetPlacement();
    plDust.pl_vPosition += GetRotationMatrix() * FLOAT3D(0.0f, 0.35f * m_vTacticsStartPosition(2), 0.0f);
    ESpawnEffect eSpawnEffect;
    eSpawnEffect.betType = BET_DUST_FALL;
    eSpawnEffect.vStretch = m_vTacticsStartPosition;
    eSpawnEffect.vNormal = FLOAT3D(0.0f, 1.0f, 0.0f);
    CEntityPointer penDust = CreateEntity(plDust, CLASS_BASIC_EFFECT);
    penDust->Initialize(eSpawnEffect);
    penDust->SetParent(this);
    m_fTacticVar3 = 1.0f;
  }

  // A burning corpse's flame dies down.
  void StopFlaming(void)
  {
    FOREACHINLIST(CEntity, en_lnInParent, en_lhChildren, itenChild) {
      if (IsOfClass(&*itenChild, "Flame")) {
        EStopFlaming eStop;
        eStop.bNow = FALSE;
        itenChild->SendEvent(eStop);
        break;
      }
    }
  }

  // The watcher made at the enemy's feet, the route begun, home remembered, the voice and the
  // steps set up.
  void StartUp(void)
  {
    m_penWatcher = CreateEntity(GetPlacement(), CLASS_WATCHER);
    EWatcherInit eInit;
    eInit.penOwner = this;
    m_penWatcher->Initialize(eInit);
    if (IsEnemyMarker(m_penMarker)) {
      m_penMarker = PropertyValue<CEntityPointer>(m_penMarker, CEntityProperty::EPT_ENTITYPTR, MARKER_TARGET,
                                                  CEntityPointer());
    }
    m_vStartPosition = GetPlacement().pl_vPosition;
    m_soSound.Set3DParameters(80.0f, 5.0f, 1.0f, 1.0f);
    en_fStepUpHeight = m_fStepHeight + 0.01f;
    en_fStepDnHeight = m_fFallHeight + 0.01f;
    EnemyPostInit();
    AdjustDifficulty();
    SetPredictable(TRUE);
  }

  /*------------------------------------------------------------------- senses and targets */

  // The enemy's forward axis in the world: its negated third column.
  FLOAT3D ForwardDirection(void)
  {
    const FLOATmatrix3D &m = GetRotationMatrix();
    return -FLOAT3D(m(1, 3), m(2, 3), m(3, 3));
  }

  // The vector without its part along the gravity direction.
  FLOAT3D InPlane(const FLOAT3D &v)
  {
    return WithoutComponent(v, en_vGravityDir);
  }

  // A missing entity is out of reach.
  FLOAT CalcDist(CEntity *penTarget)
  {
    if (penTarget == NULL) {
      return ENEMY_FAR;
    }
    return CalcDelta(penTarget).Length();
  }

  FLOAT3D CalcDelta(CEntity *penTarget)
  {
    if (penTarget == NULL) {
      return FLOAT3D(0.0f, 0.0f, ENEMY_FAR);
    }
    return penTarget->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition;
  }

  FLOAT3D CalcPlaneDelta(CEntity *penTarget)
  {
    return InPlane(CalcDelta(penTarget));
  }

  FLOAT CalcPlaneDist(CEntity *penTarget)
  {
    return CalcPlaneDelta(penTarget).Length();
  }

  // The cosine of the angle between the direction and the forward axis.
  FLOAT GetFrustumAngle(const FLOAT3D &vDir)
  {
    return DirectionOrAhead(vDir) % DirectionOrAhead(ForwardDirection());
  }

  // The same with both in the plane.
  FLOAT GetPlaneFrustumAngle(const FLOAT3D &vDir)
  {
    return DirectionOrAhead(InPlane(vDir)) % DirectionOrAhead(InPlane(ForwardDirection()));
  }

  BOOL IsInFrustum(CEntity *penTarget, FLOAT fCosAngle)
  {
    return penTarget != NULL && fCosAngle <= GetFrustumAngle(CalcDelta(penTarget));
  }

  BOOL IsInPlaneFrustum(CEntity *penTarget, FLOAT fCosAngle)
  {
    return penTarget != NULL && fCosAngle <= GetPlaneFrustumAngle(CalcDelta(penTarget));
  }

  // What a ray from the eye to the target's point meets first, translucent portals passed; NULL
  // when nothing is in the way.
  CEntity *FirstOnSightRay(CEntity *penTarget, INDEX iModelTest)
  {
    FLOAT3D vSource, vTarget;
    GetPositionCastRay(this, penTarget, vSource, vTarget);
    CCastRay crRay(this, vSource, vTarget);
    crRay.cr_ttModelTest = iModelTest;
    crRay.cr_bStopAtPassable = FALSE;
    crRay.cr_bStopAtTranslucentPassable = FALSE;
    GetWorld()->CastRay(crRay);
    return crRay.cr_penHit;
  }

  // No brush or terrain lies between the enemy's eye and the entity.
  BOOL IsVisible(CEntity *penTarget)
  {
    return penTarget != NULL && FirstOnSightRay(penTarget, CRT_NONE) == NULL;
  }

  // The entity is the first thing a ray meets that brushes and living models stop.
  BOOL IsVisibleCheckAll(CEntity *penTarget)
  {
    return penTarget != NULL && FirstOnSightRay(penTarget, CRT_COLLISIONBOX) == penTarget;
  }

  BOOL SeeEntity(CEntity *penTarget, FLOAT fCosAngle)
  {
    return IsInFrustum(penTarget, fCosAngle) && IsVisible(penTarget);
  }

  BOOL SeeEntityInPlane(CEntity *penTarget, FLOAT fCosAngle)
  {
    return IsInPlaneFrustum(penTarget, fCosAngle) && IsVisible(penTarget);
  }

  // For the ranged attack: in the cone in the plane, nothing that stops models in the way.
  BOOL CanAttackEnemy(CEntity *penTarget, FLOAT fCosAngle)
  {
    return IsInPlaneFrustum(penTarget, fCosAngle) && IsVisibleCheckAll(penTarget);
  }

  // A live player.
  BOOL IsValidForEnemy(CEntity *penTarget)
  {
    return penTarget != NULL && !(penTarget->GetFlags() & ENF_DELETED) && (penTarget->GetFlags() & ENF_ALIVE) &&
           IsDerivedFromClass(penTarget, "Player");
  }

  // Whether there is a target to reach into. In play an attack always has one, a target that has
  // left the game included; only a damaged saved game can resume an attack without one, and then
  // the steps that read the target itself are left out while the attack's waits and draws go on.
  BOOL HasEnemy(void)
  {
    return m_penEnemy != NULL;
  }

  void SetTargetNone(void)
  {
    m_ttTarget = TT_NONE;
    m_dtDestination = DT_ENEMYCURRENT;
    m_penEnemy = NULL;
  }

  // A live player taken with that strength; whether the target changed.
  BOOL TakeTarget(CEntity *penTarget, enum TargetType ttTarget)
  {
    const BOOL bChanged = m_penEnemy != penTarget;
    m_ttTarget = ttTarget;
    m_dtDestination = DT_ENEMYCURRENT;
    m_penEnemy = penTarget;
    return bChanged;
  }

  // Only while the enemy has no target.
  BOOL SetTargetSoft(CEntity *penTarget)
  {
    if (!IsValidForEnemy(penTarget) || m_ttTarget != TT_NONE) {
      return FALSE;
    }
    return TakeTarget(penTarget, TT_SOFT);
  }

  // Over no target or a soft one.
  BOOL SetTargetHard(CEntity *penTarget)
  {
    if (!IsValidForEnemy(penTarget) || m_ttTarget == TT_HARD) {
      return FALSE;
    }
    return TakeTarget(penTarget, TT_HARD);
  }

  // Over any target.
  BOOL SetTargetHardForce(CEntity *penTarget)
  {
    if (!IsValidForEnemy(penTarget)) {
      return FALSE;
    }
    return TakeTarget(penTarget, TT_HARD);
  }

  // In a game of several players, the watcher may name a better target than one out of the
  // enemy's threat distance; the strength of the target stays.
  void MaybeSwitchToAnotherPlayer(void)
  {
    if (GetSessionWord(ENEMY_SESSION_SINGLE_PLAYER) != 0 || m_penEnemy == NULL) {
      return;
    }
    if (CalcDist(m_penEnemy) < GetThreatDistance() || !IsOfClass(m_penWatcher, "Watcher")) {
      return;
    }
    CEntity *penOther = ((CWatcher *)&*m_penWatcher)->CheckAnotherPlayer(m_penEnemy);
    if (penOther != NULL && penOther != m_penEnemy) {
      m_penEnemy = penOther;
      SendEvent(EReconsiderBehavior());
    }
  }

  // No target, a dead or removed one, or the give-up time passed since the last fight.
  BOOL ShouldCeaseAttack(void)
  {
    if (m_penEnemy == NULL) {
      return TRUE;
    }
    const ULONG ulFlags = m_penEnemy->GetFlags();
    if (!(ulFlags & ENF_ALIVE) || (ulFlags & ENF_DELETED)) {
      return TRUE;
    }
    return _pTimer->CurrentTick() > m_tmLastFussTime + m_tmGiveUp;
  }

  // A breakable prop weaker than the crush health breaks under the enemy.
  BOOL IfTargetCrushed(CEntity *penOther, const FLOAT3D &vDirection)
  {
    CLiveEntity *penProp = dynamic_cast<CLiveEntity *>(penOther);
    if (penProp == NULL || !IsOfClass(penOther, "ModelHolder2")) {
      return FALSE;
    }
    const FLOAT fCrush = GetCrushHealth();
    if (!(penProp->en_fHealth < fCrush)) {
      return FALSE;
    }
    InflictDirectDamage(penOther, this, DMT_EXPLOSION, fCrush, GetPlacement().pl_vPosition, vDirection);
    return TRUE;
  }

  // The enemies around hear that the target was seen.
  void SeeNotify(void)
  {
    if (m_penEnemy == NULL) {
      return;
    }
    ESound eSound;
    eSound.stType = ST_ENEMY_SPOTTED;
    eSound.penTarget = m_penEnemy;
    SendEventInRange(eSound, FLOATaabbox3D(GetPlacement().pl_vPosition, ENEMY_ALARM_SEEN));
  }

  // The enemies around hear that the enemy is hurt; blows at close range and saws are silent.
  void WoundedNotify(const EDamage &eDamage)
  {
    if (m_penEnemy == NULL || eDamage.dmtType == DMT_CLOSERANGE || eDamage.dmtType == DMT_CHAINSAW) {
      return;
    }
    ESound eSound;
    eSound.stType = ST_ENEMY_WOUNDED;
    eSound.penTarget = m_penEnemy;
    SendEventInRange(eSound, FLOATaabbox3D(GetPlacement().pl_vPosition, ENEMY_ALARM_WOUNDED));
  }

  // The level's music holder, when the pointer names one.
  CMusicHolder *FussHolder(void)
  {
    if (!IsOfClass(m_penMainMusicHolder, "MusicHolder")) {
      return NULL;
    }
    return (CMusicHolder *)&*m_penMainMusicHolder;
  }

  // The enemy confirms it fights: it joins the music holder's fuss, a boss as the level's boss.
  void AddToFuss(void)
  {
    m_tmLastFussTime = _pTimer->CurrentTick();
    if (IsPredictor()) {
      return;
    }
    CMusicHolder *pmh = FussHolder();
    if (pmh == NULL) {
      CEntity *penHolder = _pNetwork->GetEntityWithName("MusicHolder", 0);
      if (!IsOfClass(penHolder, "MusicHolder")) {
        return;
      }
      m_penMainMusicHolder = penHolder;
      pmh = (CMusicHolder *)penHolder;
      pmh->AddFussMaker(this);
    }
    if (m_bBoss) {
      pmh->m_penLevelBoss = this;
    }
  }

  // The enemy leaves the fuss. A boss that finds another boss named drops it: two bosses fought.
  void RemoveFromFuss(void)
  {
    if (IsPredictor() || m_penMainMusicHolder == NULL) {
      return;
    }
    CMusicHolder *pmh = FussHolder();
    CEntityPointer penHolder = m_penMainMusicHolder;
    m_penMainMusicHolder = NULL;
    if (pmh != NULL) {
      if (m_bBoss && pmh->m_penLevelBoss != this) {
        CPrintF(TranslateConst("More than one boss active!\n", 0));
        pmh->m_penLevelBoss = NULL;
      }
      // the holder's reference may be the enemy's last: nothing of it is touched after this
      pmh->RemoveFussMaker(this);
    }
  }

  /*-------------------------------------------------------------- the body: damage and death */

  // Damage scaled by the body and the session pushes the enemy by the root of what the last
  // hits added up to, sprays blood now and then, and darkens a burning body.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection)
  {
    if (m_bTemplate) {
      return;
    }
    // a body without a record takes the damage as it comes, without a push
    const EntityInfo *pei = (const EntityInfo *)GetEntityInfo();
    const FLOAT fStrength = pei == NULL ? 1.0f : DamageStrength((EntityInfoBodyType)pei->Eeibt, dmtType);
    const FLOAT fDamage = fStrength * fDamageAmmount * GetGameDamageMultiplier();
    if (fDamage == 0.0f) {
      return;
    }

    FLOAT fPush = fDamage;
    if (dmtType == DMT_EXPLOSION || dmtType == DMT_IMPACT || dmtType == DMT_CANNONBALL_EXPLOSION) {
      fPush *= 1.5f;
    } else if (dmtType == DMT_CLOSERANGE || dmtType == DMT_DROWNING || dmtType == DMT_CHAINSAW) {
      fPush /= 10.0f;
    }
    if (dmtType == DMT_BURNING) {
      Burn(fDamage);
      fPush /= 100000.0f;
    }

    const FLOAT tmNow = _pTimer->CurrentTick();
    if (pei != NULL) {
      Push(pei->fMass, fPush, vDirection, tmNow);
    }

    if (fDamageAmmount > m_fMaxDamageAmmount) {
      m_fMaxDamageAmmount = fDamageAmmount;
    }
    if (dmtType != DMT_CHAINSAW && m_fSpiritStartTime == 0.0f &&
        !(dmtType == DMT_BURNING && en_fHealth < 0.0f) &&
        (tmNow - m_tmSpraySpawned >= ENEMY_SPRAY_INTERVAL - ENEMY_TIME_SLACK ||
         m_fSprayDamage + fDamage > ENEMY_SPRAY_DAMAGE)) {
      SpawnSpray(fDamage, vHitPoint, vDirection, tmNow);
    }
    m_fSprayDamage += fDamage;

    CMovableModelEntity::ReceiveDamage(penInflictor, dmtType, fDamage, vHitPoint, vDirection);
  }

  // Burning darkens the body by the share of its health the damage takes, never below 32.
  void Burn(FLOAT fDamage)
  {
    if (!(m_fMaxHealth > 0.0f)) {
      return;
    }
    const FLOAT fRed = (FLOAT)(m_colBurning >> 24);
    const FLOAT fGrey = std::max(fRed - fDamage / m_fMaxHealth * 255.0f, 32.0f);
    const COLOR colGrey = (COLOR)(INDEX)fGrey;
    m_colBurning = (m_colBurning & 0xFF) | (colGrey << 24) | (colGrey << 16) | (colGrey << 8);
  }

  // Hits within three ticks add up: the push of the sum replaces the push given so far. The hit
  // also lifts the body. A corpse moves less.
  void Push(FLOAT fMass, FLOAT fPush, const FLOAT3D &vDirection, FLOAT tmNow)
  {
    if (tmNow - m_tmLastDamage >= ENEMY_DAMAGE_TICKS * CTimer::TickQuantum - ENEMY_TIME_SLACK) {
      m_vDamage = FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    m_tmLastDamage = tmNow;
    FLOAT3D vPushDirection = -en_vGravityDir;
    if (fabs(vDirection(1)) + fabs(vDirection(2)) + fabs(vDirection(3)) > 0.5f) {
      vPushDirection = vDirection;
    }
    const FLOAT3D vOld = m_vDamage;
    m_vDamage += (vPushDirection - en_vGravityDir * 0.5f) * fPush;
    FLOAT fKick = 300.0f / fMass;
    if (!(GetFlags() & ENF_ALIVE)) {
      fKick /= 3.0f;
    }
    GiveImpulseTranslationAbsolute(-RootPush(vOld) * fKick);
    GiveImpulseTranslationAbsolute(RootPush(m_vDamage) * fKick);
  }

  // Blood from the hit point, thrown back off the body and up; sparks stay where they were made.
  void SpawnSpray(FLOAT fDamage, const FLOAT3D &vHitPoint, const FLOAT3D &vDirection, FLOAT tmNow)
  {
    CEntityPointer penSpray = CreateEntity(CPlacement3D(vHitPoint, ANGLE3D(0.0f, 0.0f, 0.0f)), CLASS_BLOOD_SPRAY);
    m_penSpray = penSpray;
    if (m_sptType != SPT_ELECTRICITY_SPARKS) {
      penSpray->SetParent(this);
    }
    ESpawnSpray eSpawnSpray;
    eSpawnSpray.sptType = m_sptType;
    if (m_fMaxDamageAmmount > 10.0f) {
      eSpawnSpray.fDamagePower = 3.0f;
    } else if (m_fSprayDamage + fDamage > ENEMY_SPRAY_DAMAGE) {
      eSpawnSpray.fDamagePower = 2.0f;
    } else {
      eSpawnSpray.fDamagePower = 1.0f;
    }
    eSpawnSpray.fSizeMultiplier = 1.0f;
    eSpawnSpray.colTintColor = 0xFFFFFFFF;
    eSpawnSpray.colSprayColor = 0xFFFFFFFF;
    eSpawnSpray.penOwner = this;
    FLOAT3D vNormal = WithoutComponent(vHitPoint - GetPlacement().pl_vPosition, en_vGravityDir);
    const FLOAT fLength = vNormal.Length();
    vNormal = fLength < ENEMY_DIRECTION_EPSILON ? FLOAT3D(0.0f, 0.0f, -1.0f) : vNormal / fLength;
    vNormal(1) /= 5.0f;
    eSpawnSpray.vDirection = vDirection - vNormal * (2.0f * (vNormal % vDirection)) - en_vGravityDir * 0.5f;
    penSpray->Initialize(eSpawnSpray);
    m_tmSpraySpawned = tmNow;
    m_fSprayDamage = 0.0f;
    m_fMaxDamageAmmount = 0.0f;
  }

  void BlowUpBase(void)
  {
    BlowUp();
  }

  // One piece of the body thrown by the blow-up begun, from a random point of its box.
  void SpawnBodyPart(SLONG idModel, SLONG idTexture, FLOAT fSize)
  {
    const INDEX iAnim = IRnd() & 3;
    const FLOAT fX = 0.2f + 0.6f * FRnd();
    const FLOAT fY = 0.2f + 0.6f * FRnd();
    const FLOAT fZ = 0.2f + 0.6f * FRnd();
    Debris_Spawn(this, this, idModel, idTexture, 0, 0, 0, iAnim, fSize, FLOAT3D(fX, fY, fZ));
  }

  // The stretch of the model, the instance's for a skeletal one.
  FLOAT3D GetModelStretch(void)
  {
    if (IsSkaModelRenderType(en_RenderType)) {
      return en_pmiModelInstance == NULL ? FLOAT3D(1.0f, 1.0f, 1.0f) : en_pmiModelInstance->mi_vStretch;
    }
    return en_pmoModelObject == NULL ? FLOAT3D(1.0f, 1.0f, 1.0f) : en_pmoModelObject->mo_Stretch;
  }

  // With its attachments.
  void StretchModel(const FLOAT3D &vStretch)
  {
    if (IsSkaModelRenderType(en_RenderType)) {
      if (en_pmiModelInstance != NULL) {
        en_pmiModelInstance->StretchModel(vStretch);
      }
    } else if (en_pmoModelObject != NULL) {
      en_pmoModelObject->StretchModel(vStretch);
    }
  }

  // The model alone.
  void StretchSingleModel(const FLOAT3D &vStretch)
  {
    if (IsSkaModelRenderType(en_RenderType)) {
      if (en_pmiModelInstance != NULL) {
        en_pmiModelInstance->StretchSingleModel(vStretch);
      }
    } else if (en_pmoModelObject != NULL) {
      en_pmoModelObject->StretchSingleModel(vStretch);
    }
  }

  // The colour of the model, the instance's for a skeletal one.
  COLOR *ModelColor(void)
  {
    if (IsSkaModelRenderType(en_RenderType)) {
      return en_pmiModelInstance == NULL ? NULL : &en_pmiModelInstance->mi_colModelColor;
    }
    return en_pmoModelObject == NULL ? NULL : &en_pmoModelObject->mo_colBlendColor;
  }

  // Its own colour added, the fade of a corpse or the blinking of mental mode, and burning.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    colAmbient = AddColors(colAmbient, m_colColor);
    COLOR *pcolModel = ModelColor();
    if (m_bFadeOut) {
      FLOAT fAlpha = 0.0f;
      if (m_fFadeTime > 0.0f) {
        const FLOAT tmLeft = m_fFadeStartTime + m_fFadeTime - _pTimer->CurrentTick();
        fAlpha = Clamp(tmLeft / m_fFadeTime * 255.0f, 0.0f, 255.0f);
      }
      if (pcolModel != NULL) {
        *pcolModel = (*pcolModel & 0xFFFFFF00) | (COLOR)(UBYTE)fAlpha;
      }
    } else if (GetSessionWord(ENEMY_SESSION_MENTAL) != 0 && pcolModel != NULL) {
      if (en_fHealth <= 0.0f) {
        *pcolModel = 0;
      } else {
        *pcolModel = WhiteWithAlpha(MentalVisibility(_pTimer->GetLerpedCurrentTick(), en_ulID));
      }
    }
    if (m_colBurning != 0xFFFFFFFF) {
      colAmbient = MulColors(colAmbient, m_colBurning);
      colLight = MulColors(colLight, m_colBurning);
    }
    return CMovableModelEntity::AdjustShadingParameters(vLightDirection, colLight, colAmbient);
  }

  // The particles of a fading corpse.
  void RenderParticles(void)
  {
    if ((en_RenderType == RT_MODEL || en_RenderType == RT_SKAMODEL) && m_fSpiritStartTime != 0.0f) {
      Particles_Death(this, m_fSpiritStartTime);
    }
  }

  /*------------------------------------------------------------------ projectiles and aim */

  // Where a projectile aimed at the entity's centre goes: its information's target centre, or
  // its position when it has none.
  FLOAT3D AimPoint(CEntity *penTarget)
  {
    FLOAT3D vAim;
    const EntityInfo *pei = (const EntityInfo *)penTarget->GetEntityInfo();
    GetEntityInfoPosition(penTarget, pei == NULL ? NULL : &pei->vTargetCenter(1), vAim);
    return vAim;
  }

  // A projectile that flies straight at the point: its forward axis points at it.
  void PreparePropelledProjectile(CPlacement3D &plProjectile, FLOAT3D vShootTarget, FLOAT3D vOffset,
                                  ANGLE3D aOffset)
  {
    const FLOAT3D vLaunch = GetPlacement().pl_vPosition + GetRotationMatrix() * vOffset;
    plProjectile.pl_vPosition = vLaunch;
    const FLOAT3D vDirection = DirectionOrAhead(vShootTarget - vLaunch);
    const FLOAT3D vZ = -vDirection;
    const FLOAT3D vX = DirectionOrAhead(en_vGravityDir * vDirection);
    const FLOAT3D vY = DirectionOrAhead(vZ * vX);
    plProjectile.pl_aOrientation = FrameAngles(vX, vY, vZ, aOffset);
  }

  // A lobbed projectile: level, turned only in heading towards the point; its pitch comes from
  // the angle offset.
  void PrepareFreeFlyingProjectile(CPlacement3D &plProjectile, FLOAT3D vShootTarget, FLOAT3D vOffset,
                                   ANGLE3D aOffset)
  {
    const FLOAT3D vLaunch = GetPlacement().pl_vPosition + GetRotationMatrix() * vOffset;
    plProjectile.pl_vPosition = vLaunch;
    const FLOAT3D vDirection = DirectionOrAhead(vShootTarget - vLaunch);
    const FLOAT3D vY = -en_vGravityDir;
    const FLOAT3D vX = DirectionOrAhead(vDirection * vY);
    const FLOAT3D vZ = vX * vY;
    plProjectile.pl_aOrientation = FrameAngles(vX, vY, vZ, aOffset);
  }

  // A projectile of that kind at that placement, launched before it is returned.
  CEntityPointer LaunchProjectile(const CPlacement3D &plProjectile, enum ProjectileType eType, FLOAT fStretch)
  {
    CEntityPointer penProjectile = CreateEntity(plProjectile, CLASS_PROJECTILE);
    ELaunchProjectile eLaunch;
    eLaunch.penLauncher = this;
    eLaunch.prtType = eType;
    eLaunch.fSpeed = 0.0f;
    eLaunch.fStretch = fStretch;
    penProjectile->Initialize(eLaunch);
    return penProjectile;
  }

  // At the target's aim point; without a target straight along the enemy's forward axis.
  CEntityPointer ShootProjectile(enum ProjectileType eType, FLOAT3D vOffset, ANGLE3D aOffset)
  {
    FLOAT3D vTarget;
    if (m_penEnemy != NULL) {
      vTarget = AimPoint(m_penEnemy);
    } else {
      vTarget = GetPlacement().pl_vPosition + GetRotationMatrix() * (vOffset + FLOAT3D(0.0f, 0.0f, -1.0f));
    }
    CPlacement3D plProjectile;
    PreparePropelledProjectile(plProjectile, vTarget, vOffset, aOffset);
    return LaunchProjectile(plProjectile, eType, 1.0f);
  }

  CEntityPointer ShootProjectileAt(FLOAT3D vShootTarget, enum ProjectileType eType, FLOAT3D vOffset,
                                   ANGLE3D aOffset)
  {
    CPlacement3D plProjectile;
    PreparePropelledProjectile(plProjectile, vShootTarget, vOffset, aOffset);
    return LaunchProjectile(plProjectile, eType, 0.0f);
  }

  // At the target's predicted position, raised to its aim point as the target stands now.
  CEntityPointer ShootPredictedProjectile(enum ProjectileType eType, FLOAT3D vPredicted, FLOAT3D vOffset,
                                          ANGLE3D aOffset)
  {
    FLOAT3D vTarget = vPredicted;
    if (m_penEnemy != NULL) {
      const EntityInfo *pei = (const EntityInfo *)m_penEnemy->GetEntityInfo();
      if (pei != NULL) {
        vTarget += m_penEnemy->GetRotationMatrix() * pei->vTargetCenter;
      }
    }
    return ShootProjectileAt(vTarget, eType, vOffset, aOffset);
  }

  // The launch speed and the heading correction of a projectile thrown at the angle (degrees)
  // from the shooting point, which lies the height above the ground it is thrown from, to meet
  // a target that moves at that speed. A flight time of 0 (no gravity, or a target too high for
  // the angle) counts as a tick.
  void CalculateAngularLaunchParams(FLOAT3D vShooting, FLOAT fShootHeight, FLOAT3D vTarget, FLOAT3D vSpeedDest,
                                    FLOAT fLaunchAngle, FLOAT &fLaunchSpeed, FLOAT &fRelativeHdg)
  {
    const FLOAT fRadians = fLaunchAngle * 0.017453292f;
    const FLOAT fTan = (FLOAT)tan(fRadians);
    const FLOAT fG = en_fGravityAcceleration;
    FLOAT3D vPredicted = vTarget;
    FLOAT tmPrev = 0.0f;
    FLOAT fDistance = 0.0f;
    FLOAT tmFlight = 0.0f;
    for (INDEX i = 0; i < ENEMY_PREDICTION_ITERATIONS; i++) {
      const FLOAT3D vDelta = vPredicted - vShooting;
      const FLOAT fAlong = vDelta % en_vGravityDir;
      fDistance = (vDelta - en_vGravityDir * fAlong).Length();
      const FLOAT fHeight = -fAlong;
      const FLOAT fFall = (fDistance * fTan + fShootHeight - fHeight) / fG;
      tmFlight = (FLOAT)sqrt(fFall > 0.0f ? fFall : 0.0f) * 1.4142135f;
      // a sector without gravity has no flight time
      if (!std::isfinite(tmFlight)) {
        tmFlight = 0.0f;
      }
      vPredicted = vTarget + vSpeedDest * tmFlight;
      if (fabs(tmFlight - tmPrev) <= ENEMY_PREDICTION_TICK) {
        break;
      }
      tmPrev = tmFlight;
    }
    const FLOAT tmSpeed = tmFlight > 0.0f ? tmFlight : ENEMY_PREDICTION_TICK;
    fLaunchSpeed = fDistance / (tmSpeed * (FLOAT)cos(fRadians));
    fRelativeHdg = GetRelativeHeading(DirectionOrAhead(vPredicted - vShooting)) -
                   GetRelativeHeading(DirectionOrAhead(vTarget - vShooting));
  }

  // Where a target that moves at that speed, and falls under the enemy's gravity direction, is
  // when a projectile of that speed from the shooting point reaches it; never below the lowest
  // height.
  FLOAT3D CalculatePredictedPosition(FLOAT3D vShootPos, FLOAT3D vTarget, FLOAT fSpeedSrc, FLOAT3D vSpeedDst,
                                     FLOAT fClampY)
  {
    FLOAT3D vPredicted = vTarget;
    FLOAT tmPrev = 0.0f;
    for (INDEX i = 0; i < ENEMY_PREDICTION_ITERATIONS; i++) {
      const FLOAT tm = (vPredicted - vShootPos).Length() / fSpeedSrc;
      const FLOAT3D vAt = vTarget + vSpeedDst * tm + en_vGravityDir * (0.5f * tm * tm);
      vPredicted(1) = vAt(1);
      vPredicted(2) = vAt(2) > fClampY ? vAt(2) : fClampY;
      vPredicted(3) = vAt(3);
      if (fabs(tm - tmPrev) <= ENEMY_PREDICTION_TICK) {
        break;
      }
      tmPrev = tm;
    }
    return vPredicted;
  }

procedures:
  // The species' own Main starts the enemy.
  Main() {
    return;
  }

  // The ids saved games hold stay put: each state takes the next id after the continuations of
  // the one before it, in this order.

  // Walked or run in steps of a quarter second; given up after 45 s. The enemy is not stopped.
  MoveToDestination() {   // 0x1360003
    m_fMoveFrequency = 0.25f;
    m_fMoveTime = _pTimer->CurrentTick() + 45.0f;
    while (CalcDistanceInPlaneToDestination() > m_fMoveSpeed * m_fMoveFrequency * 2.0f &&
           _pTimer->CurrentTick() <= m_fMoveTime) {
      MovementAnimation(SetDesiredMovement());
      autowait(m_fMoveFrequency);
    }
    return EReturn();
  }

  MoveToRandomPatrolPosition() {   // 0x1360008
    if (!IsEnemyMarker(m_penMarker)) {
      return EReturn();
    }
    HeadForPatrolPosition();
    autocall MoveToDestination() EReturn;
    return EReturn();
  }

  // Ends only when the caller stops waiting for it.
  DoPatrolling() {   // 0x136000B
    while (TRUE) {
      StopMoving();
      StandingAnim();
      autowait(0.5f + FRnd() * 0.5f);
      autocall MoveToRandomPatrolPosition() EReturn;
    }
  }

  BeIdle() {   // 0x1360012
    SendToWatcher(EStart());
    StandingAnim();
    while (TRUE) {
      autowait(5.0f + FRnd() * 15.0f);
      IdleSound();
    }
  }

  // No enemy walks back home: it idles where it is.
  ReturnToStartPosition() {   // 0x1360017
    jump BeIdle();
  }

  // The route of enemy markers, each one's target the next; it ends at the first entity that is
  // not an enemy marker.
  MoveThroughMarkers() {   // 0x1360018
    SendToWatcher(EStart());
    while (IsEnemyMarker(m_penMarker)) {
      HeadForMarker();
      autocall MoveToDestination() EReturn;
      ApplyMarkerSenses();
      if (MarkerFloat(CEntityProperty::EPT_FLOAT, MARKER_PATROL_TIME) > 0.0f) {
        SpawnReminder(this, MarkerFloat(CEntityProperty::EPT_FLOAT, MARKER_PATROL_TIME), 0);
        wait() {
          on (EBegin) : { call DoPatrolling(); }
          on (EReminder) : { stop; }
        }
      }
      if (MarkerFloat(CEntityProperty::EPT_FLOAT, MARKER_WAIT_TIME) > 0.0f) {
        StopMoving();
        StandingAnim();
        autowait(MarkerFloat(CEntityProperty::EPT_FLOAT, MARKER_WAIT_TIME));
      }
      autowait(0.05f);
      m_penMarker = PropertyValue<CEntityPointer>(m_penMarker, CEntityProperty::EPT_ENTITYPTR, MARKER_TARGET,
                                                  CEntityPointer());
    }
    StopMoving();
    StandingAnim();
    return EReturn();
  }

  // The reflex: a pause of at least a tick in which only damage and death reach the states below.
  NewEnemySpotted() {   // 0x1360025
    FLOAT tmReflex = m_tmReflexMin + (m_tmReflexMax - m_tmReflexMin) * FRnd();
    tmReflex = tmReflex > 0.0f ? tmReflex : 0.0f;
    if (tmReflex >= CTimer::TickQuantum) {
      StopMoving();
      StandingAnim();
      wait(tmReflex) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
        on (EDamage) : { pass; }
        on (EHitBySpaceShipBeam) : { pass; }
        on (EDeath) : { pass; }
        otherwise () : { resume; }
      }
    }
    SightSound();
    return EReturn();
  }

  StopAttack() {   // 0x1360029
    SendToWatcher(EStart());
    SetTargetNone();
    m_fDamageUntilWound = 0.0f;
    StopMoving();
    return EReturn();
  }

  InitializeAttack() {   // 0x136002A
    PrepareAttack();
    return EReturn();
  }

  // Its EBegin makes Active reconsider.
  AttackEnemy() {   // 0x136002B
    autocall InitializeAttack() EReturn;
    while (m_penEnemy != NULL) {
      autocall PerformAttack() EReturn;
    }
    autocall StopAttack() EReturn;
    return EBegin();
  }

  // The attack loop: the end-of-step check, a wait of the step's interval, then the step.
  PerformAttack() {   // 0x1360034
    m_fRangeLast = 1.0e9f;
    m_vDesiredPosition = PlayerDestinationPos();
    m_dtDestination = DT_ENEMYCURRENT;
    while (TRUE) {
      if (ShouldCeaseAttack()) {
        SetTargetNone();
        return EReturn();
      }
      PrepareAttackStep();
      wait(m_fMoveFrequency) {
        on (EBegin) : { resume; }
        on (ETimer) : {
          if (_pTimer->CurrentTick() > m_fShootTime) {
            if (CheckCloserPlayerOrSight()) {
              stop;
            }
            call FireOrHit();
          }
          AttackMoveStep();
          stop;
        }
        on (EReturn) : { stop; }
        on (ETouch eTouch) : {
          BOOL bPathFound;
          if (AttackTouch(eTouch, bPathFound)) {
            if (bPathFound) {
              stop;
            }
            resume;
          }
          pass;
        }
        on (EWouldFall eWouldFall) : {
          if (CheckFallForPathFinding(eWouldFall)) {
            stop;
          }
          if (m_bTacticActive) {
            m_bTacticActive = FALSE;
            resume;
          }
          pass;
        }
        on (ESound) : { resume; }
        on (EWatch) : { resume; }
      }
    }
  }

  // The close attack within the close distance when the target is in reach, else the ranged one
  // within the attack distance when it is seen; else another look in a quarter second.
  FireOrHit() {   // 0x1360039
    if (GetProp(m_fCloseDistance) > CalcDist(m_penEnemy) && CanHitEnemy(m_penEnemy, ENEMY_COS_45)) {
      AddToFuss();
      StopMoving();
      m_fShootTime = _pTimer->CurrentTick() + (1.0f + FRnd() / 3.0f) * GetProp(m_fCloseFireTime);
      autocall Hit() EReturn;
      return EReturn();
    } else {
      if (GetProp(m_fAttackDistance) > CalcDist(m_penEnemy) && CanAttackEnemy(m_penEnemy, ENEMY_COS_45)) {
        AddToFuss();
        StopMoving();
        m_fShootTime = _pTimer->CurrentTick() +
                       (1.0f + FRnd() / 3.0f) * (CalcDist(m_penEnemy) < GetProp(m_fCloseDistance)
                                                     ? GetProp(m_fCloseFireTime)
                                                     : GetProp(m_fAttackFireTime));
        autocall Fire() EReturn;
        return EReturn();
      } else {
        // no attack from here: the step moves on, so that a target out of reach or out of
        // sight is closed in on rather than looked at again at every step
        m_fShootTime = _pTimer->CurrentTick() + 0.25f;
        AttackMoveStep();
        return EReturn();
      }
    }
  }

  Hit() {   // 0x1360042
    return EReturn();
  }

  Fire() {   // 0x1360043
    return EReturn();
  }

  // Turns to the target for the lock-on time, standing.
  LockOnEnemy() {   // 0x1360044
    StopMoving();
    ChargeAnim();
    m_fLockStartTime = _pTimer->CurrentTick();
    while (_pTimer->CurrentTick() < m_fLockStartTime + GetProp(m_fLockOnEnemyTime)) {
      m_fMoveFrequency = 0.05f;
      m_vDesiredPosition = PlayerDestinationPos();
      m_fMoveSpeed = 0.0f;
      m_aRotateSpeed = IsInPlaneFrustum(m_penEnemy, ENEMY_COS_5) ? 0.0f : GetLockRotationSpeed();
      SetDesiredMovement();
      autowait(0.05f);
    }
    StopRotating();
    return EReturn();
  }

  // Through the target: the first live one touched in front takes the blow and the kick.
  ChargeHitEnemy() {   // 0x1360049
    wait(GetAnimLength(m_iChargeHitAnimation)) {
      on (EBegin) : { resume; }
      on (ETouch eTouch) : {
        CEntity *penHit = eTouch.penOther;
        if (penHit != NULL && (penHit->GetFlags() & ENF_ALIVE) && IsInPlaneFrustum(penHit, ENEMY_COS_60)) {
          FLOAT3D vDirection;
          GetHeadingDirection(m_fChargeHitAngle, vDirection);
          InflictDirectDamage(penHit, this, DMT_CLOSERANGE, m_fChargeHitDamage, FLOAT3D(0.0f, 0.0f, 0.0f),
                              vDirection);
          KickEntity(penHit, vDirection * m_fChargeHitSpeed);
          stop;
        }
        pass;
      }
      on (EReminder) : {
        StopMoving();
        resume;
      }
      on (EDamage) : { resume; }
      on (ETimer) : { stop; }
    }
    if (!IsAnimFinished()) {
      wait(GetCurrentAnimLength() - GetPassedTime()) {
        on (EBegin) : { resume; }
        on (EReminder) : {
          StopMoving();
          resume;
        }
        on (ETimer) : { stop; }
      }
    }
    return EReturn();
  }

  BeWounded(EDamage eDamage) {   // 0x136004F
    StopMoving();
    autowait(GetAnimLength(AnimForDamage(eDamage.fAmount)));
    return EReturn();
  }

  // Score and notices, then a blow-up or the death sequence; it ends by destroying the enemy.
  Die(EDeath eDeath) {   // 0x1360052
    SetFlags(GetFlags() & ~ENF_ALIVE);
    AnnounceDeath(eDeath);
    wait() {
      on (EBegin) : {
        if (ShouldBlowUp()) {
          BlowUp();
          stop;
        }
        call DeathSequence();
      }
      on (EDamage) : {
        if (ShouldBlowUp()) {
          BlowUp();
          stop;
        }
        resume;
      }
      on (EEnd) : { stop; }
    }
    RemoveFromFuss();
    Destroy();
    return;
  }

  // The death animation; with dust, ticks until it ends, raising the dust when it is due.
  Death() {   // 0x1360055
    const FLOAT tmDeath = GetAnimLength(BecomeCorpse());
    if (m_fTacticVar4 < 0.0f) {
      // an animation of no length still waits for the timers' next round; a length of no value
      // (a broken model file) would never end
      if (std::isfinite(tmDeath)) {
        autowait(tmDeath);
      }
    } else {
      while (_pTimer->CurrentTick() < m_fTacticVar5 + GetCurrentAnimLength()) {
        MaybeSpawnDust();
        autowait(CTimer::TickQuantum);
      }
    }
    return EEnd();
  }

  // The corpse stays, its stain grows, it fades and it is removed.
  DeathSequence() {   // 0x136005F
    autocall Death() EEnd;
    LeaveStain(TRUE);
    StopFlaming();
    autowait(2.0f);
    m_fSpiritStartTime = _pTimer->CurrentTick();
    m_fFadeStartTime = _pTimer->CurrentTick();
    m_fFadeTime = 1.0f;
    m_bFadeOut = TRUE;
    SetCollisionFlags(ENEMY_FADING_COLLISION);
    autowait(m_fFadeTime);
    autowait(6.0f);
    return EEnd();
  }

  // Awake: what it does is chosen anew on each EReconsiderBehavior.
  Active() {   // 0x1360068
    m_fDamageUntilWound = 0.0f;
    wait() {
      on (EStop) : { jump Inactive(); }
      on (ETrigger eTrigger) : {
        if (SetTargetSoft(FixupCausedToPlayer(this, eTrigger.penCaused, TRUE))) {
          SightSound();
          SendEvent(EReconsiderBehavior());
        }
        resume;
      }
      on (ESound eSound) : {
        if (m_bDeaf) {
          pass;
        }
        if (eSound.penTarget != NULL && IsVisible(eSound.penTarget) && SetTargetSoft(eSound.penTarget)) {
          call NewEnemySpotted();
        }
        resume;
      }
      on (EStartAttack) : { resume; }
      on (EStopAttack) : { resume; }
      on (EReturn) : {
        SendEvent(EReconsiderBehavior());
        resume;
      }
      on (EBegin) : {
        SendEvent(EReconsiderBehavior());
        resume;
      }
      on (ERestartAttack) : {
        SendEvent(EReconsiderBehavior());
        resume;
      }
      on (ETouch eTouch) : {
        if (SetTargetHard(eTouch.penOther)) {
          SightSound();
          SendEvent(EReconsiderBehavior());
        }
        pass;
      }
      on (EDamage eDamage) : {
        SetTargetHard(eDamage.penInflictor);
        m_fDamageUntilWound -= eDamage.fAmount;
        if (m_fDamageUntilWound < 0.001f) {
          m_fDamageUntilWound = GetProp(m_fDamageWounded);
          WoundedNotify(eDamage);
          WoundSound();
          call BeWounded(eDamage);
        }
        resume;
      }
      on (EForceWound) : { call BeWounded(EDamage()); }
      on (EWatch eWatch) : {
        if (SetTargetSoft(eWatch.penSeen)) {
          if (m_bBlind && m_bTacticsStartOnSense) {
            m_tmTacticsActivation = -1.0f;
          }
          call NewEnemySpotted();
        }
        resume;
      }
      on (EReconsiderBehavior) : {
        if (m_penEnemy != NULL) {
          call AttackEnemy();
        }
        // a route that ended at another kind of entity is over: following it again would end at
        // once and reconsider for ever
        if (IsEnemyMarker(m_penMarker)) {
          call MoveThroughMarkers();
        }
        if (m_bOnStartPosition) {
          m_bOnStartPosition = FALSE;
          call BeIdle();
        }
        call ReturnToStartPosition();
      }
    }
  }

  // Asleep until started, triggered or hurt by a player. Other damage is taken without a wound
  // and the enemy sleeps on.
  Inactive() {   // 0x136006B
    StopMoving();
    StandingAnim();
    SendToWatcher(EStart());
    wait() {
      on (EStart) : { jump Active(); }
      on (ETrigger eTrigger) : {
        if (SetTargetSoft(FixupCausedToPlayer(this, eTrigger.penCaused, TRUE))) {
          jump Active();
        }
        resume;
      }
      on (EReturn) : { jump Active(); }
      on (EBegin) : { resume; }
      on (EDamage eDamage) : {
        if (SetTargetHard(eDamage.penInflictor)) {
          WoundedNotify(eDamage);
          WoundSound();
          call BeWounded(eDamage);
        }
        resume;
      }
    }
  }

  // A species' hook before the enemy starts behaving.
  PreMainLoop() {   // 0x136006E
    return EReturn();
  }

  // Start-up, entered by the species' Main once model, health and speeds are set. A template
  // stops here for good.
  MainLoop() {   // 0x136006F
    SizeModel();
    if (m_tmReflexMin < 0.0f) {
      m_tmReflexMin = 0.0f;
    }
    if (m_tmReflexMin > m_tmReflexMax) {
      m_tmReflexMax = m_tmReflexMin;
    }
    if (m_fStepHeight == -1.0f) {
      m_fStepHeight = 2.0f;
    }
    if (m_bTemplate) {
      return;
    }
    autowait(CTimer::TickQuantum);
    StartUp();
    autocall PreMainLoop() EReturn;
    jump StandardBehavior();
  }

  // The bottom of the stack while the enemy lives.
  StandardBehavior() {   // 0x1360074
    wait() {
      on (EBegin) : {
        if (m_penEnemy != NULL) {
          call Active();
        }
        call Inactive();
      }
      on (EStopBlindness) : {
        m_bBlind = FALSE;
        resume;
      }
      on (EStopDeafness) : {
        m_bDeaf = FALSE;
        resume;
      }
      on (ETouch eTouch) : {
        IfTargetCrushed(eTouch.penOther, (const FLOAT3D &)eTouch.plCollision);
        if (IsOfClass(eTouch.penOther, "Bouncer")) {
          JumpFromBouncer(this, eTouch.penOther);
        }
        resume;
      }
      on (ETeleport) : {
        SendToWatcher(ETeleport());
        resume;
      }
      on (EDeath eDeath) : { jump Die(eDeath); }
    }
  }
};
