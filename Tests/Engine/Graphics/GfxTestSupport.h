#pragma once
// What the graphics tests share: a fresh graphics library, with what it needs around it: a
// captured console, a shell and a timer that stands still.

#include "../Base/ResourceTestSupport.h"

#include <Engine/Base/Shell.h>
#include <Engine/Graphics/GfxLibrary.h>

#include <string>

namespace gfxtest {

inline void StartLibrary(void)
{
  streamtest::CaptureConsole();
  if (_pTimer == NULL) {
    new CTimer(CTimerCounter{&restest::FrozenCounter, 1000000});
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
