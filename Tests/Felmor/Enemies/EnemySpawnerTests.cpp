// The enemy spawner: its record, the times at which it makes its copies, what a copy is given,
// the types' answers to triggers and deaths, the hardest difficulty, the ring and the teleport
// effect, multi-player sessions, wrong templates and what the editor and statistics read.
// The template is the test enemy; a live one's copies die of direct damage and report to the
// spawner through the enemy base.

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Models/ModelBuilder.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Models/ModelData.h>
#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/Enemies/EnemySpawner.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace enemyspawnertests {

using namespace felmortest;

namespace {

ULONG ES(INDEX n) { return (304UL << 8) + n; }
const ULONG ES_TARGET = ES(0x01), ES_NAME = ES(0x03), ES_GROUP_DELAY = ES(0x05), ES_INNER = ES(0x06),
            ES_OUTER = ES(0x07), ES_TOTAL = ES(0x08), ES_INITIAL_DELAY = ES(0x09), ES_PATROL = ES(0x0D),
            ES_TYPE = ES(0x0F), ES_SINGLE_DELAY = ES(0x10), ES_GROUP = ES(0x11), ES_EFFECT = ES(0x13),
            ES_DOUBLE = ES(0x14), ES_ZELKOR = ES(0x15), ES_TO_SPAWN = ES(0x34), ES_TACTICS = ES(0x3C),
            ES_AUTOSTART = ES(0x3D);
const ULONG ENEMY_NAME = 0x13606, ENEMY_SPAWNER_TARGET = 0x13653, ENEMY_TEMPLATE = 0x13656, ENEMY_MARKER = 0x13678,
            ENEMY_TACTICS_HOLDER = 0x136A0, ENEMY_TACTICS_ACTIVATION = 0x136A2;
const ULONG TEST_ENEMY_LIVE = (30000UL << 8) + 6, TEST_ENEMY_MODEL = (30000UL << 8) + 20;
const ULONG EFFECT_TYPE = 0x25901, EFFECT_STRETCH = 0x25907;
const char *const BODY_MODEL = "Models\\Test\\SpawnedBody.mdl";   // 2 wide: a floor radius of 1
const FLOAT TICK = CTimer::TickQuantum;

enum SpawnerType { SIMPLE, RESPAWNER, DESTROYABLE, TRIGGERED, TELEPORTER, OBSOLETE, MAINTAIN, BY_GROUP };

CPlacement3D At(const FLOAT3D &v) { return CPlacement3D(v, ANGLE3D(0, 0, 0)); }

class SpawnerTest : public GameTest {
protected:
  CEntity *m_penTemplate = NULL;
  bool m_bHall = false;                // a hall to stand and die in, made again with each world
  std::vector<CEntityPointer> m_apenHeld;   // spawners, readable once they destroyed themselves
  std::vector<ULONG> m_aulPlaced;      // the enemies the test placed, by id
  std::vector<ULONG> m_aulSeen;        // copies met so far, by id: a freed entity's memory is reused
  std::vector<FLOAT> m_atmSeen;        // the time each was first met

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    BoxModelSpec bms;
    bms.bms_vSize = FLOAT3D(2.0f, 4.0f, 2.0f);
    CModelData md;
    BuildBoxModel(md, bms);
    md.Save_t(CTString(CTFileName::convertFromWin32(BODY_MODEL)));
    ClearWorld();
  }
  void TearDown(void) override
  {
    m_apenHeld.clear();
    GameTest::TearDown();
  }
  FLOAT Now(void) { return _pTimer->CurrentTick(); }
  // An empty world for the next case; its entity ids start again.
  void ClearWorld(void)
  {
    m_apenHeld.clear();
    m_wo.Clear();
    if (m_bHall) {
      Hall(FLOATaabbox3D(FLOAT3D(-100, -1, -100), FLOAT3D(100, 20, 100)));
    }
    m_aulPlaced.clear();
    m_aulSeen.clear();
    m_atmSeen.clear();
  }
  CEntity *Pointer(CEntity *pen, ULONG ulID) { return Property<CEntityPointer>(pen, ulID); }
  // A test enemy out of the way, with the body of BODY_MODEL; bLive takes it (and its copies)
  // into the enemy base's start-up, so that they can die.
  CEntity *Enemy(BOOL bTemplate, BOOL bLive, const FLOAT3D &v = FLOAT3D(100, 0, 0))
  {
    CEntity *pen = Create("Test\\TestEnemy", At(v));
    Property<BOOL>(pen, ENEMY_TEMPLATE) = bTemplate;
    Property<BOOL>(pen, TEST_ENEMY_LIVE) = bLive;
    Property<CTFileName>(pen, TEST_ENEMY_MODEL) = CTString(CTFileName::convertFromWin32(BODY_MODEL));
    pen->Initialize(EVoid());
    m_aulPlaced.push_back(pen->en_ulID);
    return pen;
  }
  static bool Has(const std::vector<ULONG> &aul, ULONG ul) { return std::find(aul.begin(), aul.end(), ul) != aul.end(); }
  // A spawner at the origin copying a fresh template, its settings made by fnSet; started.
  CEntity *Spawner(INDEX iType, const std::function<void(CEntity *)> &fnSet = nullptr, BOOL bLive = FALSE)
  {
    m_penTemplate = Enemy(TRUE, bLive);
    CEntity *pen = Create("EnemySpawner");
    Property<CEntityPointer>(pen, ES_TARGET) = m_penTemplate;
    Property<INDEX>(pen, ES_TYPE) = iType;
    if (fnSet) {
      fnSet(pen);
    }
    m_apenHeld.push_back(pen);
    pen->Initialize(EVoid());
    return pen;
  }
  // The copies of the template not destroyed, noting the new ones.
  std::vector<CEntity *> Copies(void)
  {
    std::vector<CEntity *> apen;
    for (CEntity *pen : Alive("TestEnemy")) {
      if (!Has(m_aulPlaced, pen->en_ulID)) {
        apen.push_back(pen);
        if (!Has(m_aulSeen, pen->en_ulID)) {
          m_aulSeen.push_back(pen->en_ulID);
          m_atmSeen.push_back(Now());
        }
      }
    }
    return apen;
  }
  // The copies that live: not yet killed.
  std::vector<CEntity *> Living(void)
  {
    std::vector<CEntity *> apen;
    for (CEntity *pen : Copies()) {
      if (pen->GetFlags() & ENF_ALIVE) {
        apen.push_back(pen);
      }
    }
    return apen;
  }
  // The newest copy.
  CEntity *Newest(void)
  {
    for (CEntity *pen : Copies()) {
      if (pen->en_ulID == m_aulSeen.back()) {
        return pen;
      }
    }
    return NULL;
  }
  // Ticks for that long, noting the copies as they come.
  void Run(FLOAT tm)
  {
    for (INDEX i = 0; i < (INDEX)std::lround(tm / TICK); i++) {
      Tick();
      Copies();
    }
  }
  // Ticks until tm after tmT.
  void RunTo(FLOAT tmT, FLOAT tm)
  {
    while (Now() < tmT + tm - 0.001f) {
      Tick();
      Copies();
    }
  }
  // The times of the copies made since T, relative to it.
  std::vector<FLOAT> TimesSince(FLOAT tmT)
  {
    std::vector<FLOAT> atm;
    for (FLOAT tm : m_atmSeen) {
      if (tm >= tmT - 0.001f) {
        atm.push_back(tm - tmT);
      }
    }
    return atm;
  }
  void Trigger(CEntity *pen)
  {
    ETrigger eTrigger;
    eTrigger.penCaused = NULL;
    Send(pen, eTrigger);
  }
  bool Gone(CEntity *pen) { return (pen->GetFlags() & ENF_DELETED) != 0; }
  void Kill(CEntity *pen)
  {
    CEntity *penKiller = Probe();
    penKiller->InflictDirectDamage(pen, penKiller, DMT_BULLET, 500.0f, pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, 1));
  }
  void ExpectTimes(const std::vector<FLOAT> &atmGot, const std::vector<FLOAT> &atmWanted)
  {
    ASSERT_EQ(atmGot.size(), atmWanted.size());
    for (size_t i = 0; i < atmGot.size(); i++) {
      EXPECT_NEAR(atmGot[i], atmWanted[i], TICK + 0.001f) << "copy " << i;
    }
  }
};

