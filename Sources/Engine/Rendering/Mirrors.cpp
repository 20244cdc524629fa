#include <Engine/Rendering/Renderer.h>

// No mirror is collected yet; should one be, the view is drawn as if it were a wall.
void CRenderer::RenderMirrors(void)
{
  CleanupScanning();
  DrawToScreen();
}
