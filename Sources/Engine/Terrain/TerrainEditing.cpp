// The terrain services of the editing tools: the layer list, height maps as images, edit
// buffers with the tiles they touch, and the selection shown at the next render.

#include <Engine/Terrain/TerrainEditing.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Memory.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Functions.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainExtraction.h>
#include <Engine/Terrain/TerrainRender.h>

#include <cmath>
#include <cstring>
#include <limits>

static CTerrain *_ptrSelectionTerrain = NULL;
static CTextureData *_ptdSelectionBrush = NULL;
static GFXColor _colSelection = {0, 0, 0, 0};      // bytes r, g, b, a
static Rect _rcSelectionExtract = {0, 0, 0, 0};    // as given, not clamped
static FLOAT _fSelectionStrenght = 0.0f;
static SelectionFill _sfSelectionFill = SF_POLYGON;

namespace {

const UWORD MASK_TO_BUFFER = 257;          // mask 0..255 spread over 0..65535
const UBYTE EDGE_SOLID = 255;
const UBYTE EDGE_HOLE = 0;
const ULONG HEIGHT_EDIT_TILE_FLAGS = TT_QUADTREE_UPDATE | TT_FORCE_TOP_LOD;
const ULONG MASK_EDIT_TILE_FLAGS = TT_FORCE_TOP_LOD | TT_TOPMAP_UPDATE;
const FLOAT FULL_STRENGTH = 256.0f;        // brush values taken as they are
const INDEX HEIGHT_MAP_IMAGE_BITS = 32;

// The colours of the selection's vertices; the storage is kept between selections.
CStaticStackArray<GFXColor> _acolSelectionVertices;

// _ptrTerrain names the terrain while a service works on it, and nothing after.
struct WorkingOn {
  explicit WorkingOn(CTerrain *ptrTerrain) { _ptrTerrain = ptrTerrain; }
  ~WorkingOn() { _ptrTerrain = NULL; }
};

// A layer owns its mask and its texture reference, so a new order is a list of copies.
template<class OldIndex>
void RebuildLayerList(CStaticStackArray<CTerrainLayer> &atlLayers, INDEX ctLayers, OldIndex iOldIndex)
{
  CStaticStackArray<CTerrainLayer> atlNew;
  for (INDEX i = 0; i < ctLayers; i++) {
    atlNew.Push() = atlLayers[iOldIndex(i)];
  }
  atlLayers.MoveArray(atlNew);
}

// Cells of a rectangle, or 0 when it has none or more than one block of memory can hand out;
// an inverted rectangle would otherwise ask for a negative or huge size.
INDEX CellCount(const Rect &rc)
{
  const SQUAD sqWidth = (SQUAD)rc.rc_iRight - rc.rc_iLeft, sqHeight = (SQUAD)rc.rc_iBottom - rc.rc_iTop;
  const SQUAD sqMaxCells = std::numeric_limits<INDEX>::max() / (SQUAD)sizeof(UWORD);
  if (sqWidth <= 0 || sqHeight <= 0 || sqWidth > sqMaxCells / sqHeight) {
    return 0;
  }
  return (INDEX)(sqWidth * sqHeight);
}

// Visits the cells of a rectangle row by row, each with the map cell nearest to it and whether
// that is the cell itself.
template<class Visit>
void WalkCells(const CTerrain &tr, const Rect &rc, Visit visit)
{
  const INDEX iWidth = tr.te_iHeightMapWidth, iHeight = tr.te_iHeightMapHeight;
  for (INDEX iZ = rc.rc_iTop; iZ < rc.rc_iBottom; iZ++) {
    const INDEX iMapZ = Clamp(iZ, (INDEX)0, iHeight - 1);
    for (INDEX iX = rc.rc_iLeft; iX < rc.rc_iRight; iX++) {
      const INDEX iMapX = Clamp(iX, (INDEX)0, iWidth - 1);
      visit(iMapX + iMapZ * iWidth, iMapX == iX && iMapZ == iZ);
    }
  }
}

// The mask a buffer of that type and layer reads or writes; NULL for a layer not in the list.
UBYTE *LayerMask(CTerrain &tr, INDEX iLayer)
{
  if (iLayer < 0 || iLayer >= tr.te_atlLayers.Count()) {
    return NULL;
  }
  return tr.te_atlLayers[iLayer].tl_pubMask;
}

// A rectangle of vertices as a box of the terrain's space, over the height of the whole terrain.
FLOATaabbox3D RectBox(CTerrain &tr, const Rect &rc)
{
  FLOATaabbox3D boxAll;
  tr.GetAllTerrainBBox(boxAll);
  const FLOAT3D &vStretch = tr.te_vStretch;
  return FLOATaabbox3D(FLOAT3D(rc.rc_iLeft * vStretch(1), boxAll.Min()(2), rc.rc_iTop * vStretch(3)),
                       FLOAT3D(rc.rc_iRight * vStretch(1), boxAll.Max()(2), rc.rc_iBottom * vStretch(3)));
}

// The level a tile takes for the last viewer by the distance to its box's centre.
INDEX LevelFromCentre(const CTerrain &tr, INDEX iTile)
{
  const FLOAT fLevels = (tr.te_aqtnNodes[iTile].qtn_boxBounds.Center() - _vViewerAbs).Length() / tr.te_fDistFactor;
  if (fLevels >= (FLOAT)tr.te_iMaxTileLod) {
    return tr.te_iMaxTileLod;
  }
  return fLevels > 0.0f ? (INDEX)fLevels : 0;
}

// The first byte of a brush texel; a brush smaller than the selection, or one whose pixels are
// not held, shows nothing where it has no texel.
UBYTE BrushValue(const CTextureData *ptdBrush, INDEX iX, INDEX iZ)
{
  if (ptdBrush == NULL || ptdBrush->td_pulFrames == NULL) {
    return 0;
  }
  const INDEX pixWidth = ptdBrush->GetPixWidth(), pixHeight = ptdBrush->GetPixHeight();
  if (iX < 0 || iZ < 0 || iX >= pixWidth || iZ >= pixHeight) {
    return 0;
  }
  return ((const UBYTE *)ptdBrush->td_pulFrames)[(iX + iZ * pixWidth) * sizeof(ULONG)];
}

// The brush's weight 0..256: the strength's size, at most 1, in 256ths.
INDEX BrushScale(FLOAT fStrength)
{
  const FLOAT fSize = std::fabs(fStrength);
  return (INDEX)((fSize < 1.0f ? fSize : 1.0f) * FULL_STRENGTH);
}

}  // namespace

