/*
 * Checks an array that reaches its members through a table of pointers, da_apMembers, while the
 * elements lie in blocks kept on the list da_lhBlocks. New adds a block and appends pointers,
 * Delete clears a member and closes the gap in the table, and Clear or destruction clears the
 * remaining members and frees the blocks. Member addresses thus stay fixed while indices may
 * change. Most tests compare counts of constructions, assignments, destructions and clears, or
 * addresses, around an operation; the last ones cover plain floats and the 32-byte alignment of
 * renderer edges.
 */
#include <Engine/Templates/DynamicArray.h>
#include <Engine/Rendering/ScanEdges.h>
#include "CountingElement.h"

#include <cstdint>
#include <type_traits>

typedef CountingTest DynamicArray;

TEST_F(DynamicArray, NewMakesOneBlockWithASpareAndZeroMakesNothing)
{
  CDynamicArray<CCounted> da;
  EXPECT_EQ(da.New(0), nullptr);
  EXPECT_EQ(da.Count(), 0);
  EXPECT_EQ(da.da_apMembers, nullptr);
  EXPECT_EQ(da.da_lhBlocks.Count(), 0);

  CCounted *pFirst = da.New(3);
  EXPECT_EQ(pFirst, &da[0]);
  EXPECT_EQ(&da[1], pFirst + 1);
  EXPECT_EQ(&da[2], pFirst + 2);
  EXPECT_EQ(da.Count(), 3);
  EXPECT_EQ(da.da_lhBlocks.Count(), 1);
  // Three members plus the block's spare give four constructions.
  EXPECT_EQ(CurrentCounts(), (CCounts{4, 0, 0, 0}));
}

TEST_F(DynamicArray, MembersKeepTheirAddressesAcrossNew)
{
  CDynamicArray<CCounted> da;
  CCounted *pBlock1 = da.New(2);
  CCounted *pMember0 = &da[0];
  CCounted *pBlock2 = da.New(2);
  EXPECT_EQ(da.da_lhBlocks.Count(), 2);
  // The pointer table now covers both blocks, and the old elements have not moved.
  EXPECT_EQ(&da[0], pMember0);
  EXPECT_EQ(da.Pointer(1), pBlock1 + 1);
  EXPECT_EQ(da.Pointer(2), pBlock2);
  EXPECT_EQ(da.Pointer(3), pBlock2 + 1);
  EXPECT_EQ(da.Count(), 4);
}

TEST_F(DynamicArray, DeleteClearsTheMemberAndMovesTheLastIntoItsPlace)
{
  CDynamicArray<CCounted> da;
  CCounted *p = da.New(4);
  for (INDEX i = 0; i < 4; i++) {
    p[i].ce_iValue = i;
  }
  da.Delete(&p[1]);
  EXPECT_EQ(da.Count(), 3);
  EXPECT_EQ(da.Pointer(0), &p[0]);
  EXPECT_EQ(da.Pointer(1), &p[3]);
  EXPECT_EQ(da.Pointer(2), &p[2]);
  EXPECT_EQ(p[1].ce_iValue, CCounted::CLEARED);  // still in its block, cleared
  // New made 4 + 1 constructions; Delete adds one Clear() but no assignment or destruction, as
  // only a pointer moves.
  EXPECT_EQ(CurrentCounts(), (CCounts{5, 0, 0, 1}));

  CDynamicArray<CCounted> daOne;
  CCounted *pOnly = daOne.New(1);
  daOne.Delete(pOnly);
  EXPECT_EQ(daOne.Count(), 0);
  EXPECT_EQ(daOne.da_apMembers, nullptr);
  EXPECT_EQ(daOne.da_lhBlocks.Count(), 1);  // the block waits for Clear
}

TEST_F(DynamicArray, IndexSearchesAndGivesZeroForStrangers)
{
  CDynamicArray<CCounted> da;
  CCounted *p = da.New(3);
  CCounted cStranger;
  EXPECT_EQ(da.Index(&p[2]), 2);
  EXPECT_EQ(da.Index(&p[0]), 0);
  // A result of 0 is ambiguous: it means either the first member or no member.
  EXPECT_EQ(da.Index(&cStranger), 0);
  EXPECT_EQ(da.Index(&p[3]), 0);  // the spare is never a member
}

