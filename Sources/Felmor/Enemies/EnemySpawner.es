304
%{
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/World/World.h>
#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/Enemies/EnemyMarker.h>
#include <Felmor/Enemies/TacticsHolder.h>
#include <Felmor/World/Common/Common.h>

#include <cstring>

// the session words a spawner reads
#define SPAWNER_SESSION_SINGLE_PLAYER 4   // nonzero: a single-player session
#define SPAWNER_SESSION_DIFFICULTY 7      // 3 is "Zelkor"
#define SPAWNER_SESSION_KEEP_SPAWNERS 38  // nonzero: spawners stay in every session
#define SPAWNER_DIFFICULTY_ZELKOR 3
// the first game-mode bit of the spawn flags: a spawner meant for multi-player sessions too
#define SPAWNER_SPAWNFLAG_MULTIPLAYER 0x10000UL
%}

uses "Felmor/World/Global";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Enemies/EnemyMarker";
uses "Felmor/Enemies/TacticsHolder";

// What a spawner does with its template.
enum EnemySpawnerType {
  0 EST_SIMPLE "Simple",                         // groups until its total is made
  1 EST_RESPAWNER "Respawner",                   // a group per trigger and per death of its own
  2 EST_DESTROYABLE "Destroyable",               // groups while activated
  3 EST_TRIGGERED "Triggered",                   // a group per trigger
  4 EST_TELEPORTER "Teleporter",                 // moves its target enemy to itself once
  5 EST_RESPAWNERBYONE "OBSOLETE - Don't use!",  // started as "MaintainGroup"
  6 EST_MAINTAINGROUP "MaintainGroup",           // a group, then one per death of its own
  7 EST_RESPAWNERBYGROUP "RespawnerByGroup",     // a new group once a whole group has died
};

// Brings enemies into a level while it is played: live copies of a template enemy placed out of
// the way, made in a ring around the spawner once, in timed groups, whenever its own enemies die,
// or so as to keep a group alive; or an existing enemy moved into that ring.
class CEnemySpawner : CRationalEntity {
name "Enemy Spawner";
thumbnail "Thumbnails\\EnemySpawner.tbn";
features "HasName", "HasTarget", "IsTargetable";

properties:
  1 CEntityPointer m_penTarget "Template Target" 'T',   // 0x13001
  2 CTString m_strDescription = "",                                       // 0x13002
  3 CTString m_strName "Name" 'N' = "Enemy spawner",                      // 0x13003
  6 RANGE m_fInnerCircle "Circle inner" 'V' = 0.0f,                       // 0x13006
  7 RANGE m_fOuterCircle "Circle outer" 'B' = 0.0f,                       // 0x13007
  9 FLOAT m_tmInitialDelay "Delay initial" 'W' = 0.0f,                    // 0x13009
 16 FLOAT m_tmSingleDelay "Delay single" 'O' = 0.1f,                      // 0x13010
  5 FLOAT m_tmGroupDelay "Delay group" 'G' = 0.1f,                        // 0x13005
 17 INDEX m_ctGroupSize "Count group" = 1,                                // 0x13011
  8 INDEX m_ctTotal "Count total" 'C' = 1,                                // 0x13008: still to make
 13 CEntityPointer m_penPatrol "Patrol target" 'P',     // 0x1300D: an enemy marker
 15 enum EnemySpawnerType m_estType "Type" 'Y' = EST_SIMPLE,              // 0x1300F
 18 BOOL m_bTelefrag "Telefrag" 'F' = FALSE,                              // 0x13012
 19 BOOL m_bSpawnEffect "SpawnEffect" 'S' = TRUE,                         // 0x13013
 20 BOOL m_bDoubleInZelkorMode "Double in zelkor mode" = FALSE,           // 0x13014
 21 CEntityPointer m_penZelkorTarget "Template for Zelkor",  // 0x13015
 22 BOOL m_bFirstPass = TRUE,                                             // 0x13016
 50 CSoundObject m_soSound,                                               // 0x13032: nothing plays on it
 51 INDEX m_ctInGroup = 0,                                                // 0x13033: made in this group
 52 INDEX m_ctEnemiesToSpawn = 0,                                         // 0x13034: owed
 60 CEntityPointer m_penTacticsHolder "Tactics Holder",                   // 0x1303C
 61 BOOL m_bTacticsAutostart "Tactics autostart" = TRUE,                  // 0x1303D

components:
  1 model   MODEL_SPAWNER   "Models\\Editor\\EnemySpawner.mdl",   // 0x13001
  2 texture TEXTURE_SPAWNER "Models\\Editor\\EnemySpawner.tex",   // 0x13002
  3 class   CLASS_BASIC_EFFECT "Classes\\BasicEffect.ecl",        // 0x13003

functions:
  void Precache(void)
  {
    PrecacheClass(CLASS_BASIC_EFFECT, BET_TELEPORT);
  }

