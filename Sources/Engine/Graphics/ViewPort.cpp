#include <Engine/Graphics/ViewPort.h>
#include <Engine/Graphics/GfxLibrary.h>

CViewPort::CViewPort(SDL_Window *hWnd)
{
  vp_hWndParent = hWnd;
  vp_hWndCanvas = NULL;
  vp_iModeStamp = 0;
  OpenCanvas();
}

CViewPort::~CViewPort(void)
{
  CloseCanvas(TRUE);
  if (_pGfx != NULL && _pGfx->gl_pvpActive == this) {
    _pGfx->gl_pvpActive = NULL;
  }
}

void CViewPort::OpenCanvas(void)
{
  vp_hWndCanvas = vp_hWndParent;
}

void CViewPort::CloseCanvas(BOOL /*bRelease*/)
{
  vp_hWndCanvas = NULL;
}
