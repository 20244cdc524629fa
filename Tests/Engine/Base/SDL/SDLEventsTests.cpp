/*
 * Checks the engine's Win32-style message and cursor calls against SDL's real event queue. Tests
 * push made-up events, then take them out either with Pump, which shows only the effect on the
 * input state, or with Peek, which also returns the translated message. Both ways update the same
 * global key table and wheel sum, which the base fixture clears before each test. The Control+G
 * settings and SDL's mouse mode are global too, and what a test changes there outlasts it unless
 * put back.
 */
#include "SDLTestSupport.h"

#include <vector>

using sdltest::SDLInputTest;

namespace {

class SDLEventsTest : public SDLInputTest {
protected:
  void SetUp() override
  {
    SDLInputTest::SetUp();
    // Static, so the codes are registered once per process and keep their values for all tests of
    // this fixture.
    static bool bRegistered = false;
    if (!bRegistered) {
      ZE_RegisterMessageCodes();
      bRegistered = true;
    }
  }
  void TearDown() override
  {
    // The Control+G test sets this to 0; resetting it here works even when a test ends early.
    inp_bSDLPermitCtrlG = 1;
    SDLInputTest::TearDown();
  }
  static ZVRM_SDL_MSG Peek(void)
  {
    // SDL ends a poll cycle at a marker it queued when the cycle began: events pushed since
    // would wait for the next cycle, so each call here starts a fresh one
    SDL_FlushEvent(SDL_POLLSENTINEL);
    ZVRM_SDL_MSG msg;
    // The filler exposes a field that PeekMessage leaves unwritten: it would read as 0xAB bytes,
    // not as the 0 many cases expect.
    memset(&msg, 0xAB, sizeof(msg));
    EXPECT_TRUE(PeekMessage(&msg, NULL, 0, 0, 0));
    return msg;
  }
};

TEST_F(SDLEventsTest, MessageCodesAreSixDistinctRegisteredTypes)
{
  std::vector<ULONG> aul = {WM_SYSKEYDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_PAINT};
  for (size_t i = 0; i < aul.size(); i++) {
    EXPECT_GE(aul[i], (ULONG)SDL_USEREVENT) << i;
    if (i > 0) {
      // Each code being one above the last also proves that all six differ.
      EXPECT_EQ(aul[i], aul[i - 1] + 1) << i;
    }
  }
}

TEST_F(SDLEventsTest, ControlGTogglesTheGrabWithoutMarkingG)
{
  inp_bSDLGrabInput = 1;
  SDL_SetRelativeMouseMode(SDL_TRUE);
  PushKey(SDL_KEYDOWN, SDLK_g, KMOD_LCTRL);
  Pump();
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  EXPECT_EQ(inp_bSDLGrabInput, 0);
  EXPECT_EQ(_abKeysPressed[KID_G], 0);

  PushKey(SDL_KEYDOWN, SDLK_g, KMOD_RCTRL);
  Pump();
  EXPECT_EQ(inp_bSDLGrabInput, 1);
  EXPECT_EQ(_abKeysPressed[KID_G], 0);

  // the matching key-up is an ordinary release
  _abKeysPressed[KID_G] = 1;
  PushKey(SDL_KEYUP, SDLK_g, KMOD_LCTRL);
  Pump();
  EXPECT_EQ(_abKeysPressed[KID_G], 0);

  // not permitted: Control+G is a key like any other
  inp_bSDLPermitCtrlG = 0;
  PushKey(SDL_KEYDOWN, SDLK_g, KMOD_LCTRL);
  Pump();
  EXPECT_EQ(_abKeysPressed[KID_G], 1);
  EXPECT_EQ(inp_bSDLGrabInput, 1);
  // SDL keeps the mouse mode beyond this test, so it is switched off again.
  SDL_SetRelativeMouseMode(SDL_FALSE);
}

TEST_F(SDLEventsTest, MessageCodesOfEvents)
{
  struct Case {
    const char *strWhat;
    SDL_Event event;
    ULONG ulMessage, ulWParam, ulLParam;
    UWORD uwUnicode;
  };
  SDL_Event eMotion = Blank(SDL_MOUSEMOTION);
  // The position is packed with y in the high 16 bits and x in the low: 0x45 and 0x123 give
  // 0x00450123.
  eMotion.motion.x = 0x123;
  eMotion.motion.y = 0x45;
  SDL_Event eText = Blank(SDL_TEXTINPUT);
  // Only the first UTF-8 byte reaches wParam, sign-extended: 0xC3 becomes 0xFFFFFFC3.
  strcpy(eText.text.text, "\xC3\xA9");
  SDL_Event eQuit = Blank(SDL_QUIT);

  // The wheel's wParam carries only the direction, as plus or minus 120 in the high word: 2 gives
  // 0x0078 and -1 gives 0xFF88.
  std::vector<Case> aCases = {
    {"key down", KeyEvent(SDL_KEYDOWN, SDLK_a, KMOD_NONE), SDL_KEYDOWN, SDLK_a, 0, 0},
    {"alt key down", KeyEvent(SDL_KEYDOWN, SDLK_a, KMOD_LALT), WM_SYSKEYDOWN, SDLK_a, 0, 0},
    {"alt key up", KeyEvent(SDL_KEYUP, SDLK_a, KMOD_RALT), SDL_KEYUP, SDLK_a, 0, 0},
    {"back-quote down", KeyEvent(SDL_KEYDOWN, SDLK_BACKQUOTE, KMOD_NONE), SDL_KEYDOWN, 0x60, 0, 0x7E},
    {"back-quote up", KeyEvent(SDL_KEYUP, SDLK_BACKQUOTE, KMOD_NONE), SDL_KEYUP, 0x60, 0, 0x7E},
    {"text", eText, SDL_TEXTINPUT, 0xFFFFFFC3, 0, 0},
    {"motion", eMotion, SDL_MOUSEMOTION, 0, 0x00450123, 0},
    {"left down", ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), WM_LBUTTONDOWN, 0, 0, 0},
    {"left up", ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT), WM_LBUTTONUP, 0, 0, 0},
    {"right down", ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), WM_RBUTTONDOWN, 0, 0, 0},
    {"right up", ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT), WM_RBUTTONUP, 0, 0, 0},
    {"middle down", ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE), SDL_MOUSEBUTTONDOWN, 0, 0, 0},
    {"wheel up", WheelEvent(2), SDL_MOUSEWHEEL, 0x00780000, 0, 0},
    {"wheel down", WheelEvent(-1), SDL_MOUSEWHEEL, 0xFF880000, 0, 0},
    {"wheel sideways", WheelEvent(0), SDL_MOUSEWHEEL, 0, 0, 0},
    {"quit", eQuit, SDL_QUIT, 0, 0, 0},
  };
  for (Case &c : aCases) {
    // One event is queued at a time, so the message peeked next belongs to this case.
    ASSERT_EQ(SDL_PushEvent(&c.event), 1) << c.strWhat;
    ZVRM_SDL_MSG msg = Peek();
    EXPECT_EQ(msg.message, c.ulMessage) << c.strWhat;
    EXPECT_EQ(msg.wParam, c.ulWParam) << c.strWhat;
    EXPECT_EQ(msg.lParam, c.ulLParam) << c.strWhat;
    EXPECT_EQ(msg.unicode, c.uwUnicode) << c.strWhat;
  }
  // every event went through the input layer on its way
  EXPECT_EQ(_abKeysPressed[KID_MOUSE3], 1);
  EXPECT_EQ(_abKeysPressed[KID_MOUSE1], 0);
  // Unlike the message, the sum counts every notch: 2 * 120 - 1 * 120 + 0 = 120.
  EXPECT_EQ(_iMouseZ, 120);

  ZVRM_SDL_MSG msg;
  SDL_FlushEvent(SDL_POLLSENTINEL);
  EXPECT_FALSE(PeekMessage(&msg, NULL, 0, 0, 0));
}

