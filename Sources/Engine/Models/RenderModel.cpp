#include <Engine/Models/RenderModel.h>
#include <Engine/Models/ModelData.h>

// No render data exists before the renderer does.
void PrepareModelForRendering(CModelData &md)
{
}

// No scratch arrays exist before the renderer does.
void Models_ClearVertexArrays(void)
{
}
