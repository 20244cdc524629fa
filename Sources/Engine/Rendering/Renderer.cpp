/*
 * Prepares one rendering of a world and runs its stages in order. RenderView loads renderer 0 with
 * the viewer, world, projection, port and clipping rectangle, and Render then resets the working
 * arrays, gathers the starting sectors, scans for the rest and draws the result, through the
 * mirror pass if mirrors were found. InitClippingRectangle has to run before Render, because
 * Initialize sizes the per-line arrays from its line count. The scan arrays are static and shared,
 * so each render begins by popping what the previous one left there.
 */
#include <Engine/Rendering/Renderer.h>
#include <Engine/Rendering/RenderProfile.h>
#include <Engine/Rendering/SelectOnRender.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Base/Console.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Graphics/DepthCheck.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/GfxOpenGL.h>
#include <Engine/Math/FPUPrecision.h>
#include <Engine/Math/Functions.h>
#include <Engine/World/World.h>

// The shared scan arrays first: the renderers are destroyed before them. The add lists come
// before the records linked into them, so that records left in a list leave it while it lives.
CStaticArray<CListHead> CRenderer::re_alhAddLists;
CDynamicStackArray<CAddEdge> CRenderer::re_aadeAddEdges;
CDynamicStackArray<CScreenEdge> CRenderer::re_asedScreenEdges;
CDynamicStackArray<CSpan> CRenderer::re_aspSpans;
CStaticStackArray<INDEX> CRenderer::re_aiClipBuffer;
CStaticStackArray<INDEX> CRenderer::re_aiEdgeVxClipSrc;
CStaticStackArray<INDEX> CRenderer::re_aiEdgeVxClipDst;
CStaticArray<INDEX> CRenderer::re_actAddCounts;
CStaticArray<CScreenEdge *> CRenderer::re_apsedRemoveFirst;
CStaticStackArray<CActiveEdge> CRenderer::re_aaceActiveEdges;
CStaticStackArray<CActiveEdge> CRenderer::re_aaceActiveEdgesTmp;
CDynamicStackArray<CTranslucentPolygon> CRenderer::re_atcTranslucentPolygons;

CRenderer _areRenderers[2];
BOOL _bMirrorDrawn = FALSE;
INDEX wld_bAlwaysAddAll = FALSE;

BOOL KeepsDepth(const CDrawPort &dp)
{
  return dp.dp_ulExtra != 0;
}

static BOOL IsOpenGL(void)
{
  return _pGfx->gl_eCurrentAPI == GAT_OGL;
}

CRenderer::CRenderer(void)
{
  // The index is the distance from the start of _areRenderers, 0 or 1, so it has a meaning only
  // for the elements of that array.
  re_iIndex = INDEX(this - _areRenderers);
  re_pwoWorld = NULL;
  re_pdpDrawPort = NULL;
  re_pspoFirst = re_pspoFirstTranslucent = NULL;
  re_pspoFirstBackground = re_pspoFirstBackgroundTranslucent = NULL;
  re_penViewer = NULL;
  re_pcspoViewPolygons = NULL;
  re_vdViewSphere = DOUBLE3D(0, 0, 0);
  re_dViewSphereR = 0;
  re_fEdgeOffsetI = 0.0f;
  re_fEdgeAdjustK = 1.0f;
  re_bBackgroundEnabled = FALSE;
  re_penBackgroundViewer = NULL;
  re_pixSizeI = 0;
  re_fMinJ = re_fMaxJ = 0.0f;
  re_bRenderingShadows = FALSE;
  re_bDirectionalShadows = FALSE;
  re_pubShadow = NULL;
  re_slShadowWidth = re_slShadowHeight = 0;
  re_bSomeLightExists = re_bSomeDarkExists = FALSE;
  re_ubLightIllum = 0;
  re_colSelection = 0;
  re_bCurrentSectorHasFog = re_bCurrentSectorHasHaze = FALSE;
  re_bViewerInHaze = FALSE;
  re_ulVisFlags = re_ulVisTweakFlags = 0;
  re_iViewVx0 = 0;
  re_pbrCurrent = NULL;
  re_pbscCurrent = NULL;
  re_ctScanLines = re_iFirstScanLine = re_iEndScanLine = 0;
  re_iScanLineIndex = re_iCurrentScan = 0;
  re_fCurrentScanJ = 0.0f;
  re_xCurrentI = 0;
}

