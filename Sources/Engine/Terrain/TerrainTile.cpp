// The tiles of a terrain: cutting the terrain into tiles, the regeneration queue, the level of
// each tile and the building of its mesh.

#include <Engine/Terrain/TerrainTile.h>

#include <Engine/Math/Functions.h>
#include <Engine/Terrain/ArrayHolder.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainExtraction.h>
#include <Engine/Terrain/TerrainLayer.h>

#include <utility>

FLOAT3D _vViewerAbs(0.0f, 0.0f, 0.0f);

namespace {

const INDEX SOLID_TRIANGLE = 3 * 255;      // edge values of a triangle without a hole vertex
const UBYTE OPAQUE = 255;

}  // namespace

/*----------------------------------------------------------------- the terrain's tiles */

void CTerrain::BuildTerrainData(void)
{
  // without a height map there is nothing to cut
  if (te_puwHeightMap == NULL) {
    return;
  }
  // the tile size is not stored with the terrain: one read smaller than the tile it was
  // constructed with is one tile, not none
  if (te_ctQuadsPerTileRow > te_iHeightMapWidth - 1) {
    te_ctQuadsPerTileRow = te_iHeightMapWidth - 1;
    te_ctVerticesPerTileRow = te_iHeightMapWidth;
  }
  const INDEX ctQuads = te_ctQuadsPerTileRow;
  te_ctTilesX = (te_iHeightMapWidth - 1) / ctQuads;
  te_ctTilesZ = (te_iHeightMapHeight - 1) / ctQuads;
  te_ctTiles = te_ctTilesX * te_ctTilesZ;
  te_atiTiles.New(te_ctTiles);

  // the coarsest level keeps two quads a tile side
  te_iMaxTileLod = 0;
  if (ctQuads >= 3) {
    INDEX ctHalvings = 0;
    for (INDEX ct = ctQuads; ct > 5; ct /= 2) {
      ctHalvings++;
    }
    te_iMaxTileLod = ctHalvings + 1;
  }
  te_aahArrayHolders.New(te_iMaxTileLod + 1);
  for (INDEX iLod = 0; iLod <= te_iMaxTileLod; iLod++) {
    te_aahArrayHolders[iLod].ah_ptrTerrain = this;
    te_aahArrayHolders[iLod].ah_iLod = iLod;
  }

  for (INDEX iRow = 0; iRow < te_ctTilesZ; iRow++) {
    for (INDEX iColumn = 0; iColumn < te_ctTilesX; iColumn++) {
      const INDEX iTile = iColumn + iRow * te_ctTilesX;
      CTerrainTile &tt = te_atiTiles[iTile];
      tt.tt_iIndex = iTile;
      tt.tt_iMapX = iColumn;
      tt.tt_iMapZ = iRow;
      tt.tt_ctVtxX = tt.tt_ctVtxZ = te_ctVerticesPerTileRow;
      tt.tt_ctLodVtxX = tt.tt_ctLodVtxZ = te_ctVerticesPerTileRow;
      tt.tt_iLod = 0;
      tt.tt_fLodLerpFactor = 0.0f;
      tt.tt_aiNeighbours[TB_TOP] = iRow > 0 ? iTile - te_ctTilesX : -1;
      tt.tt_aiNeighbours[TB_LEFT] = iColumn > 0 ? iTile - 1 : -1;
      tt.tt_aiNeighbours[TB_BOTTOM] = iRow < te_ctTilesZ - 1 ? iTile + te_ctTilesX : -1;
      tt.tt_aiNeighbours[TB_RIGHT] = iColumn < te_ctTilesX - 1 ? iTile + 1 : -1;
    }
  }
}

void CTerrain::ClearRegenList(void)
{
  te_aiRegenQueue.PopAll();
}

void CTerrain::AddAllTilesToRegenQueue(void)
{
  for (INDEX iTile = 0; iTile < te_ctTiles; iTile++) {
    AddTileToRegenQueue(iTile);
  }
}

