// Drawing a terrain in a view: the render's steps, the quadtree walk with its batch of far
// tiles, the passes of each tile, the morphing of vertices between levels of detail, and the
// wireframe, box and statistics displays of the editors.

#include <Engine/Terrain/TerrainRender.h>

#include <Engine/Engine.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ShaderInterface.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainEditing.h>
#include <Engine/Terrain/TerrainMisc.h>
#include <Engine/Terrain/TerrainShadows.h>

#include <cstring>

INDEX ter_bLerpVertices = 1;
INDEX ter_bOptimizeRendering = 1;
INDEX ter_bShowInfo = 0;
INDEX ter_bShowQuadTree = 0;
INDEX ter_bShowWireframe = 0;
INDEX ter_bNoRegeneration = 0;

INDEX _ctShadowMapUpdates = 0;

namespace TerrainRender {

CDrawPort *_pdp = NULL;
CAnyProjection3D _aprProjection;
FLOAT3D _vViewer(0.0f, 0.0f, 0.0f);
FLOAT3D _vViewerObj(0.0f, 0.0f, 0.0f);
FLOATmatrix3D _mObjectToView;
INDEX _ctTris = 0;
INDEX _ctNodesVis = 0;
INDEX _ctDelayedNodes = 0;
COLOR _colTerrainEdges = 0;
CStaticStackArray<GFXVertex4> _avLerpedVerices;
CStaticStackArray<GFXVertex4> _avLerpedTileLayerVertices;
CStaticStackArray<GFXVertex4> _avDelayedVertices;
CStaticStackArray<GFXTexCoord> _auvDelayedTexCoords;
CStaticStackArray<GFXTexCoord> _auvDelayedShadowMapTC;
CStaticStackArray<INDEX> _aiDelayedIndices;
CStaticStackArray<GFXColor> _acolVtxConstColors;
FLOAT3D _vFViewerObj(0.0f, 0.0f, 0.0f);
FLOAT3D _vHDirObj(0.0f, 0.0f, 0.0f);
FLOAT _fFogAddZ = 0.0f;
FLOAT _fFogAddH = 0.0f;
FLOAT _fHazeAdd = 0.0f;
CStaticStackArray<GFXTexCoord> _atcHaze;
CStaticStackArray<GFXColor> _acolHaze;

}  // namespace TerrainRender

using namespace TerrainRender;

