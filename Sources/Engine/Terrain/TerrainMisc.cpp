#include <Engine/Terrain/TerrainMisc.h>

#include <Engine/Base/Memory.h>
#include <Engine/Graphics/BitmapFilters.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Functions.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Terrain/Terrain.h>

#include <algorithm>
#include <cstring>
#include <utility>

// The bakes' loops over texels vectorise at -O3; their arithmetic is all integer.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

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
}

/*----------------------------------------------------------------- the bake's buffer */

ULONG *_pulSharedTopMap = NULL;
SLONG _slSharedTopMapSize = 0;
INDEX ctGlobalTopMaps = 0;
INDEX ctGeneratedTopMaps = 0;

void PrepareSharedTopMapMemory(CTextureData *ptdTopMap, INDEX iTile)
{
  const SLONG slFrameBytes = ptdTopMap->td_iFrameBytes;
  // the global map is baked seldom: it is not worth holding its size for every tile
  if (iTile == -1 && _slSharedTopMapSize < slFrameBytes) {
    ptdTopMap->td_pulFrames = (ULONG *)AllocMemory(slFrameBytes);
    return;
  }
  if (_slSharedTopMapSize < slFrameBytes) {
    FreeMemory(_pulSharedTopMap);
    _pulSharedTopMap = (ULONG *)AllocMemory(slFrameBytes);
    _slSharedTopMapSize = slFrameBytes;
  }
  ptdTopMap->td_pulFrames = _pulSharedTopMap;
}

void FreeSharedTopMapMemory(CTextureData *ptdTopMap, INDEX iTile)
{
  if (ptdTopMap->td_pulFrames != _pulSharedTopMap) {
    FreeMemory(ptdTopMap->td_pulFrames);
  }
  ptdTopMap->td_pulFrames = NULL;
}

/*----------------------------------------------------------------- baking */

