#pragma once
// The enemies' path finding over the graph of navigation markers: one search node for each marker
// that takes part in a search, made by the marker on demand and deleted when the search ends,
// and the best-first search that names the next marker on the way to a target. Only one search
// runs at a time (its lists are shared); none is left between searches.

#include <Engine/Base/CTString.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>

class CEntity;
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

  const CTString &GetName(void);             // the marker's name; "<none>" without a marker
  CPathNode *GetLink(INDEX i);               // the node of the marker's link i; NULL when empty
};

// The straight distance between the two nodes' markers.
FLOAT NodeDistance(CPathNode *ppn1, CPathNode *ppn2);
// The marker to start following from vSrc towards vDst, and its position; NULL and vSrc when
// there is none near, or both ends are nearest to the same marker.
void PATH_FindFirstMarker(CEntity *penThis, const FLOAT3D &vSrc, const FLOAT3D &vDst, CEntity *&penMarker,
                          FLOAT3D &vPath);
// penMarker is the marker just reached; it becomes the next one towards vDst, and vPath its
// position. NULL and vSrc when following should stop: the goal is reached or cannot be, or
// penMarker is no navigation marker.
void PATH_FindNextMarker(CEntity *penThis, const FLOAT3D &vSrc, const FLOAT3D &vDst, CEntity *&penMarker,
                         FLOAT3D &vPath);
