// Many-to-many relations: links sit in both ends' lists and die with either end.

#include <Engine/Base/Relations.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Collects the destinations in list order. A link carries one node for each end's list, so the
// link is recovered from its source-side node, and each link is checked to point back at the list
// it was found in.
std::vector<CRelationDst *> Destinations(CRelationSrc &rs)
{
  std::vector<CRelationDst *> aprd;
  for (CListNode *pln = &rs.IterationHead(); !pln->IsTailMarker(); pln = &pln->Succ()) {
    CRelationLnk *prl = CRelationLnk::FromSrcNode(pln);
    EXPECT_EQ(&prl->GetSrc(), &rs);
    aprd.push_back(&prl->GetDst());
  }
  return aprd;
}

// The same walk from the other end, through the destination-side nodes.
std::vector<CRelationSrc *> Sources(CRelationDst &rd)
{
  std::vector<CRelationSrc *> aprs;
  for (CListNode *pln = &rd.IterationHead(); !pln->IsTailMarker(); pln = &pln->Succ()) {
    CRelationLnk *prl = CRelationLnk::FromDstNode(pln);
    EXPECT_EQ(&prl->GetDst(), &rd);
    aprs.push_back(&prl->GetSrc());
  }
  return aprs;
}

TEST(Relations, PairsLinkBothEndsInOrder)
{
  CRelationSrc rs;
  CRelationDst rd1, rd2, rd3;
  AddRelationPair(rs, rd1);
  // Both this and the plain AddRelationPair append at the tails, which gives the order rd1, rd2.
  AddRelationPairTailTail(rs, rd2);
  EXPECT_EQ(Destinations(rs), (std::vector<CRelationDst *>{&rd1, &rd2}));
  EXPECT_EQ(Sources(rd1), (std::vector<CRelationSrc *>{&rs}));
  EXPECT_EQ(Sources(rd2), (std::vector<CRelationSrc *>{&rs}));

  AddRelationPairHeadHead(rs, rd3);
  EXPECT_EQ(Destinations(rs), (std::vector<CRelationDst *>{&rd3, &rd1, &rd2}));

  // Nothing prevents relating the same pair twice.
  CRelationSrc rs2;
  AddRelationPair(rs2, rd1);
  AddRelationPairHeadHead(rs2, rd1);
  // rs was linked first, then rs2 went in behind it and once more in front of it. Each call makes
  // a link of its own.
  EXPECT_EQ(Sources(rd1), (std::vector<CRelationSrc *>{&rs2, &rs, &rs2}));
}

TEST(Relations, ClearingOrDestroyingAnEndRemovesItsLinksFromTheOtherEnds)
{
  CRelationDst rd1, rd2;
  {
    CRelationSrc rs;
    AddRelationPair(rs, rd1);
    AddRelationPair(rs, rd2);
    // Clearing from the destination side must also take the link out of the list of rs, leaving
    // only rd2 there.
    rd1.Clear();
    EXPECT_TRUE(rd1.IsEmpty());
    EXPECT_EQ(Destinations(rs), (std::vector<CRelationDst *>{&rd2}));
  }
  // rs has gone out of scope, and its destructor removed the remaining link from rd2.
  EXPECT_TRUE(rd2.IsEmpty());

  CRelationSrc rsA, rsB;
  AddRelationPair(rsA, rd1);
  AddRelationPair(rsB, rd1);
  AddRelationPair(rsB, rd2);
  rsB.Clear();
  EXPECT_TRUE(rsB.IsEmpty());
  // Only the links of rsB are gone; the link of rsA to the same destination stays.
  EXPECT_EQ(Sources(rd1), (std::vector<CRelationSrc *>{&rsA}));
  EXPECT_TRUE(rd2.IsEmpty());

  // An end without links clears to nothing.
  rsB.Clear();
  rd2.Clear();
  EXPECT_TRUE(rsB.IsEmpty());
  EXPECT_TRUE(rd2.IsEmpty());
}

TEST(Relations, DeletingALinkUnlinksItFromBothEnds)
{
  CRelationSrc rs;
  CRelationDst rd;
  AddRelationPair(rs, rd);
  AddRelationPair(rs, rd);
  // Links are heap objects that can be deleted singly. Only the first of the two equal links goes,
  // and the destructor takes it out of both lists.
  delete CRelationLnk::FromSrcNode(&rs.IterationHead());
  EXPECT_EQ(Destinations(rs).size(), 1u);
  EXPECT_EQ(Sources(rd).size(), 1u);
}

}  // namespace
