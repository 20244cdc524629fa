// The door controller: its set-up, and each type as a table of passes, triggers and switches with
// what its doors, its locked target and the passing player receive.

#include "PassageTestSupport.h"

#include <Felmor/Level/DoorController.h>

// This file's names, apart from those of the files compiled with it.
namespace doorcontrollertests {

using namespace felmortest;

namespace {

static_assert(STATE_CDoorController_DoorAuto == 0xdd0000, "state ids are stored in saved games");
static_assert(STATE_CDoorController_DoorAutoActive == 0xdd0001, "");
static_assert(STATE_CDoorController_DoorAutoInactive == 0xdd0008, "");
static_assert(STATE_CDoorController_DoorDummy == 0xdd000f, "");
static_assert(STATE_CDoorController_DoorTriggered == 0xdd0012, "");
static_assert(STATE_CDoorController_DoorLocked == 0xdd0019, "");
static_assert(STATE_CDoorController_DoorTriggeredAuto == 0xdd0020, "");

ULONG DC(INDEX n) { return (221UL << 8) + n; }

// What a test does to the controller before one tick.
enum Action { PASS_PLAYER, PASS_OTHER_PLAYER, PASS_CREATURE, PASS_DEAD, TRIGGER, ACTIVATE, DEACTIVATE };

struct Step {
  Action act;
  INDEX ctOpened;     // ETriggers each door has taken so far
  INDEX ctLocked;     // and the locked target
  INDEX ctMessages;   // centre messages the player has seen
};

class DoorControllerTest : public PassageTest {
protected:
  CProbe *m_penDoor1 = NULL, *m_penDoor2 = NULL, *m_penLocked = NULL;
  CPlayerPasser *m_penPlayer = NULL, *m_penOtherPlayer = NULL, *m_penDead = NULL;
  CCreaturePasser *m_penCreature = NULL;
  CProbe *m_penTrigger = NULL;

  CEntity *Controller(INDEX iType, BOOL bPlayersOnly = TRUE, INDEX iKey = 0, const char *strMessage = "")
  {
    m_penDoor1 = Probe();
    m_penDoor2 = Probe();
    m_penLocked = Probe();
    m_penTrigger = Probe();
    m_penPlayer = Player();
    m_penOtherPlayer = Player();
    m_penDead = Player();
    m_penDead->en_ulFlags &= ~ENF_ALIVE;
    m_penCreature = Creature();
    CEntity *pen = Create("DoorController");
    Property<CEntityPointer>(pen, DC(3)) = m_penDoor1;
    Property<CEntityPointer>(pen, DC(4)) = m_penDoor2;
    Property<CEntityPointer>(pen, DC(13)) = m_penLocked;
    Property<INDEX>(pen, DC(8)) = iType;
    Property<BOOL>(pen, DC(7)) = bPlayersOnly;
    Property<INDEX>(pen, DC(12)) = iKey;
    Property<CTStringTrans>(pen, DC(9)) = strMessage;
    pen->Initialize(EVoid());
    Ticks(3);   // past its first 0.1 s
    return pen;
  }

