/*
 * Owns a terrain's maps and settings, and rebuilds from them what is drawn and queried. The height
 * map's sides determine the sizes of the other maps, so both ways of allocating it end in
 * SetShadowMapsSize. ReBuildTerrain then discards tiles, pools, quadtree and top maps and makes
 * them again in a fixed order. Changing a map's size or the quads per tile does not rebuild by
 * itself. The point queries go through the owner's placement and work without tiles.
 */
#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainMisc.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Translation.h>
#include <Engine/Engine.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/ShadingInfo.h>
#include <Engine/Math/Functions.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Templates/Stock_CTextureData.h>
#include <Engine/Terrain/TerrainShadows.h>

#include <algorithm>
#include <cmath>
#include <cstring>

CTerrain *_ptrTerrain = NULL;

namespace {

// Not a side that IsValidTerrainSize accepts; it only gives the stretch a divisor and the shadow
// map a size while there is no height map.
const INDEX DEFAULT_MAP_SIZE = 256;        // height-map sides until a map is allocated
const INDEX DEFAULT_TOPMAP_SIZE = 256;
const INDEX DEFAULT_QUADS_PER_TILE_ROW = 32;
const INDEX MIN_QUADS_PER_TILE_ROW = 4;
const INDEX MIN_SHADOW_MAP_SIZE = 32;      // texels a side of the shadow and shading maps
const FLOAT MIN_LOD_DISTANCE_FACTOR = 0.1f;
const FLOAT HEIGHT_UNITS = 65535.0f;       // a height map's values span the terrain's height

// A size shifted left by a shift, or right by its negation.
INDEX Shifted(INDEX iSize, INDEX iShift)
{
  // Shifts of 31 or more either way give 0, as shifting a 32-bit value by its full width is
  // undefined. For example, 256 shifted by 1 is 512, and by -3 it is 32.
  if (iShift >= 0) {
    return iShift < 31 ? iSize << iShift : 0;
  }
  return iShift > -31 ? iSize >> -iShift : 0;
}

BOOL IsPowerOfTwo(INDEX i)
{
  // Clearing the lowest set bit leaves nothing of a power of two: 8 & 7 is 0, but 12 & 11 is 8.
  // Zero would pass that test, hence the first one.
  return i > 0 && (i & (i - 1)) == 0;
}

}  // namespace

BOOL IsValidTerrainSize(INDEX iSize)
{
  // 257 passes because 256 is a power of two; 256 fails because 255 is not.
  return iSize >= TR_MIN_SIZE && iSize <= TR_MAX_SIZE && IsPowerOfTwo(iSize - 1);
}

CTerrain::CTerrain(void)
  : te_penEntity(NULL), te_ctTiles(0), te_ctTilesX(0), te_ctTilesZ(0), te_iMaxTileLod(0),
    te_vStretch(1.0f, 0.05f, 1.0f), te_fDistFactor(32.0f), te_puwHeightMap(NULL), te_puwShadingMap(NULL),
    te_pubEdgeMap(NULL), te_ptdDetailMap(NULL), te_iHeightMapWidth(DEFAULT_MAP_SIZE),
    te_iHeightMapHeight(DEFAULT_MAP_SIZE), te_iGlobalTopMapWidth(DEFAULT_TOPMAP_SIZE),
    te_iGlobalTopMapHeight(DEFAULT_TOPMAP_SIZE), te_iTileTopMapWidth(DEFAULT_TOPMAP_SIZE),
    te_iTileTopMapHeight(DEFAULT_TOPMAP_SIZE), te_iShadowMapSizeShift(0), te_iShadingMapSizeShift(0),
    te_ctQuadsPerTileRow(DEFAULT_QUADS_PER_TILE_ROW), te_ctVerticesPerTileRow(DEFAULT_QUADS_PER_TILE_ROW + 1),
    te_ulFlags(TR_REGENERATE), te_vTerrainSize(256.0f, 80.0f, 256.0f), te_iLastDisplayMode(-1)
{
  // a missing detail texture only leaves the terrain without its detail pass
  if (_pTextureStock != NULL) {
    try {
      te_ptdDetailMap = _pTextureStock->Obtain_t(CTFileName(CTString(CTFileName::convertFromWin32("Textures\\Detail\\Crumples04.tex"))));
    } catch (char *) {
      te_ptdDetailMap = NULL;
    }
  }
  // Works from the default sides, so shadow and shading maps exist before any height map does.
  SetShadowMapsSize(0, 0);
  te_vStretch(1) = te_vTerrainSize(1) / (te_iHeightMapWidth - 1);
  te_vStretch(2) = te_vTerrainSize(2) / HEIGHT_UNITS;
  te_vStretch(3) = te_vTerrainSize(3) / (te_iHeightMapHeight - 1);
  SetQuadsPerTileRow(DEFAULT_QUADS_PER_TILE_ROW);
}

