#pragma once
// The fog the fog, particle and model tests start: a layer 10 deep around height 0, in a table
// from +10 down to -10 of 32 x 16 texels, 100 far, grey at full alpha.

#include <Engine/Graphics/Fog.h>

namespace fogtest {

inline CFogParameters Layer(INDEX iAttenuation = AT_EXP, INDEX iGraduation = FG_CONSTANT, FLOAT fDensity = 0.1f,
                            FLOAT fGraduation = 0.3f)
{
  CFogParameters fp;
  fp.fp_vHeightDir = FLOAT3D(0, 1, 0);
  fp.fp_fTableTop = 10;
  fp.fp_fFogTop = 5;
  fp.fp_fFogBottom = -5;
  fp.fp_fTableBottom = -10;
  fp.fp_fFar = 100;
  fp.fp_iSizeDistance = 32;
  fp.fp_iSizeHeight = 16;
  fp.fp_colFog = 0x808080FF;
  fp.fp_iAttenuation = iAttenuation;
  fp.fp_fDensity = fDensity;
  fp.fp_iGraduation = iGraduation;
  fp.fp_fGraduation = fGraduation;
  return fp;
}

} // namespace fogtest
