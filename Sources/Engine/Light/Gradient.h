#pragma once
// A shading gradient over brush polygons, as a brush entity's GetGradient fills it.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Math/Geometry.h>

class ENGINE_API CGradientParameters {
public:
  FLOAT3D gp_vGradientDir;               // unit direction
  FLOAT gp_fH0, gp_fH1;                  // where colour 0 and colour 1 apply along it; they differ
  BOOL gp_bDark;                         // subtracted instead of added
  COLOR gp_col0, gp_col1;                // the two colours
};