TEST_F(SDLEventsTest, WindowEventsOtherThanExposedAreSkipped)
{
  PushWindow(SDL_WINDOWEVENT_MOVED);
  PushKey(SDL_KEYDOWN, SDLK_b);
  ZVRM_SDL_MSG msg = Peek();
  EXPECT_EQ(msg.message, (ULONG)SDL_KEYDOWN);
  EXPECT_EQ(msg.wParam, (ULONG)SDLK_b);

  PushWindow(SDL_WINDOWEVENT_EXPOSED);
  EXPECT_EQ(Peek().message, WM_PAINT);

  // an event that maps to no message is skipped too, and an empty queue ends the search
  SDL_Event e = {};
  e.type = SDL_JOYAXISMOTION;
  SDL_PushEvent(&e);
  PushWindow(SDL_WINDOWEVENT_RESIZED);
  SDL_FlushEvent(SDL_POLLSENTINEL);
  // Two events are really waiting, so the FALSE below comes from skipping them and not from an
  // empty queue.
  EXPECT_EQ(SDL_PeepEvents(NULL, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 2);
  EXPECT_FALSE(PeekMessage(&msg, NULL, 0, 0, 0));
}

TEST_F(SDLEventsTest, CursorCounterAndWindowState)
{
  // The counter runs 0, -1, -2, -1, 0 and the cursor shows again only at 0; the balanced calls
  // leave it as it was found.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

  EXPECT_FALSE(IsIconic(NULL));
  EXPECT_FALSE(IsIconic(m_pWindow));

  POINT pt = {7, 9};
  // The fixture creates the window at 0, 0, so the point is expected back unchanged.
  EXPECT_TRUE(ScreenToClient(m_pWindow, &pt));
  EXPECT_EQ(pt.x, 7);
  EXPECT_EQ(pt.y, 9);
  EXPECT_TRUE(GetCursorPos(&pt));
}

TEST_F(SDLEventsTest, KeyStateOfKeysIsReportedAsStubbedOnce)
{
  EXPECT_EQ(GetKeyState(1), 0);
  EXPECT_EQ(GetAsyncKeyState(3), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetKeyState(SDLK_a), 0);
  EXPECT_EQ(GetKeyState(SDLK_b), 0);
  // Two key queries must yield a single report. The expected text includes a source position, so
  // it has to follow when that line moves.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "STUBBED: this can't possibly be right, yeah? in Sources/Engine/Base/SDL/SDLEvents, line 147.\n");
}

}  // namespace