void CTerrain::AddTileToRegenQueue(INDEX iTile)
{
  te_aiRegenQueue.Push() = iTile;
  te_atiTiles[iTile].tt_ulFlags |= TT_REGENERATE;
}

// All levels are decided before any tile is rebuilt, so every border is stitched to the level
// its neighbour takes in the same pass, and every tile that changed, with its neighbours, is
// rebuilt (its top map baked) before the frame is drawn.
void CTerrain::ReGenerate(void)
{
  _ptrTerrain = this;
  for (INDEX iTile = 0; iTile < te_ctTiles; iTile++) {
    CTerrainTile &tt = te_atiTiles[iTile];
    tt.tt_iRequestedLod = tt.CalculateLOD();
  }
  const INDEX ctQueued = te_aiRegenQueue.Count();
  for (INDEX i = 0; i < ctQueued; i++) {
    te_atiTiles[te_aiRegenQueue[i]].tt_ulFlags |= TT_REGENERATE;
  }
  // a tile queued more than once is rebuilt at its first entry
  for (INDEX i = 0; i < ctQueued; i++) {
    CTerrainTile &tt = te_atiTiles[te_aiRegenQueue[i]];
    if (tt.tt_ulFlags & TT_REGENERATE) {
      tt.ReGenerate();
      tt.tt_ulFlags &= ~TT_REGENERATE;
    }
  }
  te_aiRegenQueue.PopAll();
}

/*----------------------------------------------------------------- level of detail */

CTerrainTile::CTerrainTile(void)
  : tt_ctVtxX(0), tt_ctVtxZ(0), tt_ctLodVtxX(0), tt_ctLodVtxZ(0), tt_iIndex(-1), tt_iLod(-1), tt_iRequestedLod(0),
    tt_iArrayIndex(-1), tt_fLodLerpFactor(0.0f), tt_ulFlags(0), tt_iMapX(0), tt_iMapZ(0)
{
  for (INDEX i = 0; i < 4; i++) {
    tt_aiNeighbours[i] = -1;
    tt_aiFirstBorderVtx[i] = 0;
    tt_actBorderVtx[i] = 0;
  }
}

INDEX CTerrainTile::CalculateLOD(void)
{
  CTerrain &tr = *_ptrTerrain;
  FLOAT fLevels = 0.0f;
  if (tt_ulFlags & TT_FORCE_TOP_LOD) {
    tt_ulFlags &= ~TT_FORCE_TOP_LOD;
  } else {
    // levels away: from the viewer to the tile's bounding sphere, over the distance factor
    const FLOATaabbox3D &box = tr.te_aqtnNodes[tt_iIndex].qtn_boxBounds;
    fLevels = ((box.Center() - _vViewerAbs).Length() - box.Size().Length() * 0.5f) / tr.te_fDistFactor;
  }
  // clamped before the conversion, which a far viewer would overflow
  INDEX iLod = 0;
  if (fLevels >= (FLOAT)tr.te_iMaxTileLod) {
    iLod = tr.te_iMaxTileLod;
  } else if (fLevels > 0.0f) {
    iLod = (INDEX)fLevels;
  }

  if (iLod != tt_iLod) {
    tr.AddTileToRegenQueue(tt_iIndex);
    for (INDEX iBorder = 0; iBorder < 4; iBorder++) {
      if (tt_aiNeighbours[iBorder] != -1) {
        tr.AddTileToRegenQueue(tt_aiNeighbours[iBorder]);
      }
    }
    tt_ctLodVtxX = tt_ctLodVtxZ = (tr.te_ctQuadsPerTileRow >> iLod) + 1;
  }

  tt_fLodLerpFactor = iLod == tr.te_iMaxTileLod ? 0.0f : Clamp(fLevels - iLod, 0.0f, 1.0f);
  return iLod;
}

