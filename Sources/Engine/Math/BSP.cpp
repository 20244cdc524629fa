#include <Engine/Math/BSP.h>
#include <Engine/Math/ObjectSector.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/ErrorReporting.h>

#include <cstdlib>

INDEX qsort_iCompareAxis = 0;

// The classification tolerance, from the setting at the time of the call.
template<class Type>
static inline Type BSPEpsilon(void)
{
  return Type(mth_fCSGEpsilon) * Type(1.0 / 16384.0);
}

// ---------------------------------------------------------------- vertices and edges

template<class Type, int iDimensions>
BSPVertex<Type, iDimensions> &BSPVertex<Type, iDimensions>::operator=(const Vector<Type, iDimensions> &v)
{
  Vector<Type, iDimensions>::operator=(v);
  return *this;
}

template<class Type, int iDimensions>
int CVertexComparator<Type, iDimensions>::qsort_CompareVertices_plus(const void *pv0, const void *pv1)
{
  const Type t0 = (*(const BSPVertex<Type, iDimensions> *)pv0)(qsort_iCompareAxis);
  const Type t1 = (*(const BSPVertex<Type, iDimensions> *)pv1)(qsort_iCompareAxis);
  return t0 < t1 ? -1 : (t0 > t1 ? +1 : 0);
}

template<class Type, int iDimensions>
int CVertexComparator<Type, iDimensions>::qsort_CompareVertices_minus(const void *pv0, const void *pv1)
{
  return -qsort_CompareVertices_plus(pv0, pv1);
}

template<class Type, int iDimensions>
BSPEdge<Type, iDimensions>::BSPEdge(const Vector<Type, iDimensions> &v0, const Vector<Type, iDimensions> &v1,
                                    size_t ulTag)
  : bspe_vVertex0(v0), bspe_vVertex1(v1), bspe_ulEdgeTag(ulTag)
{
  // 0 marks an edge for removal: a live edge carries the address or number of its source
  ASSERT(ulTag != 0);
}

// Passes until nothing changes: a degenerate edge dies; of two edges with one tag, one the
// reverse of the other, both die; an edge that another continues takes over its far end.
// Vertices compare exactly: only pieces of one cut share end points.
template<class Type, int iDimensions>
void BSPEdge<Type, iDimensions>::OptimizeBSPEdges(CDynamicArray<BSPEdge> &abed)
{
  BOOL bChanged;
  do {
    bChanged = FALSE;
    for (INDEX i = 0; i < abed.Count(); i++) {
      BSPEdge &bedE = abed[i];
      if (bedE.bspe_ulEdgeTag == 0) {
        continue;
      }
      if (bedE.bspe_vVertex0 == bedE.bspe_vVertex1) {
        bedE.bspe_ulEdgeTag = 0;
        bChanged = TRUE;
        continue;
      }
      for (INDEX j = 0; j < abed.Count(); j++) {
        BSPEdge &bedF = abed[j];
        if (j == i || bedF.bspe_ulEdgeTag != bedE.bspe_ulEdgeTag) {
          continue;
        }
        if (bedE.bspe_vVertex0 == bedF.bspe_vVertex1 && bedE.bspe_vVertex1 == bedF.bspe_vVertex0) {
          bedE.bspe_ulEdgeTag = 0;
          bedF.bspe_ulEdgeTag = 0;
          bChanged = TRUE;
          break;
        } else if (bedE.bspe_vVertex1 == bedF.bspe_vVertex0) {
          bedE.bspe_vVertex1 = bedF.bspe_vVertex1;
          bedF.bspe_ulEdgeTag = 0;
          bChanged = TRUE;
        } else if (bedE.bspe_vVertex0 == bedF.bspe_vVertex1) {
          bedE.bspe_vVertex0 = bedF.bspe_vVertex0;
          bedF.bspe_ulEdgeTag = 0;
          bChanged = TRUE;
        }
      }
    }
  } while (bChanged);
  RemoveMarkedBSPEdges(abed);
}

template<class Type, int iDimensions>
void BSPEdge<Type, iDimensions>::RemoveMarkedBSPEdges(CDynamicArray<BSPEdge> &abed)
{
  INDEX ctLive = 0;
  for (INDEX i = 0; i < abed.Count(); i++) {
    ctLive += abed[i].bspe_ulEdgeTag != 0;
  }
  CDynamicArray<BSPEdge> abedLive;
  BSPEdge *pbedLive = abedLive.New(ctLive);
  for (INDEX i = 0; i < abed.Count(); i++) {
    if (abed[i].bspe_ulEdgeTag != 0) {
      *pbedLive++ = abed[i];
    }
  }
  abed.Clear();
  abed.MoveArray(abedLive);
}

// ---------------------------------------------------------------- vertex containers

template<class Type, int iDimensions>
BSPVertexContainer<Type, iDimensions>::BSPVertexContainer(void)
  : bvc_iMaxAxis(0), bvc_tMaxAxisSign(Type(0))
{
}

template<class Type, int iDimensions>
void BSPVertexContainer<Type, iDimensions>::Initialize(const Vector<Type, iDimensions> &vDirection)
{
  bvc_vDirection = vDirection;
  bvc_avVertices.SetAllocationStep(32);
  // the largest component; ties keep the lower axis, the zero vector gives none
  bvc_iMaxAxis = 0;
  Type tMax = Type(0);
  for (INDEX i = 1; i <= iDimensions; i++) {
    if (std::abs(vDirection(i)) > tMax) {
      tMax = std::abs(vDirection(i));
      bvc_iMaxAxis = i;
    }
  }
  bvc_tMaxAxisSign = bvc_iMaxAxis == 0 ? Type(0) : Sgn(vDirection(bvc_iMaxAxis));
}

template<class Type, int iDimensions>
void BSPVertexContainer<Type, iDimensions>::Uninitialize(void)
{
  bvc_avVertices.Clear();
  bvc_iMaxAxis = -1;
  bvc_tMaxAxisSign = Type(0);
}

