// The trigger: its table, the relay to ten targets and a range, counting, the wait, the score,
// the message and the end after its last firing, and activation.

#include "../Support/GameSession.h"
#include "../Support/ScriptedHost.h"
#include "../../TextCount.h"

#include <Engine/Base/FileName.h>
#include <Engine/Base/Translation.h>
#include <Felmor/Level/Trigger.h>
#include <Felmor/Player/Player.h>

#include <functional>

#include <cmath>

using namespace felmortest;

namespace {

ULONG TR(INDEX n) { return (205UL << 8) + n; }

CPlacement3D At(const FLOAT3D &v) { return CPlacement3D(v, ANGLE3D(0, 0, 0)); }

// The caused-by entity an event carries; NULL for those that carry none.
CEntity *CausedBy(const CEntityEvent &ee)
{
  if (ee.ee_slEvent == EVENTCODE_ETrigger) {
    return ((const ETrigger &)ee).penCaused;
  }
  if (ee.ee_slEvent == EVENTCODE_EStart) {
    return ((const EStart &)ee).penCaused;
  }
  return NULL;
}

// A player of a class derived from "Player", which keeps the events it takes.
class CPlayerProbe : public TProbe<CPlayer> {};

// The numbers of the ten targets and of their event types.
const INDEX _aiTargets[10] = {3, 4, 5, 6, 7, 20, 21, 22, 23, 24};
const INDEX _aiEventTypes[10] = {8, 9, 10, 11, 12, 50, 51, 52, 53, 54};

class TriggerTest : public GameTest {
protected:
  CPlayerProbe *m_penPlayer = NULL;

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();   // the player class precaches its sounds and models when it loads
    WriteEditorModel("Models\\Editor\\Trigger.mdl");
    WriteTexture("Models\\Editor\\Camera.tex");
  }
  // The player in slot 0, who is credited with scores, secrets and messages.
  CPlayerProbe *Player(void)
  {
    static CDLLEntityClass _decPlayerProbe = {NULL, 0, NULL, 0, NULL, 0, "PlayerProbe", "", 32002, &CPlayer_DLLClass,
                                              [](void) -> CEntity * { return new CPlayerProbe; },
                                              NULL, NULL, NULL, NULL, NULL, NULL, NULL};
    m_penPlayer = (CPlayerProbe *)CreateOfRecord(_decPlayerProbe, At(FLOAT3D(0, 0, 30)));
    PlacePlayer(0, m_penPlayer);
    return m_penPlayer;
  }
  // A trigger whose first target is a new probe, set up by fnSet, started and past its start wait.
  CEntity *Trigger(CProbe *penTarget, const std::function<void(CEntity *)> &fnSet = nullptr, bool bStart = true)
  {
    CEntity *pen = Create("Trigger");
    Property<CEntityPointer>(pen, TR(3)) = penTarget;
    if (fnSet) {
      fnSet(pen);
    }
    pen->Initialize(EVoid());
    if (bStart) {
      Ticks(2);
    }
    return pen;
  }
  static ETrigger Triggered(CEntity *penCaused)
  {
    ETrigger e;
    e.penCaused = penCaused;
    return e;
  }
  // Centre messages the player got, in order.
  std::vector<std::string> Messages(void)
  {
    std::vector<std::string> astr;
    for (CEntityEvent *pee : m_penPlayer->pr_apeeEvents) {
      if (pee->ee_slEvent == EVENTCODE_ECenterMessage) {
        astr.push_back(((ECenterMessage *)pee)->strMessage.str_String);
      }
    }
    return astr;
  }
};

