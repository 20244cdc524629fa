// Shadow masks of light layers: the world as a light sees it, through a projection that looks
// at the polygon receiving the light, with each scan line's spans written into a byte mask
// instead of drawn. Where the light sees nothing in between, the background polygon shows
// and the texel is lit; a light with an illumination index lights only its own polygons,
// which sink behind everything else. Models add their shadows through the model pass.

#include <Engine/Rendering/RenderShadows.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/Graphics/TriangleMask.h>

#include <algorithm>
#include <cstring>

ULONG RenderShadows(CWorld &woWorld, CEntity *penViewer, CAnyProjection3D &apr,
                    const FLOATaabbox3D &boxViewer, UBYTE *pubShadowMask,
                    SLONG slShadowWidth, SLONG slShadowHeight, UBYTE ubIllumination)
{
  CRenderer &re = _areRenderers[0];
  re.re_penViewer = penViewer;
  re.re_pcspoViewPolygons = NULL;
  re.re_pwoWorld = &woWorld;
  re.re_prProjection = apr;
  re.re_pdpDrawPort = NULL;
  re.re_boxViewer = boxViewer;
  const FLOAT2D vScreen = apr->pr_boxScreen.Size();
  re.InitClippingRectangle(0, 0, INDEX(vScreen(1)), INDEX(vScreen(2)));
  re.re_bRenderingShadows = TRUE;
  re.re_bDirectionalShadows = apr.IsParallel();
  re.re_bSomeLightExists = FALSE;
  re.re_bSomeDarkExists = FALSE;
  re.re_pubShadow = pubShadowMask;
  re.re_slShadowWidth = slShadowWidth;
  re.re_slShadowHeight = slShadowHeight;
  re.re_ubLightIllum = ubIllumination;
  _bSomeDarkExists = FALSE;

  re.Render();

  ULONG ulResult = 0;
  if (!re.re_bSomeLightExists) {
    ulResult |= RSF_NOTHINGLIT;
  }
  if (!_bSomeDarkExists && !re.re_bSomeDarkExists) {
    ulResult |= RSF_NOTHINGDARK;
  }
  return ulResult;
}

void CRenderer::AddSpansToScene(void)
{
  // a screen larger than the mask writes only what falls inside it
  if (re_iScanLineIndex >= re_slShadowHeight) {
    return;
  }
  UBYTE *pubRow = re_pubShadow + re_iScanLineIndex * re_slShadowWidth;
  SLONG slLeft = re_slShadowWidth;
  for (INDEX iSpan = 0; iSpan < re_aspSpans.Count() && slLeft > 0; iSpan++) {
    const CSpan &sp = re_aspSpans[iSpan];
    const SLONG slWidth = std::min(slLeft, SLONG(PixelColumn(sp.sp_psedRight->sed_xI) - PixelColumn(sp.sp_psedLeft->sed_xI)));
    if (slWidth <= 0) {
      continue;
    }
    const CScreenPolygon &spo = *sp.sp_pspoPolygon;
    const BOOL bLit = (spo.scp_spoScenePolygon.spo_ulFlags & SPOF_BACKGROUND) && spo.scp_ubIllumination == re_ubLightIllum;
    memset(pubRow, bLit ? 255 : 0, slWidth);
    if (bLit) {
      re_bSomeLightExists = TRUE;
    } else {
      re_bSomeDarkExists = TRUE;
    }
    pubRow += slWidth;
    slLeft -= slWidth;
  }
}
