#include <Engine/Rendering/Renderer.h>

void CRenderer::AddModelEntity(CEntity *penModel)
{
}

void CRenderer::AddSkaModelEntity(CEntity *penModel)
{
}