TEST_F(SpawnerTest, Record)
{
  EXPECT_EQ(CEnemySpawner_DLLClass.dec_iID, 304);
  EXPECT_STREQ(CEnemySpawner_DLLClass.dec_strName, "Enemy Spawner");
  EXPECT_STREQ(CEnemySpawner_DLLClass.dec_strThumbnail, "Thumbnails\\EnemySpawner.tbn");
  EXPECT_EQ(CEnemySpawner_DLLClass.dec_pdecBase, &CRationalEntity_DLLClass);
  EXPECT_EQ(CEnemySpawner_DLLClass.dec_ctHandlers, 72);
  ASSERT_EQ(CEnemySpawner_DLLClass.dec_ctComponents, 3);
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_EQ(CEnemySpawner_DLLClass.dec_aecComponents[i].ec_slID, (SLONG)ES(i + 1));
  }
  using P = CEntityProperty;
  CEntity *pen = Create("EnemySpawner");
  ExpectPropertyTable(pen, {{0x01, P::EPT_ENTITYPTR, "Template Target", 'T'},
                            {0x02, P::EPT_STRING, "", 0},
                            {0x03, P::EPT_STRING, "Name", 'N'},
                            {0x06, P::EPT_RANGE, "Circle inner", 'V'},
                            {0x07, P::EPT_RANGE, "Circle outer", 'B'},
                            {0x09, P::EPT_FLOAT, "Delay initial", 'W'},
                            {0x10, P::EPT_FLOAT, "Delay single", 'O'},
                            {0x05, P::EPT_FLOAT, "Delay group", 'G'},
                            {0x11, P::EPT_INDEX, "Count group", 0},
                            {0x08, P::EPT_INDEX, "Count total", 'C'},
                            {0x0D, P::EPT_ENTITYPTR, "Patrol target", 'P'},
                            {0x0F, P::EPT_ENUM, "Type", 'Y'},
                            {0x12, P::EPT_BOOL, "Telefrag", 'F'},
                            {0x13, P::EPT_BOOL, "SpawnEffect", 'S'},
                            {0x14, P::EPT_BOOL, "Double in zelkor mode", 0},
                            {0x15, P::EPT_ENTITYPTR, "Template for Zelkor", 0},
                            {0x16, P::EPT_BOOL, "", 0},
                            {0x32, P::EPT_SOUNDOBJECT, "", 0},
                            {0x33, P::EPT_INDEX, "", 0},
                            {0x34, P::EPT_INDEX, "", 0},
                            {0x3C, P::EPT_ENTITYPTR, "Tactics Holder", 0},
                            {0x3D, P::EPT_BOOL, "Tactics autostart", 0}});
  EXPECT_EQ(Property<CTString>(pen, ES_NAME), "Enemy spawner");
  EXPECT_EQ(Property<FLOAT>(pen, ES_SINGLE_DELAY), 0.1f);
  EXPECT_EQ(Property<FLOAT>(pen, ES_GROUP_DELAY), 0.1f);
  EXPECT_EQ(Property<INDEX>(pen, ES_GROUP), 1);
  EXPECT_EQ(Property<INDEX>(pen, ES_TOTAL), 1);
  EXPECT_EQ(Property<BOOL>(pen, ES_EFFECT), TRUE);
  EXPECT_EQ(Property<BOOL>(pen, ES(0x16)), TRUE);
  EXPECT_EQ(Property<BOOL>(pen, ES_AUTOSTART), TRUE);
  const char *astrTypes[] = {"Simple",     "Respawner",             "Destroyable",   "Triggered",
                             "Teleporter", "OBSOLETE - Don't use!", "MaintainGroup", "RespawnerByGroup"};
  for (INDEX i = 0; i < 8; i++) {
    EXPECT_STREQ(EnemySpawnerType_enum.NameForValue(i), astrTypes[i]);
  }
}

