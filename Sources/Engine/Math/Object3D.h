#pragma once
// CSG objects: a set of CSG sectors, the form in which world editing combines brush geometry.
// Objects are made by the brush conversion or CreatePolygon, transformed, combined by the CSG
// operations, optimised and converted back; they are never streamed.

#include <Engine/Math/ObjectSector.h>

class CSimpleProjection3D_DOUBLE;

class ENGINE_API CObject3D {
public:
  CDynamicArray<CObjectSector> ob_aoscSectors;           // the sectors

  CObject3D(void) {}
  CObject3D(CObject3D &obOther) { *this = obOther; }     // operator=
  ~CObject3D(void) {}
  CObject3D &operator=(CObject3D &obOther);              // as many sectors in one block, each assigned
  void Clear(void);                                      // no sectors

  void CreateSectorIndices(void);                        // osc_iIndex = place
  void CreateSectorBSPs(void);                           // CreateBSP of every sector
  BOOL ArePolygonsPlanar(void);                          // of every sector
  void Project(CSimpleProjection3D_DOUBLE &pr);          // in place, through a prepared projection
  void Optimize(void);                                   // every sector, then empty ones dropped
  void RemoveEmptySectors(void);                         // sectors without polygons; the last takes each place
  void Inverse(void);                                    // every sector inside out
  void RecalculatePlanes(void);                          // every sector
  void TurnPortalsToWalls(void);                         // no polygon is a portal
  void GetBoundingBox(DOUBLEaabbox3D &box);              // of every sector; ±1e308 when none
  void DebugDump(void) {}                                // nothing

  // CSG operations, into this object from A and B (both keep their geometry)
  void CSGAddRooms(CObject3D &obA, CObject3D &obB);      // B's rooms added to A
  void CSGAddMaterial(CObject3D &obA, CObject3D &obB);   // B's solid added to A
  void CSGAddMaterialReverse(CObject3D &obA, CObject3D &obB); // the same, A's coincident walls win
  void CSGRemoveMaterial(CObject3D &obA, CObject3D &obB); // B carved out of A; B is inverted
  void CSGSplitSectors(CObject3D &obA, CObject3D &obB);  // A split by the volume of B
  void CSGJoinSectors(CObject3D &obA, CObject3D &obB);   // A and B into A's sector
  void CSGSplitPolygons(CObject3D &obA, CObject3D &obB); // A's polygons split by the volume of B
};
