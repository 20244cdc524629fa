/*
 * Keeps one terrain layer's texture, mask and settings in step, and moves them between memory,
 * images and the layer stream. The texture is borrowed from the texture stock and the mask is the
 * layer's own memory, so each path that replaces one lets go of the old one first. Atlas geometry
 * is derived from the texture width and the tiles per row, and is worked out again when either is
 * set on a tile layer's behalf. Reading goes through the same setters as editing, then overwrites
 * the settings with the stored ones, so the order of fields in reading and writing has to match
 * exactly.
 */
#include <Engine/Terrain/TerrainLayer.h>
#include <Engine/Terrain/TerrainMisc.h>
#include <Engine/Terrain/TerrainStream.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Math/Functions.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <algorithm>
#include <cstring>

namespace {

const CChunkID CID_TEXTURE("TLTX");
const CChunkID CID_MASK("TLMA");
const CChunkID CID_PARAMS("TLPR");
// Recognised when reading only; writing uses the newer parameter chunk.
const CChunkID CID_OLDPARAMS("TLPA");

// What the editing tools' parameter words start as: words 0 to 9 are FLOATs, then come four
// groups of an INDEX (1) and four FLOATs.
const FLOAT _afFirstWords[10] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f};
const FLOAT _afGroupWords[4][4] = {
  {0.0f, 0.25f, 0.25f, 0.0f}, {1.0f, 0.25f, 0.25f, 0.0f}, {0.0f, 0.25f, 0.25f, 0.0f}, {1.0f, 0.25f, 0.25f, 0.0f},
};

// The record's fixed share of the memory a layer reports, as tools have always shown it.
const SLONG LAYER_RECORD_BYTES = 312;

}  // namespace

CTerrainLayer::CTerrainLayer(void)
  : tl_ptdTexture(NULL), tl_pubMask(NULL)
{
  ResetLayerParams();
}

CTerrainLayer::~CTerrainLayer(void)
{
  Clear();
}

// The pointers are nulled before the copy because Copy begins by releasing whatever texture and
// mask they name.
CTerrainLayer::CTerrainLayer(const CTerrainLayer &tlOther)
  : tl_ptdTexture(NULL), tl_pubMask(NULL)
{
  ResetLayerParams();
  Copy(tlOther);
}

CTerrainLayer &CTerrainLayer::operator=(const CTerrainLayer &tlOther)
{
  Copy(tlOther);
  return *this;
}

// Sets the mask size to 0 x 0 but leaves the texture and mask pointers alone, so the constructors
// null those themselves.
void CTerrainLayer::ResetLayerParams(void)
{
  tl_iMaskWidth = 0;
  tl_iMaskHeight = 0;
  tl_strName = "NoName";
  tl_bVisible = TRUE;
  tl_colMultiply = 0x7F7F7FFFUL;
  tl_fSmoothness = 1.0f;
  tl_ltType = LT_NORMAL;
  for (INDEX i = 0; i < 10; i++) {
    tl_afParams[i].tlp_f = _afFirstWords[i];
  }
  // Each group fills five words: group 0 takes word 10 as INDEX and 11 to 14 as FLOATs, group 3
  // takes word 25 and 26 to 29, which ends exactly at TL_PARAMS.
  for (INDEX iGroup = 0; iGroup < 4; iGroup++) {
    tl_afParams[10 + 5 * iGroup].tlp_i = 1;
    for (INDEX i = 0; i < 4; i++) {
      tl_afParams[11 + 5 * iGroup + i].tlp_f = _afGroupWords[iGroup][i];
    }
  }
  tl_ctTilesX = 1;
  tl_ctTilesZ = 1;
  tl_iStoredWord1 = 0;
  tl_iTileSize = 128;
  tl_iStoredWord2 = 128;
  tl_fTileU = 1.0f;
  tl_fTileV = 1.0f;
}

// Leaves the mask size as it was; SetLayerSize sets the new size after calling this.
void CTerrainLayer::FreeMask(void)
{
  FreeMemory(tl_pubMask);
  tl_pubMask = NULL;
}

// Gives back the layer's one hold on the stock texture. The pointer is nulled so that a second
// call does not release it twice.
void CTerrainLayer::ReleaseTexture(void)
{
  if (tl_ptdTexture != NULL) {
    _pTextureStock->Release(tl_ptdTexture);
  }
  tl_ptdTexture = NULL;
}