namespace {

// The terrain entity's position and rotation, and the rotation's inverse.
void EntityPlacementAndInverse(const CTerrain &tr, FLOAT3D &vEntity, FLOATmatrix3D &mEntity, FLOATmatrix3D &mEntityInverse)
{
  tr.EntityPlacement(vEntity, mEntity);
  mEntityInverse = mEntity;
  mEntityInverse.Transpose();
}

const COLOR OPAQUE_WHITE = 0xFFFFFFFF;
const COLOR QUADTREE_BOX_COLOR = 0x00FF00FF;
const FLOAT SELECTED_VERTEX_RADIUS = 3.0f;
const INDEX INFO_TEXT_X = 0;
const INDEX INFO_TEXT_Y = 40;

// bytes the statistics count for records whose size is not their own
const SLONG QUADTREE_NODE_BYTES = 44;
const SLONG QUADTREE_LEVEL_BYTES = 16;
const SLONG VERTEX_BYTES = 20;
const SLONG INDEX_BYTES = 4;
const SLONG TEXCOORD_BYTES = 8;

// The translation of the entity's position into view space, for the culling of the quadtree.
FLOAT3D _vEntityToView(0.0f, 0.0f, 0.0f);

template<class Type>
Type *Elements(CStaticStackArray<Type> &a)
{
  return a.sa_pElements;
}

// Appends a copy of ct elements, nothing when there are none.
template<class Type>
void Append(CStaticStackArray<Type> &aDst, const CStaticStackArray<Type> &aSrc)
{
  const INDEX ct = aSrc.Count();
  if (ct > 0) {
    memcpy(&aDst.Push(ct), aSrc.sa_pElements, ct * sizeof(Type));
  }
}

BOOL ShadowsOn(void)
{
  return _wrpWorldRenderPrefs.wrp_shtShadows != 0;
}

// The constant colours reach at least ct vertices.
void GrowConstColors(INDEX ct)
{
  const INDEX ctOld = _acolVtxConstColors.Count();
  if (ct > ctOld) {
    memset(&_acolVtxConstColors.Push(ct - ctOld), 0xFF, (ct - ctOld) * sizeof(GFXColor));
  }
}

void BindTexture(CTextureData *ptd)
{
  ptd->SetAsCurrent();
}

// A height y morphed by f towards the middle of yA and yB; exactly y at 0 and the middle at 1.
FLOAT Morphed(FLOAT y, FLOAT yA, FLOAT yB, FLOAT f)
{
  const FLOAT fMiddle = (yA + yB) * 0.5f;
  if (f == 0.0f) {
    return y;
  }
  if (f == 1.0f) {
    return fMiddle;
  }
  return y + f * (fMiddle - y);
}

// The two vertices of a grid ctRow wide that bound the vertex at (iRow, iColumn) on the next
// coarser mesh; FALSE for a vertex the coarser mesh keeps. A quad's centre lies on the
// diagonal its triangles split along, which alternates like a checkerboard of the coarser quads.
BOOL MorphPair(INDEX iRow, INDEX iColumn, INDEX ctRow, INDEX &iA, INDEX &iB)
{
  const BOOL bOddRow = iRow & 1, bOddColumn = iColumn & 1;
  if (!bOddRow && !bOddColumn) {
    return FALSE;
  }
  if (!bOddRow) {
    iA = iColumn - 1 + iRow * ctRow;
    iB = iColumn + 1 + iRow * ctRow;
  } else if (!bOddColumn) {
    iA = iColumn + (iRow - 1) * ctRow;
    iB = iColumn + (iRow + 1) * ctRow;
  } else if (((iRow - 1) + iColumn) & 2) {
    iA = iColumn - 1 + (iRow + 1) * ctRow;   // below left
    iB = iColumn + 1 + (iRow - 1) * ctRow;   // above right
  } else {
    iA = iColumn + 1 + (iRow + 1) * ctRow;   // below right
    iB = iColumn - 1 + (iRow - 1) * ctRow;   // above left
  }
  return TRUE;
}

// The grid vertex s steps along a border of a grid of n quads a side.
INDEX EdgeVertex(INDEX iBorder, INDEX s, INDEX n)
{
  switch (iBorder) {
  case TB_LEFT:   return s * (n + 1);
  case TB_BOTTOM: return s + n * (n + 1);
  case TB_RIGHT:  return n + s * (n + 1);
  default:        return s;
  }
}

INDEX OppositeBorder(INDEX iBorder)
{
  switch (iBorder) {
  case TB_TOP:    return TB_BOTTOM;
  case TB_BOTTOM: return TB_TOP;
  case TB_LEFT:   return TB_RIGHT;
  default:        return TB_LEFT;
  }
}

// The height of vertex s of a border as the tile that owns it draws it: odd vertices morphed
// by the given factor between their neighbours along the border.
FLOAT BorderHeight(const GFXVertex4 *av, INDEX iBorder, INDEX s, INDEX n, FLOAT f)
{
  const FLOAT y = av[EdgeVertex(iBorder, s, n)].y;
  if (!(s & 1)) {
    return y;
  }
  return Morphed(y, av[EdgeVertex(iBorder, s - 1, n)].y, av[EdgeVertex(iBorder, s + 1, n)].y, f);
}

// Quads a side of a tile's mesh at its level.
INDEX QuadsAtLod(const CTerrainTile &tt)
{
  return _ptrTerrain->te_ctQuadsPerTileRow >> tt.tt_iLod;
}

// A quadtree node whose box lies wholly outside the view frustum.
BOOL IsNodeOutside(const QuadTreeNode &qtn)
{
  const FLOATobbox3D boxView(qtn.qtn_boxBounds, _vEntityToView, _mObjectToView);
  return _aprProjection->TestBoxToFrustum(boxView) == -1;
}

// The walk of both passes: a node outside the frustum ends it, an inner node goes on into its
// children through fnNode, and a visible leaf is counted. Answers the leaf's tile when it has
// arrays to draw, else -1.
INDEX VisibleLeaf(INDEX iNode, void (*pfnNode)(INDEX))
{
  CTerrain &tr = *_ptrTerrain;
  const QuadTreeNode &qtn = tr.te_aqtnNodes[iNode];
  if (IsNodeOutside(qtn)) {
    return -1;
  }
  if (qtn.qtn_iTileIndex == -1) {
    for (INDEX iChild = 0; iChild < 4; iChild++) {
      if (qtn.qtn_aiChildren[iChild] != -1) {
        pfnNode(qtn.qtn_aiChildren[iChild]);
      }
    }
    return -1;
  }
  _ctNodesVis++;
  // a tile the queue has not built yet has nothing to draw
  const CTerrainTile &tt = tr.te_atiTiles[qtn.qtn_iTileIndex];
  if (tt.tt_iLod == -1 || tt.tt_iArrayIndex == -1) {
    return -1;
  }
  return qtn.qtn_iTileIndex;
}

// The multiplying pass of the shadow map, over what the tile's main pass drew.
void DrawShadowPass(GFXTexCoord *puvShadowMap, INDEX ctIndices, INDEX *piIndices)
{
  CTerrain &tr = *_ptrTerrain;
  gfxDepthFunc(GFX_EQUAL);
  gfxSetTextureWrapping(GFX_WRAP_CLAMP, GFX_WRAP_CLAMP);
  gfxBlendFunc(GFX_DST_COLOR, GFX_SRC_COLOR);
  gfxEnableBlend();
  gfxSetTexCoordArray(puvShadowMap, FALSE);
  tr.te_tdShadowMap.SetAsCurrent();
  gfxDrawElements(ctIndices, piIndices);
  gfxDepthFunc(GFX_LESS_EQUAL);
}

void AppendToBatch(TileArrays &ta)
{
  const INDEX iFirstVertex = _avDelayedVertices.Count();
  Append(_avDelayedVertices, ta.ta_avVertices);
  Append(_auvDelayedTexCoords, ta.ta_auvTexCoords);
  Append(_auvDelayedShadowMapTC, ta.ta_auvShadowMapTC);
  const INDEX ctIndices = ta.ta_aiIndices.Count();
  if (ctIndices > 0) {
    INDEX *piDst = &_aiDelayedIndices.Push(ctIndices);
    for (INDEX i = 0; i < ctIndices; i++) {
      piDst[i] = ta.ta_aiIndices[i] + iFirstVertex;
    }
  }
}

// A tile above level 0: its top map, then the shadow map.
void DrawTopMapPass(CTerrainTile &tt, TileArrays &ta, GFXVertex4 *pavVertices)
{
  CTerrain &tr = *_ptrTerrain;
  const INDEX ctVertices = ta.ta_avVertices.Count();
  const INDEX ctIndices = ta.ta_aiIndices.Count();
  gfxSetTextureWrapping(GFX_WRAP_CLAMP, GFX_WRAP_CLAMP);
  BindTexture(tt.tt_iLod == tr.te_iMaxTileLod ? &tr.te_tdGlobalTopMap : ta.ta_ptdTopMap);
  gfxEnableAlphaTest();
  gfxDisableBlend();
  GrowConstColors(ctVertices);
  gfxSetVertexArray(pavVertices, ctVertices);
  gfxSetTexCoordArray(Elements(ta.ta_auvTexCoords), FALSE);
  gfxSetColorArray(Elements(_acolVtxConstColors));
  gfxLockArrays();
  gfxDrawElements(ctIndices, Elements(ta.ta_aiIndices));
  _ctTris += ctIndices / 3;
  gfxDisableAlphaTest();
  if (ShadowsOn()) {
    DrawShadowPass(Elements(ta.ta_auvShadowMapTC), ctIndices, Elements(ta.ta_aiIndices));
  }
}

// A tile at level 0: its layers in order, then the detail and shadow maps over all of it.
void DrawLayerPass(INDEX iTile, TileArrays &ta, GFXVertex4 *pavVertices)
{
  CTerrain &tr = *_ptrTerrain;
  const INDEX ctVertices = ta.ta_avVertices.Count();
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
  gfxSetVertexArray(pavVertices, ctVertices);
  gfxLockArrays();
  for (INDEX iLayer = 0; iLayer < ta.ta_atlyLayers.Count() && iLayer < tr.te_atlLayers.Count(); iLayer++) {
    CTerrainLayer &tl = tr.te_atlLayers[iLayer];
    if (!tl.tl_bVisible) {
      continue;
    }
    // a smooth layer fades out along its mask, a sharp one is cut where the mask is below half
    if (tl.tl_fSmoothness != 0.0f) {
      gfxEnableBlend();
      gfxDisableAlphaTest();
    } else {
      gfxDisableBlend();
      gfxEnableAlphaTest();
    }
    TileLayer &tly = ta.ta_atlyLayers[iLayer];
    const INDEX ctIndices = tly.tly_aiIndices.Count();
    // a layer whose texture failed to load would draw with whatever the last pass bound
    if (ctIndices == 0 || tl.tl_ptdTexture == NULL) {
      continue;
    }
    gfxSetTextureWrapping(GFX_WRAP_REPEAT, GFX_WRAP_REPEAT);
    BindTexture(tl.tl_ptdTexture);
    if (tl.tl_ltType == LT_NORMAL) {
      gfxSetTexCoordArray(Elements(tly.tly_auvTexCoords), FALSE);
      gfxSetColorArray(Elements(tly.tly_acolColors));
      gfxDrawElements(ctIndices, Elements(tly.tly_aiIndices));
    } else {
      // a tile layer has vertices of its own, four a quad
      gfxUnlockArrays();
      GFXVertex4 *pavLayer = Elements(tly.tly_avVertices);
      if (ter_bLerpVertices == 1) {
        PrepareSmothVerticesOnTileLayer(iTile, iLayer);
        pavLayer = Elements(_avLerpedTileLayerVertices);
      }
      gfxSetVertexArray(pavLayer, tly.tly_avVertices.Count());
      gfxLockArrays();
      gfxSetTexCoordArray(Elements(tly.tly_auvTexCoords), FALSE);
      gfxSetConstantColor(OPAQUE_WHITE);
      gfxDrawElements(ctIndices, Elements(tly.tly_aiIndices));
      gfxUnlockArrays();
      gfxSetVertexArray(pavVertices, ctVertices);
      gfxLockArrays();
    }
    _ctTris += ctIndices / 3;
  }

  const INDEX ctIndices = ta.ta_aiIndices.Count();
  if (ctIndices == 0) {
    return;
  }
  if (tr.te_ptdDetailMap != NULL) {
    gfxSetTextureWrapping(GFX_WRAP_REPEAT, GFX_WRAP_REPEAT);
    gfxDisableAlphaTest();
    shaBlendFunc(GFX_DST_COLOR, GFX_SRC_COLOR);
    gfxEnableBlend();
    gfxSetTexCoordArray(Elements(ta.ta_auvDetailTC), FALSE);
    tr.te_ptdDetailMap->SetAsCurrent();
    gfxDrawElements(ctIndices, Elements(ta.ta_aiIndices));
  }
  if (ShadowsOn()) {
    gfxDisableAlphaTest();
    shaBlendFunc(GFX_DST_COLOR, GFX_SRC_COLOR);
    gfxEnableBlend();
    gfxSetTextureWrapping(GFX_WRAP_CLAMP, GFX_WRAP_CLAMP);
    gfxSetTexCoordArray(Elements(ta.ta_auvShadowMapTC), FALSE);
    tr.te_tdShadowMap.SetAsCurrent();
    gfxDrawElements(ctIndices, Elements(ta.ta_aiIndices));
  }
}

// The top node of the quadtree; -1 for a terrain without tiles.
INDEX TopNode(const CTerrain &tr)
{
  if (tr.te_aqtlLevels.Count() == 0) {
    return -1;
  }
  return tr.te_aqtlLevels[tr.te_aqtlLevels.Count() - 1].qtl_iFirstNode;
}

// The vertices a leaf is drawn with: morphed when asked, else its own.
GFXVertex4 *LeafVertices(INDEX iTile, BOOL bMorphed)
{
  if (bMorphed) {
    PrepareSmothVertices(iTile);
    return Elements(_avLerpedVerices);
  }
  return Elements(_ptrTerrain->te_atiTiles[iTile].GetVertices());
}

void ShowStatistics(CTerrain &tr)
{
  if (_pdp == NULL || _pfdConsoleFont == NULL) {
    return;
  }
  _pdp->SetFont(_pfdConsoleFont);
  _pdp->dp_fTextScale = 1.0f;
  _pdp->SetOrtho();
  _pdp->PutText(StatisticsText(&tr), INFO_TEXT_X, INFO_TEXT_Y, OPAQUE_WHITE);
}

}  // namespace