TEST_F(TriggerTest, PropertiesStatesAndStart)
{
  EXPECT_EQ(STATE_CTrigger_SendEventToTargets, 0x00cd0000);
  EXPECT_EQ(STATE_CTrigger_Active, 0x00cd0004);
  EXPECT_EQ(STATE_CTrigger_Inactive, 0x00cd0007);
  EXPECT_EQ(STATE_CTrigger_Main, 1);
  CEntity *pen = Create("Trigger");
  using P = CEntityProperty;
  ExpectPropertyTable(pen, {{1, P::EPT_STRING, "Name", 'N'},
                            {3, P::EPT_ENTITYPTR, "Target 01", 'T'},
                            {4, P::EPT_ENTITYPTR, "Target 02", 'Y'},
                            {5, P::EPT_ENTITYPTR, "Target 03", 'U'},
                            {6, P::EPT_ENTITYPTR, "Target 04", 'I'},
                            {7, P::EPT_ENTITYPTR, "Target 05", 'O'},
                            {20, P::EPT_ENTITYPTR, "Target 06", 0},
                            {21, P::EPT_ENTITYPTR, "Target 07", 0},
                            {22, P::EPT_ENTITYPTR, "Target 08", 0},
                            {23, P::EPT_ENTITYPTR, "Target 09", 0},
                            {24, P::EPT_ENTITYPTR, "Target 10", 0},
                            {8, P::EPT_ENUM, "Event type Target 01", 'G'},
                            {9, P::EPT_ENUM, "Event type Target 02", 'H'},
                            {10, P::EPT_ENUM, "Event type Target 03", 'J'},
                            {11, P::EPT_ENUM, "Event type Target 04", 'K'},
                            {12, P::EPT_ENUM, "Event type Target 05", 'L'},
                            {50, P::EPT_ENUM, "Event type Target 06", 0},
                            {51, P::EPT_ENUM, "Event type Target 07", 0},
                            {52, P::EPT_ENUM, "Event type Target 08", 0},
                            {53, P::EPT_ENUM, "Event type Target 09", 0},
                            {54, P::EPT_ENUM, "Event type Target 10", 0},
                            {13, P::EPT_STRINGTRANS, "Message", 'M'},
                            {14, P::EPT_FLOAT, "Message time", 0},
                            {15, P::EPT_ENUM, "Message sound", 0},
                            {16, P::EPT_FLOAT, "Score", 'S'},
                            {30, P::EPT_FLOAT, "Wait", 'W'},
                            {31, P::EPT_BOOL, "Auto start", 'A'},
                            {32, P::EPT_INDEX, "Count", 'C'},
                            {33, P::EPT_BOOL, "Count use", 0},
                            {34, P::EPT_BOOL, "Count reuse", 0},
                            {35, P::EPT_BOOL, "Count tell", 0},
                            {36, P::EPT_BOOL, "Active", 'V'},
                            {37, P::EPT_RANGE, "Send Range", 'R'},
                            {38, P::EPT_ENUM, "Event type Range", 0},
                            {40, P::EPT_INDEX, "", 0},
                            {41, P::EPT_ENTITYPTR, "", 0},
                            {42, P::EPT_INDEX, "Max trigs", 'X'}});
  EXPECT_EQ(PropertyForID(pen, TR(3))->ep_colColor, 0xFF0000FFu);
  EXPECT_EQ(PropertyForID(pen, TR(24))->ep_colColor, 0xFF0000FFu);
  EXPECT_EQ(PropertyForID(pen, TR(42))->ep_colColor, 0x7F0000FFu);
  EXPECT_EQ(std::string(pen->GetName().str_String), "Trigger");
  for (INDEX n : _aiEventTypes) {
    EXPECT_EQ(Property<INDEX>(pen, TR(n)), EET_TRIGGER_EVENT) << n;
  }
  EXPECT_EQ(Property<INDEX>(pen, TR(38)), EET_DONT_SEND_EVENT);
  EXPECT_EQ(Property<INDEX>(pen, TR(32)), 1);
  EXPECT_EQ(Property<BOOL>(pen, TR(36)), TRUE);
  EXPECT_EQ(Property<FLOAT>(pen, TR(37)), 1.0f);
  EXPECT_EQ(Property<INDEX>(pen, TR(42)), -1);
  EXPECT_EQ(Property<FLOAT>(pen, TR(14)), 3.0f);
  EXPECT_TRUE(pen->IsTargetable());
  // no range below 0.01
  CProbe *penTarget = Probe();
  CEntity *penStarted = Trigger(penTarget, [&](CEntity *p) { Property<FLOAT>(p, TR(37)) = 0.0f; });
  EXPECT_EQ(Property<FLOAT>(penStarted, TR(37)), 0.01f);
  EXPECT_EQ(penStarted->GetTarget(), penTarget);
}