/*----------------------------------------------------------------- the layer list */

CTerrainLayer &CTerrain::AddLayer_t(const CTFileName &fnmTexture, LayerType ltType, BOOL bUpdateTerrain)
{
  CTerrainLayer &tl = te_atlLayers.Push();
  tl.tl_ltType = ltType;
  tl.SetLayerSize(te_iHeightMapWidth, te_iHeightMapHeight);
  tl.SetLayerTexture_t(fnmTexture);
  if (bUpdateTerrain) {
    ReBuildTerrain();
  }
  return tl;
}

void CTerrain::AddDefaultLayer_t(void)
{
  const CTFileName fnmDefault(CTString(CTFileName::convertFromWin32("Textures\\Editor\\Default.TEX")));
  CTerrainLayer &tl = AddLayer_t(fnmDefault, LT_NORMAL, FALSE);
  tl.ResetLayerMask(255);
}

void CTerrain::RemoveLayer(INDEX iLayer, BOOL bUpdateTerrain)
{
  const INDEX ctLayers = te_atlLayers.Count();
  if (iLayer < 0 || iLayer >= ctLayers || ctLayers == 1) {
    return;
  }
  RebuildLayerList(te_atlLayers, ctLayers - 1, [iLayer](INDEX i) { return i < iLayer ? i : i + 1; });
  if (bUpdateTerrain) {
    ReBuildTerrain();
  }
}

// A place outside the list would be written past its end: such a move changes nothing either.
INDEX CTerrain::SetLayerIndex(INDEX iLayer, INDEX iNewIndex, BOOL bUpdateTerrain)
{
  const INDEX ctLayers = te_atlLayers.Count();
  if (iLayer < 0 || iLayer >= ctLayers || ctLayers == 1 || iNewIndex < 0 || iNewIndex >= ctLayers) {
    return iLayer;
  }
  if (iLayer == iNewIndex) {
    return iNewIndex;
  }
  // the layers between the two places shift by one toward the old place
  RebuildLayerList(te_atlLayers, ctLayers, [iLayer, iNewIndex](INDEX i) {
    if (i == iNewIndex) {
      return iLayer;
    }
    if (iLayer < iNewIndex && i >= iLayer && i < iNewIndex) {
      return i + 1;
    }
    if (iLayer > iNewIndex && i > iNewIndex && i <= iLayer) {
      return i - 1;
    }
    return i;
  });
  if (bUpdateTerrain) {
    ReBuildTerrain();
  }
  return iNewIndex;
}

