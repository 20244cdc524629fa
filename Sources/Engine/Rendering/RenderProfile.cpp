/*
 * Charges elapsed time to one statistics timer at a time, and reports renderer memory on the
 * console. Starting a mode stamps its timer with the high-precision clock and records the index in
 * _stiLastStatsMode; stopping uses that index to add the time since the stamp to the timer's
 * total. The memory report is independent of this state.
 */
#include <Engine/Rendering/RenderProfile.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/Base/Console.h>

CRenderProfile::CRenderProfile(void) : CProfileForm("Rendering", "frames", PCI_COUNT, PTI_COUNT)
{
}

CRenderProfile rpRenderProfile;
CProfileForm *const _pfRenderProfile = &rpRenderProfile;

INDEX _stiLastStatsMode = -1;

// The running timer is stopped even while statistics are off, so that no start taken before
// they were switched off is measured later.
void StopStatsMode(void)
{
  if (_stiLastStatsMode >= 0) {
    CStatTimer &stt = _sfStats.sfm_aTimers[_stiLastStatsMode];
    if (_sfStats.sfm_bEnabled) {
      // Totals accumulate over repeated runs: a start at 100 and a stop at 130 add 30 to what is
      // already there.
      stt.stt_tvElapsed += _pTimer->GetHighPrecisionTimer() - stt.stt_tvStarted;
    }
    stt.stt_tvStarted = -1;
  }
  _stiLastStatsMode = -1;
}

void StartStatsMode(CStatForm::StatTimerIndex sti)
{
  // A negative index stamps no timer and leaves none to stop.
  if (sti >= 0 && _sfStats.sfm_bEnabled) {
    _sfStats.sfm_aTimers[sti].stt_tvStarted = _pTimer->GetHighPrecisionTimer();
  }
  _stiLastStatsMode = sti;
}

void ChangeStatsMode(CStatForm::StatTimerIndex sti)
{
  // Stopping must come first, because starting overwrites the index by which the running timer is
  // found.
  StopStatsMode();
  StartStatsMode(sti);
}

// Bytes held by an array: what it allocated, not what it uses.
template<class Type>
static SLONG AllocatedBytes(const CStaticArray<Type> &a)
{
  return SLONG(a.sa_ctElements * sizeof(Type));
}
template<class Type>
static SLONG AllocatedBytes(const CDynamicArray<Type> &a)
{
  return SLONG(a.da_ctMembers * sizeof(Type));
}

void RendererInfo(void)
{
  CPrintF("Renderer information:\n");
  // These arrays are static members shared by all renderers, so they are counted once.
  SLONG slBytes = AllocatedBytes(CRenderer::re_asedScreenEdges) + AllocatedBytes(CRenderer::re_alhAddLists)
                + AllocatedBytes(CRenderer::re_aspSpans) + AllocatedBytes(CRenderer::re_atcTranslucentPolygons)
                + AllocatedBytes(CRenderer::re_aiClipBuffer) + AllocatedBytes(CRenderer::re_aiEdgeVxClipSrc)
                + AllocatedBytes(CRenderer::re_aiEdgeVxClipDst) + AllocatedBytes(CRenderer::re_actAddCounts)
                + AllocatedBytes(CRenderer::re_apsedRemoveFirst) + AllocatedBytes(CRenderer::re_aaceActiveEdges)
                + AllocatedBytes(CRenderer::re_aadeAddEdges) + AllocatedBytes(CRenderer::re_aaceActiveEdgesTmp);
  // These arrays belong to each renderer, so they are summed over _areRenderers.
  for (CRenderer &re : _areRenderers) {
    slBytes += AllocatedBytes(re.re_aspoScreenPolygons) + AllocatedBytes(re.re_admDelayedModels)
             + AllocatedBytes(re.re_alfiLensFlares) + AllocatedBytes(re.re_amiMirrors)
             + AllocatedBytes(re.re_avvxViewVertices) + AllocatedBytes(re.re_aiEdgeVxMain)
             + AllocatedBytes(re.re_cenDrawn);
  }
  // Integer division drops the remainder: 2047 bytes print as 1k.
  CPrintF("Temporary memory used: %dk\n", slBytes / 1024);
}