// Each target gets its own event at the next delivery, in the order of the targets.
TEST_F(TriggerTest, RelaysToTheTargetsInOrder)
{
  const struct {
    INDEX iType;
    SLONG slEvent;     // -1: nothing
    bool bCaused;
  } aCases[10] = {
    {EET_START_EVENT, EVENTCODE_EStart, true},
    {EET_TRIGGER_EVENT, EVENTCODE_ETrigger, true},
    {EET_STOP_EVENT, EVENTCODE_EStop, false},
    {EET_ACTIVATE_EVENT, EVENTCODE_EActivate, false},
    {EET_DEACTIVATE_EVENT, EVENTCODE_EDeactivate, false},
    {EET_START_ENVIRONMENT_EVENT, EVENTCODE_EEnvironmentStart, false},
    {EET_STOP_ENVIRONMENT_EVENT, EVENTCODE_EEnvironmentStop, false},
    {EET_TELEPORT_MOVING_BRUSH, EVENTCODE_ETeleportMovingBrush, false},
    {EET_DONT_SEND_EVENT, -1, false},
    {EET_TRIGGER_EVENT, -1, false},   // no target
  };
  CProbe *penCause = Probe();
  std::vector<CProbe *> apenTargets;
  CEntity *pen = Trigger(NULL, [&](CEntity *p) {
    for (INDEX i = 0; i < 10; i++) {
      apenTargets.push_back(i == 9 ? NULL : Probe());
      Property<CEntityPointer>(p, TR(_aiTargets[i])) = apenTargets.back();
      Property<INDEX>(p, TR(_aiEventTypes[i])) = aCases[i].iType;
    }
  });
  Send(pen, Triggered(penCause));
  Tick();
  INDEX iLastDelivery = 0;
  for (INDEX i = 0; i < 9; i++) {
    CProbe *penTarget = apenTargets[i];
    if (aCases[i].slEvent < 0) {
      EXPECT_TRUE(penTarget->pr_apeeEvents.empty()) << i;
      continue;
    }
    ASSERT_EQ(penTarget->pr_apeeEvents.size(), 1u) << i;
    EXPECT_EQ(penTarget->pr_apeeEvents[0]->ee_slEvent, aCases[i].slEvent) << i;
    EXPECT_EQ(CausedBy(*penTarget->pr_apeeEvents[0]), aCases[i].bCaused ? penCause : NULL) << i;
    EXPECT_GT(penTarget->pr_aiDeliveries[0], iLastDelivery) << i;
    iLastDelivery = penTarget->pr_aiDeliveries[0];
  }
  // a start is a trigger one delivery later; a stop and an activation of an active trigger are nothing
  CProbe *penFirst = apenTargets[0];
  EStart eStart;
  eStart.penCaused = penCause;
  Send(pen, eStart);
  Send(pen, EStop());
  Send(pen, EActivate());
  Tick();
  ASSERT_EQ(penFirst->pr_apeeEvents.size(), 2u);
  EXPECT_EQ(CausedBy(*penFirst->pr_apeeEvents[1]), penCause);
  EXPECT_FALSE(pen->en_ulFlags & ENF_DELETED);
}

TEST_F(TriggerTest, TriggersInTheStartWaitAreLost)
{
  CProbe *penTarget = Probe();
  CEntity *pen = Trigger(penTarget, nullptr, false);
  Send(pen, ETrigger());
  Tick();
  Send(pen, ETrigger());
  Ticks(3);
  EXPECT_TRUE(penTarget->pr_apeeEvents.empty());
  Send(pen, ETrigger());
  Ticks(1);
  EXPECT_EQ(penTarget->Count(EVENTCODE_ETrigger), 1);
}

