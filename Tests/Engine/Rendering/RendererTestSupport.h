#pragma once
// Renderer 0 made ready for a view the way RenderView readies it, for tests that drive the
// stages of a render one by one.

#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/World/World.h>

namespace rendertest {

// The world's portals linked once, renderer 0 (or the one asked for) set to the view of the
// whole port and initialised, without rendering.
inline CRenderer &Prepared(CWorld &wo, CEntity *penViewer, const CAnyProjection3D &apr, CDrawPort &dp,
                           INDEX iRenderer = 0)
{
  if (!wo.wo_bPortalLinksUpToDate) {
    wo.wo_baBrushes->LinkPortalsAndSectors();
    wo.wo_bPortalLinksUpToDate = TRUE;
  }
  CRenderer &re = _areRenderers[iRenderer];
  re.re_pwoWorld = &wo;
  re.re_penViewer = penViewer;
  re.re_pcspoViewPolygons = NULL;
  re.re_prProjection = apr;
  re.re_pdpDrawPort = &dp;
  re.InitClippingRectangle(0, 0, dp.dp_pixWidth, dp.dp_pixHeight);
  re.re_bRenderingShadows = FALSE;
  re.re_ubLightIllum = 0;
  re.re_cenDrawn.PopAll();
  re.Initialize();
  return re;
}

}  // namespace rendertest
