#include <Engine/Rendering/Renderer.h>

void RendererInfo(void) {}
void ClearRenderer(void) {}