template<class Type, int iDimensions>
BOOL BSPVertexContainer<Type, iDimensions>::IsPlannar(void) const
{
  return bvc_iMaxAxis == 0;
}

template<class Type, int iDimensions>
void BSPVertexContainer<Type, iDimensions>::AddVertex(const Vector<Type, iDimensions> &v)
{
  bvc_avVertices.Push() = v;
}

template<class Type, int iDimensions>
void BSPVertexContainer<Type, iDimensions>::Sort(void)
{
  if (bvc_avVertices.Count() == 0 || bvc_iMaxAxis <= 0) {
    return;
  }
  qsort_iCompareAxis = bvc_iMaxAxis;
  qsort(&bvc_avVertices[0], bvc_avVertices.Count(), sizeof(BSPVertex<Type, iDimensions>),
        bvc_tMaxAxisSign > 0 ? CVertexComparator<Type, iDimensions>::qsort_CompareVertices_plus
                             : CVertexComparator<Type, iDimensions>::qsort_CompareVertices_minus);
}

template<class Type, int iDimensions>
void BSPVertexContainer<Type, iDimensions>::ElliminatePairedVertices(void)
{
}

// An odd vertex left over (only degenerate input makes one) gets no partner.
template<class Type, int iDimensions>
void BSPVertexContainer<Type, iDimensions>::CreateEdges(CDynamicArray<BSPEdge<Type, iDimensions>> &abed,
                                                        size_t ulEdgeTag)
{
  if (bvc_iMaxAxis <= 0) {
    return;
  }
  for (INDEX i = 0; i + 1 < bvc_avVertices.Count(); i += 2) {
    *abed.New(1) = BSPEdge<Type, iDimensions>(bvc_avVertices[i], bvc_avVertices[i + 1], ulEdgeTag);
  }
}

// ---------------------------------------------------------------- polygons

template<class Type, int iDimensions>
BSPPolygon<Type, iDimensions>::BSPPolygon(void)
  : bspp_ulPlaneTag(size_t(-1))
{
}

template<class Type, int iDimensions>
BSPPolygon<Type, iDimensions>::BSPPolygon(const Plane<Type, iDimensions> &pl,
                                          CDynamicArray<BSPEdge<Type, iDimensions>> &abed,
                                          size_t ulPlaneTag)
  : Plane<Type, iDimensions>(pl), bspp_ulPlaneTag(ulPlaneTag)
{
  bspp_aedEdges = abed;
}

template<class Type, int iDimensions>
void BSPPolygon<Type, iDimensions>::AddEdge(const Vector<Type, iDimensions> &v0, const Vector<Type, iDimensions> &v1,
                                            size_t ulTag)
{
  *bspp_aedEdges.New(1) = BSPEdge<Type, iDimensions>(v0, v1, ulTag);
}

template<class Type, int iDimensions>
void BSPPolygon<Type, iDimensions>::Clear(void)
{
  bspp_aedEdges.Clear();
}

// ---------------------------------------------------------------- nodes

template<class Type, int iDimensions>
BSPNode<Type, iDimensions>::BSPNode(void)
  : bn_bnlLocation(BSPLOC_OUTSIDE), bn_pbnFront(NULL), bn_pbnBack(NULL), bn_ulPlaneTag(0)
{
}

template<class Type, int iDimensions>
BSPNode<Type, iDimensions>::BSPNode(BSPNodeLocation bnl)
  : bn_bnlLocation(bnl), bn_pbnFront(NULL), bn_pbnBack(NULL), bn_ulPlaneTag(0)
{
}

template<class Type, int iDimensions>
BSPNode<Type, iDimensions>::BSPNode(const Plane<Type, iDimensions> &pl, size_t ulPlaneTag,
                                    BSPNode &bnFront, BSPNode &bnBack)
  : Plane<Type, iDimensions>(pl), bn_bnlLocation(BSPLOC_SPLIT), bn_pbnFront(&bnFront), bn_pbnBack(&bnBack),
    bn_ulPlaneTag(ulPlaneTag)
{
}

template<class Type, int iDimensions>
BSPNode<Type, iDimensions>::BSPNode(const BSPNode &bnOther)
  : Plane<Type, iDimensions>(bnOther), bn_bnlLocation(bnOther.bn_bnlLocation),
    bn_pbnFront(bnOther.bn_pbnFront == NULL ? NULL : new BSPNode(*bnOther.bn_pbnFront)),
    bn_pbnBack(bnOther.bn_pbnBack == NULL ? NULL : new BSPNode(*bnOther.bn_pbnBack)),
    bn_ulPlaneTag(bnOther.bn_ulPlaneTag)
{
}

// Work a walk has still to do, kept off the program's stack: a tree read from a file can be a
// chain as deep as its node count, and a sector's own tree one as deep as its polygons. The
// first entries stay in place; only deep walks take heap memory. Last in, first out.
template<class Entry>
class CBSPWalkStack {
public:
  enum { LOCAL = 32 };
  Entry ws_aeLocal[LOCAL];
  INDEX ws_ctLocal = 0;
  CStaticStackArray<Entry> ws_aeMore;                    // filled only while the local entries are

  CBSPWalkStack(void) { ws_aeMore.SetAllocationStep(4096); }
  BOOL IsEmpty(void) const { return ws_ctLocal == 0; }
  void Push(const Entry &e)
  {
    if (ws_ctLocal < LOCAL) {
      ws_aeLocal[ws_ctLocal++] = e;
    } else {
      ws_aeMore.Push() = e;
    }
  }
  Entry Pop(void)
  {
    if (ws_aeMore.Count() > 0) {
      return ws_aeMore.Pop();
    }
    return ws_aeLocal[--ws_ctLocal];
  }
};

