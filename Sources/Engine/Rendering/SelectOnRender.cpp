#include <Engine/Rendering/SelectOnRender.h>

CSelection<CEntity, 0x1> *_pselenSelectOnRender = NULL;

void InitSelectOnRender(INDEX pixSizeI, INDEX pixSizeJ)
{
}

void EndSelectOnRender(void)
{
}

void SelectEntityOnRender(CAnyProjection3D &prProjection, CEntity &en)
{
}
