#include <Engine/Models/RenderModel.h>

// No scratch arrays exist before the renderer does.
void Models_ClearVertexArrays(void)
{
}