// The range event reaches what lies in a cube of half-edge "Send Range" (0.01 at least).
TEST_F(TriggerTest, RangeEventCoversTheCube)
{
  Hall(FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(20, 10, 10)));
  WriteEditorModel("Models\\Editor\\Axis.mdl");
  // points in the hall's sector, found by a range search
  auto Point = [&](const FLOAT3D &v) {
    CProbe *pen = Probe(At(v));
    pen->InitAsEditorModel();
    pen->SetModel(CTString(CTFileName::convertFromWin32("Models\\Editor\\Axis.mdl")));
    pen->FindSectorsAroundEntity();
    pen->en_fSpatialClassificationRadius = 0.0f;
    return pen;
  };
  CProbe *penNear = Point(FLOAT3D(10.01f, 5.0f, 5.0f));
  CProbe *penFar = Point(FLOAT3D(10.02f, 5.0f, 5.0f));
  CEntity *pen = Create("Trigger", At(FLOAT3D(10, 5, 5)));
  Property<INDEX>(pen, TR(38)) = EET_TRIGGER_EVENT;
  Property<FLOAT>(pen, TR(37)) = 0.0f;
  // the trigger lies in its own cube: counted once, the trigger it sends itself is spent
  Property<BOOL>(pen, TR(33)) = TRUE;
  pen->Initialize(EVoid());
  Ticks(2);
  Send(pen, ETrigger());
  Ticks(2);
  EXPECT_EQ(penNear->Count(EVENTCODE_ETrigger), 1);
  EXPECT_EQ(penFar->Count(EVENTCODE_ETrigger), 0);
}

// Counting: the count messages while triggers are still needed, the firing at the last one.
TEST_F(TriggerTest, CountsTriggers)
{
  const struct {
    INDEX ctCount;
    BOOL bReuse;
    INDEX ctTriggers;
    INDEX ctFirings;
    std::vector<std::string> astrMessages;
  } aCases[] = {
    {3, FALSE, 4, 1, {"2 more to go...", "1 more to go..."}},
    {3, TRUE, 4, 1, {"2 more to go...", "1 more to go...", "2 more to go..."}},
    {3, TRUE, 6, 2, {"2 more to go...", "1 more to go...", "2 more to go...", "1 more to go..."}},
    {0, FALSE, 3, 0, {}},
    {-2, TRUE, 3, 0, {}},
  };
  for (const auto &c : aCases) {
    SetUp();
    CPlayerProbe *penPlayer = Player();
    CProbe *penTarget = Probe();
    CEntity *pen = Trigger(penTarget, [&](CEntity *p) {
      Property<INDEX>(p, TR(32)) = c.ctCount;
      Property<BOOL>(p, TR(33)) = TRUE;
      Property<BOOL>(p, TR(34)) = c.bReuse;
      Property<BOOL>(p, TR(35)) = TRUE;
    });
    for (INDEX i = 0; i < c.ctTriggers; i++) {
      Send(pen, Triggered(penPlayer));
      Tick();
    }
    Tick();
    EXPECT_EQ(penTarget->Count(EVENTCODE_ETrigger), c.ctFirings) << c.ctCount << c.bReuse << c.ctTriggers;
    EXPECT_EQ(Messages(), c.astrMessages) << c.ctCount << c.bReuse << c.ctTriggers;
    const ECenterMessage *pem = penPlayer->Last<ECenterMessage>(EVENTCODE_ECenterMessage);
    if (pem != nullptr) {
      EXPECT_EQ(pem->tmLength, 3.0f);
      EXPECT_EQ(pem->msSound, MS_INFO);
    }
    // deactivated and activated again, a spent count starts anew
    if (c.ctCount == 3 && !c.bReuse) {
      Send(pen, EDeactivate());
      Tick();
      Send(pen, EActivate());
      Tick();
      for (INDEX i = 0; i < 3; i++) {
        Send(pen, ETrigger());
        Tick();
      }
      Tick();
      EXPECT_EQ(penTarget->Count(EVENTCODE_ETrigger), 2);
    }
    TearDown();
  }
}

