#pragma once
// Textures the terrain tests install, made with the engine's texture writer: the editor's
// default layer texture that every new terrain takes, and plain ones of any size.

#include "../Base/ResourceTestSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Texture.h>

#include <string>

namespace terraintest {

// The texture file of a w x h picture of one colour (0xRRGGBBAA).
inline std::string TextureBytes(INDEX pixWidth, INDEX pixHeight, COLOR col)
{
  UBYTE *pub = (UBYTE *)AllocMemory(pixWidth * pixHeight * 4);
  for (INDEX i = 0; i < pixWidth * pixHeight; i++) {
    pub[i * 4 + 0] = (UBYTE)(col >> 24);
    pub[i * 4 + 1] = (UBYTE)(col >> 16);
    pub[i * 4 + 2] = (UBYTE)(col >> 8);
    pub[i * 4 + 3] = (UBYTE)col;
  }
  CImageInfo ii;
  ii.Attach(pub, pixWidth, pixHeight, 32);
  CTextureData td;
  td.Create_t(&ii, pixWidth, 15, TRUE);
  CTMemoryStream strm;
  td.Write_t(&strm);
  return streamtest::MemoryStreamData(strm);
}

inline void InstallTexture(const std::string &strName, INDEX pixWidth, INDEX pixHeight, COLOR col)
{
  restest::WriteInstallFile(strName, TextureBytes(pixWidth, pixHeight, col));
}

// The default layer texture, spelled as the engine names it.
inline void InstallDefaultLayerTexture(void)
{
  InstallTexture("Textures/Editor/Default.TEX", 16, 16, 0x808080FFUL);
}

}  // namespace terraintest
