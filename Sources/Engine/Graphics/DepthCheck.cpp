// Depth points: the questions of lens flares, read from the depth buffer at once or a frame
// later.

#include <Engine/Graphics/DepthCheck.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/GfxDevice_internal.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Raster.h>
#include <Engine/Math/Functions.h>

CStaticStackArray<DepthInfo> _adiDelayed;
CTimerValue _tvLast[DEPTH_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1};
INDEX _iCheckIteration = 0;

// A point unasked for this many checks of its slot is forgotten.
static const INDEX DEPTH_POINT_LIFETIME = 8;

BOOL CDrawPort::IsPointVisible(INDEX pixI, INDEX pixJ, FLOAT fOoK, INDEX iID, INDEX iSlot) const
{
  if (pixI <= 0 || dp_pRaster == NULL || pixJ <= 0 || pixI > dp_pixWidth - 2 || pixJ > dp_pixHeight - 2) {
    return FALSE;
  }
  return CheckDepthPoint(this, pixI, pixJ, fOoK, iID, iSlot);
}

// The edge pixels of the raster are never visible, which keeps the reads inside it.
BOOL CheckDepthPoint(const CDrawPort *pdp, INDEX pixI, INDEX pixJ, FLOAT fOoK, INDEX iID, INDEX iSlot)
{
  const CRaster *pra = pdp->dp_pRaster;
  if (pra == NULL) {
    return FALSE;
  }
  const INDEX pixRasterI = pixI + pdp->dp_pixLeft, pixRasterJ = pixJ + pdp->dp_pixTop;
  if (pixRasterI <= 0 || pixRasterJ <= 0 || pixRasterI > pra->ra_pixWidth - 2 || pixRasterJ > pra->ra_pixHeight - 2) {
    return FALSE;
  }
  if (gap_iOptimizeDepthReads == 0) {
    DepthInfo di = {iID, pixRasterI, pixRasterJ, fOoK, _iCheckIteration, iSlot, FALSE};
    UpdateDepthPointsVisibility(pdp, iSlot, &di, 1);
    return di.di_bVisible;
  }
  for (INDEX i = 0; i < _adiDelayed.Count(); i++) {
    DepthInfo &di = _adiDelayed[i];
    if (di.di_iID == iID) {
      di.di_pixI = pixRasterI;
      di.di_pixJ = pixRasterJ;
      di.di_fDepth = fOoK;
      di.di_iLastRequest = _iCheckIteration;
      return di.di_bVisible;
    }
  }
  _adiDelayed.Push() = DepthInfo{iID, pixRasterI, pixRasterJ, fOoK, _iCheckIteration, iSlot, FALSE};
  return FALSE;
}

void UpdateDepthPointsVisibility(const CDrawPort *pdp, INDEX iSlot, DepthInfo *pdi, INDEX ctPoints)
{
  if (_pGfx->gl_eCurrentAPI != GAT_OGL) {
    return;
  }
  _sfStats.StartTimer(CStatForm::STI_GFXAPI);
  const INDEX pixRasterHeight = pdp->dp_pRaster->ra_pixHeight;
  for (INDEX i = 0; i < ctPoints; i++) {
    DepthInfo &di = pdi[i];
    if (di.di_iSlot != iSlot || di.di_iLastRequest != _iCheckIteration) {
      continue;
    }
    // the device counts rows from the bottom
    FLOAT fDepth = 0.0f;
    devReadDepthBuffer(di.di_pixI, pixRasterHeight - di.di_pixJ - 1, 1, 1, &fDepth);
    di.di_bVisible = fDepth > di.di_fDepth;
  }
  _sfStats.StopTimer(CStatForm::STI_GFXAPI);
}

// Slots outside 0..7, negative ones too, have no time stamp: their points are remembered and
// never read.
void CheckDelayedDepthPoints(const CDrawPort *pdp, INDEX iSlot)
{
  gap_iOptimizeDepthReads = Clamp(gap_iOptimizeDepthReads, (INDEX)0, (INDEX)2);
  if (iSlot < 0 || iSlot >= DEPTH_SLOTS || gap_iOptimizeDepthReads == 0) {
    return;
  }
  const CTimerValue tvNow = _pTimer->tm_tvLastHandlerPass;
  const DOUBLE dElapsed = (DOUBLE)(tvNow - _tvLast[iSlot]).tv_llValue / (DOUBLE)_pTimer->tm_llCounterFrequency;
  if (gap_iOptimizeDepthReads == 2 && dElapsed < 0.1) {
    return;
  }
  _tvLast[iSlot] = tvNow;
  if (_adiDelayed.Count() == 0) {
    return;
  }
  for (INDEX i = 0; i < _adiDelayed.Count();) {
    DepthInfo &di = _adiDelayed[i];
    if (di.di_iSlot == iSlot && di.di_iLastRequest < _iCheckIteration - DEPTH_POINT_LIFETIME) {
      di = _adiDelayed[_adiDelayed.Count() - 1];
      _adiDelayed.Pop();
    } else {
      i++;
    }
  }
  // after a pause the remembered places are too old to read
  if (dElapsed > 1.0) {
    return;
  }
  UpdateDepthPointsVisibility(pdp, iSlot, _adiDelayed.Count() > 0 ? &_adiDelayed[0] : NULL, _adiDelayed.Count());
  _iCheckIteration++;
}
