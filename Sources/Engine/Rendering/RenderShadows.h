#pragma once
// The world renderer's shadow mode: the world as a light sees it, drawn into a byte mask of a
// polygon's texels. The layer maker is its one caller.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>

class CWorld;
class CEntity;
class CAnyProjection3D;

// Result bits of a shadow rendering, the values of the layer flags they become.
#define RSF_NOTHINGLIT  0x4UL   // no texel was lit
#define RSF_NOTHINGDARK 0x8UL   // no texel was dark

// Renders the world as the light entity sees it (or, without one, from the sectors touching
// the box) through the projection into the width × height mask: 255 where the light reaches,
// 0 where something is in between. The receiving polygon, marked invisible by its caller, is
// left out. The illumination byte is the light's polygon illumination (0 for none): then only
// polygons of that illumination are lit. Returns the result bits above (both when the mask is
// empty). The projection's screen box gives the rectangle; rows beyond the mask are not written.
ENGINE_API ULONG RenderShadows(CWorld &woWorld, CEntity *penViewer, CAnyProjection3D &apr,
                               const FLOATaabbox3D &boxViewer, UBYTE *pubShadowMask,
                               SLONG slShadowWidth, SLONG slShadowHeight, UBYTE ubIllumination);
