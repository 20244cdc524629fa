/*
 * Starts and stops display modes, hands out canvases and draw ports, and closes each frame.
 * Setting and resetting a mode both run through RestartDisplayMode, which stops the mode in force,
 * starts the new one and records it only on success. In a frame, LockRaster makes a viewport
 * current, LockDrawPort sets the device's viewport and projection, and SwapBuffers trims the
 * cached shadow maps, applies the user's settings, swaps, and resets the frame's counters. The
 * remembered draw port is forgotten at each mode start and swap, so the device's viewport is set
 * anew.
 */
#include <Engine/Graphics/GfxLibrary.h>

#include <Engine/Engine.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Graphics/Adapter.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/GfxDevice_internal.h>
#include <Engine/Graphics/Raster.h>
#include <Engine/Graphics/GfxProfile.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Graphics/SDL/SDLOpenGL.h>
#include <Engine/Light/ShadowMap.h>
#include <Engine/Math/Functions.h>
#include <Engine/Models/RenderModel.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

CGfxLibrary *_pGfx = NULL;

GFX_INTERNAL void MakeLookupTables(void);   // GfxLookupTables.cpp

CStaticStackArray<GFXVertex4> _avtxCommon;
CStaticStackArray<GFXTexCoord> _atexCommon;
CStaticStackArray<GFXColor> _acolCommon;
CStaticStackArray<INDEX> _aiCommonElements;
CStaticStackArray<INDEX> _aiCommonQuads;

CTexParams _tpGlobal[4];
// The draw port whose viewport the device holds. Setting it to 0 makes the next LockDrawPort set
// the viewport again.
ULONG GFX_ulLastDrawPortID = 0;

CTString CDisplayMode::DepthString(void) const
{
  switch (dm_ddDepth) {
  case DD_NODEPTH: return "none";
  case DD_DEFAULT: return TRANS("desktop");
  case DD_16BIT: return "16";
  case DD_32BIT: return "32";
  default: return TRANS("unknown");
  }
}

void AddQuadElements(INDEX ctQuads)
{
  // Each quad has six indices and four vertices. The count has to be read before the push, which
  // raises it: with 1024 quads present, new indices begin at 6144 and refer to vertices from 4096
  // on.
  const INDEX ctDone = _aiCommonQuads.Count() / 6;
  INDEX *piElements = &_aiCommonQuads.Push(ctQuads * 6);
  for (INDEX iQuad = 0; iQuad < ctQuads; iQuad++) {
    MakeQuadElements(piElements + iQuad * 6, (ctDone + iQuad) * 4);
  }
}

CGfxLibrary::CGfxLibrary(void)
{
  gl_tvLastSwap = CTimerValue(-1);
  gl_lhCachedShadows.Clear();
  gl_iFrameNumber = 0;
  gl_slProbeBudget = 0;
  gl_bProbing = FALSE;
  // No setting can equal this, since SwapBuffers clamps gap_iSwapInterval to 0 to 4. The first
  // swap with adjustable vsync therefore always passes its interval to SDL.
  gl_iSwapInterval = 1234;
  gl_pixMaxTextureDimension = 8192;
  gl_ulFlags = 0;
  gl_ctTextureUnits = 0;
  gl_ctRealTextureUnits = 0;
  gl_fTextureLODBias = 0.0f;
  gl_fMaxTextureLODBias = 0.0f;
  gl_iMaxTextureAnisotropy = 0;
  gl_iMaxTessellationLevel = 0;
  gl_iTessellationLevel = 0;
  MakeLookupTables();
  gl_eCurrentAPI = GAT_NONE;
  gl_pvpActive = NULL;
  gl_iModeStamp = 0;
  gl_pvContext = NULL;
  gl_ctWorldTriangles = 0;
  gl_ctModelTriangles = 0;
  gl_ctParticleTriangles = 0;
  gl_ctTotalTriangles = 0;
  gl_iCurrentAdapter = 0;
  gl_iCurrentDepth = 0;
  gl_ctTBufferBuffers = 0;
  gl_iTBufferIndex = 0;
  gl_bContextFailed = FALSE;

  // The flat texture gets its size and its one pixel only in ReloadTextures; until then it has
  // flags but no frames.
  _ptdFlat = new CTextureData;
  _ptdFlat->td_ulFlags = TEX_ALPHACHANNEL | TEX_32BIT | TEX_STATIC;   // 35
  AddQuadElements(1024);
  // The drawing table must never be without functions, so the empty ones are in place before any
  // mode starts.
  GFX_SetFunctionPointers(GAT_NONE);
}

