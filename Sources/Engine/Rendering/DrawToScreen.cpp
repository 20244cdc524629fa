#include <Engine/Rendering/Renderer.h>

// Nothing is drawn yet. What a view collected is released for the next one: popping merges
// arrays that grew over several blocks into one.
void CRenderer::DrawToScreen(void)
{
  re_aspoScreenPolygons.PopAll();
  re_admDelayedModels.PopAll();
  re_cenDrawn.PopAll();
  re_avvxViewVertices.PopAll();
}