CTerrain::~CTerrain(void)
{
  Clear();
}

/*----------------------------------------------------------------- sizes */

void CTerrain::CreateEmptyTerrain_t(INDEX iWidth, INDEX iHeight)
{
  _ptrTerrain = this;
  // Must come before the allocation, which overwrites the map pointers without freeing them, and
  // makes the NULL test below show a refusal.
  Clear();
  AllocateHeightMap(iWidth, iHeight);
  // a layer over maps that were refused would have no mask to draw with
  if (te_puwHeightMap == NULL) {
    _ptrTerrain = NULL;
    ThrowF_t(TRANS("Invalid terrain size %d x %d"), iWidth, iHeight);
  }
  try {
    // Whichever way this method is left, _ptrTerrain is NULL again.
    AddDefaultLayer_t();
  } catch (char *) {
    _ptrTerrain = NULL;
    throw;
  }
  ReBuildTerrain(FALSE);
  _ptrTerrain = NULL;
}

void CTerrain::SetTerrainSize(FLOAT3D vSize)
{
  // A side of n samples has n - 1 steps: 257 samples over 256 metres give a stretch of 1. A height
  // range of 80 metres gives about 0.00122 metres per height unit.
  te_vTerrainSize = vSize;
  te_vStretch(1) = vSize(1) / (te_iHeightMapWidth - 1);
  te_vStretch(2) = vSize(2) / HEIGHT_UNITS;
  te_vStretch(3) = vSize(3) / (te_iHeightMapHeight - 1);
}

void CTerrain::SetTerrainStretch(FLOAT3D vStretch)
{
  // te_vTerrainSize stays as it was, so this stretch lasts until the next ReBuildTerrain, which
  // derives it from the size again.
  te_vStretch = vStretch;
}

// The shadow map is at least 32 texels a side, and so is the shading map, or it takes the
// shadow map's own size.
void CTerrain::ShadowMapSizes(INDEX &iShadowShift, INDEX &iShadingShift, INDEX &iWidth, INDEX &iHeight) const
{
  // A negative shading shift counts as 0, so the shading map is never larger than the shadow map.
  iShadingShift = std::max(iShadingShift, (INDEX)0);
  iWidth = Shifted(te_iHeightMapWidth - 1, iShadowShift);
  iHeight = Shifted(te_iHeightMapHeight - 1, iShadowShift);
  if (iWidth < MIN_SHADOW_MAP_SIZE || Shifted(iHeight, -iShadingShift) < MIN_SHADOW_MAP_SIZE) {
    // Chooses the shift that brings the side to 32 or just above. Sides of 5 have 4 steps: 5 - 2 =
    // 3, and 4 << 3 is 32. Sides of 257 give 5 - 8 = -3, and 256 >> 3 is 32. The default 256 gives
    // 5 - 7 = -2, and 255 >> 2 is 63.
    iShadowShift = FloorLog2(MIN_SHADOW_MAP_SIZE) - FloorLog2(te_iHeightMapWidth - 1);
    iWidth = Shifted(te_iHeightMapWidth - 1, iShadowShift);
    iHeight = Shifted(te_iHeightMapHeight - 1, iShadowShift);
  }
  // With a shadow map of 32 texels, even a shift of 1 would leave 16, so the shading map takes all
  // 32.
  if (Shifted(iWidth, -iShadingShift) < MIN_SHADOW_MAP_SIZE || Shifted(iHeight, -iShadingShift) < MIN_SHADOW_MAP_SIZE) {
    iShadingShift = 0;
  }
}