void CTerrainTile::ReGenerate(void)
{
  CTerrain &tr = *_ptrTerrain;
  const INDEX iOldLod = tt_iLod;
  tt_iLod = ChangeTileArrays(tt_iRequestedLod);

  const INDEX iStep = 1 << tt_iLod;
  for (INDEX iZ = 0; iZ < tt_ctVtxZ; iZ += iStep) {
    for (INDEX iX = 0; iX < tt_ctVtxX; iX += iStep) {
      AddVertex(iX, iZ);
    }
  }

  // the inner quads; the outer ring is left to the borders
  const INDEX ctQuads = tr.te_ctQuadsPerTileRow >> tt_iLod;
  const INDEX ctRow = ctQuads + 1;
  for (INDEX j = 1; j <= ctQuads - 2; j++) {
    for (INDEX i = 1; i <= ctQuads - 2; i++) {
      const INDEX iA = i + j * ctRow, iB = iA + 1, iC = iA + ctRow, iD = iC + 1;
      if ((iA & 1) == 0) {
        AddTriangle(iC, iD, iA);
        AddTriangle(iA, iD, iB);
      } else {
        AddTriangle(iA, iC, iB);
        AddTriangle(iB, iC, iD);
      }
    }
  }

  ReGenerateTopBorder();
  ReGenerateLeftBorder();
  ReGenerateBottomBorder();
  ReGenerateRightBorder();

  if (tt_iLod == 0) {
    for (INDEX iLayer = 0; iLayer < tr.te_atlLayers.Count(); iLayer++) {
      if (tr.te_atlLayers[iLayer].tl_ltType == LT_TILE) {
        ReGenerateTileLayer(iLayer);
      }
    }
  }

  if (tt_ulFlags & TT_NO_TOPMAP_UPDATE) {
    tt_ulFlags &= ~TT_NO_TOPMAP_UPDATE;
  } else if (tt_iLod > 0 && tt_iLod < tr.te_iMaxTileLod && ((tt_ulFlags & TT_TOPMAP_UPDATE) || tt_iLod != iOldLod)) {
    tr.UpdateTopMap(tt_iIndex);
    tt_ulFlags &= ~TT_TOPMAP_UPDATE;
    tr.te_ulFlags |= TR_TOPMAP_CHANGED;
  }

  if (tt_ulFlags & TT_QUADTREE_UPDATE) {
    UpdateQuadTreeNode();
    tt_ulFlags &= ~TT_QUADTREE_UPDATE;
  }

  const INDEX ctBorderVtx = tt_actBorderVtx[0] + tt_actBorderVtx[1] + tt_actBorderVtx[2] + tt_actBorderVtx[3];
  if (tt_iLod == tr.te_iMaxTileLod && ctBorderVtx == 0 && tt_fLodLerpFactor == 0.0f) {
    tt_ulFlags |= TT_BATCHED;
  } else {
    tt_ulFlags &= ~TT_BATCHED;
  }
}

/*----------------------------------------------------------------- pooled arrays */

INDEX CTerrainTile::ChangeTileArrays(INDEX iLod)
{
  CTerrain &tr = *_ptrTerrain;
  if (iLod == tt_iLod) {
    EmptyTileArrays();
  } else {
    if (tt_iLod != -1) {
      tr.te_aahArrayHolders[tt_iLod].FreeArrays(tt_iArrayIndex);
    }
    tt_iArrayIndex = tr.te_aahArrayHolders[iLod].GetNewArrays();
  }
  // an emptied or fresh slot has no layers: level 0 takes one per terrain layer, which keep
  // the storage they had
  if (iLod == 0 && tr.te_atlLayers.Count() > 0) {
    tr.te_aahArrayHolders[0].ah_ataArrays[tt_iArrayIndex].ta_atlyLayers.Push(tr.te_atlLayers.Count());
  }
  return iLod;
}

void CTerrainTile::ReleaseTileArrays(void)
{
  _ptrTerrain->te_aahArrayHolders[tt_iLod].FreeArrays(tt_iArrayIndex);
  tt_iArrayIndex = -1;
}

void CTerrainTile::EmptyTileArrays(void)
{
  _ptrTerrain->te_aahArrayHolders[tt_iLod].EmptyArrays(tt_iArrayIndex);
}

