#include <Engine/Rendering/Renderer.h>

// A sector added to a view is tested against the frustum and its entities are collected;
// its polygons do not reach the screen yet, so these steps have nothing to make.

void CRenderer::SetupFogAndHaze(void)
{
}

void CRenderer::PreClipVertices(void)
{
}

void CRenderer::PreClipPlanes(void)
{
}

void CRenderer::MakeNonDetailScreenPolygons(void)
{
}

void CRenderer::ClipToAllPlanes(CAnyProjection3D &prProjection)
{
}

void CRenderer::PostClipVertices(void)
{
}

void CRenderer::MakeFinalPolygonEdges(void)
{
}

void CRenderer::MakeDetailScreenPolygons(void)
{
}

void CRenderer::AddPolygonToScene(CScreenPolygon *pspo)
{
}