/*----------------------------------------------------------------- the render */

void CTerrain::Render(CAnyProjection3D &apr, CDrawPort *pdp)
{
  PrepareScene(apr, pdp, this);
  if (te_iLastDisplayMode != _pGfx->gl_iModeStamp) {
    te_iLastDisplayMode = _pGfx->gl_iModeStamp;
  }
  if ((te_ulFlags & TR_REGENERATE) && !ter_bNoRegeneration) {
    ReGenerate();
  }
  // only the world editor computes shadow maps, and only while it shows live shadows
  if ((te_ulFlags & TR_UPDATE_SHADOWMAP) && _bWorldEditorApp &&
      _wrpWorldRenderPrefs.wrp_shtShadows == SHT_RECALCULATED) {
    UpdateTerrainShadowMap(this, NULL, FALSE);
    te_ulFlags &= ~TR_UPDATE_SHADOWMAP;
  }
  // the global top map is baked from the tile top maps' layers once a frame at most
  if (te_ulFlags & TR_TOPMAP_CHANGED) {
    if (te_ulFlags & TR_UPDATE_TOPMAP) {
      UpdateTopMap(-1);
      te_ulFlags &= ~TR_UPDATE_TOPMAP;
    }
    te_ulFlags &= ~TR_TOPMAP_CHANGED;
  }
  RenderTerrain();
  if (te_ulFlags & TR_SHOW_SELECTION) {
    ShowSelectionInternal(this);
    te_ulFlags &= ~TR_SHOW_SELECTION;
  }
  if (te_ulFlags & TR_UPDATE_QUADTREE) {
    UpdateQuadTree();
    te_ulFlags &= ~TR_UPDATE_QUADTREE;
  }
  // the renderer sets these again for every view that has fog or haze
  te_ulFlags &= ~(TR_HAS_FOG | TR_HAS_HAZE);
  if (ter_bShowWireframe) {
    COLOR colWire = OPAQUE_WHITE;
    RenderTerrainWire(colWire);
  }
  if (ter_bShowQuadTree) {
    DrawQuadTree();
  }
  if (ter_bShowInfo) {
    ShowStatistics(*this);
  }
  _ptrTerrain = NULL;
}

