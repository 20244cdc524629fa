#include <Engine/Rendering/LensFlares.h>
#include <Engine/Rendering/Renderer.h>

INDEX _iNextLensFlareID = 1;

void DeleteLensFlare(CLightSource *pls)
{
}

// Lights get no flare records yet.
void CRenderer::AddLensFlare(CEntity *penLight, CLightSource *pls, CProjection3D *pr, INDEX iMirrorLevel)
{
}

// Lens flares are not drawn yet.
void CRenderer::RenderLensFlares(void)
{
}