namespace {

const INDEX TOPMAP_DITHER = 4;        // ordered dither of the chain before the upload

// The column tables of a normal layer's bake, grown to the widest and kept: freed after each
// bake, their pages would go back to the system and come again as a page fault each.
CStaticArray<INDEX> _aiBakeColumns;
const UBYTE MIN_TILE_ALPHA = 128;     // atlas texels at or below it are holes of the tile

// Where a top map lies on the height map and how its texels step over it.
struct TopMapArea {
  INDEX tma_iFirstX, tma_iFirstZ;     // its first vertex
  INDEX tma_ctQuadsX, tma_ctQuadsZ;   // quads across and down
  SLONG tma_slStepX, tma_slStepZ;     // height-map step per top-map texel, 16.16 fixed point
};

// One level of a layer texture's first frame.
struct TextureLevel {
  const ULONG *tlv_pulTexels;
  INDEX tlv_pixWidth, tlv_pixHeight;
};

// The level asked for, or the smallest one the frame holds when it holds fewer; NULL texels
// when the texture has no frame in memory.
TextureLevel LevelOf(const CTextureData *ptd, INDEX iLevel)
{
  TextureLevel tlv = {NULL, 0, 0};
  if (ptd == NULL || ptd->td_pulFrames == NULL) {
    return tlv;
  }
  const INDEX pixWidth = ptd->GetPixWidth(), pixHeight = ptd->GetPixHeight();
  const INDEX ctFramePixels = ptd->td_iFrameBytes / 4;
  iLevel = std::clamp(iLevel, (INDEX)0, FloorLog2(std::min(pixWidth, pixHeight)));
  for (; iLevel >= 0; iLevel--) {
    const INDEX pixLevelWidth = std::max(pixWidth >> iLevel, (INDEX)1);
    const INDEX pixLevelHeight = std::max(pixHeight >> iLevel, (INDEX)1);
    const INDEX iOffset = GetMipmapOffset(iLevel, pixWidth, pixHeight);
    if (iOffset + pixLevelWidth * pixLevelHeight <= ctFramePixels) {
      tlv.tlv_pulTexels = ptd->td_pulFrames + iOffset;
      tlv.tlv_pixWidth = pixLevelWidth;
      tlv.tlv_pixHeight = pixLevelHeight;
      return tlv;
    }
  }
  return tlv;
}

inline ULONG ChannelOf(ULONG ulTexel, INDEX iChannel)
{
  return (ulTexel >> (8 * iChannel)) & 0xFF;
}

// A normal layer: its texture, repeated, weighted by the mask sampled bilinearly under each
// texel; the alpha becomes the edge map, so that holes are cut out by the alpha test.
void BakeNormalLayer(const CTerrain &tr, const CTerrainLayer &tl, const TopMapArea &area, ULONG *pulTopMap,
                     INDEX pixWidth, INDEX pixHeight)
{
  const CTextureData *ptd = tl.tl_ptdTexture;
  if (ptd == NULL || ptd->td_pulFrames == NULL) {
    return;
  }
  const INDEX pixTexWidth = ptd->GetPixWidth(), pixTexHeight = ptd->GetPixHeight();
  // (a scale that no float conversion can take repeats once)
  const FLOAT fRepeats = area.tma_ctQuadsX * tl.tl_afParams[2].tlp_f;
  const INDEX ctRepeats = fRepeats >= 1.0f ? (INDEX)std::min(fRepeats, 1e6f) : 1;
  const INDEX iLevel = std::max(FloorLog2(pixTexWidth / std::max(pixTexWidth / ctRepeats, (INDEX)1)),
                                FloorLog2(pixTexHeight / std::max(pixTexHeight / ctRepeats, (INDEX)1)));
  const INDEX iWrapMask = std::max(pixTexWidth / ctRepeats, (INDEX)1) - 1;
  const TextureLevel tlv = LevelOf(ptd, iLevel);
  if (tlv.tlv_pulTexels == NULL) {
    return;
  }

  const INDEX iMapWidth = tr.te_iHeightMapWidth;
  const INDEX iLastX = iMapWidth - 1, iLastZ = tr.te_iHeightMapHeight - 1;
  // What a column reads is the same on every row: its two mask columns, the fraction between
  // them and its texture column, worked out once. The rows between two mask rows read the
  // same four mask bytes and the same edge byte for a texel: its blend along x at both mask
  // rows (the mask's top and bottom, 128 x mask) and its edge, in the alpha's place, are
  // worked out once for them, and each row only blends along z. The texels of a row are laid
  // out in the order the columns read them.
  if (_aiBakeColumns.Count() < pixWidth * 7) {
    _aiBakeColumns.Clear();
    _aiBakeColumns.New(pixWidth * 7);
  }
  INDEX *aiColumns = &_aiBakeColumns[0];
  INDEX *aiX0 = aiColumns, *aiFracX = aiColumns + pixWidth, *aiTexColumn = aiColumns + 2 * pixWidth;
  SLONG *aslTop = (SLONG *)(aiColumns + 3 * pixWidth), *aslBottom = (SLONG *)(aiColumns + 4 * pixWidth);
  ULONG *aulTexels = (ULONG *)(aiColumns + 5 * pixWidth), *aulEdges = (ULONG *)(aiColumns + 6 * pixWidth);
  for (INDEX i = 0; i < pixWidth; i++) {
    const SLONG slX = i * area.tma_slStepX;
    aiX0[i] = std::min(area.tma_iFirstX + (INDEX)(slX >> 16), iLastX);
    aiFracX[i] = slX & 0xFFFF;
    // (columns that the wrap would take past a narrower level wrap inside it)
    aiTexColumn[i] = i & iWrapMask;
    if (aiTexColumn[i] >= tlv.tlv_pixWidth) {
      aiTexColumn[i] %= tlv.tlv_pixWidth;
    }
  }
  INDEX iBlendedZ0 = -1, iBlendedZ1 = -1;
  for (INDEX j = 0; j < pixHeight; j++) {
    const SLONG slZ = j * area.tma_slStepZ;
    const INDEX iZ0 = std::min(area.tma_iFirstZ + (INDEX)(slZ >> 16), iLastZ);
    const INDEX iZ1 = std::min(iZ0 + 1, iLastZ);
    const SLONG slFracZ = slZ & 0xFFFF;
    const UBYTE *pubEdges = tr.te_pubEdgeMap + iZ0 * iMapWidth;
    ULONG *pulDst = pulTopMap + j * pixWidth;
    if (iZ0 != iBlendedZ0 || iZ1 != iBlendedZ1) {
      iBlendedZ0 = iZ0;
      iBlendedZ1 = iZ1;
      const UBYTE *pubRow0 = tl.tl_pubMask + iZ0 * iMapWidth, *pubRow1 = tl.tl_pubMask + iZ1 * iMapWidth;
      for (INDEX i = 0; i < pixWidth; i++) {
        const INDEX iX0 = aiX0[i], iX1 = std::min(iX0 + 1, iLastX);
        const SLONG slFracX = aiFracX[i];
        // 256 x mask, 0 to 65280, in integers: the rows at 128 x, their blend at twice that
        aslTop[i] = 128 * pubRow0[iX0] + ((pubRow0[iX1] - pubRow0[iX0]) * slFracX >> 9);
        aslBottom[i] = 128 * pubRow1[iX0] + ((pubRow1[iX1] - pubRow1[iX0]) * slFracX >> 9);
        aulEdges[i] = (ULONG)pubEdges[iX0] << 24;
      }
    }
    INDEX iTexRow = j & iWrapMask;
    if (iTexRow >= tlv.tlv_pixHeight) {
      iTexRow %= tlv.tlv_pixHeight;
    }
    const ULONG *pulRow = tlv.tlv_pulTexels + iTexRow * tlv.tlv_pixWidth;
    for (INDEX i = 0; i < pixWidth; i++) {
      aulTexels[i] = pulRow[aiTexColumn[i]];
    }
    // Each channel c becomes c + ((texel - c) x alpha >> 16), the weight 0 to 65280; written
    // as (c x (65536 - alpha) + texel x alpha) >> 16, the same value, it stays unsigned and
    // the three channels' multiplications run side by side. Where the layer covers nothing
    // its weight is 0, and the colour below stays as it is. (The rows differ by 32,640 at
    // most, so their difference times the 16-bit fraction stays within 32 bits.)
    for (INDEX i = 0; i < pixWidth; i++) {
      const SLONG slTop = aslTop[i];
      const ULONG ulAlpha = (ULONG)(((aslBottom[i] - slTop) * slFracZ >> 15) + 2 * slTop);
      const ULONG ulKeep = 65536 - ulAlpha;
      const ULONG ulOld = pulDst[i], ulTexel = aulTexels[i];
      auto Blend = [&](INDEX iChannel) {
        return (ChannelOf(ulOld, iChannel) * ulKeep + ChannelOf(ulTexel, iChannel) * ulAlpha) >> 16;
      };
      pulDst[i] = aulEdges[i] | Blend(0) | Blend(1) << 8 | Blend(2) << 16;
    }
  }
}

// A tile layer: each quad whose code places a tile gets that atlas tile copied onto its square
// block of texels, read in the direction its mirror and exchange bits give; texels of the tile
// at or below MIN_TILE_ALPHA leave what the layers below put there.
void BakeTileLayer(const CTerrain &tr, const CTerrainLayer &tl, const TopMapArea &area, ULONG *pulTopMap,
                   INDEX pixWidth, INDEX pixHeight)
{
  const CTextureData *ptd = tl.tl_ptdTexture;
  if (ptd == NULL || ptd->td_pulFrames == NULL || tl.tl_ctTilesX < 1 ||
      area.tma_ctQuadsX < 1 || area.tma_ctQuadsZ < 1) {
    return;
  }
  const INDEX pixBlock = std::min(pixWidth / area.tma_ctQuadsX, pixHeight / area.tma_ctQuadsZ);
  if (pixBlock == 0) {
    return;
  }
  const TextureLevel tlv = LevelOf(ptd, FloorLog2(ptd->GetPixWidth() / tl.tl_ctTilesX / pixBlock));
  if (tlv.tlv_pulTexels == NULL) {
    return;
  }
  const INDEX iLevel = FloorLog2(ptd->GetPixWidth() / tlv.tlv_pixWidth);
  const INDEX pixTile = tl.tl_iTileSize >> iLevel;

  for (INDEX iQuadZ = 0; iQuadZ < area.tma_ctQuadsZ; iQuadZ++) {
    for (INDEX iQuadX = 0; iQuadX < area.tma_ctQuadsX; iQuadX++) {
      const INDEX iVertex = area.tma_iFirstX + iQuadX + (area.tma_iFirstZ + iQuadZ) * tr.te_iHeightMapWidth;
      const UBYTE ubCode = tl.tl_pubMask[iVertex];
      const INDEX iTile = ubCode & TLC_TILE;
      const INDEX iColumn = iTile % tl.tl_ctTilesX, iRow = iTile / tl.tl_ctTilesX;
      // a tile past the atlas's rows has no texels to give
      if (!(ubCode & TLC_PLACED) || iRow >= tl.tl_ctTilesZ) {
        continue;
      }
      const INDEX pixOriginX = iColumn * pixTile, pixOriginY = iRow * pixTile;
      ULONG *pulBlock = pulTopMap + iQuadZ * pixBlock * pixWidth + iQuadX * pixBlock;
      for (INDEX v = 0; v < pixBlock; v++) {
        for (INDEX u = 0; u < pixBlock; u++) {
          INDEX iTileX = u, iTileY = v;
          if (ubCode & TLC_SWAP_DIAGONAL) {
            std::swap(iTileX, iTileY);
          }
          if (ubCode & TLC_MIRROR_U) {
            iTileX = pixTile - 1 - iTileX;
          }
          if (ubCode & TLC_MIRROR_V) {
            iTileY = pixTile - 1 - iTileY;
          }
          // a block wider than the tile reads on from the tile's origin, as far as the texture goes
          const INDEX pixX = pixOriginX + iTileX, pixY = pixOriginY + iTileY;
          if (pixX < 0 || pixY < 0 || pixX >= tlv.tlv_pixWidth || pixY >= tlv.tlv_pixHeight) {
            continue;
          }
          const ULONG ulTexel = tlv.tlv_pulTexels[pixX + pixY * tlv.tlv_pixWidth];
          if (ChannelOf(ulTexel, 3) > MIN_TILE_ALPHA) {
            pulBlock[u + v * pixWidth] = ulTexel;
          }
        }
      }
    }
  }
}

}  // namespace

