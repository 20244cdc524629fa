#pragma once
// One clipped move: a mover's collision spheres swept from where it stands to where it tries
// to go, against the brush polygons, terrain triangles and other entities' spheres it may hit.
// The answer is the free part of the move, what stopped it, the plane of contact and the part
// cut off. Geometry is tested in the frame of the obstacle (entity B), with the spheres of the
// entity that moves relative to it (entity A) carried there at both ends of the move: for a
// model mover A is the mover, for a brush mover B is the mover and A each model it may hit.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Math/Geometry.h>

class CEntity;
class CMovableEntity;
class CWorld;
class CBrushSector;
class CBrushPolygon;
class CCollisionInfo;
class CMovingSphere;

#define ECF_IGNOREBRUSHES 0x40000000UL   // a mover that passes through every brush
#define ECF_IGNOREMODELS  0x80000000UL   // a mover that passes through every model

class ENGINE_API CClipMove {
public:
  BOOL cm_bMovingBrush;                    // the mover is a brush
  CEntity *cm_penMoving;                   // the mover
  CEntity *cm_penA;                        // whose spheres move
  CEntity *cm_penB;                        // whose geometry is tested
  ULONG cm_ulTestMask1;                    // groups the mover collides with
  ULONG cm_ulTestMask2;                    // "collides with" bits of the mover's own groups
  ULONG cm_ulPassMask1;                    // groups the mover passes through
  ULONG cm_ulPassMask2;                    // "passes through" bits of the mover's own groups
  CListHead cm_lhActiveSectors;            // sectors of one step; empty between steps
  FLOAT3D cm_vA0;                          // A at the start
  FLOATmatrix3D cm_mA0;
  FLOAT3D cm_vA1;                          // A at the end
  FLOATmatrix3D cm_mA1;
  FLOAT3D cm_vB0;                          // B at the start
  FLOATmatrix3D cm_mB0;
  FLOAT3D cm_vB1;                          // B at the end
  FLOATmatrix3D cm_mB1;
  CCollisionInfo *cm_pciA;                 // A's spheres
  CCollisionInfo *cm_pciB;                 // B's, when B is a model
  FLOATaabbox3D cm_boxMovementPath;        // the mover's collision box at both ends, absolute
  CEntity *cm_penTested;                   // the obstacle tested now
  CBrushPolygon *cm_pbpoTested;            // its polygon; NULL for models and terrains
  CWorld *cm_pwoWorld;
  FLOAT3D cm_vAToB0;                       // A's frame in B's frame, at the start
  FLOATmatrix3D cm_mAToB0;
  FLOAT3D cm_vAToB1;                       // and at the end
  FLOATmatrix3D cm_mAToB1;
  FLOAT3D cm_vB;                           // B's start placement: results go back through it
  FLOATmatrix3D cm_mB;
  FLOATaabbox3D cm_boxMovementPathAbsoluteA; // A's path relative to B, in absolute space
  CEntity *cm_penHit;                      // what stopped the move, or NULL
  CBrushPolygon *cm_pbpoHit;               // its polygon, or NULL
  FLOAT cm_fMovementFraction;              // free part of the move; 2 when nothing was hit
  FLOATplane3D cm_plContact;               // absolute plane of contact
  FLOAT3D cm_vCutOffLine;                  // absolute part of the move that was cut off

  CClipMove(CMovableEntity *penMoving);    // the mover's move from its placement to its next one

  void ClipMoveToWorld(CWorld *pwoWorld);  // the whole test; results stay here
  void CacheNearPolygons(void);            // the mover's near polygons, unless its path is inside their box

  // steps
  void ClipMoveToBrushes(void);            // sectors around the mover, terrains in them
  void ClipToZoningSector(CBrushSector *pbsc); // its polygons in the mover's near cache
  void ClipToNonZoningSector(CBrushSector *pbsc); // all its polygons
  void ClipToTerrain(CEntity *penTerrain); // its triangles near the path
  void ClipMoveToModels(void);             // entities the collision grid finds near the path
  void ClipMoveToModel(CEntity *penModel); // one of them
  void ClipModelMoveToModel(void);         // A's spheres against B's
  void ClipBrushMoveToModel(void);         // the moving brush's polygons against A's spheres
  void PrepareProjectionsAndSpheres(void); // A's frame in B's and A's working centres
  void ProjectASpheresToB(void);           // the working centres alone
  void FindAbsoluteMovementBoxForA(void);  // cm_boxMovementPathAbsoluteA
  BOOL SendPassEvent(CEntity *penOther);   // EPass as the pass groups say; TRUE when any was sent

  // primitives; each may record a contact nearer than the current fraction
  void ClipMovingPointToSphere(const FLOAT3D &vStart, const FLOAT3D &vEnd, const FLOAT3D &vCenter, FLOAT fRadius);
  void ClipMovingPointToCylinder(const FLOAT3D &vStart, const FLOAT3D &vEnd, const FLOAT3D &vAxis0,
                                 const FLOAT3D &vAxis1, FLOAT fRadius);
  void ClipMovingSphereToBrushPolygon(const CMovingSphere &ms, CBrushPolygon *pbpo); // face, edges, vertices
  void ClipMovingSphereToTerrainPolygon(const CMovingSphere &ms, const FLOAT3D &v0, const FLOAT3D &v1,
                                        const FLOAT3D &v2);
  void ClipMovingSphereToSphere(const CMovingSphere &msA, const CMovingSphere &msB);
  void ClipMoveToBrushPolygon(CBrushPolygon *pbpo); // every sphere of A
  void ClipMoveToTerrainPolygon(const FLOAT3D &v0, const FLOAT3D &v1, const FLOAT3D &v2);

private:
  void TakeMasks(void);                    // the four masks from the mover's collision flags
  void TakePlacements(CEntity *pen, FLOAT3D &v0, FLOATmatrix3D &m0, FLOAT3D &v1, FLOATmatrix3D &m1);
  BOOL MeetsTestMasks(CEntity *pen) const;  // collides with the mover and the mover with it
  void TakeB(CEntity *penB);               // B and the obstacle tested, projections ready
  void RecordHit(FLOAT fT, const FLOAT3D &vNormal, FLOAT fDistance, const FLOAT3D &vCutOff); // frame-local results
  template<class StoredEdge, class Edge>
  void ClipMovingSphereToFace(const CMovingSphere &ms, const FLOATplane3D &plFace, INDEX ctEdges,
                              StoredEdge edgeStored, Edge edge, BOOL bEdgesBeforeVertices);
};

