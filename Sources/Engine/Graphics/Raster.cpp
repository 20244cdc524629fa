/*
 * Passes a raster's size on to its listed draw ports at construction and on resize, and counts
 * locks to decide when to call the graphics library.
 */
#include <Engine/Graphics/Raster.h>
#include <Engine/Graphics/GfxLibrary.h>

CRaster::CRaster(INDEX pixWidth, INDEX pixHeight, ULONG ulFlags) : ra_dpMain(this)
{
  ra_pixWidth = pixWidth;
  ra_pixHeight = pixHeight;
  ra_ulFlags = ulFlags;
  ra_ctLocks = 0;
  ra_lhDrawPorts.AddTail(ra_dpMain.dp_lnInRaster);
  ra_pvpViewPort = NULL;
  RecalculateDrawPortsDimensions();
}

CRaster::~CRaster(void)
{
  // The main port is a member, so it must leave the list before the loop deletes the rest, which
  // must come from new.
  ra_dpMain.dp_lnInRaster.Remove();
  while (!ra_lhDrawPorts.IsEmpty()) {
    CDrawPort *pdp = &*LISTITER(CDrawPort, dp_lnInRaster)(ra_lhDrawPorts);
    pdp->dp_lnInRaster.Remove();
    delete pdp;
  }
}

BOOL CRaster::Lock(void)
{
  if (ra_pixWidth <= 0 || ra_pixHeight <= 0) {
    return FALSE;
  }
  if (ra_ctLocks > 0) {
    ra_ctLocks++;
    return TRUE;
  }
  if (!_pGfx->LockRaster(this)) {
    return FALSE;
  }
  // Set only after the library agrees, so a refused lock leaves 0 and needs no Unlock.
  ra_ctLocks = 1;
  return TRUE;
}

void CRaster::Unlock(void)
{
  ra_ctLocks--;
  if (ra_ctLocks == 0) {
    _pGfx->UnlockRaster(this);
  }
}

void CRaster::Resize(INDEX pixWidth, INDEX pixHeight)
{
  // A width of 0 or -5 becomes 1, so Lock's size test passes after a resize.
  ra_pixWidth = pixWidth > 0 ? pixWidth : 1;
  ra_pixHeight = pixHeight > 0 ? pixHeight : 1;
  RecalculateDrawPortsDimensions();
}

void CRaster::RecalculateDrawPortsDimensions(void)
{
  FOREACHINLIST(CDrawPort, dp_lnInRaster, ra_lhDrawPorts, itdp) {
    itdp->RecalculateDimensions();
  }
}
