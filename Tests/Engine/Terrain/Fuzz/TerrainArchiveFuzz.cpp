// Terrain archives from outside: each input is read from a memory stream as a world's terrain
// archive of at most two terrains, with the textures its layers name in the target's sandbox;
// the terrains of an archive that reads are written back, asked for the plane under a point,
// cut into tiles for a near and a far viewer, and have their surface extracted.

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Terrain/TerrainArchive.h>
#include <Engine/Terrain/TerrainExtraction.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include "../../Base/Fuzz/FuzzSandbox.h"
#include "../TerrainTextures.h"

#include <algorithm>
#include <cstdint>
#include <vector>

static SQUAD FrozenCounter(void) { return 0; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pTextureStock = new CStock_CTextureData;
  terraintex::WriteTextures(fuzz::SandboxDir());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  // A terrain written back is its input's bytes and the empty shadow maps an old version makes
  // of its heights: at most 128 x 128 texels and their shading map.
  _ulMaxLenghtOfSavingFile = (ULONG)size + (1 << 18);
  // Each terrain an archive counts is made with the default maps before it is read (twice a
  // quarter of a megabyte of shadow map, with the archive's spare element): an input is read
  // with at most two, the count's checks against the stream's size staying as they are.
  std::vector<uint8_t> aub(data, data + size);
  if (size >= 8) {
    const INDEX ctTerrains = (INDEX)(aub[4] | aub[5] << 8 | aub[6] << 16 | (uint32_t)aub[7] << 24);
    if (ctTerrains > 2) {
      aub[4] = 2;
      aub[5] = aub[6] = aub[7] = 0;
    }
  }
  CTMemoryStream strm((void *)aub.data(), (SLONG)size, CTStream::OPENMODE_READ);
  CTerrainArchive ta;
  try {
    ta.Read_t(&strm);
    for (INDEX i = 0; i < ta.tar_atrTerrains.Count(); i++) {
      CTerrain &tr = ta.tar_atrTerrains[i];
      tr.GetPlaneFromPoint(FLOAT3D(3.5f, 0.0f, 2.25f));
      CTMemoryStream strmOut;
      tr.Write_t(&strmOut);
      _vViewerAbs = FLOAT3D(3.5f, 0.0f, 2.25f);
      tr.ReBuildTerrain(FALSE);
      _vViewerAbs = FLOAT3D(100.0f, 0.0f, 0.0f);
      tr.ReGenerate();
      FLOATaabbox3D box;
      tr.GetAllTerrainBBox(box);
      GFXVertex4 *av;
      INDEX *ai, ctVertices, ctIndices;
      ExtractPolygonsInBox(&tr, box, &av, &ai, ctVertices, ctIndices, FALSE);
      FindTilesInBox(&tr, box);
    }
  } catch (char *) {
  }
  return 0;
}
