// Frames of the world renderer in an 800 x 600 window, drawn as the host draws a world: the repository level from the host's
// milestone view, then a generated level of about 20 000 polygons (a grid of rooms with the
// wall texture on every face) along a fixed path. 60 frames warm up, then each frame is timed
// (the render, the device's finish, the swap); the report gives per level the median, 95th
// percentile and longest frame and the frames per second, the split over the statistics timers
// of the world's transformation, visibility and rendering and of the swap, and per frame the
// sectors added, screen polygons made, edge crossings, scan lines, portal passes, the triangles
// of the scene's polygons (made by the scan) and the triangles the scene's passes drew (each
// polygon once a pass it takes). Then the same frames without a graphics API: visibility and
// the scan alone, which draw nothing.
// Needs a display (Xvfb with LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe will do); it
// names the LP_NUM_THREADS it ran with.
//
// Usage: RenderBenchmark [frames]     (default 600)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"
#include "RoomGrid.h"
#include "WorldView.h"

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Engine.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/GfxProfile.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Rendering/RenderProfile.h>
#include <Engine/World/World.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

static const INDEX _ctWarmUp = 60;

static CTFileName EngineName(const char *strName)
{
  return CTString(CTFileName::convertFromWin32(strName));
}

static double Now(void)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A grid of 34 x 34 rooms 4 m wide and 3 m high, joined by doorways 2 m wide, every face but a
// portal under the wall texture, shaded by its shadow map (the sectors' grey ambient light).
static INDEX BuildGridLevel(CWorld &wo)
{
  CEntity *penBase = wo.CreateEntity_t(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)), EngineName("Classes/RoomBase.ecl"));
  penBase->Initialize(_eVoidEvent);
  CBrushMip *pbm = penBase->en_pbrBrush->GetFirstMip();
  BuildRoomGrid(wo, pbm, 34, 4.0f, 3.0f, 2.0f, 2.5f);
  CTextureObject toWall;
  toWall.SetData_t(EngineName("Textures/ZT_Wall.tex"));
  INDEX ctPolygons = 0;
  for (INDEX iSector = 0; iSector < pbm->bm_abscSectors.Count(); iSector++) {
    CBrushSector &bsc = pbm->bm_abscSectors[iSector];
    bsc.bsc_colAmbient = 0x80808000UL;
    for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
      CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
      ctPolygons++;
      if (bpo.bpo_ulFlags & BPOF_PORTAL) {
        continue;
      }
      bpo.bpo_abptTextures[0].bpt_toTexture.Copy(toWall);
      bpo.bpo_colShadow = 0xFFFFFFFFUL;
      bpo.bpo_bppProperties.bpp_ubShadowBlend = 1;
    }
  }
  return ctPolygons;
}

struct LevelRun {
  RunTimes rt_Frame, rt_Render, rt_Finish, rt_Swap;
  double adTimers[4] = {0, 0, 0, 0};   // seconds of wldtra, wldvis, wldren, swpbuf
  double adCounts[7] = {0, 0, 0, 0, 0, 0, 0};
};

static const CStatForm::StatTimerIndex _asti[4] = {CStatForm::STI_WORLDTRANSFORM, CStatForm::STI_WORLDVISIBILITY,
                                                   CStatForm::STI_WORLDRENDERING, CStatForm::STI_SWAPBUFFERS};

static void ResetStatistics(void)
{
  for (INDEX i = 0; i < CStatForm::STI_COUNT; i++) {
    _sfStats.sfm_aTimers[i].stt_tvElapsed = CTimerValue(SQUAD(0));
  }
  for (INDEX i = 0; i < CStatForm::SCI_COUNT; i++) {
    _sfStats.sfm_aCounters[i].stc_fCount = 0.0f;
  }
  _pfRenderProfile->Reset();
  _pfGfxProfile->Reset();
}

