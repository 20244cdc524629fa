#pragma once
// Mipmap arithmetic shared by textures, shadow maps and shadow masks: a chain is its first
// level, then each level halved per side, row by row, one level after another. Counts are in
// texels (masks count bits the same way).

#include <Engine/Base/Types.h>

// Offsets of every level of one chain.
struct MipmapTable {
  INDEX mmt_ctMipmaps;             // levels in the chain
  SLONG mmt_slTotalSize;           // texels of the whole chain
  SLONG mmt_aslOffsets[16];        // texels before each level
};

ENGINE_API SLONG GetMipmapOffset(INDEX iMipLevel, INDEX pixWidth, INDEX pixHeight);       // texels before a level; 15: the whole chain
ENGINE_API INDEX ClampTextureSize(INDEX pixClampSize, INDEX pixClampDimension, INDEX pixWidth, INDEX pixHeight); // levels to skip to fit
ENGINE_API INDEX GetMipmapOfSize(INDEX pixWantedSize, ULONG *&pulFrame, INDEX &pixWidth, INDEX &pixHeight); // skips to at most that many texels
ENGINE_API void MakeMipmapTable(INDEX pixWidth, INDEX pixHeight, MipmapTable &mmt);       // levels, total and offsets
ENGINE_API void ColorizeMipmaps(INDEX i1stMipmapToColorize, ULONG *pulMipmaps, INDEX pixWidth, INDEX pixHeight); // tints each level
