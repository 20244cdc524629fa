#include <Engine/Rendering/RenderShadows.h>

#include <cstring>

RenderShadowsFunction *_pRenderShadowsOccluders = NULL;

ULONG RenderShadows(CWorld &woWorld, CEntity *penViewer, CAnyProjection3D &apr,
                    const FLOATaabbox3D &boxViewer, UBYTE *pubShadowMask,
                    SLONG slShadowWidth, SLONG slShadowHeight, UBYTE ubIllumination)
{
  if (_pRenderShadowsOccluders != NULL) {
    return _pRenderShadowsOccluders(woWorld, penViewer, apr, boxViewer, pubShadowMask,
                                    slShadowWidth, slShadowHeight, ubIllumination);
  }
  // with no world renderer there is nothing between a light and its polygon
  const SLONG slTexels = slShadowWidth * slShadowHeight;
  if (slTexels <= 0) {
    return RSF_NOTHINGLIT | RSF_NOTHINGDARK;
  }
  memset(pubShadowMask, 255, slTexels);
  return RSF_NOTHINGDARK;
}
