#pragma once
// What the visibility renderer makes of an added sector: its vertices in view space and a
// screen polygon for each of its polygons that the view may show, with the vertex-index
// pairs of its edges.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Rendering/ScenePolygon.h>

class CBrushPolygon;
class CScreenEdge;

// The vertex sort of clipping: vertex indices by one coordinate, through _aVertices.
int qsort_CompareVertices_plus(const void *p0, const void *p1);   // ascending, ties equal
int qsort_CompareVertices_minus(const void *p0, const void *p1);  // descending

// A repeated texture's offset moved by whole tiles of mexSize to near the plane's reference
// point, whose mapped coordinate is fOnPlane; the fraction within a tile stays.
ENGINE_API FLOAT RebaseMappingOffset(FLOAT fOffset, FLOAT fOnPlane, INDEX mexSize);

class CViewVertex {
public:
  FLOAT vvx_fX, vvx_fY, vvx_fZ;            // view-space position
  FLOAT vvx_fD;                            // distance to the clip plane, positive kept
  ULONG vvx_ulClipFlags;                   // one outside bit per plane tested, newest in bit 31
  FLOAT vvx_fI, vvx_fJ;                    // screen position
};

class CScreenPolygon {
public:
  FLOAT scp_fOoK0, scp_fOoKdI, scp_fOoKdJ; // 1/depth at pixel (0, 0), per column, per line
  ScenePolygon scp_spoScenePolygon;        // how it is drawn
  CBrushPolygon *scp_pbpoBrushPolygon;     // NULL for the background polygon
  BOOL scp_bActive;                        // in the scan; 0 once passed as a portal
  CListNode scp_lnInStack;                 // in the surface stack
  INDEX scp_ctInStack;                     // nesting count there
  CScreenEdge *scp_psedSpanStart;          // edge where its current span started
  UBYTE scp_ubIllumination;                // the brush polygon's illumination
  UBYTE scp_bHasSpans;                     // its first span was made
  UBYTE scp_bSwapEdges;                    // edge vertices swapped when screen edges are made
  INDEX scp_iEdgeVx0, scp_ctEdgeVx;        // its vertex-index pairs in the current edge list
  INDEX scp_iScreenEdge0, scp_ctScreenEdges; // its screen edges
  INDEX scp_pixMinI, scp_pixMinJ, scp_pixMaxI, scp_pixMaxJ; // box of its spans
  INDEX scp_ctPixels;                      // pixels of its spans
};
