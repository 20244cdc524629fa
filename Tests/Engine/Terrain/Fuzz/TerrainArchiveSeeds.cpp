// Writes the seed corpus of TerrainArchiveFuzz: terrain archives the engine writes, of 5 x 5,
// 9 x 9 and 33 x 33 terrains with normal and tile layers, with and without an edge map.
//   TerrainArchiveSeeds <dir>

#include "../../FuzzSeedSupport.h"
#include "../../Base/Fuzz/FuzzSandbox.h"
#include "../TerrainTextures.h"

#include <Engine/Base/Timer.h>
#include <Engine/Terrain/TerrainArchive.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <cstdio>
#include <string>

static SQUAD FrozenCounter(void) { return 0; }

// A terrain with a few heights, edges and shadow texels set, its default layer and a tile layer.
static void MakeTerrain(CTerrain &tr, INDEX iSize, BOOL bEdges)
{
  tr.CreateEmptyTerrain_t(iSize, iSize);
  for (INDEX i = 0; i < iSize * iSize; i += 3) {
    tr.te_puwHeightMap[i] = (UWORD)(i * 97);
    tr.te_pubEdgeMap[i] = (UBYTE)(i % 2 ? 255 : 0);
  }
  tr.te_tdShadowMap.td_pulFrames[0] = 0x80604020UL;
  CTerrainLayer &tl = tr.AddLayer_t(CTFileName(CTString(terraintex::TILE_TEXTURE)), LT_TILE, FALSE);
  tl.SetTilesPerRow(2);
  tl.tl_pubMask[iSize + 1] = 0x85;
  if (!bEdges) {
    tr.ClearEdgeMap();
  }
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: TerrainArchiveSeeds <dir>\n");
    return 1;
  }
  fuzz::EnableStreamsInSandbox();
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pTextureStock = new CStock_CTextureData;
  terraintex::WriteTextures(fuzz::SandboxDir());
  try {
    const struct {
      const char *strName;
      INDEX iSize;
      BOOL bEdges;
    } aSeeds[] = {
      {"terrain5", 5, TRUE}, {"terrain9", 9, TRUE}, {"terrain33", 33, TRUE}, {"terrain9-no-edges", 9, FALSE},
    };
    for (const auto &s : aSeeds) {
      CTerrainArchive ta;
      MakeTerrain(*ta.tar_atrTerrains.New(1), s.iSize, s.bEdges);
      CTMemoryStream strm;
      ta.Write_t(&strm);
      SaveSeed(argv[1], s.strName, strm);
    }
    // two terrains, the second with finer shadow maps, and an empty archive
    CTerrainArchive taTwo;
    MakeTerrain(*taTwo.tar_atrTerrains.New(1), 5, TRUE);
    CTerrain &trFine = *taTwo.tar_atrTerrains.New(1);
    MakeTerrain(trFine, 9, FALSE);
    trFine.SetShadowMapsSize(3, 1);
    CTMemoryStream strmTwo;
    taTwo.Write_t(&strmTwo);
    SaveSeed(argv[1], "two-terrains", strmTwo);
    CTerrainArchive taEmpty;
    CTMemoryStream strmEmpty;
    taEmpty.Write_t(&strmEmpty);
    SaveSeed(argv[1], "empty", strmEmpty);
  } catch (char *strError) {
    fprintf(stderr, "TerrainArchiveSeeds: %s\n", strError);
    return 1;
  }
  return 0;
}