TileArrays &CTerrainTile::GetArrays(void)
{
  return _ptrTerrain->te_aahArrayHolders[tt_iLod].ah_ataArrays[tt_iArrayIndex];
}

CStaticStackArray<GFXVertex4> &CTerrainTile::GetVertices(void) { return GetArrays().ta_avVertices; }
CStaticStackArray<GFXTexCoord> &CTerrainTile::GetTexCoords(void) { return GetArrays().ta_auvTexCoords; }
CStaticStackArray<GFXTexCoord> &CTerrainTile::GetShadowMapTC(void) { return GetArrays().ta_auvShadowMapTC; }
CStaticStackArray<GFXTexCoord> &CTerrainTile::GetDetailTC(void) { return GetArrays().ta_auvDetailTC; }
CStaticStackArray<INDEX> &CTerrainTile::GetIndices(void) { return GetArrays().ta_aiIndices; }
CStaticStackArray<TileLayer> &CTerrainTile::GetTileLayers(void) { return GetArrays().ta_atlyLayers; }
CTextureData *CTerrainTile::GetTopMap(void) { return GetArrays().ta_ptdTopMap; }

/*----------------------------------------------------------------- mesh building */

INDEX CTerrainTile::AddVertex(INDEX iX, INDEX iZ)
{
  CTerrain &tr = *_ptrTerrain;
  TileArrays &ta = GetArrays();
  const INDEX ctQuads = tr.te_ctQuadsPerTileRow;
  const INDEX iGlobalX = iX + ctQuads * tt_iMapX, iGlobalZ = iZ + ctQuads * tt_iMapZ;
  const FLOAT fU = iGlobalX / FLOAT(tr.te_iHeightMapWidth - 1), fV = iGlobalZ / FLOAT(tr.te_iHeightMapHeight - 1);

  const INDEX iVertex = ta.ta_avVertices.Count();
  ta.ta_avVertices.Push() = tr.VertexAt(iGlobalX, iGlobalZ);
  ta.ta_auvShadowMapTC.Push() = {fU, fV};
  if (tt_iLod > 0) {
    // the coarsest tiles draw the global top map, the others their own
    if (tt_iLod == tr.te_iMaxTileLod) {
      ta.ta_auvTexCoords.Push() = {fU, fV};
    } else {
      ta.ta_auvTexCoords.Push() = {iX / FLOAT(ctQuads), iZ / FLOAT(ctQuads)};
    }
    return iVertex;
  }
  const INDEX iMap = iGlobalX + iGlobalZ * tr.te_iHeightMapWidth;
  for (INDEX iLayer = 0; iLayer < tr.te_atlLayers.Count(); iLayer++) {
    const CTerrainLayer &tl = tr.te_atlLayers[iLayer];
    TileLayer &tly = ta.ta_atlyLayers[iLayer];
    const UBYTE ubMask = tl.tl_pubMask[iMap];
    tly.tly_acolColors.Push() = {OPAQUE, OPAQUE, OPAQUE, ubMask};
    if (tl.tl_ltType == LT_NORMAL) {
      tly.tly_auvTexCoords.Push() = {(FLOAT)iX, (FLOAT)iZ};
    }
  }
  ta.ta_auvDetailTC.Push() = {2.0f * iX, 2.0f * iZ};
  return iVertex;
}

void CTerrainTile::AddTriangle(INDEX iA, INDEX iB, INDEX iC)
{
  TileArrays &ta = GetArrays();
  if (tt_iLod > 0) {
    INDEX *pi = &ta.ta_aiIndices.Push(3);
    pi[0] = iA; pi[1] = iB; pi[2] = iC;
    return;
  }
  const CStaticStackArray<GFXVertex4> &av = ta.ta_avVertices;
  if (GetVertexEdge(av[iA]) + GetVertexEdge(av[iB]) + GetVertexEdge(av[iC]) != SOLID_TRIANGLE) {
    return;
  }
  INDEX *pi = &ta.ta_aiIndices.Push(3);
  pi[0] = iA; pi[1] = iB; pi[2] = iC;
  CTerrain &tr = *_ptrTerrain;
  for (INDEX iLayer = 0; iLayer < tr.te_atlLayers.Count(); iLayer++) {
    if (tr.te_atlLayers[iLayer].tl_ltType != LT_NORMAL) {
      continue;
    }
    TileLayer &tly = ta.ta_atlyLayers[iLayer];
    const CStaticStackArray<GFXColor> &acol = tly.tly_acolColors;
    if (acol[iA].a + acol[iB].a + acol[iC].a != 0) {
      INDEX *piLayer = &tly.tly_aiIndices.Push(3);
      piLayer[0] = iA; piLayer[1] = iB; piLayer[2] = iC;
    }
  }
}