CGfxLibrary::~CGfxLibrary(void)
{
  _avtxCommon.Clear();
  _atexCommon.Clear();
  _acolCommon.Clear();
  _aiCommonElements.Clear();
  _aiCommonQuads.Clear();
  // This still reaches the shadow list through _pGfx, so the global must point to this library
  // until the destructor is done with it.
  StopDisplayMode();
  // its one pixel is a static of the texture reload, not memory of its own
  _ptdFlat->td_pulFrames = NULL;
  _ptdFlat->td_iFrameBytes = 0;
  delete _ptdFlat;
  _ptdFlat = NULL;
}

void CGfxLibrary::Init(void)
{
  // an old 3dfx driver shows its logo on every context it makes unless told not to
  setenv("FX_GLIDE_NO_SPLASH", "1", 1);
  gfx_ctMonitors = 1;
  CPrintF("\n");
  gfx_bMultiMonDisabled = 0;
  _pfGfxProfile->Reset();
  _pShell->DeclareSymbols(_sdsGfx);
  InitAPIs();
}

void CGfxLibrary::InitAPIs(void)
{
  if (_bDedicatedServer) {
    return;
  }
  CPrintF("GfxLibrary: InitAPI\n");
  CPrintF("GfxLibrary: OpenGL InitAPIs.\n");

  CGfxAPI &ga = gl_gaAPI[GAT_OGL];
  // One adapter is recorded whatever the machine holds, and its modes come from SDL's display 0.
  ga.ga_ctAdapters = 1;
  ga.ga_iCurrentAdapter = 0;
  CDisplayAdapter &da = ga.ga_adaAdapters[0];
  da.da_ulFlags = 0;
  da.da_strVendor = TRANS("unknown");
  da.da_strRenderer = TRANS("Default ICD");
  da.da_strVersion = "1.1+";
  da.da_ctDisplayModes = 0;
  da.da_iCurrentDisplayMode = -1;

  // SDL's order is kept and duplicates stay; palette modes cannot carry the engine's textures
  const int ctModes = _pSDL_GetNumDisplayModes(0);
  // SDL reports failure as a negative count, which leaves the list empty. Modes beyond the
  // record's capacity are dropped.
  for (int iMode = 0; iMode < ctModes && da.da_ctDisplayModes < DISPLAY_MODES; iMode++) {
    SDL_DisplayMode mode;
    if (_pSDL_GetDisplayMode(0, iMode, &mode) != 0) {
      continue;
    }
    // This macro counts colour bits, not storage: RGB888 gives 24 although it takes four bytes,
    // and RGB555 gives 15 and so is skipped below.
    const INDEX ctBits = SDL_BITSPERPIXEL(mode.format);
    if (ctBits < 16) {
      continue;
    }
    // The slot is taken only after both tests, so skipped modes leave no gaps.
    CDisplayMode &dm = da.da_admDisplayModes[da.da_ctDisplayModes++];
    dm.dm_pixWidth = mode.w;
    dm.dm_pixHeight = mode.h;
    dm.dm_ddDepth = ctBits == 32 ? DD_32BIT : ctBits == 24 ? DD_24BIT : ctBits == 16 ? DD_16BIT : DD_DEFAULT;
  }
}

// Adapters beyond the API's records have no record to hold a context's strings or modes.
static BOOL AdapterHasRecord(INDEX iAdapter)
{
  return iAdapter >= 0 && iAdapter < GFX_ADAPTERS;
}

