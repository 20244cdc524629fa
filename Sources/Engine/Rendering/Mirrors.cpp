// Mirrors: collected while renderer 0 scans, rendered by renderer 1 into parts of the draw
// port, then sealed into the depth buffer.

#include <Engine/Rendering/Renderer.h>
#include <Engine/Rendering/RenderProfile.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Math/Functions.h>
#include <Engine/Terrain/Terrain.h>

#include <algorithm>
#include <climits>

// A mirror none of whose polygons covers this many pixels is too small to be worth a render.
static const FLOAT MIRROR_MINPOLYGONPIXELS = 5.0f;
// The reflected view starts this far behind the mirror plane, so that the mirror's own
// polygons do not clip the reflection.
static const FLOAT MIRROR_PLANEOFFSET = 0.05f;
// A warp's own field of view is taken only within these degrees.
static const FLOAT WARP_MINFOV = 1.0f;
static const FLOAT WARP_MAXFOV = 170.0f;
// Colour of a mirror's part while mirrors are not rendered.
static const COLOR MIRROR_FLATCOLOR = 0x7F7F7FFFUL;

// The terrains of renderer 0's view, held while renderer 1 links terrains into its own list,
// with the fog and haze flags this view gave them: each view sets its own, and drawing a
// terrain clears them.
static CStaticStackArray<CTerrain *> _aptrViewTerrains;
static CStaticStackArray<ULONG> _aulViewTerrainFlags;
static const ULONG VIEW_TERRAIN_FLAGS = TR_HAS_FOG | TR_HAS_HAZE;

// What the editor overlays read of renderer 0's sectors and brushes, which renderer 1
// overwrites for those it sees too: where a sector's vertices lie among the view vertices,
// whether the sector is in the frustum, which of its planes face the viewer, and a brush's
// projection. Kept over the mirror pass, so that the main view draws and selects its
// vertices and edges as it does without a mirror.
struct KeptSector {
  CBrushSector *ks_pbsc;
  INDEX ks_ivvx0;
  ULONG ks_ulFlags;
  INDEX ks_iFirstPlane;   // in _abKeptPlaneVisible
};
struct KeptBrush {
  CBrush3D *kb_pbr;
  CAnyProjection3D kb_apr;
};
static CStaticStackArray<KeptSector> _aksKeptSectors;
static CStaticStackArray<BOOL> _abKeptPlaneVisible;
static CStaticStackArray<KeptBrush> _akbKeptBrushes;
static const ULONG BSCF_VIEWFLAGS = BSCF_INVISIBLE | BSCF_NEEDSCLIPPING;

static void KeepViewSectors(CRenderer &re)
{
  _aksKeptSectors.PopAll();
  _abKeptPlaneVisible.PopAll();
  _akbKeptBrushes.PopAll();
  FOREACHINLIST(CBrushSector, bsc_lnInActiveSectors, re.re_lhActiveSectors, itbsc) {
    KeptSector &ks = _aksKeptSectors.Push();
    ks.ks_pbsc = &*itbsc;
    ks.ks_ivvx0 = itbsc->bsc_ivvx0;
    ks.ks_ulFlags = itbsc->bsc_ulFlags & BSCF_VIEWFLAGS;
    ks.ks_iFirstPlane = _abKeptPlaneVisible.Count();
    for (INDEX i = 0; i < itbsc->bsc_abplPlanes.Count(); i++) {
      _abKeptPlaneVisible.Push() = itbsc->bsc_abplPlanes[i].bpl_prplRender->rpl_bVisible;
    }
  }
  FOREACHINLIST(CBrush3D, br_lnInRenderedBrushes, re.re_lhActiveBrushes, itbr) {
    KeptBrush &kb = _akbKeptBrushes.Push();
    kb.kb_pbr = &*itbr;
    kb.kb_apr = itbr->br_prProjection;
  }
}

