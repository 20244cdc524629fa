/*
 * Adds one light's colour to a rectangle of four-byte texels, in place and saturating. For a point
 * light, SetPointLightDistances and SetPointLightStrength fill the globals, then AddPointLight
 * picks one of four loops; ForEachTexel walks the rectangle while a visitor tracks the squared
 * distance, asks a falloff type for the light and a mask type whether the texel takes it. The
 * point light path changes those globals as it runs, so both set-up functions have to run again
 * before the next light. The directional loops need only the rectangle globals.
 */
#include <Engine/Light/MixerLoops.h>

#include <Engine/Graphics/GfxLibrary.h>

#include <cmath>

INDEX _iPixCt = 0;
INDEX _iRowCt = 0;
SLONG _slModulo = 0;
ULONG *_pulLayer = NULL;
ULONG _ulLightFlags = 0;
ULONG _ulPolyFlags = 0;
const FLOAT3D *_vLight = NULL;
FLOAT _fMinLightDistance = 0;
FLOAT _f1oFallOff = 0;
SQUAD _slL2Row = 0;
SQUAD _slDL2oDURow = 0;
SQUAD _slDDL2oDU = 0;
SQUAD _slDL2oDV = 0;
SQUAD _slDDL2oDUoDV = 0;
SQUAD _slDDL2oDV = 0;
SLONG _slLightMax = 0;
SLONG _slHotSpot = 0;
SLONG _slLightStep = 0;

// 2^28: the scaled squared distance of the fall-off sphere.
static const SQUAD _slFallOffSphere = SQUAD(1) << 28;

void SetPointLightDistances(const FLOAT3D &vFirst, const FLOAT3D &vStepU, const FLOAT3D &vStepV,
                            const FLOAT3D &vLight, FLOAT fFallOff)
{
  _f1oFallOff = 1.0f / fFallOff;
  const FLOAT fScale = FLOAT(_slFallOffSphere) * _f1oFallOff * _f1oFallOff;
  const FLOAT3D vRel = vFirst - vLight;
  _slL2Row = llrintf((vRel % vRel) * fScale);
  // The squared distance is quadratic in u, so the first step is 2(u·r) + u·u and the steps then
  // grow by 2(u·u). With r = 0 and u·u scaled to 1, steps of 1, 3, 5 give 0, 1, 4, 9.
  _slDL2oDURow = llrintf((2 * (vStepU % vRel) + vStepU % vStepU) * fScale);
  _slDDL2oDU = llrintf(2 * (vStepU % vStepU) * fScale);
  _slDL2oDV = llrintf((2 * (vStepV % vRel) + vStepV % vStepV) * fScale);
  _slDDL2oDV = llrintf(2 * (vStepV % vStepV) * fScale);
  // The cross term: one row on, the u step changes by 2(u·v), which is zero when the two steps are
  // perpendicular.
  _slDDL2oDUoDV = llrintf(2 * (vStepU % vStepV) * fScale);
}

void SetPointLightStrength(FLOAT fHotSpot, FLOAT fFallOff, BOOL bDarkLight)
{
  _slLightMax = 255;
  // A hot spot at half the fall-off gives 127.5, rounded to 128; the room is then 127 and the step
  // 65535 / 127, about 516.
  _slHotSpot = lrintf(fHotSpot * 255.0f / fFallOff);
  // a hot spot at or beyond the fall-off leaves no room for a fall: the step is never used
  // without diffusion, and with diffusion it stays finite
  const SLONG slFallRoom = 255 - (_slHotSpot < 254 ? _slHotSpot : 254);
  _slLightStep = lrintf(65535.0f / FLOAT(slFallRoom));
  if (bDarkLight) {
    _slLightMax = -_slLightMax;
    _slLightStep = -_slLightStep;
  }
}

// The light a texel gets at a scaled squared distance.
struct AmbientFalloff {
  SLONG slHotSpot;
  SLONG Light(SQUAD slL2) const
  {
    // Squared distances below 2^28 shift down to 0..8191; half the fall-off is 2^26 and reads
    // entry 2048.
    const SLONG slRatio = aubSqrt[(slL2 >> 15) & 8191];
    return slRatio <= slHotSpot ? _slLightMax : (255 - slRatio) * _slLightStep;
  }
};
struct DiffusionFalloff {
  SLONG slThreshold;
  SLONG Light(SQUAD slL2) const
  {
    const SLONG slInverse = auw1oSqrt[(slL2 >> 15) & 8191];
    // An entry of 256 gives no light; larger ones gain one step per unit until the threshold
    // switches to full strength.
    return slInverse >= slThreshold ? _slLightMax : (slInverse - 256) * _slLightStep;
  }
};

// The mask's current bit, stepping through the stream.
struct MaskBits {
  const UBYTE *pub;
  UBYTE ubBit;
  BOOL IsSet(void) const { return (*pub & ubBit) != 0; }
  void Skip(INDEX ctBits)
  {
    // From bit 0x80, index 7, one step gives 8: one byte on, bit 0. ubBit must not be zero, for
    // which __builtin_ctz is undefined.
    const INDEX iBit = __builtin_ctz(ubBit) + ctBits;
    pub += iBit >> 3;
    ubBit = UBYTE(1 << (iBit & 7));
  }
};
// The same interface for a rectangle without mask.
struct NoMask {
  BOOL IsSet(void) const { return TRUE; }
  void Skip(INDEX) {}
};

