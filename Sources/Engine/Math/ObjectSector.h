#pragma once
// CSG sectors: the editable, double-precision form of brush sectors.
//
// Every kind of element lives in a CDynamicArray, whose members never move: elements point at
// each other with plain pointers, and one made during an operation can be pointed at at once.
// Every pointer of a sector's elements points into the same sector. Element order means
// nothing; indices exist only while an operation needs them. Several polygons may share a
// plane, an edge or a vertex.
//
// Walking a polygon's edges in their direction goes round the polygon; how that direction
// relates to the plane's normal is whatever the creator made it, and every operation that
// flips a plane reverses the walk too, so the relation survives inversion, projection and CSG.
//
// Working fields (marks, indices, remap links) mean something only inside the operation that
// set them. Tolerances derive from mth_fCSGEpsilon, read anew at every use.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/BSP.h>
#include <Engine/Math/TextureMapping.h>
#include <Engine/Templates/DynamicArray.h>
#include <Engine/Templates/StaticArray.h>

ENGINE_API extern FLOAT mth_fCSGEpsilon;              // scales the tolerance of equal planes and vertices
ENGINE_API extern INDEX wld_bFastObjectOptimization;  // find equal ones by sorting, not pairwise

// The graphics' 0xRRGGBBAA colour word, as the brush and entity headers also declare it.
typedef ULONG COLOR;

// Polygon flags the CSG code itself reads; every other bit of the brush polygon travels along.
#define OPOF_PORTAL      0x00000001UL   // an opening between sectors, not a wall
#define OPOF_KEEPWHOLE   0x00000002UL   // not cut when polygons are split
#define OPOF_WASPORTAL   0x00000400UL   // was a portal when converted from the brush

class CEdgeEx;

class ENGINE_API CObjectVertex {
public:
  DOUBLE3D ovx_vPosition;                                // where it is
  CObjectVertex *ovx_povxRemap;                          // working: the vertex that stands for this one
  BOOL ovx_bUsed;                                        // working mark
  INDEX ovx_iIndex;                                      // working index
  ULONG ovx_ulFlags;                                     // carried, never tested here

  CObjectVertex(void) : ovx_ulFlags(0) {}
};

class ENGINE_API CObjectPlane : public DOUBLEplane3D {
public:
  CObjectPlane *opl_poplRemap;                           // working: the plane that stands for this one
  BOOL opl_bUsed;                                        // working mark
  INDEX opl_iIndex;                                      // working index

  CObjectPlane(void) {}
  CObjectPlane &operator=(const DOUBLEplane3D &pl) { DOUBLEplane3D::operator=(pl); return *this; }
};

class ENGINE_API CObjectMaterial {
public:
  INDEX omt_iIndex;                                      // working index
  CTString omt_astrTextures[3];                          // texture file of each layer, as the brush stores it
  COLOR omt_colColor;                                    // colour of polygons CreatePolygon makes with it

  CObjectMaterial(void);                                 // "<unnamed>", "", ""
};

class ENGINE_API CObjectEdge {
public:
  BOOL oed_bUsed;                                        // working mark
  INDEX oed_iIndex;                                      // working index
  union {
    CObjectEdge *oed_poedRemap;                          // working: the edge standing for this one, or its first piece
    CEdgeEx *oed_pedxLine;                               // working, in the collinear passes: its line record
  };
  CObjectEdge *oed_poedLink;                             // working: opposite twin, or the next piece
  CObjectVertex *oed_povxVertex0;                        // start
  CObjectVertex *oed_povxVertex1;                        // end

  CObjectEdge(void) : oed_poedRemap(NULL), oed_poedLink(NULL), oed_povxVertex0(NULL), oed_povxVertex1(NULL) {}
  CObjectEdge(CObjectVertex *povx0, CObjectVertex *povx1)
    : oed_poedRemap(NULL), oed_poedLink(NULL), oed_povxVertex0(povx0), oed_povxVertex1(povx1) {}
};

class ENGINE_API CObjectPolygonEdge {
public:
  CObjectEdge *ope_poedEdge;                             // the sector's edge
  BOOL ope_bReverse;                                     // runs from vertex 1 to vertex 0

  CObjectPolygonEdge(void) : ope_poedEdge(NULL), ope_bReverse(FALSE) {}
  CObjectPolygonEdge(CObjectEdge *poed, BOOL bReverse = FALSE) : ope_poedEdge(poed), ope_bReverse(bReverse) {}
  CObjectVertex *Start(void) const { return ope_bReverse ? ope_poedEdge->oed_povxVertex1 : ope_poedEdge->oed_povxVertex0; }
  CObjectVertex *End(void) const { return ope_bReverse ? ope_poedEdge->oed_povxVertex0 : ope_poedEdge->oed_povxVertex1; }
};

