#pragma once
// The stock of CTextureData resources.

#include <Engine/Templates/Stock.h>
#include <Engine/Graphics/Texture.h>

class ENGINE_API CStock_CTextureData : public CStock<CTextureData, CNameTable_CTextureData> {};

ENGINE_API extern CStock_CTextureData *_pTextureStock;   // made at engine start-up, NULL after shut-down
