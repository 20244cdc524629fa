#pragma once
// The model renderer, as far as the graphics device reaches into it: it frees the renderer's
// scratch arrays when a display mode stops. The renderer itself joins with the model subsystem.

#include <Engine/Base/Types.h>

ENGINE_API void Models_ClearVertexArrays(void);   // frees the renderer's scratch arrays
