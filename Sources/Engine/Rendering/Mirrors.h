#pragma once
// Mirrors and warp portals that renderer 0 finds in a view; renderer 1 renders them.
//
// While renderer 0 scans, each brush polygon with a mirror type that gets its first span
// joins the mirror of its type (CRenderer::AddMirror). After the scan the mirror pass renders
// each mirror big enough on screen through renderer 1 into the part of the draw port that it
// covers, then writes the mirror's polygons into the depth buffer so that the rest of the view
// cannot overdraw the image. Renderer 1 collects no mirrors: mirrors in mirrors show only
// their polygons.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Rendering/MirrorParameters.h>
#include <Engine/Templates/DynamicContainer.h>

class CScreenPolygon;
class CRenderer;

// The polygons of one mirror type seen in the view.
class CMirror {
public:
  INDEX mi_iMirrorType;                    // 1..255; -1 when the world has no such mirror
  FLOATplane3D mi_plPlane;                 // of its first polygon, absolute
  FLOAT3D mi_vClosest;                     // its view-space vertex nearest the viewer
  PIXaabbox2D mi_boxOnScreen;              // box of its spans
  FLOAT mi_fpixArea;                       // pixels of its polygons
  FLOAT mi_fpixMaxPolygonArea;             // pixels of the largest one
  CMirrorParameters mi_mp;                 // as the world answered
  CDynamicContainer<CScreenPolygon> mi_cspoPolygons; // its screen polygons, not owned

  void AddPolygon(CRenderer &re, CScreenPolygon &spo); // once; its nearest vertex counts
  void FinishAdding(void);                 // the box and the areas of its polygons
  void Clear(void);                        // no polygons
};
