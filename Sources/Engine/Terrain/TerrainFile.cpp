// The terrain stream, little-endian, version 9 written:
//   "TERR" version (INDEX)
//   width, height (INDEX), stretch (3 FLOAT), distance factor (FLOAT), size (3 FLOAT)
//   "TRSM" shadow shift, shading shift (INDEX), shadow map (W x H ULONG), shading map
//          ((W >> s) x (H >> s) UWORD), "TSEN"
//   ["TREM" edge map (width x height UBYTE) "TEEN"]   only when the terrain has an edge map
//   "TRHM" heights (width x height UWORD) "THEN"
//   "TRLR" layer count (INDEX), the layers (TerrainLayer.h) "TLEN"
//   "TREN"
// W and H are width - 1 and height - 1 shifted by the shadow shift, s is the shading shift.
// Older versions differ from the size to the heights:
//   5  width, height, stretch, an unused INDEX, distance factor, then "TRHM" directly
//   6  as 5 without the unused INDEX
//   7  as 9 up to "TRSM"; then a stored shadow-map width, height and presence flag, and when
//      the flag is set width x height x 4 bytes of an old shadow map, skipped; the maps are
//      made empty at shifts 0 and 0
//   8  as 9; only its layers end earlier
// Every size read is checked against the stream before it is given memory.

#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainStream.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Math/Functions.h>

#include <algorithm>

namespace {

const CChunkID CID_TERRAIN("TERR");
const CChunkID CID_SHADOWMAPS("TRSM");
const CChunkID CID_SHADOWMAPS_END("TSEN");
const CChunkID CID_EDGEMAP("TREM");
const CChunkID CID_EDGEMAP_END("TEEN");
const CChunkID CID_HEIGHTMAP("TRHM");
const CChunkID CID_HEIGHTMAP_END("THEN");
const CChunkID CID_LAYERS("TRLR");
const CChunkID CID_LAYERS_END("TLEN");
const CChunkID CID_TERRAIN_END("TREN");

const INDEX TERRAIN_VERSION = 9;
const INDEX OLDEST_TERRAIN_VERSION = 5;

// The widest shadow map side a size can be shifted to and still be an INDEX.
const INDEX MAX_SHADOW_MAP_LOG2 = 30;

// The shortest layer: an ID, a file-name index, an ID, the mask size, no mask, an ID and an
// empty name, then the 18 words of the old parameter chunk.
const SQUAD MIN_LAYER_BYTES = 4 + 4 + 4 + 8 + 4 + 4 + 18 * 4;

// While a terrain is read, the tiles' code reaches it; it is let go however the reading ends.
struct CurrentTerrain {
  explicit CurrentTerrain(CTerrain *ptr) { _ptrTerrain = ptr; }
  ~CurrentTerrain(void) { _ptrTerrain = NULL; }
};

FLOAT3D ReadVector_t(CTStream *pstrm)
{
  FLOAT3D v;
  *pstrm >> v(1) >> v(2) >> v(3);
  return v;
}

void WriteVector_t(CTStream *pstrm, const FLOAT3D &v)
{
  *pstrm << v(1) << v(2) << v(3);
}

// A map's bytes; a cleared map is written dark, at the size the reader expects.
void WriteMap_t(CTStream *pstrm, const void *pvMap, SLONG slBytes)
{
  if (pvMap != NULL) {
    pstrm->Write_t(pvMap, slBytes);
    return;
  }
  const UBYTE aubZeros[256] = {0};
  for (SLONG slLeft = slBytes; slLeft > 0; slLeft -= sizeof(aubZeros)) {
    pstrm->Write_t(aubZeros, std::min(slLeft, (SLONG)sizeof(aubZeros)));
  }
}

}  // namespace

/*----------------------------------------------------------------- writing */