void CTerrain::SetShadowMapsSize(INDEX iShadowMapShift, INDEX iShadingMapShift)
{
  INDEX iWidth, iHeight;
  ShadowMapSizes(iShadowMapShift, iShadingMapShift, iWidth, iHeight);
  // The corrected shifts are stored, not the requested ones, and a later resize starts from them:
  // 3, set for sides of 5, makes a shadow map of 2048 texels a side at 257.
  te_iShadowMapSizeShift = iShadowMapShift;
  te_iShadingMapSizeShift = iShadingMapShift;
  // Frees the previous texture and shading map before their pointers are replaced.
  ClearShadowMap();
  // the world editor computes the shadow map itself and keeps its texels
  CreateTexture(te_tdShadowMap, iWidth, iHeight, _bWorldEditorApp ? TEX_STATIC : 0);
  memset(te_tdShadowMap.td_pulFrames, 0, te_tdShadowMap.td_iFrameBytes);
  // Uses the same shifts as GetShadingMapWidth and GetShadingMapHeight, so those give the true
  // dimensions of this buffer.
  const INDEX ctShadingTexels = (iWidth >> iShadingMapShift) * (iHeight >> iShadingMapShift);
  te_puwShadingMap = (UWORD *)AllocMemory(ctShadingTexels * sizeof(UWORD));
  memset(te_puwShadingMap, 0, ctShadingTexels * sizeof(UWORD));
}

void CTerrain::SetQuadsPerTileRow(INDEX ctQuads)
{
  // The upper bound is itself kept at 4 or more, because std::clamp needs its lower bound not to
  // exceed the upper. A request for 100 on a map of 65 samples becomes 64, with the warning.
  const INDEX ctKept = std::clamp(ctQuads, MIN_QUADS_PER_TILE_ROW, std::max(te_iHeightMapWidth - 1, MIN_QUADS_PER_TILE_ROW));
  if (ctKept != ctQuads) {
    CPrintF("Warning: Quads per tile has been changed from requested %d to %d\n", ctQuads, ctKept);
  }
  te_ctQuadsPerTileRow = ctKept;
  te_ctVerticesPerTileRow = ctKept + 1;
}

void CTerrain::SetLodDistanceFactor(FLOAT fFactor)
{
  // Written as a greater-than test so that a NaN, which fails every comparison, also ends up as
  // the minimum.
  te_fDistFactor = fFactor > MIN_LOD_DISTANCE_FACTOR ? fFactor : MIN_LOD_DISTANCE_FACTOR;
}

void CTerrain::SetGlobalTopMapSize(INDEX iSize)
{
  // Other sizes are ignored without a message and the old one stays; GenerateTerrainTopMap uses a
  // new size when it next runs.
  if (IsPowerOfTwo(iSize)) {
    te_iGlobalTopMapWidth = iSize;
    te_iGlobalTopMapHeight = iSize;
  }
}

void CTerrain::SetTileTopMapSize(INDEX iSize)
{
  // GetNewArrays halves this size once per level above 1, which a power of two takes without
  // remainders. Slots already made keep the top map they have.
  if (IsPowerOfTwo(iSize)) {
    te_iTileTopMapWidth = iSize;
    te_iTileTopMapHeight = iSize;
  }
}

void CTerrain::AllocateHeightMap(INDEX iWidth, INDEX iHeight)
{
  // A refusal is silent and leaves everything as it was; CreateEmptyTerrain_t detects it by the
  // NULL height map.
  if (iWidth != iHeight || !IsValidTerrainSize(iWidth)) {
    return;
  }
  // Even at 4097 a side this is 16785409 cells, about 33.6 million bytes of heights, well within
  // 32 bits.
  const INDEX ctCells = iWidth * iHeight;
  te_puwHeightMap = (UWORD *)AllocMemory(ctCells * sizeof(UWORD));
  memset(te_puwHeightMap, 0, ctCells * sizeof(UWORD));
  te_pubEdgeMap = (UBYTE *)AllocMemory(ctCells);
  memset(te_pubEdgeMap, 255, ctCells);
  te_iHeightMapWidth = iWidth;
  te_iHeightMapHeight = iHeight;
  // Has to follow the new sides, from which it computes its sizes.
  SetShadowMapsSize(te_iShadowMapSizeShift, te_iShadingMapSizeShift);
}