// The editors draw it over the solid render; _ptrTerrain stays for their editing calls.
void CTerrain::RenderWireFrame(CAnyProjection3D &apr, CDrawPort *pdp, COLOR &colEdges)
{
  PrepareScene(apr, pdp, this);
  if (te_ctTiles > 0 && te_atiTiles[0].tt_iLod == -1) {
    ReGenerate();
  }
  RenderTerrainWire(colEdges);
}

void TerrainRender::PrepareScene(CAnyProjection3D &apr, CDrawPort *pdp, CTerrain *ptrTerrain)
{
  _ptrTerrain = ptrTerrain;
  _pdp = pdp;
  // the terrain gives the view matrix its placement itself
  apr->pr_plObject.pl_vPosition = FLOAT3D(0.0f, 0.0f, 0.0f);
  apr->pr_plObject.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
  apr->Prepare();
  _aprProjection = apr;
  pdp->SetProjection(_aprProjection);

  const CProjection3D &pr = *_aprProjection;
  const FLOATmatrix3D &mViewer = pr.pr_mWorldToView;
  FLOAT3D vEntity;
  FLOATmatrix3D mEntity, mEntityInverse;
  EntityPlacementAndInverse(*ptrTerrain, vEntity, mEntity, mEntityInverse);
  _vViewer = -mViewer.GetRow(3);
  _vViewerObj = mEntityInverse * _vViewer;
  _mObjectToView = mViewer * mEntity;
  _vViewerAbs = mEntityInverse * (pr.pr_plViewer.pl_vPosition - vEntity);
  _vEntityToView = mViewer * (vEntity - pr.pr_vViewerPosition);

  // drawn where the entity is seen between ticks
  FLOAT3D vLerped = vEntity;
  if (ptrTerrain->te_penEntity != NULL) {
    vLerped = ptrTerrain->te_penEntity->GetLerpedPlacement().pl_vPosition;
  }
  const FLOAT3D vTranslation = mViewer * (vLerped - pr.pr_vViewerPosition);
  FLOAT afRows[12];
  for (INDEX iRow = 0; iRow < 3; iRow++) {
    for (INDEX iColumn = 0; iColumn < 3; iColumn++) {
      afRows[iRow * 4 + iColumn] = _mObjectToView(iRow + 1, iColumn + 1);
    }
    afRows[iRow * 4 + 3] = vTranslation(iRow + 1);
  }
  FLOAT afMatrix[16];
  CreateOpenGLMatrix(afRows, afMatrix);
  gfxSetViewMatrix(afMatrix);

  gfxDisableBlend();
  gfxDisableTexture();
  gfxDisableAlphaTest();
  gfxEnableDepthTest();
  gfxEnableDepthWrite();
  gfxCullFace(GFX_FACE_BACK);
}

