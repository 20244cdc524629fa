#pragma once
// SDL under its dummy video driver, a console whose output is captured, a shell, and a fresh
// input object: what the input and event pump tests share. Events are pushed into SDL's real
// queue and taken out by the engine's pump.

#include "../StreamTestSupport.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/Input.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/SDL/SDLEvents.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace sdltest {

inline void StartSDL(void)
{
  static bool bStarted = false;
  if (!bStarted) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // the dummy window never has the keyboard focus, without which SDL drops joystick motion
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    bStarted = true;
  }
}

// A clock that never moves: every frame the input reads is its shortest, a millisecond.
inline SQUAD StillCounter(void) { return 0; }
inline void StartStillTimer(void) { new CTimer(CTimerCounter{StillCounter, 1000}); }
inline void StopTimer(void) { delete _pTimer; }

class SDLInputTest : public ::testing::Test {
protected:
  SDL_Window *m_pWindow = nullptr;

  void SetUp() override
  {
    StartSDL();
    streamtest::CaptureConsole();
    _pShell = new CShell;
    _pShell->Initialize();
    StartStillTimer();
    _pInput = new CInput;
    memset(_abKeysPressed, 0, sizeof(_abKeysPressed));
    _iMouseZ = 0;
    m_pWindow = SDL_CreateWindow("test", 0, 0, 320, 240, 0);
    ASSERT_NE(m_pWindow, nullptr) << SDL_GetError();
    Drain();
  }
  void TearDown() override
  {
    _pInput->DisableInput();
    delete _pInput;
    _pInput = NULL;
    StopTimer();
    delete _pShell;
    _pShell = NULL;
    SDL_DestroyWindow(m_pWindow);
    Drain();
  }

  // Empties SDL's queue through SDL itself, so the engine records nothing of it.
  static void Drain(void)
  {
    SDL_FlushEvent(SDL_POLLSENTINEL);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
  }
  // Takes every queued event through the engine's pump.
  static void Pump(void)
  {
    SDL_FlushEvent(SDL_POLLSENTINEL);   // a fresh poll cycle sees what was pushed since the last
    SDL_Event event;
    while (ZE_SDL_InputEventPoll(&event)) {
    }
  }

  // Events as SDL makes them: the type and its own fields, every other field zero.
  static SDL_Event Blank(Uint32 ulType)
  {
    SDL_Event event;
    memset(&event, 0, sizeof(event));
    event.type = ulType;
    return event;
  }
  static SDL_Event KeyEvent(Uint32 ulType, SDL_Keycode iKey, Uint16 uwMod = KMOD_NONE)
  {
    SDL_Event event = Blank(ulType);
    event.key.state = ulType == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = iKey;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(iKey);
    event.key.keysym.mod = uwMod;
    return event;
  }
  static SDL_Event ButtonEvent(Uint32 ulType, Uint8 ubButton)
  {
    SDL_Event event = Blank(ulType);
    event.button.button = ubButton;
    event.button.state = ulType == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
  }
  static SDL_Event WheelEvent(Sint32 slY)
  {
    SDL_Event event = Blank(SDL_MOUSEWHEEL);
    event.wheel.y = slY;
    return event;
  }
  static SDL_Event WindowEvent(Uint8 ubWindowEvent)
  {
    SDL_Event event = Blank(SDL_WINDOWEVENT);
    event.window.event = ubWindowEvent;
    return event;
  }

  // Into SDL's real queue.
  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  static void PushKey(Uint32 ulType, SDL_Keycode iKey, Uint16 uwMod = KMOD_NONE)
  {
    Push(KeyEvent(ulType, iKey, uwMod));
  }
  static void PushButton(Uint32 ulType, Uint8 ubButton) { Push(ButtonEvent(ulType, ubButton)); }
  static void PushWheel(Sint32 slY) { Push(WheelEvent(slY)); }
  static void PushWindow(Uint8 ubWindowEvent) { Push(WindowEvent(ubWindowEvent)); }
  static std::string Captured(void) { return con_strCapture.str_String; }
};

}  // namespace sdltest