  // Each step, then what the doors, the locked target and the player have received; who caused the
  // doors' last opening.
  void Run(CEntity *pen, const std::vector<Step> &aSteps, const char *strCase)
  {
    for (size_t i = 0; i < aSteps.size(); i++) {
      const Step &s = aSteps[i];
      CEntity *penActor = NULL;
      switch (s.act) {
        case PASS_PLAYER: penActor = m_penPlayer; Pass(pen, penActor); break;
        case PASS_OTHER_PLAYER: penActor = m_penOtherPlayer; Pass(pen, penActor); break;
        case PASS_CREATURE: penActor = m_penCreature; Pass(pen, penActor); break;
        case PASS_DEAD: penActor = m_penDead; Pass(pen, penActor); break;
        case TRIGGER: penActor = m_penTrigger; Trigger(pen, penActor); break;
        case ACTIVATE: Send(pen, EActivate()); break;
        case DEACTIVATE: Send(pen, EDeactivate()); break;
      }
      const INDEX ctBefore = m_penDoor1->Count(EVENTCODE_ETrigger);
      const INDEX ctLockedBefore = m_penLocked->Count(EVENTCODE_ETrigger);
      Tick();
      EXPECT_EQ(m_penDoor1->Count(EVENTCODE_ETrigger), s.ctOpened) << strCase << " step " << i;
      EXPECT_EQ(m_penDoor2->Count(EVENTCODE_ETrigger), s.ctOpened) << strCase << " step " << i;
      EXPECT_EQ(m_penLocked->Count(EVENTCODE_ETrigger), s.ctLocked) << strCase << " step " << i;
      EXPECT_EQ(m_penPlayer->Count(EVENTCODE_ECenterMessage), s.ctMessages) << strCase << " step " << i;
      if (s.ctOpened > ctBefore) {
        EXPECT_EQ(m_penDoor1->Last<ETrigger>(EVENTCODE_ETrigger)->penCaused, penActor) << strCase << " step " << i;
        EXPECT_EQ(m_penDoor2->Last<ETrigger>(EVENTCODE_ETrigger)->penCaused, penActor) << strCase << " step " << i;
        EXPECT_EQ(Property<CEntityPointer>(pen, DC(11)), penActor) << strCase << " step " << i;
      }
      if (s.ctLocked > ctLockedBefore) {
        EXPECT_EQ(m_penLocked->Last<ETrigger>(EVENTCODE_ETrigger)->penCaused, penActor) << strCase << " step " << i;
      }
    }
  }
};

TEST_F(DoorControllerTest, SetUpAndDescription)
{
  CEntity *pen = Controller(0);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x00200810UL);
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
  EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(2, 3, 2));
  EXPECT_EQ(pen->GetTarget(), m_penDoor1);
  EXPECT_TRUE(pen->IsTargetable());
  EXPECT_EQ(pen->GetName(), "DoorController");

  CEntity *penStretched = Create("DoorController");
  penStretched->MirrorAndStretch(2.0f, FALSE);
  penStretched->Initialize(EVoid());
  EXPECT_EQ(penStretched->en_pmoModelObject->mo_Stretch, FLOAT3D(4, 6, 4));

  // the targets are named by their own names
  CEntity *penD1 = Create("DoorController");
  CEntity *penD2 = Create("DoorController");
  Property<CTString>(penD1, DC(1)) = "D1";
  Property<CTString>(penD2, DC(1)) = "D2";
  CEntity *penDescribed = Create("DoorController");
  EXPECT_EQ(penDescribed->GetDescription(), "-><none>");
  Property<CEntityPointer>(penDescribed, DC(3)) = penD1;
  EXPECT_EQ(penDescribed->GetDescription(), "->D1");
  Property<CEntityPointer>(penDescribed, DC(4)) = penD2;
  EXPECT_EQ(penDescribed->GetDescription(), "->D1,D2");
}

TEST_F(DoorControllerTest, AutoDoor)
{
  Run(Controller(0),
      {{PASS_PLAYER, 1, 0, 0},         // every pass of a live player opens both
       {PASS_PLAYER, 2, 0, 0},
       {PASS_CREATURE, 2, 0, 0},       // players only
       {PASS_DEAD, 2, 0, 0},
       {DEACTIVATE, 2, 0, 0},
       {PASS_PLAYER, 2, 0, 0},
       {TRIGGER, 2, 0, 0},
       {ACTIVATE, 2, 0, 0},
       {PASS_OTHER_PLAYER, 3, 0, 0}},
      "auto");
  Run(Controller(0, FALSE), {{PASS_CREATURE, 1, 0, 0}, {PASS_DEAD, 1, 0, 0}}, "auto for anybody");
  // a "Type" of no name (a damaged world) opens nothing
  Run(Controller(7), {{PASS_PLAYER, 0, 0, 0}, {TRIGGER, 0, 0, 0}, {ACTIVATE, 0, 0, 0}, {PASS_PLAYER, 0, 0, 0}},
      "type 7");

  // an inactive one at the start waits for EActivate
  CProbe *penDoor = Probe();
  CEntity *penInactive = Create("DoorController");
  Property<CEntityPointer>(penInactive, DC(3)) = penDoor;
  Property<BOOL>(penInactive, DC(15)) = FALSE;
  penInactive->Initialize(EVoid());
  Ticks(3);
  EXPECT_GE(Procedure(penInactive), STATE_CDoorController_DoorAutoInactive);   // in its wait
  EXPECT_LT(Procedure(penInactive), STATE_CDoorController_DoorDummy);
  Pass(penInactive, m_penPlayer);
  Tick();
  EXPECT_EQ(penDoor->Count(EVENTCODE_ETrigger), 0);
}