void TerrainRender::RenderTerrain(void)
{
  _ctNodesVis = 0;
  _ctTris = 0;
  _ctDelayedNodes = 0;
  CTerrain &tr = *_ptrTerrain;
  const INDEX iTopNode = TopNode(tr);
  if (iTopNode != -1) {
    DrawQuadTreeNode(iTopNode);
  }

  if (_ctDelayedNodes > 0) {
    const INDEX ctVertices = _avDelayedVertices.Count();
    const INDEX ctIndices = _aiDelayedIndices.Count();
    gfxSetTextureWrapping(GFX_WRAP_CLAMP, GFX_WRAP_CLAMP);
    tr.te_tdGlobalTopMap.SetAsCurrent();
    GrowConstColors(ctVertices);
    gfxEnableAlphaTest();
    gfxDisableBlend();
    gfxSetVertexArray(Elements(_avDelayedVertices), ctVertices);
    gfxSetTexCoordArray(Elements(_auvDelayedTexCoords), FALSE);
    gfxSetColorArray(Elements(_acolVtxConstColors));
    gfxLockArrays();
    gfxDrawElements(ctIndices, Elements(_aiDelayedIndices));
    _ctTris += ctIndices / 3;
    gfxDisableAlphaTest();
    if (ShadowsOn()) {
      DrawShadowPass(Elements(_auvDelayedShadowMapTC), ctIndices, Elements(_aiDelayedIndices));
    }
    if (tr.te_ulFlags & TR_HAS_FOG) {
      RenderFogLayer(-1);
    }
    if (tr.te_ulFlags & TR_HAS_HAZE) {
      RenderHazeLayer(-1);
    }
    gfxUnlockArrays();
  }
  _avDelayedVertices.PopAll();
  _auvDelayedTexCoords.PopAll();
  _auvDelayedShadowMapTC.PopAll();
  _aiDelayedIndices.PopAll();
  ShowRayPath(_pdp);
}

void TerrainRender::DrawQuadTreeNode(INDEX iNode)
{
  CTerrain &tr = *_ptrTerrain;
  const INDEX iTile = VisibleLeaf(iNode, DrawQuadTreeNode);
  if (iTile == -1) {
    return;
  }
  CTerrainTile &tt = tr.te_atiTiles[iTile];
  TileArrays &ta = tt.GetArrays();
  if (ter_bOptimizeRendering && (tt.tt_ulFlags & TT_BATCHED)) {
    AppendToBatch(ta);
    _ctDelayedNodes++;
    return;
  }

  GFXVertex4 *pavVertices = LeafVertices(iTile, ter_bLerpVertices == 1);
  if (tt.tt_iLod > 0) {
    DrawTopMapPass(tt, ta, pavVertices);
  } else {
    DrawLayerPass(iTile, ta, pavVertices);
  }
  if (tr.te_ulFlags & TR_HAS_FOG) {
    RenderFogLayer(iTile);
  }
  if (tr.te_ulFlags & TR_HAS_HAZE) {
    RenderHazeLayer(iTile);
  }
  gfxUnlockArrays();
}

/*----------------------------------------------------------------- morphing */

void TerrainRender::PrepareSmothVertices(INDEX iTile)
{
  CTerrain &tr = *_ptrTerrain;
  CTerrainTile &tt = tr.te_atiTiles[iTile];
  const CStaticStackArray<GFXVertex4> &av = tt.GetVertices();
  _avLerpedVerices.PopAll();
  Append(_avLerpedVerices, av);
  GFXVertex4 *pavDst = Elements(_avLerpedVerices);
  const FLOAT f = tt.tt_fLodLerpFactor;
  const INDEX n = QuadsAtLod(tt);
  const INDEX ctRow = n + 1;
  // a mesh that is not a whole grid is drawn as it is
  if (av.Count() < ctRow * ctRow) {
    return;
  }

  if (f != 0.0f) {
    for (INDEX iRow = 0; iRow <= n; iRow++) {
      for (INDEX iColumn = 0; iColumn <= n; iColumn++) {
        INDEX iA, iB;
        if (MorphPair(iRow, iColumn, ctRow, iA, iB)) {
          const INDEX iVertex = iColumn + iRow * ctRow;
          pavDst[iVertex].y = Morphed(av[iVertex].y, av[iA].y, av[iB].y, f);
        }
      }
    }
  }

  // borders take what the tile across them draws there, so that no crack opens
  const INDEX aiBorders[4] = {TB_TOP, TB_BOTTOM, TB_LEFT, TB_RIGHT};
  for (INDEX iBorder : aiBorders) {
    const INDEX iNeighbour = tt.tt_aiNeighbours[iBorder];
    if (iNeighbour == -1) {
      continue;
    }
    CTerrainTile &ttOther = tr.te_atiTiles[iNeighbour];
    if (ttOther.tt_iLod == -1 || ttOther.tt_iArrayIndex == -1) {
      continue;
    }
    const FLOAT fOther = ttOther.tt_fLodLerpFactor;
    if (ttOther.tt_iLod == tt.tt_iLod) {
      // the common edge morphs by the smaller factor of the two
      if (fOther <= f) {
        for (INDEX s = 1; s < n; s += 2) {
          pavDst[EdgeVertex(iBorder, s, n)].y = BorderHeight(Elements(tt.GetVertices()), iBorder, s, n, fOther);
        }
      }
    } else if (ttOther.tt_iLod < tt.tt_iLod) {
      // a finer neighbour's edge: every ratio-th of its vertices is one of this tile's edge
      // vertices, the others this tile's extra border vertices, in order along the edge
      const INDEX nOther = QuadsAtLod(ttOther);
      const INDEX ctRatio = n > 0 ? nOther / n : 0;
      const CStaticStackArray<GFXVertex4> &avOther = ttOther.GetVertices();
      if (ctRatio < 2 || tt.tt_actBorderVtx[iBorder] != n * (ctRatio - 1) ||
          avOther.Count() < (nOther + 1) * (nOther + 1)) {
        continue;
      }
      const INDEX iOtherBorder = OppositeBorder(iBorder);
      INDEX iExtra = tt.tt_aiFirstBorderVtx[iBorder];
      for (INDEX s = 0; s <= nOther; s++) {
        const FLOAT y = BorderHeight(avOther.sa_pElements, iOtherBorder, s, nOther, fOther);
        if (s % ctRatio == 0) {
          pavDst[EdgeVertex(iBorder, s / ctRatio, n)].y = y;
        } else {
          pavDst[iExtra++].y = y;
        }
      }
    }
  }
}

