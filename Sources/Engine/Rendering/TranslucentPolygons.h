#pragma once
// Translucent polygons of a view, sorted far to near before they are drawn.

#include <Engine/Base/Types.h>

class ScenePolygon;

class CTranslucentPolygon {
public:
  FLOAT tp_fPlaneDistance;                 // the sort key: the view plane's distance term
  ScenePolygon *tp_pspoPolygon;
};
