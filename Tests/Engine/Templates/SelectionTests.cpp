#include <Engine/Templates/Selection.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Base/Timer.h>
#include <gtest/gtest.h>

// The same checks for every selectable type with its own selection bit.
template<class Type, unsigned long ulBit>
struct SelectionCase {
  typedef Type tType;
  static const ULONG ulFlag = ulBit;
};

static SQUAD FrozenCounter(void) { return 0; }

template<class Case>
class Selection : public ::testing::Test {
 protected:
  // a polygon's textures stamp their release with the game time
  static void SetUpTestSuite(void)
  {
    if (_pTimer == NULL) {
      new CTimer(CTimerCounter{&FrozenCounter, 1000000});
    }
  }
};

typedef ::testing::Types<SelectionCase<CBrushPolygon, 256ul>, SelectionCase<CBrushSector, 1ul>,
                         SelectionCase<CEntity, 1ul>> SelectionCases;
TYPED_TEST_SUITE(Selection, SelectionCases);

TYPED_TEST(Selection, SelectAndDeselectKeepTheMembersOwnBitInStep)
{
  typedef typename TypeParam::tType Type;
  const ULONG ulFlag = TypeParam::ulFlag;
  Type at[3];                            // before the selection, which clears their bits when it goes
  CSelection<Type, TypeParam::ulFlag> sel;
  SelectionFlags(at[2]) = 0x80000000UL;  // other bits are left alone

  EXPECT_EQ(sel.GetFirstInSelection(), nullptr);
  sel.Select(at[0]);
  sel.Select(at[2]);
  sel.Select(at[0]);  // already selected: nothing is added
  EXPECT_EQ(sel.Count(), 2);
  EXPECT_EQ(SelectionFlags(at[0]), ulFlag);
  EXPECT_EQ(SelectionFlags(at[2]), 0x80000000UL | ulFlag);
  EXPECT_EQ(sel.IsSelected(at[0]), ulFlag);
  EXPECT_EQ(sel.IsSelected(at[1]), 0u);
  EXPECT_EQ(sel.GetFirstInSelection(), &at[0]);

  sel.Deselect(at[1]);  // not selected: nothing changes
  EXPECT_EQ(sel.Count(), 2);
  sel.Deselect(at[0]);
  EXPECT_EQ(sel.Count(), 1);
  EXPECT_EQ(SelectionFlags(at[0]), 0u);
  EXPECT_EQ(sel.GetFirstInSelection(), &at[2]);  // the last member moved into the hole
}

TYPED_TEST(Selection, ClearingOrDestroyingDeselectsEveryMember)
{
  typedef typename TypeParam::tType Type;
  Type at[4];
  {
    CSelection<Type, TypeParam::ulFlag> sel;
    for (Type &t : at) {
      sel.Select(t);
    }
    sel.Clear();
    EXPECT_EQ(sel.Count(), 0);
    EXPECT_EQ(sel.sa_pElements, nullptr);
    for (Type &t : at) {
      EXPECT_EQ(SelectionFlags(t), 0u);
      sel.Select(t);
    }
  }
  for (Type &t : at) {
    EXPECT_EQ(SelectionFlags(t), 0u);
  }
}

// Two selections on different bits of the same word do not disturb each other.
TEST(SelectionBits, SelectionsOfDifferentBitsShareAWord)
{
  CBrushSector bsc;
  CSelection<CBrushSector, 1ul> selA;
  {
    CSelection<CBrushSector, 4ul> selB;
    selA.Select(bsc);
    selB.Select(bsc);
    EXPECT_EQ(bsc.bsc_ulFlags, 5u);
  }
  EXPECT_EQ(bsc.bsc_ulFlags, 1u);
  EXPECT_TRUE(selA.IsMember(&bsc));
}