void TerrainRender::PrepareSmothVerticesOnTileLayer(INDEX iTile, INDEX iLayer)
{
  CTerrain &tr = *_ptrTerrain;
  CTerrainTile &tt = tr.te_atiTiles[iTile];
  const CStaticStackArray<GFXVertex4> &av = tt.GetTileLayers()[iLayer].tly_avVertices;
  const CStaticStackArray<GFXVertex4> &avTile = tt.GetVertices();
  _avLerpedTileLayerVertices.PopAll();
  Append(_avLerpedTileLayerVertices, av);
  GFXVertex4 *pavDst = Elements(_avLerpedTileLayerVertices);
  const FLOAT f = tt.tt_fLodLerpFactor;
  const INDEX n = QuadsAtLod(tt);
  const INDEX ctRow = n + 1;
  if (f == 0.0f || av.Count() != n * n * 4 || avTile.Count() < ctRow * ctRow) {
    return;
  }
  // four vertices a quad, rows of quads: (x, z), (x + 1, z), (x, z + 1), (x + 1, z + 1)
  for (INDEX i = 0; i < av.Count(); i++) {
    const INDEX iQuad = i / 4, iCorner = i % 4;
    const INDEX iColumn = iQuad % n + (iCorner & 1), iRow = iQuad / n + (iCorner >> 1);
    INDEX iA, iB;
    if (MorphPair(iRow, iColumn, ctRow, iA, iB)) {
      pavDst[i].y = Morphed(av[i].y, avTile[iA].y, avTile[iB].y, f);
    }
  }
}

/*----------------------------------------------------------------- fog and haze */

namespace {

// Where a fog or haze pass takes its coordinates: a tile's own vertices, or the batch's for a
// negative index. The pass draws over the vertex array its main pass set, morphed or not, on
// exactly its depths; the coordinates need no morphing.
void PassGeometry(INDEX iTile, CStaticStackArray<GFXVertex4> *&pavVertices, CStaticStackArray<INDEX> *&paiIndices)
{
  if (iTile < 0) {
    pavVertices = &_avDelayedVertices;
    paiIndices = &_aiDelayedIndices;
    return;
  }
  CTerrainTile &tt = _ptrTerrain->te_atiTiles[iTile];
  pavVertices = &tt.GetVertices();
  paiIndices = &tt.GetIndices();
}

// One colour for every vertex of the pass, as the texture colour adjustment shows it.
void FillPassColors(INDEX ctVertices, COLOR col)
{
  const COLOR colAdjusted = AdjustColor(col, _slTexHueShift, _slTexSaturation);
  const GFXColor gcol = {(UBYTE)(colAdjusted >> 24), (UBYTE)(colAdjusted >> 16), (UBYTE)(colAdjusted >> 8),
                         (UBYTE)colAdjusted};
  GFXColor *pcol = ctVertices > 0 ? &_acolHaze.Push(ctVertices) : NULL;
  for (INDEX i = 0; i < ctVertices; i++) {
    pcol[i] = gcol;
  }
}

// The pass's table texture blended over exactly the depths the main pass left.
void BeginFogOrHazePass(ULONG &ulTexture, CTexParams &tpLocal)
{
  gfxDepthFunc(GFX_EQUAL);
  gfxSetTextureWrapping(GFX_WRAP_CLAMP, GFX_WRAP_CLAMP);
  gfxSetTexture(ulTexture, tpLocal);
  gfxSetTexCoordArray(Elements(_atcHaze), FALSE);
  gfxSetColorArray(Elements(_acolHaze));
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
  gfxEnableBlend();
}

void EndFogOrHazePass(CStaticStackArray<INDEX> &aiIndices)
{
  gfxDrawElements(aiIndices.Count(), Elements(aiIndices));
  gfxDepthFunc(GFX_LESS_EQUAL);
  _atcHaze.PopAll();
  _acolHaze.PopAll();
}

}  // namespace

