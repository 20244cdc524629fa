/*
 * Takes one section repeatedly on a single thread, directly and through nested lock objects,
 * expecting success each time.
 */
#include <Engine/Base/Synchronization.h>

#include <gtest/gtest.h>

TEST(Synchronization, LocksNeverBlockNorFail)
{
  CTCriticalSection cs;
  cs.cs_iIndex = 1000;
  EXPECT_EQ(cs.Lock(), 1);
  EXPECT_EQ(cs.TryToLock(), 1);
  EXPECT_EQ(cs.Unlock(), 0);

  CTSingleLock slOuter(&cs, TRUE);
  {
    CTSingleLock slInner(&cs, TRUE);  // nested on the same section
    slInner.Lock();
    EXPECT_TRUE(slInner.TryToLock());
    EXPECT_TRUE(slInner.IsLocked());
    slInner.Unlock();
  }
  CTSingleLock slLazy(&cs, FALSE);
  // Holds though the constructor got FALSE and Lock was not called.
  EXPECT_TRUE(slLazy.IsLocked());
  EXPECT_EQ(slLazy.sl_pcs, &cs);
}