void CTerrain::Write_t(CTStream *ostrFile)
{
  if (te_puwHeightMap == NULL) {
    ThrowF_t(TRANS("A terrain without a height map cannot be written"));
  }
  ostrFile->WriteID_t(CID_TERRAIN);
  *ostrFile << TERRAIN_VERSION;
  *ostrFile << te_iHeightMapWidth << te_iHeightMapHeight;
  WriteVector_t(ostrFile, te_vStretch);
  *ostrFile << te_fDistFactor;
  WriteVector_t(ostrFile, te_vTerrainSize);

  ostrFile->WriteID_t(CID_SHADOWMAPS);
  *ostrFile << te_iShadowMapSizeShift << te_iShadingMapSizeShift;
  WriteMap_t(ostrFile, te_tdShadowMap.td_pulFrames, GetShadowMapWidth() * GetShadowMapHeight() * sizeof(ULONG));
  WriteMap_t(ostrFile, te_puwShadingMap, GetShadingMapWidth() * GetShadingMapHeight() * sizeof(UWORD));
  ostrFile->WriteID_t(CID_SHADOWMAPS_END);

  const INDEX ctCells = te_iHeightMapWidth * te_iHeightMapHeight;
  if (te_pubEdgeMap != NULL) {
    ostrFile->WriteID_t(CID_EDGEMAP);
    ostrFile->Write_t(te_pubEdgeMap, ctCells);
    ostrFile->WriteID_t(CID_EDGEMAP_END);
  }
  ostrFile->WriteID_t(CID_HEIGHTMAP);
  ostrFile->Write_t(te_puwHeightMap, ctCells * sizeof(UWORD));
  ostrFile->WriteID_t(CID_HEIGHTMAP_END);

  ostrFile->WriteID_t(CID_LAYERS);
  *ostrFile << (INDEX)te_atlLayers.Count();
  for (INDEX iLayer = 0; iLayer < te_atlLayers.Count(); iLayer++) {
    te_atlLayers[iLayer].Write_t(ostrFile);
  }
  ostrFile->WriteID_t(CID_LAYERS_END);
  ostrFile->WriteID_t(CID_TERRAIN_END);
}

/*----------------------------------------------------------------- reading */

void CTerrain::Read_t(CTStream *istrFile)
{
  istrFile->ExpectID_t(CID_TERRAIN);
  INDEX iVersion = ReadIndex_t(istrFile);
  if (iVersion < OLDEST_TERRAIN_VERSION) {
    ThrowF_t(TRANS("The terrain version on disk is %d.\nCurrent supported version is %d."), iVersion, TERRAIN_VERSION);
  }
  // a newer file is read as the newest version known
  if (iVersion > TERRAIN_VERSION) {
    iVersion = TERRAIN_VERSION;
  }
  ReadVersion_t(istrFile, iVersion);
  ReadLayers_t(istrFile, iVersion);
  istrFile->ExpectID_t(CID_TERRAIN_END);
}

void CTerrain::ReadVersion_t(CTStream *istrFile, INDEX iVersion)
{
  CurrentTerrain ct(this);
  const INDEX iWidth = ReadIndex_t(istrFile);
  const INDEX iHeight = ReadIndex_t(istrFile);
  // every version holds the heights: a size the stream cannot hold is refused before the maps
  // are given memory
  if (iWidth != iHeight || !IsValidTerrainSize(iWidth) || (SQUAD)iWidth * iHeight * 2 > BytesLeft(istrFile)) {
    ThrowF_t(TRANS("Invalid terrain size %d x %d"), iWidth, iHeight);
  }
  AllocateHeightMap(iWidth, iHeight);
  te_vStretch = ReadVector_t(istrFile);
  if (iVersion == 5) {
    ReadIndex_t(istrFile);
  }
  *istrFile >> te_fDistFactor;

  if (iVersion >= 7) {
    te_vTerrainSize = ReadVector_t(istrFile);
    istrFile->ExpectID_t(CID_SHADOWMAPS);
    ReadShadowMaps_t(istrFile, iVersion);
    istrFile->ExpectID_t(CID_SHADOWMAPS_END);
    if (istrFile->PeekID_t() == CID_EDGEMAP) {
      istrFile->ExpectID_t(CID_EDGEMAP);
      istrFile->Read_t(te_pubEdgeMap, iWidth * iHeight);
      istrFile->ExpectID_t(CID_EDGEMAP_END);
    }
  }

  istrFile->ExpectID_t(CID_HEIGHTMAP);
  istrFile->Read_t(te_puwHeightMap, iWidth * iHeight * sizeof(UWORD));
  istrFile->ExpectID_t(CID_HEIGHTMAP_END);
}

