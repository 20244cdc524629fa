// A polygon's shadows after its brush moved: the layers its lights made no longer fit.

#include <Engine/Brushes/Brush.h>

void CBrushPolygon::DiscardShadows(void)
{
  // the layers join with the shadow maps; what is cached goes and the map is sized again
  bpo_smShadowMap.Uncache();
  bpo_smShadowMap.InitializeShadowMap();
}
