#pragma once
// The texel loops of the shadow mixer: a point light's contribution over a rectangle of a
// level, evaluated by forward differences of the squared distance to the light with table
// lookups, and a directional light's constant colour. The loops share their state through the
// globals below, which the mixer sets for every layer; only one mix runs at a time.
//
// A texel is four bytes, red, green, blue and a fourth in memory order; a colour word
// 0xRRGGBBAA gives them in the same order from its high byte down. A mask is a bit stream read
// from a byte and a bit, the bit moving from 1 to 0x80 and on to bit 1 of the next byte.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>

// The rectangle being mixed.
ENGINE_API extern INDEX _iPixCt;          // texels per row
ENGINE_API extern INDEX _iRowCt;          // rows
ENGINE_API extern SLONG _slModulo;        // bytes from the end of a row to the start of the next
ENGINE_API extern ULONG *_pulLayer;       // first texel
// The light and the polygon.
ENGINE_API extern ULONG _ulLightFlags;
ENGINE_API extern ULONG _ulPolyFlags;
ENGINE_API extern const FLOAT3D *_vLight;     // absolute light position
ENGINE_API extern FLOAT _fMinLightDistance;   // signed distance of the light from the polygon's plane
ENGINE_API extern FLOAT _f1oFallOff;          // 1 / fall-off
// Squared distance to the light over fall-off squared, times 2^28 (2^28 is the fall-off
// sphere), and its differences: per texel, per row, and their changes. 64 bits wide, so far
// texels grow away from the light instead of wrapping back into it.
ENGINE_API extern SQUAD _slL2Row;         // at the row's first texel
ENGINE_API extern SQUAD _slDL2oDURow;     // from the row's first texel to its second
ENGINE_API extern SQUAD _slDDL2oDU;       // change of the step along u
ENGINE_API extern SQUAD _slDL2oDV;        // from one row start to the next
ENGINE_API extern SQUAD _slDDL2oDUoDV;    // change of the u step from row to row
ENGINE_API extern SQUAD _slDDL2oDV;       // change of the row step
// Light strength: full strength, the hot spot (as 255 × hot spot / fall-off) and the step of
// light per unit of distance ratio beyond it; negative for a light that darkens.
ENGINE_API extern SLONG _slLightMax;
ENGINE_API extern SLONG _slHotSpot;
ENGINE_API extern SLONG _slLightStep;

// The squared-distance differences of a rectangle whose first texel centre is vFirst and whose
// steps along u and v are vStepU and vStepV, for a light at vLight.
ENGINE_API void SetPointLightDistances(const FLOAT3D &vFirst, const FLOAT3D &vStepU, const FLOAT3D &vStepV,
                                       const FLOAT3D &vLight, FLOAT fFallOff);
// Full strength, hot spot and step of a light; the step divides by 255 less the hot spot, held
// below 255 so that a hot spot at the fall-off still has one.
ENGINE_API void SetPointLightStrength(FLOAT fHotSpot, FLOAT fFallOff, BOOL bDarkLight);
// Adds the prepared point light in a colour to the rectangle, with diffusion (the light falling
// off with the angle at which it meets the plane, from _fMinLightDistance) or without, and with
// a mask (NULL for none).
ENGINE_API void AddPointLight(ULONG ulColor, BOOL bDiffusion, const UBYTE *pubMask, UBYTE ubMask);

// The four loops AddPointLight chooses among, with the light's set-up done.
ENGINE_API void AddAmbientPoint(ULONG ulColor);                                                  // no diffusion, no mask
ENGINE_API void AddAmbientMaskPoint(ULONG ulColor, const UBYTE *pubMask, UBYTE ubMask);          // no diffusion, masked
ENGINE_API void AddDiffusionPoint(ULONG ulColor, SLONG slThreshold);                             // diffusion, no mask
ENGINE_API void AddDiffusionMaskPoint(ULONG ulColor, SLONG slThreshold, const UBYTE *pubMask, UBYTE ubMask); // diffusion, masked
// A directional light: one colour added to every texel of the rectangle (under a mask).
ENGINE_API void AddDirectional(ULONG ulColor);
ENGINE_API void AddMaskDirectional(ULONG ulColor, const UBYTE *pubMask, UBYTE ubMask);

// One byte of a texel with a light added: the high half of the signed 16 × 16 product of the
// light and the channel's factor (twice the colour's byte), saturated to 0..255.
inline UBYTE AddLightToChannel(UBYTE ubTexel, SLONG slLight, SLONG slFactor)
{
  const int32_t iAdd = ((int32_t)(int16_t)slLight * (int16_t)slFactor) >> 16;
  const int32_t iSum = ubTexel + iAdd;
  return (UBYTE)(iSum < 0 ? 0 : (iSum > 255 ? 255 : iSum));
}