// The old mask's contents are lost, not resized. With a zero area the size is still recorded and
// the mask stays NULL, which is why other methods test the pointer.
void CTerrainLayer::SetLayerSize(INDEX iWidth, INDEX iHeight)
{
  FreeMask();
  const INDEX ctBytes = iWidth * iHeight;
  if (ctBytes > 0) {
    tl_pubMask = (UBYTE *)AllocMemory(ctBytes);
    memset(tl_pubMask, 0, ctBytes);
  }
  tl_iMaskWidth = iWidth;
  tl_iMaskHeight = iHeight;
}

void CTerrainLayer::ResetLayerMask(UBYTE ubValue)
{
  if (tl_pubMask != NULL) {
    memset(tl_pubMask, ubValue, tl_iMaskWidth * tl_iMaskHeight);
  }
}

// If obtaining or forcing the texture throws, the layer ends with no texture: the old one is
// already released, and a new one that cannot be forced is released before the error is passed on.
void CTerrainLayer::SetLayerTexture_t(const CTFileName &fnmTexture)
{
  ReleaseTexture();
  tl_ptdTexture = _pTextureStock->Obtain_t(fnmTexture);
  // the top maps are baked from the layer's texels
  try {
    tl_ptdTexture->Force(TEX_STATIC);
  } catch (char *) {
    ReleaseTexture();
    throw;
  }
  if (tl_ltType == LT_TILE) {
    SetAtlasGeometry();
  }
}

// A layer read with no tiles per row has no atlas (the renderer and the baker skip it too).
void CTerrainLayer::SetAtlasGeometry(void)
{
  // The tile count is the divisor below, so a count of 0 from a stream has to stop here.
  if (tl_ptdTexture == NULL || tl_ctTilesX < 1) {
    return;
  }
  // Tiles are square, so the width alone fixes their side: a 1024 x 512 texture with 4 tiles per
  // row gives a side of 256, 2 rows, and steps of 0.25 in u and 0.5 in v.
  tl_iTileSize = tl_ptdTexture->GetPixWidth() / tl_ctTilesX;
  tl_ctTilesZ = tl_iTileSize > 0 ? tl_ptdTexture->GetPixHeight() / tl_iTileSize : 0;
  tl_fTileU = 1.0f / tl_ctTilesX;
  tl_fTileV = 1.0f / tl_ctTilesZ;
}

// A tile is at least one texel and the atlas rows stay whole: the count is a power of two no
// wider than the texture.
void CTerrainLayer::SetTilesPerRow(INDEX ctTiles)
{
  INDEX ctMax = ctTiles;
  if (tl_ptdTexture != NULL) {
    ctMax = std::max(tl_ptdTexture->GetPixWidth(), (INDEX)1);
  }
  // The inner maximum keeps the upper bound at 1 or more, as std::clamp needs, when a count of 0
  // or less arrives without a texture.
  ctTiles = std::clamp(ctTiles, (INDEX)1, std::max(ctMax, (INDEX)1));
  // Rounds down to a power of two: 6 tiles become 4.
  tl_ctTilesX = 1 << FloorLog2(ctTiles);
  SetAtlasGeometry();
}

// Returns the layer's own member, rebuilt on each call, so the caller must not free it and its
// contents last only until the next call, Copy or Clear.
CTextureData *CTerrainLayer::GetThumbnail(INDEX iWidth, INDEX iHeight)
{
  tl_tdThumbnail.Clear();
  tl_tdThumbnail.DefaultAnimation();
  // Limiting the size to the mask's side less one keeps the sampling step at 1 or more for a mask
  // of two or more cells a side; the outer maximum still gives a 1 x 1 picture when there is no
  // mask.
  iWidth = std::max(std::min(iWidth, tl_iMaskWidth - 1), (INDEX)1);
  iHeight = std::max(std::min(iHeight, tl_iMaskHeight - 1), (INDEX)1);
  CreateTexture(tl_tdThumbnail, iWidth, iHeight, TEX_STATIC);
  // Picks every n-th mask cell without averaging: a mask 257 wide shown at 64 gives a step of 4
  // and reads columns 0, 4, up to 252.
  const INDEX iStepX = std::max(tl_iMaskWidth - 1, (INDEX)0) / iWidth;
  const INDEX iStepZ = std::max(tl_iMaskHeight - 1, (INDEX)0) / iHeight;
  UBYTE *pubTexel = (UBYTE *)tl_tdThumbnail.td_pulFrames;
  for (INDEX j = 0; j < iHeight; j++) {
    for (INDEX i = 0; i < iWidth; i++) {
      const UBYTE ub = tl_pubMask != NULL ? tl_pubMask[i * iStepX + j * iStepZ * tl_iMaskWidth] : 0;
      pubTexel[0] = pubTexel[1] = pubTexel[2] = ub;
      pubTexel[3] = 255;
      pubTexel += 4;
    }
  }
  // The smaller side sets the number of levels, so 64 x 32 gives 6. The base texels must be filled
  // in before this, as the smaller levels are made from them.
  MakeMipmaps(FloorLog2(std::min(iWidth, iHeight)) + 1, tl_tdThumbnail.td_pulFrames, iWidth, iHeight, 0);
  tl_tdThumbnail.SetAsCurrent(0, TRUE);
  return &tl_tdThumbnail;
}

