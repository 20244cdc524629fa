#pragma once
// One surface's shader parameters: what a mesh surface hands its shader. Each array has as
// many entries as the shader's description names slots of that kind (or more); the shader
// reads them by slot index.

#include <Engine/Base/Types.h>
#include <Engine/Templates/StaticArray.h>

class ENGINE_API ShaderParams {
public:
  CStaticArray<INDEX> sp_aiTextureIDs;      // string-table IDs of the textures, -1 for none
  CStaticArray<INDEX> sp_aiTexCoordsIndex;  // per UV slot, an index into the LOD's UV maps
  CStaticArray<ULONG> sp_acolColors;        // COLOR 0xRRGGBBAA per colour slot
  CStaticArray<FLOAT> sp_afFloats;          // per float slot
  ULONG sp_ulFlags;                         // shader flags; 0x02 is read by the shader interface

  ShaderParams(void);                                  // four empty arrays, flags 0
  ShaderParams(const ShaderParams &spOther) = delete;  // copied by assignment only
  ~ShaderParams(void);                                 // frees the four arrays
  ShaderParams &operator=(const ShaderParams &spOther);// element-wise copies and the flags
};