// Links the kept sectors back for renderer 0's drawing; its scan cleanup unlinks them again.
static void RestoreViewSectors(CRenderer &re)
{
  for (INDEX i = 0; i < _akbKeptBrushes.Count(); i++) {
    _akbKeptBrushes[i].kb_pbr->br_prProjection = _akbKeptBrushes[i].kb_apr;
  }
  for (INDEX iSector = 0; iSector < _aksKeptSectors.Count(); iSector++) {
    const KeptSector &ks = _aksKeptSectors[iSector];
    CBrushSector &bsc = *ks.ks_pbsc;
    bsc.bsc_ivvx0 = ks.ks_ivvx0;
    bsc.bsc_ulFlags = (bsc.bsc_ulFlags & ~BSCF_VIEWFLAGS) | ks.ks_ulFlags;
    for (INDEX i = 0; i < bsc.bsc_abplPlanes.Count(); i++) {
      bsc.bsc_abplPlanes[i].bpl_prplRender->rpl_bVisible = _abKeptPlaneVisible[ks.ks_iFirstPlane + i];
    }
    if (!bsc.bsc_lnInActiveSectors.IsLinked()) {
      re.re_lhActiveSectors.AddTail(bsc.bsc_lnInActiveSectors);
    }
  }
  _aksKeptSectors.PopAll();
  _abKeptPlaneVisible.PopAll();
  _akbKeptBrushes.PopAll();
}

// ---------------------------------------------------------------- the mirror record

void CMirror::AddPolygon(CRenderer &re, CScreenPolygon &spo)
{
  if (mi_cspoPolygons.IsMember(&spo)) {
    return;
  }
  mi_cspoPolygons.Add(&spo);
  CBrushPolygon &bpo = *spo.scp_pbpoBrushPolygon;
  CBrushSector &bsc = *bpo.bpo_pbscSector;
  for (INDEX iEdge = 0; iEdge < bpo.bpo_abpePolygonEdges.Count(); iEdge++) {
    const CBrushEdge &bed = *bpo.bpo_abpePolygonEdges[iEdge].bpe_pbedEdge;
    for (CBrushVertex *pbvx : {bed.bed_pbvxVertex0, bed.bed_pbvxVertex1}) {
      const CViewVertex &vvx = re.re_avvxViewVertices[bsc.bsc_ivvx0 + bsc.bsc_abvxVertices.Index(pbvx)];
      if (vvx.vvx_fZ > mi_vClosest(3)) {
        mi_vClosest = FLOAT3D(vvx.vvx_fX, vvx.vvx_fY, vvx.vvx_fZ);
      }
    }
  }
}

void CMirror::FinishAdding(void)
{
  mi_boxOnScreen.minvect = PIX2D(INT_MAX, INT_MAX);
  mi_boxOnScreen.maxvect = PIX2D(INT_MIN, INT_MIN);
  mi_fpixArea = 0.0f;
  mi_fpixMaxPolygonArea = 0.0f;
  for (INDEX i = 0; i < mi_cspoPolygons.Count(); i++) {
    const CScreenPolygon &spo = mi_cspoPolygons[i];
    mi_boxOnScreen |= PIX2D(spo.scp_pixMinI, spo.scp_pixMinJ);
    mi_boxOnScreen |= PIX2D(spo.scp_pixMaxI, spo.scp_pixMaxJ);
    mi_fpixArea += spo.scp_ctPixels;
    mi_fpixMaxPolygonArea = std::max(mi_fpixMaxPolygonArea, (FLOAT)spo.scp_ctPixels);
  }
}

void CMirror::Clear(void)
{
  mi_cspoPolygons.Clear();
}

// ---------------------------------------------------------------- collecting

void CRenderer::AddMirror(CScreenPolygon &spo)
{
  CBrushPolygon *pbpo = spo.scp_pbpoBrushPolygon;
  if (pbpo == NULL) {
    return;
  }
  const INDEX iMirrorType = pbpo->bpo_bppProperties.bpp_ubMirrorType;
  if (iMirrorType == 0 || re_iIndex != 0 || !_wrpWorldRenderPrefs.wrp_bMirrorsOn) {
    return;
  }
  for (INDEX i = 0; i < re_amiMirrors.Count(); i++) {
    if (re_amiMirrors[i].mi_iMirrorType == iMirrorType) {
      re_amiMirrors[i].AddPolygon(*this, spo);
      return;
    }
  }

  CMirror &mi = re_amiMirrors.Push();
  mi.Clear();
  mi.mi_iMirrorType = iMirrorType;
  mi.mi_vClosest = FLOAT3D(0.0f, 0.0f, -100000.0f);
  // the plane of the polygon where its brush stands in this frame
  CEntity *penBrush = pbpo->bpo_pbscSector->bsc_pbmBrushMip->bm_pbrBrush->br_penEntity;
  const CPlacement3D plBrush = penBrush->GetLerpedPlacement();
  FLOATmatrix3D mBrush;
  MakeRotationMatrixFast(mBrush, plBrush.pl_aOrientation);
  const FLOATplane3D &plRelative = pbpo->bpo_pbplPlane->bpl_plRelative;
  const FLOAT3D vNormal = mBrush * plRelative.Normal();
  mi.mi_plPlane = FLOATplane3D(vNormal, plBrush.pl_vPosition % vNormal + plRelative.pl_distance);

  mi.mi_mp = CMirrorParameters();
  if (penBrush->GetMirror(iMirrorType, mi.mi_mp)) {
    mi.AddPolygon(*this, spo);
  } else {
    mi.mi_iMirrorType = -1;
  }
}