void CTerrain::ReadShadowMaps_t(CTStream *istrFile, INDEX iVersion)
{
  if (iVersion == 7) {
    // an old shadow map of its own size, made again by the editor
    const INDEX iOldWidth = ReadIndex_t(istrFile);
    const INDEX iOldHeight = ReadIndex_t(istrFile);
    const INDEX bPresent = ReadIndex_t(istrFile);
    if (bPresent) {
      const SQUAD sqSkip = (SQUAD)iOldWidth * iOldHeight * 4;
      if (iOldWidth < 0 || iOldHeight < 0 || sqSkip > BytesLeft(istrFile)) {
        ThrowF_t(TRANS("Invalid terrain shadow map size %d x %d"), iOldWidth, iOldHeight);
      }
      istrFile->Seek_t((SLONG)sqSkip, CTStream::SEEKDIR_CURRENT);
    }
    SetShadowMapsSize(0, 0);
  } else {
    INDEX iShadowShift = ReadIndex_t(istrFile);
    INDEX iShadingShift = ReadIndex_t(istrFile);
    // a side shifted past the INDEX range has no size at all
    if (iShadowShift > MAX_SHADOW_MAP_LOG2 - FloorLog2(te_iHeightMapWidth - 1)) {
      ThrowF_t(TRANS("Invalid terrain shadow map shifts %d and %d"), iShadowShift, iShadingShift);
    }
    // the maps are read at the sizes the shifts give once raised to their least
    INDEX iWidth, iHeight;
    ShadowMapSizes(iShadowShift, iShadingShift, iWidth, iHeight);
    const SQUAD sqShadowBytes = (SQUAD)iWidth * iHeight * sizeof(ULONG);
    const SQUAD sqShadingBytes = (SQUAD)(iWidth >> iShadingShift) * (iHeight >> iShadingShift) * sizeof(UWORD);
    if (sqShadowBytes + sqShadingBytes > BytesLeft(istrFile)) {
      ThrowF_t(TRANS("Invalid terrain shadow map size %d x %d"), iWidth, iHeight);
    }
    SetShadowMapsSize(iShadowShift, iShadingShift);
    istrFile->Read_t(te_tdShadowMap.td_pulFrames, (SLONG)sqShadowBytes);
    istrFile->Read_t(te_puwShadingMap, (SLONG)sqShadingBytes);
  }
  const INDEX iWidth = GetShadowMapWidth(), iHeight = GetShadowMapHeight();
  MakeMipmaps(FloorLog2(std::min(iWidth, iHeight)) + 1, te_tdShadowMap.td_pulFrames, iWidth, iHeight, 0);
  te_tdShadowMap.SetAsCurrent(0, TRUE);
}

void CTerrain::ReadLayers_t(CTStream *istrFile, INDEX iVersion)
{
  istrFile->ExpectID_t(CID_LAYERS);
  const INDEX ctLayers = ReadIndex_t(istrFile);
  if (ctLayers < 0 || ctLayers > BytesLeft(istrFile) / MIN_LAYER_BYTES) {
    ThrowF_t(TRANS("Invalid terrain layer count %d"), ctLayers);
  }
  const INDEX iFirst = te_atlLayers.Count();
  if (ctLayers > 0) {
    te_atlLayers.Push(ctLayers);
  }
  for (INDEX iLayer = iFirst; iLayer < iFirst + ctLayers; iLayer++) {
    CTerrainLayer &tl = te_atlLayers[iLayer];
    tl.Read_t(istrFile, iVersion);
    // masks and heights are read cell for cell by the same index
    if (tl.tl_iMaskWidth != te_iHeightMapWidth || tl.tl_iMaskHeight != te_iHeightMapHeight) {
      ThrowF_t(TRANS("Invalid layer mask size %d x %d"), tl.tl_iMaskWidth, tl.tl_iMaskHeight);
    }
  }
  istrFile->ExpectID_t(CID_LAYERS_END);
}
