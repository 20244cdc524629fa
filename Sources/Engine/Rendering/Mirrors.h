#pragma once
// Mirrors and warp portals that renderer 0 finds in a view; renderer 1 renders them.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/DynamicContainer.h>

class CScreenPolygon;

// The polygons of one mirror type seen in the view.
class CMirror {
public:
  INDEX mi_iMirrorType;                    // 1..255; -1 when the world has no such mirror
  FLOATplane3D mi_plPlane;                 // of its first polygon, absolute
  FLOAT3D mi_vClosest;                     // its view-space vertex nearest the viewer
  PIXaabbox2D mi_boxOnScreen;              // box of its spans
  FLOAT mi_fpixArea;                       // pixels of its polygons
  FLOAT mi_fpixMaxPolygonArea;             // pixels of the largest one
  CDynamicContainer<CScreenPolygon> mi_cspoPolygons; // its screen polygons, not owned
};