CDisplayMode *CGfxLibrary::EnumDisplayModes(INDEX &ctModes, GfxAPIType eAPI, INDEX iAdapter)
{
  if (eAPI == GAT_CURRENT) {
    eAPI = gl_eCurrentAPI;
  }
  // Zero means the adapter in use, not necessarily the first one.
  if (iAdapter == 0) {
    iAdapter = gl_iCurrentAdapter;
  }
  // only an API's own record has modes: with none in force there is nothing to list
  if (eAPI < 0 || eAPI >= GFX_APIS || !AdapterHasRecord(iAdapter)) {
    ctModes = 0;
    return NULL;
  }
  CDisplayAdapter &da = gl_gaAPI[eAPI].ga_adaAdapters[iAdapter];
  ctModes = da.da_ctDisplayModes;
  // The pointer leads into the library's own record, so the caller must not free it.
  return &da.da_admDisplayModes[0];
}

BOOL CGfxLibrary::StartDisplayMode(GfxAPIType eAPI, INDEX iAdapter, INDEX pixSizeI, INDEX pixSizeJ,
                                   DisplayDepth eColorDepth)
{
  // A size of zero in either direction asks for a window, which leaves the desktop's mode alone.
  const BOOL bFullScreen = pixSizeI > 0 && pixSizeJ > 0;
  gl_ulFlags &= GLF_ADJUSTABLEGAMMA;
  gl_iModeStamp++;
  GFX_ulLastDrawPortID = 0;
  gl_iTessellationLevel = 0;
  gl_ctRealTextureUnits = 0;
  gl_bContextFailed = FALSE;

  if (eAPI != GAT_OGL) {
    // Any API but OpenGL ends up as none, and the start still succeeds, with the empty drawing
    // functions.
    gl_eCurrentAPI = GAT_NONE;
  } else {
    MonitorsOff();
    if (bFullScreen) {
      if (!CDS_SetMode(pixSizeI, pixSizeJ, eColorDepth)) {
        // RestartDisplayMode has already stopped the old mode, so a failure here leaves no API in
        // force and the empty functions in the table.
        return FALSE;
      }
    } else {
      CDS_ResetMode();
    }
    if (!InitDriver_OGL(iAdapter != 0)) {
      // The screen mode may have been changed above, so it has to be put back when the driver
      // fails.
      CDS_ResetMode();
      return FALSE;
    }
    gl_eCurrentAPI = GAT_OGL;
    // A new context knows nothing of the interval given to the last one, so the next swap must set
    // it again.
    gl_iSwapInterval = 1234;
  }

  gl_iFrameNumber = 0;
  gl_pvpActive = NULL;
  if (bFullScreen) {
    gl_ulFlags |= GLF_FULLSCREEN;
  } else {
    gl_ulFlags &= ~GLF_FULLSCREEN;
  }
  gl_ulFlags |= GLF_INITONNEXTVIEWPORT;
  gl_fTextureLODBias = 0.0f;
  GFX_SetFunctionPointers(gl_eCurrentAPI);
  return TRUE;
}

void CGfxLibrary::StopDisplayMode(void)
{
  // Vertex arrays and shadow maps go first, while the API that holds them is still in force;
  // EndDriver_OGL has to come after them.
  Models_ClearVertexArrays();
  UncacheShadows();
  // With no mode in force this block is passed over, so stopping twice ends the driver only once.
  if (gl_eCurrentAPI == GAT_OGL) {
    EndDriver_OGL();
    MonitorsOn();
    CDS_ResetMode();
  }
  gl_ctRealTextureUnits = 0;
  gl_eCurrentAPI = GAT_NONE;
  gl_pvpActive = NULL;
  gl_ulFlags &= GLF_ADJUSTABLEGAMMA;
  GFX_SetFunctionPointers(GAT_NONE);
}

