// The reminder: its owner hears back after the wait, with its number; no wait, no answer.

#include "../Support/GameSession.h"

#include <Felmor/Level/Reminder.h>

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

}  // namespace