// The rectangle is not used: a top map is always baked whole.
void CTerrain::UpdateTopMap(INDEX iTile, Rect *prcDest)
{
  // without maps or tiles there is no area to bake
  if (te_pubEdgeMap == NULL || te_ctTilesX < 1 || te_ctTilesZ < 1 || iTile < -1 || iTile >= te_ctTiles) {
    return;
  }
  CTextureData *ptdTopMap;
  TopMapArea area;
  if (iTile == -1) {
    ptdTopMap = &te_tdGlobalTopMap;
    area.tma_iFirstX = 0;
    area.tma_iFirstZ = 0;
    area.tma_ctQuadsX = te_ctQuadsPerTileRow * te_ctTilesX;
    area.tma_ctQuadsZ = te_ctQuadsPerTileRow * te_ctTilesZ;
  } else {
    const CTerrainTile &tt = te_atiTiles[iTile];
    if (tt.tt_iLod < 0 || tt.tt_iArrayIndex < 0) {
      return;
    }
    ptdTopMap = te_aahArrayHolders[tt.tt_iLod].ah_ataArrays[tt.tt_iArrayIndex].ta_ptdTopMap;
    if (ptdTopMap == NULL) {
      return;
    }
    area.tma_iFirstX = tt.tt_iMapX * te_ctQuadsPerTileRow;
    area.tma_iFirstZ = tt.tt_iMapZ * te_ctQuadsPerTileRow;
    area.tma_ctQuadsX = te_ctQuadsPerTileRow;
    area.tma_ctQuadsZ = te_ctQuadsPerTileRow;
  }
  const INDEX pixWidth = ptdTopMap->GetPixWidth(), pixHeight = ptdTopMap->GetPixHeight();
  if (pixWidth < 1 || pixHeight < 1) {
    return;
  }
  // the whole map's step, for a tile's map divided so that the tile's quads span all of it
  area.tma_slStepX = ((SLONG)(te_iHeightMapWidth - 1) << 16) / std::max(pixWidth - 1, (INDEX)1);
  area.tma_slStepZ = ((SLONG)(te_iHeightMapHeight - 1) << 16) / std::max(pixHeight - 1, (INDEX)1);
  if (iTile == -1) {
    ctGlobalTopMaps++;
  } else {
    ctGeneratedTopMaps++;
    area.tma_slStepX /= te_ctTilesX;
    area.tma_slStepZ /= te_ctTilesZ;
  }

  PrepareSharedTopMapMemory(ptdTopMap, iTile);
  ULONG *pulTopMap = ptdTopMap->td_pulFrames;
  // the buffer still holds the last bake, of another area: what no layer covers is black and a hole
  memset(pulTopMap, 0, (size_t)pixWidth * pixHeight * 4);
  for (INDEX iLayer = 0; iLayer < te_atlLayers.Count(); iLayer++) {
    const CTerrainLayer &tl = te_atlLayers[iLayer];
    if (!tl.tl_bVisible) {
      continue;
    }
    if (tl.tl_ltType == LT_TILE) {
      BakeTileLayer(*this, tl, area, pulTopMap, pixWidth, pixHeight);
    } else if (tl.tl_ltType == LT_NORMAL) {
      BakeNormalLayer(*this, tl, area, pulTopMap, pixWidth, pixHeight);
    }
  }

  MakeMipmaps(FloorLog2(std::min(pixWidth, pixHeight)) + 1, pulTopMap, pixWidth, pixHeight, 0);
  DitherMipmaps(TOPMAP_DITHER, pulTopMap, pulTopMap, pixWidth, pixHeight);
  ptdTopMap->SetAsCurrent(0, TRUE);
  FreeSharedTopMapMemory(ptdTopMap, iTile);
}
