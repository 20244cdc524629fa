/*
 * Ties a raster to a window, whose handle serves as the canvas from construction until CloseCanvas
 * clears it.
 */
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/GfxProfile.h>
#include <Engine/Base/Statistics_internal.h>

CViewPort::CViewPort(INDEX pixWidth, INDEX pixHeight, SDL_Window *hWnd) : vp_Raster(pixWidth, pixHeight, 0)
{
  vp_hWndParent = hWnd;
  vp_hWndCanvas = NULL;
  vp_iModeStamp = 0;
  vp_Raster.ra_pvpViewPort = this;
  OpenCanvas();
}

CViewPort::~CViewPort(void)
{
  CloseCanvas(TRUE);
  // The library's active pointer would otherwise dangle once this viewport is gone.
  if (_pGfx->gl_pvpActive == this) {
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

void CViewPort::Resize(void)
{
}

void CViewPort::SwapBuffers(void)
{
  // With the canvas closed, the call returns before the profile counter and swap timer are
  // touched.
  if (vp_hWndCanvas == NULL) {
    return;
  }
  _pfGfxProfile->IncrementAveragingCounter();
  _sfStats.StartTimer(CStatForm::STI_SWAPBUFFERS);
  _pGfx->SwapBuffers(this);
  _sfStats.StopTimer(CStatForm::STI_SWAPBUFFERS);
}
