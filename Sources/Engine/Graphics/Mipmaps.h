#pragma once
// Mip chains shared by textures, shadow maps and shadow masks: a chain is its first level,
// then each level halved per side, row by row, one level after another, down to the level
// whose shorter side is 1. Counts are in pixels (masks count bits the same way).

#include <Engine/Base/Types.h>

// Offsets of every level of one chain. Sixteen entries hold every chain of a side up to
// 32768; the table lives in memory only, never in a file.
struct MipmapTable {
  INDEX mmt_ctLevels;              // levels in the chain
  ULONG mmt_ctTotalPixels;         // pixels of the whole chain
  INDEX mmt_pixWidth;              // size of level 0
  INDEX mmt_pixHeight;
  INDEX mmt_aslOffsets[16];        // pixels before each level
};

ENGINE_API INDEX GetMipmapOffset(INDEX iMipLevel, INDEX pixWidth, INDEX pixHeight);       // pixels before a level; 15: the whole chain
ENGINE_API void MakeMipmapTable(INDEX pixWidth, INDEX pixHeight, MipmapTable &mmt);       // levels, total and offsets
ENGINE_API INDEX GetMipmapOfSize(INDEX pixWantedSize, ULONG *&pulFrame, INDEX &pixWidth, INDEX &pixHeight); // skips to at most that many pixels
ENGINE_API INDEX ClampTextureSize(INDEX pixClampSize, INDEX pixClampDimension, INDEX pixWidth, INDEX pixHeight); // levels to drop to fit

// Levels 1, 2, ... of a 32-bit bitmap, written right behind level 0 until a side reaches 1:
// levels below ctFineMips are 2 x 2 averages, later ones keep each quadrant's own corner
// pixel. A non-zero filter code filters every level made from, before halving under
// tex_bProgressiveFilter, after it otherwise.
ENGINE_API void MakeMipmaps(INDEX ctFineMips, ULONG *pulMipmaps, INDEX pixWidth, INDEX pixHeight, INDEX iFilter = 0);
// Tints each level from the given one on by its size (1024 red, 512 green, 256 blue ...), so
// the level a surface shows can be seen.
ENGINE_API void ColorizeMipmaps(INDEX i1stMipmapToColorize, ULONG *pulMipmaps, INDEX pixWidth, INDEX pixHeight);