// The count message's translation is its format only when it formats one number and nothing else.
TEST_F(TriggerTest, CountMessageTakesOnlyASafeTranslation)
{
  const struct {
    const char *strTranslation;
    const char *strShown;
  } aCases[] = {
    {"Noch %d...", "Noch 1..."},
    {"100%% - %d", "100% - 1"},
    {"%s more to go", "1 more to go..."},
    {"%d of %d", "1 more to go..."},
    {"no number", "1 more to go..."},
  };
  for (const auto &c : aCases) {
    SetUp();
    WriteData("Trigger.txt", std::string("1\\0\\<%d more to go...\\0\\>") + c.strTranslation + "\\0\\$");
    InitTranslation();
    AddTranslationTable_t(CTFileName(CTString("Trigger.txt")));
    FinishTranslationTable();
    CPlayerProbe *penPlayer = Player();
    CEntity *pen = Trigger(Probe(), [&](CEntity *p) {
      Property<INDEX>(p, TR(32)) = 2;
      Property<BOOL>(p, TR(33)) = TRUE;
      Property<BOOL>(p, TR(35)) = TRUE;
    });
    Send(pen, Triggered(penPlayer));
    Ticks(2);
    InitTranslation();
    EXPECT_EQ(Messages(), std::vector<std::string>{c.strShown}) << c.strTranslation;
    TearDown();
  }
}

// "Wait": the targets hear of it that much later; a second trigger meanwhile is lost, and a
// deactivation meanwhile drops the firing.
TEST_F(TriggerTest, WaitsBeforeSending)
{
  CProbe *penTarget = Probe();
  CEntity *pen = Trigger(penTarget, [&](CEntity *p) { Property<FLOAT>(p, TR(30)) = 2.0f; });
  const FLOAT tmSent = _pTimer->CurrentTick();
  Send(pen, ETrigger());
  Ticks(20);
  Send(pen, ETrigger());
  Ticks(30);
  ASSERT_EQ(penTarget->Count(EVENTCODE_ETrigger), 1);
  EXPECT_NEAR(penTarget->pr_atmTimes[0] - tmSent, 2.05f, 0.001f);   // delivered in the tick after the send
  Ticks(30);
  EXPECT_EQ(penTarget->Count(EVENTCODE_ETrigger), 1);

  Send(pen, ETrigger());
  Ticks(20);
  Send(pen, EDeactivate());
  Ticks(40);
  EXPECT_EQ(penTarget->Count(EVENTCODE_ETrigger), 1);
  EXPECT_EQ(Property<BOOL>(pen, TR(36)), FALSE);
}

// The score and the secret once, to the player responsible; the message at every firing.
TEST_F(TriggerTest, ScoresOnceAndShowsItsMessage)
{
  CPlayerProbe *penPlayer = Player();
  CProbe *penTarget = Probe();
  CEntity *pen = Trigger(penTarget, [&](CEntity *p) {
    Property<FLOAT>(p, TR(16)) = 100.7f;
    Property<CTStringTrans>(p, TR(13)) = "Secret area";
    Property<FLOAT>(p, TR(14)) = 5.0f;
  });
  for (INDEX i = 0; i < 2; i++) {
    Send(pen, Triggered(penPlayer));
    Ticks(2);
  }
  EXPECT_EQ(penTarget->Count(EVENTCODE_ETrigger), 2);
  ASSERT_EQ(penPlayer->Count(EVENTCODE_EReceiveScore), 1);
  EXPECT_EQ(penPlayer->Last<EReceiveScore>(EVENTCODE_EReceiveScore)->iPoints, 100);
  EXPECT_EQ(penPlayer->Count(EVENTCODE_ESecretFound), 1);
  std::vector<SLONG> aslCodes;
  for (CEntityEvent *pee : penPlayer->pr_apeeEvents) {
    aslCodes.push_back(pee->ee_slEvent);
  }
  EXPECT_EQ(aslCodes, (std::vector<SLONG>{EVENTCODE_EReceiveScore, EVENTCODE_ESecretFound, EVENTCODE_ECenterMessage,
                                          EVENTCODE_ECenterMessage}));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Secret area", "Secret area"}));
  EXPECT_EQ(penPlayer->Last<ECenterMessage>(EVENTCODE_ECenterMessage)->tmLength, 5.0f);
  EXPECT_EQ(Property<FLOAT>(pen, TR(16)), 0.0f);
}

