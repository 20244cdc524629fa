30000
%{
#include <Engine/Base/Console.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/World/Common/Common";

%{
// the enemy base's component "Classes\\Watcher.ecl"
#define TEST_ENEMY_CLASS_WATCHER 0x13601
// flesh of mass 100, seeing from and aimed at one metre above its feet
static EntityInfo _eiTestEnemy = {EIBT_FLESH, 100.0f, FLOAT3D(0.0f, 1.0f, 0.0f), FLOAT3D(0.0f, 1.0f, 0.0f)};
%}

// A creature on the enemy base whose every value the tests know: fixed speeds and distances,
// no reflex, no random draw at its start, and a crush health they set. Its body is flesh of mass
// 100 unless a test makes it another, or takes its record away.
class export CTestEnemy : CEnemyBase {
name "TestEnemy";
thumbnail "";

properties:
  1 FLOAT m_fCrushHealth "Crush health" = 0.0f,   // 0x753001
  2 BOOL m_bNoEntityInfo "No entity info" = FALSE, // 0x753002
  3 FLOAT m_fMass "Mass" = 100.0f,                 // 0x753003
  4 INDEX m_iBodyType "Body type" = 1,             // 0x753004: an EntityInfoBodyType
  5 BOOL m_bWatchLog "Watch log" = FALSE,          // 0x753005: only logs what its watcher sends
  6 BOOL m_bLive "Live" = FALSE,                    // 0x753006: enters the enemy base's MainLoop
  7 INDEX m_iCanHit "Can hit" = -1,                 // 0x753007: CanHitEnemy's answer; -1 the base's
  8 FLOAT m_fWoundTime "Wound time" = 0.5f,         // 0x753008: the length of its wound
  9 FLOAT m_fDustDelay "Dust delay" = -1.0f,        // 0x753009: of its death's dust, stretched (2, 3, 2); -1 none
 10 CTFileName m_fnmMessage "Message" = CTString(""),  // 0x75300A: the computer message for its killer
 11 FLOAT m_fScore "Score" = 1000.0f,               // 0x75300B: what its killer gets
 20 CTFileName m_fnmModel "Model" = CTString(""),  // 0x753014: a body its Main gives it, and its copies
  {
    EntityInfo m_eiBody;   // the record with this one's body and mass
  }

components:

functions:
  void *GetEntityInfo(void)
  {
    if (m_bNoEntityInfo) {
      return NULL;
    }
    m_eiBody = _eiTestEnemy;
    m_eiBody.Eeibt = m_iBodyType;
    m_eiBody.fMass = m_fMass;
    return &m_eiBody;
  }

  FLOAT GetCrushHealth(void)
  {
    return m_fCrushHealth;
  }

  BOOL CanHitEnemy(CEntity *penTarget, FLOAT fCosAngle)
  {
    if (m_iCanHit >= 0) {
      return m_iCanHit != 0;
    }
    return CEnemyBase::CanHitEnemy(penTarget, fCosAngle);
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    if (m_fnmMessage == "") {
      return CEnemyBase::GetComputerMessageName();
    }
    return m_fnmMessage;
  }

  FLOAT WaitForDust(FLOAT3D &vStretch)
  {
    if (m_fDustDelay >= 0.0f) {
      vStretch = FLOAT3D(2.0f, 3.0f, 2.0f);
    }
    return m_fDustDelay;
  }

  void WoundSound(void)
  {
    CPrintF("WOUND t=%g\n", _pTimer->CurrentTick());
  }

  void SightSound(void)
  {
    CPrintF("SIGHT t=%g\n", _pTimer->CurrentTick());
  }

  void LogWatch(const char *strEvent, CEntity *penSeen)
  {
    INDEX iSlot = -1;
    for (INDEX i = 0; penSeen != NULL && i < GetMaxPlayers(); i++) {
      iSlot = GetPlayerEntity(i) == penSeen ? i : iSlot;
    }
    CPrintF("WATCH %s %d t=%g\n", strEvent, iSlot, _pTimer->CurrentTick());
  }

procedures:
  Main() {
    InitAsModel();
    if (m_fnmModel != "") {
      SetModel(m_fnmModel);
      SetCollisionFlags(0x37C02);   // a living enemy's
    }
    en_fHealth = 100.0f;
    m_fMaxHealth = 100.0f;
    m_iScore = m_fScore;
    m_tmReflexMin = 0.0f;
    m_tmReflexMax = 0.0f;
    m_fWalkSpeed = 2.0f;
    m_aWalkRotateSpeed = 90.0f;
    m_fAttackRunSpeed = 6.0f;
    m_aAttackRotateSpeed = 180.0f;
    m_fCloseRunSpeed = 6.0f;
    m_aCloseRotateSpeed = 180.0f;
    m_fAttackDistance = 50.0f;
    m_fCloseDistance = 3.0f;
    m_fAttackFireTime = 2.0f;
    m_fCloseFireTime = 1.0f;
    m_fStopDistance = 0.0f;
    if (m_bWatchLog) {
      jump WatchLog();
    }
    if (m_bLive) {
      SetFlags(GetFlags() | ENF_ALIVE);
      jump CEnemyBase::MainLoop();
    }
    wait() {
      on (EBegin) : { resume; }
      otherwise () : { resume; }
    }
  }

  // The close and the ranged attack only say when they came.
  Hit() : CEnemyBase::Hit {
    CPrintF("HIT t=%g\n", _pTimer->CurrentTick());
    return EReturn();
  }

  Fire() : CEnemyBase::Fire {
    CPrintF("FIRE t=%g\n", _pTimer->CurrentTick());
    return EReturn();
  }

  // A wound of a fixed length, which says when it began.
  BeWounded(EDamage eDamage) : CEnemyBase::BeWounded {
    CPrintF("WOUNDED t=%g\n", _pTimer->CurrentTick());
    StopMoving();
    autowait(m_fWoundTime);
    return EReturn();
  }

  // Its watcher made and woken; "WATCH <event> <slot> t=<time>" for each event it sends, the
  // slot of the reported player or -1.
  WatchLog() {
    m_penWatcher = CreateEntity(GetPlacement(), TEST_ENEMY_CLASS_WATCHER);
    EWatcherInit eInit;
    eInit.penOwner = this;
    m_penWatcher->Initialize(eInit);
    m_penWatcher->SendEvent(EStart());
    wait() {
      on (EBegin) : { resume; }
      on (EStart) : { LogWatch("EStart", NULL); resume; }
      on (EStop) : { LogWatch("EStop", NULL); resume; }
      on (EWatch eWatch) : { LogWatch("EWatch", eWatch.penSeen); resume; }
      on (EEnd) : {
        m_penWatcher->SendEvent(EEnd());
        resume;
      }
      otherwise () : { resume; }
    }
  }
};