/*----------------------------------------------------------------- height maps as images */

// The messages are the tools' own and not translated. A side above 4097, or one of 2 or 3,
// is refused with the first: the terrain cannot hold it, and resizing would quietly do nothing.
void CTerrain::ImportHeightMap_t(const CTFileName &fnmImage, BOOL b16Bit)
{
  WorkingOn wo(this);
  CImageInfo ii;
  ii.LoadAnyGfxFormat_t(fnmImage);
  const INDEX iWidth = ii.ii_pixWidth, iHeight = ii.ii_pixHeight;
  if (!IsValidTerrainSize(iWidth) || !IsValidTerrainSize(iHeight)) {
    ThrowF_t("Invalid terrain width or height");
  }
  if (iWidth != iHeight) {
    ThrowF_t("Only terrains with same width and height are supported in this version");
  }
  ReAllocateHeightMap(iWidth, iWidth);
  const INDEX ctBytesPerPixel = ii.ii_iBitsPerPixel / 8;
  for (INDEX i = 0; i < iWidth * iHeight; i++) {
    const UBYTE *pubPixel = ii.ii_pubPicture + i * ctBytesPerPixel;
    if (b16Bit) {
      // a pixel of one byte takes the next pixel's as its second; the last has none to take
      const UBYTE ubHigh = ctBytesPerPixel > 1 || i < iWidth * iHeight - 1 ? pubPixel[1] : 0;
      te_puwHeightMap[i] = (UWORD)(pubPixel[0] | ubHigh << 8);
    } else {
      te_puwHeightMap[i] = (UWORD)(pubPixel[0] << 8);
    }
  }
  ReBuildTerrain(FALSE);
}

void CTerrain::ExportHeightMap_t(const CTFileName &fnmImage, BOOL b16Bit)
{
  const INDEX ctPixels = te_iHeightMapWidth * te_iHeightMapHeight;
  const INDEX ctBytes = ctPixels * HEIGHT_MAP_IMAGE_BITS / 8;
  UBYTE *pubPicture = (UBYTE *)AllocMemory(ctBytes);
  memset(pubPicture, 0, ctBytes);
  for (INDEX i = 0; te_puwHeightMap != NULL && i < ctPixels; i++) {
    const UWORD uwHeight = te_puwHeightMap[i];
    UBYTE *pubPixel = pubPicture + i * HEIGHT_MAP_IMAGE_BITS / 8;
    if (b16Bit) {
      pubPixel[0] = (UBYTE)uwHeight;
      pubPixel[1] = (UBYTE)(uwHeight >> 8);
    } else {
      pubPixel[0] = (UBYTE)(uwHeight >> 8);
    }
  }
  CImageInfo ii;
  ii.Attach(pubPicture, te_iHeightMapWidth, te_iHeightMapHeight, HEIGHT_MAP_IMAGE_BITS);
  ii.SaveTGA_t(fnmImage);
}

/*----------------------------------------------------------------- buffers */

UWORD *GetBufferForEditing(CTerrain *ptrTerrain, Rect &rcExtract, BufferType btType, INDEX iLayer)
{
  CTerrain &tr = *ptrTerrain;
  const INDEX ctCells = CellCount(rcExtract);
  if (ctCells == 0 || tr.te_puwHeightMap == NULL) {
    return NULL;
  }
  const UBYTE *pubMask = NULL;
  if (btType == BT_LAYER_MASK) {
    pubMask = LayerMask(tr, iLayer);
    if (pubMask == NULL) {
      return NULL;
    }
  }
  UWORD *puwBuffer = (UWORD *)AllocMemory(ctCells * sizeof(UWORD));
  UWORD *puw = puwBuffer;
  WalkCells(tr, rcExtract, [&](INDEX iMap, BOOL) {
    switch (btType) {
    case BT_HEIGHT_MAP: *puw = tr.te_puwHeightMap[iMap]; break;
    case BT_LAYER_MASK: *puw = (UWORD)(pubMask[iMap] * MASK_TO_BUFFER); break;
    case BT_EDGE_MAP: *puw = tr.te_pubEdgeMap[iMap] == EDGE_SOLID ? 1 : 0; break;
    default: break;   // a type it does not know leaves the buffer unfilled
    }
    puw++;
  });
  return puwBuffer;
}