// Groups of 3, 3 and 1, 0.5 s apart within a group and 2 s between groups; the spawner is gone
// right after the seventh. A total of 0 still makes one; delays of 0 or less run as 0.05; an
// initial delay shifts everything.
TEST_F(SpawnerTest, SimpleTiming)
{
  const struct {
    const char *strCase;
    INDEX ctGroup, ctTotal;
    FLOAT tmSingle, tmGroup, tmInitial;
    std::vector<FLOAT> atmCopies;
  } aCases[] = {
    {"groups", 3, 7, 0.5f, 2.0f, 0.0f, {0.0f, 0.5f, 1.0f, 3.0f, 3.5f, 4.0f, 6.0f}},
    {"total 0", 3, 0, 0.5f, 2.0f, 0.0f, {0.0f}},
    {"the smallest total", 3, (INDEX)0x80000000UL, 0.5f, 2.0f, 0.0f, {0.0f}},
    {"no delays", 2, 4, 0.0f, -1.0f, 0.0f, {0.0f, 0.05f, 0.1f, 0.15f}},
    {"initial delay", 3, 4, 0.5f, 2.0f, 1.0f, {1.0f, 1.5f, 2.0f, 4.0f}},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    CEntity *pen = Spawner(SIMPLE, [&](CEntity *pen) {
      Property<INDEX>(pen, ES_GROUP) = c.ctGroup;
      Property<INDEX>(pen, ES_TOTAL) = c.ctTotal;
      Property<FLOAT>(pen, ES_SINGLE_DELAY) = c.tmSingle;
      Property<FLOAT>(pen, ES_GROUP_DELAY) = c.tmGroup;
      Property<FLOAT>(pen, ES_INITIAL_DELAY) = c.tmInitial;
    });
    Run(0.5f);
    EXPECT_TRUE(Copies().empty());
    Trigger(pen);
    Tick();
    const FLOAT tmT = Now();
    Copies();
    while (!Gone(pen) && Now() < tmT + 10.0f) {
      Run(TICK);
    }
    ExpectTimes(TimesSince(tmT), c.atmCopies);
    EXPECT_TRUE(Gone(pen));
    EXPECT_NEAR(Now(), tmT + c.atmCopies.back(), 0.001f);
    Run(3.0f);
    EXPECT_EQ(Copies().size(), c.atmCopies.size());
    for (CEntity *penCopy : Copies()) {
      penCopy->Destroy();
    }
    m_penTemplate->Destroy();
  }
}

