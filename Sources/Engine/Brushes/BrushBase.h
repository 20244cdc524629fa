#pragma once
// The base that brushes and terrains share: what an entity's geometry is, asked of its object.

#include <Engine/Base/Types.h>

class ENGINE_API CBrushBase {
public:
  virtual INDEX GetBrushType(void) = 0;                  // 1 brush, 2 terrain
};
