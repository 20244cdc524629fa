#pragma once
// The mip-model generator of the modelling tools: reads a polygon mesh from two CSG objects
// with the same vertices in the same order, joins vertices pairwise until a number of them has
// gone, and writes the coarser mesh back as a new sector. The reference object's positions
// decide which vertices are joined; the output object's positions are the ones kept. Surfaces
// (material name and colour) travel with the polygons, and a vertex on a border between
// surfaces can be kept from going while others can.
//
// A join keeps the vertex farther from the model's centre among the shortest edges: the
// goodness of removing A into B is 1 / |A - B| + |centre - B| / 100, in single precision.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/DynamicArray.h>

class CObject3D;
class CMipPolygon;
class CMipVertex;

#define MIP_MAX_CORNERS 32   // corners of a polygon the reader and the writer take

// Set for the joins of one step while vertices inside single surfaces are plentiful: removing
// a vertex of several surfaces then scores -10000, so it goes only when nothing else can.
ENGINE_API extern UBYTE _bPreserveSurfaces;

// A material of the mesh.
class ENGINE_API CMipSurface {
public:
  CTString ms_strName;               // the material's name
  ULONG ms_colColor;                 // its COLOR
};

class ENGINE_API CMipVertex {
public:
  FLOAT3D mv_vReference;             // position in the reference object: decides joins and the box
  FLOAT3D mv_vOutput;                // position in the output object: written out
  INDEX mv_iSurface;                 // -1 in no polygon, -2 in polygons of several surfaces, else the one
  BOOL mv_bUsed;                     // a corner refers to it (RemoveUnusedVertices)
  CMipVertex *mv_pmvNew;             // its copy in the rebuilt array (RemoveUnusedVertices)

  void Clear(void) {}                // nothing held
};

// One corner of a polygon, on the heap, owned by its polygon's ring.
class ENGINE_API CMipPolygonVertex {
public:
  CMipPolygonVertex *mpv_pmpvNext;   // the next corner; the last points back to the first
  CMipPolygon *mpv_pmpPolygon;       // the owning polygon
  CMipVertex *mpv_pmvVertex;         // the vertex
};

class ENGINE_API CMipPolygon {
public:
  CMipPolygonVertex *mp_pmpvFirst;   // first corner of the closed ring, NULL when empty
  INDEX mp_iSurface;                 // into the model's surfaces

  CMipPolygon(void) : mp_pmpvFirst(NULL), mp_iSurface(0) {}
  ~CMipPolygon(void) { Clear(); }
  CMipPolygon(const CMipPolygon &) = delete;
  CMipPolygon &operator=(const CMipPolygon &) = delete;
  void Clear(void);                  // frees every corner of the ring
};

class ENGINE_API CMipModel {
public:
  CDynamicArray<CMipSurface> mm_aSurfaces;   // in the order of the reference sector's materials
  CDynamicArray<CMipPolygon> mm_aPolygons;
  CDynamicArray<CMipVertex> mm_aVertices;
  FLOATaabbox3D mm_boxExtent;                // around every reference position read; empty at first

  ~CMipModel(void);                          // surfaces, polygons with their rings, vertices

  void FromObject3D_t(CObject3D &obOutput, CObject3D &obReference); // the first sectors; polygons of at most 32 corners
  void ToObject3D(CObject3D &ob);            // appended as a new sector
  BOOL CreateMipModel_t(INDEX ctVerticesToRemove, INDEX iSurfacePreservingFactor); // FALSE when vertices run out
  FLOAT GetGoodness(CMipVertex *pmvRemove, CMipVertex *pmvKeep); // larger joins sooner
  void FindBestVertexPair(CMipVertex *&pmvRemove, CMipVertex *&pmvKeep); // along polygon edges; NULLs without polygons
  void JoinVertexPair(CMipVertex *pmvRemove, CMipVertex *pmvKeep); // corners moved, collapsed polygons deleted
  void RemoveUnusedVertices(void);           // vertices no corner refers to, order kept
  INDEX FindSurfacesForVertices(void);       // every vertex's surface; the number with exactly one
  void CheckObjectValidity(void);            // walks every ring once, changes nothing
};