TEST_F(DoorControllerTest, TriggeredDoor)
{
  CEntity *pen = Controller(1, TRUE, 0, "Shut");
  Run(pen,
      {{PASS_PLAYER, 0, 1, 1},         // the message and the locked target, for the passer
       {PASS_CREATURE, 0, 1, 1},
       {TRIGGER, 1, 1, 1},             // opened once, caused by the trigger's sender
       {PASS_PLAYER, 1, 1, 1},         // then nothing changes it
       {TRIGGER, 1, 1, 1},
       {DEACTIVATE, 1, 1, 1},
       {ACTIVATE, 1, 1, 1}},
      "triggered");
  EXPECT_GE(Procedure(pen), STATE_CDoorController_DoorDummy);
  EXPECT_LT(Procedure(pen), STATE_CDoorController_DoorTriggered);
  const ECenterMessage *pem = m_penPlayer->Last<ECenterMessage>(EVENTCODE_ECenterMessage);
  ASSERT_NE(pem, nullptr);
  EXPECT_EQ(pem->strMessage, "Shut");
  EXPECT_EQ(pem->tmLength, 3.0f);
  EXPECT_EQ(pem->msSound, MS_INFO);

  Run(Controller(1), {{PASS_PLAYER, 0, 1, 0}}, "no message");
}

TEST_F(DoorControllerTest, LockedDoor)
{
  CEntity *pen = Controller(2, TRUE, 3, "Shut");
  Property<INDEX>(m_penPlayer, PLAYER_KEYS) = (1 << 3) | 1;
  Run(pen,
      {{PASS_OTHER_PLAYER, 0, 1, 0},   // no key: the locked target, and no message
       {PASS_CREATURE, 0, 1, 0},
       {TRIGGER, 0, 1, 0},
       {PASS_PLAYER, 1, 1, 0},         // the key opens it and is used up
       {PASS_OTHER_PLAYER, 2, 1, 0}},  // an auto door from then on
      "locked");
  EXPECT_EQ(Property<INDEX>(m_penPlayer, PLAYER_KEYS), 1);

  // a key outside the sixteen matches none
  CEntity *penDamaged = Controller(2, TRUE, 40);
  Property<INDEX>(m_penPlayer, PLAYER_KEYS) = -1;
  Run(penDamaged, {{PASS_PLAYER, 0, 1, 0}, {PASS_PLAYER, 0, 2, 0}}, "key 40");
  EXPECT_EQ(Property<INDEX>(m_penPlayer, PLAYER_KEYS), -1);
}

TEST_F(DoorControllerTest, TriggeredAutoDoor)
{
  Run(Controller(3, TRUE, 0, "Shut"),
      {{PASS_PLAYER, 0, 1, 1},
       {PASS_PLAYER, 0, 2, 2},
       {TRIGGER, 0, 2, 2},             // no door opens with the trigger itself
       {PASS_PLAYER, 1, 2, 2},         // an auto door, with no message any more
       {DEACTIVATE, 1, 2, 2},
       {PASS_PLAYER, 1, 2, 2}},
      "triggered auto");
}

}  // namespace

}  // namespace doorcontrollertests
