#pragma once
// The object-to-view projection in double precision, for brush and CSG geometry.
//
// Rotations are made by the float formulas and stored in double (so they agree with the float
// projections to the bit); everything after that is double.

#include <Engine/Math/TextureMapping.h>

class ENGINE_API CSimpleProjection3D_DOUBLE {
public:
  CPlacement3D prd_plObject;                             // object placement
  CPlacement3D prd_plViewer;                             // viewer placement
  FLOAT3D prd_vObjectStretch;                            // scale along the object's axes
  BOOL prd_bPrepared;                                    // set by Prepare
  DOUBLEmatrix3D prd_mObjectToView;                      // derived: viewer inverse × object rotation × stretch
  DOUBLEmatrix3D prd_mWorldToView;                       // derived: viewer inverse rotation
  DOUBLE3D prd_vObjectToView;                            // derived: translation

  CSimpleProjection3D_DOUBLE(void);                      // unit stretch, not prepared

  void Prepare(void);
  void ProjectCoordinate(const DOUBLE3D &vObject, DOUBLE3D &vView) const;
  void ProjectDirection(const DOUBLE3D &vObject, DOUBLE3D &vView) const;
  void ProjectPlacement(const CPlacement3D &plSrc, CPlacement3D &plDst) const;   // angles snapped to 0.25°
  void Project(const DOUBLEplane3D &plObject, DOUBLEplane3D &plView) const;      // unit normal kept under stretch
  void ProjectAABBox(const DOUBLEaabbox3D &boxObject, DOUBLEaabbox3D &boxView) const; // cube of edge 4 × largest extent
  void ProjectMapping(const CMappingDefinition &mdSrc, const DOUBLEplane3D &plSrc,
                      CMappingDefinition &mdDst) const;  // a texture mapping carried along with its plane
};
