#pragma once
// One texture layer of a terrain: a texture with an 8-bit mask of the height map's size. A
// normal layer repeats its texture once per height-map quad, weighted by the mask at each
// vertex; a tile layer takes its texture as an atlas of square tiles and its mask as one atlas
// code per height-map cell.
//
// The layer stream, inside the terrain's "TRLR" chunk:
//   "TLTX" texture file name
//   "TLMA" mask width, height (INDEX), width x height mask bytes, row-major
//   "TLPR" name, visible (INDEX), 30 parameter words,
//          [terrain version 9: colour (ULONG), smoothness (FLOAT), type (INDEX),
//           tiles per row, tile rows, stored word, tile size, stored word, tile u, tile v]
// Older streams carry "TLPA" in place of "TLPR": name, visible, words 0 to 8, four unused
// words, word 21, word 26, two unused words.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Graphics/Texture.h>

class CTStream;

enum LayerType : INDEX {       // stored as an INDEX: any value read stays a valid one
  LT_NORMAL = 0,               // texture over the whole terrain, weighted by the mask
  LT_TILE = 1,                 // atlas tiles, one mask code per cell
};

// A tile layer's code byte of a cell (the mask byte at the cell's first vertex).
const UBYTE TLC_TILE = 0x0F;               // atlas tile number: column = number mod tiles per row
const UBYTE TLC_MIRROR_U = 0x10;           // the tile read backwards along its x axis
const UBYTE TLC_MIRROR_V = 0x20;           // and along its y axis
const UBYTE TLC_SWAP_DIAGONAL = 0x40;      // x and y exchanged (second and third vertex of the quad)
const UBYTE TLC_PLACED = 0x80;             // the cell shows a tile

#define TL_PARAMS 30           // parameter words kept for the editing tools

// One parameter word: a FLOAT or an INDEX by its place (words 10, 15, 20 and 25 are INDEX).
union TerrainLayerParam {
  FLOAT tlp_f;
  INDEX tlp_i;
};

class ENGINE_API CTerrainLayer {
public:
  CTextureData *tl_ptdTexture;             // from the texture stock; NULL
  UBYTE *tl_pubMask;                       // width x height, row-major; NULL
  CTextureData tl_tdThumbnail;             // grey picture of the mask, made on request
  INDEX tl_iMaskWidth;                     // the height map's size
  INDEX tl_iMaskHeight;
  CTString tl_strName;                     // "NoName"
  BOOL tl_bVisible;                        // drawn or not
  COLOR tl_colMultiply;                    // layer colour
  FLOAT tl_fSmoothness;                    // 0 alpha-tested by the mask, otherwise blended
  LayerType tl_ltType;
  TerrainLayerParam tl_afParams[TL_PARAMS]; // word 2 is the repeat scale of a normal layer
  INDEX tl_ctTilesX;                       // atlas tiles per row
  INDEX tl_ctTilesZ;                       // atlas tile rows
  INDEX tl_iStoredWord1;                   // kept and stored as read; 0
  INDEX tl_iTileSize;                      // atlas tile side in texels
  INDEX tl_iStoredWord2;                   // kept and stored as read; 128
  FLOAT tl_fTileU;                         // atlas tile in texture coordinates
  FLOAT tl_fTileV;

  CTerrainLayer(void);                     // the defaults, no texture, no mask
  ~CTerrainLayer(void);                    // Clear
  CTerrainLayer(const CTerrainLayer &tlOther); // a layer of its own, as Copy
  CTerrainLayer &operator=(const CTerrainLayer &tlOther); // Copy

  void ResetLayerParams(void);             // every field its default; mask size 0 x 0
  void SetLayerSize(INDEX iWidth, INDEX iHeight); // a new mask of zeros
  void ResetLayerMask(UBYTE ubValue);      // every mask byte that value
  void SetLayerTexture_t(const CTFileName &fnmTexture); // from the stock, kept static; atlas of a tile layer
  void SetTilesPerRow(INDEX ctTiles);      // atlas tiles per row and the geometry they give
  INDEX GetTilesPerRow(void) const { return tl_ctTilesX; }
  CTextureData *GetThumbnail(INDEX iWidth, INDEX iHeight); // the mask as a grey texture of at most that size
  void ImportLayerMask_t(const CTFileName &fnmImage); // first byte of each pixel of an image of the mask's size
  void ExportLayerMask_t(const CTFileName &fnmImage); // 32-bit TGA, the mask in the first byte
  void Copy(const CTerrainLayer &tlOther); // the same texture, mask and settings
  void Clear(void);                        // no mask, texture or thumbnail
  SLONG GetUsedMemory(void);               // mask bytes and the record's fixed share
  void Read_t(CTStream *istrFile, INDEX iTerrainVersion); // the layer stream of that terrain version
  void Write_t(CTStream *ostrFile);        // the layer stream of version 9

private:
  void SetAtlasGeometry(void);             // tile size, rows and coordinates from the texture
  void ReleaseTexture(void);               // back to the stock
  void FreeMask(void);
};