// Copies the overlap of two row-major maps whose first cells coincide.
template<class Type>
static void CopyCorner(Type *ptDst, INDEX iDstWidth, INDEX iDstHeight, const Type *ptSrc, INDEX iSrcWidth, INDEX iSrcHeight)
{
  // A terrain without maps may be resized too: there is nothing to copy, and the new map keeps its
  // initial fill.
  if (ptSrc == NULL || ptDst == NULL) {
    return;
  }
  const INDEX iWidth = std::min(iDstWidth, iSrcWidth), iHeight = std::min(iDstHeight, iSrcHeight);
  for (INDEX z = 0; z < iHeight; z++) {
    // Goes row by row because the row lengths differ: from 257 to 129 columns, row 1 moves from
    // cell 257 to cell 129.
    memcpy(ptDst + z * iDstWidth, ptSrc + z * iSrcWidth, iWidth * sizeof(Type));
  }
}

// The new maps are filled from the old before those are freed, and the stored sides change only
// after the copies. Tiles, quadtree and top maps still describe the old sides afterwards, so
// ReBuildTerrain has to follow.
void CTerrain::ReAllocateHeightMap(INDEX iWidth, INDEX iHeight)
{
  if (iWidth != iHeight || !IsValidTerrainSize(iWidth)) {
    return;
  }
  const INDEX iOldWidth = te_iHeightMapWidth, iOldHeight = te_iHeightMapHeight;
  const INDEX ctCells = iWidth * iHeight;
  UWORD *puwHeights = (UWORD *)AllocMemory(ctCells * sizeof(UWORD));
  memset(puwHeights, 0, ctCells * sizeof(UWORD));
  CopyCorner(puwHeights, iWidth, iHeight, te_puwHeightMap, iOldWidth, iOldHeight);
  UBYTE *pubEdges = (UBYTE *)AllocMemory(ctCells);
  memset(pubEdges, 255, ctCells);
  CopyCorner(pubEdges, iWidth, iHeight, te_pubEdgeMap, iOldWidth, iOldHeight);

  for (INDEX iLayer = 0; iLayer < te_atlLayers.Count(); iLayer++) {
    CTerrainLayer &tl = te_atlLayers[iLayer];
    UBYTE *pubOldMask = tl.tl_pubMask;
    const INDEX iOldMaskWidth = tl.tl_iMaskWidth, iOldMaskHeight = tl.tl_iMaskHeight;
    // Detached so that the old mask outlives SetLayerSize and can be copied into the new one.
    tl.tl_pubMask = NULL;
    tl.SetLayerSize(iWidth, iHeight);
    CopyCorner(tl.tl_pubMask, iWidth, iHeight, pubOldMask, iOldMaskWidth, iOldMaskHeight);
    FreeMemory(pubOldMask);
  }
  // the base layer covers the whole terrain
  if (te_atlLayers.Count() > 0) {
    te_atlLayers[0].ResetLayerMask(255);
  }

  ClearHeightMap();
  ClearEdgeMap();
  te_puwHeightMap = puwHeights;
  te_pubEdgeMap = pubEdges;
  te_iHeightMapWidth = iWidth;
  te_iHeightMapHeight = iHeight;
  // Shadow and shading maps are not carried over; they start again from zero at the new size.
  SetShadowMapsSize(te_iShadowMapSizeShift, te_iShadingMapSizeShift);
}

/*----------------------------------------------------------------- queries */

INDEX CTerrain::GetShadowMapWidth(void) const
{
  return Shifted(te_iHeightMapWidth - 1, te_iShadowMapSizeShift);
}

INDEX CTerrain::GetShadowMapHeight(void) const
{
  return Shifted(te_iHeightMapHeight - 1, te_iShadowMapSizeShift);
}

