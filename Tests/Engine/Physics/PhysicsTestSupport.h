#pragma once
// Shared helpers of the physics tests: what the collision grid has filed near a box.

#include <Engine/Entities/Entity.h>
#include <Engine/World/World.h>

#include <vector>

namespace physicstest {

// The entities FindEntitiesNearBox returns, in its order.
inline std::vector<CEntity *> Near(CWorld &wo, const FLOATaabbox3D &box)
{
  CStaticStackArray<CEntity *> apen;
  wo.FindEntitiesNearBox(box, apen);
  std::vector<CEntity *> v;
  for (INDEX i = 0; i < apen.Count(); i++) {
    v.push_back(apen[i]);
  }
  return v;
}

}  // namespace physicstest
