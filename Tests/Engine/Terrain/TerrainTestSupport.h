#pragma once
// Textures the terrain tests install, made with the engine's texture writer: the editor's
// default layer texture that every new terrain takes, and others of any size.

#include "../Base/ResourceTestSupport.h"
#include "TerrainTextures.h"

#include <functional>
#include <string>

namespace terraintest {

inline void InstallTexture(const std::string &strName, INDEX pixWidth, INDEX pixHeight,
                           std::function<ULONG(INDEX, INDEX)> fnTexel = nullptr)
{
  terraintex::WriteTexture(streamtest::InstallDir(), strName.c_str(), pixWidth, pixHeight, fnTexel);
}

// The default layer texture, spelled as the engine names it.
inline void InstallDefaultLayerTexture(void)
{
  InstallTexture(terraintex::DEFAULT_TEXTURE, 16, 16);
}

}  // namespace terraintest
