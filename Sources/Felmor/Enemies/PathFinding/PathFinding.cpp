// The best-first search over the navigation markers: from the marker an enemy has reached to the
// marker nearest its target, over the markers' links, each link as long as the straight line
// between its two markers.

#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/ActiveSectors.h>
#include <Felmor/Enemies/PathFinding/PathFinding.h>
#include <Felmor/World/NavigationMarker.h>

#include <cstddef>

// the nodes of the search in progress: to expand, by ascending pn_fF, and expanded
static CListHead _lhOpen;
static CListHead _lhClosed;

static CPathNode *NodeInOpen(CListNode &ln)
{
  return (CPathNode *)((UBYTE *)&ln - offsetof(CPathNode, pn_lnInOpen));
}

static CPathNode *NodeInClosed(CListNode &ln)
{
  return (CPathNode *)((UBYTE *)&ln - offsetof(CPathNode, pn_lnInClosed));
}

const CTString &CPathNode::GetName(void)
{
  static const CTString strNone = "<none>";
  if (pn_pnmMarker == NULL) {
    return strNone;
  }
  return pn_pnmMarker->GetName();
}

CPathNode *CPathNode::GetLink(INDEX i)
{
  CNavigationMarker *pnmLink = pn_pnmMarker->GetLink(i);
  return pnmLink == NULL ? NULL : pnmLink->GetPathNode();
}

FLOAT NodeDistance(CPathNode *ppn1, CPathNode *ppn2)
{
  return (ppn1->pn_pnmMarker->GetPlacement().pl_vPosition - ppn2->pn_pnmMarker->GetPlacement().pl_vPosition).Length();
}

// The navigation marker nearest the point among the entities of the sectors penThis is in (a
// later one only when strictly nearer), with its position; NULL and the point without one.
static void FindClosestMarker(CEntity *penThis, const FLOAT3D &vPoint, CEntity *&penMarker, FLOAT3D &vPos)
{
  penMarker = NULL;
  vPos = vPoint;
  FLOAT fBest = 3e38f;
  FOREACHINLIST(CRelationLnk, rl_lnDst, penThis->en_rdSectors, itlnkSector) {
    CBrushSector &bsc = SectorOfLink(*itlnkSector);
    FOREACHINLIST(CRelationLnk, rl_lnSrc, bsc.bsc_rsEntities, itlnk) {
      CEntity *pen = &EntityOfLink(*itlnk);
      if (!IsOfClass(pen, "NavigationMarker")) {
        continue;
      }
      const FLOAT3D &vMarker = pen->GetPlacement().pl_vPosition;
      const FLOAT fDistance = (vMarker - vPoint).Length();
      if (fDistance < fBest) {
        fBest = fDistance;
        penMarker = pen;
        vPos = vMarker;
      }
    }
  }
}

void PATH_FindFirstMarker(CEntity *penThis, const FLOAT3D &vSrc, const FLOAT3D &vDst, CEntity *&penMarker,
                          FLOAT3D &vPath)
{
  CEntity *penSrc, *penDst;
  FLOAT3D vSrcMarker, vDstMarker;
  FindClosestMarker(penThis, vSrc, penSrc, vSrcMarker);
  FindClosestMarker(penThis, vDst, penDst, vDstMarker);
  if (penSrc != NULL && penDst != NULL && penSrc != penDst) {
    penMarker = penSrc;
    vPath = vSrcMarker;
  } else {
    penMarker = NULL;
    vPath = vSrc;
  }
}

// Into the open list before the first node whose key is not lower: among equal keys the later
// node comes first.
static void InsertOpen(CPathNode *ppn)
{
  FOREACHINLIST(CPathNode, pn_lnInOpen, _lhOpen, itpn) {
    if (!(itpn->pn_fF < ppn->pn_fF)) {
      itpn->pn_lnInOpen.AddBefore(ppn->pn_lnInOpen);
      return;
    }
  }
  _lhOpen.AddTail(ppn->pn_lnInOpen);
}

// No node outlives a search.
static void DeleteSearchNodes(void)
{
  while (!_lhOpen.IsEmpty()) {
    delete NodeInOpen(_lhOpen.IterationHead());
  }
  while (!_lhClosed.IsEmpty()) {
    delete NodeInClosed(_lhClosed.IterationHead());
  }
}

void PATH_FindNextMarker(CEntity *penThis, const FLOAT3D &vSrc, const FLOAT3D &vDst, CEntity *&penMarker,
                         FLOAT3D &vPath)
{
  // the reached marker comes from the enemy's saved state: anything else ends the following
  if (penMarker == NULL || !IsOfClass(penMarker, "NavigationMarker")) {
    penMarker = NULL;
    vPath = vSrc;
    return;
  }
  CEntity *penGoal;
  FLOAT3D vGoal;
  FindClosestMarker(penThis, vDst, penGoal, vGoal);
  if (penGoal == NULL || penGoal == penMarker) {
    penMarker = NULL;
    vPath = vSrc;
    return;
  }

  CNavigationMarker *pnmStart = (CNavigationMarker *)penMarker;
  CPathNode *ppnStart = pnmStart->GetPathNode();
  CPathNode *ppnEnd = ((CNavigationMarker *)penGoal)->GetPathNode();
  ppnStart->pn_fG = 0.0f;
  ppnStart->pn_fH = NodeDistance(ppnStart, ppnEnd);
  ppnStart->pn_fF = ppnStart->pn_fG + ppnStart->pn_fH;
  _lhOpen.AddTail(ppnStart->pn_lnInOpen);

  BOOL bReached = FALSE;
  while (!_lhOpen.IsEmpty()) {
    CPathNode *ppn = NodeInOpen(_lhOpen.RemHead());
    _lhClosed.AddTail(ppn->pn_lnInClosed);
    if (ppn == ppnEnd) {
      bReached = TRUE;
      break;
    }
    // the links up to the first empty slot
    for (INDEX i = 0;; i++) {
      CPathNode *ppnLink = ppn->GetLink(i);
      if (ppnLink == NULL) {
        break;
      }
      const FLOAT fG = ppn->pn_fG + NodeDistance(ppn, ppnLink);
      const BOOL bOpen = ppnLink->pn_lnInOpen.IsLinked();
      const BOOL bClosed = ppnLink->pn_lnInClosed.IsLinked();
      if ((bOpen || bClosed) && !(fG < ppnLink->pn_fG)) {
        continue;
      }
      ppnLink->pn_ppnParent = ppn;
      ppnLink->pn_fG = fG;
      ppnLink->pn_fH = NodeDistance(ppnLink, ppnEnd);
      ppnLink->pn_fF = fG + ppnLink->pn_fH;
      if (bClosed) {
        ppnLink->pn_lnInClosed.Remove();
      }
      if (!bOpen) {
        InsertOpen(ppnLink);
      }
    }
  }

  if (!bReached) {
    delete ppnEnd;
    DeleteSearchNodes();
    penMarker = NULL;
    vPath = vSrc;
    return;
  }
  // back from the goal to the step right after the reached marker
  CPathNode *ppnNext = ppnEnd;
  while (ppnNext->pn_ppnParent != NULL && ppnNext->pn_ppnParent->pn_pnmMarker != pnmStart) {
    ppnNext = ppnNext->pn_ppnParent;
  }
  penMarker = ppnNext->pn_pnmMarker;
  vPath = penMarker->GetPlacement().pl_vPosition;
  DeleteSearchNodes();
}