// Both subtrees, then the node itself; the nodes still to delete wait on the walk stack.
template<class Type, int iDimensions>
void BSPNode<Type, iDimensions>::DeleteBSPNodeRecursively(void)
{
  CBSPWalkStack<BSPNode *> wsNodes;
  wsNodes.Push(this);
  while (!wsNodes.IsEmpty()) {
    BSPNode *pbn = wsNodes.Pop();
    if (pbn->bn_pbnBack != NULL) {
      wsNodes.Push(pbn->bn_pbnBack);
    }
    if (pbn->bn_pbnFront != NULL) {
      wsNodes.Push(pbn->bn_pbnFront);
    }
    delete pbn;
  }
}

// Descends without branching while the sphere lies on one side of the planes. Where it
// straddles a plane both sides are asked, the front first, and the answer is 0 unless they
// agree: so the whole answer is the value every leaf reached agrees on, and 0 from the first
// leaf that differs. Touching a plane counts as straddling it.
template<class Type, int iDimensions>
static FLOAT TestWithRadius(const BSPNode<Type, iDimensions> *pbn, const Vector<Type, iDimensions> &vCenter,
                            Type (*pRadius)(const BSPNode<Type, iDimensions> &, const void *), const void *pvShape)
{
  CBSPWalkStack<const BSPNode<Type, iDimensions> *> wsBacks;
  FLOAT fFound = 0.0f;
  for (;;) {
    if (pbn->bn_bnlLocation == BSPLOC_INSIDE || pbn->bn_bnlLocation == BSPLOC_OUTSIDE) {
      const FLOAT fLeaf = pbn->bn_bnlLocation == BSPLOC_INSIDE ? +1.0f : -1.0f;
      if (fFound != 0.0f && fLeaf != fFound) {
        return 0.0f;
      }
      fFound = fLeaf;
      if (wsBacks.IsEmpty()) {
        return fFound;
      }
      pbn = wsBacks.Pop();
      continue;
    }
    const Type tDistance = pbn->PointDistance(vCenter);
    const Type tRadius = pRadius(*pbn, pvShape);
    if (tDistance > tRadius) {
      pbn = pbn->bn_pbnFront;
    } else if (tDistance < -tRadius) {
      pbn = pbn->bn_pbnBack;
    } else {
      wsBacks.Push(pbn->bn_pbnBack);
      pbn = pbn->bn_pbnFront;
    }
  }
}

template<class Type, int iDimensions>
static Type SphereRadius(const BSPNode<Type, iDimensions> &, const void *pvRadius)
{
  return *(const Type *)pvRadius;
}

// The box's extent along the plane normal.
template<class Type, int iDimensions>
static Type BoxRadius(const BSPNode<Type, iDimensions> &bn, const void *pvBox)
{
  const OBBox<Type> &box = *(const OBBox<Type> *)pvBox;
  Type tRadius = Type(0);
  for (int i = 0; i < 3; i++) {
    tRadius += std::abs(bn.Normal() % box.box_avAxis[i]) * box.box_vSize.vector[i];
  }
  return tRadius;
}

template<class Type, int iDimensions>
FLOAT BSPNode<Type, iDimensions>::TestSphere(const VectorType &vCenter, Type tRadius) const
{
  return TestWithRadius<Type, iDimensions>(this, vCenter, SphereRadius<Type, iDimensions>, &tRadius);
}

template<class Type, int iDimensions>
FLOAT BSPNode<Type, iDimensions>::TestBox(const OBBox<Type> &box) const
{
  static_assert(iDimensions == 3, "oriented boxes are three-dimensional");
  return TestWithRadius<Type, iDimensions>(this, box.box_vO, BoxRadius<Type, iDimensions>, &box);
}

// A part of the segment waiting for its side of a plane.
template<class Type, int iDimensions>
struct BSPLinePart {
  const BSPNode<Type, iDimensions> *lp_pbn;
  Vector<Type, iDimensions> lp_vA, lp_vB;
  Type lp_t0, lp_t1;
};

// Where the segment crosses a plane, the part on pA's side is followed first; the other part
// waits on a stack.
template<class Type, int iDimensions>
void BSPNode<Type, iDimensions>::FindLineMinMax(BSPLine<Type, iDimensions> &bl, const VectorType &v0,
                                                const VectorType &v1, Type t0, Type t1) const
{
  CBSPWalkStack<BSPLinePart<Type, iDimensions>> wsParts;
  BSPLinePart<Type, iDimensions> lp = {this, v0, v1, t0, t1};
  for (;;) {
    const BSPNode *pbn = lp.lp_pbn;
    if (pbn->bn_bnlLocation != BSPLOC_SPLIT) {
      if (pbn->bn_bnlLocation == BSPLOC_INSIDE) {
        bl.bl_tMin = std::min(bl.bl_tMin, lp.lp_t0);
        bl.bl_tMax = std::max(bl.bl_tMax, lp.lp_t1);
      }
      if (wsParts.IsEmpty()) {
        return;
      }
      lp = wsParts.Pop();
      continue;
    }
    const Type tDA = pbn->PointDistance(lp.lp_vA);
    const Type tDB = pbn->PointDistance(lp.lp_vB);
    if (tDA >= 0 && tDB >= 0) {
      lp.lp_pbn = pbn->bn_pbnFront;
    } else if (tDA < 0 && tDB < 0) {
      lp.lp_pbn = pbn->bn_pbnBack;
    } else {
      const Type t = tDA / (tDA - tDB);
      const VectorType vM = lp.lp_vA + (lp.lp_vB - lp.lp_vA) * t;
      const Type tM = lp.lp_t0 + (lp.lp_t1 - lp.lp_t0) * t;
      const BSPNode *pbnSideA = tDA >= 0 ? pbn->bn_pbnFront : pbn->bn_pbnBack;
      const BSPNode *pbnSideB = tDA >= 0 ? pbn->bn_pbnBack : pbn->bn_pbnFront;
      wsParts.Push({pbnSideB, vM, lp.lp_vB, tM, lp.lp_t1});
      lp = {pbnSideA, lp.lp_vA, vM, lp.lp_t0, tM};
    }
  }
}

