#pragma once
// The collision body of an entity: a row of equal spheres in the entity's own space, a few
// height and handle values, and the entity's current absolute box (what the collision grid
// files it under). Models get their row from their current collision box, brushes one sphere
// around the whole brush.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/StaticArray.h>

class CEntity;
class CBrush3D;

// Flags of ci_ulFlags.
#define CIF_ONVERTICALAXIS 0x00000001UL   // vertical row whose first centre has x = z = 0
#define CIF_CENTEREDSPHERE 0x00000002UL   // one sphere centred at the origin
#define CIF_HASHANDLE      0x00000004UL   // vertical row or one sphere: ci_fHandleR holds
#define CIF_BRUSH          0x00000008UL   // made by FromBrush

#define CI_MAXSPHERES 4096                  // most spheres a model's row holds

// One sphere of the row, with the working values of the move being tested.
class ENGINE_API CMovingSphere {
public:
  FLOAT3D ms_vCenter;                      // in the entity's own space
  FLOAT ms_fRadius;
  FLOAT3D ms_vRelativeCenter0;             // at the start of the move, in the obstacle's frame
  FLOAT3D ms_vRelativeCenter1;             // at its end
  FLOATaabbox3D ms_boxMovement;            // box of the path; empty when new

  CMovingSphere(void) {}                   // only the box is set
};

class ENGINE_API CCollisionInfo {
public:
  CStaticArray<CMovingSphere> ci_amsSpheres; // lowest along the row first; one radius for all
  FLOAT ci_fMinHeight;                     // collision box's minimum y
  FLOAT ci_fMaxHeight;                     // and maximum y
  FLOAT ci_fHandleY;                       // lowest sphere centre: where the entity stands
  FLOAT ci_fHandleR;                       // radius of a vertical row or one sphere, else 0
  FLOATaabbox3D ci_boxCurrent;             // absolute box of the spheres where the entity is
  ULONG ci_ulFlags;                        // CIF_ flags

  CCollisionInfo(void);                    // no spheres, empty box
  CCollisionInfo(const CCollisionInfo &ciOrg); // every sphere and value

  void FromModel(CEntity *penModel, INDEX iBox); // the row of the entity's collision box
  void FromSkaModel(CEntity *penModel, INDEX iBox) {} // nothing: FromModel serves both
  void FromBrush(CBrush3D *pbrBrush);      // one sphere around the first mip's vertices
  void MakeBoxAtPlacement(const FLOAT3D &vPosition, const FLOATmatrix3D &mRotation, FLOATaabbox3D &box); // overwrites box
  FLOAT GetMaxFloorRadius(void);           // horizontal reach of the first and last sphere
};
