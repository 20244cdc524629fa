#include <Engine/Graphics/Fog.h>

ULONG _fog_ulTexture = 0;
ULONG _haze_ulTexture = 0;
INDEX _fog_pixSizeH = 0;
INDEX _fog_pixSizeL = 0;
INDEX _haze_pixSize = 0;

void StopFog(void)
{
}

void StopHaze(void)
{
}