// Both ways of setting a mode: the mode in force stops, the new one starts, and on success
// the library records it. An adapter without a record fails as a start that cannot be made.
static BOOL RestartDisplayMode(CGfxLibrary &gl, GfxAPIType eAPI, INDEX iAdapter, INDEX pixSizeI, INDEX pixSizeJ,
                               DisplayDepth eColorDepth)
{
  // The current API has to be looked up before the stop, which sets it to none.
  if (eAPI == GAT_CURRENT) {
    eAPI = gl.gl_eCurrentAPI;
  }
  gl.StopDisplayMode();
  // On failure the old mode is not brought back: the library stays stopped, while the recorded
  // adapter and mode keep their earlier values. The caller has to start another mode.
  if (!AdapterHasRecord(iAdapter) || !gl.StartDisplayMode(eAPI, iAdapter, pixSizeI, pixSizeJ, eColorDepth)) {
    return FALSE;
  }
  gl.gl_iCurrentAdapter = iAdapter;
  gl.gl_dmCurrentDisplayMode.dm_pixWidth = pixSizeI;
  gl.gl_dmCurrentDisplayMode.dm_pixHeight = pixSizeJ;
  gl.gl_dmCurrentDisplayMode.dm_ddDepth = eColorDepth;
  DetermineSupportedTextureFormats(gl.gl_eCurrentAPI);
  return TRUE;
}

BOOL CGfxLibrary::SetDisplayMode(GfxAPIType eAPI, INDEX iAdapter, INDEX pixSizeI, INDEX pixSizeJ,
                                 DisplayDepth eColorDepth)
{
  if (!RestartDisplayMode(*this, eAPI, iAdapter, pixSizeI, pixSizeJ, eColorDepth)) {
    return FALSE;
  }
  // A start can succeed with no API in force, and that case has no record to write to.
  if (gl_eCurrentAPI != GAT_NONE) {
    gl_gaAPI[gl_eCurrentAPI].ga_iCurrentAdapter = iAdapter;
  }
  return TRUE;
}

BOOL CGfxLibrary::ResetDisplayMode(GfxAPIType eAPI)
{
  // The zero size makes this a windowed start on adapter 0, at the desktop's depth.
  return RestartDisplayMode(*this, eAPI, 0, 0, 0, DD_DEFAULT);
}

void CGfxLibrary::CreateWindowCanvas(void *hWnd, CViewPort *&pvpNew, CDrawPort *&pdpNew)
{
  int pixWidth = 0, pixHeight = 0;
  // The drawable size is in pixels, which on a high-density display can be more than the window's
  // size.
  SDL_GL_GetDrawableSize((SDL_Window *)hWnd, &pixWidth, &pixHeight);
  pvpNew = NULL;
  pdpNew = NULL;
  pvpNew = new CViewPort(pixWidth, pixHeight, (SDL_Window *)hWnd);
  // The draw port is part of the viewport's raster. DestroyWindowCanvas ends both, so the caller
  // must not delete it separately.
  pdpNew = &pvpNew->vp_Raster.ra_dpMain;
}

void CGfxLibrary::DestroyWindowCanvas(CViewPort *pvpOld)
{
  delete pvpOld;
}

BOOL CGfxLibrary::SetCurrentViewport(CViewPort *pvp)
{
  if (gl_eCurrentAPI == GAT_NONE) {
    // With no API this counts as success, so callers go on and draw through functions that do
    // nothing.
    return TRUE;
  }
  if (gl_eCurrentAPI != GAT_OGL) {
    return FALSE;
  }
  return SetCurrentViewport_OGL(pvp);
}

BOOL CGfxLibrary::LockRaster(CRaster *praToLock)
{
  return SetCurrentViewport(praToLock->ra_pvpViewPort);
}

void CGfxLibrary::UnlockRaster(CRaster * /*praToUnlock*/)
{
}