void CTerrainTile::ReGenerateTopBorder(void) { ReGenerateBorder(TB_TOP); }
void CTerrainTile::ReGenerateLeftBorder(void) { ReGenerateBorder(TB_LEFT); }
void CTerrainTile::ReGenerateBottomBorder(void) { ReGenerateBorder(TB_BOTTOM); }
void CTerrainTile::ReGenerateRightBorder(void) { ReGenerateBorder(TB_RIGHT); }

// A border runs along s from the tile's corner at s = 0 to the one at s = n; the row inside it
// is one step in, at t = 1. Each segment between border vertices s and s + 1 is closed by a fan
// from one inner vertex over the segment's border vertices, those a finer neighbour adds
// included, so that both tiles hold the same vertices along their edge. The top and right
// borders keep the orientation of s and t; the left and bottom ones mirror it, so their
// triangles turn the other way to face up.
void CTerrainTile::ReGenerateBorder(TileBorder tb)
{
  CTerrain &tr = *_ptrTerrain;
  const INDEX ctQuads = tr.te_ctQuadsPerTileRow;
  const INDEX n = ctQuads >> tt_iLod;
  const BOOL bMirrored = tb == TB_LEFT || tb == TB_BOTTOM;
  // a point (s, t) of a border in a grid of ctSide quads a side, as x and z
  auto Place = [tb](INDEX s, INDEX t, INDEX ctSide, INDEX &x, INDEX &z) {
    switch (tb) {
    case TB_LEFT:   x = t;          z = s;          break;
    case TB_BOTTOM: x = s;          z = ctSide - t; break;
    case TB_RIGHT:  x = ctSide - t; z = s;          break;
    default:        x = s;          z = t;          break;
    }
  };
  auto GridVertex = [&](INDEX s, INDEX t) {
    INDEX x, z;
    Place(s, t, n, x, z);
    return x + z * (n + 1);
  };
  auto Triangle = [&](INDEX iA, INDEX iB, INDEX iC) {
    if (bMirrored) {
      AddTriangle(iA, iC, iB);
    } else {
      AddTriangle(iA, iB, iC);
    }
  };

  const INDEX iNeighbour = tt_aiNeighbours[tb];
  const INDEX iNeighbourLod = iNeighbour != -1 ? tr.te_atiTiles[iNeighbour].tt_iRequestedLod : tt_iLod;
  const INDEX iOwnStep = 1 << tt_iLod;
  const INDEX iNeighbourStep = 1 << Clamp(iNeighbourLod, (INDEX)0, tt_iLod);
  const INDEX ctExtra = iOwnStep / iNeighbourStep - 1;   // added vertices per own segment
  const INDEX iFirstExtra = GetVertices().Count();
  tt_aiFirstBorderVtx[tb] = iFirstExtra;
  for (INDEX iSegment = 0; iSegment < n; iSegment++) {
    for (INDEX iExtra = 1; iExtra <= ctExtra; iExtra++) {
      INDEX x, z;
      Place(iSegment * iOwnStep + iExtra * iNeighbourStep, 0, ctQuads, x, z);
      AddVertex(x, z);
    }
  }
  tt_actBorderVtx[tb] = GetVertices().Count() - iFirstExtra;

  // fans over a segment's border vertices, in their order along s
  auto Fan = [&](INDEX iInner, INDEX iSegment) {
    INDEX iPrevious = GridVertex(iSegment, 0);
    for (INDEX iExtra = 0; iExtra < ctExtra; iExtra++) {
      const INDEX iNext = iFirstExtra + iSegment * ctExtra + iExtra;
      Triangle(iInner, iNext, iPrevious);
      iPrevious = iNext;
    }
    Triangle(iInner, GridVertex(iSegment + 1, 0), iPrevious);
  };
  Fan(GridVertex(1, 1), 0);
  // the middle segments split like the inner quads' checkerboard
  for (INDEX i = 1; i <= n - 2; i++) {
    const INDEX iInner = GridVertex(i, 1), iInnerNext = GridVertex(i + 1, 1);
    if (GridVertex(i, 0) & 1) {
      Fan(iInner, i);
      Triangle(GridVertex(i + 1, 0), iInner, iInnerNext);
    } else {
      Fan(iInnerNext, i);
      Triangle(GridVertex(i, 0), iInner, iInnerNext);
    }
  }
  if (n > 1) {
    Fan(GridVertex(n - 1, 1), n - 1);
  }
}

