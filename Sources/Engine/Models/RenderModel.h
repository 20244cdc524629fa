#pragma once
// The model renderer, as far as others reach into it: reading a model prepares it for rendering,
// and the graphics device frees the renderer's scratch arrays when a display mode stops. The
// renderer itself joins with the model subsystem; until then preparing builds no render data,
// so a model counts no render vertices or triangles.

#include <Engine/Base/Types.h>

class CModelData;

ENGINE_API void PrepareModelForRendering(CModelData &md); // render data of every mip, once
ENGINE_API void Models_ClearVertexArrays(void);   // frees the renderer's scratch arrays
