/*
 * Checks when a growing stack array allocates, copies and destroys its elements, by storing an
 * element type that counts those operations in static counters. A block grows by a fixed step, 256
 * unless set otherwise, and holds one spare element beyond its slots, so 256 slots cost 257
 * constructions. Popping only lowers the count and leaves values in their slots. The counters are
 * shared by every array in a test, so some tests reset them just before the step they measure.
 */
#include <Engine/Templates/StaticStackArray.h>
#include "CountingElement.h"

typedef CountingTest StaticStackArray;

TEST_F(StaticStackArray, GrowsByOneStepPerReallocation)
{
  CStaticStackArray<CCounted> sa;
  CCounted &c0 = sa.Push();
  EXPECT_EQ(&c0, &sa[0]);
  EXPECT_EQ(sa.Count(), 1);
  EXPECT_EQ(sa.sa_ctElements, 256);
  EXPECT_EQ(CurrentCounts(), (CCounts{257, 0, 0, 0}));
  for (INDEX i = 1; i < 256; i++) {
    sa.Push().ce_iValue = i;
  }
  EXPECT_EQ(sa.sa_ctElements, 256);

  CCounted::ResetCounts();
  sa.Push().ce_iValue = 256;  // the 257th moves all 256 into a block of 512
  EXPECT_EQ(sa.sa_ctElements, 512);
  // The new block constructs 512 + 1, the 256 old values are assigned across, and the old block
  // destroys 256 + 1.
  EXPECT_EQ(CurrentCounts(), (CCounts{513, 256, 257, 0}));
  EXPECT_EQ(sa[255].ce_iValue, 255);
  EXPECT_EQ(sa[256].ce_iValue, 256);

  // a custom step: 10, 20, 30 slots
  CStaticStackArray<CCounted> saTen;
  saTen.SetAllocationStep(10);
  // The running counts are 1, 10, 11, 20 and 21, so a block that is exactly full does not grow
  // until the next push.
  const INDEX aiPushes[] = {1, 9, 1, 9, 1};
  const INDEX aiSlots[] = {10, 10, 20, 20, 30};
  for (INDEX i = 0; i < (INDEX)ARRAYCOUNT(aiPushes); i++) {
    saTen.Push(aiPushes[i]);
    EXPECT_EQ(saTen.sa_ctElements, aiSlots[i]) << "after push " << i;
  }
}

TEST_F(StaticStackArray, PushOfManyPassesThroughEveryStep)
{
  CStaticStackArray<CCounted> sa;
  CCounted &cFirst = sa.Push(600);
  EXPECT_EQ(&cFirst, &sa[0]);
  EXPECT_EQ(sa.Count(), 600);
  EXPECT_EQ(sa.sa_ctElements, 768);
  // 257 + 513 + 769 constructions, 256 + 512 assignments: 256, then 512, then 768 slots
  EXPECT_EQ(CurrentCounts(), (CCounts{257 + 513 + 769, 256 + 512, 257 + 513, 0}));

  CCounted &cNext = sa.Push(0);  // changes nothing, gives the slot above the top
  EXPECT_EQ(&cNext, &sa[600]);
  EXPECT_EQ(sa.Count(), 600);
}

TEST_F(StaticStackArray, PopsLowerTheCountAndKeepTheSlots)
{
  CStaticStackArray<CCounted> sa;
  for (INDEX i = 0; i < 10; i++) {
    sa.Push().ce_iValue = i;
  }
  CCounted &cTop = sa.Pop();
  EXPECT_EQ(cTop.ce_iValue, 9);
  EXPECT_EQ(sa.Count(), 9);
  CCounted &cAgain = sa.Push();
  EXPECT_EQ(&cAgain, &cTop);
  EXPECT_EQ(cAgain.ce_iValue, 9);

  // The argument is the index of the new top, not a count: 4 leaves five elements and -1 leaves
  // none.
  sa.PopUntil(4);
  EXPECT_EQ(sa.Count(), 5);
  EXPECT_EQ(sa[4].ce_iValue, 4);
  EXPECT_EQ(sa[7].ce_iValue, 7);  // leftovers above the top stay readable
  sa.PopUntil(-1);
  EXPECT_EQ(sa.Count(), 0);
  sa.Push(3);
  sa.PopAll();
  EXPECT_EQ(sa.Count(), 0);
  EXPECT_EQ(sa.sa_ctElements, 256);
  EXPECT_EQ(sa.Push().ce_iValue, 0);  // same slot, same leftover
  EXPECT_EQ(CCounted::ctAssigned, 0);
}