// A tile layer's code byte of each cell places an atlas tile on the cell's quad, mirrored and
// turned as its bits say. The atlas has a power of two tiles a row (its texture's width over
// its tile size), so the tile's column and row are the code's low and high bits.
void CTerrainTile::ReGenerateTileLayer(INDEX iLayer)
{
  CTerrain &tr = *_ptrTerrain;
  const CTerrainLayer &tl = tr.te_atlLayers[iLayer];
  TileLayer &tly = GetArrays().ta_atlyLayers[iLayer];
  const INDEX ctQuads = tr.te_ctQuadsPerTileRow;
  const INDEX iRowShift = FloorLog2(tl.tl_ctTilesX);
  for (INDEX iZ = 0; iZ < ctQuads; iZ++) {
    for (INDEX iX = 0; iX < ctQuads; iX++) {
      const INDEX iGlobalX = iX + ctQuads * tt_iMapX, iGlobalZ = iZ + ctQuads * tt_iMapZ;
      const UBYTE ubCode = tl.tl_pubMask[iGlobalX + iGlobalZ * tr.te_iHeightMapWidth];
      const INDEX iA = tly.tly_avVertices.Count(), iB = iA + 1, iC = iA + 2, iD = iA + 3;
      GFXVertex4 *pv = &tly.tly_avVertices.Push(4);
      pv[0] = tr.VertexAt(iGlobalX, iGlobalZ);
      pv[1] = tr.VertexAt(iGlobalX + 1, iGlobalZ);
      pv[2] = tr.VertexAt(iGlobalX, iGlobalZ + 1);
      pv[3] = tr.VertexAt(iGlobalX + 1, iGlobalZ + 1);

      const INDEX iTile = ubCode & TLC_TILE;
      const INDEX iColumn = iTile & (tl.tl_ctTilesX - 1), iRow = iTile >> iRowShift;
      FLOAT fU0 = iColumn * tl.tl_fTileU, fU1 = fU0 + tl.tl_fTileU;
      FLOAT fV0 = iRow * tl.tl_fTileV, fV1 = fV0 + tl.tl_fTileV;
      if (ubCode & TLC_MIRROR_U) {
        std::swap(fU0, fU1);
      }
      if (ubCode & TLC_MIRROR_V) {
        std::swap(fV0, fV1);
      }
      GFXTexCoord *puv = &tly.tly_auvTexCoords.Push(4);
      puv[0] = {fU0, fV0};
      puv[1] = {fU1, fV0};
      puv[2] = {fU0, fV1};
      puv[3] = {fU1, fV1};
      if (ubCode & TLC_SWAP_DIAGONAL) {
        std::swap(puv[1], puv[2]);
      }

      // a row past the atlas repeats its texture; an atlas of no rows has no step down it
      if (!(ubCode & TLC_PLACED) || tl.tl_ctTilesZ < 1) {
        continue;
      }
      INDEX *pi = &tly.tly_aiIndices.Push(6);
      if (((iX + iZ) & 1) == 0) {
        pi[0] = iC; pi[1] = iD; pi[2] = iA;
        pi[3] = iA; pi[4] = iD; pi[5] = iB;
      } else {
        pi[0] = iA; pi[1] = iC; pi[2] = iB;
        pi[3] = iB; pi[4] = iC; pi[5] = iD;
      }
    }
  }
}

