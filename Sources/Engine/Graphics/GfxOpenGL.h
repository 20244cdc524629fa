#pragma once
// The OpenGL side of texture binding and upload, and the multisample effect. The drawing-state
// table and the gfx texture functions call these with an OpenGL context current.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/DrawingState.h>

ENGINE_API void MimicTexParams_OGL(CTexParams &tpLocal);          // the wanted parameters onto the bound name
ENGINE_API void UploadTexture_OGL(ULONG *pulTexture, INDEX pixWidth, INDEX pixHeight, ULONG ulFormat, BOOL bNoDiscard); // levels, completing a non-square chain
ENGINE_API INDEX GetTexturePixRatio_OGL(ULONG ulTexObject);       // binds it; bytes per texel of its level 0
ENGINE_API INDEX GetFormatPixRatio_OGL(ULONG ulFormat);           // bytes per texel of an internal format
ENGINE_API INDEX AdjustDitheringType_OGL(ULONG ulFormat, INDEX iDitheringType); // dithering a texture of that format gets

ENGINE_API void SetTBufferEffect(BOOL bEnable);   // multisample effect on around world rendering
ENGINE_API extern BOOL _TBCapability;             // set by the host: contexts publish the multisample effect
ENGINE_API extern BOOL glbUsingVARs;              // cleared with every context
