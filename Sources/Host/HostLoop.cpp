#include "HostLoop.h"
#include "HostGame.h"
#include "HostSession.h"
#include "HostSound.h"
#include "WorldView.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/SDL/SDLEvents.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Sound/SoundLibrary.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <sys/time.h>

// The stepped clock (--stepped): the timer runs on a counter that each pass moves by one step, as
// the passes of a machine fast enough come in real time: a hundredth of a second headless (the
// wait between passes), a sixtieth in a window (the frames a display shows); a sleep moves it
// by its time. At 1.2 MHz both steps and the tick are whole counts, five and three passes a tick.
// Time passes while a machine works, and the network hands on only what was sent before the
// moment it reads: so each reading is a count later than the last.
static const SQUAD _llSteppedFrequency = 1200000;
static std::atomic<SQUAD> _llSteppedCounter(0);
static SQUAD _llSteppedStep = 0;          // 0: the timer keeps real time

static SQUAD ReadSteppedCounter(void)
{
  return _llSteppedCounter++;
}

static void SleepSteppedCounter(ULONG ulMilliseconds)
{
  _llSteppedCounter += (SQUAD)ulMilliseconds * (_llSteppedFrequency / 1000);
}

// The engine's timer gives way to one on the stepped counter, which takes over the handlers the
// libraries registered; no game has read the clock yet.
void HostLoop_StepClock(BOOL bWindowed)
{
  _llSteppedStep = bWindowed ? _llSteppedFrequency / 60 : _llSteppedFrequency / 100;
  CListHead lhHandlers;
  lhHandlers.MoveList(_pTimer->tm_lhHandlers);
  delete _pTimer;
  _pTimer = new CTimer(CTimerCounter{&ReadSteppedCounter, _llSteppedFrequency, &SleepSteppedCounter});
  _pTimer->tm_lhHandlers.MoveList(lhHandlers);
}

// Milliseconds of the host's clock: real time, or the stepped clock's.
static Uint64 HostMilliseconds(void)
{
  return _llSteppedStep != 0 ? (Uint64)(_llSteppedCounter / (_llSteppedFrequency / 1000)) : SDL_GetTicks64();
}

// SIGTERM and SIGINT ask the run to end: the next pass sees it and the run ends as a quit does,
// with its shut-down. A pass that does not come (a tick that takes long, a box that waits for an
// answer nobody gives) does not hold the run: a short while after the signal it ends as the
// signal's default action ends it. SDL's own handlers would only queue a quit event for a pass
// to read.
static volatile sig_atomic_t _iTerminationSignal = 0;
static const suseconds_t _usTerminationGrace = 750000;

static void EndByTheSignal(int)
{
  const int iSignal = _iTerminationSignal;
  signal(iSignal, SIG_DFL);
  raise(iSignal);
}

static void TerminationAsked(int iSignal)
{
  // a second signal does not wait
  if (_iTerminationSignal != 0) {
    signal(iSignal, SIG_DFL);
    raise(iSignal);
    return;
  }
  _iTerminationSignal = iSignal;
  itimerval itv = {{0, 0}, {0, _usTerminationGrace}};
  setitimer(ITIMER_REAL, &itv, NULL);
}

