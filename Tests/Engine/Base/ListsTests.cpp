/*
 * Exercises the intrusive doubly linked list, whose nodes are members of the elements themselves.
 * The helpers turn a list into a string of element names, one of them walking backwards, so that a
 * test can check the links in both directions. Destroying an element unlinks it and so writes to
 * its neighbours, which may include the list head. Declaration order therefore matters: a head
 * must outlive the items linked to it, or be emptied first.
 */
#include <Engine/Base/Lists.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An element in two lists at once; the second node is deliberately not at offset 0, and the
// class is polymorphic like most elements of the engine.
class CItem {
public:
  virtual ~CItem(void) {}
  char it_chName;
  CListNode it_lnFirst;
  INDEX it_iKey;
  CListNode it_lnSecond;
  CItem(char ch, INDEX iKey = 0) : it_chName(ch), it_iKey(iKey) {}
};

std::string Names(const CListHead &lh)
{
  std::string str;
  FOREACHINLIST(CItem, it_lnFirst, lh, itItem) {
    str += itItem->it_chName;
  }
  return str;
}

std::string SecondNames(const CListHead &lh)
{
  std::string str;
  FOREACHINLIST(CItem, it_lnSecond, lh, itItem) {
    str += itItem->it_chName;
  }
  return str;
}

// Follows the Pred() links until it meets the head's marker node. The node is not at the start of
// CItem, so its offset is subtracted to get from node to element.
std::string NamesBackwards(const CListHead &lh)
{
  std::string str;
  for (CListNode *pln = &lh.IterationTail(); !pln->IsHeadMarker(); pln = &pln->Pred()) {
    str += ((CItem *)((UBYTE *)pln - _offsetof(CItem, it_lnFirst)))->it_chName;
  }
  return str;
}

// Receives pointers to array slots that themselves hold element pointers, hence the double
// dereference. The result sorts ascending; the subtraction cannot overflow with the small keys
// used here.
int CompareKeys(const void *p0, const void *p1)
{
  const CItem *pit0 = *(const CItem *const *)p0;
  const CItem *pit1 = *(const CItem *const *)p1;
  return pit0->it_iKey - pit1->it_iKey;
}

}  // namespace

TEST(Lists, EmptyHead)
{
  CListHead lh, lhOther;
  lh.Clear();
  EXPECT_TRUE(lh.IsEmpty());
  EXPECT_EQ(lh.Count(), 0);
  // An empty head refers to itself: lh_Head holds the address of lh_NULL and lh_Tail the address
  // of the head, so neither end pointer is null.
  EXPECT_EQ(lh.lh_NULL, nullptr);
  EXPECT_EQ((void *)lh.lh_Head, (void *)&lh.lh_NULL);
  EXPECT_EQ((void *)lh.lh_Tail, (void *)&lh);
  EXPECT_TRUE(lh.IsValid());

  CItem a('a');
  lhOther.AddTail(a.it_lnFirst);
  // Moving an empty list leaves the target's contents as they were.
  lhOther.MoveList(lh);
  EXPECT_EQ(Names(lhOther), "a");
  EXPECT_TRUE(lh.IsEmpty());
}

TEST(Lists, AddRemoveAtBothEnds)
{
  CItem a('A'), b('B'), c('C'), d('D');
  CListHead lh;
  lh.AddTail(a.it_lnFirst);
  lh.AddTail(b.it_lnFirst);
  lh.AddTail(c.it_lnFirst);
  EXPECT_EQ(&lh.RemHead(), &a.it_lnFirst);
  EXPECT_FALSE(a.it_lnFirst.IsLinked());
  EXPECT_EQ(Names(lh), "BC");
  lh.AddHead(d.it_lnFirst);
  EXPECT_EQ(Names(lh), "DBC");
  EXPECT_EQ(NamesBackwards(lh), "CBD");
  EXPECT_EQ(lh.Count(), 3);
  EXPECT_TRUE(d.it_lnFirst.IsHead());
  EXPECT_TRUE(c.it_lnFirst.IsTail());

  EXPECT_EQ(&lh.RemTail(), &c.it_lnFirst);
  EXPECT_EQ(Names(lh), "DB");
  // The node called on stays put and the argument is inserted beside it. From "DB", A goes after B
  // and C goes before it, which gives "DCBA".
  b.it_lnFirst.AddAfter(a.it_lnFirst);
  b.it_lnFirst.AddBefore(c.it_lnFirst);
  EXPECT_EQ(Names(lh), "DCBA");
  EXPECT_EQ(NamesBackwards(lh), "ABCD");

  // The items were declared before lh and so outlive it; unlinking them here keeps their
  // destructors from touching a head that is gone.
  lh.RemAll();
  EXPECT_TRUE(lh.IsEmpty());
  for (CItem *pit : {&a, &b, &c, &d}) {
    EXPECT_FALSE(pit->it_lnFirst.IsLinked());
  }
}