// Walks the rectangle's texels: each row's texels, then on by the modulo to the next row.
template<class Visit>
static void ForEachTexel(Visit visit)
{
  UBYTE *pubRow = (UBYTE *)_pulLayer;
  for (INDEX iRow = 0; iRow < _iRowCt; iRow++) {
    for (INDEX iPix = 0; iPix < _iPixCt; iPix++) {
      visit(pubRow + iPix * 4);
    }
    visit.EndRow();
    pubRow += _iPixCt * 4 + _slModulo;
  }
}

template<class Falloff, class Mask>
static void AddPointLoop(ULONG ulColor, Falloff falloff, Mask mask)
{
  const SLONG aslFactor[4] = {
    SLONG((ulColor >> 24) & 0xFF) * 2, SLONG((ulColor >> 16) & 0xFF) * 2,
    SLONG((ulColor >> 8) & 0xFF) * 2, SLONG(ulColor & 0xFF) * 2,
  };
  struct Visitor {
    const SLONG *pslFactor;
    Falloff falloff;
    Mask mask;
    SQUAD slL2, slDL2oDU;
    void operator()(UBYTE *pubTexel)
    {
      // Without the sphere test, the index mask in Light would wrap a far texel round to a near
      // entry.
      if (slL2 < _slFallOffSphere && mask.IsSet()) {
        const SLONG slLight = falloff.Light(slL2);
        for (INDEX i = 0; i < 4; i++) {
          pubTexel[i] = AddLightToChannel(pubTexel[i], slLight, pslFactor[i]);
        }
      }
      // Runs for unlit texels too, keeping the stream in step; EndRow skips nothing, so mask rows
      // follow each other without padding.
      mask.Skip(1);
      slL2 += slDL2oDU;
      slDL2oDU += _slDDL2oDU;
    }
    void EndRow(void)
    {
      // Each value takes its difference before that difference changes; the other order would run
      // one step ahead.
      _slL2Row += _slDL2oDV;
      _slDL2oDURow += _slDDL2oDUoDV;
      _slDL2oDV += _slDDL2oDV;
      slL2 = _slL2Row;
      slDL2oDU = _slDL2oDURow;
    }
  };
  ForEachTexel(Visitor{aslFactor, falloff, mask, _slL2Row, _slDL2oDURow});
}

void AddAmbientPoint(ULONG ulColor)
{
  AddPointLoop(ulColor, AmbientFalloff{_slHotSpot}, NoMask());
}

void AddAmbientMaskPoint(ULONG ulColor, const UBYTE *pubMask, UBYTE ubMask)
{
  AddPointLoop(ulColor, AmbientFalloff{_slHotSpot}, MaskBits{pubMask, ubMask});
}

void AddDiffusionPoint(ULONG ulColor, SLONG slThreshold)
{
  AddPointLoop(ulColor, DiffusionFalloff{slThreshold}, NoMask());
}

void AddDiffusionMaskPoint(ULONG ulColor, SLONG slThreshold, const UBYTE *pubMask, UBYTE ubMask)
{
  AddPointLoop(ulColor, DiffusionFalloff{slThreshold}, MaskBits{pubMask, ubMask});
}

void AddPointLight(ULONG ulColor, BOOL bDiffusion, const UBYTE *pubMask, UBYTE ubMask)
{
  SLONG slThreshold = 0x7FFFFFFF;
  if (bDiffusion) {
    // light meeting the plane at a slant falls off sooner: the step scales with the light's
    // height over the plane relative to its fall-off
    _slLightStep = lrintf(FLOAT(_slLightStep) * _fMinLightDistance * _f1oFallOff);
    // A step of zero would divide by zero; the threshold left at its maximum makes the loop
    // multiply by zero instead, adding nothing.
    if (_slLightStep != 0) {
      // A step of 516 gives 127 + 256 = 383, where the ramp reaches about full strength.
      slThreshold = 65536 / _slLightStep + 256;
    }
  }
  // full light as 255 × 128 and half steps: the products' high halves come out in 0..255
  _slLightMax *= 128;
  // AddLightToChannel casts the light to 16 bits: 32640 fits where 65535 would not. Full light on
  // a white channel adds 32640 × 510 >> 16 = 254.
  _slLightStep >>= 1;
  if (bDiffusion) {
    if (pubMask != NULL) {
      AddDiffusionMaskPoint(ulColor, slThreshold, pubMask, ubMask);
    } else {
      AddDiffusionPoint(ulColor, slThreshold);
    }
  } else if (pubMask != NULL) {
    AddAmbientMaskPoint(ulColor, pubMask, ubMask);
  } else {
    AddAmbientPoint(ulColor);
  }
}

template<class Mask>
static void AddDirectionalLoop(ULONG ulColor, Mask mask)
{
  const UBYTE aubColor[4] = {UBYTE(ulColor >> 24), UBYTE(ulColor >> 16), UBYTE(ulColor >> 8), UBYTE(ulColor)};
  struct Visitor {
    const UBYTE *pubColor;
    Mask mask;
    void operator()(UBYTE *pubTexel)
    {
      if (mask.IsSet()) {
        for (INDEX i = 0; i < 4; i++) {
          // Summed wider than a byte, so 200 + 100 is seen as 300 and held at 255 instead of
          // wrapping to 44.
          const SLONG slSum = pubTexel[i] + pubColor[i];
          pubTexel[i] = UBYTE(slSum > 255 ? 255 : slSum);
        }
      }
      mask.Skip(1);
    }
    void EndRow(void) {}
  };
  ForEachTexel(Visitor{aubColor, mask});
}

void AddDirectional(ULONG ulColor)
{
  AddDirectionalLoop(ulColor, NoMask());
}

void AddMaskDirectional(ULONG ulColor, const UBYTE *pubMask, UBYTE ubMask)
{
  AddDirectionalLoop(ulColor, MaskBits{pubMask, ubMask});
}