// ---------------------------------------------------------------- trees

template<class Type, int iDimensions>
BSPTree<Type, iDimensions>::BSPTree(void)
  : bt_pbnRoot(NULL)
{
}

template<class Type, int iDimensions>
BSPTree<Type, iDimensions>::BSPTree(CDynamicArray<BSPPolygon<Type, iDimensions>> &abpoPolygons)
  : bt_pbnRoot(NULL)
{
  Create(abpoPolygons);
}

template<class Type, int iDimensions>
BSPTree<Type, iDimensions>::~BSPTree(void)
{
  Destroy();
}

template<class Type, int iDimensions>
void BSPTree<Type, iDimensions>::Destroy(void)
{
  if (bt_abnNodes.Count() > 0) {
    bt_abnNodes.Clear();
  } else if (bt_pbnRoot != NULL) {
    bt_pbnRoot->DeleteBSPNodeRecursively();
  }
  bt_pbnRoot = NULL;
}

// One split of a polygon list: the first polygon's plane and tag, and the pieces in front of
// and behind it, which become the node's two subtrees.
template<class Type, int iDimensions>
struct BSPSplitJob {
  typedef BSPPolygon<Type, iDimensions> Polygon;
  typedef BSPNode<Type, iDimensions> Node;
  Plane<Type, iDimensions> sj_plSplit;
  size_t sj_ulSplitTag = 0;
  CDynamicArray<Polygon> sj_abpoFront, sj_abpoBack;
  Node *sj_pbnFront = NULL, *sj_pbnBack = NULL;        // the subtrees once built
  INDEX sj_iNext = 0;                                    // 0: build the front, 1: the back, 2: the node
  BSPSplitJob *sj_pjParent = NULL;
};

// The first polygon splits: no search for a better one, so a tree follows the order its
// polygons come in. Pieces of the splitter's own source polygon reach neither side. The list is
// emptied.
template<class Type, int iDimensions>
static BSPSplitJob<Type, iDimensions> *SplitPolygonList(CDynamicArray<BSPPolygon<Type, iDimensions>> &abpo)
{
  typedef BSPPolygon<Type, iDimensions> Polygon;
  ASSERT(abpo.Count() > 0);
  BSPSplitJob<Type, iDimensions> *pj = new BSPSplitJob<Type, iDimensions>;
  pj->sj_plSplit = abpo[0];
  pj->sj_ulSplitTag = abpo[0].bspp_ulPlaneTag;
  const Plane<Type, iDimensions> &plSplit = pj->sj_plSplit;
  const size_t ulSplitTag = pj->sj_ulSplitTag;

  for (INDEX i = 0; i < abpo.Count(); i++) {
    Polygon &bpo = abpo[i];
    if (bpo.bspp_ulPlaneTag == ulSplitTag) {
      continue;
    }
    Polygon bpoFront, bpoBack;
    if (BSPCutter<Type, iDimensions>::SplitPolygon(bpo, plSplit, ulSplitTag, bpoFront, bpoBack)) {
      continue;
    }
    Polygon *apbo[2] = {&bpoFront, &bpoBack};
    CDynamicArray<Polygon> *apabpo[2] = {&pj->sj_abpoFront, &pj->sj_abpoBack};
    for (int iSide = 0; iSide < 2; iSide++) {
      if (apbo[iSide]->bspp_aedEdges.Count() > 0) {
        Polygon &bpoPiece = *apabpo[iSide]->New(1);
        bpoPiece.Plane<Type, iDimensions>::operator=(bpo);
        bpoPiece.bspp_ulPlaneTag = bpo.bspp_ulPlaneTag;
        bpoPiece.bspp_aedEdges.MoveArray(apbo[iSide]->bspp_aedEdges);
      }
    }
  }
  abpo.Clear();
  return pj;
}

// The tree of a polygon list: the front subtree (an inside leaf when nothing lies in front),
// then the back subtree (an outside leaf when nothing lies behind), then the split node. The
// splits still open are chained to their parents on the heap, not on the program's stack: a
// convex sector's tree is a chain as deep as its polygons.
template<class Type, int iDimensions>
static BSPNode<Type, iDimensions> *CreateSubTree(CDynamicArray<BSPPolygon<Type, iDimensions>> &abpo)
{
  typedef BSPSplitJob<Type, iDimensions> Job;
  typedef BSPNode<Type, iDimensions> Node;
  Job *pj = SplitPolygonList(abpo);
  for (;;) {
    Node *pbnBuilt;
    if (pj->sj_iNext < 2) {
      const BOOL bFront = pj->sj_iNext == 0;
      CDynamicArray<BSPPolygon<Type, iDimensions>> &abpoSide = bFront ? pj->sj_abpoFront : pj->sj_abpoBack;
      pj->sj_iNext++;
      if (abpoSide.Count() > 0) {
        Job *pjChild = SplitPolygonList(abpoSide);
        pjChild->sj_pjParent = pj;
        pj = pjChild;
        continue;
      }
      pbnBuilt = new Node(bFront ? BSPLOC_INSIDE : BSPLOC_OUTSIDE);
    } else {
      pbnBuilt = new Node(pj->sj_plSplit, pj->sj_ulSplitTag, *pj->sj_pbnFront, *pj->sj_pbnBack);
      Job *pjParent = pj->sj_pjParent;
      delete pj;
      if (pjParent == NULL) {
        return pbnBuilt;
      }
      pj = pjParent;
    }
    // the subtree the job asked for last
    if (pj->sj_iNext == 1) {
      pj->sj_pbnFront = pbnBuilt;
    } else {
      pj->sj_pbnBack = pbnBuilt;
    }
  }
}

