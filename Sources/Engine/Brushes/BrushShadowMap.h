#pragma once
// The light map of a brush polygon. For now only what the brush geometry reads and calls:
// the size fields that tell whether the map was ever initialised from its polygon, and the
// operations the brush code runs on it. Layers, caching and mixing join with the shadow maps.

#include <Engine/Base/Types.h>

class ENGINE_API CBrushShadowMap {
public:
  INDEX sm_iFirstMipLevel;                               // mip level of the finest level: its texel is 2^level mapping units
  SLONG sm_slOffsetU, sm_slOffsetV;                      // texel (0, 0)'s corner is at (-offset u, -offset v)
  SLONG sm_slWidth;                                      // texels of the first level; 0 before initialisation
  SLONG sm_slPolygonSizeU;                               // polygon extent in texels; -1 before initialisation

  CBrushShadowMap(void) : sm_iFirstMipLevel(0), sm_slOffsetU(0), sm_slOffsetV(0), sm_slWidth(0), sm_slPolygonSizeU(-1) {}
  // Copies the parameters only; a map's links and layers are its own.
  CBrushShadowMap &operator=(const CBrushShadowMap &bsmOther);
  void Clear(void);                                      // back to the constructed state
  void InitializeShadowMap(void);                        // sizes from the polygon; nothing to derive yet
  SLONG Uncache(void);                                   // frees cached levels; bytes freed
};

inline CBrushShadowMap &CBrushShadowMap::operator=(const CBrushShadowMap &bsmOther)
{
  sm_slWidth = bsmOther.sm_slWidth;
  sm_slPolygonSizeU = bsmOther.sm_slPolygonSizeU;
  return *this;
}

inline void CBrushShadowMap::Clear(void)
{
  sm_slWidth = 0;
  sm_slPolygonSizeU = -1;
}

inline void CBrushShadowMap::InitializeShadowMap(void)
{
}

inline SLONG CBrushShadowMap::Uncache(void)
{
  return 0;
}
