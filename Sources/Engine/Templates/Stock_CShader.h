#pragma once
// The stock of CShader resources.

#include <Engine/Templates/Stock.h>
#include <Engine/Graphics/Shader.h>

class ENGINE_API CStock_CShader : public CStock<CShader, CNameTable_CShader> {};

ENGINE_API extern CStock_CShader *_pShaderStock;   // made at engine start-up, NULL after shut-down