template<class Type, int iDimensions>
void BSPTree<Type, iDimensions>::Create(CDynamicArray<BSPPolygon<Type, iDimensions>> &abpoPolygons)
{
  Destroy();
  if (abpoPolygons.Count() == 0) {
    return;
  }
  bt_pbnRoot = CreateSubTree(abpoPolygons);
  MoveNodesToArray();
}

template<class Type, int iDimensions>
INDEX BSPTree<Type, iDimensions>::CountNodes(const BSPNode<Type, iDimensions> *pbn)
{
  if (pbn == NULL) {
    return 0;
  }
  INDEX ctNodes = 0;
  CBSPWalkStack<const BSPNode<Type, iDimensions> *> wsNodes;
  wsNodes.Push(pbn);
  while (!wsNodes.IsEmpty()) {
    const BSPNode<Type, iDimensions> *pbnNode = wsNodes.Pop();
    ctNodes++;
    if (pbnNode->bn_pbnFront != NULL) {
      wsNodes.Push(pbnNode->bn_pbnFront);
    }
    if (pbnNode->bn_pbnBack != NULL) {
      wsNodes.Push(pbnNode->bn_pbnBack);
    }
  }
  return ctNodes;
}

// Fills the array from the end: the front subtree, then the back subtree, then the node just
// before them, so the root ends at 0 followed by its back and then its front subtree. Read
// from the front that is the node, then its back subtree, then its front subtree, which is
// the order the walk below takes from iFree - (nodes of the subtree) on.
template<class Type, int iDimensions>
BSPNode<Type, iDimensions> *BSPTree<Type, iDimensions>::MoveSubTreeToArray(BSPNode<Type, iDimensions> *pbn,
                                                                            INDEX &iFree)
{
  if (pbn == NULL) {
    return NULL;
  }
  typedef BSPNode<Type, iDimensions> Node;
  // a node still to place, and the link in the array that is to point at it
  struct Pending {
    Node *pn_pbn;
    Node **pn_ppbnLink;
  };
  iFree -= CountNodes(pbn);
  INDEX iNext = iFree;
  Node *pbnResult = NULL;
  CBSPWalkStack<Pending> wsNodes;
  wsNodes.Push(Pending{pbn, &pbnResult});
  while (!wsNodes.IsEmpty()) {
    const Pending p = wsNodes.Pop();
    Node &bnInArray = bt_abnNodes[iNext++];
    bnInArray = *p.pn_pbn;
    bnInArray.bn_pbnFront = NULL;
    bnInArray.bn_pbnBack = NULL;
    *p.pn_ppbnLink = &bnInArray;
    if (p.pn_pbn->bn_pbnFront != NULL) {
      wsNodes.Push(Pending{p.pn_pbn->bn_pbnFront, &bnInArray.bn_pbnFront});
    }
    if (p.pn_pbn->bn_pbnBack != NULL) {
      wsNodes.Push(Pending{p.pn_pbn->bn_pbnBack, &bnInArray.bn_pbnBack});
    }
  }
  return pbnResult;
}

template<class Type, int iDimensions>
void BSPTree<Type, iDimensions>::MoveNodesToArray(void)
{
  if (bt_pbnRoot == NULL || bt_abnNodes.Count() > 0) {
    return;
  }
  const INDEX ctNodes = CountNodes(bt_pbnRoot);
  bt_abnNodes.New(ctNodes);
  INDEX iFree = ctNodes;
  BSPNode<Type, iDimensions> *pbnLinked = bt_pbnRoot;
  bt_pbnRoot = MoveSubTreeToArray(pbnLinked, iFree);
  ASSERT(iFree == 0 && bt_pbnRoot == &bt_abnNodes[0]);
  pbnLinked->DeleteBSPNodeRecursively();
}

template<class Type, int iDimensions>
FLOAT BSPTree<Type, iDimensions>::TestSphere(const VectorType &vCenter, Type tRadius) const
{
  return bt_pbnRoot == NULL ? 0.0f : bt_pbnRoot->TestSphere(vCenter, tRadius);
}

template<class Type, int iDimensions>
FLOAT BSPTree<Type, iDimensions>::TestBox(const OBBox<Type> &box) const
{
  return bt_pbnRoot == NULL ? 0.0f : bt_pbnRoot->TestBox(box);
}

template<class Type, int iDimensions>
void BSPTree<Type, iDimensions>::FindLineMinMax(const VectorType &v0, const VectorType &v1, Type &tMin,
                                                Type &tMax) const
{
  BSPLine<Type, iDimensions> bl;
  bl.bl_tMin = Type(1e308);
  bl.bl_tMax = Type(-1e308);
  if (bt_pbnRoot != NULL) {
    bt_pbnRoot->FindLineMinMax(bl, v0, v1, Type(0), Type(1));
  }
  tMin = bl.bl_tMin;
  tMax = bl.bl_tMax;
}

// ---------------------------------------------------------------- stream form

// Bytes of one stored node: the plane in the coordinate type, then location, both child
// indices and the plane tag, 4 bytes each.
template<class Type, int iDimensions>
static constexpr SLONG StoredNodeSize(void)
{
  return SLONG((iDimensions + 1) * sizeof(Type) + 4 * 4);
}

template<class Type, int iDimensions>
void BSPTree<Type, iDimensions>::Write_t(CTStream &strm)
{
  const INDEX ctNodes = bt_pbnRoot == NULL ? 0 : bt_abnNodes.Count();
  strm << INDEX(1);
  strm << SLONG(ctNodes * StoredNodeSize<Type, iDimensions>() + 4);
  strm << ctNodes;
  for (INDEX i = 0; i < ctNodes; i++) {
    const BSPNode<Type, iDimensions> &bn = bt_abnNodes[i];
    for (int j = 0; j < iDimensions; j++) {
      strm.Write_t(&bn.vector[j], sizeof(Type));
    }
    strm.Write_t(&bn.pl_distance, sizeof(Type));
    strm << INDEX(bn.bn_bnlLocation);
    strm << INDEX(bn.bn_pbnFront == NULL ? -1 : bt_abnNodes.Index(bn.bn_pbnFront));
    strm << INDEX(bn.bn_pbnBack == NULL ? -1 : bt_abnNodes.Index(bn.bn_pbnBack));
    strm << ULONG(bn.bn_ulPlaneTag);
  }
  strm.WriteID_t("BSPE");
}