// Only a score above 0 pays: none, a negative one and one that is no number pay nothing.
TEST_F(TriggerTest, OnlyAScoreAbove0Pays)
{
  CPlayerProbe *penPlayer = Player();
  for (FLOAT fScore : {0.0f, -10.0f, NAN}) {
    SCOPED_TRACE(fScore);
    CEntity *pen = Trigger(Probe(), [&](CEntity *p) { Property<FLOAT>(p, TR(16)) = fScore; });
    Send(pen, Triggered(penPlayer));
    Ticks(2);
    EXPECT_EQ(penPlayer->Count(EVENTCODE_EReceiveScore), 0);
    EXPECT_EQ(penPlayer->Count(EVENTCODE_ESecretFound), 0);
  }
}

TEST_F(TriggerTest, ScoreIsSpentWithoutAPlayer)
{
  CEntity *pen = Trigger(Probe(), [&](CEntity *p) { Property<FLOAT>(p, TR(16)) = 50.0f; });
  Send(pen, ETrigger());
  Ticks(2);
  EXPECT_EQ(Property<FLOAT>(pen, TR(16)), 0.0f);
}

// "Max trigs": 1 fires once and the trigger is gone; 0 and -1 never end it.
TEST_F(TriggerTest, EndsAfterItsLastFiring)
{
  for (INDEX ctMax : {1, 0, -1}) {
    CProbe *penTarget = Probe();
    CEntityPointer pen = Trigger(penTarget, [&](CEntity *p) { Property<INDEX>(p, TR(42)) = ctMax; });
    for (INDEX i = 0; i < 3; i++) {
      Send(pen, ETrigger());
      Ticks(2);
    }
    EXPECT_EQ(penTarget->Count(EVENTCODE_ETrigger), ctMax == 1 ? 1 : 3) << ctMax;
    EXPECT_EQ(bool(pen->en_ulFlags & ENF_DELETED), ctMax == 1) << ctMax;
  }
}

// "Auto start" on an inactive trigger: nothing until it is activated, then a firing at once.
TEST_F(TriggerTest, AutoStartFiresAtActivation)
{
  CProbe *penTarget = Probe();
  CEntity *pen = Trigger(penTarget, [&](CEntity *p) {
    Property<BOOL>(p, TR(31)) = TRUE;
    Property<BOOL>(p, TR(36)) = FALSE;
  });
  Send(pen, ETrigger());
  Ticks(10);
  EXPECT_TRUE(penTarget->pr_apeeEvents.empty());
  Send(pen, EActivate());
  Ticks(2);
  EXPECT_EQ(penTarget->Count(EVENTCODE_ETrigger), 1);
  EXPECT_EQ(Property<BOOL>(pen, TR(36)), TRUE);
  Ticks(10);
  EXPECT_EQ(penTarget->Count(EVENTCODE_ETrigger), 1);
}

