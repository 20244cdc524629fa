// The timedemo: plays a recorded demo in a window through the host's frame loop, without the
// host's limit of 60 frames a second, and times every frame that shows the demo's first player.
//
// Usage: TimeDemo DEMO [WxH] [tick|demo]     (default 800x600, tick)
//   DEMO  the demo file, named relative to the game's installation (or its user directory)
//   tick  each frame advances the demo by one game tick: every machine draws the same frames
//   demo  the demo clock runs in real time: a slow machine draws fewer frames of the same game
//
// Prints the frames, the seconds they took, the frames per second and the minimum, mean and
// maximum frame time in milliseconds. Exits with 1 when the demo cannot be played or breaks.

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"

#include "AgentSettings.h"
#include "HostChecks.h"
#include "HostGame.h"
#include "HostLoop.h"
#include "HostSession.h"
#include "HostSound.h"

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Engine.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Network/Network.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

static const char *const _strUsage =
  "Usage: TimeDemo DEMO [WxH] [tick|demo]   (default 800x600, tick)\n"
  "  plays DEMO (named relative to the game's installation) in a window as fast as the machine\n"
  "  draws, one game tick a frame (tick) or at the demo's own rate (demo), and prints the frames,\n"
  "  seconds, frames per second and the minimum, mean and maximum frame time\n";

// The threads the renderer draws with: llvmpipe's LP_NUM_THREADS, else the hardware's.
static int RenderThreads(void)
{
  const char *str = getenv("LP_NUM_THREADS");
  const int ct = str != NULL ? atoi(str) : 0;
  return ct > 0 ? ct : (int)std::max(1u, std::thread::hardware_concurrency());
}

// The OpenGL renderer that drew, as the driver names it.
static const char *Renderer(void)
{
  if (_pGfx->gl_eCurrentAPI != GAT_OGL) {
    return "none";
  }
  const CGfxAPI &ga = _pGfx->gl_gaAPI[_pGfx->gl_eCurrentAPI];
  return ga.ga_adaAdapters[_pGfx->gl_iCurrentAdapter].da_strRenderer.str_String;
}

int main(int argc, char *argv[])
{
  CheckCommandLine(argc, argv, 3, _strUsage);
  if (argc < 2) {
    fprintf(stderr, "%s", _strUsage);
    return 2;
  }
  int pixWidth = 800, pixHeight = 600;
  char chAfter = 0;
  if (argc > 2 && (sscanf(argv[2], "%dx%d%c", &pixWidth, &pixHeight, &chAfter) != 2 || pixWidth < 1 || pixHeight < 1)) {
    fprintf(stderr, "'%s' is not a size\n%s", argv[2], _strUsage);
    return 2;
  }
  const bool bTickRate = argc < 4 || strcmp(argv[3], "tick") == 0;
  if (argc > 3 && !bTickRate && strcmp(argv[3], "demo") != 0) {
    fprintf(stderr, "'%s' is neither tick nor demo\n%s", argv[3], _strUsage);
    return 2;
  }

  if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "TimeDemo: SDL cannot start: %s\n", SDL_GetError());
    return 1;
  }
  CTStream::EnableStreamHandling();
  ZE_InitEngine(argv[0], ZV_GAME_NAME);
  DeclareAgentSettings();
  _pShell->Execute("LoadCommands();");
  HostSessionOptions hso;
  hso.strDemo = argv[1];
  HostSession_Declare(hso);
  HostSound_Declare();
  HostChecks_Declare();

  Window win;
  ViewOptions vo;
  vo.bGame = TRUE;
  int iExit = 0;
  std::vector<double> adFrames;
  double dSeconds = 0.0;
  win.pWindow = HostLoop_OpenWindow(pixWidth, pixHeight);
  if (win.pWindow == NULL) {
    fprintf(stderr, "TimeDemo: no window: %s\n", SDL_GetError());
    iExit = 1;
  } else {
    _hwndMain = win.pWindow;
    // a demo second is 1/TickQuantum frames in tick mode, real time otherwise
    _pNetwork->nl_fDemoSyncRate = bTickRate ? 1.0f / CTimer::TickQuantum : 0.0f;
    HostGame_Start(TRUE);
    if (!HostSession_Start(hso)) {
      iExit = 1;
    } else if (!_pGfx->ResetDisplayMode(GAT_OGL)) {
      fprintf(stderr, "TimeDemo: the OpenGL display mode cannot be started\n");
      iExit = 1;
    } else {
      _pGfx->CreateWindowCanvas(win.pWindow, win.pvp, win.pdp);
      ZE_LoadDefaultFonts();
      // a frame is the pass that drew it, from the end of the one before
      auto tmLast = std::chrono::steady_clock::now();
      for (;;) {
        const INDEX iFrameBefore = vo.iFrame;
        const BOOL bGoOn = HostLoop_Frame(win, vo, iExit);
        const auto tmNow = std::chrono::steady_clock::now();
        if (vo.iFrame > iFrameBefore) {
          adFrames.push_back(std::chrono::duration<double>(tmNow - tmLast).count());
          dSeconds += adFrames.back();
        }
        tmLast = tmNow;
        if (!bGoOn) {
          break;
        }
      }
    }
  }

  PrintReportHead("TimeDemo", RenderThreads());
  printf("demo: %s, %dx%d, %s, renderer %s\n", argv[1], pixWidth, pixHeight,
         bTickRate ? "one game tick a frame" : "the demo's own rate", Renderer());
  if (!adFrames.empty()) {
    const double dMin = *std::min_element(adFrames.begin(), adFrames.end());
    const double dMax = *std::max_element(adFrames.begin(), adFrames.end());
    printf("frames: %zu\n", adFrames.size());
    PrintFigure("seconds", dSeconds, "s", 2);
    PrintFigure("frames per second", adFrames.size() / dSeconds, "fps", 1);
    PrintFigure("minimum frame time", dMin * 1000.0, "ms", 2);
    PrintFigure("mean frame time", dSeconds * 1000.0 / adFrames.size(), "ms", 2);
    PrintFigure("maximum frame time", dMax * 1000.0, "ms", 2);
  } else if (iExit == 0) {
    fprintf(stderr, "TimeDemo: the demo showed no player\n");
    iExit = 1;
  }

  HostSession_Stop();
  HostSound_End();
  _pGfx->DestroyWindowCanvas(win.pvp);
  ZE_EndEngine();
  if (win.pWindow != NULL) {
    _hwndMain = NULL;
    SDL_DestroyWindow(win.pWindow);
  }
  SDL_Quit();
  return iExit;
}