INDEX CTerrain::GetShadingMapWidth(void) const
{
  // The stored shift counts to the right, hence the negation: a shadow map of 256 with a shift of
  // 2 has a shading map of 64.
  return Shifted(GetShadowMapWidth(), -te_iShadingMapSizeShift);
}

INDEX CTerrain::GetShadingMapHeight(void) const
{
  return Shifted(GetShadowMapHeight(), -te_iShadingMapSizeShift);
}

// A terrain without a height map has no tiles and so no quadtree: its box is empty.
void CTerrain::GetAllTerrainBBox(FLOATaabbox3D &box)
{
  if (te_aqtlLevels.Count() == 0) {
    box = FLOATaabbox3D();
    return;
  }
  // The last level holds a single node, the root, whose box joins those of all tiles. It is in
  // terrain space, not placed in the world.
  box = te_aqtnNodes[te_aqtlLevels[te_aqtlLevels.Count() - 1].qtl_iFirstNode].qtn_boxBounds;
}

void CTerrain::EntityPlacement(FLOAT3D &vPosition, FLOATmatrix3D &mRotation) const
{
  vPosition = FLOAT3D(0.0f, 0.0f, 0.0f);
  mRotation.Diagonal(1.0f);
  if (te_penEntity != NULL) {
    vPosition = te_penEntity->en_plPlacement.pl_vPosition;
    mRotation = te_penEntity->en_mRotation;
  }
}

FLOAT3D CTerrain::AbsoluteToTerrain(const FLOAT3D &vAbsPoint) const
{
  FLOAT3D vPosition;
  FLOATmatrix3D mInverse;
  EntityPlacement(vPosition, mInverse);
  // For a pure rotation the transpose is the inverse, so the owner's matrix must carry no scaling.
  mInverse.Transpose();
  return mInverse * (vAbsPoint - vPosition);
}

// The cell's triangles follow the tile mesh: its diagonal runs from (x, z) to (x+1, z+1) in
// cells of even index and from (x+1, z) to (x, z+1) in odd ones. A point beyond the map takes
// the plane of the nearest border cell.
FLOATplane3D CTerrain::GetPlaneFromPoint(const FLOAT3D &vAbsPoint)
{
  FLOAT3D vPosition;
  FLOATmatrix3D mRotation;
  EntityPlacement(vPosition, mRotation);
  const FLOAT3D vRel = AbsoluteToTerrain(vAbsPoint);
  // In grid steps from here on: the whole part names the cell, the fraction the place within it.
  const FLOAT fX = vRel(1) / te_vStretch(1), fZ = vRel(3) / te_vStretch(3);
  // The last cell starts one step before the last sample, so a side of 257 has cells 0 to 255 and
  // the corner at +1 stays inside the map.
  const INDEX iMaxX = std::max(te_iHeightMapWidth - 2, (INDEX)0), iMaxZ = std::max(te_iHeightMapHeight - 2, (INDEX)0);
  // The float is limited before the cast, since converting one outside the integer range is
  // undefined. The -1 still lets points before the map floor to a negative cell, which then
  // becomes 0.
  const INDEX iCellX = std::clamp((INDEX)std::floor(Clamp(fX, -1.0f, (FLOAT)TR_MAX_SIZE)), (INDEX)0, iMaxX);
  const INDEX iCellZ = std::clamp((INDEX)std::floor(Clamp(fZ, -1.0f, (FLOAT)TR_MAX_SIZE)), (INDEX)0, iMaxZ);
  // Falls below 0 or above 1 for points beyond the map; the comparisons below still select one
  // triangle, and its plane extends outwards.
  const FLOAT fFracX = fX - iCellX, fFracZ = fZ - iCellZ;

  // Gives corners in absolute space, with height 0 when there is no height map.
  auto Corner = [&](INDEX iX, INDEX iZ) {
    const UWORD uwHeight = te_puwHeightMap != NULL ? te_puwHeightMap[iX + iZ * te_iHeightMapWidth] : 0;
    const FLOAT3D vCorner(iX * te_vStretch(1), uwHeight * te_vStretch(2), iZ * te_vStretch(3));
    return FLOAT3D(mRotation * vCorner + vPosition);
  };
  const FLOAT3D v00 = Corner(iCellX, iCellZ), v10 = Corner(iCellX + 1, iCellZ);
  const FLOAT3D v01 = Corner(iCellX, iCellZ + 1), v11 = Corner(iCellX + 1, iCellZ + 1);

  // three corners in the order whose (c - a) x (b - a) points up on an unrotated terrain
  FLOAT3D vA, vB, vC;
  // Valid sides are odd, so the parity alternates along rows and columns like a chessboard: at
  // width 257, cells (1, 0) and (0, 1) have the odd indices 1 and 257, and (1, 1) has the even
  // 258.
  const BOOL bEven = ((iCellX + iCellZ * te_iHeightMapWidth) & 1) == 0;
  if (bEven) {
    // For example, fractions 0.7 and 0.2 lie on the x side of the diagonal and take the triangle
    // with v10.
    if (fFracX >= fFracZ) {
      vA = v00; vB = v10; vC = v11;
    } else {
      vA = v00; vB = v11; vC = v01;
    }
  } else {
    // The diagonal is the line where the fractions add up to 1: 0.7 and 0.2 give 0.9, the triangle
    // at v00.
    if (fFracX + fFracZ <= 1.0f) {
      vA = v00; vB = v10; vC = v01;
    } else {
      vA = v10; vB = v11; vC = v01;
    }
  }
  // The product of two vectors is the cross product here. On a flat cell, (1, 0, 1) x (1, 0, 0) is
  // (0, 1, 0), pointing up.
  FLOAT3D vNormal = (vC - vA) * (vB - vA);
  vNormal.SafeNormalize();
  return FLOATplane3D(vNormal, vA);
}

