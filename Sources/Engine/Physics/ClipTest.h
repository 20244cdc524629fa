#pragma once
// Whether a model entity's other collision box fits where it stands: no sphere of the new box
// may touch a brush polygon near it. Only brushes are tested; other entities never block a
// change of box.

#include <Engine/Base/Lists.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Physics/CollisionInfo.h>

class CEntity;
class CBrushPolygon;

class ENGINE_API CClipTest {
public:
  CEntity *ct_penEntity;                   // the entity tested
  CEntity *ct_penObstacle;                 // brush entity of the polygon in the way, or NULL
  INDEX ct_iNewCollisionBox;               // the box it wants
  CCollisionInfo ct_ciNew;                 // spheres of that box; absolute centres in ms_vRelativeCenter0
  FLOATaabbox3D ct_boxTotal;               // current and wanted box at the current placement
  CListHead ct_lhActiveSectors;            // sectors gathered by the test

  ~CClipTest(void);                        // sectors unlinked, spheres freed

  BOOL CanChange(CEntity *pen, INDEX iNewCollisionBox); // the test; FALSE without collision information
  BOOL EntityTouchesBrushPolygon(CBrushPolygon *pbpo);  // some sphere of ct_ciNew touches it
  BOOL SphereTouchesBrushPolygon(const CMovingSphere &ms, CBrushPolygon *pbpo); // absolute geometry
  BOOL PointTouchesSphere(const FLOAT3D &vPoint, const FLOAT3D &vCenter, FLOAT fRadius); // strictly inside
  BOOL PointTouchesCylinder(const FLOAT3D &vPoint, const FLOAT3D &vAxis0, const FLOAT3D &vAxis1, FLOAT fRadius); // ends included
  void ProjectSpheresToPlacement(CCollisionInfo &ci, const FLOAT3D &vPosition, const FLOATmatrix3D &mRotation); // absolute centres
};

// TRUE when the entity's collision box iNewCollisionBox fits now; the obstacle receives the
// brush entity in the way (NULL when it fits or when the entity has no collision information).
ENGINE_API BOOL CanEntityChangeCollisionBox(CEntity *pen, INDEX iNewCollisionBox, CEntity **ppenObstacle);
