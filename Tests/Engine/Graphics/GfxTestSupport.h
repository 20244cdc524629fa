#pragma once
// What the graphics tests share: a captured console, a shell, a timer that stands still and a
// fresh graphics library, made as the engine makes them, before the library is made.

#include "../Base/StreamTestSupport.h"

#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/GfxLibrary.h>

#include <string>

namespace gfxtest {

inline SQUAD FrozenCounter(void) { return 0; }

inline void StartLibrary(void)
{
  streamtest::CaptureConsole();
  if (_pTimer == NULL) {
    new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  }
  _pShell = new CShell;
  _pShell->Initialize();
  _pGfx = new CGfxLibrary;
}

inline void EndLibrary(void)
{
  delete _pGfx;
  _pGfx = NULL;
  delete _pShell;
  _pShell = NULL;
}

inline std::string Printed(void) { return con_strCapture.str_String; }

}  // namespace gfxtest
