#pragma once
// A skeletal model instance, as far as entities reach into it so far: it can be emptied.
// Meshes, skeletons, animations and rendering join with the skeletal animation subsystem.

#include <Engine/Base/Types.h>

class ENGINE_API CModelInstance {
public:
  CModelInstance(void) {}
  void Clear(void) {}   // nothing is held yet
};
