#pragma once
// A view port ties the host's window to what the engine draws. The graphics library makes one
// view port current and creates its OpenGL context on that view port's window. The raster
// that is drawn into joins with the drawing interfaces.

#include <Engine/Base/Types.h>

struct SDL_Window;

class ENGINE_API CViewPort {
public:
  SDL_Window *vp_hWndCanvas;   // the host window while the canvas is open, NULL while closed
  SDL_Window *vp_hWndParent;   // the host window the view port was made for
  INDEX vp_iModeStamp;         // the library's mode stamp when the canvas was last opened

  CViewPort(SDL_Window *hWnd);            // for the host's window, canvas open
  ~CViewPort(void);                       // stops being the library's current view port

  void OpenCanvas(void);                  // the canvas becomes the host window
  void CloseCanvas(BOOL bRelease = FALSE); // no canvas (the flag has no effect)
};
