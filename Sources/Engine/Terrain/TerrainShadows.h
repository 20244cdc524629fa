#pragma once
// The terrain's light maps: the shadow map, 32-bit texels r, g, b, a that the renderer
// multiplies over the terrain, and the shading map, a 15-bit copy of one of the shadow map's
// mip levels from which models standing on the terrain take their light. Only the world editor
// computes them, from the directional and point lights of the terrain's world; a game draws
// the maps it loaded with the terrain. CTerrain::UpdateShadowMap asks for an update,
// CTerrain::GetShadeColor reads the shading map and CalculateShadingTexCoords finds a point on
// it (Terrain.cpp holds the last two's declarations).
//
// Shadow-map texel (x, z) stands for height-map position (x * sx, z * sz), where sx and sz are
// the height map's sides over the shadow map's. Lights add up per channel in integers and
// saturate at 255, so their order matters only where they saturate.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>

class CLightSource;
class CPlacement3D;
class CTerrain;
struct Rect;

// Relights the texels under a box, or the whole terrain without one; only in the world editor.
// The box is in absolute space when bAbsoluteSpace is set, in the terrain's own space otherwise;
// a box that misses the terrain changes nothing. The mip chain, the shading map and the upload
// follow, and the models lit by the terrain look for their light again.
ENGINE_API void UpdateTerrainShadowMap(CTerrain *ptrTerrain, FLOATaabbox3D *pboxUpdate, BOOL bAbsoluteSpace);
// Adds a point light at the placement's position (terrain space) to a texel rectangle of
// _ptrTerrain, right and bottom exclusive.
ENGINE_API void CalcPointLight(CPlacement3D &plLight, CLightSource *plsLight, Rect &rcTexels);
// The unit normal, pointing up, of _ptrTerrain's surface at a height-map position, and the
// surface point there in terrain space when asked. Positions past the map read its border cell.
ENGINE_API void CalculateNormalFromPoint(FLOAT fX, FLOAT fZ, FLOAT3D *pvNormal, FLOAT3D *pvSurface = NULL);
