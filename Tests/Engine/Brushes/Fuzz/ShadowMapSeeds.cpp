// Writes the seed corpus of ShadowMapFuzz: a map with masked, all-lit and uncalculated layers
// as the engine writes it, and the older layer forms and old map form made by hand.
//   ShadowMapSeeds <dir>

#include <Engine/Base/Memory.h>
#include "../../FuzzSeedSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushShadowMap.h>

#include <cstdio>
#include <string>

static void Values(CTMemoryStream &strm, std::initializer_list<SLONG> aslValues)
{
  for (SLONG sl : aslValues) {
    strm << sl;
  }
}

static SQUAD FrozenCounter(void) { return 0; }

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: ShadowMapSeeds <dir>\n");
    return 1;
  }
  CTStream::EnableStreamHandling();
  // a polygon's textures stamp their release with the game time
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  {
    // 16 x 16 texels of 512 units, with a 2 x 2 masked layer, an all-lit and a new one
    CBrushPolygon bpo;
    CBrushShadowMap &bsm = bpo.bpo_smShadowMap;
    bsm.Initialize(9, 0, 0, 8192, 8192);
    bsm.sm_slPolygonSizeU = bsm.sm_slPolygonSizeV = 16;
    const ULONG aulFlags[] = {BSLF_CALCULATED | BSLF_RECTANGLE, BSLF_CALCULATED | BSLF_RECTANGLE, BSLF_RECTANGLE};
    for (INDEX i = 0; i < 3; i++) {
      CBrushShadowLayer *pbsl = new CBrushShadowLayer;
      pbsl->bsl_ulFlags = aulFlags[i];
      pbsl->bsl_pbsmShadowMap = &bsm;
      pbsl->bsl_iMinU = 3 + i;
      pbsl->bsl_iMinV = 4;
      pbsl->bsl_iSizeU = pbsl->bsl_iSizeV = 2;
      if (i == 0) {
        pbsl->bsl_pubLayer = (UBYTE *)AllocMemory(1);
        pbsl->bsl_pubLayer[0] = 0x15;
        pbsl->bsl_slSizeInBits = 5;
      }
      bsm.bsm_lhLayers.AddTail(pbsl->bsl_lnInShadowMap);
    }
    CTMemoryStream strm;
    bsm.Write_t(&strm);
    SaveSeed(argv[1], "layers", strm);
  }
  {
    CTMemoryStream strm;
    strm.WriteID_t(CChunkID("LSHM"));
    Values(strm, {0, 9, 0, 0, 8192, 8192});
    strm.WriteID_t(CChunkID("SHLA"));
    Values(strm, {16, 16, 1, 3, 4, 0x15, 3, 4, 2, 2});
    SaveSeed(argv[1], "older", strm);
  }
  {
    CTMemoryStream strm;
    strm.WriteID_t(CChunkID("LSHM"));
    Values(strm, {0, 9, 0, 0, 8192, 8192});
    strm.WriteID_t(CChunkID("SHLY"));
    Values(strm, {2, 3, 1});
    strm << (UBYTE)0x15;
    Values(strm, {3, 4, 2, 2, 1, 2, 0});
    SaveSeed(argv[1], "oldest", strm);
  }
  {
    CTMemoryStream strm;
    strm.WriteID_t(CChunkID("CTSM"));
    Values(strm, {20, 4, 0, 0, 0, 512, 512, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    strm.WriteID_t(CChunkID("SMSI"));
    Values(strm, {4, 7});
    strm.WriteID_t(CChunkID("SMAI"));
    Values(strm, {0});
    SaveSeed(argv[1], "old", strm);
  }
  return 0;
}
