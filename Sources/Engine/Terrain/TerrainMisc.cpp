#include <Engine/Terrain/TerrainMisc.h>

#include <Engine/Base/Memory.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Functions.h>

#include <algorithm>
#include <cstring>

// Top maps hold the colours of the layers with the holes of the edge map in their alpha.
void CreateTopMap(CTextureData &td, INDEX iWidth, INDEX iHeight)
{
  td.td_mexWidth = iWidth;
  td.td_mexHeight = iHeight;
  td.td_ulFlags = TEX_ALPHACHANNEL | TEX_STATIC;
  td.td_pulFrames = NULL;
  td.td_ctFrames = 1;
  td.td_iFirstMip = 0;
  td.td_ctFineMips = FloorLog2(std::min(iWidth, iHeight)) + 1;
  td.td_iFrameBytes = GetMipmapOffset(td.td_ctFineMips, iWidth, iHeight) * 4;
  td.td_ulFormat = TS.ts_ulRGBA8;
}

// Shadow maps and thumbnails are opaque.
void CreateTexture(CTextureData &td, INDEX iWidth, INDEX iHeight, ULONG ulFlags)
{
  FreeMemory(td.td_pulFrames);
  CreateTopMap(td, iWidth, iHeight);
  td.td_ulFlags = ulFlags;
  td.td_ulFormat = TS.ts_ulRGB8;
  td.td_pulFrames = (ULONG *)AllocMemory(td.td_iFrameBytes);
  memset(td.td_pulFrames, 0, td.td_iFrameBytes);
}