TEST_F(StaticStackArray, NewReservesSlotsThatPushesUse)
{
  CStaticStackArray<CCounted> sa;
  sa.New(100);
  EXPECT_EQ(sa.Count(), 0);
  EXPECT_EQ(sa.sa_ctElements, 100);
  CCounted *pBlock = sa.sa_pElements;
  // 99 + 1 pushes fill the 100 reserved slots exactly, so the block must not move.
  sa.Push(99);
  sa.Push();
  EXPECT_EQ(sa.sa_pElements, pBlock);
  sa.Push();  // the 101st grows by one step
  EXPECT_EQ(sa.sa_ctElements, 356);
  sa.Delete();
  EXPECT_EQ(sa.Count(), 0);
  EXPECT_EQ(sa.sa_ctElements, 0);
}

TEST_F(StaticStackArray, AssignmentCopiesEveryAllocatedSlotAndKeepsOwnStep)
{
  CStaticStackArray<CCounted> saSrc, saDst;
  saSrc.Push(3);
  saSrc[200].ce_iValue = 200;  // above the top, still copied
  saDst.SetAllocationStep(7);
  CCounted::ResetCounts();
  saDst = saSrc;
  // The empty destination had nothing to destroy; its new block constructs 256 + 1 and the spare
  // is not assigned.
  EXPECT_EQ(CurrentCounts(), (CCounts{257, 256, 0, 0}));
  EXPECT_EQ(saDst.Count(), 3);
  EXPECT_EQ(saDst.sa_ctElements, 256);
  EXPECT_EQ(saDst[200].ce_iValue, 200);
  EXPECT_EQ(saDst.ssa_ctStep, 7);
}

TEST_F(StaticStackArray, MoveTakesStorageCountAndStep)
{
  CStaticStackArray<CCounted> saSrc, saDst;
  saSrc.SetAllocationStep(16);
  saSrc.Push(5);
  saSrc.PopAll();
  saDst.Push(2);
  CCounted *pSrcBlock = saSrc.sa_pElements;
  saDst.MoveArray(saSrc);  // nothing used in the source: destination empties, source keeps
  EXPECT_EQ(saDst.Count(), 0);
  EXPECT_EQ(saDst.sa_ctElements, 0);
  EXPECT_EQ(saSrc.sa_pElements, pSrcBlock);

  // Five elements fit the 16 slots kept by the source, so pSrcBlock is still its block.
  saSrc.Push(5);
  CCounted::ResetCounts();
  saDst.MoveArray(saSrc);
  // Only the pointer changes hands, and the earlier move already left the destination without a
  // block to destroy.
  EXPECT_EQ(CurrentCounts(), (CCounts{0, 0, 0, 0}));
  EXPECT_EQ(saDst.sa_pElements, pSrcBlock);
  EXPECT_EQ(saDst.Count(), 5);
  EXPECT_EQ(saDst.ssa_ctStep, 16);
  EXPECT_EQ(saSrc.Count(), 0);
  EXPECT_EQ(saSrc.sa_pElements, nullptr);
}

TEST_F(StaticStackArray, DestructionDestroysEverySlotAndTheSpare)
{
  {
    CStaticStackArray<CCounted> sa;
    sa.Push(3);
    sa.Pop();
  }
  // Read after the inner scope ends, so the array's destructor has run; the pop itself destroyed
  // nothing.
  EXPECT_EQ(CurrentCounts(), (CCounts{257, 0, 257, 0}));
}