void CTerrainLayer::ImportLayerMask_t(const CTFileName &fnmImage)
{
  CImageInfo ii;
  ii.LoadAnyGfxFormat_t(fnmImage);
  // Both sides are checked before the first mask byte is written, so an image of the wrong size
  // leaves the mask unchanged.
  if (ii.ii_pixWidth != tl_iMaskWidth) {
    ThrowF_t(TRANS("Layer mask width is %d, but it must be same size as terrain width %d"), ii.ii_pixWidth,
             tl_iMaskWidth);
  }
  if (ii.ii_pixHeight != tl_iMaskHeight) {
    ThrowF_t(TRANS("Layer mask height is %d, but it must be same size as terrain height %d"), ii.ii_pixHeight,
             tl_iMaskHeight);
  }
  // The pixel stride follows the image's depth: at 24 bits, pixel 10 is read from byte 30.
  const INDEX ctBytesPerPixel = ii.ii_iBitsPerPixel / 8;
  const INDEX ctPixels = tl_iMaskWidth * tl_iMaskHeight;
  for (INDEX i = 0; i < ctPixels; i++) {
    tl_pubMask[i] = ii.ii_pubPicture[i * ctBytesPerPixel];
  }
}

void CTerrainLayer::ExportLayerMask_t(const CTFileName &fnmImage)
{
  const INDEX ctPixels = tl_iMaskWidth * tl_iMaskHeight;
  UBYTE *pubPicture = (UBYTE *)AllocMemory(ctPixels * 4);
  memset(pubPicture, 0, ctPixels * 4);
  for (INDEX i = 0; i < ctPixels; i++) {
    pubPicture[i * 4] = tl_pubMask[i];
  }
  CImageInfo ii;
  ii.Attach(pubPicture, tl_iMaskWidth, tl_iMaskHeight, 32);
  ii.SaveTGA_t(fnmImage);
}

void CTerrainLayer::Copy(const CTerrainLayer &tlOther)
{
  // Copying a layer onto itself would otherwise free the mask and texture it is about to copy
  // from.
  if (&tlOther == this) {
    return;
  }
  ReleaseTexture();
  FreeMask();
  tl_tdThumbnail.Clear();
  if (tlOther.tl_ptdTexture != NULL) {
    // the source holds it, so the stock hands it out without reading
    tl_ptdTexture = _pTextureStock->Obtain_t(tlOther.tl_ptdTexture->GetName());
    tl_ptdTexture->Force(TEX_STATIC);
    if (tl_ltType == LT_TILE) {
      SetAtlasGeometry();
    }
  }
  // Gives this layer a mask of its own, so later edits to either layer do not show in the other.
  SetLayerSize(tlOther.tl_iMaskWidth, tlOther.tl_iMaskHeight);
  if (tlOther.tl_pubMask != NULL && tl_pubMask != NULL) {
    memcpy(tl_pubMask, tlOther.tl_pubMask, tl_iMaskWidth * tl_iMaskHeight);
  }
  // The settings come last, so the atlas fields end up as the source holds them, whatever was
  // computed above.
  tl_strName = tlOther.tl_strName;
  tl_bVisible = tlOther.tl_bVisible;
  tl_colMultiply = tlOther.tl_colMultiply;
  tl_fSmoothness = tlOther.tl_fSmoothness;
  tl_ltType = tlOther.tl_ltType;
  memcpy(tl_afParams, tlOther.tl_afParams, sizeof(tl_afParams));
  tl_ctTilesX = tlOther.tl_ctTilesX;
  tl_ctTilesZ = tlOther.tl_ctTilesZ;
  tl_iStoredWord1 = tlOther.tl_iStoredWord1;
  tl_iTileSize = tlOther.tl_iTileSize;
  tl_iStoredWord2 = tlOther.tl_iStoredWord2;
  tl_fTileU = tlOther.tl_fTileU;
  tl_fTileV = tlOther.tl_fTileV;
}

