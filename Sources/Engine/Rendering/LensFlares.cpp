#include <Engine/Rendering/LensFlares.h>
#include <Engine/Rendering/Renderer.h>

void DeleteLensFlare(CLightSource *pls)
{
}

// Lens flares are not drawn yet.
void CRenderer::RenderLensFlares(void)
{
}
