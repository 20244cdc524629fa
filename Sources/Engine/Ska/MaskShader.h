#pragma once
// The built-in shader that draws skeletal surfaces into a shadow mask. It needs no shader file
// or library: a mask pass puts the two functions into the renderer's own shader object.
// Skeletal surfaces are not drawn yet, so both functions leave everything as it is.

#include <Engine/Base/Types.h>

class ShaderDesc;

ENGINE_API void InternalShader_Mask(void);                    // draws the current surface into the mask
ENGINE_API void InternalShaderDesc_Mask(ShaderDesc &shDesc);  // describes it: no textures, maps, colours