CRenderer::~CRenderer(void)
{
  // The background polygon is still linked when a scan ended before EndScanEdges. It is unlinked
  // here, while the surface stack's head still exists.
  if (re_spoBackground.scp_lnInStack.IsLinked()) {
    re_spoBackground.scp_lnInStack.Remove();
  }
  re_aiEdgeVxMain.Clear();
  re_avvxViewVertices.Clear();
  re_amiMirrors.Clear();
  re_alfiLensFlares.Clear();
  re_cenDrawn.Clear();
  re_admDelayedModels.Clear();
  re_aspoScreenPolygons.Clear();
}

void CRenderer::InitClippingRectangle(INDEX iMinI, INDEX iMinJ, INDEX iSizeI, INDEX iSizeJ)
{
  re_pspoFirst = NULL;
  re_pspoFirstTranslucent = NULL;
  // InitScanEdges links the one background polygon in front of this head in every render. A head
  // kept from the last render would therefore close the chain into a loop.
  re_pspoFirstBackground = NULL;
  re_pspoFirstBackgroundTranslucent = NULL;
  re_fMinJ = FLOAT(iMinJ);
  re_fMaxJ = FLOAT(iMinJ + iSizeJ);
  re_pixSizeI = iSizeI;
  // pixel centres lie on whole numbers, so the borders between pixels lie on halves
  re_fbbClipBox = FLOATaabbox2D(FLOAT2D(iMinI - 0.5f, iMinJ - 0.5f),
                                FLOAT2D(iMinI + iSizeI - 0.5f, iMinJ + iSizeJ - 0.5f));
  // The half-pixel shift cancels out for whole sizes. With iMinJ 10 and iSizeJ 480, the first line
  // is Ceil(9.5) = 10, the count is Ceil(479.5) - Ceil(-0.5) = 480 - 0, and the end is 490, one
  // past the last line scanned.
  re_iFirstScanLine = Ceil(iMinJ - 0.5f);
  re_ctScanLines = Ceil(iSizeJ - 0.5f) - Ceil(-0.5f);
  re_iEndScanLine = re_iFirstScanLine + re_ctScanLines;
}

void CRenderer::Initialize(void)
{
  if (re_bRenderingShadows) {
    re_fEdgeOffsetI = 0.0f;
    re_fEdgeAdjustK = 1.0f;
  } else {
    re_fEdgeOffsetI = wld_fEdgeOffsetI;
    re_fEdgeAdjustK = wld_fEdgeAdjustK;
  }

  // the world is seen as it is; its geometry takes the front of the depth range, a
  // background the back
  CProjection3D &pr = *re_prProjection;
  pr.pr_plObject.pl_vPosition = FLOAT3D(0.0f, 0.0f, 0.0f);
  pr.pr_plObject.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
  pr.pr_vObjectStretch = FLOAT3D(1.0f, 1.0f, 1.0f);
  pr.pr_fDepthBufferNear = 0.0f;
  pr.pr_fDepthBufferFar = 0.9f;
  pr.Prepare();

  // a render that did not scan every line (one that was left by an exception) leaves edges in
  // the add lists: they leave before their records are popped
  for (INDEX iLine = 0; iLine < re_alhAddLists.Count(); iLine++) {
    re_alhAddLists[iLine].RemAll();
  }
  // popping merges arrays that grew over several blocks, so later frames index one block
  re_asedScreenEdges.PopAll();
  re_aadeAddEdges.PopAll();
  re_aspSpans.PopAll();
  re_avvxViewVertices.PopAll();
  re_aiEdgeVxMain.PopAll();

  // The three per-line arrays are allocated together, so one count speaks for all. They only grow
  // here: arrays of 600 lines serve a view of 480 through their first 480 entries, while a view of
  // 768 replaces them.
  if (re_alhAddLists.Count() < re_ctScanLines) {
    re_alhAddLists.Clear();
    re_actAddCounts.Clear();
    re_apsedRemoveFirst.Clear();
    re_alhAddLists.New(re_ctScanLines);
    re_actAddCounts.New(re_ctScanLines);
    re_apsedRemoveFirst.New(re_ctScanLines);
  }
  // ScanEdges walks the remove lists without emptying them, so their heads still point at screen
  // edges popped above. Left in place, they would be chained behind the new edges.
  for (INDEX iLine = 0; iLine < re_ctScanLines; iLine++) {
    re_actAddCounts[iLine] = 0;
    re_apsedRemoveFirst[iLine] = NULL;
  }

  switch (_wrpWorldRenderPrefs.wrp_stSelection) {
    case ST_ENTITIES: re_colSelection = 0x0000FF00UL; break;
    case ST_POLYGONS: re_colSelection = 0xFFFF0000UL; break;
    case ST_SECTORS:  re_colSelection = 0x00FF0000UL; break;
    default:          re_colSelection = 0xFF000000UL; break;
  }

  re_iScanLineIndex = 0;
  // Edges are clamped to the current scan line even before the scan starts: MakeScreenEdge moves
  // their top down to it, and AddScreenEdges drops those that end by then. The last line of the
  // previous render, left here, would cost the starting sectors nearly all their edges.
  re_iCurrentScan = re_iFirstScanLine;
  re_fCurrentScanJ = FLOAT(re_iCurrentScan);
  re_bCurrentSectorHasFog = FALSE;
  re_bCurrentSectorHasHaze = FALSE;
}