/*----------------------------------------------------------------- rebuilding */

void CTerrain::ReBuildTerrain(BOOL bDelayTileRegen)
{
  // Needed by the tile code called below, and still set on return.
  _ptrTerrain = this;
  // The pools' slots keep pointers to the textures deleted here, so ClearArrays must run before
  // any slot is used again.
  ClearTopMaps();
  ClearTiles();
  ClearArrays();
  // BuildQuadTree only appends, so leftover levels and nodes would upset its indices.
  ClearQuadTree();
  // Derives the stretch for the current sides before the quadtree's boxes are measured from
  // stretched vertices.
  SetTerrainSize(te_vTerrainSize);
  BuildTerrainData();
  // Needs the tiles of BuildTerrainData, as it generates every one of them to find its box.
  BuildQuadTree();
  GenerateTerrainTopMap();
  // Starts from an empty queue, so each tile is queued once.
  ClearRegenList();
  AddAllTilesToRegenQueue();
  // The tiles stay queued for a later ReGenerate, and the shadow map is not updated here either.
  if (bDelayTileRegen) {
    return;
  }
  ReGenerate();
  UpdateShadowMap();
}

void CTerrain::GenerateTerrainTopMap(void)
{
  CreateTopMap(te_tdGlobalTopMap, te_iGlobalTopMapWidth, te_iGlobalTopMapHeight);
  UpdateTopMap(-1);
}

/*----------------------------------------------------------------- clearing */

void CTerrain::DiscardShadingInfos(void)
{
  // the shading infos belong to their entities, which look for light again and must not
  // reach the terrain that lit them
  while (!te_lhShadingInfos.IsEmpty()) {
    // Takes the first info each time; Remove unlinks it, which is what ends the loop.
    CShadingInfo &si = *LISTITER(CShadingInfo, shi_lnInShadingList)(te_lhShadingInfos);
    si.shi_penEntity->en_ulFlags &= ~ENF_SHADINGVALID;
    si.shi_lnInShadingList.Remove();
    si.shi_ptrTerrain = NULL;
  }
}

void CTerrain::Clear(void)
{
  DiscardShadingInfos();
  Clean(TRUE);
  // The stock may already be gone at shut-down; then the pointer is only dropped. Otherwise this
  // release matches the constructor's Obtain_t.
  if (te_ptdDetailMap != NULL && _pTextureStock != NULL) {
    _pTextureStock->Release(te_ptdDetailMap);
  }
  te_ptdDetailMap = NULL;
}

