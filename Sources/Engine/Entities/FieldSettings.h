#pragma once
// How a field brush is drawn while the editor shows field brushes: one texture in one colour.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/Texture.h>

class ENGINE_API CFieldSettings {
public:
  CTextureObject fs_toTexture;           // laid on every polygon of the field
  COLOR fs_colColor;                     // its colour

  CFieldSettings(void) : fs_colColor(0xFFFFFFFFUL) {}
};