void CRenderer::Render(void)
{
  if (!re_pwoWorld->wo_bPortalLinksUpToDate) {
    // Linking works at 53 bits, and this guard ends with the block, before the 24-bit one that
    // covers the rest of the render.
    CSetFPUPrecision sfpLinking(FPT_53);
    re_pwoWorld->wo_baBrushes->LinkPortalsAndSectors();
    re_pwoWorld->wo_bPortalLinksUpToDate = TRUE;
  }
  StartStatsMode(CStatForm::STI_WORLDTRANSFORM);
  _pfRenderProfile->IncrementAveragingCounter();
  CSetFPUPrecision sfpRendering(FPT_24);

  Initialize();
  // a mirror rendered inside renderer 0's frame selects through renderer 0's mask: a mask of
  // its own would leak the first, and freeing it would leave renderer 0's overlay without one
  if (re_pdpDrawPort != NULL && re_iIndex == 0) {
    InitSelectOnRender(re_pdpDrawPort->dp_pixWidth, re_pdpDrawPort->dp_pixHeight);
  }
  AddInitialSectors();
  // A shadow mask gets its pixels during this scan, line by line; a view gets its scene lists,
  // which are drawn further down.
  ScanForOtherSectors();

  // waiting for the device here charges the previous frame's drawing to the swap, not to
  // the visibility work
  ChangeStatsMode(CStatForm::STI_SWAPBUFFERS);
  // The clamp is written back to the variable, so a setting of 7 reads as 3 afterwards. Of the
  // four values, only 1 waits at this point.
  ogl_iFinish = Clamp(ogl_iFinish, INDEX(0), INDEX(3));
  d3d_iFinish = Clamp(d3d_iFinish, INDEX(0), INDEX(3));
  if (ogl_iFinish == 1 && IsOpenGL()) {
    gfxFinish();
  }
  // This precedes the FillZBuffer calls below, so the depth buffer still holds what it held before
  // this render. Renderer 1 stays out, as it would otherwise reset _bMirrorDrawn in the middle of
  // renderer 0's frame.
  if (!re_bRenderingShadows && re_iIndex == 0) {
    if (IsOpenGL() || d3d_bAlternateDepthReads) {
      ChangeStatsMode(CStatForm::STI_FLARESRENDERING);
      CheckDelayedDepthPoints(re_pdpDrawPort, 0);
    }
    _bMirrorDrawn = FALSE;
  }
  ChangeStatsMode(CStatForm::STI_WORLDTRANSFORM);

  // The index test limits mirrors to one level: renderer 1 takes the other branch even if it
  // collected mirrors itself. The shadow test stands first because a mask has no port for
  // KeepsDepth to look at.
  if (!re_bRenderingShadows && re_prProjection.IsPerspective() && re_iIndex == 0 &&
      re_amiMirrors.Count() > 0 && !KeepsDepth(*re_pdpDrawPort)) {
    RenderMirrors();
  } else {
    // Renderer 1 clears the depth without asking KeepsDepth, since its view must not be tested
    // against depths from another one. Renderer 0 clears only for a view that fills polygons into
    // a port not keeping its depth.
    if (re_iIndex > 0) {
      re_pdpDrawPort->FillZBuffer(1.0f);
    } else if (!re_bRenderingShadows && !KeepsDepth(*re_pdpDrawPort) && _wrpWorldRenderPrefs.wrp_ftPolygons != FT_NONE) {
      re_pdpDrawPort->FillZBuffer(1.0f);
    }
    DrawToScreen();
    // Drawing still walks the active sectors and terrains, so they are unlinked only after it.
    CleanupScanning();
  }

  StopFog();
  StopHaze();
  // Scene vertices are shared, and renderer 1 finishes inside renderer 0's render. Popping them
  // there would take away the vertices that renderer 0's polygons refer to by index.
  if (re_iIndex == 0) {
    _avtxScene.PopAll();
    EndSelectOnRender();
  }
  StopStatsMode();
}

