#pragma once
// The ring of an entity's recent positions, newest at lp_iLast; game code reads it to trail
// effects behind moving entities.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/StaticArray.h>

class ENGINE_API CLastPositions {
public:
  INDEX lp_ctPositions;                    // ring size
  CStaticArray<FLOAT3D> lp_avPositions;
  INDEX lp_iLast;                          // index of the newest position
  INDEX lp_ctUsed;                         // positions added so far, at most the size
  FLOAT lp_tmLastAdded;                    // tick of the last addition

  CLastPositions(void) : lp_ctPositions(0), lp_iLast(0), lp_ctUsed(0), lp_tmLastAdded(0.0f) {}
  CLastPositions(const CLastPositions &lpOrg); // every field and position
  CLastPositions &operator=(const CLastPositions &) = delete;

  void AddPosition(const FLOAT3D &vPosition); // the newest, at this tick
  const FLOAT3D &GetPosition(INDEX iBack) const; // iBack steps before the newest
};
