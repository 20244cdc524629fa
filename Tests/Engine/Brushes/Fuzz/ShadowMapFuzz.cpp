// libFuzzer target: the input is a brush polygon's shadow map with its layers ("LSHM" with
// "SHAL", "SHLA" or "SHLY", or the old "CTSM"), read into a polygon of the world being loaded;
// a map that reads is asked for its light strengths and written back. Another first chunk ends
// the program on purpose and is left out. Built by
// Scripts/fuzz-engine.sh with clang, AddressSanitizer and UndefinedBehaviorSanitizer.

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushShadowMap.h>
#include <Engine/World/World.h>

#include <stdint.h>

#include <algorithm>
#include <cstring>

static SQUAD FrozenCounter(void) { return 0; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  CTStream::EnableStreamHandling();
  // a polygon's textures stamp their release with the game time
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  // memory streams take this much room each: inputs are far smaller
  _ulMaxLenghtOfSavingFile = 1 << 16;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 4 || (memcmp(data, "LSHM", 4) != 0 && memcmp(data, "CTSM", 4) != 0)) {
    return 0;
  }
  static CWorld *pwo = new CWorld;
  _pwoCurrentLoading = pwo;
  CTMemoryStream strm(const_cast<uint8_t *>(data), (SLONG)size, CTStream::OPENMODE_READ);
  CBrushPolygon bpo;
  CBrushShadowMap &bsm = bpo.bpo_smShadowMap;
  try {
    bsm.Read_t(&strm);
    FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bsm.bsm_lhLayers, itbsl) {
      CBrushShadowLayer &bsl = *itbsl;
      // around the rectangle's first and last texels, as far as they can be counted
      const INDEX iU0 = bsl.bsl_iMinU, iV0 = bsl.bsl_iMinV;
      const INDEX iU1 = (INDEX)std::clamp((SQUAD)iU0 + bsl.bsl_iSizeU - 1, (SQUAD)INT32_MIN, (SQUAD)INT32_MAX);
      const INDEX iV1 = (INDEX)std::clamp((SQUAD)iV0 + bsl.bsl_iSizeV - 1, (SQUAD)INT32_MIN, (SQUAD)INT32_MAX);
      for (INDEX iU : {iU0, iU1}) {
        for (INDEX iV : {iV0, iV1}) {
          bsl.GetLightStrength(iU, iV, 0.5f, 0.5f);
          bsl.GetLightStrength(iU, iV, 0.0f, 1.0f);
        }
      }
    }
    bsm.GetUsedMemory();
    CTMemoryStream strmOut;
    bsm.Write_t(&strmOut);
  } catch (char *) {
  }
  _pwoCurrentLoading = NULL;
  return 0;
}