// A copy is of the template's class, no template, and started anew from its Main (which gives it
// its body); the types whose enemies report back make it report to the spawner; it walks to the
// patrol target and takes the tactics holder, whose tactic it starts at once when asked to.
TEST_F(SpawnerTest, WhatACopyIsGiven)
{
  const struct {
    INDEX iType;
    bool bReports;
  } aRows[] = {{SIMPLE, false}, {RESPAWNER, true}, {TRIGGERED, false}, {MAINTAIN, true}, {BY_GROUP, true}};
  for (const auto &r : aRows) {
    for (BOOL bAutostart : {TRUE, FALSE}) {
      SCOPED_TRACE(std::to_string(r.iType) + (bAutostart ? " autostart" : ""));
      CEntity *penMarker = Create("EnemyMarker", At(FLOAT3D(0, 0, -20)));
      penMarker->Initialize(EVoid());
      CEntity *penHolder = Create("TacticsHolder");
      penHolder->Initialize(EVoid());
      CEntity *pen = Spawner(r.iType, [&](CEntity *pen) {
        Property<CEntityPointer>(pen, ES_PATROL) = penMarker;
        Property<CEntityPointer>(pen, ES_TACTICS) = penHolder;
        Property<BOOL>(pen, ES_AUTOSTART) = bAutostart;
      });
      Ticks(2);
      Trigger(pen);
      Tick();
      std::vector<CEntity *> apen = Copies();
      ASSERT_EQ(apen.size(), 1u);
      CEntity *penCopy = apen[0];
      EXPECT_STREQ(penCopy->GetClass()->ecl_pdecDLLClass->dec_strName, "TestEnemy");
      EXPECT_FALSE(Property<BOOL>(penCopy, ENEMY_TEMPLATE));
      EXPECT_TRUE(Property<BOOL>(m_penTemplate, ENEMY_TEMPLATE));
      EXPECT_EQ(penCopy->GetRenderType(), CEntity::RT_MODEL);
      EXPECT_NE(penCopy->en_pciCollisionInfo, nullptr);
      EXPECT_EQ(Pointer(penCopy, ENEMY_SPAWNER_TARGET), r.bReports ? pen : nullptr);
      EXPECT_EQ(Pointer(penCopy, ENEMY_MARKER), penMarker);
      EXPECT_EQ(Pointer(penCopy, ENEMY_TACTICS_HOLDER), penHolder);
      EXPECT_EQ(Property<FLOAT>(penCopy, ENEMY_TACTICS_ACTIVATION), bAutostart ? -1.0f : 0.0f);
      ClearWorld();
    }
  }
  // a holder of another class is not handed on
  CEntity *pen = Spawner(SIMPLE, [&](CEntity *pen) { Property<CEntityPointer>(pen, ES_TACTICS) = Probe(); });
  Ticks(2);
  Trigger(pen);
  Tick();
  ASSERT_EQ(Copies().size(), 1u);
  EXPECT_EQ(Pointer(Copies()[0], ENEMY_TACTICS_HOLDER), nullptr);
  EXPECT_EQ(Property<FLOAT>(Copies()[0], ENEMY_TACTICS_ACTIVATION), 0.0f);
}

// How each type answers triggers and the deaths of its own enemies.
class SpawnerTypeTest : public SpawnerTest {
protected:
  void SetUp(void) override
  {
    m_bHall = true;
    SpawnerTest::SetUp();
  }
  // Copies made while the script runs: each step ticks for a while, after its action.
  INDEX Made(FLOAT tm)
  {
    const size_t ct = m_aulSeen.size();
    Run(tm);
    return (INDEX)(m_aulSeen.size() - ct);
  }
};

// "Respawner" makes a group per trigger and per death of its own; a trigger while a group is made,
// or in the 0.1 s after it, is lost. "Triggered" makes a group per trigger only.
TEST_F(SpawnerTypeTest, RespawnerAndTriggered)
{
  for (INDEX iType : {RESPAWNER, TRIGGERED}) {
    SCOPED_TRACE(iType);
    const bool bDeaths = iType == RESPAWNER;
    CEntity *pen = Spawner(iType, [&](CEntity *pen) {
      Property<INDEX>(pen, ES_GROUP) = 2;
      Property<INDEX>(pen, ES_TOTAL) = 20;
      Property<FLOAT>(pen, ES_SINGLE_DELAY) = 0.5f;
      Property<FLOAT>(pen, ES_GROUP_DELAY) = 1.0f;
    }, TRUE);
    Run(0.2f);
    EXPECT_EQ(Made(1.0f), 0);
    Trigger(pen);
    Tick();
    EXPECT_EQ(Copies().size(), 1u);   // the first group begins at once
    Trigger(pen);                     // while the group is made: lost
    EXPECT_EQ(Made(0.5f), 1);
    Trigger(pen);                     // in the 0.1 s after it: lost
    EXPECT_EQ(Made(3.0f), 0);
    // a later trigger: another group, after the group delay
    Trigger(pen);
    EXPECT_EQ(Made(0.9f), 0);
    EXPECT_EQ(Made(1.0f), 2);
    Run(1.0f);
    // a death of its own
    Kill(Living()[0]);
    EXPECT_EQ(Made(3.0f), bDeaths ? 2 : 0);
    EXPECT_EQ(Property<INDEX>(pen, ES_TO_SPAWN), 0);
    ClearWorld();
  }
}

