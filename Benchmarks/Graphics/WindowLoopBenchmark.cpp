// Frames per second of an empty window loop as the host runs it with --window: events, the
// timer pump, the main draw port locked, cleared to black with its depth buffer, unlocked and
// swapped. Needs a display (Xvfb with LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe will do).
//
// Usage: WindowLoopBenchmark [WxH] [seconds]     (default 800x600, 5 seconds)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"

#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ViewPort.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>

// Arguments are checked before anything is started, so a bad size or duration ends with exit code
// 2, while a failed start of video or window ends with 1. The timer, the shell and the graphics
// library are then created as globals, and the window gets its canvas from that library. The loop
// runs on measured time, not a frame count, and the parts are taken down at the end.
int main(int argc, char *argv[])
{
  const char *strUsage = "Usage: WindowLoopBenchmark [WxH] [seconds]   (default 800x600, 5 seconds)\n";
  CheckCommandLine(argc, argv, 2, strUsage);
  PrintReportHead("WindowLoopBenchmark", 1);
  int pixWidth = 800, pixHeight = 600;
  char chAfter = 0;
  // The trailing %c catches leftovers: "800x600" converts two values and passes, "800" converts
  // one and "800x600p" three, so both are refused.
  if (argc > 1 && (sscanf(argv[1], "%dx%d%c", &pixWidth, &pixHeight, &chAfter) != 2 || pixWidth < 1 || pixHeight < 1)) {
    fprintf(stderr, "'%s' is not a size\n%s", argv[1], strUsage);
    return 2;
  }
  double dSeconds = 5.0;
  if (argc > 2) {
    char *pchEnd = NULL;
    dSeconds = strtod(argv[2], &pchEnd);
    // Written as a negated range so that "nan", which strtod accepts, fails too; "5s" is refused
    // because pchEnd stops at the s.
    if (pchEnd == argv[2] || *pchEnd != 0 || !(dSeconds > 0 && dSeconds <= 3600)) {
      fprintf(stderr, "'%s' is not a number of seconds\n%s", argv[2], strUsage);
      return 2;
    }
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "WindowLoopBenchmark: no video: %s\n", SDL_GetError());
    return 1;
  }
  new CTimer(FALSE);
  _pShell = new CShell;
  _pShell->Initialize();
  _pGfx = new CGfxLibrary;
  _pGfx->Init();
  _pShell->Execute("gap_iDepthBits=24; gap_iStencilBits=0; con_bNoWarnings=1;");
  _pGfx->SetupPixelFormat_OGL(NULL);
  SDL_Window *pWindow = SDL_CreateWindow("WindowLoopBenchmark", 0, 0, pixWidth, pixHeight, SDL_WINDOW_OPENGL);
  if (pWindow == NULL || !_pGfx->ResetDisplayMode(GAT_OGL)) {
    fprintf(stderr, "WindowLoopBenchmark: no OpenGL window: %s\n", SDL_GetError());
    return 1;
  }
  CViewPort *pvp = NULL;
  CDrawPort *pdp = NULL;
  _pGfx->CreateWindowCanvas(pWindow, pvp, pdp);

  INDEX ctFrames = 0;
  // The clock starts after the set-up, which therefore doesn't lower the rate.
  const auto t0 = std::chrono::steady_clock::now();
  double dElapsed = 0;
  while (dElapsed < dSeconds) {
    SDL_Event event;
    // Events are drained and dropped, so a request to close the window doesn't end the run.
    while (SDL_PollEvent(&event)) {
    }
    _pTimer->HandleTimerHandlers();
    if (pdp->Lock()) {
      pdp->Fill(0x000000FF);
      pdp->FillZBuffer(1.0f);
      pdp->Unlock();
    }
    pvp->SwapBuffers();
    ctFrames++;
    // Read after the swap, so the last frame may overrun: one lasting from 4.9 to 5.3 s makes 5.3
    // the divisor of the rate, not 5.
    dElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  printf("%dx%d: %d frames in %.2f s: %.1f frames per second\n", pixWidth, pixHeight, ctFrames, dElapsed,
         ctFrames / dElapsed);

  // The canvas goes while the library that made it still exists, and the window only after both.
  _pGfx->DestroyWindowCanvas(pvp);
  delete _pGfx;
  _pGfx = NULL;
  SDL_DestroyWindow(pWindow);
  delete _pShell;
  _pShell = NULL;
  delete _pTimer;
  SDL_Quit();
  return 0;
}
