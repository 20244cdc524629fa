#include <Engine/Ska/MaskShader.h>

void InternalShader_Mask(void)
{
}

void InternalShaderDesc_Mask(ShaderDesc &shDesc)
{
}
