#pragma once
// The renderers' records of the lens flares they draw for lights. A record is made when a
// light with a flare type is met while a view adds its models (CRenderer::AddLensFlare), asks
// the draw port whether the light is covered (the answer comes from a depth read that the
// port may delay by a frame), fades in and out over real time, and is drawn last in the view
// (CRenderer::RenderLensFlares); the types are in LensFlareType.h.

#include <Engine/Base/Types.h>

class CLightSource;

// Flare flags (lfi_ulFlags).
#define LFF_ACTIVE   0x01UL   // added in this frame
#define LFF_VISIBLE  0x02UL   // found visible by the depth test
#define LFF_FOG      0x04UL   // its sector has fog
#define LFF_HAZE     0x08UL   // its sector has haze

// One light seen in one draw port; records live from frame to frame.
class CLensFlareInfo {
public:
  INDEX lfi_iID;                           // unique, never reused
  ULONG lfi_ulDrawPortID;                  // the draw port it was seen in
  CLightSource *lfi_plsLightSource;        // NULL once the light is gone
  FLOAT lfi_fViewX, lfi_fViewY, lfi_fViewZ; // the light in view space
  FLOAT lfi_fI, lfi_fJ;                    // on screen
  FLOAT lfi_fDistance;                     // -z
  FLOAT lfi_fOoK;                          // its depth-buffer value
  FLOAT lfi_tmLastFrame;                   // real time of the last fade step
  INDEX lfi_iMirrorLevel;                  // the renderer that added it
  FLOAT lfi_fFadeFactor;                   // 0..1
  ULONG lfi_ulFlags;                       // LFF_ flags
};

// The next record's identifier: starts at 1 and only grows, so no identifier is given twice.
ENGINE_API extern INDEX _iNextLensFlareID;

ENGINE_API void DeleteLensFlare(CLightSource *pls);   // the light leaves both renderers' records