void TerrainRender::RenderFogLayer(INDEX iTile)
{
  // the entity's current placement, not the one drawn between ticks
  FLOAT3D vEntity;
  FLOATmatrix3D mEntity, mEntityInverse;
  EntityPlacementAndInverse(*_ptrTerrain, vEntity, mEntity, mEntityInverse);
  _vFViewerObj = -_mObjectToView.GetRow(3);
  _vHDirObj = mEntityInverse * _fog_vHDirAbs;
  _fFogAddZ = _vViewer % (vEntity - _aprProjection->pr_vViewerPosition);
  _fFogAddH = _fog_vHDirAbs % vEntity + _fog_fp.fp_fTableTop;

  CStaticStackArray<GFXVertex4> *pavVertices;
  CStaticStackArray<INDEX> *paiIndices;
  PassGeometry(iTile, pavVertices, paiIndices);
  const INDEX ctVertices = pavVertices->Count();
  GFXTexCoord *ptc = ctVertices > 0 ? &_atcHaze.Push(ctVertices) : NULL;
  for (INDEX i = 0; i < ctVertices; i++) {
    const GFXVertex4 &v = (*pavVertices)[i];
    const FLOAT3D vPoint(v.x, v.y, v.z);
    ptc[i].u = (vPoint % _vFViewerObj + _fFogAddZ) * _fog_fMulZ;
    ptc[i].v = (vPoint % _vHDirObj + _fFogAddH) * _fog_fMulH;
  }
  FillPassColors(ctVertices, _fog_fp.fp_colFog);
  BeginFogOrHazePass(_fog_ulTexture, _fog_tpLocal);
  // fog thins to nothing rather than being cut where its table is clear
  gfxDisableAlphaTest();
  EndFogOrHazePass(*paiIndices);
}

void TerrainRender::RenderHazeLayer(INDEX iTile)
{
  FLOAT3D vEntity;
  FLOATmatrix3D mEntity;
  _ptrTerrain->EntityPlacement(vEntity, mEntity);
  _fHazeAdd = _vViewer % (vEntity - _aprProjection->pr_vViewerPosition) - _haze_hp.hp_fNear;

  CStaticStackArray<GFXVertex4> *pavVertices;
  CStaticStackArray<INDEX> *paiIndices;
  PassGeometry(iTile, pavVertices, paiIndices);
  const INDEX ctVertices = pavVertices->Count();
  GFXTexCoord *ptc = ctVertices > 0 ? &_atcHaze.Push(ctVertices) : NULL;
  for (INDEX i = 0; i < ctVertices; i++) {
    const GFXVertex4 &v = (*pavVertices)[i];
    ptc[i].u = (FLOAT3D(v.x, v.y, v.z) % _vViewerObj + _fHazeAdd) * _haze_fMul;
    ptc[i].v = 0.0f;
  }
  FillPassColors(ctVertices, _haze_hp.hp_colHaze);
  // the alpha test stays as the main pass left it
  BeginFogOrHazePass(_haze_ulTexture, _haze_tpLocal);
  EndFogOrHazePass(*paiIndices);
}

/*----------------------------------------------------------------- editor displays */

void TerrainRender::RenderTerrainWire(COLOR &colEdges)
{
  gfxEnableDepthBias();
  gfxPolygonMode(GFX_POLY_LINE);
  _colTerrainEdges = colEdges;
  const INDEX iTopNode = TopNode(*_ptrTerrain);
  if (iTopNode != -1) {
    DrawWireQuadTreeNode(iTopNode);
  }
  gfxDisableDepthBias();
  gfxPolygonMode(GFX_POLY_FILL);
}

// Culled and walked as the solid pass is; no tile is batched.
void TerrainRender::DrawWireQuadTreeNode(INDEX iNode)
{
  const INDEX iTile = VisibleLeaf(iNode, DrawWireQuadTreeNode);
  if (iTile == -1) {
    return;
  }
  CTerrainTile &tt = _ptrTerrain->te_atiTiles[iTile];
  GFXVertex4 *pavVertices = LeafVertices(iTile, ter_bLerpVertices != 0);
  CStaticStackArray<INDEX> &aiIndices = tt.GetIndices();
  if (aiIndices.Count() == 0) {
    return;
  }
  gfxDisableBlend();
  gfxDisableTexture();
  gfxSetConstantColor(_colTerrainEdges);
  gfxSetVertexArray(pavVertices, tt.GetVertices().Count());
  gfxLockArrays();
  gfxDrawElements(aiIndices.Count(), Elements(aiIndices));
  gfxUnlockArrays();
}

void TerrainRender::DrawQuadTree(void)
{
  CTerrain &tr = *_ptrTerrain;
  gfxDisableTexture();
  if (tr.te_aqtlLevels.Count() == 0) {
    return;
  }
  const QuadTreeLevel &qtl = tr.te_aqtlLevels[0];
  for (INDEX iNode = qtl.qtl_iFirstNode; iNode < qtl.qtl_iFirstNode + qtl.qtl_ctNodes; iNode++) {
    gfxDrawWireBox(tr.te_aqtnNodes[iNode].qtn_boxBounds, QUADTREE_BOX_COLOR);
  }
}

void TerrainRender::gfxDrawWireBox(const FLOATaabbox3D &box, COLOR col)
{
  const FLOAT3D &vMin = box.Min(), &vMax = box.Max();
  FLOAT3D av[8];
  for (INDEX i = 0; i < 8; i++) {
    av[i] = FLOAT3D(i & 1 ? vMax(1) : vMin(1), i & 2 ? vMax(2) : vMin(2), i & 4 ? vMax(3) : vMin(3));
  }
  // the corners whose numbers differ in one bit share an edge
  for (INDEX i = 0; i < 8; i++) {
    for (INDEX iBit = 1; iBit < 8; iBit <<= 1) {
      if (!(i & iBit)) {
        _pdp->DrawLine3D(av[i], av[i | iBit], col);
      }
    }
  }
}