class ENGINE_API CObjectPolygon {
public:
  BOOL opo_bMarked;                                      // working mark
  INDEX opo_iIndex;                                      // working index
  UBYTE opo_bppProperties[8];                            // the brush polygon's properties, carried raw
  UBYTE opo_aubTextureParams[3][8];                      // per layer: scroll, blend, flags, reserved, colour (LE)
  COLOR opo_colShadow;                                   // shadow colour
  CObjectPlane *opo_poplPlane;                           // its plane
  CDynamicArray<CObjectPolygonEdge> opo_aopePolygonEdges; // the boundary
  CObjectMaterial *opo_pomtMaterial;                     // texture names; may be NULL
  CMappingDefinition opo_amdMappings[3];                 // mapping of each texture layer
  CMappingDefinition opo_mdShadow;                       // mapping of the shadow map
  ULONG opo_ulFlags;                                     // OPOF_ and every brush polygon flag
  COLOR opo_colColor;                                    // polygon colour

  CObjectPolygon(void);                                  // identity mappings, zero carried bytes and flags

  void JoinContinuingEdges(CDynamicArray<CObjectEdge> &aoedEdges); // chains of collinear edges become one new edge
  void RemoveRedundantEdges(void);                       // drops pairs of one edge run both ways
  void RemoveMarkedEdges(INDEX ctRemaining);             // keeps the polygon edges whose edge is not NULL
  void RemoveDummyEdgeReferences(void);                  // drops edges from a vertex to itself
};

// The line an edge lies on, for the collinear passes of the optimisation.
class ENGINE_API CEdgeEx {
public:
  CObjectEdge *edx_poedEdge;                             // the edge
  DOUBLE3D edx_vDirection;                               // unit direction, from the larger end to the smaller
  DOUBLE3D edx_vPoint;                                   // the line's point nearest to the origin
  BOOL edx_bReversed;                                    // the edge runs against the direction
};

class ENGINE_API CObjectSector {
public:
  CDynamicArray<CObjectVertex> osc_aovxVertices;         // vertices
  CDynamicArray<CObjectPlane> osc_aoplPlanes;            // planes
  CDynamicArray<CObjectMaterial> osc_aomtMaterials;      // materials of the polygons
  CDynamicArray<CObjectEdge> osc_aoedEdges;              // edges
  CDynamicArray<CObjectPolygon> osc_aopoPolygons;        // polygons
  INDEX osc_iIndex;                                      // place in its object (CreateSectorIndices)
  ULONG osc_ulEditorValue;                               // carried from and to the brush sector
  COLOR osc_colAmbient;
  ULONG osc_ulFlags;
  ULONG osc_ulFlags2;
  ULONG osc_ulFlags3;
  CTString osc_strName;
  BSPTree<DOUBLE, 3> osc_bspTree;                        // its volume, built by CreateBSP

  CObjectSector(void);                                   // empty, carried words 0, name ""
  ~CObjectSector(void);                                  // polygons first, vertices last
  CObjectSector(const CObjectSector &) = delete;
  CObjectSector &operator=(CObjectSector &oscOther);     // deep copy but the tree; numbers the other's elements
  void Clear(void);                                      // no elements; words, name and tree stay
  void LockAll(void) {}                                  // one thread: nothing to lock
  void UnlockAll(void) {}

  void CreateIndices(void);                              // working index = place in its array, every kind
  CObjectPolygon *CreatePolygon(INDEX ctVertices, const INDEX *piVertices, CObjectMaterial &omt,
                                ULONG ulFlags, BOOL bReverse);  // over existing vertices
  CObjectPolygon *CreatePolygon(INDEX ctVertices, const DOUBLE3D *pvVertices, CObjectMaterial &omt,
                                ULONG ulFlags, BOOL bReverse);  // with new vertices; NULL without area
  BOOL ArePolygonsPlanar(void);                          // every edge start on its plane
  void GetBoundingBox(DOUBLEaabbox3D &box);              // of the vertices; ±1e308 when none
  void CreateBSP(void);                                  // tree of the volume; empty without polygons
  void Inverse(void);                                    // inside out: planes negated, walks reversed
  void RecalculatePlanes(void);                          // a new plane per polygon; flat ones dropped
  void CheckOptimizationAlgorithm(void);                 // debug reports of non-planar edges

  // optimisation: a soup of pieces into a clean sector
  void Optimize(void);                                   // all the steps below, in order
  void RemoveDummyPolygons(void);                        // polygons under three edges
  void RemapClonedVertices(void);                        // equal vertices merged
  void RemoveUnusedVertices(void);
  void RemapClonedEdges(void);                           // equal edges merged, opposite ones shared
  void RemoveUnusedEdges(void);
  void SplitCollinearEdges(void);                        // split where other edges' vertices lie on them
  void RemoveRedundantPolygonEdges(void);                // seams inside a polygon
  void RemoveDummyEdgeReferences(void);                  // edges from a vertex to itself
  void JoinContinuingPolygonEdges(void);                 // collinear chains joined
  void RemapClonedPlanes(void);                          // equal planes merged
  void RemoveUnusedPlanes(void);
  void CreateEdgeLines(CStaticArray<CEdgeEx> &aedx, CStaticArray<CEdgeEx *> &apedxSortedEdgeLines,
                       INDEX &ctEdges);                  // one line record per edge
  void SplitCollinearEdgesRun(CStaticArray<CEdgeEx *> &apedxSortedEdgeLines, INDEX iFirstInRun,
                              INDEX iLastInRun);         // the edges of one line
};
