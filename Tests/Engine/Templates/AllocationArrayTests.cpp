/*
 * Checks an array that hands out element indices from a stack of free ones. When the stack is
 * empty, the array grows by its step and stacks the new indices, so the highest comes out first.
 * Count() gives the allocated slots, and subtracting aa_aiFree.Count() gives the indices in use.
 */
#include <Engine/Templates/AllocationArray.h>
#include "CountingElement.h"

typedef CountingTest AllocationArray;

TEST_F(AllocationArray, HandsOutNewIndicesFromTheTopDown)
{
  CAllocationArray<CCounted> aa;
  EXPECT_EQ(aa.AllocateIndex(), 255);
  EXPECT_EQ(aa.Count(), 256);
  // 256 elements plus one spare.
  EXPECT_EQ(CCounted::ctConstructed, 257);
  EXPECT_EQ(aa.AllocateIndex(), 254);
  EXPECT_EQ(aa.AllocateIndex(), 253);
  EXPECT_EQ(aa.aa_aiFree.Count(), 253);
  EXPECT_EQ(aa.Count() - aa.aa_aiFree.Count(), 3);
  for (INDEX iExpected = 252; iExpected >= 0; iExpected--) {
    ASSERT_EQ(aa.AllocateIndex(), iExpected);
  }
  EXPECT_EQ(aa.Count(), 256);
  // With 0 to 255 all in use, this call adds 256 slots and returns the highest new one.
  EXPECT_EQ(aa.AllocateIndex(), 511);
  EXPECT_EQ(aa.Count(), 512);
}

TEST_F(AllocationArray, FreedIndexComesBackFirstWithItsElement)
{
  CAllocationArray<CCounted> aa;
  for (INDEX i = 0; i < 10; i++) {
    aa[aa.AllocateIndex()].ce_iValue = 1000;
  }
  aa[7].ce_iValue = 77;
  aa.FreeIndex(7);
  EXPECT_EQ(aa.aa_aiFree.Count(), 247);
  EXPECT_EQ(aa.AllocateIndex(), 7);
  EXPECT_EQ(aa[7].ce_iValue, 77);
}

TEST_F(AllocationArray, GrowthKeepsValuesAtTheirIndices)
{
  CAllocationArray<CCounted> aa;
  for (INDEX i = 0; i < 256; i++) {
    INDEX iNew = aa.AllocateIndex();
    // The 256 calls give out 0 to 255 once, so index i ends up holding i * 3.
    aa[iNew].ce_iValue = iNew * 3;
  }
  aa.AllocateIndex();
  EXPECT_EQ(aa.Count(), 512);
  for (INDEX i = 0; i < 256; i++) {
    ASSERT_EQ(aa[i].ce_iValue, i * 3);
  }
}

TEST_F(AllocationArray, OwnerStepGrowsTheFreeStackByItsOwnStep)
{
  CAllocationArray<CCounted> aa;
  aa.aa_ctStep = 1024;
  EXPECT_EQ(aa.AllocateIndex(), 1023);
  // 1024 indices were pushed and one popped, which took four steps of 256 in the stack.
  EXPECT_EQ(aa.aa_aiFree.Count(), 1023);
  EXPECT_EQ(aa.aa_aiFree.sa_ctElements, 1024);
  EXPECT_EQ(aa.aa_aiFree.ssa_ctStep, 256);

  aa.Clear();
  EXPECT_EQ(aa.Count(), 0);
  EXPECT_EQ(aa.aa_aiFree.sa_ctElements, 0);
  EXPECT_EQ(aa.AllocateIndex(), 1023);  // the step stays
}
