#include <Engine/Light/LightSource.h>

#include <Engine/World/World.h>

CEntity *_penLightUpdating = NULL;

void CLightSource::FindShadowLayers(BOOL bSelectedOnly) {}

void CLightSource::UpdateTerrains(CPlacement3D plOld, CPlacement3D plNew) {}

// The world's search over its lights, here beside the lights it asks.
void CWorld::FindShadowLayers(const FLOATaabbox3D &boxNear, BOOL bSelectedOnly, BOOL bDirectional) {}
