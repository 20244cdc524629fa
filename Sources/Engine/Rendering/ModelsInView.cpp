#include <Engine/Rendering/Renderer.h>

void CRenderer::AddModelEntity(CEntity *penModel)
{
}

void CRenderer::AddSkaModelEntity(CEntity *penModel)
{
}

// Queued models are not drawn yet.
void CRenderer::RenderModels(BOOL bBackground)
{
}