// "MaintainGroup" (and the obsolete type started as it) makes its whole group at the first
// trigger, then one replacement per death after the group delay. A death while a group is made
// lengthens it; one in the pause after it is served at the next pass.
TEST_F(SpawnerTypeTest, MaintainGroup)
{
  for (INDEX iType : {MAINTAIN, OBSOLETE}) {
    SCOPED_TRACE(iType);
    CEntity *pen = Spawner(iType, [&](CEntity *pen) {
      Property<INDEX>(pen, ES_GROUP) = 4;
      Property<INDEX>(pen, ES_TOTAL) = 20;
      Property<FLOAT>(pen, ES_SINGLE_DELAY) = 0.5f;
      Property<FLOAT>(pen, ES_GROUP_DELAY) = 1.0f;
    }, TRUE);
    Run(0.2f);
    EXPECT_EQ(Property<INDEX>(pen, ES_TYPE), MAINTAIN);
    Trigger(pen);
    Tick();
    const FLOAT tmT = Now();
    Copies();
    // a death while the fourth is still to come: the group goes on by one more
    RunTo(tmT, 1.2f);
    Kill(Living()[0]);
    // a death in the 0.1 s after the group: counted, and served at the next pass, after the
    // group delay
    RunTo(tmT, 2.0f);
    Kill(Living()[0]);
    RunTo(tmT, 2.1f);
    EXPECT_EQ(Property<INDEX>(pen, ES_TO_SPAWN), 1);
    // two deaths at once: both replaced, after the group delay, a single delay apart
    RunTo(tmT, 4.0f);
    std::vector<CEntity *> apen = Living();
    ASSERT_EQ(apen.size(), 4u);
    Kill(apen[0]);
    Kill(apen[1]);
    RunTo(tmT, 9.0f);
    ExpectTimes(TimesSince(tmT), {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.1f, 5.05f, 5.55f});
    EXPECT_EQ(Property<INDEX>(pen, ES_TO_SPAWN), 0);
    EXPECT_EQ(Property<INDEX>(pen, ES_TOTAL), 20 - 8);
    ClearWorld();
  }
}

// "RespawnerByGroup" makes a group at the first trigger, and another once as many of its enemies
// have died as a group holds.
TEST_F(SpawnerTypeTest, RespawnerByGroup)
{
  CEntity *pen = Spawner(BY_GROUP, [&](CEntity *pen) {
    Property<INDEX>(pen, ES_GROUP) = 3;
    Property<INDEX>(pen, ES_TOTAL) = 20;
    Property<FLOAT>(pen, ES_SINGLE_DELAY) = 0.2f;
    Property<FLOAT>(pen, ES_GROUP_DELAY) = 1.0f;
  }, TRUE);
  Run(0.2f);
  Trigger(pen);
  EXPECT_EQ(Made(1.0f), 3);
  std::vector<CEntity *> apen = Living();
  ASSERT_EQ(apen.size(), 3u);
  Kill(apen[0]);
  EXPECT_EQ(Made(3.0f), 0);
  Kill(apen[1]);
  EXPECT_EQ(Made(3.0f), 0);
  EXPECT_EQ(Property<INDEX>(pen, ES_TO_SPAWN), 2);
  Kill(apen[2]);
  EXPECT_EQ(Made(3.0f), 3);
  EXPECT_EQ(Property<INDEX>(pen, ES_TO_SPAWN), 0);
  // a trigger of the level makes no group of its own
  Trigger(pen);
  EXPECT_EQ(Made(3.0f), 0);
}

