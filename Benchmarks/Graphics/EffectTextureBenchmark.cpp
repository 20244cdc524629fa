// Time per tick of an effect texture's animation and rendering, median of the runs after a
// warm-up, each run a number of ticks: a 256 x 256 water texture (its 64 x 64 buffer, drawn
// four times magnified) with a source of every water kind, and a 128 x 128 fire texture with a
// source of every fire kind. Target: well under 1 ms a tick each, on one core.
//
// Usage: EffectTextureBenchmark [runs]   (default 9)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"

#include <Engine/Base/Memory.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/TextureEffect.h>

#include <chrono>
#include <cstdio>
#include <cstring>

static const char *_strUsage = "Usage: EffectTextureBenchmark [runs]   (default 9; medians after one warm-up run)\n";
static const int TICKS_PER_RUN = 200;

static SQUAD ReadSteadyClock(void)
{
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A base picture of 256 x 256 in a pattern, with its mip chain.
static void MakeBase(CTextureData &td)
{
  CImageInfo ii;
  UBYTE *pub = (UBYTE *)AllocMemory(256 * 256 * 4);
  for (INDEX i = 0; i < 256 * 256 * 4; i++) {
    pub[i] = (UBYTE)(i * 37 + i / 251);
  }
  ii.Attach(pub, 256, 256, 32);
  td.Create_t(&ii, 4096, 15, TRUE);
}

// An effect with a source of every kind of its preset and a frame to render into.
static void MakeEffect(CTextureData &td, CTextureData &tdBase, INDEX pixSide, ULONG ulPreset)
{
  td.CreateEffectTexture(pixSide, pixSide, 16 * pixSide, &tdBase, ulPreset);
  CTextureEffectGlobal &teg = *td.td_ptegEffect;
  const INDEX W = td.td_pixEffectBufferWidth, H = td.td_pixEffectBufferHeight;
  for (INDEX iKind = 0; iKind < teg.SourceKinds(); iKind++) {
    const INDEX u = (iKind * 7 + 3) % W, v = H / 2 + (iKind * 5) % (H / 2);
    teg.AddEffectSource(iKind, u, v, iKind % 3 == 0 ? u : (u + W / 4) % W, H - 4);
  }
  td.td_iFrameBytes = 4 * GetMipmapOffset(15, pixSide, pixSide);
  td.td_pulFrames = (ULONG *)AllocMemory(td.td_iFrameBytes);
  memset(td.td_pulFrames, 0, td.td_iFrameBytes);
}

int main(int argc, char **argv)
{
  CheckCommandLine(argc, argv, 1, _strUsage);
  PrintReportHead("EffectTextureBenchmark", 1);
  const int ctRuns = argc > 1 ? CountArgument(argv[1], _strUsage) : 9;
  new CTimer(CTimerCounter{&ReadSteadyClock, 1000000});
  try {
    CTextureData tdBase, tdWater, tdFire;
    MakeBase(tdBase);
    MakeEffect(tdWater, tdBase, 256, 1);
    MakeEffect(tdFire, tdBase, 128, 10);
    struct Case { const char *strName; CTextureData *ptd; INDEX iMip; } acases[] = {
      {"water 256 x 256 (64 x 64 buffer, 7 sources), ms a tick", &tdWater, 0},
      {"fire 128 x 128 (128 x 128 buffer, 11 sources), ms a tick", &tdFire, tdFire.td_iFirstMip},
    };
    for (const Case &c : acases) {
      CTextureEffectGlobal &teg = *c.ptd->td_ptegEffect;
      const double dSeconds = MedianTime(ctRuns, [&] {
        for (int iTick = 0; iTick < TICKS_PER_RUN; iTick++) {
          teg.Animate();
          teg.Render(c.iMip, c.ptd->GetPixWidth(), c.ptd->GetPixHeight());
        }
      });
      printf("%s: %.4f ms\n", c.strName, dSeconds * 1e3 / TICKS_PER_RUN);
    }
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    return 1;
  }
  return 0;
}
