// The quadtree of a terrain's tiles: built from every tile's full-resolution mesh, and its
// upper levels refreshed after tile boxes change.

#include <Engine/Terrain/QuadTree.h>

#include <Engine/Terrain/Terrain.h>

void CTerrain::BuildQuadTree(void)
{
  _ptrTerrain = this;
  if (te_ctTiles == 0) {
    return;
  }
  // the levels: each halves the one below, rounding up, down to the root
  INDEX ctNodesX = te_ctTilesX, ctNodesZ = te_ctTilesZ, iFirstNode = 0;
  for (;;) {
    QuadTreeLevel &qtl = te_aqtlLevels.Push();
    qtl.qtl_iFirstNode = iFirstNode;
    qtl.qtl_ctNodes = ctNodesX * ctNodesZ;
    qtl.qtl_ctNodesX = ctNodesX;
    qtl.qtl_ctNodesZ = ctNodesZ;
    iFirstNode += qtl.qtl_ctNodes;
    if (ctNodesX * ctNodesZ == 1) {
      break;
    }
    ctNodesX = (ctNodesX + 1) / 2;
    ctNodesZ = (ctNodesZ + 1) / 2;
  }

  // a tile's box is that of its level-0 mesh, which holds every height of it; the mesh is
  // built only for that and the tile left without arrays
  for (INDEX iTile = 0; iTile < te_ctTiles; iTile++) {
    CTerrainTile &tt = te_atiTiles[iTile];
    tt.tt_iLod = -1;
    tt.tt_iRequestedLod = 0;
    tt.tt_fLodLerpFactor = 0.0f;
    tt.tt_ulFlags |= TT_REGENERATE | TT_NO_TOPMAP_UPDATE;
    tt.ReGenerate();
    tt.tt_ulFlags &= ~(TT_REGENERATE | TT_NO_TOPMAP_UPDATE);
    FLOATaabbox3D box;
    const CStaticStackArray<GFXVertex4> &av = tt.GetVertices();
    for (INDEX i = 0; i < av.Count(); i++) {
      box |= FLOAT3D(av[i].x, av[i].y, av[i].z);
    }
    tt.ReleaseTileArrays();
    tt.tt_iLod = -1;
    tt.tt_iRequestedLod = 0;
    QuadTreeNode &qtn = te_aqtnNodes.Push();
    qtn.qtn_boxBounds = box;
    qtn.qtn_iTileIndex = iTile;
    qtn.qtn_aiChildren[0] = qtn.qtn_aiChildren[1] = qtn.qtn_aiChildren[2] = qtn.qtn_aiChildren[3] = -1;
  }

  for (INDEX iLevel = 1; iLevel < te_aqtlLevels.Count(); iLevel++) {
    const QuadTreeLevel qtlBelow = te_aqtlLevels[iLevel - 1];
    for (INDEX k = 0; k < qtlBelow.qtl_ctNodesZ; k += 2) {
      for (INDEX l = 0; l < qtlBelow.qtl_ctNodesX; l += 2) {
        const BOOL bRight = l + 1 < qtlBelow.qtl_ctNodesX, bBelow = k + 1 < qtlBelow.qtl_ctNodesZ;
        const INDEX iChild = qtlBelow.qtl_iFirstNode + l + k * qtlBelow.qtl_ctNodesX;
        QuadTreeNode qtn;
        qtn.qtn_iTileIndex = -1;
        qtn.qtn_aiChildren[0] = iChild;
        qtn.qtn_aiChildren[1] = bRight ? iChild + 1 : -1;
        qtn.qtn_aiChildren[2] = bBelow ? iChild + qtlBelow.qtl_ctNodesX : -1;
        qtn.qtn_aiChildren[3] = bRight && bBelow ? iChild + qtlBelow.qtl_ctNodesX + 1 : -1;
        for (INDEX iChildSlot = 0; iChildSlot < 4; iChildSlot++) {
          if (qtn.qtn_aiChildren[iChildSlot] != -1) {
            qtn.qtn_boxBounds |= te_aqtnNodes[qtn.qtn_aiChildren[iChildSlot]].qtn_boxBounds;
          }
        }
        // pushed whole: a push may move the nodes
        te_aqtnNodes.Push() = qtn;
      }
    }
  }
}

void CTerrain::UpdateQuadTree(void)
{
  for (INDEX iLevel = 1; iLevel < te_aqtlLevels.Count(); iLevel++) {
    const QuadTreeLevel &qtl = te_aqtlLevels[iLevel];
    for (INDEX iNode = qtl.qtl_iFirstNode; iNode < qtl.qtl_iFirstNode + qtl.qtl_ctNodes; iNode++) {
      QuadTreeNode &qtn = te_aqtnNodes[iNode];
      qtn.qtn_boxBounds = FLOATaabbox3D();
      for (INDEX iChildSlot = 0; iChildSlot < 4; iChildSlot++) {
        if (qtn.qtn_aiChildren[iChildSlot] != -1) {
          qtn.qtn_boxBounds |= te_aqtnNodes[qtn.qtn_aiChildren[iChildSlot]].qtn_boxBounds;
        }
      }
    }
  }
}