TEST(Lists, NodeKnowsItsHeadAndValidity)
{
  CListHead lh1, lh2;            // before the items: an item leaves its lists when it goes
  CItem a('a'), b('b'), c('c');
  lh1.AddTail(a.it_lnFirst);
  lh1.AddTail(b.it_lnFirst);
  lh2.AddTail(c.it_lnFirst);
  // one element in two lists through its two nodes
  lh2.AddTail(a.it_lnSecond);
  EXPECT_EQ(&a.it_lnFirst.GetHead(), &lh1);
  EXPECT_EQ(&b.it_lnFirst.GetHead(), &lh1);
  EXPECT_EQ(&c.it_lnFirst.GetHead(), &lh2);
  EXPECT_EQ(&a.it_lnSecond.GetHead(), &lh2);
  EXPECT_TRUE(a.it_lnFirst.IsValid());
  EXPECT_TRUE(a.it_lnSecond.IsValid());

  b.it_lnFirst.Remove();
  EXPECT_FALSE(b.it_lnFirst.IsLinked());
  EXPECT_TRUE(b.it_lnFirst.IsValid());
  EXPECT_EQ(Names(lh1), "a");

  // a node whose neighbour no longer points back is invalid
  CListNode lnStray;
  // The stray node claims a place between the head and a, but those two still point at each other
  // and not at it.
  lnStray.ln_Succ = &a.it_lnFirst;
  lnStray.ln_Pred = &lh1.HeadMarker();
  EXPECT_FALSE(lnStray.IsValid());
  // Reset by hand because the destructor would otherwise unlink the node through these pointers
  // and change lh1.
  lnStray.ln_Succ = lnStray.ln_Pred = NULL;
}

TEST(Lists, MoveListAppendsInOrder)
{
  CListHead lh, lhSource, lhEmpty;
  CItem a('A'), x('X'), y('Y');
  lh.AddTail(a.it_lnFirst);
  lhSource.AddTail(x.it_lnFirst);
  lhSource.AddTail(y.it_lnFirst);
  lh.MoveList(lhSource);
  EXPECT_EQ(Names(lh), "AXY");
  EXPECT_EQ(NamesBackwards(lh), "YXA");
  EXPECT_TRUE(lhSource.IsEmpty());
  // The last node moved must lead to its new head, not to lhSource.
  EXPECT_EQ(&y.it_lnFirst.GetHead(), &lh);

  // into an empty list
  lhEmpty.MoveList(lh);
  EXPECT_EQ(Names(lhEmpty), "AXY");
  EXPECT_TRUE(lh.IsEmpty());
}

TEST(Lists, SortHandsElementsToTheCompareFunction)
{
  CListHead lh;
  // The offset tells Sort where the node lies in the element, so that the compare function can be
  // given whole elements. Empty and single-element lists are tried first.
  lh.Sort(CompareKeys, _offsetof(CItem, it_lnSecond));
  EXPECT_TRUE(lh.IsEmpty());

  CItem one('1', 5);
  lh.AddTail(one.it_lnSecond);
  lh.Sort(CompareKeys, _offsetof(CItem, it_lnSecond));
  EXPECT_EQ(SecondNames(lh), "1");

  std::vector<CItem> aItems;
  const char *strNames = "qwertyuiop";
  const INDEX aiKeys[] = {7, 3, 9, 1, 8, 2, 6, 0, 5, 4};
  // All elements are in place before any is linked: the links hold node addresses, which a growing
  // vector would change.
  aItems.reserve(10);
  for (int i = 0; i < 10; i++) {
    aItems.emplace_back(strNames[i], aiKeys[i]);
  }
  CListHead lhMany;
  for (CItem &it : aItems) {
    lhMany.AddTail(it.it_lnSecond);
  }
  lhMany.Sort(CompareKeys, _offsetof(CItem, it_lnSecond));
  // Keys 0, 1, 2 and 3 belong to i, r, y and w, and so on up to e with key 9.
  EXPECT_EQ(SecondNames(lhMany), "irywpouqte");
  EXPECT_EQ(lhMany.Count(), 10);
  // lhMany was declared after aItems and is destroyed first, so the items have to be unlinked
  // before that.
  lhMany.RemAll();
  lh.RemAll();
}

TEST(Lists, DestroyingANodeUnlinksIt)
{
  CListHead lh;
  CItem a('a'), c('c');
  lh.AddTail(a.it_lnFirst);
  {
    // The inner scope ends b's life while it stands between a and c, so both neighbours have to be
    // joined again.
    CItem b('b');
    lh.AddTail(b.it_lnFirst);
    lh.AddTail(c.it_lnFirst);
    EXPECT_EQ(Names(lh), "abc");
  }
  EXPECT_EQ(Names(lh), "ac");
  EXPECT_EQ(NamesBackwards(lh), "ca");
  {
    CItem unlinked('u');  // destroying an unlinked node does nothing
  }
  EXPECT_EQ(lh.Count(), 2);
}

// Copying an element must not copy its place in a list: the copy starts unlinked and the
// original stays where it was.
TEST(Lists, CopiedElementsAreNotLinked)
{
  CListHead lh;
  CItem a('a'), b('b');
  lh.AddTail(a.it_lnFirst);
  lh.AddTail(b.it_lnFirst);
  {
    CItem aCopy(a);
    EXPECT_FALSE(aCopy.it_lnFirst.IsLinked());
    CItem c('c');
    lh.AddTail(c.it_lnFirst);
    // The name is copied but the position is not: c stays third and now reads 'b', hence "abb".
    c = b;  // assignment keeps c's own links
    EXPECT_TRUE(c.it_lnFirst.IsLinked());
    EXPECT_EQ(Names(lh), "abb");
  }
  EXPECT_EQ(Names(lh), "ab");
  EXPECT_EQ(NamesBackwards(lh), "ba");
}