  // The type, then what it copies: "Respawner->Grunt", "Simple-><none>", "Simple->Grunt, Boss".
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = (CTString &)m_strDescription;
    if (m_penTarget == NULL) {
      strDescription = "-><none>";
    } else if (m_penZelkorTarget == NULL) {
      strDescription.PrintF("->%s", (const char *)m_penTarget->GetName());
    } else {
      strDescription.PrintF("->%s, %s", (const char *)m_penTarget->GetName(), (const char *)m_penZelkorTarget->GetName());
    }
    strDescription = CTString(EnemySpawnerType_enum.NameForValue(INDEX(m_estType))) + strDescription;
    return m_strDescription;
  }

  BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget)
  {
    if (slPropertyOffset == _offsetof(CEnemySpawner, m_penTarget) ||
        slPropertyOffset == _offsetof(CEnemySpawner, m_penZelkorTarget)) {
      return CheckTemplateValid(penTarget);
    }
    if (slPropertyOffset == _offsetof(CEnemySpawner, m_penPatrol)) {
      return IsDerivedFromClass(penTarget, "Enemy Marker");
    }
    if (slPropertyOffset == _offsetof(CEnemySpawner, m_penTacticsHolder)) {
      return IsOfClass(penTarget, "TacticsHolder");
    }
    return CEntity::IsTargetValid(slPropertyOffset, penTarget);
  }

  // The template's record, counted as many times as the spawner will make it.
  BOOL FillEntityStatistics(EntityStats *pes)
  {
    if (m_penTarget == NULL) {
      return FALSE;
    }
    m_penTarget->FillEntityStatistics(pes);
    pes->es_ctCount = m_ctTotal;
    pes->es_strName += " (spawned)";
    if (m_penZelkorTarget != NULL) {
      pes->es_strName += " (has zelkor)";
    }
    return TRUE;
  }

  SLONG GetUsedMemory(void)
  {
    SLONG slUsedMemory = sizeof(CEnemySpawner) - sizeof(CRationalEntity) + CRationalEntity::GetUsedMemory();
    slUsedMemory += (SLONG)(strlen(m_strDescription) + strlen(m_strName));
    slUsedMemory += en_stslStateStack.Count() * (SLONG)sizeof(SLONG);
    return slUsedMemory;
  }

  // A death report of an enemy is owed a replacement before any state sees it, so that one
  // arriving while a group is being made is still served later.
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent == EVENTCODE_ETrigger) {
      CEntity *penCaused = ((const ETrigger &)ee).penCaused;
      if (IsDerivedFromClass(penCaused, "Enemy Base") &&
          (m_estType == EST_MAINTAINGROUP || m_estType == EST_RESPAWNERBYGROUP)) {
        m_ctEnemiesToSpawn++;
      }
    }
    return CRationalEntity::HandleEvent(ee);
  }

  // An enemy to copy must be a template; the enemy a teleporter moves must not be one.
  BOOL CheckTemplateValid(CEntity *pen)
  {
    if (!IsDerivedFromClass(pen, "Enemy Base")) {
      return FALSE;
    }
    const BOOL bTemplate = ((CEnemyBase *)pen)->m_bTemplate;
    return m_estType == EST_TELEPORTER ? !bTemplate : bTemplate;
  }

  // Whether SpawnEntity can make or move an enemy now.
  BOOL CanSpawn(void)
  {
    return m_penTarget != NULL && CheckTemplateValid(m_penTarget);
  }

  // Makes (bCopy) or moves one enemy into the ring around the spawner.
  void SpawnEntity(BOOL bCopy)
  {
    // 1: a missing or wrong template makes nothing, and the spawner's total is spent all the same
    if (!CanSpawn()) {
      return;
    }

    // 2: the copy is made far outside the level and started as a live enemy
    CEnemyBase *penEnemy;
    if (bCopy) {
      const FLOAT fX = -32000.0f + 200.0f * FRnd();
      const FLOAT fY = -32000.0f + 200.0f * FRnd();
      CPlacement3D plFar(FLOAT3D(fX, fY, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f));
      penEnemy = (CEnemyBase *)GetWorld()->CopyEntityInWorld(*m_penTarget, plFar, TRUE);
      penEnemy->End();
      penEnemy->m_bTemplate = FALSE;
      if (m_estType == EST_RESPAWNER || m_estType == EST_MAINTAINGROUP || m_estType == EST_RESPAWNERBYGROUP) {
        penEnemy->m_penSpawnerTarget = this;
      }
      if (m_penPatrol != NULL) {
        penEnemy->m_penMarker = m_penPatrol;
      }
      penEnemy->Initialize(EVoid());
    } else {
      penEnemy = (CEnemyBase *)&*m_penTarget;
      m_penTarget = NULL;
    }

    // 3: a random point of the ring, the enemy's floor radius inside it
    const FLOAT fFloorRadius = penEnemy->en_pciCollisionInfo != NULL ? penEnemy->en_pciCollisionInfo->GetMaxFloorRadius() : 0.0f;
    const FLOAT fOuter = m_fOuterCircle - fFloorRadius > 0.0f ? m_fOuterCircle - fFloorRadius : 0.0f;
    const FLOAT fInner = m_fInnerCircle + fFloorRadius < fOuter ? m_fInnerCircle + fFloorRadius : fOuter;
    const FLOAT fDistance = fInner + (fOuter - fInner) * FRnd();
    const FLOAT fAngle = FRnd() * 360.0f;
    CPlacement3D pl(FLOAT3D(Cos(fAngle) * fDistance, 0.05f, Sin(fAngle) * fDistance), ANGLE3D(0.0f, 0.0f, 0.0f));
    pl.RelativeToAbsolute(GetPlacement());
    penEnemy->Teleport(pl, m_bTelefrag);

    // 4: the teleport effect, as large as the enemy
    if (m_bSpawnEffect) {
      FLOATaabbox3D box;
      penEnemy->GetBoundingBox(box);
      const FLOAT3D vSize = box.Size();
      FLOAT fStretch = 2.0f * (vSize(1) > vSize(2) ? vSize(1) : vSize(2));
      fStretch = 2.0f * vSize(3) > fStretch ? 2.0f * vSize(3) : fStretch;
      fStretch = fStretch > 0.0f ? fStretch : 0.0f;
      ESpawnEffect ese;
      ese.betType = BET_TELEPORT;
      ese.vNormal = FLOAT3D(0.0f, 1.0f, 0.0f);
      ese.vStretch = FLOAT3D(fStretch, fStretch, fStretch);
      ese.colMultiplyColor = 0xFFFFFFFF;
      CEntity *penEffect = CreateEntity(pl, CLASS_BASIC_EFFECT);
      penEffect->Initialize(ese);
    }

    // 5
    if (IsOfClass(m_penTacticsHolder, "TacticsHolder")) {
      penEnemy->m_penTacticsHolder = m_penTacticsHolder;
      if (m_bTacticsAutostart) {
        penEnemy->StartTacticsNow();
      }
    }
  }

