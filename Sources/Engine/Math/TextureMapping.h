#pragma once
// How a texture lies on a plane.
//
// A definition is stored relative to a default frame that follows from the plane alone, so it
// survives moving the polygon: with (s, t) a point's coordinates along the default U and V
// axes from the default origin, its texture coordinates are
//   u = UFromS·s + UFromT·t − UShift,   v = VFromS·s + VFromT·t − VShift.
// Integer texture coordinates count 1/1024 of a texture unit.

#include <Engine/Math/Placement.h>

class CTStream;

// A frame on a plane: an origin and the two texture axes in space.
class ENGINE_API CMappingVectors {
public:
  FLOAT3D mv_vOrigin;                                    // a point of the plane
  FLOAT3D mv_vUAxis;                                     // where u grows
  FLOAT3D mv_vVAxis;                                     // where v grows

  void FromPlane(const FLOATplane3D &pl);                // the default frame of a plane
  void FromPlane_DOUBLE(const DOUBLEplane3D &pl);        // same, computed in float
  void ToPlane(FLOATplane3D &pl) const;                  // the plane of a frame
};

// The editor's form of a definition.
class ENGINE_API CMappingDefinitionUI {
public:
  ANGLE mdui_aVRotation;                                 // degrees, from the V row
  ANGLE mdui_aURotation;                                 // degrees, from the U row
  FLOAT mdui_fUStretch;                                  // 1 / length of the U row
  FLOAT mdui_fVStretch;                                  // 1 / length of the V row
  FLOAT mdui_fUShift;                                    // the definition's offsets
  FLOAT mdui_fVShift;
};

class ENGINE_API CMappingDefinition {
public:
  FLOAT md_fUFromS, md_fUFromT;                          // the U row of the matrix A
  FLOAT md_fVFromS, md_fVFromT;                          // the V row of A
  FLOAT md_fUShift, md_fVShift;                          // A × (default coordinates of the texture origin)

  CMappingDefinition(void);                              // the identity (1, 0, 0, 1, 0, 0)

  void ToUI(CMappingDefinitionUI &mdui) const;           // rotations snapped to 0.001°, in [−180, 180)
  void FromUI(const CMappingDefinitionUI &mdui);
  void MakeMappingVectors(const CMappingVectors &mvDefault, CMappingVectors &mv) const;      // the frame drawn with
  void TransformMappingVectors(const CMappingVectors &mvDefault, CMappingVectors &mv) const; // origin in its own axes
  void ToMappingVectors(const CMappingVectors &mvDefault, CMappingVectors &mv) const;        // texture axes in space
  void FromMappingVectors(const CMappingVectors &mvDefault, const CMappingVectors &mv);     // inverse of ToMappingVectors
  void GetTextureCoordinates(const CMappingVectors &mvDefault, const FLOAT3D &vSpace, PIX2D &vTexture) const; // in 1/1024
  void GetSpaceCoordinates(const CMappingVectors &mvDefault, const PIX2D &vTexture, FLOAT3D &vSpace) const;   // on the plane

  void Translate(const CMappingVectors &mvDefault, const FLOAT3D &vOffset);  // slides the texture with the vector
  void Rotate(const CMappingVectors &mvDefault, const FLOAT3D &vCenter, ANGLE aAngle); // turns it about a point
  void Center(const CMappingVectors &mvDefault, const FLOAT3D &vCenter);     // texture origin at a point
  void ProjectMapping(const FLOATplane3D &plSource, const CMappingDefinition &mdSource,
                      const FLOATplane3D &plTarget);     // cast from one plane onto another along its normal
  void Transform(const FLOATplane3D &plPolygon, const CPlacement3D &plSource,
                 const CPlacement3D &plTarget);          // follows a polygon moved between placements

  void ReadOld_t(CTStream &strm);                        // the older 16-byte form
};

static_assert(sizeof(CMappingDefinition) == 24, "six floats, as stored");

ENGINE_API CTStream &operator<<(CTStream &strm, const CMappingDefinition &md); // six floats, 24 bytes
ENGINE_API CTStream &operator>>(CTStream &strm, CMappingDefinition &md);
