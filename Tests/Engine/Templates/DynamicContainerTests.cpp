#include <Engine/Templates/DynamicContainer.h>
#include <gtest/gtest.h>

// The objects are plain ints in a local array: the container must never touch them.
class DynamicContainer : public ::testing::Test {
protected:
  int ai[8] = {0, 1, 2, 3, 4, 5, 6, 7};

  // the members as a string of object values, in index order
  std::string Members(const CDynamicContainer<int> &dc)
  {
    std::string str;
    for (INDEX i = 0; i < dc.Count(); i++) {
      str += char('0' + dc[i]);
    }
    return str;
  }
  void Fill(CDynamicContainer<int> &dc, INDEX ct)
  {
    for (INDEX i = 0; i < ct; i++) {
      dc.Add(&ai[i]);
    }
  }
};

TEST_F(DynamicContainer, AddGrowsByWholeSteps)
{
  CDynamicContainer<int> dc;
  dc.Add(&ai[0]);
  EXPECT_EQ(dc.Count(), 1);
  EXPECT_EQ(dc.sa_ctElements, 256);
  for (INDEX i = 1; i < 257; i++) {
    dc.Add(&ai[i % 8]);
  }
  EXPECT_EQ(dc.sa_ctElements, 512);
  EXPECT_EQ(dc.Count(), 257);
  EXPECT_EQ(dc.Pointer(256), &ai[0]);
  EXPECT_EQ(dc.GetFirst(), &ai[0]);
}

TEST_F(DynamicContainer, RemoveMovesTheLastMemberIntoTheHole)
{
  struct Case { INDEX ctMembers; INDEX iRemoved; const char *strAfter; };
  const Case acases[] = {
    {4, 1, "032"},   // member 3 takes index 1
    {4, 3, "012"},   // the last member only lowers the count
    {1, 0, ""},
  };
  for (const Case &c : acases) {
    CDynamicContainer<int> dc;
    Fill(dc, c.ctMembers);
    dc.Remove(&ai[c.iRemoved]);
    EXPECT_EQ(Members(dc), c.strAfter) << "removing " << c.iRemoved << " of " << c.ctMembers;
    EXPECT_EQ(dc.sa_ctElements, 256);  // storage stays
    // the removed pointer may still lie above the top; searches must not see it
    EXPECT_FALSE(dc.IsMember(&ai[c.iRemoved]));
  }
}

TEST_F(DynamicContainer, InsertShiftsMembersUpAndAtCountAppends)
{
  CDynamicContainer<int> dc;
  Fill(dc, 3);
  dc.Insert(&ai[7], 0);
  EXPECT_EQ(Members(dc), "7012");
  dc.Insert(&ai[5], dc.Count());
  EXPECT_EQ(Members(dc), "70125");
  dc.Insert(&ai[6], 2);
  EXPECT_EQ(Members(dc), "706125");

  // inserting into a full storage grows it first
  CDynamicContainer<int> dcSmall;
  dcSmall.SetAllocationStep(2);
  Fill(dcSmall, 2);
  dcSmall.Insert(&ai[4], 1);
  EXPECT_EQ(Members(dcSmall), "041");
  EXPECT_EQ(dcSmall.sa_ctElements, 4);
}

TEST_F(DynamicContainer, SearchesLookOnlyBelowCountAndFindTheFirstOccurrence)
{
  CDynamicContainer<int> dc;
  Fill(dc, 4);
  dc.Add(&ai[2]);  // a pointer added twice is a member twice
  EXPECT_EQ(dc.Index(&ai[2]), 2);
  EXPECT_EQ(dc.Index(&ai[3]), 3);
  EXPECT_EQ(dc.Index(&ai[7]), 0);  // not a member
  EXPECT_TRUE(dc.IsMember(&ai[0]));
  EXPECT_FALSE(dc.IsMember(&ai[7]));
  dc.PopUntil(1);
  EXPECT_FALSE(dc.IsMember(&ai[3]));
  EXPECT_EQ(dc.Index(&ai[3]), 0);
}

TEST_F(DynamicContainer, ClearFreesSlotsAndLeavesObjectsAlone)
{
  CDynamicContainer<int> dc;
  dc.Clear();  // never allocated: nothing happens
  EXPECT_EQ(dc.sa_pElements, nullptr);
  Fill(dc, 8);
  dc.Clear();
  EXPECT_EQ(dc.Count(), 0);
  EXPECT_EQ(dc.sa_ctElements, 0);
  EXPECT_EQ(dc.sa_pElements, nullptr);
  for (INDEX i = 0; i < 8; i++) {
    EXPECT_EQ(ai[i], i);
  }
}

TEST_F(DynamicContainer, MoveContainerTakesSlotsMembersAndStep)
{
  CDynamicContainer<int> dcSrc, dcDst;
  dcDst.Add(&ai[7]);
  dcSrc.SetAllocationStep(32);
  dcSrc.Add(&ai[0]);
  dcSrc.PopAll();
  int **ppSrcSlots = dcSrc.sa_pElements;
  dcDst.MoveContainer(dcSrc);  // no members in the other: this empties, the other keeps its slots
  EXPECT_EQ(dcDst.Count(), 0);
  EXPECT_EQ(dcDst.sa_pElements, nullptr);
  EXPECT_EQ(dcSrc.sa_pElements, ppSrcSlots);

  Fill(dcSrc, 5);
  dcDst.MoveContainer(dcSrc);
  EXPECT_EQ(Members(dcDst), "01234");
  EXPECT_EQ(dcDst.sa_pElements, ppSrcSlots);
  EXPECT_EQ(dcDst.ssa_ctStep, 32);
  EXPECT_EQ(dcSrc.Count(), 0);
  EXPECT_EQ(dcSrc.sa_pElements, nullptr);
}

TEST_F(DynamicContainer, AssignmentAndCopyCopyEveryAllocatedSlot)
{
  CDynamicContainer<int> dcSrc, dcDst;
  Fill(dcSrc, 4);
  dcSrc.Remove(&ai[3]);  // slot 3 still holds &ai[3], above the top
  dcDst.SetAllocationStep(10);
  dcDst.Add(&ai[7]);
  dcDst = dcSrc;
  EXPECT_EQ(Members(dcDst), "012");
  EXPECT_EQ(dcDst.sa_ctElements, 256);
  EXPECT_NE(dcDst.sa_pElements, dcSrc.sa_pElements);
  EXPECT_EQ(dcDst.sa_pElements[3], &ai[3]);
  EXPECT_EQ(dcDst.ssa_ctStep, 10);

  CDynamicContainer<int> dcCopy(dcSrc);
  EXPECT_EQ(Members(dcCopy), "012");
  EXPECT_EQ(dcCopy.ssa_ctStep, 256);
}
