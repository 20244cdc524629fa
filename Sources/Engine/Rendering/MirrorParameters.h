#pragma once
// What a world answers about a mirror type of its brush polygons (CEntity::GetMirror): a plain
// mirror reflects the view in the polygon's plane; a warp portal shows the view moved from its
// entry placement to its exit placement.

#include <Engine/Base/Types.h>
#include <Engine/Math/Placement.h>

class CEntity;

// Mirror flags (mp_ulFlags).
#define MPF_WARP  0x01UL   // a warp portal, not a mirror

class ENGINE_API CMirrorParameters {
public:
  ULONG mp_ulFlags = 0;                    // MPF_ flags
  CPlacement3D mp_plWarpIn;                // where the warp is entered
  CPlacement3D mp_plWarpOut;               // where its view comes out
  CEntity *mp_penWarpViewer = NULL;        // stands as the viewer of the warped view; not owned
  FLOAT mp_fWarpFOV = -1.0f;               // field of view in degrees; outside 1..170 the view keeps its own
};