TEST_F(DynamicArray, ClearClearsMembersAndDestroysEveryBlockElement)
{
  {
    CDynamicArray<CCounted> da;
    CCounted *p = da.New(3);
    da.New(2);
    da.Delete(&p[0]);
    CCounted::ResetCounts();
    da.Clear();
    // 4 current members cleared; 4 + 3 elements destroyed (deleted member and spares too)
    EXPECT_EQ(CurrentCounts(), (CCounts{0, 0, 7, 4}));
    EXPECT_EQ(da.Count(), 0);
    EXPECT_EQ(da.da_apMembers, nullptr);
    EXPECT_TRUE(da.da_lhBlocks.IsEmpty());

    // Two members and a spare: leaving the scope clears 2 and destroys 3.
    da.New(2);
    CCounted::ResetCounts();
  }
  // destruction does the same as Clear
  EXPECT_EQ(CurrentCounts(), (CCounts{0, 0, 3, 2}));
}

TEST_F(DynamicArray, MoveArrayAppendsMembersAndBlocks)
{
  CDynamicArray<CCounted> daThis, daOther, daEmpty;
  daThis.New(3);
  CCounted *pOther = daOther.New(2);
  daThis.MoveArray(daEmpty);
  EXPECT_EQ(daThis.Count(), 3);

  CCounted::ResetCounts();
  daThis.MoveArray(daOther);
  // Pointers and blocks change hands, so pOther stays valid and no element is touched.
  EXPECT_EQ(CurrentCounts(), (CCounts{0, 0, 0, 0}));
  EXPECT_EQ(daThis.Count(), 5);
  EXPECT_EQ(daThis.Pointer(3), &pOther[0]);
  EXPECT_EQ(daThis.Pointer(4), &pOther[1]);
  EXPECT_EQ(daThis.da_lhBlocks.Count(), 2);
  EXPECT_EQ(daOther.Count(), 0);
  EXPECT_EQ(daOther.da_apMembers, nullptr);
  EXPECT_TRUE(daOther.da_lhBlocks.IsEmpty());
}

TEST_F(DynamicArray, AssignmentCopiesIntoOneBlockInIndexOrder)
{
  CDynamicArray<CCounted> daSrc, daDst, daEmpty;
  for (INDEX i = 0; i < 3; i++) {
    daSrc.New(2);
  }
  for (INDEX i = 0; i < 6; i++) {
    daSrc[i].ce_iValue = i;
  }
  daSrc.Delete(&daSrc[1]);  // index order is now 0 5 2 3 4
  daDst.New(1);
  CCounted::ResetCounts();
  daDst = daSrc;
  // Five members and a spare are constructed and five assigned; the old block of one member and a
  // spare accounts for two destructions and one Clear().
  EXPECT_EQ(CurrentCounts(), (CCounts{6, 5, 2, 1}));
  EXPECT_EQ(daDst.da_lhBlocks.Count(), 1);
  const INDEX aiExpected[] = {0, 5, 2, 3, 4};
  for (INDEX i = 0; i < 5; i++) {
    EXPECT_EQ(daDst[i].ce_iValue, aiExpected[i]);
    // The source spans three blocks, yet the copy is contiguous.
    EXPECT_EQ(daDst.Pointer(i), daDst.Pointer(0) + i);
  }

  CDynamicArray<CCounted> daCopy(daSrc);
  EXPECT_EQ(daCopy.Count(), 5);
  EXPECT_EQ(daCopy[1].ce_iValue, 5);

  daDst = daEmpty;
  EXPECT_EQ(daDst.Count(), 0);
  EXPECT_TRUE(daDst.da_lhBlocks.IsEmpty());
}

TEST(DynamicArrayScalars, ElementsWithoutClearAreLeftAsTheyAre)
{
  CDynamicArray<float> da;
  float *pf = da.New(2);
  pf[0] = 1.5f;
  pf[1] = 2.5f;
  da.Delete(&pf[0]);
  EXPECT_EQ(da.Count(), 1);
  EXPECT_EQ(da[0], 2.5f);
  // float has no Clear(), so Delete drops the pointer and the old value remains in the block.
  EXPECT_EQ(pf[0], 1.5f);
}

// The renderer's screen and add edges take their blocks from the aligned allocator: every block
// starts on 32 bytes, and its first element follows the array's count when the type has a
// destructor.
template<class Type>
uintptr_t FirstElementOffset(void)
{
  return std::is_trivially_destructible<Type>::value ? 0 : sizeof(size_t);
}

TEST(DynamicArrayAligned, RendererEdgeBlocksStartOn32Bytes)
{
  CDynamicArray<CScreenEdge> ased;
  CDynamicArray<CAddEdge> aade;
  // Varying the count varies the block size, so the alignment cannot hold just by one lucky size.
  for (INDEX ct = 1; ct <= 8; ct++) {
    EXPECT_EQ((uintptr_t)ased.New(ct) % 32, FirstElementOffset<CScreenEdge>()) << ct;
    EXPECT_EQ((uintptr_t)aade.New(ct) % 32, FirstElementOffset<CAddEdge>()) << ct;
  }
}
