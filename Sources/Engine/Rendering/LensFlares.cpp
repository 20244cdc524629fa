#include <Engine/Rendering/LensFlares.h>

void DeleteLensFlare(CLightSource *pls)
{
}