// A teleporter moves its enemy into the ring and ends; a template enemy it refuses, silently.
TEST_F(SpawnerTypeTest, Teleporter)
{
  for (BOOL bTemplate : {FALSE, TRUE}) {
    SCOPED_TRACE(bTemplate);
    CEntity *penEnemy = Enemy(bTemplate, FALSE, FLOAT3D(50, 0, 50));
    CEntity *pen = Create("EnemySpawner", At(FLOAT3D(10, 0, 0)));
    m_apenHeld.push_back(pen);
    Property<CEntityPointer>(pen, ES_TARGET) = penEnemy;
    Property<INDEX>(pen, ES_TYPE) = TELEPORTER;
    Property<CTString>(pen, ES_NAME) = "Gate";
    pen->Initialize(EVoid());
    Run(0.2f);
    Console();
    Trigger(pen);
    Tick();
    EXPECT_TRUE(Gone(pen));
    const FLOAT3D vWanted = bTemplate ? FLOAT3D(50, 0, 50) : FLOAT3D(10, 0.05f, 0);
    EXPECT_LT((penEnemy->GetPlacement().pl_vPosition - vWanted).Length(), 0.001f);
    EXPECT_EQ(Alive("TestEnemy").size(), 1u);
    const std::string strLog = Console();
    EXPECT_EQ(strLog.find("Gate"), std::string::npos) << strLog;
    ClearWorld();
  }
}

// "Destroyable" makes nothing until activated, a group every group delay while active, pauses when
// deactivated, and ends on EStop, or on EDeactivate while inactive.
TEST_F(SpawnerTypeTest, Destroyable)
{
  for (INDEX iEnd : {0, 1}) {
    SCOPED_TRACE(iEnd == 0 ? "EStop" : "EDeactivate");
    CEntity *pen = Spawner(DESTROYABLE, [&](CEntity *pen) {
      Property<INDEX>(pen, ES_GROUP) = 2;
      Property<INDEX>(pen, ES_TOTAL) = 50;
      Property<FLOAT>(pen, ES_SINGLE_DELAY) = 0.5f;
      Property<FLOAT>(pen, ES_GROUP_DELAY) = 1.0f;
    });
    Run(0.2f);
    Trigger(pen);
    Send(pen, EStart());
    EXPECT_EQ(Made(2.0f), 0);
    Send(pen, EActivate());
    Tick();
    const FLOAT tmT = Now();
    Copies();
    Run(3.45f);
    ExpectTimes(TimesSince(tmT), {0.0f, 0.5f, 1.5f, 2.0f, 3.0f});
    Send(pen, EDeactivate());
    EXPECT_EQ(Made(3.0f), 0);
    EXPECT_FALSE(Gone(pen));
    Send(pen, EActivate());
    EXPECT_EQ(Made(0.3f), 1);
    Send(pen, EDeactivate());
    Tick();
    if (iEnd == 0) {
      Send(pen, EStop());
    } else {
      Send(pen, EDeactivate());
    }
    Tick();
    EXPECT_TRUE(Gone(pen));
    ClearWorld();
  }
  // an EStop while active ends it too
  CEntity *pen = Spawner(DESTROYABLE, [&](CEntity *pen) { Property<INDEX>(pen, ES_TOTAL) = 50; });
  Run(0.2f);
  Send(pen, EActivate());
  Run(0.2f);
  Send(pen, EStop());
  Tick();
  EXPECT_TRUE(Gone(pen));
}

// At the hardest difficulty "Double in zelkor mode" doubles both counts and "Template for Zelkor"
// takes the template's place; at the next lower neither happens.
TEST_F(SpawnerTest, Zelkor)
{
  for (INDEX iDifficulty : {3, 2}) {
    SCOPED_TRACE(iDifficulty);
    SetSessionWord(7, iDifficulty);
    CEntity *penZelkor = Enemy(TRUE, FALSE, FLOAT3D(200, 0, 0));
    CEntity *pen = Spawner(SIMPLE, [&](CEntity *pen) {
      Property<INDEX>(pen, ES_GROUP) = 2;
      Property<INDEX>(pen, ES_TOTAL) = 5;
      Property<BOOL>(pen, ES_DOUBLE) = TRUE;
      Property<CEntityPointer>(pen, ES_ZELKOR) = penZelkor;
    });
    Ticks(2);
    const bool bZelkor = iDifficulty == 3;
    EXPECT_EQ(Property<INDEX>(pen, ES_GROUP), bZelkor ? 4 : 2);
    EXPECT_EQ(Property<INDEX>(pen, ES_TOTAL), bZelkor ? 10 : 5);
    EXPECT_EQ(Pointer(pen, ES_TARGET), bZelkor ? penZelkor : m_penTemplate);
    ClearWorld();
  }
}

