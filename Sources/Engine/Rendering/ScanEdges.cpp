#include <Engine/Rendering/Renderer.h>

// Without screen polygons there are no edges to scan, and no portal shows on a scan line.

void CRenderer::AddScreenEdges(void)
{
}

void CRenderer::ScanEdges(void)
{
}
