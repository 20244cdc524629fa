// Change and update stamps against the game tick and the real-time tick.

#include <Engine/Base/Changeable.h>
#include <Engine/Base/Timer.h>

#include <gtest/gtest.h>

namespace {

SQUAD ReadNothing(void) { return 0; }

class ChangeStamps : public ::testing::Test {
protected:
  CTimer cs_tm{CTimerCounter{&ReadNothing, 1000000}};
};

// Each row: the tick of the change (or none), the tick of the update (or none), up to date?
struct StampCase {
  FLOAT fChange;   // < 0: never changed
  FLOAT fUpdate;   // < 0: never updated
  bool bUpToDate;
};
const StampCase _ascases[] = {
  {-1, -1, false},   // fresh pair: -1 is not greater than -1
  {1, 2, true},      // rebuilt after the change
  {2, 2, false},     // change and update in one tick: rebuild next tick
  {3, 2, false},     // changed after the rebuild
  {-1, 0, true},     // never changed, updated at tick 0
};

TEST_F(ChangeStamps, GameTickPairIsUpToDateOnlyWhenUpdatedStrictlyLater)
{
  for (const StampCase &c : _ascases) {
    SCOPED_TRACE(testing::Message() << c.fChange << " " << c.fUpdate);
    CChangeable ch;
    CUpdateable ud;
    if (c.fChange >= 0) { cs_tm.SetCurrentTick(c.fChange); ch.MarkChanged(); }
    if (c.fUpdate >= 0) { cs_tm.SetCurrentTick(c.fUpdate); ud.MarkUpdated(); }
    cs_tm.SetRealTimeTick(100.0f);           // the real-time tick must not matter
    EXPECT_EQ(ch.IsUpToDate(ud), c.bUpToDate ? TRUE : FALSE);
  }
}

TEST_F(ChangeStamps, RealTimePairIsUpToDateOnlyWhenUpdatedStrictlyLater)
{
  for (const StampCase &c : _ascases) {
    SCOPED_TRACE(testing::Message() << c.fChange << " " << c.fUpdate);
    CChangeableRT ch;
    CUpdateableRT ud;
    cs_tm.SetCurrentTick(100.0f);            // the game tick must not matter
    if (c.fChange >= 0) { cs_tm.SetRealTimeTick(c.fChange); ch.MarkChanged(); }
    if (c.fUpdate >= 0) { cs_tm.SetRealTimeTick(c.fUpdate); ud.MarkUpdated(); }
    cs_tm.SetCurrentTick(200.0f);
    EXPECT_EQ(ch.IsUpToDate(ud), c.bUpToDate ? TRUE : FALSE);
  }
}

TEST_F(ChangeStamps, InvalidateHoldsUntilAnUpdateInALaterTickThanTheChange)
{
  CChangeable ch;
  CUpdateable ud;
  cs_tm.SetCurrentTick(1.0f);
  ch.MarkChanged();
  cs_tm.SetCurrentTick(2.0f);
  ud.MarkUpdated();
  EXPECT_EQ(ud.LastUpdateTime(), 2.0f);
  EXPECT_TRUE(ch.IsUpToDate(ud));
  ud.Invalidate();
  EXPECT_EQ(ud.LastUpdateTime(), -1.0f);
  EXPECT_FALSE(ch.IsUpToDate(ud));
  cs_tm.SetCurrentTick(1.0f);
  ud.MarkUpdated();                          // not later than the change
  EXPECT_FALSE(ch.IsUpToDate(ud));
  cs_tm.SetCurrentTick(3.0f);
  ud.MarkUpdated();
  EXPECT_TRUE(ch.IsUpToDate(ud));

  CUpdateableRT udRT;
  cs_tm.SetRealTimeTick(4.0f);
  udRT.MarkUpdated();
  udRT.Invalidate();
  EXPECT_FALSE(CChangeableRT().IsUpToDate(udRT));
}

}  // namespace
