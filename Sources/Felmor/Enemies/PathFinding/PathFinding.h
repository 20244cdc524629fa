#pragma once
// The enemies' path finding over the graph of navigation markers: one search node for each marker
// that takes part in a search, made by the marker on demand and deleted when the search ends.

#include <Engine/Base/Lists.h>
#include <Engine/Base/Types.h>

class CNavigationMarker;

class CPathNode {
public:
  CNavigationMarker *pn_pnmMarker;   // the marker this node stands for
  CListNode pn_lnInOpen;             // in the open list of the search
  CListNode pn_lnInClosed;           // in the closed list of the search
  CPathNode *pn_ppnParent;           // the node this one was reached from; NULL for the start
  FLOAT pn_fG;                       // cost of the best known path from the start
  FLOAT pn_fH;                       // straight distance to the goal
  FLOAT pn_fF;                       // pn_fG + pn_fH, the open list's order

  CPathNode(CNavigationMarker *pnmMarker);   // for the marker: no parent, costs 0, in no list
  ~CPathNode(void);                          // the marker forgets it, and it leaves its list
};
