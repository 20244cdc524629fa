#pragma once
// A ray cast: the nearest brush polygon, model, skeletal model or terrain along a line through
// the world, for sight checks, hit-scan weapons, dropping to the floor and cutting explosions
// at walls. The caller constructs a ray, sets the options, casts it with CWorld::CastRay, reads
// the results and may continue it past what it hit with CWorld::ContinueCast.
//
// A ray with an origin entity walks the world from the sectors around that entity through the
// portals it crosses; a ray without one tests every live entity of the world. The sectors to
// visit are one list shared by every ray, each marked with BSCF_RAYTESTED while listed: a ray
// is finished before another is made, and constructing a ray clears the list.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/Placement.h>

class CEntity;
class CWorld;
class CBrush3D;
class CBrushSector;
class CBrushPolygon;
class CModelObject;

// How a ray tests models (cr_ttModelTest).
#define CRT_NONE         0   // passes through every model
#define CRT_SPHERE       1   // the sphere around the current frame's box
#define CRT_COLLISIONBOX 2   // the collision spheres; entities transparent to rays are passed
#define CRT_FULL         3   // the model's polygons
#define CRT_FULLSOLID    4   // the same; entities transparent to rays are passed

class ENGINE_API CCastRay {
public:
  ULONG cr_ulPassablePolygons;             // set by every cast from cr_bPhysical
  CBrushPolygon *cr_pbpoIgnore;            // never hit; set by a continued cast
  CEntity *cr_penIgnore;                   // never hit; set by a continued cast
  CPlacement3D cr_plRay;                   // start and direction
  CEntity *cr_penOrigin;                   // never hit; NULL for a whole-world ray
  FLOAT3D cr_vOrigin;                      // start point
  FLOAT3D cr_vTarget;                      // point aimed at
  BOOL cr_bStopAtPassable;                 // some passable polygons stop it (bullets)
  BOOL cr_bStopAtTranslucentPassable;      // whole-world rays test translucent passable polygons
  INDEX cr_ttModelTest;                    // CRT_ value
  BOOL cr_bHitFieldBrushes;                // whole-world rays test field brushes
  BOOL cr_bHitBrushes;                     // whole-world rays test brushes
  BOOL cr_bHitInvisibleTerrainTriangles;   // handed to the terrain test
  BOOL cr_bPhysical;                       // passes and stops as collision does
  FLOAT cr_fTestRadius;                    // thickness, added to model spheres

  CEntity *cr_penHit;                      // entity hit, or NULL
  FLOAT3D cr_vHit;                         // hit point, or the end of the tested length
  FLOAT cr_fHitDistance;                   // longest distance tested; after a cast the hit's
  BOOL cr_bFindHitPart;                    // ask a skeletal model for the part hit
  INDEX cr_iHitPart;                       // that part, -1 when none
  CBrushPolygon *cr_pbpoHit;               // brush polygon hit, or NULL
  CBrushSector *cr_pbscHit;                // its sector, or NULL

  CCastRay(CEntity *penOrigin, const CPlacement3D &plOrigin);                  // unlimited length
  CCastRay(CEntity *penOrigin, const CPlacement3D &plOrigin, FLOAT fMaxTestDistance); // that length
  CCastRay(CEntity *penOrigin, const FLOAT3D &vOrigin, const FLOAT3D &vTarget); // to 0.1 past the target
  ~CCastRay(void);                                                             // clears the sector list

  void Cast(CWorld *pwoWorld);                       // the nearest hit along the ray
  void ContinueCast(CWorld *pwoWorld);               // past the last hit, which is ignored
  static void ClearSectorList(void);                 // empties the shared list, marks removed

  // steps of a cast
  void AddSectorsAroundEntity(CEntity *pen);         // the brush sectors of the first mips it is in
  void AddAllSectorsOfBrush(CBrush3D *pbr);          // of the mip shown now, when it is the first
  void TestThroughSectors(void);                     // the listed sectors, the list growing
  void TestWholeWorld(CWorld *pwoWorld);             // every live entity
  void TestBrushSector(CBrushSector *pbsc);          // its polygons
  void TestModel(CEntity *pen);                      // by cr_ttModelTest
  void TestSkaModel(CEntity *pen);                   // by cr_ttModelTest
  void TestModelSimple(CEntity *pen, CModelObject &mo); // the sphere of the current frame box
  void TestModelCollisionBox(CEntity *pen);          // the collision spheres
  void TestModelFull(CEntity *pen, CModelObject &mo);   // the model's polygons
  void TestSkaModelSimple(CEntity *pen);             // the sphere of the current collision box
  void TestSkaModelFull(CEntity *pen);               // the skinned triangles
  void TestTerrain(CEntity *pen);                    // the terrain's triangles

private:
  void Init(CEntity *penOrigin, const FLOAT3D &vOrigin, const FLOAT3D &vTarget); // the options' initial values
  void AddSector(CBrushSector *pbsc);                // listed and marked, unless it is
  void TestEntity(CEntity *pen);                     // a model, skeletal model or terrain
  void TestModelAs(CEntity *pen, CModelObject &mo);  // a model test, the entity shown as that model
  BOOL LineSphere(const FLOAT3D &vCenter, FLOAT fRadius, FLOAT &fDistance); // the line's first meeting; FALSE: none
  void HitModel(CEntity *pen, FLOAT fDistance);      // a model hit at that distance
};
