#include <Engine/Terrain/Terrain.h>

// Terrains are not drawn in a view yet.
void CTerrain::Render(CAnyProjection3D &apr, CDrawPort *pdp)
{
}

void CTerrain::RenderWireFrame(CAnyProjection3D &apr, CDrawPort *pdp, COLOR &colEdges)
{
}