void CTerrain::Clean(BOOL bCleanLayers)
{
  // Sides, shifts and top-map sizes keep their values through a clean, so a non-zero width does
  // not mean that there is a height map.
  ClearHeightMap();
  ClearShadowMap();
  ClearEdgeMap();
  ClearTopMaps();
  ClearTiles();
  ClearArrays();
  ClearQuadTree();
  if (bCleanLayers) {
    ClearLayers();
  }
}

void CTerrain::ClearHeightMap(void)
{
  FreeMemory(te_puwHeightMap);
  te_puwHeightMap = NULL;
}

void CTerrain::ClearEdgeMap(void)
{
  FreeMemory(te_pubEdgeMap);
  te_pubEdgeMap = NULL;
}

void CTerrain::ClearShadowMap(void)
{
  te_tdShadowMap.Clear();
  FreeMemory(te_puwShadingMap);
  te_puwShadingMap = NULL;
}

// Top maps' texels are lent by the bakes: they are let go, never freed, with the texture.
void CTerrain::ClearTopMaps(void)
{
  // Runs backwards, so removing an entry does not disturb the indices still to come.
  for (INDEX i = te_actdTopMaps.Count() - 1; i >= 0; i--) {
    CTextureData *ptd = &te_actdTopMaps[i];
    ptd->td_pulFrames = NULL;
    ptd->Clear();
    te_actdTopMaps.Remove(ptd);
    delete ptd;
  }
  te_tdGlobalTopMap.td_pulFrames = NULL;
  te_tdGlobalTopMap.Clear();
}

void CTerrain::ClearTiles(void)
{
  te_atiTiles.Clear();
  // The queue holds tile indices, which mean nothing once the tiles are gone.
  te_aiRegenQueue.Clear();
  te_ctTiles = 0;
  te_ctTilesX = 0;
  te_ctTilesZ = 0;
}

void CTerrain::ClearArrays(void)
{
  te_aahArrayHolders.Clear();
}

void CTerrain::ClearQuadTree(void)
{
  te_aqtnNodes.Clear();
  te_aqtlLevels.Clear();
}

void CTerrain::ClearLayers(void)
{
  te_atlLayers.Clear();
}

/*----------------------------------------------------------------- shadow maps */

// The world editor shows live shadows with the setting 255; under any other it keeps the
// update for the first render that shows them.
void CTerrain::UpdateShadowMap(FLOATaabbox3D *pboxUpdate, BOOL bAbsoluteSpace)
{
  if (!_bWorldEditorApp) {
    return;
  }
  if (_wrpWorldRenderPrefs.wrp_shtShadows == SHT_RECALCULATED) {
    UpdateTerrainShadowMap(this, pboxUpdate, bAbsoluteSpace);
    te_ulFlags &= ~TR_UPDATE_SHADOWMAP;
  } else {
    // Only the flag is kept: the box and its space are forgotten.
    te_ulFlags |= TR_UPDATE_SHADOWMAP;
  }
}

FLOAT2D CalculateShadingTexCoords(CTerrain *ptrTerrain, const FLOAT3D &vPoint)
{
  const CTerrain &tr = *ptrTerrain;
  const FLOAT3D vRel = tr.AbsoluteToTerrain(vPoint);
  // Height-map columns per shading texel: 257 columns over 128 texels give about 2.008. Dividing
  // by the full width rather than its steps keeps the far edge inside the map, since column 256
  // lands at 127.5. The result is in texels, not 0 to 1, and is not limited for points beyond the
  // terrain.
  const FLOAT fStepX = (FLOAT)tr.te_iHeightMapWidth / tr.GetShadingMapWidth();
  const FLOAT fStepZ = (FLOAT)tr.te_iHeightMapHeight / tr.GetShadingMapHeight();
  return FLOAT2D(vRel(1) / tr.te_vStretch(1) / fStepX, vRel(3) / tr.te_vStretch(3) / fStepZ);
}

BOOL IsTerrainBelowPoint(CTerrain *ptrTerrain, const FLOAT3D &vPoint, FLOAT fMaxDistance, const FLOAT3D &vGravityDir)
{
  return TRUE;
}