// Rows of the clip rectangle run top-down, the device's bottom-up.
BOOL CGfxLibrary::LockDrawPort(CDrawPort *pdpToLock)
{
  // An empty draw port cannot be locked, and a caller given FALSE must not draw.
  if (pdpToLock->dp_pixWidth <= 0 || pdpToLock->dp_pixHeight <= 0) {
    return FALSE;
  }
  const ULONG ulID = pdpToLock->GetID();
  // Locking the same port again skips the viewport call, unless state optimisation is off.
  if (ulID != GFX_ulLastDrawPortID || !gap_bOptimizeStateChanges) {
    if (gl_eCurrentAPI == GAT_OGL) {
      const CDrawPort &dp = *pdpToLock;
      const INDEX pixRasterH = dp.dp_pRaster->ra_pixHeight;
      // Both clip edges are inclusive. In a raster 480 high, a clip from row 100 to 199 starts at
      // device row 480 - 1 - 199 = 280 and is 100 high.
      const INDEX x = dp.dp_pixClipLeft, y = pixRasterH - 1 - dp.dp_pixClipBottom;
      const INDEX w = dp.dp_pixClipRight - dp.dp_pixClipLeft + 1, h = dp.dp_pixClipBottom - dp.dp_pixClipTop + 1;
      devSetViewport(x, y, w, h);
    }
    GFX_ulLastDrawPortID = ulID;
  }
  // The projection is set on every lock, even if the viewport was skipped, because drawing since
  // the last lock may have changed it.
  pdpToLock->SetOrtho();
  return TRUE;
}

void CGfxLibrary::UnlockDrawPort(CDrawPort * /*pdpToUnlock*/)
{
}

// Seconds from a time to the timer's last handler pass.
static DOUBLE SecondsSince(CTimerValue tv)
{
  // The difference is signed: a time taken after that handler pass gives a negative age, which the
  // age tests treat as young.
  return (DOUBLE)(_pTimer->tm_tvLastHandlerPass - tv).tv_llValue / (DOUBLE)_pTimer->tm_llCounterFrequency;
}

// The counts of the last recount of cached shadow maps.
static INDEX _slCachedShadowMemory = 0;
static INDEX _slDynamicShadowMemory = 0;
static INDEX _ctCachedShadows = 0;
static INDEX _ctFlatShadows = 0;
static INDEX _ctDynamicShadows = 0;

// Graphics-profile counters of the shadow-map recount.
enum { GPC_CACHEDSHADOWS = 4, GPC_FLATSHADOWS, GPC_CACHEDSHADOWBYTES, GPC_DYNAMICSHADOWS, GPC_DYNAMICSHADOWBYTES };

// Maps not drawn for a long time go whenever anything changed; the rest are counted.
static void RecountShadows(void)
{
  _slCachedShadowMemory = _slDynamicShadowMemory = 0;
  _ctCachedShadows = _ctFlatShadows = _ctDynamicShadows = 0;
  // Three times the flush delay, but within one to five minutes: a delay of 5 gives 60, 30 gives
  // 90, and 120 gives 300.
  const FLOAT tmLongLimit = std::clamp(3 * shd_tmFlushDelay, 60.0f, 300.0f);
  for (LISTITER(CShadowMap, sm_lnInGfx) itsm(_pGfx->gl_lhCachedShadows); !itsm.IsPastEnd();) {
    CShadowMap &sm = *itsm;
    // The iterator has to step on before the map may be uncached, since that takes its node off
    // the list.
    itsm.MoveToNext();
    if ((FLOAT)SecondsSince(sm.sm_tvLastDrawn) > tmLongLimit && !(sm.sm_ulFlags & SMF_PROBEUPLOADED) && !shd_bCacheAll) {
      sm.Uncache();
      continue;
    }
    if (sm.sm_pulDynamicShadowMap != NULL) {
      // A map with a dynamic layer is counted again below as flat or cached, so its memory enters
      // both sums.
      _slDynamicShadowMemory += sm.sm_slMemoryUsed;
      _ctDynamicShadows++;
    }
    if (sm.IsFlat()) {
      // A flat map counts as a single four-byte pixel.
      _slCachedShadowMemory += 4;
      _ctFlatShadows++;
    } else {
      _slCachedShadowMemory += sm.sm_slMemoryUsed;
      _ctCachedShadows++;
    }
  }
}

