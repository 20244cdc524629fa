#pragma once
// Textures that terrain layers name, made with the engine's texture writer into an application
// directory: the editor's default layer texture and a 64 x 32 atlas for tile layers. The terrain
// tests and the fuzz targets that read terrains share them.

#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Texture.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace terraintex {

const char *const DEFAULT_TEXTURE = "Textures/Editor/Default.TEX";
const char *const TILE_TEXTURE = "Textures/Tiles.tex";

// A texture of that size; its texels (bytes r, g, b, a in memory order) from the function, or a
// pattern that differs from texel to texel.
inline void WriteTexture(const std::string &strAppDir, const char *strName, INDEX pixWidth, INDEX pixHeight,
                         std::function<ULONG(INDEX, INDEX)> fnTexel = nullptr)
{
  UBYTE *pub = (UBYTE *)AllocMemory(pixWidth * pixHeight * 4);
  for (INDEX i = 0; i < pixWidth * pixHeight * 4; i++) {
    pub[i] = (UBYTE)(i * 41 + 7);
  }
  for (INDEX i = 0; fnTexel && i < pixWidth * pixHeight; i++) {
    ((ULONG *)pub)[i] = fnTexel(i % pixWidth, i / pixWidth);
  }
  CImageInfo ii;
  ii.Attach(pub, pixWidth, pixHeight, 32);
  CTextureData td;
  td.Create_t(&ii, pixWidth, 15, TRUE);
  CTMemoryStream strm;
  td.Write_t(&strm);
  void *pv;
  SLONG slSize;
  strm.LockBuffer(&pv, &slSize);
  const std::string strPath = strAppDir + strName;
  const std::string strCommand = "mkdir -p '" + strPath.substr(0, strPath.rfind('/')) + "'";
  FILE *f = system(strCommand.c_str()) == 0 ? fopen(strPath.c_str(), "wb") : NULL;
  if (f == NULL) {
    abort();
  }
  fwrite(pv, 1, (size_t)slSize, f);
  fclose(f);
  strm.UnlockBuffer();
}

// Both textures below the application directory, which ends in a separator.
inline void WriteTextures(const std::string &strAppDir)
{
  WriteTexture(strAppDir, DEFAULT_TEXTURE, 8, 8);
  WriteTexture(strAppDir, TILE_TEXTURE, 64, 32);
}

}  // namespace terraintex
