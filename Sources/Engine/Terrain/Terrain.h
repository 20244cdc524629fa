#pragma once
// A height-map terrain, as far as the entities reach into it so far: the entity it belongs
// to. Its maps, layers and rendering join with the terrain subsystem.

#include <Engine/Base/Types.h>

class CEntity;

class ENGINE_API CTerrain {
public:
  CEntity *tr_penEntity;   // the entity whose terrain this is

  CTerrain(void) : tr_penEntity(NULL) {}
  void Clear(void) {}      // no maps to free yet
};
