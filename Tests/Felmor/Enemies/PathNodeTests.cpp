// The search node of a navigation marker: made on demand by its marker, forgotten by it when
// deleted, and out of the search's lists.

#include "../Support/GameSession.h"

#include <Felmor/Enemies/PathFinding/PathFinding.h>
#include <Felmor/World/NavigationMarker.h>

using namespace felmortest;

namespace {

class PathNodeTest : public GameTest {};

TEST_F(PathNodeTest, TheMarkerKeepsItsNodeUntilTheNodeGoes)
{
  CNavigationMarker *pnm = (CNavigationMarker *)Create("NavigationMarker");
  EXPECT_EQ(pnm->m_ppnNode, nullptr);
  CPathNode *ppn = pnm->GetPathNode();
  EXPECT_EQ(pnm->GetPathNode(), ppn);
  EXPECT_EQ(ppn->pn_pnmMarker, pnm);
  EXPECT_EQ(ppn->pn_ppnParent, nullptr);
  EXPECT_EQ(ppn->pn_fG + ppn->pn_fH + ppn->pn_fF, 0.0f);
  CListHead lhOpen, lhClosed;
  lhOpen.AddTail(ppn->pn_lnInOpen);
  lhClosed.AddTail(ppn->pn_lnInClosed);
  delete ppn;
  EXPECT_EQ(pnm->m_ppnNode, nullptr);
  EXPECT_TRUE(lhOpen.IsEmpty());
  EXPECT_TRUE(lhClosed.IsEmpty());
  EXPECT_NE(pnm->GetPathNode(), nullptr);
  delete pnm->GetPathNode();
}

}  // namespace
