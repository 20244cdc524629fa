#include <Engine/Rendering/LensFlares.h>

void DeleteLensFlare(CLightSource *pls)
{
}

void CheckDelayedDepthPoints(const CDrawPort *pdp, INDEX iMirrorLevel)
{
}
