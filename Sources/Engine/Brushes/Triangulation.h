#pragma once
// Cutting a brush polygon into triangles over its own vertices.
//
// The boundary is a set of directed edges (outer loop counter-clockwise around the plane
// normal, holes the other way), not a ring of vertices, so polygons with holes or several
// loops need nothing special. Each step scores every triangle over a boundary edge and one
// more boundary vertex by its shape, rejects those that other boundary edges cross, cuts the
// best one off and mends the boundary, until no edge is left.

#include <Engine/Brushes/Brush.h>
#include <Engine/Templates/StaticStackArray.h>

// End states of a triangulation (tr_iResult).
#define TRR_DONE            0   // the boundary was used up
#define TRR_NOCANDIDATE     1   // no triangle with non-negative quality
#define TRR_TOOMANYSTEPS    2   // the step limit was exceeded
#define TRR_INTERSECTS      3   // the best triangle is crossed by a boundary edge

class ENGINE_API CTriangularizer {
public:
  DOUBLE3D tr_vdNormal;                                  // the polygon's relative normal
  CBrushPolygon *tr_pbpoPolygon;                         // the polygon
  CStaticArray<CBrushPolygonEdge> *tr_pabpeEdges;        // its edges
  CDynamicArray<CBrushEdge> tr_abedEdges;                // the remaining boundary, directed
  CBrushEdge *tr_pbedLeft;                               // boundary edge top → bottom start, or NULL
  CBrushEdge *tr_pbedRight;                              // boundary edge bottom end → top, or NULL
  CBrushEdge *tr_pbedBottom;                             // the candidate's bottom edge
  CBrushVertex *tr_pbvxTop;                              // the candidate's top vertex
  DOUBLEplane3D tr_plEdge0, tr_plEdge1, tr_plEdge2;      // the candidate's sides, facing out
  DOUBLEplane3D tr_plBottom;                             // the plane through the bottom edge
  DOUBLE tr_dBestQuality;                                // of the best candidate so far
  BOOL tr_bBestIntersects;                               // the best candidate is crossed
  CBrushEdge *tr_pbedBestLeft, *tr_pbedBestRight, *tr_pbedBestBottom; // the best candidate's edges
  CBrushVertex *tr_pbvxBestTop;                          // the best candidate's top
  CDynamicArray<CBrushVertex *> tr_apbvxTriangles;       // out: three vertices per triangle
  CStaticStackArray<CBrushVertex *> tr_apbvxVertices;    // out: distinct vertices in order of first use
  CStaticArray<INDEX> tr_aiElements;                     // out: per triangle vertex its index above
  INDEX tr_iResult;                                      // TRR_ end state; -1 while running

  CTriangularizer(CBrushPolygon &bpo);                   // triangulates
  ~CTriangularizer(void);

  void MakeEdgesForTriangularization(void);              // the boundary from the polygon's edges
  void AddEdge(CBrushVertex *pbvx0, CBrushVertex *pbvx1); // one directed edge more
  void FindBestTriangle(void);                           // the best candidate of this step
  void FindExistingTriangleEdges(void);                  // left and right edges of the candidate
  DOUBLE TriangleQuality(void);                          // signed area / longest side²
  BOOL CheckTriangleAgainstEdges(void);                  // some other boundary edge crosses it
  BOOL EdgeInsideTriangle(CBrushEdge *pbed);             // the edge keeps a part inside the sides
  BOOL ClipEdge(DOUBLE3D &v0, DOUBLE3D &v1, const DOUBLEplane3D &plClip); // the part behind the plane
  void AddBestTriangleToTriangles(void);                 // appends its three vertices
  void RemoveBestTriangleFromPolygon(void);              // cuts it off the boundary
  void CheckForInvalidEdges(void);                       // nothing
  void FindVerticesUsed(void);                           // distinct triangle vertices
  void MakeElements(void);                               // triangle vertices as indices

  void DPrintF(const char *strFormat, ...);              // to the debug file, opened on first use
  void DumpEdges(void);                                  // the remaining boundary to the debug file
};
