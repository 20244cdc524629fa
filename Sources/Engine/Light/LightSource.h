#pragma once
// The light of an entity, as far as placing entities reaches into it so far: after a move the
// light searches the polygons it lights again and relights the terrains around it. Layers,
// parameters and shadow passes join with the light sources; until then the searches find
// nothing to renew.

#include <Engine/Base/Types.h>
#include <Engine/Math/Placement.h>

class CEntity;

class ENGINE_API CLightSource {
public:
  void FindShadowLayers(BOOL bSelectedOnly);                          // renews the layers it casts
  void UpdateTerrains(CPlacement3D plOld, CPlacement3D plNew);        // relights terrains around both places
};

// While set, light searches renew only the polygons of this brush entity.
ENGINE_API extern CEntity *_penLightUpdating;