void CGfxLibrary::ReduceShadows(void)
{
  _sfStats.StartTimer(CStatForm::STI_SHADOWUPDATE);
  shd_fCacheSize = Clamp(shd_fCacheSize, 0.1f, 128.0f);
  shd_tmFlushDelay = Clamp(shd_tmFlushDelay, 0.1f, 120.0f);

  if (_bShadowsUpdated) {
    _bShadowsUpdated = FALSE;
    RecountShadows();
  }
  // The order must match both sets of counter numbers, because the loop adds its index to the
  // first of each.
  const INDEX aiCounted[] = {_ctCachedShadows, _ctFlatShadows, _slCachedShadowMemory, _ctDynamicShadows,
                             _slDynamicShadowMemory};
  for (INDEX i = 0; i < 5; i++) {
    _pfGfxProfile->IncrementCounter(GPC_CACHEDSHADOWS + i, aiCounted[i]);
    _sfStats.IncrementCounter(CStatForm::SCI_CACHEDSHADOWS + i, (FLOAT)aiCounted[i]);
  }

  if (!shd_bCacheAll) {
    const INDEX slBudget = (INDEX)(shd_fCacheSize * 1024 * 1024);
    ULONG ulUsed = (ULONG)_slCachedShadowMemory + (ULONG)_slDynamicShadowMemory;
    // the further over budget, the younger the maps that may go
    FLOAT tmDelay = shd_tmFlushDelay;
    if (ulUsed > (ULONG)slBudget && tmDelay > 2) {
      // The factor is 0.5 at the budget and reaches 1 at twice the budget. A delay of 10 seconds
      // drops to 6 just above the budget and to 2 at double; delays of 2 or less stay as they are.
      const FLOAT fFactor = std::min((FLOAT)ulUsed / slBudget * 0.5f, 1.0f);
      tmDelay = tmDelay + fFactor * (2 - tmDelay);
    }
    // at the budget itself the maps older than the delay go too
    CListHead &lhCached = gl_lhCachedShadows;
    while (!lhCached.IsEmpty() && ulUsed >= (ULONG)slBudget) {
      LISTITER(CShadowMap, sm_lnInGfx) itsm(lhCached);
      // The first map that is too young ends the search, which relies on the list running from the
      // longest undrawn map to the latest. Usage can therefore stay over budget.
      if ((FLOAT)SecondsSince(itsm->sm_tvLastDrawn) < tmDelay) {
        break;
      }
      ulUsed -= itsm->Uncache();
    }
  }
  _sfStats.StopTimer(CStatForm::STI_SHADOWUPDATE);
}