void SetBufferForEditing(CTerrain *ptrTerrain, UWORD *puwBuffer, Rect &rcUpdate, BufferType btType, INDEX iLayer)
{
  CTerrain &tr = *ptrTerrain;
  if (puwBuffer == NULL || tr.te_puwHeightMap == NULL) {
    return;
  }
  if (btType != BT_HEIGHT_MAP && btType != BT_LAYER_MASK && btType != BT_EDGE_MAP) {
    return;
  }
  UBYTE *pubMask = NULL;
  if (btType == BT_LAYER_MASK) {
    pubMask = LayerMask(tr, iLayer);
    if (pubMask == NULL) {
      return;
    }
  }
  // no buffer holds more values than one block of memory: a rectangle of more cells, as one of
  // none, writes nothing (the walk would run past the buffer)
  if (CellCount(rcUpdate) > 0) {
    const UWORD *puw = puwBuffer;
    WalkCells(tr, rcUpdate, [&](INDEX iMap, BOOL bInside) {
      const UWORD uwValue = *puw++;
      if (!bInside) {
        return;
      }
      switch (btType) {
      case BT_HEIGHT_MAP: tr.te_puwHeightMap[iMap] = uwValue; break;
      case BT_LAYER_MASK: pubMask[iMap] = (UBYTE)(uwValue >> 8); break;
      default: tr.te_pubEdgeMap[iMap] = uwValue != 0 ? EDGE_SOLID : EDGE_HOLE; break;
      }
    });
  }

  if (btType == BT_HEIGHT_MAP) {
    AddFlagsToTilesInRect(ptrTerrain, rcUpdate, HEIGHT_EDIT_TILE_FLAGS, TRUE);
    FLOATaabbox3D boxUpdate = RectBox(tr, rcUpdate);
    tr.UpdateShadowMap(&boxUpdate, FALSE);
  } else {
    AddFlagsToTilesInRect(ptrTerrain, rcUpdate, MASK_EDIT_TILE_FLAGS, TRUE);
    UpdateTerrainGlobalTopMap(ptrTerrain, rcUpdate);
  }
}

/*----------------------------------------------------------------- tiles an edit touches */

void AddFlagsToTilesInRect(CTerrain *ptrTerrain, Rect &rcRect, ULONG ulFlags, BOOL bQueue)
{
  CTerrain &tr = *ptrTerrain;
  FLOATaabbox3D box = RectBox(tr, rcRect);
  FindTilesInBox(ptrTerrain, box);
  for (INDEX i = 0; i < _aiHitTiles.Count(); i++) {
    const INDEX iTile = _aiHitTiles[i];
    if (bQueue) {
      tr.AddTileToRegenQueue(iTile);
    }
    tr.te_atiTiles[iTile].tt_ulFlags |= ulFlags;
  }
}

// A middle-level tile bakes its own top map when it is rebuilt, and the render bakes the
// global one from it then; tiles at level 0 or the coarsest bake none, so it is baked now.
void UpdateTerrainGlobalTopMap(CTerrain *ptrTerrain, Rect &rcRect)
{
  CTerrain &tr = *ptrTerrain;
  FLOATaabbox3D box = RectBox(tr, rcRect);
  FindTilesInBox(ptrTerrain, box);
  for (INDEX i = 0; i < _aiHitTiles.Count(); i++) {
    const INDEX iLod = LevelFromCentre(tr, _aiHitTiles[i]);
    if (iLod > 0 && iLod < tr.te_iMaxTileLod) {
      tr.te_ulFlags |= TR_UPDATE_TOPMAP;
      return;
    }
  }
  tr.UpdateTopMap(-1);
}

/*----------------------------------------------------------------- the selection */

