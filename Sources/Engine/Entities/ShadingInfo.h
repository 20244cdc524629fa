#pragma once
// Where a model entity stands and how the ground below it is lit: the polygon or terrain
// below and the shadow-map texel under the entity. The model renderers read it; the polygon
// or terrain keeps a list of the records that take their light from it, so that a change of
// its geometry sends the models to look again.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Math/Geometry.h>

class CBrushPolygon;
class CTerrain;
class CEntity;

class ENGINE_API CShadingInfo {
public:
  CListNode shi_lnInShadingList;                         // in the polygon's or terrain's list
  CBrushPolygon *shi_pbpoPolygon;                        // the polygon below, or NULL
  CTerrain *shi_ptrTerrain;                              // the terrain below, or NULL
  FLOAT3D shi_vNearPoint;                                // the point found below
  INDEX shi_iPixX, shi_iPixY;                            // its shadow-map texel
  FLOAT shi_fRatioA, shi_fRatioB;                        // fractions within the texel
  CEntity *shi_penEntity;                                // whose information this is

  CShadingInfo(void)                                     // unlinked, nothing below
    : shi_pbpoPolygon(NULL), shi_ptrTerrain(NULL), shi_iPixX(0), shi_iPixY(0),
      shi_fRatioA(0.0f), shi_fRatioB(0.0f), shi_penEntity(NULL) {}
  ~CShadingInfo(void)
  {
    if (shi_lnInShadingList.IsLinked()) {
      shi_lnInShadingList.Remove();
    }
  }
  CShadingInfo(const CShadingInfo &) = delete;
  CShadingInfo &operator=(const CShadingInfo &) = delete;
};