void CGfxLibrary::SwapBuffers(CViewPort *pvpToSwap)
{
  // For any viewport but the active one nothing below happens, neither the swap nor the
  // end-of-frame work.
  if (pvpToSwap != gl_pvpActive) {
    return;
  }
  ReduceShadows();
  gfxSetTextureFiltering(gap_iTextureFiltering, gap_iTextureAnisotropy);
  gfxSetTextureBiasing(gap_fTextureLODBias);

  gap_iDithering = std::clamp(gap_iDithering, 0, 2);
  gap_iSwapInterval = std::clamp(gap_iSwapInterval, 0, 4);
  gap_iOptimizeClipping = std::clamp(gap_iOptimizeClipping, 0, 2);
  // The inner maximum keeps the upper bound from falling below 0, as std::clamp needs its bounds
  // in order.
  gap_iTruformLevel = std::clamp(gap_iTruformLevel, 0, std::max(gl_iMaxTessellationLevel, 0));
  ogl_iFinish = std::clamp(ogl_iFinish, 0, 3);
  d3d_iFinish = std::clamp(d3d_iFinish, 0, 3);

  if (gl_eCurrentAPI == GAT_OGL) {
    // A setting of 2 waits for the device before the swap and 3 after it.
    if (ogl_iFinish == 2) {
      gfxFinish();
    }
    if ((gl_ulFlags & GLF_VSYNC) && gap_iSwapInterval != gl_iSwapInterval) {
      gl_iSwapInterval = gap_iSwapInterval;
      SDL_GL_SetSwapInterval(gl_iSwapInterval);
    }
    SDL_GL_SwapWindow(pvpToSwap->vp_hWndCanvas);
    if (ogl_iFinish == 3) {
      gfxFinish();
    }
    if (!(gl_ulFlags & GLF_EXT_COMPILEDVERTEXARRAYS)) {
      // Without the extension the setting is cleared, so the three digits split from it below are
      // all 0.
      ogl_bUseCompiledVertexArrays = 0;
    }
  }
  gl_iTessellationLevel = gap_iTruformLevel;

  GFX_fLastL = GFX_fLastR = GFX_fLastT = GFX_fLastB = GFX_fLastN = GFX_fLastF = 0;
  GFX_bViewMatrix = TRUE;

  gfx_iProbeSize = std::clamp(gfx_iProbeSize, 1, 16384);
  GFX_ulLastDrawPortID = 0;
  // The setting is in kilobytes; its limit of 16384 gives 16777216 bytes, well within the integer.
  gl_slProbeBudget = gfx_iProbeSize * 1024;

  gl_tvLastSwap = _pTimer->GetHighPrecisionTimer();
  gl_iFrameNumber++;
  gl_ctWorldTriangles = gl_ctModelTriangles = gl_ctParticleTriangles = gl_ctTotalTriangles = 0;

  // The inner maximum allows one unit even while the library's own count is still 0.
  gap_iUseTextureUnits = std::clamp(gap_iUseTextureUnits, 1, std::max(gl_ctTextureUnits, 1));

  // one decimal digit a part: 2D and particles, the world, models
  CVA_b2D = ogl_bUseCompiledVertexArrays / 100;
  CVA_bWorld = (ogl_bUseCompiledVertexArrays / 10) % 10;
  CVA_bModels = ogl_bUseCompiledVertexArrays % 10;
  // The digits are written back as 0 or 1: a setting of 205 becomes 101.
  ogl_bUseCompiledVertexArrays = 100 * (CVA_b2D != 0) + 10 * (CVA_bWorld != 0) + (CVA_bModels != 0);

  if ((gl_ulFlags & GLF_EXT_TBUFFER) && gl_ctTBufferBuffers >= 2) {
    // The index counts down and wraps: with four buffers, 0 is followed by 3, 2, 1 and 0.
    gl_iTBufferIndex = (gl_iTBufferIndex > 0 ? gl_iTBufferIndex : gl_ctTBufferBuffers) - 1;
    devDisableMultisample();
  }
  if (gfx_bClearScreen) {
    // This runs after the swap, so the next frame begins on opaque black.
    pvpToSwap->vp_Raster.ra_dpMain.Fill(0x000000FF);
  }
  // gamma is not adjustable here: the adjustments never outlive their frame
  gfx_fBrightness = 0;
  gfx_fContrast = gfx_fGamma = gfx_fBiasR = gfx_fBiasG = gfx_fBiasB = 1.0f;
  gfx_iLevels = 256;
}

BOOL ProbeMode(CTimerValue tvLast)
{
  if (!_pGfx->gl_bProbing) {
    return FALSE;
  }
  gfx_tmProbeDecay = Clamp(gfx_tmProbeDecay, 0.0f, 999.0f);
  // A decay below one second means off, and the setting is written back as 0.
  if (gfx_tmProbeDecay < 1) {
    gfx_tmProbeDecay = 0;
    return FALSE;
  }
  // Probing applies only to something last used longer ago than the decay: at a setting of 30, an
  // age of 31 seconds qualifies and exactly 30 does not.
  return SecondsSince(tvLast) > gfx_tmProbeDecay;
}
