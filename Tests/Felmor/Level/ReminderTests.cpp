// The service entities: the reminder (its owner hears back after the wait, with its number; no
// wait, no answer), the area marker's box and the entity state display's hand-over to the HUD.

#include "../Support/GameSession.h"

#include <Felmor/Level/AreaMarker.h>
#include <Felmor/Level/Reminder.h>
#include <Felmor/Player/HUD/HUD.h>
#include <Felmor/Player/PlayerGlobals.h>
#include <Felmor/World/Common/Common.h>

#include <memory>

using namespace felmortest;

namespace {

class ReminderTest : public GameTest {
protected:
  // held: a reminder that ends at once is freed with its last reference
  CEntityPointer Remind(CEntity *penOwner, FLOAT fWait, INDEX iValue)
  {
    CEntityPointer pen = Create("Reminder");
    EReminderInit eri;
    eri.penOwner = penOwner;
    eri.fWaitTime = fWait;
    eri.iValue = iValue;
    pen->Initialize(eri);
    return pen;
  }
};

TEST_F(ReminderTest, AnswersItsOwnerAfterTheWait)
{
  EXPECT_EQ(EVENTCODE_EReminderInit, 0x2BF0000);
  CProbe *penOwner = Probe();
  CEntityPointer penReminder = Remind(penOwner, 0.1f, 42);
  Tick();
  EXPECT_EQ(penOwner->Count(EVENTCODE_EReminder), 0);
  Tick();   // the timer is due at 0.1 s, in the second tick; the answer comes in the third
  Tick();
  ASSERT_EQ(penOwner->Count(EVENTCODE_EReminder), 1);
  EXPECT_EQ(penOwner->Last<EReminder>(EVENTCODE_EReminder)->iValue, 42);
  EXPECT_TRUE(penReminder->en_ulFlags & ENF_DELETED);
  Ticks(5);
  EXPECT_EQ(penOwner->Count(EVENTCODE_EReminder), 1);
}

TEST_F(ReminderTest, EndsAtOnceWithoutAWait)
{
  CProbe *penOwner = Probe();
  for (FLOAT fWait : {0.0f, -1.0f}) {
    CEntityPointer penReminder = Remind(penOwner, fWait, 1);
    EXPECT_TRUE(penReminder->en_ulFlags & ENF_DELETED) << fWait;
  }
  // an owner gone meanwhile gets nothing, and the reminder still ends
  CEntityPointer penReminder = Remind(NULL, 0.05f, 2);
  Ticks(3);
  EXPECT_TRUE(penReminder->en_ulFlags & ENF_DELETED);
  EXPECT_EQ(penOwner->Count(EVENTCODE_EReminder), 0);
}

// Through the helper, as other classes ask for it: 0.5 s is ten ticks.
TEST_F(ReminderTest, SpawnedReminderAnswersOnce)
{
  CProbe *penOwner = Probe();
  CEntityPointer penReminder = SpawnReminder(penOwner, 0.5f, 7);
  INDEX iTick = 0;
  for (INDEX i = 1; i <= 15 && iTick == 0; i++) {
    Tick();
    iTick = penOwner->Count(EVENTCODE_EReminder) > 0 ? i : 0;
  }
  EXPECT_EQ(iTick, 10);   // due in the tenth tick, which delivers it at its last delivery point
  ASSERT_EQ(penOwner->Count(EVENTCODE_EReminder), 1);
  EXPECT_EQ(penOwner->Last<EReminder>(EVENTCODE_EReminder)->iValue, 7);
  EXPECT_TRUE(penReminder->en_ulFlags & ENF_DELETED);
  // an owner destroyed during the wait gets nothing, and the reminder ends all the same
  CProbe *penGone = Probe();
  CEntityPointer penKeep = penGone;
  penReminder = SpawnReminder(penGone, 0.1f, 3);
  Tick();
  penGone->Destroy();
  Ticks(4);
  EXPECT_EQ(penGone->Count(EVENTCODE_EReminder), 0);
  EXPECT_TRUE(penReminder->en_ulFlags & ENF_DELETED);
}

TEST_F(ReminderTest, AreaMarkerBoxFollowsThePositionOnly)
{
  WriteEditorModel("Models\\Editor\\Axis.mdl");
  WriteTexture("Models\\Editor\\Vector.tex");
  // before its defaults are set: the empty box
  std::unique_ptr<CAreaMarker> penNew(new CAreaMarker);
  EXPECT_EQ(penNew->m_boxArea.Min(), FLOAT3D(3e38f, 3e38f, 3e38f));
  EXPECT_EQ(penNew->m_boxArea.Max(), FLOAT3D(-3e38f, -3e38f, -3e38f));
  CEntity *pen = Create("AreaMarker", CPlacement3D(FLOAT3D(100, 0, 50), ANGLE3D(45, 0, 0)));
  ExpectPropertyTable(pen, {{1, CEntityProperty::EPT_STRING, "Name", 'N'},
                            {2, CEntityProperty::EPT_STRING, "", 0},
                            {3, CEntityProperty::EPT_FLOATAABBOX3D, "Area box", 'B'}});
  pen->Initialize(EVoid());
  EXPECT_EQ(std::string(pen->GetName().str_String), "AreaMarker");
  FLOATaabbox3D box;
  ((CAreaMarker *)pen)->GetAreaBox(box);
  EXPECT_EQ(box.Min(), FLOAT3D(100, 0, 50));
  EXPECT_EQ(box.Max(), FLOAT3D(110, 10, 60));
}

// The display names its target to the HUD at every 0.1 s, and NULL when it goes or when it is
// no rational entity.
TEST_F(ReminderTest, StateDisplayHandsItsTargetToTheHUD)
{
  WriteEditorModel("ModelsMP\\Editor\\Debug_EntityStack.mdl");
  WriteTexture("ModelsMP\\Editor\\Debug_EntityStack.tex");
  CEntity *penTarget = Create("Reminder");
  HUD_SetEntityForStackDisplay(NULL);
  CEntityPointer pen = Create("EntityStateDisplay");
  Property<CEntityPointer>(pen, (233UL << 8) + 2) = penTarget;
  pen->Initialize(EVoid());
  EXPECT_EQ(pen->GetTarget(), penTarget);
  EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(0.4f, 0.4f, 0.4f));
  Ticks(2);
  EXPECT_EQ((CEntity *)DBG_prenStackOutputEntity, penTarget);
  HUD_SetEntityForStackDisplay(NULL);
  Ticks(2);
  EXPECT_EQ((CEntity *)DBG_prenStackOutputEntity, penTarget);
  // a target that is no rational entity has no state stack: the HUD is handed none
  Property<CEntityPointer>(pen, (233UL << 8) + 2) = Create("AreaMarker");
  Ticks(2);
  EXPECT_EQ(DBG_prenStackOutputEntity, nullptr);
  pen->Destroy();
  pen = NULL;
  EXPECT_EQ(DBG_prenStackOutputEntity, nullptr);
}

}  // namespace