// Children always come after their parent in a stored tree (the root is first) and every
// node has one parent at most: forward indices keep every walk finite, and unshared children
// keep it linear (a node reached along two paths would double the work at every level). No
// depth is too deep: the walks keep their pending work on a stack of their own.
template<class Type, int iDimensions>
static BOOL IsValidStoredNode(INDEX iNode, INDEX ctNodes, INDEX iLocation, INDEX iFront, INDEX iBack,
                              CStaticArray<UBYTE> &abHasParent)
{
  auto IsChild = [&](INDEX iChild) -> BOOL {
    if (iChild <= iNode || iChild >= ctNodes || abHasParent[iChild]) {
      return FALSE;
    }
    abHasParent[iChild] = TRUE;
    return TRUE;
  };
  if (iLocation == BSPLOC_SPLIT) {
    return IsChild(iFront) && iBack != iFront && IsChild(iBack);
  }
  return (iLocation == BSPLOC_INSIDE || iLocation == BSPLOC_OUTSIDE) && iFront == -1 && iBack == -1;
}

template<class Type, int iDimensions>
void BSPTree<Type, iDimensions>::Read_t(CTStream &strm)
{
  Destroy();
  INDEX iVersion, ctNodes;
  SLONG slSize;
  strm >> iVersion;
  strm >> slSize;
  strm >> ctNodes;
  // version and size are not checked; a count of more nodes than the stream holds is
  // rejected before anything is allocated for them
  const SLONG slNodeSize = StoredNodeSize<Type, iDimensions>();
  if (ctNodes < 0 || ctNodes > (strm.GetStreamSize() - strm.GetPos_t()) / slNodeSize) {
    ThrowF_t("Invalid BSP tree in stream");
  }
  if (ctNodes == 0) {
    strm.ExpectID_t("BSPE");
    return;
  }
  bt_abnNodes.New(ctNodes);
  CStaticArray<UBYTE> abHasParent;
  abHasParent.New(ctNodes);
  for (INDEX i = 0; i < ctNodes; i++) {
    abHasParent[i] = FALSE;
  }
  try {
    for (INDEX i = 0; i < ctNodes; i++) {
      BSPNode<Type, iDimensions> &bn = bt_abnNodes[i];
      for (int j = 0; j < iDimensions; j++) {
        strm.Read_t(&bn.vector[j], sizeof(Type));
      }
      strm.Read_t(&bn.pl_distance, sizeof(Type));
      INDEX iLocation, iFront, iBack;
      ULONG ulTag;
      strm >> iLocation >> iFront >> iBack >> ulTag;
      if (!IsValidStoredNode<Type, iDimensions>(i, ctNodes, iLocation, iFront, iBack, abHasParent)) {
        ThrowF_t("Invalid BSP tree in stream");
      }
      bn.bn_bnlLocation = BSPNodeLocation(iLocation);
      bn.bn_pbnFront = iFront == -1 ? NULL : &bt_abnNodes[iFront];
      bn.bn_pbnBack = iBack == -1 ? NULL : &bt_abnNodes[iBack];
      // a stored 0 may be the low half of a live tag; 2^32 stores as 0 again, and edges cut
      // along the plane stay live (a tag of 0 marks an edge for removal)
      bn.bn_ulPlaneTag = (ulTag == 0 && iLocation == BSPLOC_SPLIT) ? size_t(1) << 32 : size_t(ulTag);
    }
    strm.ExpectID_t("BSPE");
  } catch (...) {
    bt_abnNodes.Clear();
    throw;
  }
  bt_pbnRoot = &bt_abnNodes[0];
}

// ---------------------------------------------------------------- cutter

template<class Type, int iDimensions>
BSPCutter<Type, iDimensions>::BSPCutter(BSPPolygon<Type, iDimensions> &bpoPolygon, BSPNode<Type, iDimensions> &bnRoot)
{
  CutPolygon(bpoPolygon, bnRoot);
}

template<class Type, int iDimensions>
BSPCutter<Type, iDimensions>::~BSPCutter(void)
{
  bc_aedInside.Clear();
  bc_aedOutside.Clear();
  bc_aedBorderFacingIn.Clear();
  bc_aedBorderFacingOut.Clear();
}

// The four kinds of piece a cut sorts edges into, in the cutter's order.
template<class Type, int iDimensions>
struct BSPCutPieces {
  CDynamicArray<BSPEdge<Type, iDimensions>> cp_aed[4];   // inside, outside, border facing in, facing out
};

// One step of a cut. CUT sorts a polygon by a node into its pieces; a polygon lying in the
// node's plane is cut by the child it faces first (FIRST_DONE follows), and what that puts
// inside and outside by the other child (COMBINE follows), as a cutter of its own would.
template<class Type, int iDimensions>
struct BSPCutStep {
  enum Kind { CUT, FIRST_DONE, COMBINE } cs_eKind;
  BSPPolygon<Type, iDimensions> *cs_pbpo;                // CUT: the polygon; FIRST_DONE: an edgeless one in its plane
  BOOL cs_bOwned;                                        // CUT: the polygon is the cut's own, deleted after
  BSPNode<Type, iDimensions> *cs_pbn;                    // CUT: the node; FIRST_DONE: the other child
  BSPCutPieces<Type, iDimensions> *cs_pcpInto;           // where the result goes; NULL for the cutter's arrays
  BSPCutPieces<Type, iDimensions> *cs_pcpA;              // FIRST_DONE: the first child's; COMBINE: inside's
  BSPCutPieces<Type, iDimensions> *cs_pcpB;              // COMBINE: outside's
};