void RenderView(CWorld &woWorld, CEntity &enViewer, CAnyProjection3D &prProjection, CDrawPort &dpDrawport)
{
  CEntityClass *pecWorldBase = woWorld.wo_pecWorldBaseClass;
  if (pecWorldBase != NULL && pecWorldBase->ecl_pdecDLLClass != NULL &&
      pecWorldBase->ecl_pdecDLLClass->dec_OnWorldRender != NULL) {
    pecWorldBase->ecl_pdecDLLClass->dec_OnWorldRender(&woWorld);
  }
  if (_wrpWorldRenderPrefs.wrp_shtShadows == 255) {
    woWorld.CalculateNonDirectionalShadows();
  }

  CRenderer &re = _areRenderers[0];
  re.re_penViewer = &enViewer;
  re.re_pcspoViewPolygons = NULL;
  re.re_pwoWorld = &woWorld;
  re.re_prProjection = prProjection;
  re.re_pdpDrawPort = &dpDrawport;
  const INDEX pixWidth = dpDrawport.dp_pixWidth, pixHeight = dpDrawport.dp_pixHeight;
  re.InitClippingRectangle(0, 0, pixWidth, pixHeight);
  // the caller's projection learns the screen; the renderer's copy keeps the box it had
  prProjection->pr_boxScreen = FLOATaabbox2D(FLOAT2D(0.0f, 0.0f), FLOAT2D(FLOAT(pixWidth), FLOAT(pixHeight)));
  // Renderer 0 also makes the shadow masks, so both members may hold values from one. A leftover
  // illumination would make the scan treat portals of that illumination as closed.
  re.re_bRenderingShadows = FALSE;
  re.re_ubLightIllum = 0;

  SetTBufferEffect(TRUE);
  re.Render();
  SetTBufferEffect(FALSE);
}

void ClearRenderer(void)
{
  // The add-edge records go before the add lists, so that a record still linked leaves a list that
  // exists. No render may be under way, as the scan keeps pointers into these arrays.
  CRenderer::re_aadeAddEdges.Clear();
  CRenderer::re_asedScreenEdges.Clear();
  CRenderer::re_aspSpans.Clear();
  CRenderer::re_aiClipBuffer.Clear();
  CRenderer::re_aiEdgeVxClipSrc.Clear();
  CRenderer::re_aiEdgeVxClipDst.Clear();
  CRenderer::re_alhAddLists.Clear();
  CRenderer::re_actAddCounts.Clear();
  CRenderer::re_apsedRemoveFirst.Clear();
  CRenderer::re_atcTranslucentPolygons.Clear();
  CRenderer::re_aaceActiveEdges.Clear();
  CRenderer::re_aaceActiveEdgesTmp.Clear();
  // The scene list heads are not reset here; InitClippingRectangle empties them before the next
  // view follows them.
  for (CRenderer &re : _areRenderers) {
    re.re_aspoScreenPolygons.Clear();
    re.re_admDelayedModels.Clear();
    re.re_cenDrawn.Clear();
    re.re_alfiLensFlares.Clear();
    re.re_amiMirrors.Clear();
    re.re_avvxViewVertices.Clear();
    re.re_aiEdgeVxMain.Clear();
  }
  CPrintF("Renderer buffers cleared.\n");
}
