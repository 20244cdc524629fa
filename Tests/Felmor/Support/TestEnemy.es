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
    en_fHealth = 100.0f;
    m_fMaxHealth = 100.0f;
    m_iScore = 1000.0f;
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
    wait() {
      on (EBegin) : { resume; }
      otherwise () : { resume; }
    }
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
