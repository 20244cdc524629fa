#pragma once
// Shadow maps, as far as the graphics library's frame end and commands reach into them: the
// node in the library's list of cached shadow maps, the cached and dynamic memory, the time of
// the last drawing, and uncaching. The layers, mixing and uploads join with the shadow maps.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Timer.h>

#define SMF_PROBEUPLOADED (1UL << 21)   // only the probe texture was uploaded last

class ENGINE_API CShadowMap {
public:
  CListNode sm_lnInGfx;                  // in _pGfx->gl_lhCachedShadows while anything is cached
  ULONG sm_ulFlags;                      // SMF_ bits
  ULONG sm_colFlat;                      // the one colour of a flat map
  ULONG *sm_pulCachedShadowMap;          // cached texels, &sm_colFlat when flat, NULL when none
  ULONG *sm_pulDynamicShadowMap;         // copy with dynamic lights (same size), NULL when none
  INDEX sm_slMemoryUsed;                 // bytes of the cached chain
  CTimerValue sm_tvLastDrawn;            // when it was last drawn

  CShadowMap(void);
  ~CShadowMap(void);                     // uncaches

  BOOL IsFlat(void) const { return sm_pulCachedShadowMap == &sm_colFlat; }
  void MarkDrawn(void);                  // to the tail of the cached list, stamped with the last timer pass
  INDEX Uncache(void);                   // frees the cached data; the bytes freed (4 for a flat map)
};

ENGINE_API extern BOOL _bShadowsUpdated;   // a shadow map was cached, updated or uncached since the last recount