void ShowSelection(CTerrain *ptrTerrain, Rect &rcSelection, CTextureData *ptdBrush, COLOR colSelection,
                   FLOAT fStrength, SelectionFill sfFill)
{
  _ptrSelectionTerrain = ptrTerrain;
  _ptdSelectionBrush = ptdBrush;
  _colSelection.r = (UBYTE)(colSelection >> 24);
  _colSelection.g = (UBYTE)(colSelection >> 16);
  _colSelection.b = (UBYTE)(colSelection >> 8);
  _colSelection.a = (UBYTE)colSelection;
  _rcSelectionExtract = rcSelection;
  _fSelectionStrenght = fStrength;
  _sfSelectionFill = sfFill;
  // the tiles under it take level 0 at the render, where it is drawn at full resolution
  AddFlagsToTilesInRect(ptrTerrain, rcSelection, TT_FORCE_TOP_LOD, FALSE);
  ptrTerrain->te_ulFlags |= TR_SHOW_SELECTION;
}

// Drawn in the terrain's space, with the view matrix of its render.
void ShowSelectionInternal(CTerrain *ptrTerrain)
{
  if (ptrTerrain == NULL || ptrTerrain != _ptrSelectionTerrain) {
    return;
  }
  const CTerrain &tr = *ptrTerrain;
  const Rect &rcSelection = _rcSelectionExtract;
  Rect rc;
  rc.rc_iLeft = Clamp(rcSelection.rc_iLeft, (INDEX)0, tr.te_iHeightMapWidth);
  rc.rc_iRight = Clamp(rcSelection.rc_iRight, (INDEX)0, tr.te_iHeightMapWidth);
  rc.rc_iTop = Clamp(rcSelection.rc_iTop, (INDEX)0, tr.te_iHeightMapHeight);
  rc.rc_iBottom = Clamp(rcSelection.rc_iBottom, (INDEX)0, tr.te_iHeightMapHeight);
  GFXVertex4 *pavVertices;
  INDEX *paiIndices;
  INDEX ctVertices, ctIndices;
  ExtractVerticesInRect(ptrTerrain, rc, &pavVertices, &paiIndices, ctVertices, ctIndices);
  const INDEX ctX = rc.rc_iRight - rc.rc_iLeft, ctZ = rc.rc_iBottom - rc.rc_iTop;
  if (ctVertices != ctX * ctZ) {
    return;
  }

  // the brush lies one texel a cell from the selection's own corner, on the map or off it
  const INDEX iScale = BrushScale(_fSelectionStrenght);
  _acolSelectionVertices.PopAll();
  // an empty selection has no colours: a push of none would name a slot of no storage
  GFXColor *pacolVertices = ctVertices > 0 ? &_acolSelectionVertices.Push(ctVertices) : NULL;
  GFXColor *pcol = pacolVertices;
  for (INDEX iZ = rc.rc_iTop; iZ < rc.rc_iBottom; iZ++) {
    for (INDEX iX = rc.rc_iLeft; iX < rc.rc_iRight; iX++, pcol++) {
      const UBYTE ubBrush = BrushValue(_ptdSelectionBrush, iX - rcSelection.rc_iLeft, iZ - rcSelection.rc_iTop);
      *pcol = _colSelection;
      pcol->a = (UBYTE)((iScale * ubBrush) >> 8);
    }
  }

  if (_sfSelectionFill == SF_POINTS) {
    DrawSelectedVertices(pavVertices, pacolVertices, ctVertices);
    return;
  }
  const BOOL bWireframe = _sfSelectionFill == SF_WIREFRAME;
  gfxDisableTexture();
  gfxDisableAlphaTest();
  gfxEnableBlend();
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
  if (bWireframe) {
    gfxPolygonMode(GFX_POLY_LINE);
    gfxEnableDepthBias();
  }
  gfxSetVertexArray(pavVertices, ctVertices);
  gfxSetColorArray(pacolVertices);
  gfxLockArrays();
  // an empty selection draws its no triangles as triangles: the extraction gives no index list
  // then, and the device takes a missing list for quads
  static INDEX iNoIndex = 0;
  gfxDrawElements(ctIndices, paiIndices != NULL ? paiIndices : &iNoIndex);
  gfxUnlockArrays();
  gfxDisableBlend();
  if (bWireframe) {
    gfxPolygonMode(GFX_POLY_FILL);
    gfxDisableDepthBias();
  }
}
