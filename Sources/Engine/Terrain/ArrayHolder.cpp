/*
 * Hands out slots of tile geometry by index, takes them back and adds up their memory.
 * GetNewArrays looks on the free stack before it grows the pool, and FreeArrays feeds that stack.
 * Emptying runs from the slot down to its layers and resets counts only. The owner has to set
 * ah_ptrTerrain and ah_iLod before the first slot is asked for, since a new slot's top map depends
 * on both.
 */
#include <Engine/Terrain/ArrayHolder.h>

#include <Engine/Graphics/Texture.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainMisc.h>

namespace {

// What GetUsedMemory counts per record: the holder, a slot, and an element of each kind.
const SLONG HOLDER_BYTES = 40;
const SLONG SLOT_BYTES = 100;
const SLONG VERTEX_BYTES = 20;
const SLONG TEXCOORD_BYTES = 8;
const SLONG INDEX_BYTES = 4;
const SLONG COLOR_BYTES = 4;

// Elements allocated, used or not; the spare element of every block is not counted.
template<class Type>
SLONG Allocated(const CStaticStackArray<Type> &a)
{
  return a.sa_ctElements;
}

}  // namespace

void TileLayer::Empty(void)
{
  tly_aiIndices.PopAll();
  tly_acolColors.PopAll();
  tly_auvTexCoords.PopAll();
  tly_avVertices.PopAll();
}

void TileArrays::Empty(void)
{
  // The layers go first: once ta_atlyLayers is popped its count is 0 and this loop would reach
  // none of them, leaving old geometry in layers that are later pushed again.
  for (INDEX i = 0; i < ta_atlyLayers.Count(); i++) {
    ta_atlyLayers[i].Empty();
  }
  ta_avVertices.PopAll();
  ta_auvTexCoords.PopAll();
  ta_auvShadowMapTC.PopAll();
  ta_auvDetailTC.PopAll();
  ta_aiIndices.PopAll();
  ta_atlyLayers.PopAll();
}

CArrayHolder::CArrayHolder(void)
  : ah_ptrTerrain(NULL), ah_iLod(0)
{
  ah_ataArrays.SetAllocationStep(256);
  ah_aiFreeArrays.SetAllocationStep(256);
}

CArrayHolder::~CArrayHolder(void)
{
  Clear();
}

INDEX CArrayHolder::GetNewArrays(void)
{
  if (ah_aiFreeArrays.Count() > 0) {
    // Comes back empty, because FreeArrays emptied it, and still has the top map it was given when
    // new.
    return ah_aiFreeArrays.Pop();
  }
  const INDEX iArrays = ah_ataArrays.Count();
  TileArrays &ta = ah_ataArrays.Push();
  // coarse tiles draw a top map of their own; the coarsest share the terrain's global one
  if (ah_iLod >= 1 && ah_iLod < ah_ptrTerrain->te_iMaxTileLod) {
    CTextureData *ptdTopMap = new CTextureData;
    ah_ptrTerrain->te_actdTopMaps.Add(ptdTopMap);
    // Each level halves the sides: with 256 set, level 1 gets 256 texels, level 2 gets 128 and
    // level 3 gets 64.
    CreateTopMap(*ptdTopMap, ah_ptrTerrain->te_iTileTopMapWidth >> (ah_iLod - 1),
                 ah_ptrTerrain->te_iTileTopMapHeight >> (ah_iLod - 1));
    ta.ta_ptdTopMap = ptdTopMap;
  }
  return iArrays;
}

void CArrayHolder::FreeArrays(INDEX iArrays)
{
  if (iArrays == -1) {
    return;
  }
  // An index may be returned only once per use; on the stack twice, it would go to two tiles.
  ah_aiFreeArrays.Push() = iArrays;
  EmptyArrays(iArrays);
}

void CArrayHolder::EmptyArrays(INDEX iArrays)
{
  ah_ataArrays[iArrays].Empty();
}

void CArrayHolder::Clear(void)
{
  ah_ataArrays.Clear();
  ah_aiFreeArrays.Clear();
}

SLONG CArrayHolder::GetUsedMemory(void)
{
  // Counts what is allocated, so 256 slots with one in use still add 25600 bytes here. Top-map
  // textures are not included.
  SLONG slBytes = HOLDER_BYTES + Allocated(ah_aiFreeArrays) * INDEX_BYTES + Allocated(ah_ataArrays) * SLOT_BYTES;
  for (INDEX iArrays = 0; iArrays < Allocated(ah_ataArrays); iArrays++) {
    const TileArrays &ta = ah_ataArrays[iArrays];
    slBytes += Allocated(ta.ta_avVertices) * VERTEX_BYTES;
    slBytes += (Allocated(ta.ta_auvTexCoords) + Allocated(ta.ta_auvShadowMapTC) + Allocated(ta.ta_auvDetailTC)) * TEXCOORD_BYTES;
    slBytes += Allocated(ta.ta_aiIndices) * INDEX_BYTES;
    for (INDEX iLayer = 0; iLayer < Allocated(ta.ta_atlyLayers); iLayer++) {
      const TileLayer &tly = ta.ta_atlyLayers[iLayer];
      slBytes += Allocated(tly.tly_aiIndices) * INDEX_BYTES + Allocated(tly.tly_acolColors) * COLOR_BYTES;
      slBytes += Allocated(tly.tly_auvTexCoords) * TEXCOORD_BYTES + Allocated(tly.tly_avVertices) * VERTEX_BYTES;
    }
  }
  return slBytes;
}