// ---------------------------------------------------------------- the mirror pass

void CRenderer::FillMirrorDepth(CMirror &mi)
{
  // holders among this render's screen polygons, released with them after drawing
  ScenePolygon *pspoFirst = NULL;
  for (INDEX i = 0; i < mi.mi_cspoPolygons.Count(); i++) {
    const ScenePolygon &sppoMirror = mi.mi_cspoPolygons[i].scp_spoScenePolygon;
    ScenePolygon &sppo = re_aspoScreenPolygons.Push().scp_spoScenePolygon;
    sppo.spo_iFirstVertex = sppoMirror.spo_iFirstVertex;
    sppo.spo_ctVertices = sppoMirror.spo_ctVertices;
    sppo.spo_piElements = sppoMirror.spo_piElements;
    sppo.spo_ctElements = sppoMirror.spo_ctElements;
    sppo.spo_pspoNext = pspoFirst;
    pspoFirst = &sppo;
  }
  RenderSceneZOnly(re_pdpDrawPort, pspoFirst, re_prProjection);
}

// Renderer 1 sees the mirror's reflection of this view, or the view moved through the warp;
// it draws into the part of the port the mirror covers, through a projection that keeps the
// whole port as its screen, so that the image lines up with the main view.
void CRenderer::RenderMirror(CMirror &mi)
{
  CDrawPort &dpMain = *re_pdpDrawPort;
  const INDEX pixW = dpMain.dp_pixWidth, pixH = dpMain.dp_pixHeight;
  const INDEX pixMinI = Clamp(mi.mi_boxOnScreen.Min()(1) - 1, (INDEX)0, pixW);
  const INDEX pixMinJ = Clamp(mi.mi_boxOnScreen.Min()(2) - 1, (INDEX)0, pixH);
  const INDEX pixMaxI = Clamp(mi.mi_boxOnScreen.Max()(1) + 1, (INDEX)0, pixW);
  const INDEX pixMaxJ = Clamp(mi.mi_boxOnScreen.Max()(2) + 1, (INDEX)0, pixH);

  dpMain.Unlock();
  // the part is a local: should an exception pass, leaving the scope takes it off its
  // raster's list
  CDrawPort dpMirror(&dpMain, (DOUBLE)pixMinI / pixW, (DOUBLE)pixMinJ / pixH, (DOUBLE)(pixMaxI - pixMinI) / pixW,
                     (DOUBLE)(pixMaxJ - pixMinJ) / pixH);
  if (!dpMirror.Lock()) {
    dpMain.Lock();
    return;
  }

  CRenderer &reMirror = _areRenderers[re_iIndex + 1];
  reMirror.re_pwoWorld = re_pwoWorld;
  reMirror.re_prProjection = re_prProjection;
  reMirror.re_pdpDrawPort = &dpMirror;
  reMirror.InitClippingRectangle(0, 0, dpMirror.dp_pixWidth, dpMirror.dp_pixHeight);
  CPerspectiveProjection3D &pr = reMirror.re_prProjection.ap_Perspective;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0.0f, 0.0f), FLOAT2D((FLOAT)pixW, (FLOAT)pixH));
  const INDEX pixPartMinI = dpMirror.dp_pixLeft - dpMain.dp_pixLeft, pixPartMinJ = dpMirror.dp_pixTop - dpMain.dp_pixTop;
  const INDEX pixPartMaxI = dpMirror.dp_pixRight - dpMain.dp_pixLeft + 1;
  const INDEX pixPartMaxJ = dpMirror.dp_pixBottom - dpMain.dp_pixTop + 1;
  pr.ppr_boxClip = FLOATaabbox2D(FLOAT2D((FLOAT)pixPartMinI, (FLOAT)pixPartMinJ),
                                 FLOAT2D((FLOAT)pixPartMaxI, (FLOAT)pixPartMaxJ));

  if (!(mi.mi_mp.mp_ulFlags & MPF_WARP)) {
    reMirror.re_penViewer = NULL;
    reMirror.re_pcspoViewPolygons = &mi.mi_cspoPolygons;
    pr.pr_bMirror = TRUE;
    pr.pr_bViewClipPlane = FALSE;
    pr.pr_plMirror = mi.mi_plPlane;
    pr.pr_plMirror.pl_distance += MIRROR_PLANEOFFSET;
  } else {
    reMirror.re_penViewer = mi.mi_mp.mp_penWarpViewer;
    reMirror.re_pcspoViewPolygons = NULL;
    pr.pr_bViewClipPlane = TRUE;
    pr.pr_plMirror = FLOATplane3D(FLOAT3D(0.0f, 0.0f, -1.0f), -mi.mi_vClosest(3));
    pr.pr_plViewer.AbsoluteToRelativeSmooth(mi.mi_mp.mp_plWarpIn);
    pr.pr_plViewer.RelativeToAbsoluteSmooth(mi.mi_mp.mp_plWarpOut);
    const FLOAT fFOV = mi.mi_mp.mp_fWarpFOV;
    if (fFOV >= WARP_MINFOV && fFOV <= WARP_MAXFOV) {
      pr.ppr_fFOVWidth = fFOV;
    }
  }
  reMirror.re_bRenderingShadows = FALSE;
  reMirror.re_ubLightIllum = 0;

  if (wld_bRenderMirrors) {
    StopStatsMode();
    reMirror.Render();
    StartStatsMode(CStatForm::STI_WORLDTRANSFORM);
  } else {
    dpMirror.Fill(MIRROR_FLATCOLOR);
  }

  // the image is sealed: the rest of the view is drawn over a depth that holds only the
  // mirror's polygons
  dpMirror.Unlock();
  dpMain.Lock();
  dpMain.FillZBuffer(1.0f);
  FillMirrorDepth(mi);
  _bMirrorDrawn = TRUE;
  if (dpMirror.dp_lnInRaster.IsLinked()) {
    dpMirror.dp_lnInRaster.Remove();
  }
}