// The inner radius is kept inside the outer one; the ring is narrowed by the enemy's floor
// radius, so that with inner 5, outer 3 and a floor radius of 1 every copy lands 2 from the
// spawner, 0.05 above it, under a teleport effect twice the largest extent of its box.
TEST_F(SpawnerTest, RingAndEffect)
{
  for (BOOL bEffect : {TRUE, FALSE}) {
    SCOPED_TRACE(bEffect);
    CEntity *pen = Spawner(SIMPLE, [&](CEntity *pen) {
      pen->SetPlacement(At(FLOAT3D(4, 1, -3)));
      Property<RANGE>(pen, ES_INNER) = 5.0f;
      Property<RANGE>(pen, ES_OUTER) = 3.0f;
      Property<INDEX>(pen, ES_GROUP) = 6;
      Property<INDEX>(pen, ES_TOTAL) = 6;
      Property<FLOAT>(pen, ES_SINGLE_DELAY) = 0.05f;
      Property<BOOL>(pen, ES_EFFECT) = bEffect;
    });
    EXPECT_EQ(Property<RANGE>(pen, ES_INNER), 3.0f);
    Tick();
    Trigger(pen);
    std::vector<CEntity *> apenEffects;
    for (INDEX i = 0; i < 6; i++) {
      Tick();
      std::vector<CEntity *> apen = Copies();
      ASSERT_EQ(apen.size(), size_t(i + 1));
      CEntity *penCopy = Newest();
      ASSERT_NE(penCopy->en_pciCollisionInfo, nullptr);
      EXPECT_FLOAT_EQ(penCopy->en_pciCollisionInfo->GetMaxFloorRadius(), 1.0f);
      const FLOAT3D vOffset = penCopy->GetPlacement().pl_vPosition - FLOAT3D(4, 1, -3);
      EXPECT_NEAR(std::hypot(vOffset(1), vOffset(3)), 2.0f, 0.001f);
      EXPECT_NEAR(vOffset(2), 0.05f, 0.0001f);
      apenEffects = Alive("BasicEffect");
      ASSERT_EQ(apenEffects.size(), bEffect ? size_t(i + 1) : 0u);
      if (bEffect) {
        // the effect where the copy landed
        CEntity *penEffect = NULL;
        for (CEntity *penAt : apenEffects) {
          penEffect = penAt->GetPlacement().pl_vPosition == penCopy->GetPlacement().pl_vPosition ? penAt : penEffect;
        }
        ASSERT_NE(penEffect, nullptr);
        FLOATaabbox3D box;
        penCopy->GetBoundingBox(box);
        const FLOAT3D vSize = box.Size();
        const FLOAT fStretch = 2.0f * std::max(vSize(1), std::max(vSize(2), vSize(3)));
        EXPECT_NEAR(fStretch, 8.0f, 0.001f);   // the body is 4 high
        EXPECT_EQ(Property<INDEX>(penEffect, EFFECT_TYPE), 17);
        EXPECT_EQ(Property<FLOAT3D>(penEffect, EFFECT_STRETCH), FLOAT3D(fStretch, fStretch, fStretch));
        EXPECT_EQ(penEffect->GetPlacement().pl_vPosition, penCopy->GetPlacement().pl_vPosition);
      }
    }
    ClearWorld();
  }
}

// Outside single-player, unless the session keeps every spawner, one without the first game-mode
// spawn flag is gone a tick after its start.
TEST_F(SpawnerTest, MultiPlayerSessions)
{
  const struct {
    INDEX iSinglePlayer, iKeep;
    bool bPlainStays;
  } aRows[] = {{0, 0, false}, {0, 1, true}, {1, 0, true}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(std::to_string(r.iSinglePlayer) + " " + std::to_string(r.iKeep));
    SetSessionWord(4, r.iSinglePlayer);
    SetSessionWord(38, r.iKeep);
    CEntity *penPlain = Spawner(SIMPLE, [](CEntity *pen) { pen->en_ulSpawnFlags = 0x1; });
    CEntity *penEvery = Spawner(SIMPLE, [](CEntity *pen) { pen->en_ulSpawnFlags = 0x10001; });
    Tick();
    EXPECT_EQ(Gone(penPlain), !r.bPlainStays);
    EXPECT_FALSE(Gone(penEvery));
    ClearWorld();
  }
}

// A template of the wrong class is reported and dropped, the Zelkor template the same way; the
// spawner then spends its total, silently making nothing.
TEST_F(SpawnerTest, WrongTemplates)
{
  const struct {
    const char *strCase;
    int iTemplate;   // 0 a probe, 1 none, 2 an enemy that is no template
    std::string strWarning;
  } aCases[] = {
    {"wrong class", 0, "Target 'Crate' is of wrong class!"},
    {"no template", 1, ""},
    {"not a template", 2, ""},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    SetSessionWord(7, 3);
    CEntity *penCrate = Create("Marker");
    Property<CTString>(penCrate, 0xCA01) = "Crate";
    CEntity *penZelkorCrate = Create("Marker");
    Property<CTString>(penZelkorCrate, 0xCA01) = "Zelkor crate";
    CEntity *penEnemy = Enemy(FALSE, FALSE);
    CEntity *pen = Spawner(SIMPLE, [&](CEntity *pen) {
      Property<CTString>(pen, ES_NAME) = "Hole";
      Property<CEntityPointer>(pen, ES_TARGET) = c.iTemplate == 0 ? penCrate : c.iTemplate == 1 ? NULL : penEnemy;
      Property<CEntityPointer>(pen, ES_ZELKOR) = c.iTemplate == 0 ? penZelkorCrate : NULL;
      Property<INDEX>(pen, ES_TOTAL) = 3;
      Property<INDEX>(pen, ES_GROUP) = 3;
      Property<FLOAT>(pen, ES_SINGLE_DELAY) = 0.1f;
    });
    std::string strLog = Console();
    if (!c.strWarning.empty()) {
      EXPECT_NE(strLog.find(c.strWarning), std::string::npos) << strLog;
      EXPECT_NE(strLog.find("Target 'Zelkor crate' is of wrong class!"), std::string::npos) << strLog;
      EXPECT_EQ(Pointer(pen, ES_ZELKOR), nullptr);
    }
    EXPECT_EQ(Pointer(pen, ES_TARGET), c.iTemplate == 2 ? penEnemy : nullptr);
    Ticks(2);
    Trigger(pen);
    Run(1.0f);
    EXPECT_TRUE(Gone(pen));
    EXPECT_TRUE(Copies().empty());
    strLog = Console();
    EXPECT_EQ(strLog.find("Hole"), std::string::npos) << "the refusal is silent: " << strLog;
    ClearWorld();
  }
  SetSessionWord(7, 1);
}