void CTerrainLayer::Clear(void)
{
  FreeMask();
  ReleaseTexture();
  tl_tdThumbnail.Clear();
}

// Counts the mask by its recorded size; the texture and thumbnail are left out. A 257 x 257 mask
// reports 66049 + 312 = 66361 bytes.
SLONG CTerrainLayer::GetUsedMemory(void)
{
  return tl_iMaskWidth * tl_iMaskHeight + LAYER_RECORD_BYTES;
}

void CTerrainLayer::Write_t(CTStream *ostrFile)
{
  ostrFile->WriteID_t(CID_TEXTURE);
  *ostrFile << (tl_ptdTexture != NULL ? tl_ptdTexture->GetName() : CTFileName());
  ostrFile->WriteID_t(CID_MASK);
  *ostrFile << tl_iMaskWidth << tl_iMaskHeight;
  if (tl_pubMask != NULL) {
    ostrFile->Write_t(tl_pubMask, tl_iMaskWidth * tl_iMaskHeight);
  }
  ostrFile->WriteID_t(CID_PARAMS);
  *ostrFile << tl_strName << (INDEX)tl_bVisible;
  // Words are stored by their bits through the INDEX member, FLOATs included; reading does the
  // same, so no value is converted.
  for (INDEX i = 0; i < TL_PARAMS; i++) {
    *ostrFile << tl_afParams[i].tlp_i;
  }
  *ostrFile << (ULONG)tl_colMultiply << tl_fSmoothness << (INDEX)tl_ltType;
  *ostrFile << tl_ctTilesX << tl_ctTilesZ << tl_iStoredWord1 << tl_iTileSize << tl_iStoredWord2;
  *ostrFile << tl_fTileU << tl_fTileV;
}

void CTerrainLayer::Read_t(CTStream *istrFile, INDEX iTerrainVersion)
{
  istrFile->ExpectID_t(CID_TEXTURE);
  CTFileName fnmTexture;
  *istrFile >> fnmTexture;
  // The stored layer type is not read yet, so the type the layer already has decides whether atlas
  // geometry is computed here; version 9 replaces it with the stored values below.
  SetLayerTexture_t(fnmTexture);

  istrFile->ExpectID_t(CID_MASK);
  const INDEX iWidth = ReadIndex_t(istrFile);
  const INDEX iHeight = ReadIndex_t(istrFile);
  // the mask must be in the stream before it is given memory
  if (iWidth < 0 || iHeight < 0 || (SQUAD)iWidth * iHeight > BytesLeft(istrFile)) {
    ThrowF_t(TRANS("Invalid layer mask size %d x %d"), iWidth, iHeight);
  }
  SetLayerSize(iWidth, iHeight);
  if (tl_pubMask != NULL) {
    istrFile->Read_t(tl_pubMask, iWidth * iHeight);
  }

  // The chunk's ID, not the terrain version, tells the old layout apart. Fields it does not carry
  // keep what the layer held before the call.
  if (istrFile->PeekID_t() == CID_OLDPARAMS) {
    istrFile->ExpectID_t(CID_OLDPARAMS);
    *istrFile >> tl_strName;
    tl_bVisible = ReadIndex_t(istrFile);
    for (INDEX i = 0; i <= 8; i++) {
      *istrFile >> tl_afParams[i].tlp_i;
    }
    // Unused words still have to be consumed, or the reads after them would start at the wrong
    // place.
    for (INDEX i = 0; i < 4; i++) {
      ReadIndex_t(istrFile);
    }
    *istrFile >> tl_afParams[21].tlp_i;
    *istrFile >> tl_afParams[26].tlp_i;
    ReadIndex_t(istrFile);
    ReadIndex_t(istrFile);
    return;
  }
  istrFile->ExpectID_t(CID_PARAMS);
  *istrFile >> tl_strName;
  tl_bVisible = ReadIndex_t(istrFile);
  for (INDEX i = 0; i < TL_PARAMS; i++) {
    *istrFile >> tl_afParams[i].tlp_i;
  }
  // versions up to 8 end the chunk here
  if (iTerrainVersion < 9) {
    return;
  }
  ULONG ulColor;
  *istrFile >> ulColor;
  tl_colMultiply = ulColor;
  *istrFile >> tl_fSmoothness;
  tl_ltType = (LayerType)ReadIndex_t(istrFile);
  *istrFile >> tl_ctTilesX >> tl_ctTilesZ >> tl_iStoredWord1 >> tl_iTileSize >> tl_iStoredWord2;
  *istrFile >> tl_fTileU >> tl_fTileV;
}