// The box is refitted to the tile's own vertices, from the tile's place in the grid rather
// than from its old box, so that refits never drift.
void CTerrainTile::UpdateQuadTreeNode(void)
{
  CTerrain &tr = *_ptrTerrain;
  const INDEX ctQuads = tr.te_ctQuadsPerTileRow;
  Rect rc;
  rc.rc_iLeft = tt_iMapX * ctQuads;
  rc.rc_iRight = rc.rc_iLeft + ctQuads + 1;
  rc.rc_iTop = tt_iMapZ * ctQuads;
  rc.rc_iBottom = rc.rc_iTop + ctQuads + 1;
  GFXVertex4 *avVertices;
  INDEX *aiIndices;
  INDEX ctVertices, ctIndices;
  ExtractVerticesInRect(&tr, rc, &avVertices, &aiIndices, ctVertices, ctIndices);
  if (ctVertices > 0) {
    FLOATaabbox3D box;
    for (INDEX i = 0; i < ctVertices; i++) {
      box |= VertexPosition(avVertices[i]);
    }
    tr.te_aqtnNodes[tt_iIndex].qtn_boxBounds = box;
  }
  tr.te_ulFlags |= TR_UPDATE_QUADTREE;
}

void CTerrainTile::LerpVertexPos(GFXVertex4 &v, INDEX iVtx, INDEX iVtxA, INDEX iVtxB)
{
  const CStaticStackArray<GFXVertex4> &av = GetVertices();
  const FLOAT fY = av[iVtx].y, fMiddle = (av[iVtxA].y + av[iVtxB].y) * 0.5f;
  v.x = av[iVtx].x;
  v.z = av[iVtx].z;
  if (tt_fLodLerpFactor == 0.0f) {
    v.y = fY;
  } else if (tt_fLodLerpFactor == 1.0f) {
    v.y = fMiddle;
  } else {
    v.y = fY + tt_fLodLerpFactor * (fMiddle - fY);
  }
}

/*----------------------------------------------------------------- tile-local points */

GFXVertex4 GetVertex(INDEX iX, INDEX iZ, INDEX iTile)
{
  const CTerrain &tr = *_ptrTerrain;
  const CTerrainTile &tt = tr.te_atiTiles[iTile];
  const INDEX iGlobalX = iX + tr.te_ctQuadsPerTileRow * tt.tt_iMapX;
  const INDEX iGlobalZ = iZ + tr.te_ctQuadsPerTileRow * tt.tt_iMapZ;
  const INDEX iMap = iGlobalX + iGlobalZ * tr.te_iHeightMapWidth;
  GFXVertex4 v;
  v.x = (FLOAT)iGlobalX;
  v.y = (FLOAT)tr.te_puwHeightMap[iMap];
  v.z = (FLOAT)iGlobalZ;
  v.shade = 0;
  SetVertexEdge(v, tr.te_pubEdgeMap[iMap]);
  return v;
}

UBYTE GetVertexAlpha(INDEX iX, INDEX iZ, INDEX iTile, INDEX iLayer)
{
  const CTerrain &tr = *_ptrTerrain;
  const CTerrainTile &tt = tr.te_atiTiles[iTile];
  const INDEX iGlobalX = iX + tr.te_ctQuadsPerTileRow * tt.tt_iMapX;
  const INDEX iGlobalZ = iZ + tr.te_ctQuadsPerTileRow * tt.tt_iMapZ;
  return tr.te_atlLayers[iLayer].tl_pubMask[iGlobalX + iGlobalZ * tr.te_iHeightMapWidth];
}