procedures:
  // A group of enemies, m_tmSingleDelay apart; EEnd once the total is spent.
  SpawnGroup() {   // 0x1300000
    m_ctInGroup = 0;
    while (TRUE) {
      SpawnEntity(TRUE);
      // spent when there was one or none left; the smallest count wraps as it goes down
      const BOOL bSpent = m_ctTotal <= 1;
      m_ctTotal = (INDEX)((ULONG)m_ctTotal - (ULONG)1);
      if (bSpent) {
        return EEnd();
      }
      m_ctInGroup++;
      INDEX ctOwed = m_ctEnemiesToSpawn;
      if (ctOwed > 0 && !(m_estType == EST_RESPAWNERBYGROUP && m_bFirstPass)) {
        ctOwed--;
        m_ctEnemiesToSpawn = ctOwed;
      }
      if (m_ctInGroup >= m_ctGroupSize && !(m_estType == EST_MAINTAINGROUP && ctOwed > 0)) {
        return EReturn();
      }
      autowait(m_tmSingleDelay);
    }
  }

  Main() {   // 1, continued at 0x1300005
    // 1
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_SPAWNER);
    SetModelMainTexture(TEXTURE_SPAWNER);

    // 2
    if (m_tmSingleDelay <= 0.0f) {
      m_tmSingleDelay = 0.05f;
    }
    if (m_tmGroupDelay <= 0.0f) {
      m_tmGroupDelay = 0.05f;
    }
    if (m_fInnerCircle > m_fOuterCircle) {
      m_fInnerCircle = m_fOuterCircle;
    }
    if (m_estType == EST_RESPAWNERBYONE) {
      m_estType = EST_MAINTAINGROUP;
    }

    // 3
    if (m_penTarget != NULL && !IsDerivedFromClass(m_penTarget, "Enemy Base")) {
      WarningMessage("Target '%s' is of wrong class!", (const char *)m_penTarget->GetName());
      m_penTarget = NULL;
    }
    if (m_penZelkorTarget != NULL && !IsDerivedFromClass(m_penZelkorTarget, "Enemy Base")) {
      WarningMessage("Target '%s' is of wrong class!", (const char *)m_penZelkorTarget->GetName());
      m_penZelkorTarget = NULL;
    }

    // 4
    autowait(CTimer::TickQuantum);

    // 5: outside single-player only spawners meant for every game stay, unless the session keeps all
    if (!GetSessionWord(SPAWNER_SESSION_KEEP_SPAWNERS) && !GetSessionWord(SPAWNER_SESSION_SINGLE_PLAYER) &&
        !(en_ulSpawnFlags & SPAWNER_SPAWNFLAG_MULTIPLAYER)) {
      Destroy();
      return;
    }

    // 6
    if (GetSessionWord(SPAWNER_SESSION_DIFFICULTY) == SPAWNER_DIFFICULTY_ZELKOR) {
      if (m_bDoubleInZelkorMode) {
        m_ctGroupSize *= 2;
        m_ctTotal *= 2;
      }
      if (m_penZelkorTarget != NULL) {
        m_penTarget = m_penZelkorTarget;
      }
    }

    // 7
    if (m_estType == EST_MAINTAINGROUP) {
      m_ctEnemiesToSpawn = m_ctGroupSize;
    }

    // 8: the type's state; an end no inner state takes ends the spawner
    m_bFirstPass = TRUE;
    wait() {
      on (EBegin) : {
        if (m_estType == EST_SIMPLE) {
          call Simple();
        } else if (m_estType == EST_RESPAWNER || m_estType == EST_TRIGGERED || m_estType == EST_RESPAWNERBYGROUP) {
          call Respawner();
        } else if (m_estType == EST_MAINTAINGROUP) {
          m_ctGroupSize = 1;
          call Respawner();
        } else if (m_estType == EST_DESTROYABLE) {
          call Destroyable();
        } else if (m_estType == EST_TELEPORTER) {
          call Teleporter();
        }
        resume;
      }
      on (EStop) : { stop; }
      on (EDeactivate) : { stop; }
      on (EEnd) : { stop; }
      otherwise () : { resume; }
    }
    Destroy();
    return;
  }

  // Groups from the first trigger until the total is spent.
  Simple() {   // 0x1300009
    wait() {
      on (EBegin) : { resume; }
      on (EStart) : { stop; }
      on (ETrigger) : { stop; }
    }
    if (m_tmInitialDelay > 0.0f) {
      autowait(m_tmInitialDelay);
    }
    while (TRUE) {
      autocall SpawnGroup() EReturn;
      autowait(m_tmGroupDelay);
    }
  }

  // A group per trigger; the types that count deaths go on at once while enemies are owed.
  // Triggers and deaths that come while a group is made, or in the 0.1 s after it, reach no
  // state here.
  Respawner() {   // 0x1300015
    while (TRUE) {
      // 1
      wait() {
        on (EBegin) : {
          if (!m_bFirstPass && m_ctEnemiesToSpawn > 0) {
            stop;
          }
          resume;
        }
        on (EStart) : { stop; }
        on (ETrigger) : { stop; }
      }
      // 2
      if (m_bFirstPass) {
        if (m_tmInitialDelay > 0.0f) {
          autowait(m_tmInitialDelay);
        }
      }
      // 3
      if (m_estType == EST_RESPAWNERBYGROUP) {
        if (m_bFirstPass) {
          autocall SpawnGroup() EReturn;
        } else {
          if (m_ctEnemiesToSpawn >= m_ctGroupSize) {
            if (m_tmGroupDelay > 0.0f) {
              autowait(m_tmGroupDelay);
            }
            autocall SpawnGroup() EReturn;
          }
        }
      } else {
        if (!m_bFirstPass && m_tmGroupDelay > 0.0f) {
          autowait(m_tmGroupDelay);
        }
        autocall SpawnGroup() EReturn;
      }
      // 4
      if (m_estType == EST_MAINTAINGROUP) {
        m_ctGroupSize = 1;
      }
      m_bFirstPass = FALSE;
      autowait(0.1f);
    }
  }

  // Moves the target enemy into the ring once.
  Teleporter() {   // 0x1300031
    wait() {
      on (EBegin) : { resume; }
      on (EStart) : { stop; }
      on (ETrigger) : { stop; }
    }
    if (m_tmInitialDelay > 0.0f) {
      autowait(m_tmInitialDelay);
    }
    SpawnEntity(FALSE);
    return EEnd();
  }

  // Groups while activated. An EDeactivate while inactive reaches Main and ends the spawner.
  Destroyable() {   // 0x1300037
    wait() {
      on (EBegin) : { call DestroyableInactive(); }
      on (EStop) : { return EEnd(); }
    }
  }

  DestroyableInactive() {   // 0x130003A
    wait() {
      on (EBegin) : { resume; }
      on (EActivate) : { jump DestroyableActive(); }
    }
  }

  DestroyableActive() {   // 0x130003D
    wait() {
      on (EBegin) : { call DestroyableActiveSpawning(); }
      on (EDeactivate) : { jump DestroyableInactive(); }
    }
  }

  DestroyableActiveSpawning() {   // 0x1300040
    while (TRUE) {
      autocall SpawnGroup() EReturn;
      autowait(m_tmGroupDelay);
    }
  }
};
