#pragma once
// The built-in shader that draws skeletal surfaces into a shadow mask. It needs no shader file
// or library: a mask pass puts the two functions into the renderer's own shader object, and
// every surface of the pass is drawn with it. Texture 0 over UV map 0 decides, by its alpha,
// which pixels a triangle darkens; without either, or with an effect texture, all of them.

#include <Engine/Base/Types.h>

class ShaderDesc;

ENGINE_API void InternalShader_Mask(void);                    // draws the current surface into the mask
ENGINE_API void InternalShaderDesc_Mask(ShaderDesc &shDesc);  // one texture and one UV map