// A plane-facing piece of the border depends on both sides of the plane: the piece is cut by
// the child it faces, and what lands inside and outside there is cut again by the other. The
// steps wait on a stack of their own, so a tree of any depth is cut in the order a recursive
// cut would take: the front piece whole before the back one.
template<class Type, int iDimensions>
void BSPCutter<Type, iDimensions>::CutPolygon(BSPPolygon<Type, iDimensions> &bpoGiven, BSPNode<Type, iDimensions> &bnGiven)
{
  typedef BSPPolygon<Type, iDimensions> Polygon;
  typedef BSPCutPieces<Type, iDimensions> Pieces;
  typedef BSPCutStep<Type, iDimensions> Step;
  EdgeArray *apaedOwn[4] = {&bc_aedInside, &bc_aedOutside, &bc_aedBorderFacingIn, &bc_aedBorderFacingOut};
  auto Into = [&](Pieces *pcp, int iKind) -> EdgeArray & {
    return pcp == NULL ? *apaedOwn[iKind] : pcp->cp_aed[iKind];
  };
  enum { INSIDE = 0, OUTSIDE = 1, BORDER_IN = 2, BORDER_OUT = 3 };
  EdgeArray aedNone;

  CBSPWalkStack<Step> wsSteps;
  wsSteps.Push({Step::CUT, &bpoGiven, FALSE, &bnGiven, NULL, NULL, NULL});
  while (!wsSteps.IsEmpty()) {
    Step cs = wsSteps.Pop();
    if (cs.cs_eKind == Step::FIRST_DONE) {
      // the first child's inside and outside pieces, each cut by the other child
      Polygon *pbpoIn = cs.cs_pbpo;
      Polygon *pbpoOut = new Polygon(*pbpoIn, aedNone, pbpoIn->bspp_ulPlaneTag);
      pbpoIn->bspp_aedEdges.MoveArray(cs.cs_pcpA->cp_aed[INSIDE]);
      pbpoOut->bspp_aedEdges.MoveArray(cs.cs_pcpA->cp_aed[OUTSIDE]);
      delete cs.cs_pcpA;
      Pieces *pcpIn = new Pieces;
      Pieces *pcpOut = new Pieces;
      wsSteps.Push({Step::COMBINE, NULL, FALSE, NULL, cs.cs_pcpInto, pcpIn, pcpOut});
      wsSteps.Push({Step::CUT, pbpoOut, TRUE, cs.cs_pbn, pcpOut, NULL, NULL});
      wsSteps.Push({Step::CUT, pbpoIn, TRUE, cs.cs_pbn, pcpIn, NULL, NULL});
      continue;
    }
    if (cs.cs_eKind == Step::COMBINE) {
      Into(cs.cs_pcpInto, INSIDE).MoveArray(cs.cs_pcpA->cp_aed[INSIDE]);
      Into(cs.cs_pcpInto, BORDER_IN).MoveArray(cs.cs_pcpA->cp_aed[OUTSIDE]);
      Into(cs.cs_pcpInto, BORDER_OUT).MoveArray(cs.cs_pcpB->cp_aed[INSIDE]);
      Into(cs.cs_pcpInto, OUTSIDE).MoveArray(cs.cs_pcpB->cp_aed[OUTSIDE]);
      delete cs.cs_pcpA;
      delete cs.cs_pcpB;
      continue;
    }

    Polygon &bpo = *cs.cs_pbpo;
    BSPNode<Type, iDimensions> &bn = *cs.cs_pbn;
    BOOL bPolygonPassedOn = FALSE;
    if (bpo.bspp_aedEdges.Count() == 0) {
      // nothing to sort
    } else if (bn.bn_bnlLocation == BSPLOC_INSIDE) {
      Into(cs.cs_pcpInto, INSIDE).MoveArray(bpo.bspp_aedEdges);
    } else if (bn.bn_bnlLocation == BSPLOC_OUTSIDE) {
      Into(cs.cs_pcpInto, OUTSIDE).MoveArray(bpo.bspp_aedEdges);
    } else {
      Polygon *pbpoFront = new Polygon;
      Polygon *pbpoBack = new Polygon;
      if (!SplitPolygon(bpo, bn, bn.bn_ulPlaneTag, *pbpoFront, *pbpoBack)) {
        wsSteps.Push({Step::CUT, pbpoBack, TRUE, bn.bn_pbnBack, cs.cs_pcpInto, NULL, NULL});
        wsSteps.Push({Step::CUT, pbpoFront, TRUE, bn.bn_pbnFront, cs.cs_pcpInto, NULL, NULL});
      } else {
        delete pbpoFront;
        delete pbpoBack;
        // normals that neither agree nor oppose do not occur with unit normals; front first then
        const Type tDot = bpo.Normal() % bn.Normal();
        BSPNode<Type, iDimensions> *pbnFirst = tDot >= -BSPEpsilon<Type>() ? bn.bn_pbnFront : bn.bn_pbnBack;
        BSPNode<Type, iDimensions> *pbnSecond = pbnFirst == bn.bn_pbnFront ? bn.bn_pbnBack : bn.bn_pbnFront;
        // the plane and tag of the pieces the second cut sorts, with no edges
        Polygon *pbpoPlane = new Polygon(bpo, aedNone, bpo.bspp_ulPlaneTag);
        Pieces *pcpFirst = new Pieces;
        wsSteps.Push({Step::FIRST_DONE, pbpoPlane, TRUE, pbnSecond, cs.cs_pcpInto, pcpFirst, NULL});
        wsSteps.Push({Step::CUT, &bpo, cs.cs_bOwned, pbnFirst, pcpFirst, NULL, NULL});
        bPolygonPassedOn = TRUE;
      }
    }
    if (cs.cs_bOwned && !bPolygonPassedOn) {
      delete &bpo;
    }
  }
}

