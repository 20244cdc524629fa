// The search node of a navigation marker.

#include <Engine/Entities/Entity.h>
#include <Felmor/Enemies/PathFinding/PathFinding.h>
#include <Felmor/World/NavigationMarker.h>

CPathNode::CPathNode(CNavigationMarker *pnmMarker)
{
  pn_pnmMarker = pnmMarker;
  pn_ppnParent = NULL;
  pn_fG = 0.0f;
  pn_fH = 0.0f;
  pn_fF = 0.0f;
}

CPathNode::~CPathNode(void)
{
  // the marker makes a fresh node for the next search
  if (pn_pnmMarker != NULL) {
    pn_pnmMarker->m_ppnNode = NULL;
  }
  if (pn_lnInOpen.IsLinked()) {
    pn_lnInOpen.Remove();
  }
  if (pn_lnInClosed.IsLinked()) {
    pn_lnInClosed.Remove();
  }
}
