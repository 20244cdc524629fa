/*
 * Checks a stack of elements stored in blocks, with a top that moves separately from the storage.
 * Count() is the number pushed, while da_ctMembers is the number allocated, which grows by whole
 * steps; members above the top stay constructed and can still be indexed. PopAll lowers the top to
 * zero and, if there are several blocks, replaces them with one, so pointers survive it only in
 * the single-block case. Assignment and destruction work on all allocated members, not just pushed
 * ones.
 */
#include <Engine/Templates/DynamicStackArray.h>
#include "CountingElement.h"

typedef CountingTest DynamicStackArray;

TEST_F(DynamicStackArray, PushesAddWholeBlocksAndNeverMoveMembers)
{
  CDynamicStackArray<CCounted> dsa;
  CCounted &c0 = dsa.Push();
  EXPECT_EQ(&c0, &dsa[0]);
  EXPECT_EQ(dsa.Count(), 1);
  EXPECT_EQ(dsa.da_ctMembers, 256);
  EXPECT_EQ(dsa.da_lhBlocks.Count(), 1);
  // One push allocates a full step: 256 members and a spare.
  EXPECT_EQ(CurrentCounts(), (CCounts{257, 0, 0, 0}));
  for (INDEX i = 1; i < 256; i++) {
    dsa.Push();
  }
  CCounted *p255 = &dsa[255];
  dsa.Push();  // the 257th
  EXPECT_EQ(dsa.da_lhBlocks.Count(), 2);
  EXPECT_EQ(dsa.da_ctMembers, 512);
  EXPECT_EQ(&dsa[0], &c0);
  EXPECT_EQ(&dsa[255], p255);
  EXPECT_EQ(CCounted::ctAssigned, 0);
}

TEST_F(DynamicStackArray, PushOfManyAddsAsManyStepsAsNeeded)
{
  struct Case { INDEX ctStep, ctPushed, ctBlocks, ctAllocated; };
  const Case acases[] = {
    {256, 600, 3, 768},
    {10, 25, 3, 30},
    {10, 10, 1, 10},
  };
  // 600 pushes at step 256 need 3 steps, or 768 members; 25 at step 10 need 30; 10 fit one step
  // exactly, with no extra block.
  for (const Case &c : acases) {
    CDynamicStackArray<CCounted> dsa;
    dsa.SetAllocationStep(c.ctStep);
    CCounted &cFirst = dsa.Push(c.ctPushed);
    EXPECT_EQ(&cFirst, &dsa[0]);
    EXPECT_EQ(dsa.Count(), c.ctPushed);
    EXPECT_EQ(dsa.da_lhBlocks.Count(), c.ctBlocks) << "step " << c.ctStep;
    EXPECT_EQ(dsa.da_ctMembers, c.ctAllocated) << "step " << c.ctStep;
  }
}

TEST_F(DynamicStackArray, PopAllOnOneBlockKeepsMembersInPlace)
{
  CDynamicStackArray<CCounted> dsaNever;
  dsaNever.PopAll();
  EXPECT_EQ(dsaNever.Count(), 0);
  EXPECT_EQ(dsaNever.da_ctMembers, 0);

  CDynamicStackArray<CCounted> dsa;
  CCounted *p0 = &dsa.Push();
  p0->ce_iValue = 42;
  dsa.Push();
  dsa.PopAll();
  EXPECT_EQ(dsa.Count(), 0);
  CCounted &cAgain = dsa.Push();
  EXPECT_EQ(&cAgain, p0);
  EXPECT_EQ(cAgain.ce_iValue, 42);
}

TEST_F(DynamicStackArray, PopAllGathersSeveralBlocksIntoOne)
{
  CDynamicStackArray<CCounted> dsa;
  // 300 is above one step of 256, so two are added.
  dsa.Push(300);
  ASSERT_EQ(dsa.da_lhBlocks.Count(), 2);
  dsa[0].ce_iValue = 7;
  CCounted::ResetCounts();
  dsa.PopAll();
  // every allocated member cleared, both blocks destroyed, one block of 512 + spare made
  EXPECT_EQ(CurrentCounts(), (CCounts{513, 0, 514, 512}));
  EXPECT_EQ(dsa.Count(), 0);
  EXPECT_EQ(dsa.da_lhBlocks.Count(), 1);
  EXPECT_EQ(dsa.da_ctMembers, 512);
  EXPECT_EQ(dsa[0].ce_iValue, CCounted::DEFAULT);

  CCounted::ResetCounts();
  for (INDEX i = 0; i < 512; i++) {
    dsa.Push();
  }
  EXPECT_EQ(CCounted::ctConstructed, 0);
  EXPECT_EQ(dsa.da_lhBlocks.Count(), 1);
}

TEST_F(DynamicStackArray, IndexSeesMembersAboveTheTop)
{
  CDynamicStackArray<CCounted> dsa;
  dsa.Push(2);
  CCounted cStranger;
  EXPECT_EQ(dsa.Index(&dsa[100]), 100);
  EXPECT_EQ(dsa.Index(&cStranger), 0);
  EXPECT_EQ(dsa.GetArrayOfPointers()[100], &dsa[100]);
}

TEST_F(DynamicStackArray, AssignmentCopiesAllAllocatedMembersAndKeepsOwnStep)
{
  CDynamicStackArray<CCounted> dsaSrc, dsaDst;
  dsaSrc.Push(3);
  // Index 200 is above the top of 3 but below the 256 allocated, so the copy must carry it.
  dsaSrc[200].ce_iValue = 200;
  dsaDst.SetAllocationStep(5);
  CCounted::ResetCounts();
  dsaDst = dsaSrc;
  // 256 members and a spare are constructed, and all 256 assigned, though only 3 were pushed.
  EXPECT_EQ(CurrentCounts(), (CCounts{257, 256, 0, 0}));
  EXPECT_EQ(dsaDst.Count(), 3);
  EXPECT_EQ(dsaDst.da_ctMembers, 256);
  EXPECT_EQ(dsaDst[200].ce_iValue, 200);
  EXPECT_EQ(dsaDst.dsa_ctStep, 5);
}

TEST_F(DynamicStackArray, DestructionClearsEveryAllocatedMember)
{
  {
    CDynamicStackArray<CCounted> dsa;
    dsa.Push(3);
    CCounted::ResetCounts();
  }
  // 256 members are cleared; the spare is destroyed with them but not cleared.
  EXPECT_EQ(CurrentCounts(), (CCounts{0, 0, 257, 256}));
}