// Triggers a level maker set to fire each other without a wait, and one that fires itself: each
// cycle is cut once in the tick it starts in, with a line naming its triggers, and the level
// plays on to the end of its run.
TEST(TriggerLevelTest, TriggersFiringEachOtherWithoutAWaitAreCutAndTheLevelPlaysOn)
{
  StartGame();
  ScriptedHost host;
  const ScriptRun run = host.Run(
    "entity Trigger as a at 5 3 0 0 0 0 \"Name\"=\"A\" \"Auto start\"=1 \"Wait\"=0 \"Target 01\"=@b\n"
    "entity Trigger as b at 5 3 1 0 0 0 \"Name\"=\"B\" \"Wait\"=0 \"Target 01\"=@a\n"
    "entity Trigger as c at 5 3 2 0 0 0 \"Name\"=\"C\" \"Auto start\"=1 \"Wait\"=0 \"Target 01\"=@c\n",
    "if (cmd_tmTick >= 2.0) {\n"
    "  ZV_Expect(ZV_CountAlive(\"Trigger\") == 3, \"the triggers are there\");\n"
    "  ZV_Quit(0);\n"
    "}", 120.0);
  ASSERT_EQ(run.iExit, 0) << run.strOut;
  const std::string strCut = "Events cut after a chain of 4096 sends: ";
  const bool bAB = run.strOut.find(strCut + "Trigger 'A' -> Trigger 'B' -> Trigger 'A'\n") != std::string::npos;
  const bool bBA = run.strOut.find(strCut + "Trigger 'B' -> Trigger 'A' -> Trigger 'B'\n") != std::string::npos;
  EXPECT_TRUE(bAB != bBA) << run.strOut;
  EXPECT_NE(run.strOut.find(strCut + "Trigger 'C' -> Trigger 'C'\n"), std::string::npos) << run.strOut;
  EXPECT_EQ(CountOf(run.strOut, strCut), 2) << run.strOut;
}

// 1,500 triggers in one room that each fire everything in the room (themselves included) and
// the next one after a tiny wait: every tick each of them fires, and the sends of the tick's
// delivery are spent early. The triggers left to fire search no range, and the cut is told once
// for the run, so the level plays its 10 s of game in seconds (a bound for a loaded machine,
// not a speed target: a search for each cut firing took a second of a processor a tick).
TEST(TriggerLevelTest, TriggersSendingToARangeOfEachOtherPlayOnWithTheCutToldOnce)
{
  StartGame();
  const int ctTriggers = 1500;
  std::string strLevel;
  for (int i = 0; i < ctTriggers; i++) {
    const int iNext = (i + 1) % ctTriggers;
    strLevel += "entity Trigger as t" + std::to_string(i) + " at " + std::to_string(-6 + (i % 12)) + " " +
                std::to_string((i / 12) % 12) + " " + std::to_string(-6 + i / 144) + " 0 0 0 \"Name\"=\"T" +
                std::to_string(i) + "\" \"Wait\"=0.01 \"Target 01\"=@t" + std::to_string(iNext) +
                " \"Send Range\"=16 \"Event type Range\"=\"Trigger event\"" + (i == 0 ? " \"Auto start\"=1" : "") +
                "\n";
  }
  ScriptedHost host;
  const ScriptRun run = host.Run(strLevel,
                                 "if (cmd_tmTick >= 10.0) {\n"
                                 "  ZV_Expect(ZV_CountAlive(\"Trigger\") == 1500, \"the triggers are there\");\n"
                                 "  ZV_Quit(0);\n"
                                 "}", 120.0);
  ASSERT_EQ(run.iExit, 0) << run.strOut.substr(0, 4000);
  const std::string strCut = "Events cut after 65536 sends in one delivery: Trigger 'T";
  size_t ctCuts = 0;
  for (size_t i = run.strOut.find("Events cut"); i != std::string::npos; i = run.strOut.find("Events cut", i + 1)) {
    EXPECT_EQ(run.strOut.compare(i, strCut.size(), strCut), 0) << run.strOut.substr(i, 200);
    ctCuts++;
  }
  EXPECT_EQ(ctCuts, 1u) << run.strOut.substr(0, 4000);
}

}  // namespace
