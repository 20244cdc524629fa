#include <Engine/Light/ShadowMap.h>
#include <Engine/Base/Memory.h>
#include <Engine/Graphics/GfxLibrary.h>

BOOL _bShadowsUpdated = TRUE;

CShadowMap::CShadowMap(void)
{
  sm_ulFlags = 0;
  sm_colFlat = 0;
  sm_pulCachedShadowMap = NULL;
  sm_pulDynamicShadowMap = NULL;
  sm_slMemoryUsed = 0;
  sm_tvLastDrawn = CTimerValue((SQUAD)0);
}

CShadowMap::~CShadowMap(void)
{
  Uncache();
}

// The list runs from the least to the most recently drawn, so the frame end frees from its head.
void CShadowMap::MarkDrawn(void)
{
  if (sm_lnInGfx.IsLinked()) {
    sm_lnInGfx.Remove();
  }
  _pGfx->gl_lhCachedShadows.AddTail(sm_lnInGfx);
  sm_tvLastDrawn = _pTimer->tm_tvLastHandlerPass;
}

INDEX CShadowMap::Uncache(void)
{
  _bShadowsUpdated = TRUE;
  INDEX slFreed = 0;
  if (sm_pulDynamicShadowMap != NULL) {
    FreeMemory(sm_pulDynamicShadowMap);
    sm_pulDynamicShadowMap = NULL;
    slFreed += sm_slMemoryUsed;
  }
  if (IsFlat()) {
    slFreed += 4;
  } else if (sm_pulCachedShadowMap != NULL) {
    FreeMemory(sm_pulCachedShadowMap);
    slFreed += sm_slMemoryUsed;
  }
  sm_pulCachedShadowMap = NULL;
  if (sm_lnInGfx.IsLinked()) {
    sm_lnInGfx.Remove();
  }
  return slFreed;
}
