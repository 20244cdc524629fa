#pragma once
// A view port ties the host's window to what the engine draws: a window canvas holding the
// raster that draw ports lock. The graphics library makes one view port current and creates
// its OpenGL context on that view port's window; a frame ends with the view port's swap.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/Raster.h>

struct SDL_Window;

class ENGINE_API CViewPort {
public:
  SDL_Window *vp_hWndCanvas;   // the host window while the canvas is open, NULL while closed
  SDL_Window *vp_hWndParent;   // the host window the view port was made for
  INDEX vp_iModeStamp;         // the library's mode stamp when the canvas was last opened
  CRaster vp_Raster;           // the pixels, with their draw ports

  CViewPort(INDEX pixWidth, INDEX pixHeight, SDL_Window *hWnd); // for the host's window, canvas open
  ~CViewPort(void);                       // stops being the library's current view port; the raster goes

  void OpenCanvas(void);                  // the canvas becomes the host window
  void CloseCanvas(BOOL bRelease);        // no canvas (the flag has no effect)
  void Resize(void);                      // nothing: the canvas is the window itself
  void SwapBuffers(void);                 // ends the frame when the canvas is open, timed as "swpbuf"
};
