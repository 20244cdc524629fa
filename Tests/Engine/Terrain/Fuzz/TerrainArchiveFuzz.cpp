// Terrain archives from outside: each input is read from a memory stream as a world's terrain
// archive of at most two terrains, with the textures its layers name in the target's sandbox;
// the terrains of an archive that reads are written back, asked for the plane under a point,
// cut into tiles for a near and a far viewer, and have their surface extracted. Their top maps
// are baked at 64 texels a side: at the default 256 the bakes were most of an input's time,
// and the smaller maps run the same code (a tile layer still gets a block of texels a quad
// on tiles of up to 32 quads at the finer levels, and none, the case the bake also handles,
// on wider areas).

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Terrain/TerrainArchive.h>
#include <Engine/Terrain/TerrainExtraction.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include "../../Base/Fuzz/FuzzSandbox.h"
#include "../TerrainTextures.h"

#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <vector>

static SQUAD FrozenCounter(void) { return 0; }

// Every terrain is made with default shadow and shading maps of 255 x 255 texels, which its
// read then frees for maps of the archive's size. Blocks that large (with AddressSanitizer's
// red zones) come to its allocator straight from the system and go back to it when freed, and
// that mapping and unmapping, with the page faults and flushes it brings, took three quarters
// of an input's time. So the engine's blocks of 64 KB and more are kept here once freed,
// poisoned (a use after free is still reported), and handed out again for a request of the
// same size; the rest goes on to the engine's own functions, for which this program's
// definitions stand in.
namespace {
constexpr size_t LARGE_BLOCK = 64 * 1024;
constexpr int KEPT_BLOCKS = 8;
struct KeptBlock {
  void *pv;
  size_t size;
};
KeptBlock _akbKept[KEPT_BLOCKS];
int _ctKept = 0;

template <class Function>
Function Engine(const char *strName)
{
  static_assert(sizeof(Function) == sizeof(void *));
  return (Function)dlsym(RTLD_NEXT, strName);
}

void *Reused(INDEX memsize)
{
  if (memsize < (INDEX)LARGE_BLOCK) {
    return NULL;
  }
  for (int i = 0; i < _ctKept; i++) {
    if (_akbKept[i].size == (size_t)memsize) {
      void *pv = _akbKept[i].pv;
      _akbKept[i] = _akbKept[--_ctKept];
      ASAN_UNPOISON_MEMORY_REGION(pv, (size_t)memsize);
      return pv;
    }
  }
  return NULL;
}
}  // namespace

void *AllocMemory(INDEX memsize)
{
  static auto *pEngine = Engine<void *(*)(INDEX)>("_Z11AllocMemoryi");
  void *pv = Reused(memsize);
  return pv != NULL ? pv : pEngine(memsize);
}

void FreeMemory(void *pv)
{
  static auto *pEngine = Engine<void (*)(void *)>("_Z10FreeMemoryPv");
  const size_t size = pv != NULL ? __sanitizer_get_allocated_size(pv) : 0;
  if (size < LARGE_BLOCK || _ctKept == KEPT_BLOCKS) {
    pEngine(pv);
    return;
  }
  ASAN_POISON_MEMORY_REGION(pv, size);
  _akbKept[_ctKept++] = KeptBlock{pv, size};
}

// Every terrain an input makes takes its default shading map, 127 KB, zeroed: with
// AddressSanitizer's default quarantine of 256 MB each came in pages never touched before.
// 16 MB of freed memory held back is still tens of inputs' worth, so a use after free within an
// input is caught as before; the runner's options come on top.
extern "C" const char *__asan_default_options(void)
{
  return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pTextureStock = new CStock_CTextureData;
  // the textures are written through memory streams, each of which would otherwise reserve the
  // default 128 MB
  _ulMaxLenghtOfSavingFile = 1 << 20;
  terraintex::WriteTextures(fuzz::SandboxDir());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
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
  // the stream read holds just the input
  _ulMaxLenghtOfSavingFile = 1;
  CTMemoryStream strm((void *)aub.data(), (SLONG)size, CTStream::OPENMODE_READ);
  CTerrainArchive ta;
  try {
    ta.Read_t(&strm);
    for (INDEX i = 0; i < ta.tar_atrTerrains.Count(); i++) {
      CTerrain &tr = ta.tar_atrTerrains[i];
      tr.GetPlaneFromPoint(FLOAT3D(3.5f, 0.0f, 2.25f));
      // A terrain written back is its input's bytes and the shadow maps, which an old version
      // makes of its heights: room for those and the chunk ids around them.
      _ulMaxLenghtOfSavingFile = (ULONG)size + tr.GetShadowMapWidth() * tr.GetShadowMapHeight() * 4 +
                                 tr.GetShadingMapWidth() * tr.GetShadingMapHeight() * 2 + 4096;
      CTMemoryStream strmOut;
      tr.Write_t(&strmOut);
      tr.SetGlobalTopMapSize(64);
      tr.SetTileTopMapSize(64);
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
