// Times the shadow mixer on the first level of a 256 × 256 map lit by 1, 2, 4 and 8 point
// lights, with and without masks and diffusion. Each figure is the median of 5 runs after a
// warm-up; the whole result is one line with the commit and the machine.
// Usage: MixerBenchmark

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "Light/ShadowTestSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Light/LayerMixer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

// Masks that darken every third texel, given to the layers of the lights that cast shadows (the
// room lets every light reach every texel), so that the mixer reads masks.
static void StripeMasks(CBrushPolygon &bpo)
{
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bpo.bpo_smShadowMap.bsm_lhLayers, itbsl) {
    CBrushShadowLayer &bsl = *itbsl;
    if (!(bsl.bsl_plsLightSource->ls_ulFlags & LSF_CASTSHADOWS)) {
      continue;
    }
    FreeMemory(bsl.bsl_pubLayer);
    bsl.bsl_pubLayer = (UBYTE *)AllocMemory((bsl.bsl_slSizeInBits + 7) / 8);
    memset(bsl.bsl_pubLayer, 0, (bsl.bsl_slSizeInBits + 7) / 8);
    for (SLONG i = 0; i < bsl.bsl_slSizeInBits; i++) {
      if (i % 3 != 0) {
        bsl.bsl_pubLayer[i >> 3] |= 1 << (i & 7);
      }
    }
    bsl.bsl_ulFlags &= ~(BSLF_ALLDARK | BSLF_ALLLIGHT);
  }
}

// Seconds of one mix of the first level: the median of 5 after a warm-up.
static double TimeMix(CBrushShadowMap &bsm)
{
  std::vector<double> adSeconds;
  for (INDEX iRun = 0; iRun <= 5; iRun++) {
    auto t0 = std::chrono::steady_clock::now();
    CLayerMixer lm(&bsm, bsm.sm_iFirstMipLevel, bsm.sm_iFirstMipLevel, FALSE);
    auto t1 = std::chrono::steady_clock::now();
    if (iRun > 0) {
      adSeconds.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
  }
  std::sort(adSeconds.begin(), adSeconds.end());
  return adSeconds[adSeconds.size() / 2];
}

int main(int argc, char **argv)
{
  CheckCommandLine(argc, argv, 0, "Usage: MixerBenchmark   (no arguments; medians of 5 runs at 256 x 256 texels)\n");
  PrintReportHead("MixerBenchmark", 1);
  shadowtest::StartShadowParts();
  shd_iFiltering = 0;
  shd_iDithering = 0;
  std::string strLine = "256 x 256 texels, Mtexels/s and Mlayer-texels/s:";
  for (BOOL bMasks : {FALSE, TRUE}) {
    for (BOOL bDiffusion : {FALSE, TRUE}) {
      for (INDEX ctLights : {1, 2, 4, 8}) {
        CWorld wo;
        // a 128 m floor: 256 texels of half a metre along each side
        CBrushSector &bsc = shadowtest::AddRoom(wo, FLOAT3D(0, 0, 0), FLOAT3D(128, 4, 128));
        CBrushPolygon &bpo = shadowtest::FacePolygon(bsc, FLOAT3D(0, 1, 0));
        const ULONG ulFlags = (bMasks ? LSF_CASTSHADOWS : 0) | (bDiffusion ? LSF_DIFFUSION : 0);
        for (INDEX i = 0; i < ctLights; i++) {
          shadowtest::NewLight(wo, FLOAT3D(16.0f + 12 * i, 3, 64), 200.0f, ulFlags);
        }
        bpo.MakeShadowMap(&wo, FALSE);
        StripeMasks(bpo);
        CBrushShadowMap &bsm = bpo.bpo_smShadowMap;
        bsm.Cache(bsm.sm_iFirstMipLevel);
        const double dTexels = double(bsm.sm_slWidth >> bsm.sm_iFirstMipLevel) * (bsm.sm_slHeight >> bsm.sm_iFirstMipLevel);
        const double dSeconds = TimeMix(bsm);
        char ach[160];
        snprintf(ach, sizeof(ach), " | %d light%s%s%s %.1f / %.1f", ctLights, ctLights > 1 ? "s" : "",
                 bMasks ? ", masks" : "", bDiffusion ? ", diffusion" : "", dTexels / dSeconds / 1e6,
                 dTexels * ctLights / dSeconds / 1e6);
        strLine += ach;
      }
    }
  }
  printf("%s\n", strLine.c_str());
  return 0;
}