// The frames of one level: the camera placed for each by fnPlace(frame), the window's frame
// drawn and swapped, or with bDraw FALSE the view rendered without an API.
static LevelRun RunLevel(CWorld &wo, CEntity *penCamera, CViewPort *pvp, CDrawPort *pdp, INDEX ctFrames, BOOL bDraw,
                         const std::function<CPlacement3D(INDEX)> &fnPlace)
{
  LevelRun lr;
  const GfxAPIType eAPI = _pGfx->gl_eCurrentAPI;
  if (!bDraw) {
    _pGfx->gl_eCurrentAPI = GAT_NONE;
  }
  for (INDEX iFrame = 0; iFrame < _ctWarmUp + ctFrames; iFrame++) {
    if (iFrame == _ctWarmUp) {
      ResetStatistics();
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    _pTimer->HandleTimerHandlers();
    penCamera->SetPlacement(fnPlace(iFrame));
    const double t0 = Now();
    if (!bDraw) {
      WorldView_Render(wo, *penCamera, pdp);
    } else if (pdp->Lock()) {
      WorldView_Render(wo, *penCamera, pdp);
      pdp->Unlock();
    }
    const double t1 = Now();
    if (bDraw) {
      gfxFinish();
    }
    const double t2 = Now();
    if (bDraw) {
      pvp->SwapBuffers();
    }
    const double t3 = Now();
    if (iFrame >= _ctWarmUp) {
      lr.rt_Render.Add(t1 - t0);
      lr.rt_Finish.Add(t2 - t1);
      lr.rt_Swap.Add(t3 - t2);
      lr.rt_Frame.Add(t3 - t0);
    }
  }
  for (INDEX i = 0; i < 4; i++) {
    lr.adTimers[i] = _sfStats.sfm_aTimers[_asti[i]].stt_tvElapsed.GetSeconds();
  }
  // the statistics' scene triangles count both the scan's polygons and the passes' draws
  const double dDrawn = (double)_pfGfxProfile->GetCounterCount(GPC_SCENETRIANGLES);
  const double adCounts[7] = {_sfStats.sfm_aCounters[CStatForm::SCI_SECTORS].stc_fCount,
                              (double)_pfRenderProfile->GetCounterCount(CRenderProfile::PCI_SCREENPOLYGONS),
                              (double)_pfRenderProfile->GetCounterCount(CRenderProfile::PCI_EDGETRANSITIONS),
                              (double)_pfRenderProfile->GetCounterCount(CRenderProfile::PCI_SCANLINES),
                              (double)_pfRenderProfile->GetCounterCount(CRenderProfile::PCI_PORTALPASSES),
                              _sfStats.sfm_aCounters[CStatForm::SCI_SCENE_TRIANGLES].stc_fCount - dDrawn, dDrawn};
  for (INDEX i = 0; i < 7; i++) {
    lr.adCounts[i] = adCounts[i] / ctFrames;
  }
  _pGfx->gl_eCurrentAPI = eAPI;
  return lr;
}

static void Report(const char *strLevel, const char *strMode, const LevelRun &lr)
{
  const double dFrames = (double)lr.rt_Frame.Count();
  printf("%s, %s: frame median %.2f ms, p95 %.2f ms, max %.2f ms, %.1f frames per second\n", strLevel, strMode,
         lr.rt_Frame.Quantile(0.5) * 1000.0, lr.rt_Frame.Quantile(0.95) * 1000.0, lr.rt_Frame.Quantile(1.0) * 1000.0,
         dFrames / lr.rt_Frame.Sum());
  printf("  median render %.2f ms, device finish %.2f ms, swap %.2f ms\n", lr.rt_Render.Quantile(0.5) * 1000.0,
         lr.rt_Finish.Quantile(0.5) * 1000.0, lr.rt_Swap.Quantile(0.5) * 1000.0);
  printf("  per frame: wldtra %.2f ms, wldvis %.2f ms, wldren %.2f ms, swpbuf %.2f ms\n", lr.adTimers[0] * 1000.0 / dFrames,
         lr.adTimers[1] * 1000.0 / dFrames, lr.adTimers[2] * 1000.0 / dFrames, lr.adTimers[3] * 1000.0 / dFrames);
  printf("  per frame: %.1f sectors added, %.1f screen polygons, %.0f edge crossings, %.0f scan lines, "
         "%.0f portal passes, %.0f scene polygon triangles, %.0f triangles drawn by the scene's passes\n",
         lr.adCounts[0], lr.adCounts[1], lr.adCounts[2], lr.adCounts[3], lr.adCounts[4], lr.adCounts[5],
         lr.adCounts[6]);
}

int main(int argc, char *argv[])
{
  const char *strUsage = "Usage: RenderBenchmark [frames]   (default 600, after 60 frames of warm-up)\n";
  CheckCommandLine(argc, argv, 1, strUsage);
  const INDEX ctFrames = argc > 1 ? CountArgument(argv[1], strUsage) : 600;
  PrintReportHead("RenderBenchmark", 1);
  const char *strThreads = getenv("LP_NUM_THREADS");
  printf("LP_NUM_THREADS=%s\n", strThreads != NULL ? strThreads : "(not set)");

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    fprintf(stderr, "RenderBenchmark: no video: %s\n", SDL_GetError());
    return 1;
  }
  CTStream::EnableStreamHandling();
  // the installation beside Bin/ as the host finds it; a game id gives the entities' state a home
  ZE_InitEngine(argv[0], "ZelkorBenchmark");
  _pShell->Execute("gap_iDepthBits=24; gap_iStencilBits=0; con_bNoWarnings=1;");
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window *pWindow = SDL_CreateWindow("RenderBenchmark", 0, 0, 800, 600, SDL_WINDOW_OPENGL);
  _hwndMain = pWindow;
  if (pWindow == NULL || !_pGfx->ResetDisplayMode(GAT_OGL)) {
    fprintf(stderr, "RenderBenchmark: no OpenGL window: %s\n", SDL_GetError());
    return 1;
  }
  CViewPort *pvp = NULL;
  CDrawPort *pdp = NULL;
  _pGfx->CreateWindowCanvas(pWindow, pvp, pdp);
  _sfStats.sfm_bEnabled = TRUE;

  try {
    {
      CWorld wo;
      wo.Load_t(EngineName("Levels/ZT_Room.wld"));
      const CPlacement3D plView(FLOAT3D(-1.5f, 1.2f, 5.5f), ANGLE3D(-45.0f, -15.0f, 0.0f));
      CEntity *penCamera = wo.CreateEntity_t(plView, EngineName("Classes/Camera.ecl"));
      penCamera->Initialize(_eVoidEvent);
      auto fnView = [&](INDEX) { return plView; };
      Report("ZT_Room", "OpenGL", RunLevel(wo, penCamera, pvp, pdp, ctFrames, TRUE, fnView));
      Report("ZT_Room", "no API", RunLevel(wo, penCamera, pvp, pdp, ctFrames, FALSE, fnView));
    }
    {
      CWorld wo;
      const INDEX ctPolygons = BuildGridLevel(wo);
      printf("RoomGrid: 34 x 34 rooms, %d polygons\n", ctPolygons);
      // along the grid's middle, swaying across it and turning left and right
      const INDEX ctPath = _ctWarmUp + ctFrames;
      auto fnPath = [&](INDEX iFrame) {
        const FLOAT f = FLOAT(iFrame) / FLOAT(ctPath);
        const FLOAT fPi2 = 6.2831853f;
        return CPlacement3D(FLOAT3D(2.0f + 128.0f * f, 1.5f, 68.0f + 24.0f * std::sin(fPi2 * f)),
                            ANGLE3D(-90.0f + 40.0f * std::sin(2.0f * fPi2 * f), 0.0f, 0.0f));
      };
      CEntity *penCamera = wo.CreateEntity_t(fnPath(0), EngineName("Classes/Camera.ecl"));
      penCamera->Initialize(_eVoidEvent);
      Report("RoomGrid", "OpenGL", RunLevel(wo, penCamera, pvp, pdp, ctFrames, TRUE, fnPath));
      Report("RoomGrid", "no API", RunLevel(wo, penCamera, pvp, pdp, ctFrames, FALSE, fnPath));
    }
  } catch (char *strError) {
    fprintf(stderr, "RenderBenchmark: %s\n", strError);
    return 1;
  }

  _pGfx->DestroyWindowCanvas(pvp);
  ZE_EndEngine();
  _hwndMain = NULL;
  SDL_DestroyWindow(pWindow);
  SDL_Quit();
  return 0;
}
