/*
 * Checks an array that owns one block of Count() elements plus a spare at index Count(). New fills
 * an empty array, Expand moves the values to a new block, CopyArray and assignment duplicate them,
 * and MoveArray hands the block itself over. The spare is constructed and destroyed with the rest,
 * but copying leaves its value behind. The counted tests compare constructions, assignments,
 * destructions and clears, in that order. The last test checks that an element's own array new is
 * used.
 */
#include <Engine/Templates/StaticArray.h>
#include "CountingElement.h"

typedef CountingTest StaticArray;

TEST_F(StaticArray, NewMakesCountPlusSpareAndDestructionFreesThemAll)
{
  {
    CStaticArray<CCounted> sa;
    sa.New(0);
    EXPECT_EQ(sa.Count(), 0);
    EXPECT_EQ(sa.sa_pElements, nullptr);
    EXPECT_EQ(CurrentCounts(), (CCounts{0, 0, 0, 0}));

    sa.New(5);
    EXPECT_EQ(sa.Count(), 5);
    EXPECT_EQ(CurrentCounts(), (CCounts{6, 0, 0, 0}));
    for (INDEX i = 0; i <= 5; i++) {  // the spare too
      EXPECT_EQ(sa[i].ce_iValue, CCounted::DEFAULT) << i;
      EXPECT_EQ(sa.Index(&sa[i]), i);
    }
  }
  EXPECT_EQ(CurrentCounts(), (CCounts{6, 0, 6, 0}));
}

TEST_F(StaticArray, ExpandReallocatesEveryTimeAndCopiesOnlyCountedElements)
{
  CStaticArray<CCounted> sa;
  sa.Expand(0);
  EXPECT_EQ(sa.sa_pElements, nullptr);
  sa.Expand(3);  // on an empty array: New
  EXPECT_EQ(sa.Count(), 3);
  EXPECT_EQ(CurrentCounts(), (CCounts{4, 0, 0, 0}));
  for (INDEX i = 0; i <= 3; i++) {
    sa[i].ce_iValue = 10 + i;
  }

  // to the same count: n+1 constructions, Count assignments, Count+1 destructions
  CCounted::ResetCounts();
  // The old block must outlive the copy, so the new one cannot have its address, and pointers into
  // the array go stale on Expand.
  CCounted *pOld = sa.sa_pElements;
  sa.Expand(3);
  EXPECT_EQ(CurrentCounts(), (CCounts{4, 3, 4, 0}));
  EXPECT_NE(sa.sa_pElements, pOld);
  EXPECT_EQ(sa[2].ce_iValue, 12);
  EXPECT_EQ(sa[3].ce_iValue, CCounted::DEFAULT);  // the spare is never copied

  CCounted::ResetCounts();
  sa.Expand(6);
  // 6 + 1 constructed, 3 assigned, and the old 3 + 1 destroyed.
  EXPECT_EQ(CurrentCounts(), (CCounts{7, 3, 4, 0}));
  EXPECT_EQ(sa.Count(), 6);
  EXPECT_EQ(sa[0].ce_iValue, 10);
  // Indices 3 to 5 are new members, and 6 is the new spare.
  EXPECT_EQ(sa[3].ce_iValue, CCounted::DEFAULT);
  EXPECT_EQ(sa[6].ce_iValue, CCounted::DEFAULT);
}

TEST_F(StaticArray, ClearAndDeleteOfAnEmptyArrayFreeNothing)
{
  CStaticArray<CCounted> sa;
  sa.Clear();
  sa.Delete();
  EXPECT_EQ(sa.Count(), 0);
  EXPECT_EQ(sa.sa_pElements, nullptr);
  sa.New(2);
  sa.Clear();
  EXPECT_EQ(sa.sa_pElements, nullptr);
  EXPECT_EQ(CurrentCounts(), (CCounts{3, 0, 3, 0}));
}

TEST_F(StaticArray, CopyAssignsCountedElementsIntoABlockOfItsOwn)
{
  CStaticArray<CCounted> saSrc, saDst, saEmpty;
  saSrc.New(3);
  for (INDEX i = 0; i <= 3; i++) {
    saSrc[i].ce_iValue = i;
  }
  saDst.New(7);
  CCounted::ResetCounts();
  saDst = saSrc;
  // 3 + 1 constructed, 3 assigned, and the old 7 + 1 destroyed.
  EXPECT_EQ(CurrentCounts(), (CCounts{4, 3, 8, 0}));
  EXPECT_EQ(saDst.Count(), 3);
  EXPECT_NE(saDst.sa_pElements, saSrc.sa_pElements);
  EXPECT_EQ(saDst[2].ce_iValue, 2);
  EXPECT_EQ(saDst[3].ce_iValue, CCounted::DEFAULT);

  saDst.CopyArray(saEmpty);  // copying an empty array empties the destination
  EXPECT_EQ(saDst.Count(), 0);
  EXPECT_EQ(saDst.sa_pElements, nullptr);
}

TEST_F(StaticArray, MoveHandsTheVeryBlockOver)
{
  CStaticArray<CCounted> saSrc, saDst;
  saSrc.New(4);
  saDst.New(2);
  CCounted *pBlock = saSrc.sa_pElements;
  CCounted::ResetCounts();
  saDst.MoveArray(saSrc);
  EXPECT_EQ(CurrentCounts(), (CCounts{0, 0, 3, 0}));  // only the destination's old block goes
  EXPECT_EQ(saDst.sa_pElements, pBlock);
  EXPECT_EQ(saDst.Count(), 4);
  EXPECT_EQ(saSrc.Count(), 0);
  EXPECT_EQ(saSrc.sa_pElements, nullptr);

  saDst.MoveArray(saSrc);  // from an empty array: both end empty
  EXPECT_EQ(saDst.Count(), 0);
  EXPECT_EQ(saDst.sa_pElements, nullptr);
  EXPECT_EQ(saSrc.sa_pElements, nullptr);
}

// An element type with its own array allocation keeps getting its blocks from it.
struct CAligned32 {
  static inline INDEX ctArrayNews = 0;
  alignas(32) float af[8];
  // The alignment passed here must be matched in delete[], as aligned memory needs the aligned
  // release.
  static void *operator new[](size_t size) { ctArrayNews++; return ::operator new[](size, std::align_val_t(32)); }
  static void operator delete[](void *p) { ::operator delete[](p, std::align_val_t(32)); }
};

TEST(StaticArrayAllocation, BlocksComeFromTheElementsOwnArrayNew)
{
  CStaticArray<CAligned32> sa;
  sa.New(3);
  sa.Expand(5);
  // One call comes from New and one from Expand, which allocates a second block.
  EXPECT_EQ(CAligned32::ctArrayNews, 2);
  // The type has a trivial destructor, so no element count precedes the first element and it lies
  // at the block's start.
  EXPECT_EQ((uintptr_t)sa.sa_pElements % 32, 0u);
}
