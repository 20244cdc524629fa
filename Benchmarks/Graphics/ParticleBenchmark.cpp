// A batch of 10 000 particle squares in fog and haze on a null OpenGL, so that only the
// engine's work counts: culling, the fog and haze lookups, the corners and the flush. Reports
// the CPU time per batch, median of runs after a warm-up, and the draw calls a batch makes,
// for a translucent batch (one draw) and an opaque one, which gets the fog or haze pass (two).
//
// Usage: ParticleBenchmark [work directory]   (default /tmp/ze_particle_bench; the particle
//   texture is written there with the engine's texture writer)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"
#include "NullGL.h"

#include <Engine/Base/Memory.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Particles.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Math/Projection.h>

#include <cstdio>
#include <string>
#include <vector>

static const char *_strUsage = "Usage: ParticleBenchmark [work directory]   (default /tmp/ze_particle_bench)\n";

static const int _ctParticles = 10000;

// An atlas of 2 x 2 cells of 32 x 32 texels.
static void WriteAtlas(const char *strFile)
{
  const INDEX pixSize = 64;
  ULONG *pul = (ULONG *)AllocMemory(pixSize * pixSize * 4);
  for (INDEX i = 0; i < pixSize * pixSize; i++) {
    pul[i] = ((i % pixSize) / 32 + (i / pixSize) / 32) % 2 ? 0xFFFFFFFF : 0x80C0C0C0;
  }
  CImageInfo ii;
  ii.Attach((UBYTE *)pul, pixSize, pixSize, 32);
  CTextureData td;
  td.Create_t(&ii, pixSize, 1, TRUE);
  td.Save_t(CTString(strFile));
}

// A view's particles: spread over the view up to 300 units away, of varied size, angle and
// colour; some beside the view and some too small to show, as in a game.
struct BenchParticle {
  FLOAT3D vPos;
  FLOAT fSize, fAngle;
  COLOR col;
};
static std::vector<BenchParticle> MakeParticles(void)
{
  std::vector<BenchParticle> abp;
  ULONG ulSeed = 12345;
  auto Random = [&ulSeed] {
    ulSeed = ulSeed * 1103515245 + 12345;
    return (FLOAT)((ulSeed >> 8) & 0xFFFF) / 65536.0f;
  };
  for (int i = 0; i < _ctParticles; i++) {
    const FLOAT fDistance = 2.0f + Random() * 300.0f;
    BenchParticle bp;
    bp.vPos = FLOAT3D((Random() * 2.4f - 1.2f) * fDistance, (Random() * 1.8f - 0.9f) * fDistance, -fDistance);
    bp.fSize = 0.05f + Random() * 0.5f;
    bp.fAngle = Random() < 0.5f ? 0.0f : Random() * 360.0f;
    bp.col = 0xFF804000 | (ULONG)(64 + Random() * 191);
    abp.push_back(bp);
  }
  return abp;
}

int main(int argc, char *argv[])
{
  CheckCommandLine(argc, argv, 1, _strUsage);
  const std::string strDir = argc > 1 ? argv[1] : "/tmp/ze_particle_bench";
  PrintReportHead("ParticleBenchmark", 1);
  if (system(("mkdir -p '" + strDir + "'").c_str()) != 0) {
    fprintf(stderr, "ParticleBenchmark: %s cannot be made\n", strDir.c_str());
    return 1;
  }

  nullgl::StartGraphicsEngine(strDir);
  nullgl::StartContext();
  CTextureObject to;
  try {
    WriteAtlas("Atlas.tex");
    to.SetData_t(CTString("Atlas.tex"));
  } catch (char *strError) {
    fprintf(stderr, "ParticleBenchmark: %s\n", strError);
    return 1;
  }
  CViewPort vp(1024, 768, NULL);
  CDrawPort &dp = vp.vp_Raster.ra_dpMain;
  if (!dp.Lock()) {
    fprintf(stderr, "ParticleBenchmark: the port cannot be locked\n");
    return 1;
  }
  CPerspectiveProjection3D pr;
  pr.ppr_fFOVWidth = 90.0f;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(1024, 768));
  pr.pr_fAspectRatio = 1.0f;
  pr.pr_fNearClipDistance = 0.5f;
  pr.pr_fFarClipDistance = -1.0f;
  pr.Prepare();
  CAnyProjection3D apr;
  apr = pr;

  // the markers' usual fog and haze: a layer 10 deep around the viewer, and haze from 100 to 1000
  CFogParameters fp;
  fp.fp_vHeightDir = FLOAT3D(0, 1, 0);
  fp.fp_fTableTop = 20;
  fp.fp_fFogTop = 5;
  fp.fp_fFogBottom = -5;
  fp.fp_fTableBottom = -20;
  fp.fp_fFar = 300;
  fp.fp_iSizeDistance = 32;
  fp.fp_iSizeHeight = 16;
  fp.fp_colFog = 0x808080FF;
  fp.fp_iAttenuation = AT_EXP;
  fp.fp_fDensity = 0.01f;
  fp.fp_iGraduation = FG_CONSTANT;
  fp.fp_fGraduation = 0.1f;
  CHazeParameters hp;
  hp.hp_ulFlags = 0;
  hp.hp_fNear = 100;
  hp.hp_fFar = 1000;
  hp.hp_iSize = 32;
  hp.hp_colHaze = 0xFFFFFFFF;
  hp.hp_iAttenuation = AT_EXP;
  hp.hp_fDensity = 0.001f;
  FLOATmatrix3D mView;
  mView.Identity();
  StartFog(fp, FLOAT3D(0, 0, 0), mView);
  StartHaze(hp, FLOAT3D(0, 0, 0), mView);

  const std::vector<BenchParticle> abp = MakeParticles();
  Particle_PrepareEntity(1.0f, TRUE, TRUE, NULL);
  Particle_PrepareSystem(&dp, apr);
  int ctDrawn = 0;
  auto Batch = [&](ParticleBlendType pbt) {
    Particle_PrepareTexture(&to, pbt);
    Particle_SetTexturePart(32, 32, 1, 0);
    for (const BenchParticle &bp : abp) {
      Particle_RenderSquare(bp.vPos, bp.fSize, bp.fAngle, bp.col);
    }
    ctDrawn = _avtxCommon.Count() / 4;
    Particle_Flush();
  };
  const int ctRuns = 21;
  struct Case {
    const char *strName;
    ParticleBlendType pbt;
    const char *strTarget;
  };
  const Case acs[] = {
    {"translucent", PBT_BLEND, "(target 1)"},
    {"opaque (haze pass)", PBT_ALPHATEST, "(target 2)"},
  };
  printf("null OpenGL: %d squares a batch over a 1024 x 768 view, in fog and haze, median of %d runs after a warm-up\n",
         _ctParticles, ctRuns);
  for (const Case &cs : acs) {
    const int ctDrawCalls = nullgl::_ctDrawCalls;
    Batch(cs.pbt);
    const int ctBatchDraws = nullgl::_ctDrawCalls - ctDrawCalls;
    const double dBatch = MedianTime(ctRuns, [&] { Batch(cs.pbt); });
    PrintFigure(std::string(cs.strName) + ": CPU per batch", dBatch * 1e3, "ms", 3);
    PrintFigure(std::string(cs.strName) + ": particles left after culling", ctDrawn, "", 0);
    PrintFigure(std::string(cs.strName) + ": draw calls a batch", ctBatchDraws, cs.strTarget, 0);
  }
  Particle_EndSystem(TRUE);
  StopHaze();
  StopFog();
  dp.Unlock();
  return 0;
}
