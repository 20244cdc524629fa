#pragma once
// The host's frame loop: the window and its canvas, the view a pass draws into it (an empty
// frame, a world, or the player a game or a demo shows), and one pass of events, timer, sound,
// game and drawing. The host runs it for a time, of real time or of its stepped clock (a game's
// clock moved a step each pass); a benchmark may run it pass by pass.

#include <Engine/Base/Types.h>

#include <SDL.h>

class CDrawPort;
class CViewPort;

// The window, its canvas and the main draw port of it; no window when headless.
struct Window {
  SDL_Window *pWindow = NULL;
  CViewPort *pvp = NULL;
  CDrawPort *pdp = NULL;
};

// The world the window shows instead of an empty frame, and the frame saved from it.
struct ViewOptions {
  const char *strWorld = NULL;    // --world without --dedicated
  BOOL bGame = FALSE;             // --play or --demo: the view of the player it shows instead
  const char *strView = NULL;     // --view
  INDEX iGrabFrame = 0;           // --grab: the frame, counted from 1; 0 none
  const char *strGrabFile = NULL;
  INDEX iFrame = 0;               // frames drawn so far
};

void HostLoop_CatchTermination(void);                    // SIGTERM and SIGINT end the run, at once when it is stuck
BOOL HostLoop_TerminationAsked(void);                    // a signal asked the run to end: it ends by its shut-down
BOOL HostLoop_HandleEvents(Window &win);                 // drains the events; FALSE when the user quits
void HostLoop_FlushConsole(const Window &win);           // the console's new lines to standard output
BOOL HostLoop_Frame(Window &win, ViewOptions &vo, int &iExit);   // one pass; FALSE: the run ends with iExit
void HostLoop_RunFor(Window &win, ViewOptions &vo, double dSeconds, int &iExit);   // passes for that time
void HostLoop_StepClock(BOOL bWindowed);                 // the timer on the stepped clock, a step a pass
SDL_Window *HostLoop_OpenWindow(int pixWidth, int pixHeight);   // an OpenGL window the engine's contexts fit