template<class Type, int iDimensions>
BOOL BSPCutter<Type, iDimensions>::SplitPolygon(BSPPolygon<Type, iDimensions> &bpo,
                                                const Plane<Type, iDimensions> &plSplit, size_t ulPlaneTag,
                                                BSPPolygon<Type, iDimensions> &bpoFront,
                                                BSPPolygon<Type, iDimensions> &bpoBack)
{
  const Type tEpsilon = BSPEpsilon<Type>();
  bpoFront.Plane<Type, iDimensions>::operator=(bpo);
  bpoFront.bspp_ulPlaneTag = bpo.bspp_ulPlaneTag;
  bpoBack.Plane<Type, iDimensions>::operator=(bpo);
  bpoBack.bspp_ulPlaneTag = bpo.bspp_ulPlaneTag;

  const VectorType vLine = plSplit.Normal() * bpo.Normal();
  if (vLine.Length() < tEpsilon) {
    // parallel planes: the polygon lies wholly on one side, or in the plane itself
    const Type tDistance = plSplit.PointDistance(bpo.ReferencePoint());
    if (tDistance > tEpsilon) {
      bpoFront.bspp_aedEdges.MoveArray(bpo.bspp_aedEdges);
      return FALSE;
    }
    if (tDistance < -tEpsilon) {
      bpoBack.bspp_aedEdges.MoveArray(bpo.bspp_aedEdges);
      return FALSE;
    }
    return TRUE;
  }

  // both sides get closed along the cut line by pairing the points where edges cross it
  BSPVertexContainer<Type, iDimensions> bvcFront, bvcBack;
  bvcFront.Initialize(vLine);
  bvcBack.Initialize(-vLine);
  for (INDEX i = 0; i < bpo.bspp_aedEdges.Count(); i++) {
    const BSPEdge<Type, iDimensions> &bed = bpo.bspp_aedEdges[i];
    SplitEdge(bed.bspe_vVertex0, bed.bspe_vVertex1, bed.bspe_ulEdgeTag, plSplit, bpoFront, bpoBack, bvcFront, bvcBack);
  }
  bvcFront.Sort();
  bvcBack.Sort();
  bvcFront.CreateEdges(bpoFront.bspp_aedEdges, ulPlaneTag);
  bvcBack.CreateEdges(bpoBack.bspp_aedEdges, ulPlaneTag);
  return FALSE;
}

template<class Type, int iDimensions>
void BSPCutter<Type, iDimensions>::SplitEdge(const VectorType &vA, const VectorType &vB, size_t ulEdgeTag,
                                             const Plane<Type, iDimensions> &plSplit,
                                             BSPPolygon<Type, iDimensions> &bpoFront,
                                             BSPPolygon<Type, iDimensions> &bpoBack,
                                             BSPVertexContainer<Type, iDimensions> &bvcFront,
                                             BSPVertexContainer<Type, iDimensions> &bvcBack)
{
  const Type tEpsilon = BSPEpsilon<Type>();
  const Type tDA = plSplit.PointDistance(vA);
  const Type tDB = plSplit.PointDistance(vB);
  enum { BACK = -1, ON = 0, FRONT = 1 };
  const int iSideA = tDA < -tEpsilon ? BACK : (tDA > tEpsilon ? FRONT : ON);
  const int iSideB = tDB < -tEpsilon ? BACK : (tDB > tEpsilon ? FRONT : ON);

  // the crossing is computed from the back end point, whichever end that is
  auto Crossing = [](const VectorType &vBack, Type tDBack, const VectorType &vFront, Type tDFront) {
    return vBack + (vFront - vBack) * (tDBack / (tDBack - tDFront));
  };

  if (iSideA == ON && iSideB == ON) {
    // in the plane: the side is the one the edge runs along
    const Type tAlong = bvcFront.bvc_vDirection % (vB - vA);
    if (tAlong > tEpsilon) {
      bpoFront.AddEdge(vA, vB, ulEdgeTag);
      bvcFront.AddVertex(vA);
      bvcFront.AddVertex(vB);
    } else if (tAlong < -tEpsilon) {
      bpoBack.AddEdge(vA, vB, ulEdgeTag);
      bvcBack.AddVertex(vA);
      bvcBack.AddVertex(vB);
    }
  } else if (iSideA == ON || iSideB == ON) {
    // one end on the plane: the edge stays whole, its end on the plane joins the cut line
    const int iSide = iSideA == ON ? iSideB : iSideA;
    const VectorType &vOn = iSideA == ON ? vA : vB;
    (iSide == FRONT ? bpoFront : bpoBack).AddEdge(vA, vB, ulEdgeTag);
    (iSide == FRONT ? bvcFront : bvcBack).AddVertex(vOn);
  } else if (iSideA == iSideB) {
    (iSideA == FRONT ? bpoFront : bpoBack).AddEdge(vA, vB, ulEdgeTag);
  } else {
    const VectorType vM = iSideA == BACK ? Crossing(vA, tDA, vB, tDB) : Crossing(vB, tDB, vA, tDA);
    (iSideA == FRONT ? bpoFront : bpoBack).AddEdge(vA, vM, ulEdgeTag);
    (iSideB == FRONT ? bpoFront : bpoBack).AddEdge(vM, vB, ulEdgeTag);
    bvcFront.AddVertex(vM);
    bvcBack.AddVertex(vM);
  }
}

// The engine's trees; the float family is kept compiled with the same logic.
#define INSTANTIATE_BSP(Type, N)                  \
  template class BSPVertex<Type, N>;              \
  template class CVertexComparator<Type, N>;      \
  template class BSPEdge<Type, N>;                \
  template class BSPVertexContainer<Type, N>;     \
  template class BSPPolygon<Type, N>;             \
  template class BSPNode<Type, N>;                \
  template class BSPTree<Type, N>;                \
  template class BSPCutter<Type, N>;
INSTANTIATE_BSP(double, 3)
INSTANTIATE_BSP(float, 3)