CTString TerrainRender::StatisticsText(CTerrain *ptrTerrain)
{
  CTerrain &tr = *ptrTerrain;
  CTString strText(0, "Tris = %d\nNodes = %d\nDelayed nodes = %d\nTop maps = %d\nTexgens = %d, %d\nShadowmap updates = %d\n",
                   _ctTris, _ctNodesVis, _ctDelayedNodes, tr.te_actdTopMaps.Count() + 1, ctGeneratedTopMaps,
                   ctGlobalTopMaps, _ctShadowMapUpdates);

  strText += CTString(0, "LodInfo:\n");
  SLONG slArrays = 0;
  for (INDEX iLod = 0; iLod < tr.te_aahArrayHolders.Count(); iLod++) {
    const SLONG slLod = tr.te_aahArrayHolders[iLod].GetUsedMemory();
    slArrays += slLod;
    INDEX ctTiles = 0;
    for (INDEX iTile = 0; iTile < tr.te_ctTiles; iTile++) {
      ctTiles += tr.te_atiTiles[iTile].tt_iLod == iLod;
    }
    strText += CTString(0, "L%d = mem = %d KB, nodes = %d\n", iLod, slLod / 1024, ctTiles);
  }
  strText += CTString(0, "\n");

  SLONG slTiles = 0;
  for (INDEX iTile = 0; iTile < tr.te_ctTiles; iTile++) {
    slTiles += tr.te_atiTiles[iTile].GetUsedMemory();
  }
  SLONG slLayers = 0;
  for (INDEX iLayer = 0; iLayer < tr.te_atlLayers.Count(); iLayer++) {
    slLayers += tr.te_atlLayers[iLayer].GetUsedMemory();
  }
  SLONG slTopMaps = 0;
  for (INDEX iTopMap = 0; iTopMap < tr.te_actdTopMaps.Count(); iTopMap++) {
    slTopMaps += tr.te_actdTopMaps[iTopMap].GetUsedMemory();
  }
  const SLONG slHeightMap = tr.te_iHeightMapWidth * tr.te_iHeightMapHeight * 2;
  const SLONG slEdgeMap = tr.te_iHeightMapWidth * tr.te_iHeightMapHeight;
  const SLONG slShadowMap = tr.te_tdShadowMap.GetUsedMemory();
  const SLONG slQuadTree = tr.te_aqtnNodes.Count() * QUADTREE_NODE_BYTES + tr.te_aqtlLevels.Count() * QUADTREE_LEVEL_BYTES;
  const SLONG slGlobalTopMap = tr.te_tdGlobalTopMap.GetUsedMemory();
  const SLONG slLerped = _avLerpedVerices.sa_ctElements * VERTEX_BYTES;
  const SLONG slBatching = GetUsedMemoryForTileBatching();
  // the shared buffer belongs to no terrain
  const SLONG slTotal = slHeightMap + slEdgeMap + slShadowMap + slQuadTree + slTiles + slArrays + slLayers + slTopMaps +
                        slGlobalTopMap + slLerped + slBatching;
  strText += CTString(0,
                      "Heightmap = %d KB\nEdgemap   = %d KB\nShadowMap = %d KB\nQuadTree  = %d KB\nTiles     = %d KB\n"
                      "Arrays    = %d KB\nLayers    = %d KB\nTopMaps   = %d KB\nGlobal TM = %d KB\nShared TM = %d KB\n"
                      "Vtx lerp  = %d KB\nBatching  = %d KB\nTotal     = %d KB\n",
                      slHeightMap / 1024, slEdgeMap / 1024, slShadowMap / 1024, slQuadTree / 1024, slTiles / 1024,
                      slArrays / 1024, slLayers / 1024, slTopMaps / 1024, slGlobalTopMap / 1024,
                      _slSharedTopMapSize / 1024, slLerped / 1024, slBatching / 1024, slTotal / 1024);

  strText += CTString(0, "Shadow map size = %d,%d [%d]\nShading map size= %d,%d [%d]\n", tr.GetShadowMapWidth(),
                      tr.GetShadowMapHeight(), tr.te_iShadowMapSizeShift, tr.GetShadingMapWidth(),
                      tr.GetShadingMapHeight(), tr.te_iShadingMapSizeShift);
  return strText;
}

void TerrainRender::ShowRayPath(CDrawPort *pdp) {}

/*----------------------------------------------------------------- services */

void DrawSelectedVertices(GFXVertex4 *pavVertices, GFXColor *pacolColors, INDEX ctVertices)
{
  gfxEnableDepthBias();
  for (INDEX i = 0; i < ctVertices; i++) {
    const GFXVertex4 &v = pavVertices[i];
    const GFXColor &gcol = pacolColors[i];
    const COLOR col = (COLOR)gcol.r << 24 | (COLOR)gcol.g << 16 | (COLOR)gcol.b << 8 | (COLOR)gcol.a;
    _pdp->DrawPoint3D(FLOAT3D(v.x, v.y, v.z), col, SELECTED_VERTEX_RADIUS);
  }
  gfxDisableDepthBias();
}

void ReGenerateTile(INDEX iTile)
{
  _ptrTerrain->te_atiTiles[iTile].ReGenerate();
}

SLONG GetUsedMemoryForTileBatching(void)
{
  return _avDelayedVertices.sa_ctElements * VERTEX_BYTES + _aiDelayedIndices.sa_ctElements * INDEX_BYTES +
         (_auvDelayedTexCoords.sa_ctElements + _auvDelayedShadowMapTC.sa_ctElements) * TEXCOORD_BYTES;
}

void CreateOpenGLMatrix(const FLOAT *pfRotationAndPosition, FLOAT *pfMatrix)
{
  for (INDEX iColumn = 0; iColumn < 4; iColumn++) {
    for (INDEX iRow = 0; iRow < 3; iRow++) {
      pfMatrix[iColumn * 4 + iRow] = pfRotationAndPosition[iRow * 4 + iColumn];
    }
    pfMatrix[iColumn * 4 + 3] = iColumn == 3 ? 1.0f : 0.0f;
  }
}