void HostLoop_CatchTermination(void)
{
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction sa = {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = EndByTheSignal;
  sigaction(SIGALRM, &sa, NULL);
  sa.sa_handler = TerminationAsked;
  sigaction(SIGTERM, &sa, NULL);
  sigaction(SIGINT, &sa, NULL);
}

// Whether a signal asked the run to end; the run then ends by its own shut-down, however long
// that takes. A long wait that is no pass (joining a server) asks too, and ends itself.
BOOL HostLoop_TerminationAsked(void)
{
  if (_iTerminationSignal == 0) {
    return FALSE;
  }
  itimerval itvOff = {{0, 0}, {0, 0}};
  setitimer(ITIMER_REAL, &itvOff, NULL);
  return TRUE;
}

// Drains the events; FALSE when the user quits (closing the window does). The game sees the
// presses; a resized window gets a canvas of its new size.
BOOL HostLoop_HandleEvents(Window &win)
{
  if (HostLoop_TerminationAsked()) {
    return FALSE;
  }
  SDL_Event event;
  while (ZE_SDL_InputEventPoll(&event)) {
    if (event.type == SDL_QUIT) {
      return FALSE;
    }
    HostGame_Event(event);
    if (win.pvp != NULL && event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      _pGfx->DestroyWindowCanvas(win.pvp);
      _pGfx->CreateWindowCanvas(win.pWindow, win.pvp, win.pdp);
    }
  }
  return TRUE;
}

// A window's or a client's console goes to standard output without the console's markup (a
// dedicated server's goes there as the engine's console puts it, markup and all).
void HostLoop_FlushConsole(const Window &win)
{
  (void)win;
  if (con_bCapture && con_strCapture != "") {
    fputs(RemoveSpecialCodes(con_strCapture), stdout);
    fflush(stdout);
    con_strCapture = "";
  }
}

// The game's part of a pass: the player's action, the timer (whose handlers make the server's
// ticks), sound and the session's frame (which plays the ticks). An error the game throws on the
// way (a damaged world whose entity, started in play, names a file that is no texture) leaves the
// world half way through a tick, which nothing can finish or undo: the run ends at once as a
// fatal error, with the reason for whoever runs the game. FALSE: the run ends with iExit.
static BOOL GameFrame(int &iExit)
{
  try {
    HostSession_Action();
    _llSteppedCounter += _llSteppedStep;
    if (!HostSession_TickWaits()) {
      _pTimer->HandleTimerHandlers();
    }
    HostSound_Frame();
    _pSound->UpdateSounds();
    return HostSession_Frame(iExit);
  } catch (char *strError) {
    CTString strReason = strError;
    strReason.TrimSpacesRight();
    FatalError("ZelkorVrem: the game cannot go on: %s", strReason.str_String);
    // back here only from within the report of an earlier fatal error
    iExit = 1;
    return FALSE;
  }
}

// One pass: events, the player's action, timer, the game, and in a window an empty frame or the
// world's view. FALSE when the user quits, the game ends the run (with its exit code) or the
// frame to grab is saved.
BOOL HostLoop_Frame(Window &win, ViewOptions &vo, int &iExit)
{
  if (!HostLoop_HandleEvents(win)) {
    return FALSE;
  }
  if (!GameFrame(iExit)) {
    HostLoop_FlushConsole(win);
    return FALSE;
  }
  BOOL bGrabbed = FALSE;
  if (win.pvp != NULL) {
    // a game's frames count from its first view of the player: frames before it are black
    CEntity *penPlayer = vo.bGame ? HostSession_LocalPlayer() : NULL;
    vo.iFrame += !vo.bGame || penPlayer != NULL;
    if (win.pdp->Lock()) {
      if (vo.bGame) {
        HostGame_Render(win.pdp, penPlayer);
      } else if (vo.strWorld != NULL) {
        WorldView_Draw(win.pdp);
      } else {
        win.pdp->Fill(0x000000FF);
        win.pdp->FillZBuffer(1.0f);
      }
      // read from the back buffer, before the swap leaves it undefined
      if (vo.iFrame == vo.iGrabFrame && (!vo.bGame || penPlayer != NULL)) {
        bGrabbed = TRUE;
        iExit = WorldView_Grab(win.pdp, vo.strGrabFile) ? 0 : 1;
      }
      win.pdp->Unlock();
    } else if (vo.iFrame == vo.iGrabFrame) {
      fprintf(stderr, "ZelkorVrem: frame %d cannot be drawn, so it cannot be grabbed\n", vo.iFrame);
      bGrabbed = TRUE;
      iExit = 1;
    }
    win.pvp->SwapBuffers();
  }
  HostLoop_FlushConsole(win);
  return !bGrabbed;
}

// Passes for the given time (at least one in a window); headless passes wait a little, but for
// those of the stepped clock, which wait for nothing.
void HostLoop_RunFor(Window &win, ViewOptions &vo, double dSeconds, int &iExit)
{
  Uint64 ullStart = HostMilliseconds();
  Uint64 ullSpan = (Uint64)(dSeconds * 1000.0);
  BOOL bFirst = win.pvp != NULL;
  Uint64 ullFrame = ullStart;
  while (bFirst || HostMilliseconds() - ullStart < ullSpan) {
    bFirst = FALSE;
    if (!HostLoop_Frame(win, vo, iExit)) {
      return;
    }
    if (_llSteppedStep != 0) {
      continue;
    }
    if (win.pvp == NULL) {
      SDL_Delay(10);
    } else if (vo.bGame) {
      // a game shows at most 60 frames a second, as a display would: a frame number means a
      // moment of the game on any machine fast enough
      const Uint64 ullNext = ullFrame + 1000 / 60;
      const Uint64 ullNow = SDL_GetTicks64();
      if (ullNow < ullNext) {
        SDL_Delay((Uint32)(ullNext - ullNow));
      }
      ullFrame = std::max(ullNext, ullNow);
    }
  }
}

// The window is made with the attributes the engine's contexts ask for, so that its visual fits them.
SDL_Window *HostLoop_OpenWindow(int pixWidth, int pixHeight)
{
  _pShell->Execute("gap_iDepthBits=24; gap_iStencilBits=0;");
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  return SDL_CreateWindow("ZelkorVrem", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, pixWidth, pixHeight,
                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
}
