// Terrain archives from outside: each input is read from a memory stream as a world's terrain
// archive, with the textures its layers name in the target's sandbox; the first terrains of an
// archive that reads are written back, asked for the plane under a point, cut into tiles for a
// near and a far viewer, and have their surface extracted.

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Terrain/TerrainArchive.h>
#include <Engine/Terrain/TerrainExtraction.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include "../../Base/Fuzz/FuzzSandbox.h"
#include "../TerrainTextures.h"

#include <algorithm>
#include <cstdint>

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
  CTMemoryStream strm((void *)data, (SLONG)size, CTStream::OPENMODE_READ);
  CTerrainArchive ta;
  try {
    ta.Read_t(&strm);
    for (INDEX i = 0; i < std::min(ta.tar_atrTerrains.Count(), (INDEX)4); i++) {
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