// What the editor shows and the world statistics count.
TEST_F(SpawnerTest, DescriptionTargetsAndStatistics)
{
  CEntity *pen = Spawner(RESPAWNER);
  Property<CTString>(m_penTemplate, ENEMY_NAME) = "Grunt";
  EXPECT_STREQ(pen->GetDescription().str_String, "Respawner->Grunt");
  EXPECT_EQ(pen->GetTarget(), m_penTemplate);
  EXPECT_TRUE(pen->IsTargetable());
  Property<INDEX>(pen, ES_TYPE) = SIMPLE;
  CEntity *penBoss = Enemy(TRUE, FALSE);
  Property<CTString>(penBoss, ENEMY_NAME) = "Boss";
  Property<CEntityPointer>(pen, ES_ZELKOR) = penBoss;
  EXPECT_STREQ(pen->GetDescription().str_String, "Simple->Grunt, Boss");

  Property<INDEX>(pen, ES_TOTAL) = 12;
  EntityStats es;
  ASSERT_TRUE(pen->FillEntityStatistics(&es));
  EXPECT_STREQ(es.es_strName.str_String, "TestEnemy (spawned) (has zelkor)");
  EXPECT_EQ(es.es_ctCount, 12);
  EXPECT_EQ(es.es_iScore, 1000);
  Property<CEntityPointer>(pen, ES_ZELKOR) = NULL;
  ASSERT_TRUE(pen->FillEntityStatistics(&es));
  EXPECT_STREQ(es.es_strName.str_String, "TestEnemy (spawned)");
  Property<CEntityPointer>(pen, ES_TARGET) = NULL;
  EXPECT_STREQ(pen->GetDescription().str_String, "Simple-><none>");
  EXPECT_FALSE(pen->FillEntityStatistics(&es));

  // the editor's choices for the four pointers: templates, enemy markers, tactics holders
  auto Offset = [&](ULONG ulID) { return PropertyForID(pen, ulID)->ep_slOffset; };
  CEntity *penLive = Enemy(FALSE, FALSE);
  CEntity *penMarker = Create("EnemyMarker");
  CEntity *penHolder = Create("TacticsHolder");
  for (ULONG ulID : {ES_TARGET, ES_ZELKOR}) {
    EXPECT_TRUE(pen->IsTargetValid(Offset(ulID), m_penTemplate));
    EXPECT_FALSE(pen->IsTargetValid(Offset(ulID), penLive));
    EXPECT_FALSE(pen->IsTargetValid(Offset(ulID), penMarker));
    EXPECT_FALSE(pen->IsTargetValid(Offset(ulID), NULL));
  }
  Property<INDEX>(pen, ES_TYPE) = TELEPORTER;
  EXPECT_FALSE(pen->IsTargetValid(Offset(ES_TARGET), m_penTemplate));
  EXPECT_TRUE(pen->IsTargetValid(Offset(ES_TARGET), penLive));
  EXPECT_EQ(TargetAnswers(pen, Offset(ES_PATROL), Probe(), "Enemy Marker"), (std::vector<BOOL>{TRUE, TRUE, FALSE, FALSE}));
  EXPECT_EQ(TargetAnswers(pen, Offset(ES_TACTICS), Probe(), "TacticsHolder"), (std::vector<BOOL>{TRUE, FALSE, FALSE, FALSE}));
  EXPECT_TRUE(pen->IsTargetValid(Offset(ES_PATROL), penMarker));
  EXPECT_TRUE(pen->IsTargetValid(Offset(ES_TACTICS), penHolder));
  EXPECT_GT(pen->GetUsedMemory(), (SLONG)sizeof(CEnemySpawner));
}

}  // namespace

}  // namespace enemyspawnertests
