#pragma once
// BSP trees whose leaves are inside or outside a closed volume, and the cutter that sorts a
// polygon's pieces against such a tree.
//
// A node's front (positive signed distance) faces the inside: the polygons a tree is built
// from have normals pointing into the volume. Every classification allows a tolerance of
// mth_fCSGEpsilon / 16384, read anew on each call, so editing the setting takes effect at
// once. One template family over coordinate type and dimension: the engine uses <double, 3>;
// <float, 3> is kept compiled with the same logic.
//
// Tags say which source polygon a plane or an edge came from. Callers use addresses of their
// own polygons as tags, so tags are size_t in memory; a stored tree keeps only their low 32
// bits, which nothing reads back as an address (a split plane stored with 0 reads back as
// 2^32, since edges cut along it take its tag and 0 marks an edge for removal).

#include <Engine/Math/Geometry.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Templates/StaticStackArray.h>
#include <Engine/Templates/DynamicArray.h>

class CTStream;

enum BSPNodeLocation : INDEX {
  BSPLOC_INSIDE = 1,                                     // solid leaf
  BSPLOC_OUTSIDE = 2,                                    // empty leaf
  BSPLOC_SPLIT = 3,                                      // a plane with two children
};

// The axis the vertex comparators sort by (1-based); set just before each qsort.
ENGINE_API extern INDEX qsort_iCompareAxis;

template<class Type, int iDimensions>
class BSPVertex : public Vector<Type, iDimensions> {
public:
  BSPVertex(void) {}
  BSPVertex(const Vector<Type, iDimensions> &v) : Vector<Type, iDimensions>(v) {}
  BSPVertex &operator=(const Vector<Type, iDimensions> &v);  // copies the components
};

template<class Type, int iDimensions>
class CVertexComparator {
public:
  static int qsort_CompareVertices_plus(const void *pv0, const void *pv1);  // ascending by the axis
  static int qsort_CompareVertices_minus(const void *pv0, const void *pv1); // descending by the axis
};

template<class Type, int iDimensions>
class BSPEdge {
public:
  Vector<Type, iDimensions> bspe_vVertex0;               // start
  Vector<Type, iDimensions> bspe_vVertex1;               // end
  size_t bspe_ulEdgeTag;                                 // source edge; 0 marks it for removal

  BSPEdge(void) : bspe_ulEdgeTag(0) {}
  BSPEdge(const Vector<Type, iDimensions> &v0, const Vector<Type, iDimensions> &v1, size_t ulTag);
  void Clear(void) {}                                    // nothing to free

  static void OptimizeBSPEdges(CDynamicArray<BSPEdge> &abed);     // joins chained edges, drops cancelling ones
  static void RemoveMarkedBSPEdges(CDynamicArray<BSPEdge> &abed); // keeps the edges with non-zero tags
};

// Vertices where a polygon's boundary meets a splitting plane, all on one line.
template<class Type, int iDimensions>
class BSPVertexContainer {
public:
  INDEX bvc_iMaxAxis;                                    // 1-based largest component of the direction; 0 for none
  Type bvc_tMaxAxisSign;                                 // its sign
  CStaticStackArray<BSPVertex<Type, iDimensions>> bvc_avVertices; // the vertices collected
  Vector<Type, iDimensions> bvc_vDirection;              // the line they lie on

  BSPVertexContainer(void);
  void Initialize(const Vector<Type, iDimensions> &vDirection);  // direction and its main axis
  void Uninitialize(void);                               // frees the vertices
  BOOL IsPlannar(void) const;                            // no direction: nothing to sort along
  void AddVertex(const Vector<Type, iDimensions> &v);
  void Sort(void);                                       // in the order of the direction
  void ElliminatePairedVertices(void);                   // nothing to do
  void CreateEdges(CDynamicArray<BSPEdge<Type, iDimensions>> &abed, size_t ulEdgeTag); // pairs in order
};

template<class Type, int iDimensions>
class BSPPolygon : public Plane<Type, iDimensions> {
public:
  CDynamicArray<BSPEdge<Type, iDimensions>> bspp_aedEdges; // the boundary
  size_t bspp_ulPlaneTag;                                // source polygon; every piece keeps it

  BSPPolygon(void);                                      // no edges, tag −1
  BSPPolygon(const Plane<Type, iDimensions> &pl, CDynamicArray<BSPEdge<Type, iDimensions>> &abed,
             size_t ulPlaneTag);                         // the edges copied
  void AddEdge(const Vector<Type, iDimensions> &v0, const Vector<Type, iDimensions> &v1, size_t ulTag);
  void Clear(void);                                      // frees the edges
};

template<class Type, int iDimensions>
class BSPLine {
public:
  Type bl_tMin;                                          // smallest parameter found inside
  Type bl_tMax;                                          // largest parameter found inside
};

