#include <Engine/Rendering/Renderer.h>

#include <Engine/Brushes/Brush.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Rendering/RenderProfile.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Terrain/Terrain.h>

#include <stdlib.h>

// Far planes have the smallest distance term: ascending keys run from far to near.
static int qsort_CompareTranslucentPolygons(const void *pv0, const void *pv1)
{
  const FLOAT f0 = ((const CTranslucentPolygon *)pv0)->tp_fPlaneDistance;
  const FLOAT f1 = ((const CTranslucentPolygon *)pv1)->tp_fPlaneDistance;
  return f0 < f1 ? -1 : (f0 > f1 ? 1 : 0);
}

// The records are sorted far to near and then linked backwards, so the list comes out with
// the nearest plane first.
ScenePolygon *CRenderer::SortTranslucentPolygons(ScenePolygon *pspoFirst)
{
  if (pspoFirst == NULL) {
    return NULL;
  }
  for (ScenePolygon *pspo = pspoFirst; pspo != NULL; pspo = pspo->spo_pspoNext) {
    CTranslucentPolygon &tp = re_atcTranslucentPolygons.Push();
    tp.tp_fPlaneDistance = pspo->spo_pbpoPolygon->bpo_pbplPlane->bpl_prplRender->rpl_plView.pl_distance;
    tp.tp_pspoPolygon = pspo;
  }
  const INDEX ct = re_atcTranslucentPolygons.Count();
  // the records lie in one block only once the stack has been merged
  CStaticArray<CTranslucentPolygon> atp;
  atp.New(ct);
  for (INDEX i = 0; i < ct; i++) {
    atp[i] = re_atcTranslucentPolygons[i];
  }
  qsort(&atp[0], ct, sizeof(CTranslucentPolygon), qsort_CompareTranslucentPolygons);
  ScenePolygon *pspoHead = NULL;
  for (INDEX i = 0; i < ct; i++) {
    atp[i].tp_pspoPolygon->spo_pspoNext = pspoHead;
    pspoHead = atp[i].tp_pspoPolygon;
  }
  re_atcTranslucentPolygons.PopAll();
  return pspoHead;
}

void CRenderer::RenderTerrains(void)
{
  FOREACHINLIST(CTerrain, te_lnInRenderList, re_lhActiveTerrains, ittr) {
    ittr->Render(re_prProjection, re_pdpDrawPort);
  }
}

void CRenderer::RenderWireFrameTerrains(void)
{
  if (_wrpWorldRenderPrefs.wrp_ftEdges == FT_NONE) {
    return;
  }
  COLOR colEdges = _wrpWorldRenderPrefs.wrp_colEdges;
  FOREACHINLIST(CTerrain, te_lnInRenderList, re_lhActiveTerrains, ittr) {
    ittr->RenderWireFrame(re_prProjection, re_pdpDrawPort, colEdges);
  }
}

// Everything the render collected, in a fixed order. While a shadow mask is made the scan
// has drawn the brushes already: only models and particles run.
void CRenderer::DrawToScreen(void)
{
  ChangeStatsMode(CStatForm::STI_WORLDRENDERING);
  const BOOL bPolygons = _wrpWorldRenderPrefs.wrp_ftPolygons != FT_NONE;
  const BOOL bDraw = !re_bRenderingShadows && bPolygons;

  if (bDraw) {
    if (re_bBackgroundEnabled) {
      re_prBackgroundProjection->Prepare();
      RenderScene(re_pdpDrawPort, re_pspoFirstBackground, re_prBackgroundProjection, re_colSelection, FALSE);
    } else {
      RenderSceneBackground(re_pdpDrawPort, re_spoBackground.scp_spoScenePolygon.spo_colFlat);
    }
  }
  if (re_bBackgroundEnabled) {
    ChangeStatsMode(CStatForm::STI_MODELSETUP);
    RenderModels(TRUE);
    ChangeStatsMode(CStatForm::STI_WORLDRENDERING);
    if (bDraw) {
      RenderScene(re_pdpDrawPort, SortTranslucentPolygons(re_pspoFirstBackgroundTranslucent),
                  re_prBackgroundProjection, re_colSelection, TRUE);
    }
    ChangeStatsMode(CStatForm::STI_PARTICLERENDERING);
    RenderParticles(TRUE);
    ChangeStatsMode(CStatForm::STI_WORLDRENDERING);
  }
  if (bDraw) {
    re_prProjection->Prepare();
    RenderScene(re_pdpDrawPort, re_pspoFirst, re_prProjection, re_colSelection, FALSE);
    RenderTerrains();
  }
  const CWorldRenderPrefs &wrp = _wrpWorldRenderPrefs;
  if (!re_bRenderingShadows && (wrp.wrp_ftVertices != FT_NONE || wrp.wrp_ftEdges != FT_NONE ||
                                wrp.wrp_bFieldBrushesOn || wrp.wrp_stSelection == ST_VERTICES)) {
    re_pdpDrawPort->SetOrtho();
    RenderWireFrameBrushes();
    RenderWireFrameTerrains();
  }

  ChangeStatsMode(CStatForm::STI_MODELSETUP);
  RenderModels(FALSE);
  ChangeStatsMode(CStatForm::STI_PARTICLERENDERING);
  RenderParticles(FALSE);
  ChangeStatsMode(CStatForm::STI_WORLDRENDERING);

  if (bDraw) {
    re_prProjection->Prepare();
    RenderScene(re_pdpDrawPort, SortTranslucentPolygons(re_pspoFirstTranslucent), re_prProjection, re_colSelection, TRUE);
  }
  if (!re_bRenderingShadows) {
    ChangeStatsMode(CStatForm::STI_FLARESRENDERING);
    RenderLensFlares();
    ChangeStatsMode(CStatForm::STI_WORLDRENDERING);
    if (wrp.wrp_bShowTargetsOn) {
      RenderEntityTargets();
    }
    if (wrp.wrp_bShowEntityNamesOn) {
      RenderEntityNames();
    }
  }

  // released for the next render; popping merges arrays that grew over several blocks
  re_aspoScreenPolygons.PopAll();
  re_admDelayedModels.PopAll();
  re_cenDrawn.Clear();
  re_avvxViewVertices.PopAll();
}
