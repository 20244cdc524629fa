#pragma once
// Where the points of a polygon's shadow map lie in absolute space: the map's mapping
// (bpo_mdShadow over the default vectors of the polygon's plane) in the brush entity's space,
// carried by the entity's rotation and position. The mapping is affine, so its origin and one
// step per mapping unit along each axis give every point, fractions of units included.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>

class CBrushPolygon;

class ENGINE_API CShadowMapSpace {
public:
  FLOAT3D sms_vOrigin;                       // mapping point (0, 0)
  FLOAT3D sms_vStepU, sms_vStepV;            // one mapping unit along u and along v

  explicit CShadowMapSpace(CBrushPolygon &bpo);  // the polygon's map as its brush entity stands
  FLOAT3D At(FLOAT fU, FLOAT fV) const { return sms_vOrigin + sms_vStepU * fU + sms_vStepV * fV; } // mapping point (u, v)
};