template<class Type, int iDimensions>
class BSPNode : public Plane<Type, iDimensions> {
public:
  typedef Vector<Type, iDimensions> VectorType;
  BSPNodeLocation bn_bnlLocation;                        // leaf kind or split
  BSPNode *bn_pbnFront;                                  // towards the inside; NULL in leaves
  BSPNode *bn_pbnBack;                                   // towards the outside; NULL in leaves
  size_t bn_ulPlaneTag;                                  // tag of the polygon that gave the plane

  BSPNode(void);                                         // an outside leaf
  BSPNode(BSPNodeLocation bnl);                          // a leaf
  BSPNode(const Plane<Type, iDimensions> &pl, size_t ulPlaneTag, BSPNode &bnFront, BSPNode &bnBack); // a split
  BSPNode(const BSPNode &bnOther);                       // copies the whole subtree into new nodes
  BSPNode &operator=(const BSPNode &bnOther) = default;  // this node only, children shared
  void DeleteBSPNodeRecursively(void);                   // deletes both subtrees, then itself

  FLOAT TestSphere(const VectorType &vCenter, Type tRadius) const;    // +1 inside, −1 outside, 0 both
  FLOAT TestBox(const OBBox<Type> &box) const;                         // same for an oriented box
  void FindLineMinMax(BSPLine<Type, iDimensions> &bl, const VectorType &v0, const VectorType &v1,
                      Type t0, Type t1) const;           // widens bl by the inside parts of the segment
};

template<class Type, int iDimensions>
class BSPTree {
public:
  typedef Vector<Type, iDimensions> VectorType;
  CStaticArray<BSPNode<Type, iDimensions>> bt_abnNodes;  // compacted nodes, root first
  BSPNode<Type, iDimensions> *bt_pbnRoot;                // NULL for an empty tree

  BSPTree(void);                                         // empty
  BSPTree(CDynamicArray<BSPPolygon<Type, iDimensions>> &abpoPolygons); // Create
  ~BSPTree(void);                                        // Destroy
  BSPTree(const BSPTree &) = delete;
  BSPTree &operator=(const BSPTree &) = delete;

  void Create(CDynamicArray<BSPPolygon<Type, iDimensions>> &abpoPolygons); // builds and compacts; consumes the polygons
  void Destroy(void);                                    // empty again
  void MoveNodesToArray(void);                           // compacts a linked tree
  FLOAT TestSphere(const VectorType &vCenter, Type tRadius) const; // 0 for an empty tree
  FLOAT TestBox(const OBBox<Type> &box) const;           // 0 for an empty tree
  void FindLineMinMax(const VectorType &v0, const VectorType &v1, Type &tMin, Type &tMax) const; // inside part of a segment
  void Read_t(CTStream &strm);                           // the stored form; a malformed one leaves the tree empty
  void Write_t(CTStream &strm);                          // the stored form

  static INDEX CountNodes(const BSPNode<Type, iDimensions> *pbn);     // nodes of a linked subtree
  BSPNode<Type, iDimensions> *MoveSubTreeToArray(BSPNode<Type, iDimensions> *pbn, INDEX &iFree); // back to front
};

template<class Type, int iDimensions>
class BSPCutter {
public:
  typedef Vector<Type, iDimensions> VectorType;
  typedef CDynamicArray<BSPEdge<Type, iDimensions>> EdgeArray;
  EdgeArray bc_aedInside;                                // pieces inside the tree
  EdgeArray bc_aedOutside;                               // pieces outside
  EdgeArray bc_aedBorderFacingIn;                        // on a tree plane, inside in front of the piece
  EdgeArray bc_aedBorderFacingOut;                       // on a tree plane, outside in front of the piece

  BSPCutter(BSPPolygon<Type, iDimensions> &bpoPolygon, BSPNode<Type, iDimensions> &bnRoot); // cuts at once
  ~BSPCutter(void);

  void CutPolygon(BSPPolygon<Type, iDimensions> &bpoPolygon, BSPNode<Type, iDimensions> &bn); // adds its pieces
  static BOOL SplitPolygon(BSPPolygon<Type, iDimensions> &bpoPolygon, const Plane<Type, iDimensions> &plSplit,
                           size_t ulPlaneTag, BSPPolygon<Type, iDimensions> &bpoFront,
                           BSPPolygon<Type, iDimensions> &bpoBack);  // TRUE when coplanar (nothing split)
  static void SplitEdge(const VectorType &vA, const VectorType &vB, size_t ulEdgeTag,
                        const Plane<Type, iDimensions> &plSplit,
                        BSPPolygon<Type, iDimensions> &bpoFront, BSPPolygon<Type, iDimensions> &bpoBack,
                        BSPVertexContainer<Type, iDimensions> &bvcFront,
                        BSPVertexContainer<Type, iDimensions> &bvcBack); // one edge to its sides
};