void CRenderer::RenderMirrors(void)
{
  // renderer 1 links the sectors, brushes and terrains it sees into its own lists; this view
  // takes its terrains back for its own drawing
  _aptrViewTerrains.PopAll();
  _aulViewTerrainFlags.PopAll();
  FOREACHINLIST(CTerrain, te_lnInRenderList, re_lhActiveTerrains, ittr) {
    _aptrViewTerrains.Push() = &*ittr;
    _aulViewTerrainFlags.Push() = ittr->te_ulFlags & VIEW_TERRAIN_FLAGS;
    ittr->te_ulFlags &= ~VIEW_TERRAIN_FLAGS;
  }
  KeepViewSectors(*this);
  CleanupScanning();
  for (INDEX iMirror = 0; iMirror < re_amiMirrors.Count(); iMirror++) {
    CMirror &mi = re_amiMirrors[iMirror];
    if (mi.mi_iMirrorType < 0) {
      continue;
    }
    mi.FinishAdding();
    if (mi.mi_cspoPolygons.Count() == 0 || mi.mi_fpixMaxPolygonArea < MIRROR_MINPOLYGONPIXELS) {
      continue;
    }
    RenderMirror(mi);
  }
  for (INDEX iMirror = 0; iMirror < re_amiMirrors.Count(); iMirror++) {
    re_amiMirrors[iMirror].Clear();
  }
  re_amiMirrors.PopAll();

  if (!_bMirrorDrawn && !KeepsDepth(*re_pdpDrawPort) && _wrpWorldRenderPrefs.wrp_ftPolygons != FT_NONE) {
    re_pdpDrawPort->FillZBuffer(1.0f);
  }
  for (INDEX i = 0; i < _aptrViewTerrains.Count(); i++) {
    CTerrain &tr = *_aptrViewTerrains[i];
    re_lhActiveTerrains.AddTail(tr.te_lnInRenderList);
    tr.te_ulFlags = (tr.te_ulFlags & ~VIEW_TERRAIN_FLAGS) | _aulViewTerrainFlags[i];
  }
  _aptrViewTerrains.PopAll();
  _aulViewTerrainFlags.PopAll();
  RestoreViewSectors(*this);
  DrawToScreen();
  CleanupScanning();
}
