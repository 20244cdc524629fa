// Mouse motion through a real X server: Xvfb with the XTest extension moves the pointer, SDL's
// X11 driver turns that into relative motion, and the input reads it. Skipped where there is
// no Xvfb or no XTest library.

#include "SDL/SDLTestSupport.h"
#include "SDL/XvfbTestSupport.h"

#include <dlfcn.h>

#include <string>

namespace {

typedef void *(*XOpenDisplay_t)(const char *);
typedef int (*XFlush_t)(void *);
typedef int (*XCloseDisplay_t)(void *);
typedef int (*XTestFakeRelativeMotionEvent_t)(void *, int, int, unsigned long);

class InputMotionTest : public ::testing::Test {
protected:
  // How long a wait for the X server may take: each ends as soon as what it waits for came.
  static const Uint64 WAIT_BOUND_MS = 60000;

  void *m_hX11 = nullptr;
  void *m_hXtst = nullptr;
  void *m_pDisplay = nullptr;
  XFlush_t m_pfnFlush = nullptr;
  XCloseDisplay_t m_pfnClose = nullptr;
  XTestFakeRelativeMotionEvent_t m_pfnMove = nullptr;
  SDL_Window *m_pWindow = nullptr;

  void SetUp() override
  {
    m_hX11 = dlopen("libX11.so.6", RTLD_NOW);
    m_hXtst = dlopen("libXtst.so.6", RTLD_NOW);
    ASSERT_TRUE(m_hX11 != nullptr && m_hXtst != nullptr) << "no libX11 or libXtst: pointer motion cannot be made";
    auto pfnOpen = (XOpenDisplay_t)dlsym(m_hX11, "XOpenDisplay");
    m_pfnFlush = (XFlush_t)dlsym(m_hX11, "XFlush");
    m_pfnClose = (XCloseDisplay_t)dlsym(m_hX11, "XCloseDisplay");
    m_pfnMove = (XTestFakeRelativeMotionEvent_t)dlsym(m_hXtst, "XTestFakeRelativeMotionEvent");
    ASSERT_TRUE(pfnOpen && m_pfnFlush && m_pfnClose && m_pfnMove);

    XVFB_REQUIRE(xvfbtest::Connect([&](const std::string &strDisplay) {
      m_pDisplay = pfnOpen(strDisplay.c_str());
      return m_pDisplay != nullptr;
    }));
    ASSERT_TRUE(xvfbtest::InitSDLVideo(int(WAIT_BOUND_MS / 50))) << SDL_GetError();

    if (_pConsole == NULL) {
      _pConsole = new CConsole;
    }
    _pShell = new CShell;
    _pShell->Initialize();
    sdltest::StartStillTimer();
    _pInput = new CInput;
    m_pWindow = SDL_CreateWindow("motion", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
    ASSERT_NE(m_pWindow, nullptr) << SDL_GetError();
    SDL_RaiseWindow(m_pWindow);
    // the pointer is grabbed only once the window is mapped and has the input focus, which on
    // a loaded machine may take a while
    const Uint64 ullGiveUp = SDL_GetTicks64() + WAIT_BOUND_MS;
    while (!(SDL_GetWindowFlags(m_pWindow) & SDL_WINDOW_INPUT_FOCUS) && SDL_GetTicks64() < ullGiveUp) {
      SDL_PumpEvents();
      SDL_Delay(5);
    }
    ASSERT_TRUE(SDL_GetWindowFlags(m_pWindow) & SDL_WINDOW_INPUT_FOCUS) << "the window never got the input focus";
    _pInput->EnableInput(m_pWindow);   // grabs the mouse: relative motion from here on
    ASSERT_TRUE(SDL_GetRelativeMouseMode());
    Settle();
    _pInput->GetInput(FALSE);
  }

  void TearDown() override
  {
    if (_pInput != NULL) {
      _pInput->DisableInput();
      delete _pInput;
      _pInput = NULL;
    }
    sdltest::StopTimer();
    delete _pShell;
    _pShell = NULL;
    if (m_pWindow != nullptr) {
      SDL_DestroyWindow(m_pWindow);
    }
    if (m_pDisplay != nullptr) {
      m_pfnClose(m_pDisplay);
    }
    SDL_Quit();
    inp_bInvertMouse = 0;
    inp_bMousePrecision = 0;
    inp_bFilterMouse = 0;
  }

  // Drains whatever the X server still sends, through the engine's pump, until it has been
  // quiet for 150 ms: on a loaded machine the warp that relative mode makes arrives late.
  void Settle(void)
  {
    SDL_Event event;
    Uint64 ullQuietSince = SDL_GetTicks64();
    const Uint64 ullGiveUp = ullQuietSince + WAIT_BOUND_MS;
    while (SDL_GetTicks64() - ullQuietSince < 150 && SDL_GetTicks64() < ullGiveUp) {
      SDL_FlushEvent(SDL_POLLSENTINEL);
      while (ZE_SDL_InputEventPoll(&event)) {
        if (event.type != SDL_POLLSENTINEL) {
          ullQuietSince = SDL_GetTicks64();
        }
      }
      SDL_Delay(5);
    }
  }

  // Moves the pointer by (dx, dy) and pumps until SDL has seen all of it; then one frame.
  void MoveAndSample(int iDX, int iDY)
  {
    m_pfnMove(m_pDisplay, iDX, iDY, 0);
    m_pfnFlush(m_pDisplay);
    int iSeenX = 0, iSeenY = 0;
    const Uint64 ullGiveUp = SDL_GetTicks64() + WAIT_BOUND_MS;
    while ((iSeenX != iDX || iSeenY != iDY) && SDL_GetTicks64() < ullGiveUp) {
      SDL_FlushEvent(SDL_POLLSENTINEL);
      SDL_Event event;
      while (ZE_SDL_InputEventPoll(&event)) {
        if (event.type == SDL_MOUSEMOTION) {
          iSeenX += event.motion.xrel;
          iSeenY += event.motion.yrel;
        }
      }
      SDL_Delay(2);
    }
    ASSERT_EQ(iSeenX, iDX);
    ASSERT_EQ(iSeenY, iDY);
    _pInput->GetInput(FALSE);
  }
  static FLOAT X(void) { return _pInput->in_aiaAxes[AXIS_MOUSEX].ia_fReading; }
  static FLOAT Y(void) { return _pInput->in_aiaAxes[AXIS_MOUSEY].ia_fReading; }
};

TEST_F(InputMotionTest, MouseAxesFollowTheSettings)
{
  // default settings: acceleration allowed, so a quarter of the counts; downward reads negative
  MoveAndSample(8, 20);
  EXPECT_FLOAT_EQ(X(), 2.0f);
  EXPECT_FLOAT_EQ(Y(), -5.0f);

  inp_bInvertMouse = 1;
  MoveAndSample(0, 20);
  EXPECT_FLOAT_EQ(Y(), 5.0f);
  EXPECT_FLOAT_EQ(X(), 0.0f);

  // no motion in a frame reads 0
  _pInput->GetInput(FALSE);
  EXPECT_FLOAT_EQ(Y(), 0.0f);
}

TEST_F(InputMotionTest, PrecisionSlowsFromTheSixthSlowFrame)
{
  inp_bMousePrecision = 1;
  for (int iCall = 1; iCall <= 5; iCall++) {
    MoveAndSample(4, 0);
    EXPECT_FLOAT_EQ(X(), 1.0f) << "slow frame " << iCall;
  }
  MoveAndSample(4, 0);
  EXPECT_FLOAT_EQ(X(), 0.25f);
  // one fast frame resets the slow-motion time
  MoveAndSample(40, 0);
  EXPECT_FLOAT_EQ(X(), 10.0f);
  MoveAndSample(4, 0);
  EXPECT_FLOAT_EQ(X(), 1.0f);
}

}  // namespace
